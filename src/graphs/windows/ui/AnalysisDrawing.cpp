// What the analysis tools draw on a graph besides the fit lines, cursors, circle and shaded surfaces:
// the two result series, segments between two points, the plot area's size, and the focus given back to
// the graph's window after a calculation.
#include <qcustomplot.h>

#include <cmath>
#include <limits>

#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"

namespace lu::graphs {

namespace {

// Indexed by the series number n of ResultSeries, so there must be one colour for each of the two
// series.
const QColor kResultColours[2] = {QColor(0, 0, 255), QColor(0, 128, 0)};
const QColor kSegmentColours[2] = {Qt::blue, Qt::darkMagenta};

// A trace may hang on a left or a right value axis. The bottom axis of the same axis rect serves
// as the key axis for whatever is drawn over it.
QCPAxis* ResultKeyAxis(TChartTrace* t) {
    return t->ValueAxis()->axisRect()->axis(QCPAxis::atBottom);
}

} // namespace

// Gives result curve 0 or 1, creating it on first use. A trace moves the curve to that trace's
// axes; without one, an existing curve stays where it is. Null comes back for any other n, and
// when there is neither a curve nor a trace to take axes from.
QCPCurve* TTeeGraph::ResultSeries(int n, TChartTrace* trace) {
    if (n < 0 || n > 1) return nullptr;
    // A reference to the slot, so the curve created below is kept for later calls. The plot owns
    // the object.
    QCPCurve*& curve = ResultCurves[static_cast<size_t>(n)];
    if (!curve) {
        if (!trace) return nullptr;
        curve = new QCPCurve(ResultKeyAxis(trace), trace->ValueAxis());
        curve->setName(n == 0 ? "ResultSeries" : "ResultSeries1");
        curve->setPen(QPen(kResultColours[n], 1));
        curve->setSelectable(QCP::stNone);
        // QCustomPlot enters new plottables in the legend by default, and a result curve is not
        // one of the user's traces.
        curve->removeFromLegend();
    } else if (trace) {
        curve->setKeyAxis(ResultKeyAxis(trace));
        curve->setValueAxis(trace->ValueAxis());
    }
    if (trace) ToolsTrace = trace;
    curve->setVisible(true);
    return curve;
}

// Works only after ResultSeries has created curve n; before that the point is dropped silently.
// Each call replots the chart.
void TTeeGraph::AddResultPoint(int n, double x, double y, bool visible) {
    if (n < 0 || n > 1 || !ResultCurves[static_cast<size_t>(n)]) return;
    // An invisible point keeps the curve's extent without drawing: it is stored as a break.
    ResultCurves[static_cast<size_t>(n)]->addData(x, visible ? y : std::numeric_limits<double>::quiet_NaN());
    ReplotChart(Chart2D);
}

// The curves are emptied and hidden, not deleted, and ResultSeries shows them again. There is no
// replot here, so the screen changes with the next one.
void TTeeGraph::ClearResultSeries() {
    for (QCPCurve* c : ResultCurves) {
        if (!c) continue;
        c->data()->clear();
        c->setVisible(false);
    }
}

// Coordinates are values on the trace's axes, not pixels. Each call adds one more line and keeps
// it in FitLines, in the group chosen by `second`.
void TTeeGraph::DrawSegment(TChartTrace* trace, TCursorPoint a, bool second, TCursorPoint b) {
    if (!trace) return;
    auto* line = new QCPItemLine(Chart2D);
    // A new item sits on the plot's default axes. Without this, a segment for a trace on another
    // value axis would be drawn at the wrong height.
    for (auto* pos : {line->start, line->end})
        pos->setAxes(ResultKeyAxis(trace), trace->ValueAxis());
    line->start->setCoords(a.X, a.Y);
    line->end->setCoords(b.X, b.Y);
    line->setPen(QPen(kSegmentColours[second ? 1 : 0], 1));
    line->setSelectable(false);
    FitLines[second ? 1 : 0].push_back(line);
    ToolsTrace = trace;
    ReplotChart(Chart2D);
}

// Pixels of the area inside the axes; tick labels and titles lie outside it.
int TTeeGraph::GetPlotWidth() const {
    return Chart2D->axisRect()->width();
}

int TTeeGraph::GetPlotHeight() const {
    return Chart2D->axisRect()->height();
}

// Gives screen positions of a thinned sample of the visible traces' points. One stride serves all
// traces: 10000 points with `most` at 500 give a stride of 20, so points 0, 20, 40 and so on are
// taken. Each trace starts at its own first point, so the total can slightly pass `most`.
std::vector<QPoint> TTeeGraph::DrawnPointsOnScreen(size_t most) const {
    std::vector<QPoint> points;
    // The test for 0 also keeps the stride below from dividing by zero.
    if (!Chart2D->isVisible() || !Traces2D || most == 0) return points;
    std::vector<const QCPPlottableInterface1D*> shown;
    size_t count = 0;
    for (int i = 0; i < Traces2D->Count(); ++i) {
        const TChartTrace* trace = Traces2D->At(i);
        QCPAbstractPlottable* plot = trace ? trace->Plottable() : nullptr;
        if (!plot || !plot->visible() || !plot->interface1D()) continue;
        shown.push_back(plot->interface1D());
        count += static_cast<size_t>(plot->interface1D()->dataCount());
    }
    const QRect plotArea = Chart2D->axisRect()->rect();
    const double stride = count > most ? static_cast<double>(count) / static_cast<double>(most) : 1.0;
    for (const QCPPlottableInterface1D* data : shown) {
        // The data interface and the plottable are separate bases of one object, so a cross cast
        // is needed to reach coordsToPixels.
        const auto* plot = dynamic_cast<const QCPAbstractPlottable*>(data);
        const int n = data->dataCount();
        for (double k = 0; k < n; k += stride) {
            const int i = static_cast<int>(k);
            const double key = data->dataMainKey(i), value = data->dataMainValue(i);
            if (!std::isfinite(key) || !std::isfinite(value)) continue;
            const QPointF at = plot->coordsToPixels(key, value);
            // Points scrolled or zoomed out of the axes still have pixel positions, but they are
            // not on screen.
            if (!plotArea.contains(at.toPoint())) continue;
            points.push_back(Chart2D->mapToGlobal(at.toPoint()));
        }
    }
    return points;
}

// Each band is the strip between the plot area and the outer edge on the axis's side. With the
// outer edge at x = 0 and the plot starting at 60, the left band covers columns 0 to 59. Two
// visible axes on one side give the same band twice.
std::vector<QRect> TTeeGraph::AxisLabelsOnScreen() const {
    std::vector<QRect> labels;
    if (!Chart2D->isVisible()) return labels;
    const QCPAxisRect* axes = Chart2D->axisRect();
    const QRect plot = axes->rect(), outer = axes->outerRect();
    for (const QCPAxis* axis : axes->axes()) {
        if (!axis->visible()) continue;
        QRect band;
        switch (axis->axisType()) {
        case QCPAxis::atLeft:
            // A QRect made from two corners includes both, hence the -1 and +1 that keep the bands
            // off the plot area.
            band = QRect(QPoint(outer.left(), plot.top()), QPoint(plot.left() - 1, plot.bottom()));
            break;
        case QCPAxis::atRight:
            band = QRect(QPoint(plot.right() + 1, plot.top()), QPoint(outer.right(), plot.bottom()));
            break;
        case QCPAxis::atTop:
            band = QRect(QPoint(plot.left(), outer.top()), QPoint(plot.right(), plot.top() - 1));
            break;
        case QCPAxis::atBottom:
            band = QRect(QPoint(plot.left(), plot.bottom() + 1), QPoint(plot.right(), outer.bottom()));
            break;
        }
        // A side without a margin gives an invalid rectangle and is left out.
        if (band.isValid()) labels.emplace_back(Chart2D->mapToGlobal(band.topLeft()), band.size());
    }
    return labels;
}

// Shades the area between a curve and its base line. Old shading is hidden before the input is
// checked, so unusable input ends with nothing shaded.
void TTeeGraph::ShowSurfaceOf(TChartTrace* trace, const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& baseX, const std::vector<double>& baseY) {
    EnsureBand();
    BandTop->setVisible(false);
    BandBase->setVisible(false);
    BandTop->setChannelFillGraph(nullptr);
    if (!trace || x.size() < 2 || x.size() != y.size() || baseX.size() < 2 || baseX.size() != baseY.size())
        return;
    // The first and last x set the direction, and equal neighbours pass: 1, 2, 2, 3 is accepted,
    // while 1, 3, 2 turns back and draws nothing.
    const bool rising = x.back() >= x.front();
    for (size_t i = 1; i < x.size(); ++i)
        if (rising ? x[i] < x[i - 1] : x[i] > x[i - 1]) return;
    ToolsTrace = trace;
    for (QCPGraph* g : {BandBase, BandTop}) {
        g->setKeyAxis(ResultKeyAxis(trace));
        g->setValueAxis(trace->ValueAxis());
    }
    const auto series = [](const std::vector<double>& xs, const std::vector<double>& ys) {
        QVector<QCPGraphData> data;
        for (size_t i = 0; i < xs.size(); ++i)
            if (std::isfinite(xs[i]) && std::isfinite(ys[i])) data.append(QCPGraphData(xs[i], ys[i]));
        return data;
    };
    // The false tells QCustomPlot that the data may be unsorted, which a falling x needs because
    // graph data is kept in key order.
    BandBase->data()->set(series(baseX, baseY), false);
    BandTop->data()->set(series(x, y), false);
    BandTop->setChannelFillGraph(BandBase);
    BandBase->setVisible(true);
    BandTop->setVisible(true);
    ReplotChart(Chart2D);
}

// Activates the window first, then puts the focus on this graph within it. A hidden or disabled
// window is left alone.
void TTeeGraph::FocusParentForm() {
    QWidget* form = window();
    if (!form || !form->isVisible() || !form->isEnabled()) return;
    form->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

// A form that is not a TTeeGraph casts to null, which makes this the same call as
// ReloadFileEverywhere.
void TTeeGraphWinManager::ReloadFileFrom(const std::string& fileName, QWidget* form) {
    ReloadFile(fileName, qobject_cast<TTeeGraph*>(form));
}

void TTeeGraphWinManager::ReloadFileEverywhere(const std::string& fileName) {
    ReloadFile(fileName, nullptr);
}

} // namespace lu::graphs
