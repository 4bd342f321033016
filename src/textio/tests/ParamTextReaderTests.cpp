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

// The stored types written as whole numbers.
bool WholeType(uint8_t type) {
    switch (type) {
    case cat::ptype::Byte:
    case cat::ptype::Selection:
    case cat::ptype::ModeByte:
    case cat::ptype::CheckBox:
    case cat::ptype::Word:
    case cat::ptype::SmallInt:
    case cat::ptype::Integer:
    case cat::ptype::Cardinal:
        return true;
    default:
        return false;
    }
}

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

// What each of a technique table's read-back fields holds, against what was put in.
struct TSweepTally {
    int Fallbacks = 0;    // bytes without a word of their own
    int SharedRanges = 0; // current ranges read back as another row of the same name
    int Shortened = 0;    // numbers held to fewer digits than they were put in with
};

// "" when field p of sequence s of `read` holds what the same field of `put` was given, as the stored
// format holds it; otherwise what was put and what was read (defined with the sweeps below).
std::string SweepFieldDifference(const cat::TTechniqueTables& T, int code, int p, int s,
                                 const TParamBlock& put, const TParamBlock& read, TSweepTally& tally);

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
    // Every field of every sequence of `read` holds what the same field of `put` was given.
    void ExpectReadBack(int code, const TParamBlock& put, const TParamBlock& read) {
        ASSERT_EQ(read.NbSweep, put.NbSweep);
        TSweepTally tally;
        for (int s = 0; s < put.NbSweep; ++s)
            for (int p = 0; p < T.NB_PARAM_GRID[code]; ++p) {
                const std::string d = SweepFieldDifference(T, code, p, s, put, read, tally);
                EXPECT_TRUE(d.empty()) << "sequence " << s << " \"" << T.PARAM_TITLE[code][p] << "\": " << d;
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

// A CV table of three sequences written by the description writer reads back into the values put in,
// with "." and with "," as separator.
TEST_F(ParamTextReaderTest, WrittenTableReadsBackToTheValuesPutIn) {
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
        ExpectReadBack(kReaderCvCode, block, read);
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
            const std::string number = WholeType(slot.Type) ? std::to_string(static_cast<int>(value))
                                                            : std::to_string(value).substr(0, 4);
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
        const std::string number = WholeType(oldSlots[k].Type) ? std::to_string(static_cast<int>(value))
                                                               : std::to_string(value).substr(0, 4);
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

    // Without the first set the edge is a number that does not convert: no layout reads the table.
    OpenTable(text);
    EXPECT_FALSE(ReadTechniqueParamsText(T, Source, kReaderSpareCode, block, true, true, Instrument, Extras,
                                         {{&kSecond, &kCopy}}));
    CloseTextLineSource(Source);
    EXPECT_EQ(Source.BadValueLine, Cell("edge") + Cell("Rising Edge"));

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

    // Two sequences; a change entry with an empty cell keeps that value, and so does a value that does
    // not convert, whose line is kept to be told.
    OpenTable(Cell("Ns") + Cell("0") + Cell("1") + "\r\n" + Cell("E (V)") + Cell("1.0") + Cell("2.0") +
              "\r\n" + Cell("Bandwidth") + Cell("1") + Cell("2") + "\r\n" + Cell("dE (mV)") + Cell("3") +
              Cell("4") + "\r\n" + Cell("edge") + Cell("Rising Edge") + Cell("Falling Edge") + "\r\n");
    ASSERT_TRUE(Read(kReaderSpareCode, b));
    ASSERT_EQ(b.NbSweep, 2);
    OpenTable(Cell("Ns") + Cell("0") + Cell("1") + "\r\n" + Cell("E (V)") + blank + Cell("abc") + "\r\n");
    ASSERT_TRUE(Read(kReaderSpareCode, b, false, false));
    EXPECT_EQ(Source.BadValueLine, Cell("E (V)") + blank + Cell("abc"));
    EXPECT_FLOAT_EQ(SingleAt(b, 0), 1.0f);
    EXPECT_FLOAT_EQ(SingleAt(b, 10), 2.0f);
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
    // A value that does not convert, or does not fit its type, fails a full description and is told.
    for (const char* value : {"1x5", "abc", "300"}) {
        const std::string line = Cell(value == std::string("300") ? "Bandwidth" : "E (V)") + Cell(value);
        OpenTable(value == std::string("300")
                      ? Cell("E (V)") + Cell("1") + "\r\n" + line + "\r\n" + Cell("dE (mV)") + Cell("1") +
                            "\r\n" + Cell("edge") + Cell("Rising Edge") + "\r\n"
                      : line + "\r\n" + Cell("Bandwidth") + Cell("1") + "\r\n" + Cell("dE (mV)") + Cell("1") +
                            "\r\n" + Cell("edge") + Cell("Rising Edge") + "\r\n");
        EXPECT_FALSE(Read(kReaderSpareCode, b)) << value;
        EXPECT_EQ(Source.BadValueLine, line) << value;
    }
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

// Every technique's table, two sequences of distinct values, reads back into the values put in: no
// label, column or value text is lost on the way (detector filters named in two words included).
TEST_F(ParamTextReaderTest, EveryTechniquesTableReadsBackToTheValuesPutIn) {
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
        ExpectReadBack(code, block, read);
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

// The words a byte of this kind has, as the vocabularies and unit lists of the stored format give them:
// the values with a word of their own, each of which reads back as itself, and the value that the word
// written for any other value (the vocabulary's fallback) reads back as. `selector` is the control type,
// limit quantity or recording quantity that chooses the list.
struct TSweepWords {
    std::vector<bool> Own = std::vector<bool>(256, true);
    uint8_t Fallback = 0;
    std::map<uint8_t, uint8_t> OlderCodes; // a value written as the word of another
    uint8_t Back(uint8_t put) const {
        return Own[put] ? put : OlderCodes.count(put) ? OlderCodes.at(put) : Fallback;
    }
};

// The unit lists and reference vocabularies a byte may take its words from, with their length and the
// index of the word an index beyond them is written as (no unit: one empty word, read as 0).
enum ESweepList {
    slNone,
    slTime,
    slVoltage,
    slCurrent,
    slCharge,
    slPower,
    slEnergy,
    slScanRate,
    slCurrentRate,
    slFrequency,
    slResistance,
    slTemperature,
    slTemperatureRate,
    slCurrentReference,
    slPotentialReference
};
constexpr std::pair<int, uint8_t> kSweepLists[] = {{1, 0}, {6, 3}, {3, 0}, {5, 1},  {12, 1},
                                                   {3, 1}, {8, 1}, {5, 1}, {10, 1}, {5, 2},
                                                   {5, 2}, {1, 0}, {3, 1}, {4, 2},  {5, 0}};

TSweepWords SweepWordsOf(uint8_t kind, uint8_t selector) {
    const auto list = [](int count, uint8_t fallback) {
        TSweepWords w;
        for (int v = 0; v < 256; ++v)
            w.Own[static_cast<size_t>(v)] = v < count;
        w.Fallback = fallback;
        return w;
    };
    const auto of = [&](ESweepList l) {
        TSweepWords w = list(kSweepLists[l].first, kSweepLists[l].second);
        if (l == slTemperatureRate) w.Own[0] = false; // 1 per minute, 2 per hour
        return w;
    };
    // The control types: 0 CC, 1 CV, 2 CR, 3 CP, 6 CS, 7 VS, 8 PEIS, 9 GEIS, 12 CI.
    const auto byControl = [&](uint8_t c) {
        return of(c == 0 || c == 9 || c == 12 ? slCurrent
                  : c == 1 || c == 8          ? slVoltage
                  : c == 2                    ? slResistance
                  : c == 3                    ? slPower
                  : c == 6                    ? slCurrentRate
                  : c == 7                    ? slScanRate
                                              : slNone);
    };
    const auto byControlRate = [&](uint8_t c) {
        return of(c == 6 ? slCurrent : c == 7 ? slVoltage : c == 8 || c == 9 ? slFrequency : slNone);
    };
    const ESweepList byLimit[] = {slTime,   slVoltage,  slCurrent,     slCharge,      slPower,
                                  slEnergy, slScanRate, slCurrentRate, slTemperature, slTemperatureRate};
    const ESweepList byRecord[] = {slTime, slVoltage, slCurrent, slCharge, slPower, slEnergy};
    switch (kind) {
    case cat::pkind::CurrentUnit:
        return of(slCurrent);
    case cat::pkind::FrequencyUnit:
        return of(slFrequency);
    case cat::pkind::ResistanceUnit:
        return of(slResistance);
    case cat::pkind::PowerUnit:
        return of(slPower);
    case cat::pkind::ChargeUnit:
        return of(slCharge);
    case cat::pkind::TimeUnit:
        return of(slTime);
    case cat::pkind::EReference:
        return of(slPotentialReference);
    case cat::pkind::IReference:
    case cat::pkind::IReference2:
        return of(slCurrentReference);
    case cat::pkind::Control1Unit:
        return byControl(selector);
    case cat::pkind::Control2Unit:
    case cat::pkind::Control3Unit:
        return byControlRate(selector);
    case cat::pkind::Control1Reference:
        return of(selector == 0 || selector == 12 ? slCurrentReference
                  : selector == 1                 ? slPotentialReference
                                                  : slNone);
    case cat::pkind::Control2Reference:
    case cat::pkind::Control3Reference:
        return of(selector == 6 ? slCurrentReference : selector == 7 ? slPotentialReference : slNone);
    case cat::pkind::LimitUnit:
        return of(selector < 10 ? byLimit[selector] : slTime);
    case cat::pkind::RecordUnit:
        return of(selector < 6 ? byRecord[selector] : slTime);
    case cat::pkind::ControlType:
        return list(13, 0);
    case cat::pkind::LimitQuantity:
        return list(10, 0);
    case cat::pkind::NextAction:
        return list(3, 0);
    case cat::pkind::RecordQuantity:
        return list(6, 0);
    case cat::pkind::IAverage:
    case cat::pkind::EweAverage:
    case cat::pkind::OpticalGain:
        return list(2, 0);
    case cat::pkind::CurveModel:
        return list(4, 0);
    case cat::pkind::EdgeOption:
    case cat::pkind::ChargeMode:
        return list(3, 0);
    case cat::pkind::CompSign:
    case cat::pkind::TriggerEdge:
    case cat::pkind::ISign:
        return list(2, 1); // any value but 0 is the second word
    case cat::pkind::OpticalFilter: {
        TSweepWords w = list(5, 1); // 0 400 kHz, 1 36 kHz, 2 4 kHz, 4 360 Hz
        w.Own[3] = false;           // an older code of 400 kHz, written as the word of 0
        w.OlderCodes[3] = 0;
        return w;
    }
    default:
        return {}; // written as its number
    }
}

// The nearest values of `decimals` decimals to x, as "%.*f" writes x: one value, or both neighbours
// of a value that lies half-way (within the rounding of x itself).
std::vector<double> SweepHeldToDecimals(double x, int decimals) {
    const long double scale = std::pow(10.0L, decimals);
    const long double scaled = static_cast<long double>(x) * scale;
    const long double low = std::floor(scaled), high = std::ceil(scaled);
    std::vector<double> held;
    const long double toLow = scaled - low, toHigh = high - scaled;
    const long double tie = 1e-6L;
    if (toLow <= toHigh + tie) held.push_back(static_cast<double>(low / scale));
    if (toHigh <= toLow + tie && high != low) held.push_back(static_cast<double>(high / scale));
    return held;
}

bool SweepIsDuration(uint8_t type) {
    return type == cat::ptype::SingleHM || type == cat::ptype::SingleMS || type == cat::ptype::SingleHMS ||
           type == cat::ptype::DoubleHMS || type == cat::ptype::DoubleHM || type == cat::ptype::DoubleMS;
}

bool SweepIsSingle(uint8_t type) {
    return type == cat::ptype::Single || type == cat::ptype::ControlSingle ||
           type == cat::ptype::FixedSingle || type == cat::ptype::SingleHM || type == cat::ptype::SingleMS ||
           type == cat::ptype::SingleHMS || type == cat::ptype::SingleDate || type == cat::ptype::SingleTime;
}

// What the stored format holds of a value put into a field of this type, as its documentation fixes it:
// a number with the slot's decimals; a duration in milliseconds (h:m:s and m:s) or whole minutes, the
// seconds dropped (h:m); a date to the day; an integer as it is. The values a field may read back as (two
// at a half-way rounding); a single holds the nearest single of each.
std::vector<double> SweepHeld(uint8_t type, int decimals, double put) {
    switch (type) {
    case cat::ptype::SingleHM:
    case cat::ptype::DoubleHM:
        return {std::trunc(put / 60.0) * 60.0};
    case cat::ptype::SingleMS:
    case cat::ptype::DoubleMS:
    case cat::ptype::SingleHMS:
    case cat::ptype::DoubleHMS:
        return SweepHeldToDecimals(put, 3);
    case cat::ptype::SingleDate:
        return {std::floor(put)};
    case cat::ptype::Single:
    case cat::ptype::ControlSingle:
    case cat::ptype::FixedSingle:
    case cat::ptype::Double:
        return SweepHeldToDecimals(put, decimals);
    default:
        return {put};
    }
}

// "" when field p of sequence s of `read` holds what the same field of `put` was given, as the stored
// format holds it: a byte with a word of its own as itself, any other byte as the value of the fallback
// word it was written as, a current range as a row of the same name; a number to the digits of SweepHeld,
// a single to single precision, a time of day to the second; an undefined value undefined. Otherwise what
// was put and what was read.
std::string SweepFieldDifference(const cat::TTechniqueTables& T, int code, int p, int s,
                                 const TParamBlock& put, const TParamBlock& read, TSweepTally& tally) {
    const uint8_t type = T.PARAM_TYPE_FILE[code][p];
    const uint8_t* was = SweepField(T, code, const_cast<TParamBlock&>(put), s, p);
    const uint8_t* is = SweepField(T, code, const_cast<TParamBlock&>(read), s, p);
    const int decimals = std::min(std::abs(static_cast<int>(T.PARAM_PRECISION[code][p])), 15);
    const auto differ = [](const std::string& a, const std::string& b) { return "put " + a + ", read " + b; };
    if (type == cat::ptype::Byte) {
        const uint8_t kind = T.PARAM_KIND[code][p];
        const int selector =
            SweepSelectorOf(kind).first ? SweepSelectorSlot(T, code, p, SweepSelectorOf(kind).first) : -1;
        const uint8_t selectorValue =
            selector >= 0 ? *SweepField(T, code, const_cast<TParamBlock&>(put), s, selector) : uint8_t{0};
        const TSweepWords words = SweepWordsOf(kind, selectorValue);
        const bool sameRangeName =
            kind == cat::pkind::IRange && *is != *was &&
            instruments::CurrentRangeName(*is + 1) == instruments::CurrentRangeName(*was + 1);
        tally.Fallbacks += !words.Own[*was];
        tally.SharedRanges += sameRangeName;
        return *is == words.Back(*was) || sameRangeName ? std::string()
                                                        : differ(std::to_string(*was), std::to_string(*is));
    }
    if (type == cat::ptype::Selection || type == cat::ptype::ModeByte || type == cat::ptype::CheckBox)
        return *is == *was ? std::string() : differ(std::to_string(*was), std::to_string(*is));
    if (SweepIsSingle(type)) {
        const float a = datafiles::GetF32(was), b = datafiles::GetF32(is);
        if (type == cat::ptype::SingleTime) {
            // The second of the day the single names, as the time of day writes it.
            const double second = std::nearbyint(static_cast<double>(a) * 86400.0);
            return std::floor(static_cast<double>(b) * 86400.0) == second
                       ? std::string()
                       : differ(std::to_string(second) + " s of the day",
                                std::to_string(static_cast<double>(b) * 86400.0) + " s");
        }
        if (std::bit_cast<uint32_t>(a) == ~uint32_t{0})
            return std::bit_cast<uint32_t>(b) == ~uint32_t{0} ? std::string()
                                                              : differ("pass", std::to_string(b));
        const std::vector<double> held = SweepHeld(type, decimals, static_cast<double>(a));
        tally.Shortened += held.front() != static_cast<double>(a);
        for (double h : held)
            if (b == static_cast<float>(h)) return {};
        return differ(std::to_string(a), std::to_string(b));
    }
    if (type == cat::ptype::Double || SweepIsDuration(type)) {
        const double a = datafiles::GetF64(was), b = datafiles::GetF64(is);
        if (std::bit_cast<uint64_t>(a) == ~uint64_t{0})
            return std::bit_cast<uint64_t>(b) == ~uint64_t{0} ? std::string()
                                                              : differ("pass", std::to_string(b));
        const std::vector<double> held = SweepHeld(type, decimals, a);
        tally.Shortened += held.front() != a;
        for (double h : held)
            if (b == h) return {};
        return differ(std::to_string(a), std::to_string(b));
    }
    const size_t width = type == cat::ptype::Word || type == cat::ptype::SmallInt ? 2 : 4;
    const auto number = [width](const uint8_t* f) {
        return std::to_string(width == 2 ? datafiles::GetU16(f) : datafiles::GetU32(f));
    };
    return std::memcmp(was, is, width) == 0 ? std::string() : differ(number(was), number(is));
}

} // namespace

// Every byte of every technique's table, with every value 0 to 40 and a few large ones under every
// control type, limit quantity and recording quantity that governs its words, is written and read back:
// a value with a word of its own in the stored format's vocabularies and unit lists comes back as it
// was put in; any other value comes back as the value of the fallback word it was written as. A current
// range comes back as itself or as a row of the instrument's range table of the same name (rows that
// share a name cannot be told apart in the text).
TEST_F(ParamTextReaderTest, EveryByteValueOfEveryTechniqueReadsBackAsWritten) {
    Instrument.ModelCode = ondlib::model::XLQ2;
    Instrument.ModelKnown = true;
    const instruments::TIRangeSet ranges = TableIRangeSet(Instrument);
    int fields = 0, values = 0;
    TSweepTally tally;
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
                EXPECT_TRUE(ok) << code << " " << p << " " << c;
                if (!ok || read.NbSweep != block.NbSweep) continue;
                for (size_t s = 0; s < tried.size(); ++s) {
                    ++values;
                    const std::string d =
                        SweepFieldDifference(T, code, p, static_cast<int>(s), block, read, tally);
                    if (!d.empty())
                        differences.insert("code " + std::to_string(code) + " \"" + T.PARAM_TITLE[code][p] +
                                           "\" kind " + std::to_string(kind) + " selector " +
                                           std::to_string(c) + ": " + d);
                }
            }
        }
    }
    std::cout << fields << " byte fields, " << values << " values (" << tally.Fallbacks << " without a word, "
              << tally.SharedRanges << " ranges of a shared name), " << differences.size()
              << " differences\n";
    for (const auto& d : differences)
        ADD_FAILURE() << d;
}

