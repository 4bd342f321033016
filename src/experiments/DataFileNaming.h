#pragma once
// Before a run: which experiments take part and under which names their raw data files are written.
// One experiment: a save dialog asks for the file name. Several: the "Experiment Synchronization"
// dialog lists them with tick boxes, names and file-name prefixes (its widget lives in
// ui/ExperimentSelectionFrame; the rules it applies are here). Both end by letting each chosen
// experiment define its output files and by filling the synchronisation list of the instruments to
// start together.
//
// Refusals are shown (message-box service) and answer false; nothing here throws.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "techniques/model/ExperimentFiles.h"

namespace lu::instruments {
class TDeviceSynchroList;
}

namespace lu::experiments {

class TExperiment;
class TExperimentList;

// The save dialog, through a service so that the rules run without windows. Until one is installed,
// every dialog is cancelled.
struct TSaveFileRequest {
    std::string Title;
    std::string Filter; // "description|pattern|..." pairs
    std::string InitialDir;
    std::string FileName;
};
class ISaveFileChooser {
public:
    virtual ~ISaveFileChooser() = default;
    // The chosen path, or nothing when cancelled.
    virtual std::optional<std::string> ChooseSaveFile(const TSaveFileRequest& request) = 0;
};
// ExperimentsServices().SaveFileChooser, or one that cancels.
ISaveFileChooser& SaveFileChooser();

// The data file name with the extension ".kxr": appended when the name has none, put in place of any
// other (compared exactly: "test.KXR" becomes "test.kxr"). Only the part after the last "/" counts.
std::string ForceKxrExtension(const std::string& name);

// The name proposed by the save dialog and the technique-name flag for UpdateSaveFiles: with exactly
// one technique "File_" + its short name and flag false; otherwise "Experiment" (simple interface) or
// the experiment's name, flag true.
std::string ProposedDataFileName(const TExperiment& experiment, bool& techniqueName);

// One experiment: asks for the data file name, sets it with the run flag, defines the output files and
// adds the connection to the list. False when cancelled or refused (the reason shown).
// The progress is that of the files made (TExperiment::UpdateSaveFiles).
bool SelectDataFileName(TExperiment& experiment, instruments::TDeviceSynchroList& synchro,
                        const techniques::TSaveFiles::TFilesProgress& progress = {});

// The rows of the synchronisation dialog, one per experiment in list order.
struct TExperimentSelectionRow {
    std::string Name;
    std::string Prefix;
    bool Ticked = false;
};
// The rows the dialog starts with: the names, the prefixes (the name when the prefix is empty), each
// ticked when its experiment took part in the last Run (its run flag) and is not running.
std::vector<TExperimentSelectionRow> InitialSelectionRows(const TExperimentList& experiments);
// True when two different rows (ticked or not) carry the same prefix (exact comparison).
bool HasDuplicatePrefixes(const std::vector<TExperimentSelectionRow>& rows);
// The "Run" button of the dialog: refuses duplicate prefixes ("Several Files are the same name !"),
// writes the rows back (run flag, name, prefix, data file dataDir + prefix + ".kxr"), calls renamed
// (the browser's node names), defines the output files of the ticked experiments and fills the list.
// False at the first refusal (shown).
bool ApplyExperimentSelection(TExperimentList& experiments, const std::vector<TExperimentSelectionRow>& rows,
                              const std::string& dataDir, instruments::TDeviceSynchroList& synchro,
                              const std::function<void()>& renamed,
                              const techniques::TSaveFiles::TFilesProgress& progress = {});

// The dialog of several experiments (ExperimentsServices().ExperimentSelectionDialog): answers true
// when it closed with "Run". While unbound, the dialog counts as cancelled.
using TSelectionDialog =
    std::function<bool(TExperimentList& experiments, instruments::TDeviceSynchroList& synchro,
                       const std::function<void()>& renamed)>;

// Several experiments: the dialog; one: SelectDataFileName; none: false.
bool SelectExperimentsForRun(TExperimentList& experiments, instruments::TDeviceSynchroList& synchro,
                             const std::function<void()>& renamed,
                             const techniques::TSaveFiles::TFilesProgress& progress = {});

} // namespace lu::experiments
