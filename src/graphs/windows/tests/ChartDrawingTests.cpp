// What the chart draws around its traces: the axis labels and their increments, the origin lines that
// follow the axis ranges, the circle-fit drawing and the bands between two series.
#include "graphs/windows/ChartToolRules.h"
#include "graphs/windows/ui/ChartAxisTicker.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "foundation/LuUnits.h"
#include "foundation/UserSettings.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/MessageBoxService.h"

#include "GraphWindowTestSupport.h"

#include <qcustomplot.h>

#include <QMenu>
#include <cmath>
#include <QTest>

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

class ChartDrawingTest : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        Graph = std::make_unique<TTeeGraph>(nullptr, nullptr);
        Graph->resize(600, 400);
        Graph->show();
    }
    void TearDown() override {
        Graph.reset();
        ChartFixture::TearDown();
    }
    TChartTrace* AddRamp(int points = 101, const std::string& name = "ramp.kxr") {
        return ShowFileTrace(Graph.get(),
                             WriteTimeEweFile(Folder, name, points, 6, [](int i) { return double(i); }),
                             kTimeVar, kEweVar);
    }
    QCustomPlot* Chart() const { return Graph->DataChart2D(); }
    QStringList Labels(QCPAxis* axis) {
        QVector<double> ticks, subTicks;
        QVector<QString> labels;
        axis->ticker()->generate(axis->range(), QLocale::c(), 'g', 6, ticks, &subTicks, &labels);
        return QStringList(labels.begin(), labels.end());
    }
    std::unique_ptr<TTeeGraph> Graph;
};

TEST_F(ChartDrawingTest, AxisLabelsReadAsZeroAndTheRightAxisLabelsStartWithABlank) {
    AddRamp();
    QCustomPlot* c = Chart();
    // Ticks counted from -0.3 by 0.1 land a hair off zero; the label shows "0".
    c->yAxis->setRange(-0.3, 0.7);
    c->yAxis2->setVisible(true);
    c->yAxis2->setRange(0, 1);
    c->replot();
    const QStringList left = Labels(c->yAxis);
    EXPECT_TRUE(left.contains("0")) << left.join('|').toStdString();
    for (const QString& l : left)
        EXPECT_FALSE(l.contains("e-1")) << l.toStdString();
    const QStringList right = Labels(c->yAxis2);
    ASSERT_FALSE(right.isEmpty());
    for (const QString& l : right)
        EXPECT_TRUE(l.startsWith(' ')) << l.toStdString();
    for (const QString& l : Labels(c->xAxis))
        EXPECT_FALSE(l.startsWith(' '));
}

TEST_F(ChartDrawingTest, TheBottomAxisTakesTheProgramsIncrement) {
    AddRamp();
    QCustomPlot* c = Chart();
    auto ticker = c->xAxis->ticker().dynamicCast<TChartAxisTicker>();
    ASSERT_TRUE(ticker);
    struct Case {
        double Lo, Hi;
    };
    for (Case k : {Case{0, 10}, Case{0, 100}, Case{-3, 7}, Case{1e-6, 3e-6}}) {
        c->xAxis->setRange(k.Lo, k.Hi);
        c->replot();
        const double inc = ticker->LastIncrement();
        ASSERT_GT(inc, 0) << k.Lo << ".." << k.Hi;
        // A round increment (1, 2 or 5 times a power of ten) giving at most 10 labels.
        const double mantissa = inc / std::pow(10.0, std::floor(std::log10(inc) + 1e-9));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                    std::fabs(mantissa - 5) < 1e-6)
            << inc;
        EXPECT_LE((k.Hi - k.Lo) / inc, 10.001) << k.Lo << ".." << k.Hi;
        const QVector<double> ticks = c->xAxis->tickVector();
        ASSERT_GE(ticks.size(), 2);
        EXPECT_NEAR(ticks[1] - ticks[0], inc, inc * 1e-9);
    }
    // Without a separation between labels, the range is shared into n + 1 parts, 3 <= n <= 10.
    ticker->SeparationPercent = 0;
    c->xAxis->setRange(0, 10);
    c->replot();
    const double parts = 10 / ticker->LastIncrement();
    EXPECT_NEAR(parts, std::round(parts), 1e-9);
    EXPECT_GE(parts, 4);
    EXPECT_LE(parts, 11);
    // The left axis keeps the library's choice.
    auto left = c->yAxis->ticker().dynamicCast<TChartAxisTicker>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->LastIncrement(), 0);
}

