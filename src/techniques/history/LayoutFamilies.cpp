#include "techniques/history/LayoutFamilies.h"

namespace lu::history {

std::span<const TLayoutFamily* const> LayoutFamilies() {
    static const TLayoutFamily* const kFamilies[] = {
        &VoltammetryLayouts(),
        &SinusoidalLayouts(),
        &ChronoLayouts(),
        &ImpedanceLayouts(),
        &StaircaseImpedanceLayouts(),
        &PulseLayouts(),
        &ModularPotentioLayouts(),
        &ModularGalvanoLayouts(),
        &TriggerWaitLayouts(),
        &IRCompensationLayouts(),
        &PCGALayouts(),
    };
    return kFamilies;
}

} // namespace lu::history
