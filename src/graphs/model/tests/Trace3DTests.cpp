// 3D traces and their slices, the cutting plan, and the projection of the 3D chart.
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/CuttingPlan.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/Services.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/TraceCopy.h"
#include "graphs/model/TracesList.h"

#include "datafiles/DataFileOpen.h"
#include "datafiles/VarIds.h"
#include "foundation/LuFormat.h"
#include "foundation/Services.h"
#include "foundation/UserSettings.h"
#include "platform/Files.h"
#include "catalogue/TechniqueCodes.h"
#include "TempProgramFolder.h"
#include "TestDataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>

using namespace lu::graphs;
using namespace lu::datafiles;

namespace {

class Trace3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseGraphRepresentations();
        InitialiseTechRepresentations();
        InitialiseFormulaParser();
        InitGraphSetup(Host.Setup);
    }
    void TearDown() override { FinaliseFormulaParser(); }
    // A trace of the file, 3D with the depth variable when z is given.
    TTrace* Open(const test::TFixtureFile& f, uint16_t x, uint16_t y, uint16_t z, int32_t code,
                 float frequency = 0) {
        const std::string path = Folder.Root() + "f" + std::to_string(++Files) + ".kxr";
        test::TFixtureFile withCode = f;
        withCode.ExpCode = static_cast<int16_t>(code);
        const auto bytes = withCode.Build();
        EXPECT_TRUE(lu::platform::ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end())));
        bool full = false;
        TTrace* t = List.AddTrace(full);
        TFileVarRec header;
        TDataFileRec rec;
        EXPECT_TRUE(OpenDataFile(path, header, rec, 0));
        rec.ExpCode = code;
        t->SetFile(header, rec);
        TTraceParams info;
        info.XVar = x;
        info.YVar = y;
        info.frequency = frequency;
        EXPECT_TRUE(z ? t->SetInfoForSlice(info, z) : t->SetInfo(info));
        EXPECT_TRUE(t->Rebuild(true));
        return t;
    }
    // Two cycles of the same 20 frequencies (cycle 0 then 1): time, Ewe, frequency, Re(Z), -Im(Z), cycle.
    static test::TFixtureFile Spectra() {
        test::TFixtureFile f;
        f.Ids = {kVarTime_s, kVarEwe_V, kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarCycleNumber};
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 20; ++k)
                f.Points.push_back(
                    {c * 20.0 + k, 0.1 * c, 1000.0 / (k + 1), 10.0 + k, 1.0 + k + c, double(c)});
        return f;
    }
    // A voltammogram of 3 cycles of 10 points: time, Ewe, I, cycle.
    static test::TFixtureFile ThreeCycles() {
        test::TFixtureFile f;
        f.Ids = {kVarTime_s, kVarEwe_V, kVarI_mA, kVarCycleNumber};
        for (int i = 0; i < 30; ++i)
            f.Points.push_back({double(i), 0.1 * (i % 10), 2.0 * i, double(i / 10)});
        return f;
    }
    static int Tagged(const TTrace& t) {
        return static_cast<int>(
            std::count_if(t.Slices.begin(), t.Slices.end(), [](auto& s) { return s.Tagged; }));
    }
    lu::test::TTempProgramFolder Folder;
    TTraceHost Host;
    TTracesList List{&Host};
    int Files = 0;
};

