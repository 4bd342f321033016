#include "foundation/LuFormat.h"
#include "platform/LocalTime.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

namespace lu::foundation {

// While set, FormatValueUnit and FormatDuration write the letter "u" where they would otherwise
// write the one-byte micro sign. InitialiseFormatting sets it for Far East locales.
std::atomic<bool> AsciiMicro{false};

namespace {

// The format settings: the separators are read without the lock, the date and time parts under it.
struct {
    std::atomic<char> DecimalSeparator{'.'};
    std::atomic<char> ThousandSeparator{' '};
    std::mutex Lock;
    // SetFormatSettings also leaves separators in here, but they go stale as soon as
    // SetDecimalSeparator or SetThousandSeparator runs, so read them from the atomics.
    TFormatSettings Settings; // the date and time parts; the separators live in the atomics above
} gFormat;

// The characters UserLocaleFormatSettings accepts as a date separator; with anything else, such as
// a letter, the default stays.
bool IsBlankOrPunct(char c) {
    return c == ' ' || c == '/' || c == '.' || c == '-';
}

// Folder + Base + Ext gives the original name back, which the suffix routines rely on when they
// put a name together again.
struct TFileNameParts {
    std::string Folder; // with its final separator
    std::string Base;
    std::string Ext; // from the last point of the name part, point included
};

// The point is searched in the name part alone, so a point in a folder is not taken for an
// extension: "a.b/run.tar.gz" gives "a.b/", "run.tar" and ".gz", and "a.b/run" has an empty Ext.
// Both "/" and "\" count as separators.
TFileNameParts SplitFileName(const std::string& fileName) {
    TFileNameParts parts;
    const size_t slash = fileName.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.Folder = fileName.substr(0, nameStart);
    const std::string name = fileName.substr(nameStart);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        parts.Base = name;
    } else {
        parts.Base = name.substr(0, dot);
        parts.Ext = name.substr(dot);
    }
    return parts;
}

// The size test comes first because the subtraction is unsigned and would wrap for a tail longer
// than the text. Case counts.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The value written with '.' as decimal mark, `decimals` decimals; empty for a value that is not finite.
std::string FixedWithPoint(double value, int decimals) {
    if (!std::isfinite(value)) return std::string();
    if (value == 0) value = 0; // no "-0.000" for a negative zero
    decimals = std::max(decimals, 0);
    // The largest double has 309 digits before the point, so 400 characters beyond the decimals
    // leave room for the sign, the digits and the point.
    std::vector<char> buffer(static_cast<size_t>(decimals) + 400);
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return std::string();
    return std::string(buffer.data(), r.ptr);
}

// NaN has to be tested first: it compares false with 0 and would otherwise come out as "INF".
std::string NonFiniteText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Expects a text made with "." as its decimal mark, as std::to_chars writes whatever the locale.
std::string WithSeparator(std::string text, char separator) {
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

// Unit-prefix ladders of FormatValueUnit, largest first.
constexpr std::string_view kUnitLadder[] = {"G", "M", "k", "", "m", "\xB5", "n", "p"};
// Used when there is no unit: the power of ten stands where the prefix would. It steps by 1000
// like kUnitLadder, so FormatValueUnit can walk either one with the same loop.
constexpr std::string_view kExponentLadder[] = {"e6", "e3", "", "e-3", "e-6", "e-9", "e-12"};
// Index of the micro sign in kUnitLadder; it has to move with that entry if the ladder changes.
constexpr int kMicroRung = 5;

} // namespace

// ---- Locale settings -------------------------------------------------------------------------------

TFormatSettings FormatSettings() {
    TFormatSettings s;
    {
        std::lock_guard lock(gFormat.Lock);
        s = gFormat.Settings;
    }
    // The atomics overwrite the separators copied from Settings, since the single setters change
    // the atomics alone.
    s.DecimalSeparator = gFormat.DecimalSeparator.load();
    s.ThousandSeparator = gFormat.ThousandSeparator.load();
    return s;
}

// The lock covers the struct, whose text members cannot be replaced in one step; the separators
// are single characters and go to the atomics, where number formatting reads them without waiting.
void SetFormatSettings(const TFormatSettings& settings) {
    {
        std::lock_guard lock(gFormat.Lock);
        gFormat.Settings = settings;
    }
    gFormat.DecimalSeparator.store(settings.DecimalSeparator);
    gFormat.ThousandSeparator.store(settings.ThousandSeparator);
}

char DecimalSeparator() {
    return gFormat.DecimalSeparator.load();
}
void SetDecimalSeparator(char separator) {
    gFormat.DecimalSeparator.store(separator);
}
char ThousandSeparator() {
    return gFormat.ThousandSeparator.load();
}
void SetThousandSeparator(char separator) {
    gFormat.ThousandSeparator.store(separator);
}

TFormatSettings UserLocaleFormatSettings() {
    TFormatSettings s;
    try {
        // The empty name asks for the locale of the user's environment. The constructor throws
        // when that locale is not installed, and the catch below then returns what s holds so far.
        const std::locale locale("");
        const auto& numbers = std::use_facet<std::numpunct<char>>(locale);
        const char point = numbers.decimal_point();
        // The decimal separator is settled before the thousand separator because the latter is
        // checked against it.
        if (point == '.' || point == ',') s.DecimalSeparator = point;
        const char thousands = numbers.thousands_sep();
        // Point and comma are refused because they could be read as a decimal mark, and digits
        // because they would merge with the number. The range test drops control characters, the
        // blank and bytes outside ASCII, such as one byte of a longer character.
        if (thousands > ' ' && thousands < 127 && thousands != '.' && thousands != ',' &&
            !IsDigitChar(thousands) && thousands != s.DecimalSeparator)
            s.ThousandSeparator = thousands;
        const auto& times = std::use_facet<std::time_get<char>>(locale);
        // The facet tells the order of the parts, not their separator. The "/" in these formats is
        // a placeholder that FormatInto replaces with DateSeparator, which is found out below.
        switch (times.date_order()) {
        case std::time_base::dmy:
            s.ShortDateFormat = "dd/mm/yyyy";
            break;
        case std::time_base::mdy:
            s.ShortDateFormat = "mm/dd/yyyy";
            break;
        case std::time_base::ymd:
            s.ShortDateFormat = "yyyy/mm/dd";
            break;
        case std::time_base::ydm:
            s.ShortDateFormat = "yyyy/dd/mm";
            break;
        default:
            break;
        }
        // The separator the locale writes between the parts of a date.
        std::tm probe{};
        // A sample date is written in the locale's own short form and its first character that is
        // not a digit is taken: "22.11.2003" gives ".". A form that begins with a letter fails
        // IsBlankOrPunct and leaves the default.
        probe.tm_year = 103;
        probe.tm_mon = 10;
        probe.tm_mday = 22;
        std::ostringstream out;
        out.imbue(locale);
        out << std::put_time(&probe, "%x");
        const std::string written = out.str();
        const auto first =
            std::find_if(written.begin(), written.end(), [](char c) { return !IsDigitChar(c); });
        if (first != written.end() && IsBlankOrPunct(*first)) s.DateSeparator = *first;
    } catch (...) {
        // An unknown or broken locale: the defaults stand.
    }
    return s;
}

// Looks at the language code alone, in any case: "ja_JP.UTF-8" and "JA" both give "ja". Names
// shorter than two characters are refused before the cut.
bool IsFarEastLocaleName(const std::string& localeName) {
    if (localeName.size() < 2) return false;
    std::string code = localeName.substr(0, 2);
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
    return code == "zh" || code == "ja" || code == "ko";
}

// One match among the three variables is enough; a value of another language does not end the
// search, so LC_ALL "C" with LANG "ko_KR" gives true.
bool IsFarEastLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && IsFarEastLocaleName(value)) return true;
    }
    return false;
}

