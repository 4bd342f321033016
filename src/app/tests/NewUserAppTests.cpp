// What a new user meets in the graph pane of the main window at 1280 x 800: a toolbar of two rows
// with every control in view, an empty chart without a legend box or origin lines, bottom labels
// that leave room for each other on a narrow chart, and a Nyquist chart at equal scale that shows
// every point.
#include "AppFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <qcustomplot.h>

#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartAxisTicker.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

constexpr int kNuTime = 4;
constexpr int kNuEwe = 6;
constexpr int kNuReZ = 37;
constexpr int kNuMinusImZ = 38;
constexpr int32_t kNuCv = 103;

class NewUserApp : public AppTest {
protected:
    // The main window at 1280 x 800 with a data file of these variables drawn in the first graph of
    // its graph pane; the window of that graph.
    graphs::TTeeGraphWin* ShowFile(const char* name, int x, int y,
                                   const std::function<double(int, int)>& value, int points) {
        Start();
        experiments::TfMainForm& main = ShowMainWindow();
        // A CV in the experiment, its form shown beside the graph pane.
        if (!AddTechniqueFromTree(kNuCv)) return nullptr;
        main.Browser()->ForceSelection(5);
        Pump(50);
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile(std::string("data/") + name, graphs::test::DataFileBytes({x, y}, points, 6, value));
        graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
        if (!window) return nullptr;
        graphs::TTeeGraph* g = window->GetGraph(1) ? window->GetGraph(1) : window->AddGraph();
        if (!g || !graphs::test::ShowFileTrace(g, Tmp.Root() + "data/" + name, x, y)) return nullptr;
        g->Controler()->AutoScale(1);
        Pump(100);
        return window;
    }
};

// The right end of a control, in the coordinates of the window.
int RightEdgeIn(const QWidget* w, const QWidget* window) {
    return w->mapTo(window, QPoint(w->width(), 0)).x();
}

TEST_F(NewUserApp, GraphToolbarHasTwoRowsWithEveryControlInView) {
    graphs::TTeeGraphWin* window = ShowFile(
        "ramp.kxr", kNuTime, kNuEwe, [](int v, int i) { return v == 4 ? i : 0.01 * i; }, 40);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    QToolBar* first = window->ToolBarGraph;
    QToolBar* second = window->ToolBarGraphRow2;
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->geometry().top(), first->geometry().top());
    const QWidget* firstRow[] = {window->btnScroll,   window->btnCursorSnap, window->btnSelection,
                                 window->btnZoomIn,   window->btnZoomOut,    window->btnZoomBack,
                                 window->btnAutoScale};
    for (const QWidget* w : firstRow) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(first->isAncestorOf(w)) << w->objectName().toStdString();
        EXPECT_LE(RightEdgeIn(w, window), window->width()) << w->objectName().toStdString();
    }
    const QWidget* secondRow[] = {window->cmboRepresentation,
                                  window->chkCycleLoopSelection,
                                  window->cmboCycleLoopSelection,
                                  window->neCycleLoopSelection,
                                  window->sbLess,
                                  window->sbMore};
    for (const QWidget* w : secondRow) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(second->isAncestorOf(w)) << w->objectName().toStdString();
        EXPECT_LE(RightEdgeIn(w, window), window->width()) << w->objectName().toStdString();
    }
    EXPECT_EQ(window->chkCycleLoopSelection->text(), "Show :");
    // Nothing overflows behind the toolbar's extension arrow.
    for (QToolBar* bar : {first, second})
        for (auto* ext : bar->findChildren<QToolButton*>("qt_toolbar_ext_button"))
            EXPECT_FALSE(ext->isVisible()) << bar->objectName().toStdString();
    window->grab().save(QString::fromStdString(ShotPath("app-graph-toolbar-two-rows.png")));
}

