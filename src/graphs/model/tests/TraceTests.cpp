/*
 * Checks traces, their list and the unit helpers against small data files that are built in memory
 * and written to a temporary folder. A typical test writes a file, opens a trace on two of its
 * variables, calls Rebuild and compares the points, the break and skipped indexes or the titles
 * with values worked out from the file's rows. A recording host stands in for the chart, supplying
 * axis ranges and setup and logging what the list reports. Settings, bound services and time
 * limits are shared by the whole program, so the fixture resets them around each test.
 */
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/Services.h"
#include "foundation/Services.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/TracesList.h"
#include "graphs/model/VariableUnits.h"

#include "datafiles/DataFileOpen.h"
#include "datafiles/FileAccess.h"
#include "foundation/RefElectrodes.h"
#include "foundation/UserSettings.h"
#include "platform/Files.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "TestDataFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using namespace lu::graphs;

namespace {

// Put in a file's row to make one variable undefined there; the trace then skips that row and
// lists its index in SkippedPoints.
constexpr double kNaNTrace = std::numeric_limits<double>::quiet_NaN();

// A host that writes down what its list tells it, the traces named by their place in the list.
class TRecordingHost : public TTraceHost {
public:
    // Kept in the order of arrival, because the test that reads it compares the whole sequence and
    // not just which events occurred.
    std::vector<std::string> Events;
    void TraceAdded(TTrace& t) override { Events.push_back("added " + Name(t)); }
    void TraceRemoving(TTrace& t) override { Events.push_back("removing " + Name(t)); }
    // The flag is true when the trace was selected already, which the log shows as "again".
    void TraceSelected(TTrace& t, bool was) override {
        Events.push_back("selected " + Name(t) + (was ? " again" : ""));
    }
    void TraceRebuilding(TTrace& t) override { Events.push_back("rebuilding " + Name(t)); }
    void TraceRebuilt(TTrace& t, bool whole) override {
        Events.push_back("rebuilt " + Name(t) + (whole ? " whole" : " tail"));
    }

private:
    // The place is looked up when the event arrives, so the same trace can change its number after
    // a removal. A trace being removed still has its number, which shows that the list reports it
    // before taking it out. Without a list, or for a trace not in it, the name is "?".
    std::string Name(const TTrace& t) const {
        for (int i = 0; Traces && i < Traces->Count(); ++i)
            if (Traces->GetTrace(i) == &t) return std::to_string(i);
        return "?";
    }
};

// Each test gets its own folder, host and list, while the settings and services that outlive a
// test are put back by SetUp and TearDown.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseGraphRepresentations();
        InitialiseTechRepresentations();
        InitialiseFormulaParser();
        InitGraphSetup(Host.Setup);
        // Taken before the test body runs, so that a test may change the settings through the
        // reference and TearDown can restore them all at once.
        Saved = lu::foundation::UserSettings();
        GraphModelServices().FileRunning.Bind(nullptr);
    }
    void TearDown() override {
        lu::foundation::UserSettings() = Saved;
        GraphModelServices().FileRunning.Bind(nullptr);
        MaxTimeDisplayed().Clear();
        FinaliseFormulaParser();
    }
    // Replaces whatever stands at the path with a new file, which a trace treats as another file
    // and reads from the start. Use Rewrite instead to imitate a recording that grows.
    std::string Write(const test::TFixtureFile& f, const std::string& name = "run.kxr") {
        const std::string path = Folder.Root() + name;
        const auto bytes = f.Build();
        EXPECT_TRUE(lu::platform::ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }
    // The file rewritten in place, as a recording channel appends to it (the same file).
    void Rewrite(const test::TFixtureFile& f, const std::string& path) {
        const auto bytes = f.Build();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A trace of the file with these variables.
    TTrace* Open(const std::string& path, uint16_t x, uint16_t y) {
        // Adds a trace to the fixture's list and hands it the opened header and the two variable
        // numbers. No points are read yet: a test calls Rebuild for that, after setting whatever
        // hidden points, marks or axis options it needs.
        bool full = false;
        TTrace* t = List.AddTrace(full);
        lu::datafiles::TFileVarRec header;
        lu::datafiles::TDataFileRec rec;
        EXPECT_TRUE(lu::datafiles::OpenDataFile(path, header, rec, 0));
        t->SetFile(header, rec);
        TTraceParams info;
        info.XVar = x;
        info.YVar = y;
        EXPECT_TRUE(t->SetInfo(info));
        return t;
    }
    // Column k of point i holds i + 0.5 * k, so expected values can be worked out by hand. With
    // the default variables, point 29 is 29 for variable 4, 29.5 for variable 6 and 30 for
    // variable 8.
    static test::TFixtureFile Ramp(int points, std::vector<int> ids = {4, 6, 8}) {
        test::TFixtureFile f;
        f.Ids = std::move(ids);
        for (int i = 0; i < points; ++i) {
            std::vector<double> row;
            for (size_t k = 0; k < f.Ids.size(); ++k)
                row.push_back(i + 0.5 * static_cast<double>(k));
            f.Points.push_back(row);
        }
        return f;
    }
    lu::test::TTempProgramFolder Folder;
    // Must stay declared before List: the list gets its address on construction and still reports
    // to it while being destroyed, and members are destroyed in reverse order.
    TRecordingHost Host;
    TTracesList List{&Host};
    lu::foundation::TUserSettings Saved;
};

TEST_F(TraceTest, GrowingFileReadsOnlyTheNewPoints) {
    const std::string path = Write(Ramp(20));
    // Only this path counts as being recorded; SetUp and TearDown bind an empty function, so the
    // answer does not leak into other tests.
    GraphModelServices().FileRunning.Bind([path](const std::string& name) { return name == path; });
    TTrace* t = Open(path, 4, 6);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->Main.Count(), 20);
    EXPECT_EQ(t->LastReadCount, 20);
    EXPECT_FALSE(t->Rebuild(false)); // nothing new
    Rewrite(Ramp(30), path);
    ASSERT_TRUE(t->Rebuild(false));
    // The first 20 points are kept and only points 20 to 29 are read, which is 30 - 20 = 10.
    EXPECT_EQ(t->LastReadCount, 10);
    ASSERT_EQ(t->Main.Count(), 30);
    EXPECT_EQ(t->Main.Y[29], 29.5);
    // The single-point series follows the end of the data: its x is the time of the last point,
    // 29.
    EXPECT_TRUE(t->Point.Active);
    EXPECT_EQ(t->Point.X[0], 29.0);
    // Another file put in its place, longer: read whole, not appended to the old points.
    test::TFixtureFile other = Ramp(40);
    // Marks the new file's first point. Had the trace only appended, it would have read 40 - 30 =
    // 10 points and Y[0] would still be 0.5.
    other.Points[0][1] = 100;
    Write(other);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->LastReadCount, 40);
    EXPECT_EQ(t->Main.Y[0], 100.0);
}

