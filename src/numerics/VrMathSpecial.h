#pragma once
// The complementary error functions of the numeric library, in extended precision.

namespace lu::numerics {

// erfc(x) by the Chebyshev fit exp(-x^2 + P(t)), t = 1 / (1 + |x| / 2): relative error below 1.2e-7.
long double Erfcc(long double x);
// exp(x^2) erfc(x) by the same fit.
long double ErfccScaled(long double x);
// erfc(x) by W. J. Cody's rational Chebyshev approximations (intervals split at |x| = 0.5 and 4).
long double ErfcCody(long double x);
// exp(x^2) erfc(x) by the same approximations; for large x it stays finite where erfc underflows.
long double ErfcxCody(long double x);
// a a + b b.
inline double SumSquares2(double a, double b) {
    return a * a + b * b;
}

} // namespace lu::numerics
