// The compiled circuit against the tree walk, and the Levenberg-Marquardt Z fit that uses it.
#include <cmath>
#include <complex>
#include <cstring>

#include <gtest/gtest.h>

#include "simulation/CircuitEval.h"
#include "simulation/ZFitMinimize.h"

using namespace lu::simulation;
using lu::numerics::Complex;

namespace {

TCircuitModel EvalCircuit(const std::string& text) {
    std::optional<TCircuitModel> m;
    int code = -1;
    EXPECT_TRUE(ParseCircuit(text, m, code)) << text << " code " << code;
    return m ? *m : TCircuitModel{};
}

void EvalSetValues(TCircuitModel& m, const std::vector<double>& v) {
    for (size_t k = 0; k < v.size(); ++k) {
        int e = 0, p = 0;
        ASSERT_TRUE(ParamIndexToElement(static_cast<int>(k), &m, e, p));
        ElementParamValue(m.Elements[static_cast<size_t>(e)], p) = v[k];
    }
}

std::complex<double> EvalWalk(const TCircuitModel& m, double f) {
    Complex z;
    int code = 0;
    EXPECT_TRUE(CircuitImpedance(&m, z, code, static_cast<float>(f)));
    return {z.Re, z.Im};
}

// Every element type, both forms of the diffusion elements (x = sqrt(2 w td) below and above 20), negative
// values, over five decades: the values agree with the tree walk to rounding, each derivative with the
// central difference of the tree walk.
TEST(CircuitProgram, ValuesAndDerivativesMatchTheTreeWalk) {
    struct TEvalCase {
        const char* Text;
        std::vector<double> Values; // in parameter order
    };
    const TEvalCase cases[] = {
        {"R1+L2+C3/Q4", {100, 2e-4, 1e-5, 3e-4, 0.8}},      // R, L, C, Q
        {"W1+Q2/(R3+Wd4)", {40, 2e-5, 0.7, 500, 300, 0.5}}, // W, Q; Wd on both sides of x = 20
        {"M1/R2+G3", {250, 0.2, 900, 80, 0.01}},            // M on both sides of x = 20, G
        {"R1+Wd2/C3+M4", {-20, 60, 2e-3, 1e-6, 30, 40}},    // a negative R, M above x = 20 only
        {"G1/(R2+C3)", {70, -3e-3, 150, 2e-6}},             // a negative time constant
        {"Wd1", {50, 0.3}},                                 // one element, no step
    };
    std::vector<double> freqs;
    for (int i = 0; i <= 50; ++i)
        freqs.push_back(static_cast<float>(1e5 * std::pow(10.0, -i / 10.0)));
    for (const TEvalCase& c : cases) {
        TCircuitModel m = EvalCircuit(c.Text);
        TCircuitProgram program;
        ASSERT_TRUE(program.Compile(&m, freqs)) << c.Text;
        ASSERT_EQ(program.ParamCount(), static_cast<int>(c.Values.size())) << c.Text;
        lu::numerics::IVector all;
        for (int k = 0; k < program.ParamCount(); ++k)
            all.push_back(k);
        lu::numerics::CVector z;
        lu::numerics::CVector dz;
        ASSERT_TRUE(program.Evaluate(c.Values, all, z, dz)) << c.Text;
        EvalSetValues(m, c.Values);
        for (size_t i = 0; i < freqs.size(); ++i) {
            const std::complex<double> ref = EvalWalk(m, freqs[i]), got(z[i].Re, z[i].Im);
            EXPECT_LE(std::abs(got - ref), 1e-12 * std::abs(ref)) << c.Text << " f " << freqs[i];
        }
        for (size_t k = 0; k < c.Values.size(); ++k) {
            const double h = 1e-5 * std::fabs(c.Values[k]);
            std::vector<double> up = c.Values, down = c.Values;
            up[k] += h;
            down[k] -= h;
            for (size_t i = 0; i < freqs.size(); ++i) {
                EvalSetValues(m, up);
                const std::complex<double> zUp = EvalWalk(m, freqs[i]);
                EvalSetValues(m, down);
                const std::complex<double> fd = (zUp - EvalWalk(m, freqs[i])) / (2 * h);
                const Complex d = dz[i * c.Values.size() + k];
                const std::complex<double> got(d.Re, d.Im);
                EXPECT_LE(std::abs(got - fd),
                          1e-6 * std::abs(fd) + 1e-9 * std::abs(zUp) / std::fabs(c.Values[k]))
                    << c.Text << " parameter " << k << " f " << freqs[i];
            }
        }
        // With a factor per derivative (the chain rule of a fit's coordinates), each comes multiplied by
        // its own, in the order asked (here backwards); a factor missing refuses.
        lu::numerics::IVector backwards(all.rbegin(), all.rend());
        std::vector<double> factors;
        for (size_t a = 0; a < backwards.size(); ++a)
            factors.push_back(a % 2 ? 1.0 : -0.5 - static_cast<double>(a));
        lu::numerics::CVector scaled;
        ASSERT_TRUE(program.Evaluate(c.Values, backwards, z, scaled, factors)) << c.Text;
        const size_t nd = backwards.size();
        for (size_t i = 0; i < freqs.size(); ++i)
            for (size_t a = 0; a < nd; ++a) {
                const Complex d = dz[i * nd + static_cast<size_t>(backwards[a])];
                EXPECT_EQ(scaled[i * nd + a].Re, d.Re * factors[a]) << c.Text << " f " << freqs[i];
                EXPECT_EQ(scaled[i * nd + a].Im, d.Im * factors[a]) << c.Text << " f " << freqs[i];
            }
        factors.pop_back();
        EXPECT_FALSE(program.Evaluate(c.Values, backwards, z, scaled, factors)) << c.Text;
    }
}

// Where the tree walk fails the program answers false (the caller turns to the walk for its error); a model
// the walk refuses does not compile.
TEST(CircuitProgram, FailuresAreLeftToTheTreeWalk) {
    TCircuitModel m = EvalCircuit("R1+C2/R2");
    TCircuitProgram program;
    const std::vector<double> freqs{1000, 10};
    ASSERT_TRUE(program.Compile(&m, freqs));
    lu::numerics::CVector z;
    lu::numerics::CVector dz;
    EXPECT_TRUE(program.Evaluate(std::vector<double>{1, 1e-6, 10}, {0, 1, 2}, z, dz));
    EXPECT_FALSE(program.Evaluate(std::vector<double>{1, 0, 10}, {1}, z, dz)) << "C = 0";
    EXPECT_FALSE(program.Evaluate(std::vector<double>{1, 1e-6, 10}, {3}, z, dz)) << "no parameter 3";
    EXPECT_FALSE(program.Evaluate(std::vector<double>{1, 1e-6}, {}, z, dz)) << "too few values";
    TCircuitModel zeroSum = EvalCircuit("R1/R2");
    ASSERT_TRUE(program.Compile(&zeroSum, freqs));
    EXPECT_FALSE(program.Evaluate(std::vector<double>{5, -5}, {}, z, dz)) << "R1 + R2 = 0 in a parallel";

    TCircuitModel broken = m;
    broken.Nodes[1].Second.Index = 7;
    EXPECT_FALSE(program.Compile(&broken, freqs));
    broken = m;
    broken.Nodes[1].Second = {kOperandNode, 0};
    EXPECT_FALSE(program.Compile(&broken, freqs)) << "a node that contains itself";
    broken = m;
    broken.Elements[2].Type = kCircuitElementTypes;
    EXPECT_FALSE(program.Compile(&broken, freqs));
    EXPECT_FALSE(program.Compile(nullptr, freqs));
}

// The frequencies are evaluated several at a time: over every count of them up to two groups and a part,
// each value and derivative is that of the frequency compiled alone, to the bit, and a frequency where an
// element fails (a capacitance at 0 Hz) fails the whole evaluation wherever it lies among them.
TEST(CircuitProgram, EachFrequencyAnswersAsAlone) {
    TCircuitModel m = EvalCircuit("R1+Q2/(R3+W4)+C5/(R6+G7)+Wd8/M9");
    const std::vector<double> values{10, 2e-5, 0.8, 100, 30, 1e-6, 50, 40, 2e-3, 60, 0.02, 70, 5};
    const lu::numerics::IVector all{12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::vector<double> freqs;
    for (int i = 0; i < 11; ++i)
        freqs.push_back(static_cast<float>(1e5 * std::pow(10.0, -0.7 * i)));
    TCircuitProgram program, alone;
    lu::numerics::CVector z, dz, z1, dz1;
    for (size_t n = 1; n <= freqs.size(); ++n) {
        const std::span<const double> some(freqs.data(), n);
        ASSERT_TRUE(program.Compile(&m, some));
        ASSERT_TRUE(program.Evaluate(values, all, z, dz)) << n;
        ASSERT_EQ(z.size(), n);
        ASSERT_EQ(dz.size(), n * all.size());
        for (size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(alone.Compile(&m, std::span<const double>(&freqs[i], 1)));
            ASSERT_TRUE(alone.Evaluate(values, all, z1, dz1));
            EXPECT_EQ(z[i].Re, z1[0].Re) << n << " " << i;
            EXPECT_EQ(z[i].Im, z1[0].Im) << n << " " << i;
            for (size_t a = 0; a < all.size(); ++a) {
                EXPECT_EQ(dz[i * all.size() + a].Re, dz1[a].Re) << n << " " << i << " " << a;
                EXPECT_EQ(dz[i * all.size() + a].Im, dz1[a].Im) << n << " " << i << " " << a;
            }
        }
        // A resistance of -0 is -0 at every frequency, as the tree walk gives it.
        TCircuitModel zero = EvalCircuit("R1");
        ASSERT_TRUE(alone.Compile(&zero, some));
        ASSERT_TRUE(alone.Evaluate(std::vector<double>{-0.0}, {}, z1, dz1));
        for (size_t i = 0; i < n; ++i)
            EXPECT_TRUE(std::signbit(z1[i].Re)) << n << " " << i;
        for (size_t at = 0; at < n; ++at) {
            std::vector<double> withZero(some.begin(), some.end());
            withZero[at] = 0;
            ASSERT_TRUE(program.Compile(&m, withZero));
            EXPECT_FALSE(program.Evaluate(values, all, z, dz)) << n << " " << at;
        }
    }
}

// A program asked in turn at other values (a Q's exponent changed, changed back, held while its other
// value changes, the exponent -0 after 0) answers each time as a program compiled for those values alone,
// to the bit.
TEST(CircuitProgram, EachCallAnswersAsAFreshProgram) {
    TCircuitModel m = EvalCircuit("R1+Q2/R3+Q4");
    std::vector<double> freqs;
    for (int i = 0; i < 13; ++i)
        freqs.push_back(static_cast<float>(1e5 * std::pow(10.0, -0.6 * i)));
    const std::vector<std::vector<double>> turns{
        {10, 2e-5, 0.8, 100, 3e-4, 0.6}, {10, 2e-5, 0.7, 100, 3e-4, 0.6}, {10, 2e-5, 0.8, 100, 3e-4, 0.6},
        {10, 5e-5, 0.8, 100, 1e-4, 0.6}, {10, 5e-5, 0.0, 100, 1e-4, 0.6}, {10, 5e-5, -0.0, 100, 1e-4, 0.6},
        {10, 5e-5, 1.0, 100, 1e-4, 0.6}, {10, 5e-5, 1.0, 100, 1e-4, 0.9}};
    const lu::numerics::IVector all{0, 1, 2, 3, 4, 5};
    TCircuitProgram program;
    ASSERT_TRUE(program.Compile(&m, freqs));
    for (size_t t = 0; t < turns.size(); ++t) {
        for (const bool derivatives : {false, true}) {
            const lu::numerics::IVector& asked = derivatives ? all : lu::numerics::IVector{};
            lu::numerics::CVector z, dz, z1, dz1;
            ASSERT_TRUE(program.Evaluate(turns[t], asked, z, dz)) << t;
            TCircuitProgram fresh;
            ASSERT_TRUE(fresh.Compile(&m, freqs));
            ASSERT_TRUE(fresh.Evaluate(turns[t], asked, z1, dz1)) << t;
            ASSERT_EQ(z.size(), z1.size());
            ASSERT_EQ(dz.size(), dz1.size());
            for (size_t i = 0; i < z.size(); ++i) {
                EXPECT_EQ(std::memcmp(&z[i], &z1[i], sizeof z[i]), 0) << t << " f " << freqs[i];
                for (size_t a = 0; a < asked.size(); ++a)
                    EXPECT_EQ(
                        std::memcmp(&dz[i * asked.size() + a], &dz1[i * asked.size() + a], sizeof(Complex)),
                        0)
                        << t << " f " << freqs[i] << " parameter " << a;
            }
        }
    }
}

// Through the Z fit: a constant phase element (its exponent in the artanh coordinate) and a "-" parameter
// found from values 20 % off; a capacitance of 0 makes the fit raise the tree walk's error text.
TEST(CircuitProgram, LevenbergMarquardtZFitOnTheCompiledCircuit) {
    const std::vector<double> truth{-50, 2e-5, 0.85, 800};
    TCircuitModel model = EvalCircuit("R1+Q2/R3");
    EvalSetValues(model, truth);
    TMeasuredImpedance measured;
    for (int i = 0; i <= 60; ++i) {
        const float f = static_cast<float>(1e5 * std::pow(10.0, -i / 10.0));
        const std::complex<double> z = EvalWalk(model, f);
        measured.Frequencies.push_back(f);
        measured.Points.push_back({z.real(), -z.imag(), i, i});
    }
    const TZFitData data = MakeZFitData(measured);
    std::vector<double> start = truth;
    for (double& v : start)
        v *= 1.2;
    start[2] = 0.7;
    EvalSetValues(model, start);
    TZFitParams p = MakeZFitParams(model, {"1", "1", "1", "1"}, {"-", "+", "+/-", "+"});
    TZFitMinimizer fit(model, data, true);
    fit.LevMar(p, 0.001, 1000, true);
    for (size_t k = 0; k < truth.size(); ++k) {
        int e = 0, q = 0;
        ASSERT_TRUE(ParamIndexToElement(static_cast<int>(k), &model, e, q));
        EXPECT_NEAR(ElementParamValue(model.Elements[static_cast<size_t>(e)], q) / truth[k], 1, 1e-6) << k;
        EXPECT_GT(fit.Deviations[k], 0) << k;
    }

    TCircuitModel capacitor = EvalCircuit("R1+C2");
    capacitor.Elements[1].Value0 = 0;
    TZFitParams cp = MakeZFitParams(capacitor, {"1", "0"}, {"+/-", "+/-"});
    TZFitMinimizer failing(capacitor, data, true);
    try {
        failing.LevMar(cp, 0.001, 100, true);
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), CircuitErrorText(kCircuitOverflow));
    }
}

} // namespace
