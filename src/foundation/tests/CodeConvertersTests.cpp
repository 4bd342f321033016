/*
 * Checks the tables that turn instrument codes into texts, values and other codes, and the combo
 * box helpers built on them. The tables are global, so the fixture rebuilds them around each test
 * and opens a log of its own first. A failed lookup shows up twice, as a default result and as an
 * "Exception" log line, and the tests read both because the default alone can look like a hit. The
 * later tests fill plain item lists and check how selections map to codes and back.
 */
#include "foundation/CodeConverters.h"
#include "foundation/LimitVocabulary.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuUnits.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::foundation;

namespace {

// Fresh converters (without the ASCII micro) and an application log of its own, so that the logged
// failures can be counted.
class CodeConverterTest : public ::testing::Test {
protected:
    // The flag has to be cleared before the tables are built, because building is when it takes
    // effect. The log is opened before that too, so a failure while building would land in it and
    // be counted.
    void SetUp() override {
        AsciiMicro = false;
        InitialiseApplicationLog();
        InitialiseCodeConverters();
    }
    // A test that stops early may leave ASCII tables behind; clearing the flag and rebuilding
    // gives later tests the usual texts.
    void TearDown() override {
        FinaliseApplicationLog();
        AsciiMicro = false;
        InitialiseCodeConverters();
    }
    // Exception lines written since the last call.
    std::vector<std::string> NewExceptionLines() {
        // Scans from Seen up to the end of the snapshot. With Seen at 1 and three entries it looks
        // at entries 1 and 2, and the next call starts at 3.
        std::vector<std::string> lines;
        const auto entries = ApplicationLogEntries();
        for (size_t i = Seen; i < entries.size(); ++i)
            if (entries[i].Kind == "Exception") lines.push_back(entries[i].Text);
        // Moves past entries of other kinds as well, not just past the lines returned.
        Seen = entries.size();
        return lines;
    }
    // Called before a step whose log lines are to be counted, so that earlier ones do not add to
    // the count.
    void SkipLog() { NewExceptionLines(); }

