// The 3D view of a graph: one file's trace drawn in 3D on the 3D chart (an orthographic projection of
// our own, painted over the chart), the three views (2D, 3D alone, 2D/3D), the entry through "3D...",
// rotation and zoom, and the cutting plan's plane stepped slice by slice with its slice on the 2D chart.
#include <qcustomplot.h>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <limits>

#include "datafiles/VarIds.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "graphs/model/CuttingPlan.h"
#include "datafiles/VarAvailability.h"
#include "graphs/windows/ui/ChartComments.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

inline constexpr int32_t kMax3DPoints = 15000;
const QColor kPlaneGreen(0, 176, 0);
inline constexpr int kPlaneAlpha = 102; // 60 % transparent
inline constexpr int kView3DTicks = 5;
inline constexpr double kTickLabelHeight = 14;
inline constexpr TViewMargins3D kView3DMargins{95, 10, 110, 45}; // left, top, right, bottom (pixels)

QString TickText(double v) {
    return platform::FromWin1252(foundation::FormatSignificant(v, 3, false));
}

TAxisRange RangeOfAxis(const QCPAxis* axis) {
    return {axis->range().lower, axis->range().upper, axis->scaleType() == QCPAxis::stLogarithmic,
            axis->rangeReversed()};
}

// Polylines of points of the unit cube, cut at the cube's faces and projected: each run of points
// inside the cube becomes one polyline.
class TClippedPolylines {
public:
    TClippedPolylines(std::function<QPointF(const TPoint3D&)> project) : Project(std::move(project)) {}
    void Add(const TPoint3D& p) {
        if (!HasLast) {
            Last = p;
            HasLast = true;
            if (InViewCube3D(p)) Run << Project(p);
            return;
        }
        TPoint3D a = Last, b = p;
        const bool lastInside = InViewCube3D(Last);
        Last = p;
        if (!ClipToViewCube3D(a, b)) {
            Flush();
            return;
        }
        if (!lastInside || Run.isEmpty()) {
            Flush();
            Run << Project(a);
        }
        Run << Project(b);
        if (!InViewCube3D(p)) Flush();
    }
    void Flush() {
        if (Run.size() > 1) Lines.push_back(Run);
        Run.clear();
    }
    std::vector<QPolygonF> Lines;

private:
    std::function<QPointF(const TPoint3D&)> Project;
    QPolygonF Run;
    TPoint3D Last;
    bool HasLast = false;
};

} // namespace

// The 3D view, painted over the 3D chart on its top layer.
class T3DView : public QCPLayerable {
public:
    T3DView(QCustomPlot* chart, TTeeGraph* graph) : QCPLayerable(chart), Graph(graph) {
        if (chart->layer("overlay")) setLayer("overlay");
    }
    QRect clipRect() const override { return mParentPlot->viewport(); }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(true); }
    void draw(QCPPainter* painter) override { Graph->Draw3DView(painter); }

private:
    TTeeGraph* Graph;
};

TTrace* TTeeGraph::Trace3DModel() const {
    return Traces3D && Traces3D->Count() > 0 ? &Traces3D->At(0)->ModelTrace() : nullptr;
}

void TTeeGraph::Create3DView() {
    View3DLayer = new T3DView(Chart3D, this);
    CuttingPlanPtr = std::make_unique<TCuttingPlan>();
    // The depth sizes of the slices follow the depth axis, whichever way its range is set.
    connect(Chart3D->yAxis2, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        if (!Traces3D || Traces3D->Count() == 0) return;
        Traces3D->Right = RangeOfAxis(Chart3D->yAxis2);
        Traces3D->At(0)->ModelTrace().SetDepthSizes();
    });
    CuttingPlanPtr->TracesChanged = [this] {
        if (Traces2D && Traces2D->Count() > 0) Traces2D->At(0)->ShowModelPoints();
        ReplotChart(Chart2D);
        ReplotChart(Chart3D);
    };
    // The cutting-plan buttons on the 3D chart.
    Panel1 = new QWidget(Chart3D);
    Panel1->setObjectName("Panel1");
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(2, 2, 2, 2);
    auto button = [this, row](const char* name, const char* text, const char* tip) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        row->addWidget(b);
        return b;
    };
    sbtnCuttingPlan = button("sbtnCuttingPlan", "Cut", "Cutting plan");
    sbtnCuttingPlan->setCheckable(true);
    sbPrevious = button("sbPrevious", "<", "Previous slice");
    sbNext = button("sbNext", ">", "Next slice");
    sbPrevious->setEnabled(false);
    sbNext->setEnabled(false);
    connect(sbtnCuttingPlan, &QToolButton::clicked, this, [this] { sbtnCuttingPlanClick(); });
    connect(sbPrevious, &QToolButton::clicked, this, [this] { sbPreviousClick(); });
    connect(sbNext, &QToolButton::clicked, this, [this] { sbNextClick(); });
    Panel1->move(4, 4);
    Panel1->adjustSize();
}

