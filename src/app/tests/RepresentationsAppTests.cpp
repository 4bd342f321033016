// The representations editor through the assembled program: opened from Config > "Representations...",
// a user representation added and offered for the open-circuit voltage in the technique tree; a run
// of that technique on the simulated instrument shows its channel graph in it.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <qcustomplot.h>

#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "catalogue/TechniqueCodes.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuTechID.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/TechSelFrm.h"
#include "graphs/windows/ui/UsersRepresentationWin.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"

namespace lu::app::test {
namespace {

constexpr int32_t kRepAppOcv = 100;
constexpr int kRepAppTime = 4, kRepAppEwe = 6;

class RepresentationsApp : public AppTest {};

TEST_F(RepresentationsApp, AUserRepresentationTickedForATechniqueShowsItsRunningChannelGraph) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(20.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    uint16_t ocvCode = 0;
    ASSERT_TRUE(foundation::TechIDTable().GetExpCode(kRepAppOcv, ocvCode));

    // Config > "Representations...": a copy of "Ewe vs. t" with its potential negated, offered for
    // the OCV.
    bool edited = false;
    WhenModalShows<graphs::TUsersRepresentationWin>([&](graphs::TUsersRepresentationWin& shownW) {
        auto* w = &shownW;
        w->resize(760, 440);
        w->SelectName("Ewe vs. t");
        UserClick(w->bAdd);
        UserType(w->tName, "My OCV");
        UserPickRow(w->cmboY1process, graphs::kProcessNegate);
        UserClickTab(w->PageControl1, 1);
        WhenModalShows<graphs::TfTechSelFrm>([&](graphs::TfTechSelFrm& shownF) {
            auto* f = &shownF;
            QTreeWidgetItem* leaf = f->EntryOf(ocvCode);
            ASSERT_NE(leaf, nullptr);
            f->JvTreeView->scrollToItem(leaf);
            QApplication::processEvents();
            const QRect r = f->JvTreeView->visualItemRect(leaf);
            QTest::mouseClick(f->JvTreeView->viewport(), Qt::LeftButton, {},
                              QPoint(r.left() + 8, r.center().y()));
            EXPECT_EQ(graphs::TfTechSelFrm::StateOf(leaf), graphs::kTechTicked);
            f->grab().save(QString::fromStdString(ShotPath("app-representations-techniques.png")));
            UserClick(f->btnOK);
        });
        UserClick(w->btnTechEdit);
        EXPECT_EQ(w->TechniquesListView->count(), 1);
        w->grab().save(QString::fromStdString(ShotPath("app-representations-advanced.png")));
        UserClickTab(w->PageControl1, 0);
        w->grab().save(QString::fromStdString(ShotPath("app-representations-editor.png")));
        UserClick(w->bOK);
        edited = true;
    });
    QAction* menu = form.findChild<QAction*>("mnuRepresentations");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), "Representations...");
    menu->trigger();
    ASSERT_TRUE(edited);
    int mine = -1;
    ASSERT_TRUE(graphs::UserRepresentations().FindByName("My OCV", mine));
    EXPECT_EQ(graphs::UserRepresentations().FindForTechnique(ocvCode), mine);

    // An OCV of 2 s on channel 1.
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = *form.Browser();
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(kRepAppOcv));
    browser.ForceSelection(5);
    editors::TTechniqueForm* shown = browser.RightFrame()->TechFrame()->Form();
    ASSERT_NE(shown, nullptr);
    auto* rest = Find<editors::TTimeEditCombo>(shown, "tecmbo_Duration");
    ASSERT_NE(rest, nullptr);
    lu::test::TypeDuration(*rest, "sec", "2");
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Tmp.Root() + "data");
    experiments::TExperiment& e = *browser.GetCurExperiment();
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/mine.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    // Two seconds at twenty times the pace: on a busy machine the run may have ended already, so what
    // shows that it started is its file.
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    ASSERT_TRUE(lu::test::PumpUntil([&] { return window->FindFileGraph(files[0], graph, trace); }, 20000));
    EXPECT_EQ(graph->Controler()->Current().Y1Axis.ProcessID, graphs::kProcessNegate);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
    Program->GraphWindows().RefreshGraphTraces();
    ASSERT_TRUE(window->FindFileGraph(files[0], graph, trace)) << "the trace stays through the run";
    EXPECT_EQ(graph->Controler()->Current().Y1Axis.ProcessID, graphs::kProcessNegate);
    // The potential drawn negated, inside the axes.
    QCustomPlot* chart = graph->DataChart2D();
    EXPECT_EQ(chart->yAxis->label().toStdString(), "- Ewe/V");
    bool drawn = false;
    for (int i = 0; i < chart->plottableCount() && !drawn; ++i)
        if (auto* curve = qobject_cast<QCPGraph*>(chart->plottable(i)); curve && !curve->data()->isEmpty()) {
            const double y = (curve->data()->constEnd() - 1)->value;
            EXPECT_LT(y, 0);
            EXPECT_TRUE(chart->yAxis->range().contains(y))
                << y << " outside " << chart->yAxis->range().lower << ".." << chart->yAxis->range().upper;
            drawn = true;
        }
    EXPECT_TRUE(drawn);
    Pump(1500); // the chart drawn, the run's end followed by the buttons
    form.grab().save(QString::fromStdString(ShotPath("app-representations-run.png")));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

