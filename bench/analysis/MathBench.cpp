// Dft followed by InverseDft, direct and on FFTW, against FFTW's own plan-and-execute of the same two
// transforms on the same data; SpectrumAt of 10 000 samples at 5 000 frequencies; the simplex and the complex
// Levenberg-Marquardt fit on a Randles-circuit impedance fit. At the end it prints, at L = 131 072, the ratio
// of the program's FFTW-backed call to FFTW's own (goal: at most 1.3) and the direct/FFTW ratio.
#include "numerics/VrMathMinimisers.h"
#include "numerics/VrMathSpectra.h"
#include "numerics/VrMathStats.h"
#include "numerics/VrRandom.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

using namespace lu::numerics;

namespace {

std::vector<float> RandomValues(int n) {
    lu::numerics::TRandomGenerator g(17);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = static_cast<float>(2 * g.Next() - 1);
    return v;
}

void TransformPair(benchmark::State& state, lu::numerics::EDftEngine engine) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const std::vector<float> v = RandomValues(n);
    lu::numerics::DVector re, im;
    lu::numerics::TDynArrayOfSingle back;
    for (auto _ : state) {
        int32_t L = 0;
        if (!lu::numerics::Dft(v, n, re, im, L, kProgressForward, {}, engine) ||
            !lu::numerics::InverseDft(re, im, L, back, L, kProgressInverse, {}, engine))
            state.SkipWithError("transform failed");
        benchmark::DoNotOptimize(back.data());
    }
}

void BM_DftInverse_Direct(benchmark::State& state) {
    TransformPair(state, lu::numerics::EDftEngine::Direct);
}
void BM_DftInverse_Fftw(benchmark::State& state) {
    TransformPair(state, lu::numerics::EDftEngine::Fftw);
}

// FFTW's own plan-and-execute of the same two transforms: real to complex forward, then the inverse of the
// Hermitian part of the spectrum (the real part of its complex inverse), complex to real.
void FftwOwnPair(const std::vector<float>& v) {
    const int n = static_cast<int>(v.size());
    double* in = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* spectrum = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    double* out = fftw_alloc_real(static_cast<size_t>(n));
    fftw_plan forward = fftw_plan_dft_r2c_1d(n, in, spectrum, FFTW_ESTIMATE);
    fftw_plan backward = fftw_plan_dft_c2r_1d(n, spectrum, out, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i)
        in[i] = v[i];
    fftw_execute(forward);
    fftw_execute(backward);
    benchmark::DoNotOptimize(out[1]);
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_free(in);
    fftw_free(spectrum);
    fftw_free(out);
}

void BM_DftInverse_FftwOwn(benchmark::State& state) {
    const std::vector<float> v = RandomValues(static_cast<int>(state.range(0)));
    for (auto _ : state)
        FftwOwnPair(v);
}

