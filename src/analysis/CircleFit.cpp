/*
 * Fits a circle to points in closed form, can refine it with a simplex, and derives from it the
 * X-axis crossings used for drawing. The distance function serves twice, as the reported quality
 * of the fit and as the objective the simplex lowers. The crossing works on a finished fit result,
 * while the capacitance needs only the impedance data and a resistance. Nothing is kept between
 * calls.
 */
#include "analysis/CircleFit.h"

#include <cmath>
#include <stdexcept>

#include "numerics/VrMathMinimisers.h"

namespace lu::analysis {

using namespace numerics;

namespace {

constexpr double kCircleSimplexTol = 1e-20, kCircleSimplexStep = 0.01;
constexpr int32_t kCircleSimplexEvaluations = 100;
constexpr uint8_t kCircleSimplexRelative = 1;

} // namespace

double CircleRmsDistance(const graphs::TTraceValueDynArray& points, bool& valid, double centreX,
                         double centreY, double radius) {
    valid = false;
    if (points.empty()) return kCircleRmsNone;
    long double sum = 0;
    // Each residual is the radius minus the distance to the centre, so points inside and outside
    // the circle weigh alike once squared.
    for (const auto& p : points) {
        const long double d = radius - std::hypot(p.X - centreX, p.Y - centreY);
        sum += d * d;
    }
    // Written as a negated comparison so that a NaN sum is refused together with a zero one.
    if (!(sum > 0) || !std::isfinite(static_cast<double>(sum))) return kCircleRmsNone;
    const double rms = std::sqrt(static_cast<double>(sum / points.size()));
    valid = rms < kCircleRmsNone;
    return valid ? rms : kCircleRmsNone;
}

// Solves two linear equations for the centre, built from sums of powers of the coordinates, then
// gets the radius from the centre. Refusals are thrown and caught at the end, so a caller sees
// only false and a message.
bool CircularRegression(const graphs::TTraceValueDynArray& points, bool iterative, TCircleResult& result,
                        std::string& error) {
    result = {};
    error.clear();
    try {
        if (points.size() < 2) throw std::runtime_error("invalid points selection");
        long double n = 0, sx = 0, sxx = 0, sxxx = 0, sy = 0, syy = 0, syyy = 0, sxy = 0, sxxy = 0, sxyy = 0;
        for (const auto& p : points) {
            const long double x = p.X, y = p.Y;
            n += 1;
            sx += x;
            sxx += x * x;
            sxxx += x * x * x;
            sy += y;
            syy += y * y;
            syyy += y * y * y;
            sxy += x * y;
            sxxy += x * x * y;
            sxyy += x * y * y;
        }
        if (n < 1) throw std::runtime_error("no points selected");
        const long double a = n * sxy - sx * sy, b = n * sxx - sx * sx, c = n * syy - sy * sy;
        const long double d = n * sxxx - sx * sxx, e = n * syyy - sy * syy;
        const long double f = n * sxxy - sy * sxx, g = n * sxyy - sx * syy;
        // The determinant is zero when the points lie on one line or coincide, where no single
        // circle exists. The points (0,0), (1,0) and (0,1) give a = -1, b = c = 2 and det = 3,
        // hence the centre (0.5, 0.5) and r2 = 0.5.
        const long double det = b * c - a * a;
        if (det == 0) throw std::runtime_error("invalid points selection");
        const long double cx = ((d + g) * c - (e + f) * a) / (2 * det);
        const long double cy = ((e + f) * b - (d + g) * a) / (2 * det);
        const long double r2 = cx * cx + cy * cy + (sxx + syy - 2 * cx * sx - 2 * cy * sy) / n;
        if (r2 < 0 || !std::isfinite(static_cast<double>(r2)))
            throw std::runtime_error("invalid points selection");
        result.CentreX = static_cast<double>(cx);
        result.CentreY = static_cast<double>(cy);
        result.R = std::sqrt(static_cast<double>(r2));
        const long double mx = sx / n, my = sy / n;
        const long double vx = sxx - n * mx * mx, vy = syy - n * my * my, vxy = sxy - n * mx * my;
        // Points on a horizontal or vertical line have no spread in one coordinate, and the
        // division would fail. The later test against 1 drops values that rounding has pushed out
        // of range.
        if (vx * vy > 0) {
            result.Correlation = static_cast<double>(vxy / std::sqrt(vx * vy));
            result.CorrelationValid = std::fabs(result.Correlation) <= 1;
        }
        result.Rms = CircleRmsDistance(points, result.RmsValid, result.CentreX, result.CentreY, result.R);
        if (result.RmsValid && iterative) {
            // This inner try keeps a failing refinement from reaching the outer handler, which
            // would discard the circle already found.
            try {
                numerics::SimplexState s;
                s.ndim = 3;
                s.ftol = kCircleSimplexTol;
                s.maxEvaluations = kCircleSimplexEvaluations;
                // The vertex holds centre X, centre Y and radius in that order, as the start point
                // does. An uncomputable distance comes back as a huge value, so such a vertex
                // ranks worst.
                s.objective = [&points](const numerics::TSimplexPoint& v, void*) {
                    bool valid = false;
                    return CircleRmsDistance(points, valid, v[0], v[1], v[2]);
                };
                numerics::TSimplexPoint start{};
                start[0] = result.CentreX;
                start[1] = result.CentreY;
                start[2] = result.R;
                numerics::SimplexInit(s, start, kCircleSimplexRelative, kCircleSimplexStep);
                numerics::SimplexMinimize(s);
                const numerics::TSimplexPoint& best = s.Vertex(s.best);
                const double v = s.Value(s.best);
                // A NaN fails both comparisons, so it cannot replace the algebraic circle.
                if (v >= 0 && v < result.Rms) {
                    result.CentreX = best[0];
                    result.CentreY = best[1];
                    result.R = std::fabs(best[2]);
                    result.Rms = v;
                }
            } catch (const std::exception&) {
                // the algebraic circle stays
            }
        }
        return true;
    } catch (const std::exception& ex) {
        result = {};
        error = std::string("Circular regression calculus error : ") + ex.what() + " !";
        return false;
    }
}

// Half the chord is s = sqrt(R² - CentreY²). With centre (4, -3) and R = 5, s is 4, the intercepts
// are 0 and 8, Theta is atan(-3/4), and the diameter from (0,0) ends at (8,-6).
TCircleCrossing CircleAxisCrossing(const TCircleResult& circle) {
    TCircleCrossing c;
    const double r2 = circle.R * circle.R, cy2 = circle.CentreY * circle.CentreY;
    // The strict comparison leaves out a circle that only touches the axis, which also keeps s
    // above 0 for the division below.
    c.Crosses = r2 > cy2;
    if (!c.Crosses) return c;
    const double s = std::sqrt(r2 - cy2);
    c.Theta = std::atan(circle.CentreY / s);
    c.Low = circle.CentreX - s;
    c.High = circle.CentreX + s;
    const graphs::TCursorPoint opposite{circle.CentreX + circle.R * std::cos(c.Theta),
                                        circle.CentreY + circle.R * std::sin(c.Theta)};
    c.Seg1Start = circle.CentreY >= 0 ? graphs::TCursorPoint{c.High, 0} : opposite;
    c.Seg1End = {c.Low, 0};
    c.Seg2Start = {c.Low, 0};
    c.Seg2End = opposite;
    return c;
}

bool CircleCapacitance(const std::vector<double>& minusImZ, const std::vector<double>& frequencies,
                       double resistance, double& capacitance) {
    if (minusImZ.empty() || minusImZ.size() != frequencies.size() || !(resistance > 0)) return false;
    size_t top = 0;
    // The strict comparison keeps the first of equal maxima. A summit at 100 Hz with 50 Ohm gives
    // about 3.18e-5 F.
    for (size_t i = 1; i < minusImZ.size(); ++i)
        if (minusImZ[i] > minusImZ[top]) top = i;
    const double f = frequencies[top];
    if (!(f > 0)) return false;
    capacitance = 1 / (2 * M_PI * f * resistance);
    return true;
}

} // namespace lu::analysis
