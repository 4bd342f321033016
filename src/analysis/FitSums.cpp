/*
 * Pairs the points of two curves by index, without comparing their X, and returns the plain sum of
 * squares, not divided by the count: {1, 2} against {1.5, 2, 9} gives 0.25.
 */
#include "analysis/FitSums.h"

#include <algorithm>

namespace lu::analysis {

double SumSquaredDiffY(const graphs::TTraceValueDynArray& a, const graphs::TTraceValueDynArray& b) {
    double sum = 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        sum += (a[i].Y - b[i].Y) * (a[i].Y - b[i].Y);
    return sum;
}

double SumSquaredDiff(std::span<const double> a, std::span<const double> b) {
    double sum = 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

} // namespace lu::analysis
