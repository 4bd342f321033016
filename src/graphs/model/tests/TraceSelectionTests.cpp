// Marked and hidden points of a trace, and the zone dialog.
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/Services.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/TracesList.h"
#include "graphs/model/ui/PtsSelection.h"
#include "foundation/Services.h"
#include "foundation/UserSettings.h"

#include "datafiles/DataFileOpen.h"
#include "platform/Files.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "TestDataFiles.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace lu::graphs;

namespace {

// Supplies a selected ramp trace on which the expected numbers can be read off the index. List
// points to Host, so Host must stay declared before it and outlive it.
class TraceSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseGraphRepresentations();
        InitialiseTechRepresentations();
        InitialiseFormulaParser();
        InitGraphSetup(Host.Setup);
        Saved = lu::foundation::UserSettings();
    }
    void TearDown() override {
        // Tests bind lambdas that capture their own local variables; left bound, such a handler
        // would refer to variables that no longer exist.
        GraphModelServices().PointsSelection.Unbind();
        lu::foundation::UserSettings() = Saved;
        FinaliseFormulaParser();
    }
    // A selected trace of a ramp of `points` points (x = i, y = i + 0.5), built.
    TTrace* Ramp(int points) {
        test::TFixtureFile f;
        f.Ids = {4, 6, 8};
        for (int i = 0; i < points; ++i)
            f.Points.push_back({double(i), i + 0.5, i + 1.0});
        // The path is the same at each call, so a second ramp in one test rewrites the file of the
        // first. The test that does this uses 30 points both times.
        const std::string path = Folder.Root() + "ramp.kxr";
        const auto bytes = f.Build();
        EXPECT_TRUE(lu::platform::ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end())));
        bool full = false;
        TTrace* t = List.AddTrace(full);
        lu::datafiles::TFileVarRec header;
        lu::datafiles::TDataFileRec rec;
        EXPECT_TRUE(lu::datafiles::OpenDataFile(path, header, rec, 0));
        t->SetFile(header, rec);
        TTraceParams info;
        info.XVar = 4;
        info.YVar = 6;
        EXPECT_TRUE(t->SetInfo(info));
        EXPECT_TRUE(t->Rebuild(true));
        t->SetSelected(true);
        return t;
    }
    // Marks 10-20 and 25-30 with 21-24 visible between: two zones.
    static void TwoZones(TTrace& t) {
        // The rectangle is given as width and height in pixels, then the x and y bounds. As x
        // equals the index, 9.5 to 20.5 takes points 10 to 20.
        ASSERT_TRUE(t.SelectPointsInRect({100, 100, 9.5, 20.5, -1e9, 1e9}));
        // Copied because the next rectangle replaces the marks instead of adding to them.
        std::vector<int32_t> first = t.MarkedPoints;
        ASSERT_TRUE(t.SelectPointsInRect({100, 100, 24.5, 30.5, -1e9, 1e9}));
        std::vector<int32_t> marked = first;
        marked.insert(marked.end(), t.MarkedPoints.begin(), t.MarkedPoints.end());
        // No single rectangle gives two zones, so the marks are cleared and rebuilt by hand. The
        // series is prepared first; then each point goes into both Marked and MarkedPoints, which
        // must stay the same length and in the same order.
        t.ClearSelection();
        t.PrepareMarkSeries(0);
        for (int32_t i : marked) {
            t.Marked.Add(t.Main.X[size_t(i)], t.Main.Y[size_t(i)]);
            t.MarkedPoints.push_back(i);
        }
    }
    lu::test::TTempProgramFolder Folder;
    TTraceHost Host;
    TTracesList List{&Host};
    lu::foundation::TUserSettings Saved;
};

