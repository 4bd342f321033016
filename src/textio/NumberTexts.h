#pragma once
// Quick texts of numbers for the text exports: the bytes FormatFixed and FormatGeneral
// (foundation/LuFormat.h) give, with the separator given, written in place. Values whose rounding is too
// close to call with machine arithmetic (exact halves) go to the exact printer.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lu::textio {

// The longest number text, with room to spare (a double in fixed notation with the most decimals).
inline constexpr size_t kMaxNumberChars = 400;
// What a writer may touch beyond the text it writes (it moves digits in blocks of 16 bytes).
inline constexpr size_t kNumberSlackChars = 16;

// Writes `value` at p as FormatGeneral (general: `digits` significant digits, 1 to 17) or FormatFixed
// (`digits` decimals) would, "NAN", "INF" or "-INF" for values that are not finite; a negative zero is
// written as zero. Returns the end of the text. p needs kMaxNumberChars + kNumberSlackChars bytes of room.
char* WriteNumberText(char* p, double value, bool general, int digits, char separator);

// The texts of a column of values, worked out together (a column of a block of points at a time goes much
// quicker than value by value). Each text sits at the start of its own slot of Stride bytes; Lengths[k] is
// the length of the k-th text, 0 where the column writer leaves the value to WriteNumberText (values that
// are not finite, the undefined value, values too close to a half of their last digit). The buffer has
// kColumnSlack bytes past the last slot, so that any slot may be moved as kColumnSlack bytes.
inline constexpr size_t kColumnSlack = 32;
struct TColumnTexts {
    size_t Stride = 0;
    std::vector<char> Slots;
    std::vector<uint8_t> Lengths;
    const char* Slot(size_t k) const { return Slots.data() + k * Stride; }
};

// Which vector instructions a column writer may use: the widest the processor has (AVX-512 where it has
// them), or only those every processor of its kind has. Both give the same texts.
enum class EVectorWidth { Widest, Baseline };

// The texts of `count` singles, read as stored (four bytes, little-endian) from `first` on, `stride` bytes
// apart, as WriteNumberText writes a single in the general form with nine digits.
void SingleColumnTexts(const uint8_t* first, size_t stride, size_t count, char separator, TColumnTexts& texts,
                       EVectorWidth width = EVectorWidth::Widest);
// The texts of `count` values as WriteNumberText writes them in fixed notation with `decimals` (0 to 15)
// decimals; only up to nine decimals are worked out here, values with more are all left to it.
void FixedColumnTexts(const double* values, size_t count, int decimals, char separator, TColumnTexts& texts,
                      EVectorWidth width = EVectorWidth::Widest);

} // namespace lu::textio
