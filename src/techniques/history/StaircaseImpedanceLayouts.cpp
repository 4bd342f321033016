// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace staircase_impedance_tables {

// clang-format off
const TOldSlot kSetSGEISOldTitles0[] = {
    {"Ii", 2, 4, 0, 3},
    {"unit Ii", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"ts (h:m:s)", 17, 4, 6, 1},
    {"record", 20, 1, 10, 0},
    {"dE (mV)", 2, 4, 11, 2},
    {"dt (s)", 2, 4, 15, 1},
    {"fi", 2, 4, 19, 5},
    {"unit fi", 1, 1, 23, 7},
    {"ff", 2, 4, 24, 5},
    {"unit ff", 1, 1, 28, 7},
    {"Sel Nd", 9, 1, 29, 0},
    {"Nd", 6, 4, 30, 0},
    {"Nt", 6, 4, 34, 0},
    {"Log", 9, 1, 38, 0},
    {"Ia", 2, 4, 39, 3},
    {"unit Ia", 1, 1, 43, 6},
    {"Na", 6, 4, 44, 0},
    {"I Range", 1, 1, 48, 8},
    {"Bandwidth", 1, 1, 49, 9},
    {"corr", 20, 1, 50, 0},
    {"If", 2, 4, 51, 3},
    {"unit If", 1, 1, 55, 6},
    {"vs.", 1, 1, 56, 55},
    {"N", 6, 4, 57, 0},
};

// The 4-byte "pw" slot at 44 separates this layout from layout 0: "Na" moves from 44 to 48, the
// slots after it also move by 4, and the end goes from 61 to 65. CopySGEISparam1_3 can therefore
// carry "Ii" to "Na" as one run of 19 slots and 52 bytes, while CopySGEISparam0_3 has to stop
// before the gap and put a constant 0 there.
const TOldSlot kSetSGEISOldTitles1[] = {
    {"Ii", 2, 4, 0, 3},
    {"unit Ii", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"ts (h:m:s)", 17, 4, 6, 1},
    {"record", 20, 1, 10, 0},
    {"dE (mV)", 2, 4, 11, 2},
    {"dt (s)", 2, 4, 15, 1},
    {"fi", 2, 4, 19, 5},
    {"unit fi", 1, 1, 23, 7},
    {"ff", 2, 4, 24, 5},
    {"unit ff", 1, 1, 28, 7},
    {"Sel Nd", 9, 1, 29, 0},
    {"Nd", 6, 4, 30, 0},
    {"Nt", 6, 4, 34, 0},
    {"Log", 9, 1, 38, 0},
    {"Ia", 2, 4, 39, 3},
    {"unit Ia", 1, 1, 43, 6},
    {"pw", 2, 4, 44, 0},
    {"Na", 6, 4, 48, 0},
    {"I Range", 1, 1, 52, 8},
    {"Bandwidth", 1, 1, 53, 9},
    {"corr", 20, 1, 54, 0},
    {"If", 2, 4, 55, 3},
    {"unit If", 1, 1, 59, 6},
    {"vs.", 1, 1, 60, 55},
    {"N", 6, 4, 61, 0},
};

