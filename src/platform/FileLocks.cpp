#include "platform/FileLocks.h"

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace lu::platform {

int OpenFileForLocks(const std::string& path, bool readWrite) {
    return ::open(path.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
}

int OpenOrCreateFileForLocks(const std::string& path, bool& created) {
    created = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) return fd;
        const int made = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made >= 0) {
            created = true;
            return made;
        }
        if (errno != EEXIST) return -1;
        // Made by somebody else in between: open theirs.
    }
    return -1;
}

void CloseFileForLocks(int handle) {
    if (handle >= 0) ::close(handle);
}

bool TryLockWholeFile(int handle) {
    return ::flock(handle, LOCK_EX | LOCK_NB) == 0;
}

bool FileIdentityOf(int handle, uint64_t& device, uint64_t& inode) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

namespace {

bool RangeCall(int handle, int cmd, int64_t start, int64_t length, struct flock& l) {
    l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = static_cast<off_t>(start);
    l.l_len = static_cast<off_t>(length);
    return ::fcntl(handle, cmd, &l) == 0;
}

} // namespace

ERangeLock TryLockRange(int handle, int64_t start, int64_t length) {
    struct flock l {};
    if (RangeCall(handle, F_OFD_SETLK, start, length, l)) return ERangeLock::Taken;
    return errno == EAGAIN || errno == EACCES ? ERangeLock::Busy : ERangeLock::Unsupported;
}

int64_t LockedRangeStart(int handle, int64_t start, int64_t length) {
    struct flock l {};
    if (!RangeCall(handle, F_OFD_GETLK, start, length, l) || l.l_type == F_UNLCK) return -1;
    return static_cast<int64_t>(l.l_start);
}

int CurrentProcessId() {
    return static_cast<int>(::getpid());
}

bool MarkRecordingChannel(int handle, int channel) {
    if (channel < 0 || channel >= kRecordingChannelBytes) return false;
    return TryLockRange(handle, kRecordingChannelByte + channel, 1) == ERangeLock::Taken;
}

void UnmarkRecordingChannel(int handle, int channel) {
    if (channel < 0 || channel >= kRecordingChannelBytes) return;
    struct flock l {};
    l.l_type = F_UNLCK;
    l.l_whence = SEEK_SET;
    l.l_start = static_cast<off_t>(kRecordingChannelByte + channel);
    l.l_len = 1;
    ::fcntl(handle, F_OFD_SETLK, &l);
}

int RecordingProcessOf(int handle) {
    const int64_t start = LockedRangeStart(handle, kRecordingLockByte + 1, kRecordingProcessBytes);
    return start < 0 ? 0 : static_cast<int>(start - kRecordingLockByte - 1);
}

TRecordingHolder RecordingHolderOf(const std::string& path) {
    TRecordingHolder holder;
    if (path.empty()) return holder;
    // Asked after a failure too: the failure's errno stays for its report.
    const int error = errno;
    struct TKeepErrno {
        int Error;
        ~TKeepErrno() { errno = Error; }
    } keep{error};
    // Never blocking on something that is no file (a FIFO at the name); a link is followed, as the
    // command that writes the name would follow it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return holder;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const int64_t start = LockedRangeStart(fd, kRecordingChannelByte, kRecordingChannelBytes);
        if (start >= 0) {
            holder.Channel = static_cast<int>(start - kRecordingChannelByte);
            holder.ProcessId = RecordingProcessOf(fd);
        }
    }
    ::close(fd);
    return holder;
}

std::string AccountName(uint32_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    const std::string number = std::to_string(uid);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return number;
    return std::string(found->pw_name) + " (" + number + ")";
}

std::string OtherOwnerOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid()) return {};
    return AccountName(st.st_uid);
}

std::string RecordedFileRefusal(const std::string& path) {
    const TRecordingHolder holder = RecordingHolderOf(path);
    if (holder.Channel < 0) return {};
    std::string who = "channel " + std::to_string(holder.Channel);
    if (holder.ProcessId != CurrentProcessId())
        who += " of another copy of the program" +
               (holder.ProcessId > 0 ? " (process " + std::to_string(holder.ProcessId) + ")" : std::string());
    return who + " is recording it; it can be replaced or removed once that recording ends (choose another "
                 "name meanwhile)";
}

} // namespace lu::platform
