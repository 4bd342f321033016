#include "analysis/ui/TraceTools.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/ToolSupport.h"
#include "graphs/windows/AxisRules.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/TeeGraph.h"

namespace lu::analysis {

namespace {

constexpr uint8_t kShowCycle = 2;
constexpr double kStackedYAxesPercent = 50;

} // namespace

bool KeepOnlyTrace(graphs::TTeeGraph* graph, graphs::TChartTrace* trace) {
    if (!graph || !trace || !graph->Traces()) return false;
    graphs::TChartTraces& traces = *graph->Traces();
    const graphs::TTraceLineStyle style = traces.At(0) ? traces.At(0)->GetLineStyle() : trace->GetLineStyle();
    for (int i = traces.Count() - 1; i >= 0; --i)
        if (traces.At(i) != trace) traces.RemoveTrace(traces.At(i));
    trace->SetLineStyle(style);
    return true;
}

bool ShowTraceAlone(graphs::TTeeGraph* graph, graphs::TChartTrace* trace, uint16_t xVarId, uint16_t yVarId,
                    uint8_t xProcess, uint8_t yProcess) {
    if (!graph || !trace) return false;
    graphs::TTraceParams info = trace->GetInfo();
    if (!KeepOnlyTrace(graph, trace)) return false;
    graphs::TGraphSetupControler* controler = graph->Controler();
    if (controler && controler->GetEqualScale()) controler->SetEqualScale(false);
    info.Y2Axis = 0;
    info.XVar = xVarId;
    info.YVar = yVarId;
    trace->SetInfo(info);
    if (controler) controler->SetAxisProcesses(xProcess, yProcess, 0);
    graph->RefreshTraces();
    graph->Traces()->SelectTrace(trace);
    return graph->Traces()->SelectedTrace() == trace;
}

void CheckSingleCycle(graphs::TTeeGraph* graph, graphs::TChartTrace* trace,
                      graphs::TTraceValueDynArray& points, bool& contiguous, int32_t& cycle) {
    cycle = -1;
    if (!graph || !trace || points.empty()) return;
    graphs::TTrace& model = trace->ModelTrace();
    if (!GetSelectionCycle(model, points, cycle)) return;
    // The marked points of that cycle are marked again once the file shows it alone.
    int32_t first = INT32_MAX, last = -1;
    for (const graphs::TTraceValue& p : points)
        if (PointCycle(model, p.DataIndex) == cycle) {
            first = std::min(first, p.DataIndex);
            last = std::max(last, p.DataIndex);
        }
    graph->Traces()->SelectTrace(trace);
    graph->SelectTraceCycle(kShowCycle, cycle, 0);
    if (last >= 0) model.SelectDataRange(first, last);
    points.clear();
    if (!model.GetAnalysisPoints(true, points, contiguous, false) || points.empty())
        throw std::runtime_error("No selected points");
    int32_t again = -1;
    if (GetSelectionCycle(model, points, again)) throw std::runtime_error("only one cycle must be selected");
}

void ShowTraceCycle(graphs::TTeeGraph* graph, graphs::TChartTrace* trace, int32_t n) {
    if (n == -1 || !graph || !trace) return;
    graphs::TChartTraces* traces = graph->Traces();
    if (!traces) throw std::runtime_error("Do not find the trace list !");
    graphs::TChartTrace* selected = traces->SelectedTrace();
    traces->SelectTrace(trace);
    graph->SelectTraceCycle(kShowCycle, n, 0);
    if (selected && selected != trace) traces->SelectTrace(selected);
}

void StackGraphYAxes(graphs::TTeeGraph* graph) {
    graphs::TGraphSetupControler* controler = graph ? graph->Controler() : nullptr;
    if (!controler) return;
    graphs::TGraphSetup setup;
    controler->GetSetup(setup);
    if (graphs::HasStackedYAxes(setup)) return;
    graphs::SetStackedYAxes(setup, true, kStackedYAxesPercent);
    controler->ApplySetup(setup, true);
}

} // namespace lu::analysis
