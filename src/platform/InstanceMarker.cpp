#include "platform/InstanceMarker.h"

#include "platform/NamedMutex.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace lu::platform {
namespace {

// This process's marks, under their lock.
struct {
    std::mutex Lock;
    std::map<std::string, int> Marks; // installation -> descriptor holding the shared lock
} gMarkTable;

// The mark lives in the user's private runtime folder (the named locks' folder): no other user can make,
// read or remove it. Empty when no such folder can be had.
std::string MarkFilePath(const std::string& installation) {
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) return {};
    std::string safe;
    for (unsigned char c : installation)
        safe += (std::isalnum(c) || c == '.' || c == '-') ? static_cast<char>(c) : '_';
    if (safe.size() > 200) safe = safe.substr(safe.size() - 200);
    return folder + "OndrixLuvenor-" + safe + ".instance";
}

int LockOnce(int fd, int operation) {
    int r;
    do {
        r = ::flock(fd, operation);
    } while (r != 0 && errno == EINTR);
    return r;
}

// The descriptor of this process's mark, -1 when it cannot be had. Under gMarkTable.Lock.
int Mark(const std::string& installation) {
    auto it = gMarkTable.Marks.find(installation);
    if (it != gMarkTable.Marks.end()) return it->second;
    const std::string path = MarkFilePath(installation);
    if (path.empty()) return -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (LockOnce(fd, LOCK_SH) != 0) {
        ::close(fd);
        return -1;
    }
    gMarkTable.Marks[installation] = fd;
    return fd;
}

} // namespace

void MarkRunningInstance(const std::string& installation) {
    try {
        std::lock_guard lock(gMarkTable.Lock);
        Mark(installation);
    } catch (...) {
    }
}

bool IsOtherInstanceRunning(const std::string& installation) {
    try {
        std::lock_guard lock(gMarkTable.Lock);
        const int fd = Mark(installation);
        if (fd < 0) return false;
        // Alone, our shared mark turns exclusive; beside another copy's mark it cannot.
        const bool alone = LockOnce(fd, LOCK_EX | LOCK_NB) == 0;
        LockOnce(fd, LOCK_SH); // back to a shared mark (taken again should the attempt have dropped it)
        return !alone;
    } catch (...) {
        return false;
    }
}

} // namespace lu::platform