// Replaces the whole set of format settings, so separators set by hand before this call are lost.
// Texts formatted earlier use the defaults.
void InitialiseFormatting() {
    AsciiMicro.store(IsFarEastLanguage());
    SetFormatSettings(UserLocaleFormatSettings());
}

// ---- Text helpers ----------------------------------------------------------------------------------

char* ShortStrToPChar(std::string& text, size_t capacity) {
    // At least one place is needed for the terminating zero, even when the caller passes a
    // capacity of 0.
    capacity = std::max<size_t>(capacity, 1);
    if (text.size() > capacity) text.resize(capacity);
    if (text.empty()) {
        text.assign(1, '\0');
    } else if (text.back() != '\0') {
        // The zero becomes part of the string and counts in its size. With capacity 4, "abc" grows
        // to four characters, while "abcd" loses its "d" to the zero. A text that already ends in
        // a zero is left as it is, so a second call changes nothing more.
        if (text.size() < capacity)
            text.push_back('\0');
        else
            text.back() = '\0';
    }
    // The pointer leads into text itself: it is valid until the string is changed or destroyed.
    return text.data();
}

// What is added is "/", though a final "\" is accepted too. An empty path stays empty, as a lone
// "/" would mean the root folder, and a path that already fills the capacity is left without a
// separator.
void AddBackslash(std::string& path, size_t capacity) {
    if (!path.empty() && path.size() < capacity && path.back() != '/' && path.back() != '\\')
        path.push_back('/');
}

// Takes the first line off text. A line ends at CR, with an LF right after it swallowed too; an LF
// alone does not end a line. "a\r\nb" gives line "a" and leaves "b". The two arguments must be
// different strings, because line is emptied before text is read.
void ExtractLine(std::string& text, std::string& line, size_t textCapacity, size_t lineCapacity) {
    line.clear();
    if (text.empty()) return;
    const size_t cr = text.find('\r');
    if (cr == std::string::npos) {
        line = CutToCapacity(std::move(text), lineCapacity);
        // A string that was moved from has unspecified content, so it is emptied explicitly;
        // callers can then use an empty text as the sign that nothing is left.
        text.clear();
        return;
    }
    line = CutToCapacity(text.substr(0, cr), lineCapacity);
    size_t rest = cr + 1;
    if (rest < text.size() && text[rest] == '\n') ++rest;
    text = CutToCapacity(text.substr(rest), textCapacity);
}

// Splits at the first separator and drops it: "a;;b" yields "a", then an empty token, then "b".
// Without a separator in the text, or with an empty one, the whole text becomes the token. "a;"
// and "a" both leave text empty, so a final separator yields no extra empty token to a loop that
// stops there.
void ExtractToken(std::string& text, std::string& token, const std::string& separator, size_t textCapacity,
                  size_t tokenCapacity) {
    const size_t at =
        separator.empty() || separator.size() > text.size() ? std::string::npos : text.find(separator);
    if (at == std::string::npos) {
        token = CutToCapacity(std::move(text), tokenCapacity);
        text.clear();
        return;
    }
    token = CutToCapacity(text.substr(0, at), tokenCapacity);
    text = CutToCapacity(text.substr(at + separator.size()), textCapacity);
}

// The suffix goes before the extension: "run/a.kxr" with "_1" becomes "run/a_1.kxr". With
// onlyIfMissing a base that already ends with it is kept. The result is true on every path, also
// when nothing was changed.
bool AddFileNameSuffix(std::string& fileName, const std::string& suffix, bool onlyIfMissing,
                       size_t capacity) {
    if (suffix.empty()) return true;
    const TFileNameParts parts = SplitFileName(fileName);
    if (onlyIfMissing && EndsWith(parts.Base, suffix)) return true;
    // The cut falls on the end of the joined name, so an overlong name loses characters of its
    // extension first.
    fileName = CutToCapacity(parts.Folder + parts.Base + suffix + parts.Ext, capacity);
    return true;
}

// The reverse of AddFileNameSuffix: "run/a_1.kxr" becomes "run/a.kxr". False, with the name
// untouched, means that the base does not end with the suffix in exactly this case; an empty
// suffix counts as removed.
bool RemoveFileNameSuffix(std::string& fileName, const std::string& suffix, size_t capacity) {
    if (suffix.empty()) return true;
    const TFileNameParts parts = SplitFileName(fileName);
    if (!EndsWith(parts.Base, suffix)) return false;
    fileName = CutToCapacity(
        parts.Folder + parts.Base.substr(0, parts.Base.size() - suffix.size()) + parts.Ext, capacity);
    return true;
}

