#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/model/VariableUnits.h"
#include "graphs/windows/ui/ChartMarkers.h"

#include <qcustomplot.h>

#include <cmath>
#include <limits>

#include "datafiles/ColumnScan.h"
#include "datafiles/DataModule.h"
#include "graphs/model/VariableEquivalents.h"
#include "graphs/windows/TracePoints.h"
#include "graphs/windows/ui/ChartReduction.h"
#include "graphs/windows/ui/ChartHelpers.h"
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

} // namespace

TChartTrace::TChartTrace(QCustomPlot* chart)
    : Chart(chart), ModelHost(std::make_unique<TTraceHost>()),
      Model(std::make_unique<TTrace>(ModelHost.get())) {
    InitGraphSetup(ModelHost->Setup);
    Line.DrawLines = 1;
    Line.LineSize = 1;
    MakePlottable(false);
    Reduction = std::make_unique<TChartReduction>(*this);
}

TChartTrace::~TChartTrace() {
    Reduction.reset();
    if (Chart && Plot) Chart->removePlottable(Plot);
}

QCPAxis* TChartTrace::ValueAxis() const {
    return OnY2() ? Chart->yAxis2 : Chart->yAxis;
}

void TChartTrace::MakePlottable(bool curve) {
    if (Plot) Chart->removePlottable(Plot);
    Curve = curve;
    // The X axis of the value axis's own plot area (a stacked Y2 axis has its own area).
    QCPAxis* key = ValueAxis()->axisRect()->axis(QCPAxis::atBottom);
    if (curve)
        Plot = new QCPCurve(key, ValueAxis());
    else
        Plot = Chart->addGraph(key, ValueAxis());
    Plot->setName(platform::FromWin1252(LegendName.empty() ? GetCaption() : LegendName));
    ApplyLineStyle();
}

void TChartTrace::RebindAxes() {
    if (Plot && Plot->valueAxis() == ValueAxis()) return;
    MakePlottable(Curve);
    PushDataToPlottable();
}

void TChartTrace::SetFile(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file) {
    Vars = vars;
    File = file;
    ApplyGivenSurfaceMass(File);
    File.Cache.clear();
    File.FirstCachedPoint = File.LastCachedPoint = -1;
    if (Plot && LegendName.empty()) Plot->setName(platform::FromWin1252(GetCaption()));
}

void TChartTrace::SetInfo(const TTraceParams& params) {
    const bool axisChanged = (params.Y2Axis != 0) != OnY2();
    Params = params;
    if (axisChanged) MakePlottable(Curve), PushDataToPlottable();
    Model->SetInfo(Params);
    if (Plot && LegendName.empty()) Plot->setName(platform::FromWin1252(GetCaption()));
}

void TChartTrace::RefreshTitles(const TCommonSelection& common, bool selected) {
    if (SetupSource) ModelHost->Setup = *SetupSource;
    Model->SetInfo(Params);
    Model->SetSelected(selected);
    Model->RefreshTitles(common);
    LegendName = Model->LegendTitle;
    if (Plot) Plot->setName(platform::FromWin1252(LegendName));
}

void TChartTrace::SetLineStyle(const TTraceLineStyle& style) {
    Line = style;
    ApplyLineStyle();
}

void TChartTrace::ApplyLineStyle() {
    if (!Plot) return;
    QPen pen(ColorFromStored(Line.LineColor));
    pen.setWidth(Line.FastDisplay ? 1 : std::max<int>(Line.LineSize, 1));
    SetPenStyleCodeOnPen(Line.FastDisplay ? 0 : Line.LineStyle, pen);
    if (!Line.DrawLines) pen.setStyle(Qt::NoPen);
    Plot->setPen(pen);
    QCPScatterStyle scatter;
    if (Line.DrawPoints && !Line.FastDisplay) {
        QColor c = ColorFromStored(Line.PointsColor);
        c.setAlphaF(1.0 - std::min<int>(Line.PointsTransparency, 100) / 100.0);
        scatter = MarkerScatterStyle(Line.PointsStyle, Line.HollowPoints != 0, c,
                                     std::max<int>(Line.PointsSize, 2) * 2);
    }
    if (auto* g = qobject_cast<QCPGraph*>(Plot)) {
        g->setLineStyle(Line.DrawLines ? QCPGraph::lsLine : QCPGraph::lsNone);
        g->setScatterStyle(scatter);
        g->setAdaptiveSampling(Line.UnderSampling != 0);
    } else if (auto* c = qobject_cast<QCPCurve*>(Plot)) {
        c->setLineStyle(Line.DrawLines ? QCPCurve::lsLine : QCPCurve::lsNone);
        c->setScatterStyle(scatter);
        c->setScatterSkip(Line.UnderSampling ? 1 : 0);
    }
}

bool TChartTrace::XNeverDecreases(size_t from) const {
    // The model counts its points as it reads them: its answer costs no pass over them.
    return Shared ? Model->Main.XNeverDecreases() : NonDecreasing(X, from);
}

const TValues& TChartTrace::Xs() const {
    return Shared ? Model->Main.X : X;
}

const TValues& TChartTrace::Ys() const {
    return Shared ? Model->Main.Y : Y;
}

bool TChartTrace::AnyNaNFrom(size_t from) const {
    return from < X.size() && (datafiles::ScanValues(X.data() + from, X.size() - from, false).NaN ||
                               datafiles::ScanValues(Y.data() + from, Y.size() - from, false).NaN);
}

