// The graph's mouse modes, keys, wheel and zoom; marking, cursors and drawings; the command table;
// the "Show :" controls; the rules of the drawings and of the axis labels.
#include "graphs/windows/ChartToolRules.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/CycleLoopManager.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphZoom.h"
#include "graphs/windows/ui/TeeGraph.h"

#include "GraphWindowTestSupport.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/UserSettings.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

// Plays the window that owns the graph. It records the mode the graph asks for and reports
// whatever graph count and active slot a test has put into its fields.
class TModeHost : public IGraphWindowHost {
public:
    uint8_t Mode = 1;
    int Count = 1, Active = 1;
    std::vector<std::tuple<int, int, int>> Steps;
    uint8_t MouseMode() const override { return Mode; }
    // The request is only stored; the graph is not told of it. A test that needs window and graph
    // in the same mode goes through the fixture's Mode().
    void RequestMouseMode(uint8_t mode) override { Mode = mode; }
    // Zero-based, while Active and ActiveGraphSlot() count from one. Deriving it from Active keeps
    // the two in step; the graph passed in plays no part.
    int GraphIndex(const TTeeGraph*) const override { return Active - 1; }
    int GraphCount() const override { return Count; }
    int ActiveGraphSlot() const override { return Active; }
};

// Shows one 600 x 400 graph per test and drives it with synthetic mouse and key events. The
// graph's questions about the mouse and the time are answered from Over and Now, so no result
// depends on the real pointer or on the speed of the machine.
class ChartInteractionTest : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        // The user settings are global and some tests change them, directly or by saving a file.
        // This copy is written back in TearDown() so that the next test starts from the same
        // values.
        Saved = lu::foundation::UserSettings();
        Graph = std::make_unique<TTeeGraph>(nullptr, &Host);
        Graph->resize(600, 400);
        Graph->show();
        // Both hooks read the members at the moment of the call, so a test can change Over or Now
        // between two events.
        Graph->MouseOverGraphTest = [this] { return Over; };
        Graph->TickClock = [this] { return Now; };
    }
    void TearDown() override {
        // The graph goes first, while the settings, the services and the base fixture it was built
        // on are still in place.
        Graph.reset();
        lu::foundation::UserSettings() = Saved;
        // SaveDataFileAs binds these two services to lambdas that refer to its own locals and does
        // not unbind them itself. Left bound, they would outlive those locals.
        GraphModelServices().SaveDataFileChooser.Unbind();
        GraphModelServices().TextExport.Unbind();
        ChartFixture::TearDown();
    }
    // Adds a trace whose value equals its time: point i lies at (i, i). With both axes on 0..100 a
    // test can therefore name a point of the trace by one number, e.g. PixelOf(20, 20) for point
    // 20.
    TChartTrace* AddRamp(int points = 101, const std::string& name = "ramp.kxr") {
        TChartTrace* t = ShowFileTrace(
            Graph.get(), WriteTimeEweFile(Folder, name, points, 6, [](int i) { return double(i); }), kTimeVar,
            kEweVar);
        SetRanges(0, 100);
        return t;
    }
    // Gives both axes the same range. The replot brings the chart's layout up to date before
    // pixels are worked out from it.
    void SetRanges(double lo, double hi) {
        QCustomPlot* c = Graph->DataChart2D();
        c->xAxis->setRange(lo, hi);
        c->yAxis->setRange(lo, hi);
        c->replot();
    }
    QCPRange X() const { return Graph->DataChart2D()->xAxis->range(); }
    QCPRange Y() const { return Graph->DataChart2D()->yAxis->range(); }
    QPoint Centre() const { return Graph->DataChart2D()->axisRect()->rect().center(); }
    // Rounds to a whole pixel. With 0..100 spread over fewer than 600 pixels, one pixel is worth
    // more than 0.16 units, which is why ranges that come from a mouse position are compared with
    // a tolerance of 0.5 and computed ones with 1e-9.
    QPoint PixelOf(double x, double y) const {
        QCustomPlot* c = Graph->DataChart2D();
        return {int(std::lround(c->xAxis->coordToPixel(x))), int(std::lround(c->yAxis->coordToPixel(y)))};
    }
    // Sets the mode on both sides, as the window would: the host has to report the same mode that
    // the graph has been given.
    void Mode(uint8_t m) {
        Host.Mode = m;
        Graph->SetMouseMode(m);
    }
    // A full left-button drag with one stop half way, so the tools see a movement in progress
    // before the end point. With equal points it amounts to a plain click.
    void Drag(QPoint from, QPoint to) {
        QWidget* c = Graph->DataChart2D();
        QTest::mousePress(c, Qt::LeftButton, {}, from);
        QTest::mouseMove(c, (from + to) / 2);
        QTest::mouseMove(c, to);
        QTest::mouseRelease(c, Qt::LeftButton, {}, to);
    }
    // Declared before Graph, which holds its address: members are destroyed in reverse order, so
    // the host outlives the graph even if TearDown() has not reset it.
    TModeHost Host;
    std::unique_ptr<TTeeGraph> Graph;
    bool Over = true;
    int64_t Now = 1000;
    lu::foundation::TUserSettings Saved;
};

