/*
 * Fills, measures and checks rows of the technique tables. A row is reset by ClearTechnique, may
 * take over another row through CopyTechniqueDefinition, and once its definition is complete
 * CopyParamTypes splits its types into a stored and an in-memory column. TypeWidth, ParamTypeSize
 * and StepSize turn either column into byte counts, so the table the caller passes decides which
 * layout is measured. The technique predicates sort exp codes by fixed lists, and
 * CheckTechniqueDefinition uses one of them to pass own techniques before it compares kinds, types
 * and titles.
 */
#include "catalogue/TechniqueTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::catalogue {

namespace {

using foundation::EResult;

// Code 0 fails although the arrays have a row for it, because that row stands for no technique.
bool IsTechniqueCode(int code) {
    return code >= 1 && code <= kMaxExpCode;
}

bool InList(int32_t code, std::initializer_list<int32_t> list) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

// Kinds whose value is a one-byte code (vocabulary, unit or selector).
// clang-format off
bool IsCodeKind(uint8_t kind) {
    // The row check demands exactly ptype::Byte for these kinds, so a new kind with a one-byte
    // code has to be added here to be covered by it.
    switch (kind) {
    case pkind::CurrentUnit: case pkind::FrequencyUnit: case pkind::IRange: case pkind::Bandwidth:
    case pkind::ResistanceUnit: case pkind::PowerUnit: case pkind::ChargeUnit: case pkind::EReference:
    case pkind::IReference: case pkind::IAverage: case pkind::SeqIndex: case pkind::CompSign:
    case pkind::CurveModel: case pkind::EweAverage: case pkind::EdgeOption: case pkind::TriggerEdge:
    case pkind::ControlType: case pkind::Control1Unit: case pkind::Control2Unit: case pkind::Control3Unit:
    case pkind::Control1Reference: case pkind::Control2Reference: case pkind::Control3Reference:
    case pkind::LimitQuantity: case pkind::LimitUnit: case pkind::NextAction: case pkind::RecordQuantity:
    case pkind::RecordUnit: case pkind::IReference2: case pkind::ChargeMode: case pkind::ISign:
        return true;
    default:
        return false;
    }
}

// clang-format on
bool IsFloatKind(uint8_t kind) {
    return kind == pkind::Potential || kind == pkind::Current || kind == pkind::Charge ||
           kind == pkind::ERangeMin || kind == pkind::ERangeMax;
}

void ShowRowMessage(const std::string& text) {
    foundation::MyMessageBox(text, foundation::kProductCaption, 48);
}

} // namespace

// Capacity counts bytes, which are whole characters in Windows-1252. With capacity 6, "STACKPEIS"
// becomes "STACKP".
std::string CutText(const std::string& text, size_t capacity) {
    return text.size() <= capacity ? text : text.substr(0, capacity);
}

void ClearTechnique(TTechniqueTables& t, int code) {
    if (code < 0 || code > kMaxExpCode) return;
    t.OrgrmString[code].clear();
    t.OrgrmShortName[code].clear();
    if (code == 0) return;
    t.NB_PARAM[code] = 0;
    t.NB_PARAM_GRID[code] = 0;
    t.NB_PARAM_SLOTS[code] = 0;
    for (int s = 0; s < NB_PARAM_MAX; ++s) {
        t.PARAM_TITLE[code][s].clear();
        t.PARAM_PRECISION[code][s] = 0;
        // A cleared slot has scale 1, while a newly constructed table holds 0, so a cleared row
        // differs from one that no definition has touched.
        t.PARAM_SCALE[code][s] = 1.0;
        t.PARAM_TYPE[code][s] = 0;
        t.PARAM_TYPE_FILE[code][s] = 0;
        t.PARAM_KIND[code][s] = 0;
    }
}

