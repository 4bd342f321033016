// The analysis tools' spectra and filters at the sizes users meet: the Filter tool's low pass (resampling,
// FFTW transform and inverse) at 10 000 and 100 000 samples, the noise analysis' "PSD with DFT" at 20 000
// points, and the Fourier tool's automatic list (N / 2 frequencies by direct sums) at 10 000 points.
#include "analysis/FilterTool.h"
#include "analysis/FourierTool.h"
#include "analysis/NoiseAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace lu::analysis;

namespace {

double SpectraBenchSignal(int i, double dt) {
    const double t = i * dt;
    return std::sin(2 * std::numbers::pi * 5 * t) + 0.5 * std::sin(2 * std::numbers::pi * 50 * t) +
           0.01 * std::sin(1.7 * i);
}

void BM_FilterLowPass(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const double dt = 1.0 / 1024;
    TFilterInput in;
    for (int i = 0; i < n; ++i) {
        in.Time.push_back(i * dt);
        in.Value.push_back(SpectraBenchSignal(i, dt));
        in.DataIndex.push_back(i);
    }
    lu::foundation::TChannelFilterSettings s;
    s.method = kFilterLowPass;
    s.Fc = 20;
    for (auto _ : state)
        benchmark::DoNotOptimize(FilterPoints(in, s, TStopToken(), {}));
}

void BM_NoisePsdWithDft(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TNoiseInput base;
    for (int i = 0; i < n; ++i) {
        base.Time.push_back(static_cast<float>(0.01 * i));
        base.Ewe.push_back(static_cast<float>(0.001 * SpectraBenchSignal(i, 0.01)));
        base.I.push_back(static_cast<float>(0.0001 * SpectraBenchSignal(i + 7, 0.01)));
    }
    lu::analysis::TENASettings s;
    s.Method = kNoisePsdDft;
    for (auto _ : state) {
        TNoiseInput in = base;
        benchmark::DoNotOptimize(AnalyseNoise(in, s));
    }
}

void BM_FourierAutomaticList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
        x.push_back(0.001 * i);
        y.push_back(SpectraBenchSignal(i, 0.001));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeDft(x, y, TDftParams{}, EDftPage::Fourier, "Ewe", "time"));
}

} // namespace

BENCHMARK(BM_FilterLowPass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoisePsdWithDft)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourierAutomaticList)->Arg(10000)->Unit(benchmark::kMillisecond);
