#include "graphs/windows/ui/ChartReduction.h"

#include <qcustomplot.h>

#include <cmath>

#include "graphs/windows/ui/ChartTrace.h"

namespace lu::graphs {

namespace {

TPixelAxis PixelAxisOf(const QCPAxis* axis) {
    TPixelAxis a;
    const QCPRange r = axis->range();
    a.Logarithmic = axis->scaleType() == QCPAxis::stLogarithmic;
    const double u0 = a.Logarithmic ? std::log(r.lower) : r.lower;
    const double u1 = a.Logarithmic ? std::log(r.upper) : r.upper;
    const double p0 = axis->coordToPixel(r.lower), p1 = axis->coordToPixel(r.upper);
    a.Scale = u1 != u0 ? (p1 - p0) / (u1 - u0) : 0;
    a.Offset = p0 - a.Scale * u0;
    const QRect area = axis->axisRect()->rect();
    const bool horizontal = axis->orientation() == Qt::Horizontal;
    a.Low = horizontal ? area.left() : area.top();
    a.High = a.Low + (horizontal ? area.width() : area.height());
    return a;
}

} // namespace

TChartReduction::TChartReduction(TChartTrace& trace) : Trace(trace) {
    if (QCustomPlot* chart = Trace.Plottable() ? Trace.Plottable()->parentPlot() : nullptr)
        Layout = QObject::connect(chart, &QCustomPlot::afterLayout, chart, [this] { AfterLayout(); });
}

TChartReduction::~TChartReduction() {
    QObject::disconnect(Layout);
}

bool TChartReduction::WantsReduction() const {
    const TTraceLineStyle line = Trace.GetLineStyle();
    return Trace.Plottable() && line.FastDisplay && line.UnderSampling;
}

TPixelGrid TChartReduction::CurrentGrid() const {
    TPixelGrid grid;
    const QCPAbstractPlottable* plot = Trace.Plottable();
    if (!plot || !plot->keyAxis() || !plot->valueAxis()) return grid;
    grid.X = PixelAxisOf(plot->keyAxis());
    grid.Y = PixelAxisOf(plot->valueAxis());
    grid.Margin = plot->pen().widthF() + 2;
    return grid;
}

bool TChartReduction::Push() {
    const bool wasReduced = Reduced;
    Reduced = false;
    const TPixelGrid grid = WantsReduction() ? CurrentGrid() : TPixelGrid{};
    if (!grid.IsValid()) {
        auto* g = qobject_cast<QCPGraph*>(Trace.Plottable());
        if (wasReduced && g) g->setAdaptiveSampling(Trace.GetLineStyle().UnderSampling != 0);
        return false;
    }
    const auto& x = Trace.XValues();
    const auto& y = Trace.YValues();
    Reduction.Reduce(grid, !Trace.IsCurve(), x.data(), y.data(), x.size());
    SetAllReduced();
    return true;
}

bool TChartReduction::PushNew(size_t from) {
    if (!Reduced || !WantsReduction() || Reduction.Done() != from || !(CurrentGrid() == Reduction.Grid())) {
        const bool wasReduced = Reduced;
        if (Push()) return true;
        if (!wasReduced) return false;
        Trace.PushDataToPlottable(); // the plottable held reduced points: every point again, whole
        return true;
    }
    const auto& x = Trace.XValues();
    const auto& y = Trace.YValues();
    Reduction.Append(x.data(), y.data(), x.size());
    if (Trace.IsCurve())
        AddReducedTail();
    else
        SetAllReduced(); // a time trace keeps at most four points a column: cheap to hand over whole
    return true;
}

void TChartReduction::SetAllReduced() {
    const auto& x = Trace.XValues();
    const auto& y = Trace.YValues();
    const auto& kept = Reduction.Kept();
    const qsizetype n = static_cast<qsizetype>(kept.size());
    if (auto* g = qobject_cast<QCPGraph*>(Trace.Plottable())) {
        QVector<QCPGraphData> data(n);
        QCPGraphData* d = data.data();
        double lastKey = 0;
        for (uint32_t i : kept) {
            if (std::isnan(x[i]) || std::isnan(y[i]))
                *d++ = QCPGraphData(lastKey, qQNaN());
            else
                *d++ = QCPGraphData(lastKey = x[i], y[i]);
        }
        g->data()->set(data, true);
        g->setAdaptiveSampling(false); // the points are already one column's worth each
    } else if (auto* c = qobject_cast<QCPCurve*>(Trace.Plottable())) {
        QVector<QCPCurveData> data(n);
        QCPCurveData* d = data.data();
        for (uint32_t i : kept)
            *d++ = QCPCurveData(static_cast<double>(i), x[i], y[i]);
        c->data()->set(data, true);
    }
    Reduced = true;
}

void TChartReduction::AddReducedTail() {
    auto* c = qobject_cast<QCPCurve*>(Trace.Plottable());
    if (!c) return SetAllReduced();
    const auto& x = Trace.XValues();
    const auto& y = Trace.YValues();
    const auto& kept = Reduction.Kept();
    const size_t keep = Reduction.UnchangedCount();
    if (keep == 0)
        c->data()->clear();
    else
        c->data()->removeAfter(static_cast<double>(kept[keep - 1]));
    QVector<QCPCurveData> data;
    data.reserve(static_cast<int>(kept.size() - keep));
    for (size_t k = keep; k < kept.size(); ++k)
        data.append(QCPCurveData(static_cast<double>(kept[k]), x[kept[k]], y[kept[k]]));
    c->data()->add(data, true);
}

void TChartReduction::AfterLayout() {
    if (!WantsReduction()) {
        if (Reduced) Trace.PushDataToPlottable(); // the style changed: every point again
        return;
    }
    if (Reduced && Reduction.Done() == Trace.XValues().size() && CurrentGrid() == Reduction.Grid()) {
        if (auto* g = qobject_cast<QCPGraph*>(Trace.Plottable())) g->setAdaptiveSampling(false);
        return;
    }
    const bool wasReduced = Reduced;
    if (!Push() && wasReduced) Trace.PushDataToPlottable();
}

} // namespace lu::graphs
