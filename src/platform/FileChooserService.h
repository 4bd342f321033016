#pragma once
// File choosers go through this service, so that logic never opens a dialog itself. The Qt
// implementation (platform/ui) shows the real dialog; tests install one that gives scripted answers.
// Until a service is installed, a headless one answers as if the user had cancelled.
#include <optional>
#include <string>
#include <vector>

namespace lu::platform {

// What the open dialog for one existing file shows and accepts.
struct TOpenFileRequest {
    std::string Title; // Windows-1252
    // Pairs "description|pattern|description|pattern..." (patterns separated by ";"), a trailing "|"
    // allowed: "Experiment files (*.kxs)|*.kxs|Raw files (*.KXR)|*.KXR|". Windows-1252.
    std::string Filter;
    int FilterIndex = 1;    // 1-based entry of Filter selected at first
    std::string InitialDir; // start folder (a path); empty: the chooser's own choice
    std::string FileName;   // text of the file-name box at first
    bool HideReadOnly = true;
    bool PathMustExist = true;
    bool FileMustExist = true;
    bool AllowMultiSelect = false; // several files may be chosen (ChooseOpenFiles)
};

// What an open dialog that may give several files answers: the chosen files' full paths (none when
// the user cancels) and the 1-based entry of the filter that was selected when the user confirmed.
struct TOpenFilesAnswer {
    std::vector<std::string> Files;
    int FilterIndex = 1;
};

class IFileChooserService {
public:
    virtual ~IFileChooserService() = default;
    // Shows the open dialog. The chosen file's full path, or nothing when the user cancels. Never throws.
    virtual std::optional<std::string> ChooseOpenFile(const TOpenFileRequest& request) = 0;
    // Shows the open dialog for one or, with AllowMultiSelect, several existing files. Never throws.
    // Unless a service does better: one file through ChooseOpenFile, the filter as requested.
    virtual TOpenFilesAnswer ChooseOpenFiles(const TOpenFileRequest& request);
};

// The bound service (PlatformServices().FileChoosers), or the headless one.
IFileChooserService& FileChoosers();

} // namespace lu::platform
