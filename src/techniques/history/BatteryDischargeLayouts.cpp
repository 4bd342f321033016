// The older stored layouts of CLD, CPW and APGC: label sets, converters and text attempts.
// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace battery_discharge_tables {

// clang-format off
const TOldSlot kSetCLDOldTitles0[] = {
    {"R", 2, 4, 0, 13},
    {"unit R", 1, 1, 4, 14},
    {"tM (h:m:s)", 17, 4, 5, 1},
    {"dE (mV)", 2, 4, 9, 2},
    {"dq (mA.h)", 2, 4, 13, 4},
    {"dt (s)", 2, 4, 17, 1},
    {"EM (V)", 2, 4, 21, 2},
    {"DQM (mA.h)", 2, 4, 25, 4},
    {"DxM", 2, 4, 29, 0},
    {"I Range", 1, 1, 33, 8},
    {"Bandwidth", 1, 1, 34, 9},
    {"tR (h:m:s)", 17, 4, 35, 1},
    {"dER/dt (mV/h)", 2, 4, 39, 0},
    {"dER (mV)", 2, 4, 43, 2},
    {"dtR (s)", 2, 4, 47, 1},
    {"EL (V)", 2, 4, 51, 2},
};

// Against layout 0, "I Range" and "Bandwidth" move up to offsets 9 and 10, and both charges gain a
// unit byte, so the size is 55 + 2 = 57. This order is why CopyCLDparam1_2 needs just two runs,
// bytes 0..10 and 11..56, where CopyCLDparam0_2 must fetch the two range bytes from offset 33.
const TOldSlot kSetCLDOldTitles1[] = {
    {"R", 2, 4, 0, 13},
    {"unit R", 1, 1, 4, 14},
    {"tM (h:m:s)", 17, 4, 5, 1},
    {"I Range", 1, 1, 9, 8},
    {"Bandwidth", 1, 1, 10, 9},
    {"dE (mV)", 2, 4, 11, 2},
    {"dq", 2, 4, 15, 4},
    {"unit dq", 1, 1, 19, 17},
    {"dt (s)", 2, 4, 20, 1},
    {"EM (V)", 2, 4, 24, 2},
    {"dQM", 2, 4, 28, 4},
    {"unit dQM", 1, 1, 32, 17},
    {"DxM", 2, 4, 33, 0},
    {"tR (h:m:s)", 17, 4, 37, 1},
    {"dER/dt (mV/h)", 2, 4, 41, 0},
    {"dER (mV)", 2, 4, 45, 2},
    {"dtR (s)", 2, 4, 49, 1},
    {"EL (V)", 2, 4, 53, 2},
};

// Slots are packed without padding: an offset is the previous offset plus the previous width, and
// the last one closes the block at 67 + 4 = 71. CopyCPWparam0_1 cuts at offset 17, right after
// "Bandwidth", and puts 8 bytes of extra slots there: 17 + 8 + 54 = 79.
const TOldSlot kSetCPWOldTitles0[] = {
    {"P", 2, 4, 0, 15},
    {"unit P", 1, 1, 4, 16},
    {"tM (h:m:s)", 17, 4, 5, 1},
    {"Neg. current", 9, 1, 9, 0},
    {"IM", 2, 4, 10, 3},
    {"unit IM", 1, 1, 14, 6},
    {"I Range", 1, 1, 15, 8},
    {"Bandwidth", 1, 1, 16, 9},
    {"dE (mV)", 2, 4, 17, 2},
    {"dq", 2, 4, 21, 4},
    {"unit dq", 1, 1, 25, 17},
    {"dt (s)", 2, 4, 26, 1},
    {"EM (V)", 2, 4, 30, 2},
    {"DQM", 2, 4, 34, 4},
    {"unit DQM", 1, 1, 38, 17},
    {"DxM", 2, 4, 39, 0},
    {"tR (h:m:s)", 17, 4, 43, 1},
    {"dER/dt (mV/h)", 2, 4, 47, 0},
    {"dER (mV)", 2, 4, 51, 2},
    {"dtR (s)", 2, 4, 55, 1},
    {"EL (V)", 2, 4, 59, 2},
    {"goto Ns'", 6, 4, 63, 0},
    {"nc cycles", 6, 4, 67, 0},
};

