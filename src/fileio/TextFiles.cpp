#include "fileio/TextFiles.h"

#include "fileio/XLQfileIO.h"

#include <cstdio>

namespace lu::fileio {

bool CopyFileContents(const std::string& dest, const std::string& source) {
    namespace df = lu::datafiles;
    int in = df::OpenFileShared(source, df::fmRead);
    if (in < 0) return false;
    int out = df::CreateFileRetry(dest);
    bool ok = out >= 0;
    if (ok) {
        char block[1024];
        for (;;) {
            const int64_t n = df::FileRead(in, block, sizeof block);
            if (n < 0) {
                ok = false;
                break;
            }
            if (!df::FileWrite(out, block, static_cast<size_t>(n))) {
                ok = false;
                break;
            }
            if (n < static_cast<int64_t>(sizeof block)) break;
        }
    }
    df::CloseFileSafe(out);
    df::CloseFileSafe(in);
    return ok;
}

std::string MakeNumberedFileName(const std::string& fileName, uint8_t number) {
    const auto slash = fileName.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string folder = fileName.substr(0, nameStart);
    std::string name = fileName.substr(nameStart);
    if (!name.empty() && name.front() == '~') name.erase(0, 1);
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    if (dot != std::string::npos) name.erase(dot);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(number));
    std::string result = folder + name + "_" + digits + ext;
    if (result.size() > 255) result.resize(255);
    return result;
}

} // namespace lu::fileio
