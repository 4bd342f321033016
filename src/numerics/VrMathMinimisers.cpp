#include "numerics/VrMathMinimisers.h"

#include "numerics/VrMathSolvers.h"
#include "numerics/VrMathStats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <type_traits>

namespace lu::numerics {

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// One objective call; false when it throws or its value is not finite (the minimisation then ends).
bool Evaluate(SimplexState& s, const TSimplexPoint& p, double& value) {
    try {
        value = s.objective(p, s.userData);
    } catch (...) {
        value = kNotANumber;
        return false;
    }
    return AllFinite(value);
}

void SumVertices(const SimplexState& s, TSimplexPoint& psum) {
    psum.fill(0);
    for (int32_t j = 0; j < s.ndim; ++j)
        for (int32_t k = 1; k <= s.ndim + 1; ++k)
            psum[j] += s.Vertex(k)[j];
}

// Stretches the simplex through the face opposite the worst vertex by `factor`; false when the objective
// failed (nothing replaced).
bool SimplexTry(SimplexState& s, TSimplexPoint& psum, int32_t worst, double factor, double& value) {
    const double fac1 = (1 - factor) / s.ndim;
    const double fac2 = fac1 - factor;
    TSimplexPoint trial{};
    TSimplexPoint& w = s.Vertex(worst);
    for (int32_t j = 0; j < s.ndim; ++j)
        trial[j] = psum[j] * fac1 - w[j] * fac2;
    ++s.evaluations;
    if (!Evaluate(s, trial, value)) return false;
    if (value < s.Value(worst)) {
        s.Value(worst) = value;
        for (int32_t j = 0; j < s.ndim; ++j) {
            psum[j] += trial[j] - w[j];
            w[j] = trial[j];
        }
    }
    return true;
}

// Vertices 1 .. ndim + 1 at the start point, parameter i of vertex i + 1 displaced by `displace`, each
// evaluated.
template <typename TDisplace>
void SimplexInitAround(SimplexState& s, const TSimplexPoint& start, TDisplace displace) {
    s.ndim = std::clamp(s.ndim, 1, kSimplexMaxParams);
    for (auto& v : s.vertices)
        v.fill(0);
    s.values.fill(0);
    for (int32_t k = 1; k <= s.ndim + 1; ++k)
        s.Vertex(k) = start;
    for (int32_t i = 1; i <= s.ndim; ++i)
        displace(i - 1, s.Vertex(i)[i - 1]);
    for (int32_t k = 1; k <= s.ndim + 1; ++k)
        Evaluate(s, s.Vertex(k), s.Value(k));
}

} // namespace

void SimplexInit(SimplexState& s, const TSimplexPoint& start, uint8_t mode, double step) {
    SimplexInitAround(s, start, [&](int32_t, double& p) {
        if (mode == 2)
            p += step;
        else
            p = p == 0 ? step : (1 + step) * p;
    });
}

void SimplexInit(SimplexState& s, const TSimplexPoint& start, const TSimplexPoint& steps) {
    SimplexInitAround(s, start, [&](int32_t i, double& p) { p += steps[static_cast<size_t>(i)]; });
}