// A file with fewer points than were read cannot be a continuation, so the trace starts again and
// drops the indexes that referred to the old points.
TEST_F(TraceTest, ShorterFileRebuildsFullyAndForgetsHiddenAndMarkedPoints) {
    const std::string path = Write(Ramp(20));
    TTrace* t = Open(path, 4, 6);
    ASSERT_TRUE(t->Rebuild(false));
    // Both indexes would still exist in the 12-point file written below, so the lists are emptied
    // because the file changed and not because the indexes ran out of range.
    t->HiddenPoints = {3};
    t->MarkedPoints = {5};
    ASSERT_TRUE(t->Rebuild(true)); // forced: kept
    // A hidden point keeps its place in Main and becomes null, so the indexes after it do not
    // move.
    EXPECT_TRUE(t->Main.IsNull(3));
    EXPECT_EQ(t->MarkedPoints, std::vector<int32_t>{5});
    EXPECT_EQ(t->Marked.Count(), 1);
    Write(Ramp(12));
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->LastReadCount, 12);
    EXPECT_EQ(t->Main.Count(), 12);
    EXPECT_TRUE(t->HiddenPoints.empty());
    EXPECT_TRUE(t->MarkedPoints.empty());
}

// Plotted against time the cycles run on without a gap; plotted against another variable a null
// point is put between two cycles so that no line joins them.
TEST_F(TraceTest, CyclesBreakOnlyOffTheTimeAxis) {
    test::TFixtureFile f;
    f.Ids = {4, 6, 8, 24};
    // Variable 24 holds the cycle, i / 3 in whole numbers: points 0 to 2 are cycle 0, 3 to 5 cycle
    // 1 and 6 to 8 cycle 2.
    for (int i = 0; i < 9; ++i)
        f.Points.push_back({double(i), double(i % 3), double(i), double(i / 3)});
    const std::string path = Write(f);
    TTrace* byTime = Open(path, 4, 8);
    ASSERT_TRUE(byTime->Rebuild(false));
    EXPECT_TRUE(byTime->BreakPoints.empty());
    EXPECT_EQ(byTime->Main.Count(), 9);
    TTrace* byEwe = Open(path, 6, 8);
    ASSERT_TRUE(byEwe->Rebuild(false));
    // Break points are trace indexes. Points 0 to 2 are followed by a null at 3, points 3 to 5
    // take 4 to 6, a null stands at 7, and points 6 to 8 take 8 to 10, which makes 9 + 2 = 11.
    EXPECT_EQ(byEwe->BreakPoints, (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(byEwe->Main.Count(), 11);
    EXPECT_TRUE(byEwe->Main.IsNull(3));
    EXPECT_TRUE(byEwe->Filter.Cycles.Active);
    EXPECT_EQ(byEwe->Filter.Cycles.Max, 2);

    // Highlighting cycle 1: the other cycles stay as null points, indexes unchanged.
    TTraceParams info = byEwe->GetInfo();
    // Selection kind 2 picks by cycle, and the number below says which one.
    info.HLightSel = 2;
    info.HLightNum = 1;
    byEwe->SetInfo(info);
    ASSERT_TRUE(byEwe->Rebuild(true));
    EXPECT_EQ(byEwe->Main.Count(), 11);
    EXPECT_TRUE(byEwe->Main.IsNull(0));
    EXPECT_FALSE(byEwe->Main.IsNull(4));
    // Data point 3 opens cycle 1 and comes after one inserted null, hence index 4.
    EXPECT_EQ(byEwe->DataToTraceIndex(3), 4);

    // A cycle the file does not hold yet is shown once the rewritten file holds it.
    info.HLightNum = 3;
    byEwe->SetInfo(info);
    EXPECT_EQ(byEwe->GetInfo().HLightNum, 2) << "the last cycle until then";
    // Two points of cycle 3 bring a third break: the null goes to 11 and the points to 12 and 13,
    // 14 in all. Index 10, the last point of cycle 2, is null because only cycle 3 is highlighted.
    f.Points.push_back({9, 0, 9, 3});
    f.Points.push_back({10, 1, 10, 3});
    Write(f);
    ASSERT_TRUE(byEwe->Rebuild(true));
    // The 3 asked for earlier was remembered while 2 was reported, so it takes effect without
    // another SetInfo.
    EXPECT_EQ(byEwe->GetInfo().HLightNum, 3);
    ASSERT_EQ(byEwe->Main.Count(), 14);
    EXPECT_TRUE(byEwe->Main.IsNull(10));
    EXPECT_FALSE(byEwe->Main.IsNull(12));
    EXPECT_FALSE(byEwe->Main.IsNull(13));
}

// Variable 32 is the frequency. The row where it is 0 gives no trace point even though both
// plotted values are defined, and its data index 1 goes into SkippedPoints.
TEST_F(TraceTest, ZeroFrequencyPointIsSkippedInAnImpedancePlot) {
    test::TFixtureFile f;
    f.Ids = {32, 37, 38};
    f.Points = {{1000, 1, 2}, {0, 3, 4}, {10, 5, 6}};
    TTrace* t = Open(Write(f), 37, 38);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->Main.Count(), 2);
    EXPECT_EQ(t->SkippedPoints, std::vector<int32_t>{1});
    // A selected frequency keeps only its points.
    TTraceParams info = t->GetInfo();
    // The frequency is matched with some tolerance: 10.005 keeps the row at 10, whose x is 5, and
    // drops the one at 1000.
    info.frequency = 10.005f;
    t->SetInfo(info);
    ASSERT_TRUE(t->Rebuild(true));
    EXPECT_EQ(t->Main.Count(), 1);
    EXPECT_EQ(t->Main.X[0], 5);
}

// These two variables are read two points at a time, so 7 stored points give three pairs and the
// odd last one is left out, both of the trace and of the point count in FileVariables.
TEST_F(TraceTest, PairedVariablesReadWholePairs) {
    TTrace* t = Open(Write(Ramp(7, {79, 68})), 79, 68);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->Main.Count(), 6);
    EXPECT_EQ(t->FileVariables.NbPoints, 6);
}

