// Loading a user settings file of N numbered keys (the custom units; the circuits read theirs the same
// way, through foundation::TIniSectionValues): the time per key stays flat as N grows.
#include <benchmark/benchmark.h>

#include <string>

#include "TempProgramFolder.h"
#include "foundation/GlobalTables.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"

namespace {

void LoadCustomUnitKeys(benchmark::State& state) {
    lu::test::TTempProgramFolder folder;
    lu::foundation::InitialiseGlobalTables();
    lu::foundation::InitialiseSettingChoices();
    const auto count = static_cast<int>(state.range(0));
    std::string text = "[External Device]\r\nCustomUnitNb=" + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i)
        text += "CustomUnit" + std::to_string(i) + "=unit" + std::to_string(i) + "/V\r\n";
    folder.WriteFile("bin/OndrixLuvenor.ini", text);
    const std::string path = folder.ProgramFolder() + "OndrixLuvenor.ini";
    for (auto _ : state)
        benchmark::DoNotOptimize(lu::foundation::LoadCustomUnits(path));
    state.SetItemsProcessed(state.iterations() * count);
    lu::foundation::FinaliseGlobalTables();
}
BENCHMARK(LoadCustomUnitKeys)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
