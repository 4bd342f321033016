// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace pcga_tables {

// clang-format off
const TOldSlot kSetPCGAOldTitles0[] = {
    {"dEs (mV)", 2, 4, 0, -1},
    {"dts (h:m:s)", 7, 8, 4, -1},
    {"dEi (mV)", 2, 4, 12, -1},
    {"Ef (V)", 2, 4, 16, -1},
    {"If (mA)", 2, 4, 20, -1},
    {"dQ (mA.h)", 3, 8, 24, -1},
    {"dtq (s)", 3, 8, 32, -1},
    {"dQM (mA.h)", 3, 8, 40, -1},
    {"dxM", 3, 8, 48, -1},
    {"I Range", 1, 1, 56, 8},
    {"Bandwidth", 1, 1, 57, 9},
    {"tR (h:m:s)", 7, 8, 58, -1},
    {"dER/dt (mV/h)", 2, 4, 66, -1},
    {"dER (mV)", 2, 4, 70, -1},
    {"dtR (s)", 3, 8, 74, -1},
    {"EL (V)", 2, 4, 82, -1},
    {"goto Ns'", 6, 4, 86, -1},
    {"nc cycles", 6, 4, 90, -1},
};

// Columns are label, type code, width in bytes, byte offset and a last code. Rows are packed
// without padding: each offset is the previous offset plus the previous width, so changing one
// width moves all later offsets. Against layout 0, seven 8-byte values shrink to 4 bytes and If
// gains a separate unit byte: 94 - 28 + 1 = 67 bytes in 19 slots.
const TOldSlot kSetPCGAOldTitles1[] = {
    {"dEs (mV)", 2, 4, 0, 2},
    {"dts (h:m:s)", 17, 4, 4, 1},
    {"dEi (mV)", 2, 4, 8, 2},
    {"Ef (V)", 2, 4, 12, 2},
    {"If", 2, 4, 16, 3},
    {"unit If", 1, 1, 20, 6},
    {"dQ (mA.h)", 2, 4, 21, 4},
    {"dtq (s)", 2, 4, 25, 1},
    {"dQM (mA.h)", 2, 4, 29, 4},
    {"dxM", 2, 4, 33, 0},
    {"I Range", 1, 1, 37, 8},
    {"Bandwidth", 1, 1, 38, 9},
    {"tR (h:m:s)", 17, 4, 39, 1},
    {"dER/dt (mV/h)", 2, 4, 43, 0},
    {"dER (mV)", 2, 4, 47, 2},
    {"dtR (s)", 2, 4, 51, 1},
    {"EL (V)", 2, 4, 55, 2},
    {"goto Ns'", 6, 4, 59, 0},
    {"nc cycles", 6, 4, 63, 0},
};

// The two charge labels lose their fixed mA.h and each gains a unit byte, so 67 + 2 = 69 bytes.
// With units stored, kCopyPCGAparam2_4 can move current slots 6 to 13 as one 23-byte run, where
// kCopyPCGAparam1_4 has to apply Normalised to dQ and dQM and fill their unit slots with UnitOf.
const TOldSlot kSetPCGAOldTitles2[] = {
    {"dEs (mV)", 2, 4, 0, 2},
    {"dts (h:m:s)", 17, 4, 4, 1},
    {"dEi (mV)", 2, 4, 8, 2},
    {"Ef (V)", 2, 4, 12, 2},
    {"If", 2, 4, 16, 3},
    {"unit If", 1, 1, 20, 6},
    {"dq", 2, 4, 21, 4},
    {"unit dq", 1, 1, 25, 17},
    {"dtq (s)", 2, 4, 26, 1},
    {"dQM", 2, 4, 30, 4},
    {"unit dQM", 1, 1, 34, 17},
    {"dxM", 2, 4, 35, 0},
    {"I Range", 1, 1, 39, 8},
    {"Bandwidth", 1, 1, 40, 9},
    {"tR (h:m:s)", 17, 4, 41, 1},
    {"dER/dt (mV/h)", 2, 4, 45, 0},
    {"dER (mV)", 2, 4, 49, 2},
    {"dtR (s)", 2, 4, 53, 1},
    {"EL (V)", 2, 4, 57, 2},
    {"goto Ns'", 6, 4, 61, 0},
    {"nc cycles", 6, 4, 65, 0},
};