// An empty chart shows neither the legend box nor the origin lines its look asks for; both come with
// the first trace.
TEST_F(NewUserApp, EmptyChartDrawsNoLegendOrOriginUntilATraceIsThere) {
    graphs::TTeeGraphWin* window = ShowFile(
        "ramp.kxr", kNuTime, kNuEwe, [](int v, int i) { return v == 4 ? i - 20 : 0.01 * i - 0.2; }, 40);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->AddGraph();
    ASSERT_NE(g, nullptr);
    graphs::TGraphSetupControler* ctl = g->Controler();
    graphs::TChartLook look = ctl->Current().Look;
    look.ShowOrigin = 1;
    look.LegendVisible = 1;
    ASSERT_TRUE(ctl->ApplyChartLook(look));
    QCustomPlot* chart = g->DataChart2D();
    chart->xAxis->setRange(-1, 1);
    chart->yAxis->setRange(-1, 1);
    chart->replot();
    EXPECT_EQ(g->TraceCount(), 0);
    EXPECT_FALSE(chart->legend->visible());
    EXPECT_FALSE(ctl->XOriginLine()->visible());
    EXPECT_FALSE(ctl->YOriginLine()->visible());
    graphs::TChartLook kept;
    ctl->GetChartLook(kept);
    EXPECT_EQ(kept.LegendVisible, 1); // the look still asks for them
    EXPECT_EQ(kept.ShowOrigin, 1);

    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/ramp.kxr", kNuTime, kNuEwe), nullptr);
    chart->xAxis->setRange(-30, 30);
    chart->yAxis->setRange(-1, 1);
    chart->replot();
    EXPECT_TRUE(chart->legend->visible());
    EXPECT_TRUE(ctl->XOriginLine()->visible());
    EXPECT_TRUE(ctl->YOriginLine()->visible());
}

// Squeezed from a wide chart to a narrow one, the bottom axis labels follow the new width: the
// increment is worked out for the width the chart has, and the labels do not run together.
TEST_F(NewUserApp, BottomLabelsLeaveRoomForThemselvesAfterTheChartNarrows) {
    graphs::TTeeGraphWin* window = ShowFile(
        "long.kxr", kNuTime, kNuEwe, [](int v, int i) { return v == 4 ? 25.0 * i : 0.01 * i; }, 101);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    QCustomPlot* chart = g->DataChart2D();
    auto ticker = chart->xAxis->ticker().dynamicCast<graphs::TChartAxisTicker>();
    ASSERT_TRUE(ticker);
    for (const int width : {900, 300, 228}) {
        chart->setFixedWidth(width);
        Pump(200);
        const int length = chart->axisRect()->width();
        EXPECT_EQ(ticker->LastLengthPx(), length) << width;
        const QFontMetrics fm(chart->xAxis->tickLabelFont());
        const QVector<double> ticks = chart->xAxis->tickVector();
        const QVector<QString> labels = chart->xAxis->tickVectorLabels();
        ASSERT_GE(ticks.size(), 2) << width;
        // Neighbouring labels, centred on their ticks, leave a gap between them.
        for (int i = 1; i < ticks.size(); ++i) {
            const double gap =
                chart->xAxis->coordToPixel(ticks[i]) - chart->xAxis->coordToPixel(ticks[i - 1]);
            const double half = (fm.horizontalAdvance(labels[i]) + fm.horizontalAdvance(labels[i - 1])) / 2.0;
            EXPECT_GT(gap, half) << width << " " << labels[i - 1].toStdString() << " "
                                 << labels[i].toStdString();
        }
    }
    window->grab().save(QString::fromStdString(ShotPath("app-graph-narrow-labels.png")));
}

