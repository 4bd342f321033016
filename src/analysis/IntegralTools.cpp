/*
 * Integrates a curve by trapezoids, derives its mean over X from that integral, and measures the
 * spread about a mean the caller supplies. Each result is zeroed first, so a refusal leaves 0.
 */
#include "analysis/IntegralTools.h"

#include <cmath>

namespace lu::analysis {

bool TrapezoidIntegral(const graphs::TTraceValueDynArray& points, double& integral, std::string& error) {
    integral = 0;
    error.clear();
    if (points.size() < 2) {
        error = "Integral calculus error : invalid points selection !";
        return false;
    }
    long double sum = 0;
    // Widths count as positive, so a descending X keeps the sign of Y: (2, 3), (0, 1) gives 4, as
    // in ascending order.
    for (size_t i = 1; i < points.size(); ++i)
        sum += std::fabs(points[i].X - points[i - 1].X) *
               (static_cast<long double>(points[i].Y) + points[i - 1].Y) / 2;
    integral = static_cast<double>(sum);
    return true;
}

bool AverageOverSpan(const graphs::TTraceValueDynArray& points, double& average, std::string& error) {
    average = 0;
    double integral = 0;
    if (!TrapezoidIntegral(points, integral, error)) return false;
    const double span = std::fabs(points.back().X - points.front().X);
    // A curve that returns to its first X has an integral but no span.
    if (span == 0) {
        error = "Average calculus error : division by zero !";
        return false;
    }
    average = integral / span;
    return true;
}

bool RmsAboutAverage(const graphs::TTraceValueDynArray& points, double average, double& rms) {
    rms = 0;
    // The limit must stay above 2, since the divisor is the count less two.
    if (points.size() < kRmsLeastPoints) return false;
    long double sum = 0;
    for (const auto& p : points)
        sum += (p.Y - average) * static_cast<long double>(p.Y - average);
    rms = std::sqrt(static_cast<double>(sum / (points.size() - 2)));
    return true;
}

} // namespace lu::analysis
