// What the per-pixel reduction buys, measured against the chart library alone in the same run:
//   (a) open a data file of 1,000,000 points (time, Ewe) and draw it, file read included, against
//       QCustomPlot alone drawing the same points already in memory (QCPGraph, adaptive sampling);
//   (b) the same for a 1,000,000-point voltammogram (Ewe, I; x back and forth), against a QCPCurve;
//   (c) one live tick of 1,000 new points on files of 100,000, 1,000,000 and 10,000,000 points.
// Our lines are anti-aliased as the library's are; the ratios are against the library as it comes
// (anti-aliased), with the plain pen's figures beside them. The library is timed twice: given the points
// as arrays of doubles through its usual setData call (what a program holding the points pays), and
// handed its own containers, shared, so that its times hold no conversion at all (its drawing alone).
// The ratios are printed at the end.
// Run offscreen: build/bench/chartreduction_bench
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/VarCatalogue.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "OffscreenBench.h"

using namespace lu::graphs;
using namespace lu::datafiles;

namespace {

constexpr int kMillion = 1'000'000;
constexpr int kTick = 1000;
// Offsets in the files written here: file header, settings module (2 bytes), then the data module.
constexpr int64_t kDataModuleHeaderAt = kFileHeaderSize + kModuleHeaderSize + 2;
constexpr int64_t kDataLengthAt = kDataModuleHeaderAt + 41;
constexpr int64_t kPointCountAt = kDataModuleHeaderAt + kModuleHeaderSize;
constexpr int64_t kPointsAt = kPointCountAt + kDataHeaderSize;

// Ewe of a time trace: a slow wave (`step` radians a point) with a fast ripple on it.
double TimeEwe(int i, double step) {
    return std::sin(i * step) + 0.01 * std::sin(i * 0.37);
}
constexpr double kWaveStep = 1e-4;

// A cyclic voltammogram: Ewe sweeps up and down 5,000 points a sweep, I follows.
void CvPoint(int i, double& e, double& current) {
    const int half = 5000;
    const int k = i % (2 * half);
    const double s = k < half ? k / double(half) : 2.0 - k / double(half);
    e = s;
    current = (k < half ? 1 : -1) * std::exp(-20 * (s - 0.5) * (s - 0.5)) + 0.1 * s;
}

// Point bytes: time (double) and Ewe (single), or with `cv` time, Ewe and I (singles).
std::vector<uint8_t> PointBytes(int from, int count, bool cv, double step = kWaveStep) {
    const size_t size = cv ? 16 : 12;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * size);
    for (int k = 0; k < count; ++k) {
        const int i = from + k;
        uint8_t* p = bytes.data() + static_cast<size_t>(k) * size;
        PutF64(p, i * 0.001);
        if (cv) {
            double e = 0, current = 0;
            CvPoint(i, e, current);
            PutF32(p + 8, static_cast<float>(e));
            PutF32(p + 12, static_cast<float>(current));
        } else {
            PutF32(p + 8, static_cast<float>(TimeEwe(i, step)));
        }
    }
    return bytes;
}

std::string WriteDataFile(const QTemporaryDir& dir, const std::string& name, int points, bool cv,
                          double step = kWaveStep) {
    std::vector<uint8_t> header(kDataHeaderSize, 0);
    PutI32(header.data(), points);
    header[4] = cv ? 3 : 2;
    PutI16(header.data() + 5, 4);
    PutI16(header.data() + 7, 6);
    if (cv) PutI16(header.data() + 9, 8);
    const int pointSize = cv ? 16 : 12;
    std::vector<uint8_t> set(2);
    PutI16(set.data(), cv ? 5 : 6);
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto write = [&](const uint8_t* p, size_t n) {
        out.write(reinterpret_cast<const char*>(p), std::streamsize(n));
    };
    const auto file = BuildFileHeader();
    write(file.data(), file.size());
    auto h = EncodeModuleHeader(kSetShort, kSetLong, 2, 0, "01/02/03");
    write(h.data(), h.size());
    write(set.data(), set.size());
    h = EncodeModuleHeader(kDataShort, kDataLong, kDataHeaderSize + points * pointSize, 2, "01/02/03");
    write(h.data(), h.size());
    write(header.data(), header.size());
    for (int from = 0; from < points; from += kMillion) {
        const auto block = PointBytes(from, std::min(kMillion, points - from), cv, step);
        write(block.data(), block.size());
    }
    return path;
}

// Appends points to a time-Ewe file written above, as the recording does: points, then the counts.
void AppendPoints(const std::string& path, int& points, int count, double step) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    const auto bytes = PointBytes(points, count, false, step);
    f.seekp(kPointsAt + int64_t{points} * 12);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    points += count;
    uint8_t v[4];
    PutI32(v, kDataHeaderSize + points * 12);
    f.seekp(kDataLengthAt);
    f.write(reinterpret_cast<const char*>(v), 4);
    PutI32(v, points);
    f.seekp(kPointCountAt);
    f.write(reinterpret_cast<const char*>(v), 4);
}