void SimplexMinimize(SimplexState& s) {
    s.ndim = std::clamp(s.ndim, 1, kSimplexMaxParams);
    const int32_t nv = s.ndim + 1;
    s.evaluations = 0;
    s.failed = false;
    TSimplexPoint psum;
    SumVertices(s, psum);
    for (;;) {
        int32_t best = 1, worst, second;
        if (s.Value(1) > s.Value(2)) {
            worst = 1;
            second = 2;
        } else {
            worst = 2;
            second = 1;
        }
        for (int32_t i = 1; i <= nv; ++i) {
            if (s.Value(i) < s.Value(best)) best = i;
            if (s.Value(i) > s.Value(worst)) {
                second = worst;
                worst = i;
            } else if (s.Value(i) > s.Value(second) && i != worst) {
                second = i;
            }
        }
        s.best = best;
        // A vertex without a finite value (the objective failed at the start) ends the run here.
        if (!AllFinite(std::span<const double>(s.values.data(), static_cast<size_t>(nv)))) {
            s.failed = true;
            return;
        }
        const double ymax = s.Value(worst), ymin = s.Value(best);
        if (ymax == 0 && ymin == 0) return;
        s.spread = 2 * std::fabs(ymax - ymin) / (std::fabs(ymax) + std::fabs(ymin));
        if (s.spread < s.ftol || s.evaluations >= s.maxEvaluations) return;

        double trial = 0;
        if (!SimplexTry(s, psum, worst, -1, trial)) {
            s.failed = true;
            return;
        }
        if (trial <= s.Value(best)) {
            if (!SimplexTry(s, psum, worst, 2, trial)) {
                s.failed = true;
                return;
            }
        } else if (trial >= s.Value(second)) {
            const double saved = s.Value(worst);
            if (!SimplexTry(s, psum, worst, 0.5, trial)) {
                s.failed = true;
                return;
            }
            if (trial >= saved) {
                const TSimplexPoint bestPoint = s.Vertex(best);
                for (int32_t k = 1; k <= nv; ++k) {
                    if (k == best) continue;
                    TSimplexPoint& v = s.Vertex(k);
                    for (int32_t j = 0; j < s.ndim; ++j)
                        v[j] = (v[j] + bestPoint[j]) / 2;
                    if (!Evaluate(s, v, s.Value(k))) {
                        s.evaluations += s.ndim;
                        s.failed = true;
                        return;
                    }
                }
                s.evaluations += s.ndim;
                SumVertices(s, psum);
            }
        }
    }
}

namespace {

constexpr double kLevMarFirstDamping = 0.001;
// Rejected trials multiply the damping by 2, 4, 8 ... in a row: past this the step is below the parameters'
// resolution.
constexpr double kLevMarDampingCeiling = 1e16;
constexpr double kLevMarFirstGrowth = 2;
// An accepted step divides the damping by 3 at most; below this floor the damping no longer changes the
// diagonal of the matrix, and a damping of 0 could never grow again.
constexpr double kLevMarLeastShrink = 1.0 / 3;
constexpr double kLevMarDampingFloor = 1e-20;
// Accepted steps that lower chi-square by at most this fraction, two in a row (a rejected trial within the
// rounding below counts as one), end a fit. Near a minimum the steps converge fast and cross this at once;
// what stays above it is a crawl along a flat valley, where thousands of steps would lower chi-square by a
// part in a billion at most: nothing a fit's figures or its comparisons of ends could show.
constexpr double kLevMarResolution = 1e-12;
constexpr int32_t kLevMarResolvedSteps = 2;
// A rejected trial whose chi-square lies within this of the current one (relative: the rounding of a sum of
// some hundred terms) changes nothing either.
constexpr double kLevMarTrialRounding = 256 * std::numeric_limits<double>::epsilon();
// With the convergence switch on: this many accepted steps in a row, each lowering chi-square by at most
// this fraction, end a fit.
constexpr int32_t kLevMarSettleSteps = 4;
constexpr double kLevMarSettleTolerance = 0.001;

struct TLevMarWork {
    const CVector& Data;
    const DVector& X;
    const TComplexModel& Model;
    int32_t ParamCount;
    int32_t PointCount;
    bool Weighted;
    const DVector& Weights;
    const TComplexBatchModel& Batch;
    // 1 / weight of each point when weighted, else 1: the normal equations multiply by it.
    DVector Inverse = {};
};

double ChiOfResiduals(const TLevMarWork& w, const CVector& r) {
    double chi = 0;
    for (int32_t i = 0; i < w.PointCount; ++i) {
        const double term = CAbs2(r[i]);
        chi += w.Weighted ? term / w.Weights[i] : term;
    }
    return chi;
}

// Residuals data - model and their chi-square at the parameters.
double Residuals(const TLevMarWork& w, const DVector& params, CVector& r) {
    for (int32_t i = 0; i < w.PointCount; ++i) {
        Complex m;
        w.Model(params, w.ParamCount, m, w.X[i]);
        CSub(w.Data[i], m, r[i]);
    }
    return ChiOfResiduals(w, r);
}

// The residuals and the Jacobian from the batch model; false (nothing usable) without one or when it
// declines.
bool BatchResiduals(const TLevMarWork& w, const DVector& params, const IVector& freeIndex, CVector& r,
                    CVector& jac, double& chi) {
    if (!w.Batch || !w.Batch(params, freeIndex, r, jac)) return false;
    for (int32_t i = 0; i < w.PointCount; ++i)
        CSub(w.Data[i], r[i], r[i]);
    chi = ChiOfResiduals(w, r);
    return true;
}

// Central differences of the model for each free parameter, with the step 1e-6 |p| (1e-6 at p = 0). A step
// so small beside the model's own scale that the model does not move at all (a parameter very near 0 but not
// 0) would give a zero column, a singular matrix and a parameter that never moves: the column is then taken
// again with the step of p = 0.
void Jacobian(const TLevMarWork& w, DVector& params, const IVector& freeIndex, CVector& jac) {
    Complex plus, minus, diff;
    for (size_t a = 0; a < freeIndex.size(); ++a) {
        const int32_t p = freeIndex[a];
        const double saved = params[p];
        double h = saved == 0 ? 1e-6 : 1e-6 * std::fabs(saved);
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool moved = false;
            for (int32_t i = 0; i < w.PointCount; ++i) {
                params[p] = saved + h;
                w.Model(params, w.ParamCount, plus, w.X[i]);
                params[p] = saved - h;
                w.Model(params, w.ParamCount, minus, w.X[i]);
                CSub(plus, minus, diff);
                CDivReal(diff, 2 * h, jac[static_cast<size_t>(i) * freeIndex.size() + a]);
                if (diff.Re != 0 || diff.Im != 0) moved = true;
            }
            params[p] = saved;
            if (moved || h >= 1e-6) break;
            h = 1e-6;
        }
    }
}

