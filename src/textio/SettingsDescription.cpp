/*
 * Turns the settings of a data file or run into lines of text for a file, a printed document or
 * another target held in TSettingsOutput. Full descriptions open the target, write the technique
 * name, then the advanced, cell, recording and device blocks, and end with the parameter table.
 * Change entries compare two states first and append only what differs, so the file must already
 * have been created by a full description. The block writers pass a false result up at the first
 * line that fails, and the functions that opened the output then close its file handle. The target
 * kind, the file handle and the print position in TSettingsOutput are shared by the whole chain.
 */
#include "textio/SettingsDescription.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "datafiles/DerivedVars.h"
#include "fileio/XLQfileIO.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "foundation/LuUtils.h"
#include "foundation/SettingChoices.h"
#include "instruments/InstrumentCatalogue.h"
#include "platform/Folders.h"
#include "catalogue/TechniqueTables.h"
#include "textio/ParamTable.h"

namespace lu::textio {
namespace {

using datafiles::TAdvancedParams;
using datafiles::TCellCharacteristics;
using datafiles::TExtDevConfig;
using datafiles::TInstrumentBlock;
using datafiles::TIRCompensation;
using datafiles::TRecordOptions;
using datafiles::TTextIDstrDynArray;
using foundation::FormatFixed;

// Offsets outside -10 to 10 are treated as unusable: WriteAdvancedLines then leaves out both
// compliance lines.
constexpr int kMaxComplianceOffset = 10;
constexpr int kMaxModelCode = 32;
// Applies to the label and name together, before the potential is appended, so a long name cannot
// push the potential out. The label takes 22 characters, which leaves 50 for the name.
constexpr size_t kRefLineLimit = 72;
// For this kind the quantity fields of the analog output hold a scale and a unit code instead of a
// range; see WriteExtDevConfig.
constexpr uint8_t kExtDevCurrentMonitor = 5; // "I monitoring": its output unit is a scale
// Change entries are stamped without the seconds that kStartDateFormat adds for the start of a
// run.
constexpr const char* kChangeDateFormat = "mm\"/\"dd\"/\"yyyy hh\":\"nn";
constexpr const char* kStartDateFormat = "mm\"/\"dd\"/\"yyyy hh\":\"nn\":\"ss";

// Hands back the result of the write, so callers can chain lines with && and stop at the first one
// that fails.
bool Line(TSettingsOutput& out, const std::string& text) {
    return datafiles::WriteSettingsLine(out, text);
}

// Null when Form is null or is not an ISettingsDocument. Callers test the result and treat null as
// a target with nothing to open or end.
ISettingsDocument* SettingsDocument(TSettingsOutput& out) {
    return dynamic_cast<ISettingsDocument*>(out.Form);
}

bool IsPrinter(const TSettingsOutput& out) {
    return out.Target == datafiles::stPrinter;
}

std::string F2(double v) {
    return FormatFixed(v, 2);
}
std::string F3(double v) {
    return FormatFixed(v, 3);
}

// Removes the NULs at the end of a stored text, which would otherwise land in the middle of a line
// when more text follows.
std::string TrimNul(std::string text) {
    return foundation::TrimRightChar(text, '\0');
}

// ---- Advanced parameters --------------------------------------------------------------------------

bool WriteExperimentLimits(TSettingsOutput& out, const TAdvancedParams& adv) {
    // Offsets below are relative to the limits block: five flag bytes at 0 to 4, their float
    // limits at 8 to 24 in the same order, the start delay at 28, and one entry per analog input
    // at 40 and 48.
    const size_t base = TAdvancedParams::oLimits;
    auto flag = [&](size_t i) { return adv.U8(base + i) != 0; };
    auto value = [&](size_t off) { return static_cast<double>(adv.F32(base + off)); };
    const bool ain1 = adv.U8(base + 40) != 0, ain2 = adv.U8(base + 48) != 0;
    // With no limit switched on neither the heading nor the delay line is written, and this counts
    // as success.
    if (!flag(0) && !flag(1) && !flag(2) && !flag(3) && !flag(4) && !ain1 && !ain2) return true;
    const std::string indent = IsPrinter(out) ? "  " : "\t";
    if (!Line(out, "Experiment Limits :")) return false;
    if (flag(0) && !Line(out, indent + "Ewe min = " + F2(value(8)) + " V")) return false;
    if (flag(1) && !Line(out, indent + "Ewe max = " + F2(value(12)) + " V")) return false;
    if (flag(2) && !Line(out, indent + "|I| = " + F3(value(16)) + " mA")) return false;
    // The stored charge is divided by the 3600 seconds of an hour: a stored 7200 is written as
    // 2.00 mA.h.
    if (flag(3) && !Line(out, indent + "|Q-Qo| = " + F2(value(20) / 3600.0) + " mA.h")) return false;
    if (flag(4) && !Line(out, indent + "E stack slave min = " + F2(value(24)) + " V")) return false;
    for (int i = 1; i <= 2; ++i) {
        // An entry holds its flag, then the comparison code one byte on and the float limit four
        // bytes on. For input 2 these are at 48, 49 and 52.
        const size_t at = base + (i == 1 ? 40 : 48);
        if (adv.U8(at) == 0) continue;
        if (!Line(out, indent + "An In " + std::to_string(i) + " " + MinMaxText(adv.U8(at + 1)) + " = " +
                           F2(adv.F32(at + 4))))
            return false;
    }
    // The delay belongs to all the limits above and is stored in seconds: 0.5 is written as 500
    // ms.
    return Line(out, indent + "for t > " + FormatFixed(value(28) * 1000.0, 0) + " ms");
}

// Most options have their own "set" byte, and a clear byte means no line at all rather than a
// default value. Blocks that are not set therefore leave no trace in the text, and the result is
// still true.
bool WriteAdvancedLines(TSettingsOutput& out, const TAdvancedParams& adv, const TIRCompensation& ir,
                        const TCellCharacteristics& cell) {
    using A = TAdvancedParams;
    if (adv.U8(A::oComplianceSet) != 0) {
        const int c = adv.I8(A::oComplianceOffset);
        if (c >= -kMaxComplianceOffset && c <= kMaxComplianceOffset) {
            // The offset shifts the whole window downwards without changing its width. With an
            // offset of 3 the usual span of 10 gives -13 V to 7 V, and the high current
            // amplifier's span of 20 gives -23 V to 17 V.
            const int span = cell.U8(TCellCharacteristics::oAmplifier) == kHighCurrentAmplifier ? 20 : 10;
            if (!Line(out, "CE vs. WE compliance from " + std::to_string(-span - c) + " V to " +
                               std::to_string(span - c) + " V"))
                return false;
            if (adv.U8(A::oAutoCompliance) != 0 && !Line(out, "Automatically adjustable compliance"))
                return false;
        }
    }
    if (adv.U8(A::oConnectionSet) != 0 &&
        !Line(out, "Electrode connection : " + foundation::ConnectionModeToText(adv.ConnectionMode())))
        return false;
    if (adv.U8(A::oEweRangeSet) != 0 && !Line(out, "Ewe ctrl range : min = " + F2(adv.EweCtrlMin()) +
                                                       " V, max = " + F2(adv.EweCtrlMax()) + " V"))
        return false;
    if (adv.U8(A::oFilterSet) != 0 &&
        !Line(out, "Ewe,I filtering : " + foundation::EweIFilterToStr(adv.U8(A::oFilter))))
        return false;
    if (adv.U8(A::oLimitsSet) != 0 && !WriteExperimentLimits(out, adv)) return false;
    // The compensation must be present, selected and have a positive resistance to be mentioned
    // here. A change entry follows another rule and also reports a deselected one.
    if (ir.U8(TIRCompensation::oPresent) != 0 && ir.U8(TIRCompensation::oSelected) != 0 &&
        ir.F32(TIRCompensation::oResistance) > 0 &&
        !Line(out, "IR compensation : " + F3(ir.F32(TIRCompensation::oResistance)) + " ohms"))
        return false;
    if (adv.U8(A::oGroundSet) != 0 &&
        !Line(out, adv.U8(A::oGround) != 0 ? "Channel : Floating" : "Channel : Grounded"))
        return false;
    if (adv.U8(A::oUlcSet) != 0 && adv.U8(A::oUlcHighSpeed) != 0 &&
        !Line(out, "Ultra Low Current Option High speed scan"))
        return false;
    return true;
}

// ---- Cell characteristics -------------------------------------------------------------------------

bool WriteCellCharacteristics(TSettingsOutput& out, int model, bool changesOnly,
                              const TCellCharacteristics& cell, const TCellCharacteristics& old) {
    using C = TCellCharacteristics;
    // These tests are true for every field when changesOnly is off, so the full form passes the
    // same record as cell and old. The old record is still read in that form, for the charge line,
    // and must be valid.
    auto strDiff = [&](size_t off, size_t cap) {
        return !changesOnly || cell.Str(off, cap) != old.Str(off, cap);
    };
    auto f32Diff = [&](size_t off) { return !changesOnly || cell.F32(off) != old.F32(off); };
    auto u8Diff = [&](size_t off) { return !changesOnly || cell.U8(off) != old.U8(off); };
    if (strDiff(C::oMaterial, 80) && !Line(out, "Electrode material : " + cell.Str(C::oMaterial, 80)))
        return false;
    if (strDiff(C::oInitialState, 80) && !Line(out, "Initial state : " + cell.Str(C::oInitialState, 80)))
        return false;
    if (strDiff(C::oElectrolyte, 80) && !Line(out, "Electrolyte : " + cell.Str(C::oElectrolyte, 80)))
        return false;
    if (strDiff(C::oComments, 255)) {
        // An emptied comment still gets its bare label, so that a change entry shows that the text
        // was removed.
        const std::string comments = cell.Str(C::oComments, 255);
        if (comments.empty() ? !Line(out, "Comments : ")
                             : !datafiles::WriteSettingsLines(out, "Comments : ", comments))
            return false;
    }
    // The flag of the new record alone chooses the set of lines: the battery fields here, or the
    // equivalent weight and density at the end of the function.
    if (cell.U8(C::oBatteryFlag) != 0) {
        if (f32Diff(C::oMassActive) &&
            !Line(out, "Mass of active material : " + F3(cell.F32(C::oMassActive)) + " mg"))
            return false;
        if (f32Diff(C::oXStart) && !Line(out, " at x = " + F3(cell.F32(C::oXStart)))) return false;
        if (f32Diff(C::oMolWeight) && !Line(out, "Molecular weight of active material (at x = 0) : " +
                                                     F3(cell.F32(C::oMolWeight)) + " g/mol"))
            return false;
        if (f32Diff(C::oAtomicWeight) &&
            !Line(out, "Atomic weight of intercalated ion : " + F3(cell.F32(C::oAtomicWeight)) + " g/mol"))
            return false;
        if (f32Diff(C::oX0) && !Line(out, "Acquisition started at : xo = " + F3(cell.F32(C::oX0))))
            return false;
        if ((!changesOnly || cell.I16(C::oElectrons) != old.I16(C::oElectrons)) &&
            !Line(out, "Number of e- transfered per intercalated ion : " +
                           std::to_string(cell.I16(C::oElectrons))))
            return false;
        // The charge is derived from other fields, so it is recomputed for both records and
        // compared as a result. The line needs a computable value in both; in the full form they
        // are the same record.
        double dq = 0, oldDq = 0;
        if (CalcChargePerX(cell, dq) && CalcChargePerX(old, oldDq) && (!changesOnly || dq != oldDq) &&
            !Line(out, "for DX = 1, DQ = " + F3(dq) + " mA.h"))
            return false;
        // The capacity is held in mA.h and scaled to the chosen unit only for display. A change of
        // unit alone therefore changes the number shown and is enough to write the line.
        const uint8_t unit = cell.U8(C::oCapacityUnit);
        if ((f32Diff(C::oCapacity) || u8Diff(C::oCapacityUnit)) &&
            !Line(out, "Battery capacity : " +
                           F3(static_cast<double>(cell.F32(C::oCapacity)) *
                              foundation::DecimalUnitFactor(foundation::MilliAmpHourToChargeUnit(unit))) +
                           " " + foundation::ChargeUnitName(unit)))
            return false;
    }
    // Both codes are checked against their ranges before the name is looked up. Amplifier code 0
    // falls outside the range and gets no line.
    const int amplifier = cell.U8(C::oAmplifier);
    if (u8Diff(C::oAmplifier) && amplifier >= 1 && amplifier <= kMaxAmplifierCode && model >= 1 &&
        model <= kMaxModelCode &&
        !Line(out, "Current amplifier : " + instruments::GetAmplifierName(amplifier, model)))
        return false;
    if (datafiles::IsGen4Model(model) && u8Diff(C::oCable) &&
        !Line(out, "Cable : " + instruments::GetCableTypeName(cell.U8(C::oCable))))
        return false;
    const std::string ref = cell.Str(C::oRefName, 50);
    // A change of either the name or the potential counts, because both stand on the same line.
    const bool refChanged = !changesOnly || !foundation::SameText(ref, old.Str(C::oRefName, 50)) ||
                            cell.F32(C::oRefPotential) != old.F32(C::oRefPotential);
    // The default electrode is left out in the full form and in change entries alike, so the
    // absence of this line stands for the default.
    if (refChanged && !foundation::SameText(ref, datafiles::DefaultRefElectrodeName())) {
        std::string head = "Reference electrode : " + ref;
        if (head.size() > kRefLineLimit) head.resize(kRefLineLimit);
        if (!Line(out, head + " (" + F3(cell.F32(C::oRefPotential)) + " V)")) return false;
    }
    // Value and unit share a line, so a difference in either writes both. The characteristic mass
    // below follows the same rule.
    if ((f32Diff(C::oSurface) || u8Diff(C::oSurfaceUnit)) &&
        !Line(out, "Electrode surface area : " + F3(cell.F32(C::oSurface)) + " " +
                       foundation::AreaUnitName(cell.U8(C::oSurfaceUnit))))
        return false;
    if ((f32Diff(C::oCharMass) || u8Diff(C::oMassUnit)) &&
        !Line(out, "Characteristic mass : " + F3(cell.F32(C::oCharMass)) + " " +
                       foundation::MassUnitName(cell.U8(C::oMassUnit))))
        return false;
    if (cell.U8(C::oBatteryFlag) == 0) {
        if (f32Diff(C::oEqWeight) &&
            !Line(out, "Equivalent Weight : " + F3(cell.F32(C::oEqWeight)) + " g/eq."))
            return false;
        if (f32Diff(C::oDensity) && !Line(out, "Density : " + F3(cell.F32(C::oDensity)) + " g/cm3"))
            return false;
    }
    return true;
}

// ---- Recording options, averaging, external device ------------------------------------------------

bool WriteRecordOptions(TSettingsOutput& out, int expCode, const TRecordOptions& r) {
    using R = TRecordOptions;
    // The order of this table is the order of the lines. The flags are split into two tables
    // because the range lines, where the technique has them, stand between the two groups.
    const std::pair<size_t, const char*> flags[] = {{R::oRecEce, "Record Ece"},
                                                    {R::oRecAin1, "Record Analogic IN 1"},
                                                    {R::oRecAin2, "Record Analogic IN 2"},
                                                    {R::oRecAin3, "Record Analogic IN 3"},
                                                    {R::oCalcEweEce, "Calculate Ewe-Ece"},
                                                    {R::oRecPower, "Record Power"}};
    for (const auto& [off, text] : flags)
        if (r.U8(off) != 0 && !Line(out, text)) return false;
    if (IsFineTimeTechnique(expCode)) {
        // Each range is written only when its signal is recorded, and the maximum is read from the
        // float directly after the minimum. Limits of -2.5 and 10 for Ece give "Ece range : min =
        // -2.50 V, max = 10.00 V".
        const std::tuple<size_t, size_t, const char*> ranges[] = {
            {R::oRecEce, R::oEceMin, "Ece range : min = "},
            {R::oRecAin1, R::oAin1Min, "Analogic IN 1 range : min = "},
            {R::oRecAin2, R::oAin2Min, "Analogic IN 2 range : min = "}};
        for (const auto& [flag, at, text] : ranges)
            if (r.U8(flag) != 0 && !Line(out, text + F2(r.F32(at)) + " V, max = " + F2(r.F32(at + 4)) + " V"))
                return false;
    }
    const std::pair<size_t, const char*> more[] = {{R::oRecExtCtrl, "Record External Control"},
                                                   {R::oRecCharge, "Record Charge"},
                                                   {R::oRecControl, "Record Control"},
                                                   {R::oRecIRange, "Record IRange"}};
    for (const auto& [off, text] : more)
        if (r.U8(off) != 0 && !Line(out, text)) return false;
    return true;
}

// With writeAbsent the switched-off states get a line of their own. Change entries need this,
// since silence there would hide that averaging was turned off; the full form leaves them out.
bool WriteAveraging(TSettingsOutput& out, bool writeAbsent, bool changesOnly, const TInstrumentBlock& cur,
                    const TInstrumentBlock& old) {
    using I = TInstrumentBlock;
    // The three fields are compared together because they end up in one line: a new count alone
    // must repeat the whole statement.
    const bool sameAverage = cur.U8(I::oAverageI) == old.U8(I::oAverageI) &&
                             cur.U8(I::oAverageCount) == old.U8(I::oAverageCount) &&
                             cur.U8(I::oAverageAll) == old.U8(I::oAverageAll);
    if (!changesOnly || !sameAverage) {
        const std::string n = std::to_string(cur.U8(I::oAverageCount));
        if (cur.U8(I::oAverageI) != 0) {
            if (!Line(out, "Average I every " + n + " points")) return false;
        } else if (cur.U8(I::oAverageAll) != 0) {
            if (!Line(out, "Average data every " + n + " points")) return false;
        } else if (writeAbsent && !Line(out, "No data average")) {
            return false;
        }
    }
    if (!changesOnly || cur.U8(I::oFilePerLoop) != old.U8(I::oFilePerLoop)) {
        if (cur.U8(I::oFilePerLoop) != 0) {
            if (!Line(out, "Create one data file per loop")) return false;
        } else if (writeAbsent && !Line(out, "Create one data file for all loops")) {
            return false;
        }
    }
    return true;
}

// Pairs a physical quantity with the signal level it corresponds to: 100 and 10 with unit V give
// "100.000 at 10.000 V".
std::string ValueAt(double value, double at, const std::string& unit) {
    return F3(value) + " at " + F3(at) + " " + unit;
}

bool WriteExtDevConfig(TSettingsOutput& out, const TExtDevConfig& dev) {
    using E = TExtDevConfig;
    // An unused configuration is a success with nothing written, so the caller's chain goes on to
    // the next block.
    if (!datafiles::IsExtDevConfigUsed(dev)) return true;
    const uint8_t kind = dev.Kind();
    if (!Line(out, "External device configuration :")) return false;
    if (!Line(out, "   device type : " + instruments::GetExtDeviceKindName(kind))) return false;
    if (!Line(out, "   device name : " + instruments::GetAccessoryName(kind, dev.U8(E::oDevice))))
        return false;
    if (dev.U8(E::oOutUsed) != 0) {
        const bool current = dev.U8(E::oOutMode) == 1;
        std::string mode;
        foundation::AnalogOutModeText(dev.U8(E::oOutMode), mode);
        if (!Line(out, "   Analog OUT : ") || !Line(out, "      mode : " + mode)) return false;
        if (kind == kExtDevCurrentMonitor) {
            // The unit code is stored as a float in the minimum quantity, so it is rounded: a cut
            // would turn 2.9999 into 2 instead of 3. The maximum quantity is the scale printed
            // before the unit name, which leaves only plain voltages for the max and min lines.
            const auto unit = static_cast<uint8_t>(std::lround(dev.F32(E::oQtyMin)));
            if (!Line(out, "      unit : " + F3(dev.F32(E::oQtyMax)) + " " +
                               foundation::AnalogOutUnitName(unit)) ||
                !Line(out, "      max : " + F3(dev.F32(E::oOutMax)) + " V") ||
                !Line(out, "      min : " + F3(dev.F32(E::oOutMin)) + " V"))
                return false;
        } else {
            // This is the unit of the output level after "at"; the quantity itself has the stored
            // title as its unit, written on the line before.
            const std::string unit = current ? "mA" : "V";
            if (!Line(out, "      unit : " + dev.Str(E::oOutTitle, E::kTitleCapacity)) ||
                !Line(out, "      max : " + ValueAt(dev.F32(E::oQtyMax), dev.F32(E::oOutMax), unit)) ||
                !Line(out, "      min : " + ValueAt(dev.F32(E::oQtyMin), dev.F32(E::oOutMin), unit)))
                return false;
        }
    }
    for (int i = 1; i <= 3; ++i) {
        // The input entries lie kAinSize bytes apart, so input 3 starts at oAin1 + 2 * kAinSize.
        // The first byte of an entry is its "used" flag and the other field offsets count from the
        // entry.
        const size_t entry = E::oAin1 + static_cast<size_t>(i - 1) * E::kAinSize;
        if (dev.U8(entry) == 0) continue;
        if (!Line(out, "   Analog IN " + std::to_string(i) + " : ") ||
            !Line(out, "      unit : " + dev.Str(entry + E::oAinTitle, E::kTitleCapacity)) ||
            !Line(out, "      max : " +
                           ValueAt(dev.F32(entry + E::oAinQtyMax), dev.F32(entry + E::oAinVoltMax), "V")) ||
            !Line(out, "      min : " +
                           ValueAt(dev.F32(entry + E::oAinQtyMin), dev.F32(entry + E::oAinVoltMin), "V")))
            return false;
    }
    return true;
}

// Common head of the full forms. It leaves the target open, also when a line fails after opening,
// so the caller has to close it in either case.
bool BeginSettingsText(const catalogue::TTechniqueTables& tables, TSettingsOutput& out,
                       const std::string& outputFileName, const std::string* header, int expCode) {
    return OpenSettingsTarget(out, outputFileName, header) && Line(out, tables.TechniqueName(expCode)) &&
           Line(out, "");
}

// The blocks that the short and the full form share after their heads.
bool WriteSettingsBlocks(TSettingsOutput& out, int expCode, const TRecordOptions& options,
                         const TInstrumentBlock& instrument, const TExtDevConfig& extDevice,
                         const TTextIDstrDynArray& customUnits) {
    // Passing the same instrument block twice with both switches off selects the full form of the
    // averaging lines, in which switched-off states are not mentioned.
    return WriteRecordOptions(out, expCode, options) &&
           WriteAveraging(out, false, false, instrument, instrument) && WriteExtDevConfig(out, extDevice) &&
           WriteCustomUnits(out, false, customUnits);
}

// Only a file needs reopening, because WriteRunInfo closes it after the head. Other targets are
// expected to be still open and are accepted as they are.
bool OpenForAppending(TSettingsOutput& out, const std::string& outputFileName) {
    if (out.Target != datafiles::stFile) return true;
    out.FileHandle = datafiles::OpenFileShared(outputFileName, datafiles::fmWrite);
    if (out.FileHandle < 0) return false;
    // Origin 2 is the end of the file; without this step the entry would overwrite the beginning
    // of the description. The handle is closed here on failure because callers return at once
    // without calling CloseAppended.
    if (datafiles::FileSeek(out.FileHandle, 0, 2) < 0) {
        datafiles::CloseFileSafe(out.FileHandle);
        return false;
    }
    return true;
}

// Leaves a printed document open, so that further entries can follow in it until it is ended
// explicitly.
void CloseAppended(TSettingsOutput& out) {
    if (out.Target == datafiles::stFile) datafiles::CloseFileSafe(out.FileHandle);
}

// Keeps the trailing separator, so that FolderOf and NameOf together give back the full path:
// "data/run.txt" splits into "data/" and "run.txt". Both kinds of slash count, and a bare name has
// an empty folder.
std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string NameOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

// Joins the eight stored bytes with the lowest first and reinterprets the pattern as a double
// without converting it. This way neither the alignment of the record nor the byte order of the
// host matters.
double RunStartTime(const datafiles::TRunInfoRecord& run) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(run.U8(TRunRecord::oStart + static_cast<size_t>(i))) << (8 * i);
    return std::bit_cast<double>(bits);
}

// Decides whether WriteRecordOptions adds the voltage ranges of the recorded inputs. The list has
// gaps that matter when it is edited: 88 to 90 belong to it, while 86, 87, 95 and 127 do not.
bool IsFineTimeTechnique(int c) {
    return (c >= 54 && c <= 85) || c == 88 || c == 89 || c == 90 || c == 94 || (c >= 96 && c <= 101) ||
           c == 106 || c == 109 || c == 113 || c == 114 || (c >= 120 && c <= 126) || (c >= 128 && c <= 131) ||
           c == 133 || c == 134;
}

bool OpenSettingsTarget(TSettingsOutput& out, const std::string& outputFileName, const std::string* header) {
    // Clears what an earlier description left behind, before a document is opened with these
    // fields.
    out.X = out.Y = out.LineHeight = 0;
    if (out.Target == datafiles::stFile) {
        std::string folder = FolderOf(outputFileName);
        // The trailing separators must go, or FolderOf would return the same folder instead of its
        // parent: "/a/b/" becomes "/a/b", whose parent is "/a/". The size test keeps a lone root
        // separator.
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        if (!folder.empty() && !platform::FolderExists(folder)) {
            // One level only: the folder above must be there.
            const std::string parent = FolderOf(folder);
            // A missing parent is refused before anything is created, so a mistyped path does not
            // build a whole tree. A relative folder without a separator has no parent to test and
            // is created directly.
            if (!parent.empty() && !platform::FolderExists(parent)) return false;
            if (!platform::CreateFolders(folder)) return false;
        }
        out.FileHandle = datafiles::CreateFileRetry(outputFileName);
        if (out.FileHandle < 0) return false;
    } else if (ISettingsDocument* doc = SettingsDocument(out)) {
        if (!doc->Open(out.X, out.LineHeight)) return false;
    }
    // A null and an empty header are treated alike: neither the header nor its separating empty
    // line is written.
    if (header && !header->empty()) return Line(out, *header) && Line(out, "");
    return true;
}

// A file is closed whatever endDoc says. For the printer, false keeps the document open so that
// more text can be added to it.
void CloseSettingsTarget(TSettingsOutput& out, bool endDoc) {
    if (out.Target == datafiles::stFile) datafiles::CloseFileSafe(out.FileHandle);
    if (out.Target == datafiles::stPrinter && endDoc)
        if (ISettingsDocument* doc = SettingsDocument(out)) doc->End();
}

bool WriteCustomUnits(TSettingsOutput& out, bool leadingEmptyLine, const TTextIDstrDynArray& units) {
    if (units.empty()) return true;
    if (leadingEmptyLine && !Line(out, "")) return false;
    // The heading carries the count, and the units are then numbered from 1: two units give
    // "number :2" followed by custom unit 1 and custom unit 2.
    if (!Line(out, "Custom units :") || !Line(out, "   number :" + std::to_string(units.size())))
        return false;
    for (size_t i = 0; i < units.size(); ++i)
        if (!Line(out, "   custom unit " + std::to_string(i + 1) + " : " + units[i])) return false;
    return true;
}

// Each step runs only while ok holds, which keeps the order of the blocks and skips the rest after
// a failure.
bool WriteSettingsDescription(const catalogue::TTechniqueTables& tables, TSettingsOutput& out,
                              const std::string& outputFileName, const datafiles::TFileSettings& s,
                              bool endDoc) {
    const int model = s.Instrument.U8(TInstrumentBlock::oModelCode);
    bool ok = BeginSettingsText(tables, out, outputFileName, nullptr, s.ExpCode);
    // A model code from kMaxModelCode upwards drops the device line without failing the
    // description.
    ok = ok && (model >= kMaxModelCode || Line(out, "Device : " + instruments::GetDeviceTypeName(model)));
    ok = ok && WriteAdvancedLines(out, s.AdvParams, s.IRComp, s.CellChar);
    ok = ok && WriteCellCharacteristics(out, model, false, s.CellChar, s.CellChar);
    ok = ok && WriteSettingsBlocks(out, s.ExpCode, s.RecordOptions, s.Instrument, s.ExtDevice, s.CustomUnits);
    // The empty line sets the parameter table apart from the blocks. The null previous block and
    // the final false ask for the complete table and not for a comparison.
    ok = ok && Line(out, "") && DisplayParameter(tables, out, model, s.ExpCode, s.Params, nullptr, false);
    // Stands outside the ok chain so that the file handle is released after a failed write too.
    CloseSettingsTarget(out, endDoc);
    return ok;
}

// Writes the head of a run's history, to which change entries are added later. Two model codes are
// in play: the one of the run record serves the device and cell lines, the one of the instrument
// block serves the parameter table.
bool WriteRunInfo(const catalogue::TTechniqueTables& tables, TSettingsOutput& out, const std::string& header,
                  const std::string& outputFileName, const datafiles::TLogHead& head,
                  const TExtDevConfig& extDevice, const TTextIDstrDynArray& customUnits) {
    using RC = TRunChannelInfo;
    using RR = TRunRecord;
    const auto& chan = head.LogRecord;
    const auto& run = head.RunInfo;
    bool ok = BeginSettingsText(tables, out, outputFileName, &header, head.ExpCode);
    const int channel = chan.U8(RC::oChannel);
    std::string line = "Run on channel : " + std::to_string(channel);
    const int32_t serial = chan.I32(RC::oSerial);
    // A serial of -1 stands for none, and the bracket is then left out.
    if (serial != -1) line += " (SN " + foundation::IntToStrZeros(serial, 4) + ")";
    ok = ok && Line(out, line);
    // The list appears only when the run's own channel is flagged as part of the group. The range
    // test comes first because the channel number is used as an index into the 16 flags.
    if (ok && channel >= 1 && channel <= 16 &&
        chan.U8(RC::oGroupFlags + static_cast<size_t>(channel - 1)) != 0) {
        const int kind = chan.U8(RC::oGroupKind);
        std::string list;
        // Flags are indexed from 0 and channels from 1. With the flags at 0 and 2 set and group
        // kind 1 the line reads "Synchronized channel(s) : 1, 3".
        for (int c = 1; c <= 16; ++c) {
            if (chan.U8(RC::oGroupFlags + static_cast<size_t>(c - 1)) == 0) continue;
            if (!list.empty()) list += ", ";
            list += std::to_string(c);
        }
        const char* label = kind == 0   ? "Grouped channel(s) : "
                            : kind == 1 ? "Synchronized channel(s) : "
                                        : "Stack channel(s) : ";
        ok = Line(out, label + list);
    }
    ok = ok && Line(out, "User : " + TrimNul(chan.Str(RC::oUserName, RC::kUserNameCapacity)));
    ok = ok && WriteAdvancedLines(out, head.AdvParams, head.IRComp, head.CellChar);
    ok = ok && Line(out, "Acquisition started on : " +
                             foundation::SafeFormatDateTime(kStartDateFormat, RunStartTime(run)));
    ok = ok && Line(out, "Saved on :");
    if (ok) {
        const std::string path = run.Str(RR::oPath, 255);
        const std::string lead = IsPrinter(out) ? "" : "\t";
        // On the printer these three lines are indented by doubling the left position, on other
        // targets by a tab. The old position is put back even when a line fails, because later
        // text uses the same output.
        const int keepX = out.X;
        if (IsPrinter(out)) out.X = 2 * keepX;
        ok = Line(out, lead + "File : " + NameOf(path)) &&
             Line(out, lead + "Directory : " + FolderOf(path)) &&
             Line(out, lead + "Host : " + TrimNul(run.Str(RR::oHost, 50)));
        out.X = keepX;
    }
    const int runModel = run.U8(RR::oModel);
    if (ok) {
        std::string device = "Device : " + instruments::GetDeviceTypeName(runModel);
        const std::string sn = TrimNul(run.Str(RR::oSerial, 16));
        if (!sn.empty()) device += " (SN " + sn + ")";
        ok = Line(out, device) && Line(out, "Address : " + TrimNul(run.Str(RR::oAddress, 50)));
    }
    // Only model code 0 gets the line with the number of channels and the time base.
    if (ok && runModel == 0)
        ok = Line(out, "Configuration : " + std::to_string(run.U8(RR::oChannels)) + " channels / " +
                           std::to_string(run.U8(RR::oTimeBase)) + " ms");
    const std::tuple<size_t, const char*, const char*> versions[] = {
        {RR::oSoftware, "Ondrix for windows v", " (software)"},
        {RR::oServer, "Internet server v", " (firmware)"},
        {RR::oInterpreter, "Command interpretor v", " (firmware)"}};
    // Versions are written in table order, and one that is empty after trimming is skipped without
    // an error.
    for (const auto& [at, before, after] : versions) {
        const std::string v = TrimNul(run.Str(at, 6));
        if (ok && !v.empty()) ok = Line(out, before + v + after);
    }
    ok = ok && WriteCellCharacteristics(out, runModel, false, head.CellChar, head.CellChar);
    ok = ok &&
         WriteSettingsBlocks(out, head.ExpCode, head.RecordOptions, head.Instrument, extDevice, customUnits);
    ok = ok && DisplayParameter(tables, out, head.Instrument.U8(TInstrumentBlock::oModelCode), head.ExpCode,
                                head.Params, nullptr, false);
    // Only the file is closed here. A printed document stays open for the change entries and is
    // ended by TSettingsHistoryWriter::EndDocument.
    if (out.Target == datafiles::stFile) datafiles::CloseFileSafe(out.FileHandle);
    return ok;
}

// All comparisons are made before the output is touched, so an entry without a difference succeeds
// and leaves no lonely date line. What does differ is written under one "Modify on" heading.
bool WriteSettingsChange(const catalogue::TTechniqueTables& tables, TSettingsOutput& out, int modelCode,
                         const datafiles::TLogChange& previous, const datafiles::TLogChange& change,
                         int expCode, const std::string& outputFileName) {
    const bool cellChanged = !datafiles::SameCellCharacteristics(change.CellChar, previous.CellChar);
    const bool paramsChanged = ParamBlocksDiffer(change.Params, previous.Params);
    const bool averagingChanged = AveragingDiffers(change.Instrument, previous.Instrument);
    const bool newPresent = change.IRComp.U8(TIRCompensation::oPresent) != 0;
    const bool oldPresent = previous.IRComp.U8(TIRCompensation::oPresent) != 0;
    // Presence is settled before the values: absent on both sides is no change, present on one
    // side only is a change, and resistance and selection are compared only when both are present.
    const bool irChanged =
        !newPresent ? oldPresent : (!oldPresent || !SameIRCompensation(change.IRComp, previous.IRComp));
    if (!cellChanged && !paramsChanged && !averagingChanged && !irChanged) return true;
    if (!OpenForAppending(out, outputFileName)) return false;
    bool ok = Line(out, "") &&
              Line(out, "Modify on : " + foundation::SafeFormatDateTime(kChangeDateFormat, change.DateTime));
    // A deselected compensation is stated outright, since a missing line in a change entry would
    // read as "unchanged".
    if (ok && irChanged)
        ok = Line(out,
                  change.IRComp.U8(TIRCompensation::oSelected) != 0
                      ? "IR compensation : " + F3(change.IRComp.F32(TIRCompensation::oResistance)) + " ohms"
                      : std::string("IR compensation : unselected"));
    if (ok && cellChanged)
        ok = WriteCellCharacteristics(out, modelCode, true, change.CellChar, previous.CellChar);
    if (ok && averagingChanged) ok = WriteAveraging(out, true, true, change.Instrument, previous.Instrument);
    // Here the previous block is passed along with true, which asks for the change form of the
    // table in place of the full one.
    if (ok && paramsChanged)
        ok = DisplayParameter(tables, out, change.Instrument.U8(TInstrumentBlock::oModelCode), expCode,
                              change.Params, &previous.Params, true);
    CloseAppended(out);
    return ok;
}

// Writes the same kind of entry as WriteSettingsChange for a change of the cell record alone, with
// the date given by the caller. Equal records succeed without opening the file.
bool WriteCellCharChange(TSettingsOutput& out, int modelCode, const TCellCharacteristics& previous,
                         const TCellCharacteristics& cell, double changeDate,
                         const std::string& outputFileName) {
    if (datafiles::SameCellCharacteristics(cell, previous)) return true;
    if (!OpenForAppending(out, outputFileName)) return false;
    const bool ok =
        Line(out, "") &&
        Line(out, "Modify on : " + foundation::SafeFormatDateTime(kChangeDateFormat, changeDate)) &&
        WriteCellCharacteristics(out, modelCode, true, cell, previous);
    CloseAppended(out);
    return ok;
}

// The settings are loaded before the output is opened, so an unreadable data file neither creates
// nor replaces the output file.
bool WriteFileSettings(const catalogue::TTechniqueTables& tables, TSettingsOutput& out,
                       const std::string& dataFileName, const std::string& outputFileName, bool endDoc) {
    datafiles::TFileSettings settings;
    int handle = -1;
    if (!datafiles::LoadFileSettings(handle, dataFileName, true, settings)) return false;
    WriteSettingsDescription(tables, out, outputFileName, settings, endDoc);
    return true;
}

// With alreadyOpen the line continues in an output the caller has opened; otherwise the target is
// created first. In both cases the output is closed here, so the caller must not go on writing to
// the file.
bool WriteCommentsText(TSettingsOutput& out, const std::string& outputFileName, bool alreadyOpen,
                       const std::string& comment, bool endDoc) {
    if (!alreadyOpen && !OpenSettingsTarget(out, outputFileName, nullptr)) return false;
    const bool ok = Line(out, "General Comments : " + comment);
    CloseSettingsTarget(out, endDoc);
    return ok;
}

// When the comment cannot be read the function returns before touching the output. An output that
// was already open then stays open and remains the caller's to close.
bool WriteFileComments(TSettingsOutput& out, const std::string& dataFileName,
                       const std::string& outputFileName, bool alreadyOpen, bool endDoc) {
    std::string comment;
    if (!datafiles::ReadCommentsModule(dataFileName, comment)) return false;
    WriteCommentsText(out, outputFileName, alreadyOpen, comment, endDoc);
    return true;
}

TSettingsHistoryWriter::TSettingsHistoryWriter(const catalogue::TTechniqueTables& tables,
                                               TSettingsOutput& out, std::string header,
                                               std::string outputFileName, TExtDevConfig extDevice,
                                               TTextIDstrDynArray customUnits)
    : Tables(tables), Out(out), Header(std::move(header)), OutputFileName(std::move(outputFileName)),
      ExtDevice(extDevice), CustomUnits(std::move(customUnits)) {}

// Has to run before any change is written: it creates the file that the changes append to and
// keeps the run record that supplies their model code. The record is stored first, so it is there
// even when the writing fails. The textio:: prefix reaches the free function, which the member of
// the same name hides.
bool TSettingsHistoryWriter::WriteRunInfo(const datafiles::TLogHead& head) {
    RunRecord = head.RunInfo;
    HeadWritten = textio::WriteRunInfo(Tables, Out, Header, OutputFileName, head, ExtDevice, CustomUnits);
    return HeadWritten;
}

// The cell lines of each change use the model of the run record kept from the head, not a code
// taken from the change itself.
bool TSettingsHistoryWriter::WriteSettingsChange(const datafiles::TLogChange& previous,
                                                 const datafiles::TLogChange& change, int expCode) {
    return textio::WriteSettingsChange(Tables, Out, RunRecord.U8(TRunRecord::oModel), previous, change,
                                       expCode, OutputFileName);
}

bool TSettingsHistoryWriter::WriteUnreadChange(const std::string& why) {
    // Only the first reason is kept; later ones do not replace it. In a file the gap is not
    // mentioned in the text and the result is true, while other targets get a visible note in its
    // place.
    if (FirstUnreadChange.empty()) FirstUnreadChange = why;
    return Out.Target == datafiles::stFile ||
           datafiles::WriteSettingsLine(Out, "*** A settings change could not be read (" + why +
                                                 "): it is passed over ***");
}

void TSettingsHistoryWriter::EndDocument() {
    CloseSettingsTarget(Out, true);
}

// Compares the same four fields that WriteAveraging prints, so a reported difference always
// produces at least one line there. A field added to one of them has to be added to the other.
bool AveragingDiffers(const TInstrumentBlock& a, const TInstrumentBlock& b) {
    using I = TInstrumentBlock;
    return a.U8(I::oAverageI) != b.U8(I::oAverageI) || a.U8(I::oAverageCount) != b.U8(I::oAverageCount) ||
           a.U8(I::oAverageAll) != b.U8(I::oAverageAll) || a.U8(I::oFilePerLoop) != b.U8(I::oFilePerLoop);
}

bool ParamBlocksDiffer(const datafiles::TParamBlock& a, const datafiles::TParamBlock& b) {
    return foundation::ParamBuffersDiffer(a, b);
}

// Leaves the "present" byte aside; WriteSettingsChange checks it on both sides before calling
// this.
bool SameIRCompensation(const TIRCompensation& a, const TIRCompensation& b) {
    return a.F32(TIRCompensation::oResistance) == b.F32(TIRCompensation::oResistance) &&
           a.U8(TIRCompensation::oSelected) == b.U8(TIRCompensation::oSelected);
}

// Inverts the change of x per unit of charge and drops the sign: a factor of -0.02 gives 50. A
// zero factor is refused before the division, and charge is left untouched whenever the result is
// false.
bool CalcChargePerX(const TCellCharacteristics& cell, double& charge) {
    double factor = 0;
    if (!datafiles::CalcXPerCharge(cell, factor) || factor == 0) return false;
    charge = std::fabs(1.0 / factor);
    return true;
}

// Code 1 is the only one that means a lower limit; any other value is written as "max".
std::string MinMaxText(int comparison) {
    return comparison == 1 ? "min" : "max";
}

bool IsMinText(const std::string& text) {
    return foundation::SameText(text, "min");
}

// Accepts two wordings of the same statement. Unlike IsMinText this is an exact comparison, so a
// difference in case or spacing does not match.
bool IsEachLinkedText(const std::string& text) {
    return text == "each linked protocol" || text == "each linked technique";
}

} // namespace lu::textio
