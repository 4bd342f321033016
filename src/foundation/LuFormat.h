#pragma once
// Number, text and duration formatting on short texts (std::string of Windows-1252 bytes, at most
// 255 characters unless a capacity says otherwise). No routine here throws: every failure has the
// defined result given beside it. Routines that change a text in place take its capacity and cut the
// result to it; routines that return a text cut it to 255 characters.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lu::foundation {

inline constexpr size_t kShortStringCapacity = 255;
inline constexpr char kMicroSign = '\xB5';  // "µ" in Windows-1252
inline constexpr char kSquareSign = '\xB2'; // "²" in Windows-1252

// The text cut to a capacity (short texts: 255 characters).
inline std::string CutToCapacity(std::string text, size_t capacity = kShortStringCapacity) {
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

// ---- Locale settings -------------------------------------------------------------------------------
// The separators and date/time layouts that number and date texts are written and read with. They are
// injected (tests pin them); start-up takes them from the user's locale.
struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ' ';
    char DateSeparator = '/';                   // what "/" in a date-time format stands for
    char TimeSeparator = ':';                   // what ":" in a date-time format stands for
    std::string ShortDateFormat = "dd/mm/yyyy"; // date-time format codes, see SafeFormatDateTime
    std::string LongTimeFormat = "hh:nn:ss";
};

TFormatSettings FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
char DecimalSeparator();
void SetDecimalSeparator(char separator);
char ThousandSeparator();
void SetThousandSeparator(char separator);

// The settings of the user's locale (decimal and thousands separators, date order and separator);
// the defaults above for whatever the locale does not give or gives as more than one byte. A
// thousands separator that is "." or "," is replaced by a blank, so that grouped texts stay readable
// by the readers that accept either as the decimal mark.
TFormatSettings UserLocaleFormatSettings();

// Set once at start-up: unit texts use "u" for the micro sign and "2" for the square sign.
extern std::atomic<bool> AsciiMicro;

// True when the user's language (LC_ALL, LC_MESSAGES or LANG) is Chinese, Japanese or Korean.
bool IsFarEastLanguage();
// True for a locale name starting with "zh", "ja" or "ko" (case ignored).
bool IsFarEastLocaleName(const std::string& localeName);

// Start-up: AsciiMicro := IsFarEastLanguage(); the format settings := UserLocaleFormatSettings().
// Re-runnable.
void InitialiseFormatting();

// ---- Text helpers ----------------------------------------------------------------------------------
// Makes the text end with a NUL counted in its length (an empty text becomes one NUL; at the capacity
// the last character is replaced by NUL). Returns the address of its first character.
char* ShortStrToPChar(std::string& text, size_t capacity = kShortStringCapacity);

// Appends the path separator "/" when the path is not empty, shorter than its capacity and does not
// already end with "/" or "\".
void AddBackslash(std::string& path, size_t capacity = kShortStringCapacity);

// Splits off the first line (up to the first CR; one LF after it is dropped too): a text that begins
// with CR gives an empty line. A text without CR is the line whole and the text becomes empty.
void ExtractLine(std::string& text, std::string& line, size_t textCapacity = kShortStringCapacity,
                 size_t lineCapacity = kShortStringCapacity);

// Splits off the part before the first occurrence of the separator; the text keeps what follows it.
// Without a usable separator the token is the whole text and the text becomes empty.
void ExtractToken(std::string& text, std::string& token, const std::string& separator,
                  size_t textCapacity = kShortStringCapacity, size_t tokenCapacity = kShortStringCapacity);

// Inserts the suffix between the base name and the extension of the file name part ("run.txt" with
// "_LOOP" gives "run_LOOP.txt"); with onlyIfMissing, a base name that already ends with the suffix is
// left alone. Always true.
bool AddFileNameSuffix(std::string& fileName, const std::string& suffix, bool onlyIfMissing,
                       size_t capacity = kShortStringCapacity);
// Removes the suffix from the end of the base name: true when it was there (or is empty).
bool RemoveFileNameSuffix(std::string& fileName, const std::string& suffix,
                          size_t capacity = kShortStringCapacity);

// The file name without its extension. Only the name part after the last "/" or "\" is looked at,
// so a folder with a point in its name is kept whole.
std::string RemoveExtension(const std::string& fileName);

// The text without every trailing occurrence of c.
std::string TrimRightChar(const std::string& text, char c);
// The text with every occurrence of c1 or c2 left out.
std::string RemoveTwoChars(const std::string& text, char c1, char c2);
// The text with every blank left out.
std::string RemoveBlanks(const std::string& text);
// Equal texts, ignoring the case of the letters A to Z only (other bytes compare exactly), as the
// system's own text comparison of names, keys and list entries.
bool SameText(const std::string& a, const std::string& b);
// Longer than maxLength (and maxLength above 3): the first and last maxLength/2 - 1 characters around
// "..."; otherwise the text unchanged.
std::string AbbreviateMiddle(const std::string& text, int maxLength);

// "²" -> "2" and "µ" -> "u".
void UnitCharsToAscii(std::string& text);
// The reverse for unit texts: "um2" -> "µm²", "m2" -> "m²", "u" before A C F H J O V W g s -> "µ".
void AsciiToUnitChars(std::string& text);