// Overwrites every slot of the target, so a definition that copies and then changes single slots
// must copy first, as DefineOlder does. Both type columns are taken as they stand in the source at
// that moment.
void CopyTechniqueDefinition(TTechniqueTables& t, int target, int source) {
    foundation::GuardedVoid({}, "CopyTechniqueDefinition", {target, source}, [&] {
        // Both codes are tested before the first write, so a refused copy leaves the target row as
        // it was.
        if (!IsTechniqueCode(target) || !IsTechniqueCode(source))
            throw EResult::CreateText("Invalid expcode");
        t.NB_PARAM[target] = t.NB_PARAM[source];
        t.NB_PARAM_GRID[target] = t.NB_PARAM_GRID[source];
        t.NB_PARAM_SLOTS[target] = t.NB_PARAM_SLOTS[source];
        for (int s = 0; s < NB_PARAM_MAX; ++s) {
            t.PARAM_TITLE[target][s] = t.PARAM_TITLE[source][s];
            t.PARAM_PRECISION[target][s] = t.PARAM_PRECISION[source][s];
            t.PARAM_SCALE[target][s] = t.PARAM_SCALE[source][s];
            t.PARAM_TYPE[target][s] = t.PARAM_TYPE[source][s];
            t.PARAM_TYPE_FILE[target][s] = t.PARAM_TYPE_FILE[source][s];
            t.PARAM_KIND[target][s] = t.PARAM_KIND[source][s];
        }
    });
}

std::string TTechniqueTables::TechniqueName(int code) const {
    if (code == 0) return "<None>";
    // Negative codes take this path too, ahead of the array access. Code 135 gives "<Unknown
    // (135)>".
    if (code < 0 || code > kMaxExpCode) return "<Unknown (" + std::to_string(code) + ")>";
    return OrgrmString[code];
}

std::string TTechniqueTables::TechniqueShortName(int code) const {
    if (code < 0 || code > kMaxExpCode) return "UNK" + std::to_string(code);
    return OrgrmShortName[code];
}

// clang-format off
int TypeWidth(uint8_t type) {
    // Selection, ModeByte and CheckBox share the width of Byte but remain distinct types. A type
    // missing from this switch counts as 0 bytes, which would shift the computed position of
    // whatever follows it in a block.
    switch (type) {
    case ptype::Byte: case ptype::Selection: case ptype::ModeByte: case ptype::CheckBox:
        return 1;
    case ptype::Word: case ptype::SmallInt:
        return 2;
    case ptype::Single: case ptype::Integer: case ptype::ControlSingle: case ptype::FixedSingle:
    case ptype::SingleHM: case ptype::SingleMS: case ptype::SingleHMS: case ptype::SingleDate:
    case ptype::SingleTime: case ptype::Cardinal:
        return 4;
    case ptype::Double: case ptype::DoubleHMS: case ptype::DoubleHM: case ptype::DoubleMS:
        return 8;
    default:
        return 0;
    }
}

// clang-format on
int ParamTypeSize(int code, int slot, const TParamTypeTable& table) {
    if (!IsTechniqueCode(code) || slot < 0 || slot >= NB_PARAM_MAX) return 0;
    return TypeWidth(table[code][slot]);
}

// With slots of type Byte, Single and Double, the stored types give 1 + 4 + 8 = 13 bytes; the
// in-memory types give 1 + 4 + 4 = 9, as CopyParamTypes has narrowed the Double. A count above 62
// adds nothing, since ParamTypeSize returns 0 there.
int StepSize(int code, int count, const TParamTypeTable& table) {
    int size = 0;
    for (int s = 0; s < count; ++s)
        size += ParamTypeSize(code, s, table);
    return size;
}

bool TTechniqueTables::IsTimeParameter(int code, int slot) const {
    // The range tests come first because the && chain then guards both array reads.
    return IsTechniqueCode(code) && slot >= 0 && slot < NB_PARAM_MAX && slot < NB_PARAM_GRID[code] &&
           PARAM_KIND[code][slot] == pkind::Time;
}

bool IsCyclingTechnique(int32_t code) {
    using namespace expcode;
    return InList(code, {GCPL, PCGA, GCPL2, GCPL3, GCPL4, GCPL5, SGCPL, GCPL6, GCPL7});
}

// Includes every cycling technique, so a code added to IsCyclingTechnique counts as a battery
// technique as well.
bool IsBatteryTechnique(int32_t code) {
    using namespace expcode;
    return IsCyclingTechnique(code) || InList(code, {APGC, CLD, CPW, GPI, PPI, RPI, PWPI});
}

bool IsImpedanceTechnique(int32_t code) {
    using namespace expcode;
    return InList(code, {OldPEIS, OldGEIS, OldSPEIS, OldSGEIS, ZIR, PEIS, GEIS, SPEIS, SGEIS, STACKPEIS,
                         STACKGEIS, PZIR, GZIR, PEISW, OldVASP, VASP});
}

// Covers rows of the older techniques; the own codes CV (57) and CVA (69) give false.
bool IsCVTechnique(int32_t code) {
    using namespace expcode;
    return InList(code, {OldCV, SV, OldCVA});
}