// Work space of the normal sums, kept for the whole fit.
struct TLevMarSumsWork {
    DVector Re, Im, Blocks;
};

// Four doubles side by side (the compilers' vector extension): four sums of the normal matrix at once,
// each adding its terms in the same order and with the same operations as one at a time.
using TLevMarLanes = double __attribute__((vector_size(32)));

// The normal equations of the weighted least squares over real parameters: A[a][b] = Re sum conj(J[i][a])
// J[i][b] / w[i] and g[a] = Re sum conj(J[i][a]) r[i] / w[i], summed into `sums` (A's entries on and above
// the diagonal row by row, then g). For the steps each term carries the weight that divides it in the
// chi-square, so a step aims at the minimum of the chi-square the fit reports. A rejected trial changes
// only the damping: the sums serve every trial from the same point.
// Each entry adds its terms in the order of the points, the residual taken as a column after the
// derivatives. Each point's columns are laid out apart by their real and imaginary parts, with room for
// whole blocks; two rows by eight columns are summed at a time (enough sums for the additions not to wait on
// each other; four where the rest of a row is no wider), only the entries on and above the diagonal kept.
// Built twice, for processors with wide registers and for all others, both giving the same sums to the bit.
[[gnu::target_clones("avx2", "default")]] void NormalSums(const TLevMarWork& w, const CVector& jac,
                                                          const CVector& r, size_t nf, DVector& sums,
                                                          TLevMarSumsWork& work) {
    const size_t n = static_cast<size_t>(w.PointCount);
    const size_t width = nf + 8;
    work.Re.resize(n * width);
    work.Im.resize(n * width);
    for (size_t i = 0; i < n; ++i) {
        double* const re = work.Re.data() + i * width;
        double* const im = work.Im.data() + i * width;
        const Complex* row = jac.data() + i * nf;
        size_t b = 0;
        // Four derivatives at a time, their real and imaginary parts drawn apart.
        for (; b + 4 <= nf; b += 4) {
            TLevMarLanes first, second;
            std::memcpy(&first, row + b, sizeof first);
            std::memcpy(&second, row + b + 2, sizeof second);
            const TLevMarLanes reals = __builtin_shufflevector(first, second, 0, 2, 4, 6);
            const TLevMarLanes imaginaries = __builtin_shufflevector(first, second, 1, 3, 5, 7);
            std::memcpy(re + b, &reals, sizeof reals);
            std::memcpy(im + b, &imaginaries, sizeof imaginaries);
        }
        for (; b < nf; ++b) {
            re[b] = row[b].Re;
            im[b] = row[b].Im;
        }
        re[nf] = r[i].Re;
        im[nf] = r[i].Im;
        // The room after the residual: its sums are never kept, but they are sums of numbers.
        std::fill(re + nf + 1, re + width, 0.0);
        std::fill(im + nf + 1, im + width, 0.0);
    }
    sums.assign(nf * nf + nf, 0.0);
    double* const gs = sums.data() + nf * nf;
    const bool scaled = w.Weighted && w.Inverse.size() >= n;
    // Each block's lanes go whole into a row of the block sums (as wide as the work rows); the entries
    // on and above the diagonal are taken from there once all are summed.
    work.Blocks.resize(nf * width);
    double* const blocks = work.Blocks.data();
    const auto keep = [&](size_t row, size_t first, const TLevMarLanes& values) {
        std::memcpy(blocks + row * width + first, &values, sizeof values);
    };
    const double* const inverse = scaled ? w.Inverse.data() : nullptr;
    for (size_t a = 0; a < nf; a += 2) {
        const size_t a1 = a + 1 < nf ? a + 1 : a;
        for (size_t b = a; b <= nf; b += 8) {
            // A block whose last columns lie beyond the residual's sums half of them only.
            const bool wide = b + 4 <= nf;
            TLevMarLanes s0 = {}, s1 = {}, t0 = {}, t1 = {};
            const auto sum = [&](auto scaledSums, auto wideBlock) {
                for (size_t i = 0; i < n; ++i) {
                    const double* re = work.Re.data() + i * width;
                    const double* im = work.Im.data() + i * width;
                    const double ra = re[a], ia = im[a], rn = re[a1], in = im[a1];
                    TLevMarLanes re0, im0;
                    std::memcpy(&re0, re + b, sizeof re0);
                    std::memcpy(&im0, im + b, sizeof im0);
                    TLevMarLanes u0 = ra * re0 + ia * im0, v0 = rn * re0 + in * im0;
                    if constexpr (scaledSums) {
                        u0 *= inverse[i];
                        v0 *= inverse[i];
                    }
                    s0 += u0;
                    t0 += v0;
                    if constexpr (wideBlock) {
                        TLevMarLanes re1, im1;
                        std::memcpy(&re1, re + b + 4, sizeof re1);
                        std::memcpy(&im1, im + b + 4, sizeof im1);
                        TLevMarLanes u1 = ra * re1 + ia * im1, v1 = rn * re1 + in * im1;
                        if constexpr (scaledSums) {
                            u1 *= inverse[i];
                            v1 *= inverse[i];
                        }
                        s1 += u1;
                        t1 += v1;
                    }
                }
            };
            using Yes = std::true_type;
            using No = std::false_type;
            if (scaled)
                wide ? sum(Yes{}, Yes{}) : sum(Yes{}, No{});
            else
                wide ? sum(No{}, Yes{}) : sum(No{}, No{});
            keep(a, b, s0);
            if (wide) keep(a, b + 4, s1);
            if (a1 == a) continue;
            keep(a1, b, t0);
            if (wide) keep(a1, b + 4, t1);
        }
    }
    for (size_t row = 0; row < nf; ++row) {
        const double* const from = blocks + row * width;
        std::copy(from + row, from + nf, sums.data() + row * nf + row);
        gs[row] = from[nf];
    }
}