TEST_F(TraceSelectionTest, RectangleMarksOnlyWideBandsAndRangesMergeForTheAnalysis) {
    TTrace* t = Ramp(60);
    // 8 px wide: too narrow, nothing marked, no selection left.
    EXPECT_FALSE(t->SelectPointsInRect({8, 100, 0, 59, 0, 100}));
    EXPECT_FALSE(t->HasSelection());
    EXPECT_FALSE(t->Marked.Active);
    // A band over x 5..7 (y interval given upside down) marks 5, 6, 7 in trace order.
    EXPECT_TRUE(t->SelectPointsInRect({50, 50, 7.2, 4.8, 100, -100}));
    EXPECT_EQ(t->MarkedPoints, (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(t->Marked.X, (TValues{5, 6, 7}));

    // Two ranges: the analysis gets the merged range, contiguous, all 31 points.
    ASSERT_TRUE(t->SelectPointRanges(10, 20, 30, 40, false));
    EXPECT_EQ(t->CountSelectionGroups(false), 2);
    TTraceValueDynArray points;
    bool contiguous = false;
    ASSERT_TRUE(t->GetAnalysisPoints(false, points, contiguous, false));
    EXPECT_TRUE(contiguous);
    ASSERT_EQ(points.size(), 31u);
    EXPECT_EQ(points.front().TraceIndex, 10);
    EXPECT_EQ(points.back().DataIndex, 40);
    // Entry 3 is point 13, whose y is 13 + 0.5.
    EXPECT_DOUBLE_EQ(points[3].Y, 13.5);
    int32_t a, b, c, d;
    t->GetSelectionRanges(a, b, c, d);
    // After the merge one range is reported; -1 stands for a range that is not set.
    EXPECT_EQ((std::vector<int32_t>{a, b, c, d}), (std::vector<int32_t>{10, 40, -1, -1}));
}

TEST_F(TraceSelectionTest, RangeAndIndexRefusals) {
    TTrace* t = Ramp(20);
    // Twenty points have indices 0 to 19. A range of one point is refused, as is one that leaves
    // the trace on either side, while reversed ends such as 7..2 are accepted. The refused rows
    // come first, so they start without a selection.
    struct TCase {
        int32_t First, Last;
        bool Ok;
    } cases[] = {{5, 5, false}, {-1, 4, false}, {3, 20, false}, {3, 19, true}, {7, 2, true}};
    for (const TCase& c : cases) {
        EXPECT_EQ(t->SelectPointRanges(c.First, c.Last, -1, -1, false), c.Ok) << c.First << ".." << c.Last;
        EXPECT_EQ(t->HasSelection(), c.Ok);
    }
    EXPECT_FALSE(t->SelectIndexRange(4, 4));
    EXPECT_FALSE(t->SelectIndexRange(-1, 4));
    EXPECT_FALSE(t->SelectIndexRange(4, 20));
    EXPECT_TRUE(t->SelectIndexRange(9, 4));
    EXPECT_EQ(t->MarkVariant, 1);
    // The two points drawn are the marked points the tools take, in trace order.
    EXPECT_TRUE(t->HasSelection());
    // Only the two ends are marked, not the points between them, and 9, 4 comes back sorted.
    EXPECT_EQ(t->MarkedPoints, (std::vector<int32_t>{4, 9}));
    // No cycle number (id 24) in the file.
    EXPECT_FALSE(t->SelectPointsBetween(0, 3));
}

TEST_F(TraceSelectionTest, RangesPlaceTheCursorsOrClearThem) {
    TTrace* t = Ramp(50);
    std::vector<int> counts;
    std::array<TCursorPoint, 4> placed{};
    int cleared = 0;
    // The array is copied because it is checked after the call has returned.
    Host.PlaceCursors = [&](TTrace&, int count, bool, const std::array<TCursorPoint, 4>& p) {
        counts.push_back(count);
        placed = p;
    };
    Host.ClearCursorsAndTools = [&] { ++cleared; };
    ASSERT_TRUE(t->SelectRange(3, 8));
    ASSERT_TRUE(t->SelectPointRanges(3, 8, 20, 30, true));
    // One range places two cursors and two ranges place four, in the order start, end, start, end.
    // So placed[2] is the start of the second range, x = 20, and placed[3] its end, y = 30.5.
    EXPECT_EQ(counts, (std::vector<int>{2, 4}));
    EXPECT_DOUBLE_EQ(placed[2].X, 20);
    EXPECT_DOUBLE_EQ(placed[3].Y, 30.5);
    // A range of hidden points only marks nothing: the tools are cleared.
    t->HiddenPoints = {40, 41, 42};
    ASSERT_TRUE(t->Rebuild(true));
    EXPECT_FALSE(t->SelectPointRanges(40, 42, -1, -1, true));
    // Exactly one, so the two successful selections above did not clear the tools.
    EXPECT_EQ(cleared, 1);
}

TEST_F(TraceSelectionTest, ZonesAskTheDialogAndHiddenPointsKeepASelectionWhole) {
    TTrace* t = Ramp(50);
    TwoZones(*t);
    EXPECT_EQ(t->CountSelectionGroups(false), 2);
    int asked = 0;
    // Counts the question and answers false, as when the user cancels: the comma operator discards
    // the count and returns false. The analysis must then fail and hand over no points.
    GraphModelServices().PointsSelection.Bind([&](TTrace*, bool) { return ++asked, false; });
    TTraceValueDynArray points;
    bool contiguous = true;
    EXPECT_FALSE(t->GetAnalysisPoints(true, points, contiguous, false));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(points.empty());

    // The user keeps zone 2: the analysis gets 25..30, contiguous, and the selection stays whole.
    GraphModelServices().PointsSelection.Bind([](TTrace* trace, bool) {
        // Groups count from 1, so this is the zone 25 to 30 with its six points.
        trace->HighlightSelectionGroup(2, true);
        return true;
    });
    ASSERT_TRUE(t->GetAnalysisPoints(false, points, contiguous, false));
    EXPECT_TRUE(contiguous);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points.front().TraceIndex, 25);
    EXPECT_TRUE(t->HasSelection());

    // Hidden (null) points only between marked points: still one contiguous zone.
    t->ClearSelection();
    t->HiddenPoints = {14, 15};
    ASSERT_TRUE(t->Rebuild(true));
    ASSERT_TRUE(t->SelectPointRanges(10, 20, -1, -1, false));
    EXPECT_EQ(t->CountSelectionGroups(false), 1);
    ASSERT_TRUE(t->GetAnalysisPoints(false, points, contiguous, false));
    EXPECT_TRUE(contiguous);
    // Eleven points from 10 to 20 less the two hidden ones. Null points do not split a zone,
    // whereas visible unmarked points do, as in TwoZones.
    EXPECT_EQ(points.size(), 9u);
}

TEST_F(TraceSelectionTest, RefusalsShowTheirBoxes) {
    TTrace* t = Ramp(30);
    // Each row brings the trace into a state that an analysis must refuse and returns the result
    // of the call. The loop then expects false and exactly one warning with the row's text, so a
    // second box for the same refusal fails the test too.
    struct TCase {
        const char* Name;
        std::function<bool(TTrace&)> Run;
        const char* Text;
    } cases[] = {
        {"no selection",
         [](TTrace& tr) {
             TTraceValueDynArray p;
             bool c;
             return tr.GetAnalysisPoints(true, p, c, false);
         },
         "Select points before launching the analysis !\r\nThis analysis needs at least two marked points of "
         "the selected trace."},
        {"no visible point",
         [](TTrace& tr) {
             TTraceValueDynArray p;
             bool c;
             // All rows share one trace, so the null flags are put back before the lambda returns.
             std::vector<uint8_t> saved = tr.Main.Null;
             std::fill(tr.Main.Null.begin(), tr.Main.Null.end(), 1);
             // With the last argument true, the lack of marks is not the reason for the refusal;
             // the trace having no visible point is.
             const bool ok = tr.GetAnalysisPoints(true, p, c, true);
             tr.Main.Null = saved;
             return ok;
         },
         "No selected points !"},
        {"gaps not allowed",
         [](TTrace& tr) {
             TwoZones(tr);
             // The handler accepts without choosing a zone, so both zones remain. As the first
             // argument forbids gaps, the call has to refuse by itself instead of relying on the
             // answer.
             GraphModelServices().PointsSelection.Bind([](TTrace*, bool) { return true; });
             TTraceValueDynArray p;
             bool c;
             return tr.GetAnalysisPoints(false, p, c, false);
         },
         "Invalid points selection for this analysis !\r\nThis analysis needs one zone of at least two "
         "consecutive marked points of the selected trace."},
        {"one point",
         [](TTrace& tr) {
             // Wide enough in pixels to be accepted, but only point 5 lies between 4.9 and 5.1.
             tr.SelectPointsInRect({20, 20, 4.9, 5.1, 0, 100});
             TTraceValueDynArray p;
             bool c;
             return tr.GetAnalysisPoints(true, p, c, false);
         },
         "Not enough points selected for this analysis !\r\nThis analysis needs at least two marked points "
         "of the selected trace."},
        {"range 2 unset",
         [](TTrace& tr) {
             // Sets the first range only, while GetSelectedValues needs two.
             tr.SelectRange(2, 9);
             TTraceValueDynArray a, b;
             return tr.GetSelectedValues(a, b);
         },
         "Invalid points selection for this analysis !\r\nThis analysis needs two marked zones of at least "
         "two points each."},
        {"rewritten shorter",
         [](TTrace& tr) {
             tr.SelectPointRanges(20, 29, -1, -1, false);
             // Marks 25 to 29 now point past the end of the series. The three arrays are shortened
             // together because they are read by the same index.
             tr.Main.X.resize(25), tr.Main.Y.resize(25), tr.Main.Null.resize(25);
             TTraceValueDynArray p;
             bool c;
             const bool ok = tr.GetAnalysisPoints(true, p, c, false);
             // Reads the points back from the file, and only after the result has been taken.
             tr.Rebuild(true);
             return ok;
         },
         "Invalid points selection for this analysis !"},
    };
    for (const TCase& c : cases) {
        // Created anew for each row, so the count of boxes below belongs to that row alone.
        lu::test::TScriptedMessageBoxes boxes;
        // Marks left by the row before would hide the refusal that this row is meant to cause.
        t->ClearSelection();
        EXPECT_FALSE(c.Run(*t)) << c.Name;
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u) << c.Name;
        EXPECT_EQ(shown[0].Text, c.Text) << c.Name;
        EXPECT_EQ(shown[0].Caption, "Ondrix");
        // Flags combine several bits, so only the icon is tested.
        EXPECT_TRUE(shown[0].Flags & lu::platform::MB_ICONWARNING);
    }
}