TEST_F(TraceTest, ScrollModeMovesTheTimeAxis) {
    // A reference to the shared settings, so these changes act on the whole program until TearDown
    // restores the saved copy.
    auto& s = lu::foundation::UserSettings();
    s.UnderSampleTrace = false;
    s.ScrollGraph = true;
    s.ScrollGraphPoints = 100;
    // The starting range of the time axis. With 150 points and a scroll length of 100, its minimum
    // moves from 0 to the time of point 100, which is 100.
    Host.Bottom = {0, 200, false};
    TTrace* t = Open(Write(Ramp(150)), 4, 6);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(Host.Bottom.Min, t->Main.X[100]);
    EXPECT_TRUE(Host.XExtended);
    // Without a range the axis takes the data widened by 2 %.
    Host.Left = {0, 0, false};
    t->Rebuild(true);
    // The y values run from 0.5 to 149.5, a span of 149, and 2 % of it is 2.98, so the axis starts
    // at -2.48.
    EXPECT_NEAR(Host.Left.Min, 0.5 - 149 * 0.02, 1e-9);
}

TEST_F(TraceTest, TruncatedLastPointAndMaximumTime) {
    test::TFixtureFile f = Ramp(10);
    // Cutting bytes off the end leaves the tenth point incomplete, and an incomplete point is not
    // read.
    f.CutBytes = 3;
    TTrace* t = Open(Write(f), 4, 6);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->Main.Count(), 9);

    const std::string path = Write(Ramp(10), "stack.kxp");
    MaxTimeDisplayed().SetFiles({"other.kxp", path});
    // The limit belongs to the file at index 1 of the list above. Of the times 0 to 9, those up to
    // 4.5 are 0 to 4, so five points are shown.
    MaxTimeDisplayed().SetMaxTime(1, 4.5);
    TTrace* limited = Open(path, 4, 6);
    ASSERT_TRUE(limited->Rebuild(false));
    EXPECT_EQ(limited->Main.Count(), 5);
    MaxTimeDisplayed().SetMaxTimeOfFile(path, 1e9);
    // An unforced rebuild is enough: raising the limit lets in further points although the file
    // itself has not changed.
    ASSERT_TRUE(limited->Rebuild(false));
    EXPECT_EQ(limited->Main.Count(), 10);
}

