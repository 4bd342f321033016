#pragma once
// File helpers of the settings-text unit that other subsystems share. Paths are "/"-separated;
// texts are Windows-1252 bytes.
#include <cstdint>
#include <string>

namespace lu::fileio {

// Copies the whole content of `source` into `dest` (created, or replaced when it exists). The copy is
// written beside `dest` and then put in its place, so `dest` is either the old file or the whole copy.
// False when the source is missing or the copy cannot be written (its folder missing included). Never
// throws.
bool CopyFileContents(const std::string& dest, const std::string& source);

// The folder of `fileName`, then its name without one leading "~", with "_" and `number` written with
// at least two digits put before the extension (the extension is taken from the file-name part only,
// so a dotted folder name is never cut): "/d/~log.txt", 3 -> "/d/log_03.txt". Cut to 255 bytes.
std::string MakeNumberedFileName(const std::string& fileName, uint8_t number);

} // namespace lu::fileio