// A "vs." byte now follows Ei, Ef and EL, giving 69 + 3 = 72 bytes. The label occurs three times,
// so position and offset tell these slots apart, not the text. Layouts 0 to 2 have no such byte,
// and their converters write constants instead: 0 after Ei, 4 after Ef and EL.
const TOldSlot kSetPCGAOldTitles3[] = {
    {"dEs (mV)", 2, 4, 0, 2},
    {"dts (h:m:s)", 17, 4, 4, 1},
    {"Ei (mV)", 2, 4, 8, 2},
    {"vs.", 1, 1, 12, 18},
    {"Ef (V)", 2, 4, 13, 2},
    {"vs.", 1, 1, 17, 18},
    {"If", 2, 4, 18, 3},
    {"unit If", 1, 1, 22, 6},
    {"dq", 2, 4, 23, 4},
    {"unit dq", 1, 1, 27, 17},
    {"dtq (s)", 2, 4, 28, 1},
    {"dQM", 2, 4, 32, 4},
    {"unit dQM", 1, 1, 36, 17},
    {"dxM", 2, 4, 37, 0},
    {"I Range", 1, 1, 41, 8},
    {"Bandwidth", 1, 1, 42, 9},
    {"tR (h:m:s)", 17, 4, 43, 1},
    {"dER/dt (mV/h)", 2, 4, 47, 0},
    {"dER (mV)", 2, 4, 51, 2},
    {"dtR (s)", 2, 4, 55, 1},
    {"EL (V)", 2, 4, 59, 2},
    {"vs.", 1, 1, 63, 18},
    {"goto Ns'", 6, 4, 64, 0},
    {"nc cycles", 6, 4, 68, 0},
};
// Layout 0 in the older U notation.
const TLabelPatch kSetPCGAOldTitles0b[] = {
    {0, "dUs (mV)"},
    {2, "dUi (mV)"},
    {3, "Uf (V)"},
    {10, "filter"},
    {11, "tr (h:m:s)"},
    {12, "dUr/dt (mV/h)"},
    {13, "dUr (mV)"},
    {14, "dtr (s)"},
    {15, "UL (V)"},
};

// CopyPCGAparam0_4: new NbParam 26, old NbParam 18, SweepSize 80, oSweepSize 94.
const TMapRow kCopyPCGAparam0_4[] = {
    Fix(0, 0, 4, 2, EFixUp::Abs, 0),
    Fix(1, 4, 4, 17, EFixUp::DoubleToSingle, 4),
    Fix(2, 8, 4, 2, EFixUp::MilliToVolt, 12),
    Constant(3, 12, 1, 1, 0),
    Copy(4, 13, 4, 2, 16),
    Constant(5, 17, 1, 1, 4),
    Copy(6, 18, 4, 2, 20).Normalised(1, 4),
    UnitOf(7, 22, 6),
    Fix(8, 23, 4, 2, EFixUp::DoubleToSingle, 24).Normalised(1, 5),
    UnitOf(9, 27, 8),
    Fix(10, 28, 4, 2, EFixUp::DoubleToSingle, 32),
    Fix(11, 32, 4, 2, EFixUp::DoubleToSingle, 40).Normalised(1, 5),
    UnitOf(12, 36, 11),
    Fix(13, 37, 4, 2, EFixUp::DoubleToSingle, 48),
    Extra(14, 41, 1),
    Extra(15, 45, 2),
    CopyRun(16, 2, 49, 2, 56),
    Fix(18, 51, 4, 17, EFixUp::DoubleToSingle, 58),
    CopyRun(19, 2, 55, 8, 66),
    Fix(21, 63, 4, 2, EFixUp::DoubleToSingle, 74),
    Copy(22, 67, 4, 2, 82),
    Constant(23, 71, 1, 1, 4),
    CopyRun(24, 2, 72, 8, 86),
};

// CopyPCGAparam1_4: new NbParam 26, old NbParam 19, SweepSize 80, oSweepSize 67.
const TMapRow kCopyPCGAparam1_4[] = {
    Fix(0, 0, 4, 2, EFixUp::Abs, 0),
    Copy(1, 4, 4, 17, 4),
    Fix(2, 8, 4, 2, EFixUp::MilliToVolt, 8),
    Constant(3, 12, 1, 1, 0),
    Copy(4, 13, 4, 2, 12),
    Constant(5, 17, 1, 1, 4),
    CopyRun(6, 2, 18, 5, 16),
    Copy(8, 23, 4, 2, 21).Normalised(1, 5),
    UnitOf(9, 27, 8),
    Copy(10, 28, 4, 2, 25),
    Copy(11, 32, 4, 2, 29).Normalised(1, 5),
    UnitOf(12, 36, 11),
    Copy(13, 37, 4, 2, 33),
    Extra(14, 41, 1),
    Extra(15, 45, 2),
    CopyRun(16, 7, 49, 22, 37),
    Constant(23, 71, 1, 1, 4),
    CopyRun(24, 2, 72, 8, 59),
};

