/*
 * Drives real graph windows through the window manager and checks what each action leaves behind:
 * graph counts, the active graph, traces, axis ranges, message texts and files on disk. A test
 * takes the main window from the fixture, adds graphs to it, puts small data files in them and
 * then calls the window or the manager. State lives in the one global manager, which the fixture
 * resets around each test, so windows and stubbed dialogs do not carry over. Graph positions count
 * from 1, while the vectors and panels that tests compare them with count from 0.
 */
#include <QFileInfo>
#include <QFile>
#include <QPointer>

#include <cstring>
#include <random>

#include <qcustomplot.h>

#include "GraphWindowTestSupport.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

class GraphWindowTest : public GraphWindowFixture {
protected:
    // Plots Ewe against time and selects the new trace. The result is nullptr when the file cannot
    // be opened, so callers assert on it before they rely on the trace.
    TChartTrace* Show(TTeeGraph* g, const std::string& path) {
        lu::foundation::TFileVarRec vars;
        lu::foundation::TDataFileRec file;
        if (!OpenForTrace(path, vars, file)) return nullptr;
        TTraceParams p;
        p.XVar = kTimeVar;
        p.YVar = kEweVar;
        return g->AddTrace(vars, file, p, true, false);
    }
    // Matches a whole message text, not a part of it, so the wording in a test must be exact down
    // to the space before the exclamation mark.
    bool Shown(const std::string& text) const {
        const auto texts = Boxes.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(GraphWindowTest, AFifthGraphIsRefusedAndTheWindowKeepsFour) {
    TTeeGraphWin* w = FrameWindow();
    for (int k = 1; k <= 4; ++k)
        ASSERT_NE(w->AddGraph(), nullptr);
    EXPECT_EQ(w->AddGraph(), nullptr);
    EXPECT_TRUE(Shown("Cannot add more than 4 graphs !"));
    EXPECT_EQ(w->GraphCount(), 4);
    // The last graph added is the active one, and the refused call must not move the index past
    // it.
    EXPECT_EQ(w->ActiveIndex, 4);
}

TEST_F(GraphWindowTest, RemovingGraphTwoMovesTheOthersDownAndFramesOnlyTheActiveOne) {
    TTeeGraphWin* w = FrameWindow();
    std::vector<TTeeGraph*> g;
    for (int k = 1; k <= 4; ++k)
        g.push_back(w->AddGraph());
    // Graph 4 is active at this point, being the last added. The removal shifts old 3 to position
    // 2 and old 4 to position 3, and makes graph 1 active instead of keeping the frame on the old
    // one.
    EXPECT_TRUE(w->RemoveGraphAt(2));
    EXPECT_EQ(w->GraphCount(), 3);
    EXPECT_EQ(w->GetGraph(1), g[0]);
    EXPECT_EQ(w->GetGraph(2), g[2]);
    EXPECT_EQ(w->GetGraph(3), g[3]);
    EXPECT_EQ(w->GetGraph(4), nullptr);
    EXPECT_EQ(w->ActiveIndex, 1);
    EXPECT_TRUE(g[0]->IsHighlighted());
    EXPECT_FALSE(g[2]->IsHighlighted());
    EXPECT_FALSE(g[3]->IsHighlighted());
    // Graphs 3 and 4 now sit lower left and lower right.
    EXPECT_EQ(g[2]->parentWidget(), w->PanelGraph[1]);
    EXPECT_EQ(g[3]->parentWidget(), w->PanelGraph[2]);
    // Three graphs are left, so position 4 is out of range and the call reports false.
    EXPECT_FALSE(w->RemoveGraphAt(4));
    FlushDeferredDeletes();
}

TEST_F(GraphWindowTest, OneGraphIsNotFramedTwoAre) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* first = w->AddGraph();
    EXPECT_FALSE(first->IsHighlighted());
    TTeeGraph* second = w->AddGraph();
    EXPECT_TRUE(second->IsHighlighted());
    EXPECT_FALSE(first->IsHighlighted());
}

TEST_F(GraphWindowTest, RemovingTheLastGraphClosesAWindowButNotTheMainOne) {
    TTeeGraphWin* frame = FrameWindow();
    frame->AddGraph();
    // A QPointer turns null when its object is destroyed, so the later checks can ask whether the
    // window is gone without touching freed memory.
    QPointer<TTeeGraphWin> other = GraphWinManager().NewGraphWin(3);
    other->AddGraph();
    EXPECT_EQ(GraphWinManager().Count(), 2);

    EXPECT_TRUE(other->RemoveGraphAt(1));
    EXPECT_TRUE(other); // still there while the caller is on the stack
    // No event loop runs in the test, so the window's pending deletion happens only when the
    // posted events are sent by hand.
    FlushDeferredDeletes();
    EXPECT_FALSE(other);
    EXPECT_EQ(GraphWinManager().Count(), 1);

    // The main window's graph frame keeps its window (and its timer keeps refreshing it).
    EXPECT_TRUE(frame->RemoveGraphAt(1));
    FlushDeferredDeletes();
    EXPECT_EQ(GraphWinManager().GetActiveWin(), frame);
    EXPECT_EQ(frame->GraphCount(), 0);
    // A refresh must cope with a window that holds no graphs, and the window must still accept a
    // new one afterwards.
    frame->RefreshGraphTraces();
    EXPECT_NE(frame->AddGraph(), nullptr);
}

TEST_F(GraphWindowTest, SaveGraphStylesWritesOneCompanionPerFileOfTheFirstGraph) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g1 = w->AddGraph();
    TTeeGraph* g2 = w->AddGraph();
    const std::string a = WriteTimeEweFile(Folder, "a.kxr", 20);
    const std::string b = WriteTimeEweFile(Folder, "b.kxr", 20);
    const std::string c = WriteTimeEweFile(Folder, "c.kxr", 20);
    ASSERT_TRUE(Show(g1, a));
    // Files a and b share graph 1 and c is in graph 2 alone, so c shows that files of later graphs
    // get no companion.
    ASSERT_TRUE(Show(g1, b));
    ASSERT_TRUE(Show(g2, c));
    EXPECT_TRUE(w->SaveGraphStyles());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(GraphStyleFileName(a))));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(GraphStyleFileName(b))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(GraphStyleFileName(c))));
}

