// The CV fit on a simulated voltammogram: the round trip of E0 and k0, the refusal of an empty selection,
// and the chunk rules for the iteration and time limits (clock injected).
#include "simulation/CVFit.h"
#include "simulation/CVSimExamples.h"

#include "analysis/ResultFiles.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/LuFormat.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace lu::simulation;

namespace {

class CVFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        TCVsimParam p;
        ASSERT_TRUE(LoadCVsimExample(TCVExamplesState{}, 0, kCVSimPage, p));
        Truth = p;
        TCVsimDataOut out;
        BuildCVScan(p, Ctx.Grid, Ctx.In);
        SimulateCV(p, Ctx.Grid, {}, out, Ctx.In);
        Ctx.Current = out.Faradaic;
        static_cast<TCVMechanismParam&>(Fit) = p;
        Fit.Steps[0].E0 += 0.02f;
        Fit.Steps[0].k0 *= 3;
        Fit.Selection = {kCVfitE0, kCVfitk0};
        Ctx.Fit = &Fit;
    }
    // A clock that advances `step` ms at every reading.
    TCVfitRunOptions Options(bool fit, int64_t step) {
        TCVfitRunOptions o;
        o.Fit = fit;
        o.ClockMs = [this, step] { return Now += step; };
        o.AfterChunk = [this](const TCVfitProgress& p) {
            Chunks.push_back(p);
            return true;
        };
        return o;
    }
    TCVsimParam Truth;
    TCVfitParam Fit;
    TCVfitContext Ctx;
    int64_t Now = 0;
    std::vector<TCVfitProgress> Chunks;
};

TEST_F(CVFitTest, FitBringsBackStandardPotentialAndRateConstant) {
    TCVfitProgress result;
    ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
    EXPECT_NEAR(Fit.Steps[0].E0, Truth.Steps[0].E0, 0.0005);
    EXPECT_NEAR(Fit.Steps[0].k0, Truth.Steps[0].k0, Truth.Steps[0].k0 * 0.01);
    EXPECT_LT(result.Objective, 1e-8);
    EXPECT_LE(result.Iterations, Fit.MaxIT + 3);
    EXPECT_EQ(result.EndFault, "") << "CV Sim simulates the fitted values";
}

// A voltammogram whose E0 lies where CV Sim refuses the scan (a reduction from Ei 0.5 V needs Ei > E0 +
// 0.299 V): the fit ends there and says so, with CV Sim's own words.
TEST_F(CVFitTest, AFitEndingWhereCvSimRefusesTheScanSaysSo) {
    TCVsimParam refused = Truth;
    refused.Steps[0].E0 = 0.25f;
    TCVsimDataOut out;
    TCVsimDataIn in = Ctx.In;
    SimulateCV(refused, Ctx.Grid, {}, out, in);
    Ctx.Current = out.Faradaic;
    Fit.Steps[0].E0 = 0.23f;
    TCVfitProgress result;
    ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
    ASSERT_NEAR(Fit.Steps[0].E0, 0.25, 0.0005);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Ei must be superior to %.3f V !", Fit.Steps[0].E0 + 0.299);
    EXPECT_EQ(result.EndFault, expected);
    // A calculation (no fit) is no end point.
    TCVfitProgress calculated;
    ASSERT_TRUE(CalculateCVfit(Ctx, Options(false, 10), calculated));
    EXPECT_EQ(calculated.EndFault, "");
}

