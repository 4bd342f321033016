/*
 * Runs channel graph windows on real data files written into the test folder. A test writes a
 * file, describes it as an entry, opens the window on it, and then checks graphs, traces, axes and
 * the message boxes collected in Boxes. Tests of a running experiment then replace or grow the
 * file and refresh, or open the window again with a second run's file. The global device tables
 * are shared state, so a test that fills them sets them up anew at its end.
 */
#include <fstream>
#include <thread>

#include <qcustomplot.h>

#include "GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

double Ewe(int, int i) {
    // The column argument is ignored, so time and Ewe hold the same values: 0, 0.25, 0.5 and so
    // on.
    return i * 0.25;
}

class ChannelGraphTest : public GraphWindowFixture {
protected:
    // A file to display as the experiment describes it (the file may not hold points yet).
    TFileToDisplayEntry Entry(const std::string& path) {
        TFileToDisplayEntry e;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(OpenForTrace(path, e.FileVars, e.FileRecord));
        // The entry should describe the file only, without data cached while it was opened.
        e.FileRecord.Cache.clear();
        return e;
    }
    std::string Write(const std::string& name, int points, int partialBytes = 0) {
        const std::string path = Folder.Root() + name;
        ReplaceFile(path, DataFileBytes({kTimeVar, kEweVar}, points, 6, Ewe, partialBytes));
        return path;
    }
    // The file written again in place with more points, as a recording grows it.
    void Grow(const std::string& path, int points) {
        // The temporary stream is closed at the end of this statement, so the new bytes are
        // written out before a test refreshes its graphs.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << DataFileBytes({kTimeVar, kEweVar}, points, 6, Ewe);
    }
};

TEST_F(ChannelGraphTest, NothingToShowIsRefusedSilently) {
    TTeeGraphWin* w = FrameWindow();
    TFilesToDisplay none;
    EXPECT_FALSE(GraphWinManager().OpenChannelGraphWin(w, 1, true, none, false));
    TFilesToDisplay one{Entry(Write("a.kxr", 3))};
    EXPECT_FALSE(GraphWinManager().OpenChannelGraphWin(nullptr, 1, true, one, false));
    // Channel 17 is refused like the empty list and the null window, all without a message box.
    EXPECT_FALSE(GraphWinManager().OpenChannelGraphWin(w, 17, true, one, false));
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(ChannelGraphTest, TheSameExperimentRunTwiceKeepsItsTracesFittedToTheNewRun) {
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    TFilesToDisplay first{Entry(Write("run1.kxr", 10))};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, first, false));
    TTeeGraph* g = w->GetGraph(1);
    ASSERT_EQ(g->TraceCount(), 1);
    // Kept to check further down that the second run reuses this very trace object instead of
    // making a new one.
    TChartTrace* trace = g->Traces()->At(0);
    // The user drew the same curve a second time and zoomed in.
    ASSERT_NE(ShowFileTrace(g, first[0].FileRecord.FileName, kTimeVar, kEweVar, false, false), nullptr);
    ASSERT_EQ(g->TraceCount(), 2);
    // This zoom lies wholly beyond the second run's last time of 0.75 s, so keeping it by mistake
    // would show in the checks.
    g->DataChart2D()->xAxis->setRange(2, 5);

    const std::string second = Write("run2.kxr", 4);
    TFilesToDisplay again{Entry(second)};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, again, false));
    EXPECT_EQ(w->GetGraph(1), g);
    ASSERT_EQ(g->TraceCount(), 1); // the copy went
    EXPECT_EQ(g->Traces()->At(0), trace);
    EXPECT_EQ(trace->FileRecord().FileName, second);
    EXPECT_EQ(trace->PointCount(), 4);
    // The axes fit the new run's points (t = 0 .. 0.75 s), not the zoom into the previous one.
    const QCPRange x = g->DataChart2D()->xAxis->range();
    EXPECT_LE(x.lower, 0);
    EXPECT_GE(x.upper, 0.75);
    // The first run ended at 9 * 0.25 = 2.25 s; an upper end below 2 therefore shows that its
    // range is gone as well.
    EXPECT_LT(x.upper, 2);
    EXPECT_TRUE(Boxes.Texts().empty());
}