// Drops the last extension alone: "a.tar.gz" becomes "a.tar".
std::string RemoveExtension(const std::string& fileName) {
    const TFileNameParts parts = SplitFileName(fileName);
    return CutToCapacity(parts.Folder + parts.Base);
}

// A text made of nothing but c gives an empty result; occurrences of c further left stay.
std::string TrimRightChar(const std::string& text, char c) {
    const size_t last = text.find_last_not_of(c);
    return last == std::string::npos ? std::string() : CutToCapacity(text.substr(0, last + 1));
}

// Passing the same character twice removes just that one, as RemoveBlanks and TryStrToDate do.
std::string RemoveTwoChars(const std::string& text, char c1, char c2) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != c1 && c != c2) out.push_back(c);
    return CutToCapacity(std::move(out));
}

std::string RemoveBlanks(const std::string& text) {
    return RemoveTwoChars(text, ' ', ' ');
}

// Folds the letters A to Z by hand, so the outcome does not depend on the C locale; bytes outside
// ASCII, such as the micro sign, must match exactly.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string AbbreviateMiddle(const std::string& text, int maxLength) {
    // With a maxLength of 3 or less the three points would leave no room for text, and the
    // subtraction below could go negative and wrap to a huge size; such a text is not abbreviated.
    if (maxLength <= 3 || text.size() <= static_cast<size_t>(maxLength)) return CutToCapacity(text);
    const size_t keep = static_cast<size_t>(maxLength / 2 - 1);
    return CutToCapacity(text.substr(0, keep) + "..." + text.substr(text.size() - keep));
}

// Each sign is one byte and is replaced by one character, so the length does not change.
void UnitCharsToAscii(std::string& text) {
    for (char& c : text) {
        if (c == kSquareSign)
            c = '2';
        else if (c == kMicroSign)
            c = 'u';
    }
}

void AsciiToUnitChars(std::string& text) {
    static constexpr std::string_view kUnitLetters = "ACFHJOVWgs";
    // Starts at 1 because both tests look at the character before.
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        // A "2" turns into the square sign after "m" alone, and that is also the moment when a "u"
        // before the "m" is known to be a micro sign: "um2" changes in both places, while "um"
        // stays, since "m" is not among kUnitLetters. "uA/cm2" is changed by both branches, one
        // for "uA" and one for "m2".
        if (c == '2' && text[i - 1] == 'm') {
            if (i >= 2 && text[i - 2] == 'u') text[i - 2] = kMicroSign;
            text[i] = kSquareSign;
        } else if (text[i - 1] == 'u' && kUnitLetters.find(c) != std::string_view::npos) {
            text[i - 1] = kMicroSign;
        }
    }
}

// ---- Number texts ----------------------------------------------------------------------------------

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// A filter on the characters and their number, not on their order: "1-2" passes here and is
// refused later by TryStrToFloat. The separator is read once so that one text is judged by one
// setting.
bool IsFloatText(const std::string& text) {
    if (text.empty()) return false;
    if (text.size() == 1 && (text[0] == '+' || text[0] == '-')) return false;
    const char separator = DecimalSeparator();
    int plus = 0, minus = 0, exponents = 0, separators = 0;
    for (char c : text) {
        if (IsDigitChar(c)) continue;
        if (c == '+')
            ++plus;
        else if (c == '-')
            ++minus;
        else if (c == 'e' || c == 'E')
            ++exponents;
        else if (c == separator)
            ++separators;
        else
            return false;
    }
    // Two signs are allowed because the mantissa and the exponent may each have one.
    return plus <= 2 && minus <= 2 && exponents <= 1 && separators <= 1;
}

bool IsIntegerText(const std::string& text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigitChar(c)) continue;
        // A sign counts in first place alone, and only with something behind it. The range is not
        // checked here; "99999999999" passes.
        if (i == 0 && text.size() > 1 && (c == '+' || c == '-')) continue;
        return false;
    }
    return true;
}

int32_t StrToIntOrZero(const std::string& text) {
    // Blanks are removed everywhere, not just at the ends, so a grouped "1 234" reads as 1234.
    const std::string t = RemoveBlanks(text);
    if (t.empty() || !IsIntegerText(t)) return 0;
    // std::from_chars reads a leading "-" but refuses a "+", which is therefore stepped over.
    const size_t start = t[0] == '+' ? 1 : 0;
    int32_t value = 0;
    const auto r = std::from_chars(t.data() + start, t.data() + t.size(), value);
    // A number outside the 32-bit range, such as 2147483648, ends here and gives 0, the same
    // answer as for a text that is no number.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return 0;
    return value;
}

// Copies the text piece by piece into the form std::from_chars expects: "." as mark and no leading
// "+". Strict: blanks and grouping are refused, so callers remove them first. value is written on
// success alone.
bool TryStrToFloat(const std::string& text, char decimalSeparator, double& value) {
    std::string normal;
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') normal.push_back('-');
        ++i;
    }
    size_t digits = 0;
    while (i < n && IsDigitChar(text[i]))
        normal.push_back(text[i++]), ++digits;
    if (i < n && text[i] == decimalSeparator) {
        normal.push_back('.');
        ++i;
        while (i < n && IsDigitChar(text[i]))
            normal.push_back(text[i++]), ++digits;
    }
    // The count covers both sides of the mark, so ",5" and "5," are numbers where "," is the
    // separator, while a mark without digits is not.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        normal.push_back('e');
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
        size_t exponentDigits = 0;
        while (i < n && IsDigitChar(text[i]))
            normal.push_back(text[i++]), ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != n) return false;
    // from_chars refuses a "+" in front of the exponent's digits only when it leads the text; here it
    // follows "e", which it reads.
    double parsed = 0;
    const auto r =
        std::from_chars(normal.data(), normal.data() + normal.size(), parsed, std::chars_format::general);
    // A well-formed text can still fail here when its value does not fit a double, such as
    // "1e999".
    if (r.ec != std::errc() || r.ptr != normal.data() + normal.size()) return false;
    value = parsed;
    return true;
}