// Modes 1 to 5 each have their entry; 0 and 6 lie outside that range and must fall back to the
// cursor of mode 1.
TEST_F(ChartInteractionTest, MouseModesSetTheirCursors) {
    struct TCase {
        uint8_t Mode;
        int Id;
        const char* Name;
    } cases[] = {{1, 105, "MOVE"},    {2, 104, "FREE_ZONE"}, {3, 103, "ZOOMIN"}, {4, 102, "ZOOMOUT"},
                 {5, 112, "DEFAULT"}, {0, 105, "MOVE"},      {6, 105, "MOVE"}};
    Graph->PopupMnu2D()->findChild<QAction*>("mnuZoomMinus")->trigger();
    EXPECT_EQ(Host.Mode, 4) << "the mode items ask the window";
    for (const TCase& c : cases) {
        // Host.Mode stays at 4 during the whole loop, so the cursor has to follow the argument and
        // not the window's mode.
        Graph->SetMouseMode(c.Mode);
        EXPECT_EQ(Graph->DataChart2D()->property("luCursorId").toInt(), c.Id) << int(c.Mode);
        EXPECT_EQ(Graph->DataChart2D()->property("luCursorName").toString(), c.Name);
    }
}

TEST_F(ChartInteractionTest, ZoomByClickBoxAndPanFollowTheMode) {
    AddRamp();
    QCustomPlot* chart = Graph->DataChart2D();
    // Mode 3: a click (5 px) zooms in around the point; near the left end the range stays inside.
    Mode(3);
    // The click keeps 90 % of the range, centred on the point: 50 - 45 = 5 and 50 + 45 = 95. The
    // vertical move of 5 px is still taken as a click.
    Drag(Centre(), Centre() + QPoint(0, 5));
    EXPECT_NEAR(X().lower, 5, 0.5);
    EXPECT_NEAR(X().upper, 95, 0.5);
    EXPECT_EQ(Graph->Zoom()->HistoryCount(), 1);
    SetRanges(0, 100);
    const QPoint left = PixelOf(1, 50);
    // Centred on 1 the new range would be -44..46. It is shifted, not cut, so its width stays 90
    // and it becomes 0..90. The pixel rounding drops out in the shift, hence the tight tolerance.
    Drag(left, left + QPoint(0, 5));
    EXPECT_NEAR(X().lower, 0, 1e-9);
    EXPECT_NEAR(X().upper, 90, 1e-9);
    // 6 px apart: no click zoom; the rectangle zoom takes the box and adds one history entry.
    SetRanges(0, 100);
    // The clicks above have already filled the history, so the box zoom is checked against this
    // count and not against a fixed number.
    const int before = Graph->Zoom()->HistoryCount();
    // Values grow upwards and pixels downwards, so this runs from the top left to the bottom right
    // corner of the box 20..60 by 40..80.
    const QPoint a = PixelOf(20, 80), b = PixelOf(60, 40);
    Drag(a, b);
    EXPECT_NEAR(X().lower, 20, 0.5);
    EXPECT_NEAR(X().upper, 60, 0.5);
    EXPECT_EQ(Graph->Zoom()->HistoryCount(), before + 1);
    // Zoom back walks back.
    Graph->FunctionExecute(0);
    EXPECT_TRUE(Graph->IsFunctionEnabled(0));

    // Mode 4: a click anywhere zooms out around the centre.
    Mode(4);
    SetRanges(0, 100);
    // Clicking at (10, 10) gives -5..105, which is 110 % of the range around 50. Had the point
    // counted, the range would have been centred on 10.
    Drag(PixelOf(10, 10), PixelOf(10, 10));
    EXPECT_NEAR(X().lower, -5, 1e-9);
    EXPECT_NEAR(X().upper, 105, 1e-9);

    // Mode 1: a drag pans and clears the automatic scales; a logarithmic bottom axis does not pan.
    Mode(1);
    SetRanges(0, 100);
    Graph->Controler()->AutoScale(1);
    // Switching the automatic scale on may move the axes, so the range is set once more to give
    // the drag a known start.
    SetRanges(0, 100);
    // Pulling the content 10 units to the left moves the range 10 units up, from 0..100 to
    // 10..110.
    Drag(PixelOf(50, 50), PixelOf(40, 50));
    EXPECT_NEAR(X().lower, 10, 0.5);
    EXPECT_EQ(Graph->Controler()->Current().XAxis.AutoScale, 0);
    chart->xAxis->setScaleType(QCPAxis::stLogarithmic);
    // The directions that may be dragged are worked out here, so this has to follow the change of
    // scale type. Only the horizontal one is lost; the linear left axis can still be panned.
    Graph->ApplyMouseMode(false);
    EXPECT_FALSE(chart->axisRect()->rangeDrag().testFlag(Qt::Horizontal));
    EXPECT_TRUE(chart->axisRect()->rangeDrag().testFlag(Qt::Vertical));
}

