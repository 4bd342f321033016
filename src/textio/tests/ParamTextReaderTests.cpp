// The technique parameter table read back from text: tables written by the description writer, tables
// of older label sets converted to the current layout, and hand-made lines for the column rule.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ParamValueTexts.h"
#include "datafiles/Services.h"
#include "foundation/LuFormat.h"
#include "foundation/SettingChoices.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "techniques/history/LayoutConverters.h"
#include "techniques/history/LayoutEngine.h"
#include "textio/ParamTable.h"
#include "textio/ParamTextReader.h"
#include "ondlib_codes.h"

using namespace lu;
using namespace lu::textio;
using datafiles::TParamBlock;
namespace cat = lu::catalogue;

namespace {

constexpr int kReaderCvCode = 6;
constexpr int kReaderOcvCode = 11;
constexpr int kReaderPauseCode = 115;
constexpr int kReaderSpareCode = 133; // a row the tests define for themselves

std::string Cell(const std::string& text) {
    std::string t = text;
    if (t.size() < kParamColumnWidth) t.append(kParamColumnWidth - t.size(), ' ');
    return t;
}

std::string TableText(const lu::catalogue::TTechniqueTables& T, int code, const TParamBlock& block) {
    std::string text;
    datafiles::TSettingsOutput out;
    out.Text = &text;
    EXPECT_TRUE(DisplayParameter(T, out, 0, code, block, nullptr, false));
    // The lines are written each after a line end: the table begins after the first.
    return text.substr(text.rfind("\r\n", 0) == 0 ? 2 : 0) + "\r\n";
}

class ParamTextReaderTest : public ::testing::Test {
protected:
    // Tables of the test's own, with the rows it defines.
    std::unique_ptr<lu::catalogue::TTechniqueTables> Tables = lu::catalogue::BuildTechniqueTables(false);
    lu::catalogue::TTechniqueTables& T = *Tables;
    void SetUp() override {
        instruments::InitialiseInstrumentCatalogue(); // the range names, as the program has them
        foundation::SetDecimalSeparator('.');
        datafiles::DataFilesServices().CurrentRangeName.Bind(
            [](int entry) { return instruments::CurrentRangeName(entry); });
    }
    void TearDown() override {
        foundation::SetDecimalSeparator('.');
        datafiles::DataFilesServices().CurrentRangeName.Unbind();
    }

    // Writes "header" then the lines (CR LF), opens it positioned on the first table line.
    void OpenTable(const std::string& body) {
        Folder.WriteFile("table.txt", "Technique : test\r\n" + body);
        ASSERT_TRUE(OpenTextLineSource(Source, Folder.Root() + "table.txt"));
        ASSERT_TRUE(ReadNextTextLine(Source));
    }
    bool Read(int code, TParamBlock& block, bool allocate = true, bool strict = true) {
        const bool ok = ReadTechniqueParamsText(T, Source, code, block, allocate, strict, Instrument, Extras);
        CloseTextLineSource(Source);
        return ok;
    }
    // A row of its own: a single "E (V)", a byte "Bandwidth", a single "dE (mV)", a kind-32 edge.
    void DefineSpareRow() {
        const uint8_t types[] = {cat::ptype::Single, cat::ptype::Byte, cat::ptype::Single, cat::ptype::Byte};
        const uint8_t kinds[] = {cat::pkind::Potential, cat::pkind::Bandwidth, cat::pkind::Potential,
                                 cat::pkind::TriggerEdge};
        const char* labels[] = {"E (V)", "Bandwidth", "dE (mV)", "edge"};
        T.NB_PARAM[kReaderSpareCode] = T.NB_PARAM_GRID[kReaderSpareCode] = 4;
        for (int p = 0; p < 4; ++p) {
            T.PARAM_TYPE_FILE[kReaderSpareCode][p] = T.PARAM_TYPE[kReaderSpareCode][p] = types[p];
            T.PARAM_KIND[kReaderSpareCode][p] = kinds[p];
            T.PARAM_TITLE[kReaderSpareCode][p] = labels[p];
        }
    }
    static float SingleAt(const TParamBlock& b, size_t offset) {
        return datafiles::GetF32(b.pBuf.data() + offset);
    }

