// The CV fit on a simulated voltammogram: the round trip of E0 and k0, the refusal of an empty selection,
// and the chunk rules for the iteration and time limits (clock injected).
#include "simulation/CVFit.h"
#include "simulation/CVSimExamples.h"

#include "analysis/ResultFiles.h"
#include "datafiles/VarCatalogue.h"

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

// From E0 100 mV high and k0 10^4 times too low the fit ends in a local minimum above the true E0, where CV
// Sim refuses the scan (a reduction from Ei 0.5 V needs Ei > E0 + 0.299 V): the result says so, with CV
// Sim's own words.
TEST_F(CVFitTest, AFitEndingWhereCvSimRefusesTheScanSaysSo) {
    Fit.Steps[0].E0 = Truth.Steps[0].E0 + 0.1f;
    Fit.Steps[0].k0 = Truth.Steps[0].k0 * 1e-4f;
    TCVfitProgress result;
    ASSERT_TRUE(CalculateCVfit(Ctx, Options(true, 10), result));
    ASSERT_GT(Fit.Steps[0].E0, 0.5 - 0.299);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Ei must be superior to %.3f V !", Fit.Steps[0].E0 + 0.299);
    EXPECT_EQ(result.EndFault, expected);
    // A calculation (no fit) is no end point.
    TCVfitProgress calculated;
    ASSERT_TRUE(CalculateCVfit(Ctx, Options(false, 10), calculated));
    EXPECT_EQ(calculated.EndFault, "");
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
