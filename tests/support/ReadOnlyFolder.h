#pragma once
// A folder made read-only for the life of the object, as a read-only medium is (a CD, a write-protected
// card, a disk mounted read-only): nothing may be created, changed or removed in it. Where the test runs
// as an ordinary user the write permissions are taken off (the system then answers "Permission denied");
// run as root, which permissions do not stop, the folder is mounted read-only onto itself ("Read-only
// file system"). Everything is given back when the object goes.
#include <string>

namespace lu::test {

class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(std::string folder);
    ~TReadOnlyFolder();
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    // True when a file can no longer be created in the folder; else Why() tells why the machine
    // cannot make it read-only (the test then skips).
    bool Made() const { return Reason.size() > 0; }
    const std::string& Why() const { return Failure; }
    // What the system answers a write into the folder (strerror of its error).
    const std::string& SystemReason() const { return Reason; }

private:
    std::string Folder;
    std::string Reason, Failure;
    bool Mounted = false, Chmodded = false;
};

} // namespace lu::test
