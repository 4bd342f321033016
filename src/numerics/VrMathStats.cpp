/*
 * Computes basic statistics, least-squares fits, resampled curves and small matrix products from
 * plain arrays, with no state between calls. The fits and step statistics are built on the mean,
 * variance and covariance routines, which take the mean as an argument and so rely on the caller
 * to pass the one for the same values. Floats are widened to double for the sums. Fits and
 * resampling work on local results and test them with AllFinite, which is how divisions by zero
 * are detected. The matrix routines trust the dimensions they are given and do not check them
 * against the arrays.
 */
#include "numerics/VrMathStats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace lu::numerics {

double Mean(std::span<const float> v) {
    if (v.empty()) return 0;
    double s = 0;
    for (float x : v)
        s += x;
    return s / static_cast<double>(v.size());
}

// For 1, 2, 3 about mean 2 the squares sum to 2, giving 1 for a sample and 0.667 otherwise. At
// least two values are present, so n - 1 is never 0.
double Variance(std::span<const float> v, double mean, bool sample) {
    const size_t n = v.size();
    if (n < 2) return 0;
    double s = 0;
    for (float x : v)
        s += (x - mean) * (x - mean);
    return s / static_cast<double>(sample ? n - 1 : n);
}

double MeanStdDev(std::span<const float> v, double& mean, bool sample) {
    mean = Mean(v);
    return std::sqrt(Variance(v, mean, sample));
}

// The means must describe the first n pairs only; if one array is longer, the caller has to cut it
// before taking its mean.
double Covariance(std::span<const float> x, std::span<const float> y, double mx, double my, bool sample) {
    const size_t n = std::min(x.size(), y.size());
    if (n < 2) return 0;
    double s = 0;
    for (size_t i = 0; i < n; ++i)
        s += (x[i] - mx) * (y[i] - my);
    return s / static_cast<double>(sample ? n - 1 : n);
}

// Multiplies the values as they are, without removing the mean. For 1, 2, 3 at lag 1 the sum is 2
// * 1 + 3 * 2 = 8, which gives 4 in mode 2 and 2.667 otherwise.
double AutoCorrelation(std::span<const float> v, int32_t lag, int mode) {
    const size_t n = v.size();
    if (n == 0 || lag < 0 || static_cast<size_t>(lag) >= n) return 0;
    const size_t k = static_cast<size_t>(lag);
    double s = 0;
    for (size_t i = 0; i + k < n; ++i)
        s += static_cast<double>(v[i + k]) * v[i];
    return s / static_cast<double>(mode == 2 ? n - k : n);
}

float RemoveMean(std::span<float> v) {
    if (v.empty()) return 0;
    // The mean is rounded to float before use, so the returned number is exactly the one
    // subtracted.
    const float m = static_cast<float>(Mean(v));
    for (float& x : v)
        x -= m;
    return m;
}

void StepStatistics(std::span<const float> v, double& meanStep, double& stdDev, double& relativeDispersion) {
    meanStep = 0;
    stdDev = 0;
    relativeDispersion = 0;
    if (v.size() < 2) return;
    std::vector<float> steps(v.size() - 1);
    for (size_t i = 0; i + 1 < v.size(); ++i)
        steps[i] = v[i + 1] - v[i];
    // Values 0, 1, 3 have steps 1 and 2: mean 1.5, deviation 0.707, dispersion 47.1 percent. Two
    // values give a single step and a deviation of 0.
    stdDev = MeanStdDev(steps, meanStep, true);
    if (meanStep != 0) relativeDispersion = std::fabs(stdDev * 100 / meanStep);
}

bool LeastSquaresLine(std::span<const float> x, std::span<const float> y, double& slope, double& offset) {
    const size_t n = std::min(x.size(), y.size());
    if (n < 2) return false;
    // Both arrays are cut to the common length first, so that the means, the covariance and the
    // variance describe the same points.
    x = x.first(n);
    y = y.first(n);
    const double mx = Mean(x), my = Mean(y);
    // Both terms divide by n, which cancels in the quotient. A constant x makes the variance 0,
    // and the non-finite slope is rejected below.
    const double s = Covariance(x, y, mx, my, false) / Variance(x, mx, false);
    const double o = my - s * mx;
    if (!AllFinite(s, o)) return false;
    slope = s;
    offset = o;
    return true;
}

