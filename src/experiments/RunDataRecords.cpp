/*
 * Turns raw 32-bit instrument columns into the variables of a data file, with one TDataPoint as
 * the shared state. DecodeColumn puts one raw column into its field, CompletePoint then derives
 * time, impedance and capacitances from the fields decoded so far, and WritePointVariables stores
 * the point at the offsets the header calls for. That order matters: completing a point too early
 * computes from fields that are not filled yet. Currents and charge stay in amperes and coulombs
 * inside the point and are scaled to file units only on writing.
 */
#include "experiments/RunDataRecords.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "datafiles/LeBytes.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/KernelParameters.h"

namespace lu::experiments {

namespace expcode = catalogue::expcode;

namespace {

// A non-zero status from the conversion means failure, and out then keeps its old value, so a bad
// raw word never overwrites a point field.
bool Convert(uint32_t raw, float& out) {
    float v = 0;
    if (techniques::ConvertNumericIntoSingle(raw, v) != 0) return false;
    out = v;
    return true;
}

// The value a file variable receives; nothing for an id without a rule.
bool FileValue(int32_t id, const TDataPoint& p, int32_t pad, double& v) {
    using namespace datafiles;
    // Each value is widened to double before it is scaled, and the caller narrows it to the
    // storage type. On an unknown id v is left untouched.
    switch (id) {
    case kVarMode:
        v = p.Mode;
        return true;
    case kVarError:
        v = p.Error;
        return true;
    case kVarTime_s:
        v = p.Time_s;
        return true;
    case kVarControl_VmA:
        // The control value's unit depends on the point's mode: potential mode passes it through
        // in volts, any other mode counts as a current in amperes, so 0.25 is written as 250 mA.
        v = p.Mode == kPointModePotential ? p.ControlValue : double(p.ControlValue) * 1000.0;
        return true;
    case kVarEwe_V:
        v = p.Ewe_V;
        return true;
    case kVarI_mA:
        v = double(p.I_A) * 1000.0;
        return true;
    case kVarEce_V:
        v = p.Ece_V;
        return true;
    case kVarMeanI_mA:
        v = double(p.MeanI_A) * 1000.0;
        return true;
    case kVarQMinusQo_mAh:
        // Coulombs to milliampere-hours: 7.2 C * 1000 / 3600 gives 2 mAh.
        v = double(p.Q_C) * 1000.0 / 3600.0;
        return true;
    case kVarAnalogIn1_V:
        v = p.Ain1_V;
        return true;
    case kVarAnalogIn2_V:
        v = p.Ain2_V;
        return true;
    case kVarControl_V:
        v = p.ControlPotential_V;
        return true;
    case kVarControl_mA:
        v = double(p.ControlCurrent_A) * 1000.0;
        return true;
    case kVarCycleNumber:
        v = p.Cycle;
        return true;
    case kVarFreq_Hz:
        v = p.Freq_Hz;
        return true;
    case kVarAbsEwe_V:
        v = p.Zwe.EAmplitude;
        return true;
    case kVarAbsI_A:
        v = p.Zwe.IAmplitude;
        return true;
    case kVarPhaseZ_deg:
        v = p.Zwe.Phase;
        return true;
    case kVarAbsZ_Ohm:
        v = p.Zwe.ZModulus;
        return true;
    case kVarReZ_Ohm:
        v = p.Zwe.ZRe;
        return true;
    case kVarMinusImZ_Ohm:
        // No sign change here: ZIm already holds the negated imaginary part, which is also how
        // CompletePoint reads it. Negating it at this point would flip the file column.
        v = p.Zwe.ZIm;
        return true;
    case kVarIRange:
        v = p.IRange;
        return true;
    case kVarCs2_uF2:
        v = p.Cs_2;
        return true;
    case kVarAbsEce_V:
        v = p.Zce.EAmplitude;
        return true;
    case kVarAbsIce_A:
        v = p.Zce.IAmplitude;
        return true;
    case kVarPhaseZce_deg:
        v = p.Zce.Phase;
        return true;
    case kVarAbsZce_Ohm:
        v = p.Zce.ZModulus;
        return true;
    case kVarReZce_Ohm:
        v = p.Zce.ZRe;
        return true;
    case kVarMinusImZce_Ohm:
        v = p.Zce.ZIm;
        return true;
    case kVarEstack_V:
        v = p.Estack_V;
        return true;
    case kVarIstack_A:
        v = p.Istack_A;
        return true;
    case kVarAbsE21_V:
        v = p.Z21.EAmplitude;
        return true;
    case kVarPhaseZ21_deg:
        v = p.Z21.Phase;
        return true;
    case kVarAbsE32_V:
        v = p.Z32.EAmplitude;
        return true;
    case kVarPhaseZ32_deg:
        v = p.Z32.Phase;
        return true;
    case kVarAbsZ21_Ohm:
        v = p.Z21.ZModulus;
        return true;
    case kVarReZ21_Ohm:
        v = p.Z21.ZRe;
        return true;
    case kVarMinusImZ21_Ohm:
        v = p.Z21.ZIm;
        return true;
    case kVarAbsZ32_Ohm:
        v = p.Z32.ZModulus;
        return true;
    case kVarReZ32_Ohm:
        v = p.Z32.ZRe;
        return true;
    case kVarMinusImZ32_Ohm:
        v = p.Z32.ZIm;
        return true;
    case kVarE21_V:
        v = p.E21_V;
        return true;
    case kVarE32_V:
        v = p.E32_V;
        return true;
    case kVarReY_InvOhm:
        v = p.Zwe.YRe;
        return true;
    case kVarImY_InvOhm:
        v = p.Zwe.YIm;
        return true;
    case kVarAbsY_InvOhm:
        v = p.Zwe.YModulus;
        return true;
    case kVarPhaseY_deg:
        v = p.Zwe.YPhase;
        return true;
    case kVarNs:
        v = p.Ns;
        return true;
    case kVarAbsEstack_V:
        v = p.ModEstack_V;
        return true;
    case kVarAbsIstack_A:
        v = p.ModIstack_A;
        return true;
    case kVarPhaseI_rad:
        v = p.PhaseI_rad;
        return true;
    case kVarRcmp_Ohm:
        v = p.Rcmp_Ohm;
        return true;
    case kVarCs_uF:
        v = p.Cs;
        return true;
    case kVarCp_uF:
        v = p.Cp;
        return true;
    case kVarCp2_uF2:
        v = p.Cp_2;
        return true;
    case kVarFluorescence_V:
        v = p.Fluorescence;
        return true;
    case kVarFluorescence_pc:
        // The same field also serves the volt variable; here it is scaled to percent, so 0.5
        // becomes 50.
        v = double(p.Fluorescence) * 100.0;
        return true;
    case kVarAbsorbance_AU:
        v = p.Absorbance;
        return true;
    case kVarHV_V:
        v = p.HighVoltage_V;
        return true;
    case kVarAbsorbance2_AU:
        v = p.Absorbance2;
        return true;
    case kVarShotNumber:
        v = p.Shot;
        return true;
    case kVarPadNumber:
        // The pad number belongs to the call, not to the point, which has no part in this value.
        v = pad;
        return true;
    case kVarEceDc_V:
        v = p.EceDc_V;
        return true;
    default:
        // Some ids that DecodeColumn accepts end here, such as the two time counters and the two
        // stack phases: they only feed CompletePoint and have no file value of their own.
        return false;
    }
}

} // namespace

// Rounds to whole picoseconds, which drops the digits a float gains when widened: 0.1f reads as
// 0.100000001490116 and comes out as 0.10000000149. Ties follow the current floating-point
// rounding mode.
double RoundTime(double t_s) {
    return std::nearbyint(t_s * 1e12) / 1e12;
}

// Integer columns are stored straight from raw, while float columns only select a target and share
// the conversion at the end. An unknown id or a failed conversion leaves the point unchanged.
EDecode DecodeColumn(int32_t id, uint32_t raw, bool gen4, TDataPoint& p) {
    using namespace datafiles;
    float* target = nullptr;
    switch (id) {
    case kVarMode:
        // Any raw value other than 0 or 1 keeps the mode the point already had and still counts as
        // decoded.
        if (raw == 0)
            p.Mode = kPointModePotential;
        else if (raw == 1)
            p.Mode = kPointModeCurrent;
        return EDecode::Done;
    case kVarTime_s:
        if (!Convert(raw, p.BufferTime_s)) return EDecode::ConversionError;
        // Tells CompletePoint to use this time instead of the start time and tick counters,
        // whatever those columns contain.
        p.TimeFromBuffer = true;
        return EDecode::Done;
    case kVarCycleNumber:
        p.Cycle = raw;
        return EDecode::Done;
    case kVarIRange:
        // With gen4 set, the raw range is one higher than the stored one: raw 3 is stored as 2,
        // and raw 0 as -1.
        p.IRange = static_cast<int16_t>(gen4 ? int32_t(raw) - 1 : int32_t(raw));
        return EDecode::Done;
    case kVarNs:
        p.Ns = static_cast<int16_t>(raw);
        return EDecode::Done;
    case kVarTLow:
        // The two counter halves are kept as raw integers; CompletePoint joins them into one tick
        // count, so the columns may arrive in either order.
        p.CounterLow = raw;
        return EDecode::Done;
    case kVarTHigh:
        p.CounterHigh = raw;
        return EDecode::Done;
    case kVarShotNumber:
        p.Shot = static_cast<int32_t>(raw);
        return EDecode::Done;
    case kVarFluorescence_V:
    case kVarFluorescence_pc:
        target = &p.Fluorescence;
        break;
    case kVarControl_VmA:
        target = &p.ControlValue;
        break;
    case kVarEwe_V:
        target = &p.Ewe_V;
        break;
    case kVarI_mA:
        // Stays in amperes although the id names milliamperes; FileValue applies the factor of
        // 1000. Scaling here as well would count it twice.
        target = &p.I_A;
        break;
    case kVarEce_V:
        target = &p.Ece_V;
        break;
    case kVarMeanI_mA:
        target = &p.MeanI_A;
        break;
    case kVarQMinusQo_mAh:
        target = &p.Q_C;
        break;
    case kVarAnalogIn1_V:
        target = &p.Ain1_V;
        break;
    case kVarAnalogIn2_V:
        target = &p.Ain2_V;
        break;
    case kVarControl_V:
        target = &p.ControlPotential_V;
        break;
    case kVarControl_mA:
        target = &p.ControlCurrent_A;
        break;
    case kVarFreq_Hz:
        target = &p.Freq_Hz;
        break;
    case kVarAbsEwe_V:
        target = &p.Zwe.EAmplitude;
        break;
    case kVarAbsI_A:
        target = &p.Zwe.IAmplitude;
        break;
    case kVarPhaseZ_deg:
        target = &p.Zwe.Phase;
        break;
    case kVarAbsEce_V:
        target = &p.Zce.EAmplitude;
        break;
    case kVarAbsIce_A:
        target = &p.Zce.IAmplitude;
        break;
    case kVarPhaseZce_deg:
        target = &p.Zce.Phase;
        break;
    case kVarEstack_V:
        target = &p.Estack_V;
        break;
    case kVarIstack_A:
        target = &p.Istack_A;
        break;
    case kVarAbsE21_V:
        target = &p.Z21.EAmplitude;
        break;
    case kVarAbsE32_V:
        target = &p.Z32.EAmplitude;
        break;
    case kVarE21_V:
        target = &p.E21_V;
        break;
    case kVarE32_V:
        target = &p.E32_V;
        break;
    case kVarAbsEstack_V:
        target = &p.ModEstack_V;
        break;
    case kVarAbsIstack_A:
        target = &p.ModIstack_A;
        break;
    case kVarPhaseEstack:
        target = &p.PhaseEstack;
        break;
    case kVarPhaseStack2:
        target = &p.PhaseStack2;
        break;
    case kVarPhaseI_rad:
        target = &p.PhaseI_rad;
        break;
    case kVarAbsorbance_AU:
        target = &p.Absorbance;
        break;
    case kVarHV_V:
        target = &p.HighVoltage_V;
        break;
    case kVarAbsorbance2_AU:
        target = &p.Absorbance2;
        break;
    case kVarEceDc_V:
        target = &p.EceDc_V;
        break;
    // Computed, stack-completed or taken from the current values: nothing to decode.
    case kVarAbsZ_Ohm:
    case kVarReZ_Ohm:
    case kVarMinusImZ_Ohm:
    case kVarCs2_uF2:
    case kVarAbsZce_Ohm:
    case kVarReZce_Ohm:
    case kVarMinusImZce_Ohm:
    case kVarPhaseZ21_deg:
    case kVarPhaseZ32_deg:
    case kVarAbsZ21_Ohm:
    case kVarReZ21_Ohm:
    case kVarMinusImZ21_Ohm:
    case kVarAbsZ32_Ohm:
    case kVarReZ32_Ohm:
    case kVarMinusImZ32_Ohm:
    case kVarReY_InvOhm:
    case kVarImY_InvOhm:
    case kVarAbsY_InvOhm:
    case kVarPhaseY_deg:
    case kVarRcmp_Ohm:
    case kVarCs_uF:
    case kVarCp_uF:
    case kVarCp2_uF2:
    case kVarPadNumber:
        // The raw word is dropped on purpose, yet the result is Done, so the caller can tell these
        // known columns from an unknown id.
        return EDecode::Done;
    default:
        return EDecode::UnknownId;
    }
    // The target is never null here, because each case that breaks out of the switch has set it
    // and the others have returned.
    return Convert(raw, *target) ? EDecode::Done : EDecode::ConversionError;
}

// Call after the point's columns are decoded. The stack amplitudes must be copied before the
// impedance calculation, which takes them as input, and the capacitances come last because they
// need its result.
void CompletePoint(TDataPoint& p, double startTime_s, float timeBase_s, float rcomp_Ohm, int32_t expCode) {
    if (p.TimeFromBuffer) {
        p.Time_s = RoundTime(p.BufferTime_s);
    } else {
        p.Time_s = RoundTime(startTime_s);
        // High and low form a 64-bit tick count, built in double so that the high half cannot
        // overflow 32 bits. With a start of 10 s, low 5000, high 0 and a time base of 0.0002 s,
        // the time is 11 s. The ticks are added after rounding, so the sum itself is not rounded
        // again.
        if (p.CounterLow != 0 || p.CounterHigh != 0)
            p.Time_s += (double(p.CounterHigh) * 4294967296.0 + double(p.CounterLow)) * double(timeBase_s);
    }
    p.Rcmp_Ohm = rcomp_Ohm;
    // This is an inclusive range test, so it depends on the numeric order of the technique codes:
    // a code placed between these two is treated as a stack technique. The stack values replace
    // whatever was decoded into Zwe.
    if (expCode >= expcode::STACKPEIS && expCode <= expcode::STACKGDYN) {
        p.Zwe.EAmplitude = p.ModEstack_V;
        p.Zwe.IAmplitude = p.ModIstack_A;
        p.Zwe.Phase = p.PhaseEstack - p.PhaseI_rad;
        p.Z21.Phase = p.PhaseEstack;
        p.Z32.Phase = p.PhaseStack2;
    }
    // When the calculation reports false, the four capacitance fields keep their previous values.
    if (foundation::CalcImpedanceFromAmplitudes(p.Zwe)) {
        const double minusIm = p.Zwe.ZIm;
        // Series capacitance in microfarads is 1 / w. With 2*pi*f = 1000 and -Im = 100 Ohm, w is
        // 0.1, giving Cs = 10 and Cs_2, which is 1 / Cs squared, = 0.01.
        const double w = 1e-6 * 2.0 * std::numbers::pi * p.Freq_Hz * minusIm;
        // Keeps a zero or vanishing w out of the division; a NaN also fails this comparison, so Cs
        // and Cs_2 then stay as they were.
        if (std::fabs(w) > 1.5e-45) {
            p.Cs = static_cast<float>(1.0 / w);
            p.Cs_2 = static_cast<float>(w * w);
        }
        const double z = p.Zwe.ZModulus;
        // Parallel capacitance divides by the squared modulus. Continuing the numbers above with
        // |Z| = 200 Ohm, Cp is 1e8 / 4e7 = 2.5 and Cp_2 is 1 / 6.25 = 0.16. A zero frequency or
        // modulus makes the denominator zero and Cp is set to 0.
        const double den = 2.0 * std::numbers::pi * p.Freq_Hz * z * z;
        p.Cp = den != 0 ? static_cast<float>(minusIm * 1e6 / den) : 0.0f;
        if (!std::isfinite(p.Cp)) p.Cp = 0;
        // A zero Cp has no inverse square, so Cp_2 is left alone in that case.
        if (std::fabs(p.Cp) > 1.5e-45) p.Cp_2 = static_cast<float>(1.0 / (double(p.Cp) * p.Cp));
    }
    // The result is ignored because nothing further is derived from Zce.
    foundation::CalcImpedanceFromAmplitudes(p.Zce);
}

// Stops at the first variable it cannot write and explains why in reason. Variables before it are
// already in the buffer by then, so after a false return the record is only partly filled.
bool WritePointVariables(const TDataPoint& point, const datafiles::TFileVarRec& header,
                         const datafiles::TVarOffsets& offsets, uint8_t* out, size_t outSize,
                         size_t pointOffset, int32_t pad, std::string& reason) {
    // The counter runs from 1 because offsets is indexed from 1, while VarIds is indexed from 0.
    // Both must hold entries for NbVar variables.
    for (int k = 1; k <= header.NbVar; ++k) {
        const int32_t id = header.VarIds[static_cast<size_t>(k - 1)];
        double v = 0;
        if (!FileValue(id, point, pad, v)) {
            reason = "undefined file variable (" + std::to_string(id) + ")";
            return false;
        }
        const size_t at = pointOffset + static_cast<size_t>(offsets[static_cast<size_t>(k)]);
        const int width = datafiles::VarStorageWidth(id);
        // The first test rejects a start beyond the buffer and keeps the sum in the second from
        // wrapping. The second rejects a field that begins inside but runs over the end: at 98
        // with width 4 in a 100-byte buffer is refused.
        if (at >= outSize || at + static_cast<size_t>(width) > outSize) {
            reason = "invalid file buffer index (" + std::to_string(at) + ")";
            return false;
        }
        uint8_t* field = out + at;
        if (datafiles::IsFlagVar(id)) {
            // The value goes to the variable's bits of the flag byte (mode: bits 0-1, error: bit 3 ...).
            const uint8_t mask = datafiles::FlagMask(id);
            // Shifts the value to the mask's lowest set bit, then replaces only the masked bits,
            // since several flags can share one byte. With mask 0x08, value 1 and a byte of 0x02,
            // the result is 0x0A. Value bits outside the mask are cut off.
            const auto bits = static_cast<uint8_t>(static_cast<uint8_t>(v) << std::countr_zero(mask));
            *field = static_cast<uint8_t>((*field & ~mask) | (bits & mask));
            continue;
        }
        // The catalogue's type decides the stored form. The integer casts drop the fraction, so
        // 2.9 is stored as 2.
        switch (datafiles::VarType(id)) {
        case datafiles::kVarByte:
            *field = static_cast<uint8_t>(v);
            break;
        case datafiles::kVarSingle:
            datafiles::PutF32(field, static_cast<float>(v));
            break;
        case datafiles::kVarDouble:
            datafiles::PutF64(field, v);
            break;
        case datafiles::kVarInt16:
            datafiles::PutI16(field, static_cast<int16_t>(v));
            break;
        default:
            // Reached when the id has a value but its catalogue type is none of the four above;
            // the message is the same as for an id without a value.
            reason = "undefined file variable (" + std::to_string(id) + ")";
            return false;
        }
    }
    return true;
}

} // namespace lu::experiments
