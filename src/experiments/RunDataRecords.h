#pragma once
// One decoded point of a run (the data-point record) and the two halves of its journey: the buffer
// columns decoded into it by variable id, and the point written into a raw file's point layout by
// the file's variable ids. Used by the recording (RunData.cpp) on the polling thread; plain data, no
// state of its own.
//
//   buffer (1000 words)       row r, column c: word r x columns + c
//   column id -> member       DecodeColumn (raw words or the control library's conversion)
//   member -> file variable   WritePointVariables, in the width of the catalogue's storage class
//
// Ids without a rule fail with "undefined file variable (<id>)". Id 0 in a buffer's column list
// marks a column the instrument sends but that is not recorded: it is skipped.
#include <cstdint>
#include <string>

#include "datafiles/DataModule.h"
#include "foundation/LuUtils.h"

namespace lu::experiments {

using TImpedance = foundation::ImpedanceValues; // |E|, |I|, phase, |Z|, Re(Z), -Im(Z), Y phase, |Y|, Re, Im

struct TDataPoint {
    double Time_s = 0;
    float BufferTime_s = 0;
    bool TimeFromBuffer = false;
    uint32_t CounterLow = 0;
    uint32_t CounterHigh = 0;
    float ControlPotential_V = 0;
    float ControlValue = 0; // V or A
    float Ewe_V = 0;
    float Ece_V = 0;
    float Estack_V = 0;
    float E21_V = 0;
    float E32_V = 0;
    float I_A = 0;
    float MeanI_A = 0;
    float ControlCurrent_A = 0;
    float Istack_A = 0;
    float Q_C = 0;
    float Freq_Hz = 0;
    TImpedance Zwe;
    TImpedance Zce;
    TImpedance Z21;
    TImpedance Z32;
    float ModEstack_V = 0;
    float ModIstack_A = 0;
    float PhaseEstack = 0;
    float PhaseStack2 = 0;
    float PhaseI_rad = 0;
    float Cs = 0;
    float Cs_2 = 0;
    float Cp = 0;
    float Cp_2 = 0;
    int16_t IRange = 0;
    uint32_t Cycle = 0;
    uint8_t Mode = 0;
    uint8_t Error = 0; // 1: measured while a signal was beyond its range (the "error" flag)
    int32_t Shot = 0;
    int16_t Ns = 0;
    float Rcmp_Ohm = 0;
    float Absorbance = 0;
    float Absorbance2 = 0;
    float Fluorescence = 0;
    float HighVoltage_V = 0;
    float Ain1_V = 0;
    float Ain2_V = 0;
    float EceDc_V = 0;
};

enum class EDecode { Done, ConversionError, UnknownId };

// Decodes one buffer column of that id into the point. gen4: generation-4 instrument model (the
// I range word is one higher there).
EDecode DecodeColumn(int32_t id, uint32_t raw, bool gen4, TDataPoint& point);

// What follows the columns: the time, the compensated resistance, the stack values and the
// impedance quantities.
void CompletePoint(TDataPoint& point, double startTime_s, float timeBase_s, float rcomp_Ohm, int32_t expCode);

// Writes every file variable of the point at `pointOffset` of `out` (size `outSize`). `pad` is the
// multiplexer pad of the buffer. False with the reason ("undefined file variable (<id>)", "invalid
// file buffer index (<offset>)").
bool WritePointVariables(const TDataPoint& point, const datafiles::TFileVarRec& header,
                         const datafiles::TVarOffsets& offsets, uint8_t* out, size_t outSize,
                         size_t pointOffset, int32_t pad, std::string& reason);

// A time rounded to 1e-12 s.
double RoundTime(double t_s);

} // namespace lu::experiments
