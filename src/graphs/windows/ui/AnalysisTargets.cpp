/*
 * Translates the calls of the analysis tools, made through abstract graph and trace interfaces,
 * into calls on the real chart, its controler, its window and the window manager. Abstract traces
 * passed in are turned into the chart's own through ChartTraceOf, and abstract graphs through
 * GraphOf, before the call goes on. Requests about neighbouring graphs first look up the window
 * that holds the graph. Both classes keep just a reference to the object they serve, so that
 * object must outlive them. Where the trace collection, controler or window is missing, the
 * methods that need it give a neutral answer (0, -1, false, nullptr) or do nothing.
 */
#include "graphs/windows/ui/AnalysisTargets.h"

#include <qcustomplot.h>

#include "graphs/model/GraphRepresentation.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::graphs {

namespace {

// The cast gives nullptr both for a graph without a host and for a host that is not a
// TTeeGraphWin, so one null test at the caller covers the two cases.
TTeeGraphWin* WindowOfGraph(const TTeeGraph& graph) {
    return dynamic_cast<TTeeGraphWin*>(graph.GraphWin());
}

// Keeps null as null, which lets the window methods below pass on the result of GetGraph or
// AddGraph without testing it first.
IAnalysisGraph* TargetOf(TTeeGraph* graph) {
    return graph ? &graph->AnalysisTarget() : nullptr;
}

} // namespace

// ---- the graph's side ------------------------------------------------------------------------------

TTeeGraph* TGraphAnalysisTarget::GraphOf(IAnalysisGraph* target) {
    // A checked cast: null and targets of another class both end as nullptr, so callers that need
    // a graph must test the result.
    auto* own = dynamic_cast<TGraphAnalysisTarget*>(target);
    return own ? &own->Graph : nullptr;
}

// A graph without a trace collection counts as empty, which keeps loops over TraceCount and
// TraceAt from starting.
int TGraphAnalysisTarget::TraceCount() const {
    return Graph.Traces() ? Graph.Traces()->Count() : 0;
}

IAnalysisTrace* TGraphAnalysisTarget::TraceAt(int index) const {
    return Graph.Traces() ? Graph.Traces()->At(index) : nullptr;
}

// The answer is -1 when ChartTraceOf finds no chart trace. A found one is taken to mean that the
// collection exists, so Traces() is not tested again here.
int TGraphAnalysisTarget::TraceIndexOf(const IAnalysisTrace* trace) const {
    TChartTrace* own = Graph.ChartTraceOf(trace);
    return own ? Graph.Traces()->IndexOf(own) : -1;
}

IAnalysisTrace* TGraphAnalysisTarget::SelectedTrace() const {
    return Graph.Traces() ? Graph.Traces()->SelectedTrace() : nullptr;
}

// A trace that this chart does not know leaves the selection as it is; the caller gets no sign of
// it.
void TGraphAnalysisTarget::SelectTrace(IAnalysisTrace* trace) {
    if (TChartTrace* own = Graph.ChartTraceOf(trace)) Graph.SelectChartTrace(own);
}

// The trace goes from abstract to chart trace to model trace, and the removal is asked of the
// model's list, not of the chart's collection. False means that the trace was not found here or
// that the list refused.
bool TGraphAnalysisTarget::RemoveTrace(IAnalysisTrace* trace) {
    TChartTrace* own = Graph.ChartTraceOf(trace);
    TTrace* model = own ? &own->ModelTrace() : nullptr;
    return model && Graph.TracesList()->RemoveTrace(model);
}

IAnalysisTrace* TGraphAnalysisTarget::AddTrace(const foundation::TFileVarRec& vars,
                                               const foundation::TDataFileRec& file,
                                               const TTraceParams& params, bool select, bool interactive) {
    return Graph.AddTrace(vars, file, params, select, interactive);
}

bool TGraphAnalysisTarget::ClearTraces(bool resetSetup) {
    return Graph.ClearTraces(resetSetup);
}

bool TGraphAnalysisTarget::ContainsFile(const std::string& fileName) const {
    return Graph.ContainsFile(fileName);
}

IAnalysisTrace* TGraphAnalysisTarget::FindFileTrace(const std::string& fileName) const {
    return Graph.FindFileTrace(fileName);
}

void TGraphAnalysisTarget::RefreshTraces() {
    Graph.RefreshTraces();
}

void TGraphAnalysisTarget::FollowReplacedFiles() {
    GraphWinManager().FollowReplacedFiles(&Graph);
}

void TGraphAnalysisTarget::RefreshMarks() {
    Graph.RefreshMarks();
}

void TGraphAnalysisTarget::SelectTraceCycle(uint8_t kind, int32_t number, int32_t step,
                                            const std::vector<float>* frequencies) {
    Graph.SelectTraceCycle(kind, number, step, frequencies);
}

// A graph whose trace collection is gone, or not there yet, counts as closing too, so a tool that
// asks first will not start work on it.
bool TGraphAnalysisTarget::Closing() const {
    return Graph.Closing || !Graph.Traces();
}

void TGraphAnalysisTarget::SetFitRunning(bool running) {
    Graph.SetFitRunning(running);
}

