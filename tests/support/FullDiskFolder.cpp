/*
 * Copies a folder aside, mounts a tmpfs over it sized for that copy plus some slack, copies the
 * contents back and writes a filler file until the system refuses. The order matters: the mount
 * hides the original contents, and the size is worked out from the copy. A failed copy, mount or
 * fill leaves its message in Failure, and the destructor only has to detach the mount.
 */
#include "FullDiskFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace lu::test {

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kFullDiskPage = 4096;

// The room the folder's files take on a file system of 4 KiB pages.
uintmax_t RoomOfFolder(const std::string& folder) {
    uintmax_t room = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entry;
        room += kFullDiskPage; // the entry itself
        // A 5000-byte file adds two data pages to its entry page, 12288 bytes in all.
        // is_regular_file follows links, so symbolic links need their own test and count for the
        // entry page alone.
        if (it->is_regular_file(entry) && !it->is_symlink(entry))
            room += (it->file_size(entry) + kFullDiskPage - 1) / kFullDiskPage * kFullDiskPage;
    }
    return room;
}

// Writes into a new file until the file system refuses: the error it gave (0 when it never did).
int FillUp(const std::string& filler) {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const std::vector<char> block(64 * 1024, 'x');
    int error = 0;
    for (int n = 0; n < 1 << 16 && error == 0; ++n)
        if (::write(fd, block.data(), block.size()) < 0) error = errno;
    // The last pages may still take a smaller write.
    while (error == 0)
        if (::write(fd, block.data(), 1) < 0) error = errno;
    ::close(fd);
    return error;
}

} // namespace

TFullDiskFolder::TFullDiskFolder(std::string folder) : Folder(std::move(folder)) {
    // With its slash kept, "/tmp/a/" would put the aside folder inside the folder being copied.
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    const std::string aside = Folder + ".full-disk-aside";
    std::error_code ec;
    fs::remove_all(aside, ec);
    fs::copy(Folder, aside, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        Failure = "the folder cannot be copied: " + ec.message();
        return;
    }
    const std::string options = "size=" + std::to_string(RoomOfFolder(aside) + 64 * kFullDiskPage);
    if (::mount("tmpfs", Folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        Failure = std::string("no file system can be mounted here: ") + std::strerror(errno);
        fs::remove_all(aside, ec);
        return;
    }
    Mounted = true;
    fs::copy(aside, Folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    // A separate error code keeps the removal from overwriting the result of the copy back, which
    // is tested next.
    std::error_code removed;
    fs::remove_all(aside, removed);
    if (ec) {
        Failure = "the folder cannot be copied onto its file system: " + ec.message();
        return;
    }
    const int error = FillUp(Folder + "/.full-disk-filler");
    if (error == ENOSPC)
        Reason = std::strerror(error);
    else
        Failure = std::string("the file system does not fill up: ") + std::strerror(error);
}

TFullDiskFolder::~TFullDiskFolder() {
    // MNT_DETACH takes the mount out of the tree at once even while a file in it is open, where a
    // plain unmount would fail as busy.
    if (Mounted) ::umount2(Folder.c_str(), MNT_DETACH);
}

} // namespace lu::test
