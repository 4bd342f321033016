/*
 * Splits durations into hours, minutes and seconds, and converts them to and from text.
 * SecondsToHMS produces the three floats that HMSToText prints; TextToHMS goes the other way,
 * removing blanks, splitting at the separators and reading each part as a number. An undefined
 * duration travels as undefined singles and is printed as "pass". The rest are independent helpers
 * for versions, dates, number ranges, NaN tests, tolerant comparisons and phase angles. Only the
 * two dialog functions touch shared state, raising a session flag while their dialog runs.
 */
#include "foundation/LuDurations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"

namespace lu::foundation {

namespace {

std::string TrimLeftBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The value with `decimals` decimals right-aligned in `width` characters, the blanks of the alignment
// turned into "0" when zeroFill is set.
std::string FormatAligned(double value, int width, int decimals, bool zeroFill) {
    std::string text = FormatFixed(value, decimals);
    // The width is a minimum and a longer text is not cut: 5.25 seconds become "05.2500", while
    // 123 minutes stay "123".
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), zeroFill ? '0' : ' ');
    return text;
}

// Minutes in two characters and seconds with four decimals and at least two integer digits.
std::string MinutesText(double minutes) {
    return FormatAligned(minutes, 2, 0, true);
}
std::string SecondsText(double seconds) {
    return FormatAligned(seconds, 7, 4, true);
}

} // namespace

// Returns false only on overflow; an undefined input counts as success and makes all three parts
// undefined. For example, 3725.5 gives 1 hour with 125.5 left, then 2 minutes with 5.5 left, and
// so 5.5 seconds.
bool SecondsToHMS(double seconds, uint8_t roundingMode, float& hours, float& minutes, float& secs) {
    if (IsDoubleUndefined(seconds)) {
        hours = minutes = secs = SingleUndefined();
        return true;
    }
    auto overflow = [&] {
        hours = 999999.0f;
        minutes = 99.0f;
        secs = 99.999f;
        return false;
    };
    const double h = std::trunc(seconds / 3600.0);
    // The negated test sends a NaN to the overflow branch too, and the bound keeps the cast to
    // float within range.
    if (!(std::fabs(h) <= 3.4e38)) return overflow();
    hours = static_cast<float>(h);
    // Subtracts the hours as stored, not h: above 16,777,216 a float cannot hold every whole
    // number, and the difference must carry into the minutes.
    double rest = seconds - static_cast<double>(hours) * 3600.0;
    minutes = static_cast<float>(std::trunc(rest / 60.0));
    rest -= static_cast<double>(minutes) * 60.0;
    const double step = (roundingMode == 0 || roundingMode == 2) ? 0.001 : 0.0002;
    // Rounds to a whole number of steps: with a step of 0.001, 59.9996 is about 59999.6 steps,
    // becomes 60000 and ends as 60 seconds.
    const double steps = std::nearbyint(static_cast<double>(static_cast<float>(rest)) / step);
    // A rounding up to 60 seconds stays in the seconds: the texts show "60.0000", which reads back as
    // the same duration.
    const double s = step * steps;
    if (!std::isfinite(s)) return overflow();
    secs = static_cast<float>(s);
    return true;
}

// One undefined part is enough to give "pass". Otherwise 1, 2 and 5.5 give "1:02:05.5000"; the
// hours' alignment blanks are trimmed off again.
std::string HMSToText(float hours, float minutes, float seconds) {
    if (IsSingleUndefined(hours) || IsSingleUndefined(minutes) || IsSingleUndefined(seconds)) return "pass";
    return CutToCapacity(TrimLeftBlanks(FormatAligned(hours, 4, 0, false) + ":" + MinutesText(minutes) + ":" +
                                        SecondsText(seconds)));
}

std::string HMToText(float hours, float minutes) {
    return CutToCapacity(TrimLeftBlanks(FormatFixed(hours, 0) + ":" + MinutesText(minutes)));
}

