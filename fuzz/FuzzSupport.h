#pragma once
// What every fuzz target shares: a private scratch program folder (the program and user folders point
// into it, so no reader touches the developer's files), silent message boxes, the tables the readers
// need, the converters of older parameter layouts bound as the program binds them, and the input
// written to a file, since the readers read files by name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datafiles/SettingsModule.h"

namespace lu::fuzz {

// Once per process; cheap afterwards.
void Prepare();
// The scratch folder, with a trailing "/".
const std::string& ScratchFolder();
// Writes the input into the scratch folder under `name` (folders included) and gives its path.
std::string WriteInput(const uint8_t* data, size_t size, const std::string& name);
// Writes a raw data file as a run records it: ids 1, 4, 6, 8 with a settings module (exp code 55, one
// custom unit, or the given settings) and five points, its folder made when missing. False, with the
// reason on standard error, when it cannot.
bool WriteSampleDataFile(const std::string& path);
bool WriteSampleDataFile(const std::string& path, datafiles::TFileSettings& settings);

} // namespace lu::fuzz