TEST_F(ChartDrawingTest, OnePointGraphLeavesTheIncrementToTheLibrary) {
    AddRamp(1, "one.kxr");
    Chart()->xAxis->setRange(0, 10);
    Chart()->replot();
    EXPECT_EQ(Chart()->xAxis->ticker().dynamicCast<TChartAxisTicker>()->LastIncrement(), 0);
}

TEST_F(ChartDrawingTest, OriginLinesFollowTheRangesAndTheStoredFlagStays) {
    AddRamp();
    TGraphSetupControler* ctl = Graph->Controler();
    TChartLook look = ctl->Current().Look;
    look.ShowOrigin = 1;
    ASSERT_TRUE(ctl->ApplyChartLook(look));
    struct Case {
        double XLo, XHi, YLo, YHi;
        bool XLine, YLine;
    };
    const Case cases[] = {
        {-10, 10, -5, 5, true, true},   // both origins inside
        {10, 100, -5, 5, false, true},  // zoomed to the right of X = 0
        {-10, 10, 1, 5, true, false},   // Y range above 0
        {0, 10, 0, 5, true, true},      // the ends count as inside
        {20, 30, 20, 30, false, false}, // neither
    };
    for (const Case& k : cases) {
        Chart()->xAxis->setRange(k.XLo, k.XHi);
        Chart()->yAxis->setRange(k.YLo, k.YHi);
        Chart()->replot();
        EXPECT_EQ(ctl->XOriginLine()->visible(), k.XLine) << k.XLo;
        EXPECT_EQ(ctl->YOriginLine()->visible(), k.YLine) << k.YLo;
        TChartLook back;
        ctl->GetChartLook(back);
        EXPECT_EQ(back.ShowOrigin, 1);
    }
    look.ShowOrigin = 0;
    ASSERT_TRUE(ctl->ApplyChartLook(look));
    Chart()->xAxis->setRange(-10, 10);
    Chart()->replot();
    EXPECT_FALSE(ctl->XOriginLine()->visible());
}

TEST(ChartDrawingRules, CirclePlan) {
    // Pixels; the plotting rectangle is 0..400 x 0..300.
    TCirclePixels whole;
    whole.Cx = 200;
    whole.Cy = 150;
    whole.R = 50;
    TCirclePixels arc = whole;
    arc.ArcFlag = true;
    arc.ArcStart = {250, 150}; // east: 0 degrees
    arc.ArcEnd = {200, 100};   // north (y up): 90 degrees
    arc.LineStart = {250, 150};
    arc.LineEnd = {200, 100};
    TCirclePixels swapped = arc;
    swapped.Swap = true;
    TCirclePixels farLine = arc;
    farLine.LineEnd = {1e9, 0};
    TCirclePixels farArc = arc;
    farArc.ArcStart = {0, -1e9};
    TCirclePixels outside = whole;
    outside.Cx = 1000;
    TCirclePixels huge = whole;
    huge.R = 7e7;
    struct Case {
        const char* Name;
        TCirclePixels In;
        bool Circle, Arc, Line;
        double Start, Span;
    };
    const Case cases[] = {
        {"whole circle", whole, true, false, false, 0, 0},
        {"arc east to north", arc, true, true, true, 0, 90},
        {"swapped: north to east the long way", swapped, true, true, true, 90, 270},
        {"chord out of reach", farLine, true, true, false, 0, 90},
        {"arc out of reach", farArc, true, false, false, 0, 0},
        {"centre beyond the plot by more than r", outside, false, false, false, 0, 0},
        {"radius past the drawable limit", huge, false, false, false, 0, 0},
    };
    for (const Case& k : cases) {
        const TCirclePlan p = PlanCircle(k.In, 0, 0, 400, 300);
        EXPECT_EQ(p.Circle, k.Circle) << k.Name;
        EXPECT_EQ(p.Arc, k.Arc) << k.Name;
        EXPECT_EQ(p.Line, k.Line) << k.Name;
        if (k.Arc) {
            EXPECT_NEAR(p.StartAngle, k.Start, 1e-9) << k.Name;
            EXPECT_NEAR(p.SpanAngle, k.Span, 1e-9) << k.Name;
        }
    }
    EXPECT_EQ(PlanCircle(swapped, 0, 0, 400, 300).LineA.Y, 100); // the chord's ends swap too
}

