// What a user does with a chart of a data file recorded by a run on the simulated instrument, in the
// main window's graph window: the mouse modes, Zoom Back, marking with a rubber band, hiding and
// showing points, stepping through the cycles of a CV with "Show :" and Save Data File As.
#include "AppFixture.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "MainWindowDriver.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/LuFormat.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/GraphZoom.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/Files.h"

namespace lu::app::test {
namespace {

using lu::test::PumpUntil;
using lu::test::TOneSaveAnswer;

constexpr int32_t kCvTechnique = 103;

class ChartInteractionApp : public AppTest {
protected:
    void TearDown() override {
        graphs::GraphModelServices().SaveDataFileChooser.Unbind();
        AppTest::TearDown();
    }
    // A CV of three cycles recorded on channel 1; its file.
    std::string RecordCv() { return AppTest::RecordCv(kCvTechnique, 2, "cv.kxr"); }
    QPoint PixelOf(graphs::TTeeGraph* g, double x, double y) {
        QCustomPlot* c = g->DataChart2D();
        return {int(std::lround(c->xAxis->coordToPixel(x))), int(std::lround(c->yAxis->coordToPixel(y)))};
    }
};

TEST_F(ChartInteractionApp, ARecordedCvIsZoomedMarkedHiddenSteppedAndSavedAs) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    const std::string recorded = RecordCv();
    ASSERT_FALSE(recorded.empty());

    // Opened as a user does: the file selection takes its standard representation.
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        legend.show();
        UserClick(legend.bOK);
        return static_cast<int>(QDialog::Accepted);
    };
    manager.ShowDataFile("", recorded);
    graphs::TTeeGraphWin* window = manager.FindFileWin(recorded);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = window->GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_GT(g->TraceCount(), 0);
    graphs::TChartTrace* t = g->Traces()->SelectedTrace();
    ASSERT_NE(t, nullptr);
    graphs::TTrace& m = t->ModelTrace();
    // "Show :" is ready for the cycles at once, as its graph style opened the file.
    EXPECT_TRUE(window->chkCycleLoopSelection->isEnabled()) << "the CV file has cycles";
    const int n = m.Main.Count();
    ASSERT_GT(n, 100);
    g->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
    QCustomPlot* chart = g->DataChart2D();
    chart->replot();

