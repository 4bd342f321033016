/*
 * Checks the conversions between unit texts, (kind, index) pairs, combo selections and values with
 * SI prefixes, together with the helpers for frequency texts, ASCII texts, file names and time
 * spans. All tests share one fixture, which sets the decimal separator to a point and the micro
 * sign to its \xB5 spelling, because both are process-wide and change the expected texts. Scripted
 * message boxes collect what the unit functions report, so the tests can show that an unknown unit
 * stays silent in normal mode and is reported in debug mode. The debug test sets the command line
 * before it calls InitialiseFolders, and repeats that order to leave the mode again.
 */
#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuTechID.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/LuUnits.h"
#include "platform/Folders.h"

using namespace lu::foundation;

namespace {

class UnitTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // Both globals outlive the test, so their old values are kept before they are overwritten
        // and TearDown can give them back.
        SavedSeparator = DecimalSeparator();
        SavedAscii = AsciiMicro;
        SetDecimalSeparator('.');
        AsciiMicro = false;
        InitialiseTechIDTable();
    }
    void TearDown() override {
        SetDecimalSeparator(SavedSeparator);
        AsciiMicro = SavedAscii;
    }

    lu::test::TScriptedMessageBoxes Boxes;
    char SavedSeparator = '.';
    bool SavedAscii = false;
};

} // namespace

