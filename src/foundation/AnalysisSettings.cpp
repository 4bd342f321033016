#include "foundation/AnalysisSettings.h"

#include "foundation/IniFields.h"
#include "platform/Folders.h"

namespace lu::foundation {
namespace {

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
    TChannelFilterSettings copy = rec;
    WriteIniFields(ini, section, FilterFields(copy));
}

std::string SimulationSettingsPath() {
    return platform::ExecutableFolder() + "Ondrix.ini";
}

} // namespace lu::foundation
