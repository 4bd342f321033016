#include "platform/NamedMutex.h"
#include "platform/FileIdentity.h"

#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Win1252.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lu::platform {
namespace {

// One in-process gate per name, so threads of this process queue before the file lock; the file lock
// (flock on a descriptor of our own) is taken by the first acquisition and dropped by the last release.
struct TGate {
    std::mutex M;
    std::condition_variable Cv;
    std::thread::id Owner;
    int Depth = 0;
    int Fd = -1;
};

// The gates of this process by path, under their lock.
struct {
    std::mutex Lock;
    std::map<std::string, std::shared_ptr<TGate>> Gates;
} gGateTable;

std::string SafeName(const std::string& name) {
    std::string s;
    for (unsigned char c : name)
        s += (std::isalnum(c) || c == '.' || c == '-') ? static_cast<char>(c) : '_';
    if (s.size() > 200) s = s.substr(s.size() - 200);
    return s;
}

// A folder of ours that no other user can enter: created mode 0700 when missing and accepted only when
// it is a real folder (not a link) owned by us and closed to everyone else. A folder that was open to
// others is not tightened and used: somebody may have put files into it meanwhile.
bool PrivateFolder(const std::string& folder) {
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// Where the lock files live: the user's runtime folder ($XDG_RUNTIME_DIR), else a private folder of
// the user's in the shared temporary folder when it is ours and private, else a private folder in the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache), which nobody else can make first. Empty when
// none can be had. Every copy of the program of one user takes the same choice.
std::string LockFolderOfUser() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        const std::string folder = WithTrailingSlash(runtime);
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            PrivateFolder(folder + "OndrixLuvenor"))
            return folder + "OndrixLuvenor/";
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string shared =
        WithTrailingSlash(tmp && *tmp ? tmp : "/tmp") + "OndrixLuvenor-" + std::to_string(::getuid());
    if (PrivateFolder(shared)) return shared + "/";
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string own;
    if (cache && *cache == '/')
        own = WithTrailingSlash(cache);
    else if (home && *home == '/')
        own = WithTrailingSlash(home) + ".cache/";
    else
        return {};
    ::mkdir(own.c_str(), 0700);
    own += "OndrixLuvenor-locks";
    return PrivateFolder(own) ? own + "/" : std::string();
}

// True when the descriptor still refers to the file at the path (itself, not through a link): a holder
// that releases removes the file, so a lock taken on a removed file protects nothing and must be taken
// again.
bool StillAtPath(int fd, const std::string& path) {
    return DescriptorIsAt(fd, path);
}

// The permissions a lock file beside a shared file takes: read and write for the owner, and for the
// group and the others when they may write the file (the folder, while there is no file yet), whatever
// the umask of the copy that makes it: every writer of the file must be able to take its lock.
mode_t LockModeFor(const std::string& file, gid_t& group) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        const size_t slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
        if (::stat(folder.c_str(), &st) != 0) return 0600;
    }
    group = st.st_gid;
    mode_t mode = 0600;
    if (st.st_mode & S_IWGRP) mode |= 0060;
    if (st.st_mode & S_IWOTH) mode |= 0006;
    return mode;
}

// Gives a lock file of ours the permissions (and group) of LockModeFor.
void OpenToTheFilesWriters(int fd, const struct stat& st, const std::string& file) {
    if (st.st_uid != ::geteuid()) return;
    gid_t group = st.st_gid;
    const mode_t mode = LockModeFor(file, group);
    if (group != st.st_gid && (mode & 0060)) (void)::fchown(fd, static_cast<uid_t>(-1), group);
    if ((st.st_mode & 07777) != mode) (void)::fchmod(fd, mode);
}

// Makes the missing lock file with its permissions already set: an unnamed file in the folder, opened to
// the file's writers, then linked at the name, so that no other writer ever meets it closed to them
// (the umask would close a file made at the name until its permissions were set). -1 with errno EEXIST
// when another writer made it first, ENOTSUP where the file system has no unnamed files.
int MakeLockBeside(const std::string& path, const std::string& file) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) errno = ENOTSUP;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) OpenToTheFilesWriters(fd, st, file);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error == ENOENT ? ENOTSUP : error; // no /proc
        return -1;
    }
    return fd;
}