TEST_F(GraphWindowTest, ACompanionWithoutTraceVariablesOpensNothing) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    const std::string shown = WriteTimeEweFile(Folder, "shown.kxr", 10);
    ASSERT_TRUE(Show(g, shown));
    const std::string other = WriteTimeEweFile(Folder, "other.kxr", 10);
    TGraphWindowSetups empty;
    InitGraphWindowSetups(empty);
    // Zeroing the variables of every trace in every setup leaves a companion that can be written
    // and read but names nothing to plot.
    for (TGraphSetup& s : empty)
        for (TTraceStyle& t : s.Traces)
            t.Params.XVar = t.Params.YVar = 0;
    ASSERT_TRUE(WriteGraphStyleFile4(GraphStyleFileName(other), empty));
    // Earlier messages are dropped so that the empty check below covers the load alone.
    Boxes.Clear();
    EXPECT_FALSE(w->LoadFileWithGraphStyle(other));
    EXPECT_EQ(w->GraphCount(), 1);
    EXPECT_EQ(g->TraceCount(), 1);
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(GraphWindowTest, ShowDataFileOfAShownFileReloadsNothing) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    const std::string path = WriteTimeEweFile(Folder, "shown.kxr", 10);
    TChartTrace* trace = Show(g, path);
    ASSERT_TRUE(trace);
    GraphWinManager().ShowDataFile(Folder.Root(), "shown.kxr");
    EXPECT_EQ(LegendShown, 0);
    EXPECT_EQ(g->TraceCount(), 1);
    // The same trace pointer proves the trace was kept, not removed and built again, which a count
    // of 1 could not tell.
    EXPECT_EQ(g->Traces()->At(0), trace);
}

TEST_F(GraphWindowTest, ShowDataFileWithACompanionOpensItsGraphs) {
    const std::string path = WriteTimeEweFile(Folder, "styled.kxr", 10);
    {
        TTeeGraphWin* before = GraphWinManager().NewGraphWin(0);
        ASSERT_TRUE(Show(before->AddGraph(), path));
        ASSERT_TRUE(Show(before->AddGraph(), path));
        ASSERT_TRUE(before->SaveGraphStyles());
        // Deleted at once, not deferred: a window still showing the file would make the call below
        // find it already shown instead of reading the companion.
        delete before;
    }
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    GraphWinManager().ShowDataFile(Folder.Root(), "styled.kxr");
    EXPECT_EQ(LegendShown, 0);
    // The window started with one graph; the second comes from the companion, which was saved from
    // a window of two.
    EXPECT_EQ(w->GraphCount(), 2);
    EXPECT_TRUE(w->GetGraph(1)->ContainsFile(path));
    EXPECT_TRUE(w->GetGraph(2)->ContainsFile(path));
}

