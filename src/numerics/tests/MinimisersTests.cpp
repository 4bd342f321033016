// The downhill simplex on closed forms and the complex Levenberg-Marquardt fit on exact impedance data.
#include "numerics/VrMathMinimisers.h"
#include "numerics/VrMathStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace lu::numerics;

namespace {

SimplexState MakeSimplex(int32_t ndim, double ftol, int32_t budget, TSimplexObjective objective) {
    SimplexState s;
    s.ndim = ndim;
    s.ftol = ftol;
    s.maxEvaluations = budget;
    s.objective = std::move(objective);
    return s;
}

// Z = R1 + 1 / (j w C2 + 1 / (R2 + s (1 - j) / sqrt w)), parameters R1, C2, R2, s; x is the frequency in Hz.
void RandlesModel(const DVector& p, int32_t, Complex& z, double f) {
    const double w = 2 * M_PI * f;
    const std::complex<double> zw =
        std::complex<double>(p[2], 0) + p[3] * std::complex<double>(1, -1) / std::sqrt(w);
    const std::complex<double> y = std::complex<double>(0, w * p[1]) + 1.0 / zw;
    const std::complex<double> r = p[0] + 1.0 / y;
    z = {r.real(), r.imag()};
}

// The value rounded to 32 bits.
double RoundedToSingle(double v) {
    return static_cast<float>(v);
}

// The model at 71 frequencies from 100 kHz to 10 mHz, 10 a decade, each value passed through `measured`
// (point index k); the weights are the measured |Z|^2.
void RandlesSpectrum(const DVector& truth, CVector& data, DVector& freq, DVector& weights,
                     const std::function<Complex(Complex, int)>& measured) {
    for (int k = 0; k <= 70; ++k) {
        const double f = 1e5 * std::pow(10.0, -k / 10.0);
        Complex z;
        RandlesModel(truth, 4, z, f);
        z = measured(z, k);
        data.push_back(z);
        freq.push_back(f);
        weights.push_back(CAbs2(z));
    }
}

// Pairs rounded to 32 bits in one loop, the shape the compiler's straight-line vectoriser once got wrong.
__attribute__((noinline)) void RoundPairsToSingle(Complex* z, const double* re, const double* im, int n) {
    for (int i = 0; i < n; ++i)
        z[i] = {static_cast<float>(re[i] * 1.1), static_cast<float>(im[i] * 1.3)};
}

} // namespace

TEST(MathRounding, PairsRoundedToSingleKeepSinglePrecision) {
    double re[8], im[8];
    Complex z[8];
    for (int i = 0; i < 8; ++i) {
        re[i] = 0.1 + i * 0.37;
        im[i] = 0.3 + i;
    }
    RoundPairsToSingle(z, re, im, 8);
    for (const Complex& c : z) {
        EXPECT_EQ(static_cast<double>(static_cast<float>(c.Re)), c.Re);
        EXPECT_EQ(static_cast<double>(static_cast<float>(c.Im)), c.Im);
    }
}

TEST(MathSimplex, StoppingRules) {
    int calls = 0;
    SimplexState zero = MakeSimplex(2, 1e-8, 100, [&calls](const TSimplexPoint&, void*) {
        ++calls;
        return 0.0;
    });
    SimplexInit(zero, TSimplexPoint{1, 2}, 1, 0.1);
    EXPECT_EQ(calls, 3);
    SimplexMinimize(zero);
    EXPECT_EQ(zero.evaluations, 0);
    EXPECT_EQ(calls, 3);

    SimplexState constant = MakeSimplex(2, 1e-8, 100, [](const TSimplexPoint&, void*) { return 5.0; });
    SimplexInit(constant, TSimplexPoint{1, 2}, 1, 0.1);
    SimplexMinimize(constant);
    EXPECT_EQ(constant.spread, 0.0);
    EXPECT_EQ(constant.evaluations, 0);

    SimplexState noBudget =
        MakeSimplex(2, 1e-8, 0, [](const TSimplexPoint& p, void*) { return p[0] * p[0] + p[1] * p[1]; });
    SimplexInit(noBudget, TSimplexPoint{1, 2}, 1, 0.1);
    SimplexMinimize(noBudget);
    EXPECT_EQ(noBudget.evaluations, 0);
    EXPECT_EQ(noBudget.best, 3); // the start point (1, 2) beats (1.1, 2) and (1, 2.2)
    EXPECT_GT(noBudget.spread, 0.0);
}