// Opens (creating it when missing) the lock file beside a shared file, never through a link, never
// blocking on something that is no file (a FIFO planted at the name). A lock file of ours is given the
// permissions of LockModeFor (and the file's group, when we are of it), so that the other writers of
// the file can open it whatever our umask. A lock file another user made that we may only read still
// takes the lock.
int OpenLockBeside(const std::string& path, const std::string& file) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | kFlags);
        if (fd >= 0 || errno != ENOENT) break;
        fd = MakeLockBeside(path, file);
        if (fd < 0 && errno == ENOTSUP) fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
        if (fd < 0 && errno != EEXIST) break; // EEXIST: made by another writer meanwhile, opened next
    }
    if (fd < 0 && errno == EACCES) {
        fd = ::open(path.c_str(), O_RDONLY | kFlags);
        // No lock file to read either: the folder refused to make one, which is what is told.
        if (fd < 0 && errno == ENOENT) errno = EACCES;
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // A lock file of ours has this one name: a file of another name (a hard link another account put at
    // the lock's name, to a private file of the user's say) is neither locked nor opened to the writers.
    if (st.st_nlink > 1) {
        ::close(fd);
        errno = kMoreThanOneName;
        return -1;
    }
    OpenToTheFilesWriters(fd, st, file);
    return fd;
}

// Why the lock file cannot be opened. A folder that refuses new files refuses the file's own change for
// the same reason, which is then told alone. A lock file that exists but that we may not open (another
// account made it for itself alone) is named, with the way out; anything else (a link or a foreign thing
// at the lock's name) names the lock file.
std::string LockFileFailure(const std::string& path, int error, bool beside) {
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (beside && exists && S_ISREG(st.st_mode) && (error == EACCES || error == EPERM))
        return "the lock file " + ReadableName(path) + " cannot be opened (" + std::strerror(error) +
               "): the account " + AccountName(st.st_uid) +
               " made it for itself alone. When no program of that account is saving the file, remove "
               "the lock file or let every writer of the file write it (chmod a+rw), then try again";
    // Something else at the lock's name (planted by another account, or left by a mistake) is never
    // followed or opened as a lock: it is named, with its maker, and what takes it away.
    if (exists && (!S_ISREG(st.st_mode) || error == kMoreThanOneName)) {
        const char* what = S_ISREG(st.st_mode)    ? "a second name of another file (a hard link)"
                           : S_ISLNK(st.st_mode)  ? "a symbolic link"
                           : S_ISFIFO(st.st_mode) ? "a FIFO (named pipe)"
                           : S_ISDIR(st.st_mode)  ? "a folder"
                                                  : "something that is no file";
        return "the lock file " + ReadableName(path) + " cannot be opened: the account " +
               AccountName(st.st_uid) + " put " + what +
               " at its name, which is not a lock file and is not used as one. Remove it (or have that "
               "account remove it), then try again";
    }
    const bool folderRefuses =
        error == EROFS || error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT;
    if (beside && folderRefuses) return std::strerror(error);
    return "the lock file " + ReadableName(path) + " cannot be opened (" + std::strerror(error) + ")";
}

} // namespace

std::string PrivateRuntimeFolder() {
    return LockFolderOfUser();
}

