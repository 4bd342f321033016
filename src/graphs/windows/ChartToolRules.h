#pragma once
// The arithmetic of the chart's analysis drawings and axis labels, free of the chart: label
// increments, fit-line ends, the monotonic test of shaded bands, cursor hits, the hint box's place
// and the drawable limits of the circle.
#include <cstdint>
#include <vector>

#include "graphs/model/GraphOptions.h"
#include "graphs/model/Trace.h"

namespace lu::graphs {

// True exactly for the axis process "logarithmic spacing".
bool IsLogAxisMode(uint8_t code);
// X is Ewe and Y is I or <I> (the polarisation-resistance tool's axes).
bool IsRpCompatibleAxes(int xVariable, int yVariable);

struct TAxisIncrementInput {
    bool Logarithmic = false;
    bool SinglePoint = false; // one trace of a one-point file
    double Min = 0, Max = 0;
    double LabelExtentPx = 0;  // the larger extent of the labels of the minimum and maximum
    double LengthPx = 0;       // the plotting rectangle along the axis
    int SeparationPercent = 0; // label separation, 0 for none
    int MaxLabels = 10;        // 10 on the 2D chart, 6 on the 3D chart
};
// The labels' increment; 0 lets the chart choose. `labels` receives the number of labels aimed at.
double ComputeAxisIncrement(const TAxisIncrementInput& in, int* labels = nullptr);
// The next value of 1, 2, 5 times a power of ten strictly above `value`.
double NextOneTwoFive(double value);

// The two ends of a fit line y = slope x + offset (y = slope log10 x + offset on a logarithmic axis).
struct TLineEnds {
    TCursorPoint A, B;
};
TLineEnds FitLineEnds(bool logarithmic, double slope, double offset, double x1, double x2, double minX,
                      double maxX, double minY, double maxY, bool clip);

// Whether the X values never run against the direction of the first two (null points skipped).
bool IsMonotonicX(const TValues& x, const std::vector<uint8_t>& null);

// How the values along one axis changed through a rebuild of a trace: new = Scale old + Shift (a change of
// unit, or of unit under log|x|, is such a map). Found from the same points before and after; false when
// the points cannot tell (another count of points, none kept, a point shown before hidden now) or do not
// follow one such map (another process, other points shown).
struct TAxisValueMap {
    double Scale = 1, Shift = 0;
    double Apply(double v) const { return Scale * v + Shift; }
    bool Identity() const { return Scale == 1 && Shift == 0; }
};
bool FindAxisValueMap(const TValues& before, const std::vector<uint8_t>& nullBefore, const TValues& after,
                      const std::vector<uint8_t>& nullAfter, TAxisValueMap& map);

// A press at (x, y) hits a cursor drawn at (px, py) with pointer size r.
bool CursorHit(int x, int y, int px, int py, int r);

// The hint box's top-left corner for a box w x h at the cursor (x, y) on a chart `chartWidth` wide.
void HintBoxPlace(int x, int y, int w, int h, int chartWidth, int& left, int& top);

// A custom-placed legend (left, top, width, height) moved back into a form formWidth x formHeight:
// left and top not below 0; more than half of it beyond the right or bottom edge: it ends at that edge.
void KeepInView(int& left, int& top, int width, int height, int formWidth, int formHeight);

// An axis's map from values to pixels (linear, or logarithmic when Log).
struct TPixelMap {
    double Lower = 0, Upper = 1;           // the axis range
    double PixelLower = 0, PixelUpper = 1; // where its ends are drawn
    bool Log = false;
    double ToPixel(double v) const;
};
// The visible point of the series nearest to the pixel (trace index), -1 without one.
int NearestPointIndex(const TTraceSeries& s, const TPixelMap& x, const TPixelMap& y, double px, double py);

// The largest pixel coordinate the circle may be drawn with.
constexpr double kCircleLimit = 67108863;
bool CircleDrawable(double cx, double cy, double r, double left, double top, double right, double bottom);

// What of the circle-fit drawing is drawn, all in pixels: the centre (cx, cy) with radius r in the
// plotting rectangle; with the arc flag, the arc from arc start to arc end (counter-clockwise, as
// angles in degrees with y upwards) and the chord from line start to line end.
struct TCirclePlan {
    bool Circle = false; // the centre and, without the arc flag, the whole circle
    bool Arc = false;
    bool Line = false;
    double StartAngle = 0, SpanAngle = 0;
    TCursorPoint LineA, LineB;
};
struct TCirclePixels {
    double Cx = 0, Cy = 0, R = 0;
    bool ArcFlag = false;
    TCursorPoint ArcStart, ArcEnd, LineStart, LineEnd;
    bool Swap = false; // the two direction bytes differ
};
TCirclePlan PlanCircle(const TCirclePixels& c, double left, double top, double right, double bottom);

} // namespace lu::graphs