// ---- Number texts ----------------------------------------------------------------------------------
bool IsDigitChar(char c);
// True when the text may be read as a float with the locale's decimal separator: digits, at most two
// "+" and two "-", one "e"/"E" and one separator; a single character may not be a sign.
bool IsFloatText(const std::string& text);
// True for digits with an optional leading sign (not the sign alone).
bool IsIntegerText(const std::string& text);
// Blanks removed; 0 for an empty, malformed or out-of-range text.
int32_t StrToIntOrZero(const std::string& text);
// Blanks removed; 0 for an empty or malformed text or one that does not fit a double; read with the
// locale's decimal separator.
double StrToFloatOrZero(const std::string& text);
// Strict reader: optional sign, digits with at most one decimal separator (at least one digit), an
// optional exponent. False (value untouched) for anything else or a value out of range.
bool TryStrToFloat(const std::string& text, char decimalSeparator, double& value);

// The decimal text of the value with "0" put in front (after a sign) up to the width: 5 at 2 gives "05".
std::string IntToStrZeros(int32_t value, int width);

// The value with a fixed count of decimals (at least 0) and the locale's decimal separator; "NAN",
// "INF" or "-INF" for a value that is not finite. Not cut.
std::string FormatFixed(double value, int decimals);
// The same with the decimal separator given (texts whose readers expect a separator of their own).
std::string FormatFixed(double value, int decimals, char separator);
// The value with at most `precision` significant digits in the general form of printf's "%.*g" ("0.25",
// "1.5e-07"), the decimal separator given; "NAN", "INF" or "-INF" for a value that is not finite.
std::string FormatGeneral(double value, int precision, char separator);

// printf's formatting into a string as long as the text it makes: a message built from names and values
// is never cut to the size of a buffer. The compiler checks the arguments against the format.
std::string FormatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Removes trailing zeros of a decimal fraction, then a bare trailing "." or "," ("1.500" -> "1.5",
// "2.000" -> "2", "100" stays). Never removes the first character; a text without "." or "," is left
// alone, and an exponent ("1.50e3") keeps its digits: only the mantissa is trimmed.
void TrimTrailingZeros(std::string& text, size_t capacity = kShortStringCapacity);

// Groups the digits of a number text by threes with blanks: "1234567.891234" -> "1 234 567.891 234".
// A text with other characters than digits, signs, blanks, ".", "," and one exponent letter is
// returned unchanged.
std::string InsertDigitSeparators(const std::string& text);

// The shorter of an engineering form ("12.35e3") and a fixed form with significantDigits significant
// digits after the point (the fixed form keeps every integer digit); the fixed form on equal length.
// significantDigits below 1 counts as 1. A value that is not finite is written as FormatFixed(x, 3).
std::string FormatSignificant(double value, int16_t significantDigits, bool grouping);

// The value with `decimals` decimals, a blank, a prefix and the unit, the prefix stepped down
// ("m", micro, "n", "p"; with an empty unit "e-3", "e-6" ...) until the text is within 1 % of the
// value: 0.0123 "A" -> "12.300 mA". Never steps to a larger prefix; 0 drops the prefix.
std::string FormatValueUnit(uint16_t decimals, const std::string& prefix, const std::string& unit,
                            double value);

// A duration in its largest non-zero unit: "1h02mn", "1mn05s", "7 s", "250 ms", "25 µs"; "0 s" for
// zero, negative and non-finite durations.
std::string FormatDuration(double seconds);

// ---- Dates and times -------------------------------------------------------------------------------
// Date-time: days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

// The local date and time now.
TDateTime NowDateTime();
// Builds a date-time; false (value untouched) for an invalid date or time.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& value);

// Reads a date in the order of the short date format with the date separator; two numbers mean day
// and month of this year, two-digit years lie within 50 years before or after this year.
// 1 January 2004 when the text cannot be read.
TDateTime SafeStrToDate(const std::string& text);
// The short date format; "01/01/04" for a date-time outside years 1 to 9999 or not finite.
std::string SafeDateToStr(TDateTime value);
// Reads "h:n[:s[.z]]" with the time separator and an optional "AM"/"PM"; 0 when it cannot be read.
TDateTime SafeStrToTime(const std::string& text);
// The long time format; "00:00:00" for a date-time that cannot be formatted.
std::string SafeTimeToStr(TDateTime value);
// Formats with the date-time format codes: d dd ddd dddd ddddd (short date) dddddd (long date),
// m mm mmm mmmm (minutes right after h/hh), yy yyyy, h hh, n nn, s ss, z zzz, t (short time),
// tt (long time), c (short date, and long time when not midnight), am/pm a/p ampm (12-hour clock),
// "/" the date separator, ":" the time separator, text in double or single quotes as it stands; any
// other character as it stands. Codes are case-insensitive. For a date-time that cannot be formatted:
// the format with every character other than "/", "." and blank replaced by "#".
std::string SafeFormatDateTime(const std::string& format, TDateTime value);
// The platform's default date-time text: short date, a blank and the long time (the time always shown).
std::string DefaultDateTimeText(TDateTime value);

// ---- Undefined floats ------------------------------------------------------------------------------
// The undefined value has all bits set; it is recognised by its bit pattern only.
void SetDoubleUndefined(double& value);
bool IsDoubleUndefined(double value);
double DoubleUndefined();
// True when the two differ in any bit: two undefined values are equal, 0 and -0 differ.
bool DoublesDiffer(double a, double b);
void SetSingleUndefined(float& value);
bool IsSingleUndefined(float value);
float SingleUndefined();

} // namespace lu::foundation
