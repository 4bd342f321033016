#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/model/VariableUnits.h"
#include "graphs/windows/ui/ChartMarkers.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "datafiles/ColumnScan.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/VariableEquivalents.h"
#include "graphs/windows/TracePoints.h"
#include "graphs/windows/ui/ChartReduction.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "platform/FileIdentity.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

// Whether x never goes back from `from` on, starting from the last non-null value before it.
bool NonDecreasing(const TValues& x, size_t from) {
    double last = -INFINITY;
    for (size_t i = std::min(from, x.size()); i-- > 0;)
        if (!std::isnan(x[i])) {
            last = x[i];
            break;
        }
    for (size_t i = from; i < x.size(); ++i) {
        if (std::isnan(x[i])) continue;
        if (x[i] < last) return false;
        last = x[i];
    }
    return true;
}

// The row of the plottable in the legend, counted from the top (the legend's title is a row); -1 for none.
int LegendRowOf(QCPLegend* legend, const QCPAbstractPlottable* plot) {
    const QCPPlottableLegendItem* item = plot ? legend->itemWithPlottable(plot) : nullptr;
    for (int i = 0; item && i < legend->elementCount(); ++i)
        if (legend->elementAt(i) == item) {
            int row = 0, column = 0;
            legend->indexToRowCol(i, row, column);
            return row;
        }
    return -1;
}

// The plottable's legend row moved to `row` (the row of a plottable made anew comes last).
void MoveLegendRow(QCPLegend* legend, const QCPAbstractPlottable* plot, int row) {
    QCPPlottableLegendItem* item = legend->itemWithPlottable(plot);
    if (!item || row < 0 || LegendRowOf(legend, plot) == row) return;
    legend->take(item);
    legend->simplify();
    row = std::min(row, legend->rowCount());
    legend->insertRow(row);
    legend->addElement(row, 0, item);
}

} // namespace

TChartTrace::TChartTrace(QCustomPlot* chart, TTrace& model, TChartTraces* host)
    : Chart(chart), Model(model), Host(host) {
    if (Model.FileRecord.FileName.empty()) { // a new trace is drawn with lines until it takes a style
        TTraceLineStyle line = Model.GetLineStyle();
        line.DrawLines = 1;
        line.LineSize = 1;
        Model.SetLineStyle(line);
    }
    MakePlottable(false);
    Reduction = std::make_unique<TChartReduction>(*this);
}

TChartTrace::~TChartTrace() {
    Reduction.reset();
    for (QCPAbstractPlottable* p : ColourPlots)
        if (Chart) Chart->removePlottable(p);
    if (Chart && PointPlot) Chart->removePlottable(PointPlot);
    if (Chart && Plot) Chart->removePlottable(Plot);
}

QCPAxis* TChartTrace::ValueAxis() const {
    return OnY2() ? Chart->yAxis2 : Chart->yAxis;
}

void TChartTrace::MakePlottable(bool curve) {
    // A trace drawn anew (as a curve, on another axis) keeps its row in the legend.
    const int legendRow = LegendRowOf(Chart->legend, Plot);
    if (Plot) Chart->removePlottable(Plot);
    if (PointPlot) Chart->removePlottable(PointPlot); // made again on the new axes
    PointPlot = nullptr;
    Curve = curve;
    // The X axis of the value axis's own plot area (a stacked Y2 axis has its own area).
    QCPAxis* key = ValueAxis()->axisRect()->axis(QCPAxis::atBottom);
    if (curve)
        Plot = new QCPCurve(key, ValueAxis());
    else
        Plot = Chart->addGraph(key, ValueAxis());
    Plot->setName(LegendName.empty() ? platform::FromWin1252(GetCaption())
                                     : platform::FromMessageText(LegendName));
    MoveLegendRow(Chart->legend, Plot, legendRow);
    ApplyLineStyle();
    ShowNewestPoint();
}

void TChartTrace::RebindAxes() {
    if (Plot && Plot->valueAxis() == ValueAxis()) return;
    MakePlottable(Curve);
    PushDataToPlottable();
}

void TChartTrace::SetFile(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file) {
    foundation::TDataFileRec rec = file;
    ApplyGivenSurfaceMass(rec);
    Model.SetFile(vars, rec); // with a read cache of its own
    FilePoints = vars.NbPoints;
    if (Plot && LegendName.empty()) Plot->setName(platform::FromWin1252(GetCaption()));
}

void TChartTrace::SetInfo(const TTraceParams& params) {
    Model.SetInfo(params);
    RebindAxes();
    if (Plot && LegendName.empty()) Plot->setName(platform::FromWin1252(GetCaption()));
}

