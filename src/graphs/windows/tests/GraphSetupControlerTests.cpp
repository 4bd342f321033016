/*
 * Checks that a TGraphSetupControler turns axis, look and setup records into the state of a
 * QCustomPlot and reads the same values back, and that zoom, rubber band, band and helper
 * functions behave as expected. The fixture tests share one 600 by 400 chart: they add traces,
 * apply a record or a scaling, then compare the chart's own axes with the expected numbers. Pixel
 * measurements need a replot first, because QCustomPlot lays out its axis rectangle during the
 * replot. The 3D and helper tests build their own objects instead of using the fixture.
 */
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphZoom.h"

#include "ChartTestSupport.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QFontDatabase>

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

// A chart of a fixed size with its controler and traces, as a chart form holds them.
class ControlerTest : public ChartFixture {
protected:
    // The chart comes first because the controler and the traces are both built on its raw
    // pointer, and the list on that of the traces. The screen factor is fixed at 1.0 so that
    // results do not depend on the display. The closing replot gives the axis rectangle a valid
    // size before a test asks for it.
    void SetUp() override {
        ChartFixture::SetUp();
        Chart = std::make_unique<QCustomPlot>();
        Chart->resize(600, 400);
        Controler = std::make_unique<TGraphSetupControler>(Chart.get());
        Traces = std::make_unique<TChartTraces>(Chart.get());
        List = std::make_unique<TTracesList>(Traces.get());
        Controler->SetTracesList(Traces.get());
        Controler->SetScreenFactorOverride(1.0);
        Chart->replot();
    }
    // Resets in an order that drops the list before its traces and the chart last, since they hold
    // raw pointers to each other. Doing it here rather than leaving it to the destructors matters:
    // the members would otherwise still be alive when ChartFixture::TearDown runs.
    void TearDown() override {
        List.reset();
        Traces.reset();
        Controler.reset();
        Chart.reset();
        ChartFixture::TearDown();
    }
    // Creates the trace in the list, then looks up its chart counterpart through the host. The
    // axis is chosen before the points are set, and y2 decides whether the points count for the
    // right or the left Y axis when scaling.
    TChartTrace* AddPoints(std::vector<double> x, std::vector<double> y, bool y2 = false) {
        bool full = false;
        TChartTrace* t = Traces->Of(List->AddTrace(full));
        TTraceParams p;
        p.Y2Axis = y2 ? 1 : 0;
        t->SetInfo(p);
        t->SetPoints(std::move(x), std::move(y));
        return t;
    }
    // Gives a style already filled in for the axis number (1 is X, 2 is Y1, 3 is Y2), so that a
    // test changes only the fields it is about. A default-constructed TAxisStyle would not do:
    // ApplyAxisStyle refuses it.
    TAxisStyle Axis(int number) {
        TAxisStyle s;
        InitAxisStyle(s, number);
        return s;
    }
    std::unique_ptr<QCustomPlot> Chart;
    std::unique_ptr<TGraphSetupControler> Controler;
    std::unique_ptr<TChartTraces> Traces; // the host outlives its list
    std::unique_ptr<TTracesList> List;
};

} // namespace