TEST_F(ChartDrawingTest, TheCircleIsDrawnAtEachPaintInTheAxesOfTheMoment) {
    TChartTrace* t = AddRamp();
    Chart()->xAxis->setRange(0, 100);
    Chart()->yAxis->setRange(0, 100);
    Graph->SetCircleShape(true, UpperHalfCircle(t, 50, 50, 20));
    Chart()->replot();
    EXPECT_TRUE(Graph->LastCirclePlan().Circle);
    EXPECT_TRUE(Graph->LastCirclePlan().Line);
    // Zoomed far away from the circle: nothing is drawn; back again: drawn.
    Chart()->xAxis->setRange(1000, 1100);
    Chart()->replot();
    EXPECT_FALSE(Graph->LastCirclePlan().Circle);
    Chart()->xAxis->setRange(0, 100);
    Chart()->replot();
    EXPECT_TRUE(Graph->LastCirclePlan().Circle);
    Graph->ClearCursorsAndTools();
    Chart()->replot();
    EXPECT_FALSE(Graph->LastCirclePlan().Circle);
}

TEST_F(ChartDrawingTest, BandsBetweenTwoTracesNeedAMonotonicFirstTrace) {
    TChartTrace* a = AddRamp(101, "a.kxr");
    TChartTrace* b = ShowFileTrace(
        Graph.get(), WriteTimeEweFile(Folder, "b.kxr", 101, 6, [](int i) { return double(i) / 2; }), kTimeVar,
        kEweVar);
    // Ewe against time going back and forth: X not monotonic.
    TChartTrace* zigzag = ShowFileTrace(
        Graph.get(), WriteTimeEweFile(Folder, "z.kxr", 101, 6, [](int i) { return double(i % 10); }), kEweVar,
        kTimeVar);
    ASSERT_TRUE(a && b && zigzag);
    Graph->ShowSurfaceBetween(a, b);
    EXPECT_TRUE(Graph->BandShaded());
    Graph->ShowSurfaceBetween(a, nullptr);
    EXPECT_FALSE(Graph->BandShaded());
    Graph->ShowSurfaceBetween(zigzag, a);
    EXPECT_FALSE(Graph->BandShaded());
    Graph->ShowSurface(zigzag);
    EXPECT_FALSE(Graph->BandShaded());
    Graph->ShowSurfaceRange(a, 1, 0);
    EXPECT_TRUE(Graph->BandShaded());
    Graph->ClearCursorsAndTools();
    EXPECT_FALSE(Graph->BandShaded());
}

