/*
 * Solves dense linear systems in place and finds roots of scalar functions and of systems of
 * equations. The matrix solvers test the dimensions before they touch the matrix, then reduce the
 * caller's arrays directly, so a caller that still needs its matrix must keep a copy.
 * CroutDecompose and CroutSolve form a pair: the factors and pivots of the first are the input of
 * the second, and NewtonSolve runs both in every trial that needs a step. An interval widened by
 * BracketRoot can go on to BisectRoot, which needs ends of opposite signs.
 */
#include "numerics/VrMathSolvers.h"

#include "numerics/VrMathStats.h"

#include <cmath>

namespace lu::numerics {

namespace {

// A matrix larger than n x n passes too; callers then work on its leading n x n block.
bool SquareAtLeast(const DMatrix& a, size_t n) {
    if (a.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (a[i].size() < n) return false;
    return true;
}

bool SquareAtLeast(const CMatrix& a, size_t n) {
    if (a.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (a[i].size() < n) return false;
    return true;
}

} // namespace

bool Solve2x2(DMatrix& a, DVector& b) {
    if (a.size() != 2 || b.size() != 2 || a[0].size() < 2 || a[1].size() < 2) return false;
    const double p = a[0][0], q = a[1][1], c = a[0][1], d = a[1][0];
    const double det = p * q - c * d;
    if (det == 0) return false;
    const double r = b[0], s = b[1];
    // Cramer's rule. For rows (2, 1) and (1, 3) with b = (3, 5), det is 5, x0 = (9 - 5) / 5 = 0.8
    // and x1 = (10 - 3) / 5 = 1.4.
    const double x0 = (q * r - c * s) / det;
    const double x1 = (p * s - d * r) / det;
    if (!AllFinite(x0, x1)) return false;
    b[0] = x0;
    b[1] = x1;
    return true;
}

bool vrGaussJordan(DMatrix& a, DVector& b, uint8_t /*pivotMode*/) {
    const size_t n = a.size();
    if (n < 2 || b.size() < n || !SquareAtLeast(a, n)) return false;
    // w starts as the identity and takes every row operation applied to a; once a has become the
    // identity, w holds the inverse.
    DMatrix w(n, DVector(n, 0.0));
    for (size_t i = 0; i < n; ++i)
        w[i][i] = 1;
    for (size_t p = 0; p < n; ++p) {
        size_t pr = p;
        for (size_t r = p + 1; r < n; ++r)
            if (std::fabs(a[r][p]) > std::fabs(a[pr][p])) pr = r;
        if (pr != p) {
            std::swap(a[p], a[pr]);
            std::swap(w[p], w[pr]);
            std::swap(b[p], b[pr]);
        }
        // Kept in a local because the loop below overwrites a[p][p] with 1 when c reaches p, while
        // later columns still need the old value.
        const double pivot = a[p][p];
        if (pivot == 0) return false;
        for (size_t c = 0; c < n; ++c) {
            a[p][c] /= pivot;
            w[p][c] /= pivot;
        }
        b[p] /= pivot;
        for (size_t r = 0; r < n; ++r) {
            if (r == p) continue;
            // Saved first, since the column loop clears a[r][p] at c = p and b[r] still needs the
            // factor afterwards.
            const double f = a[r][p];
            for (size_t c = 0; c < n; ++c) {
                a[r][c] -= f * a[p][c];
                w[r][c] -= f * w[p][c];
            }
            b[r] -= f * b[p];
        }
    }
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < n; ++c)
            a[i][c] = w[i][c];
    return AllFinite(w) && AllFinite(std::span<const double>(b.data(), n));
}

bool ComplexGaussJordan(CMatrix& a, CVector& b, uint8_t /*pivotMode*/) {
    const size_t n = a.size();
    if (n < 2 || b.size() < n || !SquareAtLeast(a, n)) return false;
    CMatrix w(n, CVector(n));
    for (size_t i = 0; i < n; ++i)
        w[i][i] = {1, 0};
    for (size_t p = 0; p < n; ++p) {
        size_t pr = p;
        for (size_t r = p + 1; r < n; ++r)
            if (CAbs2(a[r][p]) > CAbs2(a[pr][p])) pr = r;
        if (pr != p) {
            std::swap(a[p], a[pr]);
            std::swap(w[p], w[pr]);
            std::swap(b[p], b[pr]);
        }
        const double m2 = CAbs2(a[p][p]);
        if (m2 == 0) return false;
        // The reciprocal of the pivot is conj(z) / |z|^2; multiplying the row by it replaces a
        // complex division per element. For z = 3 + 4i it is (3 - 4i) / 25.
        Complex inv;
        CConj(a[p][p], inv);
        CDivReal(inv, m2, inv);
        for (size_t c = 0; c < n; ++c) {
            CMul(a[p][c], inv, a[p][c]);
            CMul(w[p][c], inv, w[p][c]);
        }
        CMul(b[p], inv, b[p]);
        for (size_t r = 0; r < n; ++r) {
            if (r == p) continue;
            const Complex f = a[r][p];
            Complex t;
            for (size_t c = 0; c < n; ++c) {
                CMul(f, a[p][c], t);
                CSub(a[r][c], t, a[r][c]);
                CMul(f, w[p][c], t);
                CSub(w[r][c], t, w[r][c]);
            }
            CMul(f, b[p], t);
            CSub(b[r], t, b[r]);
        }
    }
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < n; ++c)
            a[i][c] = w[i][c];
    return AllFinite(w) && AllFinite(std::span<const Complex>(b.data(), n));
}

bool SolveTridiagonal(DMatrix& a, DVector& d) {
    const size_t n = a.size();
    if (n < 2 || d.size() < n || !SquareAtLeast(a, n) || a[0][0] == 0) return false;
    a[0][1] = a[0][1] / a[0][0];
    d[0] = d[0] / a[0][0];
    // Forward sweep: row i loses its subdiagonal term through the already normalised row i - 1, so
    // rows must go in ascending order. There is no row exchange, so a divisor m of 0 ends the
    // solve even where a reordered system could be solved.
    for (size_t i = 1; i < n; ++i) {
        const double m = a[i][i] - a[i][i - 1] * a[i - 1][i];
        if (m == 0) return false;
        if (i + 1 < n) a[i][i + 1] = a[i][i + 1] / m;
        d[i] = (d[i] - a[i][i - 1] * d[i - 1]) / m;
    }
    // The decrement sits in the condition, so i runs from n - 2 down to 0 without the unsigned
    // index wrapping; d[n - 1] is already final.
    for (size_t i = n - 1; i-- > 0;)
        d[i] = d[i] - a[i][i + 1] * d[i + 1];
    return AllFinite(std::span<const double>(d.data(), n));
}

bool CroutDecompose(DMatrix& a, int32_t n, IVector& pivots, std::string& message, int32_t maxMessage) {
    message.clear();
    if (n < 1 || !SquareAtLeast(a, static_cast<size_t>(n))) {
        pivots.clear();
        return false;
    }
    pivots.assign(static_cast<size_t>(n), 0);
    // Reciprocal of each row's largest magnitude, so that pivots compare relative to their own
    // row. Rows (1, 1000) and (1, 1) give 0.001 and 1: in column 0 the second row wins although
    // both entries are 1.
    DVector scale(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        double big = 0;
        for (int32_t j = 0; j < n; ++j)
            big = std::max(big, std::fabs(a[i][j]));
        if (big == 0) {
            message = "Singular matrix in routine ludcmp";
            if (maxMessage >= 0 && message.size() > static_cast<size_t>(maxMessage))
                message.resize(static_cast<size_t>(maxMessage));
            pivots.clear();
            return false;
        }
        scale[i] = 1 / big;
    }
    for (int32_t j = 0; j < n; ++j) {
        // Elements above the diagonal belong to the upper factor; each uses those above it in the
        // same column, hence i ascending.
        for (int32_t i = 0; i < j; ++i) {
            double s = a[i][j];
            for (int32_t k = 0; k < i; ++k)
                s -= a[i][k] * a[k][j];
            a[i][j] = s;
        }
        double big = 0;
        int32_t imax = j;
        for (int32_t i = j; i < n; ++i) {
            double s = a[i][j];
            for (int32_t k = 0; k < j; ++k)
                s -= a[i][k] * a[k][j];
            a[i][j] = s;
            const double fig = scale[i] * std::fabs(s);
            // With >= the last of equal candidates becomes the pivot row, and a column of zeros
            // still yields a valid row index.
            if (fig >= big) {
                big = fig;
                imax = i;
            }
        }
        if (imax != j) {
            std::swap(a[imax], a[j]);
            // Row j is finished after this exchange, so only the scale of the row moved down to
            // imax has to survive.
            scale[imax] = scale[j];
        }
        pivots[j] = imax;
        if (a[j][j] == 0) a[j][j] = 1e-20;
        // The lower factor has an implied unit diagonal, so the pivot divides the elements below
        // it and a[j][j] itself stays in the upper factor.
        if (j != n - 1) {
            const double dum = 1 / a[j][j];
            for (int32_t i = j + 1; i < n; ++i)
                a[i][j] *= dum;
        }
    }
    for (int32_t i = 0; i < n; ++i)
        if (!AllFinite(std::span<const double>(a[i].data(), static_cast<size_t>(n)))) return false;
    return true;
}

void CroutSolve(const DMatrix& lu, int32_t n, const IVector& pivots, DVector& b) {
    if (n < 1 || pivots.size() < static_cast<size_t>(n) || b.size() < static_cast<size_t>(n) ||
        !SquareAtLeast(lu, static_cast<size_t>(n)))
        return;
    // Forward substitution replays the row exchanges in the order they were made: the value for
    // row i is taken from b[ip] and the displaced b[i] goes there. No division is needed, as the
    // lower diagonal is 1.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ip = pivots[i];
        if (ip < 0 || ip >= n) return;
        double s = b[ip];
        b[ip] = b[i];
        for (int32_t j = 0; j < i; ++j)
            s -= lu[i][j] * b[j];
        b[i] = s;
    }
    // Back substitution through the upper factor, last row first; CroutDecompose leaves no 0 on
    // the diagonal it divides by.
    for (int32_t i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int32_t j = i + 1; j < n; ++j)
            s -= lu[i][j] * b[j];
        b[i] = s / lu[i][i];
    }
}