TEST_F(ChartInteractionTest, MovesShowTheValuesAndALiveGraphFollowsAgain) {
    AddRamp();
    std::vector<std::string> shown;
    GraphModelServices().CursorValues.Bind(
        [&](const std::string& x, const std::string& y1, const std::string& y2) {
            shown = {x, y1, y2};
        });
    // The status bar shows the values with a dot, whatever the user's decimal separator.
    const char separator = lu::foundation::DecimalSeparator();
    // The separator is global as well. It is put back straight after the move, before a failing
    // check can leave the test.
    lu::foundation::SetDecimalSeparator(',');
    // The ramp is worth about 25 at this X, so a Y of 75 can only come from the mouse position and
    // not from the trace.
    QTest::mouseMove(Graph->DataChart2D(), PixelOf(25.3, 75));
    lu::foundation::SetDecimalSeparator(separator);
    // Unbound before the ASSERT below: a failed ASSERT returns at once and would leave the service
    // writing into a local that is gone.
    GraphModelServices().CursorValues.Unbind();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].find(','), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find('.'), std::string::npos) << shown[0];
    EXPECT_NEAR(std::stod(shown[0]), 25, 0.5);
    EXPECT_NEAR(std::stod(shown[1]), 75, 0.5);
    EXPECT_EQ(shown[2], ""); // no trace on the right axis

    // A live graph zoomed back over its newest point follows it again (not in modes 2 and 5).
    Graph->Controler()->SetXExtended(true);
    for (uint8_t mode : {2, 1}) {
        Mode(mode);
        // Each pass starts with following switched off, so an automatic scale found afterwards was
        // set by RestoreXFollow().
        Graph->Controler()->SetXAutoScale(false);
        SetRanges(50, 150);
        Graph->RestoreXFollow();
        EXPECT_EQ(Graph->Controler()->Current().XAxis.AutoScale != 0, mode == 1) << int(mode);
    }
    // The last pass of the loop, mode 1, has switched following on again; without this the check
    // below would start from the wrong state.
    Graph->Controler()->SetXAutoScale(false);
    SetRanges(0, 50); // the newest point (100) is outside
    Graph->RestoreXFollow();
    EXPECT_EQ(Graph->Controler()->Current().XAxis.AutoScale, 0);
}

TEST_F(ChartInteractionTest, ALegendClickSelectsItsTrace) {
    TChartTrace* first = AddRamp(101, "first.kxr");
    TChartTrace* second = AddRamp(101, "second.kxr");
    Graph->Traces()->SelectTrace(first);
    Graph->DataChart2D()->replot();
    QCPLegend* legend = Graph->DataChart2D()->legend;
    QCPAbstractLegendItem* row = nullptr;
    // The row is found through the plottable it stands for. Both traces show the same two
    // variables, so a caption would be a poor way to tell them apart.
    for (int i = 0; i < legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
            item && item->plottable() == second->Plottable())
            row = item;
    ASSERT_NE(row, nullptr);
    const QRectF plot = Graph->DataChart2D()->axisRect()->rect();
    // A legend outside the plot would make the test meaningless: the press has to land where
    // marking and zooming could also start.
    ASSERT_TRUE(plot.contains(row->rect().center())) << "the legend lies inside the plot";
    for (uint8_t mode : {2, 3}) { // whatever the mode, and without marking or zooming
        Mode(mode);
        // The first trace is selected again in each pass, so the second mode cannot pass on the
        // result of the first.
        Graph->Traces()->SelectTrace(first);
        const QCPRange before = X();
        // 20 px both ways is more than a click's 5 px and more than the 8 px that are too narrow
        // for marking, so either tool would have reacted had it been given the press.
        Drag(row->rect().center(), row->rect().center() + QPoint(20, 20));
        EXPECT_EQ(Graph->Traces()->SelectedTrace(), second);
        EXPECT_EQ(X(), before);
        EXPECT_FALSE(second->ModelTrace().HasSelection());
    }
}

// A single point gives no extent to move over, so even in mode 1 both the drag directions and the
// drag interaction itself have to be off.
TEST_F(ChartInteractionTest, OnePointGraphNeitherPansNorScrolls) {
    ShowFileTrace(Graph.get(), WriteTimeEweFile(Folder, "one.kxr", 1), kTimeVar, kEweVar);
    Mode(1);
    EXPECT_EQ(Graph->DataChart2D()->axisRect()->rangeDrag(), Qt::Orientations());
    EXPECT_FALSE(Graph->DataChart2D()->interactions().testFlag(QCP::iRangeDrag));
}