    // Zoom +: a click zooms in; Zoom Back walks back to where it was.
    UserClick(window->btnZoomIn);
    EXPECT_TRUE(window->btnZoomIn->isChecked());
    const QCPRange before = chart->xAxis->range();
    const QPoint centre = chart->axisRect()->rect().center();
    QTest::mouseClick(chart, Qt::LeftButton, {}, centre);
    EXPECT_LT(chart->xAxis->range().size(), before.size());
    EXPECT_TRUE(window->btnZoomBack->isEnabled());
    QTest::mouseClick(chart, Qt::LeftButton, {}, centre);
    UserClick(window->btnZoomBack);
    UserClick(window->btnZoomBack);
    EXPECT_FALSE(window->btnZoomBack->isEnabled());
    // The wheel over the graph zooms; Zoom - zooms out.
    const double wide = chart->xAxis->range().size();
    QWheelEvent wheel(QPointF(centre), chart->mapToGlobal(QPointF(centre)), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    EXPECT_NEAR(chart->xAxis->range().size(), wide * 0.96, wide * 1e-9);
    UserClick(window->btnZoomOut);
    QTest::mouseClick(chart, Qt::LeftButton, {}, centre);
    EXPECT_NEAR(chart->xAxis->range().size(), wide * 0.96 * 1.1, wide * 1e-9);
    g->Controler()->AutoScale(1);
    chart->replot();

    // Selection: a rubber band over the whole plot marks every visible point.
    UserClick(window->btnSelection);
    const QRect plot = chart->axisRect()->rect();
    QTest::mousePress(chart, Qt::LeftButton, {}, plot.topLeft() + QPoint(1, 1));
    QTest::mouseMove(chart, plot.center());
    QTest::mouseRelease(chart, Qt::LeftButton, {}, plot.bottomRight() - QPoint(1, 1));
    ASSERT_TRUE(m.HasSelection());
    EXPECT_GT(m.MarkedPoints.size(), size_t(n / 2));
    // Hide Selected Points, then Show All Points.
    const lu::graphs::TValues y = t->YValues();
    m.SelectPointRanges(5, 15, -1, -1, false);
    g->PopupMnu2D()->findChild<QAction*>("mnuHideSelectedPts")->trigger();
    EXPECT_TRUE(std::isnan(t->YValues()[10]));
    EXPECT_TRUE(g->IsFunctionEnabled(3));
    g->PopupMnu2D()->findChild<QAction*>("mnuShowAllPts")->trigger();
    EXPECT_EQ(t->YValues().size(), y.size());
    EXPECT_FALSE(std::isnan(t->YValues()[10]));

    // The marked points and the four analysis cursors, as the user sees them.
    ASSERT_TRUE(m.SelectPointRanges(n / 10, n / 4, n / 2, n / 2 + n / 8, true));
    EXPECT_TRUE(g->CursorsActive());
    main.resize(1600, 1000);
    lu::test::Pump(100);
    chart->replot();
    g->grab().save(QString::fromStdString(ShotPath("app-chart-marked-points-and-cursors.png")));
    g->ClearCursorsAndTools();

    // "Show :" steps through the cycles of the CV.
    ASSERT_TRUE(window->chkCycleLoopSelection->isEnabled()) << "the CV file has cycles";
    EXPECT_EQ(window->cmboCycleLoopSelection->itemText(0), "cycle");
    UserClick(window->chkCycleLoopSelection);
    EXPECT_EQ(t->GetInfo().HLightSel, 2);
    const int32_t first = t->GetInfo().HLightNum;
    const int shownFirst = t->PointCount();
    UserClick(window->sbMore);
    EXPECT_EQ(t->GetInfo().HLightNum, first + 1);
    EXPECT_EQ(window->neCycleLoopSelection->value(), first + 1);
    UserClick(window->sbLess);
    EXPECT_EQ(t->GetInfo().HLightNum, first);
    EXPECT_EQ(t->PointCount(), shownFirst);
    // An arrow key in the number box shows that cycle at once, without Enter.
    QTest::keyClick(window->neCycleLoopSelection, Qt::Key_Up);
    EXPECT_EQ(window->neCycleLoopSelection->value(), first + 1);
    EXPECT_EQ(t->GetInfo().HLightNum, first + 1);
    QTest::keyClick(window->neCycleLoopSelection, Qt::Key_Down);
    EXPECT_EQ(t->GetInfo().HLightNum, first);
    UserClick(window->chkCycleLoopSelection);
    EXPECT_EQ(t->GetInfo().HLightSel, 0);

    // Save Data File As: a byte-identical copy that the graph then names.
    const std::string copy = Tmp.Root() + "data/cv-copy.kxr";
    graphs::GraphModelServices().SaveDataFileChooser.Bind(
        [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return copy; });
    g->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(copy), bytes(recorded));
    EXPECT_EQ(t->FileRecord().FileName, copy);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A file of time, Ewe and <I> drawn with <I> on the right axis, in the main window's graph: the labels
// of the right axis, the origin lines through zooms, a circle and a band; then the graph window kept
// per experiment while the user goes from one experiment to another in the browser.
TEST_F(ChartInteractionApp, AxisLabelsOriginLinesDrawingsAndTheGraphOfEachExperiment) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    experiments::TBrowser& browser = *main.Browser();
    // The first experiment with a CV: its technique shows beside the graph.
    ASSERT_TRUE(AddTechniqueFromTree(kCvTechnique));
    browser.ForceSelection(5);
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/cell.kxr";
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * std::sin(i / 9.0);
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6, 11);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 2) << ::testing::PrintToString(Boxes.Texts());
    QCustomPlot* chart = g->DataChart2D();
    main.resize(1400, 900);
    lu::test::Pump(100);
    chart->replot();

    // Every label of the right axis starts with a blank; the left axis's do not.
    ASSERT_TRUE(chart->yAxis2->visible());
    ASSERT_FALSE(chart->yAxis2->tickVectorLabels().isEmpty());
    for (const QString& label : chart->yAxis2->tickVectorLabels())
        EXPECT_TRUE(label.startsWith(' ')) << label.toStdString();
    for (const QString& label : chart->yAxis->tickVectorLabels())
        EXPECT_FALSE(label.startsWith(' ')) << label.toStdString();

    // The origin lines, asked for by the look, follow the zooms; the look keeps asking for them.
    graphs::TGraphSetupControler* ctl = g->Controler();
    graphs::TChartLook look = ctl->Current().Look;
    look.ShowOrigin = 1;
    look.OriginColor = 0x0000FF; // red
    look.OriginSize = 2;
    ASSERT_TRUE(ctl->ApplyChartLook(look));
    chart->xAxis->setRange(-10, 60);
    chart->replot();
    EXPECT_TRUE(ctl->XOriginLine()->visible());
    EXPECT_TRUE(ctl->YOriginLine()->visible());
    UserClick(window->btnZoomIn);
    const QRect plot = chart->axisRect()->rect();
    // Zooms in near the bottom right corner (away from the legend), where neither origin lies.
    const QPoint corner(plot.left() + plot.width() * 9 / 10, plot.top() + plot.height() * 19 / 20);
    for (int i = 0; i < 12; ++i)
        QTest::mouseClick(chart, Qt::LeftButton, {}, corner);
    chart->replot(); // the lines follow at each paint
    EXPECT_GT(chart->xAxis->range().lower, 0);
    EXPECT_FALSE(ctl->XOriginLine()->visible());
    EXPECT_FALSE(ctl->YOriginLine()->visible());
    graphs::TChartLook kept;
    ctl->GetChartLook(kept);
    EXPECT_EQ(kept.ShowOrigin, 1);
    while (window->btnZoomBack->isEnabled())
        UserClick(window->btnZoomBack);
    chart->replot();
    EXPECT_TRUE(ctl->XOriginLine()->visible());
    EXPECT_TRUE(ctl->YOriginLine()->visible());

    // A circle with its arc and chord and a band under the Ewe trace, as the user sees them.
    graphs::TChartTrace* ewe = g->Traces()->At(0);
    ASSERT_FALSE(ewe->OnY2());
    chart->xAxis->setRange(-10, 60);
    chart->yAxis->setRange(-0.3, 0.5);
    g->SetCircleShape(true, graphs::test::UpperHalfCircle(ewe, 30, 0.1, 15));
    g->ShowSurface(ewe);
    chart->replot();
    EXPECT_TRUE(g->LastCirclePlan().Circle);
    EXPECT_TRUE(g->LastCirclePlan().Arc);
    EXPECT_TRUE(g->LastCirclePlan().Line);
    EXPECT_TRUE(g->BandShaded());
    g->grab().save(QString::fromStdString(ShotPath("app-chart-origin-lines-circle-and-band.png")));
    g->ClearCursorsAndTools();

    // The status bar shows the values under the mouse with a dot, whatever the user's decimal separator.
    const char separator = foundation::DecimalSeparator();
    foundation::SetDecimalSeparator(',');
    const QPoint at(static_cast<int>(chart->xAxis->coordToPixel(25.37)),
                    static_cast<int>(chart->yAxis->coordToPixel(0.137)));
    // Straight to the chart: offscreen, another window may lie over that point of the screen.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(chart->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    foundation::SetDecimalSeparator(separator);
    const QString shown = Find<QLabel>(&main, "StatusPanel1")->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("X = 25."))) << shown.toStdString();
    // The device node clicked, no graph shown: the values of no graph leave the status bar.
    UserClickTreeItem(browser.Tree(), browser.CurSelection().DeviceNode);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !g->isVisible(); }, 5000));
    for (const char* panel : {"StatusPanel1", "StatusPanel2", "StatusPanel3"})
        EXPECT_EQ(Find<QLabel>(&main, panel)->text().toStdString(), "") << panel << " with no graph shown";

    // The graph of each experiment: a second experiment shows its own (empty) graph; back on the
    // first, its file is shown again.
    ASSERT_TRUE(browser.AddExperiment());
    browser.ForceSelection(4);
    EXPECT_EQ(window->GraphCount(), 1);
    EXPECT_FALSE(window->ShowsFile(file));
    browser.SetCurExperiment(0);
    browser.ForceSelection(5);
    EXPECT_TRUE(window->ShowsFile(file));
    ASSERT_NE(window->GetGraph(1), nullptr);
    EXPECT_EQ(window->GetGraph(1)->TraceCount(), 2);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A window of two graphs of another file, the upper one on other axes, the lower one on the CV's axes zoomed
