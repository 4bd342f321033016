#pragma once
// A folder on a disk with no room left, for the life of the object: a small file system of its own is
// mounted over the folder, what the folder held is copied onto it, and the rest of its room is taken by a
// filler file, so that every write that needs room fails there as on a full disk ("No space left on
// device"), while files can still be read and renamed. Mounting needs the right to mount (root); elsewhere
// the test skips. What is written meanwhile goes with the file system; the folder below is as it was.
#include <string>

namespace lu::test {

class TFullDiskFolder {
public:
    explicit TFullDiskFolder(std::string folder);
    ~TFullDiskFolder();
    TFullDiskFolder(const TFullDiskFolder&) = delete;
    TFullDiskFolder& operator=(const TFullDiskFolder&) = delete;

    // True when the folder is full; else Why() tells why the machine cannot make it so.
    bool Made() const { return Mounted && !Reason.empty(); }
    const std::string& Why() const { return Failure; }
    // What the system answers a write into the full folder (strerror of its error).
    const std::string& SystemReason() const { return Reason; }

private:
    std::string Folder;
    std::string Reason, Failure;
    bool Mounted = false;
};

} // namespace lu::test