TEST(MathSimplex, StartAndRankingOfTwoVertices) {
    // ndim 1: vertex 1 = 1.01 (relative step), vertex 2 = the start 1; values 1.0201 and 1.
    SimplexState s = MakeSimplex(1, 1e-8, 0, [](const TSimplexPoint& p, void*) { return p[0] * p[0]; });
    SimplexInit(s, TSimplexPoint{1, 7}, 1, 0.01);
    EXPECT_EQ(s.Vertex(1)[0], 1.01);
    EXPECT_EQ(s.Vertex(1)[1], 7.0); // entries beyond ndim keep the start point
    EXPECT_EQ(s.Vertex(2)[0], 1.0);
    SimplexMinimize(s);
    EXPECT_EQ(s.best, 2);
    // Additive mode, and a zero start value takes the step itself in relative mode.
    SimplexInit(s, TSimplexPoint{1}, 2, 0.5);
    EXPECT_EQ(s.Vertex(1)[0], 1.5);
    SimplexInit(s, TSimplexPoint{0}, 1, 0.5);
    EXPECT_EQ(s.Vertex(1)[0], 0.5);
}

TEST(MathSimplex, RosenbrockAndFailingObjectives) {
    SimplexState s = MakeSimplex(2, 1e-14, 1000, [](const TSimplexPoint& p, void*) {
        return 100 * (p[1] - p[0] * p[0]) * (p[1] - p[0] * p[0]) + (1 - p[0]) * (1 - p[0]);
    });
    SimplexInit(s, TSimplexPoint{-1.2, 1}, 1, 0.01);
    SimplexMinimize(s);
    EXPECT_NEAR(s.Vertex(s.best)[0], 1, 1e-6);
    EXPECT_NEAR(s.Vertex(s.best)[1], 1, 1e-6);
    EXPECT_LT(s.evaluations, 1000);
    EXPECT_FALSE(s.failed);

    // An objective that throws, or answers NaN, ends the run quietly with the last ranking, and says so.
    for (const bool throws : {true, false}) {
        int calls = 0;
        SimplexState f = MakeSimplex(2, 1e-14, 1000, [&calls, throws](const TSimplexPoint& p, void*) {
            if (++calls > 10) {
                if (throws) throw std::runtime_error("overflow");
                return std::numeric_limits<double>::quiet_NaN();
            }
            return p[0] * p[0] + p[1] * p[1];
        });
        SimplexInit(f, TSimplexPoint{1, 2}, 1, 0.1);
        SimplexMinimize(f);
        EXPECT_EQ(calls, 11);
        EXPECT_TRUE(f.failed);
        EXPECT_TRUE(std::isfinite(f.Value(f.best)));
        EXPECT_LT(f.Value(f.best), 5.0);
    }
}

