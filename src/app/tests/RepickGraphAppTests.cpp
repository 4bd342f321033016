// The graph window's representation and cycle boxes, and the representations of its Plot menu: the item
// already shown picked again (clicked in the open list, or Enter on it, or the ticked menu item) keeps
// the view the user zoomed to, the cycle shown, and the line an analysis drew with its cursors.
#include "AppFixture.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <functional>
#include <string>

#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "analysis/ui/TeeAnalysis.h"
#include "graphs/model/Services.h"
#include "graphs/model/ui/PtsSelection.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

// What the user sees of a graph: the ranges of its axes and, per trace, its points and the cycle shown.
std::string GraphRepickView(graphs::TTeeGraph& g) {
    QCustomPlot* chart = g.DataChart2D();
    std::string view;
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis, chart->yAxis2})
        view += QString("%1..%2 ")
                    .arg(axis->range().lower, 0, 'g', 9)
                    .arg(axis->range().upper, 0, 'g', 9)
                    .toStdString();
    view += "| " + std::to_string(chart->itemCount()) + " drawings ";
    for (int i = 0; i < g.TraceCount(); ++i) {
        graphs::TChartTrace* t = g.Traces()->At(i);
        view += "| " + std::to_string(t->PointCount()) + " points, shown " +
                std::to_string(t->GetInfo().HLightSel) + ":" + std::to_string(t->GetInfo().HLightNum);
    }
    return view;
}

