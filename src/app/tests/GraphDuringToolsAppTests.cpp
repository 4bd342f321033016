// The graph beside the analysis window's tools, as a user meets it: a long calculation that lets the
// user in (a low-pass filter showing its progress) marks its graph busy as a fit does, so that what would
// remove, replace or rebuild the trace it works on waits for its end; the wheel over the graph zooms it
// whatever window is open beside it.
#include "AppFixture.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <map>

#include "analysis/AnalysisSession.h"
#include "analysis/ui/FilterToolPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

constexpr int kToolsTime = 4, kToolsEwe = 6;
constexpr int32_t kToolsCvTechnique = 103;

class GraphDuringToolsApp : public AppTest {
protected:
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }

    // The program with a CV in the experiment (its graph beside it) showing data/<name>: Ewe against time,
    // 4000 points at 10 ms of a 1 Hz sine with a 40 Hz ripple.
    void ShowSignal(const std::string& name) {
        Start();
        experiments::TfMainForm& main = ShowMainWindow();
        ASSERT_TRUE(AddTechniqueFromTree(kToolsCvTechnique));
        main.Browser()->ForceSelection(5);
        Pump(50);
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/" + name,
                      graphs::test::DataFileBytes({kToolsTime, kToolsEwe}, 4000, 6, [](int var, int i) {
                          const double t = 0.01 * i;
                          if (var == kToolsTime) return t;
                          return std::sin(2 * M_PI * t) + 0.1 * std::sin(2 * M_PI * 40 * t);
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", name, kToolsTime, kToolsEwe);
        ASSERT_NE(Active(), nullptr);
        ASSERT_EQ(Active()->TraceCount(), 1);
        Active()->Traces()->SelectTrace(Active()->Traces()->At(0));
    }

    // Whether each of these entries of the graph's menu is enabled, as the menu shows them.
    std::map<std::string, bool> GraphMenuEntries(const std::vector<const char*>& names) {
        std::map<std::string, bool> enabled;
        Active()->PopupMnu2DPopup();
        for (const char* name : names) {
            QAction* item = Active()->PopupMnu2D()->findChild<QAction*>(QString::fromLatin1(name));
            EXPECT_NE(item, nullptr) << name;
            enabled[name] = item && item->isEnabled();
        }
        return enabled;
    }
};

TEST_F(GraphDuringToolsApp, ARunningFilterMarksItsGraphBusyUntilItEnds) {
    ShowSignal("signal.kxr");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolFilter));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* page = dynamic_cast<analysis::TFilterToolPage*>(frm->Page(foundation::kToolFilter));
    ASSERT_NE(page, nullptr);
    UserPickRow(page->cmboMethod_FIL, 2); // low pass
    UserPickRow(page->cUnit_Fc_FIL, 2);   // Hz
    UserType(page->neFc_FIL, QStringLiteral("5"));
    const std::vector<const char*> entries{"mnuRemoveTrace", "mnuLoadFiles", "mnuSaveDataFileAs",
                                           "mnuEditSurfaceMass"};
    const std::map<std::string, bool> before = GraphMenuEntries(entries);
    for (const auto& [name, enabled] : before)
        EXPECT_TRUE(enabled) << name << " before the filter";
    // While the filter runs the user opens the graph's menu, then presses Stop.
    bool looked = false, busy = false;
    std::map<std::string, bool> during;
    QTimer::singleShot(0, frm, [&] {
        looked = true;
        busy = Active()->FitRunning;
        during = GraphMenuEntries(entries);
        QMenu* menu = Active()->PopupMnu2D();
        menu->popup(Active()->mapToGlobal(Active()->rect().center()));
        Pump(100);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString::fromStdString(ShotPath("filter-running-graph-menu.png")));
        menu->hide();
        UserClick(frm->btStop);
    });
    Boxes.AllowUnscripted();
    UserClick(frm->btCalculate);
    ASSERT_TRUE(looked) << "the filter did not let the user in";
    EXPECT_TRUE(busy);
    for (const auto& [name, enabled] : during)
        EXPECT_FALSE(enabled) << name << " while the filter runs";
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Process stopped by the user !"});
    EXPECT_FALSE(Active()->FitRunning) << "the mark goes with the filter";
    EXPECT_EQ(GraphMenuEntries(entries), before);
}

