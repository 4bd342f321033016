#include "platform/HiddenMark.h"
#include "platform/Win1252.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace lu::platform {

bool SetFileHidden(const std::string& fileName, bool hidden) {
    if (fileName.empty()) return false;
    if (hidden) {
        const char value = '1';
        // Never through a link: another account that put one at a companion's name in a folder it may
        // write would otherwise have the mark set on a file of the user's, which a clean-up then removes.
        return ::lsetxattr(fileName.c_str(), kHiddenAttribute, &value, 1, 0) == 0;
    }
    if (::lremovexattr(fileName.c_str(), kHiddenAttribute) == 0) return true;
    return errno == ENODATA && ::access(fileName.c_str(), F_OK) == 0;
}

bool IsFileHidden(const std::string& fileName) {
    if (fileName.empty()) return false;
    char value = 0;
    return ::lgetxattr(fileName.c_str(), kHiddenAttribute, &value, 1) == 1 && value == '1';
}

bool HiddenMarkSupported(const std::string& folder, std::string& reason) {
    std::string probe = folder;
    if (!probe.empty() && probe.back() != '/') probe += '/';
    probe += ".ondrix-mark-XXXXXX";
    std::string name = probe;
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        reason = "cannot create a file in " + ReadableName(folder) + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    const bool ok = SetFileHidden(name, true) && IsFileHidden(name);
    if (!ok) reason = "the file system of " + ReadableName(folder) + " refuses user extended attributes";
    ::unlink(name.c_str());
    return ok;
}

} // namespace lu::platform
