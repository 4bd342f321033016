#include "catalogue/TechniqueCatalogue.h"

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "catalogue/LayoutData.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/TechniqueTables.h"

namespace lu::catalogue {
namespace {

// One older definition: reset the row, names, (copy of its source), counts, then its slots.
// Untitled slots carry kind 0, precision 0 and scale 1, which writing them whole keeps.
void DefineOlder(TTechniqueTables& t, const TTechniqueDef& def) {
    const int code = def.Code;
    foundation::GuardedVoid({}, "DefineOlderTechnique", {code}, [&] {
        ClearTechnique(t, code);
        t.OrgrmString[code] = CutText(def.LongName, kLongNameCapacity);
        t.OrgrmShortName[code] = CutText(def.ShortName, kShortNameCapacity);
        if (def.CopyOf != 0) CopyTechniqueDefinition(t, code, def.CopyOf);
        t.NB_PARAM[code] = def.NbParam;
        t.NB_PARAM_GRID[code] = def.NbParamGrid;
        t.NB_PARAM_SLOTS[code] = def.NbParamSlots;
        for (uint8_t i = 0; i < def.SlotCount; ++i) {
            const TSlotDef& slot = def.Slots[i];
            if (slot.Slot >= NB_PARAM_MAX) continue;
            t.PARAM_TITLE[code][slot.Slot] = CutText(slot.Title, kTitleCapacity);
            t.PARAM_PRECISION[code][slot.Slot] = slot.Precision;
            t.PARAM_SCALE[code][slot.Slot] = slot.Scale;
            t.PARAM_TYPE[code][slot.Slot] = slot.Type;
            t.PARAM_KIND[code][slot.Slot] = slot.Kind;
        }
    });
}

} // namespace

void DefineOlderTechniques(TTechniqueTables& tables) {
    // Sources first: a copy reads its source's finished row.
    for (const auto& group : OlderLayoutGroups())
        for (const auto& def : group)
            if (def.CopyOf == 0) DefineOlder(tables, def);
    for (const auto& group : OlderLayoutGroups())
        for (const auto& def : group)
            if (def.CopyOf != 0) DefineOlder(tables, def);
}

void AsciifyParamTitles(TTechniqueTables& tables) {
    for (int code = 1; code <= kMaxExpCode; ++code)
        for (std::string& title : tables.PARAM_TITLE[code])
            foundation::UnitCharsToAscii(title);
}

std::unique_ptr<TTechniqueTables> BuildTechniqueTables(bool asciiMicro) {
    auto tables = std::make_unique<TTechniqueTables>();
    DefineOlderTechniques(*tables);
    RegisterOwnTechniques(*tables, asciiMicro);
    for (int code = 1; code <= kMaxExpCode; ++code)
        CopyParamTypes(code, tables->PARAM_TYPE, tables->PARAM_TYPE_FILE);
    if (asciiMicro) AsciifyParamTitles(*tables);
    return tables;
}

const TTechniqueTables& TechniqueTables() {
    // One immutable set for each setting of the ASCII texts, each built once (thread-safe statics).
    if (foundation::AsciiMicro.load()) {
        static const std::unique_ptr<const TTechniqueTables> ascii = BuildTechniqueTables(true);
        return *ascii;
    }
    static const std::unique_ptr<const TTechniqueTables> plain = BuildTechniqueTables(false);
    return *plain;
}

} // namespace lu::catalogue
