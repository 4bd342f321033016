#include "techniques/history/LayoutFamilies.h"

namespace lu::history {

std::span<const TLayoutFamily* const> LayoutFamilies() {
    static const TLayoutFamily* const kFamilies[] = {
        &VoltammetryLayouts(),
        &SinusoidalLayouts(),
        &GcplLayouts(),
        &Gcpl2And3Layouts(),
        &Gcpl4And5Layouts(),
        &BatteryDischargeLayouts(),
        &CorrosionPolarizationLayouts(),
        &PittingTemperatureLayouts(),
        &MultielectrodePittingLayouts(),
    };
    return kFamilies;
}

} // namespace lu::history