TEST_F(TraceSelectionTest, HiddenPointsSurviveRebuildsUntilShownAgain) {
    TTrace* t = Ramp(40);
    // A full copy of the series, to show later that hiding and showing again loses nothing.
    const TTraceSeries before = t->Main;
    ASSERT_TRUE(t->SelectPointsInRect({30, 30, 9.5, 12.5, -1e9, 1e9}));
    EXPECT_TRUE(t->HideSelectedPoints());
    EXPECT_FALSE(t->HasSelection());
    EXPECT_EQ(t->HiddenPoints, (std::vector<int32_t>{10, 11, 12}));
    // A hidden point stays in the series as a null point. The count does not change, so the
    // indices of the points after it remain valid.
    EXPECT_TRUE(t->Main.IsNull(11));
    ASSERT_TRUE(t->Rebuild(true));
    EXPECT_TRUE(t->Main.IsNull(10));
    EXPECT_EQ(t->Main.Count(), before.Count());
    EXPECT_TRUE(t->ShowAllPoints());
    EXPECT_FALSE(t->HasHiddenPoints());
    EXPECT_EQ(t->Main.X, before.X);
    EXPECT_EQ(t->Main.Y, before.Y);
    EXPECT_EQ(t->Main.Null, before.Null);

    // Bounds move inwards over hidden ends.
    t->HiddenPoints = {5};
    // Needed for the list written above to take effect; HideSelectedPoints makes its points null
    // without a rebuild.
    ASSERT_TRUE(t->Rebuild(true));
    ASSERT_TRUE(t->SelectPointRanges(5, 9, -1, -1, false));
    bool one = false;
    int32_t ft, lt, fd, ld;
    ASSERT_TRUE(t->GetSelectionBounds(false, false, one, ft, lt, fd, ld, false));
    EXPECT_TRUE(one);
    // First and last trace index, then first and last data index. The range began at 5, which is
    // hidden, so both starts move to 6.
    EXPECT_EQ((std::vector<int32_t>{ft, lt, fd, ld}), (std::vector<int32_t>{6, 9, 6, 9}));
}