struct TFiles {
    QTemporaryDir Dir;
    std::string Time, Cv;
    TFiles() {
        Time = WriteDataFile(Dir, "time.kxr", kMillion, false);
        Cv = WriteDataFile(Dir, "cv.kxr", kMillion, true);
    }
};

TFiles& Files() {
    static TFiles files;
    return files;
}

// A graph shown (offscreen) with its chart at 800 x 600, laid out.
void ShowAt800x600(TTeeGraph& graph) {
    graph.show();
    QCoreApplication::processEvents();
    const QSize chart = graph.DataChart2D()->size();
    graph.resize(graph.width() + 800 - chart.width(), graph.height() + 600 - chart.height());
    QCoreApplication::processEvents();
    graph.DataChart2D()->replot();
}

// The program: the file opened into a trace of a chart of 800 x 600, axes scaled, drawn.
void OpenAndDraw(benchmark::State& state, const std::string& path, int xVar, int yVar) {
    TTeeGraph graph;
    ShowAt800x600(graph);
    TChartTrace* trace = nullptr;
    for (auto _ : state) {
        graph.ClearTraces(false);
        lu::foundation::TFileVarRec vars;
        lu::foundation::TDataFileRec file;
        OpenFileData(path, vars, file);
        TTraceParams params;
        params.XVar = static_cast<uint16_t>(xVar);
        params.YVar = static_cast<uint16_t>(yVar);
        trace = graph.AddTrace(vars, file, params, true, false);
        graph.Controler()->AutoScale(1);
        graph.DataChart2D()->replot();
    }
    state.counters["points"] = trace ? trace->PointCount() : 0;
    state.counters["drawn"] = trace ? trace->PlottableDataCount() : 0;
}

void BM_A_OpenAndDrawTimeFile(benchmark::State& state) {
    OpenAndDraw(state, Files().Time, 4, 6);
}
BENCHMARK(BM_A_OpenAndDrawTimeFile)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_B_OpenAndDrawVoltammogram(benchmark::State& state) {
    OpenAndDraw(state, Files().Cv, 6, 8);
}
BENCHMARK(BM_B_OpenAndDrawVoltammogram)->Unit(benchmark::kMillisecond)->MinTime(2);

// The chart library alone, given the points in memory: handed over, axes scaled, drawn.
void LibraryAlone(benchmark::State& state, bool cv, bool plainPen, bool throughSetData = false) {
    QCustomPlot chart;
    chart.resize(800, 600);
    QVector<QCPGraphData> line;
    QVector<QCPCurveData> curve;
    QVector<double> keys, values;
    for (int i = 0; i < kMillion; ++i) {
        double e = 0, current = 0;
        if (cv) {
            CvPoint(i, e, current);
            curve.append(QCPCurveData(i, static_cast<float>(e), static_cast<float>(current)));
            keys.append(static_cast<float>(e));
            values.append(static_cast<float>(current));
        } else {
            line.append(QCPGraphData(i * 0.001, static_cast<float>(TimeEwe(i, kWaveStep))));
            keys.append(i * 0.001);
            values.append(static_cast<float>(TimeEwe(i, kWaveStep)));
        }
    }
    QCPAbstractPlottable* plot = nullptr;
    if (cv)
        plot = new QCPCurve(chart.xAxis, chart.yAxis);
    else
        plot = chart.addGraph();
    if (auto* g = qobject_cast<QCPGraph*>(plot)) g->setAdaptiveSampling(true);
    if (plainPen) plot->setAntialiased(false);
    for (auto _ : state) {
        if (throughSetData) {
            if (auto* g = qobject_cast<QCPGraph*>(plot)) g->setData(keys, values, true);
            if (auto* c = qobject_cast<QCPCurve*>(plot)) c->setData(keys, values);
        } else {
            if (auto* g = qobject_cast<QCPGraph*>(plot)) g->data()->set(line, true);
            if (auto* c = qobject_cast<QCPCurve*>(plot)) c->data()->set(curve, true);
        }
        chart.rescaleAxes();
        chart.replot();
    }
}