// Times, "dQM", "dt" and "dtR" take 8 bytes here, and the currents are in fixed mA with no unit
// byte. CopyAPGC1param0_4 therefore narrows seven values to 4 bytes and derives the units itself.
// There is no "Bandwidth" slot, so that converter writes the constant 6 into new slot 7.
const TOldSlot kSetAPGC1OldTitles0[] = {
    {"I1 (mA)", 2, 4, 0, -1},
    {"t1 (s)", 7, 8, 4, -1},
    {"I2 (mA)", 2, 4, 12, -1},
    {"t2 (s)", 7, 8, 16, -1},
    {"t0 (h:m:s)", 7, 8, 24, -1},
    {"Emin (V)", 2, 4, 32, -1},
    {"Emax (V)", 2, 4, 36, -1},
    {"dQM (mA.h)", 3, 8, 40, -1},
    {"na", 6, 4, 48, -1},
    {"ns", 6, 4, 52, -1},
    {"dE (mV)", 2, 4, 56, -1},
    {"dt (s)", 3, 8, 60, -1},
    {"I Range", 1, 1, 68, 8},
    {"tR (h:m:s)", 7, 8, 69, -1},
    {"dER/dt (mV/h)", 2, 4, 77, -1},
    {"dER (mV)", 2, 4, 81, -1},
    {"dtR (s)", 3, 8, 85, -1},
    {"EL (V)", 2, 4, 93, -1},
    {"goto Ns'", 6, 4, 97, -1},
    {"nc cycles", 6, 4, 101, -1},
};

// One "Bandwidth" byte at offset 69 is the only difference from layout 0, but it moves all later
// slots by one: "tR" goes from 69 to 70 and the total from 105 to 106. The two converters cannot
// be swapped, as the wrong one would read the tail one byte off.
const TOldSlot kSetAPGC1OldTitles1[] = {
    {"I1 (mA)", 2, 4, 0, -1},
    {"t1 (s)", 7, 8, 4, -1},
    {"I2 (mA)", 2, 4, 12, -1},
    {"t2 (s)", 7, 8, 16, -1},
    {"t0 (h:m:s)", 7, 8, 24, -1},
    {"Emin (V)", 2, 4, 32, -1},
    {"Emax (V)", 2, 4, 36, -1},
    {"dQM (mA.h)", 3, 8, 40, -1},
    {"na", 6, 4, 48, -1},
    {"ns", 6, 4, 52, -1},
    {"dE (mV)", 2, 4, 56, -1},
    {"dt (s)", 3, 8, 60, -1},
    {"I Range", 1, 1, 68, 8},
    {"Bandwidth", 1, 1, 69, 9},
    {"tR (h:m:s)", 7, 8, 70, -1},
    {"dER/dt (mV/h)", 2, 4, 78, -1},
    {"dER (mV)", 2, 4, 82, -1},
    {"dtR (s)", 3, 8, 86, -1},
    {"EL (V)", 2, 4, 94, -1},
    {"goto Ns'", 6, 4, 98, -1},
    {"nc cycles", 6, 4, 102, -1},
};

// The seven 8-byte values shrink to 4 bytes and the two currents gain unit bytes: 106 - 28 + 2 =
// 80. "dQM" still has its unit in the label, so CopyAPGC1param2_4 normalises that value and
// derives its unit byte, while the currents are copied as they are.
const TOldSlot kSetAPGC1OldTitles2[] = {
    {"I1", 2, 4, 0, 3},
    {"unit I1", 1, 1, 4, 6},
    {"t1 (s)", 17, 4, 5, 1},
    {"I2", 2, 4, 9, 3},
    {"unit I2", 1, 1, 13, 6},
    {"t2 (s)", 17, 4, 14, 1},
    {"t0 (h:m:s)", 17, 4, 18, 1},
    {"Emin (V)", 2, 4, 22, 2},
    {"Emax (V)", 2, 4, 26, 2},
    {"dQM (mA.h)", 2, 4, 30, 4},
    {"na", 6, 4, 34, 0},
    {"ns", 6, 4, 38, 0},
    {"dE (mV)", 2, 4, 42, 2},
    {"dt (s)", 2, 4, 46, 1},
    {"I Range", 1, 1, 50, 8},
    {"Bandwidth", 1, 1, 51, 9},
    {"tR (h:m:s)", 17, 4, 52, 1},
    {"dER/dt (mV/h)", 2, 4, 56, 0},
    {"dER (mV)", 2, 4, 60, 2},
    {"dtR (s)", 2, 4, 64, 1},
    {"EL (V)", 2, 4, 68, 2},
    {"goto Ns'", 6, 4, 72, 0},
    {"nc cycles", 6, 4, 76, 0},
};

