#pragma once
// The centred moving average of the Smooth tool (closed by its build switch; kept with its tests).
#include <string>

#include "graphs/model/Trace.h"

namespace lu::analysis {

inline constexpr int kSmoothDefaultWindow = 11;

// The smallest window that smooths: one of a point leaves the points as they are.
inline constexpr int kSmoothLeastWindow = 3;
// Why a window of this size cannot smooth (1 or less: the next odd size would smooth nothing either), or "".
std::string SmoothWindowRefusal(int window);
// Why these points cannot be smoothed with an odd window (fewer than two points), or "".
std::string SmoothPointsRefusal(size_t points);

// One output point per input point, y the mean over the largest symmetric window of at most `window`
// points that fits (so the ends keep their values). False (output empty) for a window of 1 or less, an
// even window or fewer than two points.
bool SmoothPoints(const graphs::TTraceValueDynArray& points, graphs::TTraceValueDynArray& smoothed,
                  int window);
// The question asked for an even window.
std::string SmoothWindowQuestion(int window);

} // namespace lu::analysis