// Data the fitted values cannot follow (E0 held 100 mV high, k0 alone fitted; and a smooth offset the
// mechanism has no value for): every start ends far above the noise, and the note says so.
TEST_F(CVFitTest, AnEndFarAboveTheNoiseSaysSoAfterItsRetries) {
    TCVsimDataOut out;
    TCVsimDataIn in = Ctx.In;
    TCVnoise noise;
    noise.Add = true;
    noise.Current = 1e-4f;
    noise.Seed = 7;
    SimulateCV(Truth, Ctx.Grid, noise, out, in);
    Ctx.Current = out.Faradaic;
    const std::vector<double> noisy = Ctx.Current;
    struct TCase {
        const char* Name;
        float E0Offset;
        std::vector<uint8_t> Selection;
        double Offset; // mA, added to the measured current
        int Starts;    // the start and the retries: k0 100 times up and down, E0 at the data's middle too
    };
    for (const TCase& c :
         {TCase{"E0 held", 0.1f, {kCVfitk0}, 0, 3}, TCase{"offset", 0.02f, {kCVfitE0, kCVfitk0}, 0.002, 4}}) {
        SCOPED_TRACE(c.Name);
        Ctx.Current = noisy;
        for (double& i : Ctx.Current)
            i += c.Offset;
        Ctx.Simplex = {};
        Now = 0;
        static_cast<TCVMechanismParam&>(Fit) = Truth;
        Fit.Steps[0].E0 += c.E0Offset;
        Fit.Selection = c.Selection;
        TCVfitProgress result;
        ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
        EXPECT_EQ(result.Starts, c.Starts);
        EXPECT_EQ(result.Note.rfind("the residual lies ", 0), 0u) << result.Note;
        EXPECT_NE(result.Note.find(" times above the noise of the data (the deepest end of " +
                                   std::to_string(c.Starts) +
                                   " starts): the mechanism or the start values may not fit these data"),
                  std::string::npos)
            << result.Note;
        EXPECT_NEAR(
            result.Objective,
            [&] {
                TCVfitContext again = Ctx;
                TCVfitParam kept = Fit;
                again.Fit = &kept;
                return CVfitObjective(CVfitParamsToVector(kept), again);
            }(),
            1e-12)
            << "the record holds the deepest end";
    }
}

// From k0 ten times too high or too low and E0 20 mV off, the fit converges to the truth and ends there,
// well before its iteration limit (an exact fit leaves the simplex nothing to do: the fit ends then too).
TEST_F(CVFitTest, StartsWithinAFactorTenConvergeAndEnd) {
    for (const auto& [k0Factor, e0Offset] : {std::pair{10.0f, 0.02f}, std::pair{0.1f, -0.02f}}) {
        Chunks.clear();
        Now = 0;
        Ctx.Simplex = {};
        Fit.Steps[0].k0 = Truth.Steps[0].k0 * k0Factor;
        Fit.Steps[0].E0 = Truth.Steps[0].E0 + e0Offset;
        TCVfitProgress result;
        ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
        EXPECT_NEAR(Fit.Steps[0].k0, Truth.Steps[0].k0, Truth.Steps[0].k0 * 0.01) << k0Factor;
        EXPECT_NEAR(Fit.Steps[0].E0, Truth.Steps[0].E0, 0.0005) << k0Factor;
        EXPECT_LT(result.Iterations, Fit.MaxIT) << k0Factor;
        EXPECT_LT(Now, 1000 * Fit.MaxSeconds) << k0Factor;
    }
}