TEST_F(ChartInteractionTest, KeysAndWheelActOnTheGraphUnderTheMouse) {
    AddRamp();
    QWidget* chart = Graph->DataChart2D();
    // The event is built by hand and sent straight to the chart. 120 is one notch of an ordinary
    // wheel; a positive value means turning it forward.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(Centre()), chart->mapToGlobal(QPointF(Centre())), {}, {0, delta}, Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &e);
    };
    // On 0..100 a notch moves each end by 2 and a keypad key by 10, inwards or outwards on both
    // axes. An arrow shifts one axis by 10 and leaves its width and the other axis alone.
    struct TCase {
        const char* Name;
        std::function<void()> Act;
        double XLow, XHigh, YLow, YHigh;
    } cases[] = {
        {"wheel forward", [&] { wheel(120); }, 2, 98, 2, 98},
        {"wheel backward", [&] { wheel(-120); }, -2, 102, -2, 102},
        {"keypad +", [&] { QTest::keyClick(chart, Qt::Key_Plus, Qt::KeypadModifier); }, 10, 90, 10, 90},
        {"keypad -", [&] { QTest::keyClick(chart, Qt::Key_Minus, Qt::KeypadModifier); }, -10, 110, -10, 110},
        {"right", [&] { QTest::keyClick(chart, Qt::Key_Right); }, 10, 110, 0, 100},
        {"left", [&] { QTest::keyClick(chart, Qt::Key_Left); }, -10, 90, 0, 100},
        {"up", [&] { QTest::keyClick(chart, Qt::Key_Up); }, 0, 100, 10, 110},
        {"down", [&] { QTest::keyClick(chart, Qt::Key_Down); }, 0, 100, -10, 90},
    };
    for (const TCase& c : cases) {
        // Without this reset the steps would add up from case to case.
        SetRanges(0, 100);
        c.Act();
        EXPECT_NEAR(X().lower, c.XLow, 1e-9) << c.Name;
        EXPECT_NEAR(X().upper, c.XHigh, 1e-9) << c.Name;
        EXPECT_NEAR(Y().lower, c.YLow, 1e-9) << c.Name;
        EXPECT_NEAR(Y().upper, c.YHigh, 1e-9) << c.Name;
    }
    // A key with the mouse elsewhere, or the wheel with the 3D view shown: nothing. (The wheel itself only
    // ever reaches the graph under the mouse, whatever window is active.)
    SetRanges(0, 100);
    // Over is switched back before the wheel is tried, so the 3D view alone has to stop the wheel.
    // The exact comparison below covers both attempts.
    Over = false;
    QTest::keyClick(chart, Qt::Key_Right);
    Over = true;
    Graph->Show3D = true;
    wheel(120);
    Graph->Show3D = false;
    EXPECT_EQ(X().lower, 0);
    EXPECT_EQ(X().upper, 100);

    // Shift shows the snapping cursor in mode 1, any key release hides it.
    Mode(1);
    // A press without release: keyClick would send both and hide the cursor again before it could
    // be checked.
    QTest::keyPress(chart, Qt::Key_Shift);
    EXPECT_TRUE(Graph->CursorToolActive());
    QTest::keyRelease(chart, Qt::Key_Shift);
    EXPECT_FALSE(Graph->CursorToolActive());
    // Mode 5: Left and Right move the cursor to the previous or next visible point.
    Mode(5);
    // Puts the cursor on point 40. One step right gives 41, two steps left from there give 39.
    Graph->ShowCursorAnnotation(0, 0, 40);
    QTest::keyClick(chart, Qt::Key_Right);
    EXPECT_EQ(Graph->CursorPointIndex, 41);
    QTest::keyClick(chart, Qt::Key_Left);
    QTest::keyClick(chart, Qt::Key_Left);
    EXPECT_EQ(Graph->CursorPointIndex, 39);
}

// The first pair of clicks is 100 ticks apart and the second 200, and just one of them may open
// the dialog, so the limit lies between the two.
TEST_F(ChartInteractionTest, DoubleClickOpensThePropertiesOnlyWhenQuick) {
    AddRamp();
    // The properties dialog is counted and cancelled instead of shown.
    int opened = 0;
    // The binding refers to the local counter and is therefore removed at the end of the test.
    // Returning Rejected ends the dialog as if it had been cancelled.
    GraphWinServices().GraphPropertiesModal.Bind([&](TGraphPropertiesWin&) {
        ++opened;
        return int(QDialog::Rejected);
    });
    Mode(1);
    QWidget* chart = Graph->DataChart2D();
    for (int64_t delay : {100, 200}) {
        QTest::mouseClick(chart, Qt::LeftButton, {}, Centre());
        Now += delay;
        QTest::mouseDClick(chart, Qt::LeftButton, {}, Centre());
        // Moves the clock well past the limit, so the next pass's first click cannot pair with
        // this pass's last one.
        Now += 1000;
    }
    EXPECT_EQ(opened, 1);
    // Command 11 reaches the same dialog without any click, so the time limit does not apply.
    Graph->FunctionExecute(11);
    EXPECT_EQ(opened, 2);
    GraphWinServices().GraphPropertiesModal.Unbind();
}