// The runs of an independent walk of the steps (simplex_reference.py): reflections, expansions, contractions
// and shrinks in the same order give the same evaluation count, best vertex and spread. The first objective
// reads a parameter beyond ndim (the start's 7 at the start, 0 in every trial point); the second runs in
// additive mode; the third shrinks three times and ends on best and worst both 0.
TEST(MathSimplex, RunsAsTheWalkOfItsSteps) {
    struct Case {
        TSimplexObjective f;
        TSimplexPoint start;
        int32_t ndim;
        uint8_t mode;
        double step, ftol;
        int32_t budget, evaluations, calls, best;
        std::vector<double> vertex;
        double value, spread; // spread < 0: stopped on values of 0 before a spread was taken
    };
    const Case cases[] = {
        {[](const TSimplexPoint& p, void*) {
             return std::fabs(p[0] - 1) + 2 * std::fabs(p[1] + 0.5) + p[2] * p[2] + 0.1 * p[3];
         },
         {3, 1, -2, 7},
         3,
         1,
         0.1,
         1e-9,
         300,
         300,
         304,
         3,
         {0.99999999974308529, -0.50000000000862077, 5.4780263327833254e-05},
         3.2750335035216399e-09,
         0.040137347881986307},
        {[](const TSimplexPoint& p, void*) {
             return (p[0] - 1) * (p[0] - 1) + 10 * (p[1] + 2) * (p[1] + 2) + 0.3 * p[0] * p[1];
         },
         {0, 0},
         2,
         2,
         0.5,
         1e-12,
         500,
         102,
         105,
         1,
         {1.3029320307501409, -2.0195439957281325},
         -0.6938110749183759,
         4.9685607740803527e-13},
        {[](const TSimplexPoint& p, void*) {
             return std::sqrt(std::fabs(p[0] - 1)) + std::sqrt(std::fabs(p[1] - 2));
         },
         {3, 1},
         2,
         1,
         0.1,
         1e-9,
         300,
         271,
         274,
         1,
         {1, 2},
         0,
         -1},
    };
    for (const Case& c : cases) {
        int calls = 0;
        SimplexState s = MakeSimplex(c.ndim, c.ftol, c.budget, [&calls, &c](const TSimplexPoint& p, void* u) {
            ++calls;
            return c.f(p, u);
        });
        SimplexInit(s, c.start, c.mode, c.step);
        SimplexMinimize(s);
        EXPECT_EQ(s.evaluations, c.evaluations) << c.ndim;
        EXPECT_EQ(calls, c.calls) << c.ndim;
        EXPECT_EQ(s.best, c.best) << c.ndim;
        for (int32_t j = 0; j < c.ndim; ++j)
            EXPECT_DOUBLE_EQ(s.Vertex(s.best)[j], c.vertex[j]) << c.ndim << " " << j;
        EXPECT_DOUBLE_EQ(s.Value(s.best), c.value) << c.ndim;
        if (c.spread >= 0) {
            EXPECT_DOUBLE_EQ(s.spread, c.spread) << c.ndim;
        }
        EXPECT_FALSE(s.failed);
    }
}

TEST(MathLevMar, RandlesRoundTrip) {
    const DVector truth{100, 1e-5, 1000, 100};
    CVector data;
    DVector freq, weights;
    RandlesSpectrum(truth, data, freq, weights, [](Complex z, int) {
        return Complex{RoundedToSingle(z.Re), RoundedToSingle(z.Im)};
    });
    DVector params{130, 0.7e-5, 1300, 70}, sigmas(4);
    int32_t iterations = 0;
    bool done = false;
    double chi = 0;
    ASSERT_TRUE(ComplexLevMarFit(data, freq, params, I8Vector{1, 1, 1, 1}, RandlesModel, 4, 71, iterations,
                                 100, done, chi, sigmas, 1, true, weights));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(params[i], truth[i], 1e-5 * truth[i]) << i;
    EXPECT_LE(iterations, 100);
    EXPECT_LT(chi, 1e-10);
    for (double s : sigmas)
        EXPECT_GT(s, 0.0);
}

// A fit asked after each accepted step ends where it is told to (done not set), at the parameters and
// chi-square it was asked with; told to go on, it ends as without the question.
TEST(MathLevMar, AFitEndsWhereItsCallerStopsIt) {
    const DVector truth{100, 1e-5, 1000, 100};
    CVector data;
    DVector freq, weights;
    RandlesSpectrum(truth, data, freq, weights, [](Complex z, int) { return z; });
    const DVector start{130, 0.7e-5, 1300, 70};
    DVector plain = start, sigmas(4);
    int32_t plainIterations = 0, iterations = 0;
    bool done = false;
    double plainChi = 0, chi = 0;
    ASSERT_TRUE(ComplexLevMarFit(data, freq, plain, I8Vector{1, 1, 1, 1}, RandlesModel, 4, 71,
                                 plainIterations, 100, done, plainChi, sigmas, 1, true, weights));
    ASSERT_TRUE(done);
    int asked = 0;
    DVector params = start, seen;
    double seenChi = 0;
    const TLevMarGoOn stopSecond = [&](const DVector& p, double c) {
        seen = p;
        seenChi = c;
        return ++asked < 2;
    };
    ASSERT_TRUE(ComplexLevMarFit(data, freq, params, I8Vector{1, 1, 1, 1}, RandlesModel, 4, 71, iterations,
                                 100, done, chi, sigmas, 1, true, weights, {}, stopSecond));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(done);
    EXPECT_LT(iterations, plainIterations);
    EXPECT_EQ(params, seen);
    EXPECT_EQ(chi, seenChi);
    params = start;
    ASSERT_TRUE(ComplexLevMarFit(data, freq, params, I8Vector{1, 1, 1, 1}, RandlesModel, 4, 71, iterations,
                                 100, done, chi, sigmas, 1, true, weights, {},
                                 [](const DVector&, double) { return true; }));
    EXPECT_TRUE(done);
    EXPECT_EQ(iterations, plainIterations);
    EXPECT_EQ(params, plain);
    EXPECT_EQ(chi, plainChi);
}