void TChartTrace::RefreshTitles(const TCommonSelection& common) {
    Model.RefreshTitles(common);
    LegendName = Model.LegendTitle;
    if (Plot) Plot->setName(platform::FromMessageText(LegendName));
}

void TChartTrace::SetLineStyle(const TTraceLineStyle& style) {
    Model.SetLineStyle(style);
    ApplyLineStyle();
}

void TChartTrace::ApplyLineStyle() {
    if (!Plot) return;
    const TTraceLineStyle& line = Model.GetLineStyle();
    // A plain line (fast display) keeps the chosen width and pen style.
    QPen pen(ColorFromStored(line.LineColor));
    pen.setWidth(std::max<int>(line.LineSize, 1));
    SetPenStyleCodeOnPen(line.LineStyle, pen);
    if (!line.DrawLines) pen.setStyle(Qt::NoPen);
    Plot->setPen(pen);
    QCPScatterStyle scatter;
    if (line.DrawPoints && !line.FastDisplay) {
        QColor c = ColorFromStored(line.PointsColor);
        c.setAlphaF(1.0 - std::min<int>(line.PointsTransparency, 100) / 100.0);
        scatter = MarkerScatterStyle(line.PointsStyle, line.HollowPoints != 0, c,
                                     std::max<int>(line.PointsSize, 2) * 2);
    }
    if (auto* g = qobject_cast<QCPGraph*>(Plot)) {
        g->setLineStyle(line.DrawLines ? QCPGraph::lsLine : QCPGraph::lsNone);
        g->setScatterStyle(scatter);
        g->setAdaptiveSampling(line.UnderSampling != 0);
    } else if (auto* c = qobject_cast<QCPCurve*>(Plot)) {
        c->setLineStyle(line.DrawLines ? QCPCurve::lsLine : QCPCurve::lsNone);
        c->setScatterStyle(scatter);
        c->setScatterSkip(line.UnderSampling ? 1 : 0);
    }
    if (PointPlot) {
        const int size = 2 * std::max<int>(line.PointsSize, 4) + 1;
        PointPlot->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::red), QBrush(Qt::red), size));
    }
    DrawPointColours();
}

void TChartTrace::DrawPointColours() {
    for (QCPAbstractPlottable* p : ColourPlots)
        Chart->removePlottable(p);
    ColourPlots.clear();
    const TTraceLineStyle& line = Model.GetLineStyle();
    // A curve drawn fast is drawn with its one pen.
    if (!Plot || !PointsFromModel || line.FastDisplay) return;
    const auto& runs = Model.MainColours;
    const auto& xs = Xs();
    const auto& ys = Ys();
    const auto n = static_cast<int32_t>(xs.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        if (runs[k].Colour == line.LineColor) continue;
        const int32_t first = std::max(runs[k].First, 0);
        const int32_t last = std::min(k + 1 < runs.size() ? runs[k + 1].First - 1 : n - 1, n - 1);
        if (first > last) continue;
        const QColor colour = ColorFromStored(runs[k].Colour);
        auto* c = new QCPCurve(Plot->keyAxis(), Plot->valueAxis());
        c->setName("Faded");
        c->removeFromLegend();
        c->setSelectable(QCP::stNone);
        QPen pen = Plot->pen();
        pen.setColor(colour);
        c->setPen(pen);
        c->setLineStyle(line.DrawLines ? QCPCurve::lsLine : QCPCurve::lsNone);
        if (line.DrawPoints) {
            QColor marker = colour;
            marker.setAlphaF(1.0 - std::min<int>(line.PointsTransparency, 100) / 100.0);
            c->setScatterStyle(MarkerScatterStyle(line.PointsStyle, line.HollowPoints != 0, marker,
                                                  std::max<int>(line.PointsSize, 2) * 2));
        }
        // From the point before the run: the line that leads into its first point takes its colour.
        QVector<QCPCurveData> data;
        for (int32_t i = std::max(first - 1, 0); i <= last; ++i)
            data.append(QCPCurveData(i, xs[static_cast<size_t>(i)], ys[static_cast<size_t>(i)]));
        c->data()->set(data, true);
        c->setLayer(Plot->layer()); // above the curve
        ColourPlots.push_back(c);
    }
}

