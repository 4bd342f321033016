/*
 * Builds the request for the open dialog, runs it, and carries the chosen folder and filter over
 * to the next use. Nothing is remembered when the user cancels. After a choice, leftover companion
 * files in the chosen folder are cleaned up before the paths go back to the caller.
 */
#include "datafiles/OpenDataFileDialog.h"

#include <atomic>

#include "datafiles/ProcessedFiles.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFolders.h"

namespace lu::datafiles {

// Labels and patterns alternate, and the filter index counts these pairs from 1, so 2 selects the
// raw files. Inserting a pair shifts the index of those behind it.
const char* const kDataFileFilter =
    "Ondrix data files (*.KXR,*.KXP,*.KXT)|*.KXR;*.KXP;*.~KXP;*.KXT|Ondrix raw files (*.KXR)|*.KXR|"
    "Ondrix processed files (*.KXP)|*.KXP;*.~KXP|Ondrix text files (*.KXT)|*.KXT|Chi files (*.TXT)|*.TXT|"
    "CONDECON files (*.CVF)|*.CVF|CONDECON (Ewe/V, I/A) (*.CV))|*.CV|CView ZView files (*.TXT)|*.TXT|"
    "FRA files (*.?00)|*.?00|Gamry files (*.DTA)|*.DTA|GPES files (*.O?W))|*.O?W|"
    "GPES CV (Ewe/V, I/A) (*.OCW))|*.OCW|GPES CM (Time/s, I/A) (*.OXW))|*.OXW|"
    "GPES VA (Ewe/V, I/A) (*.OEW))|*.OEW|GPES PSA (Ewe/V, dt/dE/s/V, Time/s) (*.OPW))|*.OPW|"
    "GPES ECN (Time/s, Ewe/V, I/A) (*.ONW))|*.ONW|PowerSuite (*.TXT)|*.TXT|"
    "PowerCorr (I/A, Ewe/V) (*.TXT)|*.TXT|PowerCV (Ewe/V, I/A) (*.TXT)|*.TXT|"
    "PowerPulse (Estep/V Idelta/A) (*.TXT)|*.TXT|PowerSine (Re(Z)/Ohm, -Im(Z)/Ohm) (*.TXT)|*.TXT|"
    "PowerStep (Time/s I/A) (*.TXT)|*.TXT|Voltamaster files (*.CRV)|*.CRV|All files (*.*)|*.*";

namespace {

std::atomic<int> gFilterIndex{1};

// Keeps the closing separator and accepts both kinds of slash; a bare file name gives an empty
// string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

int RememberedDataFileFilter() {
    return gFilterIndex.load();
}

void ResetOpenDataFileDialog() {
    gFilterIndex.store(1);
}

platform::TOpenFileRequest OpenDataFileRequest(const std::string& folder) {
    platform::TOpenFileRequest request;
    request.Title = "Open";
    request.Filter = kDataFileFilter;
    request.FilterIndex = gFilterIndex.load();
    request.InitialDir = folder.empty() ? foundation::DataFolder() : folder;
    request.FileName.clear();
    request.HideReadOnly = true;
    request.PathMustExist = true;
    request.FileMustExist = true;
    request.AllowMultiSelect = true;
    return request;
}

bool OpenDataFileDialog(const std::string& folder, std::vector<std::string>& files) {
    files.clear();
    const platform::TOpenFileRequest request = OpenDataFileRequest(folder);
    platform::TOpenFilesAnswer answer;
    // The chosen files leave the lambda through the captured answer; its return value just says
    // whether there were any.
    foundation::ExecuteOpenDialog([&] {
        answer = platform::FileChoosers().ChooseOpenFiles(request);
        return !answer.Files.empty();
    });
    if (answer.Files.empty()) return false;
    files = std::move(answer.Files);
    // A folder passed in by the caller is a one-time start and does not replace the remembered
    // one.
    if (folder.empty()) {
        const std::string chosenFolder = FolderOf(files.front());
        if (!chosenFolder.empty()) foundation::SetDataFolder(chosenFolder);
    }
    gFilterIndex.store(answer.FilterIndex);
    // Hidden companions (graph styles, processed files) left behind by data files deleted since.
    const std::string chosen = FolderOf(files.front());
    // The folder is taken from the first file; without a folder in its path there is no cleanup.
    if (!chosen.empty()) CleanupHiddenCompanions(chosen);
    return true;
}

} // namespace lu::datafiles
