/*
 * Keeps one drawn trace for each model trace the list reports, and carries axis ranges between the
 * chart and the model around a rebuild. Drawings are found by the address of their model trace, so
 * the order of the list and the order of drawing need not agree. TraceRebuilding must run before a
 * rebuild and TraceRebuilt after it: the first loads the chart's ranges and keeps a copy, the
 * second draws the points and compares against that copy.
 */
#include "graphs/windows/ui/ChartTraces.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "graphs/windows/AxisRules.h"
#include "graphs/windows/ui/ChartHelpers.h"

namespace lu::graphs {

TChartTraces::~TChartTraces() {
    // A list still bound frees its traces while this host can still drop their drawings.
    if (Traces) Traces->RemoveAll();
}

int TChartTraces::IndexOf(const TChartTrace* trace) const {
    // A null trace ends the loop before its first pass and gives -1.
    for (int i = 0; trace && i < Count(); ++i)
        if (&trace->ModelTrace() == Traces->GetTrace(i)) return i;
    return -1;
}

TChartTrace* TChartTraces::Of(const TTrace* model) const {
    if (!model) return nullptr;
    for (const auto& d : Drawn)
        if (&d->ModelTrace() == model) return d.get();
    return nullptr;
}

void TChartTraces::TakeSetup() {
    if (SetupSource) Setup = *SetupSource;
}

int TChartTraces::RefreshNewPoints(std::vector<TChartTrace*>* replaced) {
    int added = 0;
    for (int i = 0; i < Count(); ++i) {
        TChartTrace* t = At(i);
        const int before = t->PointCount();
        // Taken before the refresh, since a changed count afterwards is what tells a replaced file
        // from one that grew.
        const int32_t changes = t->ModelTrace().FileChanges;
        // A net difference: a trace of 100 points read again whole as 130 counts 30, not 130.
        if (t->RefreshFromFile()) added += t->PointCount() - before;
        // Tested whatever the refresh returned, so a trace is listed even when the read failed.
        if (replaced && t->ModelTrace().FileChanges != changes) replaced->push_back(t);
    }
    return added;
}

void TChartTraces::TraceAdded(TTrace& trace) {
    if (!Chart) return;
    Drawn.push_back(std::make_unique<TChartTrace>(Chart, trace, this));
    MarkTitlesStale();
}

void TChartTraces::TraceTitlesChanged(TTrace&) {
    MarkTitlesStale();
}

void TChartTraces::MarkTitlesStale() {
    TitlesStale = true;
    // Queued, so that several changes in a row end in one repaint.
    if (Chart) Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartTraces::TraceRemoving(TTrace& trace) {
    const auto it =
        std::find_if(Drawn.begin(), Drawn.end(), [&](const auto& d) { return &d->ModelTrace() == &trace; });
    if (it == Drawn.end()) return;
    // Called before the erase, which destroys the chart trace the listener is given.
    if (OnTraceRemoving) OnTraceRemoving(**it);
    Drawn.erase(it);
    MarkTitlesStale();
}

void TChartTraces::TraceSelected(TTrace& trace, bool wasSelected) {
    if (TChartTrace* d = Of(&trace); d && OnTraceSelected) OnTraceSelected(*d, wasSelected);
}

void TChartTraces::TraceShownSelected(TTrace& trace) {
    TChartTrace* d = Of(&trace);
    if (!d) return;
    d->ColourValueAxis();
    d->BringToFront();
    if (OnTraceBroughtToFront) OnTraceBroughtToFront(*d);
}

void TChartTraces::TraceRebuilding(TTrace&) {
    if (SetupSource) {
        Setup = *SetupSource;
        XExtended = SetupSource->XAxis.AutoScroll != 0;
    }
    if (Chart) {
        Bottom = {Chart->xAxis->range().lower, Chart->xAxis->range().upper,
                  Chart->xAxis->scaleType() == QCPAxis::stLogarithmic};
        Left = {Chart->yAxis->range().lower, Chart->yAxis->range().upper,
                Chart->yAxis->scaleType() == QCPAxis::stLogarithmic};
        Right = {Chart->yAxis2->range().lower, Chart->yAxis2->range().upper,
                 Chart->yAxis2->scaleType() == QCPAxis::stLogarithmic};
    }
    // The untouched copy that TraceRebuilt compares with to see which axes the rebuild moved.
    GivenAxes = {Bottom, Left, Right};
}

void TChartTraces::TraceRebuilt(TTrace& trace, bool whole) {
    if (TChartTrace* d = Of(&trace)) d->ShowModelPoints(!whole);
    // The rebuild widens the auto-scaled axes to the new points on the ranges it was given: the
    // chart takes the ends that moved, unless the user has set the axis since the chart last scaled
    // it (a user zoom holds).
    if (!Chart) return;
    const TAxisRange* ranges[] = {&Bottom, &Left, &Right};
    QCPAxis* axes[] = {Chart->xAxis, Chart->yAxis, Chart->yAxis2};
    for (size_t k = 0; k < 3; ++k) {
        const TAxisRange& now = *ranges[k];
        const TAxisRange& given = GivenAxes[k];
        // Exact comparison is enough, as both sides start as the same copy: 0 to 100 widened to 0
        // to 120 differs, an axis left alone does not.
        if (now.Min == given.Min && now.Max == given.Max) continue;
        if (!std::isfinite(now.Min) || !std::isfinite(now.Max) || !HasAutomaticRange(axes[k])) continue;
        const std::optional<TAxisSpan> around = now.Min < now.Max || (Traces && Traces->PointCount() == 1)
                                                    ? std::nullopt
                                                    : OneValueAroundSpan(now.Min, now.Logarithmic);
        // With a single point at 5 the last branch gives a width of 5e-12; at 0 the floor of 1.0
        // still gives 1e-12.
        if (now.Min < now.Max)
            axes[k]->setRange(now.Min, now.Max);
        else if (around) // points of one value: ticks that differ around it
            axes[k]->setRange(around->Min, around->Max);
        else // one point: the chart cannot show an empty range
            axes[k]->setRange(now.Min, now.Min + std::max(std::fabs(now.Min), 1.0) * 1e-12);
        // Marked after setRange, so the next rebuild still finds the axis automatic.
        MarkAutomaticRange(axes[k]);
    }
    if (LiveAxisScroll && SetupSource && XExtended != (SetupSource->XAxis.AutoScroll != 0))
        LiveAxisScroll(XExtended);
}

} // namespace lu::graphs
