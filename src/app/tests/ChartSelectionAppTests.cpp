// Choosing another trace of a chart in the main window's graph pane, as a user does (a legend row, a
// click on its line, the Active Trace menu): the analysis cursors placed on the trace chosen before go,
// and the window's "Show :" controls follow the trace now chosen.
#include "AppFixture.h"
#include "UserActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <qcustomplot.h>

#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

constexpr int kSelTime = 4;
constexpr int kSelEwe = 6;
constexpr int kSelCycle = 24;

// Ten points a second apart; the cycle number steps from 0 to 1 halfway.
double CyclingValue(int var, int i) {
    if (var == kSelCycle) return i < 10 ? 0.0 : 1.0;
    return var == kSelTime ? i : 0.1 * i;
}

class ChartSelectionApp : public AppTest {
protected:
    // The main window's first graph with a.kxr (two cycles, selected) and b.kxr (no cycles) drawn; with a
    // technique beside it, the graph window shows its tool buttons.
    graphs::TTeeGraph* ShowTwoFiles(bool withTechnique = false) {
        Start();
        experiments::TfMainForm& main = ShowMainWindow();
        if (withTechnique) {
            if (!AddTechniqueFromTree(103)) return nullptr;
            main.Browser()->ForceSelection(5);
            Pump(50);
        }
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/a.kxr",
                      graphs::test::DataFileBytes({kSelTime, kSelEwe, kSelCycle}, 20, 6, CyclingValue));
        Tmp.WriteFile("data/b.kxr", graphs::test::DataFileBytes({kSelTime, kSelEwe}, 20, 6, CyclingValue));
        Window = Program->GraphWindows().Window();
        if (!Window) return nullptr;
        graphs::TTeeGraph* g = Window->GetGraph(1) ? Window->GetGraph(1) : Window->AddGraph();
        if (!g) return nullptr;
        A = graphs::test::ShowFileTrace(g, Tmp.Root() + "data/a.kxr", kSelTime, kSelEwe);
        B = graphs::test::ShowFileTrace(g, Tmp.Root() + "data/b.kxr", kSelTime, kSelEwe, false, false);
        if (!A || !B) return nullptr;
        g->Controler()->AutoScale(1);
        Window->UpdateCycleLoopControls();
        Pump(100);
        g->DataChart2D()->replot();
        return g;
    }
    // Cursors #0 and #1 on points 2 and 8 of the trace, as the range selection places them.
    static void PlaceCursors(graphs::TTeeGraph* g, graphs::TChartTrace* t) {
        ASSERT_TRUE(t->ModelTrace().SelectPointRanges(2, 8, -1, -1, true));
        ASSERT_TRUE(g->CursorsActive());
    }
    // The centre of the trace's legend row.
    static QPoint LegendRowOf(graphs::TTeeGraph* g, graphs::TChartTrace* t) {
        QCPLegend* legend = g->DataChart2D()->legend;
        for (int i = 0; i < legend->itemCount(); ++i)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
                item && item->plottable() == t->Plottable())
                return item->rect().center();
        ADD_FAILURE() << "no legend row";
        return {};
    }

    graphs::TTeeGraphWin* Window = nullptr;
    graphs::TChartTrace* A = nullptr;
    graphs::TChartTrace* B = nullptr;
};

} // namespace

TEST_F(ChartSelectionApp, ChoosingAnotherTraceDropsTheCursorsAndFollowsItsCycles) {
    graphs::TTeeGraph* g = ShowTwoFiles();
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(g->Traces()->SelectedTrace(), A);
    ASSERT_TRUE(Window->chkCycleLoopSelection->isEnabled()) << "a.kxr has two cycles";
    QCustomPlot* chart = g->DataChart2D();

    // A legend row.
    PlaceCursors(g, A);
    ASSERT_TRUE(chart->legend->visible());
    QTest::mouseClick(chart, Qt::LeftButton, {}, LegendRowOf(g, B));
    EXPECT_EQ(g->Traces()->SelectedTrace(), B);
    EXPECT_FALSE(g->CursorsActive());
    EXPECT_FALSE(Window->chkCycleLoopSelection->isEnabled()) << "b.kxr has no cycles";

    // The Active Trace menu.
    QMenu active;
    g->FillActiveTraceMenu(&active);
    ASSERT_EQ(active.actions().size(), 2);
    // The two traces of one caption ("Ewe vs. time") tell their files apart (both read the caption alone).
    EXPECT_EQ(active.actions().at(0)->text(), QString::fromStdString(A->GetCaption() + " (a.kxr)"));
    EXPECT_EQ(active.actions().at(1)->text(), QString::fromStdString(B->GetCaption() + " (b.kxr)"));
    active.actions().at(0)->trigger();
    EXPECT_EQ(g->Traces()->SelectedTrace(), A);
    EXPECT_TRUE(Window->chkCycleLoopSelection->isEnabled());
    PlaceCursors(g, A);
    // Choosing the trace already chosen keeps its cursors.
    active.actions().at(0)->trigger();
    EXPECT_TRUE(g->CursorsActive());
    active.actions().at(1)->trigger();
    EXPECT_EQ(g->Traces()->SelectedTrace(), B);
    EXPECT_FALSE(g->CursorsActive());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Remove Trace on the chosen trace, which carries the cursors: the trace left is chosen, the cursors
// go with the trace they were on, and the "Show :" controls follow the trace left. The chart draws
// what its traces list holds.
TEST_F(ChartSelectionApp, RemovingTheChosenTraceChoosesTheFirstLeft) {
    graphs::TTeeGraph* g = ShowTwoFiles();
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTracesList* list = g->TracesList();
    ASSERT_EQ(list->Count(), 2);
    ASSERT_EQ(list->GetTrace(1), &B->ModelTrace());
    QCPAbstractPlottable* removedPlot = B->Plottable();
    ASSERT_TRUE(g->SelectChartTrace(B));
    ASSERT_FALSE(Window->chkCycleLoopSelection->isEnabled()) << "b.kxr has no cycles";
    PlaceCursors(g, B);
    Boxes.Answer({platform::IDOK});
    g->mnuRemoveTraceClick();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(g->Traces()->SelectedTrace(), A);
    EXPECT_EQ(list->GetSelectedTrace(), &A->ModelTrace());
    EXPECT_FALSE(g->CursorsActive());
    EXPECT_TRUE(Window->chkCycleLoopSelection->isEnabled()) << "a.kxr has two cycles";
    EXPECT_FALSE(g->DataChart2D()->hasPlottable(removedPlot)) << "the chart drew the trace removed";
    EXPECT_TRUE(g->DataChart2D()->hasPlottable(A->Plottable()));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "Remove b.kxr Ewe vs. time trace ?");
}

