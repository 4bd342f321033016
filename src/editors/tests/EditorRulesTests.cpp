// The rules behind the duration control and the values of the form controls, without windows.
#include <gtest/gtest.h>

#include <cmath>

#include "datafiles/ExperimentSettingsRecords.h"
#include "editors/FormValues.h"
#include "editors/TimeEditRules.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"

using namespace lu::editors;

namespace {

// --- Durations ---

TEST(TimeEditRules, UnitListOrderAndFarEastMicro) {
    // The lists are compared by position, so the display order counts as well as the texts.
    EXPECT_EQ(TimeUnitListTexts(false),
              (std::vector<std::string>{"\xB5s", "ms", "sec", "min", "hrs", "hms", "days"}));
    EXPECT_EQ(TimeUnitListTexts(true).front(), "us");
    EXPECT_EQ(TimeUnitFromText("us"), 5);
    EXPECT_EQ(TimeUnitFromText("\xB5s"), 5);
    EXPECT_EQ(TimeUnitFromText("sec"), 3);
    EXPECT_EQ(TimeUnitFromText("hms"), 6);
    EXPECT_EQ(TimeUnitFromText("days"), 0);
    // Only an exact list text is recognised; a usual abbreviation such as "s" is not.
    EXPECT_EQ(TimeUnitFromText("s"), -1);
    EXPECT_EQ(TimeUnitFromText(""), -1);
    ASSERT_NE(TimeUnitDef(3), nullptr);
    EXPECT_EQ(TimeUnitDef(3)->Digits, 6);
    // Index 7 is the count of units, the first one past "hms".
    EXPECT_EQ(TimeUnitDef(7), nullptr);
    EXPECT_EQ(TimeUnitDef(-1), nullptr);
}

// Each text is read back and written once more, so a change to the writer or the reader alone
// shows here. The fraction is lost on the first writing: 7322.75 gives "02:02:02", which reads as
// 7322.
TEST(TimeEditRules, HmsTextsReadBackAsTheirValue) {
    struct TCase {
        double Seconds;
        const char* Text;
    };
    // 359999 and 360000 lie on either side of the step from two hour digits to three.
    const TCase cases[] = {{0, "00:00:00"},       {3725, "01:02:05"},      {359999, "99:59:59"},
                           {360000, "100:00:00"}, {3600000, "1000:00:00"}, {59.9, "00:00:59"},
                           {86399, "23:59:59"},   {7322.75, "02:02:02"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(SecondsToHmsText(c.Seconds), c.Text);
        const auto back = HmsTextToSeconds(c.Text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, std::trunc(c.Seconds));
        EXPECT_EQ(SecondsToHmsText(*back), c.Text);
    }
    EXPECT_EQ(HmsHourDigits(3725), 2);
    EXPECT_EQ(HmsHourDigits(360000), 3);
}

TEST(TimeEditRules, HmsReaderRefusesWhatItCannotRead) {
    // "1_" is 10 hours, while "0_" and "__" are 0, which makes 36000 s.
    EXPECT_EQ(HmsTextToSeconds("1_:0_:__"), 10 * 3600 + 0 * 60 + 0);
    EXPECT_EQ(HmsTextToSeconds(" 1:02:03"), 3723);
    // The first two have too few colons and the third has one too many. The next two hold a
    // letter, and the last has ten digits in its hours.
    for (const char* bad : {"", "12:30", "1:2:3:4", "aa:00:00", "01:0x:00", "1234567890:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(HmsTextToSeconds(bad).has_value());
    }
    EXPECT_THROW(HmsTextToSecondsOrRaise("xx:00:00"), lu::foundation::EResult);
    EXPECT_EQ(SecondsToHmsText(-5), "00:00:00");
    EXPECT_EQ(SecondsToHmsText(std::nan("")), "00:00:00");
}

} // namespace

// --- Values between controls and the parameter list ---

namespace {

using lu::catalogue::TVariant;

// Each row gives the value held, the stored type, the number entered and the value wanted. An
// empty TVariant leaves the kind to the stored type.
TEST(FormValues, WrittenInTheKindTheParameterHolds) {
    struct TCase {
        TVariant Current;
        uint8_t Type;
        double Number;
        TVariant Want;
    };
    // Numbers outside the range end at its nearest limit, as 300 does at 255, and a NaN becomes 0.
    // The lowest int32_t is written as -2147483647 - 1 because 2147483648 does not fit an int
    // before the minus is applied.
    const TCase cases[] = {
        {uint8_t{1}, 1, 3.6, uint8_t{4}},
        {uint8_t{1}, 1, 300, uint8_t{255}},
        {uint8_t{1}, 1, -2, uint8_t{0}},
        {int32_t{0}, 6, 2.5, int32_t{2}}, // halves to even
        {int32_t{0}, 6, 4294967295.0, int32_t{2147483647}},
        {int32_t{0}, 6, -1e12, int32_t{-2147483647 - 1}},
        {int32_t{0}, 6, std::nan(""), int32_t{0}},
        {0.0, 2, 0.1, 0.1},
        {true, 20, 0, false},
        {TVariant{}, 20, 2, true},
        {TVariant{}, 2, 0.25, 0.25},
        {TVariant{}, 6, 7, int32_t{7}},
        {TVariant{}, 1, 7, uint8_t{7}},
        {TVariant{}, 21, -3, uint32_t{0}},
        {uint8_t{0}, 6, 9, uint8_t{9}}, // the kind held wins over the stored type
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Number);
        EXPECT_EQ(ValueLike(c.Current, c.Type, c.Number), c.Want);
    }
    // A parameter without a number, empty or text, counts as 0.
    EXPECT_EQ(NumberOf(TVariant{}), 0.0);
    EXPECT_EQ(NumberOf(TVariant{std::string("abc")}), 0.0);
    EXPECT_EQ(NumberOf(TVariant{int16_t{-4}}), -4.0);
}

// With the last argument true, step 0 is left out: of three steps 1 and 2 remain, of one step none
// (-1), and tab 1 stands for step 2. With it false, tab and step are the same.
TEST(FormValues, StepsShownByTheForms) {
    EXPECT_EQ(ClampStep(0, 0, false), -1);
    EXPECT_EQ(ClampStep(5, 3, false), 2);
    EXPECT_EQ(ClampStep(-1, 3, false), 0);
    EXPECT_EQ(ClampStep(1, 1, true), -1);
    EXPECT_EQ(ClampStep(0, 3, true), 1);
    EXPECT_EQ(ClampStep(4, 3, true), 2);
    EXPECT_EQ(TabOfStep(2, true), 1);
    EXPECT_EQ(StepOfTab(1, true), 2);
    EXPECT_EQ(StepOfTab(1, false), 1);
}

} // namespace