// The wheel over the graph zooms it with a tool window open beside it (Peak Analysis, the active window),
// as it does with none; over the tool window it leaves the graph alone.
TEST_F(GraphDuringToolsApp, TheWheelOverTheGraphZoomsItWithAToolWindowOpen) {
    ShowSignal("wheel.kxr");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolPeakAnalysis));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    frm->activateWindow();
    Pump(20);
    QCustomPlot* chart = Active()->DataChart2D();
    QCPAxis* x = chart->xAxis;
    const auto wheel = [](QWidget* over, int delta) {
        const QPointF at = QPointF(over->rect().center());
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
        Pump(20);
    };
    const double before = x->range().size();
    wheel(frm, 120);
    EXPECT_DOUBLE_EQ(x->range().size(), before) << "a wheel over the tool window";
    for (int turn = 0; turn < 10; ++turn)
        wheel(chart, 120);
    EXPECT_LT(x->range().size(), before * 0.9) << "the wheel over the graph zooms in";
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(ShotPath("wheel-zoom-peak-analysis-open.png")));
    const double zoomed = x->range().size();
    wheel(chart, -120);
    EXPECT_GT(x->range().size(), zoomed * 1.01) << "and out";
}

// The arrow keys on the technique panel's tab bar (Parameters, Description) move between its tabs; the graph
// under the mouse stays where it is.
TEST_F(GraphDuringToolsApp, ArrowKeysOnTheTechniquePanelsTabBarLeaveTheGraphAlone) {
    ShowSignal("keys.kxr");
    ASSERT_FALSE(HasFatalFailure());
    graphs::TTeeGraph* g = Active();
    g->MouseOverGraphTest = [] { return true; }; // the pointer rests over the graph
    QTabBar* tabs = nullptr;
    for (QTabBar* bar : Program->MainForm().findChildren<QTabBar*>())
        if (bar->isVisible() && bar->count() == 2 && bar->tabText(1) == QStringLiteral("Description"))
            tabs = bar;
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    tabs->setFocus();
    const QCPRange before = g->DataChart2D()->xAxis->range();
    QTest::keyClick(tabs, Qt::Key_Right);
    Pump(20);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(g->DataChart2D()->xAxis->range().lower, before.lower) << "the graph scrolled";
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(ShotPath("tab-bar-arrow-keys-graph-unmoved.png")));
    QTest::keyClick(tabs, Qt::Key_Left);
    Pump(20);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(g->DataChart2D()->xAxis->range().lower, before.lower) << "the graph scrolled";
}

// A graph showing three cycles of a CV with "Show" ticked (cycle 2 alone); its trace removed (Remove Trace,
// OK): the graph is empty and "Show" no longer ticked nor offered.
TEST_F(GraphDuringToolsApp, AnEmptiedGraphShowsNoCycleTicked) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    ASSERT_TRUE(AddTechniqueFromTree(kToolsCvTechnique));
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    constexpr int kCycle = 24, kI = 8;
    Tmp.WriteFile("data/cycles.kxr",
                  graphs::test::DataFileBytes({kToolsEwe, kI, kCycle}, 300, 6, [](int var, int i) {
                      if (var == kCycle) return static_cast<double>(i / 100 + 1);
                      return 0.01 * (i % 100);
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cycles.kxr", kToolsEwe, kI);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Active()->TraceCount(), 1);
    Active()->Traces()->SelectTrace(Active()->Traces()->At(0));
    QCheckBox* show = window->chkCycleLoopSelection;
    ASSERT_TRUE(show->isEnabled());
    UserTick(show);
    ASSERT_TRUE(show->isChecked());
    Boxes.Answer({platform::IDOK});
    Active()->PopupMnu2DPopup();
    Active()->PopupMnu2D()->findChild<QAction*>("mnuRemoveTrace")->trigger();
    Pump(20);
    ASSERT_EQ(Active()->TraceCount(), 0);
    EXPECT_FALSE(show->isChecked());
    EXPECT_FALSE(show->isEnabled());
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(ShotPath("emptied-graph-no-cycle-ticked.png")));
}

} // namespace
} // namespace lu::app::test