TEST_F(GraphWindowTest, ShowDataFileWithoutCompanionOpensTheFileSelectionWithThatFile) {
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    WriteTimeEweFile(Folder, "plain.kxr", 10);
    GraphWinManager().ShowDataFile(Folder.Root(), "plain.kxr");
    // The fixture's stub counts the call and answers Rejected, so the test sees the dialog open
    // with its file but nothing is plotted.
    EXPECT_EQ(LegendShown, 1);
    EXPECT_EQ(LegendFiles, 1);
}

TEST_F(GraphWindowTest, ShowDataFileWithoutNameOffersTheOpenDialog) {
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    // The stubbed open dialog returns these two paths, and both must reach the file selection.
    Chosen = {WriteTimeEweFile(Folder, "x.kxr", 5), WriteTimeEweFile(Folder, "y.kxr", 5)};
    GraphWinManager().ShowDataFile(Folder.Root(), "");
    EXPECT_EQ(LegendShown, 1);
    EXPECT_EQ(LegendFiles, 2);
}

TEST_F(GraphWindowTest, MouseModesOutsideTheRangeAreScroll) {
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    for (int mode : {0, 9}) {
        // Mode 3 is set again on each pass, so ending at mode 1 is a real change and not left over
        // from the pass before.
        GraphWinManager().SetMouseMode(3);
        EXPECT_EQ(w->MouseMode(), 3);
        EXPECT_TRUE(w->btnZoomIn->isChecked());
        GraphWinManager().SetMouseMode(mode);
        EXPECT_EQ(w->MouseMode(), 1) << mode;
        EXPECT_TRUE(w->btnScroll->isChecked());
        EXPECT_FALSE(w->btnZoomIn->isChecked());
    }
}

TEST_F(GraphWindowTest, ReloadFileRescalesAllButTheSparedGraph) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g1 = w->AddGraph();
    TTeeGraph* g2 = w->AddGraph();
    TTeeGraph* other = w->AddGraph();
    const std::string path = WriteTimeEweFile(Folder, "r.kxr", 10);
    ASSERT_TRUE(Show(g1, path));
    ASSERT_TRUE(Show(g2, path));
    ASSERT_TRUE(Show(other, WriteTimeEweFile(Folder, "other.kxr", 10)));
    // A range far from the data acts as a marker: the reloaded points run from 0 to 29, so a
    // rescaled axis ends below 100 and an untouched one still starts at 100.
    for (TTeeGraph* g : {g1, g2, other})
        g->DataChart2D()->xAxis->setRange(100, 200);
    ReplaceFile(path, DataFileBytes({kTimeVar, kEweVar}, 30, 6, [](int, int i) { return i; }));
    // The second argument spares g2 the rescaling only; its trace still takes the 30 new points.
    GraphWinManager().ReloadFile(path, g2);
    EXPECT_EQ(g1->Traces()->At(0)->PointCount(), 30);
    EXPECT_EQ(g2->Traces()->At(0)->PointCount(), 30);
    EXPECT_LT(g1->DataChart2D()->xAxis->range().upper, 100);
    EXPECT_DOUBLE_EQ(g2->DataChart2D()->xAxis->range().lower, 100);
    EXPECT_DOUBLE_EQ(other->DataChart2D()->xAxis->range().lower, 100) << "a graph without the file";
}

} // namespace

