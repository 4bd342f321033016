#pragma once
// The program's folders and its debug mode. Paths use "/" and folders end with "/"; short texts of at
// most 255 characters. The folder values are read from worker threads too (the log writer): every
// accessor returns a copy taken under a lock. No routine here throws.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Folders.h"

namespace lu::foundation {

// Start-up (re-runnable by tests, which call it again to leave no state behind): DataFolder := the
// program folder, TempFolder := empty, DebugMode := HasDebugSwitch(). ProgramKind is left alone.
// The program and Windows folders need no start: they are the platform's answers (cut to 255
// characters), the same for the whole run.
void InitialiseFolders();

// Folder of the program's own files (factory files: graph styles, kernel parameter files, techniques),
// with a trailing "/": the folder of the program file, or <prefix>/share/OndrixLuvenor/ of an
// installation (platform::FactoryFolder). Read there; what the program writes goes to WritableFolder.
std::string ProgramFolder();
// The folder where the program writes files of that kind (platform::WritingFolder: the program's
// folder in a build tree, else the user's folder of the kind), created with its missing parents, with
// a trailing "/". Empty when no such folder is known.
std::string WritableFolder(platform::EUserFolder kind);
// The per-user backup folder standing in for the Windows folder, with a trailing "/"; empty when unknown.
std::string WindowsFolder();
// The last folder from which a data file was chosen: the start folder of the data-file dialogs.
std::string DataFolder();
void SetDataFolder(const std::string& folder);
// The folder of temporary files (WritableFolder(Cache) + "temp/") once PrepareTempFolder has run; empty
// before.
std::string TempFolder();
// True when the program was started with the debug switch.
bool DebugMode();
// Kind of host program: 1 until the program's start block sets 0 (before any window exists).
int32_t ProgramKind();
void SetProgramKind(int32_t kind);

// ProgramFolder(); with a trailing "/" when asked.
std::string GetProgramDir(bool withBackslash);
// The Windows-folder stand-in (platform::UserBackupFolder()), with a trailing "/"; empty when unknown.
std::string GetWindowsDir();

// Shell special folder ids that have a counterpart here.
inline constexpr int CSIDL_PERSONAL = 5; // the user's documents folder
// Path of a special folder, with a trailing "/"; empty for an id without counterpart or an unknown folder.
std::string GetSpecialFolder(int folderId);

// The user's documents folder followed by "Ondrix Luvenor Data/"; empty when the documents folder is
// unknown.
std::string GetDefaultDataDir();
// The data folder (GetDefaultDataDir(), or ProgramFolder + "data/" while ProgramKind is not 0), created
// with its missing parents. When it cannot be created, the failure is logged (once) and a writable
// folder is returned instead: the program folder, else the temporary folder, else the system's one.
std::string GetDataDir();
// ProgramFolder + "techniques/" and ProgramFolder + "oem/" (the kernel parameter files).
std::string GetTechniquesDir();
std::string GetOEMDir();
// The folder of the instrument libraries: platform::LibraryFolder() + "oem/" (GetOEMDir() but in an
// installation).
std::string GetOEMLibraryDir();

// Gives the file name the extension ext (point included, such as ".kxr"), compared without regard to
// case: true when the name was changed (cut to maxLength). False and nothing changed when ext holds at
// most one character, the name already has it, or the name is nothing but its extension. Only the name
// part after the last "/" or "\" is looked at for the current extension.
bool ForceFileExt(std::string& name, size_t maxLength, const std::string& ext);

// The open dialog for one existing data file, titled "Select Data File", through the file-chooser
// service; it starts in initialDir, or DataFolder when initialDir is empty. On confirmation: fileName :=
// the chosen file, and with `remember` DataFolder := its folder; true. On cancel, or a chosen path longer
// than maxLength (told in a box): false and nothing changed. filter: "description|pattern|..." pairs.
bool SelectDataFile(std::string& fileName, size_t maxLength, const std::string& filter,
                    const std::string& initialDir, bool remember);

// Fills dest with zeros and copies the first characters of source into it, as many as fit (no
// terminating zero when source fills it).
void StrToCharArray(const std::string& source, std::span<char> dest);

// False for the amplifier codes 0 and 15 ("none") and 13 ("unknown"), true for every other code.
bool IsAmplifierConnected(int code);

// True when one of the command-line arguments, upper-cased, equals "DEBUG".
bool HasDebugSwitch();

// TempFolder := WritableFolder(Cache) + "temp/"; when it exists, ClearTempFolder, otherwise create it
// with its missing parents. Failures are swallowed.
void PrepareTempFolder();
// Deletes every file named "*.tmp" (any case) in that "temp/" folder; files that cannot be deleted stay,
// and so do those another copy of the program holds (RemoveTemporaryUnlessHeld).
void ClearTempFolder();

// The names of one kind of temporary that a save or an export makes beside its target: Prefix, the six
// letters or digits of a unique name, Suffix.
struct TTemporaryName {
    std::string Prefix;
    std::string Suffix;
};
// A temporary younger than this may be in the instant between its making and its writer's lock on it.
inline constexpr int kTemporaryGraceSeconds = 2;
// Removes from the folder the temporaries of these kinds that saves or exports killed on the way left,
// whatever their age: regular files (never links) that no copy of the program holds (a save still writing
// holds its temporary, a window its working copy) and that were not written in the last
// kTemporaryGraceSeconds. Nothing else is touched; a folder that cannot be read is left alone.
void RemoveUnheldTemporaries(const std::string& folder, const std::vector<TTemporaryName>& kinds);

} // namespace lu::foundation
