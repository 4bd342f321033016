#pragma once
// The arithmetic of chart axes, kept apart from any chart so that it can be checked alone: margins
// around fitted data, equal scale on X and Y1, log spacing, scrolling, zooming and stacked Y axes.
// Ranges are in axis units (the values as drawn). Nothing here throws.
#include <optional>

#include "graphs/model/GraphOptions.h" // ExpandAxisRange
#include "graphs/model/GraphSetup.h"

namespace lu::graphs {

struct TAxisSpan {
    double Min = 0;
    double Max = 0;
    bool operator==(const TAxisSpan&) const = default;
};

// The range FitAxisToSeries sets from the data extremes, or nothing when the axis keeps its range:
// equal extremes give the single value for a graph whose one trace holds one point, else the span around
// the value that OneValueAroundSpan gives.
std::optional<TAxisSpan> FittedAxisRange(double dataMin, double dataMax, bool logarithmic, bool singlePoint);

// The range of an axis whose points all hold one value (a potential held, a zero current): half a unit of
// the value's decade either side of it (0 gives -0.5..0.5), a decade either side on a logarithmic axis,
// so that its ticks differ and read as numbers of the value's size. Nothing for a value a logarithmic
// axis cannot show.
std::optional<TAxisSpan> OneValueAroundSpan(double value, bool logarithmic);

// The range of a 3D axis whose points all hold one value (the cycle number of a one-cycle file): a
// unit of the value's decade from it (away from 0 for a negative value; 0 gives 0..1), so that its
// ticks read as numbers of the value's size.
TAxisSpan OneValueAxisSpan(double value);

// Ranges that give one axis unit the same length on X and Y1 (plot W x H pixels). `screenFactor`
// corrects non-square pixels (1 for square ones). Without force an axis is only ever widened: the
// axis with fewer units per pixel widens; with force the X axis alone is widened or narrowed.
// Nothing changes when W or H is not positive.
struct TEqualScaleResult {
    TAxisSpan X;
    TAxisSpan Y;
};
TEqualScaleResult EqualizeAxesScale(int widthPx, int heightPx, double screenFactor, TAxisSpan x, TAxisSpan y,
                                    bool force);

// The screen factor of EqualizeAxesScale: 1 without a screen size; with a user ratio other than -1
// that ratio over the pixel ratio; else the screen's own aspect ratio over the pixel ratio; with the
// millimetre method the ratio of millimetres per pixel horizontally and vertically.
struct TScreenGeometry {
    int WidthPx = 0, HeightPx = 0;
    double WidthMm = 0, HeightMm = 0;
    double AspectRatio = 0; // the display's own width/height, 0 when unknown
};
double EqualScaleScreenFactor(const TScreenGeometry& screen, double userScreenRatio, bool useMillimetres);

// Switching an axis to log spacing while its minimum is negative: both ends negative gives
// |min| .. |max|; otherwise 1.0 .. styleMax. An axis whose minimum is not negative keeps its range.
std::optional<TAxisSpan> LogSpacingRange(TAxisSpan current, double styleMax);

// One scroll step: the range moves by a tenth of its span, backwards toward lower values.
TAxisSpan ScrollAxisRange(TAxisSpan current, bool backwards);

// Zoom around a point: the span times `factor` (0.90 in, 1.10 out). Zooming in centres on `value` and
// keeps the new range inside the old one; zooming out keeps the centre. Nothing when the result
// would be empty. A logarithmic axis (of positive ends) zooms its span in decades.
std::optional<TAxisSpan> ZoomAxisRangeAtValue(TAxisSpan current, double factor, double value, bool zoomIn,
                                              bool logarithmic = false);

// The chart's percentage zoom: each end moves in by (percent - 100) % of the span (110 narrows to
// 80 %, 90 widens to 120 %); on a logarithmic axis (of positive ends), by that part of its decades.
TAxisSpan ZoomAxisRangeByPercent(TAxisSpan current, int percent, bool logarithmic = false);

// Stacked Y axes share the plot height: Y1 ends where Y2 starts.
bool HasStackedYAxes(const TGraphSetup& setup);
// On: the percent limited to 5..95 (not a number gives 5) becomes Y1 EndPos and Y2 StartPos.
// Off: Y1 EndPos 100, Y2 StartPos 0.
void SetStackedYAxes(TGraphSetup& setup, bool on, double percent);

} // namespace lu::graphs