bool LeastSquaresParabola(std::span<const float> x, std::span<const float> y, double& c2, double& c1,
                          double& c0) {
    const size_t n = std::min(x.size(), y.size());
    if (n < 2) return false;
    double sx = 0, sx2 = 0, sx3 = 0, sx4 = 0, sy = 0, sxy = 0, sx2y = 0;
    for (size_t i = 0; i < n; ++i) {
        const double xi = x[i], yi = y[i], xx = xi * xi;
        sx += xi;
        sx2 += xx;
        sx3 += xx * xi;
        sx4 += xx * xx;
        sy += yi;
        sxy += xi * yi;
        sx2y += xx * yi;
    }
    const double dn = static_cast<double>(n);
    // These are sums of products about the means, obtained from the raw sums in one pass. Centring
    // removes the constant term and leaves two equations for b and c.
    const double Sxx = sx2 - sx * sx / dn;
    const double Sxy = sxy - sx * sy / dn;
    const double Sxx2 = sx3 - sx * sx2 / dn;
    const double Sx2x2 = sx4 - sx2 * sx2 / dn;
    const double Sx2y = sx2y - sx2 * sy / dn;
    // Solves the two equations by elimination. For x = 0, 1, 2 and y = 0, 1, 4: Sxx = 2, Sxy =
    // Sxx2 = 4, Sx2x2 = Sx2y = 8.667, so b = 0, c = 1 and a = 0.
    const double b = (Sxy * Sx2x2 - Sx2y * Sxx2) / (Sxx * Sx2x2 - Sxx2 * Sxx2);
    const double c = (Sx2y - b * Sxx2) / Sx2x2;
    const double a = (sy - c * sx2 - b * sx) / dn;
    if (!AllFinite(a, b, c)) return false;
    c2 = c;
    c1 = b;
    c0 = a;
    return true;
}

bool SafeLog10(double& x) {
    // The negated test also refuses NaN, and an infinite x is refused by the check on the result.
    if (!(x > 0)) return false;
    const double r = std::log10(x);
    if (!AllFinite(r)) return false;
    x = r;
    return true;
}

