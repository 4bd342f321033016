// Importing a text file of 1 000 000 lines and 6 tab-separated columns (with a title line) into a
// modular data file through the data-file opening's converter. The file is written once into
// LU_BENCH_DIR (a temporary folder when unset) as "import-1m.txt"; import_vs_pandas.py reads the same
// file with pandas and prints the ratio of the two times (goal: at most 0.5). The same for the
// program's own text data file of that size opened as a data file ("own-1m.kxt", own_text_vs_pandas.py).
// Three texts without a title line (dashes, Cyrillic text, NUL bytes) are refused within half a second,
// and a text whose title line comes after 5 MB of header lines (100 000 lines) is imported within a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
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

// Texts without a title line that once held the window for seconds to minutes: every character tried
// every title. Each must now be refused within half a second (the limit the ratio is printed against).
constexpr double kHostileLimitSeconds = 0.5;

std::string HostileText(int kind) {
    switch (kind) {
    case 0: { // 400 KB of dashes in lines of 80
        std::string line(80, '-');
        std::string text;
        while (text.size() < 400'000)
            text += line + "\r\n";
        return text;
    }
    case 1: { // 348 KB of Cyrillic text (UTF-8 bytes), words and lines
        const std::string word = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ";
        std::string text;
        while (text.size() < 348'000)
            text += text.size() % 1000 < word.size() ? word + "\r\n" : word;
        return text;
    }
    default: // 3 MB of NUL bytes: one line
        return std::string(3'000'000, '\0');
    }
}

void ImportHostileText(benchmark::State& state) {
    static const char* const kNames[] = {"dashes", "cyrillic", "nul"};
    const int kind = static_cast<int>(state.range(0));
    std::unique_ptr<lu::test::TTempProgramFolder> temp;
    const std::string folder = BenchFolder(temp);
    const std::string input = folder + "hostile-" + kNames[kind] + ".txt";
    std::ofstream(input, std::ios::binary) << HostileText(kind);
    lu::test::TScriptedMessageBoxes boxes;
    boxes.AllowUnscripted();
    lu::foundation::InitialiseSettingChoices();
    lu::foundation::UserSettings() = lu::foundation::TUserSettings{};
    double best = 1e9, bestCpu = 1e9;
    for (auto _ : state) {
        const auto wall = std::chrono::steady_clock::now();
        const std::clock_t cpu = std::clock();
        if (lu::textio::TextDataConverter().ImportForeignText(input, folder + "hostile.kxr",
                                                              lu::textio::kFmtGamry)) {
            state.SkipWithError("a text without titles was imported");
            break;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        bestCpu = std::min(bestCpu, double(std::clock() - cpu) / CLOCKS_PER_SEC);
    }
    std::fprintf(stderr,
                 "%-8s refused in %.3f s elapsed, %.3f s processor: %.3f and %.3f of the %.1f s limit\n",
                 kNames[kind], best, bestCpu, best / kHostileLimitSeconds, bestCpu / kHostileLimitSeconds,
                 kHostileLimitSeconds);
    std::filesystem::remove(input);
}
BENCHMARK(ImportHostileText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The title line is looked for up to the end of the text: a header of 100 000 lines (5 MB) before it is
// read through in time proportional to it (the limit the ratio is printed against: one second).
constexpr double kLateTitleLimitSeconds = 1.0;

void ImportTitleAfterLongHeader(benchmark::State& state) {
    std::unique_ptr<lu::test::TTempProgramFolder> temp;
    const std::string folder = BenchFolder(temp);
    const std::string input = folder + "late-title.txt";
    {
        std::ofstream out(input, std::ios::binary);
        const std::string line = "cell kept at rest, reference electrode checked: 1\r\n";
        for (int i = 0; i < 100'000; ++i)
            out << line;
        out << "Time\tEwe(V)\r\n1\t0.5\r\n2\t0.6\r\n";
    }
    lu::test::TScriptedMessageBoxes boxes;
    boxes.AllowUnscripted();
    lu::foundation::InitialiseSettingChoices();
    lu::foundation::UserSettings() = lu::foundation::TUserSettings{};
    double best = 1e9;
    for (auto _ : state) {
        const auto wall = std::chrono::steady_clock::now();
        if (!lu::textio::TextDataConverter().ImportForeignText(input, folder + "late-title.kxr",
                                                               lu::textio::kFmtGamry)) {
            state.SkipWithError("the title line after the long header was not found");
            break;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        std::filesystem::remove(folder + "late-title.kxr");
    }
    std::fprintf(stderr, "title after %.1f MB imported in %.3f s: %.3f of the %.1f s limit\n",
                 double(std::filesystem::file_size(input)) / 1e6, best, best / kLateTitleLimitSeconds,
                 kLateTitleLimitSeconds);
    std::filesystem::remove(input);
}
BENCHMARK(ImportTitleAfterLongHeader)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
