// What a chart costs with large and growing traces: drawing a trace of 1,000,000 points (a growing
// time axis, drawn as an undersampled fast line, and a voltammogram sweeping back and forth), and a
// live refresh that appends 1,000 points to a trace and redraws the chart, and the same refresh of a
// graph window reading the new points from a growing data file; and drawing the 3D view of the
// largest file the 3D view takes (15,000 points), with and without its cutting plane. Run offscreen.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <cmath>
#include <numbers>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <tuple>

#include "datafiles/DataModule.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "graphs/model/CuttingPlan.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/windows/TraceDisplayRules.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "OffscreenBench.h"
#include "catalogue/TechniqueCodes.h"

using namespace lu::graphs;

namespace {

constexpr int kMillion = 1'000'000;

// A chart of a usual size with one trace of the given style.
struct TChartBench {
    QCustomPlot Chart;
    TChartTrace* Trace = nullptr;
    TTrace Model{nullptr}; // a trace of no list: it draws its rebuilds itself
    std::unique_ptr<TChartTrace> Owned;
    explicit TChartBench(int64_t points) {
        Chart.resize(800, 600);
        Owned = std::make_unique<TChartTrace>(&Chart, Model);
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

// The 3D view of an impedance file of 15,000 points (150 spectra of 100 frequencies, the potential
// stepping from one spectrum to the next): -Im(Z) against Re(Z), the potential in depth, so that the
// trace holds one slice for the file and one per frequency. Each iteration draws the 3D chart whole
// into an image of 800 x 400 pixels (the 3D half of the 2D/3D view); argument 1 shows the cutting
// plane with its cut series; argument 2 turns the view so that the depth runs across the screen and
// the slices are drawn with their thickness along the depth axis.
std::string ImpedanceFileBytes(int spectra, int frequencies) {
    using namespace lu::datafiles;
    const int points = spectra * frequencies;
    constexpr size_t kPointBytes = 8 + 4 * 4;
    std::vector<uint8_t> data(405, 0);
    PutI32(data.data(), points);
    const int16_t ids[] = {kVarTime_s, kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarEwe_V};
    data[4] = static_cast<uint8_t>(std::size(ids));
    for (size_t k = 0; k < std::size(ids); ++k)
        PutI16(data.data() + 5 + 2 * k, ids[k]);
    data.resize(405 + static_cast<size_t>(points) * kPointBytes);
    for (int i = 0; i < points; ++i) {
        const int s = i / frequencies, k = i % frequencies;
        const double w = 2 * std::numbers::pi * 1e5 * std::pow(10.0, -6.0 * k / frequencies);
        const double r = 10 + s * 0.1, rct = 100 + s, c = 1e-5;
        const double d = 1 + w * w * rct * rct * c * c; // a resistance in series with an RC circuit
        uint8_t* p = data.data() + 405 + static_cast<size_t>(i) * kPointBytes;
        PutF64(p, i * 0.5);
        PutF32(p + 8, static_cast<float>(w / (2 * std::numbers::pi)));
        PutF32(p + 12, static_cast<float>(r + rct / d));
        PutF32(p + 16, static_cast<float>(w * rct * rct * c / d));
        PutF32(p + 20, static_cast<float>(0.01 * s));
    }
    std::vector<uint8_t> bytes;
    auto file = BuildFileHeader();
    bytes.assign(file.begin(), file.end());
    std::vector<uint8_t> set(2);
    PutI16(set.data(), lu::catalogue::expcode::PEIS);
    for (auto [name, module, version] : {std::tuple{kSetShort, &set, 0}, std::tuple{kDataShort, &data, 2}}) {
        auto h = EncodeModuleHeader(name, "bench", static_cast<int32_t>(module->size()), version, "01/02/03");
        bytes.insert(bytes.end(), h.begin(), h.end());
        bytes.insert(bytes.end(), module->begin(), module->end());
    }
    return std::string(bytes.begin(), bytes.end());
}

void BM_Draw3DViewOf15000PointFile(benchmark::State& state) {
    using namespace lu::datafiles;
    InitialiseGraphRepresentations();
    QTemporaryDir dir;
    const std::string path = dir.filePath("eis.kxr").toStdString();
    WriteWhole(path, ImpedanceFileBytes(150, 100));
    TTeeGraphWin window;
    window.resize(800, 800);
    TTeeGraph* graph = window.AddGraph();
    TFileSelection entries{};
    for (int i : {0, 1}) {
        TFileSelectionEntry& e = entries[static_cast<size_t>(i)];
        OpenFileData(path, e.Vars, e.File);
        e.Selected = true;
        e.XVar = kVarReZ_Ohm;
        e.YVar = i == 0 ? kVarMinusImZ_Ohm : kVarEwe_V;
        e.Y2Axis = i == 0 ? 0 : 1;
    }
    TGraphRepresentation threeD;
    threeD.Graph3D = 1;
    graph->ApplyFileSelection(entries, threeD, true);
    graph->SetViewMode(true, 1);
    if (state.range(0) == 1) graph->ShowCuttingPlan(true);
    if (state.range(0) == 2) graph->View3D.Rotation = 300;
    QCustomPlot* chart = graph->DataChart3D();
    TTrace* trace = graph->Trace3DModel();
    for (auto _ : state) {
        QPixmap image = chart->toPixmap(800, 400);
        benchmark::DoNotOptimize(image);
    }
    state.counters["points"] = trace ? trace->Main.Count() : 0;
    state.counters["slices"] = trace ? static_cast<double>(trace->Slices.size()) : 0;
    state.counters["cut"] = trace ? trace->CutSeries.Count() : 0;
}
BENCHMARK(BM_Draw3DViewOf15000PointFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return lu::bench::RunOffscreenBenchmarks(argc, argv);
}
