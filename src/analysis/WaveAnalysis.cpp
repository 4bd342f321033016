/*
 * Works out a half-wave potential in stages: two index ranges are picked from the selected points,
 * a line for each end is combined into a bisector, and that bisector is intersected with the data.
 * WaveScaleRatio supplies the factor WaveBisector needs to measure angles as drawn. The functions
 * share no state. The two that can refuse clear the error text first and return false with a
 * message.
 */
#include "analysis/WaveAnalysis.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/LuUtils.h"

namespace lu::analysis {

namespace {

constexpr size_t kWaveMinPoints = 10;
constexpr double kWaveLowShare = 0.2, kWaveHighShare = 0.8;

} // namespace

bool DefineWaveRanges(const graphs::TTraceValueDynArray& points, std::array<int32_t, 2>& range1,
                      std::array<int32_t, 2>& range2, std::string& error) {
    error.clear();
    if (points.size() < kWaveMinPoints) {
        error = "Not enough points selected for the analysis !";
        return false;
    }
    const size_t n = points.size();
    range1 = {points[0].TraceIndex, points[1].TraceIndex};
    range2 = {points[n - 2].TraceIndex, points[n - 1].TraceIndex};
    const double span = std::fabs(points[n - 1].X - points[0].X);
    // Later points overwrite earlier ones, so each bound ends on the last point that qualifies.
    // With X = 0, 1, ... 10 the span is 10: point 1 closes range 1 (d < 2) and point 7 opens range
    // 2 (d < 8).
    for (size_t i = 1; i + 1 < n; ++i) {
        const double d = std::fabs(points[i].X - points[0].X);
        if (d < kWaveLowShare * span)
            range1[1] = points[i].TraceIndex;
        else if (d < kWaveHighShare * span)
            range2[0] = points[i].TraceIndex;
    }
    // Both ranges are already overwritten by now, so callers may use them only when the result is
    // true.
    if (range1[1] >= range2[0]) {
        error = "Cannot perform the analysis on the points selected !";
        return false;
    }
    for (auto* r : {&range1, &range2})
        if ((*r)[0] > (*r)[1]) std::swap((*r)[0], (*r)[1]);
    return true;
}

double WaveScaleRatio(double xMin, double xMax, double yMin, double yMax, int plotWidth, int plotHeight,
                      double pixelAspect) {
    const double kx = (xMax - xMin) / plotWidth;
    const double ky = (yMax - yMin) * pixelAspect / plotHeight;
    return kx / ky;
}

void WaveBisector(double slope1, double offset1, double slope2, double offset2, double scaleRatio,
                  double& slope, double& offset) {
    // Equal slopes must leave here, because the intersection divides by their difference.
    if (slope1 == slope2) {
        slope = slope1;
        offset = (offset1 + offset2) / 2;
        return;
    }
    const double xi = (offset2 - offset1) / (slope1 - slope2);
    const double yi = slope1 * xi + offset1;
    const double k = scaleRatio;
    // Angles are averaged, not slopes: with k = 1, slopes 0 and 1 give tan(22.5°), about 0.414,
    // not 0.5. Multiplying by k gives the slope on screen, and dividing by k returns to data
    // units.
    slope = std::tan((std::atan(slope1 * k) + std::atan(slope2 * k)) / 2) / k;
    offset = yi - slope * xi;
}

bool SearchHalfWavePotential(const std::vector<double>& xs, const std::vector<double>& ys, int32_t fromIndex,
                             int32_t toIndex, double slope, double offset, double& e, std::string& error) {
    error.clear();
    foundation::OrderIntegers(fromIndex, toIndex);
    const int32_t count = static_cast<int32_t>(std::min(xs.size(), ys.size()));
    // Each step tests the segment from i - 1 to i, so the search starts at 1 at the earliest.
    for (int32_t i = std::max(fromIndex, 1); i <= toIndex && i < count; ++i) {
        const double x0 = xs[static_cast<size_t>(i - 1)], y0 = ys[static_cast<size_t>(i - 1)];
        const double x1 = xs[static_cast<size_t>(i)], y1 = ys[static_cast<size_t>(i)];
        // One NaN drops both segments that touch it.
        if (std::isnan(y0) || std::isnan(y1) || x0 == x1) continue;
        const double a = (y1 - y0) / (x1 - x0);
        if (a == slope) continue;
        const double b = y1 - a * x1;
        const double x = (offset - b) / (a - slope);
        if (x >= std::min(x0, x1) && x <= std::max(x0, x1)) {
            e = x;
            return true;
        }
    }
    error = "Cannot find E1/2 value on the selected points !";
    return false;
}

// Zero passes this test and the cathodic one under either convention.
bool WaveAnodicShown(double value, bool positiveOxidation) {
    return positiveOxidation ? value >= 0 : value <= 0;
}

bool WaveCathodicShown(double value, bool positiveOxidation) {
    return positiveOxidation ? value <= 0 : value >= 0;
}

} // namespace lu::analysis
