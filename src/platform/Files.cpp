#include "platform/Files.h"

#include "platform/FileLocks.h"
#include "platform/NamedMutex.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <filesystem>
#include <sys/file.h>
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

} // namespace

bool CreateEmptyFile(const std::string& path) {
    if (!MayReplace(path, nullptr)) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& contents, std::string* reason) {
    if (!MayReplace(path, reason)) return false;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    RemoveStaleSaveTemporaries(folder);
    // A short name of fixed length: one made from the target's name would exceed the longest name the
    // file system takes when the target's name is near it.
    std::string tmpl = folder + kSaveTempPrefix + "XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const auto failed = [&] {
        if (reason) *reason = LastErrorText();
        return false;
    };
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return failed();
    // Held while it is written, so that another program's save into the folder leaves it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    bool ok = WriteAll(fd, contents);
    if (!ok && reason) *reason = LastErrorText();
    // Keep the permissions of the file being replaced, else the usual ones.
    struct stat st {};
    ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    if (ok && ::fsync(fd) != 0) ok = failed();
    if (::close(fd) != 0 && ok) ok = failed();
    if (ok && std::rename(name.data(), path.c_str()) != 0) ok = failed();
    if (!ok) ::unlink(name.data());
    return ok;
}

bool WithFileUpdateLock(const std::string& path, const std::function<bool()>& work, std::string* reason) {
    // Beside the file, where every writer sees it: copies of the program run by other users (a data
    // folder several accounts share) have runtime folders of their own. The lock is polled, so a writer
    // that saves again at once can keep it for a while: the wait is long enough for another program's
    // burst of saves to end, short of a hang.
    TNamedMutex lock(TBesideFile{path});
    std::string why;
    if (!lock.Acquire(std::chrono::milliseconds(kFileUpdateWaitMs), &why)) {
        if (reason)
            *reason = why.empty() ? "another program keeps the file busy (it holds the lock file " +
                                        lock.LockFilePath() + "); try again once it has saved"
                                  : why;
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

bool MoveFileAside(const std::string& path, TFileAside& aside, std::string& reason) {
    const std::filesystem::path p(path);
    const std::string name = p.filename().string();
    // 255 bytes a name: the prefix, the name, "." and the six characters, ".tmp".
    const bool keepsName = name.size() + std::strlen(kSetAsidePrefix) + 11 <= 255;
    // Held from before it moves: the lock goes with the file, so no other copy ever sees it unheld.
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (held < 0) {
        reason = LastErrorText();
        return false;
    }
    ::flock(held, LOCK_EX | LOCK_NB);
    const std::string hidden = CreateUniqueTempFile(
        p.parent_path().string(), std::string(kSetAsidePrefix) + (keepsName ? name + "." : std::string()));
    if (hidden.empty() || std::rename(path.c_str(), hidden.c_str()) != 0) {
        reason = LastErrorText();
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
    const bool back = std::rename(aside.Aside.c_str(), aside.Name.c_str()) == 0;
    if (!back) reason = LastErrorText();
    if (aside.Held >= 0) ::close(aside.Held);
    aside = {};
    return back;
}

void RemoveFileAside(TFileAside& aside) {
    if (!aside.Aside.empty()) ::unlink(aside.Aside.c_str());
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

bool PutFileInPlace(const std::string& written, const std::string& path, std::string* reason) {
    if (!MayReplace(path, reason)) return false;
    auto fail = [&] {
        if (reason) *reason = LastErrorText();
        return false;
    };
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // On the disk before it takes the target's name: a power loss after the rename would otherwise
    // leave an empty file under it.
    if (!SyncFileToDisk(written)) return fail();
    if (::chmod(written.c_str(), mode) != 0 || std::rename(written.c_str(), path.c_str()) != 0) return fail();
    return true;
}

bool CopyFileAtomically(const std::string& source, const std::string& target, std::string* reason) {
    if (!MayReplace(target, reason)) return false;
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    RemoveStaleSaveTemporaries(folder);
    const std::string temp = CreateUniqueTempFile(folder, kSaveTempPrefix);
    if (temp.empty()) {
        if (reason) *reason = LastErrorText();
        return false;
    }
    // Held while it is written (see ReplaceFileAtomically).
    const int held = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (held >= 0) ::flock(held, LOCK_EX | LOCK_NB);
    struct TRelease {
        int Handle;
        ~TRelease() {
            if (Handle >= 0) ::close(Handle);
        }
    } release{held};
    std::error_code ec;
    if (!std::filesystem::copy_file(source, temp, std::filesystem::copy_options::overwrite_existing, ec)) {
        if (reason) *reason = ec.message();
    } else if (PutFileInPlace(temp, target, reason)) {
        return true;
    }
    std::filesystem::remove(temp, ec);
    return false;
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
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

} // namespace lu::platform
