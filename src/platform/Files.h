#pragma once
// Small file facilities: whole-file reads, atomic replacement, temporaries, size.
// This is the one door through which the program opens, writes, copies, renames and removes files: the
// build fails where code outside it calls the system's or a library's routines for that
// (cmake/CheckFileDoor.cmake). A file's name is resolved once: every open goes through the door, which
// never blocks (a FIFO or a device at a name is refused, not waited on: O_NONBLOCK, then fstat that it is
// a regular file), follows no link at the last component of a name the program makes itself (EName::Own)
// and refuses a file of more than one name (a hard link) for a write in place; the file is then read,
// written, locked and flushed through the descriptor it handed out. A new file is made and written through
// one descriptor, never reopened by name, and put in place by a rename relative to its folder's
// descriptor (TNewFileBeside); temporaries are descriptors (TOwnTemporary), never names handed out. In a
// folder other accounts may write, what they put at a name is thus never read, written or waited on in
// the user's stead, and a save whose file did not land is told as failed.
// The routines that replace, empty or remove a file (ReplaceFileAtomically, RenameInFolder,
// CopyFileAtomically, CreateEmptyFile, DeleteFile) refuse a file that a channel of any copy of the
// program records (RecordedFileRefusal, platform/FileLocks.h): the reason names the channel, errno is
// EBUSY. A run makes and empties its files before it marks them as recorded.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lu::platform {

// Whose name a file is opened by.
enum class EName {
    // A name the user gave (a dialog, the command line, a list the user made): a symbolic link the user
    // (or the system) made there is followed; one another account made only to a file of that account's
    // (errno kOtherAccountsLink otherwise).
    Chosen,
    // A name the program makes itself (companions of a data file such as ".fit", ".rep", ".kgr", result
    // files, temporaries, the run's data and settings files, the options, log and example files): a link at
    // its last component is refused (errno ELOOP), never followed.
    Own,
};

// The errno of the door's refusals, each of which FailureReason() explains in words:
// ELOOP: a symbolic link at a name of the program's own;
// kNotRegularFile: a FIFO, a device or a socket at the name (never waited on; a folder gives EISDIR);
// kMoreThanOneName: a file with another name (a hard link) that a write in place would change too;
// kOtherAccountsLink: a symbolic link another account made at a name the user gave, which leads to a file
// that is not that account's (the user's own, say): followed, it would have the user read for that account
// what it cannot read itself, and copy it where it can.
inline constexpr int kNotRegularFile = EMEDIUMTYPE;
inline constexpr int kMoreThanOneName = EMLINK;
inline constexpr int kOtherAccountsLink = EREMCHG;

