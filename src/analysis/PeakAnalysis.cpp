/*
 * Locates a peak in a list of curve points, lays a baseline under it and measures height,
 * half-height positions and charge. AnalysePeak is the main path: it builds the baseline of the
 * requested kind, has SearchPeakPosition look for the peak against it, then moves the baseline up
 * to half height and passes it to SearchHalfHeightPositions. For the cubic kind,
 * DefineCursorPosition_Poly picks the two ends, PeakAnchors makes four anchors of them and
 * CalcInterpolatingPolynomial gives the coefficients. DefineCursorPosition_LinearBL,
 * InitialFreeBaseline and PeakCharges are called separately. The functions share no state and,
 * where they can fail, return false, in some cases with an empty error text.
 */
#include "analysis/PeakAnalysis.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "analysis/LinearRegression.h"

namespace lu::analysis {

namespace {

const char* const kPeakFewPoints = "Not enough points selected for the analysis !";
const char* const kPeakBadRanges = "Cannot perform the analysis on the points selected !";
const char* const kPeakNoLinearBaseline = "Peak analysis error : cannot calculate the linear baseline !";
constexpr size_t kPeakMinRangePoints = 10;
// Shares of a distance in X. The first two are measured from the first point towards the peak, the
// third from either end over the whole span.
constexpr double kPeakBaseShare = 0.25, kPeakRangeShare = 0.35, kPeakPolyShare = 0.05;

// Correlation of a line through two points: the sign of its slope.
double PeakLineCorrelation(double slope) {
    // A flat line counts as rising and gives 1.
    return slope >= 0 ? 1 : -1;
}

// The anchors of one end of the cubic: the regression line's values at the range's ends when it holds
// more than three points, else the end points themselves.
bool PeakAnchors(const graphs::TTraceValueDynArray& points, int from, int to, std::vector<double>& xs,
                 std::vector<double>& ys) {
    const auto& p = points;
    // A difference above 2 means at least four points, such as 0 to 3. With two or three, the
    // first and last are taken as they are and a middle one is ignored.
    if (to - from > 2) {
        graphs::TTraceValueDynArray part(p.begin() + from, p.begin() + to + 1);
        TRegressionResult r;
        if (!LinearRegression(part, false, false, r)) return false;
        for (int k : {from, to}) {
            xs.push_back(p[static_cast<size_t>(k)].X);
            ys.push_back(r.Slope * p[static_cast<size_t>(k)].X + r.Offset);
        }
    } else {
        for (int k : {from, to}) {
            xs.push_back(p[static_cast<size_t>(k)].X);
            ys.push_back(p[static_cast<size_t>(k)].Y);
        }
    }
    return true;
}

} // namespace

double PolynomialValue(const std::array<double, 4>& coef, double x) {
    // Coefficients run from the constant term upwards: {1, 0, 2, 0} at x = 3 gives 1 + 0 + 18 + 0
    // = 19.
    double sum = 0, power = 1;
    for (double c : coef) {
        sum += c * power;
        power *= x;
    }
    return sum;
}

double TPeakBaseline::Value(double x) const {
    // With no baseline the value is 0, so callers can subtract it or compare with it without a
    // special case.
    if (Kind == kPeakBaselineNone) return 0;
    if (Kind == kPeakBaselinePoly) return PolynomialValue(Coef, x);
    return Slope * x + Offset;
}

bool SearchPeakPosition(const graphs::TTraceValueDynArray& points, const TPeakBaseline& baseline,
                        bool useBaseline, int& peakIndex, std::string& error) {
    error.clear();
    peakIndex = -1;
    const int n = static_cast<int>(points.size());
    if (n < 3) {
        error = kPeakFewPoints;
        return false;
    }
    double best = 0;
    for (int i = 0; i < n; ++i) {
        const double y = points[static_cast<size_t>(i)].Y;
        const double b = baseline.Value(points[static_cast<size_t>(i)].X);
        // A point counts when it lies beyond the baseline as seen from zero: y = -4 with b = -1
        // does, y = 3 with b = 5 does not.
        const bool candidate = (y >= 0 && y > b) || (y < 0 && y < b);
        if (!candidate) continue;
        const double d = useBaseline ? std::fabs(y - b) : std::fabs(y);
        // With >= the later of two equal heights wins, so a flat top yields its last point.
        if (peakIndex < 0 || d >= best) {
            peakIndex = i;
            best = d;
        }
    }
    // The peak needs two points on either side: of 10 points, indexes 2 to 7 are accepted. The
    // test also catches -1, when there was no candidate, and refuses any list of fewer than five
    // points.
    if (peakIndex < 2 || peakIndex > n - 3) {
        peakIndex = -1;
        error = useBaseline ? "Invalid points selection : no peak found with the selected baseline !"
                            : "Invalid points selection : no peak found !";
        return false;
    }
    return true;
}

bool DefineCursorPosition_LinearBL(const graphs::TTraceValueDynArray& points,
                                   std::array<int32_t, 2>& peakRange, std::array<int32_t, 2>& baseRange,
                                   std::string& error) {
    error.clear();
    const int n = static_cast<int>(points.size());
    if (points.size() < kPeakMinRangePoints) {
        error = kPeakFewPoints;
        return false;
    }
    int pk = -1;
    if (!SearchPeakPosition(points, TPeakBaseline{}, false, pk, error)) return false;
    const double x0 = points.front().X;
    const double dist = std::fabs(points[static_cast<size_t>(pk)].X - x0);
    // i1 becomes the last point within 25 % of the way to the peak and i2 the last within 35 %.
    // With X = 0, 1, 2 and so on and the peak at 20, the limits are 5 and 7, so i1 = 4 and i2 = 6;
    // the points between them belong to neither range.
    int i1 = 1, i2 = 2;
    for (int i = 3; i <= pk; ++i) {
        const double d = std::fabs(points[static_cast<size_t>(i)].X - x0);
        if (kPeakBaseShare * dist > d)
            i1 = i;
        else if (kPeakRangeShare * dist > d)
            i2 = i;
        else
            break;
    }
    // Happens when i1 has moved on but no point falls between the two limits, which leaves i2 at
    // 2.
    if (i1 >= i2) {
        error = kPeakBadRanges;
        return false;
    }
    // The ranges are given as trace indexes, not as positions in points, and may run downwards,
    // hence the swap below.
    peakRange = {points[static_cast<size_t>(i2)].TraceIndex, points[static_cast<size_t>(n - 1)].TraceIndex};
    baseRange = {points[0].TraceIndex, points[static_cast<size_t>(i1)].TraceIndex};
    for (auto* r : {&peakRange, &baseRange})
        if ((*r)[0] > (*r)[1]) std::swap((*r)[0], (*r)[1]);
    return true;
}

bool DefineCursorPosition_Poly(const graphs::TTraceValueDynArray& points, int& a, int& b, int& c, int& d,
                               std::string& error) {
    error.clear();
    const int n = static_cast<int>(points.size());
    if (points.size() < kPeakMinRangePoints) {
        error = kPeakFewPoints;
        return false;
    }
    int pk = -1;
    if (!SearchPeakPosition(points, TPeakBaseline{}, false, pk, error)) return false;
    // Positions in points, unlike the trace indexes of the linear version. Both ends start with
    // two points, the fewest that give two anchors.
    a = 0;
    b = 1;
    c = n - 2;
    d = n - 1;
    const double span = std::fabs(points[static_cast<size_t>(d)].X - points[0].X);
    // Both ends grow while within 5 % of the span and stop at the peak: for 101 points at X = 0 to
    // 100 the limit is 5, which gives b = 4 and c = 96.
    for (int i = 1; i <= pk; ++i) {
        if (kPeakPolyShare * span > std::fabs(points[static_cast<size_t>(i)].X - points[0].X))
            b = i;
        else
            break;
    }
    for (int i = n - 2; i >= pk; --i) {
        if (kPeakPolyShare * span >
            std::fabs(points[static_cast<size_t>(n - 1)].X - points[static_cast<size_t>(i)].X))
            c = i;
        else
            break;
    }
    if (b > c) {
        error = kPeakBadRanges;
        return false;
    }
    return true;
}

bool CalcInterpolatingPolynomial(const std::vector<double>& xs, const std::vector<double>& ys,
                                 std::vector<double>& coef, std::string& error) {
    error.clear();
    coef.clear();
    try {
        // The empty case must be caught before size() - 1, which would wrap around to a huge
        // unsigned number.
        if (xs.empty() || xs.size() != ys.size()) throw std::runtime_error("invalid points");
        const size_t m = xs.size() - 1;
        // s[k] is the product's coefficient of x to the power k; the leading coefficient, 1, is
        // not stored. For xs = {1, 2} the loops give s = {2, -3}, that is x * x - 3 x + 2.
        std::vector<long double> s(m + 1, 0), cof(m + 1, 0);
        // The master polynomial: product of (x - xj).
        s[m] = -xs[0];
        for (size_t i = 1; i <= m; ++i) {
            // Going upwards, s[j] uses s[j + 1] before it is updated for the new root; the reverse
            // order would mix old and new values.
            for (size_t j = m - i; j < m; ++j)
                s[j] -= xs[i] * s[j + 1];
            s[m] -= xs[i];
        }
        for (size_t j = 0; j <= m; ++j) {
            // Horner evaluation of the product's derivative at xs[j], which equals the product of
            // the differences to the other xs. For {1, 2} and j = 0 it is -3 + 2 = -1 = 1 - 2. Two
            // equal xs make it 0, hence the refusal.
            long double phi = static_cast<long double>(m + 1);
            for (size_t k = m; k >= 1; --k)
                phi = static_cast<long double>(k) * s[k] + xs[j] * phi;
            if (phi == 0) throw std::runtime_error("division by zero");
            const long double ff = ys[j] / phi;
            long double b = 1;
            // Divides the product by (x - xs[j]) from the highest power down and adds the
            // quotient, scaled by ff, to the result. The k-- > 0 form lets the unsigned k reach 0
            // without wrapping.
            for (size_t k = m + 1; k-- > 0;) {
                cof[k] += b * ff;
                b = s[k] + xs[j] * b;
            }
        }
        for (long double c : cof) {
            if (!std::isfinite(static_cast<double>(c)))
                throw std::runtime_error("invalid floating point operation");
            coef.push_back(static_cast<double>(c));
        }
        return true;
    } catch (const std::exception& e) {
        // Drops coefficients already stored, so a failure does not leave a partial polynomial.
        coef.clear();
        error = std::string("Interpolating polynomial error : ") + e.what() + " !";
        return false;
    }
}

THalfHeight SearchHalfHeightPositions(const graphs::TTraceValueDynArray& points,
                                      const TPeakBaseline& halfLine, int peakIndex) {
    THalfHeight h;
    const int n = static_cast<int>(points.size());
    if (halfLine.Kind == kPeakBaselineNone || n == 0 || peakIndex < 0 || peakIndex >= n) return h;
    for (int i = 1; i < n && !(h.Found1 && h.Found2); ++i) {
        const auto& p = points[static_cast<size_t>(i - 1)];
        const auto& q = points[static_cast<size_t>(i)];
        if (q.X == p.X) continue;
        const double a = (q.Y - p.Y) / (q.X - p.X), b = q.Y - a * q.X;
        double s = halfLine.Slope, o = halfLine.Offset;
        // A cubic is replaced by its chord between the two points, so both kinds reduce to the
        // crossing of two straight lines.
        if (halfLine.Kind == kPeakBaselinePoly) {
            const double v1 = halfLine.Value(p.X), v2 = halfLine.Value(q.X);
            s = (v2 - v1) / (q.X - p.X);
            o = v2 - s * q.X;
        }
        if (a == s) continue;
        // Solves a x + b = s x + o. A segment from (1, 2) to (2, 6) has a = 4 and b = -2, and
        // meets the level 4 at x = (4 + 2) / 4 = 1.5.
        const double x = (o - b) / (a - s);
        const bool within = x >= std::min(p.X, q.X) && x <= std::max(p.X, q.X);
        // Segments ending before the peak index serve X1, the rest X2. Until a crossing falls
        // inside its segment the position is overwritten by the next one, so X1 and X2 count just
        // when their Found flag is set.
        if (i < peakIndex) {
            if (!h.Found1) {
                h.X1 = x;
                h.Found1 = within;
            }
        } else if (!h.Found2) {
            h.X2 = x;
            h.Found2 = within;
        }
    }
    return h;
}

void PeakCharges(const graphs::TTraceValueDynArray& points, const std::vector<double>& times,
                 const TPeakBaseline& baseline, double factor, double& qpos, double& qneg) {
    qpos = qneg = 0;
    const size_t n = std::min(points.size(), times.size());
    for (size_t i = 1; i < n; ++i) {
        const double d0 = (points[i - 1].Y - baseline.Value(points[i - 1].X)) * factor;
        const double d1 = (points[i].Y - baseline.Value(points[i].X)) * factor;
        // Area of a trapezoid; the absolute time step leaves the sign to the heights. Heights 2
        // and 4 over 0.5 s add 1.5 to qpos, while 3 and -1 over 1 s add their net 1 to qpos and
        // nothing to qneg.
        const double q = std::fabs(times[i] - times[i - 1]) * 0.5 * (d0 + d1);
        (q >= 0 ? qpos : qneg) += q;
    }
}

bool InitialFreeBaseline(const graphs::TTraceValueDynArray& points, graphs::TCursorPoint& a,
                         graphs::TCursorPoint& b, std::string& error) {
    error.clear();
    if (points.empty()) return false;
    const auto& f = points.front();
    const auto& l = points.back();
    if (l.X == f.X) {
        error = kPeakNoLinearBaseline;
        return false;
    }
    const double c = (l.Y - f.Y) / (l.X - f.X);
    // The line is parallel to the one joining the first and last points but passes through half
    // the last Y. From (0, 2) to (10, 4) the slope is 0.2, so b = (10, 2) and a = (0, 0).
    b = {l.X, 0.5 * l.Y};
    a = {f.X, c * f.X + 0.5 * l.Y - c * l.X};
    return true;
}

bool AnalysePeak(const graphs::TTraceValueDynArray& peakPoints, const graphs::TTraceValueDynArray& basePoints,
                 uint8_t kind, graphs::TCursorPoint freeA, graphs::TCursorPoint freeB, TPeakResult& result,
                 std::string& error) {
    result = {};
    error.clear();
    const auto& pts = peakPoints;
    // Refers into the result, so the baseline stays there even when the peak search then fails.
    TPeakBaseline& bl = result.Baseline;
    bl.Kind = kind;
    switch (kind) {
    case kPeakBaselineNone:
        break;
    case kPeakBaselineManual:
        if (pts.empty()) return false;
        if (pts.back().X == pts.front().X) {
            error = kPeakNoLinearBaseline;
            return false;
        }
        bl.Slope = (pts.back().Y - pts.front().Y) / (pts.back().X - pts.front().X);
        bl.Offset = pts.back().Y - bl.Slope * pts.back().X;
        result.Correlation = PeakLineCorrelation(bl.Slope);
        result.CorrelationValid = true;
        break;
    case kPeakBaselineFree: {
        if (freeB.X < freeA.X) std::swap(freeA, freeB);
        if (freeA.X == freeB.X) {
            error = kPeakNoLinearBaseline;
            return false;
        }
        bl.Slope = (freeB.Y - freeA.Y) / (freeB.X - freeA.X);
        bl.Offset = freeB.Y - bl.Slope * freeB.X;
        result.Correlation = PeakLineCorrelation(bl.Slope);
        result.CorrelationValid = true;
        break;
    }
    case kPeakBaselineRegression: {
        TRegressionResult r;
        // The one kind that uses basePoints. A failed regression returns false with the error text
        // left empty.
        if (!LinearRegression(basePoints, false, false, r)) return false;
        bl.Slope = r.Slope;
        bl.Offset = r.Offset;
        result.Correlation = r.Correlation;
        result.CorrelationValid = r.CorrelationValid;
        break;
    }
    case kPeakBaselinePoly: {
        int a = 0, b = 0, c = 0, d = 0;
        if (!DefineCursorPosition_Poly(pts, a, b, c, d, error)) return false;
        std::vector<double> xs, ys, coef;
        // The left end goes first, then the right; two anchors from each make the four points that
        // fix a cubic.
        if (!PeakAnchors(pts, a, b, xs, ys) || !PeakAnchors(pts, c, d, xs, ys)) return false;
        if (!CalcInterpolatingPolynomial(xs, ys, coef, error)) return false;
        for (size_t k = 0; k < 4 && k < coef.size(); ++k)
            bl.Coef[k] = coef[k];
        break;
    }
    default:
        error = "Unknown selected baseline !";
        return false;
    }
    // Needs the finished baseline, as heights are measured from it for each kind but none.
    if (!SearchPeakPosition(pts, bl, kind != kPeakBaselineNone, result.PeakIndex, error)) return false;
    const auto& peak = pts[static_cast<size_t>(result.PeakIndex)];
    result.Ep = peak.X;
    result.Yp = peak.Y;
    result.BaseY = bl.Value(peak.X);
    result.Mid = (result.Yp + result.BaseY) / 2;
    if (kind == kPeakBaselineNone) return true;
    result.HalfLine = bl;
    // Both branches lift the baseline without changing its shape until it passes through (Ep,
    // Mid). With Yp = 10 and BaseY = 2, Mid is 6: the cubic's constant term rises by 4, and a line
    // of slope 0.5 with Ep = 4 gets the offset 6 - 2 = 4.
    if (kind == kPeakBaselinePoly)
        result.HalfLine.Coef[0] += result.Mid - result.BaseY;
    else
        result.HalfLine.Offset = result.Mid - bl.Slope * result.Ep;
    result.Half = SearchHalfHeightPositions(pts, result.HalfLine, result.PeakIndex);
    return true;
}

} // namespace lu::analysis
