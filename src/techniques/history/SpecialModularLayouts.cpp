// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
// SMP, SMG and SGCPL.
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace special_modular_tables {

// clang-format off
const TOldSlot kSetSMPOldTitles0[] = {
    {"Mode", 16, 1, 0, 0},
    {"tR (h:m:s)", 17, 4, 1, 1},
    {"dER/dt (mV/h)", 2, 4, 5, 0},
    {"Em (mV)", 2, 4, 9, 2},
    {"tb (s)", 2, 4, 13, 1},
    {"Analog In #", 1, 1, 17, 24},
    {"comp", 1, 1, 18, 25},
    {"LR", 2, 4, 19, 0},
    {"dER (mV)", 2, 4, 23, 2},
    {"dtR (s)", 2, 4, 27, 1},
    {"Es (V)", 2, 4, 31, 2},
    {"vs.", 1, 1, 35, 18},
    {"ts (h:m:s)", 17, 4, 36, 1},
    {"dE/dt (mV/s)", 2, 4, 40, 0},
    {"Ei (V)", 2, 4, 44, 2},
    {"vs.", 1, 1, 48, 18},
    {"Ef (V)", 2, 4, 49, 2},
    {"vs.", 1, 1, 53, 18},
    {"I Range", 1, 1, 54, 8},
    {"Bandwidth", 1, 1, 55, 9},
    {"record", 1, 1, 56, 21},
    {"dIp", 2, 4, 57, 3},
    {"unit dIp", 1, 1, 61, 6},
    {"dQp", 2, 4, 62, 4},
    {"unit dQp", 1, 1, 66, 17},
    {"dtp (s)", 2, 4, 67, 1},
    {"dts (s)", 2, 4, 71, 1},
    {"step percent", 1, 1, 75, 22},
    {"N", 6, 4, 76, 23},
    {"dQM", 2, 4, 80, 4},
    {"unit dQM", 1, 1, 84, 17},
    {"Imax", 2, 4, 85, 3},
    {"unit Imax", 1, 1, 89, 6},
    {"Imin", 2, 4, 90, 3},
    {"unit Imin", 1, 1, 94, 6},
    {"Analog In #", 1, 1, 95, 24},
    {"comp", 1, 1, 96, 25},
    {"Lp", 2, 4, 97, 0},
    {"tp (s)", 2, 4, 101, 1},
    {"goto Ns'", 6, 4, 105, 0},
    {"nc cycles", 6, 4, 109, 0},
};

// The dE/dt slot is gone, and scan plus five values labelled a to e follow the Ef pair: 113 - 4 +
// 1 + 20 = 130 bytes in 46 slots. Since Ei now comes directly after ts, kCopySMPparam0_1 cannot
// copy straight through. It moves old bytes 44 to 53 to 40 to 49, writes scan as 0, passes the old
// dE/dt from offset 40 through MilliToVolt into a at offset 51, and sets b to e to 0.
const TOldSlot kSetSMPOldTitles1[] = {
    {"Mode", 16, 1, 0, 0},
    {"tR (h:m:s)", 17, 4, 1, 1},
    {"dER/dt (mV/h)", 2, 4, 5, 0},
    {"Em (mV)", 2, 4, 9, 2},
    {"tb (s)", 2, 4, 13, 1},
    {"Analog In #", 1, 1, 17, 24},
    {"comp", 1, 1, 18, 25},
    {"LR", 2, 4, 19, 0},
    {"dER (mV)", 2, 4, 23, 2},
    {"dtR (s)", 2, 4, 27, 1},
    {"Es (V)", 2, 4, 31, 2},
    {"vs.", 1, 1, 35, 18},
    {"ts (h:m:s)", 17, 4, 36, 1},
    {"Ei (V)", 2, 4, 40, 2},
    {"vs.", 1, 1, 44, 18},
    {"Ef (V)", 2, 4, 45, 2},
    {"vs.", 1, 1, 49, 18},
    {"scan", 1, 1, 50, 26},
    {"a", 2, 4, 51, 0},
    {"b", 2, 4, 55, 0},
    {"c", 2, 4, 59, 0},
    {"d", 2, 4, 63, 0},
    {"e", 2, 4, 67, 0},
    {"I Range", 1, 1, 71, 8},
    {"Bandwidth", 1, 1, 72, 9},
    {"record", 1, 1, 73, 21},
    {"dIp", 2, 4, 74, 3},
    {"unit dIp", 1, 1, 78, 6},
    {"dQp", 2, 4, 79, 4},
    {"unit dQp", 1, 1, 83, 17},
    {"dtp (s)", 2, 4, 84, 1},
    {"dts (s)", 2, 4, 88, 1},
    {"step percent", 1, 1, 92, 22},
    {"N", 6, 4, 93, 23},
    {"dQM", 2, 4, 97, 4},
    {"unit dQM", 1, 1, 101, 17},
    {"Imax", 2, 4, 102, 3},
    {"unit Imax", 1, 1, 106, 6},
    {"Imin", 2, 4, 107, 3},
    {"unit Imin", 1, 1, 111, 6},
    {"Analog In #", 1, 1, 112, 24},
    {"comp", 1, 1, 113, 25},
    {"Lp", 2, 4, 114, 0},
    {"tp (s)", 2, 4, 118, 1},
    {"goto Ns'", 6, 4, 122, 0},
    {"nc cycles", 6, 4, 126, 0},
};

// Last codes cannot be carried over from another table by label. Mode has 19 here but 0 in the SMP
// tables, and dER/dt (mV/h) has 10 against 0. Even within this table the "vs." byte after If has
// 55, while those after Is and Ii have 20. Spelling differs too: Lr here, LR in SMP.
const TOldSlot kSetSMGOldTitles0[] = {
    {"Mode", 16, 1, 0, 19},
    {"tR (h:m:s)", 17, 4, 1, 1},
    {"dER/dt (mV/h)", 2, 4, 5, 10},
    {"Em (mV)", 2, 4, 9, 2},
    {"tb (s)", 2, 4, 13, 1},
    {"Analog In #", 1, 1, 17, 24},
    {"comp", 1, 1, 18, 25},
    {"Lr", 2, 4, 19, 0},
    {"dER (mV)", 2, 4, 23, 2},
    {"dtR (s)", 2, 4, 27, 1},
    {"Is", 2, 4, 31, 3},
    {"unit Is", 1, 1, 35, 6},
    {"vs.", 1, 1, 36, 20},
    {"ts (h:m:s)", 17, 4, 37, 1},
    {"dI/dt (mA/s)", 2, 4, 41, 0},
    {"dI", 2, 4, 45, 3},
    {"unit dI", 1, 1, 49, 6},
    {"dt (s)", 2, 4, 50, 1},
    {"Ii", 2, 4, 54, 3},
    {"unit Ii", 1, 1, 58, 6},
    {"vs.", 1, 1, 59, 20},
    {"If", 2, 4, 60, 3},
    {"unit If", 1, 1, 64, 6},
    {"vs.", 1, 1, 65, 55},
    {"I Range", 1, 1, 66, 8},
    {"Bandwidth", 1, 1, 67, 9},
    {"dEp (mV)", 2, 4, 68, 2},
    {"dtp (s)", 2, 4, 72, 1},
    {"dqp", 2, 4, 76, 4},
    {"unit dqp", 1, 1, 80, 17},
    {"EL (V)", 2, 4, 81, 2},
    {"dQM", 2, 4, 85, 4},
    {"unit dQM", 1, 1, 89, 17},
    {"Analog In #", 1, 1, 90, 24},
    {"comp", 1, 1, 91, 25},
    {"Lg", 2, 4, 92, 0},
    {"tg (s)", 2, 4, 96, 1},
    {"goto Ns'", 6, 4, 100, 0},
    {"nc cycles", 6, 4, 104, 0},
};

// Slots 0 to 36 repeat layout 0; then dEL/dt (mV/s) takes offset 100 and pushes goto Ns' and nc
// cycles to 104 and 108. Layout 0 has no source for this value, so kCopySMGparam0_2 marks the
// matching current slot, 39 at offset 108, as Undefined and resumes by copying old offset 100 to
// 112.
const TOldSlot kSetSMGOldTitles1[] = {
    {"Mode", 16, 1, 0, 19},
    {"tR (h:m:s)", 17, 4, 1, 1},
    {"dER/dt (mV/h)", 2, 4, 5, 10},
    {"Em (mV)", 2, 4, 9, 2},
    {"tb (s)", 2, 4, 13, 1},
    {"Analog In #", 1, 1, 17, 24},
    {"comp", 1, 1, 18, 25},
    {"Lr", 2, 4, 19, 0},
    {"dER (mV)", 2, 4, 23, 2},
    {"dtR (s)", 2, 4, 27, 1},
    {"Is", 2, 4, 31, 3},
    {"unit Is", 1, 1, 35, 6},
    {"vs.", 1, 1, 36, 20},
    {"ts (h:m:s)", 17, 4, 37, 1},
    {"dI/dt (mA/s)", 2, 4, 41, 0},
    {"dI", 2, 4, 45, 3},
    {"unit dI", 1, 1, 49, 6},
    {"dt (s)", 2, 4, 50, 1},
    {"Ii", 2, 4, 54, 3},
    {"unit Ii", 1, 1, 58, 6},
    {"vs.", 1, 1, 59, 20},
    {"If", 2, 4, 60, 3},
    {"unit If", 1, 1, 64, 6},
    {"vs.", 1, 1, 65, 55},
    {"I Range", 1, 1, 66, 8},
    {"Bandwidth", 1, 1, 67, 9},
    {"dEp (mV)", 2, 4, 68, 2},
    {"dtp (s)", 2, 4, 72, 1},
    {"dqp", 2, 4, 76, 4},
    {"unit dqp", 1, 1, 80, 17},
    {"EL (V)", 2, 4, 81, 2},
    {"dQM", 2, 4, 85, 4},
    {"unit dQM", 1, 1, 89, 17},
    {"Analog In #", 1, 1, 90, 24},
    {"comp", 1, 1, 91, 25},
    {"Lg", 2, 4, 92, 0},
    {"tg (s)", 2, 4, 96, 1},
    {"dEL/dt (mV/s)", 2, 4, 100, 10},
    {"goto Ns'", 6, 4, 104, 0},
    {"nc cycles", 6, 4, 108, 0},
};

// Labels do not identify a slot by themselves: Analog In # and comp stand at 55 and 56 and again
// at 77 and 78. Case matters as well, since EM (V) at 24 and Em (mV) at 73 are different slots
// with different scales.
const TOldSlot kSetSGCPLOldTitles0[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"t1 (h:m:s)", 17, 4, 6, 1},
    {"dEm/dt (mV/h)", 2, 4, 10, 10},
    {"I Range", 1, 1, 14, 8},
    {"Bandwidth", 1, 1, 15, 9},
    {"dE1 (mV)", 2, 4, 16, 2},
    {"dt1 (s)", 2, 4, 20, 1},
    {"EM (V)", 2, 4, 24, 2},
    {"tM (h:m:s)", 17, 4, 28, 1},
    {"Im", 2, 4, 32, 3},
    {"unit Im", 1, 1, 36, 6},
    {"dq", 2, 4, 37, 4},
    {"unit dq", 1, 1, 41, 17},
    {"dtq (s)", 2, 4, 42, 1},
    {"dQM", 2, 4, 46, 4},
    {"unit dQM", 1, 1, 50, 17},
    {"dxM", 2, 4, 51, 0},
    {"Analog In #", 1, 1, 55, 24},
    {"comp", 1, 1, 56, 25},
    {"Lg", 2, 4, 57, 0},
    {"tb (s)", 2, 4, 61, 1},
    {"tR (h:m:s)", 17, 4, 65, 1},
    {"dER/dt (mV/h)", 2, 4, 69, 10},
    {"Em (mV)", 2, 4, 73, 2},
    {"Analog In #", 1, 1, 77, 24},
    {"comp", 1, 1, 78, 25},
    {"LR", 2, 4, 79, 0},
    {"dER (mV)", 2, 4, 83, 2},
    {"dtR (s)", 2, 4, 87, 1},
    {"EL (V)", 2, 4, 91, 2},
    {"goto Ns'", 6, 4, 95, 0},
    {"nc cycles", 6, 4, 99, 0},
};