// On a voltammogram with 1 % noise (uniform, of the peak current), fits from k0 ten times too high or too low
// and E0 20 mV off keep k0 above 0, converge and say so; one that runs out of iterations says it did not.
TEST_F(CVFitTest, NoisyStartsTenTimesOffConvergeAndSayWhenNot) {
    TCVsimDataOut out;
    TCVsimDataIn in = Ctx.In;
    SimulateCV(Truth, Ctx.Grid, {}, out, in);
    double peak = 0;
    for (const double i : out.Faradaic)
        peak = std::max(peak, std::fabs(i));
    for (const uint32_t seed : {1u, 2u}) {
        TCVnoise noise;
        noise.Add = true;
        noise.Current = static_cast<float>(0.01 * peak);
        noise.Seed = seed;
        in = Ctx.In;
        SimulateCV(Truth, Ctx.Grid, noise, out, in);
        Ctx.Current = out.Faradaic;
        for (const auto& [k0Factor, e0Offset] : {std::pair{10.0f, 0.02f}, std::pair{10.0f, -0.02f},
                                                 std::pair{0.1f, 0.02f}, std::pair{0.1f, -0.02f}}) {
            SCOPED_TRACE(testing::Message() << seed << " " << k0Factor << " " << e0Offset);
            Ctx.Simplex = {};
            Now = 0;
            Fit.MaxIT = 1000;
            Fit.Steps[0].k0 = Truth.Steps[0].k0 * k0Factor;
            Fit.Steps[0].E0 = Truth.Steps[0].E0 + e0Offset;
            TCVfitProgress result;
            ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
            EXPECT_TRUE(result.Converged);
            EXPECT_LT(result.RelativeError, Fit.ftol);
            EXPECT_LT(result.Iterations, Fit.MaxIT);
            EXPECT_NEAR(Fit.Steps[0].k0 / Truth.Steps[0].k0, 1, 0.05);
            EXPECT_NEAR(Fit.Steps[0].E0, Truth.Steps[0].E0, 0.0005);
        }
    }
    Ctx.Simplex = {};
    Fit.MaxIT = 5;
    Fit.Steps[0].k0 = Truth.Steps[0].k0 * 10;
    TCVfitProgress result;
    ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
    EXPECT_FALSE(result.Converged);
    EXPECT_GT(result.RelativeError, Fit.ftol);
}

// From E0 100 mV high and k0 10^4 times too low on wider scans (Ei 0.8 and 1 V, 100 points a sweep, 1 %
// noise), a first end far above the noise sends the fit to its retry starts: every fit ends at the deepest
// minimum (the one reached from the truth), with an empty note and its noise near the one added.
TEST_F(CVFitTest, FarStartsOnWideScansEndAtTheDeepestMinimum) {
    int retried = 0;
    for (const float ei : {0.8f, 1.0f})
        for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            SCOPED_TRACE(testing::Message() << "Ei " << ei << " seed " << seed);
            TCVsimParam scan = Truth;
            scan.Ei = scan.E1 = ei;
            scan.PointsPerScan = 100;
            TCVsimDataOut out;
            BuildCVScan(scan, Ctx.Grid, Ctx.In);
            SimulateCV(scan, Ctx.Grid, {}, out, Ctx.In);
            double peak = 0;
            for (const double i : out.Faradaic)
                peak = std::max(peak, std::fabs(i));
            TCVnoise noise;
            noise.Add = true;
            noise.Current = static_cast<float>(0.01 * peak);
            noise.Seed = seed;
            TCVsimDataIn in = Ctx.In;
            SimulateCV(scan, Ctx.Grid, noise, out, in);
            Ctx.Current = out.Faradaic;
            // The deepest minimum: the fit from the truth.
            Ctx.Simplex = {};
            static_cast<TCVMechanismParam&>(Fit) = scan;
            TCVfitProgress deepest;
            ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), deepest));
            EXPECT_EQ(deepest.Starts, 1);
            EXPECT_EQ(deepest.Note, "");
            Ctx.Simplex = {};
            Now = 0;
            Fit.Steps[0].E0 = Truth.Steps[0].E0 + 0.1f;
            Fit.Steps[0].k0 = Truth.Steps[0].k0 * 1e-4f;
            TCVfitProgress result;
            ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
            retried += result.Starts > 1 ? 1 : 0;
            EXPECT_LE(result.Objective, deepest.Objective * (1 + 1e-3));
            EXPECT_EQ(result.Note, "");
            EXPECT_NEAR(Fit.Steps[0].E0, Truth.Steps[0].E0, 0.002);
            // Uniform noise of width w has the deviation w / sqrt(12).
            EXPECT_NEAR(result.Noise / (noise.Current / std::sqrt(12.0)), 1, 0.15);
        }
    EXPECT_GT(retried, 0) << "some first ends lie far above the noise";
}

