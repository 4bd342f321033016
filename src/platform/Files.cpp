#include "platform/Files.h"

#include "platform/FileIdentity.h"
#include "platform/FileLocks.h"
#include "platform/NamedMutex.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lu::platform {

TOpenFile::~TOpenFile() {
    Close();
}

TOpenFile& TOpenFile::operator=(TOpenFile&& other) noexcept {
    if (this != &other) {
        Close();
        Fd = other.Fd;
        other.Fd = -1;
    }
    return *this;
}

int TOpenFile::Release() {
    const int fd = Fd;
    Fd = -1;
    return fd;
}

void TOpenFile::Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}

namespace {

constexpr const char* kOwnDescriptorNames = "/proc/self/fd/";

} // namespace

std::string FileErrorText(int error) {
    switch (error) {
    case ELOOP:
        return "a symbolic link stands at its name, which is not followed";
    case kNotRegularFile:
        return "it is a FIFO, a device or a socket, not a file";
    case kMoreThanOneName:
        return "it has a second name (a hard link), which writing it would change too";
    case kOtherAccountsLink:
        return "a symbolic link another account made stands at its name and leads to a file that is not that "
               "account's, which is not followed";
    default:
        return std::strerror(error);
    }
}

namespace {

// Reads from `fd` at its position to the end of the file. The size known beforehand is read in one go; a
// file that grows meanwhile, or one whose size is not known (a file of /proc), is read on to its end.
std::optional<std::string> ReadToEnd(int fd) {
    struct stat st {};
    const size_t expected =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    std::string out(expected + 1, '\0');
    size_t done = 0;
    for (;;) {
        if (done == out.size()) out.resize(out.size() + std::max<size_t>(out.size() / 2, 65536));
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
}

// Whether the file `opened` was reached through `path` as the user would have it: no link at any of its
// components, or one this account or the system made, or one another account made to a file of its own. A
// link another account made to any other file (the user's private one, say) is not: that account could
// not read that file itself. False too when the name no longer leads to `opened` (changed meanwhile).
bool ReachedAsTheUserWouldHaveIt(const std::string& path, const struct stat& opened) {
    struct stat at {};
    // The folders on the way are held to the same rule: a folder another account swapped for a link to a
    // folder of the user's (holding a file of the same name) does not lead to the user's file.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (path[slash - 1] == '/') continue;
        if (::lstat(path.substr(0, slash).c_str(), &at) != 0) return false;
        if (S_ISLNK(at.st_mode) && at.st_uid != ::geteuid() && at.st_uid != 0 && at.st_uid != opened.st_uid) {
            errno = kOtherAccountsLink;
            return false;
        }
    }
    if (::lstat(path.c_str(), &at) != 0) return false;
    if (S_ISLNK(at.st_mode)) {
        if (at.st_uid != ::geteuid() && at.st_uid != 0 && at.st_uid != opened.st_uid) {
            errno = kOtherAccountsLink;
            return false;
        }
        if (::stat(path.c_str(), &at) != 0) return false;
    }
    if (at.st_dev == opened.st_dev && at.st_ino == opened.st_ino) return true;
    errno = ESTALE;
    return false;
}

TOpenFile OpenFileOnce(const std::string& path, EOpen how, EName name, bool* made, unsigned newFileMode) {
    if (made) *made = false;
    if (path.empty()) {
        errno = ENOENT;
        return TOpenFile();
    }
    // Our own descriptor's name is the kernel's link to that very file: it is followed. Any other link at a
    // name of the program's own, or at a name to write in place, is not.
    const bool ownDescriptor = path.starts_with(kOwnDescriptorNames);
    int flags = (how == EOpen::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    if (!ownDescriptor && (name == EName::Own || how != EOpen::Read)) flags |= O_NOFOLLOW;
    int fd = -1;
    if (how == EOpen::MadeNew) {
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd >= 0 && made) *made = true;
    } else if (how == EOpen::ReadWriteMade) {
        // Made by this call (O_EXCL) or opened as it is, never both through a name changed in between.
        for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
            fd = ::open(path.c_str(), flags);
            if (fd >= 0 || errno != ENOENT) break;
            fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, static_cast<mode_t>(newFileMode));
            if (fd >= 0 && made) *made = true;
            if (fd < 0 && errno != EEXIST) break;
        }
    } else {
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) return TOpenFile();
    TOpenFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return TOpenFile();
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        return TOpenFile();
    }
    // What stands at the name and at the folders on its way once the file is open says how the file was
    // reached (a name changed in between is opened again, a few times). A name of the program's own is
    // never a link itself, but its folders may be.
    if (!ReachedAsTheUserWouldHaveIt(path, st)) {
        if (errno != kOtherAccountsLink) errno = ESTALE;
        return TOpenFile();
    }
    // A write in place through a file another name shares would change that other file too.
    if (how != EOpen::Read && st.st_nlink > 1) {
        errno = kMoreThanOneName;
        return TOpenFile();
    }
    // Reads and writes of a regular file wait for the disk as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

} // namespace