// Because blanks are removed, it reads back what InsertDigitSeparators groups: with "," as
// separator "12 345,6" gives 12345.6. The 0 for a bad text cannot be told from a real zero; use
// TryStrToFloat where that matters.
double StrToFloatOrZero(const std::string& text) {
    const std::string t = RemoveBlanks(text);
    if (t.empty() || !IsFloatText(t)) return 0;
    double value = 0;
    return TryStrToFloat(t, DecimalSeparator(), value) ? value : 0;
}

std::string IntToStrZeros(int32_t value, int width) {
    // Widened before the sign is turned, as -2147483648 has no positive counterpart in 32 bits.
    const int64_t wide = value;
    std::string digits = std::to_string(wide < 0 ? -wide : wide);
    const int sign = value < 0 ? 1 : 0;
    // The sign counts in the width: -5 in width 3 is "-05", and 5 is "005". Longer numbers are
    // kept whole; the test also keeps the unsigned count of zeros from wrapping.
    if (static_cast<int>(digits.size()) + sign < width) digits.insert(0, width - sign - digits.size(), '0');
    return sign ? "-" + digits : digits;
}

std::string FormatFixed(double value, int decimals) {
    return FormatFixed(value, decimals, DecimalSeparator());
}

std::string FormatFixed(double value, int decimals, char separator) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    return WithSeparator(FixedWithPoint(value, decimals), separator);
}

std::string FormatGeneral(double value, int precision, char separator) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (value == 0) value = 0; // no "-0" for a negative zero
    char buffer[64];
    // The general form changes to an exponent for large and tiny values: 1234567 with precision 3
    // gives "1.23e+06". Precision is held to 17 digits, which are enough to identify any double
    // and fit the buffer easily.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                 std::clamp(precision, 1, 17));
    if (r.ec != std::errc()) return NonFiniteText(value);
    return WithSeparator(std::string(buffer, r.ptr), separator);
}

std::string FormatPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // A pass over the arguments uses them up, so the measuring pass gets its own copy and the
    // writing pass the original.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    // A negative length reports a formatting error; it gives an empty text, as does an empty
    // result.
    if (length > 0) {
        // vsnprintf also writes a terminating zero, which gets one extra place here and is cut off
        // again after the call.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return text;
}

void TrimTrailingZeros(std::string& text, size_t capacity) {
    if (text.size() > capacity) text.resize(capacity);
    const size_t exponent = text.find_first_of("eE");
    std::string mantissa = text.substr(0, exponent);
    // Without a decimal mark the zeros are part of the integer: "100" must not become "1".
    if (mantissa.find_first_of(".,") == std::string::npos) return;
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    if (mantissa.size() > 1 && (mantissa.back() == '.' || mantissa.back() == ',')) mantissa.pop_back();
    // The exponent is split off beforehand so that its own zeros stay: "1.500e10" becomes
    // "1.5e10". When the fraction vanishes its mark goes too, so "2,000" becomes "2".
    text = CutToCapacity(mantissa + (exponent == std::string::npos ? std::string() : text.substr(exponent)),
                         capacity);
}

// Groups digits by threes with blanks on both sides of the mark: "1234567.8912" becomes "1 234
// 567.891 2". Texts that are not numbers, such as "NAN", come back ungrouped. Blanks already
// present are removed first, so grouping twice gives the same text as grouping once.
std::string InsertDigitSeparators(const std::string& text) {
    int exponentLetters = 0;
    for (char c : text) {
        if (c == 'e' || c == 'E')
            ++exponentLetters;
        else if (!IsDigitChar(c) && c != '+' && c != '-' && c != ' ' && c != '.' && c != ',')
            return CutToCapacity(text);
    }
    if (exponentLetters > 1) return CutToCapacity(text);
    const std::string t = RemoveBlanks(text);
    if (t.empty()) return CutToCapacity(text);

    const size_t exponent = t.find_first_of("eE");
    const size_t mantissaEnd = exponent == std::string::npos ? t.size() : exponent;
    // The search for the mark ends before the exponent. When the text begins with the exponent
    // letter there is no mantissa, and the next line discards the mark.
    size_t mark = t.find_last_of(".,", mantissaEnd == 0 ? 0 : mantissaEnd - 1);
    if (mantissaEnd == 0) mark = std::string::npos;
    const size_t start = t[0] == '+' || t[0] == '-' ? 1 : 0;
    const size_t integerEnd = std::max(start, mark == std::string::npos ? mantissaEnd : mark);

    std::string integerPart;
    const std::string digits = t.substr(start, integerEnd - start);
    for (size_t k = 0; k < digits.size(); ++k) {
        const size_t index = digits.size() - 1 - k;
        integerPart.insert(integerPart.begin(), digits[index]);
        // The integer part is grouped from its right end; the test on index avoids a blank before
        // the first digit, so "123456" gives "123 456".
        if ((k + 1) % 3 == 0 && index != 0) integerPart.insert(integerPart.begin(), ' ');
    }
    std::string out = t.substr(0, start) + integerPart;
    if (mark != std::string::npos) {
        out.push_back(t[mark]);
        const std::string fraction = t.substr(mark + 1, mantissaEnd - mark - 1);
        for (size_t i = 0; i < fraction.size(); ++i) {
            out.push_back(fraction[i]);
            // The fraction is grouped from the mark outwards, with no blank after its last digit.
            if ((i + 1) % 3 == 0 && i + 1 != fraction.size()) out.push_back(' ');
        }
    }
    if (exponent != std::string::npos) out += t.substr(exponent);
    return CutToCapacity(std::move(out));
}