TEST_F(Trace3DTest, SlicesPerCycleAndPerFrequency) {
    namespace ec = lu::catalogue::expcode;
    TTrace* cv = Open(ThreeCycles(), kVarEwe_V, kVarI_mA, kVarTime_s, ec::CV);
    ASSERT_EQ(cv->Slices.size(), 3u);
    EXPECT_EQ(Tagged(*cv), 0);
    EXPECT_EQ(cv->Slices[1].Count(), 10);
    EXPECT_EQ(cv->Slices[1].Z[0], 10.0);
    // A multiplexed file: one slice per pad, whatever the technique.
    test::TFixtureFile pads;
    pads.Ids = {kVarTime_s, kVarEwe_V, kVarI_mA, kVarPadNumber};
    for (int i = 0; i < 12; ++i)
        pads.Points.push_back({double(i), 0.1 * (i % 4), 2.0 * i, double(1 + i / 4)});
    TTrace* byPad = Open(pads, kVarEwe_V, kVarI_mA, kVarTime_s, ec::CA);
    ASSERT_EQ(byPad->Slices.size(), 3u);
    EXPECT_EQ(byPad->Slices[2].Z[0], 8.0);

    TTrace* eis = Open(Spectra(), kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarEwe_V, ec::PEIS);
    EXPECT_EQ(eis->Slices.size(), 22u); // 2 cycles, then 20 frequencies
    ASSERT_EQ(Tagged(*eis), 20);
    const TTraceSlice& first = eis->Slices[2];
    EXPECT_EQ(first.Count(), 2); // both cycles at 1 kHz
    EXPECT_EQ(first.Y[1], 2.0);
    EXPECT_EQ(first.Title.substr(first.Title.size() - 2), " *");
    // With a frequency selection: no per-frequency slice.
    TTrace* selected = Open(Spectra(), kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarEwe_V, ec::PEIS, 500);
    EXPECT_EQ(Tagged(*selected), 0);
    // The bounds count the untagged slices only.
    eis->Slices.back().Z.assign(eis->Slices.back().Count(), 99.0);
    TPoint3D lo, hi, centre;
    ASSERT_TRUE(GetDataBounds3D(*eis, lo, hi, centre));
    EXPECT_EQ(hi.Z, 0.1f);
    EXPECT_EQ(lo.X, 10);
    EXPECT_EQ(hi.X, 29);
    EXPECT_DOUBLE_EQ(centre.X, 19.5);
}

TEST_F(Trace3DTest, AnEmptyOrOnePointSpectrumAndACancelledBuildLeaveSlicesThatHold) {
    namespace ec = lu::catalogue::expcode;
    struct TSmallFile {
        size_t Points;
        size_t Slices; // one per cycle, then one per frequency
        bool Bounds;
    };
    for (const TSmallFile& c : {TSmallFile{0, 0, false}, TSmallFile{1, 2, true}}) {
        test::TFixtureFile f = Spectra();
        f.Points.resize(c.Points);
        TTrace* t = Open(f, kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarEwe_V, ec::PEIS);
        EXPECT_EQ(t->Slices.size(), c.Slices) << c.Points;
        TPoint3D lo, hi, centre;
        EXPECT_EQ(GetDataBounds3D(*t, lo, hi, centre), c.Bounds) << c.Points;
        if (c.Bounds) {
            EXPECT_EQ(lo.X, 10);
            EXPECT_EQ(hi.X, 10);
            EXPECT_EQ(centre.Y, 1);
        }
        double depth = 3;
        EXPECT_EQ(NearestSliceValue(*t, depth, 0), c.Points > 0) << c.Points;
        t->ShowCuttingPlane(true, 0);
        EXPECT_EQ(t->CutSeries.Count(), static_cast<int>(c.Points)) << c.Points;
    }
    // A graph that closes while the slices are built: the build stops, the trace is whole again next time.
    TTrace* eis = Open(Spectra(), kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarEwe_V, ec::PEIS);
    Host.Closing = true;
    EXPECT_FALSE(eis->Rebuild(true)) << "cancelled";
    TPoint3D lo, hi, centre;
    GetDataBounds3D(*eis, lo, hi, centre);
    Host.Closing = false;
    ASSERT_TRUE(eis->Rebuild(true));
    EXPECT_EQ(eis->Slices.size(), 22u);
    EXPECT_EQ(Tagged(*eis), 20);
}

TEST_F(Trace3DTest, NearestSliceValue) {
    TTrace* cv = Open(ThreeCycles(), kVarEwe_V, kVarI_mA, kVarCycleNumber, lu::catalogue::expcode::CV);
    double v = 5;
    EXPECT_FALSE(NearestSliceValue(*cv, v, 1));
    EXPECT_EQ(v, 5);
    v = 0.5; // 0 and 1 tie: the first found
    ASSERT_TRUE(NearestSliceValue(*cv, v, 0));
    EXPECT_EQ(v, 0);
    v = 1;
    ASSERT_TRUE(NearestSliceValue(*cv, v, 1));
    EXPECT_EQ(v, 2);
    ASSERT_TRUE(NearestSliceValue(*cv, v, 2));
    EXPECT_EQ(v, 1);
}