// ---- the zone dialog ---------------------------------------------------------------------------------

TEST_F(TraceSelectionTest, ZoneDialogStartsFromTheZonesAndKeepsTheChoice) {
    TTrace* t = Ramp(60);
    // Marks the zones 2 to 4, 10 to 11 and 20 to 22, eight points in all, by the same steps as
    // TwoZones. It runs again for each case because the dialog reduces the marks to the user's
    // choice.
    auto threeZones = [&] {
        t->SelectPointRanges(2, 5, -1, -1, false);
        const std::vector<int32_t> marked = {2, 3, 4, 10, 11, 20, 21, 22};
        t->ClearSelection();
        t->PrepareMarkSeries(0);
        for (int32_t i : marked) {
            t->Marked.Add(i, i + 0.5);
            t->MarkedPoints.push_back(i);
        }
        ASSERT_EQ(t->CountSelectionGroups(false), 3);
    };
    // When all points are allowed, the dialog starts on that choice and keeps all eight marks.
    // Otherwise the choice is disabled, the dialog starts on a single zone, and OK keeps the three
    // points of zone 1.
    struct TCase {
        bool AllowAll;
        bool AllEnabled, AllChecked, GroupChecked;
        size_t Kept;
    } cases[] = {{true, true, true, false, 8}, {false, false, false, true, 3}};
    for (const TCase& c : cases) {
        threeZones();
        // Filled inside the handler, while the form exists, and checked after it. The size check
        // below also proves that the handler ran.
        QStringList seen;
        // Takes the place of the user: it reads the starting state, presses OK and returns whether
        // the dialog was accepted.
        GraphModelServices().PointsSelectionForm.Bind([&seen](TTeePtsSelectionFrm& f) {
            seen = {f.Label1->text(), QString::number(f.rbAllPoints->isEnabled()),
                    QString::number(f.rbAllPoints->isChecked()), QString::number(f.rbGroup->isChecked()),
                    QString::number(f.spEdZone->value())};
            f.btOK->click();
            return f.result() == QDialog::Accepted;
        });
        EXPECT_TRUE(ShowPointsSelection(t, c.AllowAll));
        // The handler refers to seen, which ends with this pass of the loop.
        GraphModelServices().PointsSelectionForm.Unbind();
        ASSERT_EQ(seen.size(), 5);
        EXPECT_EQ(seen[0], "/ 3");
        EXPECT_EQ(seen[1].toInt() != 0, c.AllEnabled);
        EXPECT_EQ(seen[2].toInt() != 0, c.AllChecked);
        EXPECT_EQ(seen[3].toInt() != 0, c.GroupChecked);
        EXPECT_EQ(seen[4], "1");
        EXPECT_EQ(t->MarkedPoints.size(), c.Kept);
        EXPECT_TRUE(t->HasSelection()); // Hide Selected Points then acts on the zone kept
    }

    // A single zone: only "Select All points" can be used. Esc cancels and leaves the selection.
    ASSERT_TRUE(t->SelectPointRanges(2, 9, -1, -1, false));
    // Starts as true so that the test also fails if the form is never opened.
    bool groupEnabled = true;
    GraphModelServices().PointsSelectionForm.Bind([&groupEnabled](TTeePtsSelectionFrm& f) {
        groupEnabled = f.rbGroup->isEnabled() || f.spEdZone->isEnabled();
        f.show();
        QTest::keyClick(&f, Qt::Key_Escape);
        return f.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(ShowPointsSelection(t, true));
    GraphModelServices().PointsSelectionForm.Unbind();
    EXPECT_FALSE(groupEnabled);
    // Points 2 to 9 are still marked after the cancel.
    EXPECT_EQ(t->MarkedPoints.size(), 8u);

    lu::test::TScriptedMessageBoxes boxes;
    EXPECT_FALSE(ShowPointsSelection(nullptr, true));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, "No trace selected !");
    EXPECT_EQ(boxes.Shown()[0].Caption, "Error");
}

} // namespace

