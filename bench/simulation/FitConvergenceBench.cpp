// How the fits converge from poor starts, printed for bench/simulation/fits_vs_scipy.py:
// - the Z fit on two time constants, R1+C2/R2+C3/R3 (10 Ohm, 10 uF, 100 Ohm, 1 mF, 1 kOhm), 71 points from
//   100 kHz to 10 mHz with 3 % noise, |Z| weight, every parameter "+", from 30 starts each value drawn
//   within a factor 10 of the truth (log-uniform, the program's generator seeded with 2): the chi-square
//   reached from each start by Levenberg-Marquardt at the page's default stop (5000 iterations), by
//   Levenberg-Marquardt with the relative error 0.001 and by the Simplex with the relative error 0.001,
//   and the time per Levenberg-Marquardt fit at the default stop;
// - the CV fit of E0 and k0 on the built-in example 1 from starts with k0 10 and 0.1 times the truth
//   and E0 20 mV off: the errors reached.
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
constexpr double kTwoTauTruth[kTwoTauParams] = {10, 1e-5, 100, 1e-3, 1000};
constexpr uint32_t kStartSeed = 2;
constexpr int kStarts = 30, kPageIterations = 5000;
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

enum class EZMethod { LevMarPage, LevMarRelative, SimplexRelative };

double TwoTauFit(const TZFitData& data, const std::array<double, kTwoTauParams>& start, EZMethod method,
                 int32_t& iterations) {
    TCircuitModel model = TwoTauCircuit(start.data());
    TZFitMinimizer fit(model, data, true);
    TZFitParams p = MakeZFitParams(model, std::vector<std::string>(kTwoTauParams, "1"),
                                   std::vector<std::string>(kTwoTauParams, "+"));
    // A fit that ends in an error (as the page would show it) reached nothing: infinity.
    try {
        switch (method) {
        case EZMethod::LevMarPage:
            fit.LevMar(p, 0, kPageIterations, false);
            break;
        case EZMethod::LevMarRelative:
            fit.LevMar(p, kRelativeError, std::numeric_limits<int32_t>::max(), false);
            break;
        case EZMethod::SimplexRelative:
            fit.Simplex(p, kRelativeError, std::numeric_limits<int32_t>::max());
            break;
        }
        iterations = fit.Iterations;
        return fit.ChiSquare();
    } catch (const std::exception&) {
        iterations = fit.Iterations;
        return std::numeric_limits<double>::infinity();
    }
}

void ZFitStarts() {
    const TZFitData data = TwoTauSpectrum();
    const auto starts = TwoTauStarts();
    for (int k = 0; k < kStarts; ++k) {
        int32_t itPage = 0, itRel = 0, itSimplex = 0;
        const double page = TwoTauFit(data, starts[k], EZMethod::LevMarPage, itPage);
        const double rel = TwoTauFit(data, starts[k], EZMethod::LevMarRelative, itRel);
        const double simplex = TwoTauFit(data, starts[k], EZMethod::SimplexRelative, itSimplex);
        std::printf("zfit-2tau start %d: lm %.12g (%d it), lm-rel %.12g (%d it), simplex-rel %.12g (%d ev)\n",
                    k, page, itPage, rel, itRel, simplex, itSimplex);
    }
    // The median of five rounds over the 30 starts.
    constexpr int kRounds = 5;
    std::array<double, kRounds> rounds{};
    for (double& round : rounds) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto& start : starts) {
            int32_t it = 0;
            TwoTauFit(data, start, EZMethod::LevMarPage, it);
        }
        round = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                kStarts;
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("zfit-2tau-lm: %.3f us per fit\n", rounds[kRounds / 2]);
}

void CVFitStarts() {
    TCVsimParam truth;
    if (!LoadCVsimExample(TCVExamplesState{}, 0, kCVSimPage, truth)) return;
    TCVfitContext ctx;
    TCVsimDataOut out;
    BuildCVScan(truth, ctx.Grid, ctx.In);
    SimulateCV(truth, ctx.Grid, {}, out, ctx.In);
    ctx.Current = out.Faradaic;
    for (const auto& [k0Factor, e0Offset] :
         std::array<std::pair<float, float>, 4>{{{10, 0.02f}, {10, -0.02f}, {0.1f, 0.02f}, {0.1f, -0.02f}}}) {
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
        std::printf("cvfit start k0 x %g, E0 %+g mV: k0 error %+.4f %%, E0 error %+.4f mV, %d iterations, "
                    "%.0f ms\n",
                    k0Factor, e0Offset * 1e3, 100 * (fit.Steps[0].k0 / truth.Steps[0].k0 - 1),
                    1e3 * (fit.Steps[0].E0 - truth.Steps[0].E0), result.Iterations, ms);
    }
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