void TTeeGraph::KeepDrawnLine3D(const QPolygonF& line) {
    // A point every few pixels along the line: a long stroke between two far points is drawn data too.
    constexpr double kStep = 3;
    for (qsizetype i = 0; i < line.size(); ++i) {
        Points3D.push_back(line[i]);
        if (i + 1 == line.size()) break;
        const QPointF d = line[i + 1] - line[i];
        const double length = std::hypot(d.x(), d.y());
        for (double t = kStep; t < length; t += kStep)
            Points3D.push_back(line[i] + d * (t / length));
    }
}

std::vector<QPoint> TTeeGraph::View3DPointsOnScreen(size_t most) const {
    std::vector<QPoint> points;
    if (!Chart3D || !Chart3D->isVisible() || most == 0) return points;
    const double stride =
        Points3D.size() > most ? static_cast<double>(Points3D.size()) / static_cast<double>(most) : 1.0;
    for (double k = 0; k < static_cast<double>(Points3D.size()); k += stride)
        points.push_back(Chart3D->mapToGlobal(Points3D[static_cast<size_t>(k)].toPoint()));
    return points;
}

TViewBox3D TTeeGraph::ViewBox() const {
    // The ranges of the 3D chart's axes: those the graph properties typed, or those the automatic
    // scaling gave from the data.
    return ViewBox3D(RangeOfAxis(Chart3D->xAxis), RangeOfAxis(Chart3D->yAxis), RangeOfAxis(Chart3D->yAxis2),
                     Controler3DPtr->GetEqualScale());
}

