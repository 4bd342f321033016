/*
 * Exercises the numeric entry helpers: formatting a value, counting decimals, rounding to a step,
 * clamping to limits, parsing committed text and filtering typed keys. The fixture pins the
 * decimal separator to "." and puts the earlier one back afterwards, because the separator is
 * shared by the whole process and two tests switch it to ",". Its short wrappers hide the long
 * argument lists and leave the values changed by reference in fixture members, where a test can
 * check them after the call. Beeps are counted through the scripted message boxes.
 */
#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "foundation/LuFormat.h"
#include "foundation/NumEntry.h"

using namespace lu::foundation;

namespace {

class NumEntry : public ::testing::Test {
protected:
    void SetUp() override {
        SavedSeparator = DecimalSeparator();
        SetDecimalSeparator('.');
    }
    void TearDown() override { SetDecimalSeparator(SavedSeparator); }

    // Digits and Exp are members because FormatNumEditText takes them by reference and may change
    // them: 20 digits come back as 18, and a small value switches the exponent form on. Both are
    // set again here, so nothing carries over from the previous call.
    std::string Format(double v, uint8_t digits, bool zero = false, bool grouping = false, bool exp = false) {
        Digits = digits;
        Exp = exp;
        return FormatNumEditText(Digits, Exp, zero, v, grouping, "pass");
    }

    // Takes min before max, while RoundAndClamp wants max first; the swap is made here. The
    // default limits 0 and 0 are equal, which means no limits.
    double Round(double v, double precision, double min = 0, double max = 0, uint8_t digits = 3) {
        return RoundAndClamp(true, digits, false, v, precision, max, min, false, OutOfRange, false, "pass");
    }

    lu::test::TScriptedMessageBoxes Boxes;
    char SavedSeparator = '.';
    uint8_t Digits = 0;
    bool Exp = false;
    bool OutOfRange = false;
};

} // namespace

TEST_F(NumEntry, FormatsValues) {
    struct TCase {
        double Value;
        uint8_t Digits;
        bool Zero, Grouping, Exp;
        const char* Text;
        // The exponent flag expected after the call, which differs from Exp when the formatter
        // turns the form on by itself.
        bool ExpAfter;
    };
    // A non-zero value below one unit of the last decimal switches to the exponent form: with 3
    // digits 0.0009 is under 0.001 and gives "9.000e-4", while 0.001 itself stays fixed. With 0
    // digits the bound is 1, so 0.5 becomes "5e-1". Zero = true drops trailing zeros, so 2.5 is
    // "2.5" and not "2.500".
    const TCase cases[] = {
        {1.23456, 3, false, false, false, "1.235", false},
        {2.5, 3, true, false, false, "2.5", false},
        {3, 3, true, false, false, "3", false},
        {0.0001234, 3, false, false, false, "1.234e-4", true},
        {1.5, 3, false, false, true, "1.500", true},
        {12346, 3, false, false, true, "1.235e4", true},
        {1500, 2, false, true, false, "1 500.00", false},
        {0.0009, 3, false, false, false, "9.000e-4", true},
        {0.001, 3, false, false, false, "0.001", false},
        {0, 3, false, false, false, "0.000", false},
        {0.5, 0, false, false, false, "5e-1", true},
        {1e30, 3, true, false, true, "1e30", true},
        {-0.00002, 2, true, false, false, "-2e-5", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.Value, c.Digits, c.Zero, c.Grouping, c.Exp), c.Text) << c.Value;
        EXPECT_EQ(Exp, c.ExpAfter) << c.Value;
    }
    EXPECT_EQ(Format(DoubleUndefined(), 3), "pass");
    EXPECT_EQ(Format(1, 20), "1.000000000000000000");
    EXPECT_EQ(Digits, 18);
    // The separator also applies to the mantissa of the exponent form.
    SetDecimalSeparator(',');
    EXPECT_EQ(Format(2.5, 2), "2,50");
    EXPECT_EQ(Format(0.0001234, 3), "1,234e-4");
}