TEST_F(ControlerTest, AxisStyleIsAppliedAndReadBack) {
    AddPoints({0, 1, 2}, {0, 1, 4});
    TAxisStyle x = Axis(1);
    x.AxisEnabled = 1;
    // Automatic scaling is off so that the fixed bounds -2 and 8 are the ones expected on the
    // chart.
    x.AutoScale = 0;
    x.Min = -2;
    x.Max = 8;
    x.Inverted = 1;
    x.DrawGrid = 1;
    x.GridStyle = 2;
    x.TitleAuto = 0;
    x.Title = "Ewe/V";
    x.ScientNotation = 1;
    x.Color = 0x0000FF; // red
    ASSERT_TRUE(Controler->ApplyAxisStyle(x));
    EXPECT_DOUBLE_EQ(Chart->xAxis->range().lower, -2);
    EXPECT_DOUBLE_EQ(Chart->xAxis->range().upper, 8);
    EXPECT_TRUE(Chart->xAxis->rangeReversed());
    EXPECT_EQ(Chart->xAxis->label(), "Ewe/V");
    EXPECT_TRUE(Chart->xAxis->labelFont().bold());
    EXPECT_EQ(Chart->xAxis->basePen().color(), QColor(255, 0, 0));
    TAxisStyle back;
    Controler->ReadAxisStyle(1, back);
    EXPECT_EQ(back.Min, -2);
    EXPECT_EQ(back.Max, 8);
    EXPECT_EQ(back.Inverted, 1);
    EXPECT_EQ(back.GridStyle, 2);
    EXPECT_EQ(back.ScientNotation, 1);
    EXPECT_EQ(back.Color, 0x0000FFu);
    EXPECT_EQ(back.Title.Str(), "Ewe/V");
    // Y2 carries no trace: read back disabled with the range 1 .. 10.
    TAxisStyle y2;
    Controler->ReadAxisStyle(3, y2);
    EXPECT_EQ(y2.AxisEnabled, 0);
    EXPECT_EQ(y2.Min, 1.0);
    EXPECT_EQ(y2.Max, 10.0);
    TAxisStyle none;
    // Number 7 is no axis: the record passed in keeps its empty name, which is how a caller can
    // tell that nothing was read.
    Controler->ReadAxisStyle(7, none);
    EXPECT_TRUE(none.Name.Empty());
}

TEST_F(ControlerTest, InvalidPartsAreRefusedWithoutTouchingTheChart) {
    // The range 3 .. 4 is a marker: had a refused style been applied in part, the lower bound
    // would no longer be 3 at the end.
    Chart->xAxis->setRange(3, 4);
    TAxisStyle bad = Axis(1);
    bad.Min = -100;
    bad.Max = 100;
    bad.Name = "Z-Axis";
    EXPECT_FALSE(Controler->ApplyAxisStyle(bad));
    // Started afresh so that the wrong name of the previous case cannot be the reason for this
    // refusal; only the start position 80 beyond the end position 20 is left.
    bad = Axis(1);
    bad.StartPos = 80;
    bad.EndPos = 20;
    EXPECT_FALSE(Controler->ApplyAxisStyle(bad));
    EXPECT_FALSE(Controler->ApplyAxisStyle(TAxisStyle{}));
    EXPECT_DOUBLE_EQ(Chart->xAxis->range().lower, 3);

    const QColor before = Chart->axisRect()->backgroundBrush().color();
    TChartLook look = Controler->Current().Look;
    // The title size of 50 is what gets the look refused; the green background is acceptable by
    // itself, as the next test shows. It is set here to prove that one bad field keeps the good
    // ones from being applied as well.
    look.TitleFontSize = 50;
    look.BackColor = 0x00FF00;
    EXPECT_FALSE(Controler->ApplyChartLook(look));
    EXPECT_FALSE(Controler->ApplyChartLook(TChartLook{}));
    EXPECT_EQ(Chart->axisRect()->backgroundBrush().color(), before);
}

