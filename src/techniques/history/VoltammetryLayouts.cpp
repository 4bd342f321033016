// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace voltammetry_tables {

// clang-format off
const TOldSlot kSetOCVOldTitles0[] = {
    {"tR (h:m:s)", 7, 8, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 8, 10},
    {"dER (mV)", 2, 4, 12, 2},
    {"dtR (s)", 3, 8, 16, 1},
};

// The four rest slots in front take 16 bytes and have no place in the new layout, so
// CopyCVparam3_4 starts reading at "Ei (V)", old offset 16. The two extras go in before "I Range",
// which gives 52 - 16 + 8 = 44 bytes.
const TOldSlot kSetCVOldTitles3[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Ei (V)", 2, 4, 16, 2},
    {"vs.", 1, 1, 20, 18},
    {"dE/dt (mV/s)", 2, 4, 21, 10},
    {"E1 (V)", 2, 4, 25, 2},
    {"vs.", 1, 1, 29, 18},
    {"Step percent", 1, 1, 30, 0},
    {"N", 6, 4, 31, 0},
    {"I Range", 1, 1, 35, 8},
    {"Bandwidth", 1, 1, 36, 9},
    {"E2 (V)", 2, 4, 37, 2},
    {"vs.", 1, 1, 41, 18},
    {"nc cycles", 6, 4, 42, 0},
    {"Reverse Scan", 20, 1, 46, 19},
    {"Ef (V)", 2, 4, 47, 2},
    {"vs.", 1, 1, 51, 18},
};

// The start potential is held in two forms: an offset in mV at 25, chosen by the byte at 24, and
// an absolute value in V at 30. CopyCVparam2_4 merges them into one value in volts, so a chosen
// 250 mV becomes 0.25 V, and derives the reference selector from that choice. This layout has no
// "vs." slots, so the other three selectors get the constant 4. The byte at 29, "dE (mV)", "dt
// (s)" and "dEN (mV)" are not carried over.
const TOldSlot kSetCVOldTitles2[] = {
    {"tR (h:m:s)", 7, 8, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 8, 0},
    {"dER (mV)", 2, 4, 12, 2},
    {"dtR (s)", 3, 8, 16, 1},
    {"use <Eoc> + dEi", 1, 1, 24, 0},
    {"dEi (mV)", 2, 4, 25, 2},
    {"use Ei", 1, 1, 29, 0},
    {"Ei (V)", 2, 4, 30, 2},
    {"dE/dt (mV/s)", 2, 4, 34, 0},
    {"dE (mV)", 2, 4, 38, 2},
    {"dt (s)", 3, 8, 42, 1},
    {"EL1 (V)", 2, 4, 50, 2},
    {"Step percent", 1, 1, 54, 0},
    {"N", 6, 4, 55, 0},
    {"dEN (mV)", 2, 4, 59, 2},
    {"I Range", 1, 1, 63, 8},
    {"Bandwidth", 1, 1, 64, 9},
    {"EL2 (V)", 2, 4, 65, 2},
    {"nc cycles", 6, 4, 69, 0},
    {"Reverse Scan", 1, 1, 73, 0},
    {"EL3 (V)", 2, 4, 74, 2},
};

// "Step percent" and "N" do not exist yet, so CopyCVparam01_4 supplies 100 and 1. It forms the
// scan rate from "dE (mV)" at 38 and "dt (s)" at 42 and leaves the stored rate at 34 unread, since
// its label is per mn while the later layouts use mV/s: 5 mV every 0.5 s is 10 mV/s. The last
// column is -1 except for "I Range" and "filter".
const TOldSlot kSetCVOldTitles01[] = {
    {"tR (h:m:s)", 7, 8, 0, -1},
    {"dER/dt (mV/h)", 2, 4, 8, -1},
    {"dER (mV)", 2, 4, 12, -1},
    {"dtR (s)", 3, 8, 16, -1},
    {"use <Eoc> + dEi", 1, 1, 24, -1},
    {"dEi (mV)", 2, 4, 25, -1},
    {"use Ei", 1, 1, 29, -1},
    {"Ei (V)", 2, 4, 30, -1},
    {"dE/dt (mV/mn)", 2, 4, 34, -1},
    {"dE (mV)", 2, 4, 38, -1},
    {"dt (s)", 3, 8, 42, -1},
    {"EL1 (V)", 2, 4, 50, -1},
    {"I Range", 1, 1, 54, 8},
    {"filter", 1, 1, 55, 9},
    {"EL2", 2, 4, 56, -1},
    {"nc cycles", 6, 4, 60, -1},
    {"Reverse Scan", 1, 1, 64, -1},
    {"EL3", 2, 4, 65, -1},
};

