/*
 * Checks the graph setup record: its default values, its byte layout, its validators, and the
 * comparing and merging of two records. Most tests start from InitGraphSetup, change a few fields
 * and look at the result or at the reason text a validator gives. The font check asks a
 * process-wide service, which the fixture binds before a test and unbinds afterwards.
 */
#include "graphs/model/GraphSetup.h"
#include "graphs/model/Services.h"

#include <gtest/gtest.h>

using namespace lu::graphs;

namespace {

// Binds a font service that knows Arial alone, so font checks give the same answer on any machine.
// The service is global, so TearDown must unbind it or later tests would inherit it.
class GraphSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        GraphModelServices().InstalledFont.Bind([](const std::string& name) { return name == "Arial"; });
    }
    void TearDown() override { GraphModelServices().InstalledFont.Bind(nullptr); }
};

// Reads four bytes, lowest first: FF 80 00 00 gives 0x0080FF. The top byte is cast before the
// shift because a uint8_t promotes to int, where a value of 0x80 or more would reach the sign bit.
uint32_t ReadU32(const std::array<uint8_t, kGraphSetupSize>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST_F(GraphSetupTest, DefaultRecordLayoutIsByteExact) {
    TGraphSetup s;
    InitGraphSetup(s);
    const auto b = EncodeGraphSetup(s);
    // The parts add up: three axes of 217 bytes from 782 end at the trace count at 1433, and 32
    // traces of 135 bytes from 1437 end at 5757.
    ASSERT_EQ(b.size(), 5757u);
    // Graph style: title text at 2.
    EXPECT_EQ(b[2], 5);
    // Strings are stored as a length byte followed by the characters, so the text starts one byte
    // after its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[3]), 5), "Title");
    // Chart look: placement 20, 20, 550, 750 at 381.
    EXPECT_EQ(ReadU32(b, 381), 20u);
    EXPECT_EQ(ReadU32(b, 381 + 8), 550u);
    EXPECT_EQ(ReadU32(b, 381 + 12), 750u);
    EXPECT_EQ(ReadU32(b, 381 + 369), 0x0080FFu); // origin colour
    // Units: Unit_time 3 at 757, Unit_capacity 2 at 779.
    EXPECT_EQ(b[756 + 1], 3);
    EXPECT_EQ(b[756 + 23], 2);
    // X axis at 782: its name, EndPos 100 at +41, AutoScale at +173.
    EXPECT_EQ(b[782], 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[783]), 6), "X-Axis");
    double endPos;
    uint64_t bits = 0;
    // The double is put together byte by byte, lowest first, so the check holds whatever the byte
    // order of the machine; the copy avoids an unaligned read.
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(b[782 + 41 + i]) << (8 * i);
    std::memcpy(&endPos, &bits, 8);
    EXPECT_EQ(endPos, 100.0);
    EXPECT_EQ(b[782 + 173], 1);
    EXPECT_EQ(b[999 + 1], 'Y');
    // Trace count at 1433, trace 1 at 1437 (fast display, colour $FF0000 at +2).
    EXPECT_EQ(ReadU32(b, 1433), 0u);
    EXPECT_EQ(b[1437], 1);
    EXPECT_EQ(ReadU32(b, 1437 + 2), 0xFF0000u);
    // Trace 2 starts 135 bytes after trace 1, and its colour is again at +2.
    EXPECT_EQ(ReadU32(b, 1437 + 135 + 2), 0x0000FFu);
    // Round trip.
    EXPECT_EQ(EncodeGraphSetup(DecodeGraphSetup(b.data())), b);
}

TEST_F(GraphSetupTest, TraceColoursRepeatEveryNine) {
    TGraphSetup s;
    InitGraphSetup(s);
    // Index 9 is the first colour again (9 mod 9 = 0), and index 17 is the last of the nine (17
    // mod 9 = 8).
    EXPECT_EQ(s.Traces[9].Line.LineColor, 0xFF0000u);  // trace 10
    EXPECT_EQ(s.Traces[17].Line.LineColor, 0x000080u); // trace 18
    EXPECT_EQ(s.Traces[18].Line.LineColor, 0xFF0000u); // trace 19
    EXPECT_EQ(s.Traces[17].Line.PointsColor, s.Traces[17].Line.LineColor);
}