TEST_F(NumEntry, CountsDecimals) {
    EXPECT_EQ(CountDecimals("1.2345"), 4);
    // Counting ends at the exponent letter: two decimals here, and none in "1e3.5", whose point
    // comes after the "e".
    EXPECT_EQ(CountDecimals("1.25e-3"), 2);
    EXPECT_EQ(CountDecimals("125"), 0);
    EXPECT_EQ(CountDecimals("1e3.5"), 0);
}

TEST_F(NumEntry, RoundsToTheStepAndClampsToTheLimits) {
    EXPECT_EQ(Round(1.23456, 0.001), 1.235);
    EXPECT_EQ(Round(1.2350000001, 0.001), 1.2350000001); // within a thousandth of the step: kept
    // Near zero the keep rule does not hold: this value is 0.0004 of a step away from 0, yet
    // becomes exactly 0.
    EXPECT_EQ(Round(0.0000004, 0.001), 0.0);
    EXPECT_EQ(Boxes.Beeps(), 0);

    // An overshoot of 5e-7, far below the step of 0.001, is brought back to the limit without a
    // beep and without setting the flag.
    EXPECT_EQ(Round(10.0000005, 0.001, 0, 10), 10.0);
    EXPECT_FALSE(OutOfRange);
    EXPECT_EQ(Boxes.Beeps(), 0);
    EXPECT_EQ(Round(10.5, 0.001, 0, 10), 10.0);
    EXPECT_TRUE(OutOfRange);
    EXPECT_EQ(Boxes.Beeps(), 1);
    EXPECT_EQ(Round(-3, 0.001, 0, 10), 0.0);
    EXPECT_EQ(Boxes.Beeps(), 2);
    EXPECT_EQ(Round(50, 0.001, 5, 5), 50.0); // Min = Max: no limits
    // The flag left true by 10.5 has been cleared, so a caller need not reset it.
    EXPECT_FALSE(OutOfRange);

    // The undefined value passes untouched, limits included.
    EXPECT_TRUE(IsDoubleUndefined(Round(DoubleUndefined(), 0.001, 0, 10)));
    // Too large to round: only limited.
    EXPECT_EQ(Round(1e300, 1e-3), 1e300);
    EXPECT_EQ(Round(-1e300, 1e-3), -1e300);
    EXPECT_EQ(Boxes.Beeps(), 2);

    // Called directly to pass true as the argument before the pass text. That mutes the beep, but
    // the value is still limited and the flag still set.
    bool out = false;
    EXPECT_EQ(RoundAndClamp(true, 3, false, 10.5, 0.001, 10, 0, false, out, true, "pass"), 10.0);
    EXPECT_TRUE(out);
    EXPECT_EQ(Boxes.Beeps(), 2); // silenced
}

TEST_F(NumEntry, RoundClampFormatWritesIntegersWithoutDecimals) {
    // With the real flag false the 3 digits are ignored and the text is made with none, hence
    // "5e-1" as in FormatsValues; v keeps its half.
    double v = 0.5;
    std::string text;
    RoundClampFormat(v, false, 3, text, "pass", false, false, false, false, 0, 0, 0.001);
    EXPECT_EQ(v, 0.5);
    EXPECT_EQ(text, "5e-1");
    v = 1.23456;
    RoundClampFormat(v, true, 3, text, "pass", false, false, false, false, 0, 0, 0.001);
    EXPECT_EQ(v, 1.235);
    EXPECT_EQ(text, "1.235");
    v = DoubleUndefined();
    RoundClampFormat(v, true, 3, text, "skip", false, false, false, false, 0, 10, 0.001);
    EXPECT_EQ(text, "skip");
}

