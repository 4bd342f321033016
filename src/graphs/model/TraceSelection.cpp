// Marked and hidden points of a trace, and the points the analysis tools work on.
//
// Marked points are trace indexes kept in the order they were marked, with the marked series holding
// their values as drawn (one entry per marked point). A group (zone) is a run of marked points with no
// visible unmarked point between two consecutive members. Hidden points are trace indexes the rebuild
// makes null until they are shown again.
#include <algorithm>
#include <cmath>
#include <exception>

#include "datafiles/DataModule.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "graphs/model/Services.h"
#include "graphs/model/Trace.h"
#include "graphs/model/TraceFileAccess.h"
#include "platform/MessageBoxService.h"

namespace lu::graphs {

namespace {

void Warn(const std::string& text) {
    foundation::MyMessageBox(text, "Ondrix", platform::MB_OK | platform::MB_ICONWARNING);
}

constexpr const char* kSelectFirst = "Select points before launching the analysis !";
constexpr const char* kInvalidSelection = "Invalid points selection for this analysis !";

// What an analysis needs of the marked points, said on a line after its refusal: one zone without a gap, or
// any marked points.
std::string NeededSelection(bool allowGaps) {
    return allowGaps ? "\r\nThis analysis needs at least two marked points of the selected trace."
                     : "\r\nThis analysis needs one zone of at least two consecutive marked points of the "
                       "selected trace.";
}
constexpr const char* kTwoZonesNeeded =
    "\r\nThis analysis needs two marked zones of at least two points each.";

// Whether a visible point lies strictly between the two trace indexes.
bool VisibleBetween(const TTraceSeries& s, int32_t a, int32_t b) {
    // Consecutive marks can run backwards, for instance when a second range lies before the first,
    // and the loop below counts upwards only.
    foundation::OrderIntegers(a, b);
    // Both ends are excluded and the bounds are clamped to the series, so marks left over from a
    // longer trace cause no read outside it. With marks 4 and 6, a null point 5 gives false, a
    // visible point 5 gives true.
    for (int32_t i = std::max(a + 1, 0); i < b && i < s.Count(); ++i)
        if (!s.IsNull(i)) return true;
    return false;
}

void ReportMarkingFailure(const std::exception& e) {
    foundation::ReportMessageDefault("Invalid points selection ! (" + std::string(e.what()) + ")", true);
}

// Marks every visible point i of first..last for which keep(i) holds, in trace order.
template <class F> void MarkVisible(TTrace& t, int32_t first, int32_t last, F keep) {
    // Points are appended without clearing, so two calls add up and overlapping ranges mark their
    // common points twice. The caller empties the selection first.
    for (int32_t i = std::max(first, 0); i <= last && i < t.Main.Count(); ++i) {
        if (t.Main.Null[static_cast<size_t>(i)] || !keep(i)) continue;
        // The series and the index list must grow together: HasSelection compares their sizes and
        // treats a mismatch as no selection.
        t.Marked.Add(t.Main.X[static_cast<size_t>(i)], t.Main.Y[static_cast<size_t>(i)]);
        t.MarkedPoints.push_back(i);
    }
}

bool ValidRange(const TTraceSeries& s, int32_t first, int32_t last) {
    // A range needs two different indexes, so 5..5 is refused. The pair -1, -1 fails too, which is
    // how callers say that there is no second range.
    return first >= 0 && last - first >= 1 && last < s.Count();
}

} // namespace

// Resets the look of the marks but leaves the marked points alone. With the colour list emptied,
// MarkedColourAt falls back to the single colour chosen here from the selected state of the trace.
void TTrace::PrepareMarkSeries(int variant) {
    MarkVariant = variant;
    IndexMarks = {-1, -1};
    MarkedColour = Selected ? kMarkRed : kMarkPale;
    MarkedColours.clear();
}

bool TTrace::HasSelection() const {
    return !MarkedPoints.empty() && Marked.Count() == static_cast<int>(MarkedPoints.size());
}

bool TTrace::HasGraphSelection() const {
    // The cheap tests come first, so that the host is asked about its cursors only when there is a
    // host, a callback and a selection.
    return Host && Host->CursorsShown && HasSelection() && Host->CursorsShown();
}

uint32_t TTrace::MarkedColourAt(int i) const {
    // The colour list counts only when it has one entry for each marked point. An empty or
    // outdated list gives way to the common colour.
    if (MarkedColours.size() == static_cast<size_t>(Marked.Count()) && i >= 0 && i < Marked.Count())
        return MarkedColours[static_cast<size_t>(i)];
    return MarkedColour;
}

bool TTrace::SelectPointsInRect(const TMarkRect& rect) {
    try {
        // The old selection goes before the size of the rectangle is looked at, so a rectangle
        // that is too small simply deselects.
        ClearSelection();
        PrepareMarkSeries(0);
        // Both sides must exceed 8 pixels: a rectangle of 8 by 200 marks nothing and the method
        // returns false.
        if (rect.WidthPx > 8 && rect.HeightPx > 8) {
            // The corners may come in either order, so they are sorted per axis before the
            // comparison. Points on the border are included.
            const double x0 = std::min(rect.XLeft, rect.XRight), x1 = std::max(rect.XLeft, rect.XRight);
            const double y0 = std::min(rect.YBottom, rect.YTop), y1 = std::max(rect.YBottom, rect.YTop);
            MarkVisible(*this, 0, Main.Count() - 1, [&](int32_t i) {
                const double x = Main.X[static_cast<size_t>(i)], y = Main.Y[static_cast<size_t>(i)];
                return x >= x0 && x <= x1 && y >= y0 && y <= y1;
            });
        }
        Marked.Active = !MarkedPoints.empty();
        return Marked.Active;
    } catch (const std::exception& e) {
        ReportMarkingFailure(e);
        return false;
    }
}

// Marks one range, or two when the second is valid as well, and records their bounds for
// GetSelectedValues and MergeSelectionRanges. The two ranges are not sorted against each other, so
// the marks follow the order of the arguments.
bool TTrace::SelectPointRanges(int32_t first1, int32_t last1, int32_t first2, int32_t last2,
                               bool showCursors) {
    try {
        ClearSelection();
        foundation::OrderIntegers(first1, last1);
        // By now the previous selection is cleared, so a refused first range leaves the trace
        // without one.
        if (!ValidRange(Main, first1, last1)) return false;
        PrepareMarkSeries(0);
        auto mark = [this](int32_t first, int32_t last) {
            MarkVisible(*this, first, last, [](int32_t) { return true; });
        };
        // The bounds are kept as asked for, even where points inside the range are null and get no
        // mark.
        Range1First = first1;
        Range1Last = last1;
        mark(first1, last1);
        foundation::OrderIntegers(first2, last2);
        const bool two = ValidRange(Main, first2, last2);
        if (two) {
            Range2First = first2;
            Range2Last = last2;
            mark(first2, last2);
        }
        Marked.Active = !MarkedPoints.empty();
        // Valid ranges can still hold nothing but null points. Nothing is marked then, and the
        // host is told to drop its cursors.
        if (!Marked.Active) {
            if (Host && Host->ClearCursorsAndTools) Host->ClearCursorsAndTools();
        } else if (showCursors && Host && Host->PlaceCursors) {
            auto at = [this](int32_t i) {
                return TCursorPoint{Main.X[static_cast<size_t>(i)], Main.Y[static_cast<size_t>(i)]};
            };
            // One range fills the first two entries and passes a count of 2; with a second range
            // the count is 4.
            std::array<TCursorPoint, 4> p{at(first1), at(last1), {}, {}};
            if (two) p[2] = at(first2), p[3] = at(last2);
            Host->PlaceCursors(*this, two ? 4 : 2, false, p);
        }
        return Marked.Active;
    } catch (const std::exception& e) {
        ReportMarkingFailure(e);
        return false;
    }
}

bool TTrace::SelectRange(int32_t first, int32_t last) {
    // The pair -1, -1 fails ValidRange, so just one range is marked.
    return SelectPointRanges(first, last, -1, -1, true);
}

bool TTrace::SelectDataRange(int32_t firstData, int32_t lastData) {
    // The data indexes are converted first, and a negative result is refused by ValidRange.
    return SelectPointRanges(DataToTraceIndex(firstData), DataToTraceIndex(lastData), -1, -1, false);
}

bool TTrace::SelectRangeAndShow(int32_t first, int32_t last, TCursorPoint cursorA, TCursorPoint cursorB) {
    // The marking is done with cursors switched off, because this method places its own set of
    // four below.
    if (!SelectPointRanges(first, last, -1, -1, false)) return false;
    try {
        // SelectPointRanges ordered its own copies of the bounds, so they have to be ordered again
        // here before they serve as cursor positions.
        foundation::OrderIntegers(first, last);
        std::array<TCursorPoint, 4> p{
            TCursorPoint{Main.X[static_cast<size_t>(first)], Main.Y[static_cast<size_t>(first)]},
            TCursorPoint{Main.X[static_cast<size_t>(last)], Main.Y[static_cast<size_t>(last)]}, cursorA,
            cursorB};
        if (Host && Host->PlaceCursors) Host->PlaceCursors(*this, 4, true, p);
        return true;
    } catch (...) {
        return false;
    }
}

// Marks the visible points whose cycle number lies between the two given ones, both included. The
// cycle is read from the data file for each point, so the marked points need not be adjacent in
// the trace.
bool TTrace::SelectPointsBetween(int32_t firstCycle, int32_t lastCycle) {
    try {
        ClearSelection();
        PrepareMarkSeries(0);
        foundation::OrderIntegers(firstCycle, lastCycle);
        int32_t first = 0, last = 0;
        const int column = StandardColumns[scCycle];
        // Column numbers start at 1 here, and a lower value means that there is no cycle column to
        // read.
        if (column < 1) return false;
        GetCycleRange(FileVariables, FileRecord, first, last);
        // The wanted cycles are cut to those of the file: 3..50 in a file with cycles 1..10
        // becomes 3..10. A negative last cycle is left as it is.
        if (firstCycle < first) firstCycle = first;
        if (lastCycle >= 0 && lastCycle > last) lastCycle = last;
        MarkVisible(*this, 0, Main.Count() - 1, [&](int32_t i) {
            const int32_t d = TraceToDataIndex(i);
            double v = 0;
            // A point without a data index, with a failed read or with a NaN value cannot be
            // assigned to a cycle and stays unmarked.
            if (d < 0 || !datafiles::GetPointValue(d, column, FileVariables, FileRecord, v) || std::isnan(v))
                return false;
            // The added 0.25 moves the rounding limit down: 2.2 becomes 2.45 and counts as cycle
            // 2, while 2.3 becomes 2.55 and counts as cycle 3. In the default rounding mode an
            // exact half goes to the even number, so 1.25 and 2.25 both give 2.
            const double cycle = std::nearbyint(v + 0.25);
            return cycle >= firstCycle && cycle <= lastCycle;
        });
        Marked.Active = !MarkedPoints.empty();
        return Marked.Active;
    } catch (const std::exception& e) {
        ReportMarkingFailure(e);
        return false;
    }
}

bool TTrace::SelectPointsOfFrequencies(const std::vector<float>& frequencies) {
    try {
        ClearSelection();
        PrepareMarkSeries(0);
        const int column = StandardColumns[scFreq];
        if (column < 1 || frequencies.empty()) return false;
        MarkVisible(*this, 0, Main.Count() - 1, [&](int32_t i) {
            const int32_t d = TraceToDataIndex(i);
            double f = 0;
            // The value is narrowed to float to match the list, and the match is left to
            // InSingleListPerMil instead of an exact comparison.
            return d >= 0 && datafiles::GetPointValue(d, column, FileVariables, FileRecord, f) &&
                   InSingleListPerMil(frequencies, static_cast<float>(f));
        });
        Marked.Active = !MarkedPoints.empty();
        return Marked.Active;
    } catch (const std::exception& e) {
        ReportMarkingFailure(e);
        return false;
    }
}

// Marks just the two end points, not those between them. Bad indexes are refused before anything
// is changed, so unlike in the other selecting methods the old selection survives a refusal.
bool TTrace::SelectIndexRange(int32_t a, int32_t b) {
    if (a == -1 || b == -1 || a == b || a < 0 || b < 0 || a >= Main.Count() || b >= Main.Count())
        return false;
    // The two points replace the marked points: what is drawn as marked is what the next tool takes.
    ClearSelection();
    // This call resets IndexMarks to -1, so it has to come before they are set.
    PrepareMarkSeries(1);
    IndexMarks = {std::min(a, b), std::max(a, b)};
    ShowIndexMarks();
    return true;
}

// Rebuilds the marked points from IndexMarks with the present values of the trace, so it can be
// repeated after the trace has changed.
void TTrace::ShowIndexMarks() {
    if (!ShowsIndexMarks()) return;
    Marked.Clear();
    MarkedPoints.clear();
    for (const int32_t i : IndexMarks)
        if (i < Main.Count() && !Main.IsNull(i)) {
            // An end point that is null or past the end is left out of the marks but stays in
            // IndexMarks, so a later call can bring it back.
            Marked.Add(Main.X[static_cast<size_t>(i)], Main.Y[static_cast<size_t>(i)]);
            MarkedPoints.push_back(i);
        }
    Marked.Active = Marked.Count() > 0;
}

bool TTrace::GetSelectionRanges(int32_t& first1, int32_t& last1, int32_t& first2, int32_t& last2) const {
    first1 = Range1First;
    last1 = Range1Last;
    first2 = Range2First;
    last2 = Range2Last;
    // The result is true even when no range is set; the caller has to look for -1 in the bounds.
    return true;
}

// Turns two ranges into one that also covers the gap: 10..20 and 40..50 become 10..50, with the
// visible points 21..39 marked too. Without two complete ranges nothing happens.
void TTrace::MergeSelectionRanges() {
    if (Range1First < 0 || Range1Last < 0 || Range2First < 0 || Range2Last < 0) return;
    const int32_t first = std::min(Range1First, Range2First), last = std::max(Range1Last, Range2Last);
    MarkedPoints.clear();
    Marked.Clear();
    MarkedColours.clear();
    IndexMarks = {-1, -1};
    Range1First = first;
    Range1Last = last;
    // With the second range gone, a repeated call does nothing, and GetSelectedValues refuses the
    // selection until two ranges are set again.
    Range2First = Range2Last = -1;
    MarkVisible(*this, first, last, [](int32_t) { return true; });
    Marked.Active = !MarkedPoints.empty();
}

// Counts the breaks between neighbouring marks and adds one. Marks 2, 3, 7, 8 form two groups if
// any of the points 4..6 is visible, and one group if they are all null. With countWhenNone the
// result is at least 1, even without marks.
int TTrace::CountSelectionGroups(bool countWhenNone) const {
    if (!HasSelection() && !countWhenNone) return 0;
    int groups = 1;
    for (size_t k = 1; k < MarkedPoints.size(); ++k)
        if (VisibleBetween(Main, MarkedPoints[k - 1], MarkedPoints[k])) ++groups;
    return groups;
}

// Groups are numbered from 1; 0 lights them all and -1 none. On a trace that is not selected
// nothing is lit, so dropOthers then removes every mark.
void TTrace::HighlightSelectionGroup(int group, bool dropOthers) {
    if (!HasSelection()) return;
    std::vector<uint32_t> colours(MarkedPoints.size(), kMarkNone);
    int number = 1;
    for (size_t k = 0; k < MarkedPoints.size(); ++k) {
        if (k > 0 && VisibleBetween(Main, MarkedPoints[k - 1], MarkedPoints[k])) ++number;
        const bool lit = Selected && group != -1 && (group == 0 || group == number);
        if (lit) colours[k] = kMarkRed;
    }
    if (!dropOthers) {
        // There is one colour for each mark, as MarkedColourAt requires, and HideSelectedPoints
        // later hides just the red ones.
        MarkedColours = std::move(colours);
        return;
    }
    // The marked series is rebuilt from the points kept, so that the selection stays whole.
    std::vector<int32_t> kept;
    TTraceSeries series;
    for (size_t k = 0; k < MarkedPoints.size(); ++k) {
        if (colours[k] != kMarkRed) continue;
        kept.push_back(MarkedPoints[k]);
        series.Add(Marked.X[k], Marked.Y[k]);
    }
    MarkedPoints = std::move(kept);
    // Only the point data is replaced, so the other settings of the marked series are kept.
    Marked.X = std::move(series.X);
    Marked.Y = std::move(series.Y);
    Marked.Null = std::move(series.Null);
    MarkedColours.clear();
    MarkedColour = kMarkRed;
    Marked.Active = !MarkedPoints.empty();
}

// Gives the first and last data index of each group, in marking order. Marks 3, 4 and 8 with point
// 6 visible, and data indexes equal to trace indexes, give (3, 4) and (8, 8). A group without any
// usable point yields no pair, so the list can be shorter than the group count.
std::vector<std::pair<int32_t, int32_t>> TTrace::SelectionGroupDataRanges() const {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    if (!HasSelection()) return ranges;
    bool open = false;
    for (size_t k = 0; k < MarkedPoints.size(); ++k) {
        // The gap test precedes the skips below, so a group that begins with an unusable point
        // still closes the previous range.
        if (k > 0 && VisibleBetween(Main, MarkedPoints[k - 1], MarkedPoints[k])) open = false;
        const int32_t t = MarkedPoints[k];
        if (t < 0 || t >= Main.Count() || Main.IsNull(t)) continue;
        const int32_t d = TraceToDataIndex(t);
        if (d < 0) continue;
        if (!open) ranges.emplace_back(d, d);
        ranges.back().second = d;
        open = true;
    }
    return ranges;
}

// The flags count groups from 0, whereas HighlightSelectionGroup counts from 1. Groups beyond the
// end of the list are dropped.
void TTrace::KeepSelectionGroups(const std::vector<bool>& keep) {
    if (!HasSelection()) return;
    std::vector<int32_t> kept;
    TTraceSeries series;
    std::vector<uint32_t> colours;
    size_t zone = 0;
    for (size_t k = 0; k < MarkedPoints.size(); ++k) {
        if (k > 0 && VisibleBetween(Main, MarkedPoints[k - 1], MarkedPoints[k])) ++zone;
        if (zone >= keep.size() || !keep[zone]) continue;
        kept.push_back(MarkedPoints[k]);
        series.Add(Marked.X[k], Marked.Y[k]);
        // The colour is read while the marks are still complete, since MarkedColourAt checks the
        // list against the size of the marked series.
        colours.push_back(MarkedColourAt(static_cast<int>(k)));
    }
    MarkedPoints = std::move(kept);
    Marked.X = std::move(series.X);
    Marked.Y = std::move(series.Y);
    Marked.Null = std::move(series.Null);
    // An empty colour list stays empty, so the common colour remains in force.
    if (!MarkedColours.empty()) MarkedColours = std::move(colours);
    Marked.Active = !MarkedPoints.empty();
}

// Copies the marks and their look. The range bounds and the hidden points are not part of the
// copy.
TTrace::TMarkedSelection TTrace::SaveMarkedSelection() const {
    return {MarkedPoints, Marked, MarkedColour, MarkedColours, IndexMarks, MarkVariant};
}

void TTrace::RestoreMarkedSelection(const TMarkedSelection& saved) {
    MarkedPoints = saved.Points;
    Marked = saved.Series;
    // The trace may have been selected or deselected since the copy was taken, so outside 3D the
    // colour follows its present state.
    MarkedColour = ThreeD ? saved.Colour : Selected ? kMarkRed : kMarkPale;
    MarkedColours = saved.Colours;
    IndexMarks = saved.IndexMarks;
    MarkVariant = saved.Variant;
}

// Works from the recorded bounds of the two ranges, not from the list of marks, and so needs a
// selection made by SelectPointRanges with two valid ranges. After a false result the lists may be
// partly filled.
bool TTrace::GetSelectedValues(TTraceValueDynArray& values1, TTraceValueDynArray& values2) {
    values1.clear();
    values2.clear();
    try {
        if (!HasSelection()) {
            Warn(kSelectFirst + std::string(kTwoZonesNeeded));
            return false;
        }
        const int n = Main.Count();
        const int32_t bounds[] = {Range1First, Range1Last, Range2First, Range2Last};
        if (std::any_of(std::begin(bounds), std::end(bounds), [](int32_t b) { return b == -1; }) ||
            Range1Last < Range1First || Range2Last < Range2First || Range1Last >= n || Range2Last >= n) {
            Warn(kInvalidSelection + std::string(kTwoZonesNeeded));
            return false;
        }
        auto fill = [this](int32_t first, int32_t last, TTraceValueDynArray& out) {
            for (int32_t i = first; i <= last; ++i) {
                if (Main.IsNull(i)) continue;
                const int32_t d = TraceToDataIndex(i);
                if (d < 0) return false;
                out.push_back({Main.X[static_cast<size_t>(i)], Main.Y[static_cast<size_t>(i)], d, i});
            }
            return true;
        };
        if (!fill(Range1First, Range1Last, values1) || !fill(Range2First, Range2Last, values2)) return false;
        // Null points were skipped, so even a long range can end up with fewer than two values.
        if (values1.size() < 2 || values2.size() < 2) {
            Warn(kInvalidSelection + std::string(kTwoZonesNeeded));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        foundation::ReportMessageDefault("Invalid points selection : " + std::string(e.what()), true);
        return false;
    }
}

// Collects the points an analysis works on: the marked ones or, if allowed and nothing is marked,
// the whole trace. The user is asked when there are several groups. The caller must go by the
// result, since a refusal can leave points in the list.
bool TTrace::GetAnalysisPoints(bool allowGaps, TTraceValueDynArray& points, bool& contiguous,
                               bool wholeTraceWhenNone) {
    points.clear();
    contiguous = true;
    try {
        const int n = Main.Count();
        if (!HasSelection()) {
            if (!wholeTraceWhenNone) {
                Warn(kSelectFirst + NeededSelection(allowGaps));
                return false;
            }
            // On this path one visible point is enough, and contiguous stays true.
            for (int32_t i = 0; i < n; ++i) {
                if (Main.IsNull(i)) continue;
                const int32_t d = TraceToDataIndex(i);
                if (d < 0) return false;
                points.push_back({Main.X[static_cast<size_t>(i)], Main.Y[static_cast<size_t>(i)], d, i});
            }
            if (points.empty()) Warn("No selected points !");
            return !points.empty();
        }
        // Merging comes before counting, so two ranges are taken as one zone and raise no
        // question.
        MergeSelectionRanges();
        const int groups = CountSelectionGroups(false);
        if (groups == 0) return false;
        if (groups > 1) {
            const auto choose = GraphModelServices().PointsSelection.Get();
            // The callback receives the trace and can change its marks, so the loop below reads
            // them only afterwards.
            if (!choose || !choose(this, allowGaps)) return false;
        }
        for (size_t k = 0; k < MarkedPoints.size(); ++k) {
            const int32_t t = MarkedPoints[k];
            if (t < 0 || t >= n) { // the trace was rewritten shorter since the points were marked
                Warn(kInvalidSelection);
                points.clear();
                return false;
            }
            // Null points between two marks do not break a zone; a visible unmarked one does.
            if (k > 0 && contiguous && VisibleBetween(Main, MarkedPoints[k - 1], t)) contiguous = false;
            if (Main.IsNull(t)) continue;
            const int32_t d = TraceToDataIndex(t);
            if (d < 0) return false;
            points.push_back({Main.X[static_cast<size_t>(t)], Main.Y[static_cast<size_t>(t)], d, t});
        }
        if (!allowGaps && !contiguous) {
            Warn(kInvalidSelection + NeededSelection(allowGaps));
            return false;
        }
        if (points.size() < 2) {
            Warn("Not enough points selected for this analysis !" + NeededSelection(allowGaps));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        foundation::ReportMessageDefault("Invalid points selection : " + std::string(e.what()), true);
        return false;
    }
}

// Finds the first and last usable point of the selection, or of the whole trace, as trace and data
// indexes. Unlike GetAnalysisPoints it can refuse several groups without asking, when askGroup is
// false.
bool TTrace::GetSelectionBounds(bool allowSeveralGroups, bool wholeTraceWhenNone, bool& oneGroup,
                                int32_t& firstTrace, int32_t& lastTrace, int32_t& firstData,
                                int32_t& lastData, bool askGroup) {
    firstTrace = lastTrace = firstData = lastData = -1;
    oneGroup = false;
    try {
        if (HasSelection()) {
            MergeSelectionRanges();
            int groups = CountSelectionGroups(false);
            if (groups == 0) return false;
            if (groups > 1) {
                const auto choose = GraphModelServices().PointsSelection.Get();
                if (!askGroup || !choose || !choose(this, allowSeveralGroups)) return false;
                // This count never falls below 1, so a choice that left no marks is caught by the
                // test for an empty list below.
                groups = CountSelectionGroups(true);
                if (groups == 0) return false;
            }
            oneGroup = groups == 1;
            if ((groups > 1 && !allowSeveralGroups) || MarkedPoints.empty()) return false;
            firstTrace = MarkedPoints.front();
            lastTrace = MarkedPoints.back();
        } else {
            if (wholeTraceWhenNone) {
                firstTrace = 0;
                lastTrace = Main.Count() - 1;
            } else {
                // The bounds stay at -1 after the warning, and the range check further down then
                // returns false.
                Warn(kSelectFirst + NeededSelection(allowSeveralGroups));
            }
            oneGroup = true;
        }
        const int n = Main.Count();
        if (firstTrace < 0 || firstTrace >= n || lastTrace < 0 || lastTrace >= n) return false;
        // Null ends are skipped inwards: a trace of 10 points with only 3..7 visible gives 3 and
        // 7.
        while (firstTrace < n && Main.IsNull(firstTrace))
            ++firstTrace;
        while (lastTrace >= 0 && Main.IsNull(lastTrace))
            --lastTrace;
        if (firstTrace >= n || lastTrace < 0) return false;
        firstData = TraceToDataIndex(firstTrace);
        lastData = TraceToDataIndex(lastTrace);
        return firstData >= 0 && lastData >= 0;
    } catch (...) {
        return false;
    }
}

// Without marks the list is left untouched, so its earlier content remains. Otherwise it is filled
// up to the first mark that is null or has no data index.
void TTrace::GetSelectedDataIndices(std::vector<int32_t>& list) const {
    if (MarkedPoints.empty()) return;
    list.clear();
    for (int32_t t : MarkedPoints) {
        if (Main.IsNull(t)) break;
        const int32_t d = TraceToDataIndex(t);
        if (d < 0) break;
        list.push_back(d);
    }
}

void TTrace::GetVisibleDataIndices(std::vector<int32_t>& list) const {
    list.clear();
    TAxisRange xr, yr;
    auto* self = const_cast<TTrace*>(this);
    // The list is already empty here, so without axis ranges from the host the result is no
    // points.
    if (!Host || !Host->VisibleRanges || !Host->VisibleRanges(*self, xr, yr)) return;
    for (int32_t i = 0; i < Main.Count(); ++i) {
        if (Main.IsNull(i)) continue;
        const double x = Main.X[static_cast<size_t>(i)], y = Main.Y[static_cast<size_t>(i)];
        if (x < xr.Min || x > xr.Max || y < yr.Min || y > yr.Max) continue;
        const int32_t d = TraceToDataIndex(i);
        if (d < 0) break;
        list.push_back(d);
    }
}

bool TTrace::HideSelectedPoints() {
    try {
        if (!HasSelection()) return false;
        // Only red marks are hidden, so after HighlightSelectionGroup has lit one group, the
        // others stay visible.
        for (size_t k = 0; k < MarkedPoints.size(); ++k)
            if (MarkedColourAt(static_cast<int>(k)) == kMarkRed) HiddenPoints.push_back(MarkedPoints[k]);
        // Some points may be in the list already, and unique removes only adjacent duplicates, so
        // sorting has to come first.
        std::sort(HiddenPoints.begin(), HiddenPoints.end());
        HiddenPoints.erase(std::unique(HiddenPoints.begin(), HiddenPoints.end()), HiddenPoints.end());
        // The marks were needed for the loop above; they are cleared before the rebuild makes
        // their points null.
        ClearSelection();
        return Rebuild(true);
    } catch (...) {
        return false;
    }
}

bool TTrace::ShowAllPoints() {
    try {
        HiddenPoints.clear();
        return Rebuild(true);
    } catch (...) {
        return false;
    }
}

} // namespace lu::graphs