TOpenFile OpenFile(const std::string& path, EOpen how, EName name, bool* made, unsigned newFileMode) {
    for (int attempt = 1;; ++attempt) {
        TOpenFile file = OpenFileOnce(path, how, name, made, newFileMode);
        if (file.IsOpen() || errno != ESTALE || attempt == 3) return file;
    }
}

std::string OpenRefusal(const std::string& path, EName name) {
    const int before = errno;
    errno = 0;
    const TOpenFile file = OpenFile(path, EOpen::Read, name);
    const int error = errno;
    errno = before;
    if (file.IsOpen() || error == ENOENT || error == ENOTDIR) return {};
    return error != 0 ? FileErrorText(error) : std::string("unexplained failure");
}

bool FileHasOtherNames(const TOpenFile& file) {
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &st) != 0 || st.st_nlink <= 1) return false;
    errno = kMoreThanOneName;
    return true;
}

std::optional<std::string> ReadWholeOpenFile(const TOpenFile& file) {
    if (!file.IsOpen()) {
        errno = EBADF;
        return std::nullopt;
    }
    if (::lseek(file.Descriptor(), 0, SEEK_SET) != 0) return std::nullopt;
    return ReadToEnd(file.Descriptor());
}

std::string DescriptorName(int fd) {
    return fd < 0 ? std::string() : kOwnDescriptorNames + std::to_string(fd);
}

std::optional<std::string> ReadWholeFile(const std::string& path, EName name) {
    const TOpenFile file = OpenFile(path, EOpen::Read, name);
    if (!file.IsOpen()) return std::nullopt;
    return ReadToEnd(file.Descriptor());
}

std::optional<std::string> ReadWholeFileUpTo(const std::string& path, size_t maxBytes, EName name) {
    const TOpenFile file = OpenFile(path, EOpen::Read, name);
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &st) != 0) return std::nullopt;
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    std::optional<std::string> content = ReadToEnd(file.Descriptor());
    if (content && content->size() > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    return content;
}

