/*
 * Exercises a graph from the data file to the drawn plot: small files are written to a temporary
 * folder, opened, added as traces, and then the plot, the axes, the setup and the message boxes
 * are checked. A trace takes its line style from the setup applied beforehand, so tests that
 * depend on styles call ApplySetup before adding files. Adding a trace can also change the shared
 * user settings, which the fixture saves and puts back around each test. A fake window stands in
 * as host where a graph has to create further graphs or ask for files.
 */
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"

#include "GraphWindowTestSupport.h"
#include "foundation/UserSettings.h"

#include <qcustomplot.h>

#include <QMenu>
#include <cmath>
#include <string>
#include <utility>

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

// A graph window of up to four graphs, reduced to what a graph asks of it.
class TFakeWindow : public IGraphWindowHost {
public:
    // The vector owns the graphs through pointers, so a graph keeps its address when the vector
    // grows and a test can go on using the first one after adding others.
    std::vector<std::unique_ptr<TTeeGraph>> Graphs;
    int FileSelectionShown = 0;
    // Each graph gets this window as its host, through which its menu asks for more graphs. With
    // four present the answer is null and nothing is added.
    TTeeGraph* AddGraph() override {
        if (Graphs.size() >= 4) return nullptr;
        Graphs.push_back(std::make_unique<TTeeGraph>(nullptr, this));
        return Graphs.back().get();
    }
    // Graphs are told apart by address, and one that this window does not hold gives -1.
    int GraphIndex(const TTeeGraph* g) const override {
        for (size_t i = 0; i < Graphs.size(); ++i)
            if (Graphs[i].get() == g) return static_cast<int>(i);
        return -1;
    }
    // Counts the request and answers false, as if no files had been chosen, so the asking graph
    // stays without traces.
    bool ShowFileSelection(TTeeGraph*) override {
        ++FileSelectionShown;
        return false;
    }
};

class TeeGraphTest : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        // The settings are shared by the whole process and some tests change them, directly or by
        // adding a trace, so a copy is kept and restored in TearDown.
        Saved = lu::foundation::UserSettings();
    }
    void TearDown() override {
        lu::foundation::UserSettings() = Saved;
        ChartFixture::TearDown();
    }

    // Opens the file and adds one trace of Ewe against time. Null means either that the file could
    // not be opened or that the graph refused the trace. With interactive set, the graph may
    // report a failure in a message box.
    TChartTrace* AddFile(TTeeGraph& g, const std::string& path, bool interactive = false) {
        lu::foundation::TFileVarRec vars;
        lu::foundation::TDataFileRec file;
        if (!OpenForTrace(path, vars, file)) return nullptr;
        TTraceParams p;
        p.XVar = kTimeVar;
        p.YVar = kEweVar;
        return g.AddTrace(vars, file, p, true, interactive);
    }
    // Three files of 10, 11 and 12 points, each chosen with Ewe against time.
    void ThreeTimeEweFiles(const std::string& prefix, TFileSelection& entries) {
        // Point i of a file lies at time i, so the files end at times 9, 10 and 11 and the
        // automatic time range depends on which of them are selected. A failed ASSERT leaves just
        // this helper, which is why callers test HasFatalFailure afterwards.
        for (int i = 0; i < 3; ++i) {
            auto& e = entries[static_cast<size_t>(i)];
            ASSERT_TRUE(OpenForTrace(WriteTimeEweFile(Folder, prefix + std::to_string(i) + ".kxr", 10 + i),
                                     e.Vars, e.File));
            e.Selected = true;
            e.XVar = kTimeVar;
            e.YVar = kEweVar;
        }
    }
    lu::foundation::TUserSettings Saved;
};

// A missing trace gives a default style, so a comparison can fail without reading through a null
// pointer.
TTraceLineStyle StyleOf(TChartTrace* t) {
    return t ? t->GetLineStyle() : TTraceLineStyle{};
}

} // namespace

