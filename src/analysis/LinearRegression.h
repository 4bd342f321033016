#pragma once
// The least-squares line through a tool's analysis points, shared by the line-fitting tools. Sums are
// taken in extended precision; points that a logarithmic axis cannot show (value <= 0) are left out.
#include <string>

#include "graphs/model/Trace.h"

namespace lu::analysis {

struct TRegressionResult {
    double Slope = 0, Offset = 0, MeanX = 0, MeanY = 0;
    double Correlation = 0;
    bool CorrelationValid = false;
    float Quality = 0; // percent, 0..100
};

// True when a line was found. On failure the result is all zeros and the log gets
// "Linear regression calculus error : <reason> !"; nothing is shown.
bool LinearRegression(const graphs::TTraceValueDynArray& points, bool logX, bool logY,
                      TRegressionResult& result);

} // namespace lu::analysis
