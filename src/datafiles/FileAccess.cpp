#include "datafiles/FileAccess.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Folders.h"

namespace lu::datafiles {

bool ReadExact(int handle, void* buffer, size_t count) {
    return FileRead(handle, buffer, count) == static_cast<int64_t>(count);
}

int64_t FilePos(int handle) {
    return FileSeek(handle, 0, 1);
}

bool DataFileExists(const std::string& fileName) {
    return !fileName.empty() && platform::FileExists(fileName);
}

TWriterLock::TWriterLock(const std::string& fileName) {
    const auto first = std::chrono::steady_clock::now();
    for (;;) {
        int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return; // a missing file will not appear by waiting
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            Fd = fd;
            return;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() - first > std::chrono::seconds(1)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TWriterLock::~TWriterLock() {
    if (Fd >= 0) ::close(Fd); // releases the lock
}

std::string ExtractFileName(const std::string& fileName) {
    size_t p = fileName.find_last_of("/\\");
    return p == std::string::npos ? fileName : fileName.substr(p + 1);
}

} // namespace lu::datafiles
