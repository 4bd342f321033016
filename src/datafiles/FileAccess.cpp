/*
 * Provides the data-file code with small read and name helpers and two kinds of lock: a writer's
 * lock on the whole file, and a recording lock on single bytes that lasts until it is released.
 * Recording locks sit in one table for the whole process, keyed by file identity, where an entry
 * keeps one descriptor and a count of the TRecordingLocks objects sharing it. Take fills entries,
 * MarkRecorded marks channels through the stored descriptors, and ReleaseAll undoes both. Methods
 * needing both mutexes lock the object's own M first and the table's second; reversing that order
 * anywhere could deadlock.
 */
#include "datafiles/FileAccess.h"
#include "platform/Win1252.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "platform/FileIdentity.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace lu::datafiles {

bool ReadExact(int handle, void* buffer, size_t count) {
    // A short read may already have filled part of the buffer and moved the position, so neither
    // is usable after false.
    return FileRead(handle, buffer, count) == static_cast<int64_t>(count);
}

int64_t FilePos(int handle) {
    // Seeks by 0 from the current position (origin 1), which reports the position without moving
    // it.
    return FileSeek(handle, 0, 1);
}

bool DataFileExists(const std::string& fileName) {
    return !fileName.empty() && platform::FileExists(fileName);
}

TWriterLock::TWriterLock(const std::string& fileName) {
    const auto first = std::chrono::steady_clock::now();
    for (;;) {
        // Cleared so that a value left by an earlier call is not reported as the reason for this
        // failure.
        errno = 0;
        int fd = platform::OpenFileForLocks(fileName, false);
        if (fd < 0) { // a missing file will not appear by waiting
            // Must end up nonzero: WhyNotHeld takes 0 to mean that the file opened but stayed
            // locked.
            OpenError = errno != 0 ? errno : ENOENT;
            return;
        }
        if (platform::TryLockWholeFile(fd)) {
            Fd = fd;
            return;
        }
        // A new file reached through the name of its own descriptor, which holds the lock already.
        if (platform::WholeFileLockedThroughOwnName(fileName)) {
            Fd = fd;
            return;
        }
        platform::CloseFileForLocks(fd);
        // Checked after an attempt, so at least one is made; giving up leaves Fd at -1 and
        // OpenError at 0.
        if (std::chrono::steady_clock::now() - first > std::chrono::seconds(1)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TWriterLock::~TWriterLock() {
    platform::CloseFileForLocks(Fd); // releases the lock
}

std::string TWriterLock::WhyNotHeld() const {
    return OpenError != 0 ? platform::FileErrorText(OpenError) : "another program writes it";
}

std::string TWriterLock::Name() const {
    return platform::DescriptorName(Fd);
}

namespace {

// The recording lock: one byte at kRecordingByte; the recording copy also locks the byte at
// kRecordingByte + 1 + its process id, so that another copy can tell who records the file.
constexpr int64_t kRecordingByte = platform::kRecordingLockByte;
constexpr int64_t kMaxProcessId = platform::kRecordingProcessBytes;

// The locks this copy holds, by file (device, inode): one descriptor each, shared by every holder.
struct TProcessLock {
    int Fd = -1;
    // Number of TRecordingLocks objects holding the file, each counted once; the entry is erased
    // when it falls to 0.
    int Count = 0;
    std::string Name; // as it was taken
};
struct {
    std::mutex Lock;
    std::map<std::pair<uint64_t, uint64_t>, TProcessLock> Files;
} gRecordingTable;

} // namespace

TRecordingLocks::~TRecordingLocks() {
    ReleaseAll();
}

bool TRecordingLocks::Take(const std::vector<std::string>& fileNames, std::string& reason,
                           bool createMissing) {
    reason.clear();
    std::lock_guard own(M);
    std::lock_guard all(gRecordingTable.Lock);
    NotLocked.clear();
    std::vector<std::string> created; // by this call: removed again when it refuses
    // Separates earlier calls' locks from this one's: with 2 held before and 3 added, a refusal
    // releases indexes 2 to 4 and keeps the first 2.
    const size_t heldBefore = Held.size();
    const auto refuse = [&](const std::string& why) {
        // Only the locks of this call go; files this call made are removed while still locked.
        for (size_t k = heldBefore; k < Held.size(); ++k) {
            const auto it = gRecordingTable.Files.find(Held[k]);
            // A count still above 0 means another object of this copy shares the file, so its
            // descriptor and lock stay.
            if (it == gRecordingTable.Files.end() || --it->second.Count > 0) continue;
            const bool madeHere = std::find(created.begin(), created.end(), it->second.Name) != created.end();
            if (madeHere) platform::DeleteFile(it->second.Name);
            platform::CloseFileForLocks(it->second.Fd);
            gRecordingTable.Files.erase(it);
        }
        Held.resize(heldBefore);
        reason = why;
        return false;
    };
    for (const std::string& name : fileNames) {
        if (name.empty()) continue;
        bool made = false;
        errno = 0;
        const int fd = createMissing ? platform::OpenOrCreateFileForLocks(name, made)
                                     : platform::OpenFileForLocks(name, true);
        if (fd < 0) {
            if (createMissing)
                return refuse("cannot create the file " + platform::ReadableName(name) + " (" +
                              platform::FailureReason() + ")");
            continue; // nothing to protect yet
        }
        if (made) created.push_back(name);
        // Identity comes from the open descriptor, so two names of one file, such as hard links,
        // lead to the same entry.
        const std::optional<platform::TFileIdentity> identity = platform::FileIdentityOf(fd);
        if (!identity) {
            platform::CloseFileForLocks(fd);
            continue;
        }
        const std::pair<uint64_t, uint64_t> key{identity->Device, identity->Inode};
        // A file named twice is counted once per object, matching the single decrement in
        // ReleaseAll.
        if (std::find(Held.begin(), Held.end(), key) != Held.end()) {
            platform::CloseFileForLocks(fd);
            continue;
        }
        // Inserts an entry with Count 0 when the file is new, so the branches that fail to lock
        // must erase it and not touch the reference afterwards.
        TProcessLock& lock = gRecordingTable.Files[key];
        if (lock.Count > 0) {
            platform::CloseFileForLocks(fd);
        } else if (const platform::ERangeLock taken = platform::TryLockRange(fd, kRecordingByte, 1);
                   taken == platform::ERangeLock::Taken) {
            const int64_t pid = platform::CurrentProcessId();
            // Process 1234 locks the byte at kRecordingByte + 1235. The result is ignored because
            // exclusion rests on the first byte; this one only tells who holds it.
            if (pid < kMaxProcessId) platform::TryLockRange(fd, kRecordingByte + 1 + pid, 1);
            lock.Fd = fd;
            lock.Name = name;
        } else if (taken == platform::ERangeLock::Unsupported) {
            // A file system without these locks: the file goes unprotected rather than refused.
            platform::CloseFileForLocks(fd);
            gRecordingTable.Files.erase(key);
            NotLocked.push_back(name);
            continue;
        } else {
            // Asked before the descriptor is closed, since the query goes through it.
            const int holder = platform::RecordingProcessOf(fd);
            platform::CloseFileForLocks(fd);
            gRecordingTable.Files.erase(key);
            const int channel = platform::RecordingHolderOf(name).Channel;
            // A file made here and locked first by the other copy is theirs now: left alone.
            return refuse("the file " + platform::ReadableName(name) + " is being recorded by " +
                          (channel >= 0 ? "channel " + std::to_string(channel) + " of " : std::string()) +
                          "another copy of the program" +
                          (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()));
        }
        ++lock.Count;
        Held.push_back(key);
    }
    return true;
}

void TRecordingLocks::MarkRecorded(const std::vector<std::string>& fileNames,
                                   const std::vector<int32_t>& channels) {
    std::lock_guard own(M);
    std::lock_guard all(gRecordingTable.Lock);
    for (size_t i = 0; i < fileNames.size() && i < channels.size(); ++i) {
        if (fileNames[i].empty()) continue;
        // Opened only to learn the file's identity; the mark itself goes through the descriptor
        // kept in the table.
        const int fd = platform::OpenFileForLocks(fileNames[i], false);
        const std::optional<platform::TFileIdentity> identity = platform::FileIdentityOf(fd);
        platform::CloseFileForLocks(fd);
        const std::pair<uint64_t, uint64_t> key =
            identity ? std::pair{identity->Device, identity->Inode} : std::pair<uint64_t, uint64_t>{};
        if (!identity || std::find(Held.begin(), Held.end(), key) == Held.end()) continue;
        const auto it = gRecordingTable.Files.find(key);
        if (it == gRecordingTable.Files.end()) continue;
        // Only marks that succeeded are remembered, so ReleaseAll removes exactly those.
        if (platform::MarkRecordingChannel(it->second.Fd, channels[i])) Marked.push_back({key, channels[i]});
    }
}

std::vector<std::string> TRecordingLocks::Unprotected() const {
    std::lock_guard own(M);
    return NotLocked;
}

int TRecordingLocks::DescriptorOf(const std::string& fileName) const {
    std::lock_guard own(M);
    std::lock_guard all(gRecordingTable.Lock);
    // Searches only this object's files, and the name must equal the one the entry was first taken
    // under.
    for (const auto& key : Held)
        if (const auto it = gRecordingTable.Files.find(key);
            it != gRecordingTable.Files.end() && it->second.Name == fileName)
            return it->second.Fd;
    return -1;
}

void TRecordingLocks::ReleaseAll() {
    std::lock_guard own(M);
    std::lock_guard all(gRecordingTable.Lock);
    // Marks go first, while the descriptors they were set through are still open. Both lists end
    // up empty, so a second call, such as the destructor's, does nothing.
    for (const auto& [key, channel] : Marked)
        if (const auto it = gRecordingTable.Files.find(key); it != gRecordingTable.Files.end())
            platform::UnmarkRecordingChannel(it->second.Fd, channel);
    Marked.clear();
    for (const auto& key : Held) {
        const auto it = gRecordingTable.Files.find(key);
        if (it == gRecordingTable.Files.end() || --it->second.Count > 0) continue;
        platform::CloseFileForLocks(it->second.Fd); // drops the locks
        gRecordingTable.Files.erase(it);
    }
    Held.clear();
}

bool TRecordingLocks::Empty() const {
    std::lock_guard own(M);
    return Held.empty();
}

int RecordingCopyOf(const std::string& fileName) {
    const int fd = platform::OpenFileForLocks(fileName, false);
    if (fd < 0) return 0;
    int holder = 0;
    // The process bytes are consulted only once the recording byte is found locked.
    if (platform::LockedRangeStart(fd, kRecordingByte, 1) >= 0) holder = platform::RecordingProcessOf(fd);
    platform::CloseFileForLocks(fd);
    return holder;
}

std::string ExtractFileName(const std::string& fileName) {
    // Both separators count, so "a/b\run.dat" gives "run.dat", and a name ending in a separator
    // gives an empty string.
    size_t p = fileName.find_last_of("/\\");
    return p == std::string::npos ? fileName : fileName.substr(p + 1);
}

std::string ShownFileName(const std::string& fileName) {
    return platform::ReadableName(ExtractFileName(fileName));
}

} // namespace lu::datafiles