TEST_F(ControlerTest, MissingFontIsSubstitutedNotRefused) {
    AddPoints({-1, 1}, {-1, 1}); // the origin lines show only on a chart with a trace
    TChartLook look = Controler->Current().Look;
    look.TitleFontName = "No Such Font Family 123";
    look.AxesFontName = "No Such Font Family 123";
    look.BackColor = 0x00FF00;
    look.ShowOrigin = 1;
    look.OriginStyle = 1;
    look.OriginSize = 2;
    // Stored colours have blue in the high byte, so 0xFF0000 is expected below as QColor(0, 0,
    // 255).
    look.OriginColor = 0xFF0000;
    ASSERT_TRUE(Controler->ApplyChartLook(look));
    EXPECT_EQ(Chart->axisRect()->backgroundBrush().color(), QColor(0, 255, 0));
    EXPECT_TRUE(Controler->XOriginLine()->visible());
    EXPECT_EQ(Controler->XOriginLine()->pen().style(), Qt::DashLine);
    EXPECT_EQ(Controler->YOriginLine()->pen().color(), QColor(0, 0, 255));
    TChartLook back;
    Controler->GetChartLook(back);
    EXPECT_EQ(back.TitleFontName.Str(), "No Such Font Family 123"); // the name asked for survives
    EXPECT_EQ(back.BackColor, 0x00FF00u);
    EXPECT_EQ(back.ShowOrigin, 1);
    EXPECT_EQ(back.OriginStyle, 1);
    EXPECT_EQ(back.OriginSize, 2);
    EXPECT_EQ(back.LegendFontSize, look.LegendFontSize);
    // Without a graph window the placement stays zero.
    EXPECT_EQ(back.Left, 0);
    EXPECT_EQ(back.Width, 0);
}

TEST_F(ControlerTest, TitleShowsOnlyWithText) {
    TGraphStyle style = Controler->Current().Style;
    // Blanks alone count as no text. Applying the look still succeeds, but the title reads back as
    // hidden although it was asked for; the same look applied again after a real text is set reads
    // back as visible.
    style.Text = "  ";
    Controler->SetGraphStyle(style);
    TChartLook look = Controler->Current().Look;
    look.TitleVisible = 1;
    ASSERT_TRUE(Controler->ApplyChartLook(look));
    TChartLook back;
    Controler->GetChartLook(back);
    EXPECT_EQ(back.TitleVisible, 0);
    style.Text = "Cyclic voltammetry";
    Controler->SetGraphStyle(style);
    ASSERT_TRUE(Controler->ApplyChartLook(look));
    Controler->GetChartLook(back);
    EXPECT_EQ(back.TitleVisible, 1);
    TGraphStyle read;
    Controler->GetGraphStyle(read);
    EXPECT_EQ(read.Text.Str(), "Cyclic voltammetry");
}

TEST_F(ControlerTest, LogSpacingOnANegativeMinimum) {
    AddPoints({1, 2, 3}, {1, 2, 3});
    TAxisStyle y = Axis(2);
    y.AxisEnabled = 1;
    y.AutoScale = 0;
    y.Min = -5;
    y.Max = 50;
    // Process 8 puts the axis on a logarithmic scale, which cannot hold the minimum of -5. The
    // lower bound becomes 1 and the upper bound of 50 is kept.
    y.ProcessID = 8;
    ASSERT_TRUE(Controler->ApplyAxisStyle(y));
    EXPECT_EQ(Chart->yAxis->scaleType(), QCPAxis::stLogarithmic);
    EXPECT_DOUBLE_EQ(Chart->yAxis->range().lower, 1.0);
    EXPECT_DOUBLE_EQ(Chart->yAxis->range().upper, 50);
    EXPECT_TRUE(Chart->yAxis->grid()->subGridVisible() == (y.DrawGrid != 0));
}