// A graph whose traces of the run run along different X variables (time and Ewe) is drawn anew for the
// next run, not kept.
TEST_F(ChannelGraphTest, ARunAgainRedrawsAGraphWhoseTracesHaveDifferentXVariables) {
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    TFilesToDisplay first{Entry(Write("run1.kxr", 10))};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, first, false));
    TTeeGraph* g = w->GetGraph(1);
    ASSERT_EQ(g->TraceCount(), 1);
    // The same file with its variables swapped gives the graph a second trace that runs along Ewe
    // instead of time.
    ASSERT_NE(ShowFileTrace(g, first[0].FileRecord.FileName, kEweVar, kTimeVar, false, false), nullptr);
    ASSERT_EQ(g->TraceCount(), 2);

    const std::string second = Write("run2.kxr", 4);
    TFilesToDisplay again{Entry(second)};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, again, false));
    // Fetched again, because redrawing may have replaced the graph and left the old pointer
    // invalid.
    g = w->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    EXPECT_EQ(g->Traces()->At(0)->FileRecord().FileName, second);
    EXPECT_EQ(g->Traces()->At(0)->GetInfo().XVar, kTimeVar);
    EXPECT_EQ(g->Traces()->At(0)->PointCount(), 4);
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(ChannelGraphTest, FilesNeedingMoreThanFourGraphsAreRefused) {
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    TFilesToDisplay files;
    // One file for each group of representations, so that together they ask for more graphs than a
    // window takes.
    for (int group = 0; group < TechRepresentations().Count(); ++group) {
        TFileToDisplayEntry e = Entry(Write("g" + std::to_string(group) + ".kxr", 3));
        e.Group = group;
        e.FileRecord.ExpCode = 0;
        files.push_back(e);
    }
    // Files of different techniques: no common representation, each group its own graphs.
    for (size_t i = 0; i < files.size(); ++i)
        files[i].FileRecord.ExpCode = static_cast<int16_t>(200 + i);
    EXPECT_FALSE(GraphWinManager().OpenChannelGraphWin(w, 3, true, files, false));
    const auto texts = Boxes.Texts();
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Cannot initialize the graphic window for channel 3 (Error: no graph defined) !");
}

TEST_F(ChannelGraphTest, BindingCaptionsTheWindowOfGroupedChannels) {
    TTeeGraphWin* w = FrameWindow();
    const std::string path = Write("ch.kxr", 3);
    TFilesToDisplay files{Entry(path)};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 2, true, files, false));
    // Three channels share group 4, but only channel 3 is given the file below. The window, opened
    // for channel 2, must therefore bind to slot 3 while its caption names the whole group.
    for (int n : {2, 3, 5}) {
        lu::foundation::DeviceTable(n).GroupNumber = 4;
        lu::foundation::DeviceTable(n).EntryCount = 1;
    }
    lu::foundation::ChannelFileTable(3, 1).FileData.FileName = path;
    EXPECT_TRUE(w->BindToChannels());
    EXPECT_EQ(w->ChannelSlotOf(), 3);
    EXPECT_EQ(w->windowTitle(), "Channels 2, 3 and 5 - Graph");
    EXPECT_FALSE(w->BindToChannels()); // already bound
    // The tables outlive the test; without this reset its group numbers would reach the tests that
    // run after it.
    lu::foundation::FinaliseGlobalTables();
    lu::foundation::InitialiseGlobalTables();
}

