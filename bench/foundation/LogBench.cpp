// 10,000 lines written to the application log, and 10,000 lines appended to a general log that is
// already past its trimming size (2,000,000 bytes, 10,000 lines), each against 10,000 plain appends of
// the same lines to a file (open, append, close each). The logs' own work (the application log's
// cross-instance lock, the change check, the trimming of its entries and the occasional atomic
// compaction; the general log's line count and its trimming every 10,000 lines) should cost at most five
// times the appends: a burst of lines must not cost a whole-file rewrite or read each. The ratios are
// printed after the table. The files lie in a temporary program folder (LU_BENCH_DIR chooses its disk:
// set it to a folder on a normal disk, as /tmp may be memory).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "TempProgramFolder.h"
#include "foundation/GlobalsLog.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "platform/Files.h"

namespace {

using namespace lu::foundation;

constexpr int kLines = 10'000;

std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    texts.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        texts.push_back("Channel " + std::to_string(1 + i % 16) +
                        ": GetData error -200 (connection lost), pass " + std::to_string(i));
    return texts;
}

struct TFolder {
    struct TDisk {
        TDisk() {
            if (const char* dir = std::getenv("LU_BENCH_DIR")) ::setenv("TMPDIR", dir, 1);
        }
    } Disk; // before the folder is made
    lu::test::TTempProgramFolder Tmp;
};

void BM_ApplicationLog(benchmark::State& state) {
    const auto texts = Texts();
    for (auto _ : state) {
        state.PauseTiming();
        TFolder folder;
        InitialiseApplicationLog();
        state.ResumeTiming();
        for (const auto& text : texts)
            WriteLogMessage("Error", text);
        state.PauseTiming();
        benchmark::DoNotOptimize(ApplicationLogEntries().size());
        FinaliseApplicationLog();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_ApplicationLog)->Unit(benchmark::kMillisecond)->Iterations(5);

// A general log of 2,000,001 bytes in 10,000 lines: past its trimming size, half way to the line count
// that trims it.
std::string LongGeneralLog() {
    std::string text;
    constexpr int kOldLines = 10'000;
    for (int i = 0; i < kOldLines; ++i) {
        std::string line = "old line " + std::to_string(i) + " ";
        line.append(198 - line.size(), 'x');
        text += line + "\r\n";
    }
    text.insert(0, 1, 'x');
    return text;
}

void BM_GeneralLogPastItsTrimmingSize(benchmark::State& state) {
    const auto texts = Texts();
    const std::string before = LongGeneralLog();
    for (auto _ : state) {
        state.PauseTiming();
        TFolder folder;
        const std::string path = folder.Tmp.Root() + "general.log";
        lu::platform::ReplaceFileAtomically(path, before);
        InitialiseGeneralLogs();
        ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.GeneralLogPath = path; });
        state.ResumeTiming();
        for (const auto& text : texts)
            WriteLog(text, false, true, false, true, 1);
        state.PauseTiming();
        InitialiseGeneralLogs();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_GeneralLogPastItsTrimmingSize)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainAppends(benchmark::State& state) {
    const auto texts = Texts();
    for (auto _ : state) {
        state.PauseTiming();
        TFolder folder;
        const std::string path = folder.Tmp.Root() + "plain.log";
        state.ResumeTiming();
        for (const auto& text : texts) {
            const std::string line = "[" + DefaultDateTimeText(NowDateTime()) + "]Error>" + text + "\r\n";
            lu::platform::AppendToFile(path, line);
        }
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_PlainAppends)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps the real time of every benchmark to print the ratios after the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) Times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        const auto it = Times.find(name);
        return it == Times.end() ? -1 : it->second;
    }
    std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.Time("BM_PlainAppends");
    for (const char* name : {"BM_ApplicationLog", "BM_GeneralLogPastItsTrimmingSize"})
        if (const double t = reporter.Time(name); t > 0 && plain > 0)
            std::printf("%s / BM_PlainAppends = %.2f (goal <= 5)\n", name, t / plain);
    benchmark::Shutdown();
    return 0;
}
