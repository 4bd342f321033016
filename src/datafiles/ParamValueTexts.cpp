/*
 * Turns the stored parameters of a technique into display text, and writes settings lines to a
 * form, a file or a string. GetParamStr reads the raw parameter block and GetsParamStr the decoded
 * table; both take the type from the technique tables by code and parameter index and choose the
 * formatting from it. Some bytes make sense only beside a companion byte of the same step, such as
 * a unit whose quantity another byte names, so the kind functions search back from the parameter
 * for it. The two sources use separate type tables and scale differently, so a new type has to be
 * handled in both.
 */
#include "datafiles/ParamValueTexts.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/Services.h"
#include "datafiles/StoredParamBlocks.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "foundation/LuUtils.h"
#include "foundation/SettingChoices.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueTables.h"
#include "catalogue/ValueVocabulary.h"

namespace lu::datafiles {

namespace {

using namespace lu::catalogue;

// Guards the [code][p] lookups in the technique tables. Codes start at 1 and include kMaxExpCode,
// while parameters start at 0 and stop before NB_PARAM_MAX.
bool ValidSlot(int code, int p) {
    return code >= 1 && code <= kMaxExpCode && p >= 0 && p < NB_PARAM_MAX;
}

bool UndefinedSingle(float v) {
    return foundation::IsUndefined(v);
}
bool UndefinedDouble(double v) {
    // The marker has all 64 bits set, which as a double is a NaN and never compares equal to
    // itself, so the bits are compared instead.
    return std::bit_cast<uint64_t>(v) == 0xFFFFFFFFFFFFFFFFull;
}

// The sign of the table's precision is dropped and the result held to 15: -3 gives 3 and 20 gives
// 15. An invalid slot gives 0.
int Decimals(const catalogue::TTechniqueTables& tables, int code, int p) {
    return ValidSlot(code, p) ? std::min(std::abs(static_cast<int>(tables.PARAM_PRECISION[code][p])), 15) : 0;
}

std::string Fixed(double v, int decimals) {
    // Large enough for any double at the 15 decimals that Decimals allows: up to 309 digits before
    // the point, a sign, the point and the decimals come to 326 characters.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

std::string HMS(double seconds, uint8_t mode) {
    float h = 0, m = 0, s = 0;
    foundation::SecondsToHMS(seconds, mode, h, m, s);
    return foundation::HMSToText(h, m, s);
}
// The seconds are worked out but not shown.
std::string HM(double seconds, uint8_t mode) {
    float h = 0, m = 0, s = 0;
    foundation::SecondsToHMS(seconds, mode, h, m, s);
    return foundation::HMToText(h, m);
}
std::string MS(double seconds, uint8_t mode) {
    float h = 0, m = 0, s = 0;
    foundation::SecondsToHMS(seconds, mode, h, m, s);
    // This form has no hours, so they are folded into the minutes: 1 h, 5 min and 20 s are passed
    // on as 65 min and 20 s.
    return foundation::MSToText(60 * h + m, s);
}

std::string CurrentRange(int entry) {
    // An entry outside 1 to 64 is shown as the first range.
    if (entry < 1 || entry > 64) entry = 1;
    auto& seam = DataFilesServices().CurrentRangeName;
    // The name comes from an optional service. If it is not bound or throws, the bare entry number
    // is shown, so a missing name does not stop the text from being made.
    if (seam.Bound()) {
        try {
            return seam.Get()(entry);
        } catch (...) {
        }
    }
    return std::to_string(entry);
}

// The message names the table and the slot, for example "PARAM_TYPE_FILE[5,3] = 99", so the entry
// can be looked up.
void UnknownType(const char* routine, const char* table, int code, int p, int type) {
    DataWarning(std::string(routine) + " : unknown parameter type (" + table + "[" + std::to_string(code) +
                "," + std::to_string(p) + "] = " + std::to_string(type) + ") !");
}

// The companion byte of kind `kind` nearest at or below p.
bool KindByte(const catalogue::TTechniqueTables& tables, int code, int p, int step,
              const TDecodedParamTable* table, const TParamBlock* block, bool decoded, uint8_t kind,
              uint8_t& out) {
    // The flag decides which source is searched, and the other pointer may be null. If the chosen
    // source is missing the result is false with out at 0.
    out = 0;
    if (decoded) return table && GetTableParamByCode(tables, code, p, step, out, *table, kind);
    return block && GetParamByCode(tables, code, p, step, out, *block, kind);
}

// The quantities whose unit a companion byte chooses; the first eight in the order of the limit
// quantity codes (0 time ... 7 current rate).
enum EQuantity {
    // These values index kUnits, and ByLimit and ByRecord turn stored codes straight into them, so
    // the order is tied to both the table below and the file's codes.
    qTime,
    qPotential,
    qCurrent,
    qCharge,
    qPower,
    qEnergy,
    qPotentialRate,
    qCurrentRate,
    qFrequency,
    qResistance,
    qNone
};

// Per quantity: the name of unit index v, and the factor from the stored unit to unit v.
struct TQuantityUnits {
    std::string (*Name)(uint8_t);
    double (*Factor)(uint8_t);
};
// Must have one entry per quantity in the order of EQuantity. The range checks in UnitName and
// UnitFactor rely on qNone being the number of entries here.
const TQuantityUnits kUnits[] = {
    {[](uint8_t v) { return foundation::TimeUnitName(v); },
     [](uint8_t v) { return foundation::SecondToTimeUnit(v); }},
    {[](uint8_t v) { return foundation::VoltageUnitName(v); },
     [](uint8_t v) { return double(foundation::VoltToVoltageUnit(v)); }},
    {[](uint8_t v) { return foundation::CurrentUnitName(v); },
     [](uint8_t v) { return double(foundation::MilliAmpToCurrentUnit(v)); }},
    {[](uint8_t v) { return foundation::ChargeUnitName(v); },
     [](uint8_t v) { return double(foundation::MilliCoulombToChargeUnit(v)); }},
    {[](uint8_t v) { return foundation::PowerUnitName(v); },
     [](uint8_t v) { return double(foundation::MilliWattToPowerUnit(v)); }},
    {[](uint8_t v) { return foundation::EnergyUnitName(v); },
     [](uint8_t v) { return double(foundation::MilliJouleToEnergyUnit(v)); }},
    {[](uint8_t v) { return foundation::ScanRateUnitName(v); },
     [](uint8_t v) { return double(foundation::VoltPerSecondToScanRateUnit(v)); }},
    {[](uint8_t v) { return foundation::CurrentRateUnitName(v); },
     [](uint8_t v) { return double(foundation::MilliAmpPerSecondToCurrentRateUnit(v)); }},
    {[](uint8_t v) { return foundation::FrequencyUnitName(v); },
     [](uint8_t v) { return double(foundation::HertzToFrequencyUnit(v)); }},
    {[](uint8_t v) { return foundation::ResistanceUnitName(v); },
     [](uint8_t v) { return double(foundation::KiloOhmToResistanceUnit(v)); }},
};

std::string UnitName(int quantity, uint8_t v) {
    return quantity >= 0 && quantity < qNone ? kUnits[quantity].Name(v) : std::string();
}

// 0 for a quantity without a unit.
double UnitFactor(int quantity, uint8_t v) {
    // The zero tells GetsParamStr that no unit conversion applies, and it then uses PARAM_SCALE.
    return quantity >= 0 && quantity < qNone ? kUnits[quantity].Factor(v) : 0;
}

// Gives the quantity of a control's first value. It differs from ByControlTypeRate for the same
// type: under CS the first value is a current rate and the second a current, under GEIS a current
// and then a frequency.
int ByControlType(uint8_t ctrl) { // kinds 38/41
    switch (ctrl) {
    case ctrltype::CC:
    case ctrltype::GEIS:
    case ctrltype::CI:
        return qCurrent;
    case ctrltype::CV:
    case ctrltype::PEIS:
        return qPotential;
    case ctrltype::CR:
        return qResistance;
    case ctrltype::CP:
        return qPower;
    case ctrltype::CS:
        return qCurrentRate;
    case ctrltype::VS:
        return qPotentialRate;
    default:
        return qNone;
    }
}
// Gives the quantity of the second and third control values. Types not listed have no unit there,
// which yields empty unit text and a factor of 0.
int ByControlTypeRate(uint8_t ctrl) { // kinds 39/42, 40/43
    switch (ctrl) {
    case ctrltype::CS:
        return qCurrent;
    case ctrltype::VS:
        return qPotential;
    case ctrltype::PEIS:
    case ctrltype::GEIS:
        return qFrequency;
    default:
        return qNone;
    }
}
int ByLimit(uint8_t q) { // limit quantity (kind 47): codes 0..7 name the quantities in order
    // Code 5 becomes qEnergy; 8 and above have no entry in the order and become qNone.
    return q <= qCurrentRate ? int(q) : int(qNone);
}
int ByRecord(uint8_t q) { // record quantity (kind 51): 1..5 as the limit codes, any other time
    // Unlike ByLimit, codes 6 and 7 do not become rates here but fall back to time, as 0 does.
    return q >= qPotential && q <= qEnergy ? int(q) : int(qTime);
}

// The factor that brings a single of the decoded table to the unit of its companion; 0 when none.
double DisplayFactor(const catalogue::TTechniqueTables& tables, int code, int p, int step,
                     const TDecodedParamTable& t) {
    // The unit byte is expected in the slot right behind the value, so the last parameter of the
    // table cannot have one.
    if (p + 1 >= t.NbParams || p + 1 >= NB_PARAM_MAX) return 0;
    const uint8_t k = tables.PARAM_KIND[code][p], next = tables.PARAM_KIND[code][p + 1];
    const uint8_t* slot = t.Slot(step, p + 1);
    if (!slot) return 0;
    const uint8_t unit = slot[0];
    uint8_t c = 0;
    // Both kinds must fit. A value followed by anything other than its own unit byte is not
    // converted here.
    auto pair = [&](uint8_t a, uint8_t b) { return k == a && next == b; };
    if (pair(pkind::Current, pkind::CurrentUnit)) return UnitFactor(qCurrent, unit);
    if (pair(pkind::Charge, pkind::ChargeUnit)) return UnitFactor(qCharge, unit);
    if (pair(pkind::Frequency, pkind::FrequencyUnit)) return UnitFactor(qFrequency, unit);
    if (pair(pkind::Power, pkind::PowerUnit)) return UnitFactor(qPower, unit);
    if (pair(pkind::Resistance, pkind::ResistanceUnit)) return UnitFactor(qResistance, unit);
    // The unit index alone does not say what is measured, so the nearest control type at or below
    // p is fetched into c first and selects the quantity.
    if (pair(pkind::Control1Value, pkind::Control1Unit) &&
        GetTableParamByCode(tables, code, p, step, c, t, pkind::ControlType))
        return UnitFactor(ByControlType(c), unit);
    // The second and third values use the other mapping, because under the same control type they
    // measure something else than the first.
    if ((pair(pkind::Control2Value, pkind::Control2Unit) ||
         pair(pkind::Control3Value, pkind::Control3Unit)) &&
        GetTableParamByCode(tables, code, p, step, c, t, pkind::ControlType))
        return UnitFactor(ByControlTypeRate(c), unit);
    if (pair(pkind::LimitValue, pkind::LimitUnit) &&
        GetTableParamByCode(tables, code, p, step, c, t, pkind::LimitQuantity))
        // A temperature rate is stored in °C/s and shown per minute or per hour.
        return c == limitvar::DTdt ? double(foundation::DegPerSecondToTempRateUnit(unit))
                                   : UnitFactor(ByLimit(c), unit);
    if (pair(pkind::RecordValue, pkind::RecordUnit) &&
        GetTableParamByCode(tables, code, p, step, c, t, pkind::RecordQuantity))
        return UnitFactor(ByRecord(c), unit);
    // Also reached when a pair matched but its companion byte was not found.
    return 0;
}

} // namespace

namespace {

// The vocabularies of the choices the program's own techniques store as bare numbers.
enum class EOwnChoice { None, VersusE, VersusI, TimeUnit, IRange, ERange, Bandwidth };

// Works out from type, kind and title which list of names belongs to a plain number, as such a
// slot has no kind that says so by itself. Techniques that are not the program's own and slots
// without a title get None and are formatted by their type.
EOwnChoice OwnChoiceOf(const TOwnChoiceSlot& slot) {
    if (!catalogue::IsOwnTechnique(slot.ExpCode) || slot.Title.empty()) return EOwnChoice::None;
    const std::string& title = slot.Title;
    if (slot.Type == ptype::Integer) {
        if (slot.Kind == pkind::IRange) return EOwnChoice::IRange;
        if (slot.Kind == pkind::Bandwidth) return EOwnChoice::Bandwidth;
        // The search at position 0 is a prefix test: "E Range" with more text behind it matches, a
        // title with the words further on does not.
        if (slot.Kind == pkind::None && title.rfind("E Range", 0) == 0) return EOwnChoice::ERange;
        return EOwnChoice::None;
    }
    // Bytes that have a kind are left out here, since ParamValueToText names them by that kind.
    if ((slot.Type != ptype::Byte && slot.Type != ptype::Selection) || slot.Kind != pkind::None)
        return EOwnChoice::None;
    if (title.find("vs. init.") != std::string::npos) {
        // "Ii vs. init." names its current; a bare "vs. init." qualifies the value before it.
        if (title[0] == 'I') return EOwnChoice::VersusI;
        if (title[0] == 'E') return EOwnChoice::VersusE;
        return slot.KindBefore == pkind::Current || slot.KindBefore == pkind::CurrentRate
                   ? EOwnChoice::VersusI
                   : EOwnChoice::VersusE;
    }
    // The time units: "tR unit", "ti unit", "t unit", "unit t" ... (the other units have kinds).
    if (slot.Type == ptype::Byte && title.find("unit") != std::string::npos &&
        (title[0] == 't' || title == "unit t"))
        return EOwnChoice::TimeUnit;
    // The title tests distinguish upper and lower case, so "T unit" ends here while "t unit" is a
    // time unit.
    return EOwnChoice::None;
}

} // namespace

// Lists the stored numbers of a slot with their names, in the order of the converter or unit
// table. An empty list means the slot is not such a choice.
std::vector<std::pair<int32_t, std::string>> OwnChoices(const TOwnChoiceSlot& slot) {
    std::vector<std::pair<int32_t, std::string>> out;
    // Still null only for the time units and None, and both return inside the switch, so the loop
    // below it has a converter.
    const foundation::TCodeConverter* converter = nullptr;
    switch (OwnChoiceOf(slot)) {
    case EOwnChoice::VersusE:
        converter = &foundation::VersusECodes();
        break;
    case EOwnChoice::VersusI:
        converter = &foundation::VersusICodes();
        break;
    case EOwnChoice::IRange:
        converter = &foundation::IRangeCodes();
        break;
    case EOwnChoice::ERange:
        converter = &foundation::ERangeCodes();
        break;
    case EOwnChoice::Bandwidth:
        converter = &foundation::BandwidthCodes();
        break;
    case EOwnChoice::TimeUnit:
        for (uint8_t i = 0; i < foundation::kTimeUnitCount; ++i)
            out.emplace_back(i, foundation::TimeUnitName(i));
        return out;
    case EOwnChoice::None:
        return out;
    }
    // Codes without a text are skipped; OwnChoiceName then finds no match and the value is shown
    // by its type.
    for (const foundation::TCodeEntry& e : converter->Entries())
        if (!e.Text.empty()) out.emplace_back(e.KCode, e.Text);
    return out;
}

bool OwnChoiceName(const catalogue::TTechniqueTables& tables, int code, int p, int32_t value,
                   std::string& text) {
    if (!ValidSlot(code, p)) return false;
    // The slot is described by the file types, matching the raw block that GetParamStr reads.
    // Parameter 0 gets None as the kind before it, which avoids an index of -1.
    const TOwnChoiceSlot slot{code, tables.PARAM_TITLE[code][p], tables.PARAM_TYPE_FILE[code][p],
                              tables.PARAM_KIND[code][p],
                              p > 0 ? tables.PARAM_KIND[code][p - 1] : pkind::None};
    for (const auto& [number, name] : OwnChoices(slot))
        if (number == value) {
            text = name;
            return true;
        }
    // No match leaves text as it was, so the caller can go on with its own formatting.
    return false;
}

const uint8_t* TDecodedParamTable::Slot(int step, int p) const {
    if (step < 0 || p < 0 || step >= NbSteps || p >= NbParams) return nullptr;
    // Slots are stored step by step, with NbParams slots each: step 2, parameter 3 in a table of
    // 10 parameters is slot 23.
    const size_t at = static_cast<size_t>(step) * static_cast<size_t>(NbParams) + static_cast<size_t>(p);
    // Slots may hold fewer entries than NbSteps and NbParams promise, hence the second test;
    // callers must be ready for null.
    return at < Slots.size() ? Slots[at].data() : nullptr;
}

// An undefined value reads "pass" instead of a number; others get the decimals of their slot. No
// scaling happens here, so the value must already be in the unit shown.
std::string FormatParamSingle(const catalogue::TTechniqueTables& tables, int code, int p, float value) {
    return UndefinedSingle(value) ? "pass" : Fixed(value, Decimals(tables, code, p));
}

std::string FormatParamDouble(const catalogue::TTechniqueTables& tables, int code, int p, double value) {
    return UndefinedDouble(value) ? "pass" : Fixed(value, Decimals(tables, code, p));
}

bool GetParamByCode(const catalogue::TTechniqueTables& tables, int code, int limit, int step, uint8_t& out,
                    const TParamBlock& block, uint8_t kind) {
    out = 0;
    if (code < 1 || code > kMaxExpCode || limit >= NB_PARAM_MAX || step < 0 || step >= block.NbSweep)
        return false;
    // Searches downwards from the parameter itself, so where a kind occurs in several groups the
    // nearest one at or below wins: with the kind at 2 and 10, a limit of 12 finds 10. A negative
    // limit finds nothing.
    for (int p = limit; p >= 0; --p)
        if (tables.PARAM_TYPE_FILE[code][p] == 1 && tables.PARAM_KIND[code][p] == kind) {
            uint8_t bytes[8] = {};
            // A failed read ends the search; falling back to an earlier group would pair the value
            // with the wrong companion.
            if (!GetParam(tables, code, p, step, bytes, block)) return false;
            out = bytes[0];
            return true;
        }
    return false;
}

// The same downward search over the decoded table. It tests PARAM_TYPE instead of PARAM_TYPE_FILE,
// because the two sources are described by different type tables.
bool GetTableParamByCode(const catalogue::TTechniqueTables& tables, int code, int limit, int step,
                         uint8_t& out, const TDecodedParamTable& table, uint8_t kind) {
    out = 0;
    if (code < 1 || code > kMaxExpCode || limit >= NB_PARAM_MAX || step < 0 || step >= table.NbSteps)
        return false;
    for (int p = limit; p >= 0; --p)
        if (tables.PARAM_TYPE[code][p] == 1 && tables.PARAM_KIND[code][p] == kind) {
            const uint8_t* slot = table.Slot(step, p);
            if (!slot) return false;
            out = slot[0];
            return true;
        }
    return false;
}

// Names one byte according to its kind. Kinds that depend on another byte give empty text when
// that companion cannot be found, and kinds without a case give the plain number.
std::string ParamValueToText(const catalogue::TTechniqueTables& tables, int code, int p, int step,
                             const TDecodedParamTable* table, const TParamBlock* block, bool decoded,
                             uint8_t kind, uint8_t v) {
    uint8_t c = 0;
    // Leaves the companion's value in c, which has a meaning only after a true result; that is why
    // each use tests the call first.
    auto companion = [&](uint8_t k) { return KindByte(tables, code, p, step, table, block, decoded, k, c); };
    bool valid = false;
    switch (kind) {
    case pkind::CurrentUnit:
        return foundation::CurrentUnitName(v);
    case pkind::FrequencyUnit:
        return foundation::FrequencyUnitName(v);
    case pkind::IRange:
        // CurrentRange counts from 1. Decoded values already do, raw ones start at 0, so raw 4 is
        // entry 5. The sum is an int: raw 255 becomes 256, out of range, and is shown as entry 1.
        return CurrentRange(decoded ? v : v + 1);
    case pkind::ResistanceUnit:
        return foundation::ResistanceUnitName(v);
    case pkind::PowerUnit:
        return foundation::PowerUnitName(v);
    case pkind::ChargeUnit:
        return foundation::ChargeUnitName(v);
    case pkind::EReference:
        return EVarToStr(v);
    case pkind::IReference:
    case pkind::IReference2:
        return IVarToStr(v);
    case pkind::IAverage:
        return IAverageFlagToStr(v);
    case pkind::SeqIndex:
        return SeqIndexToStr(v);
    case pkind::CompSign:
        return CompSignToStr(v);
    case pkind::CurveModel:
        return CurveModelToStr(v);
    case pkind::EweAverage:
        return EweAverageFlagToStr(v);
    case pkind::EdgeOption: {
        bool known = false;
        std::string text;
        foundation::EdgeToText(v, known, text);
        return text;
    }
    case pkind::TriggerEdge:
        return foundation::EdgeToStr(v);
    case pkind::TimeUnit:
        return foundation::TimeUnitName(v);
    case pkind::OpticalFilter:
        return foundation::OpticalFilterToStr(v);
    case pkind::OpticalGain:
        return foundation::OpticalGainToStr(v);
    case pkind::ControlType:
        return CtrlTypeToStr(v, valid);
    case pkind::Control1Unit:
        // The same byte names a different unit depending on the control type: a current unit under
        // CC, a potential unit under CV, a power unit under CP.
        return companion(pkind::ControlType) ? UnitName(ByControlType(c), v) : std::string();
    case pkind::Control2Unit:
    case pkind::Control3Unit:
        return companion(pkind::ControlType) ? UnitName(ByControlTypeRate(c), v) : std::string();
    case pkind::Control1Reference:
        if (!companion(pkind::ControlType)) return {};
        // Whether the reference is a current or a potential one follows from the control type;
        // types that have neither leave the text empty.
        return (c == ctrltype::CC || c == ctrltype::CI) ? IVarToStr(v)
               : c == ctrltype::CV                      ? EVarToStr(v)
                                                        : std::string();
    case pkind::Control2Reference:
    case pkind::Control3Reference:
        if (!companion(pkind::ControlType)) return {};
        // For the later values the deciding types are CS and VS, in line with ByControlTypeRate,
        // where these two stand for current and potential.
        return c == ctrltype::CS ? IVarToStr(v) : c == ctrltype::VS ? EVarToStr(v) : std::string();
    case pkind::LimitQuantity:
        return LimitVarToStr(v);
    case pkind::LimitUnit: {
        if (!companion(pkind::LimitQuantity)) return {};
        bool known = false;
        // Temperature and its rate have their own unit lists outside kUnits, so they are handled
        // before ByLimit.
        if (c == limitvar::Temperature) return foundation::TemperatureUnitName(v, known);
        if (c == limitvar::DTdt) return foundation::TemperatureRateUnitName(v, known);
        const int q = ByLimit(c);
        // A quantity beyond the eight limit codes is given a time unit, where UnitName by itself
        // would return empty text.
        return UnitName(q == qNone ? qTime : q, v);
    }
    case pkind::NextAction:
        return NextActionToStr(v);
    case pkind::RecordQuantity:
        return RecordVarToStr(v);
    case pkind::RecordUnit:
        return companion(pkind::RecordQuantity) ? UnitName(ByRecord(c), v) : std::string();
    case pkind::ChargeMode:
        return foundation::CurrentSetModeToStr(v);
    case pkind::ISign:
        return foundation::CurrentSignToStr(v);
    default:
        return std::to_string(v);
    }
}

// Formats one parameter of the raw block. False means an invalid slot, an unknown type or a failed
// read, and text is then empty.
bool GetParamStr(const catalogue::TTechniqueTables& tables, int code, int p, int step, std::string& text,
                 const TParamBlock& block, uint8_t mode) {
    text.clear();
    if (!ValidSlot(code, p)) return false;
    const int type = tables.PARAM_TYPE_FILE[code][p];
    // The type is checked before the block is read, so an unknown one is reported whatever the
    // block holds. A new type needs a case in both switches: with one here alone, the second falls
    // through and returns true with empty text.
    switch (type) {
    case ptype::Byte:
    case ptype::Single:
    case ptype::Double:
    case ptype::Word:
    case ptype::SmallInt:
    case ptype::Integer:
    case ptype::DoubleHMS:
    case ptype::Selection:
    case ptype::DoubleHM:
    case ptype::DoubleMS:
    case ptype::ControlSingle:
    case ptype::FixedSingle:
    case ptype::SingleHM:
    case ptype::SingleMS:
    case ptype::ModeByte:
    case ptype::SingleHMS:
    case ptype::SingleDate:
    case ptype::SingleTime:
    case ptype::CheckBox:
    case ptype::Cardinal:
        break;
    default:
        UnknownType("GetParamStr()", "PARAM_TYPE_FILE", code, p, type);
        return false;
    }
    // Room for the widest value, a double. The zeros let the same bytes be read as single and
    // double below, even when the parameter is narrower; the type decides which reading is used.
    uint8_t b[8] = {};
    if (!GetParam(tables, code, p, step, b, block)) return false;
    const float f = GetF32(b);
    const double d = GetF64(b);
    // A choice of the program's own techniques stored as a bare number reads as its name.
    if (OwnChoiceName(tables, code, p, type == ptype::Integer ? GetI32(b) : int32_t{b[0]}, text)) return true;
    switch (type) {
    case ptype::Byte:
        // With a null table and decoded false, companions are looked up in the block.
        text =
            ParamValueToText(tables, code, p, step, nullptr, &block, false, tables.PARAM_KIND[code][p], b[0]);
        break;
    case ptype::Single:
        // Raw values are printed in their stored unit, without the companion factor or PARAM_SCALE
        // that GetsParamStr applies.
        text = FormatParamSingle(tables, code, p, f);
        break;
    case ptype::Double:
        text = FormatParamDouble(tables, code, p, d);
        break;
    case ptype::Word:
        text = std::to_string(GetU16(b));
        break;
    case ptype::SmallInt:
        text = std::to_string(GetI16(b));
        break;
    case ptype::Integer:
        text = std::to_string(GetI32(b));
        break;
    case ptype::Selection:
    case ptype::ModeByte:
    case ptype::CheckBox:
        text = std::to_string(b[0]);
        break;
    case ptype::Cardinal:
        text = std::to_string(GetU32(b));
        break;
    case ptype::DoubleHMS:
        // In the raw block this type is a true double and is tested with the 64-bit marker; the
        // decoded table holds it as a single.
        text = UndefinedDouble(d) ? "pass" : HMS(d, mode);
        break;
    case ptype::DoubleHM:
        text = UndefinedDouble(d) ? "pass" : HM(d, mode);
        break;
    case ptype::DoubleMS:
        text = UndefinedDouble(d) ? "pass" : MS(d, mode);
        break;
    case ptype::ControlSingle:
    case ptype::FixedSingle:
        text = UndefinedSingle(f) ? "pass" : Fixed(f, Decimals(tables, code, p));
        break;
    case ptype::SingleHM:
        text = UndefinedSingle(f) ? "pass" : HM(f, mode);
        break;
    case ptype::SingleMS:
        text = UndefinedSingle(f) ? "pass" : MS(f, mode);
        break;
    case ptype::SingleHMS:
        text = UndefinedSingle(f) ? "pass" : HMS(f, mode);
        break;
    case ptype::SingleDate:
        text = foundation::SafeDateToStr(f);
        break;
    case ptype::SingleTime:
        text = foundation::SafeTimeToStr(f);
        break;
    default:
        break;
    }
    return true;
}

// Formats one parameter of the decoded table in the unit its companion byte selects. Unlike
// GetParamStr it does not look for the names of own choices, and an unknown type is noticed only
// after the slot has been fetched.
bool GetsParamStr(const catalogue::TTechniqueTables& tables, int code, int p, int step, std::string& text,
                  const TDecodedParamTable& table, uint8_t mode) {
    text.clear();
    if (!ValidSlot(code, p) || p >= table.NbParams || step < 0 || step >= table.NbSteps) return false;
    const uint8_t* b = table.Slot(step, p);
    if (!b) return false;
    const int type = tables.PARAM_TYPE[code][p];
    const float f = GetF32(b);
    switch (type) {
    case ptype::Byte:
        text =
            ParamValueToText(tables, code, p, step, &table, nullptr, true, tables.PARAM_KIND[code][p], b[0]);
        break;
    case ptype::Single: {
        // Tested before the multiplication, since the marker is not a quantity and must not be
        // scaled.
        if (UndefinedSingle(f)) {
            text = "pass";
            break;
        }
        const double factor = DisplayFactor(tables, code, p, step, table);
        // The companion's factor replaces the table's scale and is not combined with it. A stored
        // 0.5 with a factor of 1000 is shown as 500; a factor of 0 means there is none, and
        // PARAM_SCALE is used.
        text = FormatParamSingle(
            tables, code, p, static_cast<float>(f * (factor != 0 ? factor : tables.PARAM_SCALE[code][p])));
        break;
    }
    case ptype::Word:
        text = std::to_string(GetU16(b));
        break;
    case ptype::SmallInt:
        text = std::to_string(GetI16(b));
        break;
    case ptype::Integer:
        text = std::to_string(GetI32(b));
        break;
    // Decoded slots hold the double and the single form of a duration alike as a single, so each
    // pair shares one branch and the single marker.
    case ptype::DoubleHMS:
    case ptype::SingleHMS:
        text = UndefinedSingle(f) ? "pass" : HMS(f, mode);
        break;
    case ptype::Selection:
    case ptype::ModeByte:
    case ptype::CheckBox:
        text = std::to_string(b[0]);
        break;
    case ptype::DoubleHM:
    case ptype::SingleHM:
        text = UndefinedSingle(f) ? "pass" : HM(f, mode);
        break;
    case ptype::DoubleMS:
    case ptype::SingleMS:
        text = UndefinedSingle(f) ? "pass" : MS(f, mode);
        break;
    case ptype::ControlSingle:
    case ptype::FixedSingle:
        // These types use the table's scale alone, with no search for a companion unit.
        text =
            UndefinedSingle(f) ? "pass" : Fixed(f * tables.PARAM_SCALE[code][p], Decimals(tables, code, p));
        break;
    case ptype::SingleDate:
        text = foundation::SafeDateToStr(f);
        break;
    case ptype::SingleTime:
        text = foundation::SafeTimeToStr(f);
        break;
    case ptype::Cardinal:
        text = std::to_string(GetU32(b));
        break;
    default:
        UnknownType("GetsParamStr()", "PARAM_TYPE", code, p, type);
        return false;
    }
    return true;
}

// Sends one line to the target and moves Y down by one line height on success, for files and
// strings as well. After a failure Y is unchanged.
bool WriteSettingsLine(TSettingsOutput& out, const std::string& line) {
    switch (out.Target) {
    case stPrinter:
    case stCanvas:
    case stList:
    case stClipboard:
        // The four visual targets share one form, which receives the position; without a form the
        // line fails.
        if (!out.Form || !out.Form->Write(out.X, out.Y, out.Margin, line)) return false;
        break;
    case stFile:
        if (out.FileHandle < 0 || !WriteLnToFile(out.FileHandle, line)) return false;
        break;
    case stString:
        // The line break is put before the line, so the collected text starts with CR LF and has
        // none at its end.
        if (!out.Text) return false;
        *out.Text += "\r\n" + line;
        break;
    default:
        return false;
    }
    out.Y += out.LineHeight;
    return true;
}

bool WriteSettingsLines(TSettingsOutput& out, const std::string& prefix, const std::string& text) {
    // Lines end at a CR, which goes with one LF after it; an empty line stays a line of its own.
    std::string rest = text;
    // Stops after kMaxSettingsLines lines, drops the remainder and still returns true. ExtractLine
    // takes each line off the front of rest, which is what ends the loop; empty text writes
    // nothing and counts as success.
    for (int written = 0; !rest.empty() && written < kMaxSettingsLines; ++written) {
        std::string line;
        foundation::ExtractLine(rest, line, std::string::npos, std::string::npos);
        // The prefix is repeated on each line. When one fails, the lines already written stay in
        // the output.
        if (!WriteSettingsLine(out, prefix + line)) return false;
    }
    return true;
}

} // namespace lu::datafiles