// The program's FFTW-backed pair over FFTW's own, timed alternately so that the load of a shared machine
// weighs on both alike: the ratio of the medians of 101 pairs each.
double PairedFftwRatio(int n) {
    using Clock = std::chrono::steady_clock;
    const std::vector<float> v = RandomValues(n);
    lu::numerics::DVector re, im;
    lu::numerics::TDynArrayOfSingle back;
    std::vector<double> ours, own;
    for (int k = 0; k < 101; ++k) {
        const auto t0 = Clock::now();
        int32_t L = 0;
        if (!lu::numerics::Dft(v, n, re, im, L, kProgressForward, {}, lu::numerics::EDftEngine::Fftw) ||
            !lu::numerics::InverseDft(re, im, L, back, L, kProgressInverse, {},
                                      lu::numerics::EDftEngine::Fftw))
            return std::nan(""); // no ratio of a failed transform
        const auto t1 = Clock::now();
        FftwOwnPair(v);
        const auto t2 = Clock::now();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        own.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    std::sort(ours.begin(), ours.end());
    std::sort(own.begin(), own.end());
    return ours[50] / own[50];
}

void BM_SpectrumAt(benchmark::State& state) {
    const std::vector<float> v = RandomValues(10000);
    std::vector<double> freqs(5000);
    for (size_t k = 0; k < freqs.size(); ++k)
        freqs[k] = 0.1 * static_cast<double>(k + 1);
    lu::numerics::DVector c, s, a;
    for (auto _ : state) {
        if (!lu::numerics::SpectrumAt(v, 10000, 1e-3, freqs, c, s, a, 5000))
            state.SkipWithError("lu::numerics::SpectrumAt failed");
        benchmark::DoNotOptimize(a.data());
    }
}

// The Randles circuit Z = R1 + 1 / (j w C2 + 1 / (R2 + s (1 - j) / sqrt w)) on 71 frequencies, 100 kHz down
// to 10 mHz, 32-bit data, weights |Z|^2, every parameter started 30 % off.
struct TRandlesData {
    lu::numerics::CVector Z;
    lu::numerics::DVector F, Weights;
    lu::numerics::DVector Truth{100, 1e-5, 1000, 100};
    lu::numerics::DVector Start{130, 0.7e-5, 1300, 70};
};

void Randles(const lu::numerics::DVector& p, int32_t, lu::numerics::Complex& z, double f) {
    const double w = 2 * std::numbers::pi * f;
    const std::complex<double> zw =
        std::complex<double>(p[2], 0) + p[3] * std::complex<double>(1, -1) / std::sqrt(w);
    const std::complex<double> r = p[0] + 1.0 / (std::complex<double>(0, w * p[1]) + 1.0 / zw);
    z = {r.real(), r.imag()};
}

const TRandlesData& RandlesData() {
    static const TRandlesData d = [] {
        TRandlesData r;
        for (int k = 0; k <= 70; ++k) {
            const double f = 1e5 * std::pow(10.0, -k / 10.0);
            lu::numerics::Complex z;
            Randles(r.Truth, 4, z, f);
            volatile float re = static_cast<float>(z.Re), im = static_cast<float>(z.Im);
            z = {re, im};
            r.Z.push_back(z);
            r.F.push_back(f);
            r.Weights.push_back(lu::numerics::CAbs2(z));
        }
        return r;
    }();
    return d;
}

void BM_Randles_ComplexLevMarFit(benchmark::State& state) {
    const TRandlesData& d = RandlesData();
    for (auto _ : state) {
        lu::numerics::DVector p = d.Start, sigmas(4);
        int32_t iterations = 0;
        bool done = false;
        double chi = 0;
        if (!lu::numerics::ComplexLevMarFit(d.Z, d.F, p, lu::numerics::I8Vector{1, 1, 1, 1}, Randles, 4, 71,
                                            iterations, 100, done, chi, sigmas, 1, true, d.Weights)) {
            state.SkipWithError("lu::numerics::ComplexLevMarFit failed");
            break;
        }
        benchmark::DoNotOptimize(chi);
    }
}

void BM_Randles_SimplexMinimize(benchmark::State& state) {
    const TRandlesData& d = RandlesData();
    for (auto _ : state) {
        lu::numerics::SimplexState s;
        s.ndim = 4;
        s.ftol = 1e-12;
        s.maxEvaluations = 5000;
        s.objective = [&d](const lu::numerics::TSimplexPoint& x, void*) {
            const lu::numerics::DVector p{x[0], x[1], x[2], x[3]};
            double chi = 0;
            for (size_t i = 0; i < d.F.size(); ++i) {
                lu::numerics::Complex z, r;
                Randles(p, 4, z, d.F[i]);
                lu::numerics::CSub(d.Z[i], z, r);
                chi += lu::numerics::CAbs2(r) / d.Weights[i];
            }
            return chi;
        };
        lu::numerics::TSimplexPoint start{};
        for (int i = 0; i < 4; ++i)
            start[i] = d.Start[i];
        lu::numerics::SimplexInit(s, start, 1, 0.1);
        lu::numerics::SimplexMinimize(s);
        benchmark::DoNotOptimize(s.best);
    }
}

// Keeps the real times of every run, by function and argument, to print the ratios of their medians after
// the table (this machine's timings vary from run to run: --benchmark_repetitions=5 steadies them).
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                Times[r.run_name.function_name + "/" + r.run_name.args].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name) const {
        const auto it = Times.find(name);
        if (it == Times.end() || it->second.empty()) return -1;
        std::vector<double> t = it->second;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
    std::map<std::string, std::vector<double>> Times;
};

} // namespace

BENCHMARK(BM_DftInverse_Direct)
    ->Arg(1024)
    ->Arg(16384)
    ->Arg(131072)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DftInverse_Fftw)->Arg(1024)->Arg(16384)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DftInverse_FftwOwn)->Arg(1024)->Arg(16384)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrumAt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Randles_SimplexMinimize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Randles_ComplexLevMarFit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double direct = reporter.Median("BM_DftInverse_Direct/131072"),
                 fftw = reporter.Median("BM_DftInverse_Fftw/131072"),
                 own = reporter.Median("BM_DftInverse_FftwOwn/131072");
    std::printf("Dft + lu::numerics::InverseDft at L = 131072, timed alternately: FFTW-backed / FFTW's own "
                "plan-and-execute = "
                "%.2f (goal <= 1.3)\n",
                PairedFftwRatio(131072));
    if (fftw > 0 && own > 0)
        std::printf(
            "Dft + lu::numerics::InverseDft at L = 131072, in the table: FFTW-backed / FFTW's own = %.2f\n",
            fftw / own);
    if (direct > 0 && fftw > 0)
        std::printf("Dft + lu::numerics::InverseDft at L = 131072: direct sums / FFTW-backed = %.0f\n",
                    direct / fftw);
    benchmark::Shutdown();
    return 0;
}
