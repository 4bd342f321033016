// Every stage and every look of the Z fit answers Stop: the page's Stop (StopRequested, set from a call
// back) ends the fit at its next check wherever it is, nothing more is called back, and the model holds the
// values the fit kept (not a trial of a look). The chains of arcs a long fit looks along are bounded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/VrRandom.h"
#include "simulation/ZFitMinimize.h"

using namespace lu::simulation;

namespace {

// R1 and `arcs` arcs Q/R (time constants from 10 us to 1 s, 100, 150 and 50 Ohm, exponents 0.9, 0.85 and
// 0.8 in turn); its spectrum at 10 points a decade from 1 MHz over `count` points with Re and Im each
// multiplied by 1 + 0.02 (2u - 1), u from the program's generator seeded with 1.
TCircuitModel StopChain(int arcs) {
    std::string text = "R1";
    for (int i = 0; i < arcs; ++i)
        text += "+Q" + std::to_string(i + 2) + "/R" + std::to_string(i + 2);
    std::optional<TCircuitModel> m;
    int code = 0;
    EXPECT_TRUE(ParseCircuit(text, m, code)) << text;
    m->Elements[0].Value0 = 10;
    for (int i = 0; i < arcs; ++i) {
        const double tau = std::pow(10.0, -5 + (arcs > 1 ? 5.0 * i / (arcs - 1) : 0));
        const double r = 50.0 * (1 + (i + 1) % 3), a = 0.9 - 0.05 * (i % 3);
        TCircuitElement& q = m->Elements[static_cast<size_t>(1 + 2 * i)];
        q.Value0 = std::pow(tau, a) / r;
        q.Value1 = a;
        m->Elements[static_cast<size_t>(2 + 2 * i)].Value0 = r;
    }
    return *m;
}

TZFitData StopChainData(const TCircuitModel& truth, int count) {
    TMeasuredImpedance m;
    lu::numerics::TRandomGenerator noise(1);
    for (int i = 0; i < count; ++i) {
        const float f = static_cast<float>(1e6 * std::pow(10.0, -i / 10.0));
        lu::numerics::Complex z;
        int code = 0;
        CircuitImpedance(&truth, z, code, f);
        const double re = z.Re * (1 + 0.02 * (2 * noise.Next() - 1));
        const double im = z.Im * (1 + 0.02 * (2 * noise.Next() - 1));
        m.Frequencies.push_back(f);
        m.Points.push_back({re, -im, i, 0});
    }
    return MakeZFitData(m);
}

enum class EStopMethod { RandomizeSimplex, RandomizeLevMar, LevMar };

// What a run called back: the kind of each call ('d' a draw, 'c' a stage's chunk, 'l' a look).
struct TStopRun {
    std::string Calls;
    int AfterStop = 0; // calls made after the one that asked to stop
    int64_t WorkAfterStop = 0;
    int64_t LongestGap = 0; // the most work between two call backs (or before the first)
    double Shown = 0;       // the chi-square the stage left for the page
    double Kept = 0;        // the chi-square of the values the fit kept (the model's)
    double OfParams = 0;    // the chi-square of the values of its coordinates
};

// The page's run of a method from the chain's values each a decade off, the page's Stop set at the
// stopAt-th call back (none when 0): as the page does, it sets Stop, Abort and StopRequested and the call
// back answers true. Every stage is called as the page calls them.
TStopRun RunUntilStopped(EStopMethod method, const TCircuitModel& truth, const TZFitData& data,
                         size_t stopAt) {
    TCircuitModel model = truth;
    for (size_t e = 0; e < model.Elements.size(); ++e)
        model.Elements[e].Value0 *= e % 2 == 0 ? 10 : 0.1;
    TZFitMinimizer fit(model, data, true);
    TStopRun run;
    bool stopped = false;
    int64_t last = 0, atStop = 0;
    const auto call = [&](char kind) {
        if (stopped) ++run.AfterStop;
        run.Calls += kind;
        run.LongestGap = std::max(run.LongestGap, fit.Work - last);
        last = fit.Work;
        if (run.Calls.size() == stopAt) {
            stopped = true;
            atStop = fit.Work;
            fit.Stop = fit.Abort = fit.StopRequested = true;
        }
        return true;
    };
    fit.OnDraw = [&](bool) { call('d'); };
    fit.OnChunk = [&] { return call('c'); };
    fit.OnLook = [&] { return call('l'); };
    const size_t n = static_cast<size_t>(GetCircuitParamCount(&model));
    const std::vector<std::string> sel(n, "1"), sign(n, "+/-");
    TZFitParams p = MakeZFitParams(model, sel, sign);
    if (method != EStopMethod::LevMar) {
        lu::numerics::TRandomGenerator rng(7);
        std::string error;
        EXPECT_TRUE(fit.Randomize(3000, p, rng, error)) << error;
        p = MakeZFitParams(model, sel, sign);
        fit.Stop = false;
        fit.PolishDraws(p);
    }
    if (method == EStopMethod::RandomizeSimplex) {
        EXPECT_TRUE(fit.Simplex(p, 0, 5000));
        fit.OnChunk = nullptr;
        fit.LevMar(p, 0, 1, true);
    } else {
        fit.LevMar(p, 0, 5000, false);
    }
    if (stopped) run.WorkAfterStop = fit.Work - atStop;
    run.Shown = fit.Sums.Chi2Weighted;
    run.Kept = fit.ChiSquare();
    TCircuitModel at = model;
    ApplyZFitParams(at, p);
    run.OfParams = fit.ChiSquareOf(at);
    return run;
}

} // namespace

