/*
 * Applies named or indexed graph representations to traces read from small data files written on
 * the spot, then checks the traces, axes, messages and combo entries that result. A test typically
 * takes the frame window, adds a graph and shows a file on it, since the representation works on
 * the files the graph already displays. Indexes belong to one list, standard or user, so an index
 * is passed together with the list it came from. The frequency choice goes through a service
 * shared by the process, which has to be released after each test.
 */
#include <QComboBox>

#include "GraphWindowTestSupport.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

constexpr int kFreq = 32, kModZ = 36;

class RepresentationTest : public GraphWindowFixture {
protected:
    // A test may bind a handler that captures its own local variables by reference. They are gone
    // once the test body returns, so the handler is unbound here, before anything else is torn
    // down.
    void TearDown() override {
        GraphWinServices().ChooseFrequencies.Unbind();
        GraphWindowFixture::TearDown();
    }
    // An impedance file measured at the given frequencies, one point each, over time.
    std::string ImpedanceFile(const std::string& name, std::vector<double> freqs) {
        Folder.WriteFile(name, DataFileBytes({kTimeVar, kFreq, kModZ}, static_cast<int>(freqs.size()), 6,
                                             [freqs](int id, int i) {
                                                 // Only the frequency column takes the given values;
                                                 // time and kModZ both get i + 1, so the first point
                                                 // reads 1 in each.
                                                 return id == kFreq ? freqs[static_cast<size_t>(i)] : i + 1.0;
                                             }));
        return Folder.Root() + name;
    }
    TChartTrace* Show(TTeeGraph* g, const std::string& path, int x, int y) {
        return ShowFileTrace(g, path, x, y);
    }
};

TEST_F(RepresentationTest, FrequencyRepresentationsOfferTheCommonFrequencies) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    ASSERT_TRUE(Show(g, ImpedanceFile("a.kxr", {1000, 100, 10}), kTimeVar, kModZ));
    ASSERT_TRUE(Show(g, ImpedanceFile("b.kxr", {100, 10, 1}), kTimeVar, kModZ));
    std::vector<float> offered;
    bool accept = true;
    // The files hold 1000, 100, 10 and 100, 10, 1, so only 100 and 10 should be offered. The
    // handler ticks both whatever it returns, which leaves the return value alone to decide
    // between accepting and cancelling.
    GraphWinServices().ChooseFrequencies.Bind([&](const std::vector<float>& o, std::vector<float>& checked) {
        offered = o;
        checked = {100.0f, 10.0f};
        return accept;
    });
    int index = -1;
    ASSERT_TRUE(StandardRepresentations().FindByName("|Z| vs. t", index));
    ASSERT_TRUE(g->ApplyRepresentation(index, StandardRepresentations(), false, false, true));
    EXPECT_EQ(offered, (std::vector<float>{100.0f, 10.0f}));
    ASSERT_EQ(g->TraceCount(), 4); // two files, two frequencies each
    // The second trace has the second frequency, so the frequencies of one file come before those
    // of the next.
    EXPECT_FLOAT_EQ(g->Traces()->At(1)->GetInfo().frequency, 10.0f);

    // The bound handler holds a reference to this variable, so it need not be bound again.
    accept = false; // cancelled: one plain trace per file
    ASSERT_TRUE(g->ApplyRepresentation(index, StandardRepresentations(), false, false, true));
    ASSERT_EQ(g->TraceCount(), 2);
    EXPECT_FLOAT_EQ(g->Traces()->At(0)->GetInfo().frequency, 0.0f);
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(RepresentationTest, AFileLackingTheVariablesIsReportedAndTheGraphKept) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    ASSERT_TRUE(Show(g, WriteTimeEweFile(Folder, "cv.kxr", 5), kTimeVar, kEweVar));
    int index = -1;
    ASSERT_TRUE(StandardRepresentations().FindByName("|Z| vs. t", index));
    EXPECT_FALSE(g->ApplyRepresentation(index, StandardRepresentations(), false, false, true));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    // A search from position 0 can match only at the start, so this tests the prefix; the next
    // line tests the last 22 characters, the length of the expected ending. The wording between
    // them is left open.
    EXPECT_EQ(Boxes.Texts()[0].rfind("Cannot display ", 0), 0u);
    EXPECT_EQ(Boxes.Texts()[0].substr(Boxes.Texts()[0].size() - 22), " for the file cv.kxr !");
    EXPECT_EQ(g->TraceCount(), 1);
    // An index outside the list fails with a message of its own, added after the first one.
    EXPECT_FALSE(g->ApplyRepresentation(999, StandardRepresentations(), false, false, true));
    EXPECT_EQ(Boxes.Texts().back(), "Invalid representation selected (999) !");
}