// The standard error of a value the current follows linearly (Cdl without ohmic drop: I = Cdl dE/dt + If)
// has the closed form sqrt(S / (N - 1) / sum (dI/dCdl)^2), dI/dCdl = 1000 dE/dt mA/F from the second
// point on (the first has no charging current).
TEST_F(CVFitTest, DeviationOfALinearValueIsTheClosedForm) {
    TCVsimParam charged = Truth;
    charged.Cdl = 1e-5f;
    TCVsimDataOut out;
    BuildCVScan(charged, Ctx.Grid, Ctx.In);
    TCVnoise noise;
    noise.Add = true;
    noise.Current = 2e-4f;
    noise.Seed = 3;
    TCVsimDataIn in = Ctx.In;
    SimulateCV(charged, Ctx.Grid, noise, out, in);
    ASSERT_FALSE(out.Total.empty());
    Ctx.Current = out.Total;
    static_cast<TCVMechanismParam&>(Fit) = charged;
    Fit.Cdl = 1.2e-5f;
    Fit.Selection = {kCVfitCdl};
    TCVfitProgress result;
    ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
    ASSERT_EQ(result.Deviations.size(), 1u);
    double slopes = 0;
    for (size_t i = 1; i < Ctx.In.dEdt.size(); ++i)
        slopes += 1e6 * Ctx.In.dEdt[i] * Ctx.In.dEdt[i];
    const double n = static_cast<double>(Ctx.Current.size());
    const double expected = std::sqrt(result.Objective / (n - 1) / slopes);
    EXPECT_NEAR(result.Deviations[0] / expected, 1, 1e-3) << expected;
    EXPECT_EQ(CVfitDeviationLines(Fit, result.Deviations),
              std::vector<std::string>{
                  "Double layer capacity (\xB5"
                  "F) = " +
                  lu::foundation::FormatSignificant(Fit.Cdl * 1e6, 4, false) + " (dev. = " +
                  lu::foundation::FormatSignificant(result.Deviations[0] * 1e6, 4, false) + ")"});
}

// At 5 % noise the standard errors of E0 and k0 match the spread of the fitted values over 20 noise draws:
// the ratio lies in the band that holds 99 % of the spread of 20 draws (cvfit_reference.py; these draws
// give 0.96 and 1.18).
TEST_F(CVFitTest, DeviationsMatchTheSpreadOverNoiseDraws) {
    TCVsimDataOut out;
    TCVsimDataIn in = Ctx.In;
    SimulateCV(Truth, Ctx.Grid, {}, out, in);
    double peak = 0;
    for (const double i : out.Faradaic)
        peak = std::max(peak, std::fabs(i));
    constexpr int kDraws = 20;
    std::vector<double> e0, k0;
    double e0Dev = 0, k0Dev = 0;
    for (uint32_t draw = 1; draw <= kDraws; ++draw) {
        // Seeds far apart: the generator's streams from neighbouring seeds differ by a fixed pattern.
        const uint32_t seed = draw * 2654435761u;
        TCVnoise noise;
        noise.Add = true;
        noise.Current = static_cast<float>(0.05 * peak);
        noise.Seed = seed;
        in = Ctx.In;
        SimulateCV(Truth, Ctx.Grid, noise, out, in);
        Ctx.Current = out.Faradaic;
        Ctx.Simplex = {};
        static_cast<TCVMechanismParam&>(Fit) = Truth;
        TCVfitProgress result;
        ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
        ASSERT_EQ(result.Deviations.size(), 2u);
        EXPECT_EQ(result.Note, "") << seed;
        e0.push_back(Fit.Steps[0].E0);
        k0.push_back(std::log(Fit.Steps[0].k0));
        e0Dev += result.Deviations[0] * result.Deviations[0] / kDraws;
        k0Dev += std::pow(result.Deviations[1] / Fit.Steps[0].k0, 2) / kDraws;
    }
    auto spread = [](const std::vector<double>& v) {
        double mean = 0, sum = 0;
        for (const double x : v)
            mean += x / static_cast<double>(v.size());
        for (const double x : v)
            sum += (x - mean) * (x - mean);
        return std::sqrt(sum / static_cast<double>(v.size() - 1));
    };
    constexpr double kSpreadLow = 0.6002, kSpreadHigh = 1.4250;
    for (const auto& [name, ratio] : {std::pair{"E0", spread(e0) / std::sqrt(e0Dev)},
                                      std::pair{"ln k0", spread(k0) / std::sqrt(k0Dev)}}) {
        EXPECT_GT(ratio, kSpreadLow) << name;
        EXPECT_LT(ratio, kSpreadHigh) << name;
    }
}

