// Rebuild of a trace from a 1,000,000-point data file: the whole file, and the 10,000 points a
// growing file adds between two live refreshes; the copy of its data with every point marked.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "datafiles/DataFileOpen.h"
#include "datafiles/VarAvailability.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/TraceCopy.h"
#include "graphs/model/TracesList.h"
#include "graphs/model/tests/TestDataFiles.h"
#include "platform/Files.h"
#include "TempProgramFolder.h"

namespace {

using namespace lu::graphs;

// Measures trace rebuilding, data copying and frequency listing on generated data files. The three
// trace benchmarks share one fixture, built on first use, which holds a trace, the path of its
// file and two ready images of that file, one longer than the other. Swapping the images on disk
// imitates a file that grows. Trace and file keep their state between benchmarks, so each of the
// three puts the short image back before relying on it. The frequency benchmark has a folder and
// file of its own.
constexpr int kPoints = 1'000'000;
constexpr int kNewPoints = 10'000;

std::string Image(int points) {
    test::TFixtureFile f;
    f.Ids = {4, 6, 8};
    f.Points.reserve(static_cast<size_t>(points));
    // Values depend on i alone, so the longer image begins with the same points as the shorter
    // one. For i = 1234 the row is 1.234, 23.4 and 4.57, in the order of Ids.
    for (int i = 0; i < points; ++i)
        f.Points.push_back({i * 0.001, 0.1 * (i % 1000), 0.01 * (i % 777)});
    const auto bytes = f.Build();
    return std::string(bytes.begin(), bytes.end());
}

struct TFixture {
    TFixture() {
        InitialiseGraphRepresentations();
        InitialiseTechRepresentations();
        InitialiseFormulaParser();
        InitGraphSetup(Host.Setup);
        Path = Folder.Root() + "big.kxr";
        Small = Image(kPoints);
        Large = Image(kPoints + kNewPoints);
        lu::platform::ReplaceFileAtomically(Path, Small);
        bool full = false;
        Trace = List.AddTrace(full);
        lu::datafiles::TFileVarRec header;
        lu::datafiles::TDataFileRec rec;
        lu::datafiles::OpenDataFile(Path, header, rec, 0);
        Trace->SetFile(header, rec);
        TTraceParams info;
        info.XVar = 4;
        info.YVar = 6;
        Trace->SetInfo(info);
    }
    lu::test::TTempProgramFolder Folder;
    TTraceHost Host;
    // Takes the address of Host, so Host must stay declared above it: it is then built before the
    // list and destroyed after it.
    TTracesList List{&Host};
    TTrace* Trace = nullptr;
    std::string Path, Small, Large;
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

void BM_FullRebuild(benchmark::State& state) {
    TFixture& f = Fixture();
    // An earlier incremental run leaves the 1,010,000-point image on disk.
    lu::platform::ReplaceFileAtomically(f.Path, f.Small);
    for (auto _ : state) {
        f.Trace->Rebuild(true);
        benchmark::DoNotOptimize(f.Trace->Main.Count());
    }
    state.counters["points"] = f.Trace->Main.Count();
}
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IncrementalRebuild(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        // Each pass must start from a trace that has read just the short file. Without this
        // untimed reset, the second pass would find no new points to read.
        state.PauseTiming();
        lu::platform::ReplaceFileAtomically(f.Path, f.Small);
        f.Trace->Rebuild(true);
        lu::platform::ReplaceFileAtomically(f.Path, f.Large);
        state.ResumeTiming();
        f.Trace->Rebuild(false);
        benchmark::DoNotOptimize(f.Trace->LastReadCount);
    }
    state.counters["read"] = f.Trace->LastReadCount;
}
BENCHMARK(BM_IncrementalRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every point marked and visible: each visible point is looked up among the marked ones.
void BM_CopyMarkedData(benchmark::State& state) {
    TFixture& f = Fixture();
    lu::platform::ReplaceFileAtomically(f.Path, f.Small);
    f.Trace->Rebuild(true);
    f.Host.VisibleRanges = [](TTrace&, TAxisRange& x, TAxisRange& y) {
        x = {-1e300, 1e300};
        y = {-1e300, 1e300};
        return true;
    };
    f.Trace->SelectPointsInRect({100, 100, -1e300, 1e300, -1e300, 1e300});
    std::string text, failure;
    for (auto _ : state) {
        ComposeDataCopy(*f.Trace, text, failure);
        benchmark::DoNotOptimize(text.size());
    }
    state.counters["marked"] = static_cast<double>(f.Trace->MarkedPoints.size());
    // Host lives on in the shared fixture, so the callback is cleared to keep it from acting on
    // later benchmarks.
    f.Host.VisibleRanges = nullptr;
}
BENCHMARK(BM_CopyMarkedData)->Unit(benchmark::kMillisecond)->Iterations(2);

// The frequencies of a file of 200,000 distinct ones (half positive, half negative), as the file selection
// window's "Frequencies" lists them: each is looked for among those listed before.
void BM_FileFrequencies(benchmark::State& state) {
    lu::test::TTempProgramFolder folder;
    test::TFixtureFile f;
    f.Ids = {4, 32};
    constexpr int kFrequencies = 200'000;
    // The negative half falls in whole steps, from -100001 at i = 100,000 to -200000 at i =
    // 199,999.
    for (int i = 0; i < kFrequencies; ++i)
        f.Points.push_back(
            {static_cast<double>(i), i < kFrequencies / 2 ? 1e-6 * std::pow(1.0012, i) : -1.0 - i});
    const auto bytes = f.Build();
    const std::string path = folder.Root() + "spectra.kxr";
    lu::platform::ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end()));
    lu::foundation::TSingleList list;
    // The file is opened again on each pass, so the measured time includes the opening.
    for (auto _ : state) {
        lu::datafiles::TFileVarRec header;
        lu::datafiles::TDataFileRec rec;
        lu::datafiles::OpenDataFile(path, header, rec, 0);
        lu::datafiles::GetFileFrequencies(header, rec, list);
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["frequencies"] = list.Count();
}
BENCHMARK(BM_FileFrequencies)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
