// What a chart costs with large and growing traces: drawing a trace of 1,000,000 points (a growing
// time axis, drawn as an undersampled fast line, and a voltammogram sweeping back and forth), and a
// live refresh that appends 1,000 points to a trace and redraws the chart. Run offscreen.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <cmath>
#include <vector>

#include "graphs/windows/TraceDisplayRules.h"
#include "graphs/windows/ui/ChartTrace.h"

using namespace lu::graphs;

namespace {

constexpr int kMillion = 1'000'000;

// A chart of a usual size with one trace of the given style.
struct TChartBench {
    QCustomPlot Chart;
    TChartTrace* Trace = nullptr;
    std::unique_ptr<TChartTrace> Owned;
    explicit TChartBench(int64_t points) {
        Chart.resize(800, 600);
        Owned = std::make_unique<TChartTrace>(&Chart);
        Trace = Owned.get();
        TTraceLineStyle style;
        style.DrawLines = 1;
        style.LineSize = 1;
        style.DrawPoints = 1;
        ApplyFastDisplayRules(style, points, TFastDisplayOptions{});
        Trace->SetLineStyle(style);
    }
};

void TimeSeries(int n, int from, std::vector<double>& x, std::vector<double>& y) {
    x.resize(static_cast<size_t>(n));
    y.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = from + i;
        x[static_cast<size_t>(i)] = t * 0.001;
        y[static_cast<size_t>(i)] = std::sin(t * 1e-4) + 0.01 * std::sin(t * 0.37);
    }
}

// A cyclic voltammogram: the potential sweeps up and down, the current follows.
void Voltammogram(int n, std::vector<double>& x, std::vector<double>& y) {
    x.resize(static_cast<size_t>(n));
    y.resize(static_cast<size_t>(n));
    const int half = 5000;
    for (int i = 0; i < n; ++i) {
        const int k = i % (2 * half);
        const double e = k < half ? k / double(half) : 2.0 - k / double(half);
        x[static_cast<size_t>(i)] = e;
        y[static_cast<size_t>(i)] = (k < half ? 1 : -1) * std::exp(-20 * (e - 0.5) * (e - 0.5)) + 0.1 * e;
    }
}

void BM_DrawMillionPointTimeTrace(benchmark::State& state) {
    TChartBench b(kMillion);
    std::vector<double> x, y;
    TimeSeries(kMillion, 0, x, y);
    for (auto _ : state) {
        b.Trace->SetPoints(x, y);
        b.Chart.rescaleAxes();
        b.Chart.replot();
    }
    state.counters["points"] = b.Trace->PlottableDataCount();
}
BENCHMARK(BM_DrawMillionPointTimeTrace)->Unit(benchmark::kMillisecond);

void BM_DrawMillionPointVoltammogram(benchmark::State& state) {
    TChartBench b(kMillion);
    std::vector<double> x, y;
    Voltammogram(kMillion, x, y);
    for (auto _ : state) {
        b.Trace->SetPoints(x, y);
        b.Chart.rescaleAxes();
        b.Chart.replot();
    }
    state.counters["points"] = b.Trace->PlottableDataCount();
}
BENCHMARK(BM_DrawMillionPointVoltammogram)->Unit(benchmark::kMillisecond);

// A live chart already holding 100,000 points gains 1,000 and is redrawn, axes kept.
void BM_LiveRefreshThousandPoints(benchmark::State& state) {
    constexpr int kStart = 100'000, kStep = 1000;
    TChartBench b(kStart);
    std::vector<double> x, y;
    TimeSeries(kStart, 0, x, y);
    b.Trace->SetPoints(x, y);
    b.Chart.rescaleAxes();
    b.Chart.replot();
    int next = kStart;
    for (auto _ : state) {
        TimeSeries(kStep, next, x, y);
        next += kStep;
        b.Trace->AppendPoints(x, y);
        b.Chart.replot();
    }
    state.counters["points"] = b.Trace->PlottableDataCount();
}
BENCHMARK(BM_LiveRefreshThousandPoints)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
