#include "foundation/LuFolders.h"

#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "platform/FileChooserService.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/InstanceMarker.h"
#include "platform/TemporaryHolds.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace lu::foundation {
namespace {

// The folders that are state rather than a property of the installation. The program and Windows
// folders are not kept: they are read from the platform layer on every call, which gives the same
// answer for the whole run and follows the overrides that tests install.
struct TFolders {
    bool DataSet = false; // until set, the data folder is the program folder
    std::string Data;
    std::string Temp;
};

struct {
    std::mutex Lock;
    TFolders Folders;
    std::atomic<bool> DebugMode{false};
    std::atomic<int32_t> ProgramKind{1};
    std::atomic<bool> DataDirFailureReported{false};
} gState;

std::string UpperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c);
    });
    return text;
}

// The folder part of a path, with its final separator; empty when the path names no folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string SystemTempFolder() {
    std::error_code ec;
    std::string folder = fs::temp_directory_path(ec).string();
    if (ec || folder.empty()) folder = "/tmp";
    AddBackslash(folder, std::string::npos);
    return folder;
}

// The temporary files' folder: "temp/" in the folder the program writes its cache to.
std::string TempFolderPath() {
    const std::string folder = WritableFolder(platform::EUserFolder::Cache);
    return folder.empty() ? std::string() : CutToCapacity(folder + "temp/");
}

// Where data goes when its own folder cannot be made: the first folder of these we may write in.
std::string WritableFallbackFolder() {
    for (const std::string& folder : {platform::WritingFolder(platform::EUserFolder::Cache), TempFolder()})
        if (!folder.empty() && platform::IsFolderWritable(folder)) return folder;
    return SystemTempFolder();
}

} // namespace

void InitialiseFolders() {
    {
        std::lock_guard lock(gState.Lock);
        gState.Folders = TFolders{};
    }
    gState.DebugMode.store(HasDebugSwitch());
    gState.DataDirFailureReported.store(false);
    // This copy is running: another one started from the same folder will know it.
    platform::MarkRunningInstance(ProgramFolder());
}

std::string ProgramFolder() {
    return GetProgramDir(true);
}

std::string WritableFolder(platform::EUserFolder kind) {
    std::string folder = CutToCapacity(platform::WritingFolder(kind));
    if (folder.empty()) return folder;
    AddBackslash(folder);
    platform::CreateFolders(folder);
    return folder;
}
std::string WindowsFolder() {
    return GetWindowsDir();
}

std::string DataFolder() {
    {
        std::lock_guard lock(gState.Lock);
        if (gState.Folders.DataSet) return gState.Folders.Data;
    }
    return ProgramFolder();
}

void SetDataFolder(const std::string& folder) {
    std::lock_guard lock(gState.Lock);
    gState.Folders.DataSet = true;
    gState.Folders.Data = CutToCapacity(folder);
}

std::string TempFolder() {
    std::lock_guard lock(gState.Lock);
    return gState.Folders.Temp;
}

bool DebugMode() {
    return gState.DebugMode.load();
}
int32_t ProgramKind() {
    return gState.ProgramKind.load();
}
void SetProgramKind(int32_t kind) {
    gState.ProgramKind.store(kind);
}

std::string GetProgramDir(bool withBackslash) {
    std::string folder = CutToCapacity(platform::FactoryFolder());
    if (withBackslash) {
        AddBackslash(folder);
    } else {
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
    }
    return folder;
}

std::string GetWindowsDir() {
    std::string folder = CutToCapacity(platform::UserBackupFolder());
    AddBackslash(folder);
    return folder;
}

std::string GetSpecialFolder(int folderId) {
    if (folderId != CSIDL_PERSONAL) return std::string();
    std::string folder = CutToCapacity(platform::DocumentsFolder());
    AddBackslash(folder);
    return folder;
}

std::string GetDefaultDataDir() {
    std::string folder = GetSpecialFolder(CSIDL_PERSONAL);
    if (folder.empty()) return std::string();
    return CutToCapacity(folder + "Ondrix Luvenor Data/");
}

std::string GetDataDir() {
    std::string folder = ProgramKind() != 0 ? CutToCapacity(ProgramFolder() + "data") : GetDefaultDataDir();
    AddBackslash(folder);
    if (!folder.empty() && (platform::FolderExists(folder) || platform::CreateFolders(folder))) return folder;

    // A data folder that does not exist would make every later save fail: use one that works, and say so.
    const std::string fallback = WritableFallbackFolder();
    if (!gState.DataDirFailureReported.exchange(true)) {
        WriteLogMessage("Error", "The data folder \"" + platform::ReadableName(folder) +
                                     "\" cannot be created; \"" + platform::ReadableName(fallback) +
                                     "\" is used instead");
        // The user must know where the data go: once, through the message-box service.
        MsgBoxW("The data folder \"" + folder + "\" cannot be created !\r\nData files will be saved in \"" +
                    fallback + "\".",
                kProductCaption);
    }
    return fallback;
}