// A fresh setup has valid looks, axes and lines, but its traces name no variables yet, so the full
// trace check must fail. With the second argument true the same failure is thrown instead of
// returned.
TEST_F(GraphSetupTest, DefaultsPassValidatorsButTraceInfoIsUndefined) {
    TGraphSetup s;
    InitGraphSetup(s);
    EXPECT_TRUE(CheckChartLook(s.Look, false));
    for (int a = 1; a <= 3; ++a)
        EXPECT_TRUE(CheckAxisStyle(s.Axis(a), false));
    for (const auto& t : s.Traces) {
        EXPECT_TRUE(CheckTraceLineStyle(t.Line, false));
        std::string reason;
        EXPECT_FALSE(IsValidTraceStyle(t, false, &reason));
        EXPECT_EQ(reason, "undefined info");
    }
    EXPECT_THROW(IsValidTraceStyle(s.Traces[0], true), std::runtime_error);
}

TEST_F(GraphSetupTest, ValidatorsRefuseOutOfRangeCodes) {
    TGraphSetup s;
    InitGraphSetup(s);
    // One refused value: Change breaks a valid setup, Check runs the validator concerned, and
    // Reason is the exact text expected from it.
    struct Case {
        std::function<void(TGraphSetup&)> Change;
        std::function<bool(const TGraphSetup&, std::string&)> Check;
        const char* Reason;
    };
    auto axis = [](const TGraphSetup& g, std::string& r) { return CheckAxisStyle(g.XAxis, false, &r); };
    auto look = [](const TGraphSetup& g, std::string& r) { return CheckChartLook(g.Look, false, &r); };
    auto line = [](const TGraphSetup& g, std::string& r) {
        return CheckTraceLineStyle(g.Traces[0].Line, false, &r);
    };
    // Several values sit just past a limit: 100.5 for a position up to 100, 6 for a style, 10 for
    // a process, 21 for a font size, 101 for a transparency. Equal start and end positions are
    // refused too, and axis names are compared with regard to case.
    const Case cases[] = {
        {[](TGraphSetup& g) { g.XAxis.StartPos = g.XAxis.EndPos = 50; }, axis, "invalid axis position"},
        {[](TGraphSetup& g) { g.XAxis.EndPos = 100.5; }, axis, "invalid axis position"},
        {[](TGraphSetup& g) { g.XAxis.Name = "x-axis"; }, axis, "invalid axis name"},
        {[](TGraphSetup& g) { g.XAxis.GridStyle = 6; }, axis, "invalid grid style"},
        {[](TGraphSetup& g) { g.XAxis.ProcessID = 10; }, axis, "invalid process"},
        {[](TGraphSetup& g) { g.XAxis = TAxisStyle{}; }, axis, "undefined style"},
        {[](TGraphSetup& g) { g.Look.TitleFontName = "Nofont"; }, look, "invalid title font name"},
        {[](TGraphSetup& g) { g.Look.TitleFontSize = 21; }, look, "invalid title font size"},
        {[](TGraphSetup& g) { g.Look.LegendTransparency = 101; }, look, "invalid legend transparency value"},
        {[](TGraphSetup& g) { g.Look.OriginStyle = 6; }, look, "invalid origin line style"},
        {[](TGraphSetup& g) { g.Traces[0].Line.LineStyle = 6; }, line, "invalid pen style"},
        {[](TGraphSetup& g) { g.Traces[0].Line.PointsTransparency = 101; }, line,
         "invalid transparency value"},
    };
    for (const auto& c : cases) {
        // Starts again from the valid setup, so one case can't cause the reason reported for the
        // next.
        TGraphSetup g = s;
        c.Change(g);
        std::string reason;
        EXPECT_FALSE(c.Check(g, reason)) << c.Reason;
        EXPECT_EQ(reason, c.Reason);
    }
    TAxisStyle a;
    // There are three axes, so number 4 gives a style whose name the check refuses.
    InitAxisStyle(a, 4);
    std::string reason;
    EXPECT_FALSE(CheckAxisStyle(a, false, &reason));
    EXPECT_EQ(reason, "invalid axis name");
    TGraphSetup ends = s;
    // Both ends of the position range, 0 and 100, are themselves allowed.
    ends.XAxis.StartPos = 0;
    ends.XAxis.EndPos = 100;
    EXPECT_TRUE(CheckAxisStyle(ends.XAxis, false));
    TTraceParams p;
    p.XVar = 4;
    p.frequency = -1;
    EXPECT_FALSE(CheckTraceInfo(p, false, &reason));
    EXPECT_EQ(reason, "invalid frequency selection");
}

