#pragma once
// A named lock shared by the threads of this process and by every other process of the same user that
// uses the same name: a recursive in-process lock plus an advisory lock on a file (mode 0600) in the
// user's runtime folder ($XDG_RUNTIME_DIR/OndrixLuvenor/, else a private folder of the user's in the
// temporary folder). The file goes when the lock is released (a holder killed leaves it behind; its lock
// goes with the holder, and the next taker takes the file as it is). Ownership is per thread and nested
// acquisitions on one thread do not block.
//
// The lock of a file that programs of other users may change too (a data folder several accounts share)
// lies beside that file instead (TBesideFile): every writer of the file sees it, whatever its account and
// runtime folder. Either lock is the kernel's (flock): it goes with its holder, killed or not; a lock
// file left behind is taken again as it is.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace lu::platform {

// The user's private folder of the program's lock files, with a trailing "/":
// $XDG_RUNTIME_DIR/OndrixLuvenor/, else a private folder of the user's in the temporary folder, else one in
// the user's cache folder (made mode 0700 when missing, refused when others may enter it). Empty when none
// can be had.
std::string PrivateRuntimeFolder();

// The lock of the file `File`, on a lock file beside it (see LockFileBeside).
struct TBesideFile {
    std::string File;
};

// The lock file of a file's TBesideFile lock: in the file's folder, "." + the file's name + ".lock"
// (a name too long for the file system is shortened to a digest of it, the same for every writer).
std::string LockFileBeside(const std::string& file);

class TNamedMutex {
public:
    // The name may hold any characters; it is turned into a safe file name.
    explicit TNamedMutex(const std::string& name);
    // The lock beside a file that other users may share: its lock file is made readable and writable
    // for every class of account that may write the file (the folder while there is no file), whatever
    // the umask, so that the other writers of the file can take it.
    explicit TNamedMutex(const TBesideFile& beside);
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Waits at most `timeout` for the lock. False when it was not acquired in time (or the lock
    // file cannot be opened); then nothing is held. `why` (when given) is emptied, and takes the reason
    // when the lock cannot be had at all, however long one waits (no private folder, or the lock file
    // cannot be opened: a link planted at its name, a folder nobody may write); it stays empty when
    // another holder kept the lock.
    bool Acquire(std::chrono::milliseconds timeout, std::string* why = nullptr);
    // The same, asking `keepWaiting` between its tries while another holder keeps the lock (on the
    // waiting thread, with nothing of the lock held, so that it may run the event loop and show the
    // wait): false gives the wait up at once, and nothing is held.
    bool Acquire(std::chrono::milliseconds timeout, std::string* why,
                 const std::function<bool()>& keepWaiting);
    // Releases one acquisition of the calling thread.
    void Release();
    const std::string& LockFilePath() const;
    // What a user is told when another holder kept the lock past the wait: that a program keeps the file
    // busy and to try again once it has saved; when the lock file belongs to another account, that
    // account too, and the way out when none of its programs is saving (a lock file another account
    // holds for good would otherwise block every save of the file).
    std::string BusyText() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

} // namespace lu::platform