// Converts between row numbers in the file and indexes in the trace, which drift apart once a row
// is skipped. A row without a visible trace point gives -1 and a message.
TEST_F(TraceTest, IndexMapsAroundSkippedAndHiddenPoints) {
    // Catches the message boxes that the failed look-ups raise, so it has to exist before the
    // first of them and its texts can be read at the end.
    lu::test::TScriptedMessageBoxes boxes;
    test::TFixtureFile f = Ramp(6);
    f.Points[2][1] = kNaNTrace; // Ewe undefined: no trace point
    TTrace* t = Open(Write(f), 4, 6);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->SkippedPoints, std::vector<int32_t>{2});
    EXPECT_EQ(t->DataToTraceIndex(1), 1);
    // With row 2 skipped the trace holds rows 0, 1, 3, 4 and 5, so row 3 sits at index 2.
    EXPECT_EQ(t->DataToTraceIndex(3), 2);
    EXPECT_EQ(t->TraceToDataIndex(2), 3);
    EXPECT_EQ(t->DataToTraceIndex(2), -1);
    // Hidden points are trace indexes, not row numbers: index 3 is row 4, which is why looking up
    // row 4 fails below and the message names 3.
    t->HiddenPoints = {3};
    ASSERT_TRUE(t->Rebuild(true));
    EXPECT_EQ(t->DataToTraceIndex(4), -1);
    const auto texts = boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Invalid trace point index: 3 !");
    EXPECT_EQ(texts.front(), "Invalid data point index: 2 !");
}

// The file has variables 4, 6 and 8 but not 38. SetInfo still accepts the request, and after the
// rebuild the trace reports 4 and 6 as the variables it really shows.
TEST_F(TraceTest, MissingVariablesFallBackToTheDefaultAxes) {
    TTrace* t = Open(Write(Ramp(5)), 4, 38);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->GetInfo().XVar, 4);
    EXPECT_EQ(t->GetInfo().YVar, 6);
    EXPECT_EQ(t->Main.Count(), 5);
}

TEST_F(TraceTest, AxisProcessesAndTitles) {
    // Process 7 is the decimal logarithm of the absolute value. Variable 8 starts at 1 in a ramp,
    // so no point is lost, and point 1 becomes log10(2).
    Host.Setup.Y1Axis.ProcessID = 7;
    TTrace* t = Open(Write(Ramp(4)), 4, 8);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_TRUE(t->SkippedPoints.empty());
    EXPECT_NEAR(t->Main.Y[1], std::log10(2.0), 1e-12);
    EXPECT_EQ(t->GetAxisTitle(2), "log (|I/mA|)");
    EXPECT_EQ(t->GetAxisTitle(1), "time/s");
    EXPECT_EQ(t->GetCaption(), "log (|I|) vs. time");
    // The depth axis: the right axis' style, with its own default; numbers past it have no title.
    Host.Setup.Y2Axis.TitleAuto = 0;
    Host.Setup.Y2Axis.Title = "";
    EXPECT_EQ(t->GetAxisTitle(3), "z-axis");
    Host.Setup.Y2Axis.Title = "depth";
    EXPECT_EQ(t->GetAxisTitle(3), "depth");
    Host.Setup.Y2Axis.TitleAuto = 1;
    EXPECT_EQ(t->GetAxisTitle(3), t->GetRefVariableLabel(0));
    EXPECT_EQ(t->GetAxisTitle(4), "?");
    EXPECT_EQ(t->GetAxisTitle(0), "?");
    // The setup is read at the time of use: titles and axis texts follow a change at once, while
    // the points need a rebuild.
    Host.Setup.XAxis.ProcessID = 3; // 1 / time: the point at time 0 is left out
    ASSERT_TRUE(t->Rebuild(true));
    EXPECT_EQ(t->SkippedPoints, std::vector<int32_t>{0});
    Host.Setup.XAxis.ProcessID = 0;
    std::string xu, yu, ypx, ytx;
    t->GetAxisTexts(xu, yu, ypx, ytx);
    EXPECT_EQ(xu, " s");
    EXPECT_EQ(yu, "");
    // The y axis is still logarithmic and has no unit, so only the x part remains in this text;
    // once x is logarithmic too, nothing does.
    EXPECT_EQ(ypx, "/s");
    Host.Setup.XAxis.ProcessID = 7;
    t->GetAxisTexts(xu, yu, ypx, ytx);
    EXPECT_EQ(xu, "");
    EXPECT_EQ(ypx, "");
}