// E range min (V) and E range max (V) enter after unit Im at 37 and 41 and move the later slots up
// by 8: 103 + 8 = 111. These are the places that kCopySGCPLparam0_2 fills with its two Extra
// slots, at current offsets 43 and 47. Layout 1 has stored values for them, so kCopySGCPLparam1_2
// takes them along in its single run of 105 bytes.
const TOldSlot kSetSGCPLOldTitles1[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"t1 (h:m:s)", 17, 4, 6, 1},
    {"dEm/dt (mV/h)", 2, 4, 10, 10},
    {"I Range", 1, 1, 14, 8},
    {"Bandwidth", 1, 1, 15, 9},
    {"dE1 (mV)", 2, 4, 16, 2},
    {"dt1 (s)", 2, 4, 20, 1},
    {"EM (V)", 2, 4, 24, 2},
    {"tM (h:m:s)", 17, 4, 28, 1},
    {"Im", 2, 4, 32, 3},
    {"unit Im", 1, 1, 36, 6},
    {"E range min (V)", 2, 4, 37, 29},
    {"E range max (V)", 2, 4, 41, 30},
    {"dq", 2, 4, 45, 4},
    {"unit dq", 1, 1, 49, 17},
    {"dtq (s)", 2, 4, 50, 1},
    {"dQM", 2, 4, 54, 4},
    {"unit dQM", 1, 1, 58, 17},
    {"dxM", 2, 4, 59, 0},
    {"Analog In #", 1, 1, 63, 24},
    {"comp", 1, 1, 64, 25},
    {"Lg", 2, 4, 65, 0},
    {"tb (s)", 2, 4, 69, 1},
    {"tR (h:m:s)", 17, 4, 73, 1},
    {"dER/dt (mV/h)", 2, 4, 77, 10},
    {"Em (mV)", 2, 4, 81, 2},
    {"Analog In #", 1, 1, 85, 24},
    {"comp", 1, 1, 86, 25},
    {"LR", 2, 4, 87, 0},
    {"dER (mV)", 2, 4, 91, 2},
    {"dtR (s)", 2, 4, 95, 1},
    {"EL (V)", 2, 4, 99, 2},
    {"goto Ns'", 6, 4, 103, 0},
    {"nc cycles", 6, 4, 107, 0},
};

