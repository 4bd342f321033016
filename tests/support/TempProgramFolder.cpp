/*
 * Builds a fresh directory tree for a test and points the program's folder lookups into it until
 * the object goes. The overrides are process-wide, so two such objects should not be alive
 * together.
 */
#include "TempProgramFolder.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace lu::test {

TTempProgramFolder::TTempProgramFolder() {
    std::string tmpl = (fs::temp_directory_path() / "lutest-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null:
    // "/tmp/lutest-XXXXXX" may become "/tmp/lutest-a1B2c3".
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
    RootPath = std::string(buf.data()) + "/";
    fs::create_directories(ProgramFolder());
    fs::create_directories(BackupFolder());
    fs::create_directories(DocumentsFolder());
    platform::SetExecutableFolderOverride(ProgramFolder(), "OndrixLuvenor");
    platform::SetUserFoldersOverride(BackupFolder(), DocumentsFolder());
}

TTempProgramFolder::~TTempProgramFolder() {
    platform::SetExecutableFolderOverride("");
    platform::SetUserFoldersOverride("", "");
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(RootPath, ec);
}

void TTempProgramFolder::WriteFile(const std::string& relativePath, const std::string& contents) const {
    const fs::path p = fs::path(RootPath) / relativePath;
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string TTempProgramFolder::ReadFile(const std::string& relativePath) const {
    // A file that cannot be read gives an empty string, the same as an empty file.
    return platform::ReadWholeFile(RootPath + relativePath).value_or(std::string());
}

} // namespace lu::test