void TChartTrace::ShowNewestPoint() {
    const TTraceSeries& point = Model.Point;
    const bool shown = Plot && point.Active && point.Count() > 0 && !point.IsNull(0) &&
                       std::isfinite(point.X[0]) && std::isfinite(point.Y[0]);
    if (!shown) {
        if (PointPlot) PointPlot->setVisible(false);
        return;
    }
    if (!PointPlot) {
        PointPlot = Chart->addGraph(Plot->keyAxis(), Plot->valueAxis());
        PointPlot->setName("Point");
        PointPlot->removeFromLegend();
        PointPlot->setSelectable(QCP::stNone);
        PointPlot->setLineStyle(QCPGraph::lsNone);
        PointPlot->setLayer(Plot->layer());
        ApplyLineStyle();
    }
    PointPlot->data()->set({QCPGraphData(point.X[0], point.Y[0])}, true);
    PointPlot->setVisible(true);
}

void TChartTrace::ColourValueAxis() {
    if (!Plot) return;
    const TTraceLineStyle& line = Model.GetLineStyle();
    const QColor colour = ColorFromStored(line.DrawLines ? line.LineColor : line.PointsColor);
    QCPAxis* axis = Plot->valueAxis();
    auto coloured = [&](QPen pen) {
        pen.setColor(colour);
        return pen;
    };
    axis->setBasePen(coloured(axis->basePen()));
    axis->setTickPen(coloured(axis->tickPen()));
    axis->setSubTickPen(coloured(axis->subTickPen()));
    axis->setLabelColor(colour);
    axis->setTickLabelColor(colour);
}

void TChartTrace::BringToFront() {
    // A layerable set on its own layer again goes to the end of it: it is drawn last.
    std::vector<QCPAbstractPlottable*> order{Plot};
    order.insert(order.end(), ColourPlots.begin(), ColourPlots.end());
    order.push_back(PointPlot);
    for (QCPAbstractPlottable* p : order)
        if (p && p->layer()) p->setLayer(p->layer());
}

bool TChartTrace::XNeverDecreases(size_t from) const {
    // The model counts its points as it reads them: its answer costs no pass over them.
    return Shared ? Model.Main.XNeverDecreases() : NonDecreasing(X, from);
}

const TValues& TChartTrace::Xs() const {
    return Shared ? Model.Main.X : X;
}

const TValues& TChartTrace::Ys() const {
    return Shared ? Model.Main.Y : Y;
}

bool TChartTrace::AnyNaNFrom(size_t from) const {
    return from < X.size() && (datafiles::ScanValues(X.data() + from, X.size() - from, false).NaN ||
                               datafiles::ScanValues(Y.data() + from, Y.size() - from, false).NaN);
}

void TChartTrace::Unshare() {
    if (!Shared) return;
    const auto n = static_cast<std::ptrdiff_t>(std::min(Taken, Model.Main.X.size()));
    X.assign(Model.Main.X.begin(), Model.Main.X.begin() + n);
    Y.assign(Model.Main.Y.begin(), Model.Main.Y.begin() + n);
    Shared = false;
    OwnWithoutNulls = true;
}

void TChartTrace::PushDataToPlottable() {
    if (Reduction && Reduction->Push()) return;
    const auto& xs = Xs();
    const auto& ys = Ys();
    if (auto* g = qobject_cast<QCPGraph*>(Plot)) {
        QVector<QCPGraphData> data;
        data.reserve(static_cast<int>(xs.size()));
        double lastKey = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            // A null point keeps the last key so that the keys stay sorted; its NaN value breaks the line.
            if (std::isnan(xs[i]) || std::isnan(ys[i]))
                data.append(QCPGraphData(lastKey, qQNaN()));
            else
                data.append(QCPGraphData(lastKey = xs[i], ys[i]));
        }
        g->data()->set(data, true);
    } else if (auto* c = qobject_cast<QCPCurve*>(Plot)) {
        QVector<QCPCurveData> data;
        data.reserve(static_cast<int>(xs.size()));
        for (size_t i = 0; i < xs.size(); ++i)
            data.append(QCPCurveData(static_cast<double>(i), xs[i], ys[i]));
        c->data()->set(data, true);
    }
}

void TChartTrace::SetPoints(const std::vector<double>& x, const std::vector<double>& y) {
    const auto n = static_cast<std::ptrdiff_t>(std::min(x.size(), y.size()));
    X.assign(x.begin(), x.begin() + n);
    Y.assign(y.begin(), y.begin() + n);
    Shared = false;
    OwnWithoutNulls = !AnyNaNFrom(0);
    Extents = {};
    PointsFromModel = false;
    ShowAllPoints();
}

void TChartTrace::ShowAllPoints() {
    const bool curve = !XNeverDecreases(0);
    if (curve != Curve) MakePlottable(curve);
    PushDataToPlottable();
    DrawPointColours();
}

