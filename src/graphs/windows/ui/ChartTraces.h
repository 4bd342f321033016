#pragma once
// The host of a chart's traces list: for every model trace the list holds, the chart trace that draws
// it, made when the list adds the trace and dropped when it frees it; every rebuild of a trace is
// drawn, with the axes it widened for live points. The list (TTracesList, whose host this is) owns the
// traces and does every list operation.
#include <functional>
#include <memory>
#include <vector>

#include "graphs/model/TracesList.h"
#include "graphs/windows/ui/ChartTrace.h"

class QCustomPlot;

namespace lu::graphs {

class TChartTraces final : public TTraceHost {
public:
    explicit TChartTraces(QCustomPlot* chart) : Chart(chart) { InitGraphSetup(Setup); }
    ~TChartTraces() override;
    TChartTraces(const TChartTraces&) = delete;
    TChartTraces& operator=(const TChartTraces&) = delete;

    QCustomPlot* ChartOf() const { return Chart; }
    // The chart's graph record, whose display units, axis processes and filters the traces follow.
    // Not owned; it outlives the host.
    void SetSetupSource(const TGraphSetup* setup) { SetupSource = setup; }
    // Told when a rebuild starts or stops the X axis following the live points (scroll mode).
    std::function<void(bool)> LiveAxisScroll;
    // Told when the list selected a trace (see TTraceHost::TraceSelected) and before a trace goes.
    std::function<void(TChartTrace&, bool wasSelected)> OnTraceSelected;
    std::function<void(TChartTrace&)> OnTraceRemoving;
    // Told when the selected trace was brought to the front: what the chart draws over the traces
    // (marked points, results, cursors) goes above it again.
    std::function<void(TChartTrace&)> OnTraceBroughtToFront;

    // The list this host serves (bound by the list itself).
    TTracesList& List() const { return *Traces; }
    // The drawn traces in the list's order.
    int Count() const { return Traces ? Traces->Count() : 0; }
    TChartTrace* At(int i) const { return Traces ? Of(Traces->GetTrace(i)) : nullptr; }
    int IndexOf(const TChartTrace* trace) const;
    TChartTrace* SelectedTrace() const { return Traces ? Of(Traces->GetSelectedTrace()) : nullptr; }
    // The chart trace drawing the model trace, nullptr for none.
    TChartTrace* Of(const TTrace* model) const;
    // The list's selection of the trace.
    void SelectTrace(TChartTrace* trace) {
        if (trace && Traces) Traces->SelectTrace(&trace->ModelTrace().Main);
    }

    // The host takes the chart's graph record (legend texts and rebuilds follow it).
    void TakeSetup();
    // Reads the points every file gained; the number of points added. A trace whose file is no longer the
    // file it read, grown (another took its place, or it was written anew), is read again whole and listed
    // in `replaced`.
    int RefreshNewPoints(std::vector<TChartTrace*>* replaced = nullptr);

    void TraceAdded(TTrace& trace) override;
    void TraceRemoving(TTrace& trace) override;
    void TraceSelected(TTrace& trace, bool wasSelected) override;
    void TraceShownSelected(TTrace& trace) override;
    void TraceRebuilding(TTrace& trace) override;
    void TraceRebuilt(TTrace& trace, bool whole) override;
    void TraceTitlesChanged(TTrace& trace) override;
    // The chart's texts that read every trace (the legend, the axis titles) no longer describe the
    // traces: a trace was added or removed, or its own texts changed, on whatever path. The chart titles
    // them again before it paints next.
    bool TitlesStale = false;

private:
    void MarkTitlesStale();
    QCustomPlot* Chart = nullptr;
    const TGraphSetup* SetupSource = nullptr;
    std::vector<std::unique_ptr<TChartTrace>> Drawn; // in the order the list added them
    std::array<TAxisRange, 3> GivenAxes{};           // bottom, left, right as the rebuild got them
};

} // namespace lu::graphs