TEST_F(ChannelGraphTest, TheLiveRefreshAddsExactlyTheNewPointsAndKeepsTheZoom) {
    TTeeGraphWin* w = FrameWindow();
    const std::string path = Write("live.kxr", 50);
    TFilesToDisplay files{Entry(path)};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, files, false));
    TTeeGraph* g = w->GetGraph(1);
    ASSERT_TRUE(g && g->TraceCount() == 1);
    TChartTrace* trace = g->Traces()->At(0);
    ASSERT_EQ(trace->PointCount(), 50);
    g->DataChart2D()->xAxis->setRange(10, 20);
    g->DataChart2D()->yAxis->setRange(1, 3);

    // The acquisition side writes 37 more points, the last one still incomplete on disk.
    std::thread writer([&] { Write("live.kxr", 87, 7); });
    // Joined before the refresh, so the file is completely written when it is read and the result
    // does not depend on timing.
    writer.join();
    w->RefreshGraphTraces();
    EXPECT_EQ(trace->PointCount(), 87);
    // The last point read has index 86, hence 86 * 0.25 = 21.5; the 7 trailing bytes add no point.
    EXPECT_DOUBLE_EQ(trace->XValues().back(), 86 * 0.25);
    EXPECT_DOUBLE_EQ(g->DataChart2D()->xAxis->range().lower, 10);
    // The new data runs to 21.5, past this end, so an automatic rescale during the refresh would
    // be noticed.
    EXPECT_DOUBLE_EQ(g->DataChart2D()->xAxis->range().upper, 20);
    EXPECT_DOUBLE_EQ(g->DataChart2D()->yAxis->range().lower, 1);

    // Nothing new: nothing added.
    w->RefreshGraphTraces();
    EXPECT_EQ(trace->PointCount(), 87);
}

} // namespace

#include <QTimer>
#include <QVBoxLayout>

#include "graphs/windows/ui/GraphFrame.h"

namespace {

TEST_F(ChannelGraphTest, TheGraphFrameRefreshesItsWindowEverySecondAndOutlivesItsGraphs) {
    QWidget panel;
    // The panel owns the layout through the parent argument, so it needs no delete here.
    new QVBoxLayout(&panel);
    auto frame = std::make_unique<TGraphFrame>(&panel);
    TTeeGraphWin* w = frame->Window();
    ASSERT_TRUE(w);
    EXPECT_EQ(GraphWinManager().GetActiveWin(), w);
    EXPECT_EQ(w->parentWidget(), &panel);
    EXPECT_EQ(w->GraphCount(), 1);
    EXPECT_EQ(frame->GraphTimer()->interval(), 1000);
    EXPECT_TRUE(frame->GraphTimer()->isActive());

    const std::string path = Write("frame.kxr", 5);
    TFilesToDisplay files{Entry(path)};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, files, false));
    Grow(path, 9);
    // The tick is called directly, which spares the test a wait of one second.
    frame->GraphTimerTick();
    EXPECT_EQ(w->GetGraph(1)->Traces()->At(0)->PointCount(), 9);

    // The last graph removed: the window stays for the frame and its timer.
    w->RemoveGraphAt(1);
    // Carries out the pending deletions now, so that the next tick really runs with the graph
    // gone.
    FlushDeferredDeletes();
    EXPECT_EQ(frame->Window(), w);
    frame->GraphTimerTick();

    // Stopping also gives up the window: the frame's pointer becomes null and the manager no
    // longer counts it.
    frame->Stop();
    EXPECT_FALSE(frame->GraphTimer()->isActive());
    EXPECT_EQ(frame->Window(), nullptr);
    EXPECT_EQ(GraphWinManager().Count(), 0);
}

} // namespace

namespace {

TEST_F(ChannelGraphTest, AStackImpedanceRunShowsTheMasterAndBothSlaveElements) {
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    auto file = [&](const std::string& name, std::vector<int> vars, int16_t code, bool master) {
        // Every column of point i holds i + 1, so the three points are 1, 2 and 3 and none is
        // zero.
        ReplaceFile(Folder.Root() + name, DataFileBytes(vars, 3, code, [](int, int i) { return i + 1.0; }));
        TFileToDisplayEntry e = Entry(Folder.Root() + name);
        e.Master = master;
        return e;
    };
    TFilesToDisplay files{file("master.kxr", {4, 32, 37, 38}, 64, true),
                          file("slave.kxr", {4, 32, 110, 111, 114, 115}, 64, false)};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, files, true));
    // The first graph holds the master's single trace, the second one trace for each of the
    // slave's two elements.
    ASSERT_EQ(w->GraphCount(), 2);
    EXPECT_EQ(w->GetGraph(1)->TraceCount(), 1);
    EXPECT_EQ(w->GetGraph(2)->TraceCount(), 2);
    EXPECT_EQ(w->GetGraph(2)->Traces()->At(1)->GetInfo().YVar, 115);
    EXPECT_TRUE(w->GetGraph(2)->Controler()->Current().Style.XY1prop);
}

} // namespace
