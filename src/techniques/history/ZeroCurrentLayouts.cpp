// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
// ZVC and ZRA (one layout), CM. VASP has no older layout.
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace zero_current_tables {

// clang-format off
const TLabelPatch kSetZVCOldTitles0b[] = {
    {0, "tr1 (h:m:s)"},
    {1, "dUr1/dt (mV/h)"},
    {2, "dUr1 (mV)"},
    {3, "dtr1 (s)"},
    {11, "filter"},
    {12, "tr2 (h:m:s)"},
    {13, "dUr2/dt (mV/h)"},
    {14, "dUr2 (mV)"},
    {15, "dtr2 (s)"},
};

// The new block is smaller, 79 bytes against 106, although it has more slots: ten 8-byte values
// shrink to 4 bytes and save 40, while five 1-byte slots and two 4-byte extras add 13. The current
// is fixed in the unit its label shows, so CopyZVCparam0_3 has to create a unit byte for it. The
// string after \xB5 is split because "A" is a hex digit and would otherwise become part of the
// escape.
const TOldSlot kSetZVCOldTitles0[] = {
    {"tR1 (h:m:s)", 7, 8, 0, -1},
    {"dER1/dt (mV/h)", 2, 4, 8, -1},
    {"dER1 (mV)", 2, 4, 12, -1},
    {"dtR1 (s)", 3, 8, 16, -1},
    {"ti (h:m:s)", 7, 8, 24, -1},
    {"IM (\xB5" "A)", 2, 4, 32, -1},
    {"tb (s)", 3, 8, 36, -1},
    {"dQ (mA.h)", 3, 8, 44, -1},
    {"dtq (s)", 3, 8, 52, -1},
    {"dQM (mA.h)", 3, 8, 60, -1},
    {"I Range", 1, 1, 68, 8},
    {"Bandwidth", 1, 1, 69, 9},
    {"tR2 (h:m:s)", 7, 8, 70, -1},
    {"dER2/dt (mV/h)", 2, 4, 78, -1},
    {"dER2 (mV)", 2, 4, 82, -1},
    {"dtR2 (s)", 3, 8, 86, -1},
    {"nc", 6, 4, 94, -1},
    {"QT (mA.h)", 3, 8, 98, -1},
};

// The values are now 4 bytes wide and "IM" has its own unit byte, so 106 - 40 + 1 = 67. The first
// 29 bytes match the new layout and are copied as one run. The charges still carry mA.h in their
// labels, so CopyZVCparam1_3 adds a unit byte after each and rescales only "dQ".
const TOldSlot kSetZVCOldTitles1[] = {
    {"tR1 (h:m:s)", 17, 4, 0, 1},
    {"dER1/dt (mV/h)", 2, 4, 4, 0},
    {"dER1 (mV)", 2, 4, 8, 2},
    {"dtR1 (s)", 2, 4, 12, 1},
    {"ti (h:m:s)", 17, 4, 16, 1},
    {"IM", 2, 4, 20, 3},
    {"unit IM", 1, 1, 24, 6},
    {"tb (s)", 2, 4, 25, 1},
    {"dQ (mA.h)", 2, 4, 29, 4},
    {"dtq (s)", 2, 4, 33, 1},
    {"dQM (mA.h)", 2, 4, 37, 4},
    {"I Range", 1, 1, 41, 8},
    {"Bandwidth", 1, 1, 42, 9},
    {"tR2 (h:m:s)", 17, 4, 43, 1},
    {"dER2/dt (mV/h)", 2, 4, 47, 0},
    {"dER2 (mV)", 2, 4, 51, 2},
    {"dtR2 (s)", 2, 4, 55, 1},
    {"nc", 6, 4, 59, 0},
    {"QT (mA.h)", 2, 4, 63, 4},
};

// "record" and three charge unit bytes bring 67 to 71. Order and types now equal the new layout,
// so CopyZVCparam2_3 needs no conversion: it copies 44 bytes, leaves 8 for the extras and copies
// the other 27, and 44 + 8 + 27 = 79.
const TOldSlot kSetZVCOldTitles2[] = {
    {"tR1 (h:m:s)", 17, 4, 0, 1},
    {"dER1/dt (mV/h)", 2, 4, 4, 0},
    {"dER1 (mV)", 2, 4, 8, 2},
    {"dtR1 (s)", 2, 4, 12, 1},
    {"ti (h:m:s)", 17, 4, 16, 1},
    {"IM", 2, 4, 20, 3},
    {"unit IM", 1, 1, 24, 6},
    {"tb (s)", 2, 4, 25, 1},
    {"record", 1, 1, 29, 21},
    {"dQ", 2, 4, 30, 4},
    {"unit dQ", 1, 1, 34, 17},
    {"dtq (s)", 2, 4, 35, 1},
    {"dQM", 2, 4, 39, 4},
    {"unit dQM", 1, 1, 43, 17},
    {"I Range", 1, 1, 44, 8},
    {"Bandwidth", 1, 1, 45, 9},
    {"tR2 (h:m:s)", 17, 4, 46, 1},
    {"dER2/dt (mV/h)", 2, 4, 50, 0},
    {"dER2 (mV)", 2, 4, 54, 2},
    {"dtR2 (s)", 2, 4, 58, 1},
    {"nc", 6, 4, 62, 0},
    {"QT", 2, 4, 66, 4},
    {"unit QT", 1, 1, 70, 17},
};

// Two rest blocks are present, at 0 and at 59, and the "o" in the first four labels tells them
// apart. The split falls after "N", which ends at 41 + 4 = 45; the remaining 34 bytes move up by 8
// to make room for the extras.
const TOldSlot kSetCMOldTitles0[] = {
    {"tRo (h:m:s)", 17, 4, 0, 1},
    {"dERo/dt (mV/h)", 2, 4, 4, 0},
    {"dERo (mV)", 2, 4, 8, 2},
    {"dtRo (s)", 2, 4, 12, 1},
    {"dE/dt (mV/s)", 2, 4, 16, 10},
    {"Ei (V)", 2, 4, 20, 2},
    {"vs.", 1, 1, 24, 18},
    {"EL (V)", 2, 4, 25, 2},
    {"vs.", 1, 1, 29, 18},
    {"record", 1, 1, 30, 21},
    {"dI", 2, 4, 31, 3},
    {"unit dI", 1, 1, 35, 6},
    {"tI (s)", 2, 4, 36, 1},
    {"step percent", 1, 1, 40, 22},
    {"N", 6, 4, 41, 23},
    {"I Range", 1, 1, 45, 8},
    {"Bandwidth", 1, 1, 46, 9},
    {"dE (mV)", 2, 4, 47, 2},
    {"Ba (mV)", 2, 4, 51, 2},
    {"Bc (mV)", 2, 4, 55, 2},
    {"tR (h:m:s)", 17, 4, 59, 1},
    {"dER/dt (mV/h)", 2, 4, 63, 0},
    {"dER (mV)", 2, 4, 67, 2},
    {"dtR (s)", 2, 4, 71, 1},
    {"nc cycles", 6, 4, 75, 0},
};

// CopyZVCparam0_3: new NbParam 25, old NbParam 18, SweepSize 79, oSweepSize 106.
const TMapRow kCopyZVCparam0_3[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    CopyRun(1, 2, 4, 8, 8),
    Fix(3, 12, 4, 2, EFixUp::DoubleToSingle, 16),
    Fix(4, 16, 4, 17, EFixUp::DoubleToSingle, 24),
    Copy(5, 20, 4, 2, 32).Normalised(2, 4),
    UnitOf(6, 24, 5),
    Fix(7, 25, 4, 2, EFixUp::DoubleToSingle, 36),
    Constant(8, 29, 1, 1, 1),
    Fix(9, 30, 4, 2, EFixUp::DoubleToSingle, 44).Normalised(1, 5),
    UnitOf(10, 34, 9),
    Fix(11, 35, 4, 2, EFixUp::DoubleToSingle, 52),
    Fix(12, 39, 4, 2, EFixUp::DoubleToSingle, 60),
    Constant(13, 43, 1, 1, 1),
    Extra(14, 44, 1),
    Extra(15, 48, 2),
    CopyRun(16, 2, 52, 2, 68),
    Fix(18, 54, 4, 17, EFixUp::DoubleToSingle, 70),
    CopyRun(19, 2, 58, 8, 78),
    Fix(21, 66, 4, 2, EFixUp::DoubleToSingle, 86),
    Copy(22, 70, 4, 6, 94),
    Fix(23, 74, 4, 2, EFixUp::DoubleToSingle, 98),
    Constant(24, 78, 1, 1, 1),
};

// CopyZVCparam1_3: new NbParam 25, old NbParam 19, SweepSize 79, oSweepSize 67.
const TMapRow kCopyZVCparam1_3[] = {
    CopyRun(0, 8, 0, 29, 0),
    Constant(8, 29, 1, 1, 1),
    Copy(9, 30, 4, 2, 29).Normalised(1, 5),
    UnitOf(10, 34, 9),
    Copy(11, 35, 4, 2, 33),
    Copy(12, 39, 4, 2, 37),
    Constant(13, 43, 1, 1, 1),
    Extra(14, 44, 1),
    Extra(15, 48, 2),
    CopyRun(16, 7, 52, 22, 41),
    Copy(23, 74, 4, 2, 63),
    Constant(24, 78, 1, 1, 1),
};

// CopyZVCparam2_3: new NbParam 25, old NbParam 23, SweepSize 79, oSweepSize 71.
const TMapRow kCopyZVCparam2_3[] = {
    CopyRun(0, 14, 0, 44, 0),
    Extra(14, 44, 1),
    Extra(15, 48, 2),
    CopyRun(16, 9, 52, 27, 44),
};

// CopyCMparam0_1: new NbParam 27, old NbParam 25, SweepSize 87, oSweepSize 79.
const TMapRow kCopyCMparam0_1[] = {
    CopyRun(0, 15, 0, 45, 0),
    Extra(15, 45, 1),
    Extra(16, 49, 2),
    CopyRun(17, 10, 53, 34, 45),
};

// The old size of CM, 79, is also the new size of ZVC, so a size identifies a layout only together
// with the number beside it.
const TConverterRecord kConverters[] = {
    {"CopyZVCparam0_3", 10, 18, 106, 25, 79, "SetZVCOldTitles0", kCopyZVCparam0_3},
    {"CopyZVCparam1_3", 10, 19, 67, 25, 79, "SetZVCOldTitles1", kCopyZVCparam1_3},
    {"CopyZVCparam2_3", 10, 23, 71, 25, 79, "SetZVCOldTitles2", kCopyZVCparam2_3},
    {"CopyCMparam0_1", 49, 25, 79, 27, 87, "SetCMOldTitles0", kCopyCMparam0_1},
};

// SetZVCOldTitles0b patches slots 0 to 3 and 11 to 15 of its base and keeps the other nine labels.
// It must repeat 106, since the bytes are those of SetZVCOldTitles0.
const TLabelSet kLabelSets[] = {
    {"SetZVCOldTitles0", {10, 18}, kSetZVCOldTitles0, 106},
    {"SetZVCOldTitles0b", {10, 18}, {}, 106, "SetZVCOldTitles0", kSetZVCOldTitles0b},
    {"SetZVCOldTitles1", {10, 18}, kSetZVCOldTitles1, 67},
    {"SetZVCOldTitles2", {10, 18}, kSetZVCOldTitles2, 71},
    {"SetCMOldTitles0", {49}, kSetCMOldTitles0, 79},
};

// Layouts run from newest to oldest, and the two spellings of layout 0 share a converter because
// their offsets are identical.
const TTextAttempt kZVCAttempts[] = {
    {"SetZVCOldTitles2", "CopyZVCparam2_3"},
    {"SetZVCOldTitles1", "CopyZVCparam1_3"},
    {"SetZVCOldTitles0", "CopyZVCparam0_3"},
    {"SetZVCOldTitles0b", "CopyZVCparam0_3"},
};
const TTextAttempt kCMAttempts[] = {
    {"SetCMOldTitles0", "CopyCMparam0_1"},
};

// 10 and 18 have one layout between them and so one list; the converter records carry 10 alone.
const TAttemptList kAttempts[] = {
    {{10, 18}, kZVCAttempts},
    {{49}, kCMAttempts},
};

// clang-format on

} // namespace zero_current_tables
} // namespace

// The directive is local because kConverters and its neighbours also exist in
// VoltammetryLayouts.cpp.
const TLayoutFamily& ZeroCurrentLayouts() {
    using namespace zero_current_tables;
    // Initialised once, on the first call. The final empty member means that this family has no
    // respelled labels for a current layout.
    static const TLayoutFamily family{"zero current", kConverters, kLabelSets, kAttempts, {}};
    return family;
}

} // namespace lu::history
