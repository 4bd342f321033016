#pragma once
// A trace: one curve of one data file on one chart, as point arrays with their index maps. The
// chart windows draw the arrays; the trace never knows how.
//
//   data index   0-based number of a point in the data file
//   trace index  0-based position in the main series (null points included)
//
//   data   0 1 2 3 4 5 6            skipped {2} (no trace point), break points {3} (inserted nulls),
//   trace  0 1 - 2 3 4 5 6 7        hidden points: trace indexes made null by the user
//                    ^ break
//
// The rebuild (TraceRebuild.cpp) reads the bound file fully, or only the points added since the
// last call, and applies display units, axis processes and the loop/cycle/pad/shot filters.
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/ColumnScan.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarAvailability.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/GraphSetup.h"
#include "graphs/model/PointValues.h"
#include "graphs/model/TraceFilters.h"

namespace lu::graphs {

class TTrace;
class TTracesList;

// One point array: x, y and a null flag per point.
struct TTraceSeries {
    TValues X, Y;
    std::vector<uint8_t> Null;
    bool Active = true;
    std::string Title;
    int Count() const { return static_cast<int>(X.size()); }
    int Add(double x, double y) {
        X.push_back(x);
        Y.push_back(y);
        Null.push_back(0);
        return Count() - 1;
    }
    void Clear() {
        X.clear();
        Y.clear();
        Null.clear();
        Extents = {};
    }
    // The points from `first` on were written into X and Y (grown by resize, whose new room is left
    // unset) and are none null: they get their null flags and, when every point before was counted and
    // the scans of their values are given (no NaN), are counted at once.
    void Appended(size_t first, const datafiles::TColumnScan* xScan = nullptr,
                  const datafiles::TColumnScan* yScan = nullptr);
    // Whether the X of the non-null points never goes back.
    bool XNeverDecreases() const;
    // Whether a point of [from, Count()) is null.
    bool AnyNull(size_t from = 0) const;
    bool IsNull(int i) const { return i < 0 || i >= Count() || Null[static_cast<size_t>(i)] != 0; }
    // Extremes of the non-null points along X or Y; false without any. Only the points added since the
    // last call are looked at (a live trace grows by appending; Clear starts again), so a point made
    // null after it was counted still counts until the next Clear.
    bool Extent(bool alongX, double& min, double& max) const;

private:
    struct TExtents {
        size_t Counted = 0;
        bool Any = false;
        double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
        bool Rising = true; // X of the counted points never goes back
        double LastX = 0;   // of the last counted point
    };
    // Counts the points added since the last count.
    const TExtents& Tally() const;
    // Counts the points [first, X.size()), none null, of known scans; every point before was counted.
    void TallyKnown(size_t first, const datafiles::TColumnScan& x, const datafiles::TColumnScan& y);
    mutable TExtents Extents;
};

struct TAxisRange {
    double Min = 0, Max = 0;
    bool Logarithmic = false;
    bool Inverted = false; // drawn from its maximum to its minimum
};

// One slice of a 3D trace: the points of one segment (loop, cycle, pad or shot) or, tagged, of one
// frequency, as drawn (x, y and the depth z).
struct TTraceSlice {
    TValues X, Y, Z;
    bool Tagged = false; // a per-frequency slice
    std::string Title;
    double DepthSize = 0; // the thickness of its line and markers along the depth axis, in depth units
    int Count() const { return static_cast<int>(X.size()); }
    void Add(double x, double y, double z) {
        X.push_back(x);
        Y.push_back(y);
        Z.push_back(z);
    }
};

// A point handed to the analysis tools: values as drawn, with its data and trace index.
struct TTraceValue {
    double X = 0, Y = 0;
    int32_t DataIndex = -1, TraceIndex = -1;
};
using TTraceValueDynArray = std::vector<TTraceValue>;
// A rubber band turned into axis values by the chart: its size in pixels and the values at its edges.
struct TMarkRect {
    int WidthPx = 0, HeightPx = 0;
    double XLeft = 0, XRight = 0, YBottom = 0, YTop = 0;
};

// What a trace asks of its chart: the chart's graph record, its axes and whether it is closing.
// The graph setup controler of the chart derives from it.
class TTraceHost {
public:
    virtual ~TTraceHost() = default;
    virtual bool IsClosing() const { return Closing; }
    // The selected trace was rebuilt: the window refreshes its cycle and loop controls.
    virtual void TraceSelectionChanged(TTrace&) {}
    // The list made a trace, or is about to free one: the chart makes or drops what draws it.
    virtual void TraceAdded(TTrace&) {}
    virtual void TraceRemoving(TTrace&) {}
    // The list selected the trace (wasSelected: it was the selected one already): the chart follows it
    // with its cycle and loop controls and, for another trace, drops the cursors and tools.
    virtual void TraceSelected(TTrace&, bool /*wasSelected*/) {}
    // The trace was made the selected one (again): the chart colours the trace's Y axis as the trace
    // and draws the trace above the others.
    virtual void TraceShownSelected(TTrace&) {}
    // A rebuild of the trace starts, or has ended having changed its points: all of them (whole) or
    // only the ones after those it had.
    virtual void TraceRebuilding(TTrace&) {}
    virtual void TraceRebuilt(TTrace&, bool /*whole*/) {}
    // The trace's own texts changed (its file, variables, cycle or selection): the texts of the chart
    // that read every trace (the legend's, the axis titles) are due again.
    virtual void TraceTitlesChanged(TTrace&) {}
    TGraphSetup Setup;
    TAxisRange Bottom, Left, Right;
    bool XExtended = false; // the live display has widened the time axis
    bool Closing = false;
    TTracesList* Traces = nullptr;
    // The chart's analysis cursors (see TraceSelection.cpp); unset: a chart without cursors. With freeLast
    // the last two of four cursors are free points that delimit no range.
    std::function<void(TTrace&, int count, bool freeLast, const std::array<TCursorPoint, 4>&)> PlaceCursors;
    std::function<void()> ClearCursorsAndTools;
    std::function<bool()> CursorsShown;
    // The visible ranges of the trace's axes with their pixel margins in axis units (x then y).
    std::function<bool(TTrace&, TAxisRange& x, TAxisRange& y)> VisibleRanges;
};

// The file as the last rebuild saw it. "Creation" is the file's identity on this system (its inode) and
// "CreatedNs" its creation time: a file replaced by another, or deleted and made again under an inode
// number that fell free, is another file. A file written anew in place keeps both: its variables, its
// first points and the last points seen tell it from the file that only grew (a file that grows keeps
// every point it had).
// Points of a file kept at each end to recognise it at the next rebuild.
inline constexpr int32_t kFileStateHeadPoints = 4;

struct TTraceFileState {
    int64_t Size = 0;
    uint64_t Creation = 0;
    int64_t CreatedNs = 0; // nanoseconds, 0 where the file system keeps no creation time
    int64_t LastAccess = 0;
    int64_t LastWrite = 0;           // nanoseconds
    std::vector<uint16_t> Variables; // the variable ids of the data module, in their order
    std::vector<uint8_t> Head;       // the bytes of the first points (at most kFileStateHeadPoints)
    int32_t TailFirst = 0;           // the index of the first point of Tail
    std::vector<uint8_t> Tail;       // the bytes of the last points seen (at most kFileStateHeadPoints)
    bool operator==(const TTraceFileState&) const = default;
};

// Standard columns of a file (1-based positions, -1 absent), in this order.
enum EStandardColumn : int {
    scTime,
    scEwe,
    scI,
    scMeanI,
    scMode,
    scCycle,
    scFreq,
    scReZ,
    scMinusImZ,
    scModZ,
    scPhaseZ,
    scAbsEwe,
    scShot,
    scPad,
    scControl,
    scControlV,
    scControlI,
    scDq,
    scCount
};
using TStandardColumns = std::array<int16_t, scCount>;
// Fills the table from a file's variables (later columns win; the Zce groups only where empty).
void LocateStandardVariables(const datafiles::TFileVarRec& header, TStandardColumns& table);
// The two ids are equal or in the same group of equivalent variables.
using datafiles::AreEquivVars;
// Over the untagged slices of a 3D trace, the depth nearest to `value`: direction 0 any, 1 only above,
// 2 only below; ties keep the first found. False, value unchanged, when there is none.
bool NearestSliceValue(const TTrace& trace, double& value, uint8_t direction);
// 3D: the extremes of the untagged slices' points; 2D: those of the main series (z 0). The centre is
// the middle of both per coordinate. False without any point.
struct TPoint3D {
    double X = 0, Y = 0, Z = 0;
};
bool GetDataBounds3D(const TTrace& trace, TPoint3D& min, TPoint3D& max, TPoint3D& centre);
// |x - a| <= 0.001 a for some a of the list.
bool InSingleListPerMil(const std::vector<float>& list, double x);
bool InDoubleListPerMil(const std::vector<double>& list, double x);

// What the traces of a chart have in common; their legend texts follow it.
struct TCommonSelection {
    bool SameFile = true, SameVariables = true, AllWithFrequency = false, SameFrequency = false,
         SameFolder = true;
    int TraceCount = 0;
};
TCommonSelection CommonSelectionOf(const std::vector<const TTrace*>& traces);

class TTrace {
public:
    explicit TTrace(TTraceHost* host);
    ~TTrace();
    TTrace(const TTrace&) = delete;
    TTrace& operator=(const TTrace&) = delete;