// Builds an engineering form, whose exponent is a multiple of 3, and a plain fixed form, and
// returns the shorter; on equal length the fixed form wins. With 2 digits, 1200000 gives "1.2e6"
// against "1200000", so the first is returned, while 1500 stays "1500" against "1.5e3".
std::string FormatSignificant(double value, int16_t significantDigits, bool grouping) {
    const int n = std::max<int>(significantDigits, 1);
    if (!std::isfinite(value)) return CutToCapacity(FormatFixed(value, 3));

    // Scientific form with n significant digits: mantissa and exponent.
    std::vector<char> buffer(static_cast<size_t>(n) + 32);
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value == 0 ? 0.0 : value,
                                 std::chars_format::scientific, n - 1);
    // If the conversion fails the text is empty, no "e" is found, and the value falls back to
    // three fixed decimals.
    const std::string scientific(buffer.data(), r.ec == std::errc() ? r.ptr : buffer.data());
    const size_t e = scientific.find('e');
    if (e == std::string::npos) return CutToCapacity(FormatFixed(value, 3));
    std::string mantissa = scientific.substr(0, e);
    const std::string exponentText = scientific.substr(e + 1);
    int exponent = 0;
    std::from_chars(exponentText.data() + (exponentText[0] == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    // Rounds to the nearest multiple of 3, not downwards: exponent 4 goes to 3 and exponent 5 to
    // 6. The mantissa therefore moves by one place at most.
    const int engineering = 3 * static_cast<int>(std::lround(exponent / 3.0));
    if (exponent != engineering) {
        double m = 0;
        std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), m);
        // The mantissa had n - 1 decimals; moving the point one place left needs one more. With 3
        // digits, 123456 is 1.23e5 and becomes "0.123" with exponent 6. Surplus zeros are trimmed
        // below.
        mantissa = FixedWithPoint(m * std::pow(10.0, exponent - engineering), n);
    }
    const char separator = DecimalSeparator();
    mantissa = WithSeparator(mantissa, separator);
    TrimTrailingZeros(mantissa, std::string::npos);
    if (grouping) mantissa = InsertDigitSeparators(mantissa);
    const std::string engineeringForm = mantissa + "e" + std::to_string(engineering);

    // As many decimals as n significant digits need: for 0.0123 with n = 3 the exponent is -2,
    // which gives 4 decimals. A large number gets none and keeps its whole integer part, even
    // beyond n digits.
    std::string fixedForm = FormatFixed(value, std::max(0, n - exponent - 1));
    TrimTrailingZeros(fixedForm, std::string::npos);
    if (grouping) fixedForm = InsertDigitSeparators(fixedForm);

    // A tiny value whose fixed form rounds to nothing shows its engineering form.
    const bool fixedIsZero = fixedForm == "0" || fixedForm == "-0";
    if ((fixedIsZero && value != 0) || engineeringForm.size() < fixedForm.size())
        return CutToCapacity(engineeringForm);
    return CutToCapacity(fixedForm);
}

// Goes down the ladder by steps of 1000 until the rounded text shows the value to within 1 %. With
// 2 decimals, 0.00123 and unit "A" first gives "0.00", then "1.23 mA". It does not go up: a large
// value keeps the prefix it came with.
std::string FormatValueUnit(uint16_t decimals, const std::string& prefix, const std::string& unit,
                            double value) {
    std::string t = FormatFixed(value, decimals);
    // A zero would look like nothing on each rung and slide down to the smallest prefix, so it
    // leaves here, written without a prefix.
    if (value == 0) return CutToCapacity(t + " " + unit);
    std::string result = t + " " + prefix + unit;
    const std::string zero = FormatFixed(0.0, decimals);
    const char separator = DecimalSeparator();
    double v = 0;
    // The texts for NaN and infinity do not parse; they are returned with the given prefix and
    // unit.
    if (!TryStrToFloat(t, separator, v)) return CutToCapacity(result);

    const bool withUnit = !unit.empty();
    const std::string_view* ladder = withUnit ? kUnitLadder : kExponentLadder;
    const int rungs =
        withUnit ? static_cast<int>(std::size(kUnitLadder)) : static_cast<int>(std::size(kExponentLadder));
    // A prefix that is not on the ladder leaves -1, and the loop then stops at its first pass with
    // the value as given.
    int rung = -1;
    for (int i = 0; i < rungs; ++i)
        if (ladder[i] == prefix) rung = i;
    // The plain "u" is accepted as another spelling of the micro sign, whatever AsciiMicro says.
    if (withUnit && prefix == "u") rung = kMicroRung;

    double x = value;
    std::string p = prefix;
    for (;;) {
        // Both x and v are in the scale of the current rung. The comparison also catches a tiny
        // negative value: its text "-0.00" differs from zero, but v is then 0 and misses x by 100
        // %.
        if (t != zero && std::fabs(x - v) <= 0.01 * std::fabs(x)) break;
        if (rung < 0 || rung == rungs - 1) break;
        ++rung;
        p = withUnit && rung == kMicroRung && AsciiMicro.load() ? std::string("u")
                                                                : std::string(ladder[rung]);
        x *= 1000;
        t = FormatFixed(x, decimals);
        if (!TryStrToFloat(t, separator, v)) break;
        result = t + " " + p + unit;
    }
    return CutToCapacity(result);
}

// Shows the largest unit that is not zero, with the next one beside it for hours and minutes: 3725
// gives "1h02mn", 65 gives "1mn05s", 0.0042 gives "4 ms". Parts are cut, not rounded. A negative
// duration leaves no part above zero and ends as "0 s", like anything under a microsecond.
std::string FormatDuration(double seconds) {
    if (!std::isfinite(seconds)) return "0 s";
    double s = seconds;
    const double hours = std::trunc(s / 3600);
    s -= 3600 * hours;
    const double minutes = std::trunc(s / 60);
    s -= 60 * minutes;
    const double wholeSeconds = std::trunc(s);
    s = (s - wholeSeconds) * 1000;
    const double milliseconds = std::trunc(s);
    s = (s - milliseconds) * 1000;
    const double microseconds = std::trunc(s);

    const auto whole = [](double x) { return FixedWithPoint(x, 0); };
    if (hours > 0)
        return CutToCapacity(whole(hours) + "h" + IntToStrZeros(static_cast<int32_t>(minutes), 2) + "mn");
    if (minutes > 0)
        return whole(minutes) + "mn" + IntToStrZeros(static_cast<int32_t>(wholeSeconds), 2) + "s";
    if (wholeSeconds > 0) return whole(wholeSeconds) + " s";
    if (milliseconds > 0) return whole(milliseconds) + " ms";
    if (microseconds > 0) return whole(microseconds) + (AsciiMicro.load() ? " us" : " \xB5s");
    return "0 s";
}

// ---- Dates and times -------------------------------------------------------------------------------

