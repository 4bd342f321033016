/*
 * Reshapes a graph so that an analysis tool works on one trace or on one cycle of its data file.
 * ShowTraceAlone builds on KeepOnlyTrace and then switches variables and axis processes, while the
 * two cycle functions filter through the graph's selected trace. No state is kept here between
 * calls, and a null graph or trace ends a call without an exception.
 */
#include "analysis/ui/TraceTools.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/ToolSupport.h"
#include "graphs/windows/AxisRules.h"

namespace lu::analysis {

namespace {

constexpr uint8_t kShowCycle = 2;
constexpr double kStackedYAxesPercent = 50;

} // namespace

bool KeepOnlyTrace(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace) {
    if (!graph || !trace || !graph->Setup()) return false;
    // Read before the removals, because the trace at index 0 may be one of those removed. A graph
    // with no trace falls back to the style of the trace passed in.
    const graphs::TTraceLineStyle style =
        graph->TraceAt(0) ? graph->TraceAt(0)->GetLineStyle() : trace->GetLineStyle();
    // Counting down keeps the indices still to visit valid: removing index 2 of three traces
    // leaves 0 and 1 in place.
    for (int i = graph->TraceCount() - 1; i >= 0; --i)
        if (graph->TraceAt(i) != trace) graph->RemoveTrace(graph->TraceAt(i));
    trace->SetLineStyle(style);
    return true;
}

bool ShowTraceAlone(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace, uint16_t xVarId,
                    uint16_t yVarId, uint8_t xProcess, uint8_t yProcess) {
    if (!graph || !trace) return false;
    graphs::TTraceParams info = trace->GetInfo();
    if (!KeepOnlyTrace(graph, trace)) return false;
    if (graph->GetEqualScale()) graph->SetEqualScale(false);
    info.Y2Axis = 0;
    info.XVar = xVarId;
    info.YVar = yVarId;
    trace->SetInfo(info);
    graph->SetAxisProcesses(xProcess, yProcess, 0);
    graph->RefreshTraces();
    graph->SelectTrace(trace);
    return graph->SelectedTrace() == trace;
}

void CheckSingleCycle(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                      graphs::TTraceValueDynArray& points, bool& contiguous, int32_t& cycle) {
    cycle = -1;
    if (!graph || !trace || points.empty()) return;
    graphs::TTrace& model = trace->ModelTrace();
    if (!GetSelectionCycle(model, points, cycle)) return;
    // The marked points of that cycle are marked again once the file shows it alone.
    int32_t first = INT32_MAX, last = -1;
    // Marked points 12, 15 and 40 of the cycle give the range 12 to 40; without a match `last`
    // stays -1 and no range is marked.
    for (const graphs::TTraceValue& p : points)
        if (PointCycle(model, p.DataIndex) == cycle) {
            first = std::min(first, p.DataIndex);
            last = std::max(last, p.DataIndex);
        }
    graph->SelectTrace(trace);
    graph->SelectTraceCycle(kShowCycle, cycle, 0);
    if (last >= 0) model.SelectDataRange(first, last);
    points.clear();
    if (!model.GetAnalysisPoints(true, points, contiguous, false) || points.empty())
        throw std::runtime_error("No selected points");
    int32_t again = -1;
    if (GetSelectionCycle(model, points, again)) throw std::runtime_error("only one cycle must be selected");
}

void ShowTraceCycle(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace, int32_t n) {
    if (n == -1 || !graph || !trace) return;
    if (!graph->Setup()) throw std::runtime_error("Do not find the trace list !");
    // SelectTraceCycle takes no trace argument, so the target is selected first and the earlier
    // selection is put back afterwards.
    graphs::IAnalysisTrace* selected = graph->SelectedTrace();
    graph->SelectTrace(trace);
    graph->SelectTraceCycle(kShowCycle, n, 0);
    if (selected && selected != trace) graph->SelectTrace(selected);
}

void StackGraphYAxes(graphs::IAnalysisGraph* graph) {
    if (!graph || !graph->Setup()) return;
    graphs::TGraphSetup setup = graph->ReadSetup();
    if (graphs::HasStackedYAxes(setup)) return;
    graphs::SetStackedYAxes(setup, true, kStackedYAxesPercent);
    graph->ApplySetup(setup);
}

} // namespace lu::analysis