TEST_F(ControlerTest, AutoScaleFitsTheDataWithMargins) {
    AddPoints({0, 10}, {-1, 1});
    AddPoints({0, 5}, {100, 300}, true);
    // Mode 1 fits every axis to its own traces and adds 2 % of the span on each side: X 0 .. 10
    // gives -0.2 .. 10.2, Y1 -1 .. 1 starts at -1.04, and Y2 100 .. 300 gives 96 .. 304.
    Controler->AutoScale(1);
    EXPECT_NEAR(Chart->xAxis->range().lower, -0.2, 1e-12);
    EXPECT_NEAR(Chart->xAxis->range().upper, 10.2, 1e-12);
    EXPECT_NEAR(Chart->yAxis->range().lower, -1.04, 1e-12);
    EXPECT_NEAR(Chart->yAxis2->range().lower, 96, 1e-12);
    EXPECT_NEAR(Chart->yAxis2->range().upper, 304, 1e-12);
    bool x = false, y1 = false, y2 = false;
    Controler->TakeAutoScaleFlags(x, y1, y2);
    EXPECT_TRUE(x && y1 && y2);
    // Taking the flags clears them, so one scaling is reported once and the second call finds all
    // three false.
    Controler->TakeAutoScaleFlags(x, y1, y2);
    EXPECT_FALSE(x || y1 || y2);

    // Only the points whose Y lies in the Y1 range count for X (mode 2).
    Chart->yAxis->setRange(-0.5, 2);
    Chart->yAxis2->setRange(0, 1); // hides the Y2 trace's points
    // With Y1 at -0.5 .. 2 the point (0, -1) drops out and (10, 1) stays, while 100 and 300 both
    // lie outside Y2. A single X value has no span to scale to.
    Controler->AutoScale(2);
    EXPECT_NEAR(Chart->xAxis->range().lower, -0.2, 1e-9); // one visible point: the whole series decides
}

TEST_F(ControlerTest, AutoScaleOfASinglePointSetsEveryAxisToIt) {
    AddPoints({7}, {-3});
    Controler->AutoScale(1);
    EXPECT_DOUBLE_EQ(Chart->xAxis->range().lower, 7);
    // The upper bound is compared with a tolerance because QCustomPlot ignores a range of zero
    // width, so the axis can only come very close to 7 .. 7.
    EXPECT_NEAR(Chart->xAxis->range().upper, 7, 1e-9);
    EXPECT_DOUBLE_EQ(Chart->yAxis->range().lower, -3);
    EXPECT_NEAR(Chart->yAxis->range().upper, -3, 1e-9);
    // Scrolling does nothing on a single point.
    Controler->ScrollAxes(true, true, false);
    EXPECT_DOUBLE_EQ(Chart->xAxis->range().lower, 7);
}

TEST_F(ControlerTest, ScrollLeavesALogarithmicAxisAlone) {
    AddPoints({1, 10}, {1, 10});
    Chart->xAxis->setRange(0, 10);
    Chart->yAxis->setRange(0, 10);
    Chart->yAxis->setVisible(true);
    // One scroll moves 0 .. 10 on to 1 .. 11, a tenth of the span; each axis is checked at one
    // end.
    Controler->ScrollAxes(true, true, false);
    EXPECT_DOUBLE_EQ(Chart->xAxis->range().lower, 1);
    EXPECT_DOUBLE_EQ(Chart->yAxis->range().upper, 11);
    Chart->xAxis->setScaleType(QCPAxis::stLogarithmic);
    Chart->xAxis->setRange(1, 100);
    Controler->ScrollAxes(true, false, true);
    EXPECT_DOUBLE_EQ(Chart->xAxis->range().lower, 1);
}

TEST_F(ControlerTest, EqualScaleOnTheChart) {
    Chart->xAxis->setRange(0, 10);
    Chart->yAxis->setRange(0, 10);
    Controler->SetEqualScale(true);
    // The replot settles the plot's size, which must be known before units per pixel can be
    // compared.
    Chart->replot();
    const QRect plot = Chart->axisRect()->rect();
    Controler->ApplyEqualScale(false, true);
    // One unit has the same length in pixels on both axes.
    const double xPerPx = Chart->xAxis->range().size() / plot.width();
    const double yPerPx = Chart->yAxis->range().size() / plot.height();
    EXPECT_NEAR(xPerPx, yPerPx, 1e-9);
    EXPECT_DOUBLE_EQ(Chart->yAxis->range().lower, 0);
}

