#pragma once
// The circle through the marked points of an arc (typically a Nyquist plot drawn with equal scales): the
// algebraic least-squares circle, optionally refined by a simplex on the RMS distance of the points to
// the circle, and where it crosses the X axis (depression angle, intercepts, the chord and diameter drawn).
#include <string>
#include <vector>

#include "graphs/model/GraphOptions.h"
#include "graphs/model/Trace.h"

namespace lu::analysis {

struct TCircleResult {
    double CentreX = 0, CentreY = 0, R = 0;
    double Rms = 0, Correlation = 0;
    bool RmsValid = false, CorrelationValid = false;
};

// The value of an RMS distance that cannot be computed.
inline constexpr double kCircleRmsNone = 1.7e308;

// The RMS distance of the points to the circle; not valid for no points, for points all exactly on the
// circle, or on a failure (then kCircleRmsNone).
double CircleRmsDistance(const graphs::TTraceValueDynArray& points, bool& valid, double centreX,
                         double centreY, double radius);

// The algebraic circle of the points; `iterative` refines it (only when its RMS distance is valid) and keeps
// the refinement only when it lowers that distance. False with the message to show in `error`
// ("Circular regression calculus error : <reason> !").
bool CircularRegression(const graphs::TTraceValueDynArray& points, bool iterative, TCircleResult& result,
                        std::string& error);

// Where the circle crosses the X axis. Without a crossing every other field stays 0 (so both segments
// are 0). The first segment runs along the X axis between the intercepts for a centre on or above the
// axis, along the diameter from the summit side otherwise; the second is the diameter from the low
// intercept.
struct TCircleCrossing {
    bool Crosses = false;
    double Theta = 0; // radians
    double Low = 0, High = 0;
    graphs::TCursorPoint Seg1Start, Seg1End, Seg2Start, Seg2End;
};
TCircleCrossing CircleAxisCrossing(const TCircleResult& circle);

// The capacitance at the summit of an impedance arc: 1 / (2 pi f R) with f the frequency of the first point
// reaching the largest -Im(Z). False without points, with a resistance not above 0 or a frequency not above
// 0.
bool CircleCapacitance(const std::vector<double>& minusImZ, const std::vector<double>& frequencies,
                       double resistance, double& capacitance);

} // namespace lu::analysis