TEST_F(Trace3DTest, CuttingPlanStepsThroughTheSlices) {
    namespace ec = lu::catalogue::expcode;
    TTrace* flat = Open(ThreeCycles(), kVarEwe_V, kVarI_mA, 0, ec::CV);
    TTrace* deep = Open(ThreeCycles(), kVarEwe_V, kVarI_mA, kVarCycleNumber, ec::CV);
    TCuttingPlan plan;
    plan.SetTraces(flat, deep);
    int changes = 0;
    plan.TracesChanged = [&changes] { ++changes; };
    plan.Show();
    ASSERT_TRUE(plan.IsActive());
    EXPECT_EQ(plan.CutValue, 1); // the centre
    EXPECT_EQ(plan.PlaneWidthPercent, 90);
    EXPECT_TRUE(plan.LabelShown);
    auto visible = [flat] {
        int n = 0;
        for (int i = 0; i < flat->Main.Count(); ++i)
            n += flat->Main.IsNull(i) ? 0 : 1;
        return n;
    };
    EXPECT_EQ(visible(), 10);
    EXPECT_EQ(deep->CutSeries.Count(), 10);
    EXPECT_EQ(deep->CutSeries.Z[0], 1);
    plan.Next();
    EXPECT_EQ(plan.CutValue, 2);
    plan.Next(); // the highest slice: the cut stays
    EXPECT_EQ(plan.CutValue, 2);
    plan.Previous();
    plan.Previous();
    EXPECT_EQ(plan.CutValue, 0);
    EXPECT_EQ(flat->Main.X[flat->DataToTraceIndex(0)], 0.0);
    EXPECT_FALSE(flat->Main.IsNull(flat->DataToTraceIndex(0)));
    EXPECT_TRUE(flat->Main.IsNull(16)); // point 15, after the break between the first two cycles
    plan.Hide();
    EXPECT_FALSE(plan.IsActive());
    EXPECT_FALSE(plan.LabelShown);
    EXPECT_EQ(visible(), 30);
    EXPECT_EQ(deep->CutSeries.Count(), 0);
    EXPECT_FALSE(deep->CutShown);
    EXPECT_GE(changes, 5);
}

TEST_F(Trace3DTest, DataCopyOfA3DTraceAddsTheDepth) {
    TTrace* deep = Open(ThreeCycles(), kVarEwe_V, kVarI_mA, kVarCycleNumber, lu::catalogue::expcode::CV);
    Host.VisibleRanges = [](TTrace&, TAxisRange& x, TAxisRange& y) {
        x = y = {-1e300, 1e300};
        return true;
    };
    deep->MarkedPoints = {deep->DataToTraceIndex(0), deep->DataToTraceIndex(12)}; // trace indexes
    std::string text, failure;
    ASSERT_TRUE(ComposeDataCopy(*deep, text, failure)) << failure;
    std::vector<std::string> lines;
    for (size_t from = 0, at = 0; at != std::string::npos; from = at + 2) {
        at = text.find("\r\n", from);
        lines.push_back(text.substr(from, at == std::string::npos ? at : at - from));
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], deep->GetAxisTitle(1) + "\t" + deep->GetAxisTitle(2) + "\t" +
                            deep->GetRefVariableLabel(kVarCycleNumber));
    // The depth column is titled like the depth axis, process and own title included.
    Host.Setup.Y2Axis.TitleAuto = 0;
    Host.Setup.Y2Axis.Title = "scan";
    ASSERT_TRUE(ComposeDataCopy(*deep, text, failure)) << failure;
    EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2)),
              deep->GetFileName() + "\r\n" + deep->GetAxisTitle(1) + "\t" + deep->GetAxisTitle(2) + "\tscan");
    EXPECT_EQ(lines[2], "0\t0\t0");
    EXPECT_EQ(lines[3], "0.2\t24\t1");
    // A trace without depth copies two columns.
    TTrace* flat = Open(ThreeCycles(), kVarEwe_V, kVarI_mA, 0, lu::catalogue::expcode::CV);
    flat->MarkedPoints = {flat->DataToTraceIndex(12)};
    ASSERT_TRUE(ComposeDataCopy(*flat, text, failure));
    EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "0.2\t24");
}

