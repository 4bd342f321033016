// The complementary error functions against the standard library in extended precision and pinned scipy
// values.
#include "numerics/VrMathSpecial.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lu::numerics;

TEST(MathSpecial, ErfcAgainstTheStandardLibrary) {
    // The tolerances are scaled by ref because erfc falls from 2 to about 2e-45 at x = 10, where
    // an absolute bound would accept 0. The rounding that builds up in x does no harm, as both
    // sides get the same x.
    for (double x = -10; x <= 10; x += 0.01) {
        const double ref = std::erfc(x);
        EXPECT_NEAR(static_cast<double>(Erfcc(x)), ref, 1.2e-7 * ref) << x;
    }
    // At 26 erfc is about 6e-296, still a normal double; at 27 it would be subnormal and lose
    // digits.
    for (double x = -26; x <= 26; x += 0.005) {
        const double ref = std::erfc(x);
        EXPECT_NEAR(static_cast<double>(ErfcCody(x)), ref, 1e-13 * ref) << x;
    }
}

TEST(MathSpecial, ScaledErfc) {
    // Near the ends exp(x * x) is close to 7e10, so the product is formed in long double.
    for (long double x = -4.99L; x < 5; x += 0.01L) {
        const long double ref = std::exp(x * x) * std::erfc(x);
        EXPECT_NEAR(static_cast<double>(ErfcxCody(x)), static_cast<double>(ref),
                    static_cast<double>(1e-12L * ref))
            << static_cast<double>(x);
    }
    // scipy.special.erfcx (reference_values.py).
    const double pinned[][2] = {{5, 0.11070463773306861},       {7.5, 0.074573693062876673},
                                {10, 0.056140992743822588},     {26, 0.021683584850562911},
                                {100, 0.005641613782989433},    {1000, 0.00056418930145338763},
                                {10000, 5.6418958072680843e-05}};
    // For large x the function tends to 1 / (x sqrt(pi)), while exp(x * x) overflows, so these
    // points need pinned values.
    for (const auto& p : pinned)
        EXPECT_NEAR(static_cast<double>(ErfcxCody(p[0])), p[1], 1e-12 * p[1]) << p[0];

    for (const long double x : {0.3L, 1.7L, 4.5L}) {
        // Reflection: erfcx(-x) = 2 exp(x^2) - erfcx(x).
        EXPECT_NEAR(static_cast<double>(ErfcxCody(-x)),
                    static_cast<double>(2 * std::exp(x * x) - ErfcxCody(x)),
                    1e-15 * static_cast<double>(std::exp(x * x)));
        EXPECT_NEAR(static_cast<double>(ErfccScaled(-x)),
                    static_cast<double>(2 * std::exp(x * x) - ErfccScaled(x)),
                    1e-15 * static_cast<double>(std::exp(x * x)));
        // ErfccScaled is held to 1.2e-7, the same relative bound as Erfcc.
        EXPECT_NEAR(static_cast<double>(ErfccScaled(x)), static_cast<double>(ErfcxCody(x)),
                    1.2e-7 * static_cast<double>(ErfcxCody(x)));
    }
    EXPECT_EQ(SumSquares2(3, 4), 25.0);
}
