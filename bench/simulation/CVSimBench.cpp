// The CV simulation engine: its work grows with the square of the number of points (every time step sums
// over all earlier ones), so the runs at the 100 000-point limit show the longest a user can wait.
#include "simulation/CVFit.h"
#include "simulation/CVSimExamples.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace lu::simulation;

namespace {

TCVsimParam CVBenchExample(int index) {
    TCVsimParam p;
    LoadCVsimExample(index, kCVSimPage, p);
    return p;
}

// Example 1 with the points per scan that give `total` points over its two scans.
TCVsimParam CVBenchPoints(int index, int total) {
    TCVsimParam p = CVBenchExample(index);
    p.PointsPerScan = total / 2 + 1;
    return p;
}

void RunCVBench(benchmark::State& state, TCVsimParam p) {
    for (auto _ : state) {
        TCVsimParam run = p;
        TCVsimGrid grid;
        TCVsimDataIn in;
        TCVsimDataOut out;
        BuildCVScan(run, grid, in);
        SimulateCV(run, grid, {}, out, in);
        benchmark::DoNotOptimize(out.Faradaic.data());
        state.counters["points"] = grid.n;
    }
}

void BM_CVExampleOne(benchmark::State& state) {
    RunCVBench(state, CVBenchExample(0));
}
BENCHMARK(BM_CVExampleOne)->Unit(benchmark::kMillisecond);

void BM_CVMechanismE100k(benchmark::State& state) {
    RunCVBench(state, CVBenchPoints(0, 100000));
}
BENCHMARK(BM_CVMechanismE100k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_CVMechanismEEEEE100k(benchmark::State& state) {
    RunCVBench(state, CVBenchPoints(12, 100000));
}
BENCHMARK(BM_CVMechanismEEEEE100k)->Unit(benchmark::kSecond)->Iterations(1);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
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
