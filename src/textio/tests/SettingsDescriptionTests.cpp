// The settings description of a data file: its short and full forms, the change entries and the
// technique parameter table, written to a memo's lines, a file and a string.
#include <gtest/gtest.h>

#include "catalogue/TechniqueTables.h"

#include <algorithm>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/LeBytes.h"
#include "datafiles/tests/TestTables.h"
#include "foundation/LuFormat.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "textio/ParamTable.h"
#include "textio/SettingsDescription.h"

using namespace lu;
using namespace lu::textio;
using datafiles::TCellCharacteristics;
using datafiles::TParamBlock;
namespace cat = lu::catalogue;

namespace {

// Both codes get the same three parameters in SetUp, so a line that shows up for one and not for
// the other depends on the technique code alone. The 6 also appears literally in the text
// "PARAM_TYPE_FILE[6,1]" expected further down.
constexpr int kCvCode = 6;
constexpr int kFineCode = 54;

// A block of `sweeps` sequences of three singles.
TParamBlock SinglesBlock(const std::vector<std::array<float, 3>>& sweeps) {
    // The values lie sequence after sequence, four bytes each, so three sequences give 3 x 3 x 4 =
    // 36 bytes in BufSize. NbParam must stay equal to the count that SetUp gives DefineSingles, or
    // the table would read the buffer with the wrong step.
    TParamBlock b;
    b.NbSweep = static_cast<uint16_t>(sweeps.size());
    b.NbParam = 3;
    for (const auto& s : sweeps)
        for (float v : s) {
            uint8_t bytes[4];
            datafiles::PutF32(bytes, v);
            b.pBuf.insert(b.pBuf.end(), bytes, bytes + 4);
        }
    b.BufSize = static_cast<int32_t>(b.pBuf.size());
    return b;
}

// Compares whole lines, so trailing blanks in a table row count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// rfind with position 0 can match only at the start of the line. The tests use it mostly to show
// that a kind of line is absent whatever its value.
bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class SettingsDescriptionTest : public ::testing::Test {
protected:
    // Tables of the test's own, with the rows it defines.
    std::unique_ptr<lu::catalogue::TTechniqueTables> Tables = lu::catalogue::BuildTechniqueTables(false);
    // Must stay declared after Tables: members are initialised in declaration order, and this one
    // dereferences the pointer.
    lu::catalogue::TTechniqueTables& T = *Tables;
    void SetUp() override {
        // The separator lives outside the fixture, so it is set before each test and put back in
        // TearDown; ChangeEntries leaves it at a comma after its last pass.
        foundation::SetDecimalSeparator('.');
        for (int code : {kCvCode, kFineCode}) {
            datafiles::test::DefineSingles(T, code, 3);
            T.OrgrmString[code] = code == kCvCode ? "Cyclic Voltammetry" : "Fine Technique";
            const char* titles[] = {"Ei (V)", "dE/dt (mV/s)", "E1 (V)"};
            for (int p = 0; p < 3; ++p) {
                T.PARAM_TITLE[code][p] = titles[p];
                // Three decimals: 0.1f is expected in the tables as "0.100" and 20 as "20.000".
                T.PARAM_PRECISION[code][p] = 3;
            }
        }
        Settings.ExpCode = kCvCode;
        datafiles::InitCellCharacteristics(Settings.CellChar);
        datafiles::ClearExtDevConfig(Settings.ExtDevice);
        Settings.Instrument.SetU8(datafiles::TInstrumentBlock::oModelCode, 255);
        // One sequence only, which is why the table of these settings has no "Ns" row.
        Settings.Params = SinglesBlock({{0.1f, 20.0f, 1.0f}});
    }
    void TearDown() override { foundation::SetDecimalSeparator('.'); }
    // Renders the current Settings, so a test changes the fields first and then calls this again.
    // The result is checked with EXPECT because ASSERT macros cannot be used in a function that
    // returns a value.
    std::vector<std::string> Short() {
        TLinesTarget memo;
        TSettingsOutput out;
        out.Target = datafiles::stList;
        out.Form = &memo;
        EXPECT_TRUE(WriteSettingsDescription(T, out, "", Settings, true));
        return memo.Lines;
    }
    // Copies from Settings at the time of the call; later changes to Settings do not reach a head
    // already built. A serial of -1 leaves the "(SN ...)" part out of the channel line.
    datafiles::TLogHead Head() {
        datafiles::TLogHead head;
        head.ExpCode = Settings.ExpCode;
        head.CellChar = Settings.CellChar;
        head.Instrument = Settings.Instrument;
        head.Params = Settings.Params;
        head.LogRecord.SetU8(TRunChannelInfo::oChannel, 2);
        head.LogRecord.SetI32(TRunChannelInfo::oSerial, -1);
        return head;
    }
    // The external device and the custom units come from Settings and not from the head, so
    // changing the head alone leaves their lines as they were.
    std::vector<std::string> Full(const datafiles::TLogHead& head) {
        TLinesTarget memo;
        TSettingsOutput out;
        out.Target = datafiles::stList;
        out.Form = &memo;
        EXPECT_TRUE(WriteRunInfo(T, out, "", "", head, Settings.ExtDevice, Settings.CustomUnits));
        return memo.Lines;
    }
    datafiles::TFileSettings Settings;
    test::TScriptedMessageBoxes Boxes;
    test::TTempProgramFolder Folder;
};

TEST_F(SettingsDescriptionTest, RunChannelSerialAndGroup) {
    datafiles::TLogHead head = Head();
    auto lines = Full(head);
    // Stops the test here when lines are missing, since the indexing below would run past the end.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Cyclic Voltammetry");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Run on channel : 2");
    EXPECT_FALSE(HasPrefix(lines, "Grouped channel(s)"));

    head.LogRecord.SetI32(TRunChannelInfo::oSerial, 12);
    // One flag byte a channel, counted from zero: channel 16 is the byte at oGroupFlags + 15.
    for (int c : {1, 2, 16})
        head.LogRecord.SetU8(TRunChannelInfo::oGroupFlags + static_cast<size_t>(c - 1), 1);
    lines = Full(head);
    // The serial is padded to four digits, 12 giving "0012".
    EXPECT_EQ(lines[2], "Run on channel : 2 (SN 0012)");
    EXPECT_EQ(lines[3], "Grouped channel(s) : 1, 2, 16");
    // The group kind changes the label only; the channel list stays the same.
    head.LogRecord.SetU8(TRunChannelInfo::oGroupKind, 1);
    EXPECT_EQ(Full(head)[3], "Synchronized channel(s) : 1, 2, 16");
}

// The span is shifted against the sign of the offset: offset 3 turns -10..10 into -10 - 3 = -13
// and 10 - 3 = 7. Amplifier 6 widens the span to 20 V each way, and offset 12 with amplifier 0
// gives no line at all.
TEST_F(SettingsDescriptionTest, ComplianceFollowsOffsetAndAmplifier) {
    struct {
        int Offset;
        uint8_t Amplifier;
        const char* Line;
    } cases[] = {{3, 0, "CE vs. WE compliance from -13 V to 7 V"},
                 {0, 6, "CE vs. WE compliance from -20 V to 20 V"},
                 {12, 0, nullptr}};
    // Settings is reused from case to case, so each pass sets all three fields and nothing is
    // carried over from the one before.
    for (const auto& c : cases) {
        Settings.AdvParams.SetU8(datafiles::TAdvancedParams::oComplianceSet, 1);
        Settings.AdvParams.SetComplianceCentre(static_cast<int8_t>(c.Offset));
        Settings.CellChar.SetU8(TCellCharacteristics::oAmplifier, c.Amplifier);
        const auto lines = Short();
        if (c.Line)
            EXPECT_TRUE(Has(lines, c.Line)) << c.Offset;
        else
            EXPECT_FALSE(HasPrefix(lines, "CE vs. WE compliance")) << c.Offset;
    }
}

TEST_F(SettingsDescriptionTest, RecordOptionsRangesOnlyForFineTimeTechniques) {
    Settings.RecordOptions.SetU8(datafiles::TRecordOptions::oRecEce, 1);
    Settings.RecordOptions.SetF32(datafiles::TRecordOptions::oEceMin, -2.5f);
    Settings.RecordOptions.SetF32(datafiles::TRecordOptions::oEceMax, 2.5f);
    auto lines = Short();
    EXPECT_TRUE(Has(lines, "Record Ece"));
    EXPECT_FALSE(HasPrefix(lines, "Ece range : min = "));
    // Only the technique code changes between the two renderings; the stored options, with their
    // range of -2.5 to 2.5, are the same and the range line now appears with two decimals.
    Settings.ExpCode = kFineCode;
    lines = Short();
    EXPECT_TRUE(Has(lines, "Record Ece"));
    EXPECT_TRUE(Has(lines, "Ece range : min = -2.50 V, max = 2.50 V"));
}

TEST_F(SettingsDescriptionTest, CustomUnitsReferenceBatteryAndComments) {
    Settings.CustomUnits = {"speed/rpm", "flow/mL"};
    // The line break inside the comment must not reach the output: each part becomes a "Comments :
    // " line of its own.
    Settings.CellChar.SetStr(TCellCharacteristics::oComments, 255, "first\r\nsecond");
    auto lines = Short();
    const auto at = std::find(lines.begin(), lines.end(), "Custom units :");
    ASSERT_NE(at, lines.end());
    // Makes sure that at[1] to at[3] exist before they are read.
    ASSERT_LT(at + 3, lines.end());
    EXPECT_EQ(at[1], "   number :2");
    EXPECT_EQ(at[2], "   custom unit 1 : speed/rpm");
    EXPECT_EQ(at[3], "   custom unit 2 : flow/mL");
    EXPECT_FALSE(HasPrefix(lines, "Reference electrode : "));
    EXPECT_TRUE(Has(lines, "Comments : first"));
    EXPECT_TRUE(Has(lines, "Comments : second"));
    EXPECT_TRUE(HasPrefix(lines, "Equivalent Weight : "));
    EXPECT_TRUE(HasPrefix(lines, "Density : "));
    // The table follows an empty line, one row a parameter.
    EXPECT_EQ(lines.back().rfind("E1 (V)              1.000", 0), 0u) << lines.back();

    Settings.CellChar.SetStr(TCellCharacteristics::oRefName, 50, "SCE");
    Settings.CellChar.SetF32(TCellCharacteristics::oRefPotential, 0.241f);
    // The battery flag swaps one group of lines for another: equivalent weight and density go, the
    // mass of active material comes.
    Settings.CellChar.SetU8(TCellCharacteristics::oBatteryFlag, 1);
    lines = Short();
    EXPECT_TRUE(Has(lines, "Reference electrode : SCE (0.241 V)"));
    EXPECT_FALSE(HasPrefix(lines, "Equivalent Weight : "));
    EXPECT_FALSE(HasPrefix(lines, "Density : "));
    EXPECT_TRUE(HasPrefix(lines, "Mass of active material : "));
}

TEST_F(SettingsDescriptionTest, ChangeEntries) {
    datafiles::TLogChange before, after;
    before.CellChar = after.CellChar = Settings.CellChar;
    before.Params = after.Params = Settings.Params;
    before.Instrument = after.Instrument = Settings.Instrument;
    // Both sides have the compensation present and selected, so the resistance set below, 2
    // against 0, is the one setting that differs.
    for (auto* c : {&before, &after}) {
        c->IRComp.SetU8(datafiles::TIRCompensation::oPresent, 1);
        c->IRComp.SetU8(datafiles::TIRCompensation::oSelected, 1);
    }
    before.IRComp.SetF32(datafiles::TIRCompensation::oResistance, 2.0f);
    after.IRComp.SetF32(datafiles::TIRCompensation::oResistance, 0.0f);
    // Only the later state gets a date, and the entry shows it. The 30 seconds are there to be
    // dropped: 10:05:30 is written as 10:05.
    ASSERT_TRUE(foundation::TryEncodeDateTime(2026, 12, 13, 10, 5, 30, 0, after.DateTime));
    // The separator reaches the resistance but not the date line, which is the same in both
    // passes.
    for (char separator : {'.', ','}) {
        foundation::SetDecimalSeparator(separator);
        TLinesTarget memo;
        TSettingsOutput out;
        out.Target = datafiles::stList;
        out.Form = &memo;
        ASSERT_TRUE(WriteSettingsChange(T, out, 0, before, after, kCvCode, ""));
        EXPECT_EQ(memo.Lines, (std::vector<std::string>{"", "Modify on : 12/13/2026 10:05",
                                                        separator == '.' ? "IR compensation : 0.000 ohms"
                                                                         : "IR compensation : 0,000 ohms"}));
    }
    // The current amplifier alone is no change.
    after.IRComp = before.IRComp;
    // The compensation was made equal again just above, so the amplifier is the only setting left
    // that differs. The dates still differ, and that does not make an entry either.
    after.CellChar.SetU8(TCellCharacteristics::oAmplifier, 7);
    std::string text;
    TSettingsOutput out;
    out.Text = &text;
    // Having nothing to report is a success: the call returns true and leaves the text empty.
    EXPECT_TRUE(WriteSettingsChange(T, out, 0, before, after, kCvCode, ""));
    EXPECT_EQ(text, "");
}

TEST_F(SettingsDescriptionTest, ParameterTableLayouts) {
    // Each call gets a memo of its own, so the returned lines belong to that one table. A null
    // previous block goes with changesOnly false, for the full table.
    auto table = [this](const TParamBlock& block, const TParamBlock* previous, bool changesOnly) {
        TLinesTarget memo;
        TSettingsOutput out;
        out.Target = datafiles::stList;
        out.Form = &memo;
        EXPECT_TRUE(DisplayParameter(T, out, 0, kCvCode, block, previous, changesOnly));
        return memo.Lines;
    };
    // One empty cell, as wide as a column, expected where a value did not change.
    const std::string blank(20, ' ');
    EXPECT_EQ(table(Settings.Params, nullptr, false),
              (std::vector<std::string>{"Ei (V)              0.100               ",
                                        "dE/dt (mV/s)        20.000              ",
                                        "E1 (V)              1.000               "}));
    const TParamBlock three = SinglesBlock({{0.1f, 20, 1}, {0.2f, 20, 1}, {0.3f, 20, 1}});
    auto lines = table(three, nullptr, false);
    // With more than one sequence a heading row of sequence numbers comes first: 1 + 3 parameters
    // = 4 rows.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Ns                  0                   1                   2                   ");
    // Only the second sequence's value changed: that row alone, the other cells blank.
    const TParamBlock changed = SinglesBlock({{0.1f, 20, 1}, {0.2f, 50, 1}, {0.3f, 20, 1}});
    lines = table(changed, &three, true);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Ns                  0                   1                   2       "
                                        "            ",
                                        "dE/dt (mV/s)        " + blank + "50.000              " + blank}));
    // Blocks of different shapes: every row and value.
    EXPECT_EQ(table(changed, &Settings.Params, true).size(), 4u);
    // Undefined singles compare equal to each other, and differ from 0.
    const float undefined = foundation::SingleUndefined();
    const TParamBlock u1 = SinglesBlock({{undefined, 1, 1}}), u2 = SinglesBlock({{undefined, 1, 1}});
    const TParamBlock zero = SinglesBlock({{0, 1, 1}});
    std::string text;
    TSettingsOutput out;
    out.Text = &text;
    EXPECT_TRUE(DisplayParameter(T, out, 0, kCvCode, u2, &u1, true));
    EXPECT_EQ(text, "");
    EXPECT_EQ(table(zero, &u1, true), (std::vector<std::string>{"Ei (V)              0.000               "}));
    // An empty block writes nothing and fails.
    EXPECT_FALSE(DisplayParameter(T, out, 0, kCvCode, TParamBlock{}, nullptr, false));
}

