#include "datafiles/ParamValueTexts.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/Services.h"
#include "datafiles/StoredParamBlocks.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "techniques/catalogue/TechniqueTables.h"
#include "techniques/catalogue/ValueVocabulary.h"

namespace lu::datafiles {

namespace {

using namespace lu::catalogue;

bool ValidSlot(int code, int p) {
    return code >= 1 && code <= kMaxExpCode && p >= 0 && p < NB_PARAM_MAX;
}

bool UndefinedSingle(float v) {
    return std::bit_cast<uint32_t>(v) == 0xFFFFFFFFu;
}
bool UndefinedDouble(double v) {
    return std::bit_cast<uint64_t>(v) == 0xFFFFFFFFFFFFFFFFull;
}

int Decimals(int code, int p) {
    return ValidSlot(code, p) ? std::min(std::abs(static_cast<int>(PARAM_PRECISION[code][p])), 15) : 0;
}

std::string Fixed(double v, int decimals) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

std::string HMS(double seconds, uint8_t mode) {
    float h = 0, m = 0, s = 0;
    foundation::SecondsToHMS(seconds, mode, h, m, s);
    return foundation::HMSToText(h, m, s);
}
std::string HM(double seconds, uint8_t mode) {
    float h = 0, m = 0, s = 0;
    foundation::SecondsToHMS(seconds, mode, h, m, s);
    return foundation::HMToText(h, m);
}
std::string MS(double seconds, uint8_t mode) {
    float h = 0, m = 0, s = 0;
    foundation::SecondsToHMS(seconds, mode, h, m, s);
    return foundation::MSToText(60 * h + m, s);
}

std::string CurrentRange(int entry) {
    if (entry < 1 || entry > 64) entry = 1;
    auto& seam = DataFilesServices().CurrentRangeName;
    if (seam.Bound()) {
        try {
            return seam.Get()(entry);
        } catch (...) {
        }
    }
    return std::to_string(entry);
}

void UnknownType(const char* routine, const char* table, int code, int p, int type) {
    DataWarning(std::string(routine) + " : unknown parameter type (" + table + "[" + std::to_string(code) +
                "," + std::to_string(p) + "] = " + std::to_string(type) + ") !");
}

// The companion byte of kind `kind` nearest at or below p.
bool KindByte(int code, int p, int step, const TDecodedParamTable* table, const TParamBlock* block,
              bool decoded, uint8_t kind, uint8_t& out) {
    out = 0;
    if (decoded) return table && GetTableParamByCode(code, p, step, out, *table, kind);
    return block && GetParamByCode(code, p, step, out, *block, kind);
}

// The quantities whose unit a companion byte chooses; the first eight in the order of the limit
// quantity codes (0 time ... 7 current rate).
enum EQuantity {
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
    return quantity >= 0 && quantity < qNone ? kUnits[quantity].Factor(v) : 0;
}

int ByControlType(uint8_t ctrl) { // kinds 38/41
    switch (ctrl) {
    case 0:
    case 9:
    case 12:
        return qCurrent;
    case 1:
    case 8:
        return qPotential;
    case 2:
        return qResistance;
    case 3:
        return qPower;
    case 6:
        return qCurrentRate;
    case 7:
        return qPotentialRate;
    default:
        return qNone;
    }
}
int ByControlTypeRate(uint8_t ctrl) { // kinds 39/42, 40/43
    switch (ctrl) {
    case 6:
        return qCurrent;
    case 7:
        return qPotential;
    case 8:
    case 9:
        return qFrequency;
    default:
        return qNone;
    }
}
int ByLimit(uint8_t q) { // limit quantity (kind 47): codes 0..7 name the quantities in order
    return q <= qCurrentRate ? int(q) : int(qNone);
}
int ByRecord(uint8_t q) { // record quantity (kind 51): 1..5 as the limit codes, any other time
    return q >= qPotential && q <= qEnergy ? int(q) : int(qTime);
}

// The factor that brings a single of the decoded table to the unit of its companion; 0 when none.
double DisplayFactor(int code, int p, int step, const TDecodedParamTable& t) {
    if (p + 1 >= t.NbParams || p + 1 >= NB_PARAM_MAX) return 0;
    const uint8_t k = PARAM_KIND[code][p], next = PARAM_KIND[code][p + 1];
    const uint8_t* slot = t.Slot(step, p + 1);
    if (!slot) return 0;
    const uint8_t unit = slot[0];
    uint8_t c = 0;
    auto pair = [&](uint8_t a, uint8_t b) { return k == a && next == b; };
    if (pair(3, 6)) return UnitFactor(qCurrent, unit);
    if (pair(4, 17)) return UnitFactor(qCharge, unit);
    if (pair(5, 7)) return UnitFactor(qFrequency, unit);
    if (pair(15, 16)) return UnitFactor(qPower, unit);
    if (pair(13, 14)) return UnitFactor(qResistance, unit);
    if (pair(38, 41) && GetTableParamByCode(code, p, step, c, t, 37))
        return UnitFactor(ByControlType(c), unit);
    if ((pair(39, 42) || pair(40, 43)) && GetTableParamByCode(code, p, step, c, t, 37))
        return UnitFactor(ByControlTypeRate(c), unit);
    if (pair(48, 49) && GetTableParamByCode(code, p, step, c, t, 47)) return UnitFactor(ByLimit(c), unit);
    if (pair(52, 53) && GetTableParamByCode(code, p, step, c, t, 51)) return UnitFactor(ByRecord(c), unit);
    return 0;
}

} // namespace

const uint8_t* TDecodedParamTable::Slot(int step, int p) const {
    if (step < 0 || p < 0 || step >= NbSteps || p >= NbParams) return nullptr;
    const size_t at = static_cast<size_t>(step) * static_cast<size_t>(NbParams) + static_cast<size_t>(p);
    return at < Slots.size() ? Slots[at].data() : nullptr;
}

std::string FormatParamSingle(int code, int p, float value) {
    return UndefinedSingle(value) ? "pass" : Fixed(value, Decimals(code, p));
}

std::string FormatParamDouble(int code, int p, double value) {
    return UndefinedDouble(value) ? "pass" : Fixed(value, Decimals(code, p));
}

bool GetParamByCode(int code, int limit, int step, uint8_t& out, const TParamBlock& block, uint8_t kind) {
    out = 0;
    if (code < 1 || code > kMaxExpCode || limit >= NB_PARAM_MAX || step < 0 || step >= block.NbSweep)
        return false;
    for (int p = limit; p >= 0; --p)
        if (PARAM_TYPE_FILE[code][p] == 1 && PARAM_KIND[code][p] == kind) {
            uint8_t bytes[8] = {};
            if (!GetParam(code, p, step, bytes, block)) return false;
            out = bytes[0];
            return true;
        }
    return false;
}

bool GetTableParamByCode(int code, int limit, int step, uint8_t& out, const TDecodedParamTable& table,
                         uint8_t kind) {
    out = 0;
    if (code < 1 || code > kMaxExpCode || limit >= NB_PARAM_MAX || step < 0 || step >= table.NbSteps)
        return false;
    for (int p = limit; p >= 0; --p)
        if (PARAM_TYPE[code][p] == 1 && PARAM_KIND[code][p] == kind) {
            const uint8_t* slot = table.Slot(step, p);
            if (!slot) return false;
            out = slot[0];
            return true;
        }
    return false;
}

std::string ParamValueToText(int code, int p, int step, const TDecodedParamTable* table,
                             const TParamBlock* block, bool decoded, uint8_t kind, uint8_t v) {
    uint8_t c = 0;
    auto companion = [&](uint8_t k) { return KindByte(code, p, step, table, block, decoded, k, c); };
    bool valid = false;
    switch (kind) {
    case 6:
        return foundation::CurrentUnitName(v);
    case 7:
        return foundation::FrequencyUnitName(v);
    case 8:
        return CurrentRange(decoded ? v : v + 1);
    case 14:
        return foundation::ResistanceUnitName(v);
    case 16:
        return foundation::PowerUnitName(v);
    case 17:
        return foundation::ChargeUnitName(v);
    case 18:
        return EVarToStr(v);
    case 20:
    case 55:
        return IVarToStr(v);
    case 21:
        return IAverageFlagToStr(v);
    case 24:
        return SeqIndexToStr(v);
    case 25:
        return CompSignToStr(v);
    case 26:
        return CurveModelToStr(v);
    case 28:
        return EweAverageFlagToStr(v);
    case 31:
        return v == 1 ? "Rising" : v == 2 ? "Falling" : "Both";
    case 32:
        return v ? "Rising Edge" : "Falling Edge";
    case 33:
        return foundation::TimeUnitName(v);
    case 34:
        return (v == 0 || v == 3) ? "400 kHz" : v == 2 ? "4 kHz" : v == 4 ? "360 Hz" : "36 kHz";
    case 35:
        return v == 1 ? "x10" : "x1";
    case 37:
        return CtrlTypeToStr(v, valid);
    case 41:
        return companion(37) ? UnitName(ByControlType(c), v) : std::string();
    case 42:
    case 43:
        return companion(37) ? UnitName(ByControlTypeRate(c), v) : std::string();
    case 44:
        if (!companion(37)) return {};
        return (c == 0 || c == 12) ? IVarToStr(v) : c == 1 ? EVarToStr(v) : std::string();
    case 45:
    case 46:
        if (!companion(37)) return {};
        return c == 6 ? IVarToStr(v) : c == 7 ? EVarToStr(v) : std::string();
    case 47:
        return LimitVarToStr(v);
    case 49: {
        if (!companion(47)) return {};
        const bool ascii = foundation::AsciiMicro.load();
        if (c == 8)
            return ascii ? "deg"
                         : "\xB0"
                           "C";
        if (c == 9) {
            const std::string per = v == 2 ? "/h" : "/mn";
            return (ascii ? "deg"
                          : "\xB0"
                            "C") +
                   per;
        }
        const int q = ByLimit(c);
        return UnitName(q == qNone ? qTime : q, v);
    }
    case 50:
        return NextActionToStr(v);
    case 51:
        return RecordVarToStr(v);
    case 53:
        return companion(51) ? UnitName(ByRecord(c), v) : std::string();
    case 56:
        return v == 1 ? "C / N" : v == 2 ? "C x N" : "I";
    case 57:
        return v ? "< 0" : "> 0";
    default:
        return std::to_string(v);
    }
}

bool GetParamStr(int code, int p, int step, std::string& text, const TParamBlock& block, uint8_t mode) {
    text.clear();
    if (!ValidSlot(code, p)) return false;
    const int type = PARAM_TYPE_FILE[code][p];
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        break;
    default:
        UnknownType("GetParamStr()", "PARAM_TYPE_FILE", code, p, type);
        return false;
    }
    uint8_t b[8] = {};
    if (!GetParam(code, p, step, b, block)) return false;
    const float f = GetF32(b);
    const double d = GetF64(b);
    switch (type) {
    case 1:
        text = ParamValueToText(code, p, step, nullptr, &block, false, PARAM_KIND[code][p], b[0]);
        break;
    case 2:
        text = FormatParamSingle(code, p, f);
        break;
    case 3:
        text = FormatParamDouble(code, p, d);
        break;
    case 4:
        text = std::to_string(GetU16(b));
        break;
    case 5:
        text = std::to_string(GetI16(b));
        break;
    case 6:
        text = std::to_string(GetI32(b));
        break;
    case 9:
    case 16:
    case 20:
        text = std::to_string(b[0]);
        break;
    case 21:
        text = std::to_string(GetU32(b));
        break;
    case 7:
        text = UndefinedDouble(d) ? "pass" : HMS(d, mode);
        break;
    case 10:
        text = UndefinedDouble(d) ? "pass" : HM(d, mode);
        break;
    case 11:
        text = UndefinedDouble(d) ? "pass" : MS(d, mode);
        break;
    case 12:
    case 13:
        text = UndefinedSingle(f) ? "pass" : Fixed(f, Decimals(code, p));
        break;
    case 14:
        text = UndefinedSingle(f) ? "pass" : HM(f, mode);
        break;
    case 15:
        text = UndefinedSingle(f) ? "pass" : MS(f, mode);
        break;
    case 17:
        text = UndefinedSingle(f) ? "pass" : HMS(f, mode);
        break;
    case 18:
        text = foundation::SafeDateToStr(f);
        break;
    case 19:
        text = foundation::SafeTimeToStr(f);
        break;
    default:
        break;
    }
    return true;
}

