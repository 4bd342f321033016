#pragma once
// Advisory locks on files, for the locks the data files take: a whole-file lock (flock) and write locks
// on byte ranges that belong to the open file (open-file-description locks, so that two opens of the same
// file in one program conflict as two programs do). A file is opened for its locks alone and addressed by
// a small integer handle; none of the routines throws.
#include <cstdint>
#include <string>

namespace lu::platform {

// Opens an existing file only to lock it (read-only, or for reading and writing). Returns the handle,
// or -1 when the file cannot be opened.
int OpenFileForLocks(const std::string& path, bool readWrite);
// Opens a file for reading and writing only to lock it, creating it empty when missing; an existing
// file is left as it is (never emptied). `created` tells whether this call made it. -1 when it cannot.
int OpenOrCreateFileForLocks(const std::string& path, bool& created);
// Closes the handle, which drops every lock taken through it. A negative handle is ignored.
void CloseFileForLocks(int handle);

// Takes the exclusive whole-file lock without waiting. False when another open of the file holds it.
bool TryLockWholeFile(int handle);
// True when `path` is the name of one of this process's own descriptors (platform::DescriptorName) whose
// open holds the exclusive whole-file lock itself (a new file being written, TNewFileBeside): a writer
// reaching the file through that name is then the lock's holder, not kept out by it.
bool WholeFileLockedThroughOwnName(const std::string& path);

enum class ERangeLock {
    Taken,      // the range is write-locked through this handle
    Busy,       // another open of the file holds a lock on it
    Unsupported // the file system refused for another reason (no such locks there)
};
// Write-locks `length` bytes from `start` without waiting.
ERangeLock TryLockRange(int handle, int64_t start, int64_t length);
// The start of a write lock that another open of the file holds in the range; -1 when there is none
// or the question fails.
int64_t LockedRangeStart(int handle, int64_t start, int64_t length);

// The id of this process.
int CurrentProcessId();

// The marks a recording holds on the files it records, as byte-range locks far beyond any data on the
// file itself: the kernel drops them when their holder closes the file or dies, and every process on
// this computer sees them, whatever its account. The recording lock (one byte) keeps other copies from
// starting a run on the file; beside it the recording copy locks the byte of its process id, and once
// the file is recorded, the byte of the channel that records it.
inline constexpr int64_t kRecordingLockByte = int64_t(1) << 62;
inline constexpr int64_t kRecordingProcessBytes = int64_t(1) << 22; // process ids below this are marked
inline constexpr int64_t kRecordingChannelByte = kRecordingLockByte + (int64_t(1) << 23);
inline constexpr int64_t kRecordingChannelBytes = int64_t(1) << 16; // channels 0 .. 65535

// Marks the file open through `handle` (for reading and writing) as recorded by `channel`; false when
// the mark cannot be taken (another open of the file holds it, or no such locks there).
bool MarkRecordingChannel(int handle, int channel);
// Drops the mark of `channel` taken through `handle`.
void UnmarkRecordingChannel(int handle, int channel);

// Who records a file: the channel and the process (0 when its id is not marked).
struct TRecordingHolder {
    int Channel = -1;
    int ProcessId = 0;
};
// The channel that records the file at `path` (in this copy of the program or another), or -1 in
// Channel when no channel records it (a missing file, something that is no file, a file system
// without these locks). errno is left as it was, so that a failure's reason may be asked after it.
TRecordingHolder RecordingHolderOf(const std::string& path);
// The process that holds the recording lock of the file open through `handle`: 0 when none does or
// its id is not marked.
int RecordingProcessOf(int handle);

// The login name of an account with its number ("nobody (65534)"), or the number alone.
std::string AccountName(uint32_t uid);
// Who put what stands at `path` there, when that is not this program's account alone, as words for a
// message: the account that owns the entry, its last component not followed ("the account nobody (65534)"),
// and, when the entry is a symbolic link to a file of another owner, that file's owner as well ("the account
// nobody (65534), through a symbolic link to a file of this account", "this account, through a symbolic link
// to a file of the account nobody (65534)"). Empty when the entry and its file are both this account's, or
// when nothing stands there.
std::string OtherOwnerOf(const std::string& path);

// The check every command that replaces or removes a file calls before it touches it: empty when no
// channel records the file at `path`, else why it must be left alone ("channel 3 of this copy of the
// program records it: ..."), for the command's message. The file routines that replace or remove a
// file (platform/Files.h, platform/Trash.h) call it themselves and refuse.
std::string RecordedFileRefusal(const std::string& path);

} // namespace lu::platform