// At equal scale the ranges that follow the data depend on the data and the chart's size alone: scaled
// again after the axes showed other ranges (labels of other widths, so another plot size), they come
// back to the same values, and the plot measured is the one of the ranges shown.
TEST_F(ControlerTest, EqualScaleOfTheDataIsTheSameWhateverTheAxesShowedBefore) {
    // The data is 61.5 units wide but only 0.6 high, so equal scale has to change the fitted
    // ranges considerably.
    AddPoints({-1.5, 60}, {-0.2, 0.4});
    Controler->SetEqualScale(true);
    Chart->xAxis->setVisible(true);
    Chart->yAxis->setVisible(true);
    // Shows the given ranges and replots, so that their tick labels determine the plot's size when
    // the scaling starts. The second replot lays the chart out for the new ranges before they are
    // read.
    const auto scaledFrom = [&](double xMin, double xMax, double yMin, double yMax) {
        Chart->xAxis->setRange(xMin, xMax);
        Chart->yAxis->setRange(yMin, yMax);
        Chart->replot();
        Controler->AutoScale(1);
        Chart->replot();
        return std::array<double, 4>{Chart->xAxis->range().lower, Chart->xAxis->range().upper,
                                     Chart->yAxis->range().lower, Chart->yAxis->range().upper};
    };
    const std::array<double, 4> first = scaledFrom(0, 1, 0, 1);
    for (const auto& [xMin, xMax, yMin, yMax] : std::vector<std::array<double, 4>>{
             {-123456789, 123456789, -0.000123456, 0.000123457}, {0, 1, 0, 1}, {-5, 5, -1e9, 1e9}}) {
        SCOPED_TRACE(yMax);
        // Compared exactly, without a tolerance: even a rounding difference would mean that the
        // earlier ranges had leaked into the result.
        EXPECT_EQ(scaledFrom(xMin, xMax, yMin, yMax), first);
    }
    // The ranges shown are at equal scale on the plot they are drawn in, and applying it again keeps them.
    const QRect plot = Chart->axisRect()->rect();
    const double xPerPx = Chart->xAxis->range().size() / plot.width();
    EXPECT_NEAR(xPerPx, Chart->yAxis->range().size() / plot.height(), 1e-9 * xPerPx);
    Controler->ApplyEqualScale(true, false);
    EXPECT_EQ(Chart->xAxis->range(), QCPRange(first[0], first[1]));
    EXPECT_EQ(Chart->yAxis->range(), QCPRange(first[2], first[3]));
}

TEST_F(ControlerTest, SetupRoundTripAndRepresentation) {
    AddPoints({0, 1}, {0, 1});
    TGraphSetup s;
    Controler->GetSetup(s);
    EXPECT_EQ(s.TraceCount, 1);
    EXPECT_EQ(s.XAxis.AxisEnabled, 1);
    EXPECT_EQ(s.Y2Axis.AxisEnabled, 0);
    bool frequency = false;
    Controler->OnFrequencySelection = [&](bool on) { frequency = on; };
    int index = -1;
    ASSERT_TRUE(StandardRepresentations().FindByName("Bode Impedance", index));
    TGraphRepresentation rep = StandardRepresentations().GetRepresentation(index);
    // Forced on so that the callback has to report true, whatever the standard entry holds.
    rep.FrequencySelection = 1;
    Controler->ApplyRepresentation(rep);
    EXPECT_TRUE(frequency);
    uint8_t px = 0, py1 = 0, py2 = 0;
    Controler->GetAxisProcesses(px, py1, py2);
    EXPECT_EQ(px, rep.XProcess);
    EXPECT_EQ(py1, rep.Y1Process);
}

TEST(Controler3D, SetupHasNoOriginLinesNorGrids) {
    QCustomPlot chart;
    TGraphSetupControler c(&chart, true);
    EXPECT_EQ(c.Current().Look.ShowOrigin, 0);
    EXPECT_EQ(c.Current().XAxis.DrawGrid, 0);
    EXPECT_EQ(c.Current().Y1Axis.DrawGrid, 0);
    EXPECT_EQ(c.Current().Y2Axis.DrawGrid, 0);
    for (const auto& t : c.Current().Traces)
        EXPECT_EQ(t.Line.PointsStyle, 0);
    // In 3D there is no origin line object at all, so code asking for it must be ready for null.
    EXPECT_EQ(c.XOriginLine(), nullptr);
}

