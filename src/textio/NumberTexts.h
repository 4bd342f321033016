#pragma once
// Quick texts of numbers for the text exports: the bytes FormatFixed and FormatGeneral
// (foundation/LuFormat.h) give, with the separator given, written in place. Values whose rounding is too
// close to call with machine arithmetic (exact halves) go to the exact printer.
#include <cstddef>

namespace lu::textio {

// The longest number text, with room to spare (a double in fixed notation with the most decimals).
inline constexpr size_t kMaxNumberChars = 400;
// What a writer may touch beyond the text it writes (it moves digits in blocks of 16 bytes).
inline constexpr size_t kNumberSlackChars = 16;

// Writes `value` at p as FormatGeneral (general: `digits` significant digits, 1 to 17) or FormatFixed
// (`digits` decimals) would, "NAN", "INF" or "-INF" for values that are not finite; a negative zero is
// written as zero. Returns the end of the text. p needs kMaxNumberChars + kNumberSlackChars bytes of room.
char* WriteNumberText(char* p, double value, bool general, int digits, char separator);

} // namespace lu::textio
