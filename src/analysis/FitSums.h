#pragma once
// The chi-square sums that the window's fits share: the squared differences of two curves taken over
// the shorter of the two; 0 when either is empty.
#include <span>

#include "graphs/model/Trace.h"

namespace lu::analysis {

double SumSquaredDiffY(const graphs::TTraceValueDynArray& a, const graphs::TTraceValueDynArray& b);
double SumSquaredDiff(std::span<const double> a, std::span<const double> b);

} // namespace lu::analysis