std::optional<std::string> ReadFileStart(const std::string& path, size_t count, EName name) {
    const TOpenFile file = OpenFile(path, EOpen::Read, name);
    if (!file.IsOpen()) return std::nullopt;
    std::string out(count, '\0');
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(file.Descriptor(), out.data() + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
}

std::optional<std::string> ReadFileEnd(const std::string& path, size_t count, bool* whole, EName name) {
    const TOpenFile file = OpenFile(path, EOpen::Read, name);
    if (!file.IsOpen()) return std::nullopt;
    const int fd = file.Descriptor();
    struct stat st {};
    const off_t size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    const off_t start = size > static_cast<off_t>(count) ? size - static_cast<off_t>(count) : 0;
    if (start > 0 && ::lseek(fd, start, SEEK_SET) != start) return std::nullopt;
    std::string out(count, '\0');
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, out.data() + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    if (whole) *whole = start == 0;
    return out;
}

namespace {

// The start of the temporaries' names of ReplaceFileAtomically and CopyFileAtomically.
constexpr const char* kSaveTempPrefix = ".~lu";
constexpr size_t kUniqueNameChars = 6; // the "XXXXXX" of mkstemp

// True when the characters are ones mkstemp puts in place of "XXXXXX" (letters and digits): only names
// our writers can have made are taken for their temporaries.
bool MadeByMkstemp(const std::string& unique) {
    return std::all_of(unique.begin(), unique.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Writes every byte, as many writes as it takes; false when one fails or writes nothing.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

} // namespace

namespace {

// Refuses to replace or remove a file a channel records (RecordedFileRefusal): the reason goes into
// `reason` when given, errno says EBUSY. True when the file may be touched.
bool MayReplace(const std::string& path, std::string* reason) {
    std::string refusal = RecordedFileRefusal(path);
    if (refusal.empty()) return true;
    if (reason) *reason = std::move(refusal);
    errno = EBUSY;
    return false;
}

// The permissions a saved file takes: those of the file it replaces, read, write and execute bits only
// (a set-user or set-group bit another account gave its file never passes to ours), else those a new file
// of this process gets, the usual ones less the user's umask (a user who keeps new files to himself finds
// his saves kept so).
mode_t SavedFileMode(bool replaces, const struct stat& replaced) {
    if (replaces) return replaced.st_mode & 0777;
    mode_t mask = 022;
    if (const std::optional<std::string> status = ReadWholeFile("/proc/self/status")) {
        const size_t at = status->find("\nUmask:");
        if (at != std::string::npos)
            mask = static_cast<mode_t>(std::strtoul(status->c_str() + at + 8, nullptr, 8));
    }
    return 0666 & ~mask & 0777;
}

// A file at `leaf` in `dir` (`st` its status) that its permissions keep from this account: a rename puts a
// new file in its place whatever they say, so a result or a file the user made read-only to keep it would be
// replaced without a word. The account with every right goes by the write bits alone, as editors do.
bool ReadOnlyForThisAccount(int dir, const std::string& leaf, const struct stat& st) {
    if (::geteuid() == 0) return (st.st_mode & 0222) == 0;
    errno = 0;
    return ::faccessat(dir, leaf.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

constexpr const char* kReadOnlyFileText = "the file is read-only for this account; it was kept as it is";

// The texts of a rename the sticky bit of a shared folder refused (StickyFolderKeeps).
constexpr const char* kOtherAccountsEntryText =
    "a file or link of another account stands at its name in a folder where only its owner may replace it";
constexpr const char* kOtherAccountsFileText =
    "the file is another account's, in a folder where only its owner may move it";

// Whether a rename that just failed with EPERM was refused for the entry `leaf`: in a folder with the
// sticky bit (a shared folder such as /tmp) only the owner of an entry, or of the folder, may replace or
// move it, and the entry is another account's. The folder is `dir` itself when `folder` is empty, else
// `folder` (relative to `dir`, as `leaf` is). errno is kept.
bool StickyFolderKeeps(int dir, const std::string& folder, const std::string& leaf) {
    const int error = errno;
    struct stat in {};
    struct stat entry {};
    const uid_t self = ::geteuid();
    const bool keeps = error == EPERM &&
                       ::fstatat(dir, folder.c_str(), &in, folder.empty() ? AT_EMPTY_PATH : 0) == 0 &&
                       (in.st_mode & S_ISVTX) != 0 && in.st_uid != self &&
                       ::fstatat(dir, leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && entry.st_uid != self;
    errno = error;
    return keeps;
}

} // namespace

bool CreateEmptyFile(const std::string& path) {
    if (!MayReplace(path, nullptr)) return false;
    // A link at the name is not written through (errno ELOOP), nor is what is no regular file or a file of
    // another name emptied: the file is emptied through the descriptor once it passed.
    const TOpenFile file = OpenFile(path, EOpen::ReadWriteMade, EName::Own, nullptr, 0644);
    return file.IsOpen() && ::ftruncate(file.Descriptor(), 0) == 0;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& contents, std::string* reason) {
    if (!MayReplace(path, reason)) return false;
    const auto slash = path.rfind('/');
    RemoveStaleSaveTemporaries(slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1));
    TNewFileBeside file(path, kSaveTempPrefix);
    if (!file.Made()) {
        if (reason) *reason = file.Failure();
        return false;
    }
    if (!file.Write(contents)) {
        if (reason) *reason = FailureReason();
        return false;
    }
    return file.PutInPlace(reason);
}

bool WithFileUpdateLock(const std::string& path, const std::function<bool()>& work, std::string* reason) {
    // Beside the file, where every writer sees it: copies of the program run by other users (a data
    // folder several accounts share) have runtime folders of their own. The lock is polled, so a writer
    // that saves again at once can keep it for a while: the wait is long enough for another program's
    // burst of saves to end, short of a hang.
    TNamedMutex lock(TBesideFile{path});
    std::string why;
    if (!lock.Acquire(std::chrono::milliseconds(kFileUpdateWaitMs), &why)) {
        if (reason) *reason = why.empty() ? lock.BusyText() : why;
        return false;
    }
    struct TRelease {
        TNamedMutex& Lock;
        ~TRelease() { Lock.Release(); }
    } release{lock};
    return work();
}

bool UpdateFileUnderLock(const std::string& path,
                         const std::function<std::optional<std::string>(const std::string* current)>& change,
                         std::string* reason) {
    const auto refuse = [&](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    return WithFileUpdateLock(
        path,
        [&] {
            // One open of the name tells whether there is a file and reads it: what another account put
            // there (a link to a file of the user's, a file of another name, a FIFO) is refused, never read
            // into the new file or waited on.
            errno = 0;
            const TOpenFile file = OpenFile(path, EOpen::Read, EName::Own);
            const bool exists = file.IsOpen();
            if (!exists && errno != ENOENT) return refuse(FailureReason());
            if (FileHasOtherNames(file)) return refuse(FailureReason());
            std::optional<std::string> current =
                exists ? ReadWholeOpenFile(file) : std::optional<std::string>("");
            if (!current) return refuse(LastErrorText());
            const std::optional<std::string> next = change(exists ? &*current : nullptr);
            if (!next) return refuse("the file's content was refused");
            if (exists && *next == *current) return true;
            return ReplaceFileAtomically(path, *next, reason);
        },
        reason);
}

bool MakeOwnPrivateFolder(const std::string& folder) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string own = folder;
    while (own.size() > 1 && own.back() == '/')
        own.pop_back();
    const std::string parent = std::filesystem::path(own).parent_path().string();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
    }
    ::mkdir(own.c_str(), 0700);
    const int fd = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && st.st_uid != ::geteuid()) {
        errno = EPERM;
        ok = false;
    }
    if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix) {
    std::string dir = folder.empty() ? std::string("./") : folder;
    if (dir.back() != '/') dir += '/';
    std::string tmpl = dir + prefix + "XXXXXX.tmp";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return std::string();
    ::close(fd);
    return std::string(name.data());
}

namespace {

// A fresh name "<prefix>XXXXXX" (letters and digits, as mkstemp makes them).
std::string FreshName(const std::string& prefix) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kUniqueNameChars] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>((now >> (8 * i)) ^ ::getpid());
    }
    std::string name = prefix;
    for (unsigned char b : bytes)
        name += kChars[b % (sizeof kChars - 1)];
    return name;
}

} // namespace

