/*
 * Settles the data file names of a run and collects the connections to start together.
 * SelectExperimentsForRun sends a single experiment to SelectDataFileName and several to the
 * dialog, whose rows ApplyExperimentSelection writes back. Both paths keep one order: store the
 * path and run flag in the experiment, check the channels, let UpdateSaveFiles prepare the files,
 * and only then fill the synchronisation list. UpdateSaveFiles works from the stored path and can
 * move existing files aside, which is why it comes after the checks.
 */
#include "experiments/DataFileNaming.h"
#include "experiments/Services.h"

#include <algorithm>
#include <filesystem>

#include "experiments/LuExperiment.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "foundation/LuTechID.h"
#include "foundation/OptionsFile.h"
#include "instruments/DeviceSynchro.h"
#include "platform/Win1252.h"

namespace lu::experiments {
namespace {

// Limit on the name as the dialog returns it; the stricter kMaxFileName check follows once the
// extension and suffixes are known.
constexpr size_t kMaxChosenName = 256;

class TCancellingChooser : public ISaveFileChooser {
public:
    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest&) override { return std::nullopt; }
};

// It holds no state, so one shared instance serves every caller.
TCancellingChooser Cancelling;

// Keeps the trailing separator: "/data/run.kxr" gives "/data/", and a bare "run.kxr" gives an
// empty folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The channels the run would start together, checked before any file of the run is touched.
bool RunChannelsValid(const std::vector<const TExperiment*>& experiments) {
    // A list of its own, so that a refused check leaves the caller's synchronisation list
    // untouched.
    instruments::TDeviceSynchroList check;
    for (const TExperiment* experiment : experiments)
        check.AddDevice(experiment->DeviceComm());
    std::string reason;
    if (check.IsValid(reason)) return true;
    foundation::MsgBoxError("Cannot run experiment: " + reason + " !");
    return false;
}

// "/data" and "a.kxr" give "/data/a.kxr"; an empty folder leaves the name as it is instead of
// placing it under the root.
std::string JoinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

} // namespace

// Looked up at each call, so a chooser installed later is used from the next dialog on.
ISaveFileChooser& SaveFileChooser() {
    ISaveFileChooser* chooser = ExperimentsServices().SaveFileChooser.Get();
    return chooser ? *chooser : Cancelling;
}

std::string ForceKxrExtension(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a folder: in "/run.1/test" the dot is at 4 and
    // the name starts at 7, so the result is "/run.1/test.kxr".
    if (dot == std::string::npos || dot < start) return name + ".kxr";
    if (name.compare(dot, std::string::npos, ".kxr") == 0) return name;
    // Only the last extension is replaced: "a.b.txt" becomes "a.b.kxr".
    return name.substr(0, dot) + ".kxr";
}

std::string ProposedDataFileName(const TExperiment& experiment, bool& techniqueName) {
    if (experiment.TechniqueCount() == 1) {
        techniqueName = false;
        const auto* technique = experiment.Technique(0);
        return "File_" + foundation::TechIDTable().GetName(technique ? technique->GetTechID() : 0);
    }
    techniqueName = true;
    const auto* options = foundation::GetIniOptions();
    // Without loaded options the experiment's own name is proposed, as with the browser interface.
    if (options && !options->Browser) return "Experiment";
    return experiment.GetExpName();
}

bool SelectDataFileName(TExperiment& experiment, instruments::TDeviceSynchroList& synchro,
                        const techniques::TSaveFiles::TFilesProgress& progress) {
    return foundation::Guarded("", "SelectDataFileName", {}, false, [&] {
        bool techniqueName = false;
        TSaveFileRequest request;
        request.Title = "Save Data File As";
        request.Filter = "Ondrix raw files (*.KXR)|*.KXR|";
        request.InitialDir = foundation::DataFolder();
        request.FileName = ProposedDataFileName(experiment, techniqueName);
        std::string name;
        // A name that is too long reopens the dialog with the same proposal; the loop ends with an
        // acceptable name or a cancel.
        for (;;) {
            const auto chosen = SaveFileChooser().ChooseSaveFile(request);
            if (!chosen) return false;
            name = *chosen;
            if (name.size() > kMaxChosenName) {
                foundation::MsgBoxError(
                    "Cannot run experiment: filename cannot have more than 256 characters !");
                continue;
            }
            name = ForceKxrExtension(name);
            // The stored names hold 255 characters, suffixes included: a longer one would be cut, lose its
            // extension and could become the name of another technique's file.
            const size_t longest =
                std::max(name.size(), experiment.LongestChannelFileName(name, techniqueName));
            // The difference longest - name.size() is the length of the longest suffix. With a
            // limit of 255, a 250-character name and a 12-character suffix make 262, and the
            // message allows 255 - 12 = 243. The max above covers techniques that record no file,
            // for which the experiment answers 0.
            if (longest > kMaxFileName) {
                foundation::MsgBoxError("Cannot run experiment: filename cannot have more than " +
                                        std::to_string(kMaxFileName - (longest - name.size())) +
                                        " characters !");
                continue;
            }
            break;
        }
        experiment.SetDataFilePath(name);
        experiment.SetRunSelected(true);
        // Remembered before the remaining checks, so the folder is kept even when the run is
        // refused.
        foundation::SetDataFolder(FolderOf(name));
        if (!RunChannelsValid({&experiment})) return false;
        std::string reason;
        if (!experiment.UpdateSaveFiles(techniqueName, reason, progress)) {
            // UpdateSaveFiles leaves the reason empty when the user declined to replace files, and
            // a second box would add nothing.
            if (!reason.empty()) foundation::MsgBoxW("Cannot run experiment: " + reason, "Ondrix Luvenor");
            return false;
        }
        // Adds to the list without clearing it, unlike ApplyExperimentSelection, and only once the
        // files are ready.
        synchro.AddDevice(experiment.DeviceComm());
        return true;
    });
}