void TChartTrace::AppendPoints(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = std::min(x.size(), y.size());
    if (n == 0) return;
    Unshare();
    const size_t from = X.size();
    PointsFromModel = false;
    X.insert(X.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    Y.insert(Y.end(), y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    OwnWithoutNulls = OwnWithoutNulls && !AnyNaNFrom(from);
    ShowAppendedPoints(from);
}

void TChartTrace::ShowAppendedPoints(size_t from) {
    const auto& xs = Xs();
    const auto& ys = Ys();
    if (!Curve && !XNeverDecreases(from)) {
        MakePlottable(true);
        PushDataToPlottable();
        return;
    }
    if (Reduction && Reduction->PushNew(from)) return;
    if (auto* g = qobject_cast<QCPGraph*>(Plot)) {
        double lastKey = g->data()->isEmpty() ? 0 : (g->data()->constEnd() - 1)->key;
        QVector<QCPGraphData> data;
        data.reserve(static_cast<int>(xs.size() - from));
        for (size_t i = from; i < xs.size(); ++i) {
            if (std::isnan(xs[i]) || std::isnan(ys[i]))
                data.append(QCPGraphData(lastKey, qQNaN()));
            else
                data.append(QCPGraphData(lastKey = xs[i], ys[i]));
        }
        g->data()->add(data, true);
    } else if (auto* c = qobject_cast<QCPCurve*>(Plot)) {
        QVector<QCPCurveData> data;
        data.reserve(static_cast<int>(xs.size() - from));
        for (size_t i = from; i < xs.size(); ++i)
            data.append(QCPCurveData(static_cast<double>(i), xs[i], ys[i]));
        c->data()->add(data, true);
    }
}

int TChartTrace::PlottableDataCount() const {
    if (auto* g = qobject_cast<QCPGraph*>(Plot)) return g->data()->size();
    if (auto* c = qobject_cast<QCPCurve*>(Plot)) return c->data()->size();
    return 0;
}

void TChartTrace::TakeModelPoints(bool onlyNew) {
    const TTraceSeries& m = Model.Main;
    const size_t count = static_cast<size_t>(m.Count());
    const size_t drawn = Shared ? Taken : X.size();
    const size_t from = onlyNew && count >= drawn ? drawn : 0;
    if ((from == 0 || Shared) && !m.AnyNull(from)) {
        Taken = count;
        // Drawn straight from the model's arrays: a million points are not copied.
        if (!Shared) {
            X = {};
            Y = {};
            Shared = true;
        }
        Extents = {};
        PointsFromModel = true;
        if (from == 0)
            ShowAllPoints();
        else if (from < count)
            ShowAppendedPoints(from);
        ShowNewestPoint();
        return;
    }
    Unshare();
    const auto at = static_cast<std::ptrdiff_t>(from);
    std::vector<double> x(m.X.begin() + at, m.X.end()), y(m.Y.begin() + at, m.Y.end());
    // A null point is drawn as a gap.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = from; i < count; ++i)
        if (m.Null[i]) x[i - from] = y[i - from] = nan;
    if (from == 0)
        SetPoints(std::move(x), std::move(y));
    else
        AppendPoints(x, y);
    PointsFromModel = true;
    if (from == 0) DrawPointColours();
    ShowNewestPoint();
}

bool TChartTrace::RebuildModel(bool full) {
    if (!Model.Rebuild(full)) return false;
    if (!Host) TakeModelPoints(!full); // the host draws the rebuilds of the traces of its list
    return true;
}

bool TChartTrace::Rebuild() {
    foundation::TFileVarRec vars;
    foundation::TDataFileRec file;
    const foundation::TDataFileRec& was = Model.FileRecord;
    if (!datafiles::OpenFileData(was.FileName, vars, file)) return false;
    file.UserFileName = was.UserFileName;
    file.TemporaryHold = was.TemporaryHold;
    file.ExpCode = file.ExpCode ? file.ExpCode : was.ExpCode;
    // The cell's surface, mass and reference electrode as the file holds them (the record a run's file
    // reaches the graph with, and the surface and mass editor, read them from here).
    datafiles::ReadFileCellSummary(was.FileName, file);
    ApplyGivenSurfaceMass(file);
    // An equivalent variable the file records stands for the one asked (<I> for I).
    TTraceParams params = Model.GetInfo();
    int xVar = 0, yVar = 0;
    // The control rows of a file storing control/V/mA and the mode read from both.
    auto available = [&](int asked, int& found) {
        if (FindAvailableVarAnyKind(asked, vars, file, found)) return true;
        found = asked;
        return (asked == datafiles::kVarControl_V || asked == datafiles::kVarControl_mA) &&
               datafiles::IsVarAvailable(asked, vars, file);
    };
    if (!available(params.XVar, xVar) || !available(params.YVar, yVar)) return false;
    params.XVar = static_cast<uint16_t>(xVar);
    params.YVar = static_cast<uint16_t>(yVar);
    Model.SetInfo(params);
    Model.SetFile(vars, file);
    FilePoints = vars.NbPoints;
    if (RebuildModel(true)) return true;
    // The model could not rebuild: the plain values, so that the file still shows.
    std::vector<double> x, y;
    ReadTracePoints(vars, file, params.XVar, params.YVar, 0, x, y);
    SetPoints(std::move(x), std::move(y));
    return true;
}

bool TChartTrace::RefreshFromFile() {
    foundation::TFileVarRec vars;
    foundation::TDataFileRec file;
    if (!datafiles::OpenFileData(Model.FileRecord.FileName, vars, file)) {
        // A file that is gone is no file refused, and one a channel records may be caught between its
        // writes.
        Unreadable = platform::SomethingStandsAt(Model.FileRecord.FileName) &&
                     !IsFileRunning(Model.FileRecord.FileName);
        return false;
    }
    Unreadable = false;
    // Nothing new, unless the file was written again in place with as many points.
    if (vars.NbPoints == FilePoints && Model.Main.Count() == PointCount() && Model.FileAsSeen()) return true;
    const int before = Model.Main.Count();
    if (RebuildModel(false) && Model.Main.Count() >= before) {
        FilePoints = vars.NbPoints;
        return true;
    }
    // The model read the file as it is now (a rebuild of its own read it whole since it was written again,
    // or this one did with fewer points): what is drawn is what it holds. A point of the file is not a point
    // drawn (one without a frequency, a gap between cycles), so the file's count is no place to read on from.
    if (Model.Main.Count() == PointCount() && Model.FileAsSeen()) {
        FilePoints = vars.NbPoints;
        return true;
    }
    file.UserFileName = Model.FileRecord.UserFileName;
    std::vector<double> x, y;
    const TTraceParams params = Model.GetInfo();
    ReadTracePoints(vars, file, params.XVar, params.YVar, PointCount(), x, y);
    FilePoints = static_cast<int32_t>(PointCount() + x.size());
    AppendPoints(x, y);
    return true;
}

std::string TChartTrace::DataFileName() const {
    const foundation::TDataFileRec& f = Model.FileRecord;
    return f.UserFileName.empty() ? f.FileName : f.UserFileName;
}

std::string TChartTrace::GetFileName() const {
    const std::string name = DataFileName();
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string TChartTrace::GetCaption() const {
    return Model.GetCaption();
}

bool TChartTrace::DataRange(bool alongX, double& min, double& max) const {
    // The model's trace has counted its non-null points, the drawn ones, as it read them.
    const auto& xs = Xs();
    const auto& ys = Ys();
    if (PointsFromModel && static_cast<size_t>(Model.Main.Count()) == xs.size())
        return Model.Main.Extent(alongX, min, max);
    // Only the points appended since the last call are looked at; SetPoints starts again.
    TExtents& e = Extents;
    for (; e.Counted < xs.size(); ++e.Counted) {
        const double x = xs[e.Counted], y = ys[e.Counted];
        if (std::isnan(x) || std::isnan(y)) continue;
        if (!e.Any) e.MinX = e.MaxX = x, e.MinY = e.MaxY = y, e.Any = true;
        e.MinX = std::min(e.MinX, x);
        e.MaxX = std::max(e.MaxX, x);
        e.MinY = std::min(e.MinY, y);
        e.MaxY = std::max(e.MaxY, y);
    }
    if (!e.Any) return false;
    min = alongX ? e.MinX : e.MinY;
    max = alongX ? e.MaxX : e.MaxY;
    return true;
}

bool TChartTrace::VisibleDataRange(bool alongX, double otherMin, double otherMax, double& min,
                                   double& max) const {
    const auto& v = alongX ? Xs() : Ys();
    const auto& other = alongX ? Ys() : Xs();
    bool any = false;
    for (size_t i = 0; i < v.size(); ++i) {
        if (std::isnan(v[i]) || std::isnan(other[i])) continue;
        if (other[i] < otherMin || other[i] > otherMax) continue;
        if (!any) min = max = v[i], any = true;
        min = std::min(min, v[i]);
        max = std::max(max, v[i]);
    }
    return any;
}

} // namespace lu::graphs