void FdJacobian(DVector& x, int32_t n, void* userData, const DVector& f0, const TResidualFunction& residuals,
                DMatrix& jacobian) {
    if (n < 1 || x.size() < static_cast<size_t>(n) || f0.size() < static_cast<size_t>(n) ||
        !SquareAtLeast(jacobian, static_cast<size_t>(n)))
        return;
    DVector f1(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double saved = x[i];
        double h = 1e-4 * std::fabs(saved);
        if (saved == 0) h = 1e-4;
        x[i] = saved + h;
        // Rounding in saved + h makes the actual step differ slightly from h, so the quotient uses
        // the difference of the two stored values.
        const double stepped = x[i];
        residuals(x, n, userData, f1);
        x[i] = saved;
        const double divisor = stepped - saved;
        for (int32_t j = 0; j < n; ++j)
            jacobian[j][i] = (f1[j] - f0[j]) / divisor;
    }
}

bool NewtonSolve(int32_t maxTrials, DVector& x, int32_t n, void* userData, double stepTolerance,
                 double residualTolerance, const TSystemFunction& system) {
    if (n < 1 || x.size() < static_cast<size_t>(n)) return false;
    DVector f(static_cast<size_t>(n)), p(static_cast<size_t>(n));
    DMatrix jac(static_cast<size_t>(n), DVector(static_cast<size_t>(n)));
    IVector pivots;
    std::string message;
    for (int32_t trial = 0; trial < maxTrials; ++trial) {
        // Must refill jac at each trial, because the decomposition below replaces it with its
        // factors.
        system(x, n, userData, f, jac);
        double errF = 0;
        for (int32_t i = 0; i < n; ++i)
            errF += std::fabs(f[i]);
        // Tested before the decomposition, so a start that already meets the tolerance succeeds
        // even with a singular Jacobian.
        if (errF <= residualTolerance) return true;
        for (int32_t i = 0; i < n; ++i)
            p[i] = -f[i];
        if (!CroutDecompose(jac, n, pivots, message, 255)) return false;
        CroutSolve(jac, n, pivots, p);
        double errX = 0;
        for (int32_t i = 0; i < n; ++i) {
            errX += std::fabs(p[i]);
            // The step is applied before its size is tested: x includes the last step on success,
            // and keeps the steps taken so far on failure.
            x[i] += p[i];
        }
        if (errX <= stepTolerance)
            return AllFinite(std::span<const double>(x.data(), static_cast<size_t>(n)));
    }
    // Running out of trials is no convergence: a failure, not a success.
    return false;
}

