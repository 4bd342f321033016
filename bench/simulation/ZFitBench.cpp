// The Z fit's minimisers on a Randles circuit R1+C2/(R2+W2) (100 Ohm, 10 uF, 1 kOhm, 100 Ohm.s^-1/2):
// - the page's default run (Randomize 10 000 draws, the best draws polished, then Simplex 5 000
//   evaluations) on 71 points from 100 kHz to 10 mHz, the computation alone and with the result file
//   written at each kept draw and every 100 evaluations, as the page does;
// - Levenberg-Marquardt on 81 points from 1 MHz to 10 mHz with 1 % noise, from values 30 % off; the
//   time per fit and the chi-square are printed (bench/simulation/zfit_vs_scipy.py compares them).
#include "simulation/ZFitMinimize.h"
#include "ZFitBenchSpectrum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "datafiles/VarCatalogue.h"

using namespace lu::simulation;

namespace {

constexpr double kBenchValues[4] = {100, 1e-5, 1000, 100};

TCircuitModel BenchRandles(bool truth) {
    std::optional<TCircuitModel> m;
    int code = 0;
    ParseCircuit("R1+C2/(R2+W2)", m, code);
    if (truth)
        for (size_t k = 0; k < 4; ++k)
            m->Elements[k].Value0 = kBenchValues[k];
    return *m;
}

TMeasuredImpedance BenchSpectrum(double from, int count, double noise) {
    return ZFitBenchSpectrum(BenchRandles(true), from, count, noise);
}

void DefaultZFit(const TZFitData& data, const std::function<void(TZFitMinimizer&, TCircuitModel&)>& hooks,
                 double& chi) {
    TCircuitModel model = BenchRandles(false);
    TZFitMinimizer fit(model, data, true);
    hooks(fit, model);
    const std::vector<std::string> sel(4, "1"), signs(4, "+/-");
    lu::numerics::TRandomGenerator rng(7);
    std::string error;
    fit.Randomize(10000, MakeZFitParams(model, sel, signs), rng, error);
    TZFitParams p = MakeZFitParams(model, sel, signs);
    fit.PolishDraws(p);
    fit.Simplex(p, 0, 5000);
    chi = fit.Sums.Chi2Weighted;
}

void BM_ZFitDefaultRun(benchmark::State& state) {
    const TZFitData data = MakeZFitData(BenchSpectrum(1e5, 71, 0));
    double chi = 0;
    for (auto _ : state)
        DefaultZFit(
            data, [](TZFitMinimizer&, TCircuitModel&) {}, chi);
    state.counters["chi2"] = chi;
}
BENCHMARK(BM_ZFitDefaultRun)->Unit(benchmark::kMillisecond);

void BM_ZFitDefaultRunWithResultWrites(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lu-zfit-bench";
    std::filesystem::create_directories(dir);
    const std::string source = (dir / "randles.kxr").string();
    const TMeasuredImpedance measured = BenchSpectrum(1e5, 71, 0);
    const TZFitData data = MakeZFitData(measured);
    lu::graphs::TTraceParams info;
    info.XVar = 37;
    info.YVar = 38;
    int writes = 0;
    double chi = 0;
    for (auto _ : state) {
        writes = 0;
        DefaultZFit(
            data,
            [&](TZFitMinimizer& fit, TCircuitModel& model) {
                auto write = [&] {
                    lu::graphs::TTraceValueDynArray circuit;
                    int code = 0;
                    std::string name;
                    BuildCircuitPoints(&model, measured.Frequencies, measured.Points, circuit, code);
                    SaveZFitFile(source, info, measured, circuit, name);
                    ComputeZFitChiSquares(fit.Sums, false, true, circuit, measured.Points);
                    ++writes;
                    return true;
                };
                fit.OnDraw = [write](bool improved) {
                    if (improved) write();
                };
                fit.OnChunk = write;
            },
            chi);
    }
    state.counters["writes"] = writes;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ZFitDefaultRunWithResultWrites)->Unit(benchmark::kMillisecond);

void LevMarFit(const TZFitData& data, double& chi, std::array<double, 4>& values, int32_t& iterations) {
    TCircuitModel model = BenchRandles(true);
    for (size_t k = 0; k < 4; ++k)
        model.Elements[k].Value0 *= k % 2 ? 0.7 : 1.3;
    TZFitMinimizer fit(model, data, true);
    TZFitParams p =
        MakeZFitParams(model, std::vector<std::string>(4, "1"), std::vector<std::string>(4, "+/-"));
    fit.LevMar(p, 0.001, std::numeric_limits<int32_t>::max(), false);
    chi = fit.Sums.Chi2Weighted;
    iterations = fit.Iterations;
    for (size_t k = 0; k < 4; ++k)
        values[k] = model.Elements[k].Value0;
}

void BM_ZFitLevMarNoisy81(benchmark::State& state) {
    const TZFitData data = MakeZFitData(BenchSpectrum(1e6, 81, 0.01));
    double chi = 0;
    std::array<double, 4> values{};
    int32_t iterations = 0;
    for (auto _ : state)
        LevMarFit(data, chi, values, iterations);
    state.counters["chi2"] = chi;
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_ZFitLevMarNoisy81)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The line the comparison script reads: microseconds per fit (the median of five rounds of 200 fits, so
    // that a busy machine disturbs it less), chi-square, the four values.
    const TZFitData data = MakeZFitData(BenchSpectrum(1e6, 81, 0.01));
    double chi = 0;
    std::array<double, 4> values{};
    int32_t iterations = 0;
    constexpr int kRuns = 200, kRounds = 5;
    std::array<double, kRounds> rounds{};
    for (double& round : rounds) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i)
            LevMarFit(data, chi, values, iterations);
        round = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                kRuns;
    }
    std::sort(rounds.begin(), rounds.end());
    const double us = rounds[kRounds / 2];
    std::printf("zfit-lm-81: %.3f us per fit, chi2 %.10g, R1 %.8g C2 %.8g R2 %.8g s2 %.8g, %d iterations\n",
                us, chi, values[0], values[1], values[2], values[3], iterations);
    return 0;
}