void TGraphAnalysisTarget::ClearCursorsAndTools() {
    Graph.ClearCursorsAndTools();
}

bool TGraphAnalysisTarget::GetCursorPositions(std::array<TCursorPoint, 4>& points) const {
    return Graph.GetCursorPositions(points);
}

// A trace that is not found goes on as null here, whereas DrawSegment and ShowSurfaceOf draw
// nothing in that case.
void TGraphAnalysisTarget::DrawFitLine(IAnalysisTrace* trace, bool second, double slope, double offset,
                                       double x1, double x2, bool clip) {
    Graph.DrawFitLine(Graph.ChartTraceOf(trace), second, slope, offset, x1, x2, clip);
}

void TGraphAnalysisTarget::ClearFitLines() {
    Graph.ClearFitLines();
}

void TGraphAnalysisTarget::DrawSegment(IAnalysisTrace* trace, TCursorPoint a, bool second, TCursorPoint b) {
    if (TChartTrace* own = Graph.ChartTraceOf(trace)) Graph.DrawSegment(own, a, second, b);
}

void TGraphAnalysisTarget::StartResultSeries(int n, IAnalysisTrace* trace) {
    Graph.ResultSeries(n, Graph.ChartTraceOf(trace));
}

void TGraphAnalysisTarget::AddResultPoint(int n, double x, double y, bool visible) {
    Graph.AddResultPoint(n, x, y, visible);
}

void TGraphAnalysisTarget::ShowSurfaceOf(IAnalysisTrace* trace, const std::vector<double>& x,
                                         const std::vector<double>& y, const std::vector<double>& baseX,
                                         const std::vector<double>& baseY) {
    if (TChartTrace* own = Graph.ChartTraceOf(trace)) Graph.ShowSurfaceOf(own, x, y, baseX, baseY);
}

void TGraphAnalysisTarget::SetCircleShape(bool show, const TCircleShape& shape) {
    Graph.SetCircleShape(show, shape);
}

int TGraphAnalysisTarget::GetPlotWidth() const {
    return Graph.GetPlotWidth();
}

int TGraphAnalysisTarget::GetPlotHeight() const {
    return Graph.GetPlotHeight();
}

// Width of a pixel divided by its height, both in millimetres. A screen 400 mm wide with 1000
// pixels and 300 mm high with 1500 gives 0.4 / 0.2 = 2. When the screen reports no usable size the
// pixels are taken as square (1), which also avoids a division by zero.
double TGraphAnalysisTarget::ScreenPixelAspect() const {
    const TScreenGeometry g = ScreenGeometryOf(&Graph);
    if (g.WidthPx <= 0 || g.HeightPx <= 0 || !(g.WidthMm > 0) || !(g.HeightMm > 0)) return 1;
    return (g.WidthMm / g.WidthPx) / (g.HeightMm / g.HeightPx);
}

// Fills ranges and returns true only when the trace belongs to this chart and has a value axis;
// otherwise ranges keeps what the caller put there.
bool TGraphAnalysisTarget::TraceAxisRanges(const IAnalysisTrace* trace, TTraceAxisRanges& ranges) const {
    TChartTrace* own = Graph.ChartTraceOf(trace);
    QCPAxis* y = own ? own->ValueAxis() : nullptr;
    if (!y) return false;
    // The x range is that of the bottom axis in the same axis rect as the trace's value axis, so
    // it is right for a trace on the left or the right axis alike.
    const QCPRange xr = y->axisRect()->axis(QCPAxis::atBottom)->range();
    const QCPRange yr = y->range();
    ranges = {xr.lower, xr.upper, yr.lower, yr.upper};
    return true;
}

void TGraphAnalysisTarget::FocusParentForm() {
    Graph.FocusParentForm();
}

// Points at the controler's live settings, with no copy made, so it must not be kept beyond the
// controler. ReadSetup is the choice for a setup the caller wants to own or change.
const TGraphSetup* TGraphAnalysisTarget::Setup() const {
    return Graph.Controler() ? &Graph.Controler()->Current() : nullptr;
}

// Without a controler the caller gets a default-constructed setup, which cannot be told apart from
// one that was read; Setup() returns nullptr in that case.
TGraphSetup TGraphAnalysisTarget::ReadSetup() {
    TGraphSetup setup;
    if (Graph.Controler()) Graph.Controler()->GetSetup(setup);
    return setup;
}

void TGraphAnalysisTarget::ApplySetup(const TGraphSetup& setup) {
    if (Graph.Controler()) Graph.Controler()->ApplySetup(setup, true);
}

void TGraphAnalysisTarget::AutoScaleAll() {
    if (Graph.Controler()) Graph.Controler()->AutoScale(TGraphSetupControler::kAutoScaleAll);
}

// Without a controler the three flags stay as the caller passed them, so they should be
// initialised before the call. GetAxisProcesses behaves the same way.
void TGraphAnalysisTarget::TakeAutoScaleFlags(bool& x, bool& y1, bool& y2) {
    if (Graph.Controler()) Graph.Controler()->TakeAutoScaleFlags(x, y1, y2);
}