// A model linear in its parameters, m = p0 (1 + i x) + p1 (x - 2i), on data it cannot fit exactly, with
// weights: the fit reaches the weighted least-squares solution of the closed form and its chi-square; the
// sigmas are the standard errors: the inverse weighted normal matrix scaled by chi-square over the residual
// count (two a point) minus the free parameters.
TEST(MathLevMar, WeightedFitReachesTheLeastSquaresSolution) {
    using C = std::complex<double>;
    const TComplexModel model = [](const DVector& p, int32_t, Complex& z, double x) {
        const C m = p[0] * C(1, x) + p[1] * C(x, -2);
        z = {m.real(), m.imag()};
    };
    CVector data;
    DVector x, weights;
    double a11 = 0, a12 = 0, a22 = 0, g1 = 0, g2 = 0;
    for (int i = 0; i < 12; ++i) {
        const double xi = 0.5 * i, wi = 1 + xi * xi;
        const C u(1, xi), v(xi, -2), d = 3.0 * u - 1.5 * v + C(std::sin(7.0 * i), 0.4 * std::cos(3.0 * i));
        x.push_back(xi);
        weights.push_back(wi);
        data.push_back({d.real(), d.imag()});
        a11 += std::norm(u) / wi;
        a12 += (std::conj(u) * v).real() / wi;
        a22 += std::norm(v) / wi;
        g1 += (std::conj(u) * d).real() / wi;
        g2 += (std::conj(v) * d).real() / wi;
    }
    const double det = a11 * a22 - a12 * a12;
    const double p0 = (g1 * a22 - g2 * a12) / det, p1 = (a11 * g2 - a12 * g1) / det;
    double chiExpected = 0;
    for (size_t i = 0; i < x.size(); ++i)
        chiExpected += std::norm(C(data[i].Re, data[i].Im) - p0 * C(1, x[i]) - p1 * C(x[i], -2)) / weights[i];

    DVector params{1, 1}, sigmas(2, 0);
    int32_t iterations = 0;
    bool done = false;
    double chi = 0;
    ASSERT_TRUE(ComplexLevMarFit(data, x, params, I8Vector{1, 1}, model, 2, 12, iterations, 40, done, chi,
                                 sigmas, 0, true, weights));
    EXPECT_NEAR(params[0], p0, 1e-8 * std::fabs(p0));
    EXPECT_NEAR(params[1], p1, 1e-8 * std::fabs(p1));
    EXPECT_NEAR(chi, chiExpected, 1e-10 * chiExpected);
    const double variance = chiExpected / (2 * 12 - 2);
    EXPECT_NEAR(sigmas[0], std::sqrt(a22 / det * variance), 1e-6 * std::sqrt(a22 / det * variance));
    EXPECT_NEAR(sigmas[1], std::sqrt(a11 / det * variance), 1e-6 * std::sqrt(a11 / det * variance));
}