namespace {

TEST_F(GraphWindowTest, FilesShownByTheWindowAndTheirTraces) {
    TTeeGraphWin* w = FrameWindow();
    EXPECT_TRUE(w->AllGraphsShowOneFile()); // no graphs
    TTeeGraph* g1 = w->AddGraph();
    TTeeGraph* g2 = w->AddGraph();
    const std::string a = WriteTimeEweFile(Folder, "a.kxr", 5);
    const std::string b = WriteTimeEweFile(Folder, "b.kxr", 5);
    ASSERT_TRUE(Show(g1, a));
    ASSERT_TRUE(Show(g2, a));
    EXPECT_TRUE(w->AllGraphsShowOneFile());
    // Graph 2 now shows both a and b, which is enough to break the one-file rule although graph 1
    // shows only a.
    ASSERT_TRUE(Show(g2, b));
    EXPECT_FALSE(w->AllGraphsShowOneFile());

    TTeeGraph* found = nullptr;
    TChartTrace* trace = nullptr;
    ASSERT_TRUE(w->FindFileGraph(b, found, trace));
    EXPECT_EQ(found, g2);
    EXPECT_EQ(GraphWinManager().FindFileWin(b), w);
    // Clearing works per file across graphs: graph 1 loses its only trace, while graph 2 keeps the
    // one of b.
    GraphWinManager().ClearFileTraces(a);
    EXPECT_EQ(g1->TraceCount(), 0);
    EXPECT_EQ(g2->TraceCount(), 1);
    EXPECT_FALSE(w->ShowsFile(a));
    EXPECT_EQ(GraphWinManager().FindFileWin(a), nullptr);
}

} // namespace

// Companion files the program did not write: every byte of the four stored setups random (only the trace
// counts kept in range and graph 1's first trace kept as written, on time and Ewe, so that the reader takes
// the file and the window opens it with the random graph style, look, units and axes). The window opens the
// file and draws it.
TEST_F(GraphWindowTest, ACompanionOfRandomBytesStillOpensItsFile) {
    const std::string path = WriteTimeEweFile(Folder, "hostile.kxr", 30);
    TGraphWindowSetups setups;
    InitGraphWindowSetups(setups);
    setups[0].TraceCount = 1;
    setups[0].Traces[0].Params.XVar = kTimeVar;
    setups[0].Traces[0].Params.YVar = kEweVar;
    const std::string style = GraphStyleFileName(path);
    ASSERT_TRUE(WriteGraphStyleFile4(style, setups));
    QFile file(QString::fromStdString(style));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    // Byte positions in the companion: kPayload is where the setups start and kSetup the length of
    // one; kCount, kFirstLine and kFirstParams are offsets within a setup, kLine and kParams
    // lengths. The count of the third setup (k = 2) is thus at 114 + 2 * 23193 + 2805 = 49305. A
    // change of the stored layout must be followed here, or the loops below overwrite the wrong
    // bytes.
    constexpr int kPayload = 114, kSetup = 23193, kCount = 2805, kFirstLine = 2809, kLine = 18,
                  kFirstParams = 3078, kParams = 117;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // The generator's sequence is fixed by the C++ standard, so a seed named in a failure
        // reproduces the same bytes.
        std::mt19937 gen(seed);
        QByteArray bytes = written;
        // The bytes before kPayload stay as written.
        for (int i = kPayload; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(gen() & 0xFF);
        for (int k = 0; k < 4; ++k) {
            const int at = kPayload + k * kSetup + kCount;
            // Counts are 1 to 32 for the first setup, which must keep its known trace, and 0 to 32
            // for the others.
            const int32_t count =
                k == 0 ? 1 + static_cast<int32_t>(gen() % 32) : static_cast<int32_t>(gen() % 33);
            std::memcpy(bytes.data() + at, &count, 4);
        }
        // Copied back after the random fill, which would otherwise overwrite the line style and
        // the variables of the first trace.
        for (const auto& [at, size] :
             {std::pair{kPayload + kFirstLine, kLine}, {kPayload + kFirstParams, kParams}})
            std::memcpy(bytes.data() + at, written.constData() + at, static_cast<size_t>(size));
        QFile out(QString::fromStdString(style));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        TGraphWindowSetups read;
        // Checking the reader separately tells a rejected companion from a window that fails to
        // open an accepted one.
        ASSERT_TRUE(ReadGraphStyleFile4(style, read));
        TTeeGraphWin* w = FrameWindow();
        Boxes.Clear();
        const bool opened = w->LoadFileWithGraphStyle(path);
        EXPECT_TRUE(opened) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_TRUE(w->GetGraph(1) && w->GetGraph(1)->ContainsFile(path));
        // Replotting draws at once, so the random styles and axes go through the painting code
        // too, in every graph the companion opened.
        for (int g = 1; g <= w->GraphCount(); ++g)
            if (TTeeGraph* graph = w->GetGraph(g)) graph->DataChart2D()->replot();
    }
}