std::string GetTechniquesDir() {
    return CutToCapacity(GetProgramDir(true) + "techniques/");
}
std::string GetOEMDir() {
    return CutToCapacity(GetProgramDir(true) + "oem/");
}
std::string GetOEMLibraryDir() {
    return CutToCapacity(platform::WithTrailingSlash(platform::LibraryFolder()) + "oem/");
}

bool ForceFileExt(std::string& name, size_t maxLength, const std::string& ext) {
    if (ext.size() <= 1) return false;
    const size_t nameStart = name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1;
    const size_t dot = name.rfind('.');
    const std::string current =
        dot == std::string::npos || dot < nameStart ? std::string() : name.substr(dot);
    if (UpperAscii(current) == UpperAscii(ext)) return false;
    if (current.size() >= name.size()) return false;
    name = CutToCapacity(name.substr(0, name.size() - current.size()) + ext, maxLength);
    return true;
}

bool SelectDataFile(std::string& fileName, size_t maxLength, const std::string& filter,
                    const std::string& initialDir, bool remember) {
    platform::TOpenFileRequest request;
    request.Title = "Select Data File";
    request.Filter = filter;
    request.FilterIndex = 1;
    request.InitialDir = initialDir.empty() ? DataFolder() : initialDir;
    request.HideReadOnly = true;
    request.PathMustExist = true;
    request.FileMustExist = true;
    const std::optional<std::string> chosen = platform::FileChoosers().ChooseOpenFile(request);
    if (!chosen || chosen->empty()) return false;
    // Cut short, the path would name another file (or its folder): refused, and the user told why.
    if (chosen->size() > maxLength) {
        MsgBoxW("The path of the chosen file is too long (" + std::to_string(chosen->size()) +
                    " characters, at most " + std::to_string(maxLength) + "):\r\n" +
                    platform::ReadableName(*chosen),
                kProductCaption);
        return false;
    }
    fileName = *chosen;
    if (remember) {
        const std::string folder = FolderOf(*chosen);
        if (!folder.empty()) SetDataFolder(folder);
    }
    return true;
}

void StrToCharArray(const std::string& source, std::span<char> dest) {
    if (dest.empty()) return;
    std::fill(dest.begin(), dest.end(), '\0');
    std::copy_n(source.begin(), std::min(source.size(), dest.size()), dest.begin());
}

bool IsAmplifierConnected(int code) {
    return code != 0 && code != 13 && code != 15;
}

bool HasDebugSwitch() {
    const auto& arguments = platform::CommandLineArguments();
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return UpperAscii(argument) == "DEBUG"; });
}

void PrepareTempFolder() {
    // The temporaries made there (the converted copies of text data files) are handed out by name:
    // the folder is one no other account may change, or none is used.
    const std::string folder = TempFolderPath();
    const bool existed = platform::FolderExists(folder);
    const bool own = platform::MakeOwnPrivateFolder(folder);
    {
        std::lock_guard lock(gState.Lock);
        gState.Folders.Temp = own ? folder : std::string();
    }
    if (own && existed) ClearTempFolder();
}

void ClearTempFolder() {
    const std::string folder = TempFolderPath();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (it->is_directory(entryError)) continue;
        const std::string name = it->path().filename().string();
        // A file another copy of the program holds (a results window's working copy, a shown text file's
        // converted copy) stays.
        if (name.size() >= 4 && UpperAscii(name.substr(name.size() - 4)) == ".TMP")
            platform::RemoveTemporaryUnlessHeld(it->path().string());
    }
}

namespace {
// The "XXXXXX" of mkstemp: six letters or digits.
bool IsUniquePart(const std::string& text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}
} // namespace

void RemoveUnheldTemporaries(const std::string& folder, const std::vector<TTemporaryName>& kinds) {
    std::error_code ec;
    std::vector<std::string> left;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool ours = std::any_of(kinds.begin(), kinds.end(), [&](const TTemporaryName& kind) {
            return name.size() == kind.Prefix.size() + 6 + kind.Suffix.size() &&
                   name.starts_with(kind.Prefix) && name.ends_with(kind.Suffix) &&
                   IsUniquePart(name.substr(kind.Prefix.size(), 6));
        });
        std::error_code entry;
        if (!ours || it->is_symlink(entry) || !it->is_regular_file(entry)) continue;
        const auto written = it->last_write_time(entry);
        if (entry || now - written < std::chrono::seconds(kTemporaryGraceSeconds)) continue;
        left.push_back(it->path().string());
    }
    // However old, a temporary a writer or a window holds belongs to a live copy of the program.
    for (const std::string& path : left)
        platform::RemoveTemporaryUnlessHeld(path);
}

} // namespace lu::foundation
