// What a chart costs with large and growing traces: drawing a trace of 1,000,000 points (a growing
// time axis, drawn as an undersampled fast line, and a voltammogram sweeping back and forth), and a
// live refresh that appends 1,000 points to a trace and redraws the chart, and the same refresh of a
// graph window reading the new points from a growing data file. Run offscreen.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <cmath>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <tuple>

#include "datafiles/DataModule.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/VarCatalogue.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/windows/TraceDisplayRules.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "OffscreenBench.h"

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

// The live refresh of the graph window as the graph timer runs it: a file of 100,000 points (time,
// Ewe) gains 1,000 points between two ticks; the tick reads only the new points from the file
// through the graph model and redraws, the user's zoom kept. Rewriting the file is not timed.
std::string LiveFileBytes(int points) {
    using namespace lu::datafiles;
    std::vector<uint8_t> data(405, 0);
    PutI32(data.data(), points);
    data[4] = 2;
    PutI16(data.data() + 5, 4);
    PutI16(data.data() + 7, 6);
    data.resize(405 + static_cast<size_t>(points) * 12);
    for (int i = 0; i < points; ++i) {
        uint8_t* p = data.data() + 405 + static_cast<size_t>(i) * 12;
        PutF64(p, i * 0.01);
        PutF32(p + 8, static_cast<float>(std::sin(i * 0.001)));
    }
    std::vector<uint8_t> bytes;
    auto file = BuildFileHeader();
    bytes.assign(file.begin(), file.end());
    std::vector<uint8_t> set(2);
    PutI16(set.data(), 6);
    for (auto [name, module, version] : {std::tuple{kSetShort, &set, 0}, std::tuple{kDataShort, &data, 2}}) {
        auto h = EncodeModuleHeader(name, "bench", static_cast<int32_t>(module->size()), version, "01/02/03");
        bytes.insert(bytes.end(), h.begin(), h.end());
        bytes.insert(bytes.end(), module->begin(), module->end());
    }
    return std::string(bytes.begin(), bytes.end());
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void BM_WindowLiveRefreshThousandPoints(benchmark::State& state) {
    constexpr int kStart = 100'000, kStep = 1000;
    lu::datafiles::InitialiseVarCatalogue();
    InitialiseGraphRepresentations();
    QTemporaryDir dir;
    const std::string path = dir.filePath("live.kxr").toStdString();
    WriteWhole(path, LiveFileBytes(kStart));
    TTeeGraphWin window;
    window.resize(800, 600);
    TTeeGraph* graph = window.AddGraph();
    lu::foundation::TFileVarRec vars;
    lu::foundation::TDataFileRec file;
    lu::datafiles::OpenFileData(path, vars, file);
    TTraceParams params;
    params.XVar = 4;
    params.YVar = 6;
    TChartTrace* trace = graph->AddTrace(vars, file, params, true, false);
    graph->DataChart2D()->xAxis->setRange(100, 200);
    int points = kStart;
    for (auto _ : state) {
        state.PauseTiming();
        points += kStep;
        WriteWhole(path, LiveFileBytes(points));
        state.ResumeTiming();
        window.RefreshGraphTraces();
        graph->DataChart2D()->replot();
    }
    state.counters["points"] = trace ? trace->PointCount() : 0;
}
BENCHMARK(BM_WindowLiveRefreshThousandPoints)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    return lu::bench::RunOffscreenBenchmarks(argc, argv);
}
