#pragma once
// Which file a name or an open reaches. A command that writes a file whose name derives from, or may equal,
// a file it reads or shows compares the two by the file itself, never by the text of their names: "a/./b",
// "a/x/../b", a symbolic link, a second hard link or (on a file system that folds case) another letter
// case all reach the same file under another text. A file kept open (a run's file, a file set aside, a new
// file being written) is asked whether it still stands at its name by the entry itself, its last
// component not followed: a link another account put there names another file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lu::platform {

// A file as the system tells files apart: its device and inode.
struct TFileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

// The file a name reaches, symbolic links followed; nothing when no file answers to the name (an empty
// name, a missing file, a folder that cannot be searched).
std::optional<TFileIdentity> FileIdentityAt(const std::string& path);

// The file open as `fd`; nothing (errno set) for a descriptor that is not open.
std::optional<TFileIdentity> FileIdentityOf(int fd);

// The entry `leaf` of the folder open as `dir` (AT_FDCWD: `leaf` is a path), its last component not
// followed: a symbolic link there is the link itself. Nothing (errno set) when nothing stands there.
std::optional<TFileIdentity> EntryIdentityAt(int dir, const std::string& leaf);

// Who owns what stands at a name: the entry itself, its last component not followed (a symbolic link there:
// the account that made the link), and the file it leads to (links followed; nothing when the link leads
// nowhere or to what cannot be looked at).
struct TEntryOwners {
    uint32_t Entry = 0;
    std::optional<uint32_t> File;
    bool Link = false; // the entry is a symbolic link
};
// Nothing (errno set) when nothing stands at `path`.
std::optional<TEntryOwners> EntryOwnersAt(const std::string& path);
// True when anything stands at `path` (a file, a link, even one that leads nowhere, a FIFO, a folder), its
// last component not followed.
bool SomethingStandsAt(const std::string& path);

// True when the entry `leaf` of the folder open as `dir` (AT_FDCWD: `leaf` is a path), its last component
// not followed, is the file open as `fd`: a file written through a descriptor it keeps is still the one the
// user finds under its name. False with errno ENOENT when nothing stands there, ESTALE when something else
// does.
bool DescriptorIsAt(int fd, const std::string& leaf, int dir);
// The same for a path.
bool DescriptorIsAt(int fd, const std::string& path);

// True when both names reach one existing file. False when either reaches none: a file that does not
// exist yet is nobody's source.
bool IsSameFile(const std::string& a, const std::string& b);

// The first of `files` that `target` reaches (IsSameFile), or nothing.
std::optional<std::string> SameFileAmong(const std::string& target, const std::vector<std::string>& files);

} // namespace lu::platform
