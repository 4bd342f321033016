/*
 * Holds the fixed knowledge about variable ids: titles, units, storage types, equivalence groups
 * and the ranges that sort ids by quantity. The texts are built once per character setting from a
 * row table and then shared read-only. The classification tests come in two kinds: those on an id
 * alone, and those that also accept a unit text, which lets variables with user-given titles be
 * recognised. Most of the ranges are plain numbers, so a renumbered or added id has to be followed
 * through them by hand.
 */
#include "datafiles/VarCatalogue.h"

#include <cctype>

#include "datafiles/VarIds.h"
#include "foundation/LuFormat.h"

namespace lu::datafiles {

const std::array<uint8_t, 14> CALC_VAR_ID = {66, 67, 68, 79, 119, 120, 121, 122, 80, 170, 37, 38, 11, 70};

// The order matters in two ways: FindEquivVar prefers the earlier member of a group, and
// AreCompatibleVars pairs groups by their place in the table. Unused slots are 0, and an id should
// stand in one group, since the search stops at the first.
const std::array<std::array<int16_t, 6>, 16> VAR_GROUP = {{
    {8, 11, 76, 104, 0, 0},
    {13, 23, 7, 0, 0, 0},
    {6, 77, 103, 117, 50, 174},
    {9, 118, 0, 0, 0, 0},
    {37, 110, 424, 0, 0, 0},
    {100, 114, 0, 0, 0, 0},
    {38, 111, 425, 0, 0, 0},
    {101, 115, 0, 0, 0, 0},
    {35, 106, 422, 0, 0, 0},
    {98, 108, 0, 0, 0, 0},
    {36, 109, 423, 0, 0, 0},
    {99, 113, 0, 0, 0, 0},
    {33, 105, 163, 0, 0, 0},
    {96, 107, 0, 0, 0, 0},
    {34, 164, 0, 0, 0, 0},
    {211, 212, 213, 214, 215, 216},
}};

namespace {

struct TVarRow {
    int Id;
    const char* Title;
    const char* Unit;
    uint8_t Type;
};

// The id of a row is used directly as an array index, so it has to lie within the catalogue. If
// two rows share an id, the later one wins; an id without a row keeps an empty title and unit.
const TVarRow kRows[] = {
#include "datafiles/VarCatalogueRows.inc"
};

// Both ends belong to the range, so a single id is written twice, as {6, 6}.
struct TRange {
    int Lo, Hi;
};

bool InRanges(int id, std::initializer_list<TRange> ranges) {
    for (const auto& r : ranges)
        if (id >= r.Lo && id <= r.Hi) return true;
    return false;
}

bool OneOf(const std::string& unit, std::initializer_list<const char*> texts) {
    for (const char* t : texts)
        if (unit == t) return true;
    return false;
}

// Tells whether a unit needs parentheses before it is inverted or divided: "mA.h" and "Ohm-1" do,
// "mA" does not.
bool IsCompound(const std::string& unit) {
    return unit.find_first_of("-./") != std::string::npos;
}

} // namespace

TVarCatalogue BuildVarCatalogue(bool asciiMicro) {
    TVarCatalogue c;
    for (const auto& r : kRows) {
        c.VAR_NAME[r.Id] = r.Title;
        c.VAR_UNIT[r.Id] = r.Unit;
        c.VAR_TYPE[r.Id] = r.Type;
    }
    if (asciiMicro)
        for (int id = 1; id <= kMaxVarId; ++id) {
            foundation::UnitCharsToAscii(c.VAR_NAME[static_cast<size_t>(id)]);
            foundation::UnitCharsToAscii(c.VAR_UNIT[static_cast<size_t>(id)]);
        }
    return c;
}

// The setting is read on each call, so a change takes effect at the next one. References obtained
// earlier remain valid but keep the texts of the former setting.
const TVarCatalogue& VarCatalogue() {
    // One immutable catalogue for each setting of the ASCII texts, each built once (thread-safe statics).
    if (foundation::AsciiMicro.load()) {
        static const TVarCatalogue ascii = BuildVarCatalogue(true);
        return ascii;
    }
    static const TVarCatalogue plain = BuildVarCatalogue(false);
    return plain;
}

uint8_t VarType(int id) {
    return id >= 1 && id <= kMaxVarId ? VarCatalogue().VAR_TYPE[static_cast<size_t>(id)] : 0;
}

// The masks do not overlap and together fill one byte (0xFF). The mode takes the two lowest bits,
// so it can hold 0 to 3; the other flags have one bit each.
uint8_t FlagMask(int id) {
    switch (id) {
    case kVarMode:
        return 0x03;
    case kVarOxRed:
        return 0x04;
    case kVarError:
        return 0x08;
    case kVarControlChanges:
        return 0x10;
    case kVarNsChanges:
        return 0x20;
    case kVarFlag49:
        return 0x40;
    case kVarCounterInc:
        return 0x80;
    default:
        return 0;
    }
}

bool IsFlagVar(int id) {
    return FlagMask(id) != 0;
}

// A type not listed here counts as 4 bytes. Flag variables get no special treatment, although
// FlagMask gives them bits of a byte.
int VarStorageWidth(int id) {
    switch (VarType(id)) {
    case kVarByte:
        return 1;
    case kVarSingle:
        return 4;
    case kVarDouble:
        return 8;
    case kVarInt16:
        return 2;
    default:
        return 4;
    }
}

bool IsPotentialVar(int id) {
    return InRanges(id, {{6, 6},
                         {9, 9},
                         {16, 19},
                         {27, 27},
                         {33, 33},
                         {50, 50},
                         {55, 64},
                         {77, 77},
                         {81, 81},
                         {103, 103},
                         {117, 118},
                         {170, 170},
                         {174, 174},
                         {211, 240},
                         {391, 420},
                         {426, 426},
                         {436, 436}});
}
// A narrower list than IsPotentialVar: 16 to 18, 27, 59 to 64, 103, 117 and 118 are left out. Id
// 103 is a potential there but not here.
bool IsPotentialVarForUnits(int id) {
    return InRanges(id, {{6, 6},
                         {9, 9},
                         {19, 19},
                         {33, 33},
                         {50, 50},
                         {55, 58},
                         {77, 77},
                         {81, 81},
                         {170, 170},
                         {174, 174},
                         {211, 240},
                         {391, 420},
                         {426, 426},
                         {436, 436}});
}
bool IsMilliAmpVar(int id) {
    return InRanges(
        id, {{8, 8}, {11, 11}, {20, 20}, {51, 54}, {66, 67}, {76, 76}, {82, 82}, {196, 197}, {427, 427}});
}
bool IsAmpVar(int id) {
    return id == kVarAbsI_A || id == kVarAbsIce_A || id == kVarIstack_A;
}
bool IsMicroAmpVar(int id) {
    return id == kVarIDelta_uA;
}
bool IsCurrentVar(int id) {
    return IsMilliAmpVar(id) || IsAmpVar(id) || IsMicroAmpVar(id);
}
bool IsOhmVar(int id) {
    return InRanges(id, {{26, 26},
                         {36, 38},
                         {69, 69},
                         {80, 80},
                         {99, 101},
                         {109, 111},
                         {113, 115},
                         {168, 168},
                         {301, 390},
                         {423, 425},
                         {431, 433}});
}
// Sorts by quantity, where IsOhmVar sorts by unit: id 35 is here but not there, id 26 there but
// not here.
bool IsImpedanceVar(int id) {
    return InRanges(id, {{35, 38},
                         {98, 101},
                         {106, 106},
                         {108, 111},
                         {113, 115},
                         {119, 122},
                         {163, 164},
                         {271, 390},
                         {421, 427},
                         {430, 433}});
}
bool IsEISVar(int id) {
    return InRanges(id, {{32, 34}, {241, 270}}) || IsImpedanceVar(id);
}
// Relies on the ids between the phase and -Im(Z) being consecutive.
bool IsZweCeVar(int id) {
    return id >= kVarPhaseZweCe_deg && id <= kVarMinusImZweCe_Ohm;
}
bool IsMAhChargeVar(int id) {
    return InRanges(id, {{7, 7}, {13, 13}, {23, 23}, {25, 25}, {40, 41}});
}
bool IsCoulombChargeVar(int id) {
    return id == kVarQAnodic_C || id == kVarQCathodic_C || id == kVarQMinusQo_C || id == kVarDQ_C;
}
bool IsChargeVar(int id) {
    return IsMAhChargeVar(id) || IsCoulombChargeVar(id);
}
bool IsStackEltVar(int id) {
    return id >= kVarStackE1_V && id <= kVarStackMeanE30_V;
}

bool IsStackEltVarBase(int id, int& base) {
    base = 0;
    if (!IsStackEltVar(id)) return false;
    // The integer division drops the place within the run and so finds the run's first id. With
    // runs of 30, kVarStackE1_V + 34 gives the base kVarStackE1_V + 30, and StackEltOfVar then
    // returns 34 - 30 + 1 = 5.
    base = kVarStackE1_V + ((id - kVarStackE1_V) / kStackEltVarCount) * kStackEltVarCount;
    return true;
}

int StackEltOfVar(int id) {
    int base = 0;
    return IsStackEltVarBase(id, base) ? id - base + 1 : 0;
}

bool IsTimeUnit(int id, const std::string& u) {
    return id == kVarTime_s || u == "s";
}
bool IsPotentialUnit(int id, const std::string& u) {
    // An analog input can carry another quantity, so its unit alone decides. "mV" is accepted here
    // and not for other ids.
    if (id >= kVarAnalogIn1_V && id <= kVarAnalogIn3_V) return u == "V" || u == "mV";
    return IsPotentialVar(id) || u == "V";
}
bool IsCurrentUnit(int id, const std::string& u) {
    // The micro sign is the single byte B5, and "uA" is the ASCII spelling. The literal is split
    // because A is a hexadecimal digit and would otherwise be read as part of the escape; the F of
    // the capacitance unit needs the same.
    return IsCurrentVar(id) || OneOf(u, {"mA", "A",
                                         "\xB5"
                                         "A",
                                         "uA"});
}
bool IsAmpUnit(int id, const std::string& u) {
    return IsAmpVar(id) || u == "A";
}
bool IsMilliAmpUnit(int id, const std::string& u) {
    return IsMilliAmpVar(id) || u == "mA";
}
bool IsMicroAmpUnit(int id, const std::string& u) {
    return IsMicroAmpVar(id) || OneOf(u, {"\xB5"
                                          "A",
                                          "uA"});
}
bool IsChargeUnit(int id, const std::string& u) {
    return IsChargeVar(id) || OneOf(u, {"mA.h", "C"});
}
bool IsMAhUnit(int id, const std::string& u) {
    return IsMAhChargeVar(id) || u == "mA.h";
}
bool IsCoulombUnit(int id, const std::string& u) {
    return IsCoulombChargeVar(id) || u == "C";
}
bool IsFreqUnit(int id, const std::string& u) {
    return id == kVarFreq_Hz || u == "Hz";
}
bool IsOhmUnit(int id, const std::string& u) {
    return IsOhmVar(id) || u == "Ohm";
}
bool IsSiemensUnit(int id, const std::string& u) {
    return (id >= kVarReY_InvOhm && id <= kVarAbsY_InvOhm) || u == "Ohm-1";
}
bool IsPowerUnit(int id, const std::string& u) {
    return id == kVarP_W || OneOf(u, {"W", "Watt"});
}
bool IsEnergyUnit(int id, const std::string& u) {
    return id == kVarEnergy_Wh || id == kVarEnergyCharge_Wh || id == kVarEnergyDischarge_Wh || u == "W.h";
}
bool IsCapacitanceUnit(int id, const std::string& u) {
    return id == kVarCapacitanceCharge_uF || id == kVarCapacitanceDischarge_uF || id == kVarCs_uF ||
           id == kVarCp_uF ||
           OneOf(u, {"\xB5"
                     "F",
                     "uF"});
}

// Compares the whole title, unit included, without regard to case, and returns the lowest matching
// id or 0. The title has to use the micro spelling of the current setting.
int FindVarIdByTitle(const std::string& title) {
    for (int id = 0; id <= kMaxVarId; ++id) {
        const std::string& name = VarCatalogue().VAR_NAME[static_cast<size_t>(id)];
        if (name.size() != title.size()) continue;
        bool same = true;
        // The casts are needed because toupper is undefined for negative values, which a byte such
        // as B5 gives where char is signed.
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(name[i])) ==
                   std::toupper(static_cast<unsigned char>(title[i]));
        if (same) return id;
    }
    return 0;
}

// "V" gives "V-1", while "mA.h" gives "(mA.h)-1", so that the exponent applies to the whole unit.
std::string InverseUnitText(const std::string& unit) {
    if (unit.empty()) return {};
    return (IsCompound(unit) ? "(" + unit + ")" : unit) + "-1";
}

// "mA.h" over "V" gives "(mA.h)/V", and an empty numerator over "s" gives "s-1". An empty
// denominator gives an empty text, even when the numerator has one.
std::string DivideUnitText(const std::string& numerator, const std::string& denominator) {
    if (denominator.empty()) return {};
    if (numerator.empty()) return InverseUnitText(denominator);
    auto wrap = [](const std::string& u) { return IsCompound(u) ? "(" + u + ")" : u; };
    return wrap(numerator) + "/" + wrap(denominator);
}

// `substitute` is left untouched when the result is false, so the caller has to test the result
// before using it.
bool SubstituteVarId(int id, int& substitute) {
    if (id == kVarRp_Ohm) {
        substitute = kVarReZ_Ohm;
        return true;
    }
    if (id == kVarSinAmpl_V) {
        substitute = kVarAbsEwe_V;
        return true;
    }
    return false;
}

} // namespace lu::datafiles
