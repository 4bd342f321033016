// The CV simulation engine: every time step sums over all earlier ones, so the runs at the 100 000-point
// limit show the longest a user can wait. After the runs it prints the best times of "E" and "EEEEE"
// ("cv-E: <s> s ..."), which cv_vs_numpy.py compares with numpy; --cv_points=<n> changes their points.
#include "simulation/CVFit.h"
#include "simulation/CVSimExamples.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace lu::simulation;

namespace {

int CVBenchTotal = 100000;

double CVCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The best elapsed and processor times of a mechanism's runs, and the faradaic peak of the last.
struct TCVBenchTimes {
    double Elapsed = 0, Cpu = 0, Peak = 0;
};
TCVBenchTimes CVTimesE, CVTimesEEEEE;

TCVsimParam CVBenchExample(int index) {
    TCVsimParam p;
    LoadCVsimExample(TCVExamplesState{}, index, kCVSimPage, p);
    return p;
}

// Example 1 with the points per scan that give `total` points over its two scans.
TCVsimParam CVBenchPoints(int index, int total) {
    TCVsimParam p = CVBenchExample(index);
    p.PointsPerScan = total / 2 + 1;
    return p;
}

void RunCVBench(benchmark::State& state, TCVsimParam p, TCVBenchTimes* times = nullptr) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = CVCpuSeconds();
        TCVsimParam run = p;
        TCVsimGrid grid;
        TCVsimDataIn in;
        TCVsimDataOut out;
        BuildCVScan(run, grid, in);
        SimulateCV(run, grid, {}, out, in);
        benchmark::DoNotOptimize(out.Faradaic.data());
        state.counters["points"] = grid.n;
        if (!times) continue;
        const double e = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double c = CVCpuSeconds() - cpu;
        times->Elapsed = times->Elapsed > 0 ? std::min(times->Elapsed, e) : e;
        times->Cpu = times->Cpu > 0 ? std::min(times->Cpu, c) : c;
        times->Peak = *std::min_element(out.Faradaic.begin(), out.Faradaic.end());
    }
}

void BM_CVExampleOne(benchmark::State& state) {
    RunCVBench(state, CVBenchExample(0));
}
BENCHMARK(BM_CVExampleOne)->Unit(benchmark::kMillisecond);

void BM_CVMechanismE100k(benchmark::State& state) {
    RunCVBench(state, CVBenchPoints(0, CVBenchTotal), &CVTimesE);
}
BENCHMARK(BM_CVMechanismE100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CVMechanismEEEEE100k(benchmark::State& state) {
    RunCVBench(state, CVBenchPoints(12, CVBenchTotal), &CVTimesEEEEE);
}
BENCHMARK(BM_CVMechanismEEEEE100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CVFitObjective2000(benchmark::State& state) {
    TCVsimParam p = CVBenchPoints(0, 2000);
    TCVfitParam fit;
    static_cast<TCVMechanismParam&>(fit) = p;
    fit.Selection = {kCVfitE0, kCVfitk0};
    TCVfitContext ctx;
    ctx.Fit = &fit;
    TCVsimDataOut measured;
    BuildCVScan(p, ctx.Grid, ctx.In);
    SimulateCV(p, ctx.Grid, {}, measured, ctx.In);
    ctx.Current = measured.Faradaic;
    const auto x = CVfitParamsToVector(fit);
    for (auto _ : state)
        benchmark::DoNotOptimize(CVfitObjective(x, ctx));
}
BENCHMARK(BM_CVFitObjective2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--cv_points=", 12) == 0) {
            CVBenchTotal = std::atoi(argv[i] + 12);
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, t] : {std::pair{"cv-E", CVTimesE}, std::pair{"cv-EEEEE", CVTimesEEEEE}})
        if (t.Elapsed > 0)
            std::printf("%s: %.4f s elapsed, %.4f s processor, %d points, peak %.9g mA\n", name, t.Elapsed,
                        t.Cpu, CVBenchTotal, t.Peak);
    if (CVTimesE.Cpu > 0 && CVTimesEEEEE.Cpu > 0)
        std::printf("EEEEE against E: %.2f elapsed, %.2f processor (goal <= 5)\n",
                    CVTimesEEEEE.Elapsed / CVTimesE.Elapsed, CVTimesEEEEE.Cpu / CVTimesE.Cpu);
    // A reversible one-electron CV of 2 000 potential points.
    TCVsimParam p = CVBenchPoints(0, 2000);
    p.Steps[0].k0 = 10;
    const auto start = std::chrono::steady_clock::now();
    TCVsimGrid grid;
    TCVsimDataIn in;
    TCVsimDataOut out;
    BuildCVScan(p, grid, in);
    SimulateCV(p, grid, {}, out, in);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("Reversible one-electron CV of %d points: %.2f ms\n", grid.n, ms);
    return 0;
}