std::string LockFileBeside(const std::string& file) {
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::string lockName = "." + name + ".lock";
    if (lockName.size() > NAME_MAX) {
        uint64_t digest = 14695981039346656037ull; // FNV-1a
        for (unsigned char c : name)
            digest = (digest ^ c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
        lockName = std::string(".~") + hex + ".lock";
    }
    return folder + lockName;
}

struct TNamedMutex::TImpl {
    std::string Path;
    bool Beside = false; // the lock file lies beside a shared file
    std::string File;    // that file
    std::shared_ptr<TGate> Gate;
};

namespace {
std::shared_ptr<TGate> GateOf(const std::string& path) {
    std::lock_guard lock(gGateTable.Lock);
    auto& g = gGateTable.Gates[path];
    if (!g) g = std::make_shared<TGate>();
    return g;
}
} // namespace

TNamedMutex::TNamedMutex(const std::string& name) : Impl(std::make_unique<TImpl>()) {
    const std::string folder = PrivateRuntimeFolder();
    // Without a private folder the path stays empty and every acquisition fails.
    if (!folder.empty()) Impl->Path = folder + SafeName(name) + ".lock";
    Impl->Gate = GateOf(Impl->Path);
}

TNamedMutex::TNamedMutex(const TBesideFile& beside) : Impl(std::make_unique<TImpl>()) {
    if (!beside.File.empty()) Impl->Path = LockFileBeside(beside.File);
    Impl->Beside = true;
    Impl->File = beside.File;
    Impl->Gate = GateOf(Impl->Path);
}

TNamedMutex::~TNamedMutex() = default;

const std::string& TNamedMutex::LockFilePath() const {
    return Impl->Path;
}

std::string TNamedMutex::BusyText() const {
    struct stat st {};
    if (::lstat(Impl->Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid != ::geteuid())
        return "a program of the account " + AccountName(st.st_uid) +
               " keeps the file busy (it holds the lock file " + ReadableName(Impl->Path) +
               "): try again once it has saved. If no program of that account is saving the file, remove the "
               "lock file (or have that account remove it), then try again";
    return "another program keeps the file busy (it holds the lock file " + ReadableName(Impl->Path) +
           "); try again once it has saved";
}

bool TNamedMutex::Acquire(std::chrono::milliseconds timeout, std::string* why) {
    return Acquire(timeout, why, {});
}

bool TNamedMutex::Acquire(std::chrono::milliseconds timeout, std::string* why,
                          const std::function<bool()>& keepWaiting) {
    if (why) why->clear();
    TGate& g = *Impl->Gate;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(g.M);
    const auto self = std::this_thread::get_id();
    if (g.Depth > 0 && g.Owner == self) {
        ++g.Depth;
        return true;
    }
    if (!g.Cv.wait_until(lock, deadline, [&] { return g.Depth == 0; })) return false;
    if (Impl->Path.empty()) {
        if (why) *why = Impl->Beside ? "no file given" : "no private folder for the program's lock files";
        return false;
    }
    // Another process may hold the file lock: poll until the deadline, with the gate held so that
    // our own threads wait on the condition instead of on the file.
    for (;;) {
        if (g.Fd < 0)
            g.Fd = Impl->Beside ? OpenLockBeside(Impl->Path, Impl->File)
                                : ::open(Impl->Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (g.Fd < 0) {
            if (why) *why = LockFileFailure(Impl->Path, errno, Impl->Beside);
            return false;
        }
        if (::flock(g.Fd, LOCK_EX | LOCK_NB) == 0) {
            if (StillAtPath(g.Fd, Impl->Path)) break;
            ::close(g.Fd); // the holder removed the file meanwhile: lock the new one
            g.Fd = -1;
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(g.Fd);
            g.Fd = -1;
            return false;
        }
        lock.unlock();
        if (keepWaiting && !keepWaiting()) {
            lock.lock();
            if (g.Depth == 0 && g.Fd >= 0) { // nobody of ours took it meanwhile
                ::close(g.Fd);
                g.Fd = -1;
            }
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
        if (g.Depth != 0) { // another thread of ours got in meanwhile
            if (!g.Cv.wait_until(lock, deadline, [&] { return g.Depth == 0; })) return false;
        }
    }
    g.Owner = self;
    g.Depth = 1;
    return true;
}

void TNamedMutex::Release() {
    TGate& g = *Impl->Gate;
    std::unique_lock lock(g.M);
    if (g.Depth == 0 || g.Owner != std::this_thread::get_id()) return;
    if (--g.Depth == 0) {
        // The file goes while it is still locked, so no lock files pile up; a waiter that opened it
        // before sees that it is gone once it gets the lock and takes the next one. (A lock file beside
        // a shared file that we may not remove, in a folder only its owners may empty, stays: the next
        // writer takes it as it is.)
        ::unlink(Impl->Path.c_str());
        ::flock(g.Fd, LOCK_UN);
        ::close(g.Fd);
        g.Fd = -1;
        g.Owner = std::thread::id();
        lock.unlock();
        g.Cv.notify_one();
    }
}

} // namespace lu::platform