    // As a member it exists before SetUp and goes after TearDown, so the folder outlives the log.
    lu::test::TTempProgramFolder Tmp;
    // Index of the first entry not yet looked at; starting at 0 makes the first call cover the
    // building of the tables in SetUp.
    size_t Seen = 0;
};

// Searches for a part of the line, since the class, routine and parameters surround the message.
bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// The names matter beyond display: they appear inside the logged messages, as in "not defined into
// Amplifier list".
TEST_F(CodeConverterTest, TablesHaveTheirNamesDefaultsAndSizes) {
    struct Case {
        const TCodeConverter& C;
        const char* Name;
        int32_t Default;
        size_t Count;
    };
    const Case cases[] = {
        {AmplifierCodes(), "Amplifier", 0, 23},
        {ERangeCodes(), "ERange", 2, 11},
        {IRangeCodes(), "IRange", 10, 16},
        {LedCodes(), "Led", 0, 17},
        {BandwidthCodes(), "Bandwidth", 5, 10},
        {DeviceCodes(), "Device", 255, 32}, // 28 plus the four models 28..31
        {FilterCodes(), "Filter", 1, 4},
        {ElectrodeConnectionCodes(), "Electrode Connection", 0, 4},
        {InstrumentGroundCodes(), "Instrument Ground", 0, 2},
        {CoulometryCodes(), "Coulometry", 0, 2},
        {LCMeasurementCodes(), "LC measurement", 1, 2},
        {OptionErrorCodes(), "Option Error Codes", 0, 14},
        {PotGalModeCodes(), "POT / GAL mode", 0, 2},
        {IRCompModeCodes(), "IR compensation mode", 0, 2},
        {VersusECodes(), "Versus E codes", 0, 4},
        {VersusICodes(), "Versus I codes", 0, 3},
        {TestVarCodes(), "Test Var codes", 0, 5},
        {TestSignCodes(), "Test Sign codes", 0, 2},
        {TestLogicCodes(), "Test Logic codes", 0, 2},
        {TestExitCodes(), "Test Exit codes", 0, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.C.Name(), c.Name);
        EXPECT_EQ(c.C.DefaultCode(), c.Default) << c.Name;
        EXPECT_EQ(c.C.Count(), c.Count) << c.Name;
    }
    EXPECT_TRUE(NewExceptionLines().empty()) << "building the tables logs nothing";
}

// Several codes may share a text, so going from code to text and back can change the code: device
// 10 reads "Tolmar", and "Tolmar" gives 3.
TEST_F(CodeConverterTest, FirstEntryWinsOnSharedTexts) {
    EXPECT_EQ(AmplifierCodes().CvtToCode("none"), 0);
    EXPECT_EQ(AmplifierCodes().CvtToCode("Booster 4A"), 9);
    EXPECT_EQ(AmplifierCodes().CvtToCode("Low-current"), 7);
    EXPECT_EQ(DeviceCodes().CvtToCode("Tolmar"), 3);
    EXPECT_EQ(DeviceCodes().CvtToText(255), "unknown");
    EXPECT_EQ(DeviceCodes().CvtToText(10), "Tolmar");
    EXPECT_EQ(AmplifierCodes().CvtToText(15), "none");
    EXPECT_TRUE(NewExceptionLines().empty());
}

TEST_F(CodeConverterTest, MissingTextOrCodeGivesTheDefaultAndOneLogLine) {
    SkipLog();
    // The result 0 is also the code of the stored "none", so it does not prove a miss; the log
    // line below does.
    EXPECT_EQ(AmplifierCodes().CvtToCode("None"), 0); // case-sensitive
    auto lines = NewExceptionLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("TCodeConverter.CvtToCode"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Selected text not defined into Amplifier list !"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("None"), std::string::npos) << "the argument is logged";

    // A missing code gives an empty text, not the text "unknown" of the table's default code 255.
    EXPECT_EQ(DeviceCodes().CvtToText(25), "");
    lines = NewExceptionLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Mentions(lines, "Selected code not defined into Device list !"));

    // Three misses with three different results: the table's default 2 for a text, -1 for a K code
    // and 0 for an F code. Each adds one line.
    EXPECT_EQ(ERangeCodes().CvtToCode("+/-99 V"), 2);
    EXPECT_EQ(ElectrodeConnectionCodes().KCodeToFCode(7), -1);
    EXPECT_EQ(ElectrodeConnectionCodes().FCodeToKCode(3), 0);
    lines = NewExceptionLines();
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_TRUE(Mentions(lines, "Selected code not defined into Electrode Connection list !"));

    // The result for a missing code equals the real value of code 11, so a caller cannot tell the
    // two apart by the value.
    EXPECT_EQ(IRangeCodes().GetValue(99), 0.0f);
    EXPECT_TRUE(NewExceptionLines().empty()) << "GetValue never logs";
}

// The two numberings differ, so a code must be converted before it crosses over: electrode
// connection 2 becomes 4 and comes back as 2, and filter 1 becomes 0.
TEST_F(CodeConverterTest, InstrumentAndFileCodes) {
    EXPECT_EQ(ElectrodeConnectionCodes().KCodeToFCode(2), 4);
    EXPECT_EQ(ElectrodeConnectionCodes().FCodeToKCode(4), 2);
    EXPECT_EQ(FilterCodes().FCodeToKCode(3), 0);
    EXPECT_EQ(FilterCodes().CvtToText(0), "<none>");
    EXPECT_EQ(FilterCodes().KCodeToFCode(1), 0);
    EXPECT_EQ(FilterCodes().CvtToText(1), "50 kHz");
}

// GetDefault gives the text of the default code, for example code 2 of ERange as "+/-10 V". The
// values are compared exactly, so the tables must hold the same floats as these literals.
TEST_F(CodeConverterTest, ValuesAndDefaults) {
    EXPECT_EQ(IRangeCodes().GetValue(14), 1e-12f);
    EXPECT_EQ(IRangeCodes().GetValue(11), 0.0f);
    EXPECT_EQ(ERangeCodes().GetValue(5), 0.025f);
    EXPECT_EQ(ERangeCodes().GetValue(10), 5.0f);
    EXPECT_EQ(ERangeCodes().GetDefault(), "+/-10 V");
    EXPECT_EQ(VersusECodes().GetDefault(), "Eref");
    EXPECT_EQ(IRangeCodes().GetDefault(), "1 A");
}

TEST_F(CodeConverterTest, NewerModelsAreNamedAndModel25StaysUnknown) {
    const std::pair<int, const char*> models[] = {{28, "Dw-21"}, {29, "Dw-22"}, {30, "Dw-23"}, {31, "Dw-24"}};
    for (const auto& [code, name] : models) {
        EXPECT_EQ(DeviceCodes().CvtToText(code), name);
        EXPECT_EQ(DeviceCodes().CvtToCode(name), code);
    }
    EXPECT_EQ(DeviceCodes().CvtToText(26), "Dw-3") << "existing texts are kept";
    EXPECT_EQ(DeviceCodes().CvtToText(21), "Tz14");
    // A missing code comes back as a null entry, which a caller has to check before use.
    EXPECT_EQ(DeviceCodes().FindKCode(25), nullptr);
}

TEST_F(CodeConverterTest, RepeatedInstrumentCodeIsRefusedOnce) {
    // Works on a copy, so the attempt to add a code leaves the shared table alone.
    TCodeConverter range = ERangeCodes();
    SkipLog();
    EXPECT_FALSE(range.AddCode(5, "+/-5 mV", 0.005f));
    const auto lines = NewExceptionLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Cannot add code into ERange list. Doublons are not allowed !"),
              std::string::npos);
    // The refused entry changes nothing: the count stays 11 and code 5 keeps its first text.
    EXPECT_EQ(range.Count(), 11u);
    EXPECT_EQ(range.CvtToText(5), "+/-25 mV");
}