// Every other field of every technique, given values of every size its type holds (negative, tiny, huge,
// with more digits than the field shows, undefined; durations, dates and times of day), is written and read
// back: it holds what was put in, to the digits the stored format gives the field (the slot's decimals,
// milliseconds of a duration, the minute of an h:m duration, the day of a date, the second of a time of
// day), a single to single precision; an undefined value stays undefined.
TEST_F(ParamTextReaderTest, EveryNumberFieldOfEveryTechniqueReadsBackAsWritten) {
    const double undefined = std::bit_cast<double>(~uint64_t{0});
    const std::vector<double> reals = {
        0.0,     -1.5,  2.5e-7,     123456.789,  -0.0005,     1.0e9,         0.3333333,   -1.0e8,   3600.0,
        90061.5, 1.0e7, 0.12345679, -98.7654321, 4567.891234, 1.23456789e-3, 7654321.125, undefined};
    // A time of day in whole seconds, a date to the day (and one with a time of day beside it).
    const std::vector<int> secondsOfDay = {0, 1, 59, 3599, 3600, 45296, 49527, 86399};
    const auto dateOf = [](size_t s) {
        return 36526.0 + 397.0 * static_cast<double>(s) + (s % 3 == 1 ? 0.75 : 0);
    };
    const std::vector<int64_t> integers = {
        0, 1, -1, 255, 32767, -32768, 65535, 2147483647, -2147483647, 4294967295LL, 100000, 7, 12};
    const size_t sweeps = std::max(reals.size(), integers.size());
    // The value put into field p of sequence s (the date or time of day as days).
    auto realOf = [&](uint8_t type, size_t s) {
        if (type == cat::ptype::SingleDate) return dateOf(s);
        if (type == cat::ptype::SingleTime)
            return static_cast<double>(secondsOfDay[s % secondsOfDay.size()]) / 86400.0;
        return reals[s % reals.size()];
    };
    int fields = 0, values = 0;
    TSweepTally tally;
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
                if (SweepIsSingle(type))
                    datafiles::PutF32(f, r == undefined && type != cat::ptype::SingleDate &&
                                                 type != cat::ptype::SingleTime
                                             ? std::bit_cast<float>(~uint32_t{0})
                                             : static_cast<float>(r));
                else if (type == cat::ptype::Double || SweepIsDuration(type))
                    datafiles::PutF64(f, r);
                else if (type == cat::ptype::Word || type == cat::ptype::SmallInt)
                    datafiles::PutU16(f, static_cast<uint16_t>(i));
                else if (type == cat::ptype::Integer || type == cat::ptype::Cardinal)
                    datafiles::PutI32(f, static_cast<int32_t>(static_cast<uint32_t>(i)));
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
        ASSERT_EQ(read.NbSweep, block.NbSweep) << code;
        for (int p = 0; p < n; ++p) {
            const uint8_t type = T.PARAM_TYPE_FILE[code][p];
            if (type == cat::ptype::Byte || type == cat::ptype::Selection || type == cat::ptype::ModeByte ||
                type == cat::ptype::CheckBox)
                continue;
            for (size_t s = 0; s < sweeps; ++s) {
                ++values;
                const std::string d =
                    SweepFieldDifference(T, code, p, static_cast<int>(s), block, read, tally);
                if (!d.empty())
                    differences.insert("code " + std::to_string(code) + " \"" + T.PARAM_TITLE[code][p] +
                                       "\" type " + std::to_string(type) + " decimals " +
                                       std::to_string(T.PARAM_PRECISION[code][p]) + ": " + d);
            }
        }
    }
    std::cout << fields << " number fields, " << values << " values (" << tally.Shortened
              << " held to fewer digits by the format), " << differences.size() << " differences\n";
    for (const auto& d : differences)
        ADD_FAILURE() << d;
}
