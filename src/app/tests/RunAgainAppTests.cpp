// The same experiment run again: the main window's graph keeps what the user set on it (the trace's
// colour and markers, set while the run records or after it) and its traces take over the new run's file.
#include "AppFixture.h"
#include "UserActions.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "graphs/model/Trace.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

constexpr int32_t kRunAgainCv = 103;
constexpr uint32_t kRunAgainRed = 0x0000FF; // stored colours are 0x00BBGGRR

class RunAgainApp : public AppTest {
protected:
    // One pass of the main window's periodic update after the run's end: the browser has followed it.
    void WaitForRunStateFollowed() {
        auto* timer = Program->MainForm().findChild<QTimer*>(QStringLiteral("TimerRunState"));
        ASSERT_NE(timer, nullptr);
        QSignalSpy tick(timer, &QTimer::timeout);
        ASSERT_TRUE(tick.wait(5000));
    }
};

TEST_F(RunAgainApp, TheGraphKeepsTheTraceLookSetDuringAndAfterARunAndTakesOverTheNextRunsFile) {
    // A stepped clock: the first run records while the user sets the colour.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({kRunAgainCv});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    std::filesystem::create_directories(Tmp.Root() + "data");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/first.kxr");
        UserClick(run);
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(lu::test::SimCtl().AdvanceClock(2.0), 0);
    graphs::TTeeGraph* graph = window->GetGraph(1);
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(lu::test::PumpUntil(
        [&] {
            Program->GraphWindows().RefreshGraphTraces();
            return graph->TraceCount() == 1 && graph->Traces()->At(0)->ModelTrace().Main.Count() > 0;
        },
        20000))
        << "the run's trace grows";
    graphs::TChartTrace* trace = graph->Traces()->At(0);
    // The look of the graph's trace, whichever trace it holds now.
    const auto look = [&] { return graph->Traces()->At(0)->GetLineStyle(); };
    ASSERT_NE(look().LineColor, kRunAgainRed);
    // While it records: the colour.
    RunGraphPropertiesOf(
        graph,
        [](graphs::TGraphPropertiesWin& w) {
            UserClick(Find<QPushButton>(&w, "pnlTraces"));
            UserPick(Find<QComboBox>(&w, "cmboLineColor"), QStringLiteral("Red"));
        },
        true);
    ASSERT_TRUE(e.IsRunning()) << "set during the run";
    ASSERT_EQ(look().LineColor, kRunAgainRed);
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000));
    WaitForRunStateFollowed();
    ASSERT_FALSE(HasFatalFailure());

    // The run's end leaves the graph as the user set it: the same trace, still red.
    ASSERT_EQ(window->GraphCount(), 1);
    ASSERT_EQ(window->GetGraph(1), graph);
    ASSERT_EQ(graph->TraceCount(), 1);
    EXPECT_EQ(look().LineColor, kRunAgainRed) << "the colour set during the run";
    ASSERT_EQ(graph->Traces()->At(0), trace) << "the run's end made the trace anew";

    // After it: markers.
    RunGraphPropertiesOf(
        graph,
        [](graphs::TGraphPropertiesWin& w) {
            UserClick(Find<QPushButton>(&w, "pnlTraces"));
            UserPick(Find<QComboBox>(&w, "cbTraceStyle"), QStringLiteral("Lines + Markers"));
            UserPickRow(Find<QComboBox>(&w, "cbMarkersStyle"), 8); // hollow circle
        },
        true);
    ASSERT_EQ(look().PointsStyle, 1);
    ASSERT_EQ(look().HollowPoints, 1);

    // Run again: the trace takes over the new file with its look.
    const std::vector<std::string> second = RunToItsEnd(e, "second.kxr");
    ASSERT_EQ(second.size(), 1u);
    WaitForRunStateFollowed();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(window->GraphCount(), 1);
    ASSERT_EQ(window->GetGraph(1), graph);
    ASSERT_EQ(graph->TraceCount(), 1);
    ASSERT_EQ(graph->Traces()->At(0), trace) << "the trace was made anew";
    EXPECT_EQ(trace->FileRecord().FileName, second[0]);
    EXPECT_EQ(look().LineColor, kRunAgainRed);
    EXPECT_EQ(look().PointsStyle, 1);
    EXPECT_EQ(look().HollowPoints, 1);
    // It shows the new file's points, all of them.
    Program->GraphWindows().RefreshGraphTraces();
    const std::map<int, std::vector<double>> values = ReadFileValues(second[0], {trace->GetInfo().XVar});
    ASSERT_FALSE(values.begin()->second.empty());
    EXPECT_EQ(trace->ModelTrace().Main.Count(), static_cast<int>(values.begin()->second.size()));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

// Removing a technique takes its file out of the experiment's graph window and keeps the rest as the
// window shows it now: a file shown and a colour set since the technique's node was chosen stay.
TEST_F(RunAgainApp, RemovingATechniqueKeepsWhatTheGraphShowsSinceItsNodeWasChosen) {
    experiments::TBrowser& browser = StartWithTechniques({100, kRunAgainCv});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.TechniqueCount(), 2);
    Tmp.WriteFile("data/shown.kxr", graphs::test::DataFileBytes({4, 6}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : 0.01 * i;
                  }));
    ASSERT_NE(ShowTechniqueForm(1), nullptr);
    ShowFileWithAxes(Tmp.Root() + "data/", "shown.kxr", 4, 6);
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* graph = window->GetGraph(1);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    RunGraphPropertiesOf(
        graph,
        [](graphs::TGraphPropertiesWin& w) {
            UserClick(Find<QPushButton>(&w, "pnlTraces"));
            UserPick(Find<QComboBox>(&w, "cmboLineColor"), QStringLiteral("Red"));
        },
        true);
    ASSERT_EQ(graph->Traces()->At(0)->GetLineStyle().LineColor, kRunAgainRed);
    UserClick(Find<QToolButton>(&Program->MainForm(), "btnRemove"));
    ASSERT_EQ(e.TechniqueCount(), 1);
    ASSERT_EQ(window->GetGraph(1), graph);
    ASSERT_EQ(graph->TraceCount(), 1) << "the file shown stays";
    EXPECT_EQ(graph->Traces()->At(0)->FileRecord().FileName, Tmp.Root() + "data/shown.kxr");
    EXPECT_EQ(graph->Traces()->At(0)->GetLineStyle().LineColor, kRunAgainRed);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