// A recorded impedance spectrum drawn as -Im(Z) against Re(Z): every point inside the axes and one
// ohm as long on both axes, at the size the pane gives and after the pane narrows and widens.
TEST_F(NewUserApp, NyquistChartShowsEveryPointAtEqualScale) {
    // A semicircle from 100 to 350 ohm.
    const auto spectrum = [](int v, int i) {
        const double a = 3.14159265358979 * i / 60.0;
        return v == kNuReZ ? 225.0 - 125.0 * std::cos(a) : 125.0 * std::sin(a);
    };
    graphs::TTeeGraphWin* window = ShowFile("peis.kxr", kNuReZ, kNuMinusImZ, spectrum, 61);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->ApplyRepresentationByName("Nyquist Impedance"));
    graphs::TGraphSetupControler* ctl = g->Controler();
    ASSERT_TRUE(ctl->Current().Style.XY1prop);
    ctl->SetScreenFactorOverride(1.0);
    ctl->AutoScale(1);
    QCustomPlot* chart = g->DataChart2D();
    for (const int width : {228, 700, 0}) {
        if (width > 0)
            g->setFixedWidth(width);
        else { // back to the width of the pane
            g->setMinimumWidth(0);
            g->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        Pump(200);
        chart->replot();
        const QCPRange x = chart->xAxis->range();
        const QCPRange y = chart->yAxis->range();
        EXPECT_LE(x.lower, 100.0) << width;
        EXPECT_GE(x.upper, 350.0) << width;
        EXPECT_LE(y.lower, 0.0) << width;
        EXPECT_GE(y.upper, 125.0) << width;
        EXPECT_LT(x.size(), 4 * 250.0) << width; // not widened far beyond the data
        const double ohmsPerPixelX = x.size() / chart->axisRect()->width();
        const double ohmsPerPixelY = y.size() / chart->axisRect()->height();
        EXPECT_NEAR(ohmsPerPixelX / ohmsPerPixelY, 1.0, 0.02) << width;
    }
    window->grab().save(QString::fromStdString(ShotPath("app-nyquist-equal-scale.png")));
}

// The technique of that id, alone in the current experiment, shown as the user clicks it in the
// experiment tree; false when the technique tree does not offer it.
bool ShowOnlyTechnique(experiments::TBrowser& browser, int32_t techID) {
    browser.ForceSelection(4);
    QTreeWidgetItem* node = browser.TechSelPane()->FindTechnique(techID);
    if (!node || !experiments::TfTechniqueSelection::IsNodeEnabled(node)) return false;
    if (!browser.RemoveTechniques()) return false;
    browser.ForceSelection(4);
    browser.TechSelPane()->Tree()->clearSelection();
    node->setSelected(true);
    browser.TechSelPane()->AddFromTechID();
    experiments::TBrowserSelection selection;
    std::string reason;
    if (!browser.GetCurSelection(selection, reason) || !selection.TechsNode ||
        selection.TechsNode->childCount() == 0)
        return false;
    browser.Tree()->setCurrentItem(selection.TechsNode->child(selection.TechsNode->childCount() - 1));
    Pump(20);
    return browser.RightFrame()->TechFrame()->Form() != nullptr;
}

// The graph pane keeps a usable width when a run starts from the form, when "<>" gives the graph the
// whole width during the run, and when the end of the run puts the form back.
TEST_F(NewUserApp, GraphPaneKeepsItsWidthThroughRunStartExpandAndRunEnd) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(5.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = *form.Browser();
    ASSERT_TRUE(ShowOnlyTechnique(browser, 100)); // OCV, 10 s of the instrument's time
    Pump(50);
    experiments::TGraphFrame* graph = browser.RightFrame()->GraphFrame();
    // Usable: the two toolbar rows fit and the axes read (the panel aims at kMinGraphWidth, and the
    // splitter may round a few pixels off it).
    constexpr int kUsable = 400;
    static_assert(kUsable <= experiments::TRightDoubleFrame::kMinGraphWidth);
    const auto usable = [&] { return graph->width() >= kUsable; };
    EXPECT_TRUE(usable()) << graph->width();
    const int before = graph->width();
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/pane.kxr");
        Find<QPushButton>(&form, "sbtnRun")->click();
    }
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    Pump(100);
    EXPECT_TRUE(usable()) << "run start: " << graph->width();
    auto* expand = Find<QPushButton>(&form, "sbtnExpand");
    expand->click();
    Pump(50);
    EXPECT_TRUE(usable()) << "<>: " << graph->width();
    EXPECT_GE(graph->width(), before) << "<> widens the graph";
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000)) << "the end of the run is shown";
    Pump(300);
    EXPECT_TRUE(usable()) << "run end: " << graph->width();
    form.grab().save(QString::fromStdString(ShotPath("app-graph-pane-after-run.png")));
    expand->click();
    Pump(50);
    EXPECT_TRUE(usable()) << "<> again: " << graph->width();
}

} // namespace
} // namespace lu::app::test
