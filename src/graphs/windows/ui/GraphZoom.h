#pragma once
// Zooming a chart's axes (by a percentage, around a mouse point, after the chart's own rectangle
// zoom) with the history "Zoom Back" walks back through; and the rubber-band rectangle and X band of
// the selection mode. Each zoom step ends automatic scaling of the three axes and keeps equal scales.
#include <functional>

#include <QPoint>
#include <QRect>

#include "graphs/windows/ZoomHistory.h"

class QCustomPlot;
class QCPItemRect;

namespace lu::graphs {

class TGraphSetupControler;

class TGraphZoom {
public:
    explicit TGraphZoom(TGraphSetupControler* controler);

    void PushZoom();
    void Clear() { History.Clear(); }
    // The axes' ranges shown now.
    TZoomEntry View() const;
    // The user loaded other files into the graph, which now shows their data's range: "Back" returns to
    // `before`, the view shown until the load.
    void KeepViewBeforeLoad(const TZoomEntry& before);
    // A full automatic scale ends the zoom history, except the one step back from a load's view.
    void AfterFullAutoScale();
    // The graph takes a run's files: a history that began at a load ends ("Back" greyed), zooms alone stay.
    void ForgetLoad();
    bool CanZoomBack() const { return History.CanZoomBack(); }
    int HistoryCount() const { return History.Count(); }
    void ZoomByPercent(int percent);
    // The chart has already set the ranges from the dragged rectangle.
    void AfterChartZoom();
    // Zoom in (0.90) around the pixel point, or out (1.10) around the centre.
    void ZoomAtPoint(QPoint point, bool zoomIn);
    void ZoomBack();

    // Called after each step and zoom back (the graph windows refresh their tool buttons).
    std::function<void()> NotifyGraphHook;

private:
    void AfterZoomStep();

    QCustomPlot* Chart = nullptr;
    TGraphSetupControler* Controler = nullptr;
    TZoomHistory History;
};

class TGraphSelection {
public:
    explicit TGraphSelection(TGraphSetupControler* controler);

    void StartRectangle(int x, int y);
    void ResizeRectangle(int x, int y);
    // (left, top, left + width, top + height) in chart pixels; not normalised.
    QRect GetRectangle() const;
    void HideRectangle();
    bool IsRectangleActive() const;

    // The X band: shown by the chart form; its ends give an X range.
    void ShowBand(double low, double high);
    void HideBand();
    bool IsBandActive() const;
    void GetBandRange(double& low, double& high) const;

    QCPItemRect* RectangleItem() const { return Rectangle; }
    QCPItemRect* BandItem() const { return Band; }

private:
    QCustomPlot* Chart = nullptr;
    QCPItemRect* Rectangle = nullptr;
    QCPItemRect* Band = nullptr;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

} // namespace lu::graphs
