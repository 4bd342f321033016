// The options file and the sections of the user settings (the same ini file of the program folder),
// each subsystem's section as the program lists them, and the ini reader under them.
#include "FuzzSupport.h"
#include "experiments/OnlineCheckSettings.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphSettings.h"
#include "platform/IniFile.h"
#include "simulation/CircuitSettings.h"
#include "textio/TextImportSettings.h"

using namespace lu::foundation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    const std::string path = lu::fuzz::WriteInput(data, size, "OndrixLuvenor.ini");
    {
        const lu::platform::TIniFile ini(path);
        for (const auto& section : ini.ReadSections())
            ini.ReadSectionValues(section);
    }
    TIniOptions options;
    options.Load(path);
    TUserSettings values;
    lu::graphs::TMemoryRepresentationStore store;
    std::vector<std::string> circuits;
    lu::experiments::TOnlineCheckSettings onlineCheck;
    TCustomUnitsSection units;
    TOptionsSection optionsSection(values);
    TFileSection file(values);
    lu::graphs::TGraphSettingsSection graph(values, store);
    lu::textio::TTextImportSection textImport(values);
    lu::simulation::TCircuitSettingsSection circuitSection(values, circuits);
    TChannelsSection channels;
    lu::experiments::TOnlineCheckSection update(onlineCheck);
    LoadUserSettings(
        path, {&units, &optionsSection, &file, &graph, &textImport, &circuitSection, &channels, &update});
    return 0;
}