TEST_F(ChartInteractionTest, RubberBandMarksAndPointsHideAndShow) {
    TChartTrace* t = AddRamp();
    Mode(2);
    int refreshed = 0;
    GraphModelServices().UpdateAnalysisSelection.Bind([&] { ++refreshed; });
    // The box runs over 9.5..20.5, which takes in points 10 to 20, eleven in all. Edges halfway
    // between two points keep the pixel rounding from adding or losing one.
    Drag(PixelOf(9.5, 99), PixelOf(20.5, -1));
    GraphModelServices().UpdateAnalysisSelection.Unbind();
    // One refresh for the whole drag, although the mouse moved twice within it.
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(t->ModelTrace().HasSelection());
    EXPECT_EQ(t->ModelTrace().MarkedPoints.size(), 11u);
    // Command 4 hides the marked points and needs a selection; command 3 shows all points again
    // and has nothing to do until some are hidden.
    EXPECT_TRUE(Graph->IsFunctionEnabled(4));
    EXPECT_FALSE(Graph->IsFunctionEnabled(3));
    // A drag 8 px wide marks nothing.
    const QPoint p = PixelOf(50, 50);
    // The width alone decides: the drag is 100 px high and still marks nothing. It also drops the
    // earlier selection, so the box has to be drawn again for the steps below.
    Drag(p, p + QPoint(8, 100));
    EXPECT_FALSE(t->ModelTrace().HasSelection());
    Drag(PixelOf(9.5, 99), PixelOf(20.5, -1));

    // A copy of the values, kept for the comparison after the points have been hidden and shown.
    const TValues before = t->YValues();
    Graph->FunctionExecute(4);
    // A hidden point stays in its place and reads as NaN, so the indexes of the others do not
    // change. 15 lies within the marked 10..20.
    EXPECT_TRUE(std::isnan(t->YValues()[15]));
    EXPECT_TRUE(Graph->IsFunctionEnabled(3));
    Graph->FunctionExecute(3);
    // NaN is not equal to itself, so this comparison also fails if a single point is still hidden.
    EXPECT_EQ(t->YValues(), before);

    // Show All Points with "Hide OCV Points" checked unchecks it.
    QAction* ocv = Graph->PopupMnu2D()->findChild<QAction*>("mnuHideOCVpoints");
    Graph->FunctionExecute(23);
    EXPECT_TRUE(ocv->isChecked());
    EXPECT_TRUE(Graph->IsFunctionEnabled(23));
    Graph->FunctionExecute(3);
    EXPECT_FALSE(ocv->isChecked());
    EXPECT_FALSE(Graph->IsFunctionEnabled(23));
}

TEST_F(ChartInteractionTest, CursorsSnapAndSetTheRanges) {
    TChartTrace* t = AddRamp();
    TTrace& m = t->ModelTrace();
    Mode(1);
    // No series: the cursors stay off.
    Graph->SetCursors(nullptr, 4, false, {});
    EXPECT_FALSE(Graph->CursorsActive());
    // Two ranges give four cursors, numbered 0 to 3 in the order of the arguments: #0 at 10, #1 at
    // 20, #2 at 30 and #3 at 40.
    ASSERT_TRUE(m.SelectPointRanges(10, 20, 30, 40, true));
    EXPECT_TRUE(Graph->CursorsActive());
    int k = -1;
    // 3 px off in both directions still counts as a hit, the limit that CursorHit is tested for
    // further down.
    ASSERT_TRUE(Graph->FindCursorAt(PixelOf(20, 20).x() + 3, PixelOf(20, 20).y() + 3, k));
    EXPECT_EQ(k, 1);
    // Dropping #1 near point 25 snaps it there: range 1 becomes 10..25.
    Drag(PixelOf(20, 20), PixelOf(25.2, 25.1));
    int32_t r[4];
    m.GetSelectionRanges(r[0], r[1], r[2], r[3]);
    EXPECT_EQ((std::vector<int32_t>{r[0], r[1], r[2], r[3]}), (std::vector<int32_t>{10, 25, 30, 40}));

    // Four cursors with the last two free: dragging #2 changes no selection; #0 onto #1 is refused.
    Graph->SetCursors(t, 4, true, {TCursorPoint{10, 10}, {25, 25}, {60, 60}, {70, 70}});
    m.SelectPointRanges(10, 25, -1, -1, false);
    Drag(PixelOf(60, 60), PixelOf(80, 80));
    m.GetSelectionRanges(r[0], r[1], r[2], r[3]);
    EXPECT_EQ((std::vector<int32_t>{r[0], r[1]}), (std::vector<int32_t>{10, 25}));
    // Both ends on point 25 would leave a range without width, so the drop is refused and 10..25
    // stays.
    Drag(PixelOf(10, 10), PixelOf(25, 25));
    m.GetSelectionRanges(r[0], r[1], r[2], r[3]);
    EXPECT_EQ((std::vector<int32_t>{r[0], r[1]}), (std::vector<int32_t>{10, 25}));

    // The hint of a trace not visible.
    Graph->SetCursorToolActive(true, true, true);
    // Index -1 stands for no visible point; the hint then names the trace in place of its values.
    Graph->ShowCursorAnnotation(100, 100, -1);
    EXPECT_EQ(Graph->CursorAnnotation()->text().toStdString(), "Trace \"Ewe vs. time\" not visible");
    EXPECT_TRUE(Graph->CursorAnnotation()->visible());
}