// "I Range" and "Bandwidth" stand before "t0" and "dQM" has its own unit byte, giving 80 + 1 = 81
// bytes. From offset 20 on, the order equals that of the target layout, so CopyAPGC1param3_4 moves
// the remaining 61 bytes as one run.
const TOldSlot kSetAPGC1OldTitles3[] = {
    {"I1", 2, 4, 0, 3},
    {"unit I1", 1, 1, 4, 6},
    {"t1 (s)", 17, 4, 5, 1},
    {"I2", 2, 4, 9, 3},
    {"unit I2", 1, 1, 13, 6},
    {"t2 (s)", 17, 4, 14, 1},
    {"I Range", 1, 1, 18, 8},
    {"Bandwidth", 1, 1, 19, 9},
    {"t0 (h:m:s)", 17, 4, 20, 1},
    {"Emin (V)", 2, 4, 24, 2},
    {"Emax (V)", 2, 4, 28, 2},
    {"dQM", 2, 4, 32, 4},
    {"unit dQM", 1, 1, 36, 17},
    {"na", 6, 4, 37, 0},
    {"ns", 6, 4, 41, 0},
    {"dE (mV)", 2, 4, 45, 2},
    {"dt (s)", 2, 4, 49, 1},
    {"tR (h:m:s)", 17, 4, 53, 1},
    {"dER/dt (mV/h)", 2, 4, 57, 0},
    {"dER (mV)", 2, 4, 61, 2},
    {"dtR (s)", 2, 4, 65, 1},
    {"EL (V)", 2, 4, 69, 2},
    {"goto Ns'", 6, 4, 73, 0},
    {"nc cycles", 6, 4, 77, 0},
};

// The numbers are slot indexes from 0 into kSetAPGC1OldTitles0: 5 is "Emin (V)" and 17 is "EL
// (V)". Only labels are replaced; types, widths and offsets stay those of the base set. Inserting
// a slot in the base set would shift these indexes onto the wrong labels.
const TLabelPatch kSetAPGC1OldTitles0b[] = {
    {5, "Umin (V)"},
    {6, "Umax (V)"},
    {10, "dU (mV)"},
    {13, "tr (h:m:s)"},
    {14, "dUr/dt (mV/h)"},
    {15, "dUr (mV)"},
    {16, "dtr (s)"},
    {17, "UL (V)"},
};

// CopyCLDparam0_2: new NbParam 20, old NbParam 16, SweepSize 65, oSweepSize 55.
const TMapRow kCopyCLDparam0_2[] = {
    CopyRun(0, 3, 0, 9, 0),
    CopyRun(3, 2, 9, 2, 33),
    Extra(5, 11, 1),
    Extra(6, 15, 2),
    Copy(7, 19, 4, 2, 9),
    Copy(8, 23, 4, 2, 13).Normalised(1, 5),
    UnitOf(9, 27, 8),
    CopyRun(10, 2, 28, 8, 17),
    Copy(12, 36, 4, 2, 25).Normalised(1, 5),
    UnitOf(13, 40, 12),
    Copy(14, 41, 4, 2, 29),
    CopyRun(15, 5, 45, 20, 35),
};

// CopyCLDparam1_2: new NbParam 20, old NbParam 18, SweepSize 65, oSweepSize 57.
const TMapRow kCopyCLDparam1_2[] = {
    CopyRun(0, 5, 0, 11, 0),
    Extra(5, 11, 1),
    Extra(6, 15, 2),
    CopyRun(7, 13, 19, 46, 11),
};

// CopyCPWparam0_1: new NbParam 25, old NbParam 23, SweepSize 79, oSweepSize 71.
const TMapRow kCopyCPWparam0_1[] = {
    CopyRun(0, 8, 0, 17, 0),
    Extra(8, 17, 1),
    Extra(9, 21, 2),
    CopyRun(10, 15, 25, 54, 17),
};

