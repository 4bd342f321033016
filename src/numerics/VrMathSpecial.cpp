/*
 * Computes erfc(x) and exp(x^2) erfc(x) in two independent ways: one Chebyshev fit over the whole
 * range, and Cody's rational approximations over three intervals. Each way evaluates a kernel at
 * |x|, adds or omits the exponential factor, and then reflects the result for negative x. The
 * functions share only constants and keep no state.
 */
#include "numerics/VrMathSpecial.h"

#include <cmath>
#include <numbers>

namespace lu::numerics {

namespace {

// t and P(t) of the Chebyshev fit.
long double ChebyshevFactor(long double ax, long double& t) {
    // Maps |x| from 0 upwards onto t from 1 down towards 0; x = 2 gives 0.5. Callers get t back
    // because it is also the factor in front of the exponential.
    t = 1 / (1 + ax / 2);
    const long double p =
        -1.26551223L +
        t * (1.00002368L +
             t * (0.37409196L +
                  t * (0.09678418L +
                       t * (-0.18628806L +
                            t * (0.27886807L +
                                 t * (-1.13520398L +
                                      t * (1.48851587L + t * (-0.82215223L + t * 0.17087277L))))))));
    return p;
}

// Cody's coefficient sets: R1 on |x| <= 0.5 (erf), R2 on 0.5 < |x| <= 4, R3 beyond (in 1 / x^2).
constexpr long double kA[5] = {3.16112374387056560e00L, 1.13864154151050156e02L, 3.77485237685302021e02L,
                               3.20937758913846947e03L, 1.85777706184603153e-1L};
// The denominator's leading coefficient is 1 and is not stored, so this table is one shorter than
// kA, whose last entry is the numerator's leading coefficient. The other two pairs are laid out
// alike, and the loops below depend on that order.
constexpr long double kB[4] = {2.36012909523441209e01L, 2.44024637934444173e02L, 1.28261652607737228e03L,
                               2.84423683343917062e03L};
constexpr long double kC[9] = {5.64188496988670089e-1L, 8.88314979438837594e00L, 6.61191906371416295e01L,
                               2.98635138197400131e02L, 8.81952221241769090e02L, 1.71204761263407058e03L,
                               2.05107837782607147e03L, 1.23033935479799725e03L, 2.15311535474403846e-8L};
constexpr long double kD[8] = {1.57449261107098347e01L, 1.17693950891312499e02L, 5.37181101862009858e02L,
                               1.62138957456669019e03L, 3.29079923573345963e03L, 4.36261909014324716e03L,
                               3.43936767414372164e03L, 1.23033935480374942e03L};
constexpr long double kP[6] = {3.05326634961232344e-1L, 3.60344899949804439e-1L, 1.25781726111229246e-1L,
                               1.60837851487422766e-2L, 6.58749161529837803e-4L, 1.63153871373020978e-2L};
constexpr long double kQ[5] = {2.56852019228982242e00L, 1.87295284992346725e00L, 5.27905102951428412e-1L,
                               6.05183413124413191e-2L, 2.33520497626869185e-3L};
constexpr long double kInvSqrtPi = std::numbers::inv_sqrtpi_v<long double>;

// erf(y) / y on y <= 0.5.
long double R1(long double y) {
    // The fraction is in y^2, evaluated by Horner's scheme. At y = 0 it leaves kA[3] / kB[3],
    // about 1.128379, which is 2 / sqrt(pi), the slope of erf at 0.
    const long double ysq = y * y;
    long double num = kA[4] * ysq, den = ysq;
    for (int i = 0; i < 3; ++i) {
        num = (num + kA[i]) * ysq;
        den = (den + kB[i]) * ysq;
    }
    return (num + kA[3]) / (den + kB[3]);
}

// exp(y^2) erfc(y) on 0.5 < y <= 4.
long double R2(long double y) {
    long double num = kC[8] * y, den = y;
    for (int i = 0; i < 7; ++i) {
        num = (num + kC[i]) * y;
        den = (den + kD[i]) * y;
    }
    return (num + kC[7]) / (den + kD[7]);
}

// exp(y^2) erfc(y) on y > 4.
long double R3Scaled(long double y) {
    const long double z = 1 / (y * y);
    long double num = kP[5] * z, den = z;
    for (int i = 0; i < 4; ++i) {
        num = (num + kP[i]) * z;
        den = (den + kQ[i]) * z;
    }
    const long double r = z * (num + kP[4]) / (den + kQ[4]);
    // As y grows, z and r tend to 0 and the value approaches 1 / (y sqrt(pi)).
    return (kInvSqrtPi - r) / y;
}

} // namespace

long double Erfcc(long double x) {
    const long double ax = std::fabs(x);
    long double t;
    const long double p = ChebyshevFactor(ax, t);
    const long double r = t * std::exp(-x * x + p);
    // Reflection: erfc(-x) = 2 - erfc(x).
    return x >= 0 ? r : 2 - r;
}

long double ErfccScaled(long double x) {
    const long double ax = std::fabs(x);
    long double t;
    const long double p = ChebyshevFactor(ax, t);
    const long double r = t * std::exp(p);
    return x >= 0 ? r : 2 * std::exp(x * x) - r;
}

long double ErfcCody(long double x) {
    const long double y = std::fabs(x);
    long double r;
    // Subtracting from 1 is kept to small y, where erf is at most about 0.52; further out the
    // difference would cancel digits, so R2 and R3Scaled give erfc directly.
    if (y <= 0.5L)
        r = 1 - y * R1(y);
    else if (y <= 4)
        r = std::exp(-y * y) * R2(y);
    else
        r = std::exp(-y * y) * R3Scaled(y);
    return x >= 0 ? r : 2 - r;
}

long double ErfcxCody(long double x) {
    const long double y = std::fabs(x);
    long double r;
    if (y <= 0.5L)
        r = std::exp(y * y) * (1 - y * R1(y));
    else if (y <= 4)
        r = R2(y);
    else
        r = R3Scaled(y);
    // The reflection multiplied by exp(x^2), so for negative x the result grows like 2 exp(x^2)
    // and can overflow.
    return x >= 0 ? r : 2 * std::exp(x * x) - r;
}

} // namespace lu::numerics
