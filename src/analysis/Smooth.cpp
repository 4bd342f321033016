/*
 * Smooths a trace by replacing each Y with the mean of its neighbours in SmoothPoints, while the
 * other functions supply the refusal texts, whose emptiness doubles as the validity test, and the
 * question for even windows.
 */
#include "analysis/Smooth.h"

#include <algorithm>

namespace lu::analysis {

std::string SmoothWindowRefusal(int window) {
    if (window > 1) return {}; // an even window is offered the next odd size
    return "a window of " + std::to_string(window) + (window == 1 ? " point" : " points") +
           " smooths nothing, the smooth window size must be at least " + std::to_string(kSmoothLeastWindow) +
           " points";
}

std::string SmoothPointsRefusal(size_t points) {
    if (points >= 2) return {};
    return "the smoothing needs at least 2 points, the selection holds " + std::to_string(points);
}

bool SmoothPoints(const graphs::TTraceValueDynArray& points, graphs::TTraceValueDynArray& smoothed,
                  int window) {
    // Cleared before the checks, so a refusal leaves no old points behind; `smoothed` must
    // therefore be a different array from `points`.
    smoothed.clear();
    if (!SmoothWindowRefusal(window).empty() || window % 2 == 0 ||
        !SmoothPointsRefusal(points.size()).empty())
        return false;
    const long n = static_cast<long>(points.size());
    const long half = (window - 1) / 2;
    smoothed.resize(points.size());
    for (long i = 0; i < n; ++i) {
        // The half-width shrinks near the ends so that the window stays centred on i: a window of
        // 5 over 6 points gives k = 0, 1, 2, 2, 1, 0.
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