// The lines, segments, results, circle and cursors the tools drew follow the points through a change of unit,
// go when the points take another process, and go with their trace.
TEST_F(ChartDrawingTest, ToolDrawingsFollowAUnitChangeAndGoWithALogarithmOrTheirTrace) {
    TChartTrace* t = AddRamp(); // Ewe = i V against time i s
    ASSERT_NE(t, nullptr);
    Graph->DrawFitLine(t, false, 1, 0, 10, 20, false);
    Graph->DrawSegment(t, {30, 30}, true, {30, 0});
    Graph->ResultSeries(0, t);
    Graph->AddResultPoint(0, 40, 40);
    Graph->SetCircleShape(true, UpperHalfCircle(t, 50, 50, 20));
    Graph->SetCursors(t, 2, false, {TCursorPoint{60, 60}, TCursorPoint{70, 70}, {}, {}});
    const auto lines = [&] {
        std::vector<std::array<double, 4>> all;
        for (int i = 0; i < Chart()->itemCount(); ++i)
            if (auto* l = qobject_cast<QCPItemLine*>(Chart()->item(i)))
                all.push_back({l->start->coords().x(), l->start->coords().y(), l->end->coords().x(),
                               l->end->coords().y()});
        return all;
    };
    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 2u);

    TGraphSetup mV = Graph->Controler()->Current();
    mV.Units.Use_unit_E = 1;
    mV.Units.Unit_E = 1;
    ASSERT_NEAR(1 / lu::foundation::VoltageUnitToVolt(1), 1000, 1e-3) << "unit 1 is mV";
    const double k = 1000;
    ApplyGraphProperties(*Graph->Controler(), mV, AppliedCurrentConv());
    ASSERT_NEAR(t->ModelTrace().Main.Y[5], 5 * k, 1e-6) << "the points are in mV";
    const auto moved = lines();
    ASSERT_EQ(moved.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(moved[i][c], drawn[i][c] * (c % 2 ? k : 1), 1e-6) << "line " << i << " " << c;
    EXPECT_NEAR(Graph->ResultSeries(0, nullptr)->data()->begin()->value, 40 * k, 1e-6);
    std::array<TCursorPoint, 4> cursors;
    ASSERT_TRUE(Graph->GetCursorPositions(cursors));
    EXPECT_NEAR(cursors[1].X, 70, 1e-9);
    EXPECT_NEAR(cursors[1].Y, 70 * k, 1e-6);
    Chart()->yAxis->setRange(0, 100 * k);
    Chart()->replot();
    EXPECT_TRUE(Graph->LastCirclePlan().Circle);

    // log|x| on Y: no line of the old points stands for the new ones.
    TGraphSetup logY = Graph->Controler()->Current();
    logY.Y1Axis.ProcessID = kProcessLogAbs;
    ApplyGraphProperties(*Graph->Controler(), logY, AppliedCurrentConv());
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(Graph->CursorsActive());
    Chart()->replot();
    EXPECT_FALSE(Graph->LastCirclePlan().Circle);

    // A line drawn on a trace goes when the trace is removed.
    Graph->DrawFitLine(t, false, 1, 0, 10, 20, false);
    ASSERT_EQ(lines().size(), 1u);
    Graph->Traces()->SelectTrace(t);
    Boxes.Answer({lu::platform::IDOK});
    Graph->mnuRemoveTraceClick();
    EXPECT_EQ(Graph->TraceCount(), 0);
    EXPECT_TRUE(lines().empty());
}

TEST(ChartDrawingRules, ALegendOutsideTheFormIsPutBack) {
    // Legend 100 x 40 in a form 600 x 400.
    struct Case {
        int Left, Top, WantLeft, WantTop;
    };
    const Case cases[] = {
        {10, 10, 10, 10},   // inside
        {-30, -5, 0, 0},    // above and left of the form
        {540, 10, 540, 10}, // 40 px past the right edge: less than half
        {560, 10, 500, 10}, // 60 px past: ends at the right edge
        {10, 375, 10, 375}, // 15 px below: less than half
        {10, 385, 10, 360}, // 25 px below: ends at the bottom edge
    };
    for (const Case& k : cases) {
        int left = k.Left, top = k.Top;
        KeepInView(left, top, 100, 40, 600, 400);
        EXPECT_EQ(left, k.WantLeft) << k.Left << "," << k.Top;
        EXPECT_EQ(top, k.WantTop) << k.Left << "," << k.Top;
    }
}

TEST_F(ChartDrawingTest, ACustomLegendDraggedPastTheEdgeComesBack) {
    AddRamp();
    TGraphSetupControler* ctl = Graph->Controler();
    TChartLook look = ctl->Current().Look;
    look.LegendVisible = 1;
    look.LegendDock = 0;
    look.LegendPositionX = 150;
    look.LegendPositionY = 100;
    ASSERT_TRUE(ctl->ApplyChartLook(look));
    Chart()->replot();
    ASSERT_TRUE(ctl->LegendIsCustom());
    QCPLegend* legend = Chart()->legend;
    const QPoint grip = legend->outerRect().center();
    QWidget* c = Chart();
    QTest::mousePress(c, Qt::LeftButton, {}, grip);
    const QPoint far(c->width() + 200, grip.y());
    QTest::mouseMove(c, (grip + far) / 2);
    QTest::mouseMove(c, far);
    QTest::mouseRelease(c, Qt::LeftButton, {}, far);
    Chart()->replot();
    const QRect r = legend->outerRect();
    EXPECT_LE(r.right(), c->width());
    EXPECT_GT(r.left(), 150); // it moved, and stays where it was put back
    TChartLook back;
    ctl->GetChartLook(back);
    // The place is kept against the plot area, whose side may move a few pixels with its labels.
    EXPECT_NEAR(back.LegendPositionX, r.left(), 10);
    // The chart made narrower: the legend, now beyond its right edge, comes back at the next layout.
    Graph->resize(200, 400);
    Chart()->replot();
    EXPECT_LE(legend->outerRect().right() - c->width(), legend->outerRect().width() / 2);
    EXPECT_GE(legend->outerRect().left(), 0);
    // A docked legend is not dragged.
    look.LegendDock = 1;
    ASSERT_TRUE(ctl->ApplyChartLook(look));
    EXPECT_FALSE(ctl->LegendIsCustom());
}

