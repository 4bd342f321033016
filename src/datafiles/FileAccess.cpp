#include "datafiles/FileAccess.h"

#include "platform/Folders.h"

namespace lu::datafiles {

bool ReadExact(int handle, void* buffer, size_t count) {
    return FileRead(handle, buffer, count) == static_cast<int64_t>(count);
}

int64_t FilePos(int handle) { return FileSeek(handle, 0, 1); }

bool DataFileExists(const std::string& fileName) { return !fileName.empty() && platform::FileExists(fileName); }

std::string ExtractFileName(const std::string& fileName) {
    size_t p = fileName.find_last_of("/\\");
    return p == std::string::npos ? fileName : fileName.substr(p + 1);
}

} // namespace lu::datafiles
