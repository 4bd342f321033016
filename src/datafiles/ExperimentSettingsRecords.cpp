/*
 * Sets defaults for, copies and compares the settings of an experiment, most of them kept as byte
 * records read and written at fixed offsets. The potential range lives in two places: as a range
 * object with an index and limits, and as flags and limits in the advanced parameters.
 * UpdateAdvParamFromERange carries it from the object to the record, and UpdateERangeFromAdvParam
 * brings the limits back. The technique settings extend the experiment settings and own their
 * range object, so copying goes through Assign at both levels.
 */
#include "datafiles/ExperimentSettingsRecords.h"

#include <algorithm>
#include <cmath>

#include "datafiles/DataFilesReport.h"
#include "foundation/ConnectionModes.h"
#include "foundation/LuFormat.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::datafiles {

namespace expcode = catalogue::expcode;

std::string DefaultRefElectrodeName() {
    return FirstRefElectrodeName();
}

void InitCellCharacteristics(TCellCharacteristics& c) {
    using C = TCellCharacteristics;
    // Clearing comes first, since it would wipe the values set below. Mass and electron count
    // start non-zero because CalcXPerCharge refuses a zero in either.
    c.Clear();
    c.SetF32(C::oMassActive, 0.001f);
    c.SetF32(C::oMolWeight, 0.001f);
    c.SetF32(C::oAtomicWeight, 0.001f);
    c.SetI16(C::oElectrons, 1);
    c.SetStr(C::oRefName, 50, DefaultRefElectrodeName());
    c.SetF32(C::oSurface, 0.001f);
    c.SetU8(C::oSurfaceUnit, 2);
    c.SetF32(C::oCharMass, 0.001f);
    c.SetU8(C::oMassUnit, 1);
    c.SetU8(C::oCable, 255);
}

bool SameCellCharacteristics(const TCellCharacteristics& a, const TCellCharacteristics& b) {
    using C = TCellCharacteristics;
    // Compares raw bytes, so 0.0 and -0.0 count as different. Some lengths below span several
    // neighbouring fields, such as the 20 bytes from the active mass, and must follow any change
    // of the record layout.
    auto same = [&](size_t off, size_t n) {
        return std::equal(a.Bytes.begin() + off, a.Bytes.begin() + off + n, b.Bytes.begin() + off);
    };
    auto sameStr = [&](size_t off, size_t cap) { return a.Str(off, cap) == b.Str(off, cap); };
    // The current amplifier (after the electron count) and the cable are not part of the cell; the
    // reference electrode's name is compared ignoring case.
    return sameStr(C::oComments, 255) && sameStr(C::oMaterial, 80) && sameStr(C::oInitialState, 80) &&
           sameStr(C::oElectrolyte, 80) &&
           foundation::SameText(a.Str(C::oRefName, 50), b.Str(C::oRefName, 50)) && same(C::oMassActive, 20) &&
           same(C::oElectrons, 2) && same(C::oSurface, 4) && same(C::oRefPotential, 4) &&
           same(C::oCharMass, 7) && same(C::oEqWeight, 8) && same(C::oCapacity, 5);
}

// CalcOffsets gives these models no compliance shift. The list includes 24, which the filter list
// in UpdateAdvParamFromERange does not, so the two cannot be swapped.
bool IsGen4Model(int m) {
    return m == 12 || m == 16 || m == 20 || m == 21 || m == 23 || m == 24 || m == 27;
}

int32_t GivenERangeIndex(int32_t chosen, const TAdvancedParams& adv) {
    constexpr int32_t kFullRange = 2, kAutomatic = 3, kLastIndex = 10;
    const bool highVoltage = adv.U8(TAdvancedParams::oConnectionSet) != 0 &&
                             adv.U8(TAdvancedParams::oConnectionMode) == foundation::connmode::HighVoltage;
    // The three tests are joined before the choice is made: 3 and 12 both become 2, 5 stays 5, and
    // in high voltage connection even the custom range 4 becomes 2.
    return chosen > kLastIndex || chosen == kAutomatic || highVoltage ? kFullRange : chosen;
}

// --- TERangeDef ---

void TERangeDef::Assign(const TERangeDef& src) {
    RangeIndex = src.RangeIndex;
    Emin = src.Emin;
    Emax = src.Emax;
}

void TERangeDef::SetRange(uint8_t index) {
    // Indexes past the last one fall back to the full range, and the corrected index is what gets
    // stored.
    if (index > 10) index = 2;
    RangeIndex = index;
    switch (index) {
    case 0:
        Emin = -2.5f;
        Emax = 2.5f;
        break;
    case 1:
        Emin = -5.0f;
        Emax = 5.0f;
        break;
    // The custom range keeps the limits it already holds; this is the one index whose limits are
    // not overwritten.
    case 4:
        break;
    case 10:
        Emin = 0.0f;
        Emax = 5.0f;
        break;
    default:
        Emin = -10.0f;
        Emax = 10.0f;
        break;
    }
}