// Each potential is followed by its own hold time and recording step, which makes this layout
// longer than CV layout 3 although the scan slots keep the same order. CopyCVAparam0_1 drops the
// 16 rest bytes and adds two 4-byte extras: 88 - 16 + 8 = 80.
const TOldSlot kSetCVAOldTitles0[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Ei (V)", 2, 4, 16, 2},
    {"vs.", 1, 1, 20, 18},
    {"ti (h:m:s)", 17, 4, 21, 1},
    {"dti (s)", 2, 4, 25, 1},
    {"dE/dt (mV/s)", 2, 4, 29, 10},
    {"E1 (V)", 2, 4, 33, 2},
    {"vs.", 1, 1, 37, 18},
    {"t1 (h:m:s)", 17, 4, 38, 1},
    {"dt1 (s)", 2, 4, 42, 1},
    {"Step percent", 1, 1, 46, 0},
    {"N", 6, 4, 47, 0},
    {"I Range", 1, 1, 51, 8},
    {"Bandwidth", 1, 1, 52, 9},
    {"E2 (V)", 2, 4, 53, 2},
    {"vs.", 1, 1, 57, 18},
    {"t2 (h:m:s)", 17, 4, 58, 1},
    {"dt2 (s)", 2, 4, 62, 1},
    {"nc cycles", 6, 4, 66, 0},
    {"nr", 6, 4, 70, 0},
    {"Reverse Scan", 20, 1, 74, 19},
    {"Ef (V)", 2, 4, 75, 2},
    {"vs.", 1, 1, 79, 18},
    {"tf (h:m:s)", 17, 4, 80, 1},
    {"dtf (s)", 2, 4, 84, 1},
};

// "dE (mV)" and "dt (s)" stand where CV layout 3 has the single "dE/dt (mV/s)", so slots from "E1
// (V)" on lie one index and 4 bytes further along and the block ends at 56 instead of 52.
const TOldSlot kSetSVOldTitles0[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Ei (V)", 2, 4, 16, 2},
    {"vs.", 1, 1, 20, 18},
    {"dE (mV)", 2, 4, 21, 2},
    {"dt (s)", 2, 4, 25, 1},
    {"E1 (V)", 2, 4, 29, 2},
    {"vs.", 1, 1, 33, 18},
    {"Step percent", 1, 1, 34, 0},
    {"N", 6, 4, 35, 0},
    {"I Range", 1, 1, 39, 8},
    {"Bandwidth", 1, 1, 40, 9},
    {"E2 (V)", 2, 4, 41, 2},
    {"vs.", 1, 1, 45, 18},
    {"nc cycles", 6, 4, 46, 0},
    {"Reverse Scan", 20, 1, 50, 19},
    {"Ef (V)", 2, 4, 51, 2},
    {"vs.", 1, 1, 55, 18},
};

// There is no rest block in front, so CopyACVparam0_1 drops nothing: 32 bytes stay at their
// offsets, the extras take 32 to 40, and the last 12 bytes move up by 8, giving 52.
const TOldSlot kSetACVOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"dE/dt (mV/s)", 2, 4, 5, 10},
    {"E1 (V)", 2, 4, 9, 2},
    {"vs.", 1, 1, 13, 18},
    {"fs", 2, 4, 14, 5},
    {"unit fs", 1, 1, 18, 7},
    {"A (mV)", 2, 4, 19, 2},
    {"dt (s)", 2, 4, 23, 1},
    {"dI", 2, 4, 27, 3},
    {"unit dI", 1, 1, 31, 6},
    {"I Range", 1, 1, 32, 8},
    {"Bandwidth", 1, 1, 33, 9},
    {"Scan to E2", 20, 1, 34, 19},
    {"E2 (V)", 2, 4, 35, 2},
    {"vs.", 1, 1, 39, 18},
    {"nc cycles", 6, 4, 40, 0},
};

// Indices 5, 8, 14 and 18 are the four "vs." slots. Patches go by index because that label occurs
// four times and its text could not single out one slot.
const TLabelPatch kSetCVOldTitles3b[] = {
    {5, "Ei prev"},
    {8, "E1 prev"},
    {14, "E2 prev"},
    {18, "Ef prev"},
};

// Slot 8 is the scan rate at offset 34; this gives it the same text as in layout 01.
const TLabelPatch kSetCVOldTitles2b[] = {
    {8, "dE/dt (mV/mn)"},
};

// The same four selectors as in the CV patch, but the last three indices are one higher because SV
// spends two slots on step height and step time.
const TLabelPatch kSetSVOldTitles0b[] = {
    {5, "Ei prev"},
    {9, "E1 prev"},
    {15, "E2 prev"},
    {19, "Ef prev"},
};