// ---- zoom --------------------------------------------------------------------------------------

TEST_F(ControlerTest, ZoomAtPointAndZoomBack) {
    AddPoints({0, 100}, {0, 100});
    TGraphZoom zoom(Controler.get());
    Controler->OnFullAutoScale = [&] { zoom.Clear(); };
    int notified = 0;
    zoom.NotifyGraphHook = [&] { ++notified; };
    auto reset = [&] {
        Chart->xAxis->setRange(0, 100);
        Chart->yAxis->setRange(0, 100);
        Chart->replot();
    };
    reset();
    const QRect plot = Chart->axisRect()->rect();
    // Zooming in keeps 90 % of the span. Centred on a point 2 pixels from the left edge, the range
    // would begin far below 0; it is held at the old bound instead, giving 0 .. 90.
    zoom.ZoomAtPoint(QPoint(plot.left() + 2, plot.center().y()), true);
    EXPECT_NEAR(Chart->xAxis->range().lower, 0, 1e-9);
    EXPECT_NEAR(Chart->xAxis->range().upper, 90, 1e-9);
    reset();
    // Rounding to a whole pixel explains the tolerance below: on a chart 600 pixels wide one pixel
    // covers at least 100 / 600, about 0.17 units.
    const int centre = static_cast<int>(std::lround(Chart->xAxis->coordToPixel(50)));
    zoom.ZoomAtPoint(QPoint(centre, plot.center().y()), true);
    // The centre pixel stands for 50 give or take half a pixel.
    EXPECT_NEAR(Chart->xAxis->range().lower, 5, 0.15);
    EXPECT_NEAR(Chart->xAxis->range().upper - Chart->xAxis->range().lower, 90, 1e-9);
    reset();
    // Zooming out widens the span to 110 % evenly on both sides, even though the point is in a
    // corner.
    zoom.ZoomAtPoint(QPoint(plot.left() + 2, plot.top() + 2), false);
    EXPECT_NEAR(Chart->xAxis->range().lower, -5, 1e-9);
    EXPECT_NEAR(Chart->xAxis->range().upper, 105, 1e-9);
    EXPECT_EQ(notified, 3);
    // Preset to true so that the false values below must come from the call.
    bool x = true, y1 = true, y2 = true;
    Controler->TakeAutoScaleFlags(x, y1, y2);
    EXPECT_FALSE(x || y1 || y2); // a user zoom ends automatic scaling

    // Drops the steps of the three zooms above, so that only the two percentage zooms remain to be
    // undone.
    zoom.Clear();
    reset();
    // 110 moves the lower bound inwards by a tenth of the span, from 0 to 10.
    zoom.ZoomByPercent(110);
    const QCPRange afterFirst = Chart->xAxis->range();
    EXPECT_NEAR(afterFirst.lower, 10, 1e-9);
    zoom.ZoomByPercent(110);
    zoom.ZoomBack();
    EXPECT_DOUBLE_EQ(Chart->xAxis->range().lower, afterFirst.lower);
    EXPECT_DOUBLE_EQ(Chart->xAxis->range().upper, afterFirst.upper);
    EXPECT_TRUE(zoom.CanZoomBack());
    // Undoing the last step does not bring back the 0 .. 100 set by hand: the chart is scaled to
    // its data with the 2 % margins, -2 .. 102.
    zoom.ZoomBack();
    EXPECT_FALSE(zoom.CanZoomBack());
    EXPECT_NEAR(Chart->xAxis->range().lower, -2, 1e-9); // rescaled from the data
    EXPECT_NEAR(Chart->xAxis->range().upper, 102, 1e-9);
}