float TERangeDef::CalcCompliance() const {
    // The middle of the range, held within 10 V either way: 0 to 5 V gives 2.5.
    return std::clamp((Emin + Emax) / 2.0f, -10.0f, 10.0f);
}

float TERangeDef::CalcHalfSpan() const {
    // Half the width plus a margin of 0.025, at most 10: 0 to 5 V gives 2.525, and -10 to 10 V
    // gives 10 because the margin is cut off.
    return std::clamp(static_cast<float>(std::fabs(Emax - Emin) / 2.0f + 0.025f), 0.0f, 10.0f);
}

void TERangeDef::CalcOffsets(int modelCode, float& halfSpan, float& compliance, float& midpoint,
                             float& offset) const {
    halfSpan = CalcHalfSpan();
    compliance = IsGen4Model(modelCode) ? 0.0f : CalcCompliance();
    midpoint = (Emin + Emax) / 2.0f;
    // What remains between the compliance and the middle of the range. For 0 to 5 V it is -2.5 on
    // the models listed in IsGen4Model, whose compliance is 0, and 0 on the others.
    offset = std::clamp(compliance - midpoint, -10.0f, 10.0f);
}

// --- TExperimentSettings ---

TExperimentSettings::TExperimentSettings() {
    ResetSettings();
}
TExperimentSettings::~TExperimentSettings() = default;

void TExperimentSettings::ResetSettings() {
    InitCellCharacteristics(CellChar);
    ResetEweCtrlSettings(AdvParams, 0);
    foundation::ClearNineByteRecord(IRComp);
    RecordOptions.Clear();
    Instrument.Clear();
    ClearExtDevConfig(ExtDevice);
    // Leaves exactly one entry. Assign also avoids an empty list, so code that uses the first
    // entry can count on it after either call.
    CustomUnits.resize(1);
}

void TExperimentSettings::Assign(const TExperimentSettings& src) {
    if (this == &src) return;
    CellChar = src.CellChar;
    AdvParams = src.AdvParams;
    IRComp = src.IRComp;
    RecordOptions = src.RecordOptions;
    Instrument = src.Instrument;
    ExtDevice = src.ExtDevice;
    if (!src.CustomUnits.empty())
        CustomUnits = src.CustomUnits;
    else
        CustomUnits.resize(1);
}

// The connection setters write 1 to byte 3 and a mode code to byte 4: 0 here, 1 for CE to ground,
// 2 for high voltage and 4 for WE to ground.
void TExperimentSettings::SetStandardConnection() {
    AdvParams.SetU8(3, 1);
    AdvParams.SetU8(4, 0);
}
void TExperimentSettings::SetCEToGroundConnection() {
    AdvParams.SetU8(3, 1);
    AdvParams.SetU8(4, 1);
}
void TExperimentSettings::SetHighVoltageConnection() {
    AdvParams.SetU8(3, 1);
    AdvParams.SetU8(4, 2);
}
void TExperimentSettings::SetWEToGroundConnection() {
    AdvParams.SetU8(3, 1);
    AdvParams.SetU8(4, 4);
}
void TExperimentSettings::SetUnknownConnection() {
    AdvParams.SetU8(TAdvancedParams::oConnectionSet, 1);
    AdvParams.SetU8(TAdvancedParams::oConnectionMode, foundation::connmode::Unknown);
}
bool TExperimentSettings::IsCEToGroundConnection() const {
    // The mode byte counts only while the set flag is non-zero; a mode left behind with the flag
    // clear answers false here and in the two tests below.
    return AdvParams.U8(TAdvancedParams::oConnectionSet) != 0 &&
           AdvParams.ConnectionMode() == foundation::connmode::CEToGround;
}
bool TExperimentSettings::IsHighVoltageConnection() const {
    return AdvParams.U8(TAdvancedParams::oConnectionSet) != 0 &&
           AdvParams.ConnectionMode() == foundation::connmode::HighVoltage;
}
bool TExperimentSettings::IsWEToGroundConnection() const {
    return AdvParams.U8(TAdvancedParams::oConnectionSet) != 0 &&
           AdvParams.ConnectionMode() == foundation::connmode::WEToGround;
}

bool TExperimentSettings::IsSameCellChar(const TExperimentSettings& other) const {
    return SameCellCharacteristics(CellChar, other.CellChar);
}

bool TExperimentSettings::IsSameHardwareOptions(const TExperimentSettings& other) const {
    // Only these bytes of the advanced parameters decide; settings that differ anywhere else still
    // count as the same hardware options.
    for (size_t off : {3, 4, 73, 74, 71, 72, 75, 76})
        if (AdvParams.U8(off) != other.AdvParams.U8(off)) return false;
    return true;
}

// --- TTechniqueSettings ---