bool BracketRoot(const TScalarFunction& f, void* userData, double& a, double& b) {
    if (a == b) return false;
    double fa = f(userData, a), fb = f(userData, b);
    for (int round = 0; round < 50; ++round) {
        if (SignOf(fa) != SignOf(fb)) return true;
        // Only the end that moves is evaluated again. From a = 0, b = 1 with the smaller |f| at b,
        // b becomes 2.6; the signed width makes this work for a > b too.
        if (std::fabs(fa) >= std::fabs(fb)) {
            b = b + 1.6 * (b - a);
            fb = f(userData, b);
        } else {
            a = a + 1.6 * (a - b);
            fa = f(userData, a);
        }
    }
    return false;
}

bool BisectRoot(const TScalarFunction& f, void* userData, double& root, double first, double second,
                double tolerance) {
    root = first;
    double fLo = f(userData, first);
    if (fLo == 0) return true;
    double fHi = f(userData, second);
    if (fHi == 0) {
        root = second;
        return true;
    }
    if (SignOf(fLo) == SignOf(fHi)) return false;
    double lo = first, hi = second;
    bool ok = false;
    // Each pass keeps the signs at lo and hi different, so a sign change stays between them. A
    // width of 1 and a tolerance of 0.001 take 10 halvings (1 / 1024). lo may exceed hi, hence the
    // absolute width.
    for (int halving = 0; halving < 40; ++halving) {
        const double mid = (lo + hi) / 2;
        const double fm = f(userData, mid);
        if (fm == 0) {
            root = mid;
            return true;
        }
        if (SignOf(fm) == SignOf(fLo)) {
            lo = mid;
            fLo = fm;
        } else {
            hi = mid;
            fHi = fm;
        }
        if (std::fabs(hi - lo) < tolerance) {
            ok = true;
            break;
        }
    }
    root = std::fabs(fLo) > std::fabs(fHi) ? hi : lo;
    return ok;
}

} // namespace lu::numerics