void TTeeGraph::Draw3DView(QCPPainter* painter) {
    const QRect area = Chart3D->viewport();
    painter->fillRect(area, QBrush(Qt::white));
    const int w = area.width(), h = area.height();
    TTrace* trace = Trace3DModel();
    const bool any = trace && trace->Is3D() && !trace->Slices.empty();
    const TViewBox3D box = ViewBox();
    // Room for the Y labels and title on the left, the X ones below, the depth ones on the right.
    const TViewPlacement3D place = PlaceView3D(View3D, w, h, kView3DMargins);
    auto unit = [&](double ux, double uy, double uz) {
        double px = 0, py = 0;
        Project3D({ux, uy, uz}, View3D, w, h, px, py);
        return QPointF(area.left() + px * place.Scale + place.DX, area.top() + py * place.Scale + place.DY);
    };
    auto project = [&](const TPoint3D& p) { return unit(p.X, p.Y, p.Z); };
    // The axes: X along the bottom front edge, Y up the left front edge, the depth along the bottom
    // right edge (away from the corner where X and Y label their minima), each with its ticks and
    // (multi-line) title.
    const QFont tickFont = Chart3D->xAxis->tickLabelFont();
    const QFontMetricsF tickMetrics(tickFont);
    QFont titleFont = Chart3D->xAxis->labelFont();
    painter->setPen(QPen(Qt::black, 1));
    struct TAxis3D {
        QPointF From, To;
        const TAxisRange* Range;
        QString Title;
        QPointF Out; // direction of labels
        bool Beside; // labels and title start beside the axis instead of centred on Out
    };
    // The cutting plane's label stands beside the depth axis at the cut, in bold; the depth ticks
    // give way to it.
    const double cutZ = CuttingPlanPtr && CuttingPlanPtr->IsActive()
                            ? ViewUnit3D(box.Z, CuttingPlanPtr->CutValue)
                            : std::numeric_limits<double>::quiet_NaN();
    const bool cutLabel = any && CuttingPlanPtr && CuttingPlanPtr->LabelShown && std::fabs(cutZ) <= 0.5;
    QFont cutFont = CutLabelFont.family().isEmpty() ? tickFont : CutLabelFont;
    cutFont.setBold(true);
    const QString cutText = !cutLabel                ? QString()
                            : CutLabelText.isEmpty() ? TickText(CuttingPlanPtr->CutValue)
                                                     : CutLabelText;
    const QRectF cutRect = cutLabel
                               ? QRectF(unit(0.5, -0.5, cutZ) + QPointF(8, -8),
                                        QSizeF(QFontMetricsF(cutFont).horizontalAdvance(cutText) + 2, 16))
                               : QRectF();
    const QPointF o = unit(-0.5, -0.5, -0.5);
    const TAxis3D axes[] = {
        {o, unit(0.5, -0.5, -0.5), &box.X, Chart3D->xAxis->label(), QPointF(0, 14), false},
        {o, unit(-0.5, 0.5, -0.5), &box.Y, Chart3D->yAxis->label(), QPointF(-30, 0), false},
        {unit(0.5, -0.5, -0.5), unit(0.5, -0.5, 0.5), &box.Z, Chart3D->yAxis2->label(), QPointF(8, 0), true},
    };
    painter->setFont(tickFont);
    // Every text of the axes where it is drawn: a tick label that would run into one already drawn (the
    // labels of two axes meeting at a corner, a title, the cut's label) is left out.
    Labels3D.clear();
    Points3D.clear();
    if (cutLabel) Labels3D.push_back(cutRect);
    const auto freeFor = [&](const QRectF& r) {
        return std::none_of(Labels3D.begin(), Labels3D.end(),
                            [&](const QRectF& drawn) { return drawn.adjusted(-2, -1, 2, 1).intersects(r); });
    };
    // The box a text takes when drawn in `r` with `flags`.
    const auto inked = [&](const QRectF& r, int flags, const QString& text, const QFontMetricsF& metrics) {
        return metrics.boundingRect(r, flags, text);
    };
    const QFontMetricsF titleMetrics(titleFont);
    // The titles first: they are never left out.
    std::vector<std::tuple<QRectF, int, QString>> titles;
    for (const TAxis3D& a : axes) {
        const QStringList lines = a.Title.split(QRegularExpression("[\r\n]+"));
        double widest = 0;
        for (const std::string& t : TickTexts3D(*a.Range, kView3DTicks))
            widest = std::max<double>(widest, tickMetrics.horizontalAdvance(platform::FromWin1252(t)) + 4);
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().isEmpty()) continue;
            if (a.Beside) { // after the widest of its labels
                const QPointF at =
                    (a.From + a.To) / 2 + a.Out + QPointF(std::max(widest, cutRect.width()) + 6, 0);
                titles.emplace_back(QRectF(at - QPointF(0, 8 - 14 * i), QSizeF(160, 16)),
                                    Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
            } else {
                const QPointF mid = (a.From + a.To) / 2 + a.Out * 2.4;
                titles.emplace_back(QRectF(mid - QPointF(80, 8 - 14 * i), QSizeF(160, 16)), Qt::AlignCenter,
                                    lines[i]);
            }
            Labels3D.push_back(
                inked(std::get<0>(titles.back()), std::get<1>(titles.back()), lines[i], titleMetrics));
        }
    }
    for (const TAxis3D& a : axes) {
        painter->drawLine(a.From, a.To);
        // Labels that do not overlap: an axis seen end on labels both its ends and the ticks between them
        // that stay apart; one too short for two labels labels its start only.
        const std::vector<std::string> texts = TickTexts3D(*a.Range, kView3DTicks);
        QString labels[kView3DTicks + 1];
        double widest = 0;
        for (int k = 0; k <= kView3DTicks; ++k) {
            labels[k] = platform::FromWin1252(texts[static_cast<size_t>(k)]);
            widest = std::max<double>(widest, tickMetrics.horizontalAdvance(labels[k]) + 4);
        }
        const QPointF step = (a.To - a.From) / kView3DTicks;
        auto apart = [&](int ticks) {
            return std::fabs(step.y()) * ticks >= kTickLabelHeight || std::fabs(step.x()) * ticks >= widest;
        };
        int every = 1;
        while (every <= kView3DTicks && !apart(every))
            ++every;
        for (int k = 0; k <= kView3DTicks; ++k) {
            const QPointF p = a.From + step * k;
            painter->drawLine(p, p + a.Out * 0.2);
            const bool shown = k == 0 || (every <= kView3DTicks &&
                                          (k == kView3DTicks || (k % every == 0 && apart(kView3DTicks - k))));
            if (!shown) continue;
            const QRectF r = a.Beside ? QRectF(p + a.Out - QPointF(0, 7),
                                               QSizeF(tickMetrics.horizontalAdvance(labels[k]) + 2, 14))
                                      : QRectF(p + a.Out - QPointF(30, 7), QSizeF(60, 14));
            const int flags = a.Beside ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
            const QRectF ink = inked(r, flags, labels[k], tickMetrics);
            if (!freeFor(ink)) continue;
            painter->drawText(r, flags, labels[k]);
            Labels3D.push_back(ink);
        }
    }
    painter->setFont(titleFont);
    for (const auto& [r, flags, text] : titles)
        painter->drawText(r, flags, text);
    painter->setFont(tickFont);
    // The back frame of the box, light.
    painter->setPen(QPen(QColor(192, 192, 192), 1));
    painter->drawLine(unit(-0.5, -0.5, 0.5), unit(0.5, -0.5, 0.5));
    painter->drawLine(unit(-0.5, -0.5, 0.5), unit(-0.5, 0.5, 0.5));
    painter->drawLine(o, unit(-0.5, -0.5, 0.5));
    if (!any) return;
    // The slices in the trace's style, cut at the box as a 2D chart cuts at its axes. A slice's depth
    // size gives its line a second edge behind the first, joined to it at each point, and its markers
    // a stem of that length.
    const TTraceLineStyle style = Traces3D->At(0)->GetLineStyle();
    const QColor line = ColorFromStored(style.LineColor);
    QPen pen(line, std::max<int>(1, style.LineSize));
    pen.setStyle(QtPenStyleOfCode(style.LineStyle));
    const QPen stemPen(line, 1);
    const QColor pointsColor = ColorFromStored(style.PointsColor);
    const QBrush pointsBrush = style.HollowPoints ? QBrush() : QBrush(pointsColor);
    const double radius = std::max<int>(1, style.PointsSize);
    std::vector<TPoint3D> front, back;
    for (const TTraceSlice& s : trace->Slices) {
        front.clear();
        back.clear();
        // A thickness under a pixel would not show: the slice is drawn flat.
        bool thick = false;
        if (s.DepthSize > 0 && s.Count() > 0) {
            const double z0 = ViewUnit3D(box.Z, s.Z[0]), z1 = ViewUnit3D(box.Z, s.Z[0] + s.DepthSize);
            const QPointF d = unit(0, 0, z1) - unit(0, 0, z0);
            thick = std::isfinite(z1 - z0) && std::hypot(d.x(), d.y()) >= 1;
        }
        for (int i = 0; i < s.Count(); ++i) {
            const auto k = static_cast<size_t>(i);
            front.push_back(ViewPoint3D(box, s.X[k], s.Y[k], s.Z[k]));
            if (thick) back.push_back(ViewPoint3D(box, s.X[k], s.Y[k], s.Z[k] + s.DepthSize));
        }
        if (style.DrawLines || front.size() < 2) {
            painter->setPen(pen);
            for (const std::vector<TPoint3D>* edge : {&front, &back}) {
                TClippedPolylines runs(project);
                for (const TPoint3D& p : *edge)
                    runs.Add(p);
                runs.Flush();
                for (const QPolygonF& run : runs.Lines) {
                    painter->drawPolyline(run);
                    KeepDrawnLine3D(run);
                }
            }
        }
        if (thick) { // the edges joined, and the markers' stems
            QVector<QLineF> stems;
            stems.reserve(static_cast<qsizetype>(front.size()));
            for (size_t i = 0; i < front.size(); ++i) {
                TPoint3D a = front[i], b = back[i];
                if (ClipToViewCube3D(a, b)) stems.append(QLineF(project(a), project(b)));
            }
            painter->setPen(stemPen);
            painter->drawLines(stems);
        }
        if (style.DrawPoints || front.size() == 1) {
            painter->setPen(pointsColor);
            painter->setBrush(pointsBrush);
            for (const TPoint3D& p : front)
                if (InViewCube3D(p)) {
                    painter->drawEllipse(project(p), radius, radius);
                    Points3D.push_back(project(p));
                }
            painter->setBrush(QBrush());
        }
    }
    // The cutting plane, its cut series and its label on the depth axis.
    if (CuttingPlanPtr && CuttingPlanPtr->IsActive()) {
        const double z = ViewUnit3D(box.Z, CuttingPlanPtr->CutValue);
        if (std::fabs(z) <= 0.5) {
            QPolygonF plane;
            plane << unit(-0.5, -0.5, z) << unit(0.5, -0.5, z) << unit(0.5, 0.5, z) << unit(-0.5, 0.5, z);
            QColor fill = kPlaneGreen;
            fill.setAlpha(kPlaneAlpha);
            painter->setPen(QPen(kPlaneGreen, 1));
            painter->setBrush(fill);
            painter->drawPolygon(plane);
            painter->setBrush(QBrush());
        }
        const TTraceSlice& cut = trace->CutSeries;
        TClippedPolylines red(project);
        for (int i = 0; i < cut.Count(); ++i) {
            const auto k = static_cast<size_t>(i);
            red.Add(ViewPoint3D(box, cut.X[k], cut.Y[k], cut.Z[k]));
        }
        red.Flush();
        painter->setPen(QPen(Qt::red, 2));
        for (const QPolygonF& run : red.Lines)
            painter->drawPolyline(run);
        if (cutLabel) {
            painter->setFont(cutFont);
            painter->setPen(CutLabelColor.isValid() ? CutLabelColor : kPlaneGreen);
            painter->drawText(cutRect, Qt::AlignLeft | Qt::AlignVCenter, cutText);
        }
    }
}