// The 1-byte "Multi Sine" in front pushes the slots of layout 1 up by one, so "Ii" starts at 1 and
// "N" ends at 62 + 4 = 66. With that byte present the first 20 slots already sit at their new
// offsets, and CopySGEISparam2_3 copies 53 bytes from 0 to 0; the two older converters fill the
// byte with a constant 0.
const TOldSlot kSetSGEISOldTitles2[] = {
    {"Multi Sine", 9, 1, 0, 0},
    {"Ii", 2, 4, 1, 3},
    {"unit Ii", 1, 1, 5, 6},
    {"vs.", 1, 1, 6, 20},
    {"ts (h:m:s)", 17, 4, 7, 1},
    {"record", 20, 1, 11, 0},
    {"dE (mV)", 2, 4, 12, 2},
    {"dt (s)", 2, 4, 16, 1},
    {"fi", 2, 4, 20, 5},
    {"unit fi", 1, 1, 24, 7},
    {"ff", 2, 4, 25, 5},
    {"unit ff", 1, 1, 29, 7},
    {"Sel Nd", 9, 1, 30, 0},
    {"Nd", 6, 4, 31, 0},
    {"Nt", 6, 4, 35, 0},
    {"Log", 9, 1, 39, 0},
    {"Ia", 2, 4, 40, 3},
    {"unit Ia", 1, 1, 44, 6},
    {"pw", 2, 4, 45, 0},
    {"Na", 6, 4, 49, 0},
    {"I Range", 1, 1, 53, 8},
    {"Bandwidth", 1, 1, 54, 9},
    {"corr", 20, 1, 55, 0},
    {"If", 2, 4, 56, 3},
    {"unit If", 1, 1, 60, 6},
    {"vs.", 1, 1, 61, 55},
    {"N", 6, 4, 62, 0},
};
// Slots are packed without padding: an offset is the previous offset plus the previous size, and
// the last slot ends at 55 + 4 = 59, the old size in the converter record. "Vpp (mV)" at 39 stays
// out of the 39-byte run in CopySPEISparam0_4 because it is halved on its way to offset 40: 10 mV
// peak to peak becomes an amplitude of 5 mV.
const TOldSlot kSetSPEISOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"ts (h:m:s)", 17, 4, 5, 1},
    {"record", 20, 1, 9, 0},
    {"dI", 2, 4, 10, 3},
    {"unit dI", 1, 1, 14, 6},
    {"dt (s)", 2, 4, 15, 1},
    {"fi", 2, 4, 19, 5},
    {"unit fi", 1, 1, 23, 7},
    {"ff", 2, 4, 24, 5},
    {"unit ff", 1, 1, 28, 7},
    {"Sel Nd", 9, 1, 29, 0},
    {"Nd", 6, 4, 30, 0},
    {"Nt", 6, 4, 34, 0},
    {"Log", 9, 1, 38, 0},
    {"Vpp (mV)", 2, 4, 39, 2},
    {"Na", 6, 4, 43, 0},
    {"I Range", 1, 1, 47, 8},
    {"Bandwidth", 1, 1, 48, 9},
    {"corr", 20, 1, 49, 0},
    {"Ef (V)", 2, 4, 50, 2},
    {"vs.", 1, 1, 54, 18},
    {"N", 6, 4, 55, 0},
};

// "pw" enters at 43, between "Vpp (mV)" and "Na", and lengthens the block from 59 to 63 bytes.
// "pw" and "Na" are neighbours here as in the new layout, so CopySPEISparam1_4 moves them in one
// 8-byte run from 43 to 44.
const TOldSlot kSetSPEISOldTitles1[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"ts (h:m:s)", 17, 4, 5, 1},
    {"record", 20, 1, 9, 0},
    {"dI", 2, 4, 10, 3},
    {"unit dI", 1, 1, 14, 6},
    {"dt (s)", 2, 4, 15, 1},
    {"fi", 2, 4, 19, 5},
    {"unit fi", 1, 1, 23, 7},
    {"ff", 2, 4, 24, 5},
    {"unit ff", 1, 1, 28, 7},
    {"Sel Nd", 9, 1, 29, 0},
    {"Nd", 6, 4, 30, 0},
    {"Nt", 6, 4, 34, 0},
    {"Log", 9, 1, 38, 0},
    {"Vpp (mV)", 2, 4, 39, 2},
    {"pw", 2, 4, 43, 0},
    {"Na", 6, 4, 47, 0},
    {"I Range", 1, 1, 51, 8},
    {"Bandwidth", 1, 1, 52, 9},
    {"corr", 20, 1, 53, 0},
    {"Ef (V)", 2, 4, 54, 2},
    {"vs.", 1, 1, 58, 18},
    {"N", 6, 4, 59, 0},
};