TEST_F(TraceTest, UserFormulaRunsForEveryPoint) {
    // Process 9 runs the expression below on each value, which needs the parser that SetUp
    // initialises.
    Host.Setup.Y1Axis.ProcessID = 9;
    Host.Setup.Y1Axis.ProcessExpr = "2*y+1";
    TTrace* t = Open(Write(Ramp(50)), 4, 6);
    ASSERT_TRUE(t->Rebuild(false));
    ASSERT_EQ(t->Main.Count(), 50);
    // Point 10 has y = 10.5, so the formula gives 22.
    EXPECT_EQ(t->Main.Y[10], 2 * 10.5 + 1);
    EXPECT_EQ(t->GetAxisTitle(2), "f(Ewe/V)");
    Host.Setup.Y1Axis.ProcessExpr = "ln(y-0.5)"; // ln(0) at the first point: left out
    ASSERT_TRUE(t->Rebuild(true));
    EXPECT_EQ(t->SkippedPoints, std::vector<int32_t>{0});
}

TEST_F(TraceTest, LoopSelectionIsLimitedByTheLoopFilter) {
    test::TFixtureFile f = Ramp(10);
    // Loop limits as row numbers: 0 to 3, 4 to 6 and 7 to 9 are loops 0, 1 and 2, with a break
    // between neighbours, two in all.
    f.Loops = {0, 4, 7, 10};
    TTrace* t = Open(Write(f), 4, 6);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->BreakPoints.size(), 2u);
    // Loop 4 is asked for, but the last one is 2, so 2 is stored and shown.
    List.SelectPoint(t, 1, 4, 1);
    EXPECT_EQ(t->GetInfo().HLightSel, 1);
    EXPECT_EQ(t->GetInfo().HLightNum, 2);
    EXPECT_EQ(t->GetSelectionText(), "loop 2");
    // Showing everything again keeps the number for the next loop choice.
    List.SelectPoint(t, kSelectionNone, 9, 1);
    EXPECT_EQ(t->GetInfo().HLightSel, kSelectionNone);
    EXPECT_EQ(t->GetInfo().HLightNum, 2);
}

