#pragma once
// Names of the variable ids of the catalogue (VarCatalogueRows.inc) that code tests by id. Each name
// is the variable's title with its unit after an underscore: "Ewe/V" is kVarEwe_V, "<I>/mA" is
// kVarMeanI_mA, "|Z|/Ohm" kVarAbsZ_Ohm, "-Im(Z)/Ohm" kVarMinusImZ_Ohm. The rows stay the one table
// of titles, units and storage classes; ids no code tests by name have no name here.
//
// Plain ints, as the ids travel in files (int16_t) and in tables of ints.

namespace lu::datafiles {

inline constexpr int kVarMode = 1;
inline constexpr int kVarOxRed = 2;
inline constexpr int kVarError = 3;
inline constexpr int kVarTime_s = 4;
inline constexpr int kVarControl_VmA = 5;
inline constexpr int kVarEwe_V = 6;
inline constexpr int kVarDq_mAh = 7; // "dq": charge passed since the previous point
inline constexpr int kVarI_mA = 8;
inline constexpr int kVarEce_V = 9;
inline constexpr int kVarMeanI_mA = 11;
inline constexpr int kVarLogMeanI = 12;
inline constexpr int kVarQMinusQo_mAh = 13;
inline constexpr int kVarX = 14;
inline constexpr int kVarAnalogIn1_V = 16;
inline constexpr int kVarAnalogIn2_V = 17;
inline constexpr int kVarAnalogIn3_V = 18;
inline constexpr int kVarControl_V = 19;
inline constexpr int kVarControl_mA = 20;
inline constexpr int kVarControlChanges = 21;
inline constexpr int kVarHalfCycleDQ_mAh = 23; // "dQ": charge of the half cycle
inline constexpr int kVarCycleNumber = 24;
inline constexpr int kVarTotalDQ_mAh = 25; // "DQ"
inline constexpr int kVarRi_Ohm = 26;
inline constexpr int kVarNsChanges = 31;
inline constexpr int kVarFreq_Hz = 32;
inline constexpr int kVarAbsEwe_V = 33;
inline constexpr int kVarAbsI_A = 34;
inline constexpr int kVarPhaseZ_deg = 35;
inline constexpr int kVarAbsZ_Ohm = 36;
inline constexpr int kVarReZ_Ohm = 37;
inline constexpr int kVarMinusImZ_Ohm = 38;
inline constexpr int kVarIRange = 39;
inline constexpr int kVarQCharge_mAh = 40;
inline constexpr int kVarQDischarge_mAh = 41;
inline constexpr int kVarQAnodic_C = 44;
inline constexpr int kVarQCathodic_C = 45;
inline constexpr int kVarQAnodic_Ccm2 = 46;
inline constexpr int kVarQCathodic_Ccm2 = 47;
inline constexpr int kVarFlag49 = 49; // untitled; owns a bit of the flag byte
inline constexpr int kVarAnalogIn1Min_V = 59;
inline constexpr int kVarAnalogIn3Max_V = 64;
inline constexpr int kVarCounterInc = 65;
inline constexpr int kVarIForward_mA = 66;
inline constexpr int kVarIReverse_mA = 67;
inline constexpr int kVarIDelta_uA = 68;
inline constexpr int kVarR_Ohm = 69;
inline constexpr int kVarP_W = 70;
inline constexpr int kVarEnergy_Wh = 74;
inline constexpr int kVarAnalogOut_V = 75;
inline constexpr int kVarCs2_uF2 = 78; // "Cs-2"
inline constexpr int kVarEStep_V = 79;
inline constexpr int kVarRp_Ohm = 80;
inline constexpr int kVarI_Acm2 = 83;
inline constexpr int kVarAbsEce_V = 96;
inline constexpr int kVarAbsIce_A = 97;
inline constexpr int kVarPhaseZce_deg = 98;
inline constexpr int kVarAbsZce_Ohm = 99;
inline constexpr int kVarReZce_Ohm = 100;
inline constexpr int kVarMinusImZce_Ohm = 101;
inline constexpr int kVarEstack_V = 103;
inline constexpr int kVarIstack_A = 104;
inline constexpr int kVarAbsE21_V = 105;
inline constexpr int kVarPhaseZ21_deg = 106;
inline constexpr int kVarAbsE32_V = 107;
inline constexpr int kVarPhaseZ32_deg = 108;
inline constexpr int kVarAbsZ21_Ohm = 109;
inline constexpr int kVarReZ21_Ohm = 110;
inline constexpr int kVarMinusImZ21_Ohm = 111;
inline constexpr int kVarAbsZ32_Ohm = 113;
inline constexpr int kVarReZ32_Ohm = 114;
inline constexpr int kVarMinusImZ32_Ohm = 115;
inline constexpr int kVarE21_V = 117;
inline constexpr int kVarE32_V = 118;
inline constexpr int kVarReY_InvOhm = 119;
inline constexpr int kVarImY_InvOhm = 120;
inline constexpr int kVarAbsY_InvOhm = 121;
inline constexpr int kVarPhaseY_deg = 122;
inline constexpr int kVarEnergyCharge_Wh = 123;
inline constexpr int kVarEnergyDischarge_Wh = 124;
inline constexpr int kVarCapacitanceCharge_uF = 125;
inline constexpr int kVarCapacitanceDischarge_uF = 126;
inline constexpr int kVarNs = 131;
inline constexpr int kVarDIdt_mAps = 132;
inline constexpr int kVarDeltaMass_g = 133;
inline constexpr int kVarCustom01 = 134;
inline constexpr int kVarCustom20 = 153;
inline constexpr int kVarTLow = 158;
inline constexpr int kVarTHigh = 159;
inline constexpr int kVarDtDE_sV = 160;
inline constexpr int kVarAbsEstack_V = 163;
inline constexpr int kVarAbsIstack_A = 164;
inline constexpr int kVarPhaseEstack = 165; // untitled: stored, not shown
inline constexpr int kVarPhaseStack2 = 166; // untitled: stored, not shown
inline constexpr int kVarPhaseI_rad = 167;
inline constexpr int kVarRcmp_Ohm = 168;
inline constexpr int kVarCs_uF = 169;
inline constexpr int kVarSinAmpl_V = 170;
inline constexpr int kVarConductivity_Spcm = 171;
inline constexpr int kVarCp_uF = 172;
inline constexpr int kVarCp2_uF2 = 173; // "Cp-2"
inline constexpr int kVarMeanEwe_V = 174;
inline constexpr int kVarFluorescence_V = 179;
inline constexpr int kVarFluorescence_pc = 180;
inline constexpr int kVarAbsorbance_AU = 192;
inline constexpr int kVarHV_V = 193;
inline constexpr int kVarAbsorbance2_AU = 194;
inline constexpr int kVarShotNumber = 208;
inline constexpr int kVarPadNumber = 209;

// The stack-element families: 30 ids each, element 1 first.
inline constexpr int kStackEltVarCount = 30;
inline constexpr int kVarStackE1_V = 211;          // "E1/V" .. "E30/V"
inline constexpr int kVarStackAbsE1_V = 241;       // "|E1|/V" ..
inline constexpr int kVarStackPhaseZ1_deg = 271;   // "Phase(Z1)/deg" ..
inline constexpr int kVarStackAbsZ1_Ohm = 301;     // "|Z1|/Ohm" ..
inline constexpr int kVarStackReZ1_Ohm = 331;      // "Re(Z1)/Ohm" ..
inline constexpr int kVarStackMinusImZ1_Ohm = 361; // "-Im(Z1)/Ohm" ..
inline constexpr int kVarStackMeanE1_V = 391;      // "<E1>/V" ..
inline constexpr int kVarStackMeanE30_V = 420;     // the last of the families

inline constexpr int kVarReZstack_Ohm = 424;
inline constexpr int kVarMinusImZstack_Ohm = 425;
inline constexpr int kVarPhaseZweCe_deg = 430;
inline constexpr int kVarReZweCe_Ohm = 432;
inline constexpr int kVarMinusImZweCe_Ohm = 433;
inline constexpr int kVarQMinusQo_C = 434;
inline constexpr int kVarDQ_C = 435;
inline constexpr int kVarEceDc_V = 436;
inline constexpr int kVarTimeCycle_s = 437;
inline constexpr int kVarTimeStep_s = 438;
inline constexpr int kVarTimeCharge_s = 439;
inline constexpr int kVarTimeDischarge_s = 440;

// Values of the "mode" variable (the low two bits of the flag byte): what the channel controlled
// when it took the point.
inline constexpr int kPointModeCurrent = 1;   // current control: the control value is in mA
inline constexpr int kPointModePotential = 2; // potential control: the control value is in V
inline constexpr int kPointModeRest = 3;      // open circuit: no charge passes

} // namespace lu::datafiles