// This array is also the base of SetSPEISOldTitles3, whose patch replaces the text of slot 16 by
// position. Adding or removing a row before "Vpp (mV)" would put "Va (mV)" on a different slot.
const TOldSlot kSetSPEISOldTitles2[] = {
    {"Multi Sine", 9, 1, 0, 0},
    {"Ei (V)", 2, 4, 1, 2},
    {"vs.", 1, 1, 5, 18},
    {"ts (h:m:s)", 17, 4, 6, 1},
    {"record", 20, 1, 10, 0},
    {"dI", 2, 4, 11, 3},
    {"unit dI", 1, 1, 15, 6},
    {"dt (s)", 2, 4, 16, 1},
    {"fi", 2, 4, 20, 5},
    {"unit fi", 1, 1, 24, 7},
    {"ff", 2, 4, 25, 5},
    {"unit ff", 1, 1, 29, 7},
    {"Sel Nd", 9, 1, 30, 0},
    {"Nd", 6, 4, 31, 0},
    {"Nt", 6, 4, 35, 0},
    {"Log", 9, 1, 39, 0},
    {"Vpp (mV)", 2, 4, 40, 2},
    {"pw", 2, 4, 44, 0},
    {"Na", 6, 4, 48, 0},
    {"I Range", 1, 1, 52, 8},
    {"Bandwidth", 1, 1, 53, 9},
    {"corr", 20, 1, 54, 0},
    {"Ef (V)", 2, 4, 55, 2},
    {"vs.", 1, 1, 59, 18},
    {"N", 6, 4, 60, 0},
};
// Layout 3 is layout 2 with the amplitude in place of the peak-to-peak value.
const TLabelPatch kSetSPEISOldTitles3[] = {
    {16, "Va (mV)"},
};

// CopySGEISparam0_3: new NbParam 29, old NbParam 25, SweepSize 74, oSweepSize 61.
const TMapRow kCopySGEISparam0_3[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 17, 1, 44, 0),
    Constant(18, 45, 4, 2, 0),
    Copy(19, 49, 4, 6, 44),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 7, 61, 13, 48),
};

// CopySGEISparam1_3: new NbParam 29, old NbParam 26, SweepSize 74, oSweepSize 65.
const TMapRow kCopySGEISparam1_3[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 19, 1, 52, 0),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 7, 61, 13, 52),
};

// CopySGEISparam2_3: new NbParam 29, old NbParam 27, SweepSize 74, oSweepSize 66.
const TMapRow kCopySGEISparam2_3[] = {
    CopyRun(0, 20, 0, 53, 0),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 7, 61, 13, 53),
};

// CopySPEISparam0_4: new NbParam 27, old NbParam 23, SweepSize 72, oSweepSize 59.
const TMapRow kCopySPEISparam0_4[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 15, 1, 39, 0),
    Fix(16, 40, 4, 2, EFixUp::Half, 39),
    Constant(17, 44, 4, 2, 0),
    Copy(18, 48, 4, 6, 43),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 6, 60, 12, 47),
};

// CopySPEISparam1_4: new NbParam 27, old NbParam 24, SweepSize 72, oSweepSize 63.
const TMapRow kCopySPEISparam1_4[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 15, 1, 39, 0),
    Fix(16, 40, 4, 2, EFixUp::Half, 39),
    CopyRun(17, 2, 44, 8, 43),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 6, 60, 12, 51),
};

// CopySPEISparam2_4: new NbParam 27, old NbParam 25, SweepSize 72, oSweepSize 64.
const TMapRow kCopySPEISparam2_4[] = {
    CopyRun(0, 16, 0, 40, 0),
    Fix(16, 40, 4, 2, EFixUp::Half, 40),
    CopyRun(17, 2, 44, 8, 44),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 6, 60, 12, 52),
};

// CopySPEISparam3_4: new NbParam 27, old NbParam 25, SweepSize 72, oSweepSize 64.
const TMapRow kCopySPEISparam3_4[] = {
    CopyRun(0, 19, 0, 52, 0),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 6, 60, 12, 52),
};

