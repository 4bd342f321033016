#pragma once
// The extrema of marked points: the first point reaching the smallest y, and the first reaching the
// largest y unless the last point holds it (then the last).
#include <cstddef>

#include "graphs/model/Trace.h"

namespace lu::analysis {

// False for no points.
bool FindMinMax(const graphs::TTraceValueDynArray& points, size_t& minIndex, size_t& maxIndex);

} // namespace lu::analysis