// The depth goes through the depth axis' process (the right axis style) as X and Y go through theirs; a
// point whose depth the process cannot take is left out. A 2D trace showing a slice keeps the values read.
TEST_F(Trace3DTest, TheDepthAxisProcessAppliesToTheDepth) {
    namespace ec = lu::catalogue::expcode;
    Host.Setup.Y2Axis.ProcessID = kProcessNegate;
    TTrace* cv = Open(ThreeCycles(), kVarEwe_V, kVarI_mA, kVarTime_s, ec::CV);
    ASSERT_EQ(cv->Slices.size(), 3u);
    EXPECT_EQ(cv->Slices[1].Z[0], -10.0);
    EXPECT_EQ(cv->MainZ[cv->DataToTraceIndex(29)], -29.0);
    EXPECT_EQ(cv->GetAxisTitle(3), "- time/s");
    Host.Setup.Y2Axis.ProcessID = kProcessInverse; // 1 / time: the point at time 0 has no depth
    ASSERT_TRUE(cv->Rebuild(true));
    EXPECT_EQ(cv->SkippedPoints, std::vector<int32_t>{0});
    EXPECT_DOUBLE_EQ(cv->Slices[1].Z[0], 0.1);
    TTrace* flat = Open(ThreeCycles(), kVarEwe_V, kVarI_mA, 0, ec::CV);
    flat->ShowSlices(kVarTime_s, 12);
    int shown = 0;
    for (int t = 0; t < flat->Main.Count(); ++t)
        shown += flat->Main.IsNull(t) ? 0 : 1;
    EXPECT_EQ(shown, 1);
}

TEST_F(Trace3DTest, DepthSizesAreOnePercentOfTheDepthAxisSpan) {
    namespace ec = lu::catalogue::expcode;
    Host.Right = {2, 12, false}; // the depth axis when the trace is rebuilt
    TTrace* cv = Open(ThreeCycles(), kVarEwe_V, kVarI_mA, kVarCycleNumber, ec::CV);
    ASSERT_EQ(cv->Slices.size(), 3u);
    for (const TTraceSlice& s : cv->Slices)
        EXPECT_DOUBLE_EQ(s.DepthSize, 0.1);
    Host.Right = {-3, -3, false}; // no span
    cv->SetDepthSizes();
    EXPECT_EQ(cv->Slices[2].DepthSize, 0);
    Host.Right = {-500, 1500, false};
    cv->SetDepthSizes();
    EXPECT_DOUBLE_EQ(cv->Slices[0].DepthSize, 20);
}

