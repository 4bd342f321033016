// 10,000 lines written to the application log, against 10,000 plain appends of the same lines to a
// file (open, append, close each). The log's own work (its cross-instance lock, the change check,
// the trimming of its entries and the occasional atomic compaction) should cost at most five times
// the appends. The files lie in a temporary program folder (LU_BENCH_DIR chooses its disk: set it to
// a folder on a normal disk, as /tmp may be memory).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TempProgramFolder.h"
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

} // namespace

BENCHMARK_MAIN();
