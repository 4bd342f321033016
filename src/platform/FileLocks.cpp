#include "platform/FileLocks.h"

#include "platform/FileIdentity.h"
#include "platform/Files.h"

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace lu::platform {

int OpenFileForLocks(const std::string& path, bool readWrite) {
    // Through the door: never waiting on a FIFO, never through a link, never a file of another name for
    // reading and writing.
    return OpenFile(path, readWrite ? EOpen::ReadWrite : EOpen::Read, EName::Own).Release();
}

int OpenOrCreateFileForLocks(const std::string& path, bool& created) {
    // Made by this call, or an existing file opened as it is (made by somebody else in between: theirs).
    return OpenFile(path, EOpen::ReadWriteMade, EName::Own, &created, 0644).Release();
}

void CloseFileForLocks(int handle) {
    if (handle >= 0) ::close(handle);
}

bool TryLockWholeFile(int handle) {
    return ::flock(handle, LOCK_EX | LOCK_NB) == 0;
}

bool WholeFileLockedThroughOwnName(const std::string& path) {
    const std::string own = DescriptorName(0);
    const std::string prefix = own.substr(0, own.size() - 1);
    if (!path.starts_with(prefix) || path.size() == prefix.size()) return false;
    int fd = 0;
    for (size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9' || fd > 1'000'000) return false;
        fd = fd * 10 + (path[i] - '0');
    }
    // Through the very open (a duplicate shares it), the lock is had at once only when no other open holds
    // it: the one that kept a new open of the name out is then this one.
    const int same = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (same < 0) return false;
    const bool held = ::flock(same, LOCK_EX | LOCK_NB) == 0;
    ::close(same); // the lock stays with the open
    return held;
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
    const TOpenFile file = OpenFile(path, EOpen::Read, EName::Chosen);
    if (!file.IsOpen()) return holder;
    const int64_t start = LockedRangeStart(file.Descriptor(), kRecordingChannelByte, kRecordingChannelBytes);
    if (start >= 0) {
        holder.Channel = static_cast<int>(start - kRecordingChannelByte);
        holder.ProcessId = RecordingProcessOf(file.Descriptor());
    }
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
    const int error = errno;
    const std::optional<TEntryOwners> owners = EntryOwnersAt(path);
    errno = error;
    if (!owners) return {};
    const uint32_t self = ::geteuid();
    const auto named = [self](uint32_t uid) {
        return uid == self ? std::string("this account") : "the account " + AccountName(uid);
    };
    if (owners->Link && owners->File && *owners->File != owners->Entry)
        return named(owners->Entry) + ", through a symbolic link to a file of " + named(*owners->File);
    if (owners->Entry == self) return {};
    return named(owners->Entry);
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