// Mark colour follows the selection in the list, not the order in which marks were made. The first
// trace is marked while it is selected, then loses and regains the selection, and its marks must
// change colour each time without being made again.
TEST_F(TraceSelectionTest, MarksAreRedOnlyOnTheSelectedTrace) {
    TTrace* a = Ramp(30);
    ASSERT_TRUE(a->SelectPointsInRect({50, 50, 4.5, 9.5, -1e9, 1e9}));
    EXPECT_EQ(a->MarkedColour, TTrace::kMarkRed);
    TTrace* b = Ramp(30);
    // The list identifies a trace by its main series, hence the address of Main.
    ASSERT_TRUE(List.SelectTrace(&b->Main));
    // The marks stay, pale: the analyses read the other trace.
    EXPECT_TRUE(a->Marked.Active);
    EXPECT_EQ(a->MarkedColour, TTrace::kMarkPale);
    const TTrace::TMarkedSelection saved = a->SaveMarkedSelection();
    ASSERT_TRUE(List.SelectTrace(&a->Main));
    EXPECT_EQ(a->MarkedColour, TTrace::kMarkRed);
    // Marks put back while another trace is selected are pale too.
    ASSERT_TRUE(List.SelectTrace(&b->Main));
    // Since the copy was taken the trace has been selected, and so red, and deselected again.
    // Restoring must give the colour that fits the present selection.
    a->RestoreMarkedSelection(saved);
    EXPECT_EQ(a->MarkedColour, TTrace::kMarkPale);
}