// CopySMPparam0_1: new NbParam 48, old NbParam 41, SweepSize 138, oSweepSize 113.
const TMapRow kCopySMPparam0_1[] = {
    CopyRun(0, 13, 0, 40, 0),
    CopyRun(13, 4, 40, 10, 44),
    Constant(17, 50, 1, 1, 0),
    Fix(18, 51, 4, 2, EFixUp::MilliToVolt, 40),
    Constant(19, 55, 4, 2, 0),
    Constant(20, 59, 4, 2, 0),
    Constant(21, 63, 4, 2, 0),
    Constant(22, 67, 4, 2, 0),
    Extra(23, 71, 1),
    Extra(24, 75, 2),
    CopyRun(25, 23, 79, 59, 54),
};

// CopySMPparam1_2: new NbParam 48, old NbParam 46, SweepSize 138, oSweepSize 130.
const TMapRow kCopySMPparam1_2[] = {
    CopyRun(0, 23, 0, 71, 0),
    Extra(23, 71, 1),
    Extra(24, 75, 2),
    CopyRun(25, 23, 79, 59, 71),
};

// CopySMGparam0_2: new NbParam 42, old NbParam 39, SweepSize 120, oSweepSize 108.
const TMapRow kCopySMGparam0_2[] = {
    CopyRun(0, 26, 0, 68, 0),
    Extra(26, 68, 1),
    Extra(27, 72, 2),
    CopyRun(28, 11, 76, 32, 68),
    Undefined(39, 108, 4, 2),
    CopyRun(40, 2, 112, 8, 100),
};

