#pragma once
// Small helpers over the plain file routines of the data-file unit (handles, opens with retry,
// closing that never throws: fileio/XLQfileIO.h).
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fileio/XLQfileIO.h"

namespace lu::datafiles {

// Reads exactly `count` bytes; false on a short read or an error.
bool ReadExact(int handle, void* buffer, size_t count);
// Current position of a handle, -1 on failure.
int64_t FilePos(int handle);
bool DataFileExists(const std::string& fileName);

// The writer's lock on a data file: an exclusive advisory lock held while the object lives, taken
// with retries for up to one second. Writers take it around every change of a file, so two writers
// never interleave; readers take no lock and are never blocked. Held() is false when another writer
// kept the file for the whole second or the file cannot be opened; WhyNotHeld() then says which. The
// file is opened once, for the lock, through the door (no link followed, never a FIFO waited on); the
// writer then reaches that very file through Name(), never through its name again.
class TWriterLock {
public:
    explicit TWriterLock(const std::string& fileName);
    ~TWriterLock();
    TWriterLock(const TWriterLock&) = delete;
    TWriterLock& operator=(const TWriterLock&) = delete;
    bool Held() const { return Fd >= 0; }
    // "another program writes it", or the system's reason why the file cannot be opened.
    std::string WhyNotHeld() const;
    // The name under which the file locked is opened to be written (platform::DescriptorName of the lock's
    // descriptor): another program or account that gives the file's name to another file meanwhile (a
    // hard link to a file of the user's, say) redirects nothing. Empty while the lock is not held.
    std::string Name() const;

private:
    int Fd = -1;
    int OpenError = 0; // errno of the failed open; 0 when another writer kept the file
};
// The files of a run, kept from being written by any other copy of the program for as long as this
// copy records them (from the preparation of the run to its end). The lock is an advisory lock on a
// byte far beyond the data of the file, taken on the file itself, so it holds for every copy on this
// computer whoever started it, and it never stands in the way of readers or of this copy's own
// writer's lock. Within one copy the lock is shared: the experiments of one copy keep each other
// off their files by their own checks.
class TRecordingLocks {
public:
    TRecordingLocks() = default;
    ~TRecordingLocks();
    TRecordingLocks(const TRecordingLocks&) = delete;
    TRecordingLocks& operator=(const TRecordingLocks&) = delete;

    // Adds the lock of every named file that exists (a missing file is skipped; empty names too). When
    // another copy records one of them, nothing more is taken and `reason` names the file and that copy.
    // With `createMissing` a missing file is created empty and locked in one step, before anything else
    // touches it; a refusal removes the files this call created.
    bool Take(const std::vector<std::string>& fileNames, std::string& reason, bool createMissing = false);
    // Marks each taken file of `fileNames` as recorded by the channel of the same place in `channels`
    // (platform::MarkRecordingChannel), once the run has made it: from then on no command of any copy
    // replaces or removes it (platform::RecordedFileRefusal) until ReleaseAll. Files not taken are
    // skipped.
    void MarkRecorded(const std::vector<std::string>& fileNames, const std::vector<int32_t>& channels);
    // The files of the last Take that stay unprotected: their file system refused the lock.
    std::vector<std::string> Unprotected() const;
    // The descriptor through which the file taken under `fileName` is held (open for reading and writing,
    // made or opened through the door without following a link), for the run to write that very file
    // through it (platform::DescriptorName) rather than through its name; -1 when the file is not held.
    // It stays open until ReleaseAll.
    int DescriptorOf(const std::string& fileName) const;
    // Lets go of every file taken (safe from any thread).
    void ReleaseAll();
    bool Empty() const;

private:
    mutable std::mutex M;
    std::vector<std::pair<uint64_t, uint64_t>> Held; // device and inode of each file taken
    std::vector<std::pair<std::pair<uint64_t, uint64_t>, int32_t>> Marked; // file and its channel
    std::vector<std::string> NotLocked;
};
// The process id of the copy that records the file (this one included); 0 when none does or the file
// is missing.
int RecordingCopyOf(const std::string& fileName);

// The name without its folder.
std::string ExtractFileName(const std::string& fileName);
// The name without its folder as a message shows it (platform::ReadableName: a name may hold any byte).
std::string ShownFileName(const std::string& fileName);

} // namespace lu::datafiles