// The points keep the colour they were read in while the curve is drawn fast; the next style drawn
// otherwise gives the points of the old line colour the new one and fades the others toward the
// chart's white background by the display option (0.5: halfway, 127.5 rounding to even 128).
TEST_F(TraceSelectionTest, LineStyleChangesFadePointsOfAnotherColour) {
    // SetUp has saved the settings, and TearDown puts the former factor back.
    lu::foundation::UserSettings().ColorAttenuationFactor = 0.5f;
    TTrace* t = Ramp(10);
    TTraceLineStyle style = t->GetLineStyle();
    style.FastDisplay = 0;
    style.LineColor = 0xFF0000;
    ASSERT_TRUE(t->SetLineStyle(style));
    // Reads the points in the start colour, so the steps below begin with points and line alike.
    ASSERT_TRUE(t->Rebuild(true));
    struct TStep {
        uint8_t Fast;
        uint32_t Line;
        uint32_t Points; // the colour of every point after the change
    } steps[] = {
        {1, 0x0000FF, 0xFF0000}, // fast: the points keep the colour they were read in
        {0, 0x0000FF, 0x8080FF}, // not fast: blue is not the old line colour (red): faded red
        {0, 0x008000, 0x80C080}, // the faded points fade toward the new colour
        {0, 0x008000, 0x80C080}, // the same style again changes nothing
    };
    for (const TStep& s : steps) {
        style.FastDisplay = s.Fast;
        style.LineColor = s.Line;
        ASSERT_TRUE(t->SetLineStyle(style));
        for (int32_t i : {0, 9})
            EXPECT_EQ(t->MainColourAt(i), s.Points) << std::hex << s.Line << " fast " << int(s.Fast);
    }
    // Points read again take the line colour.
    ASSERT_TRUE(t->Rebuild(true));
    EXPECT_EQ(t->MainColourAt(9), 0x008000u);
    style.LineColor = 0x00FFFF;
    ASSERT_TRUE(t->SetLineStyle(style));
    // After the rebuild the points had the old line colour, so they take the new one in full and
    // are not faded.
    EXPECT_EQ(t->MainColourAt(0), 0x00FFFFu);
}