// CopySMGparam1_2: new NbParam 42, old NbParam 40, SweepSize 120, oSweepSize 112.
const TMapRow kCopySMGparam1_2[] = {
    CopyRun(0, 26, 0, 68, 0),
    Extra(26, 68, 1),
    Extra(27, 72, 2),
    CopyRun(28, 14, 76, 44, 68),
};

// CopySGCPLparam0_2: new NbParam 39, old NbParam 34, SweepSize 117, oSweepSize 103.
const TMapRow kCopySGCPLparam0_2[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 3, 1, 6, 0),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 10, 12, 31, 6),
    Extra(16, 43, 1),
    Extra(17, 47, 2),
    CopyRun(18, 21, 51, 66, 37),
};

// CopySGCPLparam1_2: new NbParam 39, old NbParam 36, SweepSize 117, oSweepSize 111.
const TMapRow kCopySGCPLparam1_2[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 3, 1, 6, 0),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 33, 12, 105, 6),
};

// The Extra slots have no common place: they come before I Range in SMP, after Bandwidth in SMG
// and after unit Im in SGCPL, so offsets around them must be worked out from each technique's own
// table. SGCPL also gains three constants: a byte 0 at offset 0, a 4-byte 1 at offset 7 and a byte
// 0 at offset 11. Old byte 0 therefore lands at 1 and old byte 6 at 12, and layout 1 grows to 111
// + 6 = 117 bytes.
const TConverterRecord kConverters[] = {
    {"CopySMPparam0_1", 42, 41, 113, 48, 138, "SetSMPOldTitles0", kCopySMPparam0_1},
    {"CopySMPparam1_2", 42, 46, 130, 48, 138, "SetSMPOldTitles1", kCopySMPparam1_2},
    {"CopySMGparam0_2", 43, 39, 108, 42, 120, "SetSMGOldTitles0", kCopySMGparam0_2},
    {"CopySMGparam1_2", 43, 40, 112, 42, 120, "SetSMGOldTitles1", kCopySMGparam1_2},
    {"CopySGCPLparam0_2", 44, 34, 103, 39, 117, "SetSGCPLOldTitles0", kCopySGCPLparam0_2},
    {"CopySGCPLparam1_2", 44, 36, 111, 39, 117, "SetSGCPLOldTitles1", kCopySGCPLparam1_2},
};