// The axis ranges of the 3D chart place the points: a fixed range moves them, a value outside is cut.
TEST(Projection3D, AxisRangesPlaceThePoints) {
    const TAxisRange auto10{0, 10, false}, fixed20{0, 20, false}, depth{-1, 1, false};
    struct {
        TAxisRange x, y, z;
        bool equal;
        TPoint3D p, unit;
    } cases[] = {
        {auto10, auto10, depth, false, {5, 5, 0}, {0, 0, 0}},
        {fixed20, auto10, depth, false, {5, 5, 0}, {-0.25, 0, 0}},        // X typed 0..20
        {auto10, {4, 6, false}, depth, false, {5, 10, 1}, {0, 2.5, 0.5}}, // outside the typed Y
        {{1, 1000, true}, auto10, depth, false, {10, 0, -1}, {-0.5 + 1.0 / 3, -0.5, -0.5}},
        {fixed20, auto10, depth, true, {10, 5, 0}, {0, 0, 0}}, // equal scale: both 20 wide
        {fixed20, auto10, depth, true, {10, 10, 0}, {0, 0.25, 0}},
        {{3, 3, false}, auto10, {7, 7, false}, false, {3, 0, 7.7}, {0, -0.5, 0.5}},     // one value: 10 %
        {{0, 20, false, true}, auto10, depth, false, {5, 5, 0}, {0.25, 0, 0}},          // X inverted
        {fixed20, auto10, {-1, 1, false, true}, true, {10, 10, 0.5}, {0, 0.25, -0.25}}, // depth inverted
    };
    for (const auto& c : cases) {
        const TViewBox3D box = ViewBox3D(c.x, c.y, c.z, c.equal);
        const TPoint3D u = ViewPoint3D(box, c.p.X, c.p.Y, c.p.Z);
        EXPECT_NEAR(u.X, c.unit.X, 1e-12) << c.p.X;
        EXPECT_NEAR(u.Y, c.unit.Y, 1e-12) << c.p.Y;
        EXPECT_NEAR(u.Z, c.unit.Z, 1e-12) << c.p.Z;
    }
    // On the screen: the point (5, 5, 0) moves left when X is typed 0..20.
    double before = 0, after = 0, y = 0;
    Project3D(ViewPoint3D(ViewBox3D(auto10, auto10, depth, false), 5, 5, 0), {0, 0, 100}, 200, 200, before,
              y);
    Project3D(ViewPoint3D(ViewBox3D(fixed20, auto10, depth, false), 5, 5, 0), {0, 0, 100}, 200, 200, after,
              y);
    EXPECT_NEAR(before, 100, 1e-9);
    EXPECT_NEAR(after, 50, 1e-9);
    EXPECT_NEAR(ViewValue3D({1, 1000, true}, 0), std::sqrt(1000.0), 1e-9);
    EXPECT_TRUE(std::isnan(ViewUnit3D({1, 1000, true}, -1)));
    EXPECT_NEAR(ViewValue3D({0, 20, false, true}, 0.25), 5, 1e-12); // the tick labels follow the inversion
}

TEST(Projection3D, LinesAreCutAtTheBox) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        TPoint3D a, b;
        bool inside;
        TPoint3D ca, cb;
    } cases[] = {
        {{-0.25, 0, 0}, {0.25, 0, 0}, true, {-0.25, 0, 0}, {0.25, 0, 0}},   // inside: unchanged
        {{0, 0, 0}, {1, 0, 0}, true, {0, 0, 0}, {0.5, 0, 0}},               // leaves through X
        {{0, -1, 0}, {0, 1, 0.5}, true, {0, -0.5, 0.125}, {0, 0.5, 0.375}}, // crosses the box
        {{0.6, 0, 0}, {0.6, 0.2, 0}, false, {}, {}},                        // beside it
        {{-1, 0.9, 0}, {1, 0.9, 0}, false, {}, {}},                         // above it
        {{0, nan, 0}, {0, 0, 0}, false, {}, {}},
    };
    for (const auto& c : cases) {
        TPoint3D a = c.a, b = c.b;
        ASSERT_EQ(ClipToViewCube3D(a, b), c.inside) << c.a.X << " " << c.b.X;
        if (!c.inside) continue;
        EXPECT_NEAR(a.X, c.ca.X, 1e-12);
        EXPECT_NEAR(a.Y, c.ca.Y, 1e-12);
        EXPECT_NEAR(a.Z, c.ca.Z, 1e-12);
        EXPECT_NEAR(b.X, c.cb.X, 1e-12);
        EXPECT_NEAR(b.Y, c.cb.Y, 1e-12);
        EXPECT_NEAR(b.Z, c.cb.Z, 1e-12);
    }
    EXPECT_TRUE(InViewCube3D({0.5, -0.5, 0}));
    EXPECT_FALSE(InViewCube3D({0, 0, 0.51}));
}

