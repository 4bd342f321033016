/*
 * Holds the geometry and number rules behind the chart's drawing tools: label increments, line
 * ends, value maps between two states of an axis, hit tests, hint placement and circle plans. The
 * functions keep no state and work on the values passed in, so callers do the drawing and storing
 * themselves. Input that cannot be used is answered by a fallback value, a false or an index of
 * -1, not by an exception. Circle planning depends on CircleDrawable and on kCircleLimit, which
 * bounds the coordinates that may be drawn.
 */
#include "graphs/windows/ChartToolRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <stdexcept>

#include "datafiles/VarIds.h"
#include "graphs/model/AxisProcesses.h"

namespace lu::graphs {

bool IsLogAxisMode(uint8_t code) {
    return code == kProcessLogSpacing;
}

bool IsRpCompatibleAxes(int xVariable, int yVariable) {
    return xVariable == datafiles::kVarEwe_V &&
           (yVariable == datafiles::kVarI_mA || yVariable == datafiles::kVarMeanI_mA);
}

// Returns the next member of the 1-2-5 series strictly above the value, so repeated calls always
// advance: 3 gives 5, and 5 gives 10. Zero and negative values start the series at 1e-12.
double NextOneTwoFive(double value) {
    if (!std::isfinite(value)) return value;
    if (value <= 0) return 1e-12;
    double power = std::pow(10.0, std::floor(std::log10(value)));
    // A value of 5 or more times its power needs the next power of ten; the further passes leave
    // room for rounding in log10 and pow.
    for (int guard = 0; guard < 4; ++guard, power *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (m * power > value) return m * power;
    return value * 2;
}

double ComputeAxisIncrement(const TAxisIncrementInput& in, int* labels) {
    try {
        // Zero is returned here before labels is written, so the caller's label count keeps its
        // earlier value.
        if (in.Logarithmic || in.SinglePoint) return 0;
        double s = in.LabelExtentPx;
        if (in.SeparationPercent > 0) s += std::nearbyint(in.SeparationPercent * 0.01 * s);
        int n = s <= 0 ? 1 : static_cast<int>(std::nearbyint(in.LengthPx / s));
        const int largest = in.MaxLabels;
        // The floor of 3 is applied last and wins even over a smaller MaxLabels.
        n = std::max(3, std::min(n, largest));
        if (labels) *labels = n;
        const double range = std::fabs(in.Max - in.Min);
        double inc = range != 0 ? range / (n + 1) : 1;
        // Only with a separation is the increment rounded. A label of 40 px at 50 % takes 60, so
        // 600 px allow n = 10 if MaxLabels does; a range of 100 starts at 100 / 11 = 9.09, is
        // raised to 10, then yields c = 10 and stops.
        if (in.SeparationPercent > 0) {
            int c = n + 1;
            // Each step grows the increment along the 1-2-5 series, so the loop ends; the guard only
            // stops it for ranges that are not numbers.
            for (int guard = 0; guard < 4000; ++guard) {
                const double q = range / inc;
                // Converting a double beyond the int range is undefined, so the quotient is
                // checked first. NaN fails the test too and takes the other branch.
                if (std::fabs(q) < 2147483647.0) {
                    c = static_cast<int>(std::nearbyint(q));
                    if (c > n) inc = NextOneTwoFive(inc);
                } else {
                    inc = NextOneTwoFive(inc);
                }
                if (!(c > n && inc <= range && std::isfinite(inc))) break;
            }
        }
        // An infinite range remains infinite here and falls to the 1e-12 below, so the result is a
        // finite positive number.
        if (std::isinf(inc)) inc = range;
        if (!std::isfinite(inc)) return 1e-12;
        return std::max(inc, 1e-12);
    } catch (...) {
        return 0;
    }
}

TLineEnds FitLineEnds(bool logarithmic, double slope, double offset, double x1, double x2, double minX,
                      double maxX, double minY, double maxY, bool clip) {
    auto line = [&](double x) { return slope * x + offset; };
    // On a logarithmic axis the line is straight in log10(x). Its ends stay at x1 and x2, and clip
    // has no effect.
    if (logarithmic) return {{x1, slope * std::log10(x1) + offset}, {x2, slope * std::log10(x2) + offset}};
    const double dx = maxX - minX, dy = maxY - minY;
    TLineEnds e{{minX - dx / 10, line(minX - dx / 10)}, {maxX + dx / 10, line(maxX + dx / 10)}};
    if (!clip) return e;
    const double low = minY - dy / 10, high = maxY + dy / 10;
    // Slides an end along the line to a given height by solving for x. With slope 2, offset 0 and
    // both axes 0..10, the ends (-1, -2) and (11, 22) become (-0.5, -1) and (5.5, 11).
    auto moveTo = [&](TCursorPoint& p, double y) {
        // A flat line outside the height limits has no x that brings it inside; the throw leads to
        // the catch below, which falls back to x1 and x2. A flat line within the limits is never
        // moved.
        if (slope == 0) throw std::domain_error("flat");
        p = {(y - offset) / slope, y};
    };
    try {
        if (slope > 0) {
            if (e.A.Y < low) moveTo(e.A, low);
            if (e.B.Y > high) moveTo(e.B, high);
        } else {
            if (e.A.Y > high) moveTo(e.A, high);
            if (e.B.Y < low) moveTo(e.B, low);
        }
        if (!std::isfinite(e.A.X) || !std::isfinite(e.B.X)) throw std::domain_error("infinite");
    } catch (...) {
        return {{x1, line(x1)}, {x2, line(x2)}};
    }
    return e;
}

bool IsMonotonicX(const TValues& x, const std::vector<uint8_t>& null) {
    auto isNull = [&](size_t i) { return i < null.size() && null[i] != 0; };
    int direction = 0; // 1 rising, -1 falling
    for (size_t i = 1; i < x.size(); ++i) {
        // A null point breaks the chain: the values on either side of it are not compared with
        // each other. Equal neighbours fit both directions.
        if (isNull(i) || isNull(i - 1)) continue;
        if (direction == 0) direction = x[0] <= x[1] ? 1 : -1;
        if (direction > 0 && x[i] < x[i - 1]) return false;
        if (direction < 0 && x[i] > x[i - 1]) return false;
    }
    return true;
}

// Looks for a scale and shift that turn every kept value before into the value after, so drawings
// can follow an axis whose unit or offset changed. The map is derived from two points and then
// checked against all kept ones. Use it only on true, since a failed check can leave computed
// values in it.
bool FindAxisValueMap(const TValues& before, const std::vector<uint8_t>& nullBefore, const TValues& after,
                      const std::vector<uint8_t>& nullAfter, TAxisValueMap& map) {
    map = {};
    if (before.size() != after.size()) return false;
    auto kept = [&](size_t i) {
        return (i >= nullBefore.size() || !nullBefore[i]) && (i >= nullAfter.size() || !nullAfter[i]) &&
               std::isfinite(before[i]) && std::isfinite(after[i]);
    };
    // A point shown before and hidden now: the drawings were made on points no longer shown.
    for (size_t i = 0; i < before.size(); ++i) {
        const bool shownBefore = (i >= nullBefore.size() || !nullBefore[i]) && std::isfinite(before[i]);
        if (shownBefore && i < nullAfter.size() && nullAfter[i]) return false;
    }
    // The map through the points of the smallest and the largest value before.
    size_t lo = before.size(), hi = before.size();
    for (size_t i = 0; i < before.size(); ++i) {
        if (!kept(i)) continue;
        if (lo == before.size() || before[i] < before[lo]) lo = i;
        if (hi == before.size() || before[i] > before[hi]) hi = i;
    }
    // lo and hi are set by the same first kept point, so testing one is enough to know that none
    // was kept.
    if (lo == before.size()) return false;
    if (before[hi] > before[lo]) {
        // The two extremes are the farthest apart, which keeps rounding in the scale small. Before
        // 1, 2, 3 and after 10, 20, 30 give a scale of 20 / 2 = 10 and a shift of 0.
        map.Scale = (after[hi] - after[lo]) / (before[hi] - before[lo]);
        map.Shift = after[lo] - map.Scale * before[lo];
    } else {
        map.Shift = after[lo] - before[lo]; // one value only: a shift
    }
    // A scale of 0 would collapse all drawings onto a single value.
    if (!std::isfinite(map.Scale) || !std::isfinite(map.Shift) || map.Scale == 0) return false;
    double span = 0;
    for (size_t i = 0; i < after.size(); ++i)
        if (kept(i)) span = std::max(span, std::fabs(after[i]));
    // Single-precision values read again differ in their seventh digit at most.
    const double tolerance = 1e-6 * std::max(span, 1e-300);
    for (size_t i = 0; i < before.size(); ++i)
        if (kept(i) && std::fabs(map.Apply(before[i]) - after[i]) > tolerance) return false;
    // Float noise of an unchanged axis is no change.
    if (std::fabs(map.Scale - 1) < 1e-12 && std::fabs(map.Shift) <= 1e-12 * std::max(span, 1e-300)) map = {};
    return true;
}

bool CursorHit(int x, int y, int px, int py, int r) {
    const double dx = x - px, dy = y - py;
    // The squared distance may reach twice r squared, so the corners of a square of half side r
    // still hit: with r = 5 the limit is 50, and an offset of (5, 5) counts.
    return dx * dx + dy * dy <= 2.0 * r * r;
}

void HintBoxPlace(int x, int y, int w, int h, int chartWidth, int& left, int& top) {
    // The box flips to the left of the point when it would pass the right edge: x 380 and w 60 on
    // a width of 400 give 315.
    left = x + w > chartWidth ? x - w - 5 : x + 5;
    top = y - h - 10;
}

double TPixelMap::ToPixel(double v) const {
    if (Log) {
        if (!(v > 0) || !(Lower > 0) || !(Upper > 0)) return std::numeric_limits<double>::quiet_NaN();
        // The base of the logarithm cancels out. With 1..100 on pixels 0..200, the value 10 lands
        // at 100; values outside the range are extrapolated.
        return PixelLower + (std::log(v / Lower) / std::log(Upper / Lower)) * (PixelUpper - PixelLower);
    }
    return PixelLower + (v - Lower) / (Upper - Lower) * (PixelUpper - PixelLower);
}

int NearestPointIndex(const TTraceSeries& s, const TPixelMap& x, const TPixelMap& y, double px, double py) {
    int best = -1;
    double bestD = std::numeric_limits<double>::infinity();
    const int n = s.Count();
    for (int i = 0; i < n; ++i) {
        if (s.Null[static_cast<size_t>(i)]) continue;
        const double dx = x.ToPixel(s.X[static_cast<size_t>(i)]) - px;
        const double dy = y.ToPixel(s.Y[static_cast<size_t>(i)]) - py;
        const double d = dx * dx + dy * dy;
        // A NaN distance, as from a non-positive value on a log axis, never compares smaller, so
        // that point is passed over. On a tie the earlier point wins.
        if (d < bestD) bestD = d, best = i;
    }
    return best;
}

bool CircleDrawable(double cx, double cy, double r, double left, double top, double right, double bottom) {
    auto in = [](double v) { return v >= -kCircleLimit && v <= kCircleLimit; };
    // The circle's bounding square must touch the view, and its edges must lie within
    // kCircleLimit.
    return cx >= left - r && cx <= right + r && cy >= top - r && cy <= bottom + r && in(cx - r) &&
           in(cy + r) && in(cx + r) && in(cy - r);
}

void KeepInView(int& left, int& top, int width, int height, int formWidth, int formHeight) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    // An overhang of up to half the width is tolerated. With width 100 and formWidth 400, left 350
    // stays but 351 becomes 300; a form narrower than the box gives 0.
    if (left + width - formWidth > width / 2) left = std::max(formWidth - width, 0);
    if (top + height - formHeight > height / 2) top = std::max(formHeight - height, 0);
}

TCirclePlan PlanCircle(const TCirclePixels& c, double left, double top, double right, double bottom) {
    TCirclePlan plan;
    if (!CircleDrawable(c.Cx, c.Cy, c.R, left, top, right, bottom)) return plan;
    plan.Circle = true;
    if (!c.ArcFlag) return plan;
    auto in = [](const TCursorPoint& p) {
        return p.X >= -kCircleLimit && p.X <= kCircleLimit && p.Y >= -kCircleLimit && p.Y <= kCircleLimit;
    };
    TCursorPoint a = c.ArcStart, b = c.ArcEnd, la = c.LineStart, lb = c.LineEnd;
    // Swapping the arc's ends selects the complementary arc; the line ends are swapped along with
    // them so they stay paired.
    if (c.Swap) {
        std::swap(a, b);
        std::swap(la, lb);
    }
    plan.Arc = in(a) && in(b);
    plan.Line = plan.Arc && in(la) && in(lb);
    if (!plan.Arc) return plan;
    // Angles of the radials through the two points, y pointing up as on the screen.
    const auto angle = [&](const TCursorPoint& p) {
        return std::atan2(c.Cy - p.Y, p.X - c.Cx) * 180.0 / std::numbers::pi;
    };
    plan.StartAngle = angle(a);
    double span = angle(b) - plan.StartAngle;
    // The angles lie within -180..180, so an arc crossing 180 gives a negative difference: from
    // 170 to -170 is -340, which becomes 20. Equal angles give a full turn.
    while (span <= 0)
        span += 360;
    while (span > 360)
        span -= 360;
    plan.SpanAngle = span;
    plan.LineA = la;
    plan.LineB = lb;
    return plan;
}

} // namespace lu::graphs