TEST_F(NumEntry, ParsesCommittedEntries) {
    struct TCase {
        const char* Typed;
        bool Real;
        double Min, Max, Current;
        double Value;
        const char* Text;
        int Beeps;
        bool Exp;
    };
    // Entries that need no correction keep their typed form: "1 234.5" is not rewritten as
    // "1234.500". Empty text brings back Current silently, unreadable text does so with a beep. An
    // integer entry is truncated: "79e-1" is 7.9 and yields 7.
    const TCase cases[] = {
        {"1.23456", true, 0, 0, 0, 1.235, "1.235", 1, false}, // too many decimals
        {"1.235", true, 0, 0, 0, 1.235, "1.235", 0, false},
        {"12.5", true, 0, 10, 0, 10, "10.000", 1, false}, // out of range: one beep only
        {"12.54321", true, 0, 10, 0, 10, "10.000", 1, false},
        {"1e-3", true, 0, 100, 0, 0.001, "1e-3", 0, true},
        {"", true, 0, 0, 2.5, 2.5, "2.500", 0, false},
        {"abc", true, 0, 0, 4, 4, "4.000", 1, false},
        {"1-2", true, 0, 0, 4, 4, "4.000", 1, false},
        {"79e-1", false, 0, 0, 0, 7, "7", 0, true},
        {"-7", false, 0, 100, 3, 0, "0", 1, false},
        {"12", false, 0, 100, 3, 12, "12", 0, false},
        {"x", false, 0, 0, 3.7, 3, "4", 1, false},
        {"1 234.5", true, 0, 0, 0, 1234.5, "1 234.5", 0, false},
    };
    for (const auto& c : cases) {
        // Beeps add up over calls, so the count is cleared for the row to be judged alone.
        Boxes.Clear();
        // The text goes in as typed and comes back as the text to display.
        std::string text = c.Typed;
        bool exp = false;
        const double v = ParseNumEditText(text, c.Real, "pass", false, false, false, exp, 3, c.Min, c.Max,
                                          0.001, c.Current);
        EXPECT_EQ(v, c.Value) << c.Typed;
        EXPECT_EQ(text, c.Text) << c.Typed;
        EXPECT_EQ(Boxes.Beeps(), c.Beeps) << c.Typed;
        EXPECT_EQ(exp, c.Exp) << c.Typed;
    }
    // The pass text stands for the undefined value: neither the current value 5 nor the limits 0
    // to 10 replace it.
    std::string text = "pass";
    bool exp = false;
    EXPECT_TRUE(IsDoubleUndefined(
        ParseNumEditText(text, true, "pass", false, false, false, exp, 3, 0, 10, 0.001, 5)));
    EXPECT_EQ(text, "pass");
}

TEST_F(NumEntry, FiltersKeys) {
    // Offers the keys one at a time against the same remaining text and returns those let through,
    // in their original order.
    auto accepted = [](const std::string& keys, bool real, bool passOn, const std::string& remaining,
                       double min, double max) {
        std::string result;
        for (char k : keys)
            if (IsNumEditKey(static_cast<unsigned char>(k), real, passOn, remaining, min, max, 'p'))
                result += k;
        return result;
    };
    const std::string all = "0123456789.,+-eEpxa\b";
    // The minimum of 0 rules out a minus sign, and "p", the pass key, gets through because passOn
    // is true.
    EXPECT_EQ(accepted(all, true, true, "", 0, 100), "0123456789.eEp\b");
    EXPECT_EQ(accepted(all, true, false, "", 0, 100), "0123456789.eE\b");
    // After an "e" a second one is refused, but both signs are open for the exponent even with a
    // minimum of 0.
    EXPECT_EQ(accepted(all, true, false, "1e", 0, 100), "0123456789.+-\b");
    EXPECT_EQ(accepted(all, true, false, "", -5, 5), "0123456789.-eE\b");
    // The text already has its sign and its point, so neither is accepted again.
    EXPECT_EQ(accepted(all, true, false, "-1.5", -5, 5), "0123456789eE\b");
    // An integer entry refuses the point but takes an exponent. Equal limits mean none, so the
    // minus sign is allowed.
    EXPECT_EQ(accepted(all, false, false, "", 0, 0), "0123456789-eE\b");
    EXPECT_FALSE(IsNumEditKey(U'\u20AC', true, false, "", 0, 0, 'p'));
    SetDecimalSeparator(',');
    EXPECT_EQ(accepted(all, true, false, "", 0, 0), "0123456789.,-eE\b"); // "." stays allowed
    EXPECT_EQ(accepted(all, true, false, "1,5", 0, 0), "0123456789.-eE\b");
}
