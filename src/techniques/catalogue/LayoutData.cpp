/*
 * Holds the technique layouts, included as constant tables in an unnamed namespace, and gives out
 * read-only spans over them. The layouts form two sets, older and own, and a lookup by code scans
 * the own set first. A layout without slots can borrow those of the technique it copies.
 */
#include "techniques/catalogue/LayoutData.h"

namespace lu::catalogue {
namespace {

#include "techniques/catalogue/data/OwnChronoSweepLayouts.inc"
#include "techniques/catalogue/data/OwnImpedanceStackLayouts.inc"
#include "techniques/catalogue/data/OwnPulseLayouts.inc"
#include "techniques/catalogue/data/OwnCorrosionLayouts.inc"
#include "techniques/catalogue/data/OwnLimitsBipotModularLayouts.inc"
#include "techniques/catalogue/data/OwnTriggerMuxOpticalLayouts.inc"
#include "techniques/catalogue/data/SinusoidalLayouts.inc"
#include "techniques/catalogue/data/BasicLayouts.inc"
#include "techniques/catalogue/data/ImpedanceLayouts.inc"
#include "techniques/catalogue/data/PulseLayouts.inc"
#include "techniques/catalogue/data/ModularLayouts.inc"
#include "techniques/catalogue/data/ControlLayouts.inc"
#include "techniques/catalogue/data/BatteryLayouts.inc"
#include "techniques/catalogue/data/DischargeProfileLayouts.inc"
#include "techniques/catalogue/data/PolarizationLayouts.inc"
#include "techniques/catalogue/data/PittingCorrosimetryLayouts.inc"
#include "techniques/catalogue/data/SpecialLayouts.inc"
#include "techniques/catalogue/data/RegistrationOrder.inc"

// DefineOlderTechniques walks the groups in this order, and a lookup takes the first match, so the
// order decides if a code occurs twice.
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

// The pointer leads into the constant tables, so callers need not free or copy it; null means that
// no group has the code.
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
    // A code present in both sets resolves to its own layout, not the older one.
    if (const TTechniqueDef* def = FindIn(kOwnGroups, code)) return def;
    return FindIn(kOlderGroups, code);
}

std::span<const TSlotDef> SlotsOf(const TTechniqueDef& def) {
    // Borrowing goes one level deep: the source's own slots are returned even if it is itself a
    // copy. A layout with slots of its own keeps them whatever CopyOf says.
    if (def.Slots == nullptr && def.CopyOf != 0)
        if (const TTechniqueDef* source = FindTechniqueDef(def.CopyOf))
            return {source->Slots, source->SlotCount};
    return {def.Slots, def.SlotCount};
}

} // namespace lu::catalogue