// CopyAPGC1param0_4: new NbParam 26, old NbParam 20, SweepSize 89, oSweepSize 105.
const TMapRow kCopyAPGC1param0_4[] = {
    Copy(0, 0, 4, 2, 0).Normalised(1, 4),
    UnitOf(1, 4, 0),
    Fix(2, 5, 4, 17, EFixUp::DoubleToSingle, 4),
    Copy(3, 9, 4, 2, 12).Normalised(1, 4),
    UnitOf(4, 13, 3),
    Fix(5, 14, 4, 17, EFixUp::DoubleToSingle, 16),
    Copy(6, 18, 1, 1, 68),
    Constant(7, 19, 1, 1, 6),
    Extra(8, 20, 1),
    Extra(9, 24, 2),
    Fix(10, 28, 4, 17, EFixUp::DoubleToSingle, 24),
    CopyRun(11, 2, 32, 8, 32),
    Fix(13, 40, 4, 2, EFixUp::DoubleToSingle, 40).Normalised(1, 5),
    UnitOf(14, 44, 13),
    CopyRun(15, 3, 45, 12, 48),
    Fix(18, 57, 4, 2, EFixUp::DoubleToSingle, 60),
    Fix(19, 61, 4, 17, EFixUp::DoubleToSingle, 69),
    CopyRun(20, 2, 65, 8, 77),
    Fix(22, 73, 4, 2, EFixUp::DoubleToSingle, 85),
    CopyRun(23, 3, 77, 12, 93),
};

// CopyAPGC1param1_4: new NbParam 26, old NbParam 21, SweepSize 89, oSweepSize 106.
const TMapRow kCopyAPGC1param1_4[] = {
    Copy(0, 0, 4, 2, 0).Normalised(1, 4),
    UnitOf(1, 4, 0),
    Fix(2, 5, 4, 17, EFixUp::DoubleToSingle, 4),
    Copy(3, 9, 4, 2, 12).Normalised(1, 4),
    UnitOf(4, 13, 3),
    Fix(5, 14, 4, 17, EFixUp::DoubleToSingle, 16),
    CopyRun(6, 2, 18, 2, 68),
    Extra(8, 20, 1),
    Extra(9, 24, 2),
    Fix(10, 28, 4, 17, EFixUp::DoubleToSingle, 24),
    CopyRun(11, 2, 32, 8, 32),
    Fix(13, 40, 4, 2, EFixUp::DoubleToSingle, 40).Normalised(1, 5),
    UnitOf(14, 44, 13),
    CopyRun(15, 3, 45, 12, 48),
    Fix(18, 57, 4, 2, EFixUp::DoubleToSingle, 60),
    Fix(19, 61, 4, 17, EFixUp::DoubleToSingle, 70),
    CopyRun(20, 2, 65, 8, 78),
    Fix(22, 73, 4, 2, EFixUp::DoubleToSingle, 86),
    CopyRun(23, 3, 77, 12, 94),
};

// CopyAPGC1param2_4: new NbParam 26, old NbParam 23, SweepSize 89, oSweepSize 80.
const TMapRow kCopyAPGC1param2_4[] = {
    CopyRun(0, 6, 0, 18, 0),
    CopyRun(6, 2, 18, 2, 50),
    Extra(8, 20, 1),
    Extra(9, 24, 2),
    CopyRun(10, 3, 28, 12, 18),
    Copy(13, 40, 4, 2, 30).Normalised(1, 5),
    UnitOf(14, 44, 13),
    CopyRun(15, 4, 45, 16, 34),
    CopyRun(19, 7, 61, 28, 52),
};

// CopyAPGC1param3_4: new NbParam 26, old NbParam 24, SweepSize 89, oSweepSize 81.
const TMapRow kCopyAPGC1param3_4[] = {
    CopyRun(0, 8, 0, 20, 0),
    Extra(8, 20, 1),
    Extra(9, 24, 2),
    CopyRun(10, 16, 28, 61, 20),
};

