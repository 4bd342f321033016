// The drawing layer of the 2D chart: the marked points of the traces, the four analysis cursors that
// delimit point ranges, the snapping cursor with its hint, fit lines, shaded bands, the circle-fit
// drawing and the two origin lines.
//
// Cursors, fit lines and bands are plottables and items of the chart; the nearest point of a trace is
// searched on the trace's own points (every point, whatever the chart was given to draw).
#include <QTimer>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

#include "foundation/LuMessages.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ChartToolRules.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphZoom.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

const QColor kCursorGreen(0, 255, 0), kCursorYellow(255, 255, 0);
constexpr int kCursorSize = 11;

// Traces are placed against the bottom axis of the axis rect that holds their value axis, so
// traces in one rect share their X axis.
QCPAxis* KeyAxisOf(TChartTrace* t) {
    return t->ValueAxis()->axisRect()->axis(QCPAxis::atBottom);
}

// Takes the range ends with their pixels as they are now. The map is stale after a zoom, scroll or
// resize, so it is made afresh for each search.
TPixelMap MapOf(const QCPAxis* axis) {
    TPixelMap m;
    m.Lower = axis->range().lower;
    m.Upper = axis->range().upper;
    m.PixelLower = axis->coordToPixel(m.Lower);
    m.PixelUpper = axis->coordToPixel(m.Upper);
    m.Log = axis->scaleType() == QCPAxis::stLogarithmic;
    return m;
}

// The trace's point nearest to the pixel (trace index), -1 without a visible point.
int NearestPoint(TChartTrace* t, double px, double py) {
    return NearestPointIndex(t->ModelTrace().Main, MapOf(KeyAxisOf(t)), MapOf(t->ValueAxis()), px, py);
}

// An item drawn by the form at each paint (the circle-fit drawing), in pixels of the moment.
class TPaintedItem : public QCPAbstractItem {
public:
    // The callback is kept for the item's whole life, so whatever it captures must live at least
    // as long as the item.
    TPaintedItem(QCustomPlot* plot, std::function<void(QCPPainter*)> paint)
        : QCPAbstractItem(plot), Paint(std::move(paint)) {}
    // A negative distance tells the library that the click missed, so the drawing does not take
    // clicks from what lies under it.
    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

protected:
    void draw(QCPPainter* painter) override {
        if (Paint) Paint(painter);
    }

private:
    std::function<void(QCPPainter*)> Paint;
};

} // namespace

// Builds the cursor plot and its labels on first use and hands back the same plot afterwards. The
// chart owns them; the members are plain pointers to them. One curve holds all cursors as its data
// points, so a cursor's number is its place in that data.
QCPAbstractPlottable* TTeeGraph::EnsureCursorsPlot() {
    if (CursorsPlot) return CursorsPlot;
    auto* curve = new QCPCurve(Chart2D->xAxis, Chart2D->yAxis);
    curve->setName("Cursors");
    curve->setLineStyle(QCPCurve::lsNone);
    curve->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black), QBrush(kCursorGreen), kCursorSize));
    // Stays hidden until SetCursors has given it points and axes.
    curve->setVisible(false);
    curve->removeFromLegend();
    curve->setSelectable(QCP::stNone);
    // Above the traces and their marked points.
    if (!Chart2D->layer("tools")) Chart2D->addLayer("tools", Chart2D->layer("main"), QCustomPlot::limAbove);
    // The layer has to exist before it is chosen by name, hence the check and creation just
    // before.
    curve->setLayer("tools");
    for (size_t k = 0; k < CursorLabels.size(); ++k) {
        auto* label = new QCPItemText(Chart2D);
        label->setText(QString("#%1").arg(k));
        label->setLayer("tools");
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
        label->setVisible(false);
        label->setSelectable(false);
        CursorLabels[k] = label;
    }
    CursorsPlot = curve;
    return curve;
}

// Walks the labels and the cursor points side by side. With two cursors shown, labels #0 and #1
// take their positions and #2 and #3 are hidden; with CursorsShownFlag off all four are hidden.
// Call it after each change of the flag or of the points.
void TTeeGraph::PlaceCursorLabels() {
    auto* curve = static_cast<QCPCurve*>(CursorsPlot);
    if (!curve) return;
    int k = 0;
    for (auto it = curve->data()->constBegin(); k < 4; ++k) {
        QCPItemText* label = CursorLabels[static_cast<size_t>(k)];
        const bool shown = CursorsShownFlag && it != curve->data()->constEnd();
        label->setVisible(shown);
        if (!shown) continue;
        // Set at each placing, since the cursors may have moved to a trace with another value
        // axis.
        label->position->setAxes(curve->keyAxis(), curve->valueAxis());
        label->position->setCoords(it->key, it->value);
        ++it;
    }
}

// Makes the two graphs between which a band is shaded: BandTop carries the brush and is filled
// towards BandBase. They are made together, so a set BandBase means that BandTop is set too, which
// ClearCursorsAndTools relies on.
void TTeeGraph::EnsureBand() {
    if (BandBase) return;
    BandBase = Chart2D->addGraph();
    BandBase->setName("ResultSeries");
    BandBase->removeFromLegend();
    BandBase->setVisible(false);
    BandTop = Chart2D->addGraph();
    BandTop->setName("Band");
    BandTop->removeFromLegend();
    BandTop->setVisible(false);
    BandTop->setPen(QPen(Qt::black));
    BandTop->setBrush(QBrush(QColor(128, 128, 255, 90)));
}