// The same for every count of free parameters from 1 to 9 (the normal sums are taken in blocks of rows and
// columns: every size ends a block differently), with one parameter held between free ones: m = sum p_k u_k
// with u_k = (1 + i x)^k / (k + 1) + i cos(k x), weighted; the reference solves the weighted normal
// equations by Gaussian elimination and takes the standard errors from their inverse.
TEST(MathLevMar, NormalEquationsOfEverySizeGiveTheWeightedLeastSquares) {
    using C = std::complex<double>;
    constexpr int kPoints = 17;
    const auto basis = [](int k, double x) {
        return std::pow(C(1, x), k) / static_cast<double>(k + 1) + C(0, std::cos(k * x));
    };
    for (int nf = 1; nf <= 9; ++nf) {
        // Parameter 1 is held at 0.5 when there are three or more: the free ones are the others.
        const int count = nf >= 3 ? nf + 1 : nf;
        const auto isFree = [&](int k) { return !(nf >= 3 && k == 1); };
        const TComplexModel model = [&](const DVector& p, int32_t, Complex& z, double x) {
            C m = 0;
            for (int k = 0; k < count; ++k)
                m += p[static_cast<size_t>(k)] * basis(k, x);
            z = {m.real(), m.imag()};
        };
        CVector data;
        DVector x, weights;
        for (int i = 0; i < kPoints; ++i) {
            const double xi = 0.15 * i;
            C d = C(std::sin(7.0 * i), 0.4 * std::cos(3.0 * i));
            for (int k = 0; k < count; ++k)
                d += (k % 2 ? -1.5 : 2.0) * basis(k, xi);
            x.push_back(xi);
            weights.push_back(1 + xi * xi);
            data.push_back({d.real(), d.imag()});
        }
        // The reference: A p = g over the free parameters, the held one's share taken from the data.
        std::vector<int> freeIndex;
        for (int k = 0; k < count; ++k)
            if (isFree(k)) freeIndex.push_back(k);
        std::vector<std::vector<double>> a(nf, std::vector<double>(2 * nf + 1, 0));
        for (int i = 0; i < kPoints; ++i) {
            C r = C(data[i].Re, data[i].Im);
            if (nf >= 3) r -= 0.5 * basis(1, x[i]);
            for (int s = 0; s < nf; ++s) {
                const C u = basis(freeIndex[s], x[i]);
                for (int t = 0; t < nf; ++t)
                    a[s][t] += (std::conj(u) * basis(freeIndex[t], x[i])).real() / weights[i];
                a[s][2 * nf] += (std::conj(u) * r).real() / weights[i];
                a[s][nf + s] = 1; // the identity beside A: its inverse after the elimination
            }
        }
        for (int c = 0; c < nf; ++c) {
            int pivot = c;
            for (int s = c + 1; s < nf; ++s)
                if (std::fabs(a[s][c]) > std::fabs(a[pivot][c])) pivot = s;
            std::swap(a[c], a[pivot]);
            const double d = a[c][c];
            for (double& v : a[c])
                v /= d;
            for (int s = 0; s < nf; ++s)
                if (s != c) {
                    const double f = a[s][c];
                    for (int t = 0; t <= 2 * nf; ++t)
                        a[s][t] -= f * a[c][t];
                }
        }
        DVector expected(count, 0.5);
        for (int s = 0; s < nf; ++s)
            expected[freeIndex[s]] = a[s][2 * nf];
        double chiExpected = 0;
        for (int i = 0; i < kPoints; ++i) {
            Complex m;
            model(expected, count, m, x[i]);
            chiExpected += std::norm(C(data[i].Re - m.Re, data[i].Im - m.Im)) / weights[i];
        }

        DVector params(count, 0.5), sigmas(count, 0);
        I8Vector free(count, 1);
        if (nf >= 3) free[1] = 0;
        int32_t iterations = 0;
        bool done = false;
        double chi = 0;
        ASSERT_TRUE(ComplexLevMarFit(data, x, params, free, model, count, kPoints, iterations, 60, done, chi,
                                     sigmas, 0, true, weights))
            << nf;
        EXPECT_TRUE(done) << nf;
        EXPECT_NEAR(chi, chiExpected, 1e-9 * chiExpected) << nf;
        const double variance = chiExpected / (2 * kPoints - nf);
        for (int s = 0; s < nf; ++s) {
            const int k = freeIndex[s];
            EXPECT_NEAR(params[k], expected[k], 1e-7 * (1 + std::fabs(expected[k]))) << nf << " p" << k;
            const double sigma = std::sqrt(a[s][nf + s] * variance);
            EXPECT_NEAR(sigmas[k], sigma, 1e-6 * sigma) << nf << " p" << k;
        }
        if (nf >= 3) {
            EXPECT_EQ(params[1], 0.5);
            EXPECT_EQ(sigmas[1], 0);
        }
    }
}

