// How the fits converge from poor starts, printed for bench/simulation/fits_vs_scipy.py:
// - the Z fit on two time constants that can swap, R1+C2/R2+C3/R3 (10 Ohm, 10 uF, 100 Ohm, 1 mF, 400 Ohm),
//   71 points from 100 kHz to 10 mHz with 3 % noise, |Z| weight, from 30 starts each value drawn within a
//   factor 10 of the truth (log-uniform, the program's generator seeded with 2): the chi-square reached
//   from each start at the page's defaults, Randomize + Simplex (10 000 draws, the generator seeded with
//   the start's number, then 5000 evaluations) with every sign "+", and Levenberg-Marquardt (5000
//   iterations) with every sign "+/-"; the Simplex with the relative error 0.001; the time per fit of each;
//   and whether each result says it ended at a bound or a value of no physical meaning;
// - the CV fit of E0 and k0 on the built-in example 1 from starts with k0 10 and 0.1 times the truth and
//   E0 20 mV off, on the noiseless voltammogram and with 1 % noise (seeds 1 to 5): the errors reached,
//   whether each fit converged and how many noisy fits reach the best sum of squares of their data.
//
//     build/bench/fit_convergence_bench
#include "simulation/CVFit.h"
#include "simulation/CVSimExamples.h"
#include "simulation/ZFitMinimize.h"
#include "ZFitBenchSpectrum.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>

using namespace lu::simulation;

namespace {

constexpr size_t kTwoTauParams = 5;
constexpr double kTwoTauTruth[kTwoTauParams] = {10, 1e-5, 100, 1e-3, 400};
constexpr uint32_t kStartSeed = 2;
constexpr int kStarts = 30, kPageIterations = 5000, kPageDraws = 10000;
constexpr double kNoise = 0.03, kRelativeError = 0.001;

TCircuitModel TwoTauCircuit(const double* values) {
    std::optional<TCircuitModel> m;
    int code = 0;
    ParseCircuit("R1+C2/R2+C3/R3", m, code);
    for (size_t k = 0; k < kTwoTauParams; ++k)
        m->Elements[k].Value0 = values[k];
    return *m;
}

TZFitData TwoTauSpectrum() {
    return MakeZFitData(ZFitBenchSpectrum(TwoTauCircuit(kTwoTauTruth), 1e5, 71, kNoise));
}

std::array<std::array<double, kTwoTauParams>, kStarts> TwoTauStarts() {
    std::array<std::array<double, kTwoTauParams>, kStarts> starts{};
    lu::numerics::TRandomGenerator rng(kStartSeed);
    for (auto& start : starts)
        for (size_t k = 0; k < kTwoTauParams; ++k)
            start[k] = kTwoTauTruth[k] * std::pow(10.0, 2 * rng.Next() - 1);
    return starts;
}

enum class EZMethod { RandomizeSimplexPage, LevMarPage, SimplexRelative };

struct TZOutcome {
    double Chi = std::numeric_limits<double>::infinity();
    int32_t Iterations = 0;
    bool Told = false; // the result says it ended at a bound or a value of no physical meaning
};

TZOutcome TwoTauFit(const TZFitData& data, const std::array<double, kTwoTauParams>& start, EZMethod method,
                    uint32_t seed) {
    TCircuitModel model = TwoTauCircuit(start.data());
    TZFitMinimizer fit(model, data, true);
    const std::string sign = "+/-"; // the grid's sign of every value but an exponent
    TZFitParams p = MakeZFitParams(model, std::vector<std::string>(kTwoTauParams, "1"),
                                   std::vector<std::string>(kTwoTauParams, sign));
    TZOutcome out;
    // A fit that ends in an error (as the page would show it) reached nothing: infinity.
    try {
        switch (method) {
        case EZMethod::RandomizeSimplexPage: {
            lu::numerics::TRandomGenerator rng(seed);
            std::string error;
            if (!fit.Randomize(kPageDraws, p, rng, error)) return out;
            p = MakeZFitParams(model, std::vector<std::string>(kTwoTauParams, "1"),
                               std::vector<std::string>(kTwoTauParams, sign));
            fit.Simplex(p, 0, kPageIterations);
            break;
        }
        case EZMethod::LevMarPage:
            fit.LevMar(p, 0, kPageIterations, false);
            break;
        case EZMethod::SimplexRelative:
            fit.Simplex(p, kRelativeError, std::numeric_limits<int32_t>::max());
            break;
        }
        out.Iterations = fit.Iterations;
        out.Chi = fit.ChiSquare();
        out.Told = !ZFitResultWarning(model, p).empty();
    } catch (const std::exception&) {
        out.Iterations = fit.Iterations;
    }
    return out;
}

void ZFitStarts() {
    const TZFitData data = TwoTauSpectrum();
    const auto starts = TwoTauStarts();
    for (int k = 0; k < kStarts; ++k) {
        const uint32_t seed = static_cast<uint32_t>(k + 1);
        const TZOutcome page = TwoTauFit(data, starts[k], EZMethod::RandomizeSimplexPage, seed);
        const TZOutcome lm = TwoTauFit(data, starts[k], EZMethod::LevMarPage, seed);
        const TZOutcome rel = TwoTauFit(data, starts[k], EZMethod::SimplexRelative, seed);
        std::printf(
            "zfit-2tau start %d: rs %.12g (%d ev%s), lm %.12g (%d it%s), simplex-rel %.12g (%d ev%s)\n", k,
            page.Chi, page.Iterations, page.Told ? ", told" : "", lm.Chi, lm.Iterations,
            lm.Told ? ", told" : "", rel.Chi, rel.Iterations, rel.Told ? ", told" : "");
    }
    // The median of three rounds over the 30 starts, per method.
    for (const auto& [method, name] :
         {std::pair{EZMethod::RandomizeSimplexPage, "rs"}, std::pair{EZMethod::LevMarPage, "lm"}}) {
        constexpr int kRounds = 3;
        std::array<double, kRounds> rounds{};
        for (double& round : rounds) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < kStarts; ++k)
                TwoTauFit(data, starts[static_cast<size_t>(k)], method, static_cast<uint32_t>(k + 1));
            round = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                    kStarts;
        }
        std::sort(rounds.begin(), rounds.end());
        std::printf("zfit-2tau-%s: %.3f us per fit\n", name, rounds[kRounds / 2]);
    }
}