// Makes the chart items that stay for good and are only shown or hidden later: the two lines of
// the snapping cursor, its hint and the circle drawing. Circle is made last and serves
// ClearCursorsAndTools as the sign that the tools exist.
void TTeeGraph::CreateTools() {
    for (auto& line : CursorLines) {
        line = new QCPItemStraightLine(Chart2D);
        line->setPen(QPen(QColor(0, 0, 255), 1, Qt::DashLine));
        line->setVisible(false);
        line->setSelectable(false);
    }
    Annotation = new QCPItemText(Chart2D);
    Annotation->setObjectName("CursorAnnotation");
    // The hint is placed in chart pixels, not in axis units, which is what ShowCursorAnnotation
    // computes.
    Annotation->position->setType(QCPItemPosition::ptAbsolute);
    Annotation->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    Annotation->setTextAlignment(Qt::AlignLeft);
    Annotation->setBrush(QBrush(QColor(255, 255, 225)));
    Annotation->setPen(QPen(Qt::black));
    Annotation->setPadding(QMargins(3, 2, 3, 2));
    // Lets the hint reach over the axes and margins when its point lies near the edge of the plot.
    Annotation->setClipToAxisRect(false);
    Annotation->setVisible(false);
    Annotation->setSelectable(false);
    Circle = new TPaintedItem(Chart2D, [this](QCPPainter* p) { DrawCircle(p); });
    Circle->setObjectName("CircleShape");
    Circle->setVisible(false);
    Circle->setSelectable(false);
}

// Gives the collection of traces its way back to the cursors, marks and drawings kept here. The
// callbacks capture this and look up Traces2D again where they need a trace by its model.
void TTeeGraph::BindTraceHost() {
    TChartTraces& host = *Traces2D;
    host.PlaceCursors = [this](TTrace& model, int count, bool freeLast,
                               const std::array<TCursorPoint, 4>& p) {
        if (TChartTrace* trace = Traces2D->Of(&model)) SetCursors(trace, count, freeLast, p);
        RefreshMarks();
    };
    host.ClearCursorsAndTools = [this] { ClearCursorsAndTools(); };
    host.CursorsShown = [this] { return CursorsActive(); };
    // Answers false and leaves x and y untouched when the model has no trace in this chart.
    host.VisibleRanges = [this](TTrace& model, TAxisRange& x, TAxisRange& y) {
        TChartTrace* trace = Traces2D->Of(&model);
        if (!trace) return false;
        QCPAxis* xa = KeyAxisOf(trace);
        QCPAxis* ya = trace->ValueAxis();
        x = {xa->range().lower, xa->range().upper, false};
        y = {ya->range().lower, ya->range().upper, false};
        return true;
    };
    host.OnTraceSelected = [this](TChartTrace& trace, bool wasSelected) {
        TraceSelected(trace, wasSelected);
    };
    // The marked points, the results and the cursors stay above the selected trace.
    host.OnTraceBroughtToFront = [this](TChartTrace&) {
        // Setting an object's own layer again moves it to the end of that layer, so it is drawn
        // last there. The order of the list thus counts: marks first, then results, then the
        // cursors on top. CursorsPlot may still be null, which the loop checks.
        std::vector<QCPAbstractPlottable*> above = MarkPlots;
        above.insert(above.end(), ResultCurves.begin(), ResultCurves.end());
        above.push_back(CursorsPlot);
        for (QCPAbstractPlottable* p : above)
            if (p && p->layer()) p->setLayer(p->layer());
    };
    // The cursors and drawings of a trace go with it.
    host.OnTraceRemoving = [this](TChartTrace& trace) {
        // Done while the trace still exists: the members compared here are plain pointers that
        // would otherwise outlast it.
        if (CursorsTrace == &trace || ToolsTrace == &trace || CircleShapeRec.Trace == &trace)
            ClearCursorsAndTools();
        if (CuttingPlanPtr) CuttingPlanPtr->Forget(&trace.ModelTrace());
        // The 3D view follows once the removal is over: a new selection of files removes every trace
        // before it adds those chosen, the 3D view's file among them.
        if (Show3D && !Leave3DQueued) {
            // The flag joins many removals into one call: removing five traces in a row queues a
            // single check. It is cleared before the call, so a later removal can queue again.
            Leave3DQueued = true;
            QTimer::singleShot(0, this, [this] {
                Leave3DQueued = false;
                Leave3DWithoutItsFile();
            });
        }
    };
}

// ---- marked points ----------------------------------------------------------------------------------

