#pragma once
// The trapezoidal integral of marked points and the mean and RMS deviation of y over their x span,
// shared by the Integral, Average Display and RMS tools. Refusals come back as the text to show.
#include <string>

#include "graphs/model/Trace.h"

namespace lu::analysis {

// Sum of |x[i] - x[i-1]| (y[i] + y[i-1]) / 2, so the sweep direction does not change the sign. Fewer than
// two points: false with "Integral calculus error : invalid points selection !".
bool TrapezoidIntegral(const graphs::TTraceValueDynArray& points, double& integral, std::string& error);
// The integral over |last x - first x| (the mean of y whatever the sweep direction). Equal first and last
// x: false with "Average calculus error : division by zero !".
bool AverageOverSpan(const graphs::TTraceValueDynArray& points, double& average, std::string& error);
// sqrt(sum (y - average)^2 / (n - 2)); false for fewer than three points.
bool RmsAboutAverage(const graphs::TTraceValueDynArray& points, double average, double& rms);
// The RMS divides by the count less two: it needs three points.
inline constexpr size_t kRmsLeastPoints = 3;

} // namespace lu::analysis