TEST_F(UnitTexts, TextsToPairsAndBack) {
    // For a refused text, Kind and Index are 0, since the call is expected to write 0 to both
    // outputs.
    struct TCase {
        const char* Text;
        bool Ok;
        TUnitKind Kind;
        uint8_t Index;
    };
    // clang-format off
    const TCase cases[] = {
        {"mA", true, 3, 1},       {"mA/s", true, 11, 1}, {"\xB5" "A.h", true, 4, 2}, {"uA.h", false, 0, 0},
        {"uC", false, 0, 0},      {"uA", true, 3, 2},    {"uHz", true, 5, 4},        {"\xB5s", true, 1, 5},
        {"mV/mn", true, 10, 0},   {"pC", true, 4, 11},   {"MHz", true, 5, 0},        {"mhz", false, 0, 0},
        {"", false, 0, 0},        {"mV/h", false, 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // 99 is neither a right answer nor the failure answer, so an output that the call leaves
        // untouched is noticed.
        TUnitKind kind = 99;
        uint8_t index = 99;
        EXPECT_EQ(GetUnitFromText(c.Text, kind, index), c.Ok) << c.Text;
        EXPECT_EQ(kind, c.Kind) << c.Text;
        EXPECT_EQ(index, c.Index) << c.Text;
        if (c.Ok) {
            // The reader takes "uA" and "uHz", but with AsciiMicro off the writer gives the \xB5
            // form: "uHz" goes to (5, 4) and comes back as "\xB5Hz".
            EXPECT_EQ(GetTextFromUnit(kind, index),
                      c.Text[0] == 'u' ? std::string("\xB5") + (c.Text + 1) : c.Text);
        }
    }
    EXPECT_TRUE(Boxes.Shown().empty()); // outside debug mode nothing is shown
}

TEST_F(UnitTexts, AsciiMicroSparesTheChargeUnits) {
    AsciiMicro = true;
    EXPECT_EQ(GetTextFromUnit(3, 2), "uA");
    // Charge units keep \xB5 even with the flag on. GetUnitFromText refuses "uA.h" and "uC", so a
    // text written that way could not be read back.
    EXPECT_EQ(GetTextFromUnit(4, 2), "\xB5"
                                     "A.h");
    EXPECT_EQ(GetTextFromUnit(4, 9), "\xB5"
                                     "C");
    EXPECT_EQ(GetTextFromUnit(1, 5), "us");
}

TEST_F(UnitTexts, FactorsAndFallbacks) {
    // Index 0 of kind 10 is mV/mn: 1e-3 V in 60 s gives 1e-3 / 60 V/s.
    EXPECT_DOUBLE_EQ(CvtUnitToDflt(10, 0), 1e-3 / 60);
    EXPECT_EQ(CvtUnitToDflt(10, 4), 1.0); // mV/h is not a unit of this vocabulary
    EXPECT_EQ(CvtUnitToDflt(1, 0), 86400.0);
    // 1 mA.h is 1e-3 A for 3600 s, so 3.6 C.
    EXPECT_EQ(CvtUnitToDflt(4, 1), 3.6);
    EXPECT_EQ(CvtUnitToDflt(2, 0), 1.0);
    EXPECT_EQ(GetTextFromUnit(1, 0), "s"); // d has a factor but no text
    // An index outside the list gives the default text of its kind. For charge the last index is
    // 11 (pC), so 12 already falls back to "C".
    EXPECT_EQ(GetTextFromUnit(10, 9), "mV/s");
    EXPECT_EQ(GetTextFromUnit(4, 12), "C");
    EXPECT_EQ(GetTextFromUnit(7, 0), "");
    EXPECT_TRUE(Boxes.Shown().empty());
}

TEST_F(UnitTexts, ComboOperations) {
    TComboItems box;
    FillCurrentUnits(&box);
    // 0 is also the index of "A", so the answer alone does not tell a caller that nothing is
    // selected.
    EXPECT_EQ(GetUnitFromCombo(&box), 0); // no selection
    EXPECT_EQ(GetUnitFactorFromCombo(&box), 1.0);
    SetUnitInCombo(&box, 2);
    EXPECT_EQ(box.Selected, 2);
    EXPECT_EQ(GetUnitFromCombo(&box), 2);
    EXPECT_DOUBLE_EQ(GetUnitFactorFromCombo(&box), 1e-6);
    SetUnitInCombo(&box, 9); // an unknown index names the kind's fallback text
    EXPECT_EQ(box.Selected, 0);
    TComboItems some;
    some.Items = {"mA", "\xB5"
                        "A"};
    some.Selected = 0;
    // The selection goes by text, not by position. Index 0 means "A" although item 0 here is "mA",
    // and clearing the selection avoids showing a wrong unit.
    SetUnitInCombo(&some, 0); // "A" is not offered: no selection
    EXPECT_EQ(some.Selected, -1);
    EXPECT_EQ(FindComboItem(&box, "nA"), 3);
    EXPECT_EQ(FindComboItem(&box, "NA"), -1);
    EXPECT_EQ(FindComboItem(nullptr, "nA"), -1);

    // The first item decides whether a box counts as a unit list. This one does not, so its
    // selection stays, while the list above lost its selection.
    TComboItems words;
    words.Items = {"Linear", "Logarithmic"};
    words.Selected = 1;
    SetUnitInCombo(&words, 0); // the first item is no unit: untouched
    EXPECT_EQ(words.Selected, 1);
    EXPECT_EQ(GetUnitFromCombo(&words), 0);
    EXPECT_EQ(GetUnitFactorFromCombo(&words), 1.0);
    EXPECT_EQ(GetUnitFromCombo(nullptr), 0);
    EXPECT_EQ(GetUnitFactorFromCombo(nullptr), 1.0);
    SetUnitInCombo(nullptr, 1);
}

TEST_F(UnitTexts, FormatsValuesWithSIPrefixes) {
    // The first argument is the number of decimals after scaling: 0.0125 A becomes 12.5 mA and
    // prints as 12.50.
    EXPECT_EQ(FormatValueSI(2, "A", 0.0125f), "12.50 mA");
    EXPECT_EQ(FormatValueSI(2, "A", 0), "0 A");
    EXPECT_EQ(FormatValueSI(2, "A", -0.5f), "-0.50A");
    EXPECT_EQ(FormatValueSI(1, "Hz", 2.5e6f), "2.5 MHz");
    EXPECT_EQ(FormatValueSI(1, "V", 1.5f), "1.5 V");
    EXPECT_EQ(FormatValueSI(0, "F", 3e-6f), "3 \xB5"
                                            "F");
    // 2e-15 still scales to femto. 2e-16 lies below that and prints without a prefix, which is 0
    // at no decimals.
    EXPECT_EQ(FormatValueSI(0, "C", 2e-15f), "2 fC");
    EXPECT_EQ(FormatValueSI(0, "C", 2e-16f), "0C");
    AsciiMicro = true;
    EXPECT_EQ(FormatValueSI(0, "F", 3e-6f), "3 uF");
}

TEST_F(UnitTexts, FrequencyTexts) {
    EXPECT_EQ(FrequencyToText(1500), "1.500 kHz");
    EXPECT_EQ(FrequencyToText(0), "0 \xB5Hz");
    EXPECT_EQ(FrequencyToText(0.0005f), "500 \xB5Hz");
    // 1234567 Hz is 1.234567 MHz, rounded to three decimals. The \xB5Hz texts carry no decimals.
    EXPECT_EQ(FrequencyToText(1234567), "1.235 MHz");
    EXPECT_EQ(FrequencyToText(0.25f), "250.000 mHz");
    EXPECT_EQ(FrequencyToText(12.5f), "12.500 Hz");
    // MHz is the largest unit used, so 2.5e9 Hz becomes 2500 MHz with a space between the
    // thousands.
    EXPECT_EQ(FrequencyToText(2.5e9f), "2 500.000 MHz");
    AsciiMicro = true;
    EXPECT_EQ(FrequencyToText(0.0005f), "500 uHz");
}

TEST_F(UnitTexts, SpecialCharsToAscii) {
    // The literals are split because a hex escape swallows every hex digit after it: "\xB5A" would
    // not be \xB5 followed by A. The degree sign becomes "deg " in front of C, while the one that
    // ends the text stays.
    EXPECT_EQ(SpecialCharsToAscii("\xB5"
                                  "A cm\xB2 \xB1"
                                  "5 m\xB3 X\xAE 25\xB0"
                                  "C 10\xB0"),
              "uA cm2 +/-5 m3 X(R) 25deg C 10\xB0");
    EXPECT_EQ(SpecialCharsToAscii(""), "");
}

TEST_F(UnitTexts, ChannelFileNames) {
    struct TCase {
        const char* Name;
        bool Channel, Technique, Number, Text;
        const char* Expected;
    };
    // The parts go in front of the extension in the order text, channel, number, technique. Only a
    // dot in the last path part starts an extension, so the one in "v1.2" does not count, after
    // either kind of slash.
    const TCase cases[] = {
        {"run.kxr", true, true, true, true, "run_A_ch3_02_CV.kxr"},
        {"run.kxr", false, false, false, false, "run.kxr"},
        {"run.kxr", false, true, false, false, "run_CV.kxr"},
        {"run", true, true, true, true, "run_A_ch3_02_CV"},
        {"/data/v1.2/run", true, false, false, false, "/data/v1.2/run_ch3"},
        {"/data/v1.2/run.kxr", true, false, false, false, "/data/v1.2/run_ch3.kxr"},
        {"C:\\v1.2\\run", false, false, false, true, "C:\\v1.2\\run_A"},
        {"a.b.kxr", false, false, false, true, "a.b_A.kxr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildChannelFileName(c.Name, 3, 103, 2, "A", c.Channel, c.Technique, c.Number, c.Text),
                  c.Expected)
            << c.Name;
    EXPECT_EQ(InsertNumberedTechniqueSuffix("x.kxr", 12, 103), "x_12_CV.kxr");
    EXPECT_EQ(InsertTechniqueSuffix("x.kxr", 99999), "x_<none>.kxr");
    const std::string longName(300, 'n');
    EXPECT_EQ(BuildChannelFileName(longName + ".kxr", 3, 103, 2, "A", true, true, true, true).size(), 255u);
}

TEST_F(UnitTexts, MsBetweenNowIsSymmetric) {
    const TDateTime now = NowDateTime();
    // Date values count days, so 1.0 is 86400000 ms. The 5 s margin allows for the clock being
    // read again inside the call.
    const int64_t past = MsBetweenNow(now - 1.0);
    const int64_t future = MsBetweenNow(now + 1.0);
    EXPECT_GE(past, 86400000 - 5000);
    EXPECT_LE(past, 86400000 + 5000);
    EXPECT_GE(future, 86400000 - 5000);
    EXPECT_LE(future, 86400000 + 5000);
    EXPECT_EQ(MsBetweenNow(DoubleUndefined()), 0);
}

TEST_F(UnitTexts, DebugModeShowsUndefinedUnits) {
    lu::test::TTempProgramFolder folder;
    const char* arguments[] = {"OndrixLuvenor", "debug"};
    lu::platform::SetCommandLine(2, arguments);
    InitialiseFolders();
    ASSERT_TRUE(DebugMode());

    TUnitKind kind = 0;
    uint8_t index = 0;
    EXPECT_EQ(CvtUnitToDflt(10, 4), 1.0);
    EXPECT_EQ(GetTextFromUnit(1, 0), "s");
    EXPECT_FALSE(GetUnitFromText("uA.h", kind, index));
    EXPECT_EQ(GetUnitFromCombo(nullptr), 0); // no box: nothing to report
    const auto shown = Boxes.Shown();
    // Stops the test before shown[0] to shown[2] are read if a box is missing.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Text, "Function CvtUnitToDflt() : undefined unit '10'  !");
    EXPECT_EQ(shown[1].Text, "Function GetTextFromUnit() : undefined unit '1'  !");
    EXPECT_EQ(shown[2].Text, "Function GetUnitFromText() : undefined unit 'uA.h'  !");
    EXPECT_EQ(shown[0].Caption, "Error");

    // Debug mode would otherwise outlast this test and raise boxes in tests that expect none.
    const char* plain[] = {"OndrixLuvenor"};
    lu::platform::SetCommandLine(1, plain);
    InitialiseFolders();
    EXPECT_FALSE(DebugMode());
}