void TTeeGraph::RefreshMarks() {
    // The marks are rebuilt from the models each time. Removing a plottable also deletes it, so
    // the list must be emptied before anything else reads it.
    for (QCPAbstractPlottable* p : MarkPlots)
        Chart2D->removePlottable(p);
    MarkPlots.clear();
    if (!Traces2D) {
        Chart2D->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    for (int i = 0; i < Traces2D->Count(); ++i) {
        TChartTrace* t = Traces2D->At(i);
        const TTrace& m = t->ModelTrace();
        if (!m.Marked.Active || m.Marked.Count() == 0) continue;
        auto* curve = new QCPCurve(KeyAxisOf(t), t->ValueAxis());
        curve->setName("Marked");
        curve->setLineStyle(QCPCurve::lsNone);
        const QColor colour = ColorFromStored(m.MarkedColour);
        // The diameter follows the trace's own points, taken as at least 2. A points size of 5
        // gives 10 + 4 = 14 with variant 1 and 10 + 2 = 12 otherwise; a size of 0 gives 8 or 6.
        const int size = std::max<int>(t->GetLineStyle().PointsSize, 2) * 2 + (m.MarkVariant == 1 ? 4 : 2);
        curve->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(colour), QBrush(colour), size));
        QVector<QCPCurveData> data;
        data.reserve(m.Marked.Count());
        // The index k is kept as the curve parameter even when marks without a colour are left
        // out. The parameters then have gaps but still rise, as the sorted hand-over below
        // requires.
        for (int k = 0; k < m.Marked.Count(); ++k)
            if (m.MarkedColourAt(k) != TTrace::kMarkNone)
                data.append(
                    QCPCurveData(k, m.Marked.X[static_cast<size_t>(k)], m.Marked.Y[static_cast<size_t>(k)]));
        curve->data()->set(data, true);
        curve->removeFromLegend();
        curve->setSelectable(QCP::stNone);
        MarkPlots.push_back(curve);
    }
    // Drawn once the caller's changes are made: the screen shows the marks the traces now hold (a tool
    // that changes them, as Min Max does, need not redraw the chart itself).
    Chart2D->replot(QCustomPlot::rpQueuedReplot);
}

// ---- analysis cursors -----------------------------------------------------------------------------

void TTeeGraph::SetCursors(TChartTrace* trace, int count, bool freeLast,
                           const std::array<TCursorPoint, 4>& p) {
    try {
        // Hidden first, so that a return for an unusable trace, or an error on the way, does not
        // leave the plot showing old cursors.
        CursorsShownFlag = false;
        EnsureCursorsPlot()->setVisible(false);
        if (!trace || !Traces2D || Traces2D->IndexOf(trace) < 0) return;
        auto* curve = static_cast<QCPCurve*>(CursorsPlot);
        curve->setKeyAxis(KeyAxisOf(trace));
        curve->setValueAxis(trace->ValueAxis());
        QVector<QCPCurveData> data;
        // The positions array has four places, so a larger count is cut to four; a count of zero
        // or less leaves no points and the cursors stay hidden.
        for (int k = 0; k < std::min(count, 4); ++k)
            data.append(QCPCurveData(k, p[static_cast<size_t>(k)].X, p[static_cast<size_t>(k)].Y));
        curve->data()->set(data, true);
        CursorsTrace = trace;
        // The last two cursors can be free only when all four are there: with a count of 2 the
        // flag stays false whatever was asked.
        FreeLastCursors = count > 3 && freeLast;
        CursorsShownFlag = !data.isEmpty();
        CursorsPlot->setVisible(CursorsShownFlag);
        // The property holds the number of the cursor being dragged, -1 for none. MoveCursor sets
        // it and EndCursorDrag resets it.
        CursorsPlot->setProperty("luDragged", -1);
        PlaceCursorLabels();
        ReplotChart(Chart2D);
    } catch (const std::exception& e) {
        foundation::ReportMessageDefault("Cursor positioning error : " + std::string(e.what()) + " !", true);
    }
}

// Fills as many entries as there are cursor points and leaves the others as the caller set them.
// True means that the plot exists, not that cursors are visible or present, so pass an initialised
// array.
bool TTeeGraph::GetCursorPositions(std::array<TCursorPoint, 4>& p) const {
    auto* curve = static_cast<QCPCurve*>(CursorsPlot);
    if (!curve) return false;
    int k = 0;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd() && k < 4; ++it, ++k)
        p[static_cast<size_t>(k)] = {it->key, it->value};
    return true;
}

bool TTeeGraph::CursorsActive() const {
    return CursorsShownFlag && CursorsPlot && CursorsPlot->visible();
}

// Compares in whole pixels, so the reach is the same at any zoom. Returns the first match in
// cursor order: where two cursors overlap, the lower number is taken. Without a hit, index is -1.
bool TTeeGraph::FindCursorAt(int x, int y, int& index) const {
    index = -1;
    if (!CursorsActive()) return false;
    auto* curve = static_cast<QCPCurve*>(CursorsPlot);
    // With the size of 11 this gives 5 + 1 = 6: half the symbol and one pixel more.
    const int r = kCursorSize / 2 + 1;
    int k = 0;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it, ++k) {
        const int px = static_cast<int>(std::lround(curve->keyAxis()->coordToPixel(it->key)));
        const int py = static_cast<int>(std::lround(curve->valueAxis()->coordToPixel(it->value)));
        if (CursorHit(x, y, px, py, r)) {
            index = k;
            return true;
        }
    }
    return false;
}

