// Statistics, least squares, resampling, derivative and most frequent step on measured 32-bit values.
#include "numerics/VrMathStats.h"
#include "numerics/VrRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lu::numerics;

// Checks the numerics routines on inputs small enough to work by hand, with two exceptions: a
// noisy parabola held against reference coefficients, and a fixed random sequence. Refused input
// is tested beside valid input. Within a test the output variables pass from one call to the next,
// and Resample reads its count or step as well as writing it, so the order of the calls matters.
TEST(MathStats, VarianceCovarianceAndAutoCorrelationDenominators) {
    const std::vector<float> one{4.0f};
    // One value makes the sample denominator n - 1 zero; the result is 0 rather than 0/0.
    EXPECT_EQ(Variance(one, 4.0, true), 0.0);
    EXPECT_EQ(Covariance(one, one, 4.0, 4.0, true), 0.0);

    const std::vector<float> v{1, 2, 3, 4};
    double mean = 0;
    // The squared deviations 2.25, 0.25, 0.25, 2.25 add up to 5; over n = 4 that is 1.25, while
    // the sample form below divides by 3.
    EXPECT_DOUBLE_EQ(MeanStdDev(v, mean, false), std::sqrt(1.25));
    EXPECT_DOUBLE_EQ(mean, 2.5);
    EXPECT_DOUBLE_EQ(Variance(v, 2.5, true), 5.0 / 3.0);
    const std::vector<float> w{2, 1, 0, -1};
    // The deviations mirror each other, so their products add up to -5, divided by 3 or by 4.
    EXPECT_DOUBLE_EQ(Covariance(v, w, 2.5, 0.5, true), -5.0 / 3.0);
    EXPECT_DOUBLE_EQ(Covariance(v, w, 2.5, 0.5, false), -1.25);

    // Lag 1: 2*1 + 3*2 + 4*3 = 20, over n = 4 or over n - k = 3 (mode 2).
    EXPECT_DOUBLE_EQ(AutoCorrelation(v, 1, 1), 5.0);
    EXPECT_DOUBLE_EQ(AutoCorrelation(v, 1, 2), 20.0 / 3.0);
    // A lag of n or more leaves no pairs, and in mode 2 lag 4 would also divide by n - k = 0.
    EXPECT_EQ(AutoCorrelation(v, 4, 2), 0.0);
    EXPECT_EQ(AutoCorrelation(v, 9, 1), 0.0);
    EXPECT_EQ(AutoCorrelation({}, 0, 1), 0.0);

    std::vector<float> r{1, 2, 6};
    EXPECT_EQ(RemoveMean(r), 3.0f);
    EXPECT_EQ(r, (std::vector<float>{-2, -1, 3}));
}