TEST(Projection3D, TurnsTiltsAndScales) {
    struct {
        TPoint3D p;
        double rotation, elevation;
        int zoom;
        double x, y;
    } cases[] = {
        {{0, 0, 0}, 345, 345, 50, 100, 50},  {{0.5, 0, 0}, 0, 0, 100, 150, 50},
        {{0, 0.5, 0}, 0, 0, 100, 100, 0},    {{0, 0, 0.5}, 0, 0, 100, 100, 50},
        {{0.5, 0, 0}, 90, 0, 100, 100, 50},  {{0, 0, 0.5}, 90, 0, 100, 150, 50},
        {{0, 0, 0.5}, 0, 90, 100, 100, 100}, {{0.5, 0.5, 0}, 0, 0, 50, 125, 25},
    };
    for (const auto& c : cases) {
        double x = 0, y = 0;
        Project3D(c.p, {c.rotation, c.elevation, c.zoom}, 200, 100, x, y);
        EXPECT_NEAR(x, c.x, 1e-9) << c.rotation << " " << c.elevation;
        EXPECT_NEAR(y, c.y, 1e-9) << c.rotation << " " << c.elevation;
    }
    EXPECT_EQ(Zoom3DFor(true, 900, 300), 40);
    EXPECT_EQ(Zoom3DFor(true, 300, 300), 80);
    EXPECT_EQ(Zoom3DFor(true, 400, 240), 60);
    EXPECT_EQ(Zoom3DFor(false, 300, 300), 50);
}

// At the layout's zoom the cube fills the room inside the margins whatever the chart's shape (a wide
// chart above the 2D chart included, whose layout zoom is already its height/width ratio); the user's
// zoom scales it from there, about the same centre.
TEST(Trace3DTicks, TheCubeFillsTheRoomInsideTheMarginsAtTheLayoutsZoom) {
    const TViewMargins3D margins{95, 10, 110, 45};
    const struct {
        TView3D View;
        int Width, Height;
        double Share; // of the room, along the side it fills
    } cases[] = {
        {{345, 345, 50, 50}, 390, 520, 1},    // 3D alone in a narrow pane
        {{345, 345, 67, 67}, 390, 260, 1},    // above the 2D chart
        {{345, 345, 40, 40}, 900, 300, 1},    // above the 2D chart in a wide pane: a zoom of 33 clamped to 40
        {{0, 0, 50, 50}, 800, 800, 1},        // square
        {{345, 345, 60, 50}, 760, 600, 1.2},  // zoomed in by the user
        {{345, 345, 30, 40}, 900, 300, 0.75}, // zoomed out by the user
    };
    for (const auto& c : cases) {
        const TViewPlacement3D place = PlaceView3D(c.View, c.Width, c.Height, margins);
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const double x : {-0.5, 0.5})
            for (const double y : {-0.5, 0.5})
                for (const double z : {-0.5, 0.5}) {
                    double px = 0, py = 0;
                    Project3D({x, y, z}, c.View, c.Width, c.Height, px, py);
                    px = px * place.Scale + place.DX;
                    py = py * place.Scale + place.DY;
                    minX = std::min(minX, px), maxX = std::max(maxX, px);
                    minY = std::min(minY, py), maxY = std::max(maxY, py);
                }
        const double roomX = c.Width - margins.Left - margins.Right,
                     roomY = c.Height - margins.Top - margins.Bottom;
        const double share = std::max((maxX - minX) / roomX, (maxY - minY) / roomY);
        EXPECT_NEAR(share, c.Share, 1e-9) << c.Width << "x" << c.Height;
        EXPECT_NEAR((minX + maxX) / 2, (margins.Left + c.Width - margins.Right) / 2, 1e-9);
        EXPECT_NEAR((minY + maxY) / 2, (margins.Top + c.Height - margins.Bottom) / 2, 1e-9);
    }
}

TEST(Trace3DTicks, NeighbouringLabelsReadDifferently) {
    const TAxisRange cases[] = {
        {0, 10},
        {0.0999, 0.1001}, // a potential that barely moves
        {-1e6, -1e6 + 1},
        {1, 1000, true},
    };
    for (const TAxisRange& axis : cases) {
        const std::vector<std::string> texts = TickTexts3D(axis, 5);
        ASSERT_EQ(texts.size(), 6u);
        EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end()) << axis.Min;
    }
    // A plain range keeps three significant digits.
    EXPECT_EQ(TickTexts3D({0, 10}, 5)[1], lu::foundation::FormatSignificant(2.0, 3, false));
}

} // namespace