void TGraphAnalysisTarget::SetAutoScaleFlags(bool x, bool y1, bool y2) {
    if (Graph.Controler()) Graph.Controler()->SetAutoScaleFlags(x, y1, y2);
}

bool TGraphAnalysisTarget::GetEqualScale() const {
    return Graph.Controler() && Graph.Controler()->GetEqualScale();
}

void TGraphAnalysisTarget::SetEqualScale(bool on) {
    if (Graph.Controler()) Graph.Controler()->SetEqualScale(on);
}

void TGraphAnalysisTarget::GetAxisProcesses(uint8_t& x, uint8_t& y1, uint8_t& y2) const {
    if (Graph.Controler()) Graph.Controler()->GetAxisProcesses(x, y1, y2);
}

void TGraphAnalysisTarget::SetAxisProcesses(uint8_t x, uint8_t y1, uint8_t y2) {
    if (Graph.Controler()) Graph.Controler()->SetAxisProcesses(x, y1, y2);
}

void TGraphAnalysisTarget::RefreshTraceTitles() {
    if (Graph.Controler()) Graph.Controler()->RefreshTraceTitles();
}

int TGraphAnalysisTarget::RepresentationShown() const {
    return Graph.RepresentationIndex;
}

// The index counts within StandardRepresentations(), which is passed along with it; an index into
// another list would pick the wrong entry.
bool TGraphAnalysisTarget::ApplyStandardRepresentation(int index, bool openSelector, bool singleGraph,
                                                       bool showErrors) {
    return Graph.ApplyRepresentation(index, StandardRepresentations(), openSelector, singleGraph, showErrors);
}

int TGraphAnalysisTarget::WindowGraphCount() const {
    TTeeGraphWin* win = WindowOfGraph(Graph);
    return win ? win->GraphCount() : 0;
}

IAnalysisGraph* TGraphAnalysisTarget::WindowGraph(int slot) const {
    TTeeGraphWin* win = WindowOfGraph(Graph);
    return win ? TargetOf(win->GetGraph(slot)) : nullptr;
}

// Needs both a window around this graph and a target of this class; if either is missing the
// answer is -1, as for a trace in TraceIndexOf.
int TGraphAnalysisTarget::WindowSlotOf(const IAnalysisGraph* graph) const {
    TTeeGraphWin* win = WindowOfGraph(Graph);
    const auto* own = dynamic_cast<const TGraphAnalysisTarget*>(graph);
    return win && own ? win->GraphSlot(&own->Graph) : -1;
}

// Null stands for two cases: the graph sits in no graph window, or the window gave no new graph.
IAnalysisGraph* TGraphAnalysisTarget::AddWindowGraph() {
    TTeeGraphWin* win = WindowOfGraph(Graph);
    return win ? TargetOf(win->AddGraph()) : nullptr;
}

// The graph to remove may be this target's own. The result of RemoveGraph is returned at once and
// no member is touched afterwards, which matters because a target lives only as long as its graph.
bool TGraphAnalysisTarget::RemoveWindowGraph(IAnalysisGraph* graph) {
    TTeeGraphWin* win = WindowOfGraph(Graph);
    TTeeGraph* other = GraphOf(graph);
    return win && other && win->RemoveGraph(other);
}

void TGraphAnalysisTarget::ActivateInWindow() {
    if (TTeeGraphWin* win = WindowOfGraph(Graph)) win->SetActiveGraph(&Graph);
}

// ---- the graph windows' side -----------------------------------------------------------------------

IAnalysisGraph* TGraphWindowsTargets::ActiveGraph() const {
    return TargetOf(Manager.GetActiveGraph());
}

IAnalysisTrace* TGraphWindowsTargets::ActiveTrace() const {
    return Manager.GetActiveTrace();
}

void TGraphWindowsTargets::ClearAllCursors() {
    Manager.ClearAllCursors();
}

void TGraphWindowsTargets::SetMouseMode(int mode) {
    Manager.SetMouseMode(mode);
}

// A null spare, or one that is not a chart of these windows, reaches the manager as nullptr.
void TGraphWindowsTargets::ReloadFile(const std::string& fileName, IAnalysisGraph* spare) {
    Manager.ReloadFile(fileName, TGraphAnalysisTarget::GraphOf(spare));
}

void TGraphWindowsTargets::ReloadFileFrom(const std::string& fileName, IAnalysisGraph* graph) {
    Manager.ReloadFileFrom(fileName, TGraphAnalysisTarget::GraphOf(graph));
}

void TGraphWindowsTargets::ReloadFileEverywhere(const std::string& fileName) {
    Manager.ReloadFileEverywhere(fileName);
}

// Three attempts in order, each made only when the one before returned false: activate a window
// for the file, open it with its graph style, open it in a new graph. The order keeps a file that
// already has a window from being opened again.
void TGraphWindowsTargets::ShowFile(const std::string& fileName) {
    if (!Manager.ActivateFileWindow(fileName) && !Manager.OpenFileWithGraphStyle(fileName, false))
        Manager.OpenFileInNewGraph(fileName);
}

} // namespace lu::graphs
