#pragma once
// The exports for other programs and the merged text: the DigiElch voltammogram of a cyclic
// voltammetry, and up to 16 data files merged into one tab-separated text on a common abscissa.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/LoopIndexes.h"

namespace lu::textio {

// "source program: DigiElch for Windows" ..., then one "E , I" line a selected point (I in A, its sign
// changed). Numbers always with a point, whatever the program's separator. False for a file that is
// not a cyclic voltammetry or cannot be read, a target that is the data file itself (under any name that
// reaches it) or cannot be made, no selected point, or a
// value or a line that cannot be read or written. The text takes the target's place only once whole: on
// failure an earlier target stays as it was.
bool ExportDigiElchFile(const std::string& targetName, const std::string& dataFileName,
                        const datafiles::TLoopCycleSelection* selection, uint8_t digits);

// The files merged into the target: a header naming them, the titles (each numbered by its file), then
// rows merged on the frequency (every file has it) or the time. Every refusal is a message box with the
// caption given; false then, and an earlier target stays as it was (the text takes its place only once
// whole). A target that is one of the files (under any name that reaches it) is refused: "Cannot export
// into <target> : it is one of the exported files !".
bool ExportMergedText(const std::vector<std::string>& files, const std::string& targetName, uint8_t digits,
                      const std::string& caption);

} // namespace lu::textio
