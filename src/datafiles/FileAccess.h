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
// The name without its folder.
std::string ExtractFileName(const std::string& fileName);

} // namespace lu::datafiles
