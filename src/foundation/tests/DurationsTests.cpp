/*
 * Checks how durations are split into hours, minutes and seconds, written as text and read back,
 * along with small helpers for versions, dates, number ranges, file dialogs, comparisons and
 * phase. Split and the text functions are chained in several tests, so that a rounded value is
 * followed from seconds to text and back to seconds. The texts depend on the global decimal
 * separator, which a scoped object sets and restores.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/GlobalTables.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFormat.h"

using namespace lu::foundation;

namespace {

class TDecimalPoint {
public:
    // The old separator is saved in the initialiser, before the body replaces it. When two of
    // these are nested, the inner one goes first and brings back the outer one's separator.
    explicit TDecimalPoint(char separator) : Saved(DecimalSeparator()) { SetDecimalSeparator(separator); }
    ~TDecimalPoint() { SetDecimalSeparator(Saved); }

private:
    char Saved;
};

struct THms {
    float H, M, S;
};

// Hands back the three parts even when the conversion fails, because the overflow test looks at
// the values left behind.
THms Split(double seconds, uint8_t mode, bool* ok = nullptr) {
    THms p{};
    const bool result = SecondsToHMS(seconds, mode, p.H, p.M, p.S);
    if (ok) *ok = result;
    return p;
}

} // namespace

TEST(Durations, SplitsSecondsWithTheRoundingOfTheMode) {
    TDecimalPoint point('.');
    struct TCase {
        double Seconds;
        uint8_t Mode;
        float H, M, S;
        const char* Text;
    };
    // 3725.5 is 3600 + 120 + 5.5, hence 1:02:05.5. Mode 0 rounds to milliseconds; both results of
    // mode 1 lie on multiples of 0.0002 s. A negative duration carries its sign in the minutes and
    // in the seconds.
    const TCase cases[] = {
        {3725.5, 0, 1, 2, 5.5f, "1:02:05.5000"},
        {59, 0, 0, 0, 59, "0:00:59.0000"},
        {7.5, 0, 0, 0, 7.5f, "0:00:07.5000"},
        {0.00013, 1, 0, 0, 0.0002f, "0:00:00.0002"},
        {-90, 0, 0, -1, -30, "0:-1:-30.0000"},
        // Rounding up to 60 seconds stays in the seconds.
        {59.9996, 0, 0, 0, 60, "0:00:60.0000"},
        {3599.9999, 1, 0, 59, 60, "0:59:60.0000"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const THms p = Split(c.Seconds, c.Mode, &ok);
        EXPECT_TRUE(ok) << c.Seconds;
        EXPECT_EQ(p.H, c.H) << c.Seconds;
        EXPECT_EQ(p.M, c.M) << c.Seconds;
        EXPECT_NEAR(p.S, c.S, 1e-5) << c.Seconds;
        EXPECT_EQ(HMSToText(p.H, p.M, p.S), c.Text) << c.Seconds;
    }
}

TEST(Durations, SixtySecondsReadBackAsTheSameSeconds) {
    TDecimalPoint point('.');
    // These values round up to a full minute that is not carried over: 119.9999 becomes 1 minute
    // and 60 seconds, which reads back as 120. The sum is compared, as the parts may differ from
    // the usual split.
    for (double seconds : {59.9996, 119.9999, 3599.9996, 7199.99995}) {
        const THms p = Split(seconds, 0);
        float h = 0, m = 0, s = 0;
        TextToHMS(HMSToText(p.H, p.M, p.S), h, m, s);
        EXPECT_NEAR(h * 3600.0 + m * 60.0 + s, std::round(seconds * 1000) / 1000, 1e-3) << seconds;
    }
    // The text functions round to four decimals themselves and also leave 60 in the seconds.
    EXPECT_EQ(HMSToText(0, 59, 59.99999f), "0:59:60.0000");
    EXPECT_EQ(MSToText(3, 59.99999f), "3:60.0000");
}

TEST(Durations, UndefinedAndOverflow) {
    bool ok = false;
    // An undefined duration is a valid input: the call succeeds, the three parts are undefined and
    // the text is "pass".
    THms p = Split(DoubleUndefined(), 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(IsSingleUndefined(p.H) && IsSingleUndefined(p.M) && IsSingleUndefined(p.S));
    EXPECT_EQ(HMSToText(p.H, p.M, p.S), "pass");
    // A plain NaN is refused although the undefined value is accepted, so the two must be told
    // apart. Values too large for the parts fail the same way.
    for (double bad : {1e300, -1e300, std::nan(""), double(INFINITY)}) {
        p = Split(bad, 0, &ok);
        EXPECT_FALSE(ok) << bad;
        EXPECT_EQ(p.H, 999999.0f);
        EXPECT_EQ(p.M, 99.0f);
        EXPECT_EQ(p.S, 99.999f);
        // The marker shows as itself, never as a duration one could believe.
        TDecimalPoint point('.');
        EXPECT_EQ(HMSToText(p.H, p.M, p.S), "999999:99:99.9990");
        EXPECT_EQ(HMToText(p.H, p.M), "999999:99");
        EXPECT_EQ(MSToText(p.M, p.S), "99:99.9990");
    }
}

TEST(Durations, OtherTexts) {
    TDecimalPoint point('.');
    EXPECT_EQ(HMSToText(1, 2, 3.456f), "1:02:03.4560");
    EXPECT_EQ(HMToText(1, 5), "1:05");
    EXPECT_EQ(HMToText(0, 0), "0:00");
    // Minutes above 59 stay as they are, since this text has no hours to carry into.
    EXPECT_EQ(MSToText(125, 7.25f), "125:07.2500");
    TDecimalPoint comma(',');
    EXPECT_EQ(MSToText(1, 7.25f), "1:07,2500");
}

TEST(Durations, ParsesTexts) {
    TDecimalPoint point('.');
    struct TCase {
        const char* Text;
        float H, M, S;
    };
    // Missing parts are taken from the left, so "30:15" is minutes and seconds. A slash separates
    // like a colon, unreadable parts become 0, and a fourth part turns the seconds to 0 instead of
    // 3.
    const TCase cases[] = {
        {"1:30:15.5", 1, 30, 15.5f}, {"30:15", 0, 30, 15}, {"15", 0, 0, 15},
        {"1/2/3", 1, 2, 3},          {"", 0, 0, 0},        {"a:b:c", 0, 0, 0},
        {" 1 : 2 : 3 ", 1, 2, 3},    {"1:2:", 1, 2, 0},    {"1:2:3:4", 1, 2, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 exposes a part that the call leaves unwritten.
        float h = -1, m = -1, s = -1;
        TextToHMS(c.Text, h, m, s);
        EXPECT_EQ(h, c.H) << c.Text;
        EXPECT_EQ(m, c.M) << c.Text;
        EXPECT_EQ(s, c.S) << c.Text;
    }
    float h = -1, m = -1;
    TextToHM("2:05", h, m);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(m, 5);
    // A lone number counts as minutes, not hours.
    TextToHM("45", h, m);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 45);
    std::string hs, ms;
    // An empty part between two colons stays empty, and what follows the second colon is dropped.
    SplitHMText("2::7", hs, ms);
    EXPECT_EQ(hs, "2");
    EXPECT_EQ(ms, "");
    SplitHMText("2:07:9", hs, ms);
    EXPECT_EQ(ms, "07");
}

TEST(Durations, Versions) {
    EXPECT_EQ(VersionToStr(556), "5.56");
    EXPECT_EQ(VersionToStr(506), "5.06");
    EXPECT_EQ(VersionToStr(500), "5.00");
    EXPECT_EQ(VersionToStr(0), "0.00");
    EXPECT_EQ(StrToVersion("5.56"), 556);
    EXPECT_EQ(StrToVersion("5,06"), 506);
    // The digits on both sides of the separator are joined, so "5.6" gives 56 and not 560; the
    // minor number needs two digits.
    EXPECT_EQ(StrToVersion("5.6"), 56);
    EXPECT_EQ(StrToVersion(""), 0);
    EXPECT_EQ(StrToVersion("v5"), 0);
    // A number too large, a sign or a letter gives 0, the same as an empty text.
    EXPECT_EQ(StrToVersion("99999999999999"), 0);
    EXPECT_EQ(StrToVersion("-5"), 0);
}

TEST(Durations, DatesAndRanges) {
    EXPECT_EQ(MonthName(1), "January");
    EXPECT_EQ(MonthName(12), "December");
    EXPECT_EQ(MonthName(0), "XXXXX");
    EXPECT_EQ(MonthName(13), "XXXXX");
    EXPECT_EQ(DateToLongText(2014, 3, 5), "March 5, 2014");
    // Channels run from 1 to 20, devices from 1 to 16 and experiment codes from 0 to 134.
    EXPECT_FALSE(IsValidChannelNumber(0));
    EXPECT_TRUE(IsValidChannelNumber(20));
    EXPECT_FALSE(IsValidChannelNumber(21));
    EXPECT_TRUE(IsValidDeviceNumber(16));
    EXPECT_FALSE(IsValidDeviceNumber(17));
    EXPECT_FALSE(IsValidDeviceNumber(0));
    // Cut to one byte, 257 would become 1 and pass as valid.
    EXPECT_FALSE(IsValidDeviceNumber(257)) << "no number wraps into the range";
    EXPECT_TRUE(IsValidExpCode(0));
    EXPECT_TRUE(IsValidExpCode(134));
    EXPECT_FALSE(IsValidExpCode(135));
}

TEST(Durations, FileDialogsRaiseTheirSessionFlag) {
    bool seen = false;
    EXPECT_TRUE(ExecuteOpenDialog([&] {
        // Read inside the callback, because the flag is up just while the dialog runs and is down
        // again after the call.
        seen = SessionState().FileOpenDialogRunning && !SessionState().FileSaveDialogRunning;
        return true;
    }));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(SessionState().FileOpenDialogRunning);
    // The callback's false is passed on, and the flag is lowered in this case too.
    EXPECT_FALSE(ExecuteSaveDialog([&] {
        seen = SessionState().FileSaveDialogRunning;
        return false;
    }));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(SessionState().FileSaveDialogRunning);
}

TEST(Durations, NaNTestsAndComparisons) {
    // The undefined values count as NaN; infinities do not.
    EXPECT_FALSE(IsSingleNotNaN(SingleUndefined()));
    EXPECT_FALSE(IsDoubleNotNaN(DoubleUndefined()));
    EXPECT_TRUE(IsSingleNotNaN(INFINITY));
    EXPECT_TRUE(IsDoubleNotNaN(-INFINITY));
    EXPECT_TRUE(IsDoubleNotNaN(0.0));

    // The limit itself is excluded: 0.9 in 1000 passes, 1 in 1000 does not.
    EXPECT_TRUE(SameSinglePerMil(1000, 1000.9f));
    EXPECT_FALSE(SameSinglePerMil(1000, 1001));
    EXPECT_TRUE(SameSinglePerMil(-5, -5));
    EXPECT_FALSE(SameSinglePerMil(-1000, -1000.1f)); // negative values compare only for equality

    // The sign of the tolerance is ignored: a difference of 0.05 lies within -0.1.
    EXPECT_TRUE(SameSingleAbs(1, 1.05f, -0.1f));
    EXPECT_FALSE(SameSingleAbs(1, 1.2f, 0.1f));
    EXPECT_TRUE(SameSingleRel(100, 150, 0.5f)); // inclusive
    EXPECT_FALSE(SameDoubleRel(100, 150, 0.5)); // strict
    EXPECT_TRUE(SameSingleRel(0.5f, 0, 0.5f));  // y = 0: absolute tolerance
    EXPECT_TRUE(SameSingleRel(100, 150, 5));    // tolerance capped at 1
    // With the tolerance capped at 1, a difference of 150 exceeds the 100 it is measured against.
    EXPECT_FALSE(SameSingleRel(100, 250, 5));
}

TEST(Durations, ModulusAndPhase) {
    double modulus = 0, phase = 0;
    // The phase is the negated angle: 3 and -4 give modulus 5 and +53.13 degrees, and 0 and 2 give
    // -90. A zero vector has the fixed phase 90.
    ModulusAndPhase(3, -4, modulus, phase);
    EXPECT_DOUBLE_EQ(modulus, 5);
    EXPECT_NEAR(phase, 53.13, 0.005);
    ModulusAndPhase(0, 0, modulus, phase);
    EXPECT_EQ(modulus, 0);
    EXPECT_EQ(phase, 90);
    ModulusAndPhase(0, 2, modulus, phase);
    EXPECT_EQ(phase, -90);
}