// Two keys match when both variables are equal and the paths differ at most in case. The first
// trace of each kind is never reported.
TEST(TraceKeys, ADuplicateRepeatsAnEarlierTracesFileAndVariables) {
    const TTraceKey a{"C:/d/a.kxr", 4, 6}, aOtherCase{"c:/D/A.KXR", 4, 6}, b{"C:/d/b.kxr", 4, 6},
        aOtherY{"C:/d/a.kxr", 4, 7};
    const struct {
        std::vector<TTraceKey> Keys;
        // From the end backwards, so that removing by index leaves the indexes still to come
        // valid: four keys a, b, a, b give 3 and then 2.
        std::vector<int> Duplicates; // last first
    } cases[] = {
        {{}, {}},
        {{a}, {}},
        {{a, b, aOtherCase}, {2}},
        {{a, a, a}, {2, 1}},
        {{a, aOtherY, b}, {}},
        {{a, b, a, b}, {3, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DuplicateTraceIndexes(c.Keys), c.Duplicates) << c.Keys.size();
}

// The chart draws what its list holds: the list tells its host of every trace it adds, selects,
// rebuilds (the whole or only the new points) and frees, the duplicates and its own end included.
TEST_F(TraceTest, TracesListTellsItsHostOfEveryTrace) {
    const std::string a = Write(Ramp(3), "a.kxr");
    const std::string b = Write(Ramp(3), "b.kxr");
    // A list of its own on the heap, so that its destruction happens inside the test and can be
    // checked. It takes the place of the fixture's list as the host's current one.
    auto list = std::make_unique<TTracesList>(&Host);
    ASSERT_EQ(Host.Traces, list.get());
    std::vector<TTrace*> t;
    // The third trace repeats the first one's file and variables, which gives RemoveDuplicates
    // something to remove.
    for (const std::string& path : {a, b, a}) {
        bool full = false;
        t.push_back(list->AddTrace(full));
        lu::datafiles::TFileVarRec header;
        lu::datafiles::TDataFileRec rec;
        ASSERT_TRUE(lu::datafiles::OpenDataFile(path, header, rec, 0));
        t.back()->SetFile(header, rec);
        TTraceParams info;
        info.XVar = 4;
        info.YVar = 6;
        ASSERT_TRUE(t.back()->SetInfo(info));
    }
    ASSERT_TRUE(t[1]->Rebuild(false));
    EXPECT_FALSE(t[1]->Rebuild(false)); // nothing new: nothing to draw
    Rewrite(Ramp(5), b);                // grown in place, as a recording does
    ASSERT_TRUE(t[1]->Rebuild(false));
    ASSERT_TRUE(list->SelectTrace(&t[2]->Main));
    // Any series of a trace selects that trace, so Marked after Main selects the same one a second
    // time.
    ASSERT_TRUE(list->SelectTrace(&t[2]->Marked));
    list->RemoveDuplicates();
    EXPECT_TRUE(list->UsesAxis(kAxisY1));
    EXPECT_FALSE(list->UsesAxis(kAxisY2));
    list.reset();
    EXPECT_EQ(Host.Traces, nullptr);
    // An unforced rebuild that finds nothing new is announced but gets no "rebuilt" event, hence
    // the two "rebuilding 1" in a row. Removing trace 2, which was selected, moves the selection
    // to its twin at 0. The list frees its remaining traces from the last to the first.
    const std::vector<std::string> expected = {
        "added 0",      "added 1",      "added 2",        "rebuilding 1", "rebuilt 1 whole",
        "rebuilding 1", "rebuilding 1", "rebuilt 1 tail", "selected 2",   "selected 2 again",
        "removing 2",   "selected 0",   "removing 1",     "removing 0"};
    EXPECT_EQ(Host.Events, expected);
}

TEST_F(TraceTest, TracesListLimitsSelectionAndDuplicates) {
    const std::string a = Write(Ramp(3), "a.kxr");
    const std::string b = Write(Ramp(3), "b.kxr");
    TTrace* ta = Open(a, 4, 6);
    Open(b, 4, 6);
    TTrace* dup = Open(a, 4, 6);
    ASSERT_EQ(List.Count(), 3);
    EXPECT_TRUE(List.SelectTrace(&dup->Main));
    EXPECT_EQ(List.GetSelectedTrace(), dup);
    List.RemoveDuplicates();
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.GetTrace(0), ta);
    EXPECT_EQ(List.GetSelectedTrace(), ta); // the removed one was selected
    EXPECT_EQ(List.FileCount(), 2);
    bool full = false;
    // The list holds 32 traces at most; a further request returns null and sets the flag, which
    // tells a full list from other outcomes.
    while (List.Count() < 32)
        ASSERT_TRUE(List.AddTrace(full));
    EXPECT_EQ(List.AddTrace(full), nullptr);
    EXPECT_TRUE(full);
    TTrace* first = List.GetTrace(0);
    EXPECT_TRUE(List.RemoveTrace(first));
    // The pointer is passed by reference and cleared on removal, so the caller is not left with
    // the address of a freed trace.
    EXPECT_EQ(first, nullptr);
    TTrace* stranger = nullptr;
    EXPECT_FALSE(List.RemoveTrace(stranger));
    // Renames the file in the traces that show b. The first trace is gone by now, so trace 0 is
    // one of them, and HasFile then finds the new name whatever its case.
    EXPECT_TRUE(List.SetFileNames(b, Folder.Root() + "c.kxp", ""));
    EXPECT_TRUE(List.HasFile(Folder.Root() + "C.KXP"));
    EXPECT_FALSE(List.GetTrace(0)->SetFileNames(Folder.Root() + "c.kxp", Folder.Root() + "c.txt"));
}

TEST_F(TraceTest, StandardColumnsPreferLaterColumnsAndTheMainImpedanceGroup) {
    lu::datafiles::TFileVarRec h;
    const int ids[] = {4, 100, 37, 6, 77};
    h.NbVar = 5;
    for (int k = 0; k < 5; ++k)
        h.VarIds[static_cast<size_t>(k)] = static_cast<uint16_t>(ids[k]);
    TStandardColumns c;
    LocateStandardVariables(h, c);
    // Columns are numbered from 1, so variable 37 at array index 2 is column 3.
    EXPECT_EQ(c[scReZ], 3);
    EXPECT_EQ(c[scEwe], 5); // 77 is in the group of 6 and comes later
    // With 37 gone, variable 100 in column 2 takes over as the real part of the impedance.
    h.VarIds[2] = 9;
    LocateStandardVariables(h, c);
    EXPECT_EQ(c[scReZ], 2);
}

// Adds nothing to the fixture; it only gives the unit tests a suite name of their own.
class UnitsTest : public TraceTest {};

TEST_F(UnitsTest, FactorsAndLabels) {
    // Loads the reference electrodes whose potentials are read further down.
    lu::foundation::InitRefElectrodes();
    lu::datafiles::TDataFileRec file;
    file.Area = 2;
    file.AreaUnit = 2;
    file.Mass = 1;
    file.MassUnit = 1;
    TGraphUnits u;
    InitGraphUnits(u);
    u.Use_unit_I = 1;
    u.Unit_I = 2;
    u.Unit_I_div = 3; // cm²
    double factor, offset;
    GetVariableUnitFactor(u, 8, file, factor, offset);
    // The current is stored in mA: 1000 for µA, divided by the area of 2 cm², gives 500.
    EXPECT_NEAR(factor, 500, 1e-9);
    EXPECT_EQ(GetVariableLabel(8, 0, u, file), "J/\xB5"
                                               "A/cm\xB2");

    InitGraphUnits(u);
    u.Use_unit_capacity = 1;
    u.Unit_capacity = 3;
    GetVariableUnitFactor(u, 78, file, factor, offset);
    // The variable is an inverse square, so a unit 1000 times smaller changes it by 1 / 1000²,
    // which is 1e-6.
    EXPECT_NEAR(factor, 1e-6, 1e-18);
    EXPECT_EQ(GetVariableUnitText(u, 78, true), "nF-2");

    InitGraphUnits(u);
    u.Use_unit_Q = 1;
    u.Unit_Q = 1;
    GetVariableUnitFactor(u, 44, file, factor, offset);
    EXPECT_NEAR(factor, 1 / 3.6, 1e-12);

    InitGraphUnits(u);
    u.CvtPotToRef2 = 1;
    u.Ref2Indx = 5;             // NHE
    file.RefElectrodeIndex = 6; // SCE
    GetVariableUnitFactor(u, 6, file, factor, offset);
    EXPECT_EQ(factor, 1);
    // A change of reference only shifts a potential, so the factor stays 1 and the offset is the
    // file's electrode minus the one to show.
    EXPECT_NEAR(offset,
                lu::foundation::GetRefElectrodePotential(6) - lu::foundation::GetRefElectrodePotential(5),
                1e-7);
    const std::string label = GetVariableLabel(6, 6, u, file);
    EXPECT_EQ(label.substr(label.size() - 8), " vs. NHE");
    // A custom variable takes the unit of its own title: "Rs/Ohm" shown in kOhm, "Mark/pts" as stored.
    InitGraphUnits(u);
    u.Use_unit_R = 1;
    u.Unit_R = 1;
    u.Use_unit_E = 1;
    u.Unit_E = 1;
    const lu::datafiles::TTextIDstrDynArray custom = {"Rs/Ohm", "Mark/pts"};
    // Custom variables start at 134, so 134 takes the first title of the list and 135 the second.
    // "pts" belongs to neither of the two unit kinds switched on, and its factor stays 1.
    GetVariableUnitFactor(u, 134, file, factor, offset, nullptr, &custom);
    EXPECT_DOUBLE_EQ(factor, 1e-3);
    EXPECT_EQ(GetVariableLabel(134, 0, u, file, nullptr, &custom), "Rs/kOhm");
    EXPECT_EQ(GetVariableUnitText(u, 134, true, nullptr, &custom), "kOhm");
    GetVariableUnitFactor(u, 135, file, factor, offset, nullptr, &custom);
    EXPECT_EQ(factor, 1);
    // A unit index outside its list (a damaged style file) leaves the values as stored.
    InitGraphUnits(u);
    u.Use_unit_I = 1;
    u.Unit_I = 9;
    for (uint16_t current : {8, 34}) { // stored in mA, in A
        GetVariableUnitFactor(u, current, file, factor, offset);
        EXPECT_EQ(factor, 1) << current;
    }
    EXPECT_EQ(GetVariableLabel(441, 0, u, file), "Unknown");
    EXPECT_EQ(GetVariableUnitText(u, 441, true), "unk");

    std::string text = "a/b/a";
    ReplaceLastText(text, 255, "a", "c");
    // Only the last match is replaced; the "a" at the front stays.
    EXPECT_EQ(text, "a/b/c");
}

// A normalisation by an area never given takes the placeholder and records the file once per
// session; nothing is shown from inside the rebuild. A given area is not asked for again.
TEST_F(UnitsTest, MissingAreaIsRequestedOnce) {
    // The record of requests and given values lasts for the session and not for one test, so it is
    // cleared here and again at the end.
    ResetSurfaceMassSession();
    int told = 0;
    GraphModelServices().SurfaceMassRequested.Bind([&] { ++told; });
    bool edited = false;
    // Bound only to prove that the rebuild path never opens the editor: the flag must still be
    // false afterwards.
    GraphModelServices().SurfaceMassEditor.Bind([&](lu::datafiles::TDataFileRec&) { return edited = true; });
    lu::datafiles::TDataFileRec file;
    file.FileName = "a.kxr";
    TGraphUnits u;
    InitGraphUnits(u);
    u.Use_unit_I = 1;
    u.Unit_I_div = 3;
    double factor, offset;
    GetVariableUnitFactor(u, 8, file, factor, offset);
    GetVariableUnitFactor(u, 8, file, factor, offset); // a second rebuild asks nothing more
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(edited);
    // Taking the requests also empties the list, as the second call shows.
    EXPECT_EQ(TakeSurfaceMassRequests(), std::vector<std::string>{"a.kxr"});
    EXPECT_TRUE(TakeSurfaceMassRequests().empty());
    EXPECT_FLOAT_EQ(file.Area, 0.001f);
    EXPECT_EQ(file.AreaUnit, 2);
    // Given values (the flag set) hold for the session and are not asked for.
    lu::datafiles::TDataFileRec other;
    other.FileName = "b.kxr";
    // The same numbers as the placeholder, on purpose: only AreaSet tells a given area from one
    // filled in by default.
    other.Area = 0.001f;
    other.AreaUnit = 2;
    other.AreaSet = 1;
    RememberGivenSurfaceMass(other);
    // A fresh record with the same file name, as a later reading of the file would produce; it
    // receives the remembered values by that name.
    lu::datafiles::TDataFileRec reread;
    reread.FileName = "b.kxr";
    ApplyGivenSurfaceMass(reread);
    EXPECT_EQ(reread.AreaSet, 1);
    GetVariableUnitFactor(u, 8, reread, factor, offset);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(TakeSurfaceMassRequests().empty());
    // The bound functions hold references to local variables of this test, so they must be
    // released before it returns.
    GraphModelServices().SurfaceMassRequested.Unbind();
    GraphModelServices().SurfaceMassEditor.Unbind();
    ResetSurfaceMassSession();
}

} // namespace