TEST_F(GraphSetupTest, NoFontListMeansNoFontInstalled) {
    GraphModelServices().InstalledFont.Bind(nullptr);
    TGraphSetup s;
    InitGraphSetup(s);
    std::string reason;
    // An unbound service must count as an empty font list, not as a pass or a crash.
    EXPECT_FALSE(CheckChartLook(s.Look, false, &reason));
    EXPECT_EQ(reason, "invalid title font name");
    // A chart that substitutes missing fonts asks for the other checks only.
    EXPECT_TRUE(CheckChartLook(s.Look, false, &reason, true));
    s.Look.LegendFontSize = 21;
    EXPECT_FALSE(CheckChartLook(s.Look, false, &reason, true));
    EXPECT_EQ(reason, "invalid legend font size");
}

TEST_F(GraphSetupTest, BytesAfterStringEndsCompareEqualOnlyAfterNormalising) {
    TGraphSetup a;
    InitGraphSetup(a);
    TGraphSetup b = a;
    // Assigning a shorter text changes the length and the leading characters but not the bytes
    // behind them. Encoded records can therefore differ where the texts are equal, which is why
    // SameGraphSetup and not a byte comparison decides equality.
    b.XAxis.Title = "Potential";
    b.XAxis.Title = "X"; // leaves "otential" behind the new end
    b.Traces[5].Params.Title.Raw[50] = 7;
    EXPECT_NE(EncodeGraphSetup(a), EncodeGraphSetup(b));
    EXPECT_TRUE(SameGraphSetup(a, b));
    // A difference inside the text must still count, so the normalising may touch the tail alone.
    b.XAxis.Title = "Y";
    EXPECT_FALSE(SameGraphSetup(a, b));
    // A length at the capacity leaves the string alone.
    TShortString<4> full("abcd");
    full.ZeroTail();
    EXPECT_EQ(full.Str(), "abcd");
}

TEST_F(GraphSetupTest, MergeTakesDataPartsAndKeepsLook) {
    TGraphSetup target, source;
    InitGraphSetup(target);
    InitGraphSetup(source);
    source.Look.Left = 99;
    source.Look.BackColor = 0x123456;
    source.XAxis.Title = "time";
    source.XAxis.Min = -5;
    source.TraceCount = 2;
    source.Traces[1].Params.XVar = 4;
    source.Traces[1].Line.LineColor = 1;
    // The target's own AutoScale decides: at 0 its Min stays 0 although the source has -5. The
    // axis title is taken over regardless.
    target.XAxis.AutoScale = 0;
    MergeGraphData(target, source);
    EXPECT_EQ(target.Look.Left, 99);
    EXPECT_EQ(target.Look.BackColor, 0xFFFFFFu);
    EXPECT_EQ(target.XAxis.Title.Str(), "time");
    EXPECT_EQ(target.XAxis.Min, 0.0); // not auto-scaled: keeps its range
    EXPECT_EQ(target.TraceCount, 2);
    EXPECT_EQ(target.Traces[1].Params.XVar, 4);
    EXPECT_NE(target.Traces[1].Line.LineColor, 1u);
    // The merge gave trace 2 an X variable, but the test is on trace 1, which needs both X and Y.
    EXPECT_FALSE(HasFirstTraceVariables(target));
    target.Traces[0].Params.XVar = 4;
    target.Traces[0].Params.YVar = 6;
    EXPECT_TRUE(HasFirstTraceVariables(target));
}

TEST_F(GraphSetupTest, ThreeDSetupAndPartialInits) {
    TGraphSetup s;
    InitGraph3DSetup(s);
    EXPECT_EQ(s.Look.ShowOrigin, 0);
    EXPECT_EQ(s.Y1Axis.DrawGrid, 0);
    EXPECT_EQ(s.Traces[31].Line.PointsStyle, 0);
    TChartLook look;
    InitChartLook(look);
    // InitChartLook alone gives this height; the larger placement of a default record comes from
    // InitGraphSetup.
    EXPECT_EQ(look.Height, 100);
    TGraphUnits u;
    u.Use_unit_capacity = 1;
    u.Unit_R_div = 3;
    // The unit init leaves these two fields as it finds them and sets others, such as Unit_R, so a
    // caller can't rely on it to clear a reused record.
    InitGraphUnits(u);
    EXPECT_EQ(u.Use_unit_capacity, 1);
    EXPECT_EQ(u.Unit_R_div, 3);
    EXPECT_EQ(u.Unit_R, 2);
    EXPECT_EQ(s.Y2Axis.Max, 1.0);
}

} // namespace
