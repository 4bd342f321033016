#include "techniques/catalogue/TechniqueCatalogue.h"

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "techniques/catalogue/LayoutData.h"
#include "techniques/catalogue/OwnTechniques.h"
#include "techniques/catalogue/TechniqueTables.h"

namespace lu::catalogue {
namespace {

// One older definition: reset the row, names, (copy of its source), counts, then its slots.
// Untitled slots carry kind 0, precision 0 and scale 1, which writing them whole keeps.
void DefineOlder(const TTechniqueDef& def) {
    const int code = def.Code;
    foundation::GuardedVoid({}, "DefineOlderTechnique", {code}, [&] {
        ClearTechnique(code);
        OrgrmString[code] = CutText(def.LongName, kLongNameCapacity);
        OrgrmShortName[code] = CutText(def.ShortName, kShortNameCapacity);
        if (def.CopyOf != 0) CopyTechniqueDefinition(code, def.CopyOf);
        NB_PARAM[code] = def.NbParam;
        NB_PARAM_GRID[code] = def.NbParamGrid;
        NB_PARAM_SLOTS[code] = def.NbParamSlots;
        for (uint8_t i = 0; i < def.SlotCount; ++i) {
            const TSlotDef& slot = def.Slots[i];
            if (slot.Slot >= NB_PARAM_MAX) continue;
            PARAM_TITLE[code][slot.Slot] = CutText(slot.Title, kTitleCapacity);
            PARAM_PRECISION[code][slot.Slot] = slot.Precision;
            PARAM_SCALE[code][slot.Slot] = slot.Scale;
            PARAM_TYPE[code][slot.Slot] = slot.Type;
            PARAM_KIND[code][slot.Slot] = slot.Kind;
        }
    });
}

} // namespace

void DefineOlderTechniques() {
    // Sources first: a copy reads its source's finished row.
    for (const auto& group : OlderLayoutGroups())
        for (const auto& def : group)
            if (def.CopyOf == 0) DefineOlder(def);
    for (const auto& group : OlderLayoutGroups())
        for (const auto& def : group)
            if (def.CopyOf != 0) DefineOlder(def);
}

void InitialiseTechniqueCatalogue() {
    ResetTechniqueTables();
    DefineOlderTechniques();
    RegisterOwnTechniques(foundation::AsciiMicro.load());
}

} // namespace lu::catalogue
