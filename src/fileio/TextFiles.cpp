/*
 * Helpers for copying a file and for deriving a numbered file name from an existing one; the
 * naming is pure string work and does not look at the disk.
 */
#include "fileio/TextFiles.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <cstdio>

namespace lu::fileio {

bool CopyFileContents(const std::string& dest, const std::string& source) {
    // The platform call takes the source first, the reverse of this function's order. A missing
    // source gives false before any copy is tried.
    return platform::FileExists(source) && platform::CopyFileAtomically(source, dest);
}

std::string MakeNumberedFileName(const std::string& fileName, uint8_t number) {
    const auto slash = fileName.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string folder = fileName.substr(0, nameStart);
    std::string name = fileName.substr(nameStart);
    if (!name.empty() && name.front() == '~') name.erase(0, 1);
    const auto dot = name.rfind('.');
    // The extension is sought in the name alone, so a dot in a folder is ignored: "a.b/~run.txt"
    // with 3 gives "a.b/run_03.txt", and a number from 100 up takes three digits.
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    if (dot != std::string::npos) name.erase(dot);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(number));
    std::string result = folder + name + "_" + digits + ext;
    if (result.size() > 255) result.resize(255);
    return result;
}

} // namespace lu::fileio
