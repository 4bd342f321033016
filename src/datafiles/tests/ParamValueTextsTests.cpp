/*
 * Checks how parameter values become display text and how settings lines reach their target. The
 * fixture defines a technique row in the tables and builds one step of values in two forms: packed
 * bytes for GetParamStr and four-byte slots for GetsParamStr. Both forms are read through the same
 * row, so a change to its types must be matched in the two builders. The settings test leaves the
 * tables aside and passes one TSettingsOutput from call to call, so its Y position and the order
 * of the steps matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "TestTables.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ParamValueTexts.h"
#include "datafiles/Services.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;
namespace cat = lu::catalogue;

namespace {

// The number also appears in the text of the unknown-type warning expected below.
constexpr int kCode = 120;

// Parameters of the test row: 0 range byte (kind 8), 1 double duration (type 7), 2 current single
// (kind 3, 3 decimals), 3 its unit byte (kind 6), 4 filter byte (kind 34), 5 a type no reader knows.
class ParamValueTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DefineRow(T, kCode, {1, 7, 2, 1, 1, 8});
        const uint8_t kinds[] = {8, 0, 3, 6, 34, 0};
        for (int p = 0; p < 6; ++p) {
            T.PARAM_KIND[kCode][p] = kinds[p];
            // Three decimals and a scale of 1 for all six parameters, so a changed number in a
            // result comes from unit conversion alone.
            T.PARAM_PRECISION[kCode][p] = 3;
            T.PARAM_SCALE[kCode][p] = 1.0;
        }
        // The name carries the entry asked for, which lets the tests see whether the index was
        // shifted.
        DataFilesServices().CurrentRangeName.Bind([](int entry) { return "range " + std::to_string(entry); });
    }
    void TearDown() override { DataFilesServices().CurrentRangeName.Unbind(); }
    std::unique_ptr<cat::TTechniqueTables> Tables = cat::BuildTechniqueTables(false);
    // Must stay declared after Tables: members are initialised in declaration order, and this
    // reference is bound to what Tables points to.
    cat::TTechniqueTables& T = *Tables;
    // One stored step: byte, double, single, byte, byte (the unknown type takes no bytes).
    static TParamBlock Block(uint8_t range, uint64_t durationBits, float current, uint8_t unit,
                             uint8_t filter) {
        TParamBlock b;
        b.NbSweep = 1;
        b.NbParam = 6;
        // The values are packed without padding: 1 + 8 + 4 + 1 + 1 = 15 bytes, at offsets 0, 1, 9,
        // 13 and 14. The last byte stays zero.
        b.pBuf.assign(16, 0);
        b.pBuf[0] = range;
        PutU64(&b.pBuf[1], durationBits);
        PutF32(&b.pBuf[9], current);
        b.pBuf[13] = unit;
        b.pBuf[14] = filter;
        b.BufSize = 16;
        return b;
    }
    static TDecodedParamTable Table(uint8_t range, float current, uint8_t unit, uint8_t filter) {
        TDecodedParamTable t;
        t.NbSteps = 1;
        t.NbParams = 6;
        // Each slot has four bytes, too few for the double of parameter 1, so that slot stays zero
        // and durations are tested through Block only.
        t.Slots.assign(6, {0, 0, 0, 0});
        t.Slots[0][0] = range;
        PutF32(t.Slots[2].data(), current);
        t.Slots[3][0] = unit;
        t.Slots[4][0] = filter;
        return t;
    }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(ParamValueTextsTest, StoredAndDecodedValues) {
    std::string text;
    // A duration with all its bits set is the marker that reads "pass".
    const TParamBlock undefined = Block(3, ~0ull, 1.5f, 2, 0);
    ASSERT_TRUE(GetParamStr(T, kCode, 1, 0, text, undefined));
    EXPECT_EQ(text, "pass");
    uint64_t bits = 0;
    // 3725.5 s = 1 h (3600) + 2 min (120) + 5.5 s, hence 1:02:05.5000.
    const double seconds = 3725.5;
    std::memcpy(&bits, &seconds, 8);
    ASSERT_TRUE(GetParamStr(T, kCode, 1, 0, text, Block(3, bits, 1.5f, 2, 0)));
    EXPECT_EQ(text, "1:02:05.5000");
    // A duration no hours can hold (a NaN other than the marker, or beyond range) writes the overflow text.
    for (const uint64_t bad : {0x7FF8000000000000ull, 0x7E37E43C8800759Cull /* 1e300 */}) {
        ASSERT_TRUE(GetParamStr(T, kCode, 1, 0, text, Block(3, bad, 1.5f, 2, 0)));
        EXPECT_EQ(text, "999999:99:99.9990");
    }

    // Current ranges: a stored block counts from 0, the decoded table from 1.
    ASSERT_TRUE(GetParamStr(T, kCode, 0, 0, text, undefined));
    EXPECT_EQ(text, "range 4");
    ASSERT_TRUE(GetsParamStr(T, kCode, 0, 0, text, Table(3, 1.5f, 2, 0)));
    EXPECT_EQ(text, "range 3");
    ASSERT_TRUE(GetParamStr(T, kCode, 0, 0, text, Block(0, 0, 0, 0, 0)));
    EXPECT_EQ(text, "range 1");
    // A decoded 0 lies below the first entry and is shown as entry 1, where the stored 0 above
    // gets there by adding 1.
    ASSERT_TRUE(GetsParamStr(T, kCode, 0, 0, text, Table(0, 0, 0, 0)));
    EXPECT_EQ(text, "range 1");

    // A current in mA shown in the unit its companion chooses (2: µA); stored blocks keep mA.
    ASSERT_TRUE(GetsParamStr(T, kCode, 2, 0, text, Table(0, 1.5f, 2, 0)));
    EXPECT_EQ(text, "1500.000");
    ASSERT_TRUE(GetParamStr(T, kCode, 2, 0, text, undefined));
    EXPECT_EQ(text, "1.500");
    ASSERT_TRUE(GetsParamStr(T, kCode, 3, 0, text, Table(0, 1.5f, 2, 0)));
    // The micro sign is the single byte B5. The literal is split because the A after it would
    // otherwise be read as another hex digit of the escape.
    EXPECT_EQ(text, "\xB5"
                    "A");

    // Codes 0 and 3 share a text, and 9, which has no text of its own, reads like code 1.
    const std::pair<uint8_t, const char*> filters[] = {{0, "400 kHz"}, {3, "400 kHz"}, {2, "4 kHz"},
                                                       {4, "360 Hz"},  {1, "36 kHz"},  {9, "36 kHz"}};
    for (const auto& [code, expected] : filters) {
        ASSERT_TRUE(GetParamStr(T, kCode, 4, 0, text, Block(0, 0, 0, 0, code)));
        EXPECT_EQ(text, expected) << int(code);
    }

    // Out of the block or the table: no text.
    EXPECT_FALSE(GetParamStr(T, kCode, 2, 1, text, undefined));
    EXPECT_EQ(text, "");
    TParamBlock cut = undefined;
    // The single takes bytes 9 to 12 and needs a size of 13. The buffer itself still has 16 bytes,
    // so the refusal must come from BufSize.
    cut.BufSize = 10;
    EXPECT_FALSE(GetParamStr(T, kCode, 2, 0, text, cut));
    EXPECT_FALSE(GetsParamStr(T, kCode, 2, 1, text, Table(0, 0, 0, 0)));
    EXPECT_FALSE(GetsParamStr(T, kCode, 6, 0, text, Table(0, 0, 0, 0)));
    EXPECT_FALSE(GetsParamStr(T, 0, 2, 0, text, Table(0, 0, 0, 0)));
    TDecodedParamTable shortTable = Table(0, 0, 0, 0);
    // NbParams still says 6, so slot 4 has to be refused by the real length of the vector.
    shortTable.Slots.resize(2);
    EXPECT_FALSE(GetsParamStr(T, kCode, 4, 0, text, shortTable));
}