// CopyPCGAparam2_4: new NbParam 26, old NbParam 21, SweepSize 80, oSweepSize 69.
const TMapRow kCopyPCGAparam2_4[] = {
    Fix(0, 0, 4, 2, EFixUp::Abs, 0),
    Copy(1, 4, 4, 17, 4),
    Fix(2, 8, 4, 2, EFixUp::MilliToVolt, 8),
    Constant(3, 12, 1, 1, 0),
    Copy(4, 13, 4, 2, 12),
    Constant(5, 17, 1, 1, 4),
    CopyRun(6, 8, 18, 23, 16),
    Extra(14, 41, 1),
    Extra(15, 45, 2),
    CopyRun(16, 7, 49, 22, 39),
    Constant(23, 71, 1, 1, 4),
    CopyRun(24, 2, 72, 8, 61),
};

// CopyPCGAparam3_4: new NbParam 26, old NbParam 24, SweepSize 80, oSweepSize 72.
const TMapRow kCopyPCGAparam3_4[] = {
    CopyRun(0, 14, 0, 41, 0),
    Extra(14, 41, 1),
    Extra(15, 45, 2),
    CopyRun(16, 10, 49, 31, 41),
};

// Each record holds a name, the technique code, old slot count and size, new slot count and size,
// the label set describing the old bytes, and the map rows. The rows must fill the new 80 bytes
// exactly once. For layout 3 that is 41 copied, two 4-byte Extra slots and 31 copied, 80 in all,
// with 14 + 2 + 10 = 26 slots. A count or size changed here has to change in the rows too.
const TConverterRecord kPCGAConverters[] = {
    {"CopyPCGAparam0_4", 5, 18, 94, 26, 80, "SetPCGAOldTitles0", kCopyPCGAparam0_4},
    {"CopyPCGAparam1_4", 5, 19, 67, 26, 80, "SetPCGAOldTitles1", kCopyPCGAparam1_4},
    {"CopyPCGAparam2_4", 5, 21, 69, 26, 80, "SetPCGAOldTitles2", kCopyPCGAparam2_4},
    {"CopyPCGAparam3_4", 5, 24, 72, 26, 80, "SetPCGAOldTitles3", kCopyPCGAparam3_4},
};

// The 0b set lists no slots of its own: it names SetPCGAOldTitles0 as base and replaces nine
// labels by slot index, so index 10 turns "Bandwidth" into "filter". Types and offsets stay those
// of the base. Inserting a slot in kSetPCGAOldTitles0 would make the later patch indexes point at
// the wrong slots.
const TLabelSet kPCGALabelSets[] = {
    {"SetPCGAOldTitles0", {5}, kSetPCGAOldTitles0, 94},
    {"SetPCGAOldTitles0b", {5}, {}, 94, "SetPCGAOldTitles0", kSetPCGAOldTitles0b},
    {"SetPCGAOldTitles1", {5}, kSetPCGAOldTitles1, 67},
    {"SetPCGAOldTitles2", {5}, kSetPCGAOldTitles2, 69},
    {"SetPCGAOldTitles3", {5}, kSetPCGAOldTitles3, 72},
};

// Listed from the newest layout to the oldest. Both notations of layout 0 end in CopyPCGAparam0_4
// because only their labels differ, while that converter's record names SetPCGAOldTitles0 alone.
const TTextAttempt kPCGAAttempts[] = {
    {"SetPCGAOldTitles3", "CopyPCGAparam3_4"},
    {"SetPCGAOldTitles2", "CopyPCGAparam2_4"},
    {"SetPCGAOldTitles1", "CopyPCGAparam1_4"},
    {"SetPCGAOldTitles0", "CopyPCGAparam0_4"},
    {"SetPCGAOldTitles0b", "CopyPCGAparam0_4"},
};

// Code 5 also stands in the converter records and label sets above, and the three places have to
// agree.
const TAttemptList kPCGAAttemptLists[] = {
    {{5}, kPCGAAttempts},
};
// clang-format on

} // namespace pcga_tables
} // namespace

const TLayoutFamily& PCGALayouts() {
    using namespace pcga_tables;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls build nothing.
    static const TLayoutFamily family{"PCGA", kPCGAConverters, kPCGALabelSets, kPCGAAttemptLists, {}};
    return family;
}

} // namespace lu::history
