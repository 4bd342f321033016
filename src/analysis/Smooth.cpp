#include "analysis/Smooth.h"

#include <algorithm>

namespace lu::analysis {

bool SmoothPoints(const graphs::TTraceValueDynArray& points, graphs::TTraceValueDynArray& smoothed,
                  int window) {
    smoothed.clear();
    if (window <= 1 || window % 2 == 0 || points.size() < 2) return false;
    const long n = static_cast<long>(points.size());
    const long half = (window - 1) / 2;
    smoothed.resize(points.size());
    for (long i = 0; i < n; ++i) {
        const long k = std::min({half, i, n - 1 - i});
        long double sum = 0;
        for (long j = i - k; j <= i + k; ++j)
            sum += points[static_cast<size_t>(j)].Y;
        smoothed[static_cast<size_t>(i)] = points[static_cast<size_t>(i)];
        smoothed[static_cast<size_t>(i)].Y = static_cast<double>(sum / (2 * k + 1));
    }
    return true;
}

std::string SmoothWindowQuestion(int window) {
    return "The smooth window size must be an odd number !\r\nSet the smooth window size to " +
           std::to_string(window + 1) + " and continue ? ";
}

} // namespace lu::analysis
