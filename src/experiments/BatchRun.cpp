/*
 * Runs the current experiment once for each raw data file, in list order and one after the other.
 * Each pass swaps the techniques, moves a data file of the same name out of the way, has the
 * experiment prepare its output files, then asks the host to start the run and waits for its end.
 * Any refusal leaves the guarded block, and with it the whole batch.
 */
#include "experiments/BatchRun.h"
#include <filesystem>

#include "experiments/LuExperiment.h"
#include "experiments/MainFormLogic.h"
#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "instruments/DeviceSynchro.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"

namespace lu::experiments {

int RunBatchFiles(IBatchHost& host, const std::vector<std::string>& files, const std::string& outputDir,
                  const std::string& prefix) {
    int started = 0;
    foundation::GuardedVoid("TfBatchFilesSelectionFrm", "sbtnRunClick", {}, [&] {
        instruments::TDeviceSynchroList synchro;
        std::string name;
        for (size_t i = 0; i < files.size(); ++i) {
            TExperiment* experiment = host.CurrentExperiment();
            if (!experiment || !host.RemoveTechniques()) return;
            if (host.AddTechniquesOfFile(files[i]))
                name = std::filesystem::path(files[i]).filename().string();
            // Files are numbered from 1 in the data file names: index 0 gives 1.
            const std::string dataFile = BatchDataFileName(outputDir, prefix, static_cast<int>(i) + 1, name);
            std::error_code error;
            if (std::filesystem::exists(dataFile, error)) {
                if (foundation::MsgBoxYN("The data file " + platform::ReadableName(dataFile) +
                                             " already exists.\r\nDelete it ?",
                                         "Question") != platform::IDYES)
                    return;
                // Kept out of the way until the run records: a run refused before puts it back.
                std::string why;
                if (!experiment->SetFileAside(dataFile, why)) {
                    foundation::MsgBoxError("Cannot delete the data file " +
                                            platform::ReadableName(dataFile) + " : " + why + " !");
                    return;
                }
            }
            // The path must be set before UpdateSaveFiles, which derives every output file name
            // from it.
            experiment->SetDataFilePath(dataFile);
            experiment->SetRunSelected(true);
            std::string reason;
            // A run whose files could not be prepared would record nowhere: the batch ends here.
            if (!experiment->UpdateSaveFiles(false, reason)) {
                // An empty reason means there is nothing left to tell, as when the user declined
                // to replace the existing files.
                if (!reason.empty())
                    foundation::MsgBoxW("Cannot run experiment: " + reason, "Ondrix Luvenor");
                return;
            }
            synchro.AddDevice(experiment->DeviceComm());
            if (!host.RunBatch(synchro)) return;
            ++started;
            // UpdateSaveFiles refuses an experiment that is still running, so the next pass has to
            // wait for this one.
            host.WaitWhileRunning();
        }
    });
    // The returns above leave only the lambda, so a batch cut short still reports the runs it
    // started.
    return started;
}

} // namespace lu::experiments
