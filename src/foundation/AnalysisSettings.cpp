/*
 * Moves channel filter settings between a record and an ini section, and settles where the
 * simulation settings file lives. Reading and writing go through one field table, so both use the
 * same keys.
 */
#include "foundation/AnalysisSettings.h"

#include "foundation/IniFields.h"
#include "foundation/LuFolders.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace lu::foundation {
namespace {

constexpr const char* kSimulationSettingsName = "Ondrix.ini";

// The table holds the addresses of r's members, so r must outlive it.
TIniFields FilterFields(TChannelFilterSettings& r) {
    return {{"method", &r.method, 1},     {"window", &r.window, 11},
            {"SGpol", &r.SGpol, 2},       {"Fc", &r.Fc, 50},
            {"FcR", &r.FcR, 60},          {"Fc_unit", &r.Fc_unit, 2},
            {"FcR_unit", &r.FcR_unit, 2}, {"ApoWin", &r.ApoWin, 0}};
}

} // namespace

TChannelFilterSettings FilterReadDefaults() {
    TChannelFilterSettings r;
    r.method = 1;
    r.Fc = 50.0f;
    return r;
}

void ReadFilterToolSettings(const TIniFileP& ini, const std::string& section, TChannelFilterSettings& rec) {
    ReadIniFields(ini, section, FilterFields(rec));
}

void WriteFilterToolSettings(TIniFileP& ini, const std::string& section, const TChannelFilterSettings& rec) {
    // FilterFields needs a record it may change, so the const one is copied first.
    TChannelFilterSettings copy = rec;
    WriteIniFields(ini, section, FilterFields(copy));
}

std::string SimulationSettingsPath() {
    const std::string folder = WritableFolder(platform::EUserFolder::Config);
    // The name is appended without a separator, so the folder must already end with one.
    return (folder.empty() ? ProgramFolder() : folder) + kSimulationSettingsName;
}

void InitIniFilePaths() {
    // The examples file ships (empty) among the factory files and is used only where it exists: where
    // the program writes elsewhere, the user's copy starts as the factory one.
    const std::string factory = ProgramFolder() + kSimulationSettingsName;
    const std::string path = SimulationSettingsPath();
    // The paths are equal when SimulationSettingsPath fell back to the program folder, and then
    // there is nothing to copy. A user's existing file is left as it is.
    if (path != factory && !platform::FileExists(path) && platform::FileExists(factory))
        platform::CopyFileAtomically(factory, path);
}

} // namespace lu::foundation