TEST_F(CVFitTest, EmptySelectionRefusesTheFitButCalculates) {
    Fit.Selection.clear();
    lu::test::TScriptedMessageBoxes boxes;
    TCVfitProgress result;
    EXPECT_FALSE(CalculateCVfit(Ctx, Options(true, 10), result));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{" CV Fit error : no variable to fit !"});
    EXPECT_TRUE(CalculateCVfit(Ctx, Options(false, 10), result));
    EXPECT_EQ(Chunks.size(), 1u);
    EXPECT_GT(result.Objective, 0);
    EXPECT_EQ(Fit.Steps[0].E0, Truth.Steps[0].E0 + 0.02f) << "a calculation changes nothing";
}

TEST_F(CVFitTest, IterationAndTimeLimitsEndTheChunks) {
    // A fast clock makes the second chunk as long as the iterations left: it takes exactly what remains.
    Fit.MaxIT = 6;
    TCVfitProgress result;
    ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 1), result));
    ASSERT_EQ(Chunks.size(), 2u);
    EXPECT_EQ(Chunks[0].LastChunkLength, 1);
    EXPECT_EQ(Chunks[1].LastChunkLength, 6 - Chunks[0].Iterations);
    EXPECT_GE(result.Iterations, 6);
    EXPECT_LE(result.Iterations, 6 + 3);

    // MaxSeconds 0: the first chunk that ends a second or more after the start is the last.
    Chunks.clear();
    Now = 0;
    Fit.MaxIT = 1000;
    Fit.MaxSeconds = 0;
    Fit.Steps[0].E0 = Truth.Steps[0].E0 + 0.02f;
    ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 300), result));
    EXPECT_EQ(Chunks.size(), 2u);
    EXPECT_GE(Now, 1000);
}

TEST_F(CVFitTest, MeasuredDataNeedTimePotentialCurrentAndCycle) {
    lu::test::TTempProgramFolder tmp;
    const std::string withCycle = tmp.Root() + "cv.kxr", without = tmp.Root() + "nocycle.kxr";
    ASSERT_TRUE(lu::analysis::WriteResultFile(withCycle, {4, 6, 8, 24},
                                              {Ctx.In.Time, Ctx.In.Ewe, Ctx.Current, Ctx.In.Cycle}, false));
    ASSERT_TRUE(
        lu::analysis::WriteResultFile(without, {4, 6, 8}, {Ctx.In.Time, Ctx.In.Ewe, Ctx.Current}, false));
    TCVfitContext measured;
    measured.Fit = &Fit;
    try {
        LoadCVfitMeasured(without, 0, 10, measured);
        ADD_FAILURE() << "a file without cycle numbers is refused";
    } catch (const TCVsimError& e) {
        EXPECT_EQ(std::string(e.what()), "Do not find Ewe, I, time and cycle variables into " + without);
    }
    EXPECT_THROW(LoadCVfitMeasured(withCycle, 0, 5000, measured), TCVsimError);
    EXPECT_EQ(LoadCVfitMeasured(withCycle, 100, 1599, measured), 8);
    EXPECT_EQ(measured.Grid.n, 1500);
    EXPECT_NEAR(measured.Grid.dt, 0.01, 1e-6);
    EXPECT_NEAR(measured.In.dEdt[10], -0.1, 1e-3);
    // The measured times start at 1 s: the simulation still starts from rest at the first point.
    static_cast<TCVMechanismParam&>(Fit) = Truth;
    TCVfitProgress result;
    ASSERT_TRUE(CalculateCVfit(measured, Options(false, 1), result));
    EXPECT_GT(result.Objective, 0);
}

} // namespace
