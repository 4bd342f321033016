#include "experiments/RunDataRecords.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "datafiles/LeBytes.h"
#include "datafiles/VarCatalogue.h"
#include "techniques/catalogue/TechniqueCodes.h"
#include "techniques/model/KernelParameters.h"

namespace lu::experiments {

namespace expcode = catalogue::expcode;

namespace {

bool Convert(uint32_t raw, float& out) {
    float v = 0;
    if (techniques::ConvertNumericIntoSingle(raw, v) != 0) return false;
    out = v;
    return true;
}

// The value a file variable receives; nothing for an id without a rule.
bool FileValue(int32_t id, const TDataPoint& p, int32_t pad, double& v) {
    switch (id) {
    case 1: v = p.Mode; return true;
    case 4: v = p.Time_s; return true;
    case 5: v = p.Mode == 2 ? p.ControlValue : double(p.ControlValue) * 1000.0; return true;
    case 6: v = p.Ewe_V; return true;
    case 8: v = double(p.I_A) * 1000.0; return true;
    case 9: v = p.Ece_V; return true;
    case 11: v = double(p.MeanI_A) * 1000.0; return true;
    case 13: v = double(p.Q_C) * 1000.0 / 3600.0; return true;
    case 16: v = p.Ain1_V; return true;
    case 17: v = p.Ain2_V; return true;
    case 19: v = p.ControlPotential_V; return true;
    case 20: v = double(p.ControlCurrent_A) * 1000.0; return true;
    case 24: v = p.Cycle; return true;
    case 32: v = p.Freq_Hz; return true;
    case 33: v = p.Zwe.EAmplitude; return true;
    case 34: v = p.Zwe.IAmplitude; return true;
    case 35: v = p.Zwe.Phase; return true;
    case 36: v = p.Zwe.ZModulus; return true;
    case 37: v = p.Zwe.ZRe; return true;
    case 38: v = p.Zwe.ZIm; return true;
    case 39: v = p.IRange; return true;
    case 78: v = p.Cs_2; return true;
    case 96: v = p.Zce.EAmplitude; return true;
    case 97: v = p.Zce.IAmplitude; return true;
    case 98: v = p.Zce.Phase; return true;
    case 99: v = p.Zce.ZModulus; return true;
    case 100: v = p.Zce.ZRe; return true;
    case 101: v = p.Zce.ZIm; return true;
    case 103: v = p.Estack_V; return true;
    case 104: v = p.Istack_A; return true;
    case 105: v = p.Z21.EAmplitude; return true;
    case 106: v = p.Z21.Phase; return true;
    case 107: v = p.Z32.EAmplitude; return true;
    case 108: v = p.Z32.Phase; return true;
    case 109: v = p.Z21.ZModulus; return true;
    case 110: v = p.Z21.ZRe; return true;
    case 111: v = p.Z21.ZIm; return true;
    case 113: v = p.Z32.ZModulus; return true;
    case 114: v = p.Z32.ZRe; return true;
    case 115: v = p.Z32.ZIm; return true;
    case 117: v = p.E21_V; return true;
    case 118: v = p.E32_V; return true;
    case 119: v = p.Zwe.YRe; return true;
    case 120: v = p.Zwe.YIm; return true;
    case 121: v = p.Zwe.YModulus; return true;
    case 122: v = p.Zwe.YPhase; return true;
    case 131: v = p.Ns; return true;
    case 163: v = p.ModEstack_V; return true;
    case 164: v = p.ModIstack_A; return true;
    case 167: v = p.PhaseI_rad; return true;
    case 168: v = p.Rcmp_Ohm; return true;
    case 169: v = p.Cs; return true;
    case 172: v = p.Cp; return true;
    case 173: v = p.Cp_2; return true;
    case 179: v = p.Fluorescence; return true;
    case 180: v = double(p.Fluorescence) * 100.0; return true;
    case 192: v = p.Absorbance; return true;
    case 193: v = p.HighVoltage_V; return true;
    case 194: v = p.Absorbance2; return true;
    case 208: v = p.Shot; return true;
    case 209: v = pad; return true;
    case 436: v = p.EceDc_V; return true;
    default: return false;
    }
}

} // namespace

double RoundTime(double t_s) {
    return std::nearbyint(t_s * 1e12) / 1e12;
}

EDecode DecodeColumn(int32_t id, uint32_t raw, bool gen4, TDataPoint& p) {
    float* target = nullptr;
    switch (id) {
    case 1:
        if (raw == 0) p.Mode = 2;
        else if (raw == 1) p.Mode = 1;
        return EDecode::Done;
    case 4:
        if (!Convert(raw, p.BufferTime_s)) return EDecode::ConversionError;
        p.TimeFromBuffer = true;
        return EDecode::Done;
    case 24: p.Cycle = raw; return EDecode::Done;
    case 39: p.IRange = static_cast<int16_t>(gen4 ? int32_t(raw) - 1 : int32_t(raw)); return EDecode::Done;
    case 131: p.Ns = static_cast<int16_t>(raw); return EDecode::Done;
    case 158: p.CounterLow = raw; return EDecode::Done;
    case 159: p.CounterHigh = raw; return EDecode::Done;
    case 208: p.Shot = static_cast<int32_t>(raw); return EDecode::Done;
    case 179:
    case 180:
        target = &p.Fluorescence;
        break;
    case 5: target = &p.ControlValue; break;
    case 6: target = &p.Ewe_V; break;
    case 8: target = &p.I_A; break;
    case 9: target = &p.Ece_V; break;
    case 11: target = &p.MeanI_A; break;
    case 13: target = &p.Q_C; break;
    case 16: target = &p.Ain1_V; break;
    case 17: target = &p.Ain2_V; break;
    case 19: target = &p.ControlPotential_V; break;
    case 20: target = &p.ControlCurrent_A; break;
    case 32: target = &p.Freq_Hz; break;
    case 33: target = &p.Zwe.EAmplitude; break;
    case 34: target = &p.Zwe.IAmplitude; break;
    case 35: target = &p.Zwe.Phase; break;
    case 96: target = &p.Zce.EAmplitude; break;
    case 97: target = &p.Zce.IAmplitude; break;
    case 98: target = &p.Zce.Phase; break;
    case 103: target = &p.Estack_V; break;
    case 104: target = &p.Istack_A; break;
    case 105: target = &p.Z21.EAmplitude; break;
    case 107: target = &p.Z32.EAmplitude; break;
    case 117: target = &p.E21_V; break;
    case 118: target = &p.E32_V; break;
    case 163: target = &p.ModEstack_V; break;
    case 164: target = &p.ModIstack_A; break;
    case 165: target = &p.PhaseEstack; break;
    case 166: target = &p.PhaseStack2; break;
    case 167: target = &p.PhaseI_rad; break;
    case 192: target = &p.Absorbance; break;
    case 193: target = &p.HighVoltage_V; break;
    case 194: target = &p.Absorbance2; break;
    case 436: target = &p.EceDc_V; break;
    // Computed, stack-completed or taken from the current values: nothing to decode.
    case 36: case 37: case 38: case 78: case 99: case 100: case 101: case 106: case 108: case 109:
    case 110: case 111: case 113: case 114: case 115: case 119: case 120: case 121: case 122:
    case 168: case 169: case 172: case 173: case 209:
        return EDecode::Done;
    default:
        return EDecode::UnknownId;
    }
    return Convert(raw, *target) ? EDecode::Done : EDecode::ConversionError;
}

void CompletePoint(TDataPoint& p, double startTime_s, float timeBase_s, float rcomp_Ohm, int32_t expCode) {
    if (p.TimeFromBuffer) {
        p.Time_s = RoundTime(p.BufferTime_s);
    } else {
        p.Time_s = RoundTime(startTime_s);
        if (p.CounterLow != 0 || p.CounterHigh != 0)
            p.Time_s += (double(p.CounterHigh) * 4294967296.0 + double(p.CounterLow)) * double(timeBase_s);
    }
    p.Rcmp_Ohm = rcomp_Ohm;
    if (expCode >= expcode::STACKPEIS && expCode <= expcode::STACKGDYN) {
        p.Zwe.EAmplitude = p.ModEstack_V;
        p.Zwe.IAmplitude = p.ModIstack_A;
        p.Zwe.Phase = p.PhaseEstack - p.PhaseI_rad;
        p.Z21.Phase = p.PhaseEstack;
        p.Z32.Phase = p.PhaseStack2;
    }
    if (foundation::CalcImpedanceFromAmplitudes(p.Zwe)) {
        const double minusIm = p.Zwe.ZIm;
        const double w = 1e-6 * 2.0 * std::numbers::pi * p.Freq_Hz * minusIm;
        if (std::fabs(w) > 1.5e-45) {
            p.Cs = static_cast<float>(1.0 / w);
            p.Cs_2 = static_cast<float>(w * w);
        }
        const double z = p.Zwe.ZModulus;
        const double den = 2.0 * std::numbers::pi * p.Freq_Hz * z * z;
        p.Cp = den != 0 ? static_cast<float>(minusIm * 1e6 / den) : 0.0f;
        if (!std::isfinite(p.Cp)) p.Cp = 0;
        if (std::fabs(p.Cp) > 1.5e-45) p.Cp_2 = static_cast<float>(1.0 / (double(p.Cp) * p.Cp));
    }
    foundation::CalcImpedanceFromAmplitudes(p.Zce);
}

bool WritePointVariables(const TDataPoint& point, const datafiles::TFileVarRec& header,
                         const datafiles::TVarOffsets& offsets, uint8_t* out, size_t outSize, size_t pointOffset,
                         int32_t pad, std::string& reason) {
    for (int k = 1; k <= header.NbVar; ++k) {
        const int32_t id = header.VarIds[static_cast<size_t>(k - 1)];
        double v = 0;
        if (!FileValue(id, point, pad, v)) {
            reason = "undefined file variable (" + std::to_string(id) + ")";
            return false;
        }
        const size_t at = pointOffset + static_cast<size_t>(offsets[static_cast<size_t>(k)]);
        const int width = datafiles::VarStorageWidth(id);
        if (at >= outSize || at + static_cast<size_t>(width) > outSize) {
            reason = "invalid file buffer index (" + std::to_string(at) + ")";
            return false;
        }
        uint8_t* field = out + at;
        if (datafiles::IsFlagVar(id)) {
            const uint8_t mask = datafiles::FlagMask(id);
            *field = static_cast<uint8_t>((*field & ~mask) | (static_cast<uint8_t>(v) & mask));
            continue;
        }
        switch (datafiles::VarType(id)) {
        case datafiles::kVarByte: *field = static_cast<uint8_t>(v); break;
        case datafiles::kVarSingle: datafiles::PutF32(field, static_cast<float>(v)); break;
        case datafiles::kVarDouble: datafiles::PutF64(field, v); break;
        case datafiles::kVarInt16: datafiles::PutI16(field, static_cast<int16_t>(v)); break;
        default:
            reason = "undefined file variable (" + std::to_string(id) + ")";
            return false;
        }
    }
    return true;
}

} // namespace lu::experiments