// Fixes the grid first, then walks the source and the grid together in one pass. The x values must
// ascend, which is not checked.
bool Resample(std::span<const float> y, std::span<const float> x, int32_t n, bool interpolate, bool byStep,
              TDynArrayOfSingle& out, int32_t& count, double& step) {
    if (n <= 1 || static_cast<size_t>(n) > x.size() || static_cast<size_t>(n) > y.size()) return false;
    const double span = static_cast<double>(x[n - 1]) - x[0];
    if (!byStep) {
        if (count <= 1) return false;
        // There is one interval fewer than points: a span of 10 with count 5 gives step 2.5.
        step = span / (count - 1);
        if (!(step > 0)) return false;
    } else {
        if (!(step > 0)) return false;
        // Only whole steps count, plus the starting point: a span of 10 with step 3 gives 3 + 1 =
        // 4 points.
        const double c = std::trunc(span / step) + 1;
        // The range is tested while the value is still a double, because converting one that does
        // not fit into int32_t is undefined.
        if (!AllFinite(c) || c > std::numeric_limits<int32_t>::max() ||
            c < std::numeric_limits<int32_t>::min())
            return false;
        count = static_cast<int32_t>(c);
        if (count <= 1) return false;
    }
    try {
        if (out.size() < static_cast<size_t>(count)) out.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The end points are copied, not computed, so rounding of the grid cannot alter them. With
    // count 2 the loop below has nothing to do.
    out[0] = y[0];
    out[count - 1] = y[n - 1];
    // j is kept from one grid point to the next, since t never falls; the total work grows with n
    // + count, not with their product.
    int32_t j = 1;
    for (int32_t i = 1; i <= count - 2; ++i) {
        const float t = static_cast<float>(x[0] + i * step);
        // Afterwards x[j - 1] and x[j] enclose t.
        while (j < n && x[j] < t)
            ++j;
        // Rounding can place t slightly past the last x; the last interval then serves, and x[n]
        // is not read.
        if (j >= n) j = n - 1;
        if (interpolate) {
            const double v = y[j - 1] + (static_cast<double>(y[j]) - y[j - 1]) *
                                            (static_cast<double>(t) - x[j - 1]) /
                                            (static_cast<double>(x[j]) - x[j - 1]);
            out[i] = static_cast<float>(v);
        } else {
            const double before = std::fabs(static_cast<double>(t) - x[j - 1]);
            const double after = std::fabs(static_cast<double>(x[j]) - t);
            out[i] = before > after ? y[j] : y[j - 1];
        }
    }
    if (!AllFinite(std::span<const float>(out.data(), static_cast<size_t>(count)))) {
        // Clearing keeps a caller from using a partly non-finite curve, but count and step keep
        // their new values.
        out.clear();
        return false;
    }
    return true;
}

TDynArrayOfDouble Derivative(std::span<const float> y, std::span<const float> x, int32_t n) {
    if (n < 2 || static_cast<size_t>(n) > x.size() || static_cast<size_t>(n) > y.size()) return {};
    TDynArrayOfDouble d(static_cast<size_t>(n));
    for (int32_t i = 1; i < n; ++i)
        d[i] = (static_cast<double>(y[i]) - y[i - 1]) / (static_cast<double>(x[i]) - x[i - 1]);
    // The first point has no predecessor, so it borrows the next slope; n >= 2 ensures that one
    // exists.
    d[0] = d[1];
    if (!AllFinite(d)) return {};
    return d;
}

// Puts each difference into the first group that matches, or opens a new one. The work grows with
// the number of distinct steps, up to quadratic when all differ.
double MostFrequentStep(std::span<const double> x) {
    const size_t n = x.size();
    if (n < 2) return 0;
    struct TGroup {
        double Value;
        int32_t Count;
    };
    std::vector<TGroup> groups;
    groups.reserve(n - 1);
    // Only the first n - 2 groups are searched (index n - 3 at most).
    const size_t searchable = n >= 3 ? n - 2 : 0;
    for (size_t p = 1; p < n; ++p) {
        const double d = x[p] - x[p - 1];
        bool joined = false;
        for (size_t g = 0; g < groups.size() && g < searchable; ++g) {
            // The comparison is with the difference that opened the group, as Value is not
            // averaged when others join.
            if (std::fabs(groups[g].Value - d) < 1e-15 * std::max(groups[g].Value, d)) {
                ++groups[g].Count;
                joined = true;
                break;
            }
        }
        if (!joined) groups.push_back({d, 1});
    }
    size_t chosen = 0;
    // The strict comparison keeps the earlier group on a tie. Values 0, 1, 2, 4 give step 1 twice
    // and step 2 once, so 1 is returned.
    for (size_t g = 1; g < groups.size(); ++g)
        if (groups[g].Count > groups[chosen].Count) chosen = g;
    return groups[chosen].Value;
}

namespace {
// Row 1 sets the width when it exists, so row 0 may have a different length; it counts only in a
// matrix of one row.
size_t ColumnCount(const DMatrix& m) {
    return m.size() > 1 ? m[1].size() : (m.empty() ? 0 : m[0].size());
}
} // namespace

void ZeroMatrix(DMatrix& m) {
    for (auto& row : m)
        std::fill(row.begin(), row.end(), 0.0);
}

void CopyVector(const DVector& src, DVector& dst, bool resize) {
    // Without resize a longer target keeps its size and the elements behind the copy; with it the
    // sizes become equal.
    if (resize || dst.size() < src.size()) dst.resize(src.size());
    std::copy(src.begin(), src.end(), dst.begin());
}

void CopyMatrix(const DMatrix& src, DMatrix& dst, bool resize) {
    if (resize || dst.size() < src.size()) dst.resize(src.size());
    const size_t cols = ColumnCount(src);
    for (size_t i = 0; i < src.size(); ++i) {
        // This gives the rows a common width first. A source row longer than that still fits,
        // because CopyVector then grows the target row.
        if (resize) dst[i].resize(cols);
        CopyVector(src[i], dst[i], false);
    }
}

void CopyCMatrix(const CMatrix& src, CMatrix& dst, bool resize) {
    if (resize || dst.size() < src.size()) dst.resize(src.size());
    const size_t cols = src.size() > 1 ? src[1].size() : (src.empty() ? 0 : src[0].size());
    for (size_t i = 0; i < src.size(); ++i) {
        // The larger of the two widths leaves room for the whole source row even when it is longer
        // than the common width.
        if (resize || dst[i].size() < src[i].size()) dst[i].resize(std::max(cols, src[i].size()));
        std::copy(src[i].begin(), src[i].end(), dst[i].begin());
    }
}

void Transpose(const DMatrix& a, int32_t rows, int32_t cols, DMatrix& t) {
    // The target is cleared before a is read, so t must not be the same matrix as a. A negative
    // dimension counts as 0.
    t.assign(static_cast<size_t>(std::max(cols, 0)), DVector(static_cast<size_t>(std::max(rows, 0))));
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j)
            t[j][i] = a[i][j];
}

void MatMul(const DMatrix& a, const DMatrix& b, int32_t rows, int32_t inner, int32_t cols, DMatrix& p) {
    // The product also needs its own matrix, since this wipes p before a and b are read. An inner
    // size of 0 gives all zeros.
    p.assign(static_cast<size_t>(std::max(rows, 0)), DVector(static_cast<size_t>(std::max(cols, 0))));
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j) {
            double s = 0;
            for (int32_t k = 0; k < inner; ++k)
                s += a[i][k] * b[k][j];
            p[i][j] = s;
        }
}

void MatVec(const DMatrix& a, const DVector& v, int32_t rows, int32_t cols, DVector& p) {
    // p must be a different vector from v, whose elements are still needed for each row.
    p.assign(static_cast<size_t>(std::max(rows, 0)), 0.0);
    for (int32_t i = 0; i < rows; ++i) {
        double s = 0;
        for (int32_t j = 0; j < cols; ++j)
            s += a[i][j] * v[j];
        p[i] = s;
    }
}

} // namespace lu::numerics