// The ranges rely on the numeric order of the exp codes: 54..85, 96..101, 120..126 and 128..131.
// Older codes lying between them, such as 86 or 127, must stay outside, because a true result
// exempts the row from CheckTechniqueDefinition.
bool IsOwnTechnique(int32_t code) {
    using namespace expcode;
    return (code >= CA && code <= GZIR) ||
           InList(code, {TI, TO, TOS, MUX, LASV, MUXLOOP, DABS, ABSFLUO, UCVANALOG, SCC}) ||
           (code >= CPLIMIT && code <= FLUO) || (code >= CVCA && code <= CASP) ||
           (code >= VASP && code <= CPR);
}

// Stops at the first failing slot, so a row raises at most one message. Code 0 is accepted and
// passes as long as its grid count is 0.
bool CheckTechniqueDefinition(const TTechniqueTables& t, int code) {
    if (code > kMaxExpCode || code < 0) {
        ShowRowMessage("Invalid technique code (" + std::to_string(code) + ") !");
        return false;
    }
    if (IsOwnTechnique(code)) return true;
    const std::string& name = t.OrgrmShortName[code];
    const int grid = t.NB_PARAM_GRID[code];
    // Tested before the loop, which uses the count as its bound for slot access; the largest
    // accepted count is 61.
    if (grid >= NB_PARAM_MAX) {
        ShowRowMessage(foundation::FormatPrintf("%s NB_PARAM_GRID[%d] (%d) >= NB_PARAM_MAX (%d) !",
                                                name.c_str(), code, grid, NB_PARAM_MAX));
        return false;
    }
    for (int s = 0; s < grid; ++s) {
        const uint8_t kind = t.PARAM_KIND[code][s];
        const uint8_t type = t.PARAM_TYPE[code][s];
        const std::string& title = t.PARAM_TITLE[code][s];
        // Kind and type must match exactly: a code kind stored as CheckBox fails even though it is
        // one byte wide too. The unit titles are compared by their first six bytes, so any title
        // starting with "unit I" needs kind CurrentUnit, whereas "I Range" and "Bandwidth" must
        // match whole.
        const bool badType = (IsCodeKind(kind) && type != ptype::Byte) ||
                             (IsFloatKind(kind) && type != ptype::Single) ||
                             (title.compare(0, 6, "unit I") == 0 && kind != pkind::CurrentUnit) ||
                             (title.compare(0, 6, "unit f") == 0 && kind != pkind::FrequencyUnit) ||
                             (title == "I Range" && kind != pkind::IRange) ||
                             (title == "Bandwidth" && kind != pkind::Bandwidth);
        if (badType) {
            ShowRowMessage(foundation::FormatPrintf("%s parameter %d (%s) invalid type (%d) !", name.c_str(),
                                                    s, title.c_str(), static_cast<int>(type)));
            return false;
        }
        // A range minimum must be followed directly by its maximum, inside the grid. With a grid
        // of 10, a minimum in slot 9 fails without slot 10 being looked at; the tests of the first
        // and last slot also keep s - 1 and s + 1 within the row.
        const bool badPair =
            (kind == pkind::ERangeMin && (s == grid - 1 || t.PARAM_KIND[code][s + 1] != pkind::ERangeMax)) ||
            (kind == pkind::ERangeMax && (s == 0 || t.PARAM_KIND[code][s - 1] != pkind::ERangeMin));
        if (badPair) {
            ShowRowMessage(
                foundation::FormatPrintf("%s parmeter %d (%s) error !", name.c_str(), s, title.c_str()));
            return false;
        }
    }
    return true;
}

void CopyParamTypes(int code, TParamTypeTable& types, TParamTypeTable& fileTypes) {
    if (!IsTechniqueCode(code)) return;
    for (int s = 0; s < NB_PARAM_MAX; ++s) {
        // The declared type has to be saved before it is narrowed. For the same reason the pass
        // may run only once per row: a second run would copy the narrowed Single over the stored
        // Double and change the block's width from 8 to 4.
        fileTypes[code][s] = types[code][s];
        if (types[code][s] == ptype::Double) types[code][s] = ptype::Single;
    }
}

void CheckTechniqueTables(const TTechniqueTables& tables) {
    // The result is ignored, so a failing row does not keep the later ones from being checked.
    for (int code = 1; code <= kMaxExpCode; ++code)
        CheckTechniqueDefinition(tables, code);
}

} // namespace lu::catalogue
