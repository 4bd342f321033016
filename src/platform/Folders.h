#pragma once
// Where the program lives and where it may write. Paths use "/" and, for folders, end with "/".
// Every folder can be overridden so that tests never write outside a temporary folder.
#include <string>
#include <vector>

namespace lu::platform {

// The folder with a trailing "/" (an empty text stays empty).
std::string WithTrailingSlash(std::string folder);

// Folder of the executable, with a trailing "/" (the override when one is set).
std::string ExecutableFolder();
// Full path of the executable (its file name under the override folder when one is set).
std::string ExecutablePath();
// Overrides the folder of the executable (tests); an empty text removes the override.
void SetExecutableFolderOverride(const std::string& folder,
                                 const std::string& programFileName = "OndrixLuvenor");

// The per-user folder that stands in for the Windows folder: $XDG_CONFIG_HOME/OndrixLuvenor/
// (default ~/.config/OndrixLuvenor/), with a trailing "/"; empty when no home folder is known.
std::string UserBackupFolder();
// The per-user folder for files the program fetches or rebuilds and may lose: $XDG_CACHE_HOME/OndrixLuvenor/
// (default ~/.cache/OndrixLuvenor/), with a trailing "/"; under the folder override of
// SetUserFoldersOverride, its "Cache/" subfolder. Empty when no home folder is known. Not created here.
std::string UserCacheFolder();
// The user's documents folder (~/Documents/), with a trailing "/"; empty when unknown.
std::string DocumentsFolder();
// Overrides both per-user folders (tests); empty texts remove the overrides.
void SetUserFoldersOverride(const std::string& backupFolder, const std::string& documentsFolder);

// Creates a folder with all its missing parents. True when it exists afterwards.
bool CreateFolders(const std::string& folder);
bool FolderExists(const std::string& folder);
bool FileExists(const std::string& path);
// True when the folder exists and a file can be created in it.
bool IsFolderWritable(const std::string& folder);
// True when the file exists and may be opened for writing.
bool IsFileWritable(const std::string& path);

// Command-line arguments after the program name, as the program was started (set by main()).
void SetCommandLine(int argc, const char* const* argv);
const std::vector<std::string>& CommandLineArguments();

} // namespace lu::platform