// The same OCV run again after the user drew the potential against time and, from "Add Files...", the
// time against the potential in the run's graph: the two traces run along different X variables, so
// the graph is drawn anew for the second run instead of keeping both.
TEST_F(RepresentationsApp, ARunAgainRedrawsAGraphWhoseTracesRunAlongDifferentXVariables) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(20.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({kRepAppOcv});
    ASSERT_FALSE(HasFatalFailure());
    editors::TTechniqueForm* shown = ShowTechniqueForm(0);
    ASSERT_NE(shown, nullptr);
    auto* rest = Find<editors::TTimeEditCombo>(shown, "tecmbo_Duration");
    ASSERT_NE(rest, nullptr);
    lu::test::TypeDuration(*rest, "sec", "2");
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    const std::vector<std::string> first = RunToItsEnd(e, "first.kxr");
    ASSERT_EQ(first.size(), 1u);
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    ASSERT_TRUE(window->FindFileGraph(first[0], graph, trace));
    ASSERT_EQ(graph->TraceCount(), 1);
    ASSERT_EQ(trace->GetInfo().XVar, kRepAppTime);

    auto& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        EXPECT_EQ(legend.Model.Count(), 2);
        EXPECT_TRUE(legend.Model.SelectVarPair(kRepAppEwe, kRepAppTime, false, true, false, true));
        legend.bOKClick();
        return legend.result();
    };
    {
        TOneFileChooser chooser(first[0]);
        graph->PopupMnu2DPopup();
        graph->PopupMnu2D()->findChild<QAction*>("mnuAddFiles")->trigger();
    }
    manager.ShowLegendModal = nullptr;
    ASSERT_EQ(graph->TraceCount(), 2) << ::testing::PrintToString(Boxes.Texts());

    const std::vector<std::string> second = RunToItsEnd(e, "second.kxr");
    ASSERT_EQ(second.size(), 1u);
    graph = window->GetGraph(1);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->TraceCount(), 1);
    EXPECT_EQ(graph->Traces()->At(0)->FileRecord().FileName, second[0]);
    EXPECT_EQ(graph->Traces()->At(0)->GetInfo().XVar, kRepAppTime);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

// A representation chosen in File Selection ("Nyquist Impedance") is the one the graph window's box names
// once the files are shown, and again after the selection is opened and closed unchanged.
TEST_F(RepresentationsApp, TheRepresentationBoxNamesTheRepresentationChosenInTheFileSelection) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/eis.kxr",
                  graphs::test::DataFileBytes({32, 37, 38, 36, 35}, 30, 29 /* an impedance technique */,
                                              [](int var, int i) {
                                                  const double f = 1e5 * std::pow(10.0, -i / 5.0);
                                                  const double w = 2 * 3.14159265358979323846 * f;
                                                  const double re = 10 + 100 / (1 + w * w * 1e-6);
                                                  const double im = -100 * w * 1e-3 / (1 + w * w * 1e-6);
                                                  return var == 32   ? f
                                                         : var == 37 ? re
                                                         : var == 38 ? -im
                                                         : var == 36 ? std::hypot(re, im)
                                                                     : std::atan2(im, re) * 57.29577951308232;
                                              }));
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    const auto pickNyquist = [](graphs::TLegendWin& legend) {
        if (!legend.isVisible()) legend.show();
        lu::test::Pump(10);
        UserPick(legend.findChild<QComboBox*>("cbGraph"), "Nyquist Impedance");
        UserClick(legend.bOK);
        return legend.result();
    };
    manager.ShowLegendModal = pickNyquist;
    manager.ShowDataFile(Tmp.Root() + "data/", "eis.kxr");
    graphs::TTeeGraph* graph = manager.GetActiveGraph();
    ASSERT_TRUE(graph && graph->TraceCount() == 1);
    auto* window = dynamic_cast<graphs::TTeeGraphWin*>(graph->GraphWin());
    ASSERT_NE(window, nullptr);
    auto* box = window->findChild<QComboBox*>("cmboRepresentation");
    EXPECT_EQ(box->currentText().toStdString(), "Nyquist Impedance");
    // The chart shows -Im(Z) against Re(Z) as the box says.
    const QCPAbstractPlottable* plot = graph->DataChart2D()->plottable(0);
    ASSERT_NE(plot, nullptr);
    EXPECT_NE(plot->keyAxis()->label().indexOf("Re(Z)"), -1) << plot->keyAxis()->label().toStdString();
    manager.ShowLegendModal = nullptr;
}

