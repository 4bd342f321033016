#pragma once
// Linear systems and root finders of the numeric library: a 2 x 2 solver, Gauss-Jordan elimination on real
// and complex matrices, a tridiagonal solver, Crout's LU decomposition and its substitution, a
// forward-difference Jacobian, a Newton solver for non-linear systems, root bracketing and bisection. Every
// solver reports failure by its Boolean result and shows nothing.
#include "numerics/VrMathTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lu::numerics {

// Residuals f (n values) at x.
using TResidualFunction = std::function<void(const DVector& x, int32_t n, void* userData, DVector& f)>;
// Residuals f and Jacobian (n x n) at x.
using TSystemFunction =
    std::function<void(const DVector& x, int32_t n, void* userData, DVector& f, DMatrix& jacobian)>;
// A scalar function of one variable.
using TScalarFunction = std::function<double(void* userData, double x)>;

// Solves the 2 x 2 system a x = b into b. False unless a has two rows of two and b two elements, or when the
// determinant is 0 or the solution is not finite (b is then unchanged).
[[nodiscard]] bool Solve2x2(DMatrix& a, DVector& b);

// Gauss-Jordan elimination with row pivoting (the largest |a[r][p]|, the first of equals): the inverse in a,
// the solution in b. False for fewer than two rows, a row or b shorter than n, a zero pivot (a and b are then
// partly reduced) or a result that is not finite.
[[nodiscard]] bool vrGaussJordan(DMatrix& a, DVector& b, uint8_t pivotMode = 1);
// The same on complex values, the pivot chosen by squared modulus.
[[nodiscard]] bool ComplexGaussJordan(CMatrix& a, CVector& b, uint8_t pivotMode = 1);

// Thomas algorithm on the three central diagonals of a dense n x n matrix; solution in d. The caller's
// superdiagonal is overwritten by the normalised coefficients. False for n < 2, d or a row shorter than n, a
// zero divisor or a result that is not finite.
[[nodiscard]] bool SolveTridiagonal(DMatrix& a, DVector& d);

// Crout's LU decomposition with implicit scaling, in place; pivots get the row exchanged at each column. A
// row of zeros gives false with the message "Singular matrix in routine ludcmp" (cut to maxMessage) and empty
// pivots; a zero diagonal element is replaced by 1e-20 and the decomposition goes on. False also for a
// matrix smaller than n x n, or factors that are not finite.
[[nodiscard]] bool CroutDecompose(DMatrix& a, int32_t n, IVector& pivots, std::string& message,
                                  int32_t maxMessage);
// Forward and backward substitution with the factors and pivots of `CroutDecompose`; solution in b.
void CroutSolve(const DMatrix& lu, int32_t n, const IVector& pivots, DVector& b);

// Forward-difference Jacobian (n x n, allocated by the caller): column i steps x[i] by 1e-4 |x[i]| (1e-4 at
// 0) and divides by the stored difference. f0 holds the residuals at x; x is restored.
void FdJacobian(DVector& x, int32_t n, void* userData, const DVector& f0, const TResidualFunction& residuals,
                DMatrix& jacobian);

// Newton-Raphson for n equations: true once the sum of |residuals| <= residualTolerance or the sum of |step|
// <= stepTolerance. False when a decomposition fails, when the trials run out without convergence, and for
// a trial count below 1.
[[nodiscard]] bool NewtonSolve(int32_t maxTrials, DVector& x, int32_t n, void* userData, double stepTolerance,
                               double residualTolerance, const TSystemFunction& system);

// Widens [a, b] by 1.6 times its width on the side of the smaller |f| until f changes sign (zero counts as
// positive): true at once when it already does, false for a = b or after 50 widenings.
[[nodiscard]] bool BracketRoot(const TScalarFunction& f, void* userData, double& a, double& b);

// Bisection between two ends of opposite signs: true when an end or a midpoint is a root or the interval
// falls below the tolerance; false for ends of equal signs or after 40 halvings. root is the end with the
// smaller |f| on leaving.
[[nodiscard]] bool BisectRoot(const TScalarFunction& f, void* userData, double& root, double first,
                              double second, double tolerance);

} // namespace lu::numerics