    // Binds the trace to a file (records copied, cache reset, standard columns, the file's variable
    // titles, legend texts).
    void SetFile(const datafiles::TFileVarRec& header, const datafiles::TDataFileRec& rec);
    bool SetFileNames(const std::string& dataName, const std::string& textName);
    bool HasTextFile() const;
    std::string GetFileName() const;
    const std::string& DataFileName() const { return FileRecord.FileName; }

    bool SetLineStyle(const TTraceLineStyle& style);
    const TTraceLineStyle& GetLineStyle() const { return LineStyle; }
    bool SetInfo(const TTraceParams& info);
    const TTraceParams& GetInfo() const { return Info; }
    bool SetSelected(bool selected);
    bool IsSelected() const { return Selected; }
    bool IsCancelled() const;

    int32_t DataToTraceIndex(int32_t dataIndex) const;
    int32_t TraceToDataIndex(int32_t traceIndex) const;

    TGraphUnits GetUnitSettings() const;
    TGraphStyle GetGraphStyle() const;
    void GetAxisStyles(TAxisStyle& x, TAxisStyle& y) const;

    // The legend texts, against the other traces of the host's list (alone without one), or against
    // the traces the caller describes.
    void RefreshTitles();
    void RefreshTitles(const TCommonSelection& common);
    // What a legend built now shows of the trace among traces with `common` in common: its row, and the
    // two lines above the rows (shown for the selected trace, else the first); message texts, the file's
    // name in them as the windows show it.
    struct TLegendTexts {
        std::string Row, Line1, Line2;
    };
    TLegendTexts LegendTextsFor(const TCommonSelection& common) const;
    std::string GetSelectionText() const;
    std::string GetAxisTitle(int axis) const; // 1 X, 2 Y, 3 Z (the depth)
    // The depth axis of a 3D chart is drawn where a flat chart has its right axis: it takes that axis' style.
    TAxisStyle GetDepthAxisStyle() const;
    std::string GetCaption() const;
    void GetAxisTexts(std::string& xUnit, std::string& yUnit, std::string& yPerX, std::string& yTimesX) const;
    std::string GetRefVariableLabel(uint16_t variable) const;

