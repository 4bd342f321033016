#pragma once
// File helpers of the settings-text unit that other subsystems share. Paths are "/"-separated;
// texts are Windows-1252 bytes.
#include <cstdint>
#include <string>

namespace lu::fileio {

// Copies the whole content of `source` into `dest` (created, or emptied when it exists) in blocks of
// 1024 bytes. True when the last block was written whole; false when the source is missing, a file
// cannot be opened or a write falls short. Both files are closed in every case. Never throws.
bool CopyFileContents(const std::string& dest, const std::string& source);

// The folder of `fileName`, then its name without one leading "~", with "_" and `number` written with
// at least two digits put before the extension (the extension is taken from the file-name part only,
// so a dotted folder name is never cut): "/d/~log.txt", 3 -> "/d/log_03.txt". Cut to 255 bytes.
std::string MakeNumberedFileName(const std::string& fileName, uint8_t number);

} // namespace lu::fileio
