// Importing a text file of 1 000 000 lines and 6 tab-separated columns (with a title line) into a
// modular data file through the data-file opening's converter. The file is written once into
// LU_BENCH_DIR (a temporary folder when unset) as "import-1m.txt"; import_vs_pandas.py reads the same
// file with pandas and prints the ratio of the two times (goal: at most 0.5). The same for the
// program's own text data file of that size opened as a data file ("own-1m.kxt", own_text_vs_pandas.py).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "textio/ForeignFormats.h"
#include "textio/TextDataConverter.h"

namespace {

constexpr int kLines = 1000000;

std::string BenchFolder(std::unique_ptr<lu::test::TTempProgramFolder>& temp) {
    if (const char* dir = std::getenv("LU_BENCH_DIR"); dir && *dir) {
        std::string folder = dir;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    temp = std::make_unique<lu::test::TTempProgramFolder>();
    return temp->Root();
}

// Time, Ewe, I, Ece, control voltage and control current as a recording program writes them.
void WriteInput(const std::string& name) {
    if (std::filesystem::exists(name)) return;
    std::ofstream out(name, std::ios::binary);
    out << "Time(s)\tEwe(V)\tIwe(A)\tEce(V)\tEc(V)\tIc(A)\r\n";
    char line[160];
    for (int i = 0; i < kLines; ++i) {
        const double t = i * 0.001;
        const int n =
            std::snprintf(line, sizeof line, "%.6f\t%.6f\t%.6e\t%.6f\t%.6f\t%.6e\r\n", t,
                          0.5 + 0.25 * ((i % 2000) - 1000) / 1000.0, 1.0e-3 * ((i % 777) - 388) / 388.0,
                          -0.1 - 1e-5 * (i % 100), 0.5 + 1e-4 * (i % 50), 2.0e-3 * ((i % 333) - 166) / 166.0);
        out.write(line, n);
    }
}

void ImportMillionLines(benchmark::State& state) {
    std::unique_ptr<lu::test::TTempProgramFolder> temp;
    const std::string folder = BenchFolder(temp);
    const std::string input = folder + "import-1m.txt";
    const std::string output = folder + "import-1m.tmp";
    WriteInput(input);
    lu::test::TScriptedMessageBoxes boxes;
    lu::foundation::InitialiseSettingChoices();
    lu::foundation::UserSettings() = lu::foundation::TUserSettings{};
    for (auto _ : state) {
        if (!lu::textio::TextDataConverter().ImportForeignText(input, output, lu::textio::kFmtGamry)) {
            state.SkipWithError("the import failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    std::fprintf(stderr, "input: %s\n", input.c_str());
    std::filesystem::remove(output);
}
BENCHMARK(ImportMillionLines)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The program's own text data file: two header lines, the title line and 1 000 000 points of six
// columns, as "own-1m.kxt" (own_text_vs_pandas.py compares it with pandas).
void WriteOwnText(const std::string& name) {
    if (std::filesystem::exists(name)) return;
    std::ofstream out(name, std::ios::binary);
    out << "Ondrix ASCII FILE\r\nNb header lines : 3\r\ntime/s\tEwe/V\tI/mA\tEce/V\tcontrol/V\t<I>/mA\r\n";
    char line[160];
    for (int i = 0; i < kLines; ++i) {
        const int n =
            std::snprintf(line, sizeof line, "%.4f\t%.7g\t%.7g\t%.7g\t%.7g\t%.7g\r\n", i * 0.001,
                          0.5 + 0.25 * ((i % 2000) - 1000) / 1000.0, ((i % 777) - 388) / 388.0,
                          -0.1 - 1e-5 * (i % 100), 0.5 + 1e-4 * (i % 50), 2.0 * ((i % 333) - 166) / 166.0);
        out.write(line, n);
    }
}

void ConvertOwnTextMillionLines(benchmark::State& state) {
    std::unique_ptr<lu::test::TTempProgramFolder> temp;
    const std::string folder = BenchFolder(temp);
    const std::string input = folder + "own-1m.kxt";
    const std::string output = folder + "own-1m.tmp";
    WriteOwnText(input);
    lu::test::TScriptedMessageBoxes boxes;
    for (auto _ : state) {
        if (!lu::textio::TextDataConverter().ConvertTextToModular(output, input)) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    std::fprintf(stderr, "input: %s\n", input.c_str());
    std::filesystem::remove(output);
}
BENCHMARK(ConvertOwnTextMillionLines)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