// ---- entering 3D ---------------------------------------------------------------------------------------

void TTeeGraph::mnu3DClick() {
    if (FitRunning) {
        foundation::ReportMessageDefault("Operation canceled while a fit is running !", true);
        return;
    }
    if (!Traces2D || Traces2D->Count() == 0) return;
    if (Traces2D->At(0)->FilePointCount() > kMax3DPoints) {
        foundation::ReportMessageDefault("3D not allowed for files larger than 15 000 points !", true);
        return;
    }
    for (int i = 0; i < Traces2D->Count(); ++i)
        if (Host && Host->IsFileRunning(Traces2D->At(i)->DataFileName())) {
            foundation::ReportMessageDefault("3D not allowed while the file is running !", true);
            return;
        }
    RefreshEnabled = false;
    if (Host) Host->SaveGraphStyles();
    Show3D = true;
    const bool ok = Host && Host->ShowFileSelection(this);
    if (ok)
        SetViewMode(true, 1);
    else
        Show3D = false;
    RefreshEnabled = true;
}

void TTeeGraph::Show3DFile(const TFileSelection& entries) {
    const TFileSelectionEntry* first = nullptr;
    uint16_t z = 0;
    for (const TFileSelectionEntry& e : entries) {
        if (!e.Selected || e.XVar == 0 || e.YVar == 0 || e.File.FileName.empty()) continue;
        if (!first) first = &e;
        if (e.Y2Axis && z == 0) z = static_cast<uint16_t>(e.YVar); // the depth: the first entry on Y2
    }
    if (!first || !Traces3D || Traces3D->Count() == 0) return;
    TChartTrace* t = Traces3D->At(0);
    if (CuttingPlanPtr && CuttingPlanPtr->IsActive()) ShowCuttingPlan(false);
    // The 3D chart takes the 2D chart's graph record (titles, fonts, axes), keeping its own data.
    const TGraphSetup record = Controler2D->Current();
    Controler3DPtr->ApplySetup(record, true);
    TTraceLineStyle line = record.Traces[0].Line;
    line.DrawLines = 1;
    line.DrawPoints = 0;
    t->SetFile(first->Vars, first->File);
    // The 3D view shows every point of the file: all of them are visible to the copies.
    Traces3D->VisibleRanges = [](TTrace&, TAxisRange& x, TAxisRange& y) {
        x = y = {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), false};
        return true;
    };
    if (z == 0) // no depth chosen: the frequency of a spectrum, else the time
        z = t->ModelTrace().StandardColumns[scFreq] > 0 ? static_cast<uint16_t>(datafiles::kVarFreq_Hz)
                                                        : static_cast<uint16_t>(datafiles::kVarTime_s);
    TTraceParams p;
    p.XVar = static_cast<uint16_t>(first->XVar);
    p.YVar = static_cast<uint16_t>(first->YVar);
    p.Y2Axis = first->Y2Axis;
    p.frequency = first->frequency;
    t->SetInfo(p);
    t->ModelTrace().SetInfoForSlice(p, z);
    t->SetLineStyle(line);
    Traces3D->SelectTrace(t);
    EqualScale3D = datafiles::AreCompatibleVars(p.XVar, datafiles::kVarReZ_Ohm) &&
                   datafiles::AreCompatibleVars(p.YVar, datafiles::kVarMinusImZ_Ohm);
    if (EqualScale3D) Controler3DPtr->SetEqualScale(true);
    t->Rebuild();
    if (t->Plottable()) t->Plottable()->setVisible(false); // the 3D view draws it
    Controler3DPtr->AutoScale(TGraphSetupControler::kAutoScaleAll);
    // The axis titles of the 3D chart.
    Chart3D->xAxis->setLabel(platform::FromWin1252(t->AxisTitle(1)));
    Chart3D->yAxis->setLabel(platform::FromWin1252(t->AxisTitle(2)));
    Chart3D->yAxis2->setLabel(platform::FromWin1252(t->AxisTitle(3)));
    if (CuttingPlanPtr)
        CuttingPlanPtr->SetTraces(
            Traces2D && Traces2D->Count() > 0 ? &Traces2D->At(0)->ModelTrace() : nullptr, &t->ModelTrace());
    ReplotChart(Chart3D);
}

