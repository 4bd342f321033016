// A data file of 1 000 000 points of six variables written out as the program's text data file, against
// writing the same bytes from memory with one write, flushed to the disk as the export is before it takes
// its target's name. The export should take at most four times the plain write. LU_BENCH_DIR chooses the disk
// of the temporary folder (/tmp may be memory). The ratio is taken between the best runs of each, in elapsed
// time and in processor time (on a shared machine the elapsed time counts the time the process waited for a
// processor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "TempProgramFolder.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/tests/RawFileMaker.h"
#include "fileio/XLQfileIO.h"
#include "platform/Files.h"
#include "textio/TextDataExport.h"

namespace {

namespace dt = lu::datafiles::test;

constexpr int kPoints = 1'000'000;
constexpr int kBenchCode = 6;

struct TBenchFolder {
    struct TDisk {
        TDisk() {
            if (const char* dir = std::getenv("LU_BENCH_DIR")) ::setenv("TMPDIR", dir, 1);
        }
    } Disk;
    lu::test::TTempProgramFolder Tmp;
};

TBenchFolder* Folder = nullptr;
std::string DataFile, Exported;
double ExportSeconds = 0, WriteSeconds = 0;       // best elapsed time
double ExportCpuSeconds = 0, WriteCpuSeconds = 0; // best processor time
size_t ExportBytes = 0;

// time, control, Ece and three analog inputs: six stored variables, none computed from them.
void MakeDataFile() {
    dt::TRawFile f;
    std::vector<std::vector<double>> none;
    if (!dt::MakeRawFile(Folder->Tmp.Root() + "big.kxr", kBenchCode, {4, 5, 9, 16, 17, 18}, none, f))
        std::abort();
    constexpr int kBlock = 50'000;
    for (int first = 0; first < kPoints; first += kBlock) {
        std::vector<std::vector<double>> points;
        points.reserve(kBlock);
        for (int i = first; i < first + kBlock; ++i)
            points.push_back({i * 0.001, 0.5 + 1e-6 * i, -0.25 + 2e-7 * i, 1.0 / (1 + i % 97),
                              3.14159 * (i % 13), -1e-3 * (i % 1000)});
        if (!dt::AppendPoints(f, points)) std::abort();
    }
    DataFile = f.Name;
}

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Keeps the best elapsed and processor times of the runs of one benchmark.
class TBestTime {
public:
    TBestTime(double& elapsed, double& cpu) : Elapsed(elapsed), Cpu(cpu) {}
    ~TBestTime() {
        const double e = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        const double c = CpuSeconds() - CpuStart;
        Elapsed = Elapsed > 0 ? std::min(Elapsed, e) : e;
        Cpu = Cpu > 0 ? std::min(Cpu, c) : c;
    }

private:
    double& Elapsed;
    double& Cpu;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    double CpuStart = CpuSeconds();
};

void BM_TextExport(benchmark::State& state) {
    const std::string target = Folder->Tmp.Root() + "big.kxt";
    for (auto _ : state) {
        lu::textio::TTextExportRequest request;
        request.StartTime = 1;
        TBestTime best(ExportSeconds, ExportCpuSeconds);
        if (!lu::textio::WriteTextDataFile(target, DataFile, request)) state.SkipWithError("export failed");
    }
    Exported = *lu::platform::ReadWholeFile(target);
    ExportBytes = Exported.size();
    state.counters["MB/s"] = ExportBytes / 1e6 / ExportSeconds;
}
BENCHMARK(BM_TextExport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OneWriteFromMemory(benchmark::State& state) {
    const std::string target = Folder->Tmp.Root() + "copy.kxt";
    for (auto _ : state) {
        TBestTime best(WriteSeconds, WriteCpuSeconds);
        int handle = lu::datafiles::CreateFileRetry(target);
        if (handle < 0 || !lu::datafiles::FileWrite(handle, Exported.data(), Exported.size()))
            state.SkipWithError("write failed");
        lu::datafiles::CloseFileSafe(handle);
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) state.SkipWithError("flush failed");
        if (fd >= 0) ::close(fd);
    }
    state.counters["MB/s"] = Exported.size() / 1e6 / WriteSeconds;
}
BENCHMARK(BM_OneWriteFromMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    TBenchFolder folder;
    Folder = &folder;
    MakeDataFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (WriteSeconds > 0 && WriteCpuSeconds > 0)
        std::printf("text export: %.1f MB in %.3f s (%.1f MB/s); one write: %.3f s; ratio %.2f (goal <= 4); "
                    "processor time %.3f s against %.3f s, ratio %.2f\n",
                    ExportBytes / 1e6, ExportSeconds, ExportBytes / 1e6 / ExportSeconds, WriteSeconds,
                    ExportSeconds / WriteSeconds, ExportCpuSeconds, WriteCpuSeconds,
                    ExportCpuSeconds / WriteCpuSeconds);
    // A digest of the exported text, to check that a faster export writes the same bytes.
    uint64_t digest = 14695981039346656037ull; // FNV-1a
    for (const char c : Exported)
        digest = (digest ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    std::printf("digest of the exported text: %016llx\n", static_cast<unsigned long long>(digest));
    Folder = nullptr;
    return 0;
}