TEST(MathStats, StepStatistics) {
    // The 9s show that a single value, which has no step, still gets all three outputs written.
    double m = 9, s = 9, d = 9;
    StepStatistics(std::vector<float>{5}, m, s, d);
    EXPECT_EQ(m, 0.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(d, 0.0);

    // Steps 1, 3: mean 2, sample deviation sqrt(2), dispersion 100 sqrt(2) / 2.
    StepStatistics(std::vector<float>{0, 1, 4}, m, s, d);
    EXPECT_DOUBLE_EQ(m, 2.0);
    EXPECT_DOUBLE_EQ(s, std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(d, 50 * std::sqrt(2.0));

    // Steps 1, -1: mean 0 leaves the dispersion at 0.
    StepStatistics(std::vector<float>{0, 1, 0}, m, s, d);
    EXPECT_EQ(m, 0.0);
    EXPECT_GT(s, 0.0);
    EXPECT_EQ(d, 0.0);
}

TEST(MathStats, LeastSquaresLineAndParabola) {
    double a = 7, b = 7, c = 7;
    EXPECT_FALSE(LeastSquaresLine(std::vector<float>{1}, std::vector<float>{1}, a, b));
    EXPECT_FALSE(LeastSquaresParabola(std::vector<float>{1}, std::vector<float>{1}, a, b, c));
    // A refused fit must leave its outputs alone, so the 7 set above survives.
    EXPECT_EQ(a, 7.0);
    // A constant abscissa gives no finite line: refused, outputs untouched.
    EXPECT_FALSE(LeastSquaresLine(std::vector<float>{2, 2, 2}, std::vector<float>{1, 2, 3}, a, b));
    EXPECT_EQ(a, 7.0);

    ASSERT_TRUE(LeastSquaresLine(std::vector<float>{0, 1, 2, 3}, std::vector<float>{1, 3, 5, 7}, a, b));
    EXPECT_DOUBLE_EQ(a, 2.0);
    EXPECT_DOUBLE_EQ(b, 1.0);

    std::vector<float> x, y;
    // Halves and small integers are exact in 32 bits, so the points lie exactly on the parabola: i
    // = -3 gives 3 + 6 + 4.5 = 13.5.
    for (int i = -3; i <= 3; ++i) {
        x.push_back(static_cast<float>(i));
        y.push_back(static_cast<float>(3 - 2 * i + 0.5 * i * i));
    }
    ASSERT_TRUE(LeastSquaresParabola(x, y, a, b, c));
    EXPECT_EQ(a, 0.5);
    EXPECT_EQ(b, -2.0);
    EXPECT_EQ(c, 3.0);

    // 200 noisy 32-bit points against numpy's polyfit of degree 2 (reference_values.py).
    TRandomGenerator g(2024);
    x.clear();
    y.clear();
    for (int i = 0; i < 200; ++i) {
        // The reference coefficients belong to this exact sequence: x is drawn before the noise,
        // and y is computed from x already rounded to 32 bits.
        const float xi = static_cast<float>(-50 + 100 * g.Next());
        const double u = g.Next();
        x.push_back(xi);
        y.push_back(static_cast<float>(7 - 0.3 * xi + 0.02 * double(xi) * xi + 4 * (u - 0.5)));
    }
    ASSERT_TRUE(LeastSquaresParabola(x, y, a, b, c));
    // Each tolerance is scaled by the rough size of its coefficient, here 2e-11.
    EXPECT_NEAR(a, 0.019999684902263386, 1e-9 * 0.02);
    EXPECT_NEAR(b, -0.30258093113972823, 1e-9 * 0.3);
    EXPECT_NEAR(c, 7.0608708316133999, 1e-9 * 7);
}

TEST(MathStats, SafeLog10AndComplexArithmetic) {
    double v = 1000;
    EXPECT_TRUE(SafeLog10(v));
    EXPECT_DOUBLE_EQ(v, 3.0);
    v = 0;
    EXPECT_FALSE(SafeLog10(v));
    EXPECT_EQ(v, 0.0);
    v = -2;
    EXPECT_FALSE(SafeLog10(v));
    // Zero counts as positive; there is no third result.
    EXPECT_EQ(SignOf(0.0), 1);
    EXPECT_EQ(SignOf(-1e-300), -1);

    Complex a{1, 2}, b{3, -4}, r;
    // (1 + 2i)(3 - 4i) = 3 - 4i + 6i + 8 = 11 + 2i, and dividing by b again must give a back.
    CMul(a, b, r);
    EXPECT_EQ(r.Re, 11.0);
    EXPECT_EQ(r.Im, 2.0);
    CDiv(r, b, r); // the output may be an input
    EXPECT_DOUBLE_EQ(r.Re, 1.0);
    EXPECT_DOUBLE_EQ(r.Im, 2.0);
    EXPECT_EQ(CAbs2(b), 25.0);
    CConj(a, r);
    EXPECT_EQ(r.Im, -2.0);
}

TEST(MathStats, ResampleGridRules) {
    const std::vector<float> x{0, 1, 2, 3, 4}, y{10, 20, 30, 40, 50};
    TDynArrayOfSingle out;
    int32_t count = 0;
    double step = 10;
    // With the last flag true the step is given and the count derived: a step of 10 over the span
    // 4 leaves one point, which is refused though the count is still reported.
    EXPECT_FALSE(Resample(y, x, 5, true, true, out, count, step));
    EXPECT_EQ(count, 1);
    count = 3;
    // Equal abscissae span no range to lay a grid on.
    const std::vector<float> flat{2, 2};
    EXPECT_FALSE(Resample(y, flat, 2, true, false, out, count, step));
    EXPECT_FALSE(Resample(y, x, 1, true, false, out, count, step));
    EXPECT_FALSE(Resample(y, x, 6, true, false, out, count, step)); // n beyond the arrays

    // By count: 9 points over [0, 4], step 0.5; interpolation halves between the samples.
    count = 9;
    ASSERT_TRUE(Resample(y, x, 5, true, false, out, count, step));
    EXPECT_EQ(step, 0.5);
    EXPECT_EQ(out, (TDynArrayOfSingle{10, 15, 20, 25, 30, 35, 40, 45, 50}));

    // Nearest sample: a grid point exactly midway takes the earlier sample.
    ASSERT_TRUE(Resample(y, x, 5, false, false, out, count, step));
    EXPECT_EQ(out, (TDynArrayOfSingle{10, 10, 20, 20, 30, 30, 40, 40, 50}));

    // By step: the count follows; a longer output is never shrunk.
    step = 2;
    ASSERT_TRUE(Resample(y, x, 5, true, true, out, count, step));
    // 4 / 2 + 1 = 3 points, at 0, 2 and 4. The vector keeps its 9 elements, so the valid length is
    // the count and not out.size().
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out.size(), 9u);
    EXPECT_EQ(out[1], 30.0f);
    // A step too small for any count is refused instead of exhausting the memory.
    step = 1e-300;
    // 4 / 1e-300 lies far beyond what the 32-bit count can hold.
    EXPECT_FALSE(Resample(y, x, 5, true, true, out, count, step));
}

TEST(MathStats, DerivativeAndMostFrequentStep) {
    const std::vector<float> x{0, 1, 3}, y{0, 2, 8};
    // The segment slopes are 2/1 = 2 and 6/2 = 3. Each point takes the slope of the segment ending
    // there; the first point has none and takes the one that follows.
    EXPECT_EQ(Derivative(y, x, 3), (TDynArrayOfDouble{2, 2, 3}));
    EXPECT_TRUE(Derivative(y, x, 0).empty());
    EXPECT_TRUE(Derivative(y, x, 1).empty());
    EXPECT_TRUE(Derivative(y, x, 4).empty());
    EXPECT_TRUE(Derivative(y, std::vector<float>{0, 0, 1}, 3).empty()); // zero step: no infinite slope

    // Steps 1 and 2 both occur twice here, and the tie goes to 1; in the next case 2 wins by two
    // to one.
    EXPECT_EQ(MostFrequentStep(std::vector<double>{0, 1, 2, 4, 6}), 1.0);
    EXPECT_EQ(MostFrequentStep(std::vector<double>{0, 1, 3, 5}), 2.0);
    EXPECT_EQ(MostFrequentStep(std::vector<double>{0.5, 0.75}), 0.25);
    EXPECT_EQ(MostFrequentStep(std::vector<double>{1}), 0.0);
}

TEST(MathStats, MatrixRoutines) {
    // Two rows by three columns, not square, so that swapped dimensions would show.
    const DMatrix a{{1, 2, 3}, {4, 5, 6}};
    DMatrix t, p;
    Transpose(a, 2, 3, t);
    EXPECT_EQ(t, (DMatrix{{1, 4}, {2, 5}, {3, 6}}));
    MatMul(a, t, 2, 3, 2, p);
    EXPECT_EQ(p, (DMatrix{{14, 32}, {32, 77}}));
    DVector v;
    MatVec(a, DVector{1, 0, -1}, 2, 3, v);
    EXPECT_EQ(v, (DVector{-2, -2}));
    DMatrix c;
    // The target starts empty, so the copy must also give it its shape, which ZeroMatrix then
    // keeps.
    CopyMatrix(a, c, true);
    EXPECT_EQ(c, a);
    ZeroMatrix(c);
    EXPECT_EQ(c, (DMatrix{{0, 0, 0}, {0, 0, 0}}));
}

TEST(MathRandom, SequenceFromStateZero) {
    TRandomGenerator g(0);
    // The values fit state = state * 134775813 + 1 modulo 2^32, advanced first and then returned
    // divided by 2^32: from 0 the first result is 1 / 2^32.
    EXPECT_EQ(g.Next(), 2.3283064365386963e-10);
    EXPECT_EQ(g.GetState(), 1u);
    EXPECT_EQ(g.Next(), 0.031379939522594213);
    EXPECT_EQ(g.GetState(), 134775814u);
    EXPECT_EQ(g.Next(), 0.8610484672244638);
    EXPECT_EQ(g.GetState(), 3698175007u);
}