// A fit coordinate near 0 but not 0 (the logarithm of a value of about 1): its relative step would not move
// the model at all; the fit still moves it (exact data: its standard error is 0).
TEST(MathLevMar, ParameterNearZeroStillMoves) {
    const TComplexModel model = [](const DVector& p, int32_t, Complex& z, double x) {
        z = {std::exp(p[0]) * x, std::exp(p[0])};
    };
    CVector data;
    DVector x;
    for (int i = 1; i <= 8; ++i) {
        x.push_back(i);
        data.push_back({2.0 * i, 2.0});
    }
    DVector params{1e-17}, sigmas(1, 0);
    int32_t iterations = 0;
    bool done = false;
    double chi = 0;
    ASSERT_TRUE(ComplexLevMarFit(data, x, params, I8Vector{1}, model, 1, 8, iterations, 30, done, chi, sigmas,
                                 0, false, {}));
    EXPECT_NEAR(params[0], std::log(2.0), 1e-9);
    EXPECT_LT(sigmas[0], 1e-9);
}

TEST(MathLevMar, FreeParametersWeightsAndStopping) {
    // A straight line a + b x as a real model: data from a = 2, b = 3.
    const TComplexModel line = [](const DVector& p, int32_t, Complex& z, double x) {
        z = {p[0] + p[1] * x, 0};
    };
    CVector data;
    DVector x;
    for (int i = 0; i < 10; ++i) {
        x.push_back(i);
        data.push_back({2 + 3.0 * i, 0});
    }
    DVector params{0, 0}, sigmas(2, 9);
    int32_t iterations = 7;
    bool done = false;
    double chi = -1;
    ASSERT_TRUE(ComplexLevMarFit(data, x, params, I8Vector{0, 0}, line, 2, 10, iterations, 50, done, chi,
                                 sigmas, 1, false, {}));
    EXPECT_TRUE(done);
    EXPECT_EQ(iterations, 7);
    EXPECT_EQ(params, (DVector{0, 0}));

    // Switch 0 ends when nothing can change any more (here the exact line), well before the maximum;
    // weights shorter than the points fit unweighted.
    done = false;
    ASSERT_TRUE(ComplexLevMarFit(data, x, params, I8Vector{1, 1}, line, 2, 10, iterations, 100, done, chi,
                                 sigmas, 0, true, DVector{1e-3}));
    EXPECT_TRUE(done);
    EXPECT_LT(iterations, 30);
    EXPECT_NEAR(params[0], 2, 1e-9);
    EXPECT_NEAR(params[1], 3, 1e-9);
    EXPECT_LT(chi, 1e-15);

    // At the exact solution the step is 0: done at the first iteration.
    params = {2, 3};
    ASSERT_TRUE(ComplexLevMarFit(data, x, params, I8Vector{1, 1}, line, 2, 10, iterations, 30, done, chi,
                                 sigmas, 1, false, {}));
    EXPECT_TRUE(done);
    EXPECT_EQ(iterations, 1);

    // Rejected trials say nothing of convergence: six trials in a row that the model cannot evaluate (it
    // throws, as an overflow does) are rejected, and the fit still reaches the line with a positive switch.
    int thrown = 0;
    const TComplexModel failing = [&](const DVector& p, int32_t, Complex& z, double xv) {
        // The differences of the Jacobian move one parameter, a trial both.
        if (p[0] != 0 && p[1] != 0 && thrown < 6 && xv == 0) {
            ++thrown;
            throw std::runtime_error("overflow");
        }
        z = {p[0] + p[1] * xv, 0};
    };
    params = {0, 0};
    ASSERT_TRUE(ComplexLevMarFit(data, x, params, I8Vector{1, 1}, failing, 2, 10, iterations, 100, done, chi,
                                 sigmas, 1, false, {}));
    EXPECT_EQ(thrown, 6);
    EXPECT_TRUE(done);
    EXPECT_NEAR(params[0], 2, 1e-6);
    EXPECT_NEAR(params[1], 3, 1e-6);

    // One free parameter: b alone.
    params = {2, 1};
    ASSERT_TRUE(ComplexLevMarFit(data, x, params, I8Vector{0, 1}, line, 2, 10, iterations, 30, done, chi,
                                 sigmas, 1, false, {}));
    EXPECT_NEAR(params[1], 3, 1e-9);
    EXPECT_EQ(sigmas[0], 0.0);
    EXPECT_LT(sigmas[1], 1e-9) << "exact data";

    // A model that answers NaN for some trials: those trials are rejected, never adopted.
    const TComplexModel guarded = [](const DVector& p, int32_t, Complex& z, double xv) {
        z = {p[1] > 3.5 ? std::numeric_limits<double>::quiet_NaN() : p[0] + p[1] * xv, 0};
    };
    params = {0, 0};
    ASSERT_TRUE(ComplexLevMarFit(data, x, params, I8Vector{1, 1}, guarded, 2, 10, iterations, 60, done, chi,
                                 sigmas, 0, false, {}));
    EXPECT_TRUE(std::isfinite(chi));
    EXPECT_TRUE(std::isfinite(params[0]) && std::isfinite(params[1]));

    // Arrays shorter than their counts are refused.
    EXPECT_FALSE(ComplexLevMarFit(data, x, params, I8Vector{1, 1}, line, 2, 11, iterations, 30, done, chi,
                                  sigmas, 1, false, {}));
}