namespace {

constexpr int64_t kMsPerDay = 86400000;
// The range of years 1 to 9999.
constexpr double kFirstDateTime = -693593.0;
// The end is exclusive: it is the first moment of the year 10000.
constexpr double kEndDateTime = 2958466.0;

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February are counted with the year before, so that a leap day is the last day of
    // the counted year and the month lengths follow one formula.
    y -= m <= 2;
    // Years are grouped into cycles of 400, which have 146097 days each. The correction for
    // negative years makes the division round down instead of toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days before the month, counted from March: March gives 0, April (153 + 2) / 5 = 31, May (306
    // + 2) / 5 = 61.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. For z = 0 the shifted count 719468 lies in cycle 4 at day 135080,
// which is year 369 of the cycle and day 306 from March; mp is then 10, so the result is day 1,
// month 1, year 1600 + 369 + 1 = 1970.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// Day 0 of TDateTime, as a count from 1970 (-25569). It is computed by a call when the program
// starts, so initialisers of static objects elsewhere should not use the date routines.
const int64_t kDateTimeEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table; TryEncodeDateTime checks it before
// calling.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

struct TDecoded {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    int DayOfWeek = 0; // 0 Sunday ... 6 Saturday
    // Set when the time of day is not exactly midnight; the "c" format writes the time in that
    // case alone.
    bool HasTime = false;
};

// The whole days count toward zero and the time of day is the fraction's magnitude, so that -1.25
// is 29 December 1899 at 06:00.
bool Decode(TDateTime value, TDecoded& out) {
    // Tested before the multiplication, so that NaN, infinity and huge values never reach llround,
    // whose result would be undefined for them.
    if (!std::isfinite(value) || value < kFirstDateTime || value >= kEndDateTime) return false;
    // The whole value is rounded to milliseconds before it is split, so rounding up carries into
    // the next day: 0.9999999999 becomes day 1 at 00:00:00 instead of an impossible 24:00.
    const int64_t ms = std::llround(value * static_cast<double>(kMsPerDay));
    const int64_t days = ms / kMsPerDay;
    int64_t time = ms % kMsPerDay;
    if (time < 0) time = -time;
    const int64_t civil = days + kDateTimeEpoch;
    CivilFromDays(civil, out.Year, out.Month, out.Day);
    // Needed after the range test above, because a value just under the end can round up into the
    // year 10000.
    if (out.Year < 1 || out.Year > 9999) return false;
    // 1 January 1970 was a Thursday, hence the 4. The second formula keeps the remainder positive
    // for earlier days: -4 is a Sunday (0) and -5 a Saturday (6).
    out.DayOfWeek = static_cast<int>(civil >= -4 ? (civil + 4) % 7 : (civil + 5) % 7 + 6);
    out.HasTime = time != 0;
    out.Hour = static_cast<int>(time / 3600000);
    out.Minute = static_cast<int>(time / 60000 % 60);
    out.Second = static_cast<int>(time / 1000 % 60);
    out.Millisecond = static_cast<int>(time % 1000);
    return true;
}

constexpr const char* kShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
constexpr const char* kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonthNames[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
constexpr const char* kLongDateFormat = "dddd d mmmm yyyy";
constexpr const char* kShortTimeFormat = "hh:nn";

char Lower(char c) {
    // The cast matters: tolower is undefined for negative values, which bytes above 127 are where
    // char is signed.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// word must be given in lower case, and at must not lie beyond the end of the text, as the
// unsigned subtraction would wrap.
bool StartsWithNoCase(const std::string& text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i]) return false;
    return true;
}

bool HasAmPmAfter(const std::string& format, size_t from) {
    for (size_t i = from; i < format.size(); ++i)
        if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
            StartsWithNoCase(format, i, "ampm"))
            return true;
    return false;
}

std::string Two(int v) {
    return IntToStrZeros(v, 2);
}

