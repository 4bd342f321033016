// Loading a user settings file of N user circuits: the time per circuit stays flat as N grows.
#include <benchmark/benchmark.h>

#include <string>

#include "TempProgramFolder.h"
#include "foundation/GlobalTables.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"

namespace {

void LoadUserCircuits(benchmark::State& state) {
    lu::test::TTempProgramFolder folder;
    lu::foundation::InitialiseGlobalTables();
    lu::foundation::InitialiseSettingChoices();
    const auto count = static_cast<int>(state.range(0));
    std::string text = "[Circuit]\r\nCircuitNb=" + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i)
        text += "Circuit" + std::to_string(i) + "=R1+(C1/R2)+Q" + std::to_string(i) + "\r\n";
    folder.WriteFile("bin/OndrixLuvenor.ini", text);
    const std::string path = folder.ProgramFolder() + "OndrixLuvenor.ini";
    for (auto _ : state)
        benchmark::DoNotOptimize(lu::foundation::LoadUserSettings(path));
    state.SetItemsProcessed(state.iterations() * count);
    lu::foundation::FinaliseGlobalTables();
}
BENCHMARK(LoadUserCircuits)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