    void ClearSeries(bool clearHidden, bool clearSelection);
    // ---- marked and hidden points (TraceSelection.cpp) ----
    // Red, the marked points of the selected trace; pale red, those of another; none, a point of a
    // zone left out.
    static constexpr uint32_t kMarkRed = 255, kMarkPale = 11777023, kMarkNone = 0x1FFFFFFF;
    void PrepareMarkSeries(int variant);
    void ClearSelection();
    bool HasSelection() const;
    bool HasGraphSelection() const;
    bool HasHiddenPoints() const { return !HiddenPoints.empty(); }
    bool SelectPointsInRect(const TMarkRect& rect);
    bool SelectPointRanges(int32_t first1, int32_t last1, int32_t first2, int32_t last2, bool showCursors);
    bool SelectRange(int32_t first, int32_t last);
    bool SelectDataRange(int32_t firstData, int32_t lastData);
    bool SelectRangeAndShow(int32_t first, int32_t last, TCursorPoint cursorA, TCursorPoint cursorB);
    bool SelectPointsBetween(int32_t firstCycle, int32_t lastCycle);
    // Marks the visible points whose frequency is one of the list's (within 0.1 %); false when none is.
    bool SelectPointsOfFrequencies(const std::vector<float>& frequencies);
    bool SelectIndexRange(int32_t a, int32_t b);
    // Whether the marked series shows the two points of SelectIndexRange (not the marked list), and the
    // marked series made of them again from the points as they stand (a rebuild does so).
    bool ShowsIndexMarks() const { return IndexMarks[0] >= 0 && IndexMarks[1] >= 0; }
    void ShowIndexMarks();
    bool GetSelectionRanges(int32_t& first1, int32_t& last1, int32_t& first2, int32_t& last2) const;
    void MergeSelectionRanges();
    int CountSelectionGroups(bool countWhenNone) const;
    void HighlightSelectionGroup(int group, bool dropOthers);
    // The data indexes of the first and last visible point of each zone of marked points, in order.
    std::vector<std::pair<int32_t, int32_t>> SelectionGroupDataRanges() const;
    // The marked points of the zones flagged in `keep` (zone order) stay; the others leave the selection.
    void KeepSelectionGroups(const std::vector<bool>& keep);
    // The marked points as they stand, to put back when an analysis refused the zone taken from them.
    struct TMarkedSelection {
        std::vector<int32_t> Points;
        TTraceSeries Series;
        uint32_t Colour = kMarkRed;
        std::vector<uint32_t> Colours;
        std::array<int32_t, 2> IndexMarks{-1, -1};
        int Variant = 0;
    };
    TMarkedSelection SaveMarkedSelection() const;
    void RestoreMarkedSelection(const TMarkedSelection& saved);
    bool GetSelectedValues(TTraceValueDynArray& values1, TTraceValueDynArray& values2);
    bool GetAnalysisPoints(bool allowGaps, TTraceValueDynArray& points, bool& contiguous,
                           bool wholeTraceWhenNone);
    bool GetSelectionBounds(bool allowSeveralGroups, bool wholeTraceWhenNone, bool& oneGroup,
                            int32_t& firstTrace, int32_t& lastTrace, int32_t& firstData, int32_t& lastData,
                            bool askGroup);
    void GetSelectedDataIndices(std::vector<int32_t>& list) const;
    void GetVisibleDataIndices(std::vector<int32_t>& list) const;
    bool HideSelectedPoints();
    bool ShowAllPoints();
    // The colour of marked point i (the series' colour unless a zone choice changed it).
    uint32_t MarkedColourAt(int i) const;
    uint32_t MarkedColour = kMarkRed;
    std::vector<uint32_t> MarkedColours; // per marked point after a zone choice, else empty
    int MarkVariant = 0;                 // 1: the two larger markers of an index range
    // The two trace indexes SelectIndexRange shows instead of the marked list (-1: none): the marked list
    // keeps what the user marked, and a rebuild shows these two again.
    std::array<int32_t, 2> IndexMarks{-1, -1};