namespace {

// The Randles model at every frequency with its exact derivatives, for the batch path.
bool RandlesBatch(const DVector& x, const DVector& p, const IVector& freeIndex, CVector& values,
                  CVector& jac) {
    using C = std::complex<double>;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 2 * M_PI * x[i];
        const C zb = p[2] + p[3] * C(1, -1) / std::sqrt(w);
        const C y = C(0, w * p[1]) + 1.0 / zb;
        const C z = p[0] + 1.0 / y;
        const C all[4] = {1, -C(0, w) / (y * y), 1.0 / (y * y * zb * zb),
                          C(1, -1) / std::sqrt(w) / (y * y * zb * zb)};
        values[i] = {z.real(), z.imag()};
        for (size_t a = 0; a < freeIndex.size(); ++a)
            jac[i * freeIndex.size() + a] = {all[freeIndex[a]].real(), all[freeIndex[a]].imag()};
    }
    return true;
}

// The Randles spectrum with Re and Im each about 1 % off.
void RandlesOnePercentOff(const DVector& truth, CVector& data, DVector& freq, DVector& weights) {
    RandlesSpectrum(truth, data, freq, weights, [](Complex z, int k) {
        return Complex{z.Re * (1 + 0.01 * std::sin(k)), z.Im * (1 + 0.01 * std::cos(3.0 * k))};
    });
}

} // namespace

// A batch model with exact derivatives replaces the point model and its differences: same solution, same
// stop rule; one that declines hands every step back to the point model, which then gives the very same fit.
TEST(MathLevMar, BatchModelServesInPlaceOfThePointModel) {
    const DVector truth{100, 1e-5, 1000, 100};
    CVector data;
    DVector freq, weights;
    RandlesOnePercentOff(truth, data, freq, weights);
    struct TRun {
        DVector params{130, 0.7e-5, 1300, 70}, sigmas = DVector(4);
        int32_t iterations = 0;
        bool done = false;
        double chi = 0;
    };
    int pointCalls = 0;
    const TComplexModel counted = [&](const DVector& p, int32_t n, Complex& z, double f) {
        ++pointCalls;
        RandlesModel(p, n, z, f);
    };
    auto fit = [&](TRun& run, const I8Vector& free, const TComplexBatchModel& batch) {
        pointCalls = 0;
        ASSERT_TRUE(ComplexLevMarFit(data, freq, run.params, free, counted, 4, 71, run.iterations, 100,
                                     run.done, run.chi, run.sigmas, 1, true, weights, batch));
    };
    const TComplexBatchModel exact = [&](const DVector& p, const IVector& freeIndex, CVector& values,
                                         CVector& jac) {
        return RandlesBatch(freq, p, freeIndex, values, jac);
    };
    const TComplexBatchModel declining = [](const DVector&, const IVector&, CVector&, CVector&) {
        return false;
    };
    for (const I8Vector& free : {I8Vector{1, 1, 1, 1}, I8Vector{1, 0, 1, 1}}) {
        TRun plain, batch, declined;
        fit(plain, free, {});
        fit(batch, free, exact);
        EXPECT_EQ(pointCalls, 0);
        fit(declined, free, declining);
        EXPECT_GT(pointCalls, 0);
        EXPECT_TRUE(plain.done && batch.done);
        // Exact and differenced derivatives differ in their last bits, and so may the last steps.
        EXPECT_NEAR(batch.iterations, plain.iterations, 2);
        EXPECT_NEAR(batch.chi, plain.chi, 1e-9 * plain.chi);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(batch.params[k], plain.params[k], 1e-7 * truth[k]) << k;
            EXPECT_NEAR(batch.sigmas[k], plain.sigmas[k], 1e-5 * plain.sigmas[k]) << k;
        }
        EXPECT_EQ(declined.params, plain.params);
        EXPECT_EQ(declined.sigmas, plain.sigmas);
        EXPECT_EQ(declined.iterations, plain.iterations);
    }
}

