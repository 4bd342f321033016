#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "analysis/ToolSupport.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"
#include "simulation/ZFitMinimize.h"

using namespace lu::simulation;
using lu::graphs::TTraceValueDynArray;

namespace {

TCircuitModel MinimizeCircuit(const char* text) {
    std::optional<TCircuitModel> m;
    int code = 0;
    EXPECT_TRUE(ParseCircuit(text, m, code)) << text;
    return m ? *m : TCircuitModel{};
}

// R1+C2/(R2+W2) with 100 Ohm, 10 uF, 1 kOhm and 100 Ohm.s^-1/2.
const double kRandlesValues[4] = {100, 1e-5, 1000, 100};
TCircuitModel MinimizeRandles() {
    TCircuitModel m = MinimizeCircuit("R1+C2/(R2+W2)");
    for (size_t k = 0; k < 4 && k < m.Elements.size(); ++k)
        m.Elements[k].Value0 = kRandlesValues[k];
    return m;
}

// The circuit's impedance at the frequencies (no noise): the measured data of a fit.
TZFitData MinimizeData(const TCircuitModel& model, const std::vector<float>& freqs) {
    TMeasuredImpedance measured;
    TTraceValueDynArray input(freqs.size());
    int code = 0;
    EXPECT_TRUE(BuildCircuitPoints(&model, freqs, input, measured.Points, code));
    measured.Frequencies = freqs;
    return MakeZFitData(measured);
}

std::vector<float> MinimizeDecades(double from, int count) {
    std::vector<float> f;
    for (int i = 0; i < count; ++i)
        f.push_back(static_cast<float>(from * std::pow(10.0, -i / 10.0)));
    return f;
}

TEST(ZFitCoordinates, SignsAreKeptAndExponentsStayBetweenZeroAndOne) {
    EXPECT_DOUBLE_EQ(ToFitSpace(kFitNegative, -5), std::log(5.0));
    EXPECT_DOUBLE_EQ(FromFitSpace(kFitNegative, ToFitSpace(kFitNegative, -5)), -5);
    EXPECT_DOUBLE_EQ(ToFitSpace(kFitPositive, 0), std::log(1e-320));
    EXPECT_DOUBLE_EQ(FromFitSpace(kFitPositive, 1e6), std::exp(709.0)) << "no overflow";
    EXPECT_EQ(ToFitSpace(kFitEitherSign, -3), -3);
    for (double u : {-1e6, -3.0, 0.0, 2.0, 1e6}) {
        EXPECT_GE(FromFitSpace(kFitExponent, u), 0);
        EXPECT_LE(FromFitSpace(kFitExponent, u), 1);
    }
    EXPECT_NEAR(FromFitSpace(kFitExponent, ToFitSpace(kFitExponent, 0.9)), 0.9, 1e-15);
    EXPECT_TRUE(std::isfinite(ToFitSpace(kFitExponent, 1)) && std::isfinite(ToFitSpace(kFitExponent, 7)));
    // Deviations follow the transform: |x| sigma for the logarithm, the slope of the tanh for an exponent.
    EXPECT_DOUBLE_EQ(FitSigmaToValue(kFitEitherSign, 4, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(FitSigmaToValue(kFitNegative, std::log(200.0), 0.01), 2);
    EXPECT_DOUBLE_EQ(FitSigmaToValue(kFitExponent, 0, 0.1), 0.05);

    // The exponent a of Q is fitted as an exponent whatever its sign cell; unticked rows stay fixed.
    TCircuitModel m = MinimizeCircuit("R1+Q2/R2");
    m.Elements[0].Value0 = -5;
    m.Elements[1].Value1 = 0.9;
    const TZFitParams p = MakeZFitParams(m, {"1", "0", "1", "1"}, {"-", "+", "-", "+"});
    ASSERT_EQ(p.Coords.size(), 4u);
    EXPECT_EQ(p.Types, (lu::numerics::I8Vector{kFitNegative, kFitPositive, kFitExponent, kFitPositive}));
    EXPECT_EQ(p.SelectedCount(), 3);
    EXPECT_DOUBLE_EQ(p.Coords[0], std::log(5.0));
    TCircuitModel back = m;
    ApplyZFitParams(back, p);
    EXPECT_DOUBLE_EQ(back.Elements[0].Value0, -5) << "comes back before any iteration";
    EXPECT_NEAR(back.Elements[1].Value1, 0.9, 1e-15);
}

TEST(ZFitRandomize, DrawsWithinTheDataBoundsAndKeepsTheBest) {
    const TCircuitModel truth = MinimizeCircuit("R1+C2/(R2+W2)");
    TCircuitModel model = truth;
    const TZFitData data = MinimizeData(truth, MinimizeDecades(1e5, 71));
    TZFitBounds b;
    std::string reason;
    ASSERT_TRUE(ZFitRandomBounds(data, b, reason));
    EXPECT_GE(b.Rmin, 1e-6);
    EXPECT_LE(b.Cmax, 100);
    EXPECT_LT(b.Cmin, b.Cmax);

    lu::numerics::TRandomGenerator rng(12345);
    TZFitMinimizer fit(model, data, true);
    int kept = 0, ticks = 0;
    double last = 1e300;
    fit.OnDraw = [&](bool improved) {
        if (!improved) return ++ticks, void();
        ++kept;
        EXPECT_LT(fit.Sums.Chi2Weighted, last);
        last = fit.Sums.Chi2Weighted;
    };
    TZFitParams p = MakeZFitParams(model, {"1", "1", "0", "1"}, {"+", "+", "+/-", "-"});
    ASSERT_TRUE(fit.Randomize(0, p, rng, reason)) << reason;
    EXPECT_EQ(fit.Iterations, 1) << "0 draws still make one";
    EXPECT_EQ(kept, 1);
    ASSERT_TRUE(fit.Randomize(1000, p, rng, reason)) << reason;
    EXPECT_EQ(fit.Iterations, 1000);
    EXPECT_LE(ticks, 10) << "every 100th draw that keeps nothing";
    EXPECT_GT(kept, 2);
    EXPECT_EQ(model.Elements[2].Value0, truth.Elements[2].Value0) << "R2 is not ticked";
    EXPECT_GT(model.Elements[0].Value0, 0);
    EXPECT_LT(model.Elements[3].Value0, 0) << "s2 is kept negative";
    EXPECT_GE(model.Elements[1].Value0, b.Cmin);
    EXPECT_LE(model.Elements[1].Value0, b.Cmax);
    EXPECT_GE(fit.Sums.Chi2, 0);

    // A zero frequency or a zero -Im ends the stage with a reason.
    for (int bad = 0; bad < 2; ++bad) {
        TZFitData broken = data;
        (bad == 0 ? broken.Frequencies[5] : broken.Z[5].Im) = 0;
        TZFitMinimizer refused(model, broken, true);
        EXPECT_FALSE(refused.Randomize(10, p, rng, reason));
        EXPECT_TRUE(refused.Abort);
        EXPECT_EQ(reason, bad == 0 ? "a frequency is zero" : "a -Im(Z) value is zero");
    }
}

// The note of an end above the noise says its whole sentence with the largest ratio and start count: it
// was cut at 160 characters in the middle of its last words.
TEST(ZFitStages, NoteAboveTheNoiseIsWholeWithTheLongestValues) {
    const TCircuitModel truth = MinimizeRandles();
    const TZFitData data = MinimizeData(truth, MinimizeDecades(1e5, 71));
    TCircuitModel model = truth;
    const TZFitParams p = MakeZFitParams(model, {"1", "1", "1", "1"}, {"+", "+", "+", "+"});
    TZFitMinimizer fit(model, data, true);
    fit.NoiseRatio = std::numeric_limits<double>::max();
    fit.Starts = std::numeric_limits<int32_t>::max();
    const std::string note = ZFitResultNote(model, p, fit);
    const std::string sentence =
        "the chi-square lies 1.8e+308 times above what the noise of the data explains "
        "(the deepest end of 2147483647 starts): the circuit or the start values may "
        "not fit these data";
    ASSERT_GE(note.size(), sentence.size()) << note;
    EXPECT_EQ(note.substr(note.size() - sentence.size()), sentence) << note;
}

TEST(ZFitStages, IterationLimitsGiveStagesOfAHundred) {
    const TCircuitModel truth = MinimizeRandles();
    const TZFitData data = MinimizeData(truth, MinimizeDecades(1e5, 71));
    TCircuitModel model = truth;
    model.Elements[2].Value0 = 5000;
    TZFitParams p = MakeZFitParams(model, {"1", "1", "1", "1"}, {"+", "+", "+", "+"});
    TZFitMinimizer fit(model, data, true);
    std::vector<int32_t> chunks;
    fit.OnChunk = [&] { return chunks.push_back(fit.Iterations), true; };
    ASSERT_TRUE(fit.Simplex(p, 0, 150));
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_GE(chunks[0], 100);
    EXPECT_LE(chunks[0], 105) << "a run may pass its budget by ndim + 1";
    EXPECT_EQ(chunks[1], 150);
    // It had not settled: the result says so, and that its end lies far above what the data's scatter
    // from point to point explains.
    EXPECT_EQ(fit.AtLimit, EZFitLimit::Evaluations);
    const std::string note = ZFitResultNote(model, p, fit);
    EXPECT_EQ(
        note.rfind("the Simplex stopped at its limit of 150 evaluations before it settled; the chi-square "
                   "lies ",
                   0),
        0u)
        << note;
    EXPECT_NE(note.find("times above what the noise of the data explains (one start)"), std::string::npos)
        << note;

    // Levenberg-Marquardt ends when nothing can change any more, within its first call of 100 iterations,
    // not at the limit.
    chunks.clear();
    fit.Stop = false;
    fit.LevMar(p, 0, 5000, false);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_LT(chunks[0], 100);
    EXPECT_GE(fit.Sums.Chi2Weighted, 0);
    EXPECT_EQ(fit.Sums.Chi2, -1);
    EXPECT_EQ(fit.AtLimit, EZFitLimit::None);
    // Cut short by its limit, it says so.
    model.Elements[2].Value0 = 5000;
    TZFitParams far = MakeZFitParams(model, {"1", "1", "1", "1"}, {"+", "+", "+", "+"});
    fit.Stop = false;
    fit.LevMar(far, 0, 3, false);
    EXPECT_EQ(fit.AtLimit, EZFitLimit::Iterations);
    EXPECT_NE(ZFitResultNote(model, far, fit)
                  .find("Levenberg-Marquardt stopped at its limit of 3 iterations "
                        "before it converged"),
              std::string::npos)
        << ZFitResultNote(model, far, fit);
    fit.Stop = false;
    fit.LevMar(far, 0, 5000, false);

    // A quiet single iteration fills the deviations only; unticked ones have none.
    TZFitParams fixed = MakeZFitParams(model, {"1", "0", "1", "1"}, {"+", "+", "+", "+"});
    const TCircuitModel before = model;
    chunks.clear();
    fit.Stop = false;
    fit.LevMar(fixed, 0.001, 1, true);
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(model.Elements[2].Value0, before.Elements[2].Value0);
    EXPECT_TRUE(std::isnan(fit.Deviations[1]));
    EXPECT_GT(fit.Deviations[2], 0);
    EXPECT_LT(fit.Deviations[2], 0.01 * model.Elements[2].Value0) << "propagated, not exp(sigma)";

    // More than 26 parameters: no simplex.
    std::string text = "R1";
    for (int i = 2; i <= 27; ++i)
        text += "+R" + std::to_string(i);
    TCircuitModel big = MinimizeCircuit(text.c_str());
    TZFitParams bp = MakeZFitParams(big, std::vector<std::string>(27, "1"), {});
    TZFitMinimizer bigFit(big, data, true);
    EXPECT_FALSE(bigFit.Simplex(bp, 0.001, 100));
}

// A Z Sim of R1+C2/(R2+W2) written to Zsim.kxr and read back, fitted from values 30 % off.
TEST(ZFitStages, SimplexAndLevenbergMarquardtFindTheSimulatedValues) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    const TCircuitModel truth = MinimizeRandles();
    const double* values = kRandlesValues;
    TTraceValueDynArray freqs, points;
    for (float f : MinimizeDecades(1e5, 71))
        freqs.push_back({f, 0, static_cast<int32_t>(freqs.size()), static_cast<int32_t>(freqs.size())});
    int code = 0;
    ASSERT_TRUE(BuildCircuitPoints(&truth, FrequenciesOfList(freqs), freqs, points, code));
    std::string file;
    ASSERT_TRUE(SaveZSimFile(freqs, points, true, file));
    lu::datafiles::TFileVarRec header;
    lu::datafiles::TDataFileRec rec;
    ASSERT_TRUE(lu::datafiles::OpenFileData(file, header, rec));
    ASSERT_EQ(header.NbPoints, 71);
    TMeasuredImpedance measured;
    measured.Points.resize(71);
    for (int32_t i = 0; i < 71; ++i) {
        double f = 0;
        ASSERT_TRUE(lu::datafiles::GetPointValue(i, 1, header, rec, f));
        ASSERT_TRUE(
            lu::datafiles::GetPointValue(i, 2, header, rec, measured.Points[static_cast<size_t>(i)].X));
        ASSERT_TRUE(
            lu::datafiles::GetPointValue(i, 3, header, rec, measured.Points[static_cast<size_t>(i)].Y));
        measured.Frequencies.push_back(static_cast<float>(f));
    }
    const TZFitData data = MakeZFitData(measured);
    for (int method = 0; method < 2; ++method) {
        TCircuitModel model = truth;
        for (int k = 0; k < 4; ++k)
            model.Elements[static_cast<size_t>(k)].Value0 *= k % 2 ? 0.7 : 1.3;
        TZFitParams p = MakeZFitParams(model, {"1", "1", "1", "1"}, {"+/-", "+/-", "+/-", "+/-"});
        TZFitMinimizer fit(model, data, true);
        if (method == 0)
            fit.LevMar(p, 0.001, 100000, false);
        else
            ASSERT_TRUE(fit.Simplex(p, 0, 5000));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(model.Elements[static_cast<size_t>(k)].Value0 / values[k], 1, 1e-5)
                << (method ? "Simplex " : "LM ") << k;
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

// R1+C2/R2+C3/R3 with 3 % noise, fitted from poor starts (every value "+"): the references are scipy's
// (zfit_reference.py beside this file).
constexpr double kTwoTauTruth[5] = {10, 1e-5, 100, 1e-3, 1000};
constexpr double kTwoTauScipyChi2 = 0.0194857630679;
constexpr double kTwoTauScipyValues[5] = {9.92355220467, 9.94570021741e-06, 100.439214101, 0.00100721838382,
                                          1001.8582692};
constexpr double kTwoTauScipyErrors[5] = {0.0280311161143, 4.08130916504e-08, 0.300045674144,
                                          4.25258858005e-06, 3.76848841632};

TZFitData TwoTauNoisyData() {
    TCircuitModel truth = MinimizeCircuit("R1+C2/R2+C3/R3");
    for (size_t k = 0; k < 5; ++k)
        truth.Elements[k].Value0 = kTwoTauTruth[k];
    TMeasuredImpedance m;
    lu::numerics::TRandomGenerator rng(1);
    for (float f : MinimizeDecades(1e5, 71)) {
        lu::numerics::Complex z;
        int code = 0;
        CircuitImpedance(&truth, z, code, f);
        const double re = z.Re * (1 + 0.03 * (2 * rng.Next() - 1));
        const double im = z.Im * (1 + 0.03 * (2 * rng.Next() - 1));
        m.Frequencies.push_back(f);
        m.Points.push_back({re, -im, static_cast<int32_t>(m.Points.size()), 0});
    }
    return MakeZFitData(m);
}

// The deviations are the standard errors of the values, as scipy's curve_fit gives them.
TEST(ZFitStages, DeviationsAreTheStandardErrorsOfTheValues) {
    const TZFitData data = TwoTauNoisyData();
    TCircuitModel model = MinimizeCircuit("R1+C2/R2+C3/R3");
    for (size_t k = 0; k < 5; ++k)
        model.Elements[k].Value0 = kTwoTauTruth[k];
    TZFitMinimizer fit(model, data, true);
    for (const char* sign : {"+", "+/-"}) {
        TZFitParams p =
            MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, sign));
        fit.Stop = false;
        fit.LevMar(p, 0, 5000, true);
        EXPECT_NEAR(fit.ChiSquare(), kTwoTauScipyChi2, 1e-9 * kTwoTauScipyChi2) << sign;
        for (size_t k = 0; k < 5; ++k) {
            EXPECT_NEAR(model.Elements[k].Value0, kTwoTauScipyValues[k], 1e-7 * kTwoTauScipyValues[k]) << k;
            EXPECT_NEAR(fit.Deviations[k], kTwoTauScipyErrors[k], 1e-5 * kTwoTauScipyErrors[k]) << sign << k;
        }
    }
}

// From a start within a factor 10 (values near 1 Ohm have a logarithm near 0), each method reaches the
// minimum: LM at 5000 iterations ends when converged, LM with a relative error counts only accepted steps,
// and the Simplex with a relative error settles only when its vertices have come together.
TEST(ZFitStages, PoorStartsReachTheMinimumAndStopThere) {
    const TZFitData data = TwoTauNoisyData();
    // The first start of the comparison with scipy: each value times 10^(2u - 1), u seeded with 2.
    lu::numerics::TRandomGenerator rng(2);
    double start[5];
    for (size_t k = 0; k < 5; ++k)
        start[k] = kTwoTauTruth[k] * std::pow(10.0, 2 * rng.Next() - 1);
    enum { kLmIterations, kLmRelative, kSimplexRelative };
    const struct {
        int Method;
        double Tolerance;
        double Chi2Within;
        int32_t MaxIterations;
    } cases[] = {{kLmIterations, 0, 1e-9, 100},
                 {kLmRelative, 0.001, 1e-3, 100},
                 {kSimplexRelative, 0.001, 1e-3, 5000}};
    for (const auto& c : cases) {
        TCircuitModel model = MinimizeCircuit("R1+C2/R2+C3/R3");
        for (size_t k = 0; k < 5; ++k)
            model.Elements[k].Value0 = start[k];
        TZFitParams p =
            MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+"));
        TZFitMinimizer fit(model, data, true);
        const int32_t limit = c.Method == kLmIterations ? 5000 : std::numeric_limits<int32_t>::max();
        if (c.Method == kSimplexRelative)
            ASSERT_TRUE(fit.Simplex(p, c.Tolerance, limit));
        else
            fit.LevMar(p, c.Tolerance, limit, false);
        EXPECT_NEAR(fit.ChiSquare(), kTwoTauScipyChi2, c.Chi2Within * kTwoTauScipyChi2) << c.Method;
        EXPECT_LT(fit.Iterations, c.MaxIterations) << c.Method;
    }
}

// At the page's defaults from the 30 starts of the comparison with scipy (each value within a factor 10 of
// the truth): Levenberg-Marquardt with the sign "+/-" reaches scipy's minimum from at least 27, and a fit
// that ends elsewhere says so (a value below 0), and each fit ends soon after it has reached its minimum;
// the Simplex on its iteration stop ends when it has settled, long before its 5000 evaluations, at the same
// minimum.
TEST(ZFitStages, PageDefaultsReachTheDeeperMinimumOrSayWhy) {
    const TZFitData data = TwoTauNoisyData();
    lu::numerics::TRandomGenerator rng(2);
    int reached = 0, iterations = 0;
    for (int n = 0; n < 30; ++n) {
        TCircuitModel model = MinimizeCircuit("R1+C2/R2+C3/R3");
        for (size_t k = 0; k < 5; ++k)
            model.Elements[k].Value0 = kTwoTauTruth[k] * std::pow(10.0, 2 * rng.Next() - 1);
        const TCircuitModel start = model;
        TZFitParams p =
            MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+/-"));
        TZFitMinimizer fit(model, data, true);
        fit.LevMar(p, 0, 5000, true);
        iterations += fit.Iterations;
        const bool deepest = std::fabs(fit.ChiSquare() / kTwoTauScipyChi2 - 1) < 1e-6;
        reached += deepest ? 1 : 0;
        if (!deepest) {
            EXPECT_NE(ZFitResultWarning(model, p), "") << n;
        }
        if (n == 0) {
            model = start;
            TZFitParams q =
                MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+/-"));
            TZFitMinimizer simplex(model, data, true);
            ASSERT_TRUE(simplex.Simplex(q, 0, 5000));
            EXPECT_LT(simplex.Iterations, 2500);
            EXPECT_NEAR(simplex.ChiSquare(), kTwoTauScipyChi2, 1e-6 * kTwoTauScipyChi2);
            EXPECT_EQ(ZFitResultWarning(model, q), "");
        }
    }
    EXPECT_GE(reached, 27);
    // Once chi-square no longer changes beyond its rounding, trials that change nothing end the fit instead
    // of raising the damping to its ceiling (1437 iterations in all when they did not).
    EXPECT_LT(iterations, 1100);
}

// What a result says of values that are not to be taken as they stand.
TEST(ZFitStages, ResultsSayWhenAValueHasNoPhysicalMeaningOrEndedAtALimit) {
    TCircuitModel model = MinimizeCircuit("R1+Q2/R3");
    model.Elements[0].Value0 = -5;
    model.Elements[1].Value1 = 1;
    model.Elements[2].Value0 = 0;
    TZFitParams p = MakeZFitParams(model, {"1", "1", "1", "1"}, {"+/-", "+", "+", "+"});
    EXPECT_EQ(ZFitResultWarning(model, p), "R1 below 0: no physical meaning; a2, R3 at a limit");
    model.Elements[0].Value0 = 5;
    model.Elements[1].Value1 = 0.8;
    model.Elements[2].Value0 = 100;
    p = MakeZFitParams(model, {"1", "1", "1", "1"}, {"+/-", "+", "+", "+"});
    EXPECT_EQ(ZFitResultWarning(model, p), "");
    // A ticked value of free sign at 0, or at the floor of the logarithm a second look held it in; an
    // unticked one is the user's.
    model.Elements[0].Value0 = 0;
    model.Elements[2].Value0 = 1e-320;
    p = MakeZFitParams(model, {"1", "1", "1", "1"}, {"+/-", "+", "+", "+/-"});
    EXPECT_EQ(ZFitResultWarning(model, p), "R1 at 0; R3 at a limit");
    p = MakeZFitParams(model, {"0", "1", "1", "0"}, {"+/-", "+", "+", "+/-"});
    EXPECT_EQ(ZFitResultWarning(model, p), "");
}

// Spectra with 3 % (2 %) noise from the program's generator seeded with 1 (or another seed), each of Re and
// Im multiplied by 1 + noise (2u - 1), 10 points a decade: R1+C2/R2+C3/(R3+W3) from 1 MHz (81 points), where
// the two parallel blocks can exchange their time constants, and R1+C2/R2+C3/R3+C4/R4 from 100 kHz (71
// points). The deepest chi-squares (|Z| weight) are scipy's (zfit_reference.py, deeper_minima).
struct TZDeepCase {
    const char* Circuit;
    std::vector<double> Truth;
    double From;
    int Count;
    double Noise;
    double ScipyChi2;
};
const TZDeepCase kWarburgCase{"R1+C2/R2+C3/(R3+W3)", {10, 1e-6, 50, 1e-4, 200, 30}, 1e6, 81, 0.03,
                              0.0218256919657};
const TZDeepCase kWarburgNoisyCase{"R1+C2/R2+C3/(R3+W3)", {10, 1e-6, 50, 1e-4, 200, 30}, 1e6, 81, 0.10,
                                   0.24420166991};
const TZDeepCase kThreeRCCase{"R1+C2/R2+C3/R3+C4/R4", {10, 1e-6, 50, 1e-4, 200, 1e-2, 1000}, 1e5, 71, 0.02,
                              0.00882422818219};

TCircuitModel DeepCaseModel(const TZDeepCase& c, const std::vector<double>& values) {
    TCircuitModel m = MinimizeCircuit(c.Circuit);
    for (size_t k = 0; k < values.size() && k < m.Elements.size(); ++k)
        m.Elements[k].Value0 = values[k];
    return m;
}

TZFitData DeepCaseData(const TZDeepCase& c, uint32_t noiseSeed = 1) {
    const TCircuitModel truth = DeepCaseModel(c, c.Truth);
    TMeasuredImpedance m;
    lu::numerics::TRandomGenerator rng(noiseSeed);
    for (float f : MinimizeDecades(c.From, c.Count)) {
        lu::numerics::Complex z;
        int code = 0;
        CircuitImpedance(&truth, z, code, f);
        const double re = z.Re * (1 + c.Noise * (2 * rng.Next() - 1));
        const double im = z.Im * (1 + c.Noise * (2 * rng.Next() - 1));
        m.Frequencies.push_back(f);
        m.Points.push_back({re, -im, static_cast<int32_t>(m.Points.size()), 0});
    }
    return MakeZFitData(m);
}

// The page's default run, Randomize + Simplex (10 000 draws, then 5000 evaluations, every sign "+/-"):
// the best draws are brought to the foot of their valleys first, so that a draw in the valley where the
// time constants are exchanged no longer decides the result. Seeds from which the best draw lies there.
TEST(ZFitStages, RandomizeAndSimplexReachTheDeepestMinimum) {
    const struct {
        const TZDeepCase* Case;
        uint32_t Seed;
    } cases[] = {{&kWarburgCase, 3}, {&kWarburgCase, 5}, {&kThreeRCCase, 4}, {&kThreeRCCase, 6}};
    for (const auto& c : cases) {
        const TZFitData data = DeepCaseData(*c.Case);
        TCircuitModel model = DeepCaseModel(*c.Case, c.Case->Truth);
        const size_t n = c.Case->Truth.size();
        const std::vector<std::string> sel(n, "1"), sign(n, "+/-");
        TZFitMinimizer fit(model, data, true);
        lu::numerics::TRandomGenerator rng(c.Seed);
        std::string error;
        ASSERT_TRUE(fit.Randomize(10000, MakeZFitParams(model, sel, sign), rng, error)) << error;
        EXPECT_EQ(fit.Draws.size(), kZFitKeptDraws);
        TZFitParams p = MakeZFitParams(model, sel, sign);
        fit.PolishDraws(p);
        ASSERT_TRUE(fit.Simplex(p, 0, 5000));
        EXPECT_NEAR(fit.ChiSquare(), c.Case->ScipyChi2, 1e-6 * c.Case->ScipyChi2)
            << c.Case->Circuit << c.Seed;
        fit.LevMar(p, 0, 1, true);
        EXPECT_EQ(ZFitResultNote(model, p, fit), "") << c.Case->Circuit << c.Seed;
    }
}

// At an end within the noise of the data, an arc of a tenth of another's resistance that still holds
// most of the measured |Z| at its own frequencies (50 Ohm beside 1000 Ohm on three RC pairs) has not
// faded: Levenberg-Marquardt at the page's defaults ends at scipy's deepest with an empty note without
// splitting the larger arc between the two (each such look came back to the same end).
TEST(ZFitStages, AnArcThatStillShapesTheCurveIsNotSplitBesideAnother) {
    const TZFitData data = DeepCaseData(kThreeRCCase);
    lu::numerics::TRandomGenerator starts(2);
    for (int s = -1; s < 3; ++s) {
        std::vector<double> start = kThreeRCCase.Truth;
        if (s >= 0)
            for (double& v : start)
                v *= std::pow(10.0, 2 * starts.Next() - 1);
        TCircuitModel model = DeepCaseModel(kThreeRCCase, start);
        const size_t n = start.size();
        TZFitMinimizer fit(model, data, true);
        TZFitParams p =
            MakeZFitParams(model, std::vector<std::string>(n, "1"), std::vector<std::string>(n, "+/-"));
        fit.LevMar(p, 0, 5000, false);
        EXPECT_NEAR(fit.ChiSquare(), kThreeRCCase.ScipyChi2, 1e-6 * kThreeRCCase.ScipyChi2) << s;
        EXPECT_EQ(ZFitResultNote(model, p, fit), "") << s;
        EXPECT_EQ(fit.Looks, 0) << s;
    }
}

// Brought to the foot of their valleys, the draws end in one minimum or another; the deepest end is also
// looked at with its two blocks exchanged. The result is the deepest minimum found and names the other one
// when it lies within the noise of the deepest (scipy: +1.67 % with 10 % noise, +11.2 % with 3 %, -0.59 %
// with the 3 % noise of seed 5, where the exchanged minimum is the deeper), and not when the two differ only
// by the order of identical blocks (the same curve). Levenberg-Marquardt from the truth looks at the
// exchanged blocks too.
TEST(ZFitStages, AnotherMinimumWithinTheNoiseIsNamed) {
    const std::vector<double> warburgExchanged = {10, 1e-4, 200, 1e-6, 50, 30};
    const std::vector<double> threeRCExchanged = {10, 1e-2, 1000, 1e-4, 200, 1e-6, 50};
    const TZDeepCase warburgSeed5{"R1+C2/R2+C3/(R3+W3)", {10, 1e-6, 50, 1e-4, 200, 30}, 1e6, 81, 0.03,
                                  0.0227775375989};
    const std::string exchanged10 =
        "another minimum within the noise (chi-square +1.7 %): R1 9.711, C2 0.0001124, "
        "R2 193.2, C3 9.969e-07, R3 50.47, s3 31.43";
    const std::string nearTruthSeed5 =
        "another minimum within the noise (chi-square +0.59 %): R1 9.982, C2 9.957e-07, "
        "R2 50.29, C3 0.0001002, R3 201, s3 29.61";
    enum { kPolish, kLevMar };
    const struct {
        const TZDeepCase* Case;
        uint32_t NoiseSeed;
        int Method;
        std::vector<std::vector<double>> Draws;
        std::string Note;
    } cases[] = {
        {&kWarburgNoisyCase, 1, kPolish, {warburgExchanged, kWarburgNoisyCase.Truth}, exchanged10},
        {&kWarburgNoisyCase, 1, kPolish, {warburgExchanged}, exchanged10},
        {&kWarburgCase, 1, kPolish, {warburgExchanged, kWarburgCase.Truth}, ""},
        {&kWarburgCase, 1, kPolish, {warburgExchanged}, ""},
        {&warburgSeed5, 5, kPolish, {warburgSeed5.Truth}, nearTruthSeed5},
        {&kThreeRCCase, 1, kPolish, {threeRCExchanged, kThreeRCCase.Truth}, ""},
        {&kWarburgCase, 1, kLevMar, {}, ""},
        {&warburgSeed5, 5, kLevMar, {}, nearTruthSeed5},
        {&kWarburgNoisyCase, 1, kLevMar, {}, exchanged10},
    };
    for (const auto& c : cases) {
        const TZFitData data = DeepCaseData(*c.Case, c.NoiseSeed);
        TCircuitModel model = DeepCaseModel(*c.Case, c.Case->Truth);
        const size_t n = c.Case->Truth.size();
        TZFitMinimizer fit(model, data, true);
        TZFitParams p =
            MakeZFitParams(model, std::vector<std::string>(n, "1"), std::vector<std::string>(n, "+/-"));
        if (c.Method == kPolish) {
            for (const auto& values : c.Draws)
                fit.Draws.push_back({0, values});
            fit.PolishDraws(p);
        } else {
            fit.LevMar(p, 0, 5000, false);
        }
        EXPECT_NEAR(fit.ChiSquare(), c.Case->ScipyChi2, 1e-6 * c.Case->ScipyChi2)
            << c.Case->Circuit << " " << c.NoiseSeed << " " << c.Draws.size();
        const std::string note = ZFitResultNote(model, p, fit);
        EXPECT_EQ(note, c.Note) << c.Case->Circuit << " " << c.NoiseSeed << " " << c.Draws.size();
    }
}

// Levenberg-Marquardt at the page's defaults (5000 iterations, every sign "+/-") on three RC pairs from 30
// starts within a factor 10 of the truth (the generator seeded with 2), on five noise draws (the noise
// generator seeded with 1 to 5): it reaches the deepest minimum (within 0.1 %) from at least as many starts
// as scipy less one (zfit_reference.py, three_rc_draws), every other result says why it is not to be taken
// as it stands, and a value held at the floor of its logarithm is not shown as 0. Block 4's time constant
// lies beyond the lowest frequency: from starts where that block fades from the curve, the fit starts its
// values again around their start.
TEST(ZFitStages, LevenbergMarquardtOnThreeRCPairsReachesTheMinimumOrSaysWhy) {
    const struct {
        uint32_t NoiseSeed;
        double DeepestChi2;
        int ScipyReached;
    } draws[] = {{1, 0.00882422818219, 30},
                 {2, 0.00873731442792, 29},
                 {3, 0.00904635667426, 30},
                 {4, 0.0106181668166, 29},
                 {5, 0.00859061312231, 29}};
    for (const auto& d : draws) {
        const TZFitData data = DeepCaseData(kThreeRCCase, d.NoiseSeed);
        lu::numerics::TRandomGenerator rng(2);
        int reached = 0;
        for (int n = 0; n < 30; ++n) {
            std::vector<double> start = kThreeRCCase.Truth;
            for (double& v : start)
                v *= std::pow(10.0, 2 * rng.Next() - 1);
            TCircuitModel model = DeepCaseModel(kThreeRCCase, start);
            TZFitParams p =
                MakeZFitParams(model, std::vector<std::string>(7, "1"), std::vector<std::string>(7, "+/-"));
            TZFitMinimizer fit(model, data, true);
            fit.LevMar(p, 0, 5000, false);
            const bool deepest = fit.ChiSquare() <= d.DeepestChi2 * (1 + 1e-3);
            EXPECT_GE(fit.ChiSquare(), d.DeepestChi2 * (1 - 1e-9)) << d.NoiseSeed << " " << n;
            reached += deepest ? 1 : 0;
            if (!deepest) {
                EXPECT_NE(ZFitResultNote(model, p, fit), "") << d.NoiseSeed << " " << n;
            }
            for (const TCircuitElement& e : model.Elements)
                EXPECT_NE(e.Value0, 0) << d.NoiseSeed << " " << n;
        }
        EXPECT_GE(reached, d.ScipyReached - 1) << d.NoiseSeed;
    }
}

// R1+C2/R2+C3/R3 with two close time constants (10 Ohm, 10 uF, 100 Ohm, 15 uF, 120 Ohm) at 71 frequencies
// from 100 kHz with 2 % noise (the deepest chi-squares and their ratios to what the noise explains are
// scipy's: zfit_reference.py, near_draws).
const TZDeepCase kNearCase{"R1+C2/R2+C3/R3", {10, 1e-5, 100, 1.5e-5, 120}, 1e5, 71, 0.02, 0};

// The start of the comparison with scipy numbered `number` from 0: each value of the truth times
// 10^(2u - 1), u from the generator seeded with 2.
std::vector<double> NearCaseStart(int number) {
    lu::numerics::TRandomGenerator rng(2);
    std::vector<double> start;
    for (int n = 0; n <= number; ++n) {
        start = kNearCase.Truth;
        for (double& v : start)
            v *= std::pow(10.0, 2 * rng.Next() - 1);
    }
    return start;
}

// Randomize + Simplex as the page runs them at their defaults with every value ticked (every sign in
// `sign`): 10 000 draws from the generator seeded with `seed`, the best polished, the Simplex of 5000
// evaluations and one Levenberg-Marquardt iteration for the deviations.
void RandomizeAndSimplexAsThePageDoes(TZFitMinimizer& fit, TCircuitModel& model, TZFitParams& p,
                                      uint32_t seed, const std::vector<std::string>& sel,
                                      const std::vector<std::string>& sign) {
    lu::numerics::TRandomGenerator rng(seed);
    std::string error;
    ASSERT_TRUE(fit.Randomize(10000, p, rng, error)) << error;
    p = MakeZFitParams(model, sel, sign);
    fit.PolishDraws(p);
    ASSERT_TRUE(fit.Simplex(p, 0, 5000));
    fit.LevMar(p, 0, 1, true);
}

// The near case fitted from start `start`: Randomize (seeded with the start's number + 1), its draws
// polished, Simplex and one step of Levenberg-Marquardt; else Levenberg-Marquardt alone.
void FitNearCaseFrom(TZFitMinimizer& fit, TCircuitModel& model, TZFitParams& p, int start, bool randomize) {
    if (!randomize) {
        fit.LevMar(p, 0, 5000, false);
        return;
    }
    const std::vector<std::string> sel(5, "1"), sign(5, "+/-");
    RandomizeAndSimplexAsThePageDoes(fit, model, p, static_cast<uint32_t>(start + 1), sel, sign);
}

// A noise draw of the near case, the start it is fitted from and how, and the deepest end of that draw
// (scipy's chi-square and its ratio to the noise).
struct TNearCaseEnd {
    uint32_t NoiseSeed;
    int Start;
    bool Randomize; // Randomize (seeded with the start's number + 1) + Simplex, else Levenberg-Marquardt
    double DeepestChi2, NoiseRatio;
};

// Fits the case from its start and checks that the fit ends at the draw's deepest end with nothing about
// the noise in the note; the number of starts the fit tried.
int32_t NearCaseEndsDeepest(const TNearCaseEnd& c) {
    const std::vector<std::string> sel(5, "1"), sign(5, "+/-");
    const TZFitData data = DeepCaseData(kNearCase, c.NoiseSeed);
    TCircuitModel model = DeepCaseModel(kNearCase, NearCaseStart(c.Start));
    TZFitMinimizer fit(model, data, true);
    TZFitParams p = MakeZFitParams(model, sel, sign);
    FitNearCaseFrom(fit, model, p, c.Start, c.Randomize);
    if (::testing::Test::HasFatalFailure()) return 0;
    EXPECT_NEAR(fit.ChiSquare(), c.DeepestChi2, 1e-6 * c.DeepestChi2) << c.NoiseSeed << " " << c.Start;
    EXPECT_NEAR(fit.NoiseRatio, c.NoiseRatio, 1e-4 * c.NoiseRatio) << c.NoiseSeed << " " << c.Start;
    EXPECT_EQ(ZFitResultNote(model, p, fit).find("noise of the data"), std::string::npos)
        << ZFitResultNote(model, p, fit);
    return fit.Starts;
}

// From some starts within a factor 10 of the truth, Levenberg-Marquardt or Randomize + Simplex at the
// page's defaults end where one block takes both time constants and the other fades, at 1.7 to 2.2 times the
// deepest chi-square and with nothing in the note. The end lies above what the noise of the data explains:
// both get to the deepest minimum, whose ratio to the noise is scipy's, at once from the faded block and
// the one holding both time constants tried with that one's arc split between the two, before any other
// start.
TEST(ZFitStages, AnEndAboveTheNoiseOfTheDataTriesTheSplitArcFirst) {
    const TNearCaseEnd cases[] = {{2, 23, false, 0.00957656329828, 1.05683012264},
                                  {226, 23, false, 0.0108603653773, 0.834750515832},
                                  {570, 13, false, 0.00901809352927, 1.14411725413},
                                  {1, 6, true, 0.00864604384154, 0.964483160496},
                                  {35, 6, true, 0.0102392151742, 0.815148914607}};
    for (const auto& c : cases) {
        int32_t starts = 0;
        ASSERT_NO_FATAL_FAILURE(starts = NearCaseEndsDeepest(c));
        EXPECT_EQ(starts, 1) << c.NoiseSeed << " " << c.Start;
    }
}

// The near case with normal noise (g = sqrt(-2 ln u1) cos(2 pi u2) from the program's generator): on |Z|
// (Re and Im each plus 0.02 |Z| g) or on |Z| and the phase (|Z| times 1 + 0.02 g, the phase plus 0.02 g).
TZFitData NearNormalNoiseData(uint32_t seed, bool onPhase) {
    const TCircuitModel truth = DeepCaseModel(kNearCase, kNearCase.Truth);
    lu::numerics::TRandomGenerator rng(seed);
    const auto normal = [&rng] {
        const double u1 = std::max(rng.Next(), 1e-300), u2 = rng.Next();
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    };
    TMeasuredImpedance m;
    for (float f : MinimizeDecades(kNearCase.From, kNearCase.Count)) {
        lu::numerics::Complex z;
        int code = 0;
        CircuitImpedance(&truth, z, code, f);
        const double size = std::hypot(z.Re, z.Im);
        double re = z.Re, im = z.Im;
        if (onPhase) {
            const double scaled = size * (1 + 0.02 * normal());
            const double phase = std::atan2(z.Im, z.Re) + 0.02 * normal();
            re = scaled * std::cos(phase);
            im = scaled * std::sin(phase);
        } else {
            re += size * 0.02 * normal();
            im += size * 0.02 * normal();
        }
        m.Frequencies.push_back(f);
        m.Points.push_back({re, -im, static_cast<int32_t>(m.Points.size()), 0});
    }
    return MakeZFitData(m);
}

// From these starts Levenberg-Marquardt could end at the noise (ratio 1.2) but 16 to 26 % above the
// deepest with an empty note or one that named another fault: one arc held both time constants and the
// other had faded (4 Ohm with 0.06 F), or R1 sank to 1e-163 while R2 with a capacitance of nanofarads took
// its place. The arc that holds both is split, and a value the curve no longer follows starts again, at
// every end the fit reaches on its way: each ends at scipy's deepest (zfit_reference.py, near_normal_noise)
// or says that it may lie above it.
TEST(ZFitStages, EndsAtTheNoiseWithAFadedArcOrASunkenResistanceAreLookedAtAgain) {
    const struct {
        uint32_t NoiseSeed;
        bool OnPhase;
        std::vector<double> Start;
        double DeepestChi2;
    } cases[] = {
        {5,
         false,
         {0.185540444436, 3.56389597699e-06, 1.58281489515, 7.75154677266e-06, 2362.67118276},
         0.0490792777458},
        {188,
         false,
         {0.321064661944, 1.13379280765e-06, 2.74575147815, 0.000355994531652, 1541.62975578},
         0.0533874763017},
        {135,
         true,
         {29.0977941122, 3.93797268886e-06, 11.9450599179, 2.82924703502e-06, 12.9878338014},
         0.0457481087047},
    };
    for (const auto& c : cases) {
        const TZFitData data = NearNormalNoiseData(c.NoiseSeed, c.OnPhase);
        TCircuitModel model = DeepCaseModel(kNearCase, c.Start);
        TZFitMinimizer fit(model, data, true);
        TZFitParams p =
            MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+/-"));
        fit.LevMar(p, 0, 5000, false);
        const std::string note = ZFitResultNote(model, p, fit);
        if (note.find("this end may lie above the deepest minimum") == std::string::npos &&
            note.find("times above what the noise of the data explains") == std::string::npos) {
            EXPECT_NEAR(fit.ChiSquare(), c.DeepestChi2, 1e-6 * c.DeepestChi2) << c.NoiseSeed << ": " << note;
        }
    }
}

// Absolute noise (Re and Im each plus 0.02 |Z| of the middle point times g, g = sqrt(-2 ln(1 - u1))
// cos(2 pi u2) from the program's generator; the bench's near-absolute case) fitted with the |Z| weight,
// which does not follow it: the points of the smallest measured |Z| weigh most and the deepest minimum bends
// to them. Levenberg-Marquardt from the truth and from ten starts within a decade (the bench's) either
// ends at the deepest (scipy's, zfit_reference.py near_absolute_noise) or says that its end lies above the
// noise or may lie above the deepest; on draw 97 one end lies above and says so (three on draw 27 and two
// on draw 97 did before the damping of Levenberg-Marquardt kept the scale of a value that stops changing
// the curve).
TEST(ZFitStages, AbsoluteNoiseUnderTheModulusWeightEndsAtTheDeepestOrSaysSo) {
    const TCircuitModel truth = DeepCaseModel(kNearCase, kNearCase.Truth);
    const std::vector<float> frequencies = MinimizeDecades(kNearCase.From, kNearCase.Count);
    lu::numerics::Complex middle;
    int code = 0;
    CircuitImpedance(&truth, middle, code, frequencies[frequencies.size() / 2]);
    const double sigma = 0.02 * std::hypot(middle.Re, middle.Im);
    const struct {
        uint32_t NoiseSeed;
        double DeepestChi2;
        int Said; // ends above the deepest that say so
    } cases[] = {{1, 3.66568318729, 0}, {27, 6.48284273487, 0}, {97, 11.8829856961, 1}};
    for (const auto& c : cases) {
        lu::numerics::TRandomGenerator rng(c.NoiseSeed);
        const auto normal = [&rng] {
            const double u1 = rng.Next(), u2 = rng.Next();
            return std::sqrt(-2 * std::log(1 - u1)) * std::cos(2 * M_PI * u2);
        };
        TMeasuredImpedance m;
        for (const float f : frequencies) {
            lu::numerics::Complex z;
            CircuitImpedance(&truth, z, code, f);
            const double re = z.Re + sigma * normal(), im = z.Im + sigma * normal();
            m.Frequencies.push_back(f);
            m.Points.push_back({re, -im, static_cast<int32_t>(m.Points.size()), 0});
        }
        const TZFitData data = MakeZFitData(m);
        lu::numerics::TRandomGenerator starts(2);
        int said = 0;
        for (int s = -1; s < 10; ++s) {
            TCircuitModel model = truth;
            if (s >= 0)
                for (TCircuitElement& e : model.Elements)
                    e.Value0 *= std::pow(10.0, 2 * starts.Next() - 1);
            TZFitMinimizer fit(model, data, true);
            TZFitParams p =
                MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+/-"));
            fit.LevMar(p, 0, 5000, false);
            const std::string note = ZFitResultNote(model, p, fit);
            // Deeper than scipy's (which keeps every value above 0) only with a value below 0, and then it
            // says that it has no physical meaning.
            if (fit.ChiSquare() < c.DeepestChi2 * (1 - 1e-6)) {
                EXPECT_NE(note.find("below 0: no physical meaning"), std::string::npos)
                    << c.NoiseSeed << " " << s << ": " << note;
            }
            if (fit.ChiSquare() <= c.DeepestChi2 * (1 + 1e-6)) continue;
            ++said;
            EXPECT_TRUE(note.find("times above what the noise of the data explains") != std::string::npos ||
                        note.find("this end may lie above the deepest minimum") != std::string::npos)
                << c.NoiseSeed << " " << s << ": " << fit.ChiSquare() << ": " << note;
        }
        EXPECT_EQ(said, c.Said) << c.NoiseSeed;
    }
}

// A deepest minimum lies above the noise's expectation in about half of the noise draws: within the
// scatter of the noise's own estimate (1.5 of its standard deviations, ratio 1.25 on 71 points) the fit
// tries no other start, which would only find the same end at twenty to sixty times the cost, and says
// nothing. The deepest chi-squares and their ratios are scipy's (zfit_reference.py,
// near_within_the_spread).
TEST(ZFitStages, AnEndWithinTheSpreadOfTheNoiseTriesNoOtherStart) {
    EXPECT_NEAR(ZFitNoiseRatioSpread(71), 0.1679, 1e-4);
    EXPECT_NEAR(ZFitMeasurablyAboveNoise(71), 1.2519, 1e-4);
    const TNearCaseEnd cases[] = {{307, 0, false, 0.00788783045298, 1.06647586033},
                                  {313, 3, false, 0.0107595771938, 1.21012524303},
                                  {329, 1, true, 0.00819301771178, 1.14129535503}};
    for (const auto& c : cases) {
        int32_t starts = 0;
        ASSERT_NO_FATAL_FAILURE(starts = NearCaseEndsDeepest(c));
        EXPECT_EQ(starts, 1) << c.NoiseSeed;
    }
}

// One block where the data hold two close time constants (R1+C2/R2 on the draws of noise seeds 353 and
// 364), or two where the first is held where it plays no part (C2 unticked at 1 pF: R1 and R2 then act
// as one resistance, which the data cannot share between them): every start ends where one arc takes both
// time constants, 1.5 to 1.6 times above what the noise explains (scipy's, zfit_reference.py,
// one_arc_measurably_above), measurably so on 71 points. The note says so, whatever else it names.
TEST(ZFitStages, AnEndMeasurablyAboveTheNoiseSaysSo) {
    const struct {
        uint32_t NoiseSeed;
        bool Held; // R1+C2/R2+C3/R3 with C2 held at 1 pF
        double Chi2, NoiseRatio;
        const char* Note;
    } cases[] = {
        {353, false, 0.0185178589517, 1.56623842959,
         "the chi-square lies 1.57 times above what the noise of the data explains (the deepest end of 10 "
         "starts): the circuit or the start values may not fit these data"},
        {364, false, 0.0216033431715, 1.51549132058,
         "the chi-square lies 1.52 times above what the noise of the data explains (the deepest end of 10 "
         "starts): the circuit or the start values may not fit these data"},
        {353, true, 0.0185178589517, 0, nullptr},
    };
    for (const auto& c : cases) {
        const TZFitData data = DeepCaseData(kNearCase, c.NoiseSeed);
        TCircuitModel model = MinimizeCircuit(c.Held ? "R1+C2/R2+C3/R3" : "R1+C2/R2");
        const std::vector<double> start =
            c.Held ? std::vector<double>{5, 1e-12, 5, 1e-5, 200} : std::vector<double>{10, 1e-5, 200};
        for (size_t k = 0; k < start.size(); ++k)
            model.Elements[k].Value0 = start[k];
        std::vector<std::string> sel(start.size(), "1");
        if (c.Held) sel[1] = "0";
        TZFitMinimizer fit(model, data, true);
        TZFitParams p = MakeZFitParams(model, sel, std::vector<std::string>(start.size(), "+/-"));
        fit.LevMar(p, 0, 5000, false);
        const std::string note = ZFitResultNote(model, p, fit);
        if (c.Held) {
            // The held block adds next to nothing: the end lies at the one arc's minimum or a hair below,
            // where Levenberg-Marquardt moves along R1 + R2 until one of the two falls next to 0 (here R2),
            // which the note names; no other start goes deeper.
            EXPECT_LE(fit.ChiSquare(), c.Chi2 * (1 + 1e-6));
            EXPECT_GT(fit.ChiSquare(), c.Chi2 * (1 - 1e-5));
            EXPECT_GT(fit.NoiseRatio, ZFitMeasurablyAboveNoise(71));
            EXPECT_NE(note.find("R2 beyond what the data can show"), std::string::npos) << note;
            EXPECT_NE(
                note.find("times above what the noise of the data explains (the deepest end of 10 starts)"),
                std::string::npos)
                << note;
            continue;
        }
        EXPECT_NEAR(fit.ChiSquare(), c.Chi2, 1e-6 * c.Chi2) << c.NoiseSeed;
        EXPECT_NEAR(fit.NoiseRatio, c.NoiseRatio, 1e-4 * c.NoiseRatio) << c.NoiseSeed;
        EXPECT_EQ(note, c.Note) << c.NoiseSeed;
    }
}

// The one time constant of R1+C2/R2 on the data of two (noise seed 2): the fit ends at its minimum (scipy's)
// 2.33 times above what the noise explains, tries other starts, and says so. On noiseless data there is no
// noise to judge an end by: no other start, nothing said.
TEST(ZFitStages, AnEndFarAboveTheNoiseSaysSoAfterItsOtherStarts) {
    const TZFitData data = DeepCaseData(kNearCase, 2);
    const std::vector<std::string> sel(3, "1"), sign(3, "+/-");
    for (const bool simplex : {false, true}) {
        TCircuitModel model = MinimizeCircuit("R1+C2/R2");
        model.Elements[0].Value0 = 10;
        model.Elements[1].Value0 = 1e-5;
        model.Elements[2].Value0 = 200;
        TZFitMinimizer fit(model, data, true);
        TZFitParams p = MakeZFitParams(model, sel, sign);
        if (simplex) {
            ASSERT_TRUE(fit.Simplex(p, 0, 5000));
            fit.LevMar(p, 0, 1, true);
        } else {
            fit.LevMar(p, 0, 5000, false);
        }
        EXPECT_NEAR(fit.ChiSquare(), 0.0215135147132, 1e-6 * 0.0215135147132) << simplex;
        EXPECT_NEAR(fit.NoiseRatio, 2.32873290821, 1e-4 * 2.32873290821) << simplex;
        EXPECT_EQ(
            ZFitResultNote(model, p, fit),
            "the chi-square lies 2.33 times above what the noise of the data explains (the deepest end of "
            "10 starts): the circuit or the start values may not fit these data")
            << simplex;
    }
    const TCircuitModel truth = DeepCaseModel(kNearCase, kNearCase.Truth);
    const TZFitData exact = MinimizeData(truth, MinimizeDecades(1e5, 71));
    TCircuitModel model = DeepCaseModel(kNearCase, NearCaseStart(0));
    TZFitMinimizer fit(model, exact, true);
    TZFitParams p =
        MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+/-"));
    fit.LevMar(p, 0, 5000, false);
    EXPECT_LT(fit.ChiSquare(), 1e-20);
    EXPECT_EQ(fit.NoiseRatio, 0);
    EXPECT_EQ(fit.Starts, 1);
    EXPECT_EQ(ZFitResultNote(model, p, fit), "");
}

// The end of Randomize's polished draws is the fit's when no stage follows (the Simplex refuses a circuit of
// more values than it takes): on the data of two arcs (noise seed 2), R1+C2/R2 from two draws ends at the
// one arc's minimum (scipy's), 2.33 times above what the noise explains, and the note says so.
TEST(ZFitStages, ThePolishedDrawsEndFarAboveTheNoiseSaysSo) {
    const TZFitData data = DeepCaseData(kNearCase, 2);
    TCircuitModel model = MinimizeCircuit("R1+C2/R2");
    TZFitMinimizer fit(model, data, true);
    TZFitParams p =
        MakeZFitParams(model, std::vector<std::string>(3, "1"), std::vector<std::string>(3, "+/-"));
    fit.Draws = {{0, {10, 1e-5, 200}}, {0, {30, 3e-6, 60}}};
    fit.PolishDraws(p);
    EXPECT_NEAR(fit.ChiSquare(), 0.0215135147132, 1e-6 * 0.0215135147132);
    EXPECT_NEAR(fit.Sums.Chi2Weighted, 0.0215135147132, 1e-6 * 0.0215135147132);
    EXPECT_NEAR(fit.NoiseRatio, 2.32873290821, 1e-4 * 2.32873290821);
    EXPECT_EQ(ZFitResultNote(model, p, fit),
              "the chi-square lies 2.33 times above what the noise of the data explains (the deepest end of "
              "2 starts): the circuit or the start values may not fit these data");
}

// A stage stopped from the page is said to be stopped, never to have reached its limit, however much of
// its limit it had used: Levenberg-Marquardt stopped at its first stage of a hundred with a limit of a
// hundred, the Simplex stopped at its first chunk of a limit of a hundred evaluations.
TEST(ZFitStages, AStoppedStageIsSaidToBeStopped) {
    const TZFitData data = DeepCaseData(kNearCase, 1);
    for (const bool simplex : {false, true}) {
        TCircuitModel model = DeepCaseModel(kNearCase, NearCaseStart(0));
        TZFitMinimizer fit(model, data, true);
        TZFitParams p =
            MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+/-"));
        fit.OnChunk = [] { return false; };
        if (simplex)
            ASSERT_TRUE(fit.Simplex(p, 0, 100));
        else
            fit.LevMar(p, 0, 100, false);
        const std::string note = ZFitResultNote(model, p, fit);
        EXPECT_TRUE(fit.Stopped) << simplex;
        EXPECT_EQ(fit.AtLimit, EZFitLimit::None) << simplex;
        EXPECT_NE(note.find("stopped before the fit settled"), std::string::npos) << simplex << ": " << note;
        EXPECT_EQ(note.find("at its limit"), std::string::npos) << simplex << ": " << note;
    }
}

// Another minimum is named only above the end kept: after the polished draws name the exchanged minimum
// (+1.7 %), a Simplex from the deepest with R1 4 % off stops at its limit of 1 evaluation 3.2 % above the
// deepest, above that minimum too, which it does not name; at its limit of 10 evaluations (0.93 % above
// the deepest) it names it above its own end.
TEST(ZFitStages, AnotherMinimumIsNamedOnlyAboveTheEndKept) {
    const std::vector<double> warburgExchanged = {10, 1e-4, 200, 1e-6, 50, 30};
    const TZFitData data = DeepCaseData(kWarburgNoisyCase, 1);
    const struct {
        int32_t Limit;
        const char* Note;
    } cases[] = {
        {1, "the Simplex stopped at its limit of 1 evaluations before it settled"},
        {10,
         "the Simplex stopped at its limit of 10 evaluations before it settled; another minimum within the "
         "noise (chi-square +0.73 %): R1 9.711, C2 0.0001124, R2 193.2, C3 9.969e-07, R3 50.47, s3 31.43"},
    };
    for (const auto& c : cases) {
        TCircuitModel model = DeepCaseModel(kWarburgNoisyCase, kWarburgNoisyCase.Truth);
        TZFitMinimizer fit(model, data, true);
        TZFitParams p =
            MakeZFitParams(model, std::vector<std::string>(6, "1"), std::vector<std::string>(6, "+/-"));
        fit.Draws = {{0, warburgExchanged}, {0, kWarburgNoisyCase.Truth}};
        fit.PolishDraws(p);
        const double deepest = fit.ChiSquare();
        EXPECT_NEAR(deepest, kWarburgNoisyCase.ScipyChi2, 1e-6 * kWarburgNoisyCase.ScipyChi2);
        model.Elements[0].Value0 *= 1.04;
        p = MakeZFitParams(model, std::vector<std::string>(6, "1"), std::vector<std::string>(6, "+/-"));
        ASSERT_TRUE(fit.Simplex(p, 0, c.Limit));
        EXPECT_GT(fit.ChiSquare(), deepest) << c.Limit;
        EXPECT_EQ(ZFitResultNote(model, p, fit), c.Note) << c.Limit;
    }
}

// A trial that overflows (a "+" value sent past exp(709)) is a rejected trial, not the end of the fit.
TEST(ZFitStages, TrialsThatOverflowAreRejected) {
    const TZFitData data = TwoTauNoisyData();
    // The start of the comparison with scipy (the 22nd) from which a trial overflows.
    lu::numerics::TRandomGenerator rng(2);
    double start[5];
    for (int n = 0; n < 22; ++n)
        for (size_t k = 0; k < 5; ++k)
            start[k] = kTwoTauTruth[k] * std::pow(10.0, 2 * rng.Next() - 1);
    TCircuitModel model = MinimizeCircuit("R1+C2/R2+C3/R3");
    for (size_t k = 0; k < 5; ++k)
        model.Elements[k].Value0 = start[k];
    TZFitParams p = MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+"));
    TZFitMinimizer fit(model, data, true);
    EXPECT_NO_THROW(fit.LevMar(p, 0, 5000, false));
    EXPECT_TRUE(std::isfinite(fit.ChiSquare()));
    EXPECT_LT(fit.Iterations, 5000);
}

} // namespace

namespace {

// R1+Q2/R2+C3/R3 (10 Ohm, 20 uF.s^(a-1), a 0.85, 100 Ohm, 100 uF, 200 Ohm) at 71 frequencies from 100 kHz
// with 3 % noise drawn from the generator seeded with `noiseSeed`.
TCircuitModel TwoKindArcsModel() {
    TCircuitModel m = MinimizeCircuit("R1+Q2/R2+C3/R3");
    const double values[6] = {10, 2e-5, 0.85, 100, 1e-4, 200};
    m.Elements[0].Value0 = values[0];
    m.Elements[1].Value0 = values[1];
    m.Elements[1].Value1 = values[2];
    for (size_t e = 2; e < 5; ++e)
        m.Elements[e].Value0 = values[e + 1];
    return m;
}

// Randomize + Simplex at the page's defaults (every sign "+/-") from seeds whose best draws end with the
// two arcs swapped between the constant phase element and the capacitance (chi-square 9 to 11 times the
// deepest), and Levenberg-Marquardt from the swapped values themselves: the arcs are exchanged and the fit
// ends at the deepest minimum, with nothing to say. The deepest chi-squares are scipy's (zfit_reference.py,
// two_kind_arcs).
TEST(ZFitStages, ArcsOfTwoElementKindsAreExchanged) {
    const TCircuitModel truth = TwoKindArcsModel();
    const struct {
        uint32_t NoiseSeed, Seed; // Seed 0: Levenberg-Marquardt from the swapped arcs
        double DeepestChi2;
    } cases[] = {{1, 4, 0.0191743720570983},
                 {2, 13, 0.0211318877173510},
                 {3, 22, 0.0204607736418023},
                 {1, 0, 0.0191743720570983}};
    const std::vector<std::string> sel(6, "1"), sign(6, "+/-");
    for (const auto& c : cases) {
        TMeasuredImpedance m;
        lu::numerics::TRandomGenerator noise(c.NoiseSeed);
        for (float f : MinimizeDecades(1e5, 71)) {
            lu::numerics::Complex z;
            int code = 0;
            CircuitImpedance(&truth, z, code, f);
            const double re = z.Re * (1 + 0.03 * (2 * noise.Next() - 1));
            const double im = z.Im * (1 + 0.03 * (2 * noise.Next() - 1));
            m.Frequencies.push_back(f);
            m.Points.push_back({re, -im, static_cast<int32_t>(m.Points.size()), 0});
        }
        const TZFitData data = MakeZFitData(m);
        TCircuitModel model = truth;
        TZFitMinimizer fit(model, data, true);
        TZFitParams p = MakeZFitParams(model, sel, sign);
        if (c.Seed > 0) {
            ASSERT_NO_FATAL_FAILURE(RandomizeAndSimplexAsThePageDoes(fit, model, p, c.Seed, sel, sign));
        } else {
            // Q2/R2 takes C3/R3's time constant (20 ms) and resistance, C3/R3 Q2/R2's (0.66 ms).
            const double tau2 = std::pow(2e-5 * 100, 1 / 0.85), tau3 = 1e-4 * 200;
            model.Elements[1].Value0 = std::pow(tau3, 0.85) / 200;
            model.Elements[2].Value0 = 200;
            model.Elements[3].Value0 = tau2 / 100;
            model.Elements[4].Value0 = 100;
            p = MakeZFitParams(model, sel, sign);
            fit.LevMar(p, 0, 5000, false);
        }
        EXPECT_NEAR(fit.ChiSquare(), c.DeepestChi2, 1e-6 * c.DeepestChi2) << c.NoiseSeed << " " << c.Seed;
        EXPECT_EQ(ZFitResultNote(model, p, fit), "") << c.NoiseSeed << " " << c.Seed;
    }
}

} // namespace

// R1+R2/(C2+W2)+Q3/R3 (10 Ohm; 100 Ohm, 1.6 uF, 50 Ohm.s^-1/2; 400 uF.s^(a-1) with a = 0.9, 500 Ohm): arcs of
// 1.6e-4 s and 0.2 s, 2 % noise on 60 points from 100 kHz. From the draws of these noise seeds the page's
// default run (Randomize seeded with the noise seed + 100, Simplex) ended with the constant phase element
// at its limit (a3 = 1) holding the short arc and the block with the Warburg the long one, 1.8 to 2.5 times
// above the chi-square Levenberg-Marquardt reaches from the truth, and blamed the circuit or the start. The
// exchange of the two arcs is looked at whatever else their blocks hold, an exponent at its limit starting
// again inside it: the run ends at that chi-square, with nothing to say.
TEST(ZFitStages, ArcsSwappedAcrossABlockHoldingAWarburgAreExchangedBack) {
    TCircuitModel truth = MinimizeCircuit("R1+R2/(C2+W2)+Q3/R3");
    const double values[] = {10, 100, 1.6e-6, 50, 4e-4, 500};
    for (size_t k = 0; k < truth.Elements.size(); ++k)
        truth.Elements[k].Value0 = values[k];
    truth.Elements[4].Value1 = 0.9;
    const std::vector<std::string> sel(7, "1"), sign(7, "+/-");
    for (const uint32_t seed : {3u, 4u, 15u, 19u}) {
        TMeasuredImpedance m;
        lu::numerics::TRandomGenerator noise(seed);
        for (float f : MinimizeDecades(1e5, 60)) {
            lu::numerics::Complex z;
            int code = 0;
            CircuitImpedance(&truth, z, code, f);
            const double re = z.Re * (1 + 0.02 * (2 * noise.Next() - 1));
            const double im = z.Im * (1 + 0.02 * (2 * noise.Next() - 1));
            m.Frequencies.push_back(f);
            m.Points.push_back({re, -im, static_cast<int32_t>(m.Points.size()), 0});
        }
        const TZFitData data = MakeZFitData(m);
        TCircuitModel fromTruth = truth;
        TZFitMinimizer reference(fromTruth, data, true);
        TZFitParams q = MakeZFitParams(fromTruth, sel, sign);
        reference.LevMar(q, 0, 5000, false);
        const double deepest = reference.ChiSquare();

        TCircuitModel model = truth;
        TZFitMinimizer fit(model, data, true);
        lu::numerics::TRandomGenerator draws(seed + 100);
        std::string error;
        ASSERT_TRUE(fit.Randomize(10000, MakeZFitParams(model, sel, sign), draws, error)) << error;
        TZFitParams p = MakeZFitParams(model, sel, sign);
        fit.PolishDraws(p);
        ASSERT_TRUE(fit.Simplex(p, 0, 5000));
        EXPECT_NEAR(fit.ChiSquare(), deepest, 1e-6 * deepest) << seed;
        EXPECT_NEAR(model.Elements[4].Value1, 0.9, 0.1) << seed;
        EXPECT_EQ(ZFitResultNote(model, p, fit), "") << seed;
    }
}

namespace {

// The figure a note states for another minimum ("+0.36") and the same figure computed by the fit's
// evaluator from the values the note prints, relative to the chi-square of the end; false when the note
// names no other minimum.
bool NoteFigureAndItsValues(const std::string& note, const TCircuitModel& end, const TZFitMinimizer& fit,
                            std::string& stated, std::string& computed) {
    const std::string head = "another minimum within the noise (chi-square ";
    const size_t from = note.find(head);
    if (from == std::string::npos) return false;
    stated = note.substr(from + head.size(), note.find(" %", from) - from - head.size());
    TCircuitModel printed = end;
    for (int k = 0;; ++k) {
        int e = 0, q = 0;
        if (!ParamIndexToElement(k, &printed, e, q)) break;
        std::string name;
        GetElementParamName(printed.Elements[static_cast<size_t>(e)], q, name);
        const size_t at = note.find(" " + name + " ", from);
        if (at != std::string::npos)
            ElementParamValue(printed.Elements[static_cast<size_t>(e)], q) =
                std::strtod(note.c_str() + at + name.size() + 2, nullptr);
    }
    char figure[32];
    std::snprintf(figure, sizeof figure, "%+.2g",
                  100 * (fit.ChiSquareOf(printed) / fit.ChiSquareOf(end) - 1));
    computed = figure;
    return true;
}

} // namespace

// The figure a note states for another minimum is the chi-square of the values it prints, as the fit
// computes it: on the 10 % draws of noise seeds 7 and 22 the other minimum's own chi-square gave +0.35 %
// and +0.063 % where the four-digit values printed give +0.36 % and +0.064 %.
TEST(ZFitStages, TheFigureANoteStatesIsThatOfTheValuesItPrints) {
    for (const uint32_t seed : {7u, 22u}) {
        const TZFitData data = DeepCaseData(kWarburgNoisyCase, seed);
        TCircuitModel model = DeepCaseModel(kWarburgNoisyCase, kWarburgNoisyCase.Truth);
        TZFitMinimizer fit(model, data, true);
        TZFitParams p =
            MakeZFitParams(model, std::vector<std::string>(6, "1"), std::vector<std::string>(6, "+/-"));
        fit.LevMar(p, 0, 5000, false);
        const std::string note = ZFitResultNote(model, p, fit);
        std::string stated, computed;
        ASSERT_TRUE(NoteFigureAndItsValues(note, model, fit, stated, computed)) << seed << " " << note;
        EXPECT_EQ(stated, computed) << seed << " " << note;
    }
}

// An end where a block has left every value the data can show (C3 808 F with R3 1.3e84 Ohm: a time
// constant beyond any measured frequency, both beyond their type's scale) says so, whatever else it says;
// the values the data show are not named. Here Levenberg-Marquardt stops at its limit of one iteration
// there, so no other start is tried.
TEST(ZFitStages, AnEndBeyondWhatTheDataCanShowSaysSo) {
    const TZFitData data = DeepCaseData(kNearCase, 1);
    TCircuitModel model = DeepCaseModel(kNearCase, {10, 1.2e-5, 220, 808, 1.3e84});
    TZFitMinimizer fit(model, data, true);
    TZFitParams p =
        MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+/-"));
    fit.LevMar(p, 0, 1, false);
    EXPECT_EQ(fit.OutsideTheData(p), "C3, R3");
    const std::string note = ZFitResultNote(model, p, fit);
    EXPECT_NE(
        note.find("C3, R3 beyond what the data can show (one start): this end may lie above the deepest "
                  "minimum"),
        std::string::npos)
        << note;
    TCircuitModel truth = DeepCaseModel(kNearCase, kNearCase.Truth);
    EXPECT_EQ(fit.OutsideTheData(MakeZFitParams(truth, std::vector<std::string>(5, "1"),
                                                std::vector<std::string>(5, "+/-"))),
              "");
}

// At the deepest minimum of a draw of the near spectrum (noise seed 18, Levenberg-Marquardt from the
// truth) the chi-square lies 1.27 times above what the estimate of the noise explains: within the scatter
// of that estimate, which reaches 1.46 at a deepest minimum. Other starts are tried (it lies above 1.25),
// but the note says nothing of the noise.
TEST(ZFitStages, ADeepestMinimumWithinTheScatterOfTheNoiseEstimateIsNotWarned) {
    const TZFitData data = DeepCaseData(kNearCase, 18);
    TCircuitModel model = DeepCaseModel(kNearCase, kNearCase.Truth);
    TZFitMinimizer fit(model, data, true);
    TZFitParams p =
        MakeZFitParams(model, std::vector<std::string>(5, "1"), std::vector<std::string>(5, "+/-"));
    fit.LevMar(p, 0, 5000, false);
    EXPECT_GT(fit.NoiseRatio, ZFitMeasurablyAboveNoise(71));
    EXPECT_LT(fit.NoiseRatio, ZFitAboveNoiseToTell(71));
    EXPECT_GT(fit.Starts, 1);
    EXPECT_EQ(ZFitResultNote(model, p, fit), "");
}

// The ends of Levenberg-Marquardt (from the truth and from the starts within a factor 10 of it that the
// benchmark uses) and of the page's default run (Randomize seeded as given, its draws polished, Simplex) on
// seeded noise draws of three spectra, against scipy's deepest chi-square of each draw (many starts,
// bench/simulation/zfit_notes_scipy.py): two close time constants (R1 10, R2 100 C2 10 uF, R3 120 C3 15 uF,
// 2 %, 71 points from 100 kHz), R1 + Q2/R2 + C3/R3 (3 %) and R1 + R2/(C2 + W2) + Q3/R3 (2 %, 60 points).
// No end lies more than 10 % above the deepest with an empty note; an end with a value the data cannot
// show has tried other starts and says so; a note's figure is that of the values it prints; the fit from
// the truth ends at scipy's deepest without a word about the noise. Before: the default run on draw 5 of
// the last spectrum ended 18.5 % above with W2's s2 at 1.0e-320 and nothing said, and on draw 4 stated
// "+0.039 %" for an other minimum whose printed values give +6.2e+03 % (stated against the polished draw
// the Simplex had left); on draw 1 of Q2/R2 + C3/R3 the default run ended 45 times above, with C3 holding
// no arc, where the split of the arc that held both time constants reaches the deepest. Both default runs
// now end at scipy's deepest (a value held next to 0 starts again as Randomize draws it).
TEST(ZFitStages, EndsOnNoiseDrawsLieAtScipysDeepestOrSaySo) {
    struct TSpectrum {
        const char* Circuit;
        std::vector<double> Truth; // each element's first value
        int Exponent;              // the element whose exponent is 0.9 (-1: none)
        int Count;
        double Noise;
    };
    const TSpectrum near{"R1+C2/R2+C3/R3", {10, 1e-5, 100, 1.5e-5, 120}, -1, 71, 0.02};
    const TSpectrum kinds{"R1+Q2/R2+C3/R3", {10, 2e-5, 100, 1e-4, 200}, 1, 71, 0.03};
    const TSpectrum warburg{"R1+R2/(C2+W2)+Q3/R3", {10, 100, 1.6e-6, 50, 4e-4, 500}, 4, 60, 0.02};
    const struct {
        const TSpectrum* Spectrum;
        uint32_t Draw;
        int Starts;             // Levenberg-Marquardt from the truth and from this many starts
        uint32_t RandomizeSeed; // and the default run seeded with this (0: none)
        double ScipyDeepest;
        bool RunReachesIt; // the default run ends at the deepest
    } cases[] = {
        {&near, 1, 10, 0, 0.00864604384154, false},     {&near, 2, 10, 0, 0.00957656329828, false},
        {&near, 3, 10, 0, 0.00903020068902, false},     {&kinds, 1, 5, 9101, 0.0190294687271, true},
        {&kinds, 2, 5, 0, 0.021386464922, false},       {&warburg, 4, 0, 3104, 0.00935378623396, false},
        {&warburg, 5, 0, 11105, 0.00653452417211, true}};
    for (const auto& c : cases) {
        TCircuitModel truth = MinimizeCircuit(c.Spectrum->Circuit);
        for (size_t k = 0; k < c.Spectrum->Truth.size(); ++k)
            truth.Elements[k].Value0 = c.Spectrum->Truth[k];
        if (c.Spectrum->Exponent >= 0) truth.Elements[static_cast<size_t>(c.Spectrum->Exponent)].Value1 = 0.9;
        TMeasuredImpedance m;
        lu::numerics::TRandomGenerator noise(c.Draw);
        for (float f : MinimizeDecades(1e5, c.Spectrum->Count)) {
            lu::numerics::Complex z;
            int code = 0;
            CircuitImpedance(&truth, z, code, f);
            const double re = z.Re * (1 + c.Spectrum->Noise * (2 * noise.Next() - 1));
            const double im = z.Im * (1 + c.Spectrum->Noise * (2 * noise.Next() - 1));
            m.Frequencies.push_back(f);
            m.Points.push_back({re, -im, static_cast<int32_t>(m.Points.size()), 0});
        }
        const TZFitData data = MakeZFitData(m);
        size_t n = 0;
        for (const TCircuitElement& e : truth.Elements)
            n += static_cast<size_t>(GetElementParamCount(e));
        const std::vector<std::string> sel(n, "1"), sign(n, "+/-");
        lu::numerics::TRandomGenerator starts(2);
        const int fits = c.Starts + (c.Starts > 0 ? 1 : 0) + (c.RandomizeSeed ? 1 : 0);
        for (int i = 0; i < fits; ++i) {
            const bool randomize = c.RandomizeSeed && i == fits - 1;
            TCircuitModel model = truth;
            if (i > 0 && !randomize)
                for (TCircuitElement& e : model.Elements)
                    e.Value0 *= std::pow(10.0, 2 * starts.Next() - 1);
            TZFitMinimizer fit(model, data, true);
            TZFitParams p = MakeZFitParams(model, sel, sign);
            if (randomize) {
                lu::numerics::TRandomGenerator rng(c.RandomizeSeed);
                std::string error;
                ASSERT_TRUE(fit.Randomize(10000, p, rng, error)) << error;
                p = MakeZFitParams(model, sel, sign);
                fit.PolishDraws(p);
                ASSERT_TRUE(fit.Simplex(p, 0, 5000));
            } else {
                fit.LevMar(p, 0, 5000, false);
            }
            const std::string note = ZFitResultNote(model, p, fit);
            const std::string where = std::string(c.Spectrum->Circuit) + " draw " + std::to_string(c.Draw) +
                                      (randomize ? " default run" : " start " + std::to_string(i)) + ": " +
                                      note;
            const double chi = fit.ChiSquare();
            EXPECT_TRUE(chi <= 1.1 * c.ScipyDeepest || !note.empty())
                << where << " ends " << 100 * (chi / c.ScipyDeepest - 1) << " % above scipy's deepest";
            if (!fit.Outside.empty()) {
                EXPECT_GT(fit.Starts, 1) << where;
                EXPECT_NE(note.find("beyond what the data can show"), std::string::npos) << where;
            }
            std::string stated, computed;
            const bool named = NoteFigureAndItsValues(note, model, fit, stated, computed);
            EXPECT_TRUE(!named || stated == computed) << where << " (its values give " << computed << " %)";
            EXPECT_TRUE(!randomize || !c.RunReachesIt || std::fabs(chi / c.ScipyDeepest - 1) <= 1e-6)
                << where << " ends " << 100 * (chi / c.ScipyDeepest - 1) << " % above scipy's deepest";
            if (i == 0 && !randomize) {
                EXPECT_NEAR(chi, c.ScipyDeepest, 1e-6 * c.ScipyDeepest) << where;
                EXPECT_EQ(note.find("times above what the noise"), std::string::npos) << where;
            }
        }
    }
}

namespace {

// The circuit with one value per parameter (ParamIndexToElement order).
TCircuitModel CircuitWithValues(const char* text, const std::vector<double>& values) {
    TCircuitModel m = MinimizeCircuit(text);
    for (size_t k = 0; k < values.size(); ++k) {
        int e = 0, p = 0;
        if (ParamIndexToElement(static_cast<int>(k), &m, e, p))
            ElementParamValue(m.Elements[static_cast<size_t>(e)], p) = values[k];
    }
    return m;
}

// The circuit's impedance at `count` frequencies, 10 a decade from `from`, Re and Im each multiplied by
// 1 + noise (2u - 1), u from the generator seeded with `seed`.
TZFitData RelativeNoiseData(const TCircuitModel& truth, double from, int count, double noise, uint32_t seed) {
    TMeasuredImpedance m;
    lu::numerics::TRandomGenerator rng(seed);
    for (float f : MinimizeDecades(from, count)) {
        lu::numerics::Complex z;
        int code = 0;
        CircuitImpedance(&truth, z, code, f);
        const double re = z.Re * (1 + noise * (2 * rng.Next() - 1));
        const double im = z.Im * (1 + noise * (2 * rng.Next() - 1));
        m.Frequencies.push_back(f);
        m.Points.push_back({re, -im, static_cast<int32_t>(m.Points.size()), 0});
    }
    return MakeZFitData(m);
}

} // namespace

// Two blocks holding a Warburg element and an arc of a constant phase element (R1 10 Ohm; R2 100 Ohm, C2
// 1 uF, s2 50; R3 200 Ohm, C3 15 uF, s3 100; Q4 1.57e-4 with a4 0.85, R4 500 Ohm), the blocks R2/(C2+W2) or
// C2/(R2+W2), at 40 points from 10 kHz with 2 % noise: the page's default run (Randomize seeded as given,
// its draws polished, Simplex, one Levenberg-Marquardt iteration for the deviations) ends at scipy's
// deepest (zfit_reference.py, warburg_blocks_draws) or says that it may lie above it, whatever else the
// note names. On 40 points the noise cannot tell an end a fifth above the deepest (ratios 1.0 to 1.2):
// before, draws 31, 47 and 60 ended 23, 2.5 and 17 % above with a note that named only a Warburg
// coefficient below 0 (and the Simplex's limit), and draw 14 ended in an overflow. On draw 38 the polish
// of another start that reaches the deepest end first falls on a steady linear tail half a percent above
// the end it looks from; one left there ends the fit 2.4 % above.
TEST(ZFitStages, RandomizeAndSimplexOnWarburgBlocksEndAtTheDeepestOrSaySo) {
    const char* const arcs = "R1+R2/(C2+W2)+R3/(C3+W3)+Q4/R4";
    const char* const randles = "R1+C2/(R2+W2)+C3/(R3+W3)+Q4/R4";
    const std::vector<double> arcsTruth{10, 100, 1e-6, 50, 200, 1.5e-5, 100, 1.57e-4, 0.85, 500};
    const std::vector<double> randlesTruth{10, 1e-6, 100, 50, 1.5e-5, 200, 100, 1.57e-4, 0.85, 500};
    const struct {
        const char* Circuit;
        uint32_t NoiseSeed, Seed;
        double ScipyDeepest;
        bool Reaches;
    } cases[] = {{arcs, 14, 14001, 0.0044249909376, true},   {arcs, 31, 31002, 0.00464922897947, true},
                 {arcs, 47, 47001, 0.00470342692107, true},  {arcs, 38, 7, 0.00482100548749, true},
                 {arcs, 60, 60005, 0.00484780265109, false}, {randles, 3, 3001, 0.00346620857193, false}};
    const std::vector<std::string> sel(10, "1"), sign(10, "+/-");
    for (const auto& c : cases) {
        const bool isArcs = c.Circuit == arcs;
        const TCircuitModel truth = CircuitWithValues(c.Circuit, isArcs ? arcsTruth : randlesTruth);
        const TZFitData data = RelativeNoiseData(truth, 1e4, 40, 0.02, c.NoiseSeed);
        TCircuitModel model = truth;
        TZFitMinimizer fit(model, data, true);
        TZFitParams p = MakeZFitParams(model, sel, sign);
        const std::string where = std::string(c.Circuit) + " draw " + std::to_string(c.NoiseSeed);
        try {
            ASSERT_NO_FATAL_FAILURE(RandomizeAndSimplexAsThePageDoes(fit, model, p, c.Seed, sel, sign));
        } catch (const std::exception& e) {
            ADD_FAILURE() << where << ": " << e.what();
            continue;
        }
        const double chi = fit.ChiSquare();
        const std::string note = ZFitResultNote(model, p, fit);
        const bool says = note.find("this end may lie above the deepest minimum") != std::string::npos ||
                          note.find("times above what the noise of the data explains") != std::string::npos;
        EXPECT_TRUE(chi <= c.ScipyDeepest * (1 + 1e-6) || says)
            << where << " ends " << 100 * (chi / c.ScipyDeepest - 1) << " % above scipy's deepest: " << note;
        if (c.Reaches) {
            EXPECT_NEAR(chi, c.ScipyDeepest, 1e-6 * c.ScipyDeepest) << where << ": " << note;
        }
    }
}

namespace {

// The Warburg blocks' circuit on a noise draw (40 points from 10 kHz, 2 %) and Levenberg-Marquardt at the
// page's defaults (every value ticked, every sign "+/-", 5000 iterations) from the bench's start of the given
// number (the generator seeded with 2; each value within a factor 10, the exponent within 0.08): its
// chi-square, iterations and note.
struct TBlocksLevMarEnd {
    double Chi = 0;
    int32_t Iterations = 0;
    std::string Note;
};

TBlocksLevMarEnd WarburgBlocksLevMarFromBenchStart(uint32_t noiseSeed, int startNumber) {
    const char* const arcs = "R1+R2/(C2+W2)+R3/(C3+W3)+Q4/R4";
    const std::vector<double> truth{10, 100, 1e-6, 50, 200, 1.5e-5, 100, 1.57e-4, 0.85, 500};
    const TZFitData data = RelativeNoiseData(CircuitWithValues(arcs, truth), 1e4, 40, 0.02, noiseSeed);
    lu::numerics::TRandomGenerator rng(2);
    std::vector<double> start;
    for (int n = 0; n <= startNumber; ++n) {
        start = truth;
        for (size_t k = 0; k < start.size(); ++k) {
            const double u = 2 * rng.Next() - 1;
            start[k] = k == 8 ? start[k] + 0.08 * u : start[k] * std::pow(10.0, u);
        }
    }
    TCircuitModel model = CircuitWithValues(arcs, start);
    TZFitMinimizer fit(model, data, true);
    TZFitParams p =
        MakeZFitParams(model, std::vector<std::string>(10, "1"), std::vector<std::string>(10, "+/-"));
    fit.LevMar(p, 0, 5000, false);
    return {fit.ChiSquare(), fit.Iterations, ZFitResultNote(model, p, fit)};
}

// R1 followed by `arcs` arcs Q/R (the bench's chains: time constants from 10 us to 1 s, 50, 100 and 150 Ohm,
// exponents 0.9, 0.85 and 0.8 in turn) at 91 points from 1 MHz with relative noise (drawn with seed 1), and
// Levenberg-Marquardt at the page's defaults from start `startNumber` of the starts drawn with `startSeed`
// (each value within a factor 10, an exponent within 0.08).
TBlocksLevMarEnd QChainLevMarFromBenchStart(int arcs, double noise, uint32_t startSeed, int startNumber) {
    std::string circuit = "R1";
    std::vector<double> truth{10};
    for (int i = 0; i < arcs; ++i) {
        const std::string number = std::to_string(i + 2);
        circuit += "+Q" + number + "/R" + number;
        const double tau = std::pow(10.0, -5 + 5.0 * i / (arcs - 1)), r = 50.0 * (1 + i % 3),
                     a = 0.9 - 0.05 * (i % 3);
        truth.insert(truth.end(), {std::pow(tau, a) / r, a, r});
    }
    const TZFitData data = RelativeNoiseData(CircuitWithValues(circuit.c_str(), truth), 1e6, 91, noise, 1);
    lu::numerics::TRandomGenerator rng(startSeed);
    std::vector<double> start;
    for (int n = 0; n <= startNumber; ++n) {
        start = truth;
        for (size_t k = 0; k < start.size(); ++k) {
            const double u = 2 * rng.Next() - 1;
            start[k] = k % 3 == 2 ? start[k] + 0.08 * u : start[k] * std::pow(10.0, u);
        }
    }
    TCircuitModel model = CircuitWithValues(circuit.c_str(), start);
    TZFitMinimizer fit(model, data, true);
    const std::vector<std::string> ticked(truth.size(), "1"), signs(truth.size(), "+/-");
    TZFitParams p = MakeZFitParams(model, ticked, signs);
    fit.LevMar(p, 0, 5000, false);
    return {fit.ChiSquare(), fit.Iterations, ZFitResultNote(model, p, fit)};
}

} // namespace

// A block holding a Gerischer element beside an arc of a constant phase element (R1 10 Ohm; C2 10 uF, R2
// 50 Ohm, RG 200 Ohm, tG 10 ms; Q3 1e-4 with a3 0.85, R3 500 Ohm) at 71 points from 100 kHz with 2 % noise
// (draw 8), Levenberg-Marquardt from a start a few times off: the stage ends at a minimum 53 % above the
// deepest, measurably above the noise, and looks from other starts. One of them first settles loosely far
// above that end, then slides down to scipy's deepest minimum (zfit_reference.py, gerischer_draw). Left where
// it settled, as a start from an end within the noise is, the fit went on from another start to a minimum
// 13 % above the deepest, which the noise cannot tell, and the note said nothing.
TEST(ZFitStages, OtherStartsFromAnEndAboveTheNoiseGoOnToTheirMinimum) {
    const char* const circuit = "R1+C2/(R2+G2)+Q3/R3";
    const TCircuitModel truth = CircuitWithValues(circuit, {10, 1e-5, 50, 200, 1e-2, 1e-4, 0.85, 500});
    const TZFitData data = RelativeNoiseData(truth, 1e5, 71, 0.02, 8);
    TCircuitModel model = CircuitWithValues(
        circuit, {9.51436, 1.64855e-06, 338.391, 1130.32, 0.00827001, 2.73193e-05, 0.812894, 94.5078});
    TZFitMinimizer fit(model, data, true);
    const std::vector<std::string> ticked(8, "1"), signs(8, "+/-");
    TZFitParams p = MakeZFitParams(model, ticked, signs);
    fit.LevMar(p, 0, 5000, false);
    EXPECT_NEAR(fit.ChiSquare(), 0.00929977060818, 1e-6 * 0.00929977060818) << ZFitResultNote(model, p, fit);
}

// The same circuit, Levenberg-Marquardt from starts of the bench's (seed 2). On noise draw 1 about half of
// them reach a minimum 21 % above the deepest, where the Gerischer element holds the slower time constant (tG
// 80 ms) and the arc Q3/R3 the faster (13 ms) of the two the deepest holds the other way round (11 ms and 31
// ms). The end lies within the noise of 71 points, so no other start looks from it; the block and the arc
// exchanged (their resistances and time constants) reach the deepest. Unexchanged, each of these ended there
// with an empty note. On noise draw 33 the stage ends far above the noise, an exchange reaches 0.0139 and its
// own exchange a minimum 6 % above the deepest (measurably above it, the note empty); a third exchange
// reaches the deepest. scipy's deepest: zfit_reference.py, gerischer_draw.
TEST(ZFitStages, AGerischerElementAndAnArcExchangeTheirTimeConstants) {
    const char* const circuit = "R1+C2/(R2+G2)+Q3/R3";
    const TCircuitModel truth = CircuitWithValues(circuit, {10, 1e-5, 50, 200, 1e-2, 1e-4, 0.85, 500});
    const struct {
        uint32_t Noise;
        double Deepest;
        std::vector<double> Start;
    } cases[] = {{1,
                  0.0080728328981,
                  {9.08277, 2.9971e-05, 271.72, 430.248, 0.0166832, 3.60735e-05, 0.854299, 604.666}},
                 {1,
                  0.0080728328981,
                  {44.7448, 1.29163e-05, 34.0252, 1206.75, 0.0830749, 4.28922e-05, 0.920382, 480.525}},
                 {1,
                  0.0080728328981,
                  {1.13084, 1.3402e-06, 274.283, 641.622, 0.00673894, 1.39509e-05, 0.776918, 101.283}},
                 {33,
                  0.00937539893305,
                  {4.54175, 7.05687e-05, 22.7922, 935.467, 0.0313289, 6.63834e-05, 0.823238, 1997.54}}};
    for (const auto& c : cases) {
        const TZFitData data = RelativeNoiseData(truth, 1e5, 71, 0.02, c.Noise);
        TCircuitModel model = CircuitWithValues(circuit, c.Start);
        TZFitMinimizer fit(model, data, true);
        const std::vector<std::string> ticked(8, "1"), signs(8, "+/-");
        TZFitParams p = MakeZFitParams(model, ticked, signs);
        fit.LevMar(p, 0, 5000, false);
        EXPECT_NEAR(fit.ChiSquare(), c.Deepest, 1e-6 * c.Deepest)
            << "noise " << c.Noise << ", R1 " << c.Start[0] << ": " << ZFitResultNote(model, p, fit);
    }
}

// The same circuit on the bench's first noise draw, Levenberg-Marquardt from the bench's start 26: the fit in
// the logarithms ends at the deepest end these starts reach with s2 not determined; the fit in the values
// from the start then crawled down a long valley some hundred times above that end, 100 iterations after 100,
// until the page's 5000 were spent. It is left there once it settles loosely above the end it looks from, and
// the fit ends where it was.
TEST(ZFitStages, AFitFromTheStartCrawlingFarAboveTheEndItLooksFromIsLeftThere) {
    const TBlocksLevMarEnd end = WarburgBlocksLevMarFromBenchStart(1, 25);
    EXPECT_NEAR(end.Chi, 0.00515225253423, 1e-9) << end.Note;
    EXPECT_LT(end.Iterations, 1000) << end.Note;
    EXPECT_EQ(end.Note.find("stopped at its limit"), std::string::npos) << end.Note;
}

// The same circuit on noise draw 5, Levenberg-Marquardt from the bench's first start: the fit in the values
// ends deeper than the fit in the logarithms (s2 below 0); its looks from the start with every value kept
// above 0 end higher, and the stage gives back the deeper end with its chi-square. It ended 4.6e-4 above it
// (at the end of the logarithms, said to lie above) when the chi-square of the last look was kept in its
// place. scipy's deepest end of either sign: zfit_reference.py, warburg_blocks_either_sign.
TEST(ZFitStages, AFitInTheValuesThatEndsDeeperIsKeptAfterItsLooksEndHigher) {
    const TBlocksLevMarEnd end = WarburgBlocksLevMarFromBenchStart(5, 0);
    constexpr double kScipyDeepest = 0.00479679504806;
    EXPECT_NEAR(end.Chi, kScipyDeepest, 1e-6 * kScipyDeepest) << end.Note;
}

// R1 and ten arcs Q/R (the bench's q10: time constants from 10 us to 1 s, 50, 100 and 150 Ohm, exponents 0.9,
// 0.85 and 0.8 in turn) at 91 points from 1 MHz with 1 % noise, Levenberg-Marquardt from the bench's first
// start (each value within a factor 10, an exponent within 0.08): it ends within the noise of scipy's
// deepest (zfit_reference.py, q_chain_deepest; the noise allows 20 % with 31 values on 91 points), where it
// ended 87 times above it, at its damping's ceiling, when an exponent at its limit had made the damped
// system singular.
TEST(ZFitStages, LevenbergMarquardtOnTenArcsEndsWithinTheNoiseOfScipysDeepest) {
    const TBlocksLevMarEnd end = QChainLevMarFromBenchStart(10, 0.01, 2, 0);
    constexpr double kScipyDeepest = 0.00235150328119;
    EXPECT_LT(end.Chi, kScipyDeepest * (1 + 31.0 / (2 * 91 - 31)))
        << end.Chi / kScipyDeepest << ": " << end.Note;
    EXPECT_EQ(end.Note.find("times above what the noise of the data explains"), std::string::npos)
        << end.Note;
}

// Polishes from other starts run to their minimum, however steadily their chi-square seems to settle above
// the end they look from: a run that falls by a steady share step after step (a linear tail) can still turn
// down a valley to a deeper end, ten times above it as well as just above it. R1 and three arcs Q/R (the
// bench's q3exact) on exact data, from start 10 of the starts drawn with seed 30: the fit in the logarithms
// ends at 0.648 with a3 at its limit, far above what the data explain, and one of the other starts goes on
// to the exact fit after settling for a while on a steady tail near 0.73; one left there ends the fit at
// 0.648. The Warburg blocks on noise draw 161 from the bench's start 1: a polish settles on a steady tail
// twelve times above the end looked from (s2 below 0) and goes on to scipy's deepest, where every value is
// above 0 (zfit_reference.py, warburg_blocks_draws); one left there ends the fit 1 % above it.
TEST(ZFitStages, PolishesOnASteadyTailAboveTheEndGoOnToTheirMinimum) {
    const TBlocksLevMarEnd exact = QChainLevMarFromBenchStart(3, 0, 30, 10);
    EXPECT_LT(exact.Chi, 1e-20) << exact.Note;
    const TBlocksLevMarEnd blocks = WarburgBlocksLevMarFromBenchStart(161, 1);
    constexpr double kScipyDeepest = 0.00525604811458;
    EXPECT_NEAR(blocks.Chi, kScipyDeepest, 1e-6 * kScipyDeepest) << blocks.Note;
}
