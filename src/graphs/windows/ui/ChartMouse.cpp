// The graph's answer to the mouse and the keyboard on its 2D chart: the five mouse modes (scroll,
// selection, zoom in, zoom out, cursor), panning, box and click zoom, the wheel, the keypad and the
// arrow keys, the legend click, the double click and the rubber-band marking.
//
// Mouse presses, moves and releases on the chart come through an event filter on the chart (ahead
// of the chart's own panning and rectangle); keys and the wheel through an application event filter
// of each graph, which acts only for the graph under the mouse in the active window.
#include <qcustomplot.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QWheelEvent>
#include <cmath>

#include "foundation/LuFormat.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/ChartComments.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ChartCommandIds.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphZoom.h"
#include "graphs/windows/ui/TeeGraph.h"

namespace lu::graphs {

namespace {

struct TModeCursor {
    int Id;
    const char* Name;
    Qt::CursorShape Shape;
};

TModeCursor CursorOfMode(uint8_t mode) {
    switch (mode) {
    case kMouseSelection:
        return {104, "FREE_ZONE", Qt::CrossCursor};
    case kMouseZoomIn:
        return {103, "ZOOMIN", Qt::PointingHandCursor};
    case kMouseZoomOut:
        return {102, "ZOOMOUT", Qt::UpArrowCursor};
    case kMouseCursor:
        return {112, "DEFAULT", Qt::ArrowCursor};
    default:
        return {105, "MOVE", Qt::SizeAllCursor};
    }
}

bool IsLogAxis(const QCPAxis* axis) {
    return axis && axis->scaleType() == QCPAxis::stLogarithmic;
}

int64_t MonotonicMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

// The application event filter of one graph: keys and the wheel, whichever widget they go to.
class TGraphAppEvents : public QObject {
public:
    TGraphAppEvents(TTeeGraph* graph, std::function<void(QWidget*, QEvent*)> handler)
        : QObject(graph), Handler(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (type == QEvent::Wheel || type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
            try {
                Handler(widget, event);
            } catch (...) {
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QWidget*, QEvent*)> Handler;
};

void TTeeGraph::InstallEventFilters() {
    Chart2D->installEventFilter(this);
    Chart3D->installEventFilter(this);
    AppEvents = new TGraphAppEvents(this, [this](QWidget* w, QEvent* e) { ApplicationEvent(w, e); });
    qApp->installEventFilter(AppEvents);
}

uint8_t TTeeGraph::CurrentMouseMode() const {
    const uint8_t mode = Host ? Host->MouseMode() : kMouseScroll;
    return mode >= kMouseScroll && mode <= kMouseCursor ? mode : kMouseScroll;
}

void TTeeGraph::SetMouseMode(uint8_t mode) {
    if (mode < kMouseScroll || mode > kMouseCursor) mode = kMouseScroll;
    const TModeCursor c = CursorOfMode(mode);
    for (QCustomPlot* chart : {Chart2D, Chart3D}) {
        chart->setCursor(c.Shape);
        chart->setProperty("luCursorId", c.Id);
        chart->setProperty("luCursorName", c.Name);
    }
    if (Traces2D)
        for (int k = 0; k < Traces2D->Count(); ++k)
            Traces2D->At(k)->SetHandCursor(mode == kMouseScroll);
    HandShown = false;
    ApplyMouseMode(false);
    SetCursorToolActive(mode == kMouseCursor, true, true);
}

void TTeeGraph::ShowTraceCursor(const QPoint& p) {
    bool hand = false;
    if (QCPAbstractPlottable* hit = Chart2D->plottableAt(p, false); hit && hit != CursorsPlot)
        for (int k = 0; Traces2D && k < Traces2D->Count() && !hand; ++k)
            hand = Traces2D->At(k)->Plottable() == hit && Traces2D->At(k)->HandCursor();
    if (hand == HandShown) return;
    HandShown = hand;
    Chart2D->setCursor(hand ? Qt::PointingHandCursor : CursorOfMode(CurrentMouseMode()).Shape);
}

void TTeeGraph::ApplyMouseMode(bool arrowDrag) {
    if (!Chart2D || !Controler2D) return;
    const uint8_t mode = CurrentMouseMode();
    // Mode 3: the chart draws the zoom rectangle (the graph zooms on its release).
    Chart2D->setSelectionRectMode(mode == kMouseZoomIn && !arrowDrag ? QCP::srmCustom : QCP::srmNone);
    bool horizontal = false, y1 = false, y2 = false;
    if (mode == kMouseScroll && !arrowDrag) {
        const bool single = Traces2D && Traces2D->Count() == 1 && Traces2D->At(0)->FilePointCount() == 1;
        horizontal = !IsLogAxis(Chart2D->xAxis) && !single;
        y1 = Chart2D->yAxis->visible() && !IsLogAxis(Chart2D->yAxis) && !single;
        y2 = Chart2D->yAxis2->visible() && !IsLogAxis(Chart2D->yAxis2) && !single;
    }
    QCPAxisRect* rect = Chart2D->axisRect();
    Qt::Orientations o;
    if (horizontal) o |= Qt::Horizontal;
    if (y1 || y2) o |= Qt::Vertical;
    QList<QCPAxis*> vertical;
    if (y1) vertical << Chart2D->yAxis;
    if (y2) vertical << Chart2D->yAxis2;
    rect->setRangeDrag(o);
    rect->setRangeDragAxes(horizontal ? QList<QCPAxis*>{Chart2D->xAxis} : QList<QCPAxis*>{}, vertical);
    Chart2D->setInteraction(QCP::iRangeDrag, o != Qt::Orientations());
    Chart2D->setInteraction(QCP::iRangeZoom, false);
}

bool TTeeGraph::InChartRect(int x, int y) const {
    if (!Chart2D) return false;
    const QRect r = Chart2D->axisRect()->rect();
    return x >= r.left() && x <= r.right() + 1 && y >= r.top() && y <= r.bottom() + 1;
}

bool TTeeGraph::IsMouseOverGraph() const {
    if (MouseOverGraphTest) return MouseOverGraphTest();
    const QPoint p = mapFromGlobal(QCursor::pos());
    if (!rect().contains(p)) return false;
    if (Host) return Host->IsInActiveForm();
    return window() && window()->isActiveWindow();
}

// ---- chart events --------------------------------------------------------------------------------------

bool TTeeGraph::eventFilter(QObject* watched, QEvent* event) {
    try {
        if (watched == Chart2D) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
                ChartMouseDown(static_cast<QMouseEvent*>(event));
                break;
            case QEvent::MouseMove:
                ChartMouseMove(static_cast<QMouseEvent*>(event));
                break;
            case QEvent::MouseButtonRelease:
                ChartMouseUp(static_cast<QMouseEvent*>(event));
                break;
            case QEvent::MouseButtonDblClick:
                ChartDoubleClick(static_cast<QMouseEvent*>(event));
                break;
            case QEvent::Resize:
                KeepCommentsInView();
                break;
            default:
                break;
            }
        } else if (watched == Chart3D &&
                   (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                    event->type() == QEvent::MouseButtonRelease)) {
            Chart3DMouse(event); // rotation in scroll mode, the 3D zoom in the zoom modes
        }
    } catch (...) {
    }
    return QWidget::eventFilter(watched, event);
}

void TTeeGraph::ChartMouseDown(QMouseEvent* e) {
    if (Host) Host->SetActiveGraph(this);
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::RightButton) CommentMouseDown(p, false);
    if (e->button() != Qt::LeftButton) return;
    LegendDrag = false;
    LeftButtonDown = false;
    DraggedCursor = -1;
    if (SelectionPtr) SelectionPtr->HideRectangle();
    DownPoint = LastPoint = PressPoint = p;
    PressInPlot = false;
    ApplyMouseMode(false);
    if (CommentMouseDown(p, true)) { // the comment takes the press, the mouse mode does not act
        ApplyMouseMode(true);
        return;
    }
    // The legend may stand beside the plot (docked on a side).
    if (Chart2D->legend->visible() && Chart2D->legend->selectTest(p, false) >= 0) {
        ApplyMouseMode(true);
        // A legend with a place of its own is dragged.
        LegendDrag = Controler2D->LegendIsCustom();
        LegendGrip = p - Chart2D->legend->outerRect().topLeft();
        // The legend row under the press selects its trace (only series shown in the legend count).
        for (int i = 0; i < Chart2D->legend->itemCount(); ++i) {
            auto* item = qobject_cast<QCPPlottableLegendItem*>(Chart2D->legend->item(i));
            if (!item || !item->realVisibility() || !item->rect().contains(p)) continue;
            for (int k = 0; Traces2D && k < Traces2D->Count(); ++k)
                if (Traces2D->At(k)->Plottable() == item->plottable()) UserChoosesTrace(Traces2D->At(k));
        }
        return;
    }
    if (!InChartRect(p.x(), p.y())) {
        ApplyMouseMode(true); // no panning or zooming from outside the plot
        return;
    }
    int cursor = -1;
    if (FindCursorAt(p.x(), p.y(), cursor)) {
        ApplyMouseMode(true); // the chart leaves this press alone
        StartCursorDrag(p.x(), p.y(), cursor);
        return;
    }
    const uint8_t mode = CurrentMouseMode();
    PressInPlot = true;
    if (mode == kMouseCursor) {
        PinCursorValues();
        return;
    }
    if (mode == kMouseZoomOut) {
        Zoom2D->ZoomAtPoint(p, false);
        ReplotChart(Chart2D);
        return;
    }
    if (mode == kMouseSelection) {
        SelectionPtr->StartRectangle(p.x(), p.y());
        ReplotChart(Chart2D);
        return;
    }
    if (mode == kMouseScroll) {
        // A press on a trace selects it.
        if (QCPAbstractPlottable* hit = Chart2D->plottableAt(p, false)) {
            for (int k = 0; Traces2D && k < Traces2D->Count(); ++k)
                if (Traces2D->At(k)->Plottable() == hit && hit != CursorsPlot) {
                    UserChoosesTrace(Traces2D->At(k));
                    return;
                }
        }
        LeftButtonDown = true;
    }
}

void TTeeGraph::ChartMouseMove(QMouseEvent* e) {
    if (InMouseMove) return;
    InMouseMove = true;
    try {
        const QPoint p = e->position().toPoint();
        if (Traces2D) {
            auto text = [](double v) { return foundation::FormatSignificant(v, 3, false); };
            const std::string x = text(Chart2D->xAxis->pixelToCoord(p.x()));
            const std::string y1 = text(Chart2D->yAxis->pixelToCoord(p.y()));
            const std::string y2 = Chart2D->yAxis2->visible() && List2D->UsesAxis(kAxisY2)
                                       ? text(Chart2D->yAxis2->pixelToCoord(p.y()))
                                       : std::string();
            ShowCursorValues(x, y1, y2, foundation::DecimalSeparator());
        }
        if (CommentMouseMove(p)) {
        } else if (LegendDrag && (e->buttons() & Qt::LeftButton)) {
            Controler2D->MoveLegendTo(p.x() - LegendGrip.x(), p.y() - LegendGrip.y());
            ReplotChart(Chart2D);
        } else if (DraggedCursor >= 0) {
            MoveCursor(p.x(), p.y(), DraggedCursor);
        } else if (CurrentMouseMode() == kMouseSelection && (e->buttons() & Qt::LeftButton)) {
            SelectionPtr->ResizeRectangle(p.x(), p.y());
            ReplotChart(Chart2D);
        } else if (CursorTool) {
            ShowCursorAnnotation(p.x(), p.y(), -2);
        }
        if (!(e->buttons() & Qt::LeftButton)) ShowTraceCursor(p);
        LastPoint = p;
    } catch (...) {
    }
    InMouseMove = false;
}

void TTeeGraph::ChartMouseUp(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    const uint8_t mode = CurrentMouseMode();
    LeftButtonDown = false;
    if (CommentMouseUp()) {
        if ((p - PressPoint).manhattanLength() < 3) LastClickTick = TickClock ? TickClock() : MonotonicMs();
        if (DblClickPending) {
            DblClickPending = false;
            if (TChartComment* c = FindCommentAt(p.x(), p.y())) EditCommentProperties(c, this);
        }
        return;
    }
    if (LegendDrag) {
        LegendDrag = false;
        Controler2D->MoveLegendTo(p.x() - LegendGrip.x(), p.y() - LegendGrip.y());
    }
    KeepLegendInView();
    // Mouse-up after a press and release at the same place: a click (the double click's clock).
    if ((p - PressPoint).manhattanLength() < 3) LastClickTick = TickClock ? TickClock() : MonotonicMs();
    if (mode == kMouseZoomIn && PressInPlot && DraggedCursor < 0 && InChartRect(p.x(), p.y())) {
        const int dx = std::abs(p.x() - DownPoint.x()), dy = std::abs(p.y() - DownPoint.y());
        if (dx < 6 && dy < 6) {
            Zoom2D->ZoomAtPoint(p, true);
        } else if (dx >= 3 && dy >= 3) { // the chart's rectangle zoom
            QRect r;
            r.setCoords(std::min(p.x(), DownPoint.x()), std::min(p.y(), DownPoint.y()),
                        std::max(p.x(), DownPoint.x()), std::max(p.y(), DownPoint.y()));
            Chart2D->axisRect()->zoom(QRectF(r), {Chart2D->xAxis, Chart2D->yAxis, Chart2D->yAxis2});
            Zoom2D->AfterChartZoom();
        }
        ReplotChart(Chart2D);
    }
    if (mode == kMouseSelection && DraggedCursor < 0) {
        if (SelectionPtr->IsRectangleActive()) SelectionPtr->ResizeRectangle(p.x(), p.y());
        SelectPointsInRectangle();
        if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
        ReplotChart(Chart2D);
    }
    if (mode == kMouseScroll && PressInPlot && p != DownPoint && DraggedCursor < 0)
        Controler2D->ClearAutoScaleFlags();
    PressInPlot = false;
    if (DraggedCursor >= 0) EndCursorDrag(p.x(), p.y(), DraggedCursor);
    if (DblClickPending) {
        DblClickPending = false;
        if (TChartComment* c = FindCommentAt(p.x(), p.y()))
            EditCommentProperties(c, this);
        else if (mode == kMouseScroll)
            if (QAction* a = Popup2D->findChild<QAction*>("mnuGraphProperties")) a->trigger();
    }
    RestoreXFollow();
}

void TTeeGraph::ChartDoubleClick(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int64_t now = TickClock ? TickClock() : MonotonicMs();
    if (now - LastClickTick < 150 || now < LastClickTick) DblClickPending = true;
}

bool TTeeGraph::ReachesThisGraph(const QWidget* receiver, const QEvent* e) const {
    // The wheel goes to the widget under the mouse: only a wheel over this graph is the graph's, never one
    // over a tool window, a dialog or a grid in front of it.
    if (e->type() == QEvent::Wheel) return receiver == this || isAncestorOf(receiver);
    // Keys go to the focused widget: those of another window (a tool window, a dialog) are that window's,
    // and so are those a control of the graph's own window uses itself (an edit, a number box, a list of
    // choices, a slider, a grid, a tab bar). The other keys of the graph's window reach the graph under the
    // mouse.
    if (receiver == this || isAncestorOf(receiver)) return true;
    if (receiver->window() != window()) return false;
    return !(qobject_cast<const QLineEdit*>(receiver) || qobject_cast<const QAbstractSpinBox*>(receiver) ||
             qobject_cast<const QComboBox*>(receiver) || qobject_cast<const QAbstractSlider*>(receiver) ||
             qobject_cast<const QTextEdit*>(receiver) || qobject_cast<const QPlainTextEdit*>(receiver) ||
             qobject_cast<const QTableView*>(receiver) || qobject_cast<const QTabBar*>(receiver));
}

bool TTeeGraph::ApplicationEvent(QWidget* receiver, QEvent* e) {
    // An event the widget ignored goes on to its parents, each time through the filter: act once.
    const bool propagated = e == LastAppEvent && e->type() == LastAppEventType && LastAppReceiver &&
                            receiver != LastAppReceiver && receiver->isAncestorOf(LastAppReceiver);
    LastAppEvent = e;
    LastAppEventType = e->type();
    LastAppReceiver = receiver;
    if (propagated) return false;
    if (Show3D || !ReachesThisGraph(receiver, e)) return false;
    const uint8_t mode = CurrentMouseMode();
    if (e->type() == QEvent::KeyRelease) {
        if (mode != kMouseCursor && !static_cast<QKeyEvent*>(e)->isAutoRepeat())
            SetCursorToolActive(false, true, true);
        return false;
    }
    // The wheel went to the widget under the mouse, this graph: it zooms whatever window is active (a
    // tool window beside the graph included).
    if (e->type() == QEvent::Wheel) {
        Zoom2D->ZoomByPercent(static_cast<QWheelEvent*>(e)->angleDelta().y() > 0 ? 102 : 98);
        ReplotChart(Chart2D);
        return false;
    }
    if (!IsMouseOverGraph()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const bool keypad = k->modifiers() & Qt::KeypadModifier;
    switch (k->key()) {
    case Qt::Key_Delete:
        if (!SelectedComment) return false;
        DeleteSelectedComment();
        break;
    case Qt::Key_Shift:
        if (mode != kMouseCursor) SetCursorToolActive(true, true, true);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (mode == kMouseCursor)
            MoveCursorPoint(k->key() == Qt::Key_Left ? -1 : 1);
        else
            Controler2D->ScrollAxes(true, false, k->key() == Qt::Key_Left);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mode != kMouseCursor) Controler2D->ScrollAxes(false, true, k->key() == Qt::Key_Down);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (keypad) Zoom2D->ZoomByPercent(k->key() == Qt::Key_Plus ? 110 : 90);
        break;
    default:
        return false;
    }
    ReplotChart(Chart2D);
    return false;
}

// ---- rubber band and zoom commands -------------------------------------------------------------------

bool TTeeGraph::SelectPointsInRectangle() {
    try {
        if (!SelectionPtr || !SelectionPtr->IsRectangleActive() || !Traces2D || Traces2D->Count() == 0)
            return false;
        ClearCursorsAndTools();
        const QRect r = SelectionPtr->GetRectangle().normalized();
        SelectionPtr->HideRectangle();
        for (int i = 0; i < Traces2D->Count(); ++i) {
            TChartTrace* t = Traces2D->At(i);
            QCPAxis* y = t->ValueAxis();
            QCPAxis* x = y->axisRect()->axis(QCPAxis::atBottom);
            TTrace& m = t->ModelTrace();
            m.SetSelected(t == Traces2D->SelectedTrace());
            // The band's size is the distance its corners were dragged apart.
            m.SelectPointsInRect({r.right() - r.left(), r.bottom() - r.top(), x->pixelToCoord(r.left()),
                                  x->pixelToCoord(r.right()), y->pixelToCoord(r.bottom()),
                                  y->pixelToCoord(r.top())});
        }
        RefreshMarks();
        return true;
    } catch (...) {
        return false;
    }
}

void TTeeGraph::RestoreXFollow() {
    if (!Traces2D || Traces2D->Count() == 0 || !Controler2D->IsXExtended() ||
        Controler2D->Current().XAxis.AutoScale)
        return;
    const uint8_t mode = CurrentMouseMode();
    if (mode == kMouseSelection || mode == kMouseCursor) return;
    for (int i = 0; i < Traces2D->Count(); ++i) {
        double lo = 0, hi = 0;
        if (!Traces2D->At(i)->DataRange(true, lo, hi)) continue;
        const QCPRange r = Chart2D->xAxis->range();
        if (hi >= r.lower && hi <= r.upper) {
            Controler2D->SetXAutoScale(true);
            return;
        }
    }
}

void TTeeGraph::mnuZoomBackClick() {
    if (Zoom2D) Zoom2D->ZoomBack();
    ReplotChart(Chart2D);
}

void TTeeGraph::mnuAutoScaleXYClick() {
    Controler2D->AutoScale(TGraphSetupControler::kAutoScaleAll);
}

void TTeeGraph::mnuAutoScaleXClick() {
    Controler2D->AutoScale(TGraphSetupControler::kAutoScaleX);
}

void TTeeGraph::mnuAutoScaleY1Click() {
    Controler2D->AutoScale(TGraphSetupControler::kAutoScaleY1);
}

void TTeeGraph::mnuAutoScaleY2Click() {
    Controler2D->AutoScale(TGraphSetupControler::kAutoScaleY2);
}

} // namespace lu::graphs
