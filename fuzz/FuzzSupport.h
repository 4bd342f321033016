#pragma once
// What every fuzz target shares: a private scratch program folder (the program and user folders point
// into it, so no reader touches the developer's files), silent message boxes, the tables the readers
// need, and the input written to a file, since the readers read files by name.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lu::fuzz {

// Once per process; cheap afterwards.
void Prepare();
// The scratch folder, with a trailing "/".
const std::string& ScratchFolder();
// Writes the input into the scratch folder under `name` and gives its path.
std::string WriteInput(const uint8_t* data, size_t size, const std::string& name);

} // namespace lu::fuzz