void BM_A_LibraryAloneTime(benchmark::State& s) {
    LibraryAlone(s, false, false);
}
void BM_A_LibraryAloneTimePlainPen(benchmark::State& s) {
    LibraryAlone(s, false, true);
}
void BM_B_LibraryAloneCurve(benchmark::State& s) {
    LibraryAlone(s, true, false);
}
void BM_B_LibraryAloneCurvePlainPen(benchmark::State& s) {
    LibraryAlone(s, true, true);
}
void BM_A_LibraryGivenArraysTime(benchmark::State& s) {
    LibraryAlone(s, false, false, true);
}
void BM_B_LibraryGivenArraysCurve(benchmark::State& s) {
    LibraryAlone(s, true, false, true);
}
BENCHMARK(BM_A_LibraryGivenArraysTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B_LibraryGivenArraysCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A_LibraryAloneTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A_LibraryAloneTimePlainPen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B_LibraryAloneCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B_LibraryAloneCurvePlainPen)->Unit(benchmark::kMillisecond);

// (c) A graph shows a growing file with the user's zoom; a tick reads the 1,000 new points and draws.
// Appending to the file is not timed. The wave spans the file whatever its size, so that every file
// draws the same picture (the cost of drawing it depends on the picture, not on the points).
void BM_C_LiveTick(benchmark::State& state) {
    const int start = static_cast<int>(state.range(0));
    const double step = 2 * M_PI / start;
    QTemporaryDir dir;
    const std::string path = WriteDataFile(dir, "live.kxr", start, false, step);
    int points = start;
    TTeeGraph graph;
    ShowAt800x600(graph);
    lu::foundation::TFileVarRec vars;
    lu::foundation::TDataFileRec file;
    OpenFileData(path, vars, file);
    TTraceParams params;
    params.XVar = 4;
    params.YVar = 6;
    TChartTrace* trace = graph.AddTrace(vars, file, params, true, false);
    graph.DataChart2D()->xAxis->setRange(0, points * 0.001 * 1.5);
    graph.DataChart2D()->yAxis->setRange(-1.2, 1.2);
    graph.DataChart2D()->replot();
    // One tick untimed: the arrays, sized to the file when it was opened, grow once here (later they
    // grow by doubling, a copy every time the trace has doubled, whatever the tick).
    AppendPoints(path, points, kTick, step);
    graph.RefreshTracesIfShown();
    graph.DataChart2D()->replot();
    for (auto _ : state) {
        state.PauseTiming();
        AppendPoints(path, points, kTick, step);
        state.ResumeTiming();
        graph.RefreshTracesIfShown();
        graph.DataChart2D()->replot();
    }
    state.counters["points"] = trace ? trace->PointCount() : 0;
    state.counters["drawn"] = trace ? trace->PlottableDataCount() : 0;
}
BENCHMARK(BM_C_LiveTick)
    ->Arg(100'000)
    ->Arg(kMillion)
    ->Arg(10 * kMillion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

// Keeps each benchmark's CPU time per iteration to print the ratios after the run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> CpuMs;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                CpuMs[r.benchmark_name()] =
                    r.GetAdjustedCPUTime() * (r.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
        ConsoleReporter::ReportRuns(runs);
    }
    // The benchmark of that name, or of that name followed by its arguments.
    double At(const std::string& name) const {
        for (const auto& [full, ms] : CpuMs)
            if (full == name || full.rfind(name + "/", 0) == 0) return ms;
        return NAN;
    }
};

} // namespace

int main(int argc, char** argv) {
    TRatioReporter reporter;
    const int failed =
        lu::bench::RunOffscreenBenchmarks(argc, argv, &reporter, [] { InitialiseGraphRepresentations(); });
    if (failed) return failed;
    const double a = reporter.At("BM_A_OpenAndDrawTimeFile"), b = reporter.At("BM_B_OpenAndDrawVoltammogram");
    const double qa = reporter.At("BM_A_LibraryAloneTime"),
                 qap = reporter.At("BM_A_LibraryAloneTimePlainPen");
    const double qb = reporter.At("BM_B_LibraryAloneCurve"),
                 qbp = reporter.At("BM_B_LibraryAloneCurvePlainPen");
    const double ga = reporter.At("BM_A_LibraryGivenArraysTime"),
                 gb = reporter.At("BM_B_LibraryGivenArraysCurve");
    std::printf("\nRatios (CPU time, ours / chart library alone; goal at most 0.3):\n");
    std::printf("  (a) 1,000,000-point time file, read and drawn:  %.3f against the library given arrays "
                "through setData; %.3f against its drawing alone (plain pen: %.3f)\n",
                a / ga, a / qa, a / qap);
    std::printf("  (b) 1,000,000-point voltammogram, read and drawn: %.3f against the library given arrays "
                "through setData; %.3f against its drawing alone (plain pen: %.3f)\n",
                b / gb, b / qb, b / qbp);
    const double t1 = reporter.At("BM_C_LiveTick/100000"), t3 = reporter.At("BM_C_LiveTick/10000000");
    std::printf("  (c) live tick of 1,000 points, 10,000,000-point file / 100,000-point file: %.3f "
                "(goal at most 1.5)\n",
                t3 / t1);
    return 0;
}