// in; File > "Load Data File..." of the CV brings its one graph: "Back" returns to the view of the CV's axes
// before the load, not to the upper graph's view (on which the CV's traces lie nowhere).
TEST_F(ChartInteractionApp, BackAfterALoadIntoTwoGraphsReturnsToTheViewOfTheSameAxes) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    const std::string cv = RecordCv();
    ASSERT_FALSE(cv.empty());
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return window->GetGraph(1)->TraceCount() > 0; }, 10000));
    const graphs::TTraceParams axes = window->GetGraph(1)->Traces()->At(0)->GetInfo();
    // The CV as the run left it, with its style of one graph, and another file of the same points.
    const std::string loaded = Tmp.Root() + "data/loaded.kxr", other = Tmp.Root() + "data/other.kxr";
    ASSERT_TRUE(window->SaveGraphStyles());
    std::string why;
    ASSERT_TRUE(platform::CopyFileAtomically(cv, loaded, &why)) << why;
    ASSERT_TRUE(platform::CopyFileAtomically(graphs::GraphStyleFileName(cv),
                                             graphs::GraphStyleFileName(loaded), &why))
        << why;
    ASSERT_TRUE(platform::CopyFileAtomically(cv, other, &why)) << why;

    graphs::TTeeGraph* upper = window->GetGraph(1);
    upper->ClearTraces(true);
    window->SetGraphCount(2);
    graphs::TTeeGraph* lower = window->GetGraph(2);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(upper, other, axes.YVar, axes.XVar), nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(lower, other, axes.XVar, axes.YVar), nullptr);
    lower->Controler()->AutoScale(graphs::TGraphSetupControler::kAutoScaleAll);
    lower->Zoom()->ZoomByPercent(50);
    const auto viewOf = [](graphs::TTeeGraph* g) {
        QCustomPlot* c = g->DataChart2D();
        return std::array<QCPRange, 2>{c->xAxis->range(), c->yAxis->range()};
    };
    const auto before = viewOf(lower);
    Pump(50);

    LoadDataFileFromMenu(loaded);
    Pump(50);
    ASSERT_EQ(window->GraphCount(), 1);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_EQ(g->TraceCount(), 1);
    ASSERT_TRUE(window->btnZoomBack->isEnabled()) << "\"Back\" after the load";
    UserClick(window->btnZoomBack);
    EXPECT_EQ(viewOf(g)[0], before[0]);
    EXPECT_EQ(viewOf(g)[1], before[1]) << "\"Back\" shows the view of these axes before the load";
}

} // namespace
} // namespace lu::app::test