// Interprets the format run by run: a run is one letter repeated in any case, and its length picks
// the form, so "d" is 5, "dd" is 05 and "ddd" a short day name. The "c", "ddddd", "dddddd" and "t"
// runs expand other formats by calling this routine again, which is what depth limits.
void FormatInto(std::string& out, const std::string& format, const TDecoded& d,
                const TFormatSettings& settings, int depth) {
    if (depth > 2) return; // a format that names itself
    size_t i = 0;
    char lastToken = 0;
    // Stops once the output exceeds a short text's capacity; FormatDecoded cuts the rest anyway.
    while (i < format.size() && out.size() <= kShortStringCapacity) {
        const char c = format[i];
        const char token = Lower(c);
        size_t count = 1;
        while (i + count < format.size() && Lower(format[i + count]) == token)
            ++count;
        switch (token) {
        case '"':
        case '\'': {
            // Text between two equal quotes is copied unchanged, so letters in it are not read as
            // date parts. Without a closing quote everything to the end is copied.
            const size_t close = format.find(c, i + 1);
            const size_t end = close == std::string::npos ? format.size() : close;
            out += format.substr(i + 1, end - i - 1);
            i = close == std::string::npos ? format.size() : close + 1;
            continue;
        }
        case 'c':
            FormatInto(out, settings.ShortDateFormat, d, settings, depth + 1);
            if (d.HasTime) {
                out.push_back(' ');
                FormatInto(out, settings.LongTimeFormat, d, settings, depth + 1);
            }
            // Steps over one letter, not over the run, so "cc" writes the date twice.
            i += 1;
            lastToken = token;
            continue;
        case 'd':
            if (count == 1)
                out += std::to_string(d.Day);
            else if (count == 2)
                out += Two(d.Day);
            else if (count == 3)
                out += kShortDayNames[d.DayOfWeek];
            else if (count == 4)
                out += kLongDayNames[d.DayOfWeek];
            else if (count == 5)
                FormatInto(out, settings.ShortDateFormat, d, settings, depth + 1);
            else
                FormatInto(out, kLongDateFormat, d, settings, depth + 1);
            break;
        case 'm':
            // After an hour "m" and "mm" mean minutes, so "hh:mm" works as well as "hh:nn"; "mmm"
            // and longer remain month names. Elsewhere "m" is the month.
            if (lastToken == 'h' && count <= 2)
                out += count == 1 ? std::to_string(d.Minute) : Two(d.Minute);
            else if (count == 1)
                out += std::to_string(d.Month);
            else if (count == 2)
                out += Two(d.Month);
            else if (count == 3)
                out += kShortMonthNames[d.Month - 1];
            else
                out += kLongMonthNames[d.Month - 1];
            break;
        case 'y':
            out += count <= 2 ? Two(d.Year % 100) : IntToStrZeros(d.Year, 4);
            break;
        case 'h': {
            int hour = d.Hour;
            // A morning or afternoon mark anywhere later in the format turns on the 12-hour clock:
            // 0 becomes 12 and 15 becomes 3.
            if (HasAmPmAfter(format, i + count)) {
                hour %= 12;
                if (hour == 0) hour = 12;
            }
            out += count == 1 ? std::to_string(hour) : Two(hour);
            break;
        }
        case 'n':
            out += count == 1 ? std::to_string(d.Minute) : Two(d.Minute);
            break;
        case 's':
            out += count == 1 ? std::to_string(d.Second) : Two(d.Second);
            break;
        case 'z':
            out += count <= 2 ? std::to_string(d.Millisecond) : IntToStrZeros(d.Millisecond, 3);
            break;
        case 't':
            FormatInto(out, count == 1 ? std::string(kShortTimeFormat) : settings.LongTimeFormat, d, settings,
                       depth + 1);
            break;
        case 'a': {
            const bool pm = d.Hour >= 12;
            // The case of the first letter decides between "AM" and "am"; the "ampm" form is
            // written in capitals regardless. An "a" that begins none of the three marks is copied
            // as it stands.
            const bool upper = c == 'A';
            if (StartsWithNoCase(format, i, "am/pm")) {
                out += upper ? (pm ? "PM" : "AM") : (pm ? "pm" : "am");
                i += 5;
            } else if (StartsWithNoCase(format, i, "a/p")) {
                out += upper ? (pm ? "P" : "A") : (pm ? "p" : "a");
                i += 3;
            } else if (StartsWithNoCase(format, i, "ampm")) {
                out += pm ? "PM" : "AM";
                i += 4;
            } else {
                out.push_back(c);
                i += 1;
            }
            lastToken = token;
            continue;
        }
        case '/':
            // "/" and ":" are placeholders: the user's separators are written in their place, once
            // per character of the run.
            out.append(count, settings.DateSeparator);
            break;
        case ':':
            out.append(count, settings.TimeSeparator);
            break;
        default:
            out.append(format, i, count);
            break;
        }
        // Only letters are remembered, so the ":" in "hh:mm" does not hide the hour from the "m"
        // that follows.
        if (std::isalpha(static_cast<unsigned char>(c))) lastToken = token;
        i += count;
    }
}

std::string FormatDecoded(const std::string& format, const TDecoded& d) {
    std::string out;
    // The settings are taken once, so a change from another thread cannot mix two styles within
    // one text.
    FormatInto(out, format, d, FormatSettings(), 0);
    return CutToCapacity(std::move(out));
}

// Reads digits at `at`; false when there are none (or too many to mean anything).
bool ScanNumber(const std::string& text, size_t& at, int& value, int& digits) {
    digits = 0;
    value = 0;
    while (at < text.size() && IsDigitChar(text[at])) {
        // Nine digits fit an int; a tenth could overflow it. The position has already moved when
        // false is returned, so callers give up instead of trying again from there.
        if (++digits > 9) return false;
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return digits > 0;
}

void SkipBlanks(const std::string& text, size_t& at) {
    while (at < text.size() && text[at] == ' ')
        ++at;
}

// Blanks in front are passed over even when c does not follow, which lets "22 / 11 / 2003" be read
// like "22/11/2003".
bool ScanChar(const std::string& text, size_t& at, char c) {
    SkipBlanks(text, at);
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

int CurrentYear() {
    TDecoded now;
    return Decode(NowDateTime(), now) ? now.Year : 2000;
}

// The order of day, month and year in the short date format, such as "dmy".
std::string DateOrder(const std::string& format) {
    std::string order;
    for (char c : format) {
        const char l = Lower(c);
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order.push_back(l);
    }
    // Letters missing from the format are added in the order d, m, y. The result thus has three
    // different letters, which TryStrToDate indexes without checking: "mm/yyyy" gives "myd", an
    // empty format "dmy".
    for (char l : std::string("dmy"))
        if (order.find(l) == std::string::npos) order.push_back(l);
    return order;
}

// Reads two or three numbers separated by DateSeparator and assigns them in the order of the short
// date format. Two numbers are a day and a month of the current year. Whatever remains after them
// makes the text invalid.
bool TryStrToDate(const std::string& text, TDateTime& value) {
    const TFormatSettings settings = FormatSettings();
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    size_t at = 0;
    SkipBlanks(text, at);
    if (!ScanNumber(text, at, numbers[0], digits[0])) return false;
    if (!ScanChar(text, at, settings.DateSeparator)) return false;
    SkipBlanks(text, at);
    if (!ScanNumber(text, at, numbers[1], digits[1])) return false;
    int count = 2;
    if (ScanChar(text, at, settings.DateSeparator)) {
        SkipBlanks(text, at);
        if (!ScanNumber(text, at, numbers[2], digits[2])) return false;
        count = 3;
    }
    SkipBlanks(text, at);
    if (at != text.size()) return false;

    const std::string order = DateOrder(settings.ShortDateFormat);
    int year = 0, month = 0, day = 0, yearDigits = 4;
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == 'd') day = numbers[k];
            if (order[k] == 'm') month = numbers[k];
            if (order[k] == 'y') year = numbers[k], yearDigits = digits[k];
        }
    } else {
        // Drops the year from the order: "mdy" leaves "md", so "12/25" has the month first.
        const std::string dm = RemoveTwoChars(order, 'y', 'y');
        day = dm[0] == 'd' ? numbers[0] : numbers[1];
        month = dm[0] == 'd' ? numbers[1] : numbers[0];
        year = CurrentYear();
    }
    // A year of one or two digits is placed in the hundred years that begin 50 years before the
    // current one. If that is 2030, the window starts at 1980: 85 becomes 1985, while 30 first
    // becomes 1930 and then 2030. Written with more digits, as in "0085", the year is taken
    // literally.
    if (year <= 99 && yearDigits <= 2) {
        const int century = CurrentYear() - 50;
        year += century / 100 * 100;
        if (year < century) year += 100;
    }
    // Rejects impossible combinations, such as 31 April, that the scanning lets through.
    return TryEncodeDateTime(year, month, day, 0, 0, 0, 0, value);
}

