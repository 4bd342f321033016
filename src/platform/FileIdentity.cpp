/*
 * Tells whether paths and open descriptors mean the same file by comparing device and inode
 * instead of names. Some lookups follow a symbolic link to its target, while the entry lookups
 * examine the link itself. An answer holds only for the moment of the call, since names can be
 * rebound afterwards.
 */
#include "platform/FileIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace lu::platform {

namespace {

// Inode numbers repeat across file systems, so the device is part of the identity.
TFileIdentity IdentityOfStat(const struct stat& st) {
    return TFileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

} // namespace

std::optional<TFileIdentity> FileIdentityAt(const std::string& path) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<TFileIdentity> FileIdentityOf(int fd) {
    struct stat st {};
    // Sets errno as a failed system call would, so callers can read the reason in the same way.
    if (fd < 0) {
        errno = EBADF;
        return std::nullopt;
    }
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<TFileIdentity> EntryIdentityAt(int dir, const std::string& leaf) {
    struct stat st {};
    if (leaf.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<TEntryOwners> EntryOwnersAt(const std::string& path) {
    struct stat st {};
    if (path.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    TEntryOwners owners;
    // Taken before the stat below reuses st for the link's target; for a dangling link File keeps
    // its initial value.
    owners.Entry = st.st_uid;
    owners.Link = S_ISLNK(st.st_mode);
    if (!owners.Link)
        owners.File = st.st_uid;
    else if (::stat(path.c_str(), &st) == 0)
        owners.File = st.st_uid;
    return owners;
}

bool SomethingStandsAt(const std::string& path) {
    struct stat st {};
    // lstat also counts a link whose target is missing.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool DescriptorIsAt(int fd, const std::string& leaf, int dir) {
    const std::optional<TFileIdentity> file = FileIdentityOf(fd);
    if (!file) return false;
    const std::optional<TFileIdentity> entry = EntryIdentityAt(dir, leaf);
    if (!entry) return false;
    if (*entry == *file) return true;
    // Tells an entry that is now another file from one that is absent.
    errno = ESTALE;
    return false;
}

bool DescriptorIsAt(int fd, const std::string& path) {
    return DescriptorIsAt(fd, path, AT_FDCWD);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    const std::optional<TFileIdentity> first = FileIdentityAt(a);
    if (!first) return false;
    const std::optional<TFileIdentity> second = FileIdentityAt(b);
    // Two missing paths are not the same file.
    return second && *first == *second;
}

std::optional<std::string> SameFileAmong(const std::string& target, const std::vector<std::string>& files) {
    const std::optional<TFileIdentity> t = FileIdentityAt(target);
    if (!t) return std::nullopt;
    // t holds a value here, so a listed file that cannot be examined never matches; the first
    // match is returned as spelled in the list.
    for (const std::string& f : files)
        if (FileIdentityAt(f) == t) return f;
    return std::nullopt;
}

} // namespace lu::platform
