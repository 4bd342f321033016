#pragma once
// A temporary program folder for a test: the executable folder and the per-user folders point into a
// fresh temporary directory, removed (and the overrides cleared) when the object goes.
#include <string>

namespace lu::test {

class TTempProgramFolder {
public:
    TTempProgramFolder();
    ~TTempProgramFolder();
    TTempProgramFolder(const TTempProgramFolder&) = delete;
    TTempProgramFolder& operator=(const TTempProgramFolder&) = delete;

    // The root of the temporary directory, with a trailing "/".
    const std::string& Root() const { return RootPath; }
    // The stand-in program folder (Root() + "bin/"), the per-user backup folder and the documents folder.
    std::string ProgramFolder() const { return RootPath + "bin/"; }
    std::string BackupFolder() const { return RootPath + "config/"; }
    std::string DocumentsFolder() const { return RootPath + "Documents/"; }

    // Writes a file (Windows-1252 bytes) below the root; the folders are created.
    void WriteFile(const std::string& relativePath, const std::string& contents) const;
    std::string ReadFile(const std::string& relativePath) const;

private:
    std::string RootPath;
};

} // namespace lu::test