TEST_F(TeeGraphTest, LargeFilesBecomeFastLines) {
    TTeeGraph g;
    g.resize(600, 400);
    TGraphSetup setup = g.Controler()->Current();
    // Every trace style starts with fast display off and points on, so that what differs below
    // comes from the number of points and not from the setup.
    for (auto& t : setup.Traces) {
        t.Line.FastDisplay = 0;
        t.Line.DrawPoints = 1;
    }
    g.Controler()->ApplySetup(setup, false);
    TChartTrace* small = AddFile(g, WriteTimeEweFile(Folder, "small.kxr", 100));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->PlottableDataCount(), 100);
    EXPECT_FALSE(StyleOf(small).FastDisplay);

    // The sizes step through three ways of drawing: 100 points keep the style as set, 10001 turn
    // to lines without points, and 25001 add under-sampling to that.
    TChartTrace* big = AddFile(g, WriteTimeEweFile(Folder, "big.kxr", 10001));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->PlottableDataCount(), 10001);
    EXPECT_EQ(StyleOf(big).FastDisplay, 1);
    EXPECT_EQ(StyleOf(big).DrawLines, 1);
    EXPECT_EQ(StyleOf(big).DrawPoints, 0);
    EXPECT_EQ(StyleOf(big).UnderSampling, 0);

    TChartTrace* huge = AddFile(g, WriteTimeEweFile(Folder, "huge.kxr", 25001));
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(StyleOf(huge).UnderSampling, 1);
    auto* graph = qobject_cast<QCPGraph*>(huge->Plottable());
    ASSERT_NE(graph, nullptr); // time only grows: drawn as a sorted graph
    // Adaptive sampling thins what QCustomPlot draws when points crowd together, while the data of
    // the graph stay complete.
    EXPECT_TRUE(graph->adaptiveSampling());
    EXPECT_EQ(graph->scatterStyle().shape(), QCPScatterStyle::ssNone);
    EXPECT_EQ(g.DataChart2D()->plottableCount(), 3);
    // The traces are drawn on the main layer, above the grid.
    EXPECT_EQ(huge->Plottable()->layer()->name(), "main");
    EXPECT_GT(g.DataChart2D()->layer("main")->index(), g.DataChart2D()->layer("grid")->index());
}

// A new graph's axis styles are not enabled; the axes a trace is drawn against show all the same,
// with their ticks, while an axis without a trace stays hidden.
TEST_F(TeeGraphTest, AxesOfTheTracesAreShown) {
    TTeeGraph g;
    g.resize(600, 400);
    // Checked before a trace exists, so the visible axis further down is known to come from adding
    // one.
    ASSERT_FALSE(g.DataChart2D()->xAxis->visible());
    ASSERT_NE(AddFile(g, WriteTimeEweFile(Folder, "one.kxr", 10)), nullptr);
    EXPECT_TRUE(g.DataChart2D()->xAxis->visible());
    EXPECT_TRUE(g.DataChart2D()->yAxis->visible());
    EXPECT_FALSE(g.DataChart2D()->yAxis2->visible());
    g.Controler()->ApplySetup(g.Controler()->Current(), false); // re-applying a style keeps them
    EXPECT_TRUE(g.DataChart2D()->xAxis->visible());
}

TEST_F(TeeGraphTest, FastDisplayOptionsAreNormalisedBeforeAdding) {
    auto& s = lu::foundation::UserSettings();
    // Under-sampling without fast display is a combination that adding a trace resolves in the
    // shared settings: fast display is turned on with the 25000 points given for under-sampling,
    // and under-sampling moves to ten times that, 250000.
    s.FastDiplayTraces = false;
    s.UnderSampleTrace = true;
    s.UnderSamplePoints = 25000;
    TTeeGraph g;
    ASSERT_NE(AddFile(g, WriteTimeEweFile(Folder, "a.kxr", 5)), nullptr);
    EXPECT_TRUE(s.FastDiplayTraces);
    EXPECT_EQ(s.FastDiplayPoints, 25000);
    EXPECT_EQ(s.UnderSamplePoints, 250000);
    // A limit as low as 3 points is raised to 10 when the next trace is added.
    s.FastDiplayPoints = 3;
    ASSERT_NE(AddFile(g, WriteTimeEweFile(Folder, "b.kxr", 5)), nullptr);
    EXPECT_EQ(s.FastDiplayPoints, 10);
}