    // Rebuilds the points from the file (see TraceRebuild.cpp). False when nothing was done.
    bool Rebuild(bool forceFull, const std::vector<float>* frequencies = nullptr,
                 const std::vector<double>* sliceValues = nullptr);
    bool GetFileState(TTraceFileState& state) const;
    // The file is the one the last rebuild read, its first and last points seen unchanged (true also
    // when that cannot be told). A file written again in place with as many points is not.
    bool FileAsSeen() const;
    // How many rebuilds found that the file read before was no longer that file grown (another took its
    // place, or it was written anew or cut): a caller compares the count around its rebuild.
    int32_t FileChanges = 0;
    // A channel of this program recorded the file when the last rebuild read it.
    bool FileWasRecorded = false;
    // ---- 3D (Trace3D.cpp) ----
    // Makes the trace a 3D trace of the parameters' X and Y and the depth variable zVariable.
    bool SetInfoForSlice(const TTraceParams& info, uint16_t zVariable);
    bool Is3D() const { return ThreeD; }
    uint16_t SliceVariable() const { return SliceVar; }
    // The depth as a 3D trace shows it: in its chart's display units, through its depth axis' process.
    struct TDepthConversion {
        TGraphUnits Units;
        TAxisStyle Style;
    };
    TDepthConversion GetDepthConversion() const { return {GetUnitSettings(), GetDepthAxisStyle()}; }
    // On a 2D trace: only the points whose depth variable lies within 0.1 % of zValue stay visible
    // (zVariable 0: all points again). Rebuilds the trace. A depth value given as a 3D trace shows it
    // (depth given) is compared with this trace's depths converted the same way; without it, with
    // the depths in this trace's display units.
    bool ShowSlices(uint16_t zVariable, double zValue, const TDepthConversion* depth = nullptr);
    // The cut series: every point of every untagged slice whose depth equals `depth`; emptied and
    // inactive when not shown.
    void ShowCuttingPlane(bool show, double depth);
    // The per-frequency slices of an impedance file without frequency selection (after a 3D rebuild).
    void BuildSlices();
    // Every slice's depth size becomes 1 % of the depth axis span (on a 3D chart the host's right
    // axis is the depth axis); 0 without a host or a finite span.
    void SetDepthSizes();
    std::vector<TTraceSlice> Slices; // untagged slices first, then the tagged ones
    TTraceSlice CutSeries;           // "Cutting Plan"
    bool CutShown = false;
    TValues MainZ; // the depth of each main-series point of a 3D trace