// A descriptor the door handed out: closed with the object.
class TOpenFile {
public:
    TOpenFile() = default;
    explicit TOpenFile(int fd) : Fd(fd) {}
    ~TOpenFile();
    TOpenFile(TOpenFile&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
    TOpenFile& operator=(TOpenFile&& other) noexcept;
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;
    bool IsOpen() const { return Fd >= 0; }
    int Descriptor() const { return Fd; }
    // Gives the descriptor up to the caller, who closes it.
    int Release();
    void Close();

private:
    int Fd = -1;
};

// How the door opens a file.
enum class EOpen {
    Read,          // an existing file, for reading
    ReadWrite,     // an existing file, for reading and a write in place
    ReadWriteMade, // for reading and writing, made (empty, `newFileMode` less the umask) when missing
    MadeNew,       // made by this call alone (O_EXCL), for reading and writing, mode 0600
};

// Opens `path` through the door: never blocking (O_NONBLOCK, cleared once open), a regular file only
// (errno kNotRegularFile otherwise, EISDIR for a folder), no link followed at an EName::Own name (ELOOP) and,
// for every mode but Read, no file that has another name (kMoreThanOneName). A name "/proc/self/fd/<n>"
// (TNewFileBeside:: OwnName, TOwnTemporary::OwnName) reopens the program's own descriptor and is always
// taken. The descriptor is not closed on exec. An empty TOpenFile with errno set on failure; `made` tells
// whether this call made the file.
TOpenFile OpenFile(const std::string& path, EOpen how, EName name, bool* made = nullptr,
                   unsigned newFileMode = 0666);

// Why the door refuses what stands at `path` for reading (FileErrorText: a FIFO, a link, "Permission
// denied"); empty when it opens or when nothing stands there (a missing companion is nothing to tell).
std::string OpenRefusal(const std::string& path, EName name);

// True, with errno kMoreThanOneName, when the open file has another name too (a hard link): reading it
// into a file that replaces it, or writing it in place, would reach that other file's content.
bool FileHasOtherNames(const TOpenFile& file);

// The whole content of an open file from its start, or nothing (errno set) when it cannot be read.
std::optional<std::string> ReadWholeOpenFile(const TOpenFile& file);

// The whole content of a file, or nothing when it cannot be read (errno says why).
std::optional<std::string> ReadWholeFile(const std::string& path, EName name = EName::Chosen);
// The whole content of a file of at most `maxBytes` bytes, or nothing when it cannot be read (errno says
// why; EFBIG when it is longer): its size is that of the one open it is read through.
std::optional<std::string> ReadWholeFileUpTo(const std::string& path, size_t maxBytes,
                                             EName name = EName::Chosen);
// At most the first `count` bytes of a file (fewer when it is shorter), or nothing when it cannot be read.
std::optional<std::string> ReadFileStart(const std::string& path, size_t count, EName name = EName::Chosen);
// At most the last `count` bytes of a file (the whole file when it is shorter), or nothing when it cannot be
// read. `whole` tells whether that is the whole file.
std::optional<std::string> ReadFileEnd(const std::string& path, size_t count, bool* whole = nullptr,
                                       EName name = EName::Chosen);

// The name under which this process reopens one of its own descriptors ("/proc/self/fd/<n>"), for
// routines that take a name: it never names an entry of a folder, so no other account can redirect it.
std::string DescriptorName(int fd);

// Replaces the file with `contents`: written to a temporary file in the same folder (".~lu" and six
// characters, whatever the length of the target's name), flushed, then renamed over the target, so a
// crash leaves either the old or the new file. Temporaries of earlier saves killed on the way go first
// (RemoveStaleSaveTemporaries). False on failure (the old file is then untouched), with
// the system's reason in `reason`.
bool ReplaceFileAtomically(const std::string& path, const std::string& contents,
                           std::string* reason = nullptr);

// How long a writer waits for another program's saves of the same file to end.
inline constexpr int kFileUpdateWaitMs = 10000;

// Runs `work` under the lock of the file that every writer of a file several programs may change takes
// (UpdateFileUnderLock), waited for at most kFileUpdateWaitMs: for a change that is more than a
// replacement (a file deleted when nothing is left of it). The lock is a lock file beside the file
// (TNamedMutex of TBesideFile), so writers of every user and login take turns. False with the reason in
// `reason` when the lock is not had in time or its file cannot be made (`work` then does not run), else
// what `work` returns.
bool WithFileUpdateLock(const std::string& path, const std::function<bool()>& work,
                        std::string* reason = nullptr);

// Rewrites a file that several programs may change (the settings, the fit results): under the lock beside
// it, which every such writer takes (waited for at most kFileUpdateWaitMs), it is read, `change`
// makes its new text from the present one (nullptr when there is no file yet; nothing to make it refuses),
// and the file is replaced atomically unless the text stayed the same. Other processes' changes made
// meanwhile are thus never lost. The file is read through one open of its own name (EName::Own): a link, a
// file of another name (a hard link) or what is no regular file at the name is refused, never read into
// the new file. False with the reason in `reason` when the lock is not had in time, the file cannot be
// read or is refused, `change` refuses or the replacement fails; the file is then untouched.
bool UpdateFileUnderLock(const std::string& path,
                         const std::function<std::optional<std::string>(const std::string* current)>& change,
                         std::string* reason = nullptr);

// Makes the folder one that only this account may change (its missing parents made as CreateFolders does,
// the folder itself mode 0700): an existing folder is taken only when it is a real folder (not a link)
// owned by this account, and is then closed to the others (mode 0700), so that no other account can put,
// swap or take away a name in it. False (errno set) when it is not such a folder or cannot be made one.
bool MakeOwnPrivateFolder(const std::string& folder);

// Creates a new empty file with a unique name "<prefix>XXXXXX.tmp" in the folder and returns its
// path; empty on failure. Only for the program's own temporary folder, which no other account writes
// (foundation::TempFolder): a temporary beside the user's files is a TOwnTemporary.
std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix);

