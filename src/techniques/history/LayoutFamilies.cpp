#include "techniques/history/LayoutFamilies.h"

namespace lu::history {

std::span<const TLayoutFamily* const> LayoutFamilies() {
    // One family a line.
    // clang-format off
    static const TLayoutFamily* const kFamilies[] = {
        &VoltammetryLayouts(),
        &SinusoidalLayouts(),
        &ZeroCurrentLayouts(),
        &CorrelationStepLayouts(),
        &SpecialModularLayouts(),
        &OwnChronoLayouts(),
        &OwnSweepPulseLayouts(),
        &OwnCorrosionLayouts(),
        &OwnImpedanceLayouts(),
    };
    // clang-format on
    return kFamilies;
}

} // namespace lu::history