std::string MSToText(float minutes, float seconds) {
    return CutToCapacity(TrimLeftBlanks(FormatAligned(minutes, 8, 0, false) + ":" + SecondsText(seconds)));
}

// Missing parts are the larger units: "5" is seconds, "2:05" is minutes and seconds, and "1/2/5"
// fills all three. The outputs are cleared before the text is read, so none of them may be the
// string passed as text.
void SplitHMSText(const std::string& text, std::string& hours, std::string& minutes, std::string& seconds) {
    hours.clear();
    minutes.clear();
    seconds.clear();
    const size_t first = text.find_first_of(":/");
    if (first == std::string::npos) {
        seconds = text;
        return;
    }
    const size_t second = text.find_first_of(":/", first + 1);
    if (second == std::string::npos) {
        minutes = text.substr(0, first);
        seconds = text.substr(first + 1);
        return;
    }
    hours = text.substr(0, first);
    minutes = text.substr(first + 1, second - first - 1);
    // Takes everything after the second separator, including any further separators.
    seconds = text.substr(second + 1);
}

// Only a colon separates here, not a slash, and a lone number is minutes, where SplitHMSText takes
// it as seconds.
void SplitHMText(const std::string& text, std::string& hours, std::string& minutes) {
    hours.clear();
    minutes.clear();
    const size_t first = text.find(':');
    if (first == std::string::npos) {
        minutes = text;
        return;
    }
    hours = text.substr(0, first);
    const size_t next = text.find(':', first + 1);
    // Stops at a second colon, so "1:30:15" gives 1 and 30 and the last part is dropped.
    minutes = text.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
}

// Nothing is carried between the parts: "0:90:0" stays 90 minutes and does not become 1 hour 30.
void TextToHMS(const std::string& text, float& hours, float& minutes, float& seconds) {
    std::string h, m, s;
    SplitHMSText(RemoveBlanks(text), h, m, s);
    hours = static_cast<float>(StrToFloatOrZero(h));
    minutes = static_cast<float>(StrToFloatOrZero(m));
    seconds = static_cast<float>(StrToFloatOrZero(s));
}

void TextToHM(const std::string& text, float& hours, float& minutes) {
    std::string h, m;
    SplitHMText(RemoveBlanks(text), h, m);
    hours = static_cast<float>(StrToFloatOrZero(h));
    minutes = static_cast<float>(StrToFloatOrZero(m));
}

// The last two decimal digits are the part after the point: 1105 becomes "11.05".
std::string VersionToStr(uint16_t version) {
    return std::to_string(version / 100) + "." + IntToStrZeros(version % 100, 2);
}

// Separators are dropped, not interpreted, so the part after the point needs both digits: "11.05"
// reads as 1105, but "11.5" reads as 115. An unusable text gives 0, the same result as version 0.
uint16_t StrToVersion(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != '.' && c != ',' && c != ' ') digits += c;
    if (!IsIntegerText(digits)) return 0;
    // Longer digit runs than any version would overflow the reader: refuse them before reading.
    if (digits.size() > 9) return 0;
    const long value = std::stol(digits);
    // Nine digits fit a long but not always the 16-bit result: "70000" gives 0 rather than a
    // wrapped value.
    return (value >= 0 && value <= 65535) ? static_cast<uint16_t>(value) : 0;
}

std::string MonthName(uint8_t month) {
    static constexpr std::array<const char*, 12> kMonths{"January",   "February", "March",    "April",
                                                         "May",       "June",     "July",     "August",
                                                         "September", "October",  "November", "December"};
    return (month >= 1 && month <= 12) ? kMonths[month - 1] : "XXXXX";
}

std::string DateToLongText(uint16_t year, uint8_t month, uint8_t day) {
    return MonthName(month) + " " + std::to_string(day) + ", " + std::to_string(year);
}