// A temporary file of the program's own beside the user's files (a working copy): made by this object
// alone as "<prefix>XXXXXX<suffix>" in the folder (O_CREAT, O_EXCL, O_NOFOLLOW, mode 0600), and from then
// on reached only through its descriptor and its folder's: read, rewritten and removed through them, never
// through its name, which another account that may write the folder can take away or swap without
// reaching the file. It is held (a shared whole-file lock) while the object lives, so that no clean-up of
// leftover temporaries (RemoveStaleTemporaries) takes it, and its name goes with the object (unless
// something else stands there by then).
class TOwnTemporary {
public:
    TOwnTemporary() = default;
    ~TOwnTemporary();
    TOwnTemporary(const TOwnTemporary&) = delete;
    TOwnTemporary& operator=(const TOwnTemporary&) = delete;
    // Makes the file, after removing one made before by this object; false with errno set.
    bool Make(const std::string& folder, const std::string& prefix, const std::string& suffix = ".tmp");
    bool Made() const { return File.IsOpen(); }
    // The name it was made under (for messages); empty when none was made.
    const std::string& Name() const { return Path; }
    int Descriptor() const { return File.Descriptor(); }
    // The name of its own descriptor, for writers that take a name (DescriptorName).
    std::string OwnName() const;
    // Its whole content; nothing with errno set when it cannot be read.
    std::optional<std::string> Read() const;
    // Size in bytes; -1 when none was made.
    int64_t Size() const;
    // Replaces its content with `bytes` (emptied, then written); false with errno set.
    bool Rewrite(const std::string& bytes);
    // Flushes it to the disk; false with errno set.
    bool Sync();
    // Removes its name (if it is still this file's) and closes it.
    void Remove();

private:
    TOpenFile File;
    TOpenFile Dir;
    std::string Path, Leaf;
};

// A whole new file for `target`, made in the target's folder and put in its place once written: the file
// is made unnamed (O_TMPFILE; where the file system cannot, under a fresh hidden name "<prefix>XXXXXX"
// made with O_EXCL and O_NOFOLLOW) in the folder opened once, and is only ever reached through its
// descriptor. PutInPlace refuses to replace a file that is read-only for this account (for the superuser:
// one without any write bit), gives it the permissions of the file it replaces (its read, write and execute
// bits; else the usual ones less the umask), flushes it, gives it a short hidden name and renames it over the
// target relative to the folder's descriptor, then checks that the target is this very file: when another
// program or account changed the folder meanwhile (put a link at the temporary's name, say), the save is told
// as failed and a link carried to the target's name is taken away again. Nothing is ever written through a
// link. A file not put in place goes when the object does. A rename the sticky bit of a shared folder refuses
// (another account's file or link at the target's name, which only its owner may replace) says so.
class TNewFileBeside {
public:
    explicit TNewFileBeside(const std::string& target, const char* prefix = ".~lu");
    ~TNewFileBeside();
    TNewFileBeside(const TNewFileBeside&) = delete;
    TNewFileBeside& operator=(const TNewFileBeside&) = delete;
    // False when the file could not be made; the system's reason is in Failure().
    bool Made() const { return Fd >= 0; }
    const std::string& Failure() const { return FailureText; }
    // The new file's descriptor, to write it (and read it back).
    int Descriptor() const { return Fd; }
    // A name under which this process reopens the new file itself ("/proc/self/fd/<n>"), for writers that
    // take a name: it never names an entry of the target's folder, so no other account can redirect it.
    std::string OwnName() const;
    // Appends every byte; false with errno set when a write fails.
    bool Write(const std::string& bytes);
    bool PutInPlace(std::string* reason = nullptr);

private:
    std::string Target;
    std::string Leaf; // the target's name in its folder
    std::string Prefix;
    std::string TempLeaf; // the file's name in the folder while it has one
    std::string FailureText;
    int Dir = -1;
    int Fd = -1;
    bool Placed = false;
};

