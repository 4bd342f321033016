#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "analysis/CorrosionSim.h"
#include "analysis/MultiExp.h"
#include "analysis/VaspFit.h"

using namespace lu::analysis;
using lu::analysis::TRpSinAmplSettings;

namespace {

// The Corr. Sim "VASP" output with the defaults and no noise as measured points.
TModelFitPoints VaspMeasured() {
    TCorrSimSettings sim;
    sim.Output = kCorrOutputVASP;
    sim.AddNoise = false;
    TModelFitPoints points;
    MakeVaGrid(sim, points.Measured);
    SimulateRpVsVa(RpVaModelOf(sim), nullptr, points.Measured, 0);
    points.CopyPointsX();
    return points;
}

int32_t RunVaspFit(TRpSinAmplSettings& s, TModelFitPoints& points, int& steps) {
    TModelSimplexRun run;
    TModelFitLoop loop;
    loop.Minimize = true;
    loop.Passes = 2;
    loop.Step = [&](bool init, int32_t budget, double& chi, double& spread, int32_t& evaluations) {
        ++steps;
        RunVaspSimplex(s, points, run, budget, loop.Ftol, init, chi, spread, evaluations);
    };
    return loop.Run();
}

} // namespace

TEST(VaspFit, MinimizeFindsTheSimulatedCorrosionBack) {
    TModelFitPoints points = VaspMeasured();
    TRpSinAmplSettings s;
    s.Icorr = 20;
    s.sel_Ba = s.sel_Bc = false;
    int steps = 0;
    RunVaspFit(s, points, steps);
    EXPECT_NEAR(s.Icorr, 34, 34e-5);
    EXPECT_EQ(s.Ba, 80) << "not ticked";

    s = TRpSinAmplSettings{};
    s.Icorr = 25;
    s.Ba = 100;
    s.Bc = 150;
    steps = 0;
    RunVaspFit(s, points, steps);
    EXPECT_NEAR(s.Icorr, 34, 34 * 0.005);
    EXPECT_NEAR(s.Ba, 80, 80 * 0.005);
    EXPECT_NEAR(s.Bc, 190, 190 * 0.005);
}

TEST(VaspFit, ExactStartStopsAtOnceAndNoTickIsRefused) {
    TModelFitPoints points = VaspMeasured();
    TRpSinAmplSettings s; // the simulated values themselves
    s.sel_Ba = s.sel_Bc = false;
    int steps = 0;
    RunVaspFit(s, points, steps);
    EXPECT_EQ(steps, 2) << "a chi-square of 0 ends each pass after its first run";
    EXPECT_EQ(s.Icorr, 34);

    s.sel_Icorr = false;
    try {
        RunVaspFit(s, points, steps);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no variable selected");
    }
    std::vector<uint8_t> codes;
    for (int i = 0; i < 20; ++i)
        AppendParamCode(codes, static_cast<uint8_t>(i));
    EXPECT_EQ(codes.size(), kMaxParamCodes);
}

// Stop ends the loop's passes. A simplex that gives up early (at a vertex it cannot evaluate) reports few
// evaluations at every budget: its pass still ends once the budget has reached the limit of evaluations, as
// one that uses its budgets does. Calculate runs the model once.
TEST(VaspFit, TheLoopStopsOnRequestOrAtItsLimitAndCalculateRunsOnce) {
    int steps = 0, shows = 0, models = 0;
    // Two passes of a simplex whose evaluations after a step are `made` of those before it; stopped at the
    // step stopAt.
    const auto passes = [&](int32_t (*made)(int32_t), int stopAt) {
        steps = 0;
        TModelFitLoop loop;
        loop.Minimize = true;
        loop.Passes = 2;
        loop.Step = [&](bool, int32_t, double& chi, double& spread, int32_t& evaluations) {
            ++steps;
            chi = 1;
            spread = 1;
            evaluations = made(evaluations);
        };
        loop.Show = [&](bool, int32_t) { ++shows; };
        loop.Stop = [&steps, stopAt] { return steps >= stopAt; };
        loop.Run();
        return loop.EvaluationLimit / loop.BudgetStep;
    };
    passes([](int32_t evaluations) { return evaluations + 10; }, 3);
    EXPECT_EQ(steps, 3);
    EXPECT_GE(shows, 1);
    // Only a pass that would not end by itself meets this stop.
    const int32_t budgets = passes([](int32_t) { return 1; }, 1000);
    EXPECT_EQ(steps, 2 * budgets);

    TModelFitLoop calc;
    calc.Model = [&](double& chi) {
        ++models;
        chi = 2;
    };
    calc.Show = [&](bool minimize, int32_t) { EXPECT_FALSE(minimize); };
    calc.Run();
    EXPECT_EQ(models, 1);
}

