#pragma once
// Names of the two codes of a technique:
// - the technique id (techid::): the number of the technique's program in the instrument; it keys the
//   factory, the forms and the kernel parameter files, and the technique-id table of the foundation
//   (foundation/LuTechID.cpp) joins it to the exp code;
// - the exp code (expcode::): the technique's row in the technique tables (TechniqueTables.h), which
//   data and settings files store.
// The names are the registration tags of the own techniques (data/RegistrationOrder.inc); the older
// techniques of the tables, which have no technique id, keep their short name, prefixed with "Old"
// where an own technique has the same one.
//
// The catalogue owns these codes: it is the lowest layer that compares them (the foundation only
// carries the technique-id table as data), and every library that tests a technique's code sits on
// it. The simulated control library in oem/ cannot include this header: it names the few technique
// ids it tests itself. Header only; the values are part of stored formats and of the instrument's
// interface and never change.
#include <cstdint>

namespace lu::catalogue {

namespace techid {
inline constexpr int32_t None = 0;
inline constexpr int32_t OCV = 100;
inline constexpr int32_t CA = 101;
inline constexpr int32_t CP = 102;
inline constexpr int32_t CV = 103;
inline constexpr int32_t PEIS = 104;
inline constexpr int32_t GEIS = 107;
inline constexpr int32_t STACKPEIS_SLAVE = 108;
inline constexpr int32_t STACKPEIS = 109;
inline constexpr int32_t SPEIS = 113;
inline constexpr int32_t SGEIS = 114;
inline constexpr int32_t STACKPDYN = 115;
inline constexpr int32_t STACKPDYN_SLAVE = 116;
inline constexpr int32_t STACKGDYN = 117;
inline constexpr int32_t STACKGEIS_SLAVE = 118;
inline constexpr int32_t STACKGEIS = 119;
inline constexpr int32_t STACKGDYN_SLAVE = 120;
inline constexpr int32_t PDYN = 124;
inline constexpr int32_t GDYN = 125;
inline constexpr int32_t DPV = 127;
inline constexpr int32_t SWV = 128;
inline constexpr int32_t NPV = 129;
inline constexpr int32_t RNPV = 130;
inline constexpr int32_t DNPV = 131;
inline constexpr int32_t DPA = 132;
inline constexpr int32_t EVT = 133;
inline constexpr int32_t LP = 134;
inline constexpr int32_t GC = 135;
inline constexpr int32_t CPP = 136;
inline constexpr int32_t PDP = 137;
inline constexpr int32_t PSP = 138;
inline constexpr int32_t ZRA = 139;
inline constexpr int32_t MIR = 140;
inline constexpr int32_t PZIR = 141;
inline constexpr int32_t GZIR = 142;
inline constexpr int32_t LOOP = 150;
inline constexpr int32_t TO = 151;
inline constexpr int32_t TI = 152;
inline constexpr int32_t TOS = 153;
inline constexpr int32_t MUX = 154;
inline constexpr int32_t CPLIMIT = 155;
inline constexpr int32_t GDYNLIMIT = 156;
inline constexpr int32_t CALIMIT = 157;
inline constexpr int32_t PDYNLIMIT = 158;
inline constexpr int32_t LASV = 159;
inline constexpr int32_t MUXLOOP = 160;
inline constexpr int32_t CVCA = 161;
inline constexpr int32_t CVCA_SLAVE = 162;
inline constexpr int32_t CPCA = 163;
inline constexpr int32_t CPCA_SLAVE = 164;
inline constexpr int32_t CACA = 165;
inline constexpr int32_t CACA_SLAVE = 166;
inline constexpr int32_t MP = 167;
inline constexpr int32_t CVANALOG = 168;
inline constexpr int32_t CASG = 169;
inline constexpr int32_t CASP = 170;
inline constexpr int32_t VASP = 171;
inline constexpr int32_t UCVANALOG = 172;
inline constexpr int32_t SCC = 173;
inline constexpr int32_t OCVR = 500;
inline constexpr int32_t CAR = 501;
inline constexpr int32_t CPR = 502;
// The optical techniques, run by the spectrometer rather than a channel's kernel.
inline constexpr int32_t ABS = 1000;
inline constexpr int32_t FLUO = 1001;
inline constexpr int32_t DABS = 1005;
inline constexpr int32_t ABSFLUO = 1006;
// The spectrometer's reference measurements (their kernel files rabs.vqc, rfluo.vqc, ...).
inline constexpr int32_t RABS = 1002;
inline constexpr int32_t RFLUO = 1003;
inline constexpr int32_t RDABS = 1004;
inline constexpr int32_t RAFABS = 1007;
inline constexpr int32_t RAFFLUO = 1008;
} // namespace techid

namespace expcode {
inline constexpr int32_t None = 0;
// The older techniques (defined by the older layout tables, no technique id).
inline constexpr int32_t MPP = 1;
inline constexpr int32_t OldGC = 2;
inline constexpr int32_t MUIC = 3;
inline constexpr int32_t GCPL = 4;
inline constexpr int32_t PCGA = 5;
inline constexpr int32_t OldCV = 6;
inline constexpr int32_t MPSP = 7;
inline constexpr int32_t PR = 8;
inline constexpr int32_t PC = 9;
inline constexpr int32_t ZVC = 10;
inline constexpr int32_t OldOCV = 11;
inline constexpr int32_t GCPL2 = 12;
inline constexpr int32_t OldNPV = 13;
inline constexpr int32_t SPFC = 14;
inline constexpr int32_t OldRNPV = 15;
inline constexpr int32_t APGC = 16;
inline constexpr int32_t CPT = 17;
inline constexpr int32_t OldZRA = 18;
inline constexpr int32_t GCPL3 = 19;
inline constexpr int32_t DP = 20;
inline constexpr int32_t MG = 21;
inline constexpr int32_t OldMP = 22;
inline constexpr int32_t OldCPP = 23;
inline constexpr int32_t OldCA = 24;
inline constexpr int32_t OldCP = 25;
inline constexpr int32_t IC = 26;
inline constexpr int32_t OldLOOP = 27;
inline constexpr int32_t WAIT = 28;
inline constexpr int32_t OldPEIS = 29;
inline constexpr int32_t OldGEIS = 30;
inline constexpr int32_t CPT2 = 31;
inline constexpr int32_t OldLP = 32;
inline constexpr int32_t GCPL4 = 33;
inline constexpr int32_t OldDPV = 34;
inline constexpr int32_t CLD = 35;
inline constexpr int32_t CPW = 36;
inline constexpr int32_t GCPL5 = 37;
inline constexpr int32_t OldTO = 38;
inline constexpr int32_t OldTI = 39;
inline constexpr int32_t SV = 40;
inline constexpr int32_t SOCV = 41;
inline constexpr int32_t SMP = 42;
inline constexpr int32_t SMG = 43;
inline constexpr int32_t SGCPL = 44;
inline constexpr int32_t OldSPEIS = 45;
inline constexpr int32_t OldSGEIS = 46;
inline constexpr int32_t OldSWV = 47;
inline constexpr int32_t OldEVT = 48;
inline constexpr int32_t CM = 49;
inline constexpr int32_t ZIR = 50;
inline constexpr int32_t OldCVA = 51;
inline constexpr int32_t OldDNPV = 52;
inline constexpr int32_t OldDPA = 53;
// From 54 on the own techniques (registered with index records, each with a technique id), among a
// few older ones (86, 87, 91..93, 95, 102..105, 107, 108, 110..112, 115, 116, 119, 127, 132).
inline constexpr int32_t CA = 54;
inline constexpr int32_t OCV = 55;
inline constexpr int32_t CP = 56;
inline constexpr int32_t CV = 57;
inline constexpr int32_t PDYN = 58;
inline constexpr int32_t GDYN = 59;
inline constexpr int32_t PEIS = 60;
inline constexpr int32_t GEIS = 61;
inline constexpr int32_t SPEIS = 62;
inline constexpr int32_t SGEIS = 63;
inline constexpr int32_t STACKPEIS = 64;
inline constexpr int32_t STACKGEIS = 65;
inline constexpr int32_t STACKPDYN = 66;
inline constexpr int32_t STACKGDYN = 67;
inline constexpr int32_t LOOP = 68;
inline constexpr int32_t CVA = 69;
inline constexpr int32_t DPV = 70;
inline constexpr int32_t SWV = 71;
inline constexpr int32_t NPV = 72;
inline constexpr int32_t RNPV = 73;
inline constexpr int32_t DNPV = 74;
inline constexpr int32_t DPA = 75;
inline constexpr int32_t EVT = 76;
inline constexpr int32_t LP = 77;
inline constexpr int32_t GC = 78;
inline constexpr int32_t CPP = 79;
inline constexpr int32_t PDP = 80;
inline constexpr int32_t PSP = 81;
inline constexpr int32_t ZRA = 82;
inline constexpr int32_t MIR = 83;
inline constexpr int32_t PZIR = 84;
inline constexpr int32_t GZIR = 85;
inline constexpr int32_t OldMIR = 86;
inline constexpr int32_t PEISW = 87;
inline constexpr int32_t TI = 88;
inline constexpr int32_t TO = 89;
inline constexpr int32_t TOS = 90;
inline constexpr int32_t OldLASV = 91;
inline constexpr int32_t ACV = 92;
inline constexpr int32_t OldVASP = 93;
inline constexpr int32_t MUX = 94;
inline constexpr int32_t OldCASP = 95;
inline constexpr int32_t CPLIMIT = 96;
inline constexpr int32_t GDYNLIMIT = 97;
inline constexpr int32_t CALIMIT = 98;
inline constexpr int32_t PDYNLIMIT = 99;
inline constexpr int32_t ABS = 100;
inline constexpr int32_t FLUO = 101;
inline constexpr int32_t GPI = 102;
inline constexpr int32_t PPI = 103;
inline constexpr int32_t RPI = 104;
inline constexpr int32_t PWPI = 105;
inline constexpr int32_t LASV = 106;
inline constexpr int32_t CI = 107;
inline constexpr int32_t LSV = 108;
inline constexpr int32_t MUXLOOP = 109;
inline constexpr int32_t IVC = 110;
inline constexpr int32_t TC = 111;
inline constexpr int32_t RDEC = 112;
inline constexpr int32_t DABS = 113;
inline constexpr int32_t ABSFLUO = 114;
inline constexpr int32_t Pause = 115;
inline constexpr int32_t EDC = 116;
inline constexpr int32_t GCPL6 = 119;
inline constexpr int32_t CVCA = 120;
inline constexpr int32_t CPCA = 121;
inline constexpr int32_t CACA = 122;
inline constexpr int32_t MP = 123;
inline constexpr int32_t CVANALOG = 124;
inline constexpr int32_t CASG = 125;
inline constexpr int32_t CASP = 126;
inline constexpr int32_t MB = 127;
inline constexpr int32_t VASP = 128;
inline constexpr int32_t OCVR = 129;
inline constexpr int32_t CAR = 130;
inline constexpr int32_t CPR = 131;
inline constexpr int32_t GCPL7 = 132;
inline constexpr int32_t UCVANALOG = 133;
inline constexpr int32_t SCC = 134;
} // namespace expcode

} // namespace lu::catalogue
