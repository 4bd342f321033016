#pragma once
// Trace operations that several analysis tools share: keeping one trace alone in a graph (in the
// representation a tool needs), and restricting a selection to one cycle of its data file.
#include <cstdint>

#include "graphs/model/AnalysisTarget.h"

namespace lu::analysis {

// Removes every other trace of the graph; the kept trace takes the line style of the graph's first
// trace. False without graph or trace.
bool KeepOnlyTrace(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace);
// The trace alone in the graph, showing yVarId against xVarId on the left axis with those axis
// processes (the right axis unprocessed, equal scales off); true when the trace is then selected.
bool ShowTraceAlone(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace, uint16_t xVarId,
                    uint16_t yVarId, uint8_t xProcess, uint8_t yProcess);
// Restricts the analysis points to the cycle of the first point: when the first and the last point lie
// in different cycles, the traces of the file show that cycle only and the points are taken again.
// `cycle` is the first point's cycle (-1 when the file has no cycle numbers). Raises
// std::runtime_error("only one cycle must be selected") when the points still span two cycles, or
// "No selected points" when none can be taken again.
void CheckSingleCycle(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                      graphs::TTraceValueDynArray& points, bool& contiguous, int32_t& cycle);
// Every trace of the trace's data file in the graph shows cycle n only; the graph's selected trace stays
// selected. Nothing when n is -1 or the graph or the trace is missing; raises
// std::runtime_error("Do not find the trace list !") for a graph without one.
void ShowTraceCycle(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace, int32_t n);
// The graph's Y axes stacked at half the plot height, unless they are already.
void StackGraphYAxes(graphs::IAnalysisGraph* graph);

} // namespace lu::analysis
