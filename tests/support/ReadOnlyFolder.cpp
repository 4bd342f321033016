/*
 * Takes the write permissions off a folder tree and then tests the result by creating a probe
 * file. If the probe still succeeds, the folder is bind-mounted onto itself and remounted
 * read-only, and the probe is repeated. The probe's error text becomes the reason reported to the
 * test.
 */
#include "ReadOnlyFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

namespace lu::test {

namespace fs = std::filesystem;

namespace {

// The error of creating a file in the folder; 0 when it could be created (and it is removed again).
int CreateError(const std::string& folder) {
    const std::string probe = folder + "/.read-only-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

void SetWritable(const std::string& folder, bool writable) {
    constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto options = writable ? fs::perm_options::add : fs::perm_options::remove;
    std::error_code ec;
    // Symbolic links are left out because changing permissions follows them, which could alter
    // files outside the folder. Giving back adds the owner's write bit only, not those of group
    // and others.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink())
            fs::permissions(it->path(), writable ? fs::perms::owner_write : kWrite, options, ec);
    fs::permissions(folder, writable ? fs::perms::owner_write : kWrite, options, ec);
}

} // namespace

TReadOnlyFolder::TReadOnlyFolder(std::string folder) : Folder(std::move(folder)) {
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    SetWritable(Folder, false);
    Chmodded = true;
    int error = CreateError(Folder);
    // Two mount calls are needed: the bind makes the folder a mount of its own, and the remount
    // then makes just that mount read-only.
    if (error == 0 && ::mount(Folder.c_str(), Folder.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        Mounted = true;
        if (::mount(nullptr, Folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0)
            error = CreateError(Folder);
        else
            Failure = std::string("the folder cannot be mounted read-only: ") + std::strerror(errno);
    } else if (error == 0) {
        Failure = std::string("write permissions do not stop this user and the folder cannot be mounted "
                              "read-only: ") +
                  std::strerror(errno);
    }
    if (error != 0) Reason = std::strerror(error);
}

TReadOnlyFolder::~TReadOnlyFolder() {
    // Unmounted first, since permissions cannot be changed through a read-only mount.
    if (Mounted) ::umount2(Folder.c_str(), MNT_DETACH);
    if (Chmodded) SetWritable(Folder, true);
}

} // namespace lu::test