// Moves the cursor to the pointer at once, so the drag shows from the press on. A number outside
// the present cursors cancels any drag instead.
void TTeeGraph::StartCursorDrag(int x, int y, int k) {
    auto* curve = static_cast<QCPCurve*>(CursorsPlot);
    if (!curve || k < 0 || k >= curve->data()->size()) {
        DraggedCursor = -1;
        return;
    }
    DraggedCursor = k;
    MoveCursor(x, y, k);
}

void TTeeGraph::MoveCursor(int x, int y, int k) {
    auto* curve = static_cast<QCPCurve*>(CursorsPlot);
    if (!curve || k < 0 || k >= curve->data()->size()) return;
    // Changed in place: the data is ordered by the parameter t, which stays the same, so no new
    // sorting is needed however far the cursor moves.
    auto it = curve->data()->begin() + k;
    it->key = curve->keyAxis()->pixelToCoord(x);
    it->value = curve->valueAxis()->pixelToCoord(y);
    // The symbol style belongs to the whole plot, so all the cursors are yellow until the drag
    // ends.
    curve->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black), QBrush(kCursorYellow), kCursorSize));
    CursorsPlot->setProperty("luDragged", k);
    PlaceCursorLabels();
    ReplotChart(Chart2D);
}

// Turns the dropped position into a point range of the model. The position is the one the last
// MoveCursor stored, not x and y. The other range ends are read from the model first, so only the
// end that belongs to cursor k can change.
void TTeeGraph::EndCursorDrag(int x, int y, int k) {
    (void)x;
    (void)y;
    auto* curve = static_cast<QCPCurve*>(CursorsPlot);
    if (!curve || !Traces2D || k < 0 || k >= curve->data()->size() || !CursorsTrace ||
        Traces2D->IndexOf(CursorsTrace) < 0) {
        DraggedCursor = -1;
        return;
    }
    TTrace& m = CursorsTrace->ModelTrace();
    int32_t r[4];
    m.GetSelectionRanges(r[0], r[1], r[2], r[3]);
    curve->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black), QBrush(kCursorGreen), kCursorSize));
    CursorsPlot->setProperty("luDragged", -1);
    auto it = curve->data()->constBegin() + k;
    // The search goes through pixels, so nearest means nearest on the screen, whatever the units
    // or scales of the two axes.
    const int n = NearestPoint(CursorsTrace, curve->keyAxis()->coordToPixel(it->key),
                               curve->valueAxis()->coordToPixel(it->value));
    // Gives range end k the nearest point, unless no point is visible, another end already has
    // that point, or k is not below limit. With ends 10, 50, 80, 120 and cursor 1 dropped on point
    // 80, end 1 stays 50.
    auto takes = [&](int limit) {
        if (n == -1) return;
        for (int j = 0; j < 4; ++j)
            if (j != k && r[j] == n) return;
        if (k < limit) r[k] = n;
    };
    std::array<TCursorPoint, 4> p{};
    GetCursorPositions(p);
    // Without free cursors all four ends are points of the trace. With them, cursors 0 and 1 still
    // choose points while 2 and 3 are passed on as plain positions; dropping one of those two
    // leaves the model's selection alone.
    if (!FreeLastCursors) {
        takes(4);
        m.SelectPointRanges(r[0], r[1], r[2], r[3], true);
    } else if (k < 2) {
        takes(2);
        m.SelectRangeAndShow(r[0], r[1], p[2], p[3]);
    }
    RefreshMarks();
    // The calculation comes after the new selection has been stored, and the display of the
    // selection is refreshed after that. Either service may be unset.
    if (auto calculate = GraphModelServices().AnalysisCalculate.Get()) calculate(true);
    if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
    DraggedCursor = -1;
    ReplotChart(Chart2D);
}

// ---- the snapping cursor ----------------------------------------------------------------------------

void TTeeGraph::SetCursorToolActive(bool active, bool /*snap*/, bool /*followMouse*/) {
    // Asking for the present state does nothing, so a shown hint stays. A real change, on or off,
    // starts from nothing: the lines appear with the next ShowCursorAnnotation, and
    // MoveCursorPoint waits for a point until then.
    if (CursorTool == active) return;
    CursorTool = active;
    for (auto* line : CursorLines)
        line->setVisible(false);
    Annotation->setText("");
    Annotation->setVisible(false);
    CursorPointIndex = -1;
    ReplotChart(Chart2D);
}

bool TTeeGraph::CursorToolActive() const {
    return CursorTool;
}

