#pragma once
// What the analysis and simulation tools work on: a graph of the graph windows, its traces with their
// marked points, the drawings a tool leaves on the graph (fit lines, result series, shaded surfaces,
// the circle) and the graph window around it (tools that show their result in a graph of their own).
// The graph windows implement these interfaces; the tools see nothing else of the charts.
//
// Main thread only. A trace or graph pointer is valid until the user removes the trace or closes the
// graph: a tool that lets messages through keeps a TAnalysisGraphRef and checks it (GraphStillShows).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GlobalTables.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/GraphSetup.h"
#include "graphs/model/Trace.h"

namespace lu::graphs {

// One trace of a graph: the points of one data file for one X and Y variable.
class IAnalysisTrace {
public:
    virtual ~IAnalysisTrace() = default;
    // The model trace: marked points, analysis points, index maps, axis texts.
    virtual TTrace& ModelTrace() = 0;
    virtual const TTrace& ModelTrace() const = 0;
    virtual TTraceParams GetInfo() const = 0;
    virtual void SetInfo(const TTraceParams& params) = 0;
    virtual TTraceLineStyle GetLineStyle() const = 0;
    virtual void SetLineStyle(const TTraceLineStyle& style) = 0;
    virtual std::string DataFileName() const = 0; // the name the user opened
    virtual const foundation::TDataFileRec& FileRecord() const = 0;
    // Extremes of the non-null points as drawn on X (alongX) or Y; false without any.
    virtual bool DataRange(bool alongX, double& min, double& max) const = 0;
};

// The circle-fit drawing: centre and radius in X units, the arc and its chord (axis units).
struct TCircleShape {
    const IAnalysisTrace* Trace = nullptr;
    double CentreX = 0, CentreY = 0, R = 0;
    uint8_t Arc = 0;
    TCursorPoint ArcStart, ArcEnd, LineStart, LineEnd;
    uint8_t Direction1 = 0, Direction2 = 0;
};

// The ranges of the axes that carry a trace, as shown now.
struct TTraceAxisRanges {
    double XLower = 0, XUpper = 0, YLower = 0, YUpper = 0;
};

// One graph ("Graphic Display") as the tools see it.
class IAnalysisGraph {
public:
    IAnalysisGraph() = default;
    IAnalysisGraph(const IAnalysisGraph&) = delete;
    IAnalysisGraph& operator=(const IAnalysisGraph&) = delete;
    virtual ~IAnalysisGraph() = default;

    // ---- traces ----
    virtual int TraceCount() const = 0;
    // The trace at `index` (from 0), nullptr outside.
    virtual IAnalysisTrace* TraceAt(int index) const = 0;
    // The position of a trace of this graph, -1 when it is not (or no longer) there.
    virtual int TraceIndexOf(const IAnalysisTrace* trace) const = 0;
    virtual IAnalysisTrace* SelectedTrace() const = 0;
    virtual void SelectTrace(IAnalysisTrace* trace) = 0;
    virtual bool RemoveTrace(IAnalysisTrace* trace) = 0;
    // A trace of the file for the parameters' X and Y variables, or nullptr: a full graph says nothing;
    // a file that cannot be loaded is reported (a box when interactive).
    virtual IAnalysisTrace* AddTrace(const foundation::TFileVarRec& vars,
                                     const foundation::TDataFileRec& file, const TTraceParams& params,
                                     bool select, bool interactive) = 0;
    virtual bool ClearTraces(bool resetSetup) = 0;
    virtual bool ContainsFile(const std::string& fileName) const = 0;
    virtual IAnalysisTrace* FindFileTrace(const std::string& fileName) const = 0;
    // Reads every trace's file again.
    virtual void RefreshTraces() = 0;
    // The marked points of every trace drawn again.
    virtual void RefreshMarks() = 0;
    // Before a tool takes the traces' points: a file that another program or copy replaced since the
    // graph drew it is read again (the marks and drawings on its old points go) and the user is told, so
    // that the tool takes what the files hold.
    virtual void FollowReplacedFiles() = 0;
    // The cycle (loop, pad, shot) shown by the traces of the selected trace's file; with frequencies, the
    // selected trace's points of those frequencies are marked in it.
    virtual void SelectTraceCycle(uint8_t kind, int32_t number, int32_t step,
                                  const std::vector<float>* frequencies = nullptr) = 0;
    // The graph is being closed (its window goes): a tool leaves it alone.
    virtual bool Closing() const = 0;
    // While a fit runs on the graph no second analysis starts on it.
    virtual void SetFitRunning(bool running) = 0;