TEST_F(ChartInteractionTest, CommandTable) {
    AddRamp();
    Boxes.Clear();
    // 22 has no entry in the table. The command answers with one message box that carries the
    // number, and the same number is reported as disabled below.
    Graph->FunctionExecute(22);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "TTeeGraph.FunctionExecute() : undefined function selected : 22 !");
    Boxes.Clear();
    EXPECT_FALSE(Graph->IsFunctionEnabled(22));
    EXPECT_TRUE(Graph->IsFunctionEnabled(21));
    // Command 1 depends on two things: the number of graphs, where 4 is too many and 2 is fine,
    // and the 3D view, which blocks it even with 2.
    Host.Count = 4;
    EXPECT_FALSE(Graph->IsFunctionEnabled(1));
    Host.Count = 2;
    EXPECT_TRUE(Graph->IsFunctionEnabled(1));
    Graph->Show3D = true;
    EXPECT_FALSE(Graph->IsFunctionEnabled(1));
    Graph->Show3D = false;
    // Command 2 is refused in the first slot and allowed in the second, with the number of graphs
    // unchanged.
    Host.Active = 1;
    EXPECT_FALSE(Graph->IsFunctionEnabled(2));
    Host.Active = 2;
    EXPECT_TRUE(Graph->IsFunctionEnabled(2));
    EXPECT_FALSE(Graph->IsFunctionEnabled(8)); // neither impedance nor frequency and Z
    EXPECT_FALSE(Graph->IsFunctionEnabled(9)); // no current
    // The setting is read at each query, so the item follows it without the graph being rebuilt.
    lu::foundation::UserSettings().ShowGraphAdvanced = true;
    EXPECT_TRUE(Graph->IsFunctionEnabled(32));
    lu::foundation::UserSettings().ShowGraphAdvanced = false;
    EXPECT_FALSE(Graph->IsFunctionEnabled(32));
    // Command 21 was enabled at the start of the test; it needs at least one trace.
    Graph->ClearTraces(false);
    EXPECT_FALSE(Graph->IsFunctionEnabled(21));

    // The analysis items open their tool.
    std::vector<int> opened;
    GraphModelServices().ShowAnalysis.Bind([&](int tool) { opened.push_back(tool); });
    QMenu* analysis = Graph->PopupMnu2D()->findChild<QMenu*>("mnuAnalysis");
    // The items are looked up by their visible caption, so a reworded menu entry shows up here as
    // a missing number in the list of opened tools.
    for (const char* caption : {"Linear Fit...", "Filter...", "CV Fit..."})
        for (QAction* a : analysis->actions())
            if (a->text() == caption) a->trigger();
    GraphModelServices().ShowAnalysis.Unbind();
    EXPECT_EQ(opened, (std::vector<int>{0, 19, 26}));

    EXPECT_EQ(TTeeGraph::AxisValuePerPixel(nullptr), 0);
    QCPAxis* x = Graph->DataChart2D()->xAxis;
    SetRanges(0, 100);
    EXPECT_NEAR(TTeeGraph::AxisValuePerPixel(x), 100.0 / Graph->DataChart2D()->axisRect()->width(), 1e-9);
}

TEST_F(ChartInteractionTest, SaveDataFileAs) {
    TChartTrace* t = AddRamp(20, "source.kxr");
    // Taken as a copy, because a successful save changes the file name in the trace's record.
    const std::string source = t->FileRecord().FileName;
    std::string chosen;
    int filter = 3;
    // Answers the file dialog with whatever chosen and filter hold at the time of the call. The
    // filter index goes back through the request and must end up in the user settings.
    GraphModelServices().SaveDataFileChooser.Bind([&](TSaveDataFileRequest& r) -> std::optional<std::string> {
        EXPECT_EQ(r.Title, "Save Data File As");
        r.FilterIndex = filter;
        return chosen;
    });
    // Reads the file in binary so that line ends are not converted. A file that cannot be opened
    // gives an empty string.
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string original = bytes(source);
    struct TCase {
        const char* Name;
        std::string Target;
        const char* Box; // "" none
        bool Written;
    } cases[] = {
        {"invalid extension", Folder.Root() + "copy.dat", "Invalid extension selected", false},
        {"onto itself", source, "Can not save ", false},
        {"missing folder", Folder.Root() + "none/copy.KXP", "Can not save ", false},
        {"text without export", Folder.Root() + "copy.kxt", "Can not save ", false},
    };
    for (const TCase& c : cases) {
        chosen = c.Target;
        Boxes.Clear();
        Graph->FunctionExecute(33);
        const auto texts = Boxes.Texts();
        if (*c.Box) {
            ASSERT_EQ(texts.size(), 1u) << c.Name;
            // Searching backwards from position 0 can only match at the start, so this checks how
            // the message begins and leaves the rest of it open.
            EXPECT_EQ(texts[0].rfind(c.Box, 0), 0u) << c.Name << ": " << texts[0];
        } else {
            EXPECT_TRUE(texts.empty()) << c.Name;
        }
        Boxes.Clear();
        EXPECT_EQ(bytes(source), original) << c.Name; // the source is never damaged
    }
    std::filesystem::create_directories(Folder.Root() + "sub");
    // A detour through an existing folder and an extension in capitals: the file has to arrive in
    // the root folder, while the record keeps the path exactly as it was chosen.
    chosen = Folder.Root() + "sub/../copy.KXP";
    Graph->FunctionExecute(33);
    EXPECT_EQ(bytes(Folder.Root() + "copy.KXP"), original);
    EXPECT_EQ(t->FileRecord().FileName, chosen);
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Root())) // no temporary copy left
        EXPECT_FALSE(entry.path().filename().string().starts_with(".~")) << entry.path();
    EXPECT_EQ(lu::foundation::UserSettings().SaveFilterIndex, 3);
    // ".KXT": the text export writes it and the trace shows the text file.
    GraphModelServices().TextExport.Bind([&](const std::string&, const std::string& target, std::string*) {
        std::ofstream(target) << "text";
        return true;
    });
    chosen = Folder.Root() + "copy.kxt";
    Graph->FunctionExecute(33);
    EXPECT_EQ(bytes(chosen), "text");
    EXPECT_EQ(t->FileRecord().UserFileName, chosen);

    // A path longer than a stored record holds is kept whole.
    const std::string deep = Folder.Root() + std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
    std::filesystem::create_directories(deep);
    chosen = deep + "long.kxp";
    ASSERT_GT(chosen.size(), 255u);
    Graph->FunctionExecute(33);
    // The trace last showed the text file, yet saving as ".kxp" still yields the original data
    // bytes.
    EXPECT_EQ(bytes(chosen), original);
    EXPECT_EQ(t->FileRecord().FileName, chosen);
    EXPECT_EQ(t->ModelTrace().FileRecord.FileName, chosen);
}