// Three steps of the wheel over the middle of the plot, as a user zooms in.
void WheelZoomIn(QCustomPlot* chart) {
    const QPoint centre = chart->axisRect()->rect().center();
    for (int step = 0; step < 3; ++step) {
        QWheelEvent wheel(QPointF(centre), chart->mapToGlobal(QPointF(centre)), {}, {0, 120}, Qt::NoButton,
                          {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
    }
    QApplication::processEvents();
}

// The list opened with a click and Enter pressed on the item it highlights (the shown one).
void EnterOnShownItem(QComboBox* box) {
    UserShowTabs(box);
    ASSERT_TRUE(box->isVisible() && box->isEnabled()) << box->objectName().toStdString();
    box->setFocus();
    QTest::mouseClick(box, Qt::LeftButton);
    if (!box->view()->isVisible()) box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    ASSERT_EQ(box->view()->currentIndex().row(), box->currentIndex());
    QTest::keyClick(box->view(), Qt::Key_Return);
    QApplication::processEvents();
    if (box->view()->isVisible()) box->hidePopup();
}

// How the shown item is taken again: clicked in the open list, Enter on it, or its ticked menu item.
struct TRepickWay {
    const char* Name;
    std::function<void(graphs::TTeeGraphWin&, graphs::TTeeGraph&)> Pick;
};

TEST_F(AppTest, TheShownRepresentationOrCyclePickedAgainKeepsTheZoomedViewOfTheGraph) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Time, Ewe, I and three cycles of 20 points.
    Tmp.WriteFile("data/cycles.kxr", graphs::test::DataFileBytes({4, 6, 11, 24}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : var == 24 ? i / 20 : 1e-3 * i;
                  }));
    // The graph shows beside the technique of the current experiment.
    experiments::TBrowser& browser = *Program->MainForm().Browser();
    UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
    ShowFileWithAxes(Tmp.Root() + "data/", "cycles.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_GT(g->TraceCount(), 0);
    g->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
    ASSERT_TRUE(window->isVisible());
    ASSERT_EQ(window->cmboRepresentation->currentText(), "Ewe vs. t");
    // The file selection a pick might open is cancelled (and counted: no pick here opens it).
    int selections = 0;
    graphs::GraphWinManager().ShowLegendModal = [&](graphs::TLegendWin&) {
        ++selections;
        return static_cast<int>(QDialog::Rejected);
    };

    const std::vector<TRepickWay> representation = {
        {"representation clicked in its list",
         [](graphs::TTeeGraphWin& w, graphs::TTeeGraph&) {
             UserPickRow(w.cmboRepresentation, w.cmboRepresentation->currentIndex());
         }},
        {"representation, Enter in its list",
         [](graphs::TTeeGraphWin& w, graphs::TTeeGraph&) { EnterOnShownItem(w.cmboRepresentation); }},
        {"representation ticked in the Plot menu",
         [](graphs::TTeeGraphWin& w, graphs::TTeeGraph& graph) {
             QMenu* menu = graph.PopupMnu2D();
             emit menu->aboutToShow(); // the menu fills its Plot entries as it opens
             QAction* ticked = nullptr;
             for (QAction* a : menu->findChild<QMenu*>("mnuPlot")->actions())
                 if (a->isChecked()) ticked = a;
             ASSERT_NE(ticked, nullptr);
             ASSERT_EQ(ticked->text(), w.cmboRepresentation->currentText());
             ticked->trigger();
         }},
    };
    const std::vector<TRepickWay> cycle = {
        {"cycle kind clicked in its list",
         [](graphs::TTeeGraphWin& w, graphs::TTeeGraph&) {
             UserPickRow(w.cmboCycleLoopSelection, w.cmboCycleLoopSelection->currentIndex());
         }},
        {"cycle kind, Enter in its list",
         [](graphs::TTeeGraphWin& w, graphs::TTeeGraph&) { EnterOnShownItem(w.cmboCycleLoopSelection); }},
    };
    const auto check = [&](const std::vector<TRepickWay>& ways) {
        for (const TRepickWay& way : ways) {
            SCOPED_TRACE(way.Name);
            WheelZoomIn(g->DataChart2D());
            const std::string zoomed = GraphRepickView(*g);
            way.Pick(*window, *g);
            QApplication::processEvents();
            EXPECT_EQ(GraphRepickView(*g), zoomed);
            EXPECT_EQ(selections, 0);
        }
    };
    // The second cycle shown with "Show :" and ">", then its kind picked again.
    ASSERT_TRUE(window->chkCycleLoopSelection->isEnabled()) << "the file has cycles";
    UserClick(window->chkCycleLoopSelection);
    UserClick(window->sbMore);
    ASSERT_EQ(g->Traces()->SelectedTrace()->GetInfo().HLightSel, 2);
    const int32_t shownCycle = g->Traces()->SelectedTrace()->GetInfo().HLightNum;
    // The points of the middle of the plot marked with a rubber band and a line fitted to them by
    // Analysis > "Linear Fit...": the fit line and the analysis cursors show.
    UserClick(window->btnSelection);
    QCustomPlot* chart = g->DataChart2D();
    const QRect plot = chart->axisRect()->rect();
    QTest::mousePress(chart, Qt::LeftButton, {}, plot.topLeft() + QPoint(plot.width() / 4, 1));
    QTest::mouseMove(chart, plot.center());
    QTest::mouseRelease(chart, Qt::LeftButton, {}, plot.bottomRight() - QPoint(plot.width() / 4, 1));
    UserClick(window->btnScroll);
    const TZoneChoiceAnswer zoneChoice;
    g->PopupMnu2D()->findChild<QAction*>("mnuLinearFit")->trigger();
    analysis::TTeeAnalysisFrm* fit = analysis::AnalysisWindow();
    ASSERT_NE(fit, nullptr);
    UserClick(fit->btCalculate);
    ASSERT_TRUE(g->CursorsActive()) << ::testing::PrintToString(Boxes.Texts());
    check(cycle);
    EXPECT_TRUE(g->CursorsActive());
    fit->close();
    EXPECT_EQ(g->Traces()->SelectedTrace()->GetInfo().HLightNum, shownCycle);
    EXPECT_EQ(window->neCycleLoopSelection->value(), shownCycle);
    check(representation);
    // Another representation still applies at once; the shown one picked again keeps it too.
    const int other = window->cmboRepresentation->findText("I vs. t");
    ASSERT_GE(other, 0);
    const std::string before = GraphRepickView(*g);
    UserPickRow(window->cmboRepresentation, other);
    EXPECT_EQ(window->cmboRepresentation->currentText(), "I vs. t");
    EXPECT_NE(GraphRepickView(*g), before);
    // "Show :" still offers the file's cycles.
    EXPECT_TRUE(window->chkCycleLoopSelection->isEnabled());
    check(representation);
    graphs::GraphWinManager().ShowLegendModal = nullptr;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