// The system of a step from the sums: A mirrored below its diagonal, lambda times the scale of each
// parameter added to its diagonal, into `a` (nf x nf, row by row) and `g`. A parameter that has never
// changed the model (scale 0) is held: its row and column are 0, its diagonal 1 and its gradient 0, so
// that its step is 0 and the others still move. Solved by a Cholesky factorisation (the complex routine,
// on the same values, where it breaks down).
void DampedSystem(const DVector& sums, const DVector& scale, size_t nf, double lambda, DVector& a,
                  DVector& g) {
    for (size_t r = 0; r < nf; ++r) {
        for (size_t c = r; c < nf; ++c) {
            const double v = sums[r * nf + c];
            a[r * nf + c] = v;
            a[c * nf + r] = v;
        }
        g[r] = sums[nf * nf + r];
        if (scale[r] > 0) {
            a[r * nf + r] += lambda * scale[r];
        } else {
            a[r * nf + r] = 1;
            g[r] = 0;
        }
    }
}

// The same system as complex values for the complex routine.
void ComplexSystem(const DVector& a, const DVector& g, size_t nf, CMatrix& A, CVector& cg) {
    for (size_t r = 0; r < nf; ++r) {
        for (size_t c = 0; c < nf; ++c)
            A[r][c] = {a[r * nf + c], 0};
        cg[r] = {g[r], 0};
    }
}