TEST_F(ChartInteractionTest, ShowControlsFollowTheFilters) {
    QCheckBox check;
    QComboBox kind;
    QSpinBox number;
    QToolButton less, more;
    std::vector<std::tuple<int, int, int>> calls;
    // Declared after the controls, so the manager is destroyed before the widgets it was given.
    TCycleLoopManager m([&](uint8_t k, int32_t n, int32_t s) { calls.emplace_back(k, n, s); });
    m.DefineControls(&check, &kind, &number, &less, &more);
    TTraceFilter f;
    f.Cycles.Active = true;
    f.Cycles.SetRange(0, 4);
    f.Loops.Active = true;
    f.Loops.SetRange(3, 1); // put in order before it is shown
    // Kind 3 is neither cycle (0) nor loop (1), so the first kind is shown with the box unchecked.
    // The filter is passed by reference and its reversed loop range comes back as 1..3.
    m.UpdateControlsFromFilter(3, 1, f);
    EXPECT_EQ(f.Loops.Min, 1);
    ASSERT_EQ(kind.count(), 2);
    EXPECT_EQ(kind.itemText(0), "cycle");
    EXPECT_EQ(kind.itemText(1), "loop");
    EXPECT_EQ(kind.currentText(), "cycle");
    EXPECT_FALSE(check.isChecked());
    EXPECT_TRUE(check.isEnabled());
    m.IncSelection();
    // The callback gets kind, number shown and step separately; the step is not added to the
    // number. Below, stepping down from loop 3 likewise reports 3 and -1, not 2.
    EXPECT_EQ(calls.back(), std::make_tuple(0, 0, 1));
    m.UpdateControlsFromFilter(1, -1, f); // a negative number shows the largest
    EXPECT_EQ(kind.currentText(), "loop");
    EXPECT_EQ(number.value(), 3);
    EXPECT_EQ(number.minimum(), 1);
    EXPECT_TRUE(check.isChecked());
    kind.setCurrentText("Loop");
    m.DecSelection();
    EXPECT_EQ(calls.back(), std::make_tuple(1, 3, -1));
}

// ---- rules -------------------------------------------------------------------------------------------

TEST(ChartToolRules, LabelIncrements) {
    struct TCase {
        TAxisIncrementInput In;
        int Labels;
        double Increment;
    } cases[] = {
        {{false, false, 0, 10, 60, 400, 0, 10}, 7, 1.25},
        {{false, false, 0, 10, 60, 400, 10, 10}, 6, 2},
        {{true, false, 1, 100, 60, 400, 0, 10}, -1, 0},
        {{false, true, 0, 10, 60, 400, 0, 10}, -1, 0},
        {{false, false, 0, INFINITY, 60, 400, 10, 10}, -1, 1e-12},
        {{false, false, NAN, 10, 60, 400, 10, 10}, -1, 1e-12},
    };
    for (const TCase& c : cases) {
        int labels = -1;
        EXPECT_DOUBLE_EQ(ComputeAxisIncrement(c.In, &labels), c.Increment);
        // A -1 in the table means that the label count of that row is not checked, only its
        // increment.
        if (c.Labels > 0) {
            EXPECT_EQ(labels, c.Labels);
        }
    }
}

