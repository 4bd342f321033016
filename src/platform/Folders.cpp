/*
 * Answers folder questions from three sources in turn: an override held in gFolderState, then the
 * environment or /proc/self/exe, then a fixed default. Installation detection builds on the
 * executable folder, and the factory, library and writing folders build on that detection, so one
 * executable override redirects them all. Results are computed afresh on each call, so a changed
 * override or variable takes effect at once. Lookups report an unknown place as an empty text or a
 * fallback, and the disk checks return false instead of throwing.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lu::platform {
namespace {

// The folder name of an installation below <prefix>/lib/ and <prefix>/share/.
constexpr const char* kInstalledName = "OndrixLuvenor";

// The overrides of tests and the program's arguments, under their lock.
struct {
    // Not recursive, so functions here hold it only in a short inner block and release it before
    // calling another function that locks.
    std::mutex Lock;
    // Empty means no override. The setters add the trailing slash, so readers can append a name
    // directly.
    std::string ExeFolderOverride;
    std::string ExeNameOverride = "OndrixLuvenor";
    std::string BackupOverride;
    std::string DocumentsOverride;
    std::vector<std::string> Arguments;
} gFolderState;

// An unset and an empty HOME both give an empty text. Callers test for that, since appending to it
// would yield a relative path such as "Documents/".
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? WithTrailingSlash(home) : std::string();
}

// The program's folder below an XDG base folder: $<variable>/OndrixLuvenor/ when the variable holds an
// absolute path, else <home>/<belowHome>OndrixLuvenor/; under the user folders' override, its subfolder.
std::string UserXdgFolder(const char* variable, const char* belowHome, const char* underOverride) {
    {
        // With the override "/tmp/t/" and "Cache/" the result is "/tmp/t/Cache/", whatever the
        // environment says.
        std::lock_guard lock(gFolderState.Lock);
        if (!gFolderState.BackupOverride.empty()) return gFolderState.BackupOverride + underOverride;
    }
    const char* xdg = std::getenv(variable);
    // A relative value is passed over and the home default applies, so the result does not depend
    // on the current directory.
    if (xdg && *xdg == '/') return WithTrailingSlash(xdg) + kInstalledName + "/";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + belowHome + kInstalledName + "/";
}

} // namespace

std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string ExecutablePath() {
    {
        std::lock_guard lock(gFolderState.Lock);
        if (!gFolderState.ExeFolderOverride.empty())
            return gFolderState.ExeFolderOverride + gFolderState.ExeNameOverride;
    }
    std::error_code ec;
    // The error_code overload keeps a failed read from throwing; the failure becomes an empty
    // path.
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ExecutableFolder() {
    {
        std::lock_guard lock(gFolderState.Lock);
        if (!gFolderState.ExeFolderOverride.empty()) return gFolderState.ExeFolderOverride;
    }
    const std::string exe = ExecutablePath();
    const auto slash = exe.rfind('/');
    // The slash is kept: "/opt/a/prog" gives "/opt/a/". An empty path has no slash and falls back
    // to the current directory.
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

void SetExecutableFolderOverride(const std::string& folder, const std::string& programFileName) {
    std::lock_guard lock(gFolderState.Lock);
    // An empty folder stays empty here, which is what switches the override off; the file name is
    // then stored but not used.
    gFolderState.ExeFolderOverride = WithTrailingSlash(folder);
    gFolderState.ExeNameOverride = programFileName;
}

std::string UserBackupFolder() {
    {
        std::lock_guard lock(gFolderState.Lock);
        if (!gFolderState.BackupOverride.empty()) return gFolderState.BackupOverride;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return WithTrailingSlash(xdg) + "OndrixLuvenor/";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + ".config/OndrixLuvenor/";
}

std::string UserCacheFolder() {
    return UserXdgFolder("XDG_CACHE_HOME", ".cache/", "Cache/");
}

std::string UserStateFolder() {
    return UserXdgFolder("XDG_STATE_HOME", ".local/state/", "State/");
}

std::string DocumentsFolder() {
    {
        std::lock_guard lock(gFolderState.Lock);
        if (!gFolderState.DocumentsOverride.empty()) return gFolderState.DocumentsOverride;
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "Documents/";
}

void SetUserFoldersOverride(const std::string& backupFolder, const std::string& documentsFolder) {
    std::lock_guard lock(gFolderState.Lock);
    gFolderState.BackupOverride = WithTrailingSlash(backupFolder);
    gFolderState.DocumentsOverride = WithTrailingSlash(documentsFolder);
}

namespace {

// "<prefix>/" of an executable folder "<prefix>/bin/"; empty for any other folder.
std::string InstallPrefix() {
    std::string folder = ExecutableFolder();
    // The size test comes first because size() - 5 would wrap around for a shorter text.
    if (folder.size() < 5 || folder.compare(folder.size() - 5, 5, "/bin/") != 0) return std::string();
    // Drops "bin/" but keeps the slash before it: "/usr/bin/" has 9 characters and becomes the 5
    // of "/usr/".
    folder.resize(folder.size() - 4);
    return FolderExists(folder + "share/" + kInstalledName + "/") ? folder : std::string();
}

} // namespace

bool IsInstalledLayout() {
    return !InstallPrefix().empty();
}

std::string FactoryFolder() {
    const std::string prefix = InstallPrefix();
    return prefix.empty() ? ExecutableFolder() : prefix + "share/" + kInstalledName + "/";
}

std::string LibraryFolder() {
    const std::string prefix = InstallPrefix();
    return prefix.empty() ? ExecutableFolder() : prefix + "lib/" + kInstalledName + "/";
}

std::string WritingFolder(EUserFolder kind) {
    const std::string program = ExecutableFolder();
    // The installation test goes first, so an installed program uses the per-user folders even
    // when its bin folder is writable, as it is for root.
    if (!IsInstalledLayout() && IsFolderWritable(program)) return program;
    switch (kind) {
    case EUserFolder::Config:
        return UserBackupFolder();
    case EUserFolder::Cache:
        return UserCacheFolder();
    case EUserFolder::State:
        return UserStateFolder();
    }
    // Reached only with a value outside the enumerators.
    return std::string();
}

bool CreateFolders(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The outcome is judged by what is on disk, not by the creation call, so a folder that already
    // existed counts as success.
    return fs::is_directory(folder, ec);
}

bool FolderExists(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool IsFolderWritable(const std::string& folder) {
    // Creating an entry in a folder needs search permission as well as write permission, hence
    // both flags.
    return FolderExists(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool IsFileWritable(const std::string& path) {
    return FileExists(path) && ::access(path.c_str(), W_OK) == 0;
}

void SetCommandLine(int argc, const char* const* argv) {
    std::lock_guard lock(gFolderState.Lock);
    // Clearing first makes a repeated call replace the earlier arguments instead of adding to
    // them.
    gFolderState.Arguments.clear();
    for (int i = 1; i < argc; ++i)
        gFolderState.Arguments.emplace_back(argv[i]);
}

const std::vector<std::string>& CommandLineArguments() {
    return gFolderState.Arguments;
}

} // namespace lu::platform