TEST_F(RepresentationTest, ANameOfNoRepresentationOpensTheFileSelection) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    ASSERT_TRUE(Show(g, WriteTimeEweFile(Folder, "cv.kxr", 5), kTimeVar, kEweVar));
    g->ApplyRepresentationByName("no such representation");
    EXPECT_EQ(LegendShown, 1);
    EXPECT_EQ(LegendFiles, 1);
}

// "Separate traces": the Y2 curves go to the graph after this one (its traces replaced, this graph's
// setup taken), or to this graph's right axis when the window holds four graphs or one graph is asked.
TEST_F(RepresentationTest, SeparateTracesPutTheY2CurvesOnTheNextGraph) {
    int bode = -1;
    ASSERT_TRUE(StandardRepresentations().FindByName("Bode Impedance", bode));
    // Works on a copy, so the standard list stays as it is; the index returned by Add is valid for
    // the user list only.
    TGraphRepresentation separate = StandardRepresentations().GetRepresentation(bode);
    separate.Name = "Bode apart";
    separate.SeparateTraces = 1;
    const int index = UserRepresentations().Add(separate);
    constexpr int kPhase = 35;
    Folder.WriteFile("z.kxr", DataFileBytes({kTimeVar, kFreq, kModZ, kPhase}, 3, 6, [](int id, int i) {
                         return id == kFreq ? 1000.0 / (i + 1) : i + 1.0;
                     }));
    const std::string z = Folder.Root() + "z.kxr";

    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    TTeeGraph* next = w->AddGraph();
    // Gives the next graph a trace beforehand, so that the count of 1 below proves a replacement
    // and not an addition.
    ASSERT_TRUE(Show(next, WriteTimeEweFile(Folder, "cv.kxr", 5), kTimeVar, kEweVar));
    ASSERT_TRUE(Show(g, z, kTimeVar, kModZ));
    ASSERT_TRUE(g->ApplyRepresentation(index, UserRepresentations(), false, false, true));
    EXPECT_EQ(w->GraphCount(), 2);
    ASSERT_EQ(g->TraceCount(), 1);
    EXPECT_EQ(g->Traces()->At(0)->GetInfo().YVar, kModZ);
    ASSERT_EQ(next->TraceCount(), 1) << "the trace it had is gone";
    EXPECT_EQ(next->Traces()->At(0)->GetInfo().YVar, kPhase);
    // On a graph of its own the phase curve uses the left axis, although it is a Y2 curve in the
    // representation.
    EXPECT_FALSE(next->Traces()->At(0)->OnY2());
    EXPECT_EQ(next->Controler()->Current().XAxis.ProcessID, separate.XProcess);
    // Filling the next graph must not move the active graph away from the one the representation
    // was applied to.
    EXPECT_EQ(w->GetActiveGraph(), g);

    // The last graph of the window gets a new one after it.
    ASSERT_TRUE(next->ApplyRepresentation(index, UserRepresentations(), false, false, true));
    ASSERT_EQ(w->GraphCount(), 3);
    // Graphs are numbered from 1 here, so 3 is the graph just created.
    EXPECT_EQ(w->GetGraph(3)->TraceCount(), 1);

    // One graph asked, or no room left: the right axis of this graph.
    ASSERT_TRUE(g->ApplyRepresentation(index, UserRepresentations(), false, true, true));
    ASSERT_EQ(g->TraceCount(), 2);
    EXPECT_TRUE(g->Traces()->At(1)->OnY2());
    // The fourth graph fills the window. The call below no longer asks for one graph, yet the Y2
    // curve stays on the right axis, even though another graph follows this one.
    ASSERT_NE(w->AddGraph(), nullptr);
    ASSERT_TRUE(g->ApplyRepresentation(index, UserRepresentations(), false, false, true));
    EXPECT_EQ(g->TraceCount(), 2);
    EXPECT_EQ(w->GraphCount(), 4);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front();
}