TEST_F(TeeGraphTest, TheThirtyThirdTraceIsRefusedSilently) {
    TTeeGraph g;
    TGraphSetup setup = g.Controler()->Current();
    // Each slot gets a colour of its own, 0x010000 plus its index, so a trace's colour tells which
    // slot its style came from.
    for (int i = 0; i < kMaxTraces; ++i)
        setup.Traces[static_cast<size_t>(i)].Line.LineColor = static_cast<uint32_t>(0x010000 + i);
    g.Controler()->ApplySetup(setup, false);
    const std::string path = WriteTimeEweFile(Folder, "f.kxr", 3);
    TChartTrace* last = nullptr;
    for (int i = 0; i < kMaxTraces; ++i)
        ASSERT_NE(last = AddFile(g, path), nullptr) << i;
    // The last trace accepted has the colour of slot 31, so the slots were used in order with none
    // skipped or shared.
    EXPECT_EQ(StyleOf(last).LineColor, 0x010000u + 31);
    // Asked interactively, so a message would have been possible, yet the refusal gives null and
    // no box.
    EXPECT_EQ(AddFile(g, path, true), nullptr);
    EXPECT_EQ(g.TraceCount(), kMaxTraces);
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(TeeGraphTest, EmptyAndUnreadableFiles) {
    TTeeGraph g;
    // A file without points still yields a trace, which counts as one of the graph's traces and
    // merely has nothing to draw.
    TChartTrace* empty = AddFile(g, WriteTimeEweFile(Folder, "empty.kxr", 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->PlottableDataCount(), 0);
    g.Controler()->AutoScale(1); // nothing to fit: no crash
    g.DataChart2D()->replot();

    // A trace whose Y variable the file cannot give is reported and removed.
    lu::foundation::TFileVarRec vars;
    lu::foundation::TDataFileRec file;
    // Opened by hand because AddFile asks for Ewe, while here the Y variable has to be one that is
    // not in the file.
    ASSERT_TRUE(OpenForTrace(WriteTimeEweFile(Folder, "g.kxr", 4), vars, file));
    TTraceParams p;
    p.XVar = kTimeVar;
    p.YVar = 8; // I, not recorded
    EXPECT_EQ(g.AddTrace(vars, file, p, true, true), nullptr);
    // The failed trace is gone again and the one left is that of the empty file.
    EXPECT_EQ(g.TraceCount(), 1);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves the rest of its text open.
    EXPECT_EQ(Boxes.Texts()[0].rfind("Cannot load the trace ", 0), 0u);
}

TEST_F(TeeGraphTest, FileSelectionSkipsWhatTheFileCannotGive) {
    TTeeGraph g;
    g.resize(600, 400);
    TFileSelection entries{};
    ThreeTimeEweFiles("s", entries);
    ASSERT_FALSE(HasFatalFailure());
    entries[1].YVar = 8;         // not in the file: skipped without a message
    entries[2].Selected = false; // not chosen
    int index = -1;
    ASSERT_TRUE(StandardRepresentations().FindByName("Ewe vs. t", index));
    ASSERT_TRUE(g.ApplyFileSelection(entries, StandardRepresentations().GetRepresentation(index), true));
    EXPECT_EQ(g.TraceCount(), 1);
    EXPECT_TRUE(Boxes.Texts().empty());
    // Refreshing is switched on by a selection that gave traces and off again once they are
    // cleared.
    EXPECT_TRUE(g.RefreshEnabled);
    // Only the first file is left, with 10 points at times 0 to 9. The automatic range adds 2 % of
    // the span on each side, so it ends at 9 + 0.18 = 9.18.
    EXPECT_NEAR(g.DataChart2D()->xAxis->range().upper, 9 + 9 * 0.02, 1e-9);
    EXPECT_TRUE(g.ClearTraces(true));
    EXPECT_FALSE(g.RefreshEnabled);
    EXPECT_EQ(g.TraceCount(), 0);
    EXPECT_TRUE(g.ClearTraces(true)) << "nothing to remove is no failure";
}

// The selection applied again as it is: the trace selected stays so (its axis keeps its colour) and,
// keeping the zoom, the axes stay automatic (the setup, so the graph's style file, as it was); other
// traces shown in the kept ranges make them hand-set.
TEST_F(TeeGraphTest, TheSameFileSelectionAppliedAgainKeepsTheSelectedTraceAndTheAutomaticAxes) {
    TTeeGraph g;
    g.resize(600, 400);
    TFileSelection entries{};
    ThreeTimeEweFiles("k", entries);
    ASSERT_FALSE(HasFatalFailure());
    // The third file is held back so that it can be added at the end as the trace that changes the
    // selection.
    entries[2].Selected = false;
    int index = -1;
    ASSERT_TRUE(StandardRepresentations().FindByName("Ewe vs. t", index));
    const TGraphRepresentation& r = StandardRepresentations().GetRepresentation(index);
    ASSERT_TRUE(g.ApplyFileSelection(entries, r, true));
    // Selecting the trace colours its axis, so the colour is read after this call and not before.
    ASSERT_TRUE(g.SelectChartTrace(g.Traces()->At(0)));
    const QColor axis = g.DataChart2D()->yAxis->basePen().color();
    // A copy, because the controller's current setup can change with each selection applied below,
    // and the comparison needs the state from before.
    const TGraphSetup shown = g.Controler()->Current();
    const QCPRange x = g.DataChart2D()->xAxis->range();
    // Both ways of applying are tried on the unchanged selection. The range already fits these
    // traces, so rescaling has to end at the same range as keeping it.
    for (const bool rescale : {true, false}) {
        SCOPED_TRACE(rescale);
        ASSERT_TRUE(g.ApplyFileSelection(entries, r, rescale));
        EXPECT_EQ(g.Traces()->IndexOf(g.Traces()->SelectedTrace()), 0);
        EXPECT_EQ(g.DataChart2D()->yAxis->basePen().color(), axis);
        EXPECT_EQ(g.DataChart2D()->xAxis->range(), x);
        const TGraphSetup& again = g.Controler()->Current();
        // The pairs hold pointers, so the axes are compared in place, each with its state before
        // the selection was applied again.
        for (const auto& [was, now] :
             {std::pair{&shown.XAxis, &again.XAxis}, std::pair{&shown.Y1Axis, &again.Y1Axis},
              std::pair{&shown.Y2Axis, &again.Y2Axis}})
            EXPECT_EQ(now->AutoScale, was->AutoScale) << now->Name.Str();
    }
    // The third file runs to time 11, while the range kept from the first two ends at 10.2. The
    // axes no longer fit the traces shown, so AutoScale goes to 0 to hold the range.
    entries[2].Selected = true;
    ASSERT_TRUE(g.ApplyFileSelection(entries, r, false));
    EXPECT_EQ(g.DataChart2D()->xAxis->range(), x);
    EXPECT_EQ(g.Controler()->Current().XAxis.AutoScale, 0);
    EXPECT_EQ(g.Controler()->Current().Y1Axis.AutoScale, 0);
}

TEST_F(TeeGraphTest, LoadFileWithSetupUsesTheRecordsTraces) {
    TTeeGraph g;
    TGraphSetup record = g.Controler()->Current();
    // The record asks for one trace, Ewe against time, and LoadFileWithSetup creates it from these
    // parameters without any trace being added by the test.
    record.TraceCount = 1;
    record.Traces[0].Params.XVar = kTimeVar;
    record.Traces[0].Params.YVar = kEweVar;
    record.XAxis.AutoScale = record.Y1Axis.AutoScale = record.Y2Axis.AutoScale = 1;
    const std::string path = WriteTimeEweFile(Folder, "w.kxr", 21);
    EXPECT_TRUE(g.LoadFileWithSetup(path, record));
    EXPECT_EQ(g.TraceCount(), 1);
    EXPECT_TRUE(g.ContainsFile(path));
    // 21 points span times 0 to 20, and the margin of 2 % is 0.4, so the axis starts at -0.4.
    EXPECT_NEAR(g.DataChart2D()->xAxis->range().lower, -0.4, 1e-9);
    EXPECT_FALSE(g.LoadFileWithSetup(Folder.Root() + "missing.kxr", record));
    TGraphSetup noVars = record;
    // With a Y variable of 0 the record describes no trace to draw, and loading fails although the
    // file itself is readable.
    noVars.Traces[0].Params.YVar = 0;
    EXPECT_FALSE(g.LoadFileWithSetup(path, noVars));
    // One file that loads is enough for success, even when another in the list is missing.
    EXPECT_TRUE(g.LoadFilesWithSetup({path, Folder.Root() + "missing.kxr"}, record));
}

TEST_F(TeeGraphTest, AddGraphShowsTheCompanionRepresentation) {
    TFakeWindow window;
    TTeeGraph* first = window.AddGraph();
    // Variable 32 falls with the point index, 1000, 500, 333.3 and so on, while the others rise 1,
    // 2, 3.
    Folder.WriteFile("eis.kxr",
                     DataFileBytes({kTimeVar, kEweVar, 32, 35, 36, 37, 38}, 8, 6,
                                   [](int id, int i) { return id == 32 ? 1000.0 / (i + 1) : i + 1.0; }));
    ASSERT_NE(AddFile(*first, Folder.Root() + "eis.kxr"), nullptr);
    ASSERT_TRUE(first->ApplyRepresentationByName("Bode Impedance"));
    // The first graph shows Bode, so the new one takes the same file and shows it as Nyquist, with
    // variable 37 on X, without asking for files.
    first->mnuAddGraphClick();
    ASSERT_EQ(window.Graphs.size(), 2u);
    TTeeGraph* second = window.Graphs[1].get();
    EXPECT_EQ(second->RepresentationName(), "Nyquist Impedance");
    EXPECT_EQ(second->TraceCount(), 1);
    EXPECT_EQ(second->Traces()->At(0)->GetInfo().XVar, 37);
    EXPECT_EQ(window.FileSelectionShown, 0);
    // As third and fourth graph the file selection dialog opens instead.
    first->mnuAddGraphClick();
    first->mnuAddGraphClick();
    EXPECT_EQ(window.FileSelectionShown, 2);
    // The file selection was answered with false, so no representation was set on the third graph.
    EXPECT_EQ(window.Graphs[2]->RepresentationIndex, -1);
    first->mnuAddGraphClick(); // a fifth is refused by the window
    EXPECT_EQ(window.Graphs.size(), 4u);
}

TEST_F(TeeGraphTest, AddGraphOfAFileOfUnknownTechniqueOpensTheSelection) {
    TFakeWindow window;
    TTeeGraph* first = window.AddGraph();
    ASSERT_NE(AddFile(*first, WriteTimeEweFile(Folder, "x.kxr", 8, 0)), nullptr);
    // Here even the second graph asks for files, because no companion representation can be picked
    // for an unknown technique.
    first->mnuAddGraphClick();
    EXPECT_EQ(window.FileSelectionShown, 1);
}

TEST_F(TeeGraphTest, RefreshReadsOnlyNewPointsAndStopsAfterClose) {
    TTeeGraph g;
    const std::string path = WriteTimeEweFile(Folder, "live.kxr", 10);
    TChartTrace* t = AddFile(g, path);
    ASSERT_NE(t, nullptr);
    g.DataChart2D()->xAxis->setRange(2, 3); // the user's zoom
    // The same path is written again with 25 points, the way a running measurement grows. The
    // refresh extends the existing trace from 10 to 25 points and leaves the zoom at 2 to 3.
    WriteTimeEweFile(Folder, "live.kxr", 25);
    g.RefreshTracesIfShown();
    EXPECT_EQ(t->PlottableDataCount(), 25);
    EXPECT_DOUBLE_EQ(g.DataChart2D()->xAxis->range().lower, 2);
    // Once the graph has been asked to close, a refresh does nothing: the file grows to 30 points
    // and the trace stays at 25.
    g.CloseQuery();
    WriteTimeEweFile(Folder, "live.kxr", 30);
    g.RefreshTracesIfShown();
    EXPECT_EQ(t->PlottableDataCount(), 25);
}

TEST_F(TeeGraphTest, RemoveTraceAsksFirst) {
    TTeeGraph g;
    g.mnuRemoveTraceClick(); // no trace: a beep only
    EXPECT_TRUE(Boxes.Texts().empty());
    ASSERT_NE(AddFile(g, WriteTimeEweFile(Folder, "r.kxr", 3)), nullptr);
    // The answers are used in order, one for each question: the first click is cancelled and keeps
    // the trace, the second is confirmed and removes it. The click without a trace came earlier
    // and asked nothing.
    Boxes.Answer({lu::platform::IDCANCEL, lu::platform::IDOK});
    g.mnuRemoveTraceClick();
    EXPECT_EQ(g.TraceCount(), 1);
    g.mnuRemoveTraceClick();
    EXPECT_EQ(g.TraceCount(), 0);
    ASSERT_EQ(Boxes.Texts().size(), 2u);
    EXPECT_EQ(Boxes.Texts()[0], "Remove r.kxr Ewe vs. time trace ?"); // the file, then the caption
}

TEST_F(TeeGraphTest, MenusAndFitGuards) {
    TTeeGraph g;
    // Menu entries are found by object name, so renaming one makes the lookup return null.
    EXPECT_NE(g.PopupMnu2D()->findChild<QAction*>("mnuAddGraph"), nullptr);
    EXPECT_NE(g.PopupMnu3D()->findChild<QAction*>("mnuEditAxisItem"), nullptr);
    auto* active = g.PopupMnu2D()->findChild<QMenu*>("mnuActiveTrace");
    // Without traces the submenu is filled with nothing. Later it gets its single entry from
    // opening the popup, with no direct call.
    g.FillActiveTraceMenu(active);
    EXPECT_TRUE(active->actions().isEmpty());
    ASSERT_NE(AddFile(g, WriteTimeEweFile(Folder, "m.kxr", 3)), nullptr);
    g.PopupMnu2DPopup();
    EXPECT_EQ(active->actions().size(), 1);
    EXPECT_FALSE(g.PopupMnu3D()->findChild<QAction*>("mnuOpenGL")->isVisible());
    // The flag is set by hand, as no fit is started here. Removing the graph and choosing files
    // each look at it first and answer with their own message instead of acting.
    g.FitRunning = true;
    g.mnuRemoveGraphClick();
    g.mnuFilesSelectionClick();
    EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{"Cannot remove graph while a fit is running !",
                                                       "Operation canceled while a fit is running !"}));
}