void TTeeGraph::Leave3DWithoutItsFile() {
    if (!Show3D) return;
    const TTrace* shown = Trace3DModel();
    for (int i = 0; shown && Traces2D && i < Traces2D->Count(); ++i)
        if (foundation::SameText(Traces2D->At(i)->ModelTrace().DataFileName(), shown->DataFileName())) return;
    ShowCuttingPlan(false);
    SetViewMode(false, 0);
}

// ---- views ------------------------------------------------------------------------------------------------

void TTeeGraph::SetViewMode(bool show3D, int split) {
    Show3D = show3D;
    Split3D = split;
    Chart2D->setVisible(!(show3D && split == 0));
    Chart3D->setVisible(show3D);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) { // 2D/3D: the 3D chart above
        box->setSpacing(0);
        box->removeWidget(Chart3D);
        box->insertWidget(0, Chart3D);
    }
    auto check = [this](const char* name, bool on) {
        if (QAction* a = Popup3D->findChild<QAction*>(QString::fromLatin1(name))) a->setChecked(on);
    };
    check("mnu2D", !show3D);
    check("mnu3Donly", show3D && split == 0);
    check("mnu3D2D", show3D && split == 1);
    Layout3D();
    UpdateEqualScale(true);
    if (Host) Host->UpdateCycleLoopControls();
    ReplotChart(Chart2D);
    ReplotChart(Chart3D);
}