// A stack representation draws one trace per element the file stores, and says nothing of the others.
TEST_F(RepresentationTest, AStackRepresentationDrawsEveryElementTheFileHolds) {
    // The id between these two, 212, is not stored in the file: the traces must skip the gap
    // instead of stopping at it.
    constexpr int kElement1 = 211, kElement3 = 213;
    Folder.WriteFile("stack.kxr", DataFileBytes({kTimeVar, kElement1, kElement3}, 4, 6,
                                                [](int id, int i) { return id == kTimeVar ? i : id + i; }));
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    ASSERT_TRUE(Show(g, Folder.Root() + "stack.kxr", kTimeVar, kElement1));
    ASSERT_TRUE(g->ApplyRepresentationByName("E stack slave vs. t"));
    ASSERT_EQ(g->TraceCount(), 2);
    EXPECT_EQ(g->Traces()->At(0)->GetInfo().YVar, kElement1);
    EXPECT_EQ(g->Traces()->At(1)->GetInfo().YVar, kElement3);
    // The file stores id + i, so point 2 of this trace is 213 + 2 = 215, which shows that the
    // values come from the right column.
    EXPECT_DOUBLE_EQ(g->Traces()->At(1)->YValues()[2], kElement3 + 2);
    EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front();
}

TEST_F(RepresentationTest, TheComboListsWhatFitsAndMarksTheCurrentOne) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    // With no trace on the graph, the placeholder is the single entry.
    w->FillRepresentationList();
    ASSERT_EQ(w->cmboRepresentation->count(), 1);
    EXPECT_EQ(w->cmboRepresentation->currentText(), "Selector...");
    ASSERT_TRUE(Show(g, WriteTimeEweFile(Folder, "cv.kxr", 5), kTimeVar, kEweVar));
    ASSERT_TRUE(g->ApplyRepresentationByName("Ewe vs. t"));
    // The list is filled again after the representation is applied, and its current entry is then
    // the applied one. The impedance entry is absent because the file lacks its variables.
    w->FillRepresentationList();
    EXPECT_EQ(w->cmboRepresentation->currentText(), "Ewe vs. t");
    EXPECT_EQ(w->cmboRepresentation->findText("|Z| vs. t"), -1);
}

} // namespace

#include "graphs/windows/ui/GraphSetupControler.h"

namespace {

TEST_F(RepresentationTest, TracesFollowTheAxisProcessOfTheirGraph) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    TGraphSetup setup = g->Controler()->Current();
    // Set before the trace is shown, so its points are built with the process in place. The last
    // Ewe value, 2, comes out as -2, while X, whose process is untouched, keeps its 4.
    setup.Y1Axis.ProcessID = 1; // negation
    g->Controler()->ApplySetup(setup, false);
    TChartTrace* t = Show(g, WriteTimeEweFile(Folder, "cv.kxr", 5), kTimeVar, kEweVar);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ModelTrace().Main.Count(), 5);
    EXPECT_DOUBLE_EQ(t->YValues()[4], -2.0);
    EXPECT_DOUBLE_EQ(t->XValues()[4], 4.0);
}

} // namespace