TNewFileBeside::TNewFileBeside(const std::string& target, const char* prefix)
    : Target(target), Prefix(prefix) {
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    Leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    if (Leaf.empty() || Leaf == "." || Leaf == "..") {
        FailureText = std::strerror(EISDIR);
        errno = EISDIR;
        return;
    }
    Dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir < 0) {
        FailureText = FailureReason();
        return;
    }
    Fd = ::openat(Dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (Fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files here: a fresh name, made by us alone (O_EXCL), no link followed.
        for (int attempt = 0; attempt < 100 && Fd < 0; ++attempt) {
            TempLeaf = FreshName(Prefix);
            Fd = ::openat(Dir, TempLeaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (Fd < 0 && errno != EEXIST) break;
        }
        if (Fd < 0) TempLeaf.clear();
    }
    if (Fd < 0) {
        FailureText = FailureReason();
        return;
    }
    // Held while it is written, so that another program's save into the folder leaves its name alone.
    ::flock(Fd, LOCK_EX | LOCK_NB);
}

TNewFileBeside::~TNewFileBeside() {
    // A name the file still has goes, unless another program put something else there meanwhile.
    if (!Placed && !TempLeaf.empty() && Fd >= 0 && DescriptorIsAt(Fd, TempLeaf, Dir))
        ::unlinkat(Dir, TempLeaf.c_str(), 0);
    if (Fd >= 0) ::close(Fd);
    if (Dir >= 0) ::close(Dir);
}

std::string TNewFileBeside::OwnName() const {
    return Fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(Fd);
}

bool TNewFileBeside::Write(const std::string& bytes) {
    if (Fd < 0) return false;
    errno = 0;
    return WriteAll(Fd, bytes);
}

bool TNewFileBeside::PutInPlace(std::string* reason) {
    const auto failed = [&](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    if (Fd < 0) return failed(FailureText.empty() ? std::strerror(EBADF) : FailureText);
    if (Placed) return true;
    if (!MayReplace(Target, reason)) return false;
    // The permissions of the file it replaces (never those of what a link there points to), else the
    // usual ones.
    struct stat st {};
    const bool replaces = ::fstatat(Dir, Leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    if (replaces && ReadOnlyForThisAccount(Dir, Leaf, st)) return failed(kReadOnlyFileText);
    errno = 0;
    if (::fchmod(Fd, SavedFileMode(replaces, st)) != 0) return failed(FailureReason());
    // On the disk before it takes the target's name: a power loss after the rename would otherwise
    // leave an empty file under it.
    if (::fsync(Fd) != 0) return failed(FailureReason());
    // Another program or account that swaps the short name for something else before the rename gets
    // its thing renamed instead of ours: that is undone and the file put in place again, a few times.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        if (TempLeaf.empty()) {
            // The unnamed file gets a short hidden name of its own (a name made from the target's would
            // exceed the longest name the file system takes when the target's name is near it).
            const std::string self = OwnName();
            for (int attempt = 0; attempt < 100; ++attempt) {
                const std::string leaf = FreshName(Prefix);
                errno = 0;
                if (::linkat(AT_FDCWD, self.c_str(), Dir, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                    (errno == ENOENT && ::linkat(Fd, "", Dir, leaf.c_str(), AT_EMPTY_PATH) == 0)) {
                    TempLeaf = leaf;
                    break;
                }
                if (errno != EEXIST) break;
            }
            if (TempLeaf.empty() && round > 0) break; // a named file, once its name was taken from it
            if (TempLeaf.empty())
                return failed("the new file cannot be given a name in its folder safely (" + FailureReason() +
                              ")");
        }
        errno = 0;
        if (::renameat(Dir, TempLeaf.c_str(), Dir, Leaf.c_str()) != 0) {
            if (errno == ENOENT && !DescriptorIsAt(Fd, TempLeaf, Dir)) { // its name taken away
                TempLeaf.clear();
                continue;
            }
            if (StickyFolderKeeps(Dir, "", Leaf)) return failed(kOtherAccountsEntryText);
            return failed(FailureReason());
        }
        const std::string moved = TempLeaf;
        TempLeaf.clear();
        if (DescriptorIsAt(Fd, Leaf, Dir)) {
            Placed = true;
            ::fsync(Dir); // the rename itself on the disk
            return true;
        }
        // What was renamed is theirs: a link is taken away again (it is never followed); anything else is
        // left to them.
        struct stat there {};
        if (::fstatat(Dir, Leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode))
            ::unlinkat(Dir, Leaf.c_str(), 0);
        if (DescriptorIsAt(Fd, moved, Dir)) TempLeaf = moved;
    }
    return failed("another program or account kept changing the folder while the file was put in place; it "
                  "was not saved");
}

TOwnTemporary::~TOwnTemporary() {
    Remove();
}

bool TOwnTemporary::Make(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    Remove();
    const std::string dir = folder.empty() ? std::string(".") : folder;
    Dir = TOpenFile(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!Dir.IsOpen()) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string leaf = FreshName(prefix) + suffix;
        File = TOpenFile(::openat(Dir.Descriptor(), leaf.c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (File.IsOpen()) {
            Leaf = leaf;
            Path = (dir.back() == '/' ? dir : dir + "/") + leaf;
            // Held: no clean-up of leftover temporaries takes a file in use.
            ::flock(File.Descriptor(), LOCK_SH | LOCK_NB);
            return true;
        }
        if (errno != EEXIST) break;
    }
    const int error = errno;
    Dir.Close();
    errno = error;
    return false;
}

std::string TOwnTemporary::OwnName() const {
    return DescriptorName(File.Descriptor());
}

std::optional<std::string> TOwnTemporary::Read() const {
    return ReadWholeOpenFile(File);
}

int64_t TOwnTemporary::Size() const {
    struct stat st {};
    if (!File.IsOpen() || ::fstat(File.Descriptor(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool TOwnTemporary::Rewrite(const std::string& bytes) {
    if (!File.IsOpen()) {
        errno = EBADF;
        return false;
    }
    errno = 0;
    return ::ftruncate(File.Descriptor(), 0) == 0 && ::lseek(File.Descriptor(), 0, SEEK_SET) == 0 &&
           WriteAll(File.Descriptor(), bytes);
}

bool TOwnTemporary::Sync() {
    return File.IsOpen() && ::fsync(File.Descriptor()) == 0;
}

void TOwnTemporary::Remove() {
    // Its name goes unless something else stands there by now (another program's file is left alone).
    if (File.IsOpen() && Dir.IsOpen() && DescriptorIsAt(File.Descriptor(), Leaf, Dir.Descriptor()))
        ::unlinkat(Dir.Descriptor(), Leaf.c_str(), 0);
    File.Close();
    Dir.Close();
    Path.clear();
    Leaf.clear();
}

bool RenameInFolder(const std::string& from, const std::string& to, bool asReplacement, std::string* reason) {
    const auto failed = [&](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    const std::filesystem::path source(from), target(to);
    const std::string fromLeaf = source.filename().string(), toLeaf = target.filename().string();
    const auto folderOf = [](const std::filesystem::path& p) {
        return p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path().lexically_normal();
    };
    if (fromLeaf.empty() || toLeaf.empty() || folderOf(source) != folderOf(target))
        return failed(std::strerror(EXDEV));
    if (!MayReplace(to, reason)) return false;
    const std::string folder = folderOf(source).string();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return failed(FailureReason());
    const int fd = ::openat(dir, fromLeaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const auto done = [&](bool ok) {
        if (fd >= 0) ::close(fd);
        ::close(dir);
        return ok;
    };
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return done(failed(FailureReason()));
    // A file of ours has this one name: a file another name shares (a hard link planted in its place) is
    // neither given our permissions nor renamed.
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
        return done(failed(FileErrorText(S_ISREG(st.st_mode) ? kMoreThanOneName : kNotRegularFile)));
    if (asReplacement) {
        struct stat old {};
        const bool replaces =
            ::fstatat(dir, toLeaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
        if (replaces && ReadOnlyForThisAccount(dir, toLeaf, old)) return done(failed(kReadOnlyFileText));
        errno = 0;
        if (::fchmod(fd, SavedFileMode(replaces, old)) != 0 || ::fsync(fd) != 0)
            return done(failed(FailureReason()));
    }
    errno = 0;
    if (::renameat(dir, fromLeaf.c_str(), dir, toLeaf.c_str()) != 0)
        return done(failed(StickyFolderKeeps(dir, "", toLeaf) ? kOtherAccountsEntryText : FailureReason()));
    if (!DescriptorIsAt(fd, toLeaf, dir)) {
        struct stat there {};
        if (::fstatat(dir, toLeaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode))
            ::unlinkat(dir, toLeaf.c_str(), 0);
        return done(failed("another program or account changed the folder while the file was renamed; it "
                           "was not saved"));
    }
    ::fsync(dir);
    return done(true);
}

std::FILE* OpenFileStream(const std::string& path, const char* mode) {
    const std::string m = mode ? mode : "";
    const bool create = m.starts_with('w');
    const bool write = create || m.find('+') != std::string::npos;
    // A file the user chose is read through a link the user made; one to write is reached through none.
    TOpenFile file = OpenFile(path,
                              create  ? EOpen::ReadWriteMade
                              : write ? EOpen::ReadWrite
                                      : EOpen::Read,
                              write ? EName::Own : EName::Chosen);
    if (!file.IsOpen()) return nullptr;
    // Emptied only once it is known to be a regular file of one name.
    if (create && ::ftruncate(file.Descriptor(), 0) != 0) return nullptr;
    const int fd = file.Release();
    std::FILE* stream = ::fdopen(fd, write ? (create ? "w+b" : "r+b") : "rb");
    if (!stream) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

bool CopyFileAtomically(const std::string& source, const std::string& target, std::string* reason) {
    if (!MayReplace(target, reason)) return false;
    const auto failed = [&] {
        if (reason) *reason = FailureReason();
        return false;
    };
    errno = 0;
    const TOpenFile sourceFile = OpenFile(source, EOpen::Read, EName::Chosen);
    if (!sourceFile.IsOpen()) {
        // The file it would copy is the one to name.
        if (reason) *reason = "cannot read " + source + ": " + FailureReason();
        return false;
    }
    const int in = sourceFile.Descriptor();
    const auto slash = target.rfind('/');
    RemoveStaleSaveTemporaries(slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1));
    TNewFileBeside file(target, kSaveTempPrefix);
    if (!file.Made()) {
        if (reason) *reason = file.Failure();
        return false;
    }
    std::string block(1 << 16, '\0');
    for (;;) {
        errno = 0;
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed();
        if (n == 0) break;
        if (!WriteAll(file.Descriptor(), block.substr(0, static_cast<size_t>(n)))) return failed();
    }
    return file.PutInPlace(reason);
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> stale;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code entry;
        if (name.size() != prefix.size() + kUniqueNameChars + suffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(suffix) || !MadeByMkstemp(name.substr(prefix.size(), kUniqueNameChars)) ||
            !it->is_regular_file(entry) || it->is_symlink(entry))
            continue;
        const auto written = it->last_write_time(entry);
        if (entry || now - written < std::chrono::seconds(kStaleTemporarySeconds)) continue;
        stale.push_back(it->path().string());
    }
    // A writer holding it is alive, however long ago it wrote.
    for (const std::string& path : stale)
        RemoveFileUnlessHeld(path);
}

bool RemoveFileUnlessHeld(const std::string& path) {
    const TOpenFile file = OpenFile(path, EOpen::Read, EName::Own);
    if (!file.IsOpen()) return errno == ELOOP && ::unlink(path.c_str()) == 0; // a link itself holds nothing
    return ::flock(file.Descriptor(), LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
}

TTemporaryHold::~TTemporaryHold() {
    Release();
}

bool TTemporaryHold::Hold(const std::string& path) {
    Release();
    Fd = OpenFile(path, EOpen::Read, EName::Own).Release();
    if (Fd >= 0 && ::flock(Fd, LOCK_SH | LOCK_NB) == 0) return true;
    Release();
    return false;
}

void TTemporaryHold::Release() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}

void RemoveStaleSaveTemporaries(const std::string& folder) {
    RemoveStaleTemporaries(folder, kSaveTempPrefix, "");
    RemoveStaleTemporaries(folder, kSaveTempPrefix, ".tmp");
}

std::string LastErrorText() {
    return FileErrorText(errno);
}

std::string FailureReason() {
    return errno != 0 ? FileErrorText(errno) : "unexplained failure";
}

namespace {

// The stamp of an open file (`fd`) or of a path (fd = AT_FDCWD); the creation time where the file
// system keeps one.
TFileStamp StampOf(int fd, const char* path) {
    struct statx st {};
    const int flags = *path ? 0 : AT_EMPTY_PATH;
    if (::statx(fd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0 || !S_ISREG(st.stx_mode))
        return TFileStamp{};
    TFileStamp stamp;
    stamp.Size = static_cast<int64_t>(st.stx_size);
    stamp.Inode = static_cast<uint64_t>(st.stx_ino);
    stamp.ModifiedNs = static_cast<int64_t>(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec;
    if (st.stx_mask & STATX_BTIME)
        stamp.CreatedNs = static_cast<int64_t>(st.stx_btime.tv_sec) * 1'000'000'000 + st.stx_btime.tv_nsec;
    return stamp;
}

} // namespace

TFileStamp FileStampOf(const std::string& path) {
    if (path.empty()) return TFileStamp{};
    return StampOf(AT_FDCWD, path.c_str());
}

bool AppendToFile(const std::string& path, const std::string& data, TFileStamp* after) {
    // A FIFO, a device, a link or a file of another name planted at the name is refused.
    TOpenFile file = OpenFile(path, EOpen::ReadWriteMade, EName::Own, nullptr, 0644);
    if (!file.IsOpen()) return false;
    const int fd = file.Release();
    // Every write at the end, whoever else appends meanwhile.
    bool ok = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND) == 0 && WriteAll(fd, data);
    if (after) *after = StampOf(fd, "");
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool SyncFileToDisk(const std::string& path) {
    const TOpenFile file = OpenFile(path, EOpen::Read, EName::Own);
    return file.IsOpen() && ::fsync(file.Descriptor()) == 0;
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool TruncateStream(std::FILE* stream, int64_t size) {
    if (!stream || size < 0) return false;
    // Bytes a failed write left in the stream's buffer would otherwise be written after the cut, at close.
    std::fflush(stream);
    std::clearerr(stream);
    ::__fpurge(stream);
    const int fd = ::fileno(stream);
    return fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
           std::fseek(stream, static_cast<long>(size), SEEK_SET) == 0;
}

bool DeleteFile(const std::string& path) {
    if (!MayReplace(path, nullptr)) return false;
    return ::unlink(path.c_str()) == 0;
}

namespace {

// Writes the content of a file open as `held` whole into a new file under `name`, put in place as a save
// is: for a file set aside whose hidden name another program or account took away while it was held,
// which this open alone still reaches.
bool WriteBackFromOpen(int held, const std::string& name, std::string* reason) {
    TNewFileBeside file(name, kSaveTempPrefix);
    if (!file.Made()) {
        if (reason) *reason = file.Failure();
        return false;
    }
    std::string block(1 << 16, '\0');
    for (off_t at = 0;;) {
        errno = 0;
        const ssize_t n = ::pread(held, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && !WriteAll(file.Descriptor(), block.substr(0, static_cast<size_t>(n))))) {
            if (reason) *reason = FailureReason();
            return false;
        }
        if (n == 0) break;
        at += n;
    }
    return file.PutInPlace(reason);
}

// True when the open file has lost its last name (another program or account took it).
bool LostItsName(int fd) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}

} // namespace

bool MoveFileAside(const std::string& path, TFileAside& aside, std::string& reason) {
    const std::filesystem::path p(path);
    const std::string name = p.filename().string();
    // 255 bytes a name: the prefix, the name, "." and the six characters, ".tmp".
    const bool keepsName = name.size() + std::strlen(kSetAsidePrefix) + 11 <= 255;
    const std::string folder = p.parent_path().empty() ? std::string(".") : p.parent_path().string();
    errno = 0;
    const TOpenFile dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen() || name.empty()) {
        reason = dir.IsOpen() ? std::strerror(EISDIR) : FailureReason();
        return false;
    }
    // Held from before it moves: the lock goes with the file, so no other copy ever sees it unheld. Only a
    // regular file is moved, never what a link at the name points to.
    TOpenFile held(::openat(dir.Descriptor(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (held.IsOpen() && (::fstat(held.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode))) {
        held.Close();
        errno = kNotRegularFile;
    }
    if (!held.IsOpen()) {
        reason = FailureReason();
        return false;
    }
    // Set aside to be replaced: the renames would take away a file its permissions keep from this account
    // (another account's in a shared folder, or one the user made read-only to keep it) whatever they say.
    if (ReadOnlyForThisAccount(dir.Descriptor(), name, st)) {
        reason = kReadOnlyFileText;
        return false;
    }
    ::flock(held.Descriptor(), LOCK_EX | LOCK_NB);
    const std::string prefix = std::string(kSetAsidePrefix) + (keepsName ? name + "." : std::string());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden = FreshName(prefix) + ".tmp";
        errno = 0;
        int renamed =
            ::renameat2(dir.Descriptor(), name.c_str(), dir.Descriptor(), hidden.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without it: a fresh name nothing stands at.
            struct stat there {};
            if (::fstatat(dir.Descriptor(), hidden.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) continue;
            renamed = ::renameat(dir.Descriptor(), name.c_str(), dir.Descriptor(), hidden.c_str());
        }
        if (renamed != 0 && errno == EEXIST) continue;
        if (renamed != 0) {
            // Setting it aside is the first step of replacing it.
            reason =
                StickyFolderKeeps(dir.Descriptor(), "", name) ? kOtherAccountsEntryText : FailureReason();
            return false;
        }
        if (!DescriptorIsAt(held.Descriptor(), hidden, dir.Descriptor())) {
            // Another program or account put something else at the hidden name meanwhile: a link there is
            // taken away (never followed, never renamed to the file's name), and the file, when that took
            // its last name from it, is written back whole under its own name from the open kept on it.
            struct stat there {};
            if (::fstatat(dir.Descriptor(), hidden.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(there.st_mode))
                ::unlinkat(dir.Descriptor(), hidden.c_str(), 0);
            if (LostItsName(held.Descriptor())) WriteBackFromOpen(held.Descriptor(), path, nullptr);
            reason = "another program or account changed the folder while the file was moved aside";
            return false;
        }
        ::fsync(dir.Descriptor());
        aside = {path, (p.parent_path() / hidden).string(), held.Release()};
        return true;
    }
    reason = std::strerror(EEXIST);
    return false;
}

namespace {

// Renames `from` to `to` unless `to` exists (then EEXIST).
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without it: a hard link refuses a taken name as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

bool PutFileAsideBack(TFileAside& aside, std::string& reason) {
    if (aside.Aside.empty()) return true;
    bool back = false;
    if (aside.Held >= 0 && !DescriptorIsAt(aside.Held, aside.Aside)) {
        // Its hidden name was taken from it: what stands there is not renamed to its name. A file left
        // without a name is written back whole from the open kept on it.
        if (LostItsName(aside.Held))
            back = WriteBackFromOpen(aside.Held, aside.Name, &reason);
        else
            reason = "another program or account moved it away from its hidden name";
    } else {
        back = RenameInFolder(aside.Aside, aside.Name, false, &reason);
    }
    if (aside.Held >= 0) ::close(aside.Held);
    aside = {};
    return back;
}

void RemoveFileAside(TFileAside& aside) {
    // Only the file set aside goes, never what another program or account put at its hidden name.
    if (!aside.Aside.empty() && (aside.Held < 0 || DescriptorIsAt(aside.Held, aside.Aside)))
        DeleteFile(aside.Aside);
    if (aside.Held >= 0) ::close(aside.Held);
    aside = {};
}

std::optional<std::string> NameLeftAside(const std::string& fileName) {
    const std::string prefix = kSetAsidePrefix;
    // ".replaced-" [name "."] six characters ".tmp"
    if (fileName.size() < prefix.size() + 10 || fileName.compare(0, prefix.size(), prefix) != 0 ||
        fileName.compare(fileName.size() - 4, 4, ".tmp") != 0)
        return std::nullopt;
    const std::string middle = fileName.substr(prefix.size(), fileName.size() - prefix.size() - 4);
    if (middle.size() == 6) return std::string();
    if (middle.size() < 8 || middle[middle.size() - 7] != '.') return std::nullopt;
    return middle.substr(0, middle.size() - 7);
}

std::vector<TLeftAside> PutBackFilesLeftAside(const std::string& folder) {
    std::vector<TLeftAside> found;
    std::error_code error;
    std::vector<std::filesystem::path> hidden;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end;
         !error && it != end; it.increment(error)) {
        const auto name = NameLeftAside(it->path().filename().string());
        if (name && it->is_regular_file(error)) hidden.push_back(it->path());
    }
    std::sort(hidden.begin(), hidden.end());
    for (const auto& path : hidden) {
        const TOpenFile file = OpenFile(path.string(), EOpen::Read, EName::Own);
        if (!file.IsOpen()) continue;
        // Held: a run of this or another copy is still deciding about it.
        if (::flock(file.Descriptor(), LOCK_EX | LOCK_NB) != 0) continue;
        const std::string name = *NameLeftAside(path.filename().string());
        TLeftAside left;
        left.Name = name.empty() ? std::string() : (path.parent_path() / name).string();
        left.Aside = path.string();
        if (name.empty())
            left.Reason = "its name is not known";
        else if (FileHasOtherNames(file))
            // A file a run set aside has this one name: a second name of another file (a hard link another
            // account put at the hidden name, to a private file of the user's say) is never given the name.
            left.Reason = FileErrorText(kMoreThanOneName) + "; it is left as it is";
        else if (RenameNoReplace(left.Aside, left.Name))
            left.PutBack = true;
        else if (StickyFolderKeeps(AT_FDCWD, path.parent_path().empty() ? "." : path.parent_path().string(),
                                   left.Aside))
            left.Reason = kOtherAccountsFileText;
        else
            left.Reason = errno == EEXIST ? std::string("a file of that name exists") : LastErrorText();
        // What was renamed must be the file held: a link another account swapped in at the hidden name
        // meanwhile is taken away from the file's name again, never left there.
        if (left.PutBack && !DescriptorIsAt(file.Descriptor(), left.Name)) {
            struct stat there {};
            if (::lstat(left.Name.c_str(), &there) == 0 && S_ISLNK(there.st_mode))
                ::unlink(left.Name.c_str());
            left.PutBack = false;
            left.Reason = "another program or account changed the folder while it was put back";
        }
        found.push_back(std::move(left));
    }
    return found;
}

} // namespace lu::platform