// The scale of each parameter's damping: the largest diagonal of the normal matrix it has had in this
// fit. A parameter that stops changing the model (a value at a limit of its coordinate, a block that no
// longer shows) keeps the damping of its earlier scale, so that the system stays positive definite and
// the steps of the others are not held back; damping the diagonal alone (times 1 + lambda) left such a
// system singular at every damping, and the fit ended there as if it had converged.
void GrowScale(const DVector& sums, size_t nf, DVector& scale) {
    for (size_t a = 0; a < nf; ++a) {
        const double d = sums[a * nf + a];
        if (std::isfinite(d) && d > scale[a]) scale[a] = d;
    }
}

// Solves A x = g for a real symmetric positive definite A (nf x nf, row by row; work holds nf x nf + 2 nf
// values) into g, leaving A as it is: a Cholesky factorisation of A scaled to a unit diagonal (the
// parameters of a fit may lie decades apart). False, with A and g untouched, when a pivot is not positive.
bool CholeskySolve(const DVector& A, DVector& g, size_t nf, DVector& work) {
    double* const l = work.data();
    double* const y = work.data() + nf * nf;
    double* const scale = y + nf;
    for (size_t j = 0; j < nf; ++j) {
        const double d = A[j * nf + j];
        if (!(d > 0) || !std::isfinite(d)) return false;
        scale[j] = 1 / std::sqrt(d);
    }
    for (size_t j = 0; j < nf; ++j) {
        double d = A[j * nf + j] * scale[j] * scale[j];
        for (size_t k = 0; k < j; ++k)
            d -= l[j * nf + k] * l[j * nf + k];
        if (!(d > 0) || !std::isfinite(d)) return false;
        const double root = std::sqrt(d);
        l[j * nf + j] = root;
        for (size_t i = j + 1; i < nf; ++i) {
            double v = A[i * nf + j] * scale[i] * scale[j];
            for (size_t k = 0; k < j; ++k)
                v -= l[i * nf + k] * l[j * nf + k];
            l[i * nf + j] = v / root;
        }
    }
    for (size_t i = 0; i < nf; ++i) {
        double v = g[i] * scale[i];
        for (size_t k = 0; k < i; ++k)
            v -= l[i * nf + k] * y[k];
        y[i] = v / l[i * nf + i];
    }
    for (size_t i = nf; i-- > 0;) {
        double v = y[i];
        for (size_t k = i + 1; k < nf; ++k)
            v -= l[k * nf + i] * y[k];
        y[i] = v / l[i * nf + i];
    }
    for (size_t i = 0; i < nf; ++i)
        g[i] = y[i] * scale[i];
    return true;
}

// A parameter that changes nothing (its column of the matrix all 0, whatever the damping): the system
// is singular, and the elimination would find no pivot in that column.
bool AZeroColumn(const CMatrix& A, size_t nf) {
    for (size_t b = 0; b < nf; ++b) {
        bool zero = true;
        for (size_t a = 0; a < nf && zero; ++a)
            zero = A[a][b].Re == 0 && A[a][b].Im == 0;
        if (zero) return true;
    }
    return false;
}