// The hour alone is enough, and the later parts are optional from right to left: "7" is 07:00 and
// "7 pm" is 19:00.
bool TryStrToTime(const std::string& text, TDateTime& value) {
    const TFormatSettings settings = FormatSettings();
    int hour = 0, minute = 0, second = 0, millisecond = 0, digits = 0;
    size_t at = 0;
    SkipBlanks(text, at);
    if (!ScanNumber(text, at, hour, digits)) return false;
    if (ScanChar(text, at, settings.TimeSeparator)) {
        SkipBlanks(text, at);
        if (!ScanNumber(text, at, minute, digits)) return false;
        if (ScanChar(text, at, settings.TimeSeparator)) {
            SkipBlanks(text, at);
            if (!ScanNumber(text, at, second, digits)) return false;
            if (ScanChar(text, at, settings.DecimalSeparator)) {
                SkipBlanks(text, at);
                if (!ScanNumber(text, at, millisecond, digits)) return false;
            }
        }
    }
    SkipBlanks(text, at);
    int half = -1; // 0 am, 1 pm
    // The two-letter words come before the single letters; with "a" first, "am" would leave an "m"
    // behind and the text would be refused.
    for (const auto& [word, pm] :
         {std::pair{"am", 0}, std::pair{"pm", 1}, std::pair{"a", 0}, std::pair{"p", 1}}) {
        if (StartsWithNoCase(text, at, word)) {
            half = pm;
            at += std::string_view(word).size();
            break;
        }
    }
    SkipBlanks(text, at);
    if (at != text.size()) return false;
    if (half >= 0) {
        if (hour < 1 || hour > 12) return false;
        // The remainder turns 12 into 0 before the half day is added, so 12 am is 0 and 12 pm is
        // 12.
        hour = hour % 12 + (half == 1 ? 12 : 0);
    }
    // 30 December 1899 is day 0, so the value is nothing but the fraction for the time of day.
    return TryEncodeDateTime(1899, 12, 30, hour, minute, second, millisecond, value);
}

} // namespace

TDateTime NowDateTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // When the local time cannot be had, the zeroed structure has day 0, which TryEncodeDateTime
    // refuses, and the result is 0.
    const std::tm local = platform::LocalTime(seconds).value_or(std::tm{});
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    TDateTime value = 0;
    // A leap second may be reported as 60; it is held at 59, since otherwise the encoding would
    // fail and give 0.
    TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      std::min(local.tm_sec, 59), static_cast<int>(ms < 0 ? ms + 1000 : ms), value);
    return value;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& value) {
    // The order of the tests matters: the month is known to be valid before DaysInMonth uses it as
    // an index. value stays untouched when a part is out of range.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - kDateTimeEpoch);
    const double time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) /
                        static_cast<double>(kMsPerDay);
    // Before day 0 the time is subtracted, matching how Decode reads it back: 29 December 1899 at
    // 06:00 is day -1 and 0.25, stored as -1.25.
    value = days < 0 ? days - time : days + time;
    return true;
}

// An unreadable text gives 1 January 2004, the same date SafeDateToStr writes for a value it
// cannot decode. The caller gets no sign of the failure.
TDateTime SafeStrToDate(const std::string& text) {
    TDateTime value = 0;
    if (TryStrToDate(text, value)) return value;
    TryEncodeDateTime(2004, 1, 1, 0, 0, 0, 0, value);
    return value;
}

std::string SafeDateToStr(TDateTime value) {
    TDecoded d;
    if (!Decode(value, d)) return "01/01/04";
    return FormatDecoded(FormatSettings().ShortDateFormat, d);
}

TDateTime SafeStrToTime(const std::string& text) {
    TDateTime value = 0;
    return TryStrToTime(text, value) ? value : 0;
}

std::string SafeTimeToStr(TDateTime value) {
    TDecoded d;
    if (!Decode(value, d)) return "00:00:00";
    return FormatDecoded(FormatSettings().LongTimeFormat, d);
}

std::string SafeFormatDateTime(const std::string& format, TDateTime value) {
    TDecoded d;
    if (!Decode(value, d)) {
        // For a value out of range the format serves as a mask: "dd/mm/yyyy" becomes "##/##/####".
        // A ":" is masked as well, so "hh:nn" becomes "#####".
        std::string masked = CutToCapacity(format);
        for (char& c : masked)
            if (c != '/' && c != '.' && c != ' ') c = '#';
        return masked;
    }
    return FormatDecoded(format, d);
}

// Writes the time even at midnight, unlike the "c" format, which then leaves it out.
std::string DefaultDateTimeText(TDateTime value) {
    return CutToCapacity(SafeDateToStr(value) + " " + SafeTimeToStr(value));
}

// ---- Undefined floats ------------------------------------------------------------------------------

void SetDoubleUndefined(double& value) {
    value = DoubleUndefined();
}
// The mark is the pattern with all bits set, which is a NaN and so unequal even to itself;
// comparing the bits is the way to recognise it. Other NaN values, such as the result of 0/0, do
// not count as undefined.
bool IsDoubleUndefined(double value) {
    return std::bit_cast<uint64_t>(value) == ~uint64_t{0};
}
double DoubleUndefined() {
    return std::bit_cast<double>(~uint64_t{0});
}
bool DoublesDiffer(double a, double b) {
    return std::bit_cast<uint64_t>(a) != std::bit_cast<uint64_t>(b);
}
void SetSingleUndefined(float& value) {
    value = SingleUndefined();
}
// The float mark has its own 32-bit pattern. Converting it to double does not set all 64 bits, so
// test it here before widening the value.
bool IsSingleUndefined(float value) {
    return std::bit_cast<uint32_t>(value) == ~uint32_t{0};
}
float SingleUndefined() {
    return std::bit_cast<float>(~uint32_t{0});
}

} // namespace lu::foundation