// A limit value of the decoded table shown in the unit its quantity and unit byte choose: a
// temperature rate is stored in °C/s and shown per minute (unit 1) or per hour (unit 2).
TEST_F(ParamValueTextsTest, LimitValuesInTheUnitOfTheirQuantity) {
    constexpr int kLimitCode = 121;
    DefineRow(T, kLimitCode, {1, 2, 1});
    const uint8_t kinds[] = {47, 48, 49}; // limit quantity, limit value, limit unit
    for (int p = 0; p < 3; ++p) {
        T.PARAM_KIND[kLimitCode][p] = kinds[p];
        T.PARAM_PRECISION[kLimitCode][p] = 3;
        T.PARAM_SCALE[kLimitCode][p] = 1.0;
    }
    struct TCase {
        uint8_t Quantity;
        float Value;
        uint8_t Unit;
        const char* Shown;
        const char* UnitName;
    };
    // The rate 0.05 becomes 0.05 * 60 = 3 per minute and 0.05 * 3600 = 180 per hour, 25 stays as
    // it is, and 1.5 becomes 1500 mV.
    const TCase cases[] = {
        {9, 0.05f, 1, "3.000",
         "\xB0"
         "C/mn"},
        {9, 0.05f, 2, "180.000",
         "\xB0"
         "C/h"},
        {8, 25.0f, 1, "25.000",
         "\xB0"
         "C"},
        {1, 1.5f, 1, "1500.000", "mV"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Quantity) * 10 + c.Unit);
        TDecodedParamTable t;
        t.NbSteps = 1;
        t.NbParams = 3;
        t.Slots.assign(3, {0, 0, 0, 0});
        t.Slots[0][0] = c.Quantity;
        PutF32(t.Slots[1].data(), c.Value);
        t.Slots[2][0] = c.Unit;
        std::string text;
        ASSERT_TRUE(GetsParamStr(T, kLimitCode, 1, 0, text, t));
        EXPECT_EQ(text, c.Shown);
        ASSERT_TRUE(GetsParamStr(T, kLimitCode, 2, 0, text, t));
        EXPECT_EQ(text, c.UnitName);
    }
}