TEST(MultiExp, DefaultsLineAndRefusals) {
    TMultiExpSimSettings s;
    s.AddNoise = false;
    lu::graphs::TTraceValueDynArray points;
    MakeMesGrid(s, points);
    MultiExpModel(MultiExpModelOf(s), nullptr, points, 0);
    ASSERT_EQ(points.size(), 500u);
    EXPECT_NEAR(points.front().Y, 3, 1e-12);
    EXPECT_NEAR(points.back().X, 10, 1e-5);
    EXPECT_NEAR(points.back().Y, 2.2000454, 1e-6);
    TMultiExpModel line = MultiExpModelOf(s);
    line.N = 0;
    MultiExpModel(line, nullptr, points, 0);
    EXPECT_NEAR(points.front().Y, 2, 1e-12);
    EXPECT_NEAR(points[250].Y, 2 + 0.02 * points[250].X, 1e-6);

    EXPECT_EQ(CheckMultiExpSim(s), "");
    s.N = 7;
    EXPECT_EQ(CheckMultiExpSim(s), "N must be less than 7");
    s.N = -1;
    EXPECT_EQ(CheckMultiExpSim(s), "N must be positive");
    s.N = 1;
    s.Xmax = s.Xmin;
    EXPECT_EQ(CheckMultiExpSim(s), "X min must be superior to X max");
    s.NbPts = 9;
    EXPECT_EQ(CheckMultiExpSim(s), "The number of points must be greater than 10");
    s.XUnit = 500;
    s.YUnit = 441;
    ClampMultiExpUnits(s);
    EXPECT_EQ(s.XUnit, 440);
    EXPECT_EQ(s.YUnit, 440);
    s.XUnit = std::numeric_limits<int32_t>::min();
    s.YUnit = -1;
    ClampMultiExpUnits(s);
    EXPECT_EQ(s.XUnit, 0);
    EXPECT_EQ(s.YUnit, 0);
}

TEST(MultiExp, AutoEstimateTakesTheLastThirdAndNeedsTenPoints) {
    TMultiExpFitSettings s;
    auto points = [](int count, int lineFrom) {
        lu::graphs::TTraceValueDynArray p;
        for (int i = 0; i < count; ++i)
            p.push_back({static_cast<double>(i), i >= lineFrom ? 1.0 + 0.5 * i : 100.0, i, i});
        return p;
    };
    const TMultiExpFitSettings before = s;
    EXPECT_FALSE(AutoEstimateMultiExp(points(9, 0), s));
    EXPECT_EQ(s.a, before.a);
    for (auto [count, m] : {std::pair{30, 10}, std::pair{60, 20}}) {
        s = before;
        ASSERT_TRUE(AutoEstimateMultiExp(points(count, count - m), s)) << count;
        EXPECT_NEAR(s.a, 0.5, 1e-5) << count;
        EXPECT_NEAR(s.b, 1.0, 1e-4) << count;
        EXPECT_NEAR(s.c[0], 100.0 - 1.0, 1e-4) << "the largest residual, at the first point";
        EXPECT_NEAR(s.k[0], 3.01 / std::lround(count / 4.0), 1e-6);
    }
}

// A term held where it is no exponential (its c or its k at 0, not ticked) is named with the number of
// exponentials the fit then has; a term fitted, or held at other values, is not.
TEST(MultiExp, TermsHeldWhereTheyAreNoExponentialAreNamed) {
    struct TCase {
        int N;
        std::array<bool, 3> SelC, SelK;
        std::array<float, 3> C, K;
        const char* Note;
    };
    const char* c2Held = "c2 = 0 is held (not ticked): term 2 adds nothing.\r\n"
                         "The fit has 1 exponential where N = 2.";
    const char* k1k3Held = "k1 = 0 is held (not ticked): term 1 is a constant beside b.\r\n"
                           "k3 = 0 is held (not ticked): term 3 is a constant beside b.\r\n"
                           "The fit has 1 exponential where N = 3.";
    const char* c1Held = "c1 = 0 is held (not ticked): term 1 adds nothing.\r\n"
                         "The fit has 0 exponentials where N = 1.";
    const TCase cases[] = {
        {2, {true, true}, {true, true}, {1, 0}, {1, 0}, ""},
        {2, {true, false}, {true, false}, {1, 0.5f}, {1, 2}, ""},
        {2, {true, false}, {true, false}, {1, 0}, {1, 0}, c2Held},
        {3, {true, true, true}, {false, true, false}, {1, 1, 1}, {0, 1, 0}, k1k3Held},
        {1, {false}, {true}, {0}, {1}, c1Held},
        {1, {true, false}, {true}, {1, 0}, {1}, ""}, // a term beyond N counts for nothing
    };
    for (const TCase& c : cases) {
        TMultiExpFitSettings s;
        s.N = c.N;
        for (size_t i = 0; i < 3; ++i) {
            s.sel_c[i] = c.SelC[i];
            s.sel_k[i] = c.SelK[i];
            s.c[i] = c.C[i];
            s.k[i] = c.K[i];
        }
        EXPECT_EQ(MultiExpHeldTermsNote(s), c.Note) << c.Note;
    }
}

