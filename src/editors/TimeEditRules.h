#pragma once
// The rules of the duration control (TTimeEditCombo): its unit list and the "hms" text.
//
// A technique stores a duration as two parameters, the number shown and the index of the unit it is
// shown in; the control never converts between units. In "hms" the number is a count of seconds.
//
//   index  list text   editor             digits  precision
//   0      "days"      numeric, integer   -       -
//   1      "hrs"       numeric, real      2       0.01
//   2      "min"       numeric, real      2       0.01
//   3      "sec"       numeric, real      6       1e-6
//   4      "ms"        numeric, real      3       0.001
//   5      "\xB5s"/"us" numeric, integer   -       -
//   6      "hms"       masked text "hh:mm:ss"
//
// Texts are Windows-1252. Nothing here shows anything; the "hms" reader raises EResult for a text it
// cannot read (the calling form's guard logs it).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lu::editors {

inline constexpr int32_t kTimeUnitDays = 0;
inline constexpr int32_t kTimeUnitSec = 3;
inline constexpr int32_t kTimeUnitMicro = 5;
inline constexpr int32_t kTimeUnitHms = 6;
inline constexpr int32_t kTimeUnitCount = 7;

struct TTimeUnitDef {
    int32_t Index;
    bool Real;        // numeric editor in real mode
    uint8_t Digits;   // decimals shown (real mode)
    double Precision; // rounding step (real mode)
};

// The definition of a unit index; nullptr outside 0..6.
const TTimeUnitDef* TimeUnitDef(int32_t index);
// The list text of a unit index; "" outside 0..6. Index 5 is "us" when asciiMicro, else "\xB5s".
std::string TimeUnitListText(int32_t index, bool asciiMicro);
// The list in its display order: micro, "ms", "sec", "min", "hrs", "hms", "days".
std::vector<std::string> TimeUnitListTexts(bool asciiMicro);
// The unit index of a list text; "\xB5s" and "us" both give 5; any other text -1.
int32_t TimeUnitFromText(const std::string& text);

// Seconds as "hh:mm:ss" (fractions dropped; hours above 99 take more digits: 360000 -> "100:00:00").
// A value that is not finite or is negative gives "00:00:00"; hours are capped at 999999.
std::string SecondsToHmsText(double seconds);
// Reads an "h:m:s" text by splitting it on ":" (never by fixed positions, so that every text
// SecondsToHmsText writes reads back as its value). Blanks and the mask's "_" count as zeros.
// nullopt when the text does not hold three fields of digits.
std::optional<double> HmsTextToSeconds(const std::string& text);
// The same, raising EResult("invalid duration text \"<text>\"") when it cannot read the text.
double HmsTextToSecondsOrRaise(const std::string& text);
// The number of hour digits the masked edit needs to show the text of these seconds (at least 2).
int32_t HmsHourDigits(double seconds);

} // namespace lu::editors