void CVFitStarts() {
    TCVsimParam truth;
    if (!LoadCVsimExample(TCVExamplesState{}, 0, kCVSimPage, truth)) return;
    TCVfitContext ctx;
    TCVsimDataOut out;
    BuildCVScan(truth, ctx.Grid, ctx.In);
    const TCVsimDataIn in = ctx.In;
    SimulateCV(truth, ctx.Grid, {}, out, ctx.In);
    double peak = 0;
    for (const double i : out.Faradaic)
        peak = std::max(peak, std::fabs(i));
    constexpr std::array<std::pair<float, float>, 4> kStarts{
        {{10, 0.02f}, {10, -0.02f}, {0.1f, 0.02f}, {0.1f, -0.02f}}};
    // Seed 0: no noise; seeds 1 to 5: 1 % of the peak current.
    int noisyFits = 0, noisyConverged = 0, noisyBest = 0;
    for (uint32_t seed = 0; seed <= 5; ++seed) {
        TCVnoise noise;
        noise.Add = seed > 0;
        noise.Current = static_cast<float>(0.01 * peak);
        noise.Seed = seed;
        ctx.In = in;
        SimulateCV(truth, ctx.Grid, noise, out, ctx.In);
        ctx.Current = out.Faradaic;
        std::array<double, kStarts.size()> sums{};
        std::array<bool, kStarts.size()> converged{};
        for (size_t k = 0; k < kStarts.size(); ++k) {
            const auto [k0Factor, e0Offset] = kStarts[k];
            TCVfitParam fit;
            static_cast<TCVMechanismParam&>(fit) = truth;
            fit.Steps[0].k0 *= k0Factor;
            fit.Steps[0].E0 += e0Offset;
            fit.Selection = {kCVfitE0, kCVfitk0};
            ctx.Fit = &fit;
            ctx.Simplex = {};
            TCVfitRunOptions options;
            options.Fit = true;
            options.ClockMs = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            };
            TCVfitProgress result;
            const auto t0 = std::chrono::steady_clock::now();
            CalculateCVfit(ctx, options, result);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            sums[k] = result.Objective;
            converged[k] = result.Converged;
            std::printf(
                "cvfit noise seed %u, start k0 x %g, E0 %+g mV: k0 error %+.4f %%, E0 error %+.4f mV, "
                "%s, sum of squares %.9g, %d iterations, %.0f ms\n",
                seed, k0Factor, e0Offset * 1e3, 100 * (fit.Steps[0].k0 / truth.Steps[0].k0 - 1),
                1e3 * (fit.Steps[0].E0 - truth.Steps[0].E0), result.Converged ? "converged" : "NOT converged",
                result.Objective, result.Iterations, ms);
        }
        if (seed == 0) continue;
        const double best = *std::min_element(sums.begin(), sums.end());
        for (size_t k = 0; k < kStarts.size(); ++k) {
            ++noisyFits;
            noisyConverged += converged[k] ? 1 : 0;
            noisyBest += sums[k] <= best * (1 + 1e-3) ? 1 : 0;
        }
    }
    std::printf("cvfit noisy: %d of %d fits converged, %d reach the best sum of squares of their data within "
                "0.1 %%\n",
                noisyConverged, noisyFits, noisyBest);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // "cv" runs the CV fit alone.
    const bool cvOnly = argc > 1 && std::string(argv[1]) == "cv";
    if (!cvOnly) ZFitStarts();
    CVFitStarts();
    return 0;
}