TEST(MultiExp, MinimizeFindsTheDefaultSimulationBack) {
    TMultiExpSimSettings sim;
    TModelFitPoints points;
    MakeMesGrid(sim, points.Measured);
    MultiExpModel(MultiExpModelOf(sim), nullptr, points.Measured, 0);
    points.CopyPointsX();
    TMultiExpFitSettings s;
    s.a = 0.03f;
    s.b = 1.5f;
    s.c[0] = 0.5f;
    s.k[0] = 2;
    TModelSimplexRun run;
    TModelFitLoop loop;
    loop.Minimize = true;
    loop.Passes = 2;
    loop.Step = [&](bool init, int32_t budget, double& chi, double& spread, int32_t& evaluations) {
        RunMefSimplex(s, points, run, budget, loop.Ftol, init, chi, spread, evaluations);
    };
    loop.Run();
    EXPECT_NEAR(s.a, 0.02, 1e-4);
    EXPECT_NEAR(s.b, 2, 1e-4);
    EXPECT_NEAR(s.c[0], 1, 1e-4);
    EXPECT_NEAR(s.k[0], 1, 1e-4);
}

namespace {

// Two exponentials c1 exp(-k1 t) + c2 exp(-k2 t) at `count` points from 0 to xMax s with the noise
// level (u - 0.5), u from the generator seeded with `seed`: the measured points of a fit.
TModelFitPoints MefDecay(std::array<float, 2> c, std::array<float, 2> k, float xMax, uint32_t seed,
                         int32_t count = 200, float level = 0.013f) {
    TMultiExpSimSettings sim;
    sim.NbPts = count;
    sim.Xmin = 0;
    sim.Xmax = xMax;
    TMultiExpModel truth;
    truth.N = 2;
    truth.a = 0;
    truth.b = 0;
    truth.c = {c[0], c[1], 0, 0, 0, 0};
    truth.k = {k[0], k[1], 1, 1, 1, 1};
    TModelFitPoints points;
    MakeMesGrid(sim, points.Measured);
    lu::numerics::TRandomGenerator noise(seed);
    MultiExpModel(truth, &noise, points.Measured, level);
    points.CopyPointsX();
    return points;
}

// The fit's passes from `from`, left there; its chi-square.
double MefPasses(TMultiExpFitSettings& from, TModelFitPoints& points, int passes) {
    TModelSimplexRun run;
    TModelFitLoop loop;
    loop.Minimize = true;
    loop.Passes = passes;
    loop.Step = [&](bool init, int32_t budget, double& chi, double& spread, int32_t& evaluations) {
        RunMefSimplex(from, points, run, budget, loop.Ftol, init, chi, spread, evaluations);
    };
    loop.Run();
    return MefChiSquare(from, points);
}

} // namespace

// Twenty draws of 1 exp(-2 t) + 0.3 exp(-0.2 t) (200 points over 25 s, noise of 1 % of the decay's
// start), fitted with N = 2 from the page's default start (every c and k 1): the simplex may end where
// both rates are one, far above the minimum. The fit then tries again from the automatic estimate; every
// end kept is within 1 % of the chi-square of a fit from the estimate alone, and an end left with two
// equal rates says so.
TEST(MultiExp, AnEndWithTwoEqualRatesIsTriedAgainFromTheEstimateOrSaysSo) {
    int retried = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        TModelFitPoints points = MefDecay({1.0f, 0.3f}, {2.0f, 0.2f}, 25, seed);
        bool equalEnd = false;
        auto minimize = [&](TMultiExpFitSettings& from) {
            const double chi = MefPasses(from, points, 2);
            if (!MultiExpEqualRatesNote(from).empty()) equalEnd = true;
            return chi;
        };
        TMultiExpFitSettings s;
        s.N = 2;
        const std::string note = MinimizeMultiExp(points.Measured, s, minimize);
        retried += equalEnd ? 1 : 0;
        TMultiExpFitSettings estimated;
        estimated.N = 2;
        ASSERT_TRUE(AutoEstimateMultiExp(points.Measured, estimated));
        const double deepest = minimize(estimated);
        const double kept = MefChiSquare(s, points);
        EXPECT_LE(kept, 1.01 * deepest) << s.k[0] << " " << s.k[1];
        EXPECT_EQ(note.empty(), MultiExpEqualRatesNote(s).empty()) << note;
        if (!note.empty()) {
            EXPECT_EQ(note.rfind("k1 = k2 = ", 0), 0u) << note;
        }
    }
    EXPECT_GT(retried, 0) << "some default starts end with two equal rates";
}

