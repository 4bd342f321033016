#pragma once
// What every fuzz target shares: a private scratch program folder (the program and user folders point
// into it, so no reader touches the developer's files), message boxes answered with their neutral
// button, the tables the readers need, the converters of older parameter layouts bound as the program
// binds them, and the input written to a file, since the readers read files by name.
//
// What a reader tells of its input must be readable whatever the input: every box it shows and every
// line it writes to the application log is checked (platform::UnreadablePart: printable characters, lines
// apart at CR LF, not too long nor too many of them), and an unreadable one stops the target as a crash
// would, naming the text. The scratch folder's name holds control characters, so that a message quoting a
// file's path as it stands is caught too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datafiles/SettingsModule.h"

namespace lu::fuzz {

// Once per process; cheap afterwards.
void Prepare();

// A log line may be longer than a box's (platform::UnreadablePart): an exception's line quotes its failure
// and its arguments, 255 characters each.
inline constexpr size_t kReadableLogLineChars = 600;

// One input's run: prepares (Prepare) and starts the application log afresh when made; when it goes,
// stops the target on a log line of the run that is not readable. Made first in every target.
class TInputRun {
public:
    TInputRun();
    ~TInputRun();
    TInputRun(const TInputRun&) = delete;
    TInputRun& operator=(const TInputRun&) = delete;
};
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
