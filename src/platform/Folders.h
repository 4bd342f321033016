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
// The per-user folder for the program's own records (the application log): $XDG_STATE_HOME/OndrixLuvenor/
// (default ~/.local/state/OndrixLuvenor/), with a trailing "/"; under the folder override of
// SetUserFoldersOverride, its "State/" subfolder. Empty when no home folder is known. Not created here.
std::string UserStateFolder();
// The user's documents folder (~/Documents/), with a trailing "/"; empty when unknown.
std::string DocumentsFolder();
// Overrides both per-user folders (tests); empty texts remove the overrides.
void SetUserFoldersOverride(const std::string& backupFolder, const std::string& documentsFolder);

// An installed program: the executable lies in <prefix>/bin/, its libraries in <prefix>/lib/OndrixLuvenor/
// and its factory files in <prefix>/share/OndrixLuvenor/ (what `cmake --install` lays out). Any other
// executable folder (a build tree, a copied folder) holds all of them itself.
//
//   <prefix>/bin/OndrixLuvenor
//   <prefix>/lib/OndrixLuvenor/oem/libOndlib.so, libvrfind.so
//   <prefix>/share/OndrixLuvenor/GraphType1.kgr_, DefaultReport.rep, techniques/, oem/*.vqc, ...
//
// True when the executable folder is named "bin" and <prefix>/share/OndrixLuvenor/ exists.
bool IsInstalledLayout();
// The folder of the factory files, with a trailing "/": <prefix>/share/OndrixLuvenor/ when installed,
// else the executable folder.
std::string FactoryFolder();
// The folder of the program's shared libraries, with a trailing "/": <prefix>/lib/OndrixLuvenor/ when
// installed, else the executable folder.
std::string LibraryFolder();
// Where the program writes what it keeps for itself. The kinds and their per-user folders:
enum class EUserFolder {
    Config, // the options file, the examples file: UserBackupFolder()
    Cache,  // temporary files: UserCacheFolder()
    State,  // the application log: UserStateFolder()
};
// The executable folder while it is not an installation and a file can be created in it (a build
// tree, a folder the user owns); otherwise the per-user folder of the kind (not created here). Empty
// when neither is known.
std::string WritingFolder(EUserFolder kind);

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