    // ---- what the tools draw ----
    // Hides the cursors and every drawing of the tools.
    virtual void ClearCursorsAndTools() = 0;
    // The cursors' points; false while no cursor is shown.
    virtual bool GetCursorPositions(std::array<TCursorPoint, 4>& points) const = 0;
    virtual void DrawFitLine(IAnalysisTrace* trace, bool second, double slope, double offset, double x1,
                             double x2, bool clip) = 0;
    // Takes the lines of both draw-line tools off the chart (fit lines and segments); the cursors and the
    // other drawings stay.
    virtual void ClearFitLines() = 0;
    // The segment between two points with the first (or second) draw-line tool.
    virtual void DrawSegment(IAnalysisTrace* trace, TCursorPoint a, bool second, TCursorPoint b) = 0;
    // Makes result series n (0 or 1) on the trace's axes, shown and empty until points are added.
    virtual void StartResultSeries(int n, IAnalysisTrace* trace) = 0;
    // Appends a point to a result series; an invisible point is drawn as nothing, a NaN y breaks the line.
    virtual void AddResultPoint(int n, double x, double y, bool visible = true) = 0;
    // Shades between an upper polyline and a lower one on the trace's axes.
    virtual void ShowSurfaceOf(IAnalysisTrace* trace, const std::vector<double>& x,
                               const std::vector<double>& y, const std::vector<double>& baseX,
                               const std::vector<double>& baseY) = 0;
    virtual void SetCircleShape(bool show, const TCircleShape& shape) = 0;
    // The plot area in pixels.
    virtual int GetPlotWidth() const = 0;
    virtual int GetPlotHeight() const = 0;
    // The width over the height of one pixel of the graph's screen (1 when the screen does not tell).
    virtual double ScreenPixelAspect() const = 0;
    // The ranges of the axes that carry the trace; false for a trace not in the graph.
    virtual bool TraceAxisRanges(const IAnalysisTrace* trace, TTraceAxisRanges& ranges) const = 0;
    // Gives the keyboard focus back to the graph's window when it can take it.
    virtual void FocusParentForm() = 0;

    // ---- the graph's setup ----
    // The graph record (units, styles, processes), nullptr while the graph has none.
    virtual const TGraphSetup* Setup() const = 0;
    // The graph record read back from what the chart shows now (styles, look, traces).
    virtual TGraphSetup ReadSetup() = 0;
    // The graph takes a changed record, its traces' data kept.
    virtual void ApplySetup(const TGraphSetup& setup) = 0;
    // Every axis fitted to its traces.
    virtual void AutoScaleAll() = 0;
    virtual void TakeAutoScaleFlags(bool& x, bool& y1, bool& y2) = 0;
    virtual void SetAutoScaleFlags(bool x, bool y1, bool y2) = 0;
    virtual bool GetEqualScale() const = 0;
    virtual void SetEqualScale(bool on) = 0;
    virtual void GetAxisProcesses(uint8_t& x, uint8_t& y1, uint8_t& y2) const = 0;
    virtual void SetAxisProcesses(uint8_t x, uint8_t y1, uint8_t y2) = 0;
    virtual void RefreshTraceTitles() = 0;
    // The standard representation shown, -1 for none.
    virtual int RepresentationShown() const = 0;
    // Rebuilds the graph for a standard representation (see the graph windows' ApplyRepresentation).
    virtual bool ApplyStandardRepresentation(int index, bool openSelector, bool singleGraph,
                                             bool showErrors) = 0;

    // ---- the graph window around the graph ----
    virtual int WindowGraphCount() const = 0;
    // The window's graph in slot 1..WindowGraphCount(), nullptr outside.
    virtual IAnalysisGraph* WindowGraph(int slot) const = 0;
    // The slot of a graph of the window, -1 when it is not there.
    virtual int WindowSlotOf(const IAnalysisGraph* graph) const = 0;
    // A new graph in the window, nullptr when refused (the window reports its refusal).
    virtual IAnalysisGraph* AddWindowGraph() = 0;
    virtual bool RemoveWindowGraph(IAnalysisGraph* graph) = 0;
    // Makes this graph the active one of its window.
    virtual void ActivateInWindow() = 0;

    // Expires when the graph goes.
    std::weak_ptr<const int> Lifetime() const { return Alive; }

private:
    std::shared_ptr<const int> Alive = std::make_shared<const int>(0);
};

// A graph that may close while a tool lets messages through: Get() is nullptr once it went.
class TAnalysisGraphRef {
public:
    TAnalysisGraphRef() = default;
    explicit TAnalysisGraphRef(IAnalysisGraph* graph)
        : Graph(graph), Alive(graph ? graph->Lifetime() : std::weak_ptr<const int>()) {}
    IAnalysisGraph* Get() const { return Alive.expired() ? nullptr : Graph; }

private:
    IAnalysisGraph* Graph = nullptr;
    std::weak_ptr<const int> Alive;
};

// The graph windows as the analysis window sees them: the active graph and trace, the cursors of every
// graph, the mouse mode and the reloading of a file a tool wrote.
class IAnalysisTargets {
public:
    virtual ~IAnalysisTargets() = default;
    // The active graph of the graph windows, nullptr when none.
    virtual IAnalysisGraph* ActiveGraph() const = 0;
    // The active graph's selected trace, nullptr when none.
    virtual IAnalysisTrace* ActiveTrace() const = 0;
    virtual void ClearAllCursors() = 0;
    // The mouse mode of every graph window (1 scroll, 2 selection, ...).
    virtual void SetMouseMode(int mode) = 0;
    // Reads the file again in every graph that shows it, or shows it in `spare` (nullptr: a new graph).
    virtual void ReloadFile(const std::string& fileName, IAnalysisGraph* spare) = 0;
    // As ReloadFile; the graph keeps its setup.
    virtual void ReloadFileFrom(const std::string& fileName, IAnalysisGraph* graph) = 0;
    // As ReloadFile, every graph redrawing its setup.
    virtual void ReloadFileEverywhere(const std::string& fileName) = 0;
    // Brings forward the window that shows the file, else opens it with its graph style, else in a new graph
    // (through the file selection).
    virtual void ShowFile(const std::string& fileName) = 0;
};

} // namespace lu::graphs