void TChartTrace::Unshare() {
    if (!Shared) return;
    const auto n = static_cast<std::ptrdiff_t>(std::min(Taken, Model->Main.X.size()));
    X.assign(Model->Main.X.begin(), Model->Main.X.begin() + n);
    Y.assign(Model->Main.Y.begin(), Model->Main.Y.begin() + n);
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

void TChartTrace::PrepareModel() {
    if (SetupSource) {
        ModelHost->Setup = *SetupSource;
        ModelHost->XExtended = SetupSource->XAxis.AutoScroll != 0;
    }
    if (Chart) {
        ModelHost->Bottom = {Chart->xAxis->range().lower, Chart->xAxis->range().upper,
                             Chart->xAxis->scaleType() == QCPAxis::stLogarithmic};
        ModelHost->Left = {Chart->yAxis->range().lower, Chart->yAxis->range().upper,
                           Chart->yAxis->scaleType() == QCPAxis::stLogarithmic};
        ModelHost->Right = {Chart->yAxis2->range().lower, Chart->yAxis2->range().upper,
                            Chart->yAxis2->scaleType() == QCPAxis::stLogarithmic};
    }
    Model->SetInfo(Params);
    GivenAxes = {ModelHost->Bottom, ModelHost->Left, ModelHost->Right};
}

void TChartTrace::TakeLiveAxes() {
    // The rebuild widens the auto-scaled axes to the new points on the ranges it was given: the
    // chart takes the ends that moved, unless the user has set the axis since the chart last scaled
    // it (a user zoom holds).
    if (!Chart) return;
    const TAxisRange* ranges[] = {&ModelHost->Bottom, &ModelHost->Left, &ModelHost->Right};
    QCPAxis* axes[] = {Chart->xAxis, Chart->yAxis, Chart->yAxis2};
    for (size_t k = 0; k < 3; ++k) {
        const TAxisRange& now = *ranges[k];
        const TAxisRange& given = GivenAxes[k];
        if (now.Min == given.Min && now.Max == given.Max) continue;
        if (!std::isfinite(now.Min) || !std::isfinite(now.Max) || !HasAutomaticRange(axes[k])) continue;
        if (now.Min < now.Max)
            axes[k]->setRange(now.Min, now.Max);
        else // one value: the chart cannot show an empty range
            axes[k]->setRange(now.Min, now.Min + std::max(std::fabs(now.Min), 1.0) * 1e-12);
        MarkAutomaticRange(axes[k]);
    }
    if (LiveAxisScroll && SetupSource && ModelHost->XExtended != (SetupSource->XAxis.AutoScroll != 0))
        LiveAxisScroll(ModelHost->XExtended);
}

void TChartTrace::TakeModelPoints(bool onlyNew) {
    const TTraceSeries& m = Model->Main;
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
}

bool TChartTrace::Rebuild() {
    foundation::TFileVarRec vars;
    foundation::TDataFileRec file;
    const std::string name = File.FileName;
    if (!datafiles::OpenFileData(name, vars, file)) return false;
    file.UserFileName = File.UserFileName;
    file.ExpCode = file.ExpCode ? file.ExpCode : File.ExpCode;
    ApplyGivenSurfaceMass(file);
    // An equivalent variable the file records stands for the one asked (<I> for I).
    int xVar = 0, yVar = 0;
    if (!FindAvailableVarAnyKind(Params.XVar, vars, file, xVar) ||
        !FindAvailableVarAnyKind(Params.YVar, vars, file, yVar))
        return false;
    Params.XVar = static_cast<uint16_t>(xVar);
    Params.YVar = static_cast<uint16_t>(yVar);
    Vars = vars;
    file.Cache.clear();
    file.FirstCachedPoint = file.LastCachedPoint = -1;
    File = file;
    Model->SetFile(Vars, File);
    PrepareModel();
    if (Model->Rebuild(true)) {
        TakeModelPoints(false);
        TakeLiveAxes();
        return true;
    }
    // The model could not rebuild: the plain values, so that the file still shows.
    std::vector<double> x, y;
    ReadTracePoints(vars, file, Params.XVar, Params.YVar, 0, x, y);
    SetPoints(std::move(x), std::move(y));
    return true;
}

bool TChartTrace::RefreshFromFile() {
    foundation::TFileVarRec vars;
    foundation::TDataFileRec file;
    if (!datafiles::OpenFileData(File.FileName, vars, file)) return false;
    if (vars.NbPoints == Vars.NbPoints && Model->Main.Count() == PointCount()) return true; // nothing new
    PrepareModel();
    const int before = Model->Main.Count();
    if (Model->Rebuild(false) && Model->Main.Count() >= before) {
        Vars.NbPoints = vars.NbPoints;
        TakeModelPoints(true);
        TakeLiveAxes();
        return true;
    }
    file.UserFileName = File.UserFileName;
    std::vector<double> x, y;
    ReadTracePoints(vars, file, Params.XVar, Params.YVar, PointCount(), x, y);
    Vars.NbPoints = static_cast<int32_t>(PointCount() + x.size());
    AppendPoints(x, y);
    return true;
}

std::string TChartTrace::DataFileName() const {
    return File.UserFileName.empty() ? File.FileName : File.UserFileName;
}

std::string TChartTrace::GetFileName() const {
    const std::string name = DataFileName();
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string TChartTrace::GetCaption() const {
    return Params.Title.Empty() ? GetFileName() : Params.Title.Str();
}

bool TChartTrace::DataRange(bool alongX, double& min, double& max) const {
    // The model's trace has counted its non-null points, the drawn ones, as it read them.
    const auto& xs = Xs();
    const auto& ys = Ys();
    if (PointsFromModel && static_cast<size_t>(Model->Main.Count()) == xs.size())
        return Model->Main.Extent(alongX, min, max);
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