// Three arcs fitted from values a decade off by each method of the page: the page's Stop set at the first
// call back of every kind in a row (a stage's chunk, a look elsewhere, a draw: every stage and every look
// the run went through) and at calls spread over the whole run ends the run there: no further call back,
// the model and the chi-square shown are those of the values kept.
TEST(ZFitStop, EveryStageAndEveryLookAnswersStop) {
    const TCircuitModel truth = StopChain(3);
    const TZFitData data = StopChainData(truth, 61);
    for (const EStopMethod method :
         {EStopMethod::RandomizeSimplex, EStopMethod::RandomizeLevMar, EStopMethod::LevMar}) {
        SCOPED_TRACE(static_cast<int>(method));
        const TStopRun whole = RunUntilStopped(method, truth, data, 0);
        ASSERT_FALSE(whole.Calls.empty());
        EXPECT_NE(whole.Calls.find('l'), std::string::npos) << "the run looks elsewhere: " << whole.Calls;
        // A stage's run of 100 (the Simplex's may pass it by a contraction and a shrink), or a look's.
        EXPECT_LE(whole.LongestGap, 2 * kZFitStageChunk) << "work between two call backs: " << whole.Calls;
        std::vector<size_t> stops;
        for (size_t k = 0; k < whole.Calls.size(); ++k)
            if (k == 0 || whole.Calls[k] != whole.Calls[k - 1]) stops.push_back(k + 1);
        for (size_t k = 1; k <= 8; ++k)
            stops.push_back(k * whole.Calls.size() / 8);
        for (const size_t at : stops) {
            const TStopRun run = RunUntilStopped(method, truth, data, at);
            EXPECT_EQ(run.AfterStop, 0) << "stopped at call " << at << " of " << whole.Calls.size() << " ('"
                                        << whole.Calls[at - 1] << "'): " << run.Calls.substr(at - 1);
            EXPECT_EQ(run.WorkAfterStop, 0)
                << "stopped at call " << at << " ('" << whole.Calls[at - 1] << "')";
            EXPECT_EQ(run.Kept, run.OfParams) << at;
            EXPECT_EQ(run.Shown, run.Kept) << at;
        }
    }
}

// A chain of twenty arcs fitted by Levenberg-Marquardt from values a decade off: the looks at exchanged and
// split arcs take each arc with a few neighbours in the order of the time constants, not every pair of arcs
// (190 exchanges and up to 760 splits each time the fit looks), so that the looks grow with the length of
// the chain, not with its square: 53 polishes where every pair took 481 and the fit 35 times as long.
TEST(ZFitStop, TheLooksAlongAChainOfArcsGrowWithItsLength) {
    const int arcs = 20;
    const TCircuitModel truth = StopChain(arcs);
    const TZFitData data = StopChainData(truth, 81);
    TCircuitModel model = truth;
    for (size_t e = 0; e < model.Elements.size(); ++e)
        model.Elements[e].Value0 *= e % 2 == 0 ? 10 : 0.1;
    TZFitMinimizer fit(model, data, true);
    const size_t n = static_cast<size_t>(GetCircuitParamCount(&model));
    TZFitParams p =
        MakeZFitParams(model, std::vector<std::string>(n, "1"), std::vector<std::string>(n, "+/-"));
    fit.LevMar(p, 0, 5000, false);
    EXPECT_GT(fit.Looks, 0);
    EXPECT_LE(fit.Looks, 6 * arcs) << "polishes while looking elsewhere";
}