std::vector<TExperimentSelectionRow> InitialSelectionRows(const TExperimentList& experiments) {
    std::vector<TExperimentSelectionRow> rows;
    for (int32_t i = 0; i < experiments.Count(); ++i) {
        const TExperiment* experiment = experiments.GetItem(i);
        if (!experiment) continue;
        TExperimentSelectionRow row;
        row.Name = experiment->GetExpName();
        row.Prefix = experiment->GetDataFileTitle().empty() ? row.Name : experiment->GetDataFileTitle();
        // The ticks of the last Run: an experiment takes part again until the user unticks it (one still
        // running cannot start again, and starts unticked).
        row.Ticked = experiment->IsRunSelected() && !const_cast<TExperiment*>(experiment)->IsRunning();
        rows.push_back(row);
    }
    return rows;
}

// Equal prefixes would give two experiments the same data file path. Two empty prefixes count as
// duplicates too, while "A" and "a" do not.
bool HasDuplicatePrefixes(const std::vector<TExperimentSelectionRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].Prefix == rows[j].Prefix) return true;
    return false;
}

// Names, prefixes, flags and paths are written back before the channel checks, so a later refusal
// does not undo them; only duplicate prefixes are refused with nothing changed.
bool ApplyExperimentSelection(TExperimentList& experiments, const std::vector<TExperimentSelectionRow>& rows,
                              const std::string& dataDir, instruments::TDeviceSynchroList& synchro,
                              const std::function<void()>& renamed,
                              const techniques::TSaveFiles::TFilesProgress& progress) {
    if (HasDuplicatePrefixes(rows)) {
        foundation::MsgBoxError("Several Files are the same name !");
        return false;
    }
    // Keeps the index inside both lists should their lengths differ.
    const int32_t count = std::min<int32_t>(experiments.Count(), static_cast<int32_t>(rows.size()));
    for (int32_t i = 0; i < count; ++i) {
        TExperiment* experiment = experiments.GetItem(i);
        if (!experiment) continue;
        experiment->SetRunSelected(rows[i].Ticked);
        experiment->SetExpName(rows[i].Name);
        experiment->SetDataFileTitle(rows[i].Prefix);
        // The prefix is a stored text; the file system names the file in its own letters.
        experiment->SetDataFilePath(JoinFolder(dataDir, platform::Win1252ToUtf8(rows[i].Prefix) + ".kxr"));
    }
    if (renamed) renamed();
    // Every check that can refuse the ticked experiments comes before their files are touched.
    if (!experiments.IsValid()) return false;
    std::vector<const TExperiment*> ticked;
    for (int32_t i = 0; i < experiments.Count(); ++i)
        if (const TExperiment* experiment = experiments.GetItem(i); experiment && experiment->IsRunSelected())
            ticked.push_back(experiment);
    if (!RunChannelsValid(ticked)) return false;
    const bool saved = foundation::Guarded("", "UpdateSaveFiles", {}, false, [&] {
        for (int32_t i = 0; i < experiments.Count(); ++i) {
            TExperiment* experiment = experiments.GetItem(i);
            if (!experiment || !experiment->IsRunSelected()) continue;
            std::string reason;
            // The technique-name flag is fixed to true here, whereas a single experiment takes it
            // from ProposedDataFileName.
            if (!experiment->UpdateSaveFiles(true, reason, progress)) {
                if (!reason.empty())
                    foundation::MsgBoxW("Cannot run experiment [" + experiment->GetExpName() + "] :" + reason,
                                        "Ondrix Luvenor");
                return false;
            }
        }
        return true;
    });
    if (!saved) return false;
    return foundation::Guarded("", "FillDeviceSynchroList", {}, false, [&] {
        // Starts from an empty list, so connections left from an earlier attempt are not started
        // with this run.
        synchro = instruments::TDeviceSynchroList{};
        for (int32_t i = 0; i < experiments.Count(); ++i) {
            TExperiment* experiment = experiments.GetItem(i);
            if (experiment && experiment->IsRunSelected()) synchro.AddDevice(experiment->DeviceComm());
        }
        return true;
    });
}

bool SelectExperimentsForRun(TExperimentList& experiments, instruments::TDeviceSynchroList& synchro,
                             const std::function<void()>& renamed,
                             const techniques::TSaveFiles::TFilesProgress& progress) {
    if (experiments.Count() > 1) {
        const TSelectionDialog dialog = ExperimentsServices().ExperimentSelectionDialog.Get();
        return dialog ? dialog(experiments, synchro, renamed) : false;
    }
    // A null item counts as no experiment and answers false.
    if (experiments.Count() == 1 && experiments.GetItem(0))
        return SelectDataFileName(*experiments.GetItem(0), synchro, progress);
    return false;
}

} // namespace lu::experiments