TEST_F(ControlerTest, RubberBandAndXBand) {
    TGraphSelection sel(Controler.get());
    EXPECT_FALSE(sel.IsRectangleActive());
    sel.StartRectangle(100, 80);
    EXPECT_TRUE(sel.IsRectangleActive());
    sel.ResizeRectangle(50, 40); // dragged to the left and upwards
    // The rectangle is not normalised: the starting corner stays left and top, so right and bottom
    // are smaller after this drag. Code that needs ordered corners must sort them itself.
    const QRect r = sel.GetRectangle();
    EXPECT_EQ(r.left(), 99);
    EXPECT_EQ(r.top(), 79);
    EXPECT_LT(r.right(), r.left());
    EXPECT_LT(r.bottom(), r.top());
    sel.HideRectangle();
    EXPECT_FALSE(sel.IsRectangleActive());
    // Given in reverse order on purpose; unlike the rectangle, the band returns its bounds sorted.
    sel.ShowBand(5, 2);
    EXPECT_TRUE(sel.IsBandActive());
    double lo = 0, hi = 0;
    sel.GetBandRange(lo, hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 5);
    // The band lies behind the traces, the rectangle above everything.
    EXPECT_EQ(sel.BandItem()->layer()->name(), "grid");
    EXPECT_EQ(sel.RectangleItem()->layer()->name(), "overlay");
    // QCustomPlot draws layers in index order, so a lower index than "main" puts the band behind
    // the traces.
    EXPECT_LT(sel.BandItem()->layer()->index(), Chart->layer("main")->index());
}

// ---- helpers -------------------------------------------------------------------------------------

TEST(ChartHelpers, PenStylesAndCombos) {
    QPen pen;
    SetPenStyleCodeOnPen(5, pen);
    EXPECT_EQ(PenStyleCodeOfPen(pen), 5);
    // Codes run from 0 to 5, and 9 falls back to solid, code 0. The pen is reused so that anything
    // left over from code 5 would show.
    SetPenStyleCodeOnPen(9, pen);
    EXPECT_EQ(pen.style(), Qt::SolidLine);
    EXPECT_EQ(PenStyleCodeOfPen(pen), 0);
    for (int code = 0; code <= 4; ++code) {
        SetPenStyleCodeOnPen(code, pen);
        EXPECT_EQ(PenStyleCodeOfPen(pen), code);
    }
    QComboBox box;
    FillPenStyleComboBox(&box);
    EXPECT_EQ(box.count(), 6);
    SelectPenStyleInComboBox(&box, 3);
    EXPECT_EQ(box.currentText(), "Dash Dot");
    EXPECT_EQ(PenStyleCodeFromComboBox(&box), 3);
    QComboBox other;
    other.addItems({"a", "b"});
    // Entry 1 is selected first so that the fall back to entry 0 is a visible change.
    other.setCurrentIndex(1);
    SelectPenStyleInComboBox(&other, 2);
    EXPECT_EQ(other.currentIndex(), 0);
    EXPECT_EQ(PenStyleCodeFromComboBox(&other), 0);

    // 1.33335 is about 0.00002 away from 4/3 and still matches; reading the box gives the exact
    // ratio, not the value passed in. A ratio of 2 matches no entry and selects "auto".
    FillScreenRatioComboBox(&box, 1.33335);
    EXPECT_EQ(box.currentText(), "4/3");
    EXPECT_DOUBLE_EQ(ScreenRatioFromComboBox(&box), 4.0 / 3.0);
    FillScreenRatioComboBox(&box, 2.0);
    EXPECT_EQ(box.currentText(), "auto");
    // Red is the lowest byte: 0x00332211 splits into red 0x11, green 0x22 and blue 0x33, and the
    // conversion back must give the same number.
    EXPECT_EQ(ColorFromStored(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(StoredFromColor(QColor(0x11, 0x22, 0x33)), 0x00332211u);
}