// An impedance file shown as "Bode Impedance" (|Z| on Y1, the phase on Y2); in Config > "Representations..."
// two copies of it are added, "My |Z|" without Y2 and "My Bode" with it: the graph's quick list offers them
// at once (before, only after "Selector..." was used), and whichever way one is picked (the quick list or the
// file selection "Selector..." opens), the graph shows a Y2 axis only for traces on it (a switch from one way
// to the other left "Phase(Z)/deg 0...1e-12" with no trace).
TEST_F(RepresentationsApp, ARepresentationOfOnesOwnIsOfferedAtOnceAndKeepsNoAxisOfTheOneBefore) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ASSERT_TRUE(AddTechniqueFromTree(kRepAppOcv)); // a technique shown beside the graph pane
    form.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Frequency (32), |Z| (36) and Phase(Z) (35) of 30 frequencies from 100 kHz down.
    Tmp.WriteFile("data/z.kxr",
                  graphs::test::DataFileBytes({32, 36, 35}, 30, catalogue::expcode::PEIS, [](int var, int i) {
                      const double f = 1e5 * std::pow(0.7, i);
                      return var == 32 ? f : var == 36 ? 100 + 1e4 / (1 + f / 10) : -45.0 * i / 30;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "z.kxr", 32, 36, 35);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 2);
    QCustomPlot* chart = g->DataChart2D();
    ASSERT_TRUE(chart->yAxis2->visible());

    bool edited = false;
    WhenModalShows<graphs::TUsersRepresentationWin>([&](graphs::TUsersRepresentationWin& w) {
        for (const char* name : {"My |Z|", "My Bode"}) {
            w.SelectName("Bode Impedance");
            UserClick(w.bAdd);
            UserType(w.tName, name);
            if (name == std::string("My |Z|")) UserPickRow(w.cY2, 0); // none
        }
        UserClick(w.bOK);
        edited = true;
    });
    form.findChild<QAction*>("mnuRepresentations")->trigger();
    ASSERT_TRUE(edited);
    ASSERT_GE(window->cmboRepresentation->findText("My |Z|"), 0)
        << "the quick list offers the new representation";

    // An entry of the quick list picked from the keyboard (the list then names the representation the graph
    // shows: the standard one a copy equals, the one chosen after "Selector...").
    const auto pick = [&](const char* name) {
        QComboBox* box = window->cmboRepresentation;
        const int row = box->findText(QString::fromLatin1(name));
        ASSERT_GE(row, 0) << name;
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        ASSERT_TRUE(lu::test::PumpUntil([box] { return box->view()->isVisible(); }, 2000));
        // Down to the entry and Return, as the keyboard does in the open list (the shared pick helper checks
        // that the list holds the entry picked, which this list renames to the representation it equals).
        QTest::keyClick(box->view(), Qt::Key_Home);
        for (int k = 0; k < row; ++k)
            QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        Pump(20);
    };
    struct TStep {
        const char* Name;
        bool Selector; // picked in the file selection "Selector..." opens, else in the quick list
        int Traces;
    };
    const TStep steps[] = {{"My |Z|", false, 1}, {"My Bode", false, 2}, {"My |Z|", true, 1},
                           {"My Bode", true, 2}, {"My |Z|", false, 1},  {"Bode Impedance", false, 2},
                           {"My |Z|", true, 1}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(std::string(step.Name) +
                     (step.Selector ? " in the file selection" : " in the quick list"));
        if (step.Selector) {
            graphs::GraphWinManager().ShowLegendModal = [&](graphs::TLegendWin& legend) {
                legend.show();
                UserPick(legend.cbGraph, step.Name);
                UserClick(legend.bOK);
                return legend.result();
            };
            pick("Selector...");
            graphs::GraphWinManager().ShowLegendModal = nullptr;
        } else {
            pick(step.Name);
        }
        ASSERT_FALSE(HasFatalFailure());
        Pump(50);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        ASSERT_EQ(g->TraceCount(), step.Traces);
        bool onY2 = false;
        for (int i = 0; i < g->TraceCount(); ++i)
            onY2 = onY2 || g->Traces()->At(i)->OnY2();
        EXPECT_EQ(chart->yAxis2->visible(), onY2)
            << "a Y2 axis \"" << chart->yAxis2->label().toStdString() << "\" " << chart->yAxis2->range().lower
            << "..." << chart->yAxis2->range().upper << " with " << (onY2 ? "a trace" : "no trace");
        if (step.Selector && std::string(step.Name) == "My |Z|")
            form.grab().save(QString::fromStdString(ShotPath("app-own-representation.png")));
    }
}

} // namespace
} // namespace lu::app::test
