#include "platform/TemporaryHolds.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/Files.h"

namespace lu::platform {

namespace {

struct flock HoldByte(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = kTemporaryHoldByte;
    l.l_len = 1;
    return l;
}

int OpenToLook(const std::string& path) {
    return OpenFile(path, EOpen::Read, EName::Own).Release();
}

} // namespace

TSharedHold::~TSharedHold() {
    Release();
}

bool TSharedHold::Hold(const std::string& path) {
    Release();
    Fd = OpenToLook(path);
    struct flock l = HoldByte(F_RDLCK);
    if (Fd >= 0 && ::fcntl(Fd, F_OFD_SETLK, &l) == 0) return true;
    Release();
    return false;
}

void TSharedHold::Release() {
    if (Fd >= 0) ::close(Fd); // drops the lock
    Fd = -1;
}

bool HasSharedHold(const std::string& path) {
    const int fd = OpenToLook(path);
    if (fd < 0) return false;
    // Who would stand in the way of a write lock on the byte: a hold of any open but this one.
    struct flock l = HoldByte(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

bool RemoveTemporaryUnlessHeld(const std::string& path) {
    return !HasSharedHold(path) && RemoveFileUnlessHeld(path);
}

} // namespace lu::platform
