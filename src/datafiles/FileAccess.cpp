#include "datafiles/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {

// The recording lock: one byte at kRecordingByte; the recording copy also locks the byte at
// kRecordingByte + 1 + its process id, so that another copy can tell who records the file.
constexpr off_t kRecordingByte = off_t(1) << 62;
constexpr off_t kMaxProcessId = off_t(1) << 22;

bool LockByte(int fd, int cmd, off_t start, off_t length, short type, struct flock* answer = nullptr) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    const bool ok = ::fcntl(fd, cmd, &l) == 0;
    if (answer) *answer = l;
    return ok;
}

int HolderOf(int fd) {
    struct flock answer {};
    if (!LockByte(fd, F_OFD_GETLK, kRecordingByte + 1, kMaxProcessId, F_WRLCK, &answer) ||
        answer.l_type == F_UNLCK)
        return 0;
    return static_cast<int>(answer.l_start - kRecordingByte - 1);
}

// The locks this copy holds, by file (device, inode): one descriptor each, shared by every holder.
struct TProcessLock {
    int Fd = -1;
    int Count = 0;
};
std::mutex gRecordingMutex;
std::map<std::pair<uint64_t, uint64_t>, TProcessLock> gRecording;

} // namespace

TRecordingLocks::~TRecordingLocks() {
    ReleaseAll();
}

bool TRecordingLocks::Take(const std::vector<std::string>& fileNames, std::string& reason) {
    reason.clear();
    std::lock_guard own(M);
    std::lock_guard all(gRecordingMutex);
    for (const std::string& name : fileNames) {
        if (name.empty()) continue;
        const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue; // nothing to protect yet
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            continue;
        }
        const std::pair<uint64_t, uint64_t> key{st.st_dev, st.st_ino};
        if (std::find(Held.begin(), Held.end(), key) != Held.end()) {
            ::close(fd);
            continue;
        }
        TProcessLock& lock = gRecording[key];
        if (lock.Count > 0) {
            ::close(fd);
        } else if (LockByte(fd, F_OFD_SETLK, kRecordingByte, 1, F_WRLCK)) {
            const off_t pid = ::getpid();
            if (pid < kMaxProcessId) LockByte(fd, F_OFD_SETLK, kRecordingByte + 1 + pid, 1, F_WRLCK);
            lock.Fd = fd;
        } else if (errno != EAGAIN && errno != EACCES) {
            // A file system without these locks: the file goes unprotected rather than refused.
            ::close(fd);
            gRecording.erase(key);
            continue;
        } else {
            const int holder = HolderOf(fd);
            ::close(fd);
            gRecording.erase(key);
            reason = "the file " + name + " is being recorded by another copy of the program" +
                     (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string());
            return false;
        }
        ++lock.Count;
        Held.push_back(key);
    }
    return true;
}

void TRecordingLocks::ReleaseAll() {
    std::lock_guard own(M);
    std::lock_guard all(gRecordingMutex);
    for (const auto& key : Held) {
        const auto it = gRecording.find(key);
        if (it == gRecording.end() || --it->second.Count > 0) continue;
        ::close(it->second.Fd); // drops the locks
        gRecording.erase(it);
    }
    Held.clear();
}

bool TRecordingLocks::Empty() const {
    std::lock_guard own(M);
    return Held.empty();
}

int RecordingCopyOf(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct flock answer {};
    int holder = 0;
    if (LockByte(fd, F_OFD_GETLK, kRecordingByte, 1, F_WRLCK, &answer) && answer.l_type != F_UNLCK)
        holder = HolderOf(fd);
    ::close(fd);
    return holder;
}

std::string ExtractFileName(const std::string& fileName) {
    size_t p = fileName.find_last_of("/\\");
    return p == std::string::npos ? fileName : fileName.substr(p + 1);
}

} // namespace lu::datafiles