TEST_F(ParamValueTextsTest, UnknownStoredTypeWarnsOncePerValue) {
    // Filled beforehand to show that a failed call empties the text.
    std::string text = "old";
    Boxes.Answer({lu::platform::IDOK});
    EXPECT_FALSE(GetParamStr(T, kCode, 5, 0, text, Block(0, 0, 0, 0, 0)));
    EXPECT_EQ(text, "");
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "GetParamStr() : unknown parameter type (PARAM_TYPE_FILE[120,5] = 8) !");
}

class TRecordingTarget : public ISettingsLineTarget {
public:
    bool Write(int x, int& y, int, const std::string& line) override {
        // The line is noted before the answer is given, so refused lines are counted too. y is
        // left alone: advancing it is the caller's part.
        Lines.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + line);
        return !Refuse;
    }
    std::vector<std::string> Lines;
    bool Refuse = false;
};

TEST_F(ParamValueTextsTest, SettingsLinesGoToTheirTarget) {
    std::string s = "head";
    TSettingsOutput out;
    out.Target = stString;
    out.Text = &s;
    out.LineHeight = 12;
    EXPECT_TRUE(WriteSettingsLine(out, "line"));
    EXPECT_EQ(s, "head\r\nline");
    EXPECT_EQ(out.Y, 12);
    // A target number that is not handled fails and leaves Y where it was.
    out.Target = 7;
    EXPECT_FALSE(WriteSettingsLine(out, "x"));
    EXPECT_EQ(out.Y, 12);
    out.Target = stList; // no form given
    EXPECT_FALSE(WriteSettingsLine(out, "x"));

    std::string many;
    for (int i = 0; i < 150; ++i)
        many += "l" + std::to_string(i) + "\r\n";
    TRecordingTarget form;
    out.Target = stCanvas;
    out.Form = &form;
    out.Y = 0;
    EXPECT_TRUE(WriteSettingsLines(out, "> ", many));
    // Of 150 lines only l0 to l100 are written, and the call still answers true.
    ASSERT_EQ(form.Lines.size(), 101u);
    EXPECT_EQ(form.Lines[1], "0,12:> l1");
    form.Lines.clear();
    // CR LF together, a lone CR and a lone LF each end one line: a, an empty line, b and c. The
    // final LF adds no fifth.
    EXPECT_TRUE(WriteSettingsLines(out, "", "a\r\n\r\nb\rc\n"));
    EXPECT_EQ(form.Lines.size(), 4u);
    // Y runs on from the lines written before, so only the part from the colon is compared.
    EXPECT_EQ(form.Lines[1].substr(form.Lines[1].find(':')), ":");
    form.Refuse = true;
    form.Lines.clear();
    EXPECT_FALSE(WriteSettingsLines(out, "", "a\r\nb\r\n"));
    // The first refusal ends the writing: b is never offered.
    EXPECT_EQ(form.Lines.size(), 1u);

    // The file target answers what the write gave.
    const std::string name = Folder.Root() + "settings.txt";
    int handle = CreateFileRetry(name);
    ASSERT_GE(handle, 0);
    out.Target = stFile;
    out.FileHandle = handle;
    EXPECT_TRUE(WriteSettingsLine(out, "first"));
    CloseFileSafe(handle);
    // Reopened for reading only, so that the write fails and the false result can be seen.
    handle = OpenFileShared(name, fmRead);
    out.FileHandle = handle;
    EXPECT_FALSE(WriteSettingsLine(out, "refused"));
    CloseFileSafe(handle);
}

} // namespace
