#include "platform/Files.h"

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

std::optional<std::string> ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The size known beforehand is read in one go; a file that grows meanwhile, or one whose size is not
    // known (a pipe, a file of /proc), is read on to its end.
    struct stat st {};
    const size_t expected =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    std::string out(expected + 1, '\0');
    size_t done = 0;
    bool ok = true;
    for (;;) {
        if (done == out.size()) out.resize(out.size() + std::max<size_t>(out.size() / 2, 65536));
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}

std::optional<std::string> ReadFileStart(const std::string& path, size_t count) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out(count, '\0');
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, out.data() + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return out;
}

std::optional<std::string> ReadFileEnd(const std::string& path, size_t count, bool* whole) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const off_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    const off_t start = size > static_cast<off_t>(count) ? size - static_cast<off_t>(count) : 0;
    if (start > 0 && ::lseek(fd, start, SEEK_SET) != start) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out(count, '\0');
    size_t done = 0;
    bool ok = true;
    while (done < count) {
        const ssize_t n = ::read(fd, out.data() + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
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

} // namespace

bool CreateEmptyFile(const std::string& path) {
    if (!MayReplace(path, nullptr)) return false;
    // A link at the name is not written through (errno ELOOP), nor is what is no regular file emptied.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) errno = EINVAL;
    return regular;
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
            std::error_code ec;
            const bool exists = !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
            std::optional<std::string> current =
                exists ? ReadWholeFile(path) : std::optional<std::string>("");
            if (!current) return refuse(LastErrorText());
            const std::optional<std::string> next = change(exists ? &*current : nullptr);
            if (!next) return refuse("the file's content was refused");
            if (exists && *next == *current) return true;
            return ReplaceFileAtomically(path, *next, reason);
        },
        reason);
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

// True when the folder's entry `leaf` is the open file `fd` itself (no link, no other file).
bool EntryIsFile(int dir, const std::string& leaf, int fd) {
    struct stat entry {
    }, file{};
    return ::fstatat(dir, leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &file) == 0 &&
           entry.st_dev == file.st_dev && entry.st_ino == file.st_ino;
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
    if (!Placed && !TempLeaf.empty() && Fd >= 0 && EntryIsFile(Dir, TempLeaf, Fd))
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
            if (errno == ENOENT && !EntryIsFile(Dir, TempLeaf, Fd)) { // its name taken away
                TempLeaf.clear();
                continue;
            }
            return failed(FailureReason());
        }
        const std::string moved = TempLeaf;
        TempLeaf.clear();
        if (EntryIsFile(Dir, Leaf, Fd)) {
            Placed = true;
            ::fsync(Dir); // the rename itself on the disk
            return true;
        }
        // What was renamed is theirs: a link is taken away again (it is never followed); anything else is
        // left to them.
        struct stat there {};
        if (::fstatat(Dir, Leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode))
            ::unlinkat(Dir, Leaf.c_str(), 0);
        if (EntryIsFile(Dir, moved, Fd)) TempLeaf = moved;
    }
    return failed("another program or account kept changing the folder while the file was put in place; it "
                  "was not saved");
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
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return done(failed(fd < 0 ? FailureReason() : std::string(std::strerror(EINVAL))));
    if (asReplacement) {
        struct stat old {};
        const bool replaces =
            ::fstatat(dir, toLeaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
        errno = 0;
        if (::fchmod(fd, SavedFileMode(replaces, old)) != 0 || ::fsync(fd) != 0)
            return done(failed(FailureReason()));
    }
    errno = 0;
    if (::renameat(dir, fromLeaf.c_str(), dir, toLeaf.c_str()) != 0) return done(failed(FailureReason()));
    if (!EntryIsFile(dir, toLeaf, fd)) {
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
    int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    // A name of one of our own descriptors (TNewFileBeside::OwnName) is the link to that file, made by the
    // kernel: it is followed. Any other link at the name of a file to write is not.
    if (write && !path.starts_with("/proc/self/fd/")) flags |= O_NOFOLLOW | O_NONBLOCK;
    if (create) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (write && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL; // a FIFO, a device or a folder at the name
        return nullptr;
    }
    if (write) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Emptied only once it is known to be a regular file.
    if (create && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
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
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failed();
    struct TClose {
        int Handle;
        ~TClose() { ::close(Handle); }
    } closeSource{in};
    struct stat st {};
    if (::fstat(in, &st) != 0) return failed();
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return failed();
    }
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ELOOP && ::unlink(path.c_str()) == 0; // a link itself holds nothing
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

TTemporaryHold::~TTemporaryHold() {
    Release();
}

bool TTemporaryHold::Hold(const std::string& path) {
    Release();
    Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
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
    return std::strerror(errno);
}

std::string FailureReason() {
    return errno != 0 ? std::strerror(errno) : "unexplained failure";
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
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { // a FIFO or device planted at the name
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    bool ok = WriteAll(fd, data);
    if (after) *after = StampOf(fd, "");
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool SyncFileToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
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

bool MoveFileAside(const std::string& path, TFileAside& aside, std::string& reason) {
    const std::filesystem::path p(path);
    const std::string name = p.filename().string();
    // 255 bytes a name: the prefix, the name, "." and the six characters, ".tmp".
    const bool keepsName = name.size() + std::strlen(kSetAsidePrefix) + 11 <= 255;
    // Held from before it moves: the lock goes with the file, so no other copy ever sees it unheld.
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (held < 0) {
        reason = LastErrorText();
        return false;
    }
    ::flock(held, LOCK_EX | LOCK_NB);
    const std::string hidden = CreateUniqueTempFile(
        p.parent_path().string(), std::string(kSetAsidePrefix) + (keepsName ? name + "." : std::string()));
    if (hidden.empty() || !RenameInFolder(path, hidden, false, &reason)) {
        if (hidden.empty()) reason = LastErrorText();
        if (!hidden.empty()) ::unlink(hidden.c_str());
        ::close(held);
        return false;
    }
    aside = {path, hidden, held};
    return true;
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
    const bool back = RenameInFolder(aside.Aside, aside.Name, false, &reason);
    if (aside.Held >= 0) ::close(aside.Held);
    aside = {};
    return back;
}

void RemoveFileAside(TFileAside& aside) {
    if (!aside.Aside.empty()) DeleteFile(aside.Aside);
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
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // Held: a run of this or another copy is still deciding about it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        const std::string name = *NameLeftAside(path.filename().string());
        TLeftAside left;
        left.Name = name.empty() ? std::string() : (path.parent_path() / name).string();
        left.Aside = path.string();
        if (name.empty())
            left.Reason = "its name is not known";
        else if (RenameNoReplace(left.Aside, left.Name))
            left.PutBack = true;
        else
            left.Reason = errno == EEXIST ? std::string("a file of that name exists") : LastErrorText();
        ::close(fd);
        found.push_back(std::move(left));
    }
    return found;
}

} // namespace lu::platform