// Gauss-Jordan elimination of a real n x n matrix `a` (row by row) with the right-hand side `b`, the
// inverse left in `inverse`: the operations the complex routine performs on values whose imaginary parts
// are all 0, in the same order (the pivot the row of the largest square, a row scaled by the pivot over
// its square), so that the same values come out, a zero's sign aside. False where the complex routine is
// false: a pivot of 0, or a value of the inverse or of b that is not finite.
bool RealGaussJordan(DVector& a, DVector& b, size_t n, DVector& inverse) {
    inverse.assign(n * n, 0.0);
    for (size_t i = 0; i < n; ++i)
        inverse[i * n + i] = 1;
    for (size_t p = 0; p < n; ++p) {
        size_t pr = p;
        for (size_t r = p + 1; r < n; ++r)
            if (a[r * n + p] * a[r * n + p] > a[pr * n + p] * a[pr * n + p]) pr = r;
        if (pr != p) {
            std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(p * n),
                             a.begin() + static_cast<std::ptrdiff_t>(p * n + n),
                             a.begin() + static_cast<std::ptrdiff_t>(pr * n));
            std::swap_ranges(inverse.begin() + static_cast<std::ptrdiff_t>(p * n),
                             inverse.begin() + static_cast<std::ptrdiff_t>(p * n + n),
                             inverse.begin() + static_cast<std::ptrdiff_t>(pr * n));
            std::swap(b[p], b[pr]);
        }
        const double m2 = a[p * n + p] * a[p * n + p];
        if (m2 == 0) return false;
        const double inv = a[p * n + p] / m2;
        for (size_t c = 0; c < n; ++c) {
            a[p * n + c] *= inv;
            inverse[p * n + c] *= inv;
        }
        b[p] *= inv;
        for (size_t r = 0; r < n; ++r) {
            if (r == p) continue;
            const double f = a[r * n + p];
            for (size_t c = 0; c < n; ++c) {
                a[r * n + c] -= f * a[p * n + c];
                inverse[r * n + c] -= f * inverse[p * n + c];
            }
            b[r] -= f * b[p];
        }
    }
    return AllFinite(std::span<const double>(inverse.data(), n * n)) &&
           AllFinite(std::span<const double>(b.data(), n));
}

// Standard errors of the free parameters at the solution: the inverse of the undamped normal matrix, with
// the fit's weights, scaled by the residual variance chi-square / (residuals - free parameters), each
// point giving two residuals (its real and imaginary parts). Fixed parameters get 0; free ones get NaN
// when there are no more residuals than free parameters or the matrix cannot be inverted. The matrix is
// real: it is inverted as real values (a and g work space for them).
void LevMarSigmas(const DVector& sums, size_t nf, int32_t paramCount, int32_t pointCount, double chiSquare,
                  const IVector& freeIndex, DVector& a, DVector& g, DVector& inverse, DVector& sigmas) {
    a.resize(nf * nf);
    g.resize(nf);
    for (size_t r = 0; r < nf; ++r) {
        for (size_t c = r; c < nf; ++c) {
            const double v = sums[r * nf + c];
            a[r * nf + c] = v;
            a[c * nf + r] = v;
        }
        g[r] = sums[nf * nf + r];
    }
    bool inverted;
    if (nf == 1) {
        // The complex division 1 / A: A / (A A).
        const double m2 = a[0] * a[0];
        inverted = m2 != 0;
        inverse.assign(1, inverted ? a[0] / m2 : 0.0);
    } else {
        inverted = RealGaussJordan(a, g, nf, inverse);
    }
    std::fill(sigmas.begin(), sigmas.begin() + paramCount, 0.0);
    const int64_t dof = 2 * static_cast<int64_t>(pointCount) - static_cast<int64_t>(nf);
    for (size_t k = 0; k < nf; ++k)
        sigmas[freeIndex[k]] =
            inverted && dof > 0
                ? std::sqrt(std::fabs(inverse[k * nf + k]) * chiSquare / static_cast<double>(dof))
                : kNotANumber;
}

} // namespace