    test::TTempProgramFolder Folder;
    test::TScriptedMessageBoxes Boxes;
    TTextLineSource Source;
    TRunInstrument Instrument;
    const float Extras[2] = {-2.5f, 7.5f};
};

// A CV table of three sequences written by the description writer reads back into a block that the
// writer prints the same, with "." and with "," as separator.
TEST_F(ParamTextReaderTest, WrittenTableReadsBackToTheSameText) {
    for (char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        foundation::SetDecimalSeparator(separator);
        TParamBlock block;
        block.NbSweep = 3;
        block.NbParam = T.NB_PARAM_GRID[kReaderCvCode];
        block.BufSize = cat::AllocParamBuffer(block.pBuf, kReaderCvCode, 3, T.PARAM_TYPE_FILE, block.NbParam);
        ASSERT_GT(block.BufSize, 0);
        std::fill(block.pBuf.begin(), block.pBuf.end(), uint8_t{0});
        const int sweep = cat::StepSize(kReaderCvCode, block.NbParam, T.PARAM_TYPE_FILE);
        for (int s = 0; s < 3; ++s) {
            int offset = s * sweep;
            for (int p = 0; p < block.NbParam; ++p) {
                uint8_t* f = block.pBuf.data() + offset;
                switch (T.PARAM_TYPE_FILE[kReaderCvCode][p]) {
                case cat::ptype::Single:
                    datafiles::PutF32(f, 0.25f * static_cast<float>(p + s) - 1.0f);
                    break;
                case cat::ptype::Integer:
                    datafiles::PutI32(f, p + 10 * s);
                    break;
                default:
                    break;
                }
                offset += cat::ParamTypeSize(kReaderCvCode, p, T.PARAM_TYPE_FILE);
            }
        }
        const std::string text = TableText(T, kReaderCvCode, block);
        // The range (byte 0: the first name) is written by its name.
        ASSERT_FALSE(instruments::CurrentRangeName(1).empty());
        EXPECT_NE(text.find(instruments::CurrentRangeName(1)), std::string::npos);
        OpenTable(text + "after the table\r\n");
        TParamBlock read;
        ASSERT_TRUE(ReadTechniqueParamsText(T, Source, kReaderCvCode, read, true, true, Instrument, Extras));
        EXPECT_EQ(Source.Line, "after the table");
        CloseTextLineSource(Source);
        EXPECT_EQ(read.NbSweep, 3);
        EXPECT_EQ(read.NbParam, block.NbParam);
        EXPECT_EQ(TableText(T, kReaderCvCode, read), text);
    }
}

// Tables printed with the labels of older layouts (OCV layout 0, CV layout 3 in both its spellings) are
// converted to the current layout: OCV's old rest period lands in the current one and its potential range
// comes from the extras; CV's fifth old parameter becomes the first current one.
TEST_F(ParamTextReaderTest, OldLabelSetIsConverted) {
    struct TCase {
        const char* LabelSet;
        int Code;
        float First;
        bool RangeFromExtras;
    };
    for (const TCase& c : {TCase{"SetOCVOldTitles0", kReaderOcvCode, 1.5f, true},
                           TCase{"SetCVOldTitles3", kReaderCvCode, 5.5f, false},
                           TCase{"SetCVOldTitles3b", kReaderCvCode, 5.5f, false}}) {
        SCOPED_TRACE(c.LabelSet);
        const auto* set = history::FindLabelSet(c.LabelSet);
        ASSERT_NE(set, nullptr);
        std::string line;
        float value = 1.5f;
        for (const auto& slot : history::LabelSetSlots(*set)) {
            const std::string number = std::to_string(value).substr(0, 4);
            const bool duration = slot.Type == cat::ptype::DoubleHMS || slot.Type == cat::ptype::SingleHMS;
            line += Cell(slot.Label) + Cell(duration ? "0:00:" + number : number) + "\r\n";
            value += 1.0f;
        }
        OpenTable(line);
        TParamBlock block;
        ASSERT_TRUE(Read(c.Code, block));
        ASSERT_EQ(block.NbParam, T.NB_PARAM_GRID[c.Code]);
        EXPECT_FLOAT_EQ(SingleAt(block, 0), c.First);
        if (c.RangeFromExtras) {
            const int sweep = cat::StepSize(c.Code, block.NbParam, T.PARAM_TYPE_FILE);
            EXPECT_FLOAT_EQ(SingleAt(block, static_cast<size_t>(sweep - 8)), Extras[0]);
            EXPECT_FLOAT_EQ(SingleAt(block, static_cast<size_t>(sweep - 4)), Extras[1]);
        }
    }

    // A table that no layout fits fails.
    TParamBlock block;
    OpenTable(Cell("nothing known") + Cell("1") + "\r\n");
    EXPECT_FALSE(Read(kReaderOcvCode, block));
}

// Tables of codes 55, 80 and 60 printed by an older version in either older layout (rendered here with
// the old label set standing in for the technique's row) read back as the block that the converter of
// their own layout makes of the same stored values; an old PSP table, whose label set holds empty
// slots, fails without a message.
TEST_F(ParamTextReaderTest, OldTablesOfEitherLayoutConvertLikeTheirBlocks) {
    struct TOldTable {
        int Code;
        const char* LabelSet;
        const char* Converter;
    };
    const TOldTable tables[] = {
        {55, "SetOCVLUOldTitles0", "CopyOCVLUparam0_2"},   {55, "SetOCVLUOldTitles1", "CopyOCVLUparam1_2"},
        {80, "SetPDPLUOldTitles0", "CopyPDPLUparam0_2"},   {80, "SetPDPLUOldTitles1", "CopyPDPLUparam1_2"},
        {60, "SetPEISLUOldTitles0", "CopyPEISLUparam0_2"}, {60, "SetPEISLUOldTitles1", "CopyPEISLUparam1_2"},
    };
    datafiles::DataFilesServices().ParamConverters.Bind(&history::FindLayoutConverter);
    for (const TOldTable& t : tables) {
        SCOPED_TRACE(t.LabelSet);
        const auto oldSlots = history::LabelSetSlots(*history::FindLabelSet(t.LabelSet));
        const int count = static_cast<int>(oldSlots.size());
        // The old row as the older version had it (tables of its own), and a block of two sequences in it.
        const auto oldTables = cat::BuildTechniqueTables(false);
        cat::TTechniqueTables& O = *oldTables;
        for (int p = 0; p < count; ++p) {
            O.PARAM_TITLE[t.Code][p] = oldSlots[p].Label;
            O.PARAM_TYPE_FILE[t.Code][p] = O.PARAM_TYPE[t.Code][p] = oldSlots[p].Type;
            O.PARAM_KIND[t.Code][p] = static_cast<uint8_t>(std::max<int16_t>(oldSlots[p].Kind, 0));
        }
        O.NB_PARAM[t.Code] = O.NB_PARAM_GRID[t.Code] = static_cast<uint8_t>(count);
        TParamBlock old;
        old.NbSweep = 2;
        old.NbParam = static_cast<uint16_t>(count);
        old.BufSize = cat::AllocParamBuffer(old.pBuf, t.Code, 2, O.PARAM_TYPE_FILE, count);
        size_t at = 0;
        for (int s = 0; s < 2; ++s)
            for (int p = 0; p < count; ++p) {
                if (oldSlots[p].Width == 4 && oldSlots[p].Type == cat::ptype::Integer)
                    datafiles::PutI32(old.pBuf.data() + at, 1 + s);
                else if (oldSlots[p].Width == 4)
                    datafiles::PutF32(old.pBuf.data() + at, static_cast<float>(2 + p + 10 * s));
                else
                    old.pBuf[at] = static_cast<uint8_t>(1 + s);
                at += oldSlots[p].Width;
            }
        const std::string text = TableText(O, t.Code, old);

        TParamBlock want;
        want.NbSweep = 2;
        want.NbParam = T.NB_PARAM_GRID[t.Code];
        want.BufSize = cat::AllocParamBuffer(want.pBuf, t.Code, 2, T.PARAM_TYPE_FILE, want.NbParam);
        const int sweep = cat::StepSize(t.Code, want.NbParam, T.PARAM_TYPE_FILE);
        ASSERT_TRUE(history::FindLayoutConverter(t.Converter)(want, old, sweep, old.BufSize / 2, Extras));
        OpenTable(text);
        TParamBlock read;
        ASSERT_TRUE(Read(t.Code, read));
        EXPECT_EQ(read.NbParam, want.NbParam);
        EXPECT_EQ(read.pBuf, want.pBuf);
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // PSP: the old labels with the initial duration between "vs. init." and "Ip" never parse.
    std::string psp;
    for (const char* label : {"tR (s)", "dER (V)", "dtR (s)", "Ei (V)", "vs. init.", "", "Ip", "unit Ip",
                              "tb (s)", "dI", "unit dI", "dt (s)", "I Range", "E Range", "Bandwidth"})
        psp += Cell(label) + Cell("1") + "\r\n";
    OpenTable(psp);
    TParamBlock block;
    EXPECT_FALSE(Read(81, block));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    datafiles::DataFilesServices().ParamConverters.Unbind();
}

// Respelled labels read like the labels they respell: CV's older set 01b like its base set 01.
TEST_F(ParamTextReaderTest, RespelledLabelsReadLikeTheirOriginals) {
    const auto* base = history::FindLabelSet("SetCVOldTitles01");
    const auto* respelled = history::FindLabelSet("SetCVOldTitles01b");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(respelled, nullptr);
    std::string text, respelledText;
    float value = 0.25f;
    const auto oldSlots = history::LabelSetSlots(*base);
    for (size_t k = 0; k < oldSlots.size(); ++k) {
        const bool duration =
            oldSlots[k].Type == cat::ptype::DoubleHMS || oldSlots[k].Type == cat::ptype::SingleHMS;
        const bool byte = oldSlots[k].Type == cat::ptype::Byte;
        const std::string number = byte ? "1" : std::to_string(value).substr(0, 4);
        const std::string cell = Cell(duration ? "0:00:0" + number.substr(0, 1) : number);
        std::string label = oldSlots[k].Label;
        text += Cell(label) + cell + "\r\n";
        for (const auto& patch : respelled->Patches)
            if (patch.Slot == k) label = patch.Label;
        respelledText += Cell(label) + cell + "\r\n";
        value += 0.5f;
    }
    TParamBlock fromBase, fromRespelled;
    OpenTable(text);
    ASSERT_TRUE(Read(kReaderCvCode, fromBase));
    OpenTable(respelledText);
    ASSERT_TRUE(Read(kReaderCvCode, fromRespelled));
    EXPECT_EQ(fromRespelled.pBuf, fromBase.pBuf);
    EXPECT_EQ(fromRespelled.NbSweep, fromBase.NbSweep);
}

// The current table of each technique that has other spellings of its labels, printed with them, reads
// as the table itself (the CPP scan rate per minute among them).
TEST_F(ParamTextReaderTest, CurrentTablesUnderOtherSpellingsReadAsTheTableItself) {
    for (const int code : {11, 23, 38, 39}) {
        SCOPED_TRACE(code);
        TParamBlock block;
        block.NbSweep = 1;
        block.NbParam = T.NB_PARAM_GRID[code];
        block.BufSize = cat::AllocParamBuffer(block.pBuf, code, 1, T.PARAM_TYPE_FILE, block.NbParam);
        ASSERT_GT(block.BufSize, 0);
        std::fill(block.pBuf.begin(), block.pBuf.end(), uint8_t{0});
        size_t offset = 0;
        for (int k = 0; k < block.NbParam; ++k) {
            if (T.PARAM_TYPE_FILE[code][k] == cat::ptype::Single)
                datafiles::PutF32(block.pBuf.data() + offset, 0.5f * static_cast<float>(k + 1));
            offset += cat::TypeWidth(T.PARAM_TYPE_FILE[code][k]);
        }
        std::string table = TableText(T, code, block);
        const auto patches = history::RespelledLabels(code);
        ASSERT_EQ(patches.size(), 1u);
        for (const auto& patch : patches.front()) {
            const std::string current = T.PARAM_TITLE[code][patch.Slot];
            const size_t at = table.find(Cell(current));
            ASSERT_NE(at, std::string::npos) << current;
            table.replace(at, kParamColumnWidth, Cell(patch.Label));
        }
        OpenTable(table);
        TParamBlock read;
        ASSERT_TRUE(Read(code, read)) << table;
        EXPECT_EQ(read.pBuf, block.pBuf);
    }
}

// Older layouts given to the reader: a set that does not fit leaves the kinds it wrote to the next set
// of the same read (which writes none); a conversion that is refused leads to the next attempt, and
// when none converts the read fails.
TEST_F(ParamTextReaderTest, OlderLayoutAttemptsInheritKindsAndPassOverRefusals) {
    DefineSpareRow();
    using history::TOldSlot;
    static const TOldSlot kWithKinds[] = {
        {"E1 (V)", cat::ptype::Single, 4, 0, cat::pkind::Potential},
        {"edge", cat::ptype::Byte, 1, 4, cat::pkind::TriggerEdge},
        {"not in the text", cat::ptype::Single, 4, 5, cat::pkind::Potential}};
    static const TOldSlot kWithoutKinds[] = {{"E1 (V)", cat::ptype::Single, 4, 0, -1},
                                             {"edge", cat::ptype::Byte, 1, 4, -1}};
    static const history::TLabelSet kFirst{"first", {kReaderSpareCode, 0, 0}, kWithKinds, 9};
    static const history::TLabelSet kSecond{"second", {kReaderSpareCode, 0, 0}, kWithoutKinds, 5};
    static const history::TMapRow kCopyRows[] = {
        {0, 1, 0, 4, cat::ptype::Single, history::ESource::Old, history::EFixUp::Copy, 0},
        {1, 1, 4, 1, cat::ptype::Byte, history::ESource::Old, history::EFixUp::Copy, 4},
        history::Constant(2, 5, 4, cat::ptype::Single, 0),
        history::Constant(3, 9, 1, cat::ptype::Byte, 0)};
    static const history::TMapRow kOutsideRows[] = {
        {0, 1, 200, 4, cat::ptype::Single, history::ESource::Old, history::EFixUp::Copy, 0}};
    static const history::TConverterRecord kCopy{"copy", kReaderSpareCode, 2, 5, 4, 10, "second", kCopyRows};
    static const history::TConverterRecord kRefused{"refused", kReaderSpareCode, 2,           5, 4,
                                                    10,        "second",         kOutsideRows};
    const std::string text =
        Cell("E1 (V)") + Cell("1.5") + "\r\n" + Cell("edge") + Cell("Rising Edge") + "\r\n";

    OpenTable(text);
    TParamBlock block;
    ASSERT_TRUE(ReadTechniqueParamsText(T, Source, kReaderSpareCode, block, true, true, Instrument, Extras,
                                        {{&kFirst, &kCopy}, {&kSecond, &kRefused}, {&kSecond, &kCopy}}));
    CloseTextLineSource(Source);
    EXPECT_FLOAT_EQ(SingleAt(block, 0), 1.5f);
    ASSERT_NE(foundation::StrToEdge("Rising Edge"), 0);
    EXPECT_EQ(block.pBuf[4], foundation::StrToEdge("Rising Edge")); // the kind the first set gave

    // Without the first set the edge is a number that does not convert.
    OpenTable(text);
    ASSERT_TRUE(ReadTechniqueParamsText(T, Source, kReaderSpareCode, block, true, true, Instrument, Extras,
                                        {{&kSecond, &kCopy}}));
    CloseTextLineSource(Source);
    EXPECT_EQ(block.pBuf[4], 0);

    OpenTable(text);
    EXPECT_FALSE(ReadTechniqueParamsText(T, Source, kReaderSpareCode, block, true, true, Instrument, Extras,
                                         {{&kFirst, &kCopy}, {&kSecond, &kRefused}}));
    CloseTextLineSource(Source);
}

TEST_F(ParamTextReaderTest, ColumnsAndValues) {
    DefineSpareRow();
    const std::string blank(kParamColumnWidth, ' ');
    // No "Ns" line: one sequence; an empty line is passed over; "pass" is the undefined value; "filter" is
    // the bandwidth line; a comma decimal; a two-word edge.
    OpenTable(Cell("E (V)") + Cell("pass") + "\r\n\r\n" + Cell("filter") + Cell("5") + "\r\n" +
              Cell("dE (mV)") + Cell("2,5") + "\r\n" + Cell("edge") + Cell("Rising Edge") + "\r\n");
    TParamBlock b;
    ASSERT_TRUE(Read(kReaderSpareCode, b));
    ASSERT_EQ(b.NbSweep, 1);
    EXPECT_EQ(datafiles::GetU32(b.pBuf.data()), 0xFFFFFFFFu);
    EXPECT_EQ(b.pBuf[4], 5);
    EXPECT_FLOAT_EQ(SingleAt(b, 5), 2.5f);
    EXPECT_EQ(b.pBuf[9], 1);

    // Two sequences; a change entry with an empty cell keeps that value, a non-number stores 0.
    OpenTable(Cell("Ns") + Cell("0") + Cell("1") + "\r\n" + Cell("E (V)") + Cell("1.0") + Cell("2.0") +
              "\r\n" + Cell("Bandwidth") + Cell("1") + Cell("2") + "\r\n" + Cell("dE (mV)") + Cell("3") +
              Cell("4") + "\r\n" + Cell("edge") + Cell("Rising Edge") + Cell("Falling Edge") + "\r\n");
    ASSERT_TRUE(Read(kReaderSpareCode, b));
    ASSERT_EQ(b.NbSweep, 2);
    OpenTable(Cell("Ns") + Cell("0") + Cell("1") + "\r\n" + Cell("E (V)") + blank + Cell("abc") + "\r\n");
    ASSERT_TRUE(Read(kReaderSpareCode, b, false, false));
    EXPECT_FLOAT_EQ(SingleAt(b, 0), 1.0f);
    EXPECT_FLOAT_EQ(SingleAt(b, 10), 0.0f);
    EXPECT_FLOAT_EQ(SingleAt(b, 15), 4.0f);
    EXPECT_EQ(b.pBuf[19], 0);

    // A change entry of another number of sequences fails.
    OpenTable(Cell("E (V)") + Cell("9") + "\r\n");
    EXPECT_FALSE(Read(kReaderSpareCode, b, false, false));
}

TEST_F(ParamTextReaderTest, RefusedTables) {
    DefineSpareRow();
    TParamBlock b;
    // An "Ns" line without values.
    OpenTable(Cell("Ns") + "\r\n" + Cell("E (V)") + Cell("1") + "\r\n");
    EXPECT_FALSE(Read(kReaderSpareCode, b));
    // A label that differs in case is found but not read: the full description fails.
    OpenTable(Cell("e (v)") + Cell("1") + "\r\n" + Cell("Bandwidth") + Cell("1") + "\r\n" + Cell("dE (mV)") +
              Cell("1") + "\r\n" + Cell("edge") + Cell("Rising Edge") + "\r\n");
    EXPECT_FALSE(Read(kReaderSpareCode, b));
    // A missing line fails a full description.
    OpenTable(Cell("E (V)") + Cell("1") + "\r\n");
    EXPECT_FALSE(Read(kReaderSpareCode, b));
    // Pause reads nothing: one sequence, no parameter.
    OpenTable("anything\r\n");
    ASSERT_TRUE(Read(kReaderPauseCode, b));
    EXPECT_EQ(b.NbSweep, 1);
    EXPECT_EQ(b.NbParam, 0);
    // More sequences than a block holds.
    std::string ns = Cell("Ns");
    for (int s = 0; s < 70000; ++s)
        ns += "1 ";
    OpenTable(ns + "\r\n");
    EXPECT_FALSE(Read(kReaderSpareCode, b));
}

} // namespace

// Every technique's table, two sequences of distinct values, reads back into a block that the writer
// prints the same: no label, column or value text is lost on the way (detector filters named in two
// words included).
TEST_F(ParamTextReaderTest, EveryTechniquesTableReadsBackToTheSameText) {
    for (int code = 1; code <= cat::kMaxExpCode; ++code) {
        const int n = T.NB_PARAM_GRID[code];
        if (n <= 0) continue;
        SCOPED_TRACE(code);
        TParamBlock block;
        block.NbSweep = 2;
        block.NbParam = static_cast<int16_t>(n);
        block.BufSize = cat::AllocParamBuffer(block.pBuf, code, 2, T.PARAM_TYPE_FILE, block.NbParam);
        ASSERT_GT(block.BufSize, 0);
        std::fill(block.pBuf.begin(), block.pBuf.end(), uint8_t{0});
        const int sweep = cat::StepSize(code, block.NbParam, T.PARAM_TYPE_FILE);
        for (int s = 0; s < 2; ++s) {
            int offset = s * sweep;
            for (int p = 0; p < n; ++p) {
                uint8_t* f = block.pBuf.data() + offset;
                switch (T.PARAM_TYPE_FILE[code][p]) {
                case cat::ptype::Single:
                case cat::ptype::ControlSingle:
                case cat::ptype::FixedSingle:
                    datafiles::PutF32(f, 0.5f * static_cast<float>(p + s) + 0.25f);
                    break;
                case cat::ptype::Integer:
                    datafiles::PutI32(f, p + 10 * s + 1);
                    break;
                case cat::ptype::CheckBox:
                    f[0] = static_cast<uint8_t>((p + s) % 2);
                    break;
                default:
                    break;
                }
                offset += cat::ParamTypeSize(code, p, T.PARAM_TYPE_FILE);
            }
        }
        const std::string text = TableText(T, code, block);
        OpenTable(text + "after the table\r\n");
        TParamBlock read;
        ASSERT_TRUE(ReadTechniqueParamsText(T, Source, code, read, true, true, Instrument, Extras));
        CloseTextLineSource(Source);
        EXPECT_EQ(TableText(T, code, read), text);
    }
}

namespace {

// The selector a byte of this kind is written by (control type, limit or recording quantity): its kind
// and the number of its words; {0, 1} for a byte that depends on none.
std::pair<uint8_t, int> SweepSelectorOf(uint8_t kind) {
    switch (kind) {
    case cat::pkind::Control1Unit:
    case cat::pkind::Control2Unit:
    case cat::pkind::Control3Unit:
    case cat::pkind::Control1Reference:
    case cat::pkind::Control2Reference:
    case cat::pkind::Control3Reference:
        return {cat::pkind::ControlType, 13};
    case cat::pkind::LimitUnit:
        return {cat::pkind::LimitQuantity, 10};
    case cat::pkind::RecordUnit:
        return {cat::pkind::RecordQuantity, 6};
    default:
        return {0, 1};
    }
}

// The byte values tried: every range of the instrument for a range, else 0 to 40 (beyond every
// vocabulary) and a few large ones.
std::vector<uint8_t> SweepByteValues(uint8_t kind, const instruments::TIRangeSet& ranges) {
    std::vector<uint8_t> values;
    if (kind == cat::pkind::IRange) {
        // A range without a name cannot be written: its cell stays empty.
        for (int r = 1; r <= instruments::kCurrentRangeNameCount; ++r)
            if (ranges.test(static_cast<size_t>(r)) && !instruments::CurrentRangeName(r).empty())
                values.push_back(static_cast<uint8_t>(r - 1));
        return values;
    }
    for (int v = 0; v <= 40; ++v)
        values.push_back(static_cast<uint8_t>(v));
    for (int v : {64, 100, 127, 128, 200, 254, 255})
        values.push_back(static_cast<uint8_t>(v));
    return values;
}

// The index of the nearest byte of `kind` before p; -1 for none.
int SweepSelectorSlot(const cat::TTechniqueTables& T, int code, int p, uint8_t kind) {
    for (int j = p - 1; j >= 0; --j)
        if (T.PARAM_TYPE_FILE[code][j] == cat::ptype::Byte && T.PARAM_KIND[code][j] == kind) return j;
    return -1;
}

TParamBlock SweepBlock(const cat::TTechniqueTables& T, int code, int sweeps) {
    TParamBlock block;
    block.NbSweep = static_cast<uint16_t>(sweeps);
    block.NbParam = T.NB_PARAM_GRID[code];
    block.BufSize = cat::AllocParamBuffer(block.pBuf, code, sweeps, T.PARAM_TYPE_FILE, block.NbParam);
    std::fill(block.pBuf.begin(), block.pBuf.end(), uint8_t{0});
    return block;
}

uint8_t* SweepField(const cat::TTechniqueTables& T, int code, TParamBlock& block, int s, int p) {
    const int sweep = cat::StepSize(code, block.NbParam, T.PARAM_TYPE_FILE);
    return block.pBuf.data() + s * sweep + cat::StepSize(code, p, T.PARAM_TYPE_FILE);
}

} // namespace

// Every byte of every technique's table, with every value of its vocabulary under every control type,
// limit quantity and recording quantity that governs its words, is written and read back: the text
// reads back into the same byte (the first value of each word) and prints the same.
TEST_F(ParamTextReaderTest, EveryByteValueOfEveryTechniqueReadsBackAsWritten) {
    Instrument.ModelCode = ondlib::model::XLQ2;
    Instrument.ModelKnown = true;
    const instruments::TIRangeSet ranges = TableIRangeSet(Instrument);
    int fields = 0, values = 0;
    std::set<std::string> differences;
    for (int code = 1; code <= cat::kMaxExpCode; ++code) {
        for (int p = 0; p < T.NB_PARAM_GRID[code]; ++p) {
            const uint8_t type = T.PARAM_TYPE_FILE[code][p];
            if (type != cat::ptype::Byte && type != cat::ptype::Selection && type != cat::ptype::ModeByte &&
                type != cat::ptype::CheckBox)
                continue;
            const uint8_t kind = type == cat::ptype::Byte ? T.PARAM_KIND[code][p] : uint8_t{0};
            const auto [selectorKind, selectorCount] = SweepSelectorOf(kind);
            const int selector = selectorKind ? SweepSelectorSlot(T, code, p, selectorKind) : -1;
            const std::vector<uint8_t> tried = SweepByteValues(kind, ranges);
            ASSERT_FALSE(tried.empty()) << code << " " << p;
            ++fields;
            for (int c = 0; c < (selector >= 0 ? selectorCount : 1); ++c) {
                TParamBlock block = SweepBlock(T, code, static_cast<int>(tried.size()));
                for (size_t s = 0; s < tried.size(); ++s) {
                    *SweepField(T, code, block, static_cast<int>(s), p) = tried[s];
                    if (selector >= 0)
                        *SweepField(T, code, block, static_cast<int>(s), selector) = static_cast<uint8_t>(c);
                }
                const std::string text = TableText(T, code, block);
                OpenTable(text);
                TParamBlock read;
                const bool ok =
                    ReadTechniqueParamsText(T, Source, code, read, true, true, Instrument, Extras);
                CloseTextLineSource(Source);
                // The values that write each word (a word outside the vocabulary falls back on another's).
                std::map<std::string, std::set<uint8_t>> owners;
                for (size_t s = 0; s < tried.size(); ++s) {
                    std::string wrote;
                    datafiles::GetParamStr(T, code, p, static_cast<int>(s), wrote, block, 0);
                    owners[wrote].insert(tried[s]);
                }
                for (size_t s = 0; s < tried.size(); ++s) {
                    ++values;
                    const int si = static_cast<int>(s);
                    std::string wrote, back;
                    datafiles::GetParamStr(T, code, p, si, wrote, block, 0);
                    const bool whole = ok && read.NbSweep == block.NbSweep;
                    if (whole) datafiles::GetParamStr(T, code, p, si, back, read, 0);
                    const bool sameByte = whole && owners[wrote].count(*SweepField(T, code, read, si, p)) > 0;
                    if (back != wrote || !sameByte)
                        differences.insert("code " + std::to_string(code) + " \"" + T.PARAM_TITLE[code][p] +
                                           "\" kind " + std::to_string(kind) + " selector " +
                                           std::to_string(c) + ": " + std::to_string(tried[s]) + " \"" +
                                           wrote + "\" -> \"" + back + "\"");
                }
                EXPECT_TRUE(ok) << code << " " << p << " " << c;
            }
        }
    }
    std::cout << fields << " byte fields, " << values << " values, " << differences.size()
              << " differences\n";
    for (const auto& d : differences)
        ADD_FAILURE() << d;
}

// Every other field of every technique, with values of every size its type holds (negative, tiny, huge,
// undefined), prints the same after it was read back.
TEST_F(ParamTextReaderTest, EveryNumberFieldOfEveryTechniqueReadsBackAsWritten) {
    const double undefined = std::bit_cast<double>(~uint64_t{0});
    const std::vector<double> reals = {0.0,       -1.5,   2.5e-7, 123456.789, -0.0005, 1.0e9,
                                       0.3333333, -1.0e8, 3600.0, 90061.5,    1.0e7,   undefined};
    // A value of that type: a duration within 1000 hours (the text of a longer one gives minutes beyond a
    // single's precision), a date within the calendar.
    auto realOf = [&](uint8_t type, size_t s) {
        const double r = reals[s % reals.size()];
        if (type == cat::ptype::SingleDate) return 36526.0 + 397.0 * static_cast<double>(s);
        const bool duration = type == cat::ptype::SingleHM || type == cat::ptype::SingleMS ||
                              type == cat::ptype::SingleHMS || type == cat::ptype::DoubleHMS ||
                              type == cat::ptype::DoubleHM || type == cat::ptype::DoubleMS;
        return duration && r != undefined && std::fabs(r) > 3.6e6 ? std::copysign(3.6e6, r) : r;
    };
    const std::vector<int64_t> integers = {
        0, 1, -1, 255, 32767, -32768, 65535, 2147483647, -2147483647, 4294967295LL, 100000, 7, 12};
    const size_t sweeps = std::max(reals.size(), integers.size());
    int fields = 0, values = 0;
    std::set<std::string> differences;
    for (int code = 1; code <= cat::kMaxExpCode; ++code) {
        const int n = T.NB_PARAM_GRID[code];
        if (n <= 0 || code == kReaderPauseCode) continue;
        TParamBlock block = SweepBlock(T, code, static_cast<int>(sweeps));
        for (int p = 0; p < n; ++p) {
            const uint8_t type = T.PARAM_TYPE_FILE[code][p];
            for (size_t s = 0; s < sweeps; ++s) {
                uint8_t* f = SweepField(T, code, block, static_cast<int>(s), p);
                const double r = realOf(type, s);
                const int64_t i = integers[s % integers.size()];
                switch (type) {
                case cat::ptype::Single:
                case cat::ptype::ControlSingle:
                case cat::ptype::FixedSingle:
                case cat::ptype::SingleHM:
                case cat::ptype::SingleMS:
                case cat::ptype::SingleHMS:
                case cat::ptype::SingleDate:
                case cat::ptype::SingleTime:
                    datafiles::PutF32(f, r == undefined ? std::bit_cast<float>(~uint32_t{0}) : float(r));
                    break;
                case cat::ptype::Double:
                case cat::ptype::DoubleHMS:
                case cat::ptype::DoubleHM:
                case cat::ptype::DoubleMS:
                    datafiles::PutF64(f, r);
                    break;
                case cat::ptype::Word:
                case cat::ptype::SmallInt:
                    f[0] = static_cast<uint8_t>(i);
                    f[1] = static_cast<uint8_t>(i >> 8);
                    break;
                case cat::ptype::Integer:
                case cat::ptype::Cardinal:
                    datafiles::PutI32(f, static_cast<int32_t>(static_cast<uint32_t>(i)));
                    break;
                default:
                    break;
                }
            }
            if (type != cat::ptype::Byte && type != cat::ptype::Selection && type != cat::ptype::ModeByte &&
                type != cat::ptype::CheckBox)
                ++fields;
        }
        const std::string text = TableText(T, code, block);
        OpenTable(text);
        TParamBlock read;
        const bool ok = ReadTechniqueParamsText(T, Source, code, read, true, true, Instrument, Extras);
        CloseTextLineSource(Source);
        ASSERT_TRUE(ok) << code;
        for (int p = 0; p < n; ++p) {
            const uint8_t type = T.PARAM_TYPE_FILE[code][p];
            if (type == cat::ptype::Byte || type == cat::ptype::Selection || type == cat::ptype::ModeByte ||
                type == cat::ptype::CheckBox)
                continue;
            for (size_t s = 0; s < sweeps; ++s) {
                ++values;
                std::string wrote, back;
                datafiles::GetParamStr(T, code, p, static_cast<int>(s), wrote, block, 0);
                datafiles::GetParamStr(T, code, p, static_cast<int>(s), back, read, 0);
                if (back != wrote)
                    differences.insert("code " + std::to_string(code) + " \"" + T.PARAM_TITLE[code][p] +
                                       "\" type " + std::to_string(type) + ": " +
                                       std::to_string(realOf(type, s)) + " \"" + wrote + "\" -> \"" + back +
                                       "\"");
            }
        }
    }
    std::cout << fields << " number fields, " << values << " values, " << differences.size()
              << " differences\n";
    for (const auto& d : differences)
        ADD_FAILURE() << d;
}
