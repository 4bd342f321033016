// What the chart's interaction costs on a large trace:
//   (a) marking the points inside a rubber band on a 1,000,000-point trace (half of them inside);
//   (b) snapping a dropped analysis cursor to the nearest point of a 1,000,000-point trace.
// Run: build/bench/chartinteraction_bench
#include <benchmark/benchmark.h>

#include <cmath>

#include "graphs/model/Trace.h"
#include "graphs/windows/ChartToolRules.h"

using namespace lu::graphs;

namespace {

constexpr int kMillion = 1'000'000;

// A voltammogram-like trace: x sweeps up and down, y follows.
void Fill(TTrace& t) {
    t.Main.Clear();
    for (int i = 0; i < kMillion; ++i) {
        const int k = i % 10000;
        const double x = k < 5000 ? k * 1e-3 : (10000 - k) * 1e-3;
        t.Main.Add(x, std::sin(x) + 1e-3 * (i / 10000));
    }
}

void BM_RubberBandMarking(benchmark::State& state) {
    TTraceHost host;
    TTrace t(&host);
    Fill(t);
    t.SetSelected(true);
    size_t marked = 0;
    for (auto _ : state) {
        t.SelectPointsInRect({400, 300, 0, 2.5, -10, 10});
        marked = t.MarkedPoints.size();
        benchmark::DoNotOptimize(marked);
    }
    state.counters["marked"] = static_cast<double>(marked);
}
BENCHMARK(BM_RubberBandMarking)->Unit(benchmark::kMillisecond);

void BM_CursorSnap(benchmark::State& state) {
    TTraceHost host;
    TTrace t(&host);
    Fill(t);
    const TPixelMap x{0, 5, 60, 860, false}, y{-1, 2, 560, 20, false};
    int found = -1;
    for (auto _ : state) {
        found = NearestPointIndex(t.Main, x, y, 437.0, 211.0);
        benchmark::DoNotOptimize(found);
    }
    state.counters["index"] = found;
}
BENCHMARK(BM_CursorSnap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
