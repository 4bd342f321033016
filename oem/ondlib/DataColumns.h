#pragma once
// The variables a kernel's data rows carry, by the ids its kernel parameter file declares for its
// columns (the program's variable catalogue uses the same ids). Only those the simulated cell fills in
// are named; any other column records 0.
#include <cstdint>

namespace lu::oem::col {

inline constexpr int32_t None = 0;
inline constexpr int32_t Mode = 1; // 1 under current control, else 0
inline constexpr int32_t Time_s = 4;
inline constexpr int32_t Control_VmA = 5;
inline constexpr int32_t Ewe_V = 6;
inline constexpr int32_t I_mA = 8;
inline constexpr int32_t Ece_V = 9;
inline constexpr int32_t MeanI_mA = 11;
inline constexpr int32_t QMinusQo_mAh = 13;
inline constexpr int32_t Control_V = 19;
inline constexpr int32_t Control_mA = 20;
inline constexpr int32_t CycleNumber = 24;
inline constexpr int32_t Freq_Hz = 32;
inline constexpr int32_t AbsEwe_V = 33;
inline constexpr int32_t AbsI_A = 34;
inline constexpr int32_t PhaseZ_deg = 35;
inline constexpr int32_t IRange = 39;
inline constexpr int32_t AbsEce_V = 96;
inline constexpr int32_t AbsIce_A = 97;
inline constexpr int32_t PhaseZce_deg = 98;
inline constexpr int32_t Estack_V = 103;
inline constexpr int32_t Istack_A = 104;
inline constexpr int32_t AbsE21_V = 105;
inline constexpr int32_t AbsE32_V = 107;
inline constexpr int32_t E21_V = 117;
inline constexpr int32_t E32_V = 118;
inline constexpr int32_t Ns = 131;
inline constexpr int32_t TLow = 158;  // low word of the time counter
inline constexpr int32_t THigh = 159; // high word of the time counter
inline constexpr int32_t AbsEstack_V = 163;
inline constexpr int32_t AbsIstack_A = 164;
inline constexpr int32_t PhaseEstack = 165; // the phase of the stack's (or an element's) potential, rad
inline constexpr int32_t PhaseStack2 = 166; // the phase of an element channel's second element, rad
inline constexpr int32_t PhaseI_rad = 167;
inline constexpr int32_t Fluorescence_pc = 180;
inline constexpr int32_t Absorbance_AU = 192;
inline constexpr int32_t HV_V = 193;
inline constexpr int32_t Absorbance2_AU = 194;
inline constexpr int32_t ShotNumber = 208;
inline constexpr int32_t EceDc_V = 436;

} // namespace lu::oem::col