// A plain trace reads its file in large blocks; a trace with a marked point reads it point by point.
// Both give the same points, skipped points and extremes, across block boundaries and a cut last point.
TEST_F(TraceTest, BlockReadingGivesThePointsOfPointByPointReading) {
    // More than the 65536 points of one block, so the reading has to cross into a second one.
    test::TFixtureFile f = Ramp(70000);
    f.Points[3][1] = kNaNTrace;     // Ewe undefined: skipped
    f.Points[65536][1] = kNaNTrace; // the first point of the second block
    f.CutBytes = 5;
    const std::string path = Write(f);
    TTrace* blocks = Open(path, 6, 8);
    TTrace* points = Open(path, 6, 8);
    // Set before the rebuild, since it decides how the file is read; the mark itself does not
    // change Main.
    points->MarkedPoints = {10};
    ASSERT_TRUE(blocks->Rebuild(true));
    ASSERT_TRUE(points->Rebuild(true));
    EXPECT_EQ(blocks->Main.Count(), 69997); // the cut last point and two undefined ones
    EXPECT_EQ(blocks->Main.X, points->Main.X);
    EXPECT_EQ(blocks->Main.Y, points->Main.Y);
    EXPECT_EQ(blocks->Main.Null, points->Main.Null);
    EXPECT_EQ(blocks->SkippedPoints, (std::vector<int32_t>{3, 65536}));
    EXPECT_EQ(blocks->SkippedPoints, points->SkippedPoints);
    EXPECT_EQ(blocks->FileVariables.NbPoints, points->FileVariables.NbPoints);
    double lo = 0, hi = 0;
    ASSERT_TRUE(blocks->Main.Extent(false, lo, hi));
    EXPECT_EQ(lo, 1.0);
    // The last complete row is 69998, and variable 8 holds i + 1 there.
    EXPECT_EQ(hi, 69999.0);
}