// The four numbers after the code are old count, old size, new count and new size. The old pair
// must agree with the named label set, and the map rows must fill the new size without gaps.
// Within a code no two rows share an old count and size: 20/105, 21/106, 23/80 and 24/81 for code
// 16.
const TConverterRecord kConverters[] = {
    {"CopyCLDparam0_2", 35, 16, 55, 20, 65, "SetCLDOldTitles0", kCopyCLDparam0_2},
    {"CopyCLDparam1_2", 35, 18, 57, 20, 65, "SetCLDOldTitles1", kCopyCLDparam1_2},
    {"CopyCPWparam0_1", 36, 23, 71, 25, 79, "SetCPWOldTitles0", kCopyCPWparam0_1},
    {"CopyAPGC1param0_4", 16, 20, 105, 26, 89, "SetAPGC1OldTitles0", kCopyAPGC1param0_4},
    {"CopyAPGC1param1_4", 16, 21, 106, 26, 89, "SetAPGC1OldTitles1", kCopyAPGC1param1_4},
    {"CopyAPGC1param2_4", 16, 23, 80, 26, 89, "SetAPGC1OldTitles2", kCopyAPGC1param2_4},
    {"CopyAPGC1param3_4", 16, 24, 81, 26, 89, "SetAPGC1OldTitles3", kCopyAPGC1param3_4},
};

// The number after the slots is the block size, which must equal the last slot's offset plus its
// width, for example 53 + 4 = 57 for SetCLDOldTitles1. SetAPGC1OldTitles0b has no slots of its
// own: it names its base set and the patch to lay over it, and so keeps the base size of 105.
const TLabelSet kLabelSets[] = {
    {"SetCLDOldTitles0", {35}, kSetCLDOldTitles0, 55},
    {"SetCLDOldTitles1", {35}, kSetCLDOldTitles1, 57},
    {"SetCPWOldTitles0", {36}, kSetCPWOldTitles0, 71},
    {"SetAPGC1OldTitles0", {16}, kSetAPGC1OldTitles0, 105},
    {"SetAPGC1OldTitles0b", {16}, {}, 105, "SetAPGC1OldTitles0", kSetAPGC1OldTitles0b},
    {"SetAPGC1OldTitles1", {16}, kSetAPGC1OldTitles1, 106},
    {"SetAPGC1OldTitles2", {16}, kSetAPGC1OldTitles2, 80},
    {"SetAPGC1OldTitles3", {16}, kSetAPGC1OldTitles3, 81},
};

// A pair must describe one and the same old layout, since the converter reads at the offsets that
// the label set states. The names are plain strings, so a misspelled one still compiles.
const TTextAttempt kCLDAttempts[] = {
    {"SetCLDOldTitles1", "CopyCLDparam1_2"},
    {"SetCLDOldTitles0", "CopyCLDparam0_2"},
};
// CPW has a single old layout in these tables, hence one pair.
const TTextAttempt kCPWAttempts[] = {
    {"SetCPWOldTitles0", "CopyCPWparam0_1"},
};
// Layouts stand in falling order, 3 down to 0. The last two pairs share CopyAPGC1param0_4 because
// the "U" labels of set 0b sit on the same 105 bytes as the "E" labels of set 0.
const TTextAttempt kAPGC1Attempts[] = {
    {"SetAPGC1OldTitles3", "CopyAPGC1param3_4"},
    {"SetAPGC1OldTitles2", "CopyAPGC1param2_4"},
    {"SetAPGC1OldTitles1", "CopyAPGC1param1_4"},
    {"SetAPGC1OldTitles0", "CopyAPGC1param0_4"},
    {"SetAPGC1OldTitles0b", "CopyAPGC1param0_4"},
};

// Ties each exp code to its pairs. The codes must match those in kConverters and kLabelSets: 35
// for CLD, 36 for CPW and 16 for APGC.
const TAttemptList kAttempts[] = {
    {{35}, kCLDAttempts},
    {{36}, kCPWAttempts},
    {{16}, kAPGC1Attempts},
};
// clang-format on

} // namespace battery_discharge_tables
} // namespace

// The tables have internal linkage, so other source files reach them through this function.
const TLayoutFamily& BatteryDischargeLayouts() {
    using namespace battery_discharge_tables;
    // Built on the first call and kept until the program ends; the language makes concurrent first
    // calls wait for the one initialisation. The last member is left empty for this family.
    static const TLayoutFamily family{"battery discharge", kConverters, kLabelSets, kAttempts, {}};
    // Each call returns a reference to the same constant object, so callers must not free it.
    return family;
}

} // namespace lu::history
