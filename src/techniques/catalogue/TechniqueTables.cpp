/*
 * Holds the global tables that describe techniques, indexed by technique code and, for parameters,
 * by slot, with helpers to reset, copy, query and check them. After a reset, the older and own
 * definitions fill the rows. FinishTechniqueTables then checks them, saves the declared types in
 * PARAM_TYPE_FILE and turns plain doubles in PARAM_TYPE into singles. The size helpers take the
 * type table as an argument, so one routine measures either form.
 */
#include "techniques/catalogue/TechniqueTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "techniques/catalogue/ParamCodes.h"
#include "techniques/catalogue/TechniqueCodes.h"

namespace lu::catalogue {

// The extra element lets a technique code index the tables directly; row 0 belongs to "no
// technique".
std::string OrgrmString[kMaxExpCode + 1];
std::string OrgrmShortName[kMaxExpCode + 1];
uint8_t NB_PARAM[kMaxExpCode + 1];
uint8_t NB_PARAM_GRID[kMaxExpCode + 1];
uint8_t NB_PARAM_SLOTS[kMaxExpCode + 1];
std::string PARAM_TITLE[kMaxExpCode + 1][NB_PARAM_MAX];
// The types used in memory. After CopyParamTypes they differ from PARAM_TYPE_FILE only where a
// Double was declared.
TParamTypeTable PARAM_TYPE;
TParamTypeTable PARAM_TYPE_FILE;
uint8_t PARAM_KIND[kMaxExpCode + 1][NB_PARAM_MAX];
int16_t PARAM_PRECISION[kMaxExpCode + 1][NB_PARAM_MAX];
double PARAM_SCALE[kMaxExpCode + 1][NB_PARAM_MAX];

namespace {

using foundation::EResult;

// Code 0 is excluded although row 0 exists, because it stands for no technique.
bool IsTechniqueCode(int code) {
    return code >= 1 && code <= kMaxExpCode;
}

bool InList(int32_t code, std::initializer_list<int32_t> list) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

// Kinds whose value is a one-byte code (vocabulary, unit or selector).
// clang-format off
bool IsCodeKind(uint8_t kind) {
    // CheckTechniqueDefinition demands ptype::Byte only for the kinds listed here, so a new kind
    // with a one-byte code has to be added or its type goes unchecked.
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
    // Slots of these kinds must be declared Single; a declared Double fails the check.
    return kind == pkind::Potential || kind == pkind::Current || kind == pkind::Charge ||
           kind == pkind::ERangeMin || kind == pkind::ERangeMax;
}

// Text beyond 511 characters is cut. The arguments go through C varargs, so strings must be passed
// as c_str() and types must match the pattern.
std::string Format(const char* pattern, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

void ShowRowMessage(const std::string& text) {
    foundation::MyMessageBox(text, foundation::kProductCaption, 48);
}

} // namespace

// The capacity counts bytes: a text of 23 bytes with capacity 20 loses its last 3.
std::string CutText(const std::string& text, size_t capacity) {
    return text.size() <= capacity ? text : text.substr(0, capacity);
}

void ResetTechniqueTables() {
    for (int c = 0; c <= kMaxExpCode; ++c) {
        OrgrmString[c].clear();
        OrgrmShortName[c].clear();
        for (int s = 0; s < NB_PARAM_MAX; ++s)
            PARAM_TITLE[c][s].clear();
    }
    // Zeroing bytes works for these plain number arrays, whereas the std::string tables above have
    // to be cleared element by element.
    std::memset(NB_PARAM, 0, sizeof NB_PARAM);
    std::memset(NB_PARAM_GRID, 0, sizeof NB_PARAM_GRID);
    std::memset(NB_PARAM_SLOTS, 0, sizeof NB_PARAM_SLOTS);
    std::memset(PARAM_TYPE, 0, sizeof PARAM_TYPE);
    std::memset(PARAM_TYPE_FILE, 0, sizeof PARAM_TYPE_FILE);
    std::memset(PARAM_KIND, 0, sizeof PARAM_KIND);
    std::memset(PARAM_PRECISION, 0, sizeof PARAM_PRECISION);
    for (auto& row : PARAM_SCALE)
        std::fill(std::begin(row), std::end(row), 0.0);
}

void ClearTechnique(int code) {
    if (code < 0 || code > kMaxExpCode) return;
    OrgrmString[code].clear();
    OrgrmShortName[code].clear();
    // Row 0 loses only its names; its counts and slots are not touched.
    if (code == 0) return;
    NB_PARAM[code] = 0;
    NB_PARAM_GRID[code] = 0;
    NB_PARAM_SLOTS[code] = 0;
    for (int s = 0; s < NB_PARAM_MAX; ++s) {
        PARAM_TITLE[code][s].clear();
        PARAM_PRECISION[code][s] = 0;
        // A cleared row starts with scale 1, whereas ResetTechniqueTables leaves 0.
        PARAM_SCALE[code][s] = 1.0;
        PARAM_TYPE[code][s] = 0;
        PARAM_TYPE_FILE[code][s] = 0;
        PARAM_KIND[code][s] = 0;
    }
}

// Names are not copied, so the target keeps those it was given before. The source row must already
// be complete. An invalid code throws before anything is written, which leaves the target
// unchanged.
void CopyTechniqueDefinition(int target, int source) {
    foundation::GuardedVoid({}, "CopyTechniqueDefinition", {target, source}, [&] {
        if (!IsTechniqueCode(target) || !IsTechniqueCode(source))
            throw EResult::CreateText("Invalid expcode");
        NB_PARAM[target] = NB_PARAM[source];
        NB_PARAM_GRID[target] = NB_PARAM_GRID[source];
        NB_PARAM_SLOTS[target] = NB_PARAM_SLOTS[source];
        // Copies the full row, not just the counted slots, so nothing of the target's former
        // parameters remains.
        for (int s = 0; s < NB_PARAM_MAX; ++s) {
            PARAM_TITLE[target][s] = PARAM_TITLE[source][s];
            PARAM_PRECISION[target][s] = PARAM_PRECISION[source][s];
            PARAM_SCALE[target][s] = PARAM_SCALE[source][s];
            PARAM_TYPE[target][s] = PARAM_TYPE[source][s];
            PARAM_TYPE_FILE[target][s] = PARAM_TYPE_FILE[source][s];
            PARAM_KIND[target][s] = PARAM_KIND[source][s];
        }
    });
}

// A code outside the tables still gives a printable text: -3 becomes "<Unknown (-3)>".
std::string TechniqueName(int code) {
    if (code == 0) return "<None>";
    if (code < 0 || code > kMaxExpCode) return "<Unknown (" + std::to_string(code) + ")>";
    return OrgrmString[code];
}

// Code 0 has no special text here, unlike in TechniqueName: it returns the entry of row 0, which a
// reset leaves empty.
std::string TechniqueShortName(int code) {
    if (code < 0 || code > kMaxExpCode) return "UNK" + std::to_string(code);
    return OrgrmShortName[code];
}

// clang-format off
int TypeWidth(uint8_t type) {
    // A type not listed has width 0 and so adds nothing to a step size.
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

// Adds the widths without alignment padding. Slots typed Byte, Single and Double take 1 + 4 + 8 =
// 13 bytes by the file table, but 1 + 4 + 4 = 9 by PARAM_TYPE once the Double has been narrowed.
// Slots past the table count as 0.
int StepSize(int code, int count, const TParamTypeTable& table) {
    int size = 0;
    for (int s = 0; s < count; ++s)
        size += ParamTypeSize(code, s, table);
    return size;
}

bool IsTimeParameter(int code, int slot) {
    // The bounds are tested before the tables are read. A slot beyond the grid count is not a time
    // parameter, even if its kind says so.
    return IsTechniqueCode(code) && slot >= 0 && slot < NB_PARAM_MAX && slot < NB_PARAM_GRID[code] &&
           PARAM_KIND[code][slot] == pkind::Time;
}

bool IsCyclingTechnique(int32_t code) {
    using namespace expcode;
    return InList(code, {GCPL, PCGA, GCPL2, GCPL3, GCPL4, GCPL5, SGCPL, GCPL6, GCPL7});
}

bool IsBatteryTechnique(int32_t code) {
    using namespace expcode;
    // Builds on the cycling list, so a code added there becomes a battery technique too.
    return IsCyclingTechnique(code) || InList(code, {APGC, CLD, CPW, GPI, PPI, RPI, PWPI});
}

bool IsImpedanceTechnique(int32_t code) {
    using namespace expcode;
    return InList(code, {OldPEIS, OldGEIS, OldSPEIS, OldSGEIS, ZIR, PEIS, GEIS, SPEIS, SGEIS, STACKPEIS,
                         STACKGEIS, PZIR, GZIR, PEISW, OldVASP, VASP});
}

bool IsCVTechnique(int32_t code) {
    using namespace expcode;
    return InList(code, {OldCV, SV, OldCVA});
}

bool IsOwnTechnique(int32_t code) {
    using namespace expcode;
    // The ranges include both ends and depend on the numeric order of the codes. A new code inside
    // one of them counts as own, and CheckTechniqueDefinition then accepts it without looking at
    // its row.
    return (code >= CA && code <= GZIR) ||
           InList(code, {TI, TO, TOS, MUX, LASV, MUXLOOP, DABS, ABSFLUO, UCVANALOG, SCC}) ||
           (code >= CPLIMIT && code <= FLUO) || (code >= CVCA && code <= CASP) ||
           (code >= VASP && code <= CPR);
}

// Stops at the first fault, shows it in a message and returns false.
bool CheckTechniqueDefinition(int code) {
    if (code > kMaxExpCode || code < 0) {
        ShowRowMessage("Invalid technique code (" + std::to_string(code) + ") !");
        return false;
    }
    if (IsOwnTechnique(code)) return true;
    const std::string& name = OrgrmShortName[code];
    const int grid = NB_PARAM_GRID[code];
    // A count equal to NB_PARAM_MAX is refused as well. Returning here keeps the loop below inside
    // the row.
    if (grid >= NB_PARAM_MAX) {
        ShowRowMessage(Format("%s NB_PARAM_GRID[%d] (%d) >= NB_PARAM_MAX (%d) !", name.c_str(), code, grid,
                              NB_PARAM_MAX));
        return false;
    }
    for (int s = 0; s < grid; ++s) {
        const uint8_t kind = PARAM_KIND[code][s];
        const uint8_t type = PARAM_TYPE[code][s];
        const std::string& title = PARAM_TITLE[code][s];
        // The first two tests tie kind to type, the others tie title to kind. compare looks at the
        // first six characters only, so "unit I1" must also have the CurrentUnit kind.
        const bool badType = (IsCodeKind(kind) && type != ptype::Byte) ||
                             (IsFloatKind(kind) && type != ptype::Single) ||
                             (title.compare(0, 6, "unit I") == 0 && kind != pkind::CurrentUnit) ||
                             (title.compare(0, 6, "unit f") == 0 && kind != pkind::FrequencyUnit) ||
                             (title == "I Range" && kind != pkind::IRange) ||
                             (title == "Bandwidth" && kind != pkind::Bandwidth);
        if (badType) {
            ShowRowMessage(Format("%s parameter %d (%s) invalid type (%d) !", name.c_str(), s, title.c_str(),
                                  static_cast<int>(type)));
            return false;
        }
        // A minimum must be followed directly by its maximum: kinds ERangeMin in slot 4 and
        // ERangeMax in slot 5 pass, anything else in slot 5 fails. Testing s against the ends
        // first avoids reading a neighbour outside the grid.
        const bool badPair =
            (kind == pkind::ERangeMin && (s == grid - 1 || PARAM_KIND[code][s + 1] != pkind::ERangeMax)) ||
            (kind == pkind::ERangeMax && (s == 0 || PARAM_KIND[code][s - 1] != pkind::ERangeMin));
        if (badPair) {
            ShowRowMessage(Format("%s parmeter %d (%s) error !", name.c_str(), s, title.c_str()));
            return false;
        }
    }
    return true;
}

// Run this once per filled row: a second run would copy the narrowed Single over the declared
// Double in the file table.
void CopyParamTypes(int code, TParamTypeTable& types, TParamTypeTable& fileTypes) {
    if (!IsTechniqueCode(code)) return;
    for (int s = 0; s < NB_PARAM_MAX; ++s) {
        fileTypes[code][s] = types[code][s];
        // Only the plain Double is narrowed; DoubleHMS, DoubleHM and DoubleMS keep their 8 bytes
        // in memory.
        if (types[code][s] == ptype::Double) types[code][s] = ptype::Single;
    }
}

void FinishTechniqueTables() {
    for (int code = 1; code <= kMaxExpCode; ++code) {
        // Comes before the copy because it must see declared types: a Double on a Potential slot
        // would already be Single afterwards and pass. The result is not used, so a row that fails
        // is still copied and the loop goes on.
        CheckTechniqueDefinition(code);
        CopyParamTypes(code, PARAM_TYPE, PARAM_TYPE_FILE);
    }
}

} // namespace lu::catalogue