bool GetsParamStr(int code, int p, int step, std::string& text, const TDecodedParamTable& table,
                  uint8_t mode) {
    text.clear();
    if (!ValidSlot(code, p) || p >= table.NbParams || step < 0 || step >= table.NbSteps) return false;
    const uint8_t* b = table.Slot(step, p);
    if (!b) return false;
    const int type = PARAM_TYPE[code][p];
    const float f = GetF32(b);
    switch (type) {
    case 1:
        text = ParamValueToText(code, p, step, &table, nullptr, true, PARAM_KIND[code][p], b[0]);
        break;
    case 2: {
        if (UndefinedSingle(f)) {
            text = "pass";
            break;
        }
        const double factor = DisplayFactor(code, p, step, table);
        text =
            FormatParamSingle(code, p, static_cast<float>(f * (factor != 0 ? factor : PARAM_SCALE[code][p])));
        break;
    }
    case 4:
        text = std::to_string(GetU16(b));
        break;
    case 5:
        text = std::to_string(GetI16(b));
        break;
    case 6:
        text = std::to_string(GetI32(b));
        break;
    case 7:
    case 17:
        text = UndefinedSingle(f) ? "pass" : HMS(f, mode);
        break;
    case 9:
    case 16:
    case 20:
        text = std::to_string(b[0]);
        break;
    case 10:
    case 14:
        text = UndefinedSingle(f) ? "pass" : HM(f, mode);
        break;
    case 11:
    case 15:
        text = UndefinedSingle(f) ? "pass" : MS(f, mode);
        break;
    case 12:
    case 13:
        text = UndefinedSingle(f) ? "pass" : Fixed(f * PARAM_SCALE[code][p], Decimals(code, p));
        break;
    case 18:
        text = foundation::SafeDateToStr(f);
        break;
    case 19:
        text = foundation::SafeTimeToStr(f);
        break;
    case 21:
        text = std::to_string(GetU32(b));
        break;
    default:
        UnknownType("GetsParamStr()", "PARAM_TYPE", code, p, type);
        return false;
    }
    return true;
}

bool WriteSettingsLine(TSettingsOutput& out, const std::string& line) {
    switch (out.Target) {
    case stPrinter:
    case stCanvas:
    case stList:
    case stClipboard:
        if (!out.Form || !out.Form->Write(out.X, out.Y, out.Margin, line)) return false;
        break;
    case stFile:
        if (out.FileHandle < 0 || !WriteLnToFile(out.FileHandle, line)) return false;
        break;
    case stString:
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
    size_t at = 0;
    for (int written = 0; at < text.size() && written < kMaxSettingsLines; ++written) {
        const size_t cr = text.find('\r', at);
        const std::string line = text.substr(at, cr == std::string::npos ? std::string::npos : cr - at);
        at = cr == std::string::npos ? text.size() : cr + 1;
        if (at < text.size() && text[at] == '\n') ++at;
        if (!WriteSettingsLine(out, prefix + line)) return false;
    }
    return true;
}

} // namespace lu::datafiles