// Draws of 0.8 exp(-t / 0.3 s) + 0.5 exp(-t / 4 s) with noise (200 points over 20 s), fitted with N = 2
// from the page's default start (a 0.02, b 2, every c and k 1): in some draws the simplex ends far above the
// minimum where a slow rate is traded against a straight line the data do not hold (no two rates equal).
// Every end is tried again from the automatic estimate and the deeper kept: each draw ends at scipy's
// minimum (multiexp_reference.py), with no note.
TEST(MultiExp, EveryEndIsTriedAgainFromTheEstimateAndTheDeeperKept) {
    struct TDraw {
        uint32_t Draw;
        double Chi2; // scipy's minimum
    };
    // Draws 16, 41, 50, 60 and 96 end 1.6 to 14 times above it from the default start alone.
    const TDraw draws[] = {{1, 0.002739005294},  {2, 0.002537284453},  {3, 0.002509437482},
                           {16, 0.002723867319}, {41, 0.002892904497}, {50, 0.002769835279},
                           {60, 0.002846072104}, {96, 0.002686191199}};
    for (const TDraw& d : draws) {
        SCOPED_TRACE(d.Draw);
        TModelFitPoints points = MefDecay({0.8f, 0.5f}, {1 / 0.3f, 0.25f}, 20, d.Draw * 2654435761u);
        int runs = 0;
        // As the page runs them: two passes from the start, three from the estimate.
        auto minimize = [&](TMultiExpFitSettings& from) {
            return MefPasses(from, points, ++runs == 1 ? 2 : 3);
        };
        TMultiExpFitSettings s;
        s.N = 2;
        const std::string note = MinimizeMultiExp(points.Measured, s, minimize);
        EXPECT_EQ(runs, 2);
        const double chi = MefChiSquare(s, points);
        EXPECT_LE(chi, d.Chi2 * (1 + 1e-4))
            << "a " << s.a << ", b " << s.b << ", k " << s.k[0] << " " << s.k[1];
        EXPECT_GE(chi, d.Chi2 * (1 - 1e-6));
        EXPECT_EQ(note, "");

        // From the estimate itself, one fit.
        runs = 1;
        TMultiExpFitSettings estimated;
        estimated.N = 2;
        ASSERT_TRUE(AutoEstimateMultiExp(points.Measured, estimated));
        MinimizeMultiExp(points.Measured, estimated, minimize);
        EXPECT_EQ(runs, 2);
    }
}

// A decay recorded in uA, 800 exp(-t / 0.3 s) + 500 exp(-t / 4 s) with the noise 13 (u - 0.5) at 500 points
// over 10 s, fitted with N = 2 as the page runs it (two passes from its default start, three from the
// automatic estimate). From the estimate the simplex reaches a vertex where an exponential overflows (a rate
// far below 0) and gives up there at every budget: the pass ends at the limit of evaluations (before, it
// never ended), the next starts afresh from the best vertex, and the fit ends at scipy's minimum
// (multiexp_reference.py).
TEST(MultiExp, AFitWhoseSimplexGivesUpEndsItsPassesAndReachesTheMinimum) {
    struct TDraw {
        uint32_t Draw;
        double Chi2; // scipy's minimum
    };
    const TDraw draws[] = {{15, 6686.419041}, {30, 6590.252159}, {35, 7013.060435}};
    for (const TDraw& d : draws) {
        SCOPED_TRACE(d.Draw);
        TModelFitPoints points = MefDecay({800, 500}, {1 / 0.3f, 0.25f}, 10, d.Draw * 2654435761u, 500, 13);
        int runs = 0, steps = 0;
        auto minimize = [&](TMultiExpFitSettings& from) {
            TModelSimplexRun run;
            TModelFitLoop loop;
            loop.Minimize = true;
            loop.Passes = ++runs == 1 ? 2 : 3;
            loop.Step = [&](bool init, int32_t budget, double& chi, double& spread, int32_t& evaluations) {
                ++steps;
                RunMefSimplex(from, points, run, budget, loop.Ftol, init, chi, spread, evaluations);
            };
            // Ten budgets a pass at most; the stop only ends a fit that would not end by itself.
            loop.Stop = [&] { return steps > 100; };
            loop.Run();
            return MefChiSquare(from, points);
        };
        TMultiExpFitSettings s;
        s.N = 2;
        const std::string note = MinimizeMultiExp(points.Measured, s, minimize);
        EXPECT_LE(steps, 50) << "the passes end by themselves";
        const double chi = MefChiSquare(s, points);
        EXPECT_LE(chi, d.Chi2 * (1 + 1e-4))
            << "a " << s.a << ", b " << s.b << ", k " << s.k[0] << " " << s.k[1];
        EXPECT_GE(chi, d.Chi2 * (1 - 1e-6));
        EXPECT_EQ(note, "");
    }
}