// index -2: the point nearest to the pixel (the cursor follows the mouse and snaps).
void TTeeGraph::ShowCursorAnnotation(int x, int y, int index) {
    TChartTrace* t = Traces2D ? Traces2D->SelectedTrace() : nullptr;
    if (!t) return;
    const TTraceSeries& m = t->ModelTrace().Main;
    if (index == -2) index = NearestPoint(t, x, y);
    if (index >= 0) {
        // A null point has no position to show, so the hint goes and the remembered index stays as
        // it was.
        if (m.IsNull(index)) {
            Annotation->setVisible(false);
            return;
        }
        const double px = m.X[static_cast<size_t>(index)], py = m.Y[static_cast<size_t>(index)];
        // From here on x and y are the pixel of the point, no longer the mouse. That is why
        // MoveCursorPoint can pass 0, 0 with an index.
        x = static_cast<int>(std::lround(KeyAxisOf(t)->coordToPixel(px)));
        y = static_cast<int>(std::lround(t->ValueAxis()->coordToPixel(py)));
        // A straight-line item runs on past both of its points, so the 0 and 1 only need to
        // differ: they make the first line vertical at px and the second horizontal at py.
        CursorLines[0]->point1->setCoords(px, 0);
        CursorLines[0]->point2->setCoords(px, 1);
        CursorLines[1]->point1->setCoords(0, py);
        CursorLines[1]->point2->setCoords(1, py);
        for (auto* line : CursorLines) {
            for (auto* pos : {line->point1, line->point2})
                pos->setAxes(KeyAxisOf(t), t->ValueAxis());
            // The lines need the tool to be on, while the hint below is shown either way.
            line->setVisible(CursorTool);
        }
    }
    // With index -1 the position is still that of the caller, so the notice about the invisible
    // trace appears at the mouse.
    const std::string text =
        index == -1 ? "Trace \"" + t->GetCaption() + "\" not visible" : t->ModelTrace().GetPointHint(index);
    // The hint's lines (separated by CR) drawn as lines.
    Annotation->setText(platform::FromWin1252(text).replace('\r', '\n'));
    const QFontMetrics fm(Annotation->font());
    const QStringList lines = Annotation->text().split('\n');
    // The box is measured from the text just set: the widest line by the number of lines. Three
    // lines at a font height of 15 make it 45 high, before the padding.
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    const int h = fm.height() * static_cast<int>(lines.size());
    int left = 0, top = 0;
    HintBoxPlace(x, y, w, h, Chart2D->width(), left, top);
    Annotation->position->setCoords(left, top);
    Annotation->setVisible(true);
    // Remembered as the start for MoveCursorPoint; -1 here also stops the stepping until a point
    // is found again.
    CursorPointIndex = index;
    ReplotChart(Chart2D);
}

// Steps the snapping cursor along the selected trace. It needs the tool to be on and a point
// already shown.
void TTeeGraph::MoveCursorPoint(int step) {
    try {
        TChartTrace* t = Traces2D ? Traces2D->SelectedTrace() : nullptr;
        if (!CursorTool || !t || CursorPointIndex == -1) return;
        const TTraceSeries& m = t->ModelTrace().Main;
        int i = CursorPointIndex + step;
        // Null points are passed over in the direction of the step: from index 4 with step 1, and
        // with 5 and 6 null, the cursor goes to 7.
        while (i >= 0 && i < m.Count() && m.IsNull(i))
            i += step;
        if (i < 0 || i >= m.Count()) return;
        const double x = m.X[static_cast<size_t>(i)], y = m.Y[static_cast<size_t>(i)];
        // A point outside the visible ranges is refused and the cursor stays where it was; no
        // further point is tried.
        if (!KeyAxisOf(t)->range().contains(x) || !t->ValueAxis()->range().contains(y)) return;
        ShowCursorAnnotation(0, 0, i);
    } catch (...) {
    }
}

// ---- drawings ---------------------------------------------------------------------------------------

bool TTeeGraph::SelectChartTrace(TChartTrace* trace) {
    // The choice goes through the list of traces, which is asked by the address of the trace's
    // main series. False when there is no list or the trace is not in this chart.
    if (!List2D || !trace || Traces2D->IndexOf(trace) < 0) return false;
    return List2D->SelectTrace(&trace->ModelTrace().Main);
}

void TTeeGraph::UserChoosesTrace(TChartTrace* trace) {
    // Read before the selection changes it. Choosing the trace that is already selected does not
    // refresh the analysis again.
    const TChartTrace* before = Traces2D ? Traces2D->SelectedTrace() : nullptr;
    if (!SelectChartTrace(trace) || trace == before) return;
    if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
}

void TTeeGraph::TraceSelected(TChartTrace& trace, bool wasSelected) {
    UpdateCycleLoopSelection(&trace);
    // Tools belong to the trace they were made on, so a new selection clears them, unless
    // KeepToolsOnSelect is set while the selection changes.
    if (!wasSelected && !KeepToolsOnSelect) {
        ClearCursorsAndTools();
        // The snapping cursor's point belonged to the other trace.
        CursorPointIndex = -1;
        if (Annotation) Annotation->setVisible(false);
    }
    Controler2D->RefreshTraceTitles();
    RefreshMarks();
    ReplotChart(Chart2D);
    if (Zoom2D && Zoom2D->NotifyGraphHook) Zoom2D->NotifyGraphHook();
}