// Gives a file of this program's own, written under a name of its own in the folder of `from`, the name
// `to` in the same folder: the entry is opened without following a link and must be a regular file, the
// rename is made relative to the folder's descriptor and the result checked to be that very file (a link
// another account carried there is taken away again, never followed). With `asReplacement` the file first
// takes the permissions of the file it replaces (its read, write and execute bits; else the usual ones less
// the umask) and is flushed to the disk, as a save is; a file that is read-only for this account is not
// replaced. A file a channel records is never replaced. False with the reason in `reason` (as PutInPlace
// tells it where the sticky bit of a shared folder keeps another account's entry at `to`); nothing was
// renamed.
bool RenameInFolder(const std::string& from, const std::string& to, bool asReplacement,
                    std::string* reason = nullptr);

// Opens a file as a stream for the data files' readers and writers: mode "rb", "r+b" or "w+b" (made when
// missing, emptied otherwise). Through the door (OpenFile): what is no regular file is refused
// (kNotRegularFile), never waited on; an open for writing follows no link at the name (ELOOP) and refuses a
// file that has another name (kMoreThanOneName), which it would change too; a file is emptied only once
// it passed. A name from TNewFileBeside::OwnName reopens that new file. nullptr with errno set on failure.
std::FILE* OpenFileStream(const std::string& path, const char* mode);

// A file the user agreed to replace, kept whole out of the way until what replaces it is whole: renamed in
// its folder to ".replaced-<name>.XXXXXX.tmp" (".replaced-XXXXXX.tmp" when its name is too long to
// keep). The hidden name begins with ".replaced-", never with ".~" as the temporaries of saves and copies
// do, so no sweep of leftover temporaries takes it. It is held (flock) while it is set aside, so that
// another copy looking for files left aside (PutBackFilesLeftAside) passes it by.
struct TFileAside {
    std::string Name;  // the file's own name
    std::string Aside; // its hidden name meanwhile
    int Held = -1;
};
inline constexpr const char* kSetAsidePrefix = ".replaced-";
// Moves `path` aside; false with the system's reason when it cannot, or with "the file is read-only for this
// account; it was kept as it is" for a file this account may not write (the superuser: one without any write
// bit), which is never set aside to be replaced (the file is then untouched); in a folder with the sticky bit
// another account's file, which only its owner may replace, is told as such.
bool MoveFileAside(const std::string& path, TFileAside& aside, std::string& reason);
// Puts the file back under its name, over what the command that set it aside made there; false with the
// reason when it cannot: it then stays under its hidden name.
bool PutFileAsideBack(TFileAside& aside, std::string& reason);
// What replaces it is whole: the file set aside goes.
void RemoveFileAside(TFileAside& aside);
// The name a hidden file of MoveFileAside was set aside from ("" when it was too long to keep);
// nothing when `fileName` is not such a name.
std::optional<std::string> NameLeftAside(const std::string& fileName);
// A file set aside in `folder` by a copy of the program killed before it put it back or removed it, and
// held by none: put back under its name when that name is free, else left under its hidden name with the
// reason (`PutBack` false) for the caller to tell (another account's, in a folder with the sticky bit where
// only its owner may move it, say). A file of more than one name (a hard link) is no file a
// run set aside and is never put back. Nothing is ever deleted.
struct TLeftAside {
    std::string Name; // "" when the name was too long to keep
    std::string Aside;
    bool PutBack = false;
    std::string Reason;
};
std::vector<TLeftAside> PutBackFilesLeftAside(const std::string& folder);