TTechniqueSettings::TTechniqueSettings(int expCode)
    : ERange(std::make_unique<TERangeDef>()),
      CVLinear(expCode == expcode::CVANALOG || expCode == expcode::UCVANALOG ? 1 : 0) {}

TTechniqueSettings::~TTechniqueSettings() = default;

void TTechniqueSettings::Assign(const TTechniqueSettings& src) {
    TExperimentSettings::Assign(src);
    // Copies the values into this object's own range and leaves the pointer alone, so the two
    // settings never share a range.
    ERange->Assign(*src.ERange);
    CVLinear = src.CVLinear;
}

void TTechniqueSettings::UpdateAdvParamFromERange(uint16_t modelCode) {
    using A = TAdvancedParams;
    // The record has a single byte for the model, so only the low 8 bits are kept.
    Instrument.SetU8(TInstrumentBlock::oModelCode, static_cast<uint8_t>(modelCode & 0xFF));
    const bool filtering = modelCode == 12 || modelCode == 16 || modelCode == 20 || modelCode == 21 ||
                           modelCode == 23 || modelCode == 27;
    AdvParams.SetU8(A::oFilterSet, filtering ? 1 : 0);
    // The ground flag is cleared on models without filtering and otherwise keeps its present
    // value.
    if (!filtering) AdvParams.SetU8(A::oGroundSet, 0);
    // Refreshes the limits from the index, so that stale limits of a preset range are not written.
    // Index 4 is skipped because its limits are the user's own.
    if (ERange->RangeIndex != 4) ERange->SetRange(static_cast<uint8_t>(ERange->RangeIndex));
    // The file records the range the instrument is given, which may differ from the one chosen (whose
    // custom limits the technique keeps).
    TERangeDef given;
    // Works on a copy: with a custom range in high voltage connection the record gets -10 to 10 V
    // while ERange keeps the custom limits.
    given.Assign(*ERange);
    if (const int32_t index = GivenERangeIndex(ERange->RangeIndex, AdvParams); index != ERange->RangeIndex)
        given.SetRange(static_cast<uint8_t>(index));
    // The offset is stored in whole volts. In the default rounding mode ties go to the even
    // number, so a range of 0 to 5 V gives 2, and a middle of 0.4 V gives 0 and leaves the flag
    // clear.
    const int c = static_cast<int>(std::nearbyint(given.CalcCompliance()));
    AdvParams.SetU8(A::oComplianceSet, c != 0 ? 1 : 0);
    AdvParams.SetI8(A::oComplianceOffset, static_cast<int8_t>(c));
    AdvParams.SetU8(A::oAutoCompliance, 0);
    // Both ends must differ from the full range for the range to count as set.
    AdvParams.SetU8(A::oEweRangeSet, (given.Emin != -10.0f && given.Emax != 10.0f) ? 1 : 0);
    // The limits are written even when the range flag is clear, and UpdateERangeFromAdvParam
    // relies on that to recover a range such as 0 to 10 V.
    AdvParams.SetF32(A::oEweMin, given.Emin);
    AdvParams.SetF32(A::oEweMax, given.Emax);
}

// Changes only the limits and leaves RangeIndex as it was. With the flag clear, limits are
// accepted if they lie within 10 V either way and are in rising order, so 0 to 10 V is taken while
// 0 and 0 leave the range untouched.
void TTechniqueSettings::UpdateERangeFromAdvParam() {
    const float emin = AdvParams.F32(TAdvancedParams::oEweMin);
    const float emax = AdvParams.F32(TAdvancedParams::oEweMax);
    // A range with one end at the full range's own limit is written with its flag clear, yet its limits
    // are the ones the instrument was given: they are taken too, or the file's custom range would come
    // back as the full range.
    if (AdvParams.U8(TAdvancedParams::oEweRangeSet) == 0 && !(emin >= -10.0f && emax <= 10.0f && emin < emax))
        return;
    ERange->Emin = emin;
    ERange->Emax = emax;
}

int TTechniqueSettings::ExtractXCTRToKCode() const {
    using R = TRecordOptions;
    int code = 0;
    auto bit = [&](int b, uint8_t v) {
        // Only the exact value 1 sets a bit; any other non-zero byte counts as off. Ece and charge
        // recorded together give 1 + 64 = 65.
        if (v == 1) code |= 1 << b;
    };
    bit(0, RecordOptions.U8(R::oRecEce));
    bit(1, RecordOptions.U8(R::oRecAin1));
    bit(2, RecordOptions.U8(R::oRecAin2));
    bit(3, RecordOptions.U8(R::oRecExtCtrl));
    // Bit 4 comes from the technique's own CVLinear and not from the record options like the other
    // bits.
    bit(4, CVLinear);
    bit(5, RecordOptions.U8(R::oRecControl));
    bit(6, RecordOptions.U8(R::oRecCharge));
    bit(7, RecordOptions.U8(R::oRecIRange));
    return code;
}

} // namespace lu::datafiles