bool IsValidDeviceNumber(int number) {
    return number >= 1 && number <= 16;
}
bool IsValidChannelNumber(uint8_t number) {
    return number >= 1 && number <= 20;
}
bool IsValidExpCode(uint8_t code) {
    return code <= 134;
}

namespace {
// Raises a session flag for the time of a dialog; cleared also when the dialog fails.
bool RunWithFlag(bool& flag, const std::function<bool()>& runDialog) {
    // The destructor lowers the flag on return and on an exception alike. It sets false rather
    // than the earlier value, so a nested run on the same flag would clear it for the outer one.
    struct TLower {
        bool& Flag;
        ~TLower() { Flag = false; }
    } lower{flag};
    flag = true;
    // An empty function gives false, just like a dialog that returns false.
    return runDialog ? runDialog() : false;
}
} // namespace

bool ExecuteOpenDialog(const std::function<bool()>& runDialog) {
    return RunWithFlag(SessionState().FileOpenDialogRunning, runDialog);
}

bool ExecuteSaveDialog(const std::function<bool()>& runDialog) {
    return RunWithFlag(SessionState().FileSaveDialogRunning, runDialog);
}

bool IsWindowsNT6() {
    return false;
}

// Tests the bits: a NaN has all exponent bits set and a nonzero fraction. Infinities have a zero
// fraction and so pass as not NaN.
bool IsSingleNotNaN(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return !((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0);
}

bool IsDoubleNotNaN(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return !((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0x000FFFFFFFFFFFFFull) != 0);
}

// The comparison is strict, so a tolerance of 0 rejects even equal values.
bool SameSingleAbs(float x, float y, float tol) {
    return std::fabs(static_cast<double>(x) - y) < std::fabs(static_cast<double>(tol));
}

namespace {
// The magnitude the relative tolerance applies to: the smaller one, unless x is 0.
double RelativeBase(double x, double y) {
    // Argument order matters at zero: x = 0 gives |y|, while y = 0 gives 0, which makes the
    // callers use the tolerance as an absolute one.
    return (std::fabs(x) > std::fabs(y) || x == 0) ? std::fabs(y) : std::fabs(x);
}
} // namespace

// The limit itself counts as equal: 100 and 125 with t = 0.25 differ by 25, exactly 100 * 0.25,
// and match. The tolerance's sign is ignored and its size is capped at 1.
bool SameSingleRel(float x, float y, float t) {
    if (x == y) return true;
    const double tol = std::min(std::fabs(static_cast<double>(t)), 1.0);
    const double m = RelativeBase(x, y);
    const double diff = std::fabs(static_cast<double>(x) - y);
    return m > 0 ? diff <= m * tol : diff <= tol;
}

bool SameDoubleRel(double x, double y, double t) {
    // Needed because the tests below are strict: equal values would fail with a tolerance of 0,
    // and equal infinities would subtract to NaN. Unlike in SameSingleRel, 100 and 125 with t =
    // 0.25 do not match here.
    if (x == y) return true;
    const double tol = std::min(std::fabs(t), 1.0);
    const double m = RelativeBase(x, y);
    const double diff = std::fabs(x - y);
    return m > 0 ? diff < m * tol : diff < tol;
}

bool SameSinglePerMil(float x, float y) {
    if (x == y) return true;
    return std::fabs(static_cast<double>(x) - y) < 0.001 * std::min<double>(x, y);
}

// The phase takes b with its sign reversed, as for the complex number a - jb: a = 1 and b = 1 give
// a modulus of about 1.414 and a phase of -45 degrees.
void ModulusAndPhase(double a, double b, double& modulus, double& phaseDeg) {
    modulus = std::sqrt(a * a + b * b);
    if (a == 0)
        phaseDeg = b > 0 ? -90.0 : 90.0;
    else
        phaseDeg = std::atan2(-b, a) * 180.0 / std::numbers::pi;
}

} // namespace lu::foundation