// A map has to fill the new block without gaps up to the new size: CopySPEISparam3_4 covers 0 to
// 52, two 4-byte extras up to 60 and a 12-byte run up to 72. The 2_4 and 3_4 rows both have 25
// slots and 64 bytes, so counts and sizes cannot tell them apart, although 2_4 halves slot 16 and
// 3_4 copies it unchanged.
const TConverterRecord kStaircaseImpedanceConverters[] = {
    {"CopySPEISparam0_4", 45, 23, 59, 27, 72, "SetSPEISOldTitles0", kCopySPEISparam0_4},
    {"CopySPEISparam1_4", 45, 24, 63, 27, 72, "SetSPEISOldTitles1", kCopySPEISparam1_4},
    {"CopySPEISparam2_4", 45, 25, 64, 27, 72, "SetSPEISOldTitles2", kCopySPEISparam2_4},
    {"CopySPEISparam3_4", 45, 25, 64, 27, 72, "SetSPEISOldTitles3", kCopySPEISparam3_4},
    {"CopySGEISparam0_3", 46, 25, 61, 29, 74, "SetSGEISOldTitles0", kCopySGEISparam0_3},
    {"CopySGEISparam1_3", 46, 26, 65, 29, 74, "SetSGEISOldTitles1", kCopySGEISparam1_3},
    {"CopySGEISparam2_3", 46, 27, 66, 29, 74, "SetSGEISOldTitles2", kCopySGEISparam2_3},
};

// The size must equal the end of the last slot, for example 62 + 4 = 66 for SetSGEISOldTitles2.
// SetSPEISOldTitles3 has no slots of its own: it names its base by string, so a misspelling still
// compiles, and it repeats 64 because a new label moves no bytes.
const TLabelSet kStaircaseImpedanceLabelSets[] = {
    {"SetSPEISOldTitles0", {45}, kSetSPEISOldTitles0, 59},
    {"SetSPEISOldTitles1", {45}, kSetSPEISOldTitles1, 63},
    {"SetSPEISOldTitles2", {45}, kSetSPEISOldTitles2, 64},
    {"SetSPEISOldTitles3", {45}, {}, 64, "SetSPEISOldTitles2", kSetSPEISOldTitles3},
    {"SetSGEISOldTitles0", {46}, kSetSGEISOldTitles0, 61},
    {"SetSGEISOldTitles1", {46}, kSetSGEISOldTitles1, 65},
    {"SetSGEISOldTitles2", {46}, kSetSGEISOldTitles2, 66},
};

// Layouts run from newest to oldest. The first two differ only in the text of slot 16, so
// exchanging their converters would halve an amplitude or pass a peak-to-peak value on as one.
const TTextAttempt kSPEISAttempts[] = {
    {"SetSPEISOldTitles3", "CopySPEISparam3_4"},
    {"SetSPEISOldTitles2", "CopySPEISparam2_4"},
    {"SetSPEISOldTitles1", "CopySPEISparam1_4"},
    {"SetSPEISOldTitles0", "CopySPEISparam0_4"},
};
// Each pair repeats the link held in the converter record of the same name, so a change to one has
// to be made in the other.
const TTextAttempt kSGEISAttempts[] = {
    {"SetSGEISOldTitles2", "CopySGEISparam2_3"},
    {"SetSGEISOldTitles1", "CopySGEISparam1_3"},
    {"SetSGEISOldTitles0", "CopySGEISparam0_3"},
};

// The numbers must agree with those in the converter records and label sets above, 45 for SPEIS
// and 46 for SGEIS.
const TAttemptList kStaircaseImpedanceAttempts[] = {
    {{45}, kSPEISAttempts},
    {{46}, kSGEISAttempts},
};
// clang-format on

} // namespace staircase_impedance_tables
} // namespace

// The using directive sits inside the function so that the table names do not spread into
// lu::history.
const TLayoutFamily& StaircaseImpedanceLayouts() {
    using namespace staircase_impedance_tables;
    // Built on the first call and shared by later ones; the language makes this initialisation
    // thread-safe. The last member, which TriggerWaitLayouts fills with respelled rows, is empty
    // here.
    static const TLayoutFamily family{"staircase impedance",
                                      kStaircaseImpedanceConverters,
                                      kStaircaseImpedanceLabelSets,
                                      kStaircaseImpedanceAttempts,
                                      {}};
    // The reference stays valid until static objects are destroyed at program exit.
    return family;
}

} // namespace lu::history