// A file that a tool writes again whole, with another number of points, is read again by the graph (as the
// tool asks); the live refresh after it keeps what the graph read: its first point, without a value, is
// not drawn, so the file holds a point more than the trace, and the refresh read none again on from there.
namespace {
// NaN marks a point without a value, so point 0 is left out of the trace and the values go on with
// 99, 98 and so on.
double EweWithoutFirst(int i) {
    return i == 0 ? std::nan("") : 100.0 - i;
}
} // namespace
TEST_F(TeeGraphTest, RefreshAfterTheFileWasReadAgainWholeKeepsItsPoints) {
    // The file once grows and once shrinks. Shrinking matters because a trace of 127 points then
    // has to drop to 49 and may keep nothing from the longer file.
    for (const auto& [before, after] : {std::pair{50, 128}, std::pair{128, 50}}) {
        SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(after) + " points");
        TTeeGraph g;
        const std::string path = WriteTimeEweFile(Folder, "result.kxr", before, 6, &EweWithoutFirst);
        TChartTrace* t = AddFile(g, path);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->PointCount(), before - 1);
        WriteTimeEweFile(Folder, "result.kxr", after, 6, &EweWithoutFirst);
        g.RefreshFile(path);
        ASSERT_EQ(t->PointCount(), after - 1);
        // Nothing was written since RefreshFile, so the live refresh has to leave the trace as it
        // is, for instance at 127 points for a file of 128.
        g.RefreshTracesIfShown();
        ASSERT_EQ(t->PointCount(), after - 1);
        // The points held by the trace's model are counted as well, so that the two cannot drift
        // apart unnoticed.
        ASSERT_EQ(t->ModelTrace().Main.Count(), after - 1);
        // Because point 0 is missing, point i of the file is at index i - 1: time 1 with value 99
        // comes first. Comparing every point shows one that was repeated, shifted or left over
        // from the earlier file, which the count alone could miss.
        for (int i = 1; i < after; ++i) {
            EXPECT_DOUBLE_EQ(t->XValues()[static_cast<size_t>(i - 1)], i);
            EXPECT_DOUBLE_EQ(t->YValues()[static_cast<size_t>(i - 1)], 100.0 - i);
        }
    }
}
