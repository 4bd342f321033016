#pragma once
// Quick texts of numbers for the text exports: the bytes FormatFixed and FormatGeneral
// (foundation/LuFormat.h) give, with the separator given, written in place. Values whose rounding is too
// close to call with machine arithmetic (exact halves) go to the exact printer.
#include <cstddef>
#include <cstdint>

namespace lu::textio {

// The longest number text, with room to spare (a double in fixed notation with the most decimals).
inline constexpr size_t kMaxNumberChars = 400;
// What a writer may touch beyond the text it writes (it moves digits in blocks of 16 bytes).
inline constexpr size_t kNumberSlackChars = 16;

// Writes `value` at p as FormatGeneral (general: `digits` significant digits, 1 to 17) or FormatFixed
// (`digits` decimals) would, "NAN", "INF" or "-INF" for values that are not finite; a negative zero is
// written as zero. Returns the end of the text. p needs kMaxNumberChars + kNumberSlackChars bytes of room.
char* WriteNumberText(char* p, double value, bool general, int digits, char separator);

// The nine significant digits of a single in the general form, worked out ahead of their writing (a column
// of values at a time goes quicker than value by value).
struct TNineDigits {
    uint64_t Rest = 0;   // the eight digits after the first, as characters, the first of them lowest
    char First = 0;      // the first digit
    uint8_t Last = 0;    // how many of the eight remain without trailing zeros
    int8_t Exponent = 0; // decimal exponent of the first digit
    bool Negative = false;
    bool Known = false; // false: not finite, or too close to a half of the last digit for these digits
};
// The digits of a single given by its bits; a zero of either sign is "0".
TNineDigits SingleNineDigits(uint32_t bits);
// Writes known digits as WriteNumberText writes the single in the general form with nine digits.
char* WriteNineDigits(char* p, const TNineDigits& digits, char separator);

// A value in fixed notation worked out ahead of its writing: the value times 10^decimals, rounded.
struct TFixedDigits {
    uint64_t Scaled = 0;
    bool Negative = false;
    bool Known = false; // false: not finite, too large, more than nine decimals or too close to a half
};
TFixedDigits FixedDigits(double value, int decimals);
// Writes known digits as WriteNumberText writes the value in fixed notation with those decimals.
char* WriteFixedDigits(char* p, const TFixedDigits& digits, int decimals, char separator);

} // namespace lu::textio
