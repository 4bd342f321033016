#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace lu::platform {

std::optional<TFileIdentity> FileIdentityAt(const std::string& path) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return TFileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool IsSameFile(const std::string& a, const std::string& b) {
    const std::optional<TFileIdentity> first = FileIdentityAt(a);
    if (!first) return false;
    const std::optional<TFileIdentity> second = FileIdentityAt(b);
    return second && *first == *second;
}

std::optional<std::string> SameFileAmong(const std::string& target, const std::vector<std::string>& files) {
    const std::optional<TFileIdentity> t = FileIdentityAt(target);
    if (!t) return std::nullopt;
    for (const std::string& f : files)
        if (FileIdentityAt(f) == t) return f;
    return std::nullopt;
}

} // namespace lu::platform