TEST(ChartToolRules, AxisHelpersLinesBandsAndHints) {
    EXPECT_TRUE(IsLogAxisMode(8));
    EXPECT_FALSE(IsLogAxisMode(7));
    EXPECT_TRUE(IsRpCompatibleAxes(6, 8));
    EXPECT_TRUE(IsRpCompatibleAxes(6, 11));
    EXPECT_FALSE(IsRpCompatibleAxes(6, 9));
    double lo = 1, hi = 100;
    // On a logarithmic axis the range is widened by a factor: 1 / 1.1 is about 0.909 and 100 * 1.1
    // is 110. Subtracting a share of the width could take the lower end to zero or below.
    ExpandAxisRange(true, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 1 / 1.1);
    EXPECT_DOUBLE_EQ(hi, 110);
    // Linear axes: the series' X extent widened by a tenth, whatever X1 and X2.
    TLineEnds e = FitLineEnds(false, 2, 1, 3, 4, 0, 10, 0, 20, false);
    EXPECT_DOUBLE_EQ(e.A.X, -1);
    EXPECT_DOUBLE_EQ(e.B.X, 11);
    EXPECT_DOUBLE_EQ(e.B.Y, 23);
    // With a logarithmic X the given ends 10 and 100 are kept and the line is fitted against
    // log10(X): 2 * 1 + 1 = 3 and 2 * 2 + 1 = 5.
    e = FitLineEnds(true, 2, 1, 10, 100, 0, 10, 0, 20, false);
    EXPECT_DOUBLE_EQ(e.A.X, 10);
    EXPECT_DOUBLE_EQ(e.A.Y, 3);
    EXPECT_DOUBLE_EQ(e.B.Y, 5);
    // Back and forth: no band; null points are skipped.
    EXPECT_FALSE(IsMonotonicX({0, 1, 2, 1, 0}, {}));
    // The step back to 0.5 is marked as null; without it the values 0, 1, 2, 3 only rise.
    EXPECT_TRUE(IsMonotonicX({0, 1, 0.5, 2, 3}, {0, 0, 1, 0, 0}));
    // The limit holds for each direction by itself and includes 3: (3, 3) is a hit although its
    // straight distance is about 4.2, while 4 in one direction is a miss.
    EXPECT_TRUE(CursorHit(10, 10, 13, 13, 3));
    EXPECT_FALSE(CursorHit(10, 10, 14, 13, 3));
    int left = 0, top = 0;
    // The box normally starts 5 to the right of the point. At 380 it would reach 380 + 5 + 40 =
    // 425, beyond 400, so it flips to the left: 380 - 5 - 40 = 335.
    HintBoxPlace(100, 50, 40, 20, 400, left, top);
    EXPECT_EQ(left, 105);
    EXPECT_EQ(top, 20);
    HintBoxPlace(380, 50, 40, 20, 400, left, top);
    EXPECT_EQ(left, 335);
    EXPECT_FALSE(CircleDrawable(0, 0, 7e7, 0, 0, 100, 100));
    EXPECT_TRUE(CircleDrawable(50, 50, 10, 0, 0, 100, 100));
}

// Looks for one scale and shift with after = scale * before + shift for the points kept. From mA
// to A the scale is 0.001; for logarithms the same change is a shift of -3.
TEST(ChartToolRules, AxisValueMapsThroughARebuild) {
    struct TCase {
        const char* Name;
        TValues Before, After;
        std::vector<uint8_t> NullBefore, NullAfter;
        bool Found;
        double Scale, Shift;
    };
    // Only points not null before take part, so 99 -> -5 does no harm when it is marked. Such a
    // point may appear later, but one that was kept may not vanish. Equal values cannot give a
    // scale, so 2 -> 5 is a shift of 3. With the log switched off, 0 -> 1 and 1 -> 10 would call
    // for 19 at 2, not 100, and no map is found.
    const std::vector<TCase> cases = {
        {"unchanged", {1, 2, 3}, {1, 2, 3}, {}, {}, true, 1, 0},
        {"mA to A", {-2, 0.5, 4}, {-0.002, 0.0005, 0.004}, {}, {}, true, 1e-3, 0},
        {"log|I| in mA to A", {-3, -1, 0.5}, {-6, -4, -2.5}, {}, {}, true, 1, -3},
        {"a null point is left out", {1, 2, 99}, {10, 20, -5}, {0, 0, 1}, {}, true, 10, 0},
        {"one value: a shift", {2, 2}, {5, 5}, {}, {}, true, 1, 3},
        {"log switched off", {0, 1, 2}, {1, 10, 100}, {}, {}, false, 1, 0},
        {"other points", {1, 2, 3}, {1, 2}, {}, {}, false, 1, 0},
        {"nothing kept", {1, 2}, {1, 2}, {1, 1}, {}, false, 1, 0},
        {"a point hidden since", {1, 2, 3}, {1, 2, 3}, {}, {0, 1, 0}, false, 1, 0},
        {"a point shown since", {1, 2, 3}, {1, 2, 3}, {0, 1, 0}, {}, true, 1, 0},
    };
    for (const TCase& c : cases) {
        TAxisValueMap map;
        EXPECT_EQ(FindAxisValueMap(c.Before, c.NullBefore, c.After, c.NullAfter, map), c.Found) << c.Name;
        // Without a match the scale and shift in the table are not compared.
        if (!c.Found) continue;
        EXPECT_NEAR(map.Scale, c.Scale, 1e-12) << c.Name;
        EXPECT_NEAR(map.Shift, c.Shift, 1e-12) << c.Name;
    }
}

// A value that is mere rounding noise beside the 0 and 1 passed in is shown as "0", and so is text
// that is no number. The last argument puts a space in front of the label.
TEST(ChartToolRules, AxisLabels) {
    EXPECT_EQ(TTeeGraph::AxisLabel("1.2E-17", 0, 1, false), "0");
    EXPECT_EQ(TTeeGraph::AxisLabel("0.5", 0, 1, false), "0.5");
    EXPECT_EQ(TTeeGraph::AxisLabel("abc", 0, 1, false), "0");
    EXPECT_EQ(TTeeGraph::AxisLabel("0.5", 0, 1, true), " 0.5");
}

} // namespace
