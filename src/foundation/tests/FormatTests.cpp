/*
 * Checks how numbers, values with units, durations and dates become text and are read back, along
 * with helpers for lines, tokens, file names, unit characters, undefined values and the locale.
 * The results depend on process-wide format settings and on the AsciiMicro flag, so the fixture
 * sets both before each test and puts them back afterwards. Many tests walk a table of inputs and
 * expected texts, and some then change the decimal separator or the flag and check again, so the
 * order of statements within a test matters. Expected unit texts use single bytes, \xB5 for micro
 * and \xB2 for the square, not UTF-8.
 */
#include "foundation/LuFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace lu::foundation {
namespace {

// Pins the locale settings and the micro flag, and restores them afterwards.
class FormatTest : public ::testing::Test {
protected:
    // The expected texts rely on the defaults of TFormatSettings: a point as decimal separator and
    // dates as day/month/year with slashes.
    void SetUp() override {
        Saved = FormatSettings();
        SavedAscii = AsciiMicro.load();
        SetFormatSettings(TFormatSettings{});
        AsciiMicro = false;
    }
    // Runs even when an ASSERT ends a test early, so a changed separator does not reach the next
    // test.
    void TearDown() override {
        SetFormatSettings(Saved);
        AsciiMicro = SavedAscii;
    }
    TFormatSettings Saved;
    bool SavedAscii = false;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(FormatTest, FormatSignificantChoosesTheShorterForm) {
    struct TCase {
        double Value;
        int16_t Digits;
        bool Grouping;
        const char* Expected;
    };
    const TCase cases[] = {
        {12346, 4, false, "12346"},
        {12346, 4, true, "12 346"},
        {0.000123456, 4, false, "0.0001235"}, // both forms 9 characters: the fixed one stays
        {123456789, 4, true, "0.123 5e9"},
        {5e-7, 4, true, "0.5e-6"},
        {987.654, 3, false, "988"},
        {1.5e-9, 3, false, "1.5e-9"},
        {2, 4, false, "2"}, // 2e0 would be longer
        {0, 4, true, "0"},
        {-0.0, 4, true, "0"},
        {1234.6, 4, false, "1235"},
        {-12345.678, 4, true, "-12 346"}, // the fixed form keeps every integer digit
        {1234567.0, 2, true, "1.2e6"},
        {0.5, 0, false, "0.5"},      // 0 digits count as 1
        {987.654, -3, false, "988"}, // so do negative counts
        {kNaN, 4, true, "NAN"},
        {-kInf, 4, true, "-INF"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatSignificant(c.Value, c.Digits, c.Grouping), c.Expected)
            << c.Value << " / " << c.Digits;
}

TEST_F(FormatTest, FormatSignificantWritesTheDecimalSeparator) {
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatSignificant(0.000123456, 4, false), "0,0001235");
    // Only the decimal sign follows the setting. Digit groups stay parted by a blank, in the
    // fraction as well.
    EXPECT_EQ(FormatSignificant(123456789, 4, true), "0,123 5e9");
}

// With 3 decimals 0.0123 A reads 0.012, which is 2.4 percent off, so the next smaller prefix is
// tried and 12.300 mA fits. By contrast -0.0456 reads -0.046, 0.9 percent off, and stays in A. The
// prefix passed in says what the value is already counted in: 2.5e-7 with "u" means 2.5e-7
// microamperes, hence 0.250 pA.
TEST_F(FormatTest, FormatValueUnitStepsDownUntilTheTextIsWithinOnePercent) {
    struct TCase {
        double Value;
        const char* Prefix;
        const char* Unit;
        const char* Expected;
    };
    const TCase cases[] = {
        {0.0123, "", "A", "12.300 mA"},
        {2.5e-10, "", "A", "0.250 nA"},
        {1e-20, "", "A", "0.000 pA"}, // the ladder ends
        {-0.0456, "", "A", "-0.046 A"},
        {1234.5, "", "V", "1234.500 V"}, // never a larger prefix
        {1.23e-5, "", "", "12.300 e-6"}, // exponent ladder for an empty unit
        {1e-20, "", "", "0.000 e-12"},
        {0, "m", "V", "0.000 V"},       // zero drops the prefix
        {0.0123, "x", "A", "0.012 xA"}, // a prefix on no ladder keeps the first text
        {2.5e-4, "m", "A",
         "0.250 \xB5"
         "A"},
        {2.5e-7, "u", "A", "0.250 pA"}, // "u" is read as micro
        {2.5e-7, "\xB5", "A", "0.250 pA"},
        {kInf, "", "A", "INF A"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatValueUnit(3, c.Prefix, c.Unit, c.Value), c.Expected) << c.Value << " " << c.Unit;
}

TEST_F(FormatTest, FormatValueUnitUnderAsciiMicroAndOtherSeparator) {
    AsciiMicro = true;
    // The flag changes how micro is written: a plain u in place of \xB5.
    EXPECT_EQ(FormatValueUnit(3, "", "A", 1.5e-6), "1.500 uA");
    EXPECT_EQ(FormatValueUnit(3, "u", "A", 2.5e-7), "0.250 pA");
    AsciiMicro = false;
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatValueUnit(3, "", "A", 0.0123), "12,300 mA");
    // The first argument is the number of decimals, and zero keeps them too.
    EXPECT_EQ(FormatValueUnit(1, "", "V", 0.0), "0,0 V");
}

// At most two units are written and the rest is dropped: 3725 s is 1 h, 2 mn and 5 s, and the 5 s
// are lost. There is no unit above the hour, so 172860 s gives 48h01mn. Negative values and NaN
// read like zero.
TEST_F(FormatTest, FormatDurationUsesTheLargestNonZeroUnit) {
    const std::pair<double, const char*> cases[] = {
        {3725, "1h02mn"},     {172860, "48h01mn"}, {65.5, "1mn05s"}, {7.2, "7 s"},  {0.25, "250 ms"},
        {2.5e-5, "25 \xB5s"}, {0, "0 s"},          {-5, "0 s"},      {kNaN, "0 s"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(FormatDuration(seconds), expected) << seconds;
    AsciiMicro = true;
    EXPECT_EQ(FormatDuration(2.5e-5), "25 us");
}

// Groups are counted from the decimal sign outwards, to the left in the integer part and to the
// right in the fraction, leaving out sign and exponent. Point and comma both count as decimal
// sign, whichever is set. Text that is no plain number, or already holds blanks, comes back
// unchanged.
TEST_F(FormatTest, InsertDigitSeparatorsGroupsByThrees) {
    const std::pair<const char*, const char*> cases[] = {
        {"1234567.891234", "1 234 567.891 234"},
        {"-12345", "-12 345"},
        {"+1234567", "+1 234 567"},
        {"12345.6789e3", "12 345.678 9e3"},
        {"1234,5678", "1 234,567 8"},
        {"1.5e-12", "1.5e-12"},
        {"123", "123"},
        {"1 234", "1 234"},
        {"   ", "   "},     // blanks only
        {"12a45", "12a45"}, // another letter
        {"1e2e3", "1e2e3"}, // two exponents
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(InsertDigitSeparators(text), expected) << text;
}

// Zeros are removed only behind a decimal sign, or 100 would turn into 1. The decimal sign goes as
// well once nothing follows it, except in ".000", where no text would be left. An exponent is kept
// whole: 1.0e10 becomes 1e10.
TEST_F(FormatTest, TrimTrailingZerosOnlyTrimsFractions) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.500", "1.5"},  {"2.000", "2"}, {"0.000", "0"}, {"-0.000", "-0"},    {"100", "100"},
        {"1,250", "1,25"}, {"0", "0"},     {".000", "."},  {"1.50e3", "1.5e3"}, {"1.0e10", "1e10"},
    };
    for (const auto& [text, expected] : cases) {
        std::string t = text;
        TrimTrailingZeros(t);
        EXPECT_EQ(t, expected) << text;
    }
}

// IsFloatText is a loose check and promises no readable number: "1-2" passes here, yet
// StrToFloatOrZero gives 0 for it.
TEST_F(FormatTest, NumberTextChecks) {
    const std::pair<const char*, bool> floats[] = {
        {"1e-5", true},   {"-1.5E+3", true}, {"1-2", true}, {"+", false},   {"1.2.3", false},
        {"1e2e3", false}, {"1,5", false},    {"", false},   {"1 5", false}, {"1+2+3+", false},
    };
    for (const auto& [text, expected] : floats)
        EXPECT_EQ(IsFloatText(text), expected) << text;
    // Only the separator that is set is accepted, so "1.5" stops being a number under a comma.
    SetDecimalSeparator(',');
    EXPECT_TRUE(IsFloatText("1,5"));
    EXPECT_FALSE(IsFloatText("1.5"));
    SetDecimalSeparator('.');

    // A sign may only lead and needs a digit after it; leading zeros do no harm.
    const std::pair<const char*, bool> integers[] = {
        {"-", false}, {"1-", false}, {"+12", true}, {"", false}, {"007", true}, {"1.0", false},
    };
    for (const auto& [text, expected] : integers)
        EXPECT_EQ(IsIntegerText(text), expected) << text;
}

// Zero stands both for a real 0 and for text that cannot be read, so a caller who needs the
// difference has to check the text separately.
TEST_F(FormatTest, TolerantReadersGiveZeroForWhatTheyCannotRead) {
    // Blanks are ignored, even between digits, so the grouped "1 234" is read. Out of range gives
    // 0 and does not wrap: 2147483648 is one more than an int32_t holds, while -2147483648 just
    // fits.
    const std::pair<const char*, int32_t> ints[] = {
        {" 1 234 ", 1234}, {"+12", 12}, {"-2147483648", INT32_MIN},  {"2147483648", 0},
        {"", 0},           {"12x", 0},  {"99999999999999999999", 0},
    };
    for (const auto& [text, expected] : ints)
        EXPECT_EQ(StrToIntOrZero(text), expected) << text;

    // One digit on either side of the point is enough. A value too large for a double, such as
    // 1e999, gives 0 and not infinity.
    const std::pair<const char*, double> floats[] = {
        {"1.5", 1.5},
        {" -2.5e-3 ", -2.5e-3},
        {"1 234.5", 1234.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1-2", 0},
        {"e5", 0},
        {"1e999", 0},
        {"", 0},
        {"1,5", 0},
    };
    for (const auto& [text, expected] : floats)
        EXPECT_DOUBLE_EQ(StrToFloatOrZero(text), expected) << text;
    SetDecimalSeparator(',');
    EXPECT_DOUBLE_EQ(StrToFloatOrZero("1,5"), 1.5);
}

TEST_F(FormatTest, IntToStrZerosAndFormatFixed) {
    EXPECT_EQ(IntToStrZeros(5, 2), "05");
    EXPECT_EQ(IntToStrZeros(123, 2), "123");
    // The sign counts towards the width: -5 at width 3 gets one zero. A number that is already
    // wider is not cut.
    EXPECT_EQ(IntToStrZeros(-5, 3), "-05");
    EXPECT_EQ(FormatFixed(1.25, 1), "1.2"); // ties to the nearest binary value, which is even here
    // A negative zero is written without its minus sign.
    EXPECT_EQ(FormatFixed(-0.0, 2), "0.00");
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatFixed(2.5, 2), "2,50");
}

TEST_F(FormatTest, FormatPrintfKeepsTheWholeText) {
    EXPECT_EQ(FormatPrintf("%s = %.3f V", "E0", 0.25), "E0 = 0.250 V");
    EXPECT_EQ(FormatPrintf("%s", ""), "");
    // A name of any length and a value of every digit: nothing is cut.
    const std::string name(10000, 'n');
    const std::string text = FormatPrintf("%s lies at %.3f !", name.c_str(), 1.7976931348623157e308);
    // 10000 characters of name, 9 of " lies at ", 313 of number and 2 of " !" make 10324.
    EXPECT_EQ(text.size(), name.size() + 9 + 313 + 2); // 309 digits and ".000"
    EXPECT_EQ(text.substr(text.size() - 6), ".000 !");
}

// ExtractLine moves the first line into its second argument and leaves the rest in the first. A
// line feed straight after the carriage return is removed with it. Both "ab\r" and "abc" leave an
// empty rest, so the rest does not tell whether the last line was ended.
TEST_F(FormatTest, ExtractLineSplitsAtTheFirstCarriageReturn) {
    struct TCase {
        std::string Text, Line, Rest;
    };
    const TCase cases[] = {
        {"ab\r\ncd", "ab", "cd"}, {"ab\r", "ab", ""}, {"ab\rcd\r\nef", "ab", "cd\r\nef"},
        {"\r\nab", "", "ab"}, // an empty first line is a line of its own, not the whole text
        {"abc", "abc", ""},       {"", "", ""},
    };
    for (const TCase& c : cases) {
        // `line` starts with old content to show that it is overwritten, even by an empty line.
        std::string text = c.Text, line = "old";
        ExtractLine(text, line);
        EXPECT_EQ(line, c.Line);
        EXPECT_EQ(text, c.Rest);
    }
}

// The separator is matched as a whole, so "::" parts "a::b" in one step. If it is empty, longer
// than the text or not found, the whole text becomes the token and the rest is empty. "a;" also
// leaves an empty rest, so an empty last field is not reported.
TEST_F(FormatTest, ExtractTokenSplitsAtTheSeparator) {
    struct TCase {
        std::string Text, Separator, Token, Rest;
    };
    const TCase cases[] = {
        {"a;b;c", ";", "a", "b;c"}, {";b", ";", "", "b"},   {"a;", ";", "a", ""},
        {"ab", "abc", "ab", ""},    {"abc", "", "abc", ""}, {"abc", "x", "abc", ""},
        {"a::b", "::", "a", "b"},
    };
    for (const TCase& c : cases) {
        std::string text = c.Text, token;
        ExtractToken(text, token, c.Separator);
        EXPECT_EQ(token, c.Token) << c.Text;
        EXPECT_EQ(text, c.Rest) << c.Text;
    }
}

TEST_F(FormatTest, FileNameSuffixesAndExtensionsWorkOnTheNamePartOnly) {
    std::string name = "run.txt";
    // With true the suffix goes in front of the extension.
    EXPECT_TRUE(AddFileNameSuffix(name, "_LOOP", true));
    EXPECT_EQ(name, "run_LOOP.txt");
    EXPECT_TRUE(AddFileNameSuffix(name, "_LOOP", true)); // already there: unchanged, still true
    EXPECT_EQ(name, "run_LOOP.txt");
    EXPECT_TRUE(AddFileNameSuffix(name, "_cR", true));
    EXPECT_EQ(name, "run_LOOP_cR.txt");
    // Only a suffix at the end of the name part can be removed; _LOOP before it and the extension
    // stay. The call gives false when the suffix is not there, and an empty suffix counts as
    // present.
    EXPECT_TRUE(RemoveFileNameSuffix(name, "_cR"));
    EXPECT_EQ(name, "run_LOOP.txt");
    EXPECT_FALSE(RemoveFileNameSuffix(name, "_cR"));
    EXPECT_TRUE(RemoveFileNameSuffix(name, ""));

    name = "/data/v1.2/run";
    // The point in v1.2 belongs to a folder and must not be taken for the start of an extension.
    AddFileNameSuffix(name, "_LOOP", false);
    EXPECT_EQ(name, "/data/v1.2/run_LOOP");
    // A backslash ends the folder part just as a slash does.
    name = "C:\\v1.2\\run.mpr";
    AddFileNameSuffix(name, "_cR", true);
    EXPECT_EQ(name, "C:\\v1.2\\run_cR.mpr");

    EXPECT_EQ(RemoveExtension("/data/v1.2/run.mpr"), "/data/v1.2/run");
    EXPECT_EQ(RemoveExtension("/data/v1.2/run"), "/data/v1.2/run");
    // Only the part after the last point is removed.
    EXPECT_EQ(RemoveExtension("a.b.c"), "a.b");
    EXPECT_EQ(RemoveExtension("plain"), "plain");

    // 254 characters and the 5 of _LOOP would make 259; the result is held to 255.
    name = std::string(250, 'a') + ".txt";
    AddFileNameSuffix(name, "_LOOP", true);
    EXPECT_EQ(name.size(), 255u);
}

TEST_F(FormatTest, SmallTextHelpers) {
    // The length is passed along because a string built from the literal alone would end at the
    // first NUL.
    EXPECT_EQ(TrimRightChar(std::string("ab\0\0", 4), '\0'), "ab");
    EXPECT_EQ(TrimRightChar(std::string(3, '\0'), '\0'), "");
    EXPECT_EQ(RemoveTwoChars("1 234'5", ' ', '\''), "12345");
    EXPECT_EQ(RemoveBlanks(" a b "), "ab");

    const std::string longText = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Of 27 characters the three points take 3, which leaves 12 from the front and 12 from the
    // end.
    EXPECT_EQ(AbbreviateMiddle(longText, 27), "abcdefghijkl...yz0123456789");
    EXPECT_EQ(AbbreviateMiddle(longText, 27).size(), 27u);
    EXPECT_EQ(AbbreviateMiddle("short", 27), "short");
    // A limit of 3 has room for the points alone, so the text comes back whole and longer than the
    // limit.
    EXPECT_EQ(AbbreviateMiddle(longText, 3), longText);

    std::string path = "/data";
    AddBackslash(path);
    EXPECT_EQ(path, "/data/");
    AddBackslash(path);
    EXPECT_EQ(path, "/data/");
    std::string empty;
    // An empty path stays empty, as a slash would turn it into the root folder.
    AddBackslash(empty);
    EXPECT_EQ(empty, "");
    // A path that already has 255 characters gets no slash, so callers cannot count on one being
    // there.
    std::string full(255, 'x');
    AddBackslash(full);
    EXPECT_EQ(full.size(), 255u);
}

TEST_F(FormatTest, ShortStrToPCharEndsTheTextWithNul) {
    std::string empty;
    ShortStrToPChar(empty);
    EXPECT_EQ(empty, std::string(1, '\0'));
    std::string text = "abc";
    // The pointer returned is the string's own buffer, so it is good only until the string is
    // changed or destroyed.
    EXPECT_EQ(ShortStrToPChar(text), text.data());
    EXPECT_EQ(text, std::string("abc\0", 4));
    ShortStrToPChar(text);
    EXPECT_EQ(text.size(), 4u); // already ends with NUL
    // At 255 characters there is no room for one more, so the NUL replaces the last character:
    // index 253 keeps its 'x' and index 254 is lost.
    std::string full(255, 'x');
    ShortStrToPChar(full);
    EXPECT_EQ(full.size(), 255u);
    EXPECT_EQ(full.back(), '\0');
    EXPECT_EQ(full[253], 'x');
}

TEST_F(FormatTest, UnitCharacters) {
    // Some literals are split after \xB5 because a hex escape takes in all hex digits that follow,
    // and A and F are such digits. The conversion looks at the whole unit and not at single
    // letters: "um2" gets both signs, while "um" and "u" stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"um2", "\xB5m\xB2"},
        {"cm2", "cm\xB2"},
        {"uA", "\xB5"
               "A"},
        {"us", "\xB5s"},
        {"um", "um"},
        {"mA/cm2", "mA/cm\xB2"},
        {"uF/cm2", "\xB5"
                   "F/cm\xB2"},
        {"u", "u"},
    };
    for (const auto& [ascii, unit] : cases) {
        std::string t = ascii;
        AsciiToUnitChars(t);
        EXPECT_EQ(t, unit) << ascii;
    }
    std::string t = "\xB5"
                    "A/cm\xB2";
    UnitCharsToAscii(t);
    EXPECT_EQ(t, "uA/cm2");
}

// The undefined value is one particular bit pattern, so an ordinary NaN does not count as
// undefined. DoublesDiffer compares bits as well: 0.0 and -0.0 differ although == calls them
// equal, and two undefined values do not differ.
TEST_F(FormatTest, UndefinedValuesAreRecognisedByTheirBits) {
    double d = 1;
    SetDoubleUndefined(d);
    EXPECT_TRUE(IsDoubleUndefined(d));
    EXPECT_FALSE(IsDoubleUndefined(kNaN));
    EXPECT_FALSE(DoublesDiffer(d, DoubleUndefined()));
    EXPECT_TRUE(DoublesDiffer(0.0, -0.0));
    EXPECT_TRUE(DoublesDiffer(d, kNaN));
    EXPECT_FALSE(DoublesDiffer(1.5, 1.5));
    float f = 1;
    SetSingleUndefined(f);
    EXPECT_TRUE(IsSingleUndefined(f));
    EXPECT_FALSE(IsSingleUndefined(std::numeric_limits<float>::quiet_NaN()));
}

// The language code at the start decides, in either case, with or without a country and an
// encoding.
TEST_F(FormatTest, FarEastLocaleNames) {
    const std::pair<const char*, bool> cases[] = {
        {"zh_CN.UTF-8", true},  {"ja_JP", true}, {"ko_KR.eucKR", true}, {"KO", true},
        {"en_US.UTF-8", false}, {"C", false},    {"", false},           {"fr_FR", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsFarEastLocaleName(name), expected) << name;
}

// Sets environment variables for one test and puts the old values back.
class TScopedEnvironment {
public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied before the variable is changed, as setenv may invalidate what
        // getenv returned. An unset variable is kept as nullopt, which differs from one set to
        // empty text.
        Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~TScopedEnvironment() {
        // Undone from the last change to the first, so a variable set twice ends up with its
        // oldest value.
        for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

TEST_F(FormatTest, LanguageAndSeparatorsComeFromTheEnvironment) {
    TScopedEnvironment environment;
    environment.Set("LC_ALL", "C");
    environment.Set("LC_MESSAGES", nullptr);
    environment.Set("LANG", "en_US.UTF-8");
    EXPECT_FALSE(IsFarEastLanguage());
    const TFormatSettings c = UserLocaleFormatSettings();
    EXPECT_EQ(c.DecimalSeparator, '.');
    EXPECT_EQ(c.ThousandSeparator, ' '); // never "," beside a "." reader that also takes ","
    EXPECT_EQ(c.DateSeparator, '/');

    // Only LANG changes here and the answer turns, so an LC_ALL of "C" does not settle the
    // language.
    environment.Set("LANG", "ja_JP.UTF-8");
    EXPECT_TRUE(IsFarEastLanguage());
    // For such a language InitialiseFormatting switches to the plain u for micro; the fixture
    // restores the flag and the settings it may have changed.
    InitialiseFormatting();
    EXPECT_TRUE(AsciiMicro.load());
}

// ---- Dates and times ---------------------------------------------------------------------------------

TEST_F(FormatTest, DateTimesCountDaysFromTheEndOf1899) {
    // Starts away from the expected 0, so a call that did not write its result would be noticed.
    TDateTime v = -1;
    ASSERT_TRUE(TryEncodeDateTime(1899, 12, 30, 0, 0, 0, 0, v));
    EXPECT_EQ(v, 0.0);
    ASSERT_TRUE(TryEncodeDateTime(2004, 1, 1, 0, 0, 0, 0, v));
    EXPECT_EQ(v, 37987.0);
    ASSERT_TRUE(TryEncodeDateTime(2004, 1, 1, 6, 0, 0, 0, v));
    EXPECT_DOUBLE_EQ(v, 37987.25);
    // The whole part counts days and the fraction is the time of that day, even below zero. 06:00
    // on the day before the epoch is therefore -1 with .25 behind it, not -1 + 0.25 = -0.75.
    ASSERT_TRUE(TryEncodeDateTime(1899, 12, 29, 6, 0, 0, 0, v));
    EXPECT_DOUBLE_EQ(v, -1.25); // before the epoch the time still counts forward
    EXPECT_EQ(SafeFormatDateTime("yyyy-mm-dd hh:nn", v), "1899-12-29 06:00");
    // Parts out of range are refused and not carried over: 29 February needs a leap year, and hour
    // 24 is not hour 0 of the next day.
    EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, 0, 0, 0, 0, v));
    EXPECT_TRUE(TryEncodeDateTime(2024, 2, 29, 0, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeDateTime(2024, 1, 1, 24, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeDateTime(10000, 1, 1, 0, 0, 0, 0, v));
    EXPECT_GT(NowDateTime(), 44927.0); // after 1 January 2023
}

TEST_F(FormatTest, SafeFormatDateTimeFollowsTheFormatCodes) {
    TDateTime v = 0;
    ASSERT_TRUE(TryEncodeDateTime(2003, 11, 22, 14, 5, 9, 42, v)); // a Saturday
    // The letter m means the month unless it comes right after the hour, while n gives minutes in
    // these formats. An am/pm code switches to the 12-hour clock and sets the case of the marker.
    // Quoted text is copied without its quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"mm/dd/yy", "11/22/03"},
        {"mm/dd/yyyy hh:nn:ss", "11/22/2003 14:05:09"},
        {"d/m/yyyy h:n:s.zzz", "22/11/2003 14:5:9.042"},
        {"hh:mm", "14:05"}, // minutes right after the hour
        {"ddd dddd mmm mmmm", "Sat Saturday Nov November"},
        {"h:nn am/pm", "2:05 pm"},
        {"hh AM/PM", "02 PM"},
        {"c", "22/11/2003 14:05:09"},
        {"\"day\" d 'at' t", "day 22 at 14:05"},
        {"ddddd tt", "22/11/2003 14:05:09"},
        {"yyyy.mm.dd", "2003.11.22"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(SafeFormatDateTime(format, v), expected) << format;

    // The "c" format leaves out the time when it is exactly midnight.
    TDateTime midnight = 0;
    TryEncodeDateTime(2003, 11, 22, 0, 0, 0, 0, midnight);
    EXPECT_EQ(SafeFormatDateTime("c", midnight), "22/11/2003");

    TFormatSettings s;
    s.DateSeparator = '.';
    s.ShortDateFormat = "dd/mm/yyyy";
    SetFormatSettings(s);
    EXPECT_EQ(SafeDateToStr(v), "22.11.2003");
    // A slash in a format stands for the date separator that is set, so it comes out as a point
    // here.
    EXPECT_EQ(SafeFormatDateTime("mm/dd/yy", v), "11.22.03");
}

TEST_F(FormatTest, DateRoutinesFallBackOnFailure) {
    // A date that cannot be written gives a text of the same length as the format. Letters and
    // colons become #, while slashes, points and blanks stay.
    EXPECT_EQ(SafeFormatDateTime("mm/dd/yyyy hh:nn:ss", kNaN), "##/##/#### ########");
    EXPECT_EQ(SafeFormatDateTime("dd.mm.yy", 1e9), "##.##.##");
    EXPECT_EQ(SafeDateToStr(kInf), "01/01/04");
    EXPECT_EQ(SafeTimeToStr(kNaN), "00:00:00");
    EXPECT_EQ(DefaultDateTimeText(kNaN), "01/01/04 00:00:00");
    // 37987 is 1 January 2004, the same day as the fallback text 01/01/04. A caller cannot tell a
    // failed read from that date.
    EXPECT_EQ(SafeStrToDate("not a date"), 37987.0);
    EXPECT_EQ(SafeStrToDate("31/02/2004"), 37987.0);
    EXPECT_EQ(SafeStrToDate(""), 37987.0);
    // A time that cannot be read gives 0, which is also midnight.
    EXPECT_EQ(SafeStrToTime("25:00"), 0.0);
    EXPECT_EQ(SafeStrToTime("12:xx"), 0.0);
    EXPECT_EQ(SafeStrToTime(""), 0.0);
}

TEST_F(FormatTest, DatesAndTimesAreReadInTheLocaleOrder) {
    TDateTime expected = 0;
    TryEncodeDateTime(2003, 11, 22, 0, 0, 0, 0, expected);
    // The order of day and month comes from ShortDateFormat, which puts the day first until it is
    // changed below.
    EXPECT_EQ(SafeStrToDate("22/11/2003"), expected);
    EXPECT_EQ(SafeStrToDate(" 22 / 11 / 2003 "), expected);
    EXPECT_EQ(SafeStrToDate("22/11/03"), expected); // two-digit year near this century
    EXPECT_EQ(SafeDateToStr(SafeStrToDate("01/02/2024")), "01/02/2024");

    TFormatSettings s;
    s.ShortDateFormat = "mm/dd/yyyy";
    SetFormatSettings(s);
    EXPECT_EQ(SafeStrToDate("11/22/2003"), expected);
    EXPECT_EQ(SafeStrToDate("22/11/2003"), 37987.0); // month 22

    TDateTime t = 0;
    // Day 1899-12-30 is day 0, so the value is the bare time of day, as SafeStrToTime returns it.
    TryEncodeDateTime(1899, 12, 30, 13, 5, 7, 250, t);
    EXPECT_DOUBLE_EQ(SafeStrToTime("13:05:07.250"), t);
    EXPECT_DOUBLE_EQ(SafeStrToTime("1:05:07.250 PM"), t);
    EXPECT_DOUBLE_EQ(SafeStrToTime("12:00 am"), 0.0);
    // A lone number is taken as the hour: 6 of 24 is 0.25.
    EXPECT_DOUBLE_EQ(SafeStrToTime("6"), 0.25);
    // The 250 milliseconds are not written.
    EXPECT_EQ(SafeTimeToStr(t), "13:05:07");
    EXPECT_EQ(DefaultDateTimeText(expected + 0.5), "11/22/2003 12:00:00");
}

} // namespace
} // namespace lu::foundation