// Records and attempts refer to these sets by name. The compiler does not compare such strings, so
// a misspelt name still builds. The size repeats the old size in the matching converter record,
// for example 113 for SetSMPOldTitles0 and CopySMPparam0_1, and the two must be changed together.
const TLabelSet kLabelSets[] = {
    {"SetSMPOldTitles0", {42}, kSetSMPOldTitles0, 113},
    {"SetSMPOldTitles1", {42}, kSetSMPOldTitles1, 130},
    {"SetSMGOldTitles0", {43}, kSetSMGOldTitles0, 108},
    {"SetSMGOldTitles1", {43}, kSetSMGOldTitles1, 112},
    {"SetSGCPLOldTitles0", {44}, kSetSGCPLOldTitles0, 103},
    {"SetSGCPLOldTitles1", {44}, kSetSGCPLOldTitles1, 111},
};

// The two layouts agree for their first 40 bytes, up to the end of ts. Pairing layout 0 data with
// the layout 1 converter would go wrong from there, taking the dE/dt value at offset 40 for Ei.
const TTextAttempt kSMPAttempts[] = {
    {"SetSMPOldTitles1", "CopySMPparam1_2"},
    {"SetSMPOldTitles0", "CopySMPparam0_1"},
};
// These layouts agree up to byte 99. Layout 0 data run through the layout 1 converter would have
// goto Ns', type code 6, taken for dEL/dt, type code 2, and the copy would reach 4 bytes beyond
// the 108-byte record.
const TTextAttempt kSMGAttempts[] = {
    {"SetSMGOldTitles1", "CopySMGparam1_2"},
    {"SetSMGOldTitles0", "CopySMGparam0_2"},
};
// The first 37 bytes are laid out alike. After them a wrong pair misplaces the rest: in layout 0,
// offset 37 holds dq and offset 41 its unit byte, but layout 1 has two 4-byte range limits there,
// so the unit byte would become part of a number.
const TTextAttempt kSGCPLAttempts[] = {
    {"SetSGCPLOldTitles1", "CopySGCPLparam1_2"},
    {"SetSGCPLOldTitles0", "CopySGCPLparam0_2"},
};

// Each code has its own list, which keeps the label sets of one technique from being listed under
// another. A further old layout of SMP, SMG or SGCPL goes into the existing list for its code,
// next to its converter record and label set.
const TAttemptList kAttempts[] = {
    {{42}, kSMPAttempts},
    {{43}, kSMGAttempts},
    {{44}, kSGCPLAttempts},
};

// clang-format on

} // namespace special_modular_tables
} // namespace

// Short table names such as kConverters are kept apart by the special_modular_tables namespace.
// The unnamed namespace alone would not separate them from equal names if several sources were
// compiled as one unit. The using directive sits inside the function so that it does not open
// those names to the rest of the file.
const TLayoutFamily& SpecialModularLayouts() {
    using namespace special_modular_tables;
    // Construction waits for the first call, so a program that does not ask for this family does
    // not build it. The three tables go in the order converters, label sets, attempt lists, and
    // the fifth member is left empty.
    static const TLayoutFamily family{"special modular", kConverters, kLabelSets, kAttempts, {}};
    return family;
}

} // namespace lu::history
