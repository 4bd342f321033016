#pragma once
// Small file facilities: whole-file reads, atomic replacement, unique temporary names, size.
#include <cstdint>
#include <optional>
#include <string>

namespace lu::platform {

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file with `contents`: written to a temporary file in the same folder, flushed, then
// renamed over the target, so a crash leaves either the old or the new file. False on failure (the
// old file is then untouched).
bool ReplaceFileAtomically(const std::string& path, const std::string& contents);

// Creates a new empty file with a unique name "<prefix>XXXXXX.tmp" in the folder and returns its
// path; empty on failure.
std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix);

// Size in bytes of a regular file, or -1 when it does not exist.
int64_t FileSize(const std::string& path);

bool DeleteFile(const std::string& path);

} // namespace lu::platform