// Takes away the selection rectangle, results, cursors, fit lines, circle and band, and forgets
// the traces they belonged to. It does not redraw; callers replot when they are done. The snapping
// cursor is not touched.
void TTeeGraph::ClearCursorsAndTools() {
    if (SelectionPtr) SelectionPtr->HideRectangle();
    ClearResultSeries();
    // Before CreateTools has run there are no drawings to clear below this point.
    if (!Circle) return;
    CursorsShownFlag = false;
    if (CursorsPlot) CursorsPlot->setVisible(false);
    // Needs the flag to be off already: that is what makes it hide all the labels.
    PlaceCursorLabels();
    CursorsTrace = nullptr;
    ToolsTrace = nullptr;
    RemoveFitLines();
    CircleShown = false;
    CircleShapeRec = {};
    CirclePlan = {};
    Circle->setVisible(false);
    FreeLastCursors = false;
    if (BandBase) {
        BandBase->setVisible(false);
        BandTop->setVisible(false);
        BandTop->setChannelFillGraph(nullptr);
    }
}

bool TTeeGraph::RemoveFitLines() {
    bool removed = false;
    for (auto& lines : FitLines) {
        // The removal stands on the left of the || so that it runs for each line; the other way
        // round it would be skipped once removed is true. Removing an item deletes it, so the list
        // is emptied straight after.
        for (QCPItemLine* l : lines)
            removed = Chart2D->removeItem(l) || removed;
        lines.clear();
    }
    return removed;
}

void TTeeGraph::ClearFitLines() {
    // Redraws only if a line was really taken away.
    if (Chart2D && RemoveFitLines()) ReplotChart(Chart2D);
}

// Adds a line to those already drawn; earlier ones stay until RemoveFitLines. The ends come from
// FitLineEnds, given the data ranges of the trace, and are stored in axis units, so the line
// follows zoom and scroll. Errors, a missing trace included, end in a message.
void TTeeGraph::DrawFitLine(TChartTrace* trace, bool second, double slope, double offset, double x1,
                            double x2, bool clip) {
    try {
        if (!trace) throw std::runtime_error("no series");
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        trace->DataRange(true, minX, maxX);
        trace->DataRange(false, minY, maxY);
        // One logarithmic axis is enough to set this.
        const bool log = KeyAxisOf(trace)->scaleType() == QCPAxis::stLogarithmic ||
                         trace->ValueAxis()->scaleType() == QCPAxis::stLogarithmic;
        const TLineEnds e = FitLineEnds(log, slope, offset, x1, x2, minX, maxX, minY, maxY, clip);
        auto* line = new QCPItemLine(Chart2D);
        for (auto* pos : {line->start, line->end})
            pos->setAxes(KeyAxisOf(trace), trace->ValueAxis());
        line->start->setCoords(e.A.X, e.A.Y);
        line->end->setCoords(e.B.X, e.B.Y);
        line->setPen(QPen(second ? Qt::darkMagenta : Qt::blue, 1));
        line->setSelectable(false);
        // First and second lines are kept in separate lists, but RemoveFitLines empties both.
        FitLines[second ? 1 : 0].push_back(line);
        ToolsTrace = trace;
        ReplotChart(Chart2D);
    } catch (const std::exception& e) {
        foundation::ReportMessageDefault("Cannot draw the line : " + std::string(e.what()) + " !", true);
    }
}

// Runs a rebuild that may change the values of the traces, then moves the drawings and cursors to
// the new values or drops them. It copies the main series before the rebuild and looks for a map
// from old to new values on each axis. If X is now 1000 times larger, a line end at 2 has to go to
// 2000. Returns false when drawings or cursors were dropped here.
bool TTeeGraph::RebuildKeepingTools(const std::function<void()>& rebuild) {
    // Gives the trace back only if the chart still lists it. It is asked again after the rebuild,
    // which may have removed the trace.
    const auto live = [this](TChartTrace* t) {
        return t && Traces2D && Traces2D->IndexOf(t) >= 0 ? t : nullptr;
    };
    struct TBefore {
        TChartTrace* Trace = nullptr;
        // A copy, not a reference: the rebuild overwrites the series in the trace.
        TTraceSeries Main;
    };
    const bool drawn =
        CircleShown || (BandBase && BandBase->visible()) || (ResultCurves[0] && ResultCurves[0]->visible()) ||
        (ResultCurves[1] && ResultCurves[1]->visible()) || !FitLines[0].empty() || !FitLines[1].empty();
    TBefore tools, cursors;
    if (drawn) tools.Trace = live(ToolsTrace);
    if (CursorsShownFlag) cursors.Trace = live(CursorsTrace);
    for (TBefore* b : {&tools, &cursors})
        if (b->Trace) b->Main = b->Trace->ModelTrace().Main;
    rebuild();
    // The marked points are made again with the points (in their new units or processes).
    RefreshMarks();
    const auto mapsOf = [&](const TBefore& b, TAxisValueMap& x, TAxisValueMap& y) {
        if (!live(b.Trace)) return false;
        // Both axes need a map; with one alone the drawings could not be placed.
        const TTraceSeries& now = b.Trace->ModelTrace().Main;
        return FindAxisValueMap(b.Main.X, b.Main.Null, now.X, now.Null, x) &&
               FindAxisValueMap(b.Main.Y, b.Main.Null, now.Y, now.Null, y);
    };
    bool kept = true;
    TAxisValueMap x, y;
    if (drawn && (!tools.Trace || !mapsOf(tools, x, y))) {
        // This also turns CursorsShownFlag off, so the cursor part below is skipped and does not
        // read a cleared trace.
        ClearCursorsAndTools(); // the cursors go with them
        kept = false;
    } else if (drawn && !(x.Identity() && y.Identity())) {
        MoveToolDrawings(tools.Trace, x, y);
    }
    // Cursors are treated on their own, since they may stand on another trace than the drawings.
    // The flag is tested again because the rebuild or the clearing may have changed it.
    if (cursors.Trace && CursorsShownFlag) {
        TAxisValueMap cx, cy;
        auto* curve = static_cast<QCPCurve*>(CursorsPlot);
        if (!mapsOf(cursors, cx, cy)) {
            CursorsShownFlag = false;
            CursorsPlot->setVisible(false);
            CursorsTrace = nullptr;
            kept = false;
        } else if (!(cx.Identity() && cy.Identity())) {
            QVector<QCPCurveData> data;
            // The parameter t is kept, so the cursors keep their numbers and the data stays sorted
            // whatever the map does to X.
            for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
                data.append(QCPCurveData(it->t, cx.Apply(it->key), cy.Apply(it->value)));
            curve->data()->set(data, true);
        }
        PlaceCursorLabels();
    }
    ReplotChart(Chart2D);
    return kept;
}

