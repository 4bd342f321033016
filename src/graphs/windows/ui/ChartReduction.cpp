/*
 * Thins a trace's points to those its plottable needs at the chart's present pixel grid, and puts
 * every point back when thinning no longer applies. Push reduces the whole trace, PushNew extends
 * the last reduction by appended points, and AfterLayout repeats the work when the axes or the
 * size have changed. Curves go through Curve and graphs through Columns; the result is then copied
 * into the plottable. Reduced and GridUsed record what the plottable holds, so they must be kept
 * in step with each hand-over.
 */
#include "graphs/windows/ui/ChartReduction.h"

#include <qcustomplot.h>

#include <cmath>

#include "graphs/windows/ui/ChartTrace.h"

namespace lu::graphs {

namespace {

// Describes the axis as pixel = Offset + Scale * u, where u is the coordinate or, on a logarithmic
// axis, its natural logarithm. Both range ends fix the line: a range of 0 to 10 on pixels 100 to
// 600 gives scale 50 and offset 100.
TPixelAxis PixelAxisOf(const QCPAxis* axis) {
    TPixelAxis a;
    const QCPRange r = axis->range();
    a.Logarithmic = axis->scaleType() == QCPAxis::stLogarithmic;
    const double u0 = a.Logarithmic ? std::log(r.lower) : r.lower;
    const double u1 = a.Logarithmic ? std::log(r.upper) : r.upper;
    const double p0 = axis->coordToPixel(r.lower), p1 = axis->coordToPixel(r.upper);
    // A range of no width would divide by zero, so its scale is 0.
    a.Scale = u1 != u0 ? (p1 - p0) / (u1 - u0) : 0;
    a.Offset = p0 - a.Scale * u0;
    const QRect area = axis->axisRect()->rect();
    const bool horizontal = axis->orientation() == Qt::Horizontal;
    a.Low = horizontal ? area.left() : area.top();
    // High lies one past the last pixel: left 10 and width 100 cover pixels 10 to 109 and give
    // 110.
    a.High = a.Low + (horizontal ? area.width() : area.height());
    return a;
}

// The key axis of the trace's plottable now (the plottable is made again when its axes change).
class TPlottableKeyAxis : public TKeyAxisPixels {
public:
    // Keeps a reference to the trace, not the axis, so each call asks the present plottable. The
    // trace must outlive this object and have a plottable with a key axis when a method is called.
    explicit TPlottableKeyAxis(const TChartTrace& trace) : Trace(trace) {}
    double ToPixel(double key) const override { return Axis()->coordToPixel(key); }
    double ToKey(double pixel) const override { return Axis()->pixelToCoord(pixel); }
    double Lower() const override { return Axis()->range().lower; }
    double Upper() const override { return Axis()->range().upper; }
    bool Reversed() const override { return Axis()->pixelOrientation() == -1; }
    bool Logarithmic() const override { return Axis()->scaleType() == QCPAxis::stLogarithmic; }

private:
    const QCPAxis* Axis() const { return Trace.Plottable()->keyAxis(); }
    const TChartTrace& Trace;
};

} // namespace

TChartReduction::TChartReduction(TChartTrace& trace)
    : Trace(trace), KeyAxis(std::make_unique<TPlottableKeyAxis>(trace)) {
    // Without a plottable or chart here no connection is made, and then reduction is checked in
    // Push and PushNew alone.
    if (QCustomPlot* chart = Trace.Plottable() ? Trace.Plottable()->parentPlot() : nullptr)
        Layout = QObject::connect(chart, &QCustomPlot::afterLayout, chart, [this] { AfterLayout(); });
}

TChartReduction::~TChartReduction() {
    // The slot captures this, and the chart may live on after it. Disconnecting a connection that
    // was not made does nothing.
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

bool TChartReduction::GridHolds(const TPixelGrid& now) const {
    // A graph's columns follow its key axis alone; a curve's points both axes.
    return Trace.IsCurve() ? now == GridUsed : now.X == GridUsed.X;
}

bool TChartReduction::Push() {
    const bool wasReduced = Reduced;
    // Cleared before any test, so a refused push leaves the flag false; callers that need the
    // earlier state read it first.
    Reduced = false;
    const TPixelGrid grid = WantsReduction() ? CurrentGrid() : TPixelGrid{};
    if (!grid.IsValid()) {
        auto* g = qobject_cast<QCPGraph*>(Trace.Plottable());
        // SetGraphPoints had turned the library's sampling off; it follows the style again before
        // the caller hands over whole data.
        if (wasReduced && g) g->setAdaptiveSampling(Trace.GetLineStyle().UnderSampling != 0);
        return false;
    }
    GridUsed = grid;
    const auto& x = Trace.XValues();
    const auto& y = Trace.YValues();
    if (Trace.IsCurve()) {
        Curve.Reduce(grid, x.data(), y.data(), x.size());
        SetCurvePoints(false);
    } else {
        Columns.Reduce(*KeyAxis, x.data(), y.data(), x.size(), Trace.WithoutNullPoints());
        SetGraphPoints();
    }
    Reduced = true;
    return true;
}

bool TChartReduction::PushNew(size_t from) {
    const size_t done = Trace.IsCurve() ? Curve.Done() : Columns.Done();
    // Appending is right only if the reducer stopped exactly at `from` and the grid still holds.
    // With 1000 points done, from = 1000 appends, while from = 900 starts again through Push.
    if (!Reduced || !WantsReduction() || done != from || !GridHolds(CurrentGrid())) {
        const bool wasReduced = Reduced;
        if (Push()) return true;
        if (!wasReduced) return false;
        Trace.PushDataToPlottable(); // the plottable held reduced points: every point again, whole
        // True although nothing is reduced now: the new points went over with the rest, and a
        // caller adding them again would double them.
        return true;
    }
    const auto& x = Trace.XValues();
    const auto& y = Trace.YValues();
    if (Trace.IsCurve()) {
        Curve.Append(x.data(), y.data(), x.size());
        SetCurvePoints(true);
    } else {
        Columns.Append(x.data(), y.data(), x.size(), Trace.WithoutNullPoints());
        SetGraphPoints(); // a few points a column: cheap to hand over whole
    }
    return true;
}

void TChartReduction::SetGraphPoints() {
    auto* g = qobject_cast<QCPGraph*>(Trace.Plottable());
    if (!g) return;
    const auto& points = Columns.Points();
    QVector<QCPGraphData> data(static_cast<qsizetype>(points.size()));
    QCPGraphData* d = data.data();
    for (const TKeyValue& p : points)
        *d++ = QCPGraphData(p.Key, p.Value);
    g->data()->set(data, true);
    g->setAdaptiveSampling(false); // sampled already, for these axes
}

void TChartReduction::SetCurvePoints(bool onlyNew) {
    auto* c = qobject_cast<QCPCurve*>(Trace.Plottable());
    if (!c) return;
    const auto& x = Trace.XValues();
    const auto& y = Trace.YValues();
    const auto& kept = Curve.Kept();
    size_t from = 0;
    if (onlyNew) {
        from = Curve.UnchangedCount();
        // With kept indices 0, 4, 9, 12 and three unchanged, the points past index 9 go and
        // filling restarts at kept[3]. With none unchanged there is no earlier index to cut at.
        if (from == 0)
            c->data()->clear();
        else
            c->data()->removeAfter(static_cast<double>(kept[from - 1]));
    }
    QVector<QCPCurveData> data(static_cast<qsizetype>(kept.size() - from));
    QCPCurveData* d = data.data();
    for (size_t k = from; k < kept.size(); ++k) {
        // The trace index serves as the curve parameter t, which keeps the points in trace order
        // and lets the cut above find them.
        const uint32_t i = kept[k];
        *d++ = QCPCurveData(static_cast<double>(i), x[i], y[i]);
    }
    if (onlyNew)
        c->data()->add(data, true);
    else
        c->data()->set(data, true);
}

// Runs within a replot, between layout and drawing, so data set here is drawn in the same pass
// without asking for another replot.
void TChartReduction::AfterLayout() {
    if (!WantsReduction()) {
        if (Reduced) Trace.PushDataToPlottable(); // the style changed: every point again
        return;
    }
    const size_t done = Trace.IsCurve() ? Curve.Done() : Columns.Done();
    if (Reduced && done == Trace.XValues().size() && GridHolds(CurrentGrid())) {
        // A style set since may have turned the library's own sampling on again.
        if (auto* g = qobject_cast<QCPGraph*>(Trace.Plottable())) g->setAdaptiveSampling(false);
        return;
    }
    // Read before Push, which clears the flag. If the plottable already held whole points, a
    // refused push leaves nothing to restore.
    const bool wasReduced = Reduced;
    if (!Push() && wasReduced) Trace.PushDataToPlottable();
}

} // namespace lu::graphs