// Slots 10, 12, 13, 15 and 16 are left out because "dt (s)", "I Range", "filter", "nc cycles" and
// "Reverse Scan" read the same in both spellings.
const TLabelPatch kSetCVOldTitles01b[] = {
    {0, "tr (h:m:s)"},
    {1, "dUr/dt (mV/h)"},
    {2, "dUr (mV)"},
    {3, "dtr (s)"},
    {4, "use <U> + dUi"},
    {5, "dUi (mV)"},
    {6, "use Ui"},
    {7, "Ui (V)"},
    {8, "dU/dt (mV/mn)"},
    {9, "dU (mV)"},
    {11, "UL1 (V)"},
    {14, "UL2"},
    {17, "UL3"},
};

// CopyOCVparam0_1: new NbParam 6, old NbParam 4, SweepSize 24, oSweepSize 24.
const TMapRow kCopyOCVparam0_1[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    CopyRun(1, 2, 4, 8, 8),
    Fix(3, 12, 4, 2, EFixUp::DoubleToSingle, 16),
    Extra(4, 16, 1),
    Extra(5, 20, 2),
};

// CopyCVparam3_4: new NbParam 17, old NbParam 19, SweepSize 44, oSweepSize 52.
const TMapRow kCopyCVparam3_4[] = {
    CopyRun(0, 7, 0, 19, 16),
    Extra(7, 19, 1),
    Extra(8, 23, 2),
    CopyRun(9, 8, 27, 17, 35),
};

// CopyCVparam2_4: new NbParam 17, old NbParam 21, SweepSize 44, oSweepSize 78.
const TMapRow kCopyCVparam2_4[] = {
    Choose(0, 0, 4, 2, EFixUp::MilliToVoltBySelector, 24, 25, 30),
    SelectorOf(1, 4, 0),
    Fix(2, 5, 4, 2, EFixUp::Abs, 34),
    Copy(3, 9, 4, 2, 50),
    Constant(4, 13, 1, 1, 4),
    CopyRun(5, 2, 14, 5, 54),
    Extra(7, 19, 1),
    Extra(8, 23, 2),
    CopyRun(9, 3, 27, 6, 63),
    Constant(12, 33, 1, 1, 4),
    CopyRun(13, 3, 34, 9, 69),
    Constant(16, 43, 1, 1, 4),
};

// CopyCVparam01_4: new NbParam 17, old NbParam 18, SweepSize 44, oSweepSize 69.
const TMapRow kCopyCVparam01_4[] = {
    Choose(0, 0, 4, 2, EFixUp::MilliToVoltBySelector, 24, 25, 30),
    SelectorOf(1, 4, 0),
    Ratio(2, 5, 38, 42),
    Copy(3, 9, 4, 2, 50),
    Constant(4, 13, 1, 1, 4),
    Constant(5, 14, 1, 1, 100),
    Constant(6, 15, 4, 6, 1),
    Extra(7, 19, 1),
    Extra(8, 23, 2),
    CopyRun(9, 3, 27, 6, 54),
    Constant(12, 33, 1, 1, 4),
    CopyRun(13, 3, 34, 9, 60),
    Constant(16, 43, 1, 1, 4),
};

// CopyCVAparam0_1: new NbParam 26, old NbParam 28, SweepSize 80, oSweepSize 88.
const TMapRow kCopyCVAparam0_1[] = {
    CopyRun(0, 11, 0, 35, 16),
    Extra(11, 35, 1),
    Extra(12, 39, 2),
    CopyRun(13, 13, 43, 37, 51),
};

// CopySVparam0_1: new NbParam 18, old NbParam 20, SweepSize 48, oSweepSize 56.
const TMapRow kCopySVparam0_1[] = {
    CopyRun(0, 8, 0, 23, 16),
    Extra(8, 23, 1),
    Extra(9, 27, 2),
    CopyRun(10, 8, 31, 17, 39),
};

// CopyACVparam0_1: new NbParam 19, old NbParam 17, SweepSize 52, oSweepSize 44.
const TMapRow kCopyACVparam0_1[] = {
    CopyRun(0, 11, 0, 32, 0),
    Extra(11, 32, 1),
    Extra(12, 36, 2),
    CopyRun(13, 6, 40, 12, 32),
};