// Applies the value maps to what was drawn for this trace: fit lines, result curves, band and
// circle. The caller redraws.
void TTeeGraph::MoveToolDrawings(const TChartTrace* trace, const TAxisValueMap& x, const TAxisValueMap& y) {
    const QCPAxis* valueAxis = trace->ValueAxis();
    for (auto& lines : FitLines)
        for (QCPItemLine* line : lines) {
            // Items do not name their trace, so the value axis decides: what stands on another
            // axis is in other values and stays.
            if (line->start->valueAxis() != valueAxis) continue;
            for (QCPItemPosition* p : {line->start, line->end})
                p->setCoords(x.Apply(p->coords().x()), y.Apply(p->coords().y()));
        }
    for (QCPCurve* c : ResultCurves) {
        if (!c || c->valueAxis() != valueAxis) continue;
        QVector<QCPCurveData> data;
        for (auto it = c->data()->constBegin(); it != c->data()->constEnd(); ++it)
            data.append(QCPCurveData(it->t, x.Apply(it->key), y.Apply(it->value)));
        c->data()->set(data, true);
    }
    for (QCPGraph* g : {BandBase, BandTop}) {
        if (!g || g->valueAxis() != valueAxis) continue;
        QVector<QCPGraphData> data;
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
            data.append(QCPGraphData(x.Apply(it->key), y.Apply(it->value)));
        // Handed over as unsorted, because a map that reverses X also reverses the order of the
        // keys, by which a graph must be sorted.
        g->data()->set(data, false);
    }
    if (CircleShown && ChartTraceOf(CircleShapeRec.Trace) == trace) {
        TCircleShape& s = CircleShapeRec;
        s.CentreX = x.Apply(s.CentreX);
        s.CentreY = y.Apply(s.CentreY);
        // The radius is a length along X, so it takes the scale without the offset and without the
        // sign: a radius of 2 at scale -1000 becomes 2000.
        s.R *= std::fabs(x.Scale);
        for (TCursorPoint* p : {&s.ArcStart, &s.ArcEnd, &s.LineStart, &s.LineEnd})
            *p = {x.Apply(p->X), y.Apply(p->Y)};
        // The plan is in pixels of the old position; DrawCircle makes a new one at the next paint.
        CirclePlan = {};
    }
}

// Shades between a trace and a lower series, which is the second trace, a straight line or zero.
// The shading is the fill from BandTop to BandBase, so both must be visible and linked.
void TTeeGraph::ShowBand(TChartTrace* trace, bool between, double slope, double offset, bool withLine,
                         TChartTrace* second) {
    EnsureBand();
    // Hidden and unlinked before the checks, so each early return leaves no old band behind.
    BandTop->setVisible(false);
    BandBase->setVisible(false);
    BandTop->setChannelFillGraph(nullptr);
    if (!trace) return;
    const TTraceSeries& m = trace->ModelTrace().Main;
    if (m.Count() < 2) return;
    // Null points are left out, so the band's outline runs straight from one valid neighbour to
    // the next.
    const auto pointsOf = [](const TTraceSeries& series) {
        QVector<QCPGraphData> data;
        for (int i = 0; i < series.Count(); ++i)
            if (!series.Null[static_cast<size_t>(i)])
                data.append(QCPGraphData(series.X[static_cast<size_t>(i)], series.Y[static_cast<size_t>(i)]));
        return data;
    };
    if (between && !second) return;
    ToolsTrace = trace;
    // Both series are drawn on the axes of the first trace, the points of the second trace too.
    for (QCPGraph* g : {BandBase, BandTop}) {
        g->setKeyAxis(KeyAxisOf(trace));
        g->setValueAxis(trace->ValueAxis());
    }
    // The lower series: the second trace, or the straight line between the trace's first and last X.
    if (between) {
        BandBase->data()->set(pointsOf(second->ModelTrace().Main), false);
    } else {
        // Two points are enough for a straight base. With slope 2, offset 1 and X from 0 to 10 it
        // runs from 1 to 21; without a line it lies at 0.
        const double x0 = m.X.front(), x1 = m.X.back();
        BandBase->data()->clear();
        BandBase->addData(x0, withLine ? slope * x0 + offset : 0);
        BandBase->addData(x1, withLine ? slope * x1 + offset : 0);
    }
    // A graph keeps its data sorted by key, so a trace whose X turns back would be drawn in
    // another order than its own. Such a trace gets no shading.
    if (!IsMonotonicX(m.X, m.Null)) {
        // The second series of a band between two traces shows even when nothing is shaded.
        BandBase->setVisible(between);
        ReplotChart(Chart2D);
        return;
    }
    BandTop->data()->set(pointsOf(m), false);
    BandTop->setChannelFillGraph(BandBase);
    BandBase->setVisible(true);
    BandTop->setVisible(true);
    ReplotChart(Chart2D);
}

