/*
 * Finds both extremes in one pass by strict comparisons, so an equal later value does not replace
 * the index already held.
 */
#include "analysis/MinMax.h"

namespace lu::analysis {

bool FindMinMax(const graphs::TTraceValueDynArray& points, size_t& minIndex, size_t& maxIndex) {
    if (points.empty()) return false;
    minIndex = 0;
    maxIndex = points.size() - 1;
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].Y < points[minIndex].Y) minIndex = i;
        if (points[i].Y > points[maxIndex].Y) maxIndex = i;
    }
    return true;
}

} // namespace lu::analysis
