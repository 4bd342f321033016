#pragma once
// Small helpers over the plain file routines of the data-file unit (handles, opens with retry,
// closing that never throws: datafiles/io/XLQfileIO.h).
#include <cstdint>
#include <string>

#include "datafiles/io/XLQfileIO.h"

namespace lu::datafiles {

// Reads exactly `count` bytes; false on a short read or an error.
bool ReadExact(int handle, void* buffer, size_t count);
// Current position of a handle, -1 on failure.
int64_t FilePos(int handle);
bool DataFileExists(const std::string& fileName);

// The writer's lock on a data file: an exclusive advisory lock held while the object lives, taken
// with retries for up to one second. Writers take it around every change of a file, so two writers
// never interleave; readers take no lock and are never blocked. Held() is false when another writer
// kept the file for the whole second or the file cannot be opened.
class TWriterLock {
public:
    explicit TWriterLock(const std::string& fileName);
    ~TWriterLock();
    TWriterLock(const TWriterLock&) = delete;
    TWriterLock& operator=(const TWriterLock&) = delete;
    bool Held() const { return Fd >= 0; }

private:
    int Fd = -1;
};
// The name without its folder.
std::string ExtractFileName(const std::string& fileName);

} // namespace lu::datafiles
