#pragma once
// Durations as hours, minutes and seconds texts, version-number texts, English dates, range checks
// of device, channel and experiment numbers, tolerant float comparisons and NaN tests, the modulus and
// phase of a pair of values. Texts are Windows-1252, at most 255 characters, with the locale's decimal
// separator (DecimalSeparator()). Nothing here throws.
#include <cstdint>
#include <functional>
#include <string>

namespace lu::foundation {

// Splits seconds into whole hours, whole minutes and seconds, the seconds rounded to 0.001 s (mode 0
// or 2) or to 0.0002 s (any other mode). A rounding that reaches 60 seconds is not carried into the
// minutes (59.9996 s gives 0, 0 and 60), as the stored texts have it. Negative durations give
// negative parts. The undefined marker gives three undefined 32-bit parts and true; a duration too
// large for 32-bit hours, or not a number, gives 999999, 99 and 99.999 and false.
bool SecondsToHMS(double seconds, uint8_t roundingMode, float& hours, float& minutes, float& secs);

// "H:MM:SS.ssss" (1:02:05.5000); "pass" when any part is undefined. The overflow parts give
// "999999:99:99.9990", which no duration reads as.
std::string HMSToText(float hours, float minutes, float seconds);
// "H:MM" (1:05).
std::string HMToText(float hours, float minutes);
// "M:SS.ssss" with all minutes in front (125:07.2500).
std::string MSToText(float minutes, float seconds);

// Reads "h:m:s", "m:s" or "s" (":" and "/" are the same separator; blanks ignored); unreadable or
// empty parts give 0.
void TextToHMS(const std::string& text, float& hours, float& minutes, float& seconds);
// Reads "h:m" or "m"; unreadable or empty parts give 0.
void TextToHM(const std::string& text, float& hours, float& minutes);
// The parts of an "h:m:s" text: with one separator the hours are empty, without any the whole text
// is the seconds.
void SplitHMSText(const std::string& text, std::string& hours, std::string& minutes, std::string& seconds);
// The parts of an "h:m" text (":" only); without ":" the whole text is the minutes; anything after a
// second ":" is ignored.
void SplitHMText(const std::string& text, std::string& hours, std::string& minutes);

// Version number = 100 x major + minor: 556 <-> "5.56", 506 -> "5.06". StrToVersion drops every ".",
// "," and blank and reads the rest as a decimal integer ("5.6" gives 56); 0 for an empty text, a text
// that is not a number, or a number outside 0..65535.
std::string VersionToStr(uint16_t version);
uint16_t StrToVersion(const std::string& text);

// "January" ... "December" for 1..12, "XXXXX" otherwise.
std::string MonthName(uint8_t month);
// "March 5, 2014".
std::string DateToLongText(uint16_t year, uint8_t month, uint8_t day);

bool IsValidDeviceNumber(int number);      // 1..16
bool IsValidChannelNumber(uint8_t number); // 1..20
bool IsValidExpCode(uint8_t code);         // 0..134

// Runs a file dialog (given as the call that shows it and returns its result) with the open-dialog or
// save-dialog flag of the session state raised, so that timers stay quiet meanwhile.
bool ExecuteOpenDialog(const std::function<bool()>& runDialog);
bool ExecuteSaveDialog(const std::function<bool()>& runDialog);

// The program runs on no Windows NT 6 system here: always false.
bool IsWindowsNT6();

// False only for NaN patterns (exponent all ones, mantissa not zero); infinities give true.
bool IsSingleNotNaN(float value);
bool IsDoubleNotNaN(double value);

// |x - y| < |tol|.
bool SameSingleAbs(float x, float y, float tol);
// Equal, or within the relative tolerance min(|t|, 1) of the smaller magnitude (absolute when that
// magnitude is 0); inclusive.
bool SameSingleRel(float x, float y, float t);
// As SameSingleRel with strict comparisons.
bool SameDoubleRel(double x, double y, double t);
// Equal, or |x - y| < 0.001 x min(x, y); signed, so negative values compare only for equality.
bool SameSinglePerMil(float x, float y);

// modulus = sqrt(a² + b²), phase = atan2(-b, a) in degrees; for a = 0 the phase is -90 when b > 0 and
// +90 otherwise.
void ModulusAndPhase(double a, double b, double& modulus, double& phaseDeg);

} // namespace lu::foundation
