/*
 * Gathers the layout record arrays and gives access to them as groups, by code, or as the slots of
 * one row. The arrays are included inside the unnamed namespace, so other source files reach them
 * only through these functions. SlotsOf builds on FindTechniqueDef, which searches both group
 * lists.
 */
#include "catalogue/LayoutData.h"

namespace lu::catalogue {
namespace {

#include "catalogue/data/OwnChronoSweepLayouts.inc"
#include "catalogue/data/OwnImpedanceStackLayouts.inc"
#include "catalogue/data/OwnPulseLayouts.inc"
#include "catalogue/data/OwnCorrosionLayouts.inc"
#include "catalogue/data/OwnLimitsBipotModularLayouts.inc"
#include "catalogue/data/OwnTriggerMuxOpticalLayouts.inc"
#include "catalogue/data/SinusoidalLayouts.inc"
#include "catalogue/data/BasicLayouts.inc"
#include "catalogue/data/ImpedanceLayouts.inc"
#include "catalogue/data/PulseLayouts.inc"
#include "catalogue/data/ModularLayouts.inc"
#include "catalogue/data/ControlLayouts.inc"
#include "catalogue/data/BatteryLayouts.inc"
#include "catalogue/data/DischargeProfileLayouts.inc"
#include "catalogue/data/PolarizationLayouts.inc"
#include "catalogue/data/PittingCorrosimetryLayouts.inc"
#include "catalogue/data/SpecialLayouts.inc"
#include "catalogue/data/RegistrationOrder.inc"

// This order is what OlderLayoutGroups hands out, so a group holding a source must stay ahead of
// groups that copy from it.
const std::span<const TTechniqueDef> kOlderGroups[] = {
    kSinusoidalLayouts,   kBasicLayouts,
    kImpedanceLayouts,    kPulseLayouts,
    kModularLayouts,      kControlLayouts,
    kBatteryLayouts,      kDischargeProfileLayouts,
    kPolarizationLayouts, kPittingCorrosimetryLayouts,
    kSpecialLayouts,
};

const std::span<const TTechniqueDef> kOwnGroups[] = {
    kOwnChronoSweepLayouts, kOwnImpedanceStackLayouts,     kOwnPulseLayouts,
    kOwnCorrosionLayouts,   kOwnLimitsBipotModularLayouts, kOwnTriggerMuxOpticalLayouts,
};

// Linear search in which the first match wins. Iterating by reference matters: the returned
// pointer refers to the stored record, not to a loop copy.
const TTechniqueDef* FindIn(std::span<const std::span<const TTechniqueDef>> groups, int code) {
    for (const auto& group : groups)
        for (const auto& def : group)
            if (def.Code == code) return &def;
    return nullptr;
}

} // namespace

std::span<const std::span<const TTechniqueDef>> OlderLayoutGroups() {
    return kOlderGroups;
}
std::span<const std::span<const TTechniqueDef>> OwnLayoutGroups() {
    return kOwnGroups;
}
std::span<const TRegistration> RegistrationOrder() {
    return kRegistrationOrder;
}
std::span<const TOldSlotDef> LASVOldLayout() {
    return kLASVOldLayout;
}

const TTechniqueDef* FindTechniqueDef(int code) {
    if (code < 1 || code > 134) return nullptr;
    // Own layouts are searched first, so they take precedence if a code appears in both lists.
    if (const TTechniqueDef* def = FindIn(kOwnGroups, code)) return def;
    return FindIn(kOlderGroups, code);
}

std::span<const TSlotDef> SlotsOf(const TTechniqueDef& def) {
    // The copied code is followed only when the row has no slots of its own, and only one level
    // deep.
    if (def.Slots == nullptr && def.CopyOf != 0)
        if (const TTechniqueDef* source = FindTechniqueDef(def.CopyOf))
            return {source->Slots, source->SlotCount};
    return {def.Slots, def.SlotCount};
}

} // namespace lu::catalogue
