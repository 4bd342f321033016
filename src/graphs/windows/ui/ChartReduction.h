#pragma once
// Hands a trace's points to its plottable. A fast line drawn undersampled gets only the points that
// can change the picture (PixelReducer.h): made again whenever the axes' ranges or the chart's size
// change (zoom, scroll, resize: checked after every layout of the chart, just before it draws) and,
// on a live refresh, only for the new points. The trace keeps every point: marked and hidden points,
// point symbols, data ranges and the analyses read the trace, never the plottable. A trace drawn with
// symbols, or a chart not laid out yet, gets every point.
#include <cstddef>
#include <memory>

#include <QMetaObject>

#include "graphs/windows/PixelReducer.h"

namespace lu::graphs {

class TChartTrace;

class TChartReduction {
public:
    explicit TChartReduction(TChartTrace& trace);
    ~TChartReduction();
    TChartReduction(const TChartReduction&) = delete;
    TChartReduction& operator=(const TChartReduction&) = delete;

    // Hands every point over, reduced; false when the trace is not to be reduced now (the caller
    // hands them over whole).
    bool Push();
    // The points from `from` on were appended: reduces only those against the kept tail; false as
    // Push (the caller adds the new points whole).
    bool PushNew(size_t from);
    // The plottable holds reduced points.
    bool IsReduced() const { return Reduced; }
    // The chart's grid of pixels for the trace's axes now.
    TPixelGrid CurrentGrid() const;

private:
    bool WantsReduction() const;
    // The points were reduced for the axes and size the chart has now.
    bool GridHolds(const TPixelGrid& now) const;
    void AfterLayout();
    void SetGraphPoints();
    void SetCurvePoints(bool onlyNew);

    TChartTrace& Trace;
    std::unique_ptr<TKeyAxisPixels> KeyAxis; // the plottable's key axis, as the chart computes it
    TColumnSampler Columns;                  // a graph (x only grows)
    TCurveReducer Curve;                     // a curve
    TPixelGrid GridUsed;
    bool Reduced = false;
    QMetaObject::Connection Layout;
};

} // namespace lu::graphs
