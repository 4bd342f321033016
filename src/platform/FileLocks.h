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

// The device and inode of the open file, which tell two names of one file apart from two files.
bool FileIdentityOf(int handle, uint64_t& device, uint64_t& inode);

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

} // namespace lu::platform