namespace {

// A variable the file does not store but can derive comes from the file's processed companion.
TEST_F(TraceTest, DerivedVariableComesFromTheProcessedCompanion) {
    // Stores only time and current. Variable 13 is a charge summed from them, so the rebuild
    // writes a companion file next to the original and reads the variable from there.
    test::TFixtureFile f;
    f.Ids = {4, 8};
    for (int i = 0; i < 5; ++i)
        f.Points.push_back({static_cast<double>(i), 3600.0}); // 1 mA.h a second
    const std::string path = Write(f);
    TTrace* t = Open(path, 4, 13);
    ASSERT_TRUE(t->Rebuild(false));
    EXPECT_EQ(t->GetInfo().YVar, 13);
    ASSERT_EQ(t->Main.Count(), 5);
    EXPECT_EQ(t->Main.Y[0], 0);
    EXPECT_GT(t->Main.Y[1], 0);
    // A constant current makes the charge grow evenly, so point 4 holds four times point 1; the
    // check does not depend on the unit of the charge.
    EXPECT_DOUBLE_EQ(t->Main.Y[4], 4 * t->Main.Y[1]);
    EXPECT_TRUE(lu::datafiles::DataFileExists(Folder.Root() + "run.~kxp"));

    // Nothing to derive it from: the trace falls back to the technique's own axes.
    test::TFixtureFile e;
    e.Ids = {6, 9};
    e.Points = {{0.1, 0.2}, {0.3, 0.4}};
    const std::string other = Write(e, "ewe.kxr");
    TTrace* u = Open(other, 6, 13);
    u->Rebuild(false);
    EXPECT_NE(u->GetInfo().YVar, 13);
    // When the variable cannot be derived, no companion file is left behind.
    EXPECT_FALSE(lu::datafiles::DataFileExists(Folder.Root() + "ewe.~kxp"));
}

} // namespace
