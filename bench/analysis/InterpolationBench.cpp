// Linear Interpolation of a 1 000 000-point data file (time, Ewe, I, dq, cycle number) onto a grid of as
// many points: the times read, every column resampled, the charge redistributed and the file written.
#include "analysis/LinearInterpolation.h"
#include "analysis/ResultFiles.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace lu::analysis;
namespace df = lu::datafiles;

namespace {

// Times one whole interpolation per iteration, from opening a generated source file to writing the
// result. The source is built once, in a static object, before the timed loop starts, and its
// folder is removed when the program ends. Within the loop each step feeds the next: header and
// record, then times, then grid size and step, then the written file.
constexpr int kIntplBenchPoints = 1000000;

struct TIntplBenchFile {
    std::string Folder, Source;
    TIntplBenchFile() {
        Folder = (std::filesystem::temp_directory_path() / "lu_intpl_bench").string() + "/";
        std::filesystem::create_directories(Folder);
        Source = Folder + "cell.kxr";
        std::vector<std::vector<double>> c(5);
        for (auto& col : c)
            col.reserve(kIntplBenchPoints);
        for (int i = 0; i < kIntplBenchPoints; ++i) {
            // The step is 0.11 except at every seventh point, where it is 0.04 (0.66 at i = 6,
            // 0.70 at i = 7): uneven, but still increasing.
            const double t = 0.1 * i + 0.01 * (i % 7); // irregular sampling
            c[0].push_back(t);
            c[1].push_back(0.5 + 1e-6 * i);
            c[2].push_back(1e-3 * (i % 100));
            c[3].push_back(1e-6);
            c[4].push_back(i / 1000);
        }
        WriteResultFile(Source,
                        {df::kVarTime_s, df::kVarEwe_V, df::kVarI_mA, df::kVarDq_mAh, df::kVarCycleNumber}, c,
                        false);
    }
    ~TIntplBenchFile() {
        // With an error_code a failed removal is reported in ec rather than thrown, which in a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
};

void BM_LinearInterpolation1M(benchmark::State& state) {
    static TIntplBenchFile file;
    const std::string out = InterpolationFileName(file.Source);
    for (auto _ : state) {
        df::TFileVarRec header;
        df::TDataFileRec rec;
        std::vector<float> times;
        std::string error;
        int64_t n = 0;
        float dt = 0;
        // The chain runs left to right and stops at the first failure, so NbPoints is read only
        // after a successful open.
        if (!df::OpenFileDataCache(file.Source, header, rec) ||
            !ReadInterpolationTimes(header, rec, 0, header.NbPoints - 1, times, error) ||
            !InterpolationGridSize(true, kIntplBenchPoints, 0, times, n, dt, error) ||
            !WriteInterpolatedFile(file.Source, file.Source, 0, times, static_cast<int32_t>(n), dt, out,
                                   error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kIntplBenchPoints);
}
BENCHMARK(BM_LinearInterpolation1M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