class TModeOnlyHost : public IGraphWindowHost {
public:
    uint8_t Mode = 1;
    uint8_t MouseMode() const override { return Mode; }
};

TEST(ChartDrawing3D, ClicksOnThe3DViewStepItsZoomInTheZoomModes) {
    TModeOnlyHost host;
    TTeeGraph graph(nullptr, &host);
    QWidget* view = graph.DataChart3D();
    const std::pair<uint8_t, int> steps[] = {{3, 60}, {3, 70}, {4, 60}, {1, 60}, {2, 60}, {5, 60}};
    for (auto [mode, zoom] : steps) {
        host.Mode = mode;
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(graph.View3D.Zoom, zoom) << int(mode);
    }
}

TEST_F(ChartDrawingTest, TheChannelItemsBeep) {
    QMenu* menu = Graph->PopupMnu2D();
    std::vector<QAction*> items{menu->findChild<QAction*>("mnuDisplayChannelSettings")};
    for (int k : {1, 16})
        items.push_back(menu->findChild<QAction*>(QString("mnuLoadSettingsOnChannel_%1").arg(k)));
    int beeps = Boxes.Beeps();
    for (QAction* a : items) {
        ASSERT_NE(a, nullptr);
        a->trigger();
        EXPECT_EQ(Boxes.Beeps(), ++beeps) << a->objectName().toStdString();
    }
    ASSERT_NE(menu->findChild<QMenu*>("mnuLoadSettingsOnChannelGen"), nullptr);
    EXPECT_EQ(menu->findChild<QMenu*>("mnuLoadSettingsOnChannelGen")->actions().size(), 16);
}

} // namespace

// Points of another colour than the line's are drawn over the curve in their colour: after a colour change
// made while the curve was drawn fast (in its one colour), the next style drawn otherwise shows the old
// points faded (half way to the white background here); points read again take the line colour.
TEST_F(ChartDrawingTest, PointsOfAnOlderColourAreDrawnFaded) {
    struct TKeptSettings {
        lu::foundation::TUserSettings Saved = lu::foundation::UserSettings();
        ~TKeptSettings() { lu::foundation::UserSettings() = Saved; }
    } kept;
    lu::foundation::UserSettings().ColorAttenuationFactor = 0.5f;
    TChartTrace* t = AddRamp(21);
    ASSERT_NE(t, nullptr);
    const auto faded = [&] {
        std::vector<std::pair<QColor, int>> drawn; // colour, point count
        for (int i = 0; i < Chart()->plottableCount(); ++i)
            if (auto* c = qobject_cast<QCPCurve*>(Chart()->plottable(i)); c && c->name() == "Faded")
                drawn.emplace_back(c->pen().color(), c->data()->size());
        return drawn;
    };
    TTraceLineStyle style = t->GetLineStyle();
    style.FastDisplay = 1;
    style.LineColor = 0xFF0000; // blue
    t->SetLineStyle(style);
    t->ModelTrace().Rebuild(true);
    t->ShowModelPoints();
    EXPECT_TRUE(faded().empty());
    style.LineColor = 0x0000FF; // red, still fast: the points keep their blue, the curve is drawn red
    t->SetLineStyle(style);
    EXPECT_TRUE(faded().empty());
    EXPECT_EQ(t->ModelTrace().MainColourAt(0), 0xFF0000u);
    style.FastDisplay = 0;
    t->SetLineStyle(style);
    EXPECT_EQ(faded(), (std::vector<std::pair<QColor, int>>{{QColor(255, 128, 128), 21}}));
    t->ModelTrace().Rebuild(true);
    t->ShowModelPoints();
    EXPECT_TRUE(faded().empty());
}