// Copies `source` byte for byte to a new file in the folder of `target` (a short temporary name, whatever
// the length of the target's) and puts it in place as TNewFileBeside::PutInPlace does: a failed copy leaves
// neither a half file nor a damaged target. False on failure, with the system's reason in `reason`.
bool CopyFileAtomically(const std::string& source, const std::string& target, std::string* reason = nullptr);

// How long a temporary of ours must have gone unwritten to count as left by a save that was killed on the
// way (a save writes its temporary in one go and holds it locked meanwhile).
inline constexpr int kStaleTemporarySeconds = 60;

// Removes from the folder the temporaries that saves killed on the way left: regular files named `prefix`,
// six letters or digits (what mkstemp makes of "XXXXXX") and `suffix`, not written for
// kStaleTemporarySeconds, that no writer holds locked. Nothing else is touched; a folder that cannot be read
// is left alone.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix, const std::string& suffix);

// Keeps a file of ours that lives longer than a save (a working copy) from RemoveStaleTemporaries of any
// program while the object holds it: a shared lock on the file, taken without following a link. Hold
// again after the file was replaced; nothing is held after Release or a failed Hold.
class TTemporaryHold {
public:
    TTemporaryHold() = default;
    ~TTemporaryHold();
    TTemporaryHold(const TTemporaryHold&) = delete;
    TTemporaryHold& operator=(const TTemporaryHold&) = delete;
    bool Hold(const std::string& path);
    void Release();

private:
    int Fd = -1;
};

// Removes the file unless a program holds it (a TTemporaryHold, a save still writing it); a link is not
// followed. True when it was removed.
bool RemoveFileUnlessHeld(const std::string& path);

// The same for the temporaries of ReplaceFileAtomically and CopyFileAtomically (".~lu" and six characters,
// with ".tmp" or without): each of them does it in its target's folder before it writes.
void RemoveStaleSaveTemporaries(const std::string& folder);

// The text of an error number, e.g. "No space left on device"; the door's refusals (ELOOP,
// kNotRegularFile, kMoreThanOneName) say what stands at the name in words.
std::string FileErrorText(int error);
// The text of the system's last error (errno): FileErrorText(errno).
std::string LastErrorText();
// The system's reason for a failure just met, for its report: the text of errno ("Read-only file system",
// "Permission denied", "No space left on device"), or "unexplained failure" when the system gave none
// (errno 0: set it to 0 before the operations whose failure is reported, so that an earlier error is not
// taken for theirs).
std::string FailureReason();

// What tells whether a file changed since it was last seen: size, file identity, modification time and
// creation time. A file deleted and made again may be given the inode number it had; its creation time
// is then the new one.
struct TFileStamp {
    int64_t Size = -1; // -1: no such file
    uint64_t Inode = 0;
    int64_t ModifiedNs = 0;
    int64_t CreatedNs = 0; // 0: the file system does not keep it
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const std::string& path);

// Appends `data` at the end of the file, created when missing, in one write without flushing to the
// disk; `after` receives the file's stamp once written. The file is the program's own (EName::Own, no
// second name). False when the file cannot be opened or the write falls short.
bool AppendToFile(const std::string& path, const std::string& data, TFileStamp* after = nullptr);

// Flushes what was written to the file onto the disk, so that a power loss cannot take it back. False
// when the file cannot be opened or the flush fails.
bool SyncFileToDisk(const std::string& path);

// Creates the file empty, or empties it when it exists (a new file gets the usual permissions): the name
// is the program's own (EName::Own) and a file of another name is not emptied. False with errno set when
// it cannot be opened for writing or is refused.
bool CreateEmptyFile(const std::string& path);

// Size in bytes of a regular file, or -1 when it does not exist.
int64_t FileSize(const std::string& path);

bool DeleteFile(const std::string& path);

// Cuts the open stream's file to `size` bytes, dropping what the stream still held unwritten, and leaves
// its position at the new end. Cutting needs no free space, so it works on a full disk. False when the
// system refuses.
bool TruncateStream(std::FILE* stream, int64_t size);

} // namespace lu::platform