TEST_F(SettingsDescriptionTest, InvalidStoredTypeIsReportedAndItsRowShown) {
    // Spoils the stored type of the second parameter only. Its value is 20 in both blocks, so its
    // row cannot appear because of a changed value.
    T.PARAM_TYPE_FILE[kCvCode][1] = 8;
    Boxes.AllowUnscripted();
    TLinesTarget memo;
    TSettingsOutput out;
    out.Target = datafiles::stList;
    out.Form = &memo;
    const TParamBlock a = SinglesBlock({{0.1f, 20, 1}}), b = SinglesBlock({{0.2f, 20, 1}});
    EXPECT_FALSE(DisplayParameter(T, out, 0, kCvCode, b, &a, true));
    const auto texts = Boxes.Texts();
    EXPECT_TRUE(Has(texts, "DisplayParameter() : PARAM_TYPE_FILE[6,1] = 8 invalid type !"))
        << ::testing::PrintToString(texts);
    // The failure does not stop the table. The first row is there because 0.1 became 0.2, the
    // second because of its type, and the unchanged third is left out.
    ASSERT_EQ(memo.Lines.size(), 2u);
    EXPECT_EQ(memo.Lines[1], "dE/dt (mV/s)        ");
}

TEST_F(SettingsDescriptionTest, FileTargetsAndUnreadableFiles) {
    const std::string name = Folder.Root() + "sub/desc.txt";
    TSettingsOutput out;
    out.Target = datafiles::stFile;
    ASSERT_TRUE(WriteSettingsDescription(T, out, name, Settings, true));
    const auto text = platform::ReadWholeFile(name);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind("Cyclic Voltammetry\r\n\r\n", 0), 0u);
    // The handle is back at -1 once the call returns, so the same output can be used for the next
    // file.
    EXPECT_EQ(out.FileHandle, -1);
    // A folder two levels down is not made: nothing written.
    EXPECT_FALSE(WriteSettingsDescription(T, out, Folder.Root() + "a/b/desc.txt", Settings, true));
    EXPECT_FALSE(platform::FileExists(Folder.Root() + "a/b/desc.txt"));
    // Settings that cannot be loaded: false and nothing written.
    Folder.WriteFile("broken.kxr", "not a data file");
    TLinesTarget memo;
    TSettingsOutput list;
    list.Target = datafiles::stList;
    list.Form = &memo;
    // The line put in beforehand shows that a failed load neither clears the target nor adds to
    // it.
    memo.Lines = {"kept"};
    EXPECT_FALSE(WriteFileSettings(T, list, Folder.Root() + "broken.kxr", "", true));
    EXPECT_EQ(memo.Lines, std::vector<std::string>{"kept"});
}

TEST_F(SettingsDescriptionTest, CellCharChangeAlone) {
    TCellCharacteristics after = Settings.CellChar;
    after.SetStr(TCellCharacteristics::oElectrolyte, 80, "KCl 1M");
    std::string text;
    TSettingsOutput out;
    out.Text = &text;
    ASSERT_TRUE(WriteCellCharChange(out, 0, Settings.CellChar, after, 46000.5, ""));
    // In a string each line is preceded by a line break. The entry starts with an empty line,
    // hence the two breaks before "Modify on".
    EXPECT_EQ(text, "\r\n\r\nModify on : " +
                        foundation::SafeFormatDateTime("mm\"/\"dd\"/\"yyyy hh\":\"nn", 46000.5) +
                        "\r\nElectrolyte : KCl 1M");
    // Emptied first, so that the check below sees only what the second call writes. Equal records
    // give true and no text.
    text.clear();
    EXPECT_TRUE(WriteCellCharChange(out, 0, after, after, 46000.5, ""));
    EXPECT_EQ(text, "");
}

} // namespace