// OCV has 24 bytes before and after conversion: two 8-byte values shrink to 4 bytes each, which
// frees exactly the 8 bytes the two extras need. Size alone therefore cannot tell the old OCV
// block from the new one; the slot counts, 4 and 6, can.
const TConverterRecord kConverters[] = {
    {"CopyOCVparam0_1", 11, 4, 24, 6, 24, "SetOCVOldTitles0", kCopyOCVparam0_1},
    {"CopyCVparam3_4", 6, 19, 52, 17, 44, "SetCVOldTitles3", kCopyCVparam3_4},
    {"CopyCVparam2_4", 6, 21, 78, 17, 44, "SetCVOldTitles2", kCopyCVparam2_4},
    {"CopyCVparam01_4", 6, 18, 69, 17, 44, "SetCVOldTitles01", kCopyCVparam01_4},
    {"CopyCVAparam0_1", 51, 28, 88, 26, 80, "SetCVAOldTitles0", kCopyCVAparam0_1},
    {"CopySVparam0_1", 40, 20, 56, 18, 48, "SetSVOldTitles0", kCopySVparam0_1},
    {"CopyACVparam0_1", 92, 17, 44, 19, 52, "SetACVOldTitles0", kCopyACVparam0_1},
};

// A set ending in "b" leaves its slots empty, names the base set and repeats the base's size, such
// as 69 for both 01 sets. If a base layout changes size, its "b" row must change too.
const TLabelSet kLabelSets[] = {
    {"SetOCVOldTitles0", {11, 48}, kSetOCVOldTitles0, 24},
    {"SetCVOldTitles01", {6}, kSetCVOldTitles01, 69},
    {"SetCVOldTitles01b", {6}, {}, 69, "SetCVOldTitles01", kSetCVOldTitles01b},
    {"SetCVOldTitles2", {6}, kSetCVOldTitles2, 78},
    {"SetCVOldTitles2b", {6}, {}, 78, "SetCVOldTitles2", kSetCVOldTitles2b},
    {"SetCVOldTitles3", {6}, kSetCVOldTitles3, 52},
    {"SetCVOldTitles3b", {6}, {}, 52, "SetCVOldTitles3", kSetCVOldTitles3b},
    {"SetCVAOldTitles0", {51}, kSetCVAOldTitles0, 88},
    {"SetSVOldTitles0", {40}, kSetSVOldTitles0, 56},
    {"SetSVOldTitles0b", {40}, {}, 56, "SetSVOldTitles0", kSetSVOldTitles0b},
    {"SetACVOldTitles0", {92}, kSetACVOldTitles0, 44},
};

const TTextAttempt kOCVAttempts[] = {
    {"SetOCVOldTitles0", "CopyOCVparam0_1"},
};
// Each layout is followed by its respelling, from newest to oldest. Both use one converter because
// a patch changes text and leaves offsets and types alone.
const TTextAttempt kCVAttempts[] = {
    {"SetCVOldTitles3", "CopyCVparam3_4"},
    {"SetCVOldTitles3b", "CopyCVparam3_4"},
    {"SetCVOldTitles2", "CopyCVparam2_4"},
    {"SetCVOldTitles2b", "CopyCVparam2_4"},
    {"SetCVOldTitles01", "CopyCVparam01_4"},
    {"SetCVOldTitles01b", "CopyCVparam01_4"},
};
const TTextAttempt kCVAAttempts[] = {
    {"SetCVAOldTitles0", "CopyCVAparam0_1"},
};
// Both spellings describe the same 56 bytes, hence the shared converter.
const TTextAttempt kSVAttempts[] = {
    {"SetSVOldTitles0", "CopySVparam0_1"},
    {"SetSVOldTitles0b", "CopySVparam0_1"},
};
const TTextAttempt kACVAttempts[] = {
    {"SetACVOldTitles0", "CopyACVparam0_1"},
};

// 11 and 48 share one list, as they share the label set SetOCVOldTitles0, while the converter
// record itself carries only 11.
const TAttemptList kAttempts[] = {
    {{11, 48}, kOCVAttempts},
    {{6}, kCVAttempts},
    {{51}, kCVAAttempts},
    {{40}, kSVAttempts},
    {{92}, kACVAttempts},
};

// The four texts equal the first four of kSetCVOldTitles01b. No converter goes with them, because
// only the labels differ and the values need no remapping.
const TLabelPatch kRespelled11[] = {
    {0, "tr (h:m:s)"},
    {1, "dUr/dt (mV/h)"},
    {2, "dUr (mV)"},
    {3, "dtr (s)"},
};

const TRespelledRow kRespelled[] = {
    {11, kRespelled11},
};
// clang-format on

} // namespace voltammetry_tables
} // namespace

// ZeroCurrentLayouts.cpp uses the same table names, such as kConverters. The named inner namespace
// and this local using directive keep the two sets apart, even if both sources are compiled as one
// unit.
const TLayoutFamily& VoltammetryLayouts() {
    using namespace voltammetry_tables;
    // Several of these tables pair up by name strings and numbers, so a new layout needs matching
    // rows in converters, label sets and attempts.
    static const TLayoutFamily family{"voltammetry", kConverters, kLabelSets, kAttempts, kRespelled};
    // Every call returns the same object, so callers may keep the reference.
    return family;
}

} // namespace lu::history