TEST_F(CodeConverterTest, AsciiMicroStoresPlainTexts) {
    AsciiMicro = true;
    // Setting the flag alone does not alter tables already built; they have to be built again.
    InitialiseCodeConverters();
    EXPECT_EQ(IRangeCodes().CvtToText(4), "1 uA");
    SkipLog();
    // The micro sign no longer matches, so the default 10 comes back with one log line. The
    // literal is split because the A would otherwise be read as a further hex digit of the escape.
    EXPECT_EQ(IRangeCodes().CvtToCode("1 \xB5"
                                      "A"),
              10);
    EXPECT_EQ(NewExceptionLines().size(), 1u);
    AsciiMicro = false;
    InitialiseCodeConverters();
    EXPECT_EQ(IRangeCodes().CvtToText(4), "1 \xB5"
                                          "A");
}

// Limit and reference lists ------------------------------------------------------------------------------

TEST_F(CodeConverterTest, ReferenceListsReadAndSelectCodes) {
    TComboItems box;
    FillVersusECombo(&box);
    EXPECT_EQ(box.Items, (std::vector<std::string>{"Eref", "Eoc", "Einit"}));
    EXPECT_EQ(GetVersusECode(&box), 0) << "no selection";
    box.SetItemIndex(1);
    // Position and code are different things here: item 1, "Eoc", has code 2, and code 1 selects
    // item 2, "Einit".
    EXPECT_EQ(GetVersusECode(&box), 2);
    SetVersusECode(&box, 1);
    EXPECT_EQ(box.ItemIndex(), 2);
    SetVersusECode(&box, 3); // "Eprev" is never offered
    EXPECT_EQ(box.ItemIndex(), -1);

    TComboItems current;
    FillVersusICombo(&current);
    // Selects an item first, so that the -1 below shows a code not on offer clearing an existing
    // selection.
    current.SetItemIndex(1);
    SetVersusICode(&current, 2);
    EXPECT_EQ(current.ItemIndex(), -1);

    // A null list reads as 0 and ignores a selection; an empty list stays without one.
    EXPECT_EQ(GetVersusECode(nullptr), 0);
    SetVersusECode(nullptr, 1);
    TComboItems empty;
    SetTestSignCode(&empty, 1);
    EXPECT_EQ(empty.ItemIndex(), -1);
}

TEST_F(CodeConverterTest, LimitListsFallBackToTheirFirstQuantity) {
    TComboItems e, i;
    FillTestVarComboE(&e);
    FillTestVarComboI(&i);
    // Unlike the versus lists, which lose their selection on a code they do not offer, these fall
    // back to "E" or "I".
    SetTestVarCode(&e, 3);
    EXPECT_EQ(e.Item(e.ItemIndex()), "E");
    SetTestVarCode(&i, 3);
    EXPECT_EQ(i.Item(i.ItemIndex()), "I");
    // Code 4 is on offer in the current list, so it is selected and reads back unchanged.
    SetTestVarCode(&i, 4);
    EXPECT_EQ(GetTestVarCode(&i), 4);

    // The unit follows the selected quantity and not the position alone: item 0 gives V here but A
    // in the current list. Without a selection this list still answers V.
    const std::pair<int, const char*> units[] = {{0, "V"}, {1, "V"}, {2, "V"}, {3, "C"}};
    for (const auto& [item, unit] : units) {
        e.SetItemIndex(item);
        EXPECT_EQ(TestVarUnitText(&e), unit) << e.Item(item);
    }
    i.SetItemIndex(0);
    EXPECT_EQ(TestVarUnitText(&i), "A");
    e.SetItemIndex(-1);
    EXPECT_EQ(TestVarUnitText(&e), "V");

    TComboItems sign, logic, exitBox;
    FillTestSignCombo(&sign);
    FillTestLogicCombo(&logic);
    FillTestExitCombo(&exitBox);
    sign.SetItemIndex(0);
    EXPECT_EQ(GetTestSignCode(&sign), 0);
    sign.SetItemIndex(1);
    EXPECT_EQ(GetTestSignCode(&sign), 1);
    SetTestLogicCode(&logic, 1);
    EXPECT_EQ(logic.Item(logic.ItemIndex()), "AND");
    SetTestExitCode(&exitBox, 2);
    EXPECT_EQ(GetTestExitCode(&exitBox), 2);
}

// Gives the same 0 as a list without a selection, but here the text is looked up and the miss is
// logged.
TEST_F(CodeConverterTest, ForeignTextInABoxReadsAsTheDefault) {
    TComboItems box;
    box.Add("Ewhatever");
    box.SetItemIndex(0);
    SkipLog();
    EXPECT_EQ(GetVersusECode(&box), 0);
    EXPECT_TRUE(Mentions(NewExceptionLines(), "Selected text not defined into Versus E codes list !"));
}

} // namespace
