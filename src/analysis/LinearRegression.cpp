/*
 * Fits y = Slope * x + Offset by least squares in one pass of running sums, taking logarithms
 * first where an axis is logarithmic. The means, correlation and quality come from the same sums,
 * so on a logarithmic axis they describe the logs. Refusals are thrown and caught inside
 * LinearRegression, which zeroes the result and logs the reason.
 */
#include "analysis/LinearRegression.h"

#include <cmath>
#include <stdexcept>

#include "numerics/VrMathStats.h"
#include "foundation/LuLOG.h"

namespace lu::analysis {

using namespace numerics;

namespace {

// The residual norm's share of the sum of y, as a percentage kept within 0..100; 0 when y sums to 0.
float RegressionQuality(long double n, long double sx, long double sy, long double sxx, long double syy,
                        long double sxy, long double slope, long double offset) {
    if (sy == 0) return 0;
    // The sum of (y - slope * x - offset)^2 expanded into the sums, so the points are not visited
    // again. Points (0, 1), (1, 3), (2, 2) give slope 0.5, offset 1.5 and a radicand of 1.5;
    // against a y sum of 6 the quality is about 79.6.
    long double radicand = slope * slope * sxx + syy + n * offset * offset - 2 * slope * sxy -
                           2 * offset * sy + 2 * slope * offset * sx;
    // Rounding can leave a near-perfect line a tiny negative radicand: that is a zero residual.
    if (radicand < 0) radicand = 0;
    const long double q = (1 - std::sqrt(radicand) / std::fabs(sy)) * 100;
    if (!std::isfinite(static_cast<double>(q))) return 0;
    return static_cast<float>(q < 0 ? 0 : (q > 100 ? 100 : q));
}

} // namespace

bool LinearRegression(const graphs::TTraceValueDynArray& points, bool logX, bool logY,
                      TRegressionResult& result) {
    result = {};
    try {
        if (points.size() < 2) throw std::runtime_error("invalid points selection");
        long double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (const auto& p : points) {
            double x = p.X, y = p.Y;
            if (logX && !numerics::SafeLog10(x)) continue;
            if (logY && !numerics::SafeLog10(y)) continue;
            n += 1;
            sx += x;
            sy += y;
            sxx += static_cast<long double>(x) * x;
            syy += static_cast<long double>(y) * y;
            sxy += static_cast<long double>(x) * y;
        }
        const long double den = n * sxx - sx * sx;
        // Checked again after the filtering: a single point left gives den = x * x - x * x = 0,
        // and points sharing one x have no slope either.
        if (n == 0 || den == 0) throw std::runtime_error("invalid points");
        const long double slope = (n * sxy - sx * sy) / den;
        const long double offset = (sy - slope * sx) / n;
        const long double mx = sx / n, my = sy / n;
        TRegressionResult r;
        r.Slope = static_cast<double>(slope);
        r.Offset = static_cast<double>(offset);
        r.MeanX = static_cast<double>(mx);
        r.MeanY = static_cast<double>(my);
        const long double sxyC = sxy - n * mx * my, sxxC = sxx - n * mx * mx, syyC = syy - n * my * my;
        // With no spread in x or in y the correlation stays 0 and marked not valid, instead of
        // dividing by zero.
        if (sxxC * syyC > 0) {
            r.Correlation = static_cast<double>(sxyC / std::sqrt(sxxC * syyC));
            r.CorrelationValid = std::fabs(r.Correlation) <= 1;
        }
        r.Quality = RegressionQuality(n, sx, sy, sxx, syy, sxy, slope, offset);
        result = r;
        return true;
    } catch (const std::exception& e) {
        result = {};
        foundation::WriteLogMessage("Error",
                                    std::string("Linear regression calculus error : ") + e.what() + " !");
        return false;
    }
}

} // namespace lu::analysis