void TTeeGraph::Layout3D() {
    if (!Show3D) return;
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        box->setStretchFactor(Chart3D, 1);
        box->setStretchFactor(Chart2D, Split3D ? 1 : 0);
    }
    if (Split3D) {
        const int half = height() / 2;
        Chart3D->setFixedHeight(half);
        Chart2D->setMinimumHeight(0);
    } else {
        Chart3D->setMinimumHeight(0);
        Chart3D->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    const int w = Chart3D->width() > 0 ? Chart3D->width() : width();
    const int h = Split3D ? height() / 2 : height();
    View3D.Zoom = View3D.LayoutZoom = Zoom3DFor(Split3D != 0, w, h);
}

void TTeeGraph::ShowCuttingPlan(bool on) {
    if (!CuttingPlanPtr) return;
    if (on)
        CuttingPlanPtr->Show();
    else
        CuttingPlanPtr->Hide();
    const bool shown = CuttingPlanPtr->IsActive();
    CutLabelText.clear();
    sbPrevious->setEnabled(shown);
    sbNext->setEnabled(shown);
    sbtnCuttingPlan->setChecked(shown);
    ReplotChart(Chart3D);
}

void TTeeGraph::sbtnCuttingPlanClick() {
    ShowCuttingPlan(!(CuttingPlanPtr && CuttingPlanPtr->IsActive()));
    if (CuttingPlanPtr && CuttingPlanPtr->IsActive()) SetViewMode(true, 1);
}