bool ComplexLevMarFit(const CVector& data, const DVector& x, DVector& params, const I8Vector& free,
                      const TComplexModel& model, int32_t paramCount, int32_t pointCount, int32_t& iterations,
                      int32_t maxIterations, bool& done, double& chiSquare, DVector& sigmas,
                      double convergenceSwitch, bool weighted, const DVector& weights,
                      const TComplexBatchModel& batch, const TLevMarGoOn& goOn) {
    if (paramCount < 0 || pointCount < 0 || params.size() < static_cast<size_t>(paramCount) ||
        free.size() < static_cast<size_t>(paramCount) || sigmas.size() < static_cast<size_t>(paramCount) ||
        data.size() < static_cast<size_t>(pointCount) || x.size() < static_cast<size_t>(pointCount))
        return false;
    IVector freeIndex;
    for (int32_t p = 0; p < paramCount; ++p)
        if (free[p] != 0) freeIndex.push_back(p);
    if (freeIndex.empty()) {
        done = true;
        return true;
    }
    const size_t nf = freeIndex.size();
    TLevMarWork w{data,       x,          model,
                  paramCount, pointCount, weighted && weights.size() >= static_cast<size_t>(pointCount),
                  weights,    batch};
    if (w.Weighted) {
        w.Inverse.resize(static_cast<size_t>(pointCount));
        for (int32_t i = 0; i < pointCount; ++i)
            w.Inverse[static_cast<size_t>(i)] = 1 / weights[static_cast<size_t>(i)];
    }

    iterations = 0;
    done = false;
    double lambda = kLevMarFirstDamping;
    CVector r(static_cast<size_t>(pointCount)), trialR(r.size());
    // The Jacobian row by row: jac[i * nf + a] is the derivative at point i for free parameter a.
    CVector jac(static_cast<size_t>(pointCount) * nf), trialJac;
    // Where the batch model answers at the current point, a trial it cannot answer is rejected (the point
    // model would answer it only where the batch's arithmetic overflows, far from the data, at a hundred
    // times the cost of every step). Where it does not (a start far out), the point model answers the
    // trials the batch declines, until an accepted trial brings the fit back where the batch answers.
    bool batchServes = BatchResiduals(w, params, freeIndex, r, jac, chiSquare);
    if (!batchServes) {
        chiSquare = Residuals(w, params, r);
        Jacobian(w, params, freeIndex, jac);
    }
    const IVector noDerivatives;
    // The chi-square before each accepted step and after the last one: a rejected trial changes nothing,
    // so it says nothing about convergence.
    std::array<double, kLevMarSettleSteps + 1> history{};
    int32_t accepted = 0, unresolved = 0;
    CMatrix A(nf, CVector(nf));
    CVector g(nf);
    // The damped system as real values (the step replaces its right-hand side).
    DVector damped(nf * nf), step(nf);
    DVector cholesky(nf * nf + 2 * nf), sums;
    TLevMarSumsWork sumsWork;
    DVector trial(params);
    // The damping grows by nu after a rejected trial, nu doubling with each rejection in a row; an accepted
    // step shrinks it by what the gain ratio (the fall of chi-square over the fall its quadratic model
    // predicts) tells of the model's trust: at most threefold, and none at a ratio of 1/2.
    double nu = kLevMarFirstGrowth;
    bool lastAccepted = true;
    NormalSums(w, jac, r, nf, sums, sumsWork);
    DVector scale(nf, 0.0);
    GrowScale(sums, nf, scale);
    for (;;) {
        DampedSystem(sums, scale, nf, lambda, damped, step);
        // The damped matrix is real, symmetric and positive definite (every parameter damped by its scale,
        // those that never changed the model held): a Cholesky factorisation solves it at a quarter of the
        // complex elimination's cost. Where rounding breaks it down, the elimination decides; a 1 x 1
        // system is solved by the complex division (the Gauss-Jordan routine takes two rows at least).
        bool solved = nf > 1 && CholeskySolve(damped, step, nf, cholesky);
        if (!solved) {
            ComplexSystem(damped, step, nf, A, g);
            if (nf == 1) {
                solved = CAbs2(A[0][0]) != 0;
                if (solved) CDiv(g[0], A[0][0], g[0]);
            } else {
                solved = !AZeroColumn(A, nf) && ComplexGaussJordan(A, g, 1);
            }
            for (size_t a = 0; a < nf; ++a)
                step[a] = g[a].Re;
        }
        trial = params;
        bool moves = false;
        // The fall of chi-square the quadratic model predicts for the step d: 2 g.d - d.A.d, which the
        // damped system makes g.d + lambda d.S.d (S the scales of the damping); a held parameter adds
        // nothing.
        double predicted = 0;
        for (size_t a = 0; a < nf; ++a) {
            const int32_t p = freeIndex[a];
            const double d = step[a];
            trial[p] = params[p] + d;
            if (trial[p] != params[p]) moves = true;
            predicted += scale[a] > 0 ? d * (sums[nf * nf + a] + lambda * scale[a] * d) : 0;
        }

        ++iterations;
        // Nothing can change any more: the damping is at its ceiling, the step no longer moves a parameter,
        // or chi-square has stopped decreasing beyond its own rounding.
        if (lambda >= kLevMarDampingCeiling || (solved && !moves) || unresolved >= kLevMarResolvedSteps)
            done = true;
        if (iterations >= maxIterations || done) {
            LevMarSigmas(sums, nf, paramCount, pointCount, chiSquare, freeIndex, damped, step, cholesky,
                         sigmas);
            return true;
        }
        double trialChi = 0;
        bool trialBatch = false, trialDerivatives = false;
        if (solved) {
            // A trial the model cannot evaluate (an overflow far from the data) is a worse one. After an
            // accepted step the batch model gives the trial's derivatives with its values (the next step is
            // mostly accepted too, and its values need not be computed twice); after a rejected trial, its
            // values alone, the derivatives being taken once a trial is accepted (a trial after a rejected
            // one is more often rejected).
            try {
                if (lastAccepted) {
                    trialJac.resize(jac.size());
                    trialDerivatives = BatchResiduals(w, trial, freeIndex, trialR, trialJac, trialChi);
                }
                trialBatch =
                    trialDerivatives || BatchResiduals(w, trial, noDerivatives, trialR, trialJac, trialChi);
                if (!trialBatch) trialChi = batchServes ? kNotANumber : Residuals(w, trial, trialR);
            } catch (const std::exception&) {
                trialBatch = trialDerivatives = false;
                trialChi = kNotANumber;
            }
        }
        lastAccepted = false;
        if (!solved || !AllFinite(trialChi) || trialChi >= chiSquare) {
            // A trial no worse than the rounding of chi-square: the minimum is reached to that rounding, and
            // a larger damping would only shorten a step that changes nothing.
            if (solved && AllFinite(trialChi) && trialChi - chiSquare <= kLevMarTrialRounding * chiSquare)
                ++unresolved;
            lambda *= nu;
            nu *= 2;
            continue;
        }
        const double gain = predicted > 0 ? (chiSquare - trialChi) / predicted : 1;
        const double cube = (2 * gain - 1) * (2 * gain - 1) * (2 * gain - 1);
        lambda = std::max(lambda * std::max(kLevMarLeastShrink, 1 - cube), kLevMarDampingFloor);
        nu = kLevMarFirstGrowth;
        if (chiSquare - trialChi <= kLevMarResolution * chiSquare)
            ++unresolved;
        else
            unresolved = 0;
        std::rotate(history.begin(), history.begin() + 1, history.end());
        history[kLevMarSettleSteps] = trialChi;
        if (accepted == 0) history[kLevMarSettleSteps - 1] = chiSquare;
        ++accepted;
        params = trial;
        r.swap(trialR);
        chiSquare = trialChi;
        lastAccepted = true;
        batchServes = trialBatch;
        if (trialDerivatives)
            jac.swap(trialJac);
        else if (!trialBatch || !w.Batch(params, freeIndex, trialR, jac))
            Jacobian(w, params, freeIndex, jac);
        NormalSums(w, jac, r, nf, sums, sumsWork);
        GrowScale(sums, nf, scale);
        if (goOn && !goOn(params, chiSquare)) {
            LevMarSigmas(sums, nf, paramCount, pointCount, chiSquare, freeIndex, damped, step, cholesky,
                         sigmas);
            return true;
        }
        if (convergenceSwitch > 0 && accepted >= kLevMarSettleSteps) {
            bool settled = true;
            for (size_t k = 1; k < history.size(); ++k)
                if (!(history[k - 1] - history[k] <= kLevMarSettleTolerance * history[k - 1]))
                    settled = false;
            if (settled) done = true;
        }
    }
}

} // namespace lu::numerics
