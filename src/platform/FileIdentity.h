#pragma once
// Whether two names reach one file. A command that writes a file whose name derives from, or may equal, a
// file it reads or shows compares the two by the file itself, never by the text of their names: "a/./b",
// "a/x/../b", a symbolic link, a second hard link or (on a file system that folds case) another letter
// case all reach the same file under another text.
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

// True when both names reach one existing file. False when either reaches none: a file that does not
// exist yet is nobody's source.
bool IsSameFile(const std::string& a, const std::string& b);

// The first of `files` that `target` reaches (IsSameFile), or nothing.
std::optional<std::string> SameFileAmong(const std::string& target, const std::vector<std::string>& files);

} // namespace lu::platform