void TTeeGraph::sbPreviousClick() {
    ClearCursorsAndTools();
    if (CuttingPlanPtr) CuttingPlanPtr->Previous();
    CutLabelText.clear(); // the label shows the new cut's value
    ReplotChart(Chart3D);
}

void TTeeGraph::sbNextClick() {
    ClearCursorsAndTools();
    if (CuttingPlanPtr) CuttingPlanPtr->Next();
    CutLabelText.clear();
    ReplotChart(Chart3D);
}

void TTeeGraph::Connect3DItems() {
    auto on = [this](const char* name, auto act) {
        if (QAction* a = Popup3D->findChild<QAction*>(QString::fromLatin1(name))) {
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, act);
        }
    };
    on("mnu2D", [this] {
        ShowCuttingPlan(false);
        SetViewMode(false, 0);
    });
    on("mnu3Donly", [this] {
        ShowCuttingPlan(false);
        SetViewMode(true, 0);
    });
    on("mnu3D2D", [this] {
        ShowCuttingPlan(false);
        SetViewMode(true, 1);
    });
    if (QAction* a = Popup2D->findChild<QAction*>("mnu3D"))
        connect(a, &QAction::triggered, this, [this] { mnu3DClick(); });
    if (QAction* a = Popup3D->findChild<QAction*>("mnuEditAxisItem"))
        connect(a, &QAction::triggered, this, [this] { mnuEditAxisItemClick(); });
    if (QAction* a = Popup3D->findChild<QAction*>("mnuPrint3D"))
        connect(a, &QAction::triggered, this, [this] { FunctionExecute(kChartPrint); });
}

void TTeeGraph::mnuEditAxisItemClick() {
    if (!CuttingPlanPtr || !CuttingPlanPtr->IsActive()) return;
    QString text = CutLabelText.isEmpty() ? TickText(CuttingPlanPtr->CutValue) : CutLabelText;
    QFont font = CutLabelFont.family().isEmpty() ? Chart3D->xAxis->tickLabelFont() : CutLabelFont;
    QColor colour = CutLabelColor.isValid() ? CutLabelColor : kPlaneGreen;
    if (!EditChartLabel(text, font, colour, this)) return;
    CutLabelText = text;
    CutLabelFont = font;
    CutLabelColor = colour;
    ReplotChart(Chart3D);
}

// Mouse on the 3D chart: rotation in scroll mode, the zoom in the zoom modes.
void TTeeGraph::Chart3DMouse(QEvent* event) {
    auto* e = static_cast<QMouseEvent*>(event);
    const uint8_t mode = CurrentMouseMode();
    if (event->type() == QEvent::MouseButtonPress) {
        if (Host) Host->SetActiveGraph(this);
        Rotate3DFrom = e->position().toPoint();
        Rotating3D = mode == kMouseScroll && e->button() == Qt::LeftButton;
        if (e->button() == Qt::LeftButton && (mode == kMouseZoomIn || mode == kMouseZoomOut)) {
            View3D.Zoom = std::clamp(View3D.Zoom + (mode == kMouseZoomIn ? 10 : -10), 10, 400);
            ReplotChart(Chart3D);
        }
    } else if (event->type() == QEvent::MouseMove && Rotating3D) {
        const QPoint p = e->position().toPoint();
        const QPoint d = p - Rotate3DFrom;
        Rotate3DFrom = p;
        View3D.Rotation = std::fmod(View3D.Rotation + d.x() + 360, 360);
        View3D.Elevation = std::fmod(View3D.Elevation - d.y() + 360, 360);
        ReplotChart(Chart3D);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        Rotating3D = false;
    }
}

} // namespace lu::graphs
