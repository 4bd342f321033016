/*
 * Zooms the three axes of a chart (bottom, left and right) with a history for going back, and
 * draws the two selection marks: a pixel rectangle and a vertical band. Each zoom step first
 * changes the axis ranges and then goes through AfterZoomStep, which records the resulting view,
 * so the history holds views as they were after a step. Zooming back asks the history what to do
 * and either autoscales or restores a recorded view. The chart comes from the setup controller;
 * without one the zoom and selection calls change no axis and draw nothing.
 */
#include "graphs/windows/ui/GraphZoom.h"

#include <qcustomplot.h>

#include "foundation/LuUtils.h"
#include "graphs/windows/ui/GraphSetupControler.h"

namespace lu::graphs {

namespace {
TAxisSpan RangeOf(const QCPAxis* axis) {
    return {axis->range().lower, axis->range().upper};
}
void SetRange(QCPAxis* axis, const TAxisSpan& r) {
    axis->setRange(r.Min, r.Max);
}
bool IsLogarithmic(const QCPAxis* axis) {
    return axis->scaleType() == QCPAxis::stLogarithmic;
}
} // namespace

TGraphZoom::TGraphZoom(TGraphSetupControler* controler)
    : Chart(controler ? controler->Chart() : nullptr), Controler(controler) {}

void TGraphZoom::PushZoom() {
    if (!Chart) return;
    History.Push({RangeOf(Chart->xAxis), RangeOf(Chart->yAxis), RangeOf(Chart->yAxis2)});
}

TZoomEntry TGraphZoom::View() const {
    if (!Chart) return {};
    return {RangeOf(Chart->xAxis), RangeOf(Chart->yAxis), RangeOf(Chart->yAxis2)};
}

// The caller takes the earlier view with View() while the axes still show it; by the time of this
// call they may have moved on.
void TGraphZoom::KeepViewBeforeLoad(const TZoomEntry& before) {
    if (!Chart) return;
    History.StartAfter(before);
    if (NotifyGraphHook) NotifyGraphHook();
}

void TGraphZoom::AfterFullAutoScale() {
    if (!History.AtAutomaticView()) History.Clear();
}

// The hook runs only when this call takes away the last way back, not when zooming back was
// impossible already.
void TGraphZoom::ForgetLoad() {
    const bool could = History.CanZoomBack();
    History.ForgetLoad();
    if (could && !History.CanZoomBack() && NotifyGraphHook) NotifyGraphHook();
}

// The view is recorded before the equal scale is applied, so the history keeps the ranges as
// zoomed; ZoomBack applies the equal scale again after restoring them.
void TGraphZoom::AfterZoomStep() {
    PushZoom();
    if (Controler) {
        Controler->ClearAutoScaleFlags();
        Controler->ApplyEqualScale(false, false);
    }
    if (NotifyGraphHook) NotifyGraphHook();
}

void TGraphZoom::ZoomByPercent(int percent) {
    if (!Chart) return;
    for (QCPAxis* axis : {Chart->xAxis, Chart->yAxis, Chart->yAxis2})
        SetRange(axis, ZoomAxisRangeByPercent(RangeOf(axis), percent, IsLogarithmic(axis)));
    AfterZoomStep();
}

void TGraphZoom::AfterChartZoom() {
    AfterZoomStep();
}

// Each axis zooms about the value under the mouse, read before its own range changes. When no new
// range comes back, that axis stays as it is, but the step is still recorded.
void TGraphZoom::ZoomAtPoint(QPoint point, bool zoomIn) {
    if (!Chart) return;
    const double factor = zoomIn ? 0.90 : 1.10;
    auto zoom = [&](QCPAxis* axis, int pixel) {
        const double value = axis->pixelToCoord(pixel);
        if (auto r = ZoomAxisRangeAtValue(RangeOf(axis), factor, value, zoomIn, IsLogarithmic(axis)))
            SetRange(axis, *r);
    };
    zoom(Chart->xAxis, point.x());
    zoom(Chart->yAxis, point.y());
    zoom(Chart->yAxis2, point.y());
    AfterZoomStep();
}

void TGraphZoom::ZoomBack() {
    if (!Chart) return;
    TZoomEntry target;
    switch (History.Back(target)) {
    case EZoomBackAction::None:
        return;
    case EZoomBackAction::AutoScaleAll:
        if (Controler) Controler->AutoScale(1);
        // Cleared before the hook runs, so that the hook finds the history already empty. The
        // Rescale case below leaves the history as Back left it.
        History.Clear();
        if (NotifyGraphHook) NotifyGraphHook();
        return;
    case EZoomBackAction::Rescale:
        if (Controler) Controler->AutoScale(1);
        if (NotifyGraphHook) NotifyGraphHook();
        return;
    case EZoomBackAction::Restore: {
        const std::pair<QCPAxis*, TAxisSpan> axes[] = {
            {Chart->xAxis, target.Bottom}, {Chart->yAxis, target.Left}, {Chart->yAxis2, target.Right}};
        for (const auto& [axis, range] : axes)
            if (!(RangeOf(axis) == range)) SetRange(axis, range);
        if (Controler) Controler->ApplyEqualScale(false, false);
        return;
    }
    }
}

// ---- selection -----------------------------------------------------------------------------------

TGraphSelection::TGraphSelection(TGraphSetupControler* controler)
    : Chart(controler ? controler->Chart() : nullptr) {
    if (!Chart) return;
    // The chart owns both items and deletes them with itself.
    Rectangle = new QCPItemRect(Chart);
    Rectangle->setObjectName("selectionRectangle");
    Rectangle->setLayer("overlay");
    Rectangle->setClipToAxisRect(false);
    for (auto* pos : {Rectangle->topLeft, Rectangle->bottomRight})
        pos->setType(QCPItemPosition::ptAbsolute);
    QColor shape(Qt::black);
    Rectangle->setPen(QPen(shape));
    Rectangle->setBrush(QBrush(QColor(255, 255, 255, 64))); // translucent white, as a hollow frame
    Rectangle->setSelectable(false);
    Rectangle->setVisible(false);

    Band = new QCPItemRect(Chart);
    Band->setObjectName("selectionBand");
    Band->setLayer("grid"); // behind the axes and the traces
    // Horizontally the band is tied to axis values, so it moves with the data on a zoom;
    // vertically it is tied to a share of the axis rectangle.
    Band->topLeft->setTypeX(QCPItemPosition::ptPlotCoords);
    Band->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    Band->bottomRight->setTypeX(QCPItemPosition::ptPlotCoords);
    Band->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
    QColor green = QColor(0xD7, 0xFF, 0xD7); // 14155735 as $00BBGGRR
    green.setAlphaF(0.6);
    Band->setBrush(QBrush(green));
    QPen ends(Qt::green);
    ends.setWidth(2);
    Band->setPen(ends);
    Band->setSelectable(false);
    Band->setVisible(false);
}

void TGraphSelection::StartRectangle(int x, int y) {
    if (!Rectangle) return;
    Left = x - 1;
    Top = y - 1;
    Width = Height = 0;
    Rectangle->topLeft->setCoords(Left, Top);
    Rectangle->bottomRight->setCoords(Left, Top);
    Rectangle->setVisible(true);
}

// A start at (100, 50) gives Left 99 and Top 49; moving to (150, 80) gives Width 50 and Height 30,
// with the corner at (149, 79). Dragging left or up makes the sizes negative.
void TGraphSelection::ResizeRectangle(int x, int y) {
    if (!IsRectangleActive()) return;
    Width = x - Left - 1;
    Height = y - Top - 1;
    Rectangle->bottomRight->setCoords(Left + Width, Top + Height);
}

// Not normalized: after a drag to the left or upwards, right is less than left or bottom less than
// top.
QRect TGraphSelection::GetRectangle() const {
    QRect r;
    r.setCoords(Left, Top, Left + Width, Top + Height);
    return r;
}

void TGraphSelection::HideRectangle() {
    if (Rectangle) Rectangle->setVisible(false);
}

bool TGraphSelection::IsRectangleActive() const {
    return Rectangle && Rectangle->visible();
}

void TGraphSelection::ShowBand(double low, double high) {
    if (!Band) return;
    // Ratios 0 and 1 are the top and bottom of the axis rectangle, so the band spans its full
    // height whatever the vertical range.
    Band->topLeft->setCoords(low, 0);
    Band->bottomRight->setCoords(high, 1);
    Band->setVisible(true);
}

void TGraphSelection::HideBand() {
    if (Band) Band->setVisible(false);
}

bool TGraphSelection::IsBandActive() const {
    return Band && Band->visible();
}

// Without a band both arguments keep their values. A hidden band still gives its last limits, so
// ask IsBandActive first where that matters.
void TGraphSelection::GetBandRange(double& low, double& high) const {
    if (!Band) return;
    low = Band->topLeft->coords().x();
    high = Band->bottomRight->coords().x();
    foundation::OrderDoubles(low, high);
}

} // namespace lu::graphs