void TTeeGraph::ShowSurfaceRange(TChartTrace* trace, double slope, double offset) {
    ShowBand(trace, false, slope, offset, true, nullptr);
}

void TTeeGraph::ShowSurface(TChartTrace* trace) {
    // With withLine false the zeros for slope and offset are not used: the base is zero.
    ShowBand(trace, false, 0, 0, false, nullptr);
}

void TTeeGraph::ShowSurfaceBetween(TChartTrace* trace, TChartTrace* second) {
    ShowBand(trace, true, 0, 0, false, second);
}

// A visible base alone does not count: after ShowBand on a trace with non-monotonic X this is
// false.
bool TTeeGraph::BandShaded() const {
    return BandTop && BandTop->visible() && BandTop->channelFillGraph();
}

// Hiding keeps the last shape, as only show stores one. The drawing itself happens in DrawCircle
// at the next paint, and the plan is empty until then.
void TTeeGraph::SetCircleShape(bool show, const TCircleShape& shape) {
    if (show) CircleShapeRec = shape;
    if (show && ChartTraceOf(shape.Trace)) ToolsTrace = ChartTraceOf(shape.Trace);
    CircleShown = show;
    CirclePlan = {};
    Circle->setVisible(show);
    ReplotChart(Chart2D);
}

void TTeeGraph::DrawCircle(QCPPainter* painter) {
    // Emptied first, so CirclePlan tells what this paint drew; a return below leaves it empty.
    CirclePlan = {};
    TChartTrace* t = ChartTraceOf(CircleShapeRec.Trace);
    if (!CircleShown || !t) return;
    try {
        QCPAxis* x = KeyAxisOf(t);
        QCPAxis* y = t->ValueAxis();
        const TCircleShape& s = CircleShapeRec;
        const auto pixel = [&](const TCursorPoint& p) {
            return TCursorPoint{x->coordToPixel(p.X), y->coordToPixel(p.Y)};
        };
        TCirclePixels c;
        c.Cx = x->coordToPixel(s.CentreX);
        c.Cy = y->coordToPixel(s.CentreY);
        // The radius is measured along X and used for both directions, so the figure is round on
        // the screen whatever the Y scale. At 50 pixels a unit, a radius of 2 gives 100. The
        // absolute value covers a reversed axis.
        c.R = std::fabs(x->coordToPixel(s.CentreX + s.R) - c.Cx);
        c.ArcFlag = s.Arc != 0;
        c.ArcStart = pixel(s.ArcStart);
        c.ArcEnd = pixel(s.ArcEnd);
        c.LineStart = pixel(s.LineStart);
        c.LineEnd = pixel(s.LineEnd);
        c.Swap = s.Direction1 != s.Direction2;
        const QRect plot = y->axisRect()->rect();
        // The plan is made in pixels against the plot area and decides what is drawn below:
        // nothing, the circle, or the arc with or without its line.
        CirclePlan = PlanCircle(c, plot.left(), plot.top(), plot.right(), plot.bottom());
        if (!CirclePlan.Circle) return;
        painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
        painter->setBrush(QBrush(Qt::black));
        painter->drawEllipse(QPointF(c.Cx, c.Cy), 3, 3);
        painter->setBrush(Qt::NoBrush);
        const QRectF square(c.Cx - c.R, c.Cy - c.R, 2 * c.R, 2 * c.R);
        if (!c.ArcFlag) {
            painter->drawEllipse(square);
        } else if (CirclePlan.Arc) {
            // Qt counts arc angles in sixteenths of a degree, so 90 degrees are passed as 1440.
            painter->drawArc(square, static_cast<int>(std::lround(CirclePlan.StartAngle * 16)),
                             static_cast<int>(std::lround(CirclePlan.SpanAngle * 16)));
            if (CirclePlan.Line)
                painter->drawLine(QPointF(CirclePlan.LineA.X, CirclePlan.LineA.Y),
                                  QPointF(CirclePlan.LineB.X, CirclePlan.LineB.Y));
        }
    } catch (...) {
        // An error must not leave the paint event. The plan is emptied so that it does not
        // describe a drawing that was not finished.
        CirclePlan = {};
    }
}

} // namespace lu::graphs