// Where the batch model answered at the point a step starts from, a trial it cannot answer (its arithmetic
// overflows far from the data) is a rejected trial, not one for the point model, which answered it at a
// hundred times the cost of a step; the fit still reaches the same solution.
TEST(MathLevMar, ATrialTheBatchModelCannotAnswerIsRejected) {
    const DVector truth{100, 1e-5, 1000, 100};
    CVector data;
    DVector freq, weights;
    RandlesOnePercentOff(truth, data, freq, weights);
    int pointCalls = 0, batchCalls = 0;
    const TComplexModel counted = [&](const DVector& p, int32_t n, Complex& z, double f) {
        ++pointCalls;
        RandlesModel(p, n, z, f);
    };
    // The first trial (the values of the second call) is declined, however often it is asked.
    DVector declined;
    const TComplexBatchModel declinesOnce = [&](const DVector& p, const IVector& freeIndex, CVector& values,
                                                CVector& jac) {
        if (++batchCalls == 2) declined = p;
        return p != declined && RandlesBatch(freq, p, freeIndex, values, jac);
    };
    const TComplexBatchModel exact = [&](const DVector& p, const IVector& freeIndex, CVector& values,
                                         CVector& jac) {
        return RandlesBatch(freq, p, freeIndex, values, jac);
    };
    DVector params{130, 0.7e-5, 1300, 70}, sigmas(4), reference = params, referenceSigmas(4);
    int32_t iterations = 0, referenceIterations = 0;
    bool done = false, referenceDone = false;
    double chi = 0, referenceChi = 0;
    ASSERT_TRUE(ComplexLevMarFit(data, freq, params, I8Vector{1, 1, 1, 1}, counted, 4, 71, iterations, 100,
                                 done, chi, sigmas, 1, true, weights, declinesOnce));
    EXPECT_EQ(pointCalls, 0);
    EXPECT_GT(batchCalls, 2);
    ASSERT_TRUE(ComplexLevMarFit(data, freq, reference, I8Vector{1, 1, 1, 1}, counted, 4, 71,
                                 referenceIterations, 100, referenceDone, referenceChi, referenceSigmas, 1,
                                 true, weights, exact));
    EXPECT_TRUE(done && referenceDone);
    EXPECT_NEAR(chi, referenceChi, 1e-9 * referenceChi);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(params[k], reference[k], 1e-6 * truth[k]) << k;
}

// A parameter that changes nothing (tanh(p2) at p2 = 40 is 1 to the last bit: its column of the Jacobian is
// 0) is held while the others converge: the damping of the diagonal alone left the system singular at
// every damping, and the fit ended at its start as if it had converged. A parameter that stops changing
// the model on the way (p2 sent past 40 by the steps) keeps the damping of its earlier scale: the others
// still reach the line.
TEST(MathLevMar, AParameterThatChangesNothingIsHeldWhileTheOthersConverge) {
    const TComplexModel model = [](const DVector& p, int32_t, Complex& z, double x) {
        z = {p[0] + p[1] * x + std::tanh(p[2]), 0};
    };
    CVector data;
    DVector x;
    for (int i = 0; i < 10; ++i) {
        x.push_back(i);
        data.push_back({3 + 3.0 * i, 0});
    }
    for (const double p2 : {40.0, 2.0}) {
        DVector params{0, 0, p2}, sigmas(3, 0);
        int32_t iterations = 0;
        bool done = false;
        double chi = 0;
        ASSERT_TRUE(ComplexLevMarFit(data, x, params, I8Vector{1, 1, 1}, model, 3, 10, iterations, 200, done,
                                     chi, sigmas, 0, false, {}));
        EXPECT_TRUE(done) << p2;
        EXPECT_NEAR(params[0] + std::tanh(params[2]), 3, 1e-6) << p2;
        EXPECT_NEAR(params[1], 3, 1e-6) << p2;
        EXPECT_LT(chi, 1e-10) << p2;
    }
}
