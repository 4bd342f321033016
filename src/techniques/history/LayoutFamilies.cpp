/*
 * Gathers the layout tables of the technique families into one ordered list, the starting point
 * for the engine's searches for converters, label sets, reading attempts and respelled labels.
 */
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {

// The array is built on the first call and lasts until the program ends, so the returned span
// stays valid.
std::span<const TLayoutFamily* const> LayoutFamilies() {
    // One family a line.
    // clang-format off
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
        &ZeroCurrentLayouts(),
        &CorrelationStepLayouts(),
        &SpecialModularLayouts(),
        &OwnChronoLayouts(),
        &OwnSweepPulseLayouts(),
        &OwnCorrosionLayouts(),
        &OwnImpedanceLayouts(),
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
    // clang-format on
    return kFamilies;
}

} // namespace lu::history