// A CV of three cycles opened from the File menu: "Show :" is ready at once (no click on the trace
// first), and one cycle shown takes the Y axis to its own currents.
TEST_F(AppTest, ACvOpenedFromTheMenuIsReadyToShowOneCycle) {
    Start();
    ShowMainWindow();
    constexpr int kCvCurrent = 8;
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Cycle k (0, 1, 2) sweeps Ewe up and down with a current of amplitude k + 1 mA.
    Tmp.WriteFile(
        "data/cv3.kxr",
        graphs::test::DataFileBytes({kSelTime, kSelEwe, kCvCurrent, kSelCycle}, 120, 6, [](int v, int i) {
            const int cycle = i / 40, k = i % 40;
            const double e = k < 20 ? 0.01 * k : 0.4 - 0.01 * k;
            if (v == kSelCycle) return static_cast<double>(cycle);
            if (v == kSelTime) return static_cast<double>(i);
            return v == kSelEwe ? e : (cycle + 1) * (k < 20 ? 1.0 : -1.0) * e / 0.2;
        }));
    const int files = LoadDataFileFromMenu(Tmp.Root() + "data/cv3.kxr", [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, kSelEwe, kCvCurrent);
        UserClick(legend.bOK);
        return legend.result();
    });
    ASSERT_EQ(files, 1);
    Pump(50);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(Tmp.Root() + "data/cv3.kxr");
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = window->GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(window->chkCycleLoopSelection->isEnabled()) << "the file has three cycles";
    EXPECT_EQ(window->cmboCycleLoopSelection->currentText(), "cycle");
    QCustomPlot* chart = g->DataChart2D();
    ASSERT_GT(chart->yAxis->range().upper, 2.5);
    UserClick(window->chkCycleLoopSelection);
    ASSERT_EQ(g->Traces()->SelectedTrace()->GetInfo().HLightSel, 2);
    UserType(window->neCycleLoopSelection, QString::number(window->neCycleLoopSelection->minimum()));
    Pump(20);
    EXPECT_LT(chart->yAxis->range().upper, 1.5) << "the first cycle's currents reach 1 mA";
    EXPECT_GT(chart->yAxis->range().upper, 0.9);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A band dragged over the plot marks the points of both traces; the marks of the trace the analyses read
// (the chosen one) are drawn red, those of the other pale red. Choosing the other trace swaps the colours.
TEST_F(ChartSelectionApp, MarksAreRedOnlyOnTheChosenTrace) {
    graphs::TTeeGraph* g = ShowTwoFiles(true);
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(g->Traces()->SelectedTrace(), A);
    QCustomPlot* chart = g->DataChart2D();
    UserMarksBand(g, Window, 2.5, 7.5);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(A->ModelTrace().HasSelection());
    ASSERT_TRUE(B->ModelTrace().HasSelection());
    // The colours the chart draws the marks in, trace by trace (a.kxr, then b.kxr).
    const auto marksColours = [&] {
        std::vector<QRgb> colours;
        for (int i = 0; i < chart->plottableCount(); ++i)
            if (auto* c = qobject_cast<QCPCurve*>(chart->plottable(i)); c && c->name() == "Marked")
                colours.push_back(c->scatterStyle().pen().color().rgb());
        return colours;
    };
    const QRgb red = qRgb(255, 0, 0), pale = qRgb(255, 179, 179); // 255 and 11777023 as stored colours
    EXPECT_EQ(marksColours(), (std::vector<QRgb>{red, pale}));
    QTest::mouseClick(chart, Qt::LeftButton, {}, LegendRowOf(g, B));
    ASSERT_EQ(g->Traces()->SelectedTrace(), B);
    EXPECT_TRUE(A->ModelTrace().HasSelection());
    EXPECT_EQ(marksColours(), (std::vector<QRgb>{pale, red}));
    QTest::mouseClick(chart, Qt::LeftButton, {}, LegendRowOf(g, A));
    ASSERT_EQ(g->Traces()->SelectedTrace(), A);
    EXPECT_EQ(marksColours(), (std::vector<QRgb>{red, pale}));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace lu::app::test