    // The hint of a trace point, lines separated by a lone CR: its X and Y as read by people, the
    // frequency, the point's number with its loop, cycle, pad and shot; "?" when a value cannot be had.
    std::string GetPointHint(int32_t traceIndex);

    TTraceSeries Main; // the drawn curve
    // The colour of the main series' points, as runs: from trace index First on, up to the next run,
    // the points are drawn in Colour. A rebuild adds its points in the line colour. A change of line
    // style (unless the curve is drawn fast) gives the points of the old line colour the new one and
    // fades any other toward the chart's background by the display option ColorAttenuationFactor.
    struct TColourRun {
        int32_t First = 0;
        uint32_t Colour = 0;
        bool operator==(const TColourRun&) const = default;
    };
    std::vector<TColourRun> MainColours;
    // The colour of main point i (the line colour where no run says otherwise).
    uint32_t MainColourAt(int32_t i) const;
    // The points from `first` on are drawn in the line colour.
    void ColourPointsFrom(int32_t first);
    TTraceSeries Marked; // the marked points
    TTraceSeries Point;  // one highlighted point (the newest point of a running file)
    std::string LegendTitle;
    std::string LegendLine1, LegendLine2;

    std::vector<int32_t> SkippedPoints; // data indexes, ascending
    std::vector<int32_t> BreakPoints;   // trace indexes of inserted nulls, ascending
    std::vector<int32_t> MarkedPoints;  // trace indexes
    std::vector<int32_t> HiddenPoints;  // trace indexes
    int32_t Range1First = -1, Range1Last = -1, Range2First = -1, Range2Last = -1;
    TTraceFilter Filter;
    TStandardColumns StandardColumns{};
    int32_t LastShot = -1, LastPad = -1;
    datafiles::TFileVarRec FileVariables;
    datafiles::TDataFileRec FileRecord;
    // The file's external-device titles and custom titles, read when the trace is bound to the file.
    datafiles::TExtDevConfig ExtDevice{};
    datafiles::TTextIDstrDynArray CustomUnits;
    TTraceFileState FileState;
    bool XConverted = false, YConverted = false;
    // Points read by the last rebuild (for the benchmark and the tests).
    int32_t LastReadCount = 0;

private:
    TTraceHost* Host;
    TTraceLineStyle LineStyle{};
    TTraceParams Info{};
    // The loop, cycle, pad or shot number last asked: each rebuild limits it to the file's range anew,
    // so that one the file gains later is shown once it is there.
    int32_t WantedHighlight = 0;
    bool Selected = false;
    bool Rebuilding = false;
    bool ThreeD = false;
    uint16_t SliceVar = 0;
    double SliceValue = 0;
    std::optional<TDepthConversion> SliceDepth; // how the slice shown converts its depths
    void LoadFileVarTitles();
    friend class TTraceRebuilder;
};

} // namespace lu::graphs
