// The older stored layouts of GCPL4 and GCPL5: label sets, converters and text attempts.
// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace gcpl4and5_tables {

// clang-format off
const TOldSlot kSetGCPL4OldTitles0[] = {
    {"Is (mA)", 2, 4, 0, 3},
    {"dE (mV)", 2, 4, 4, 2},
    {"dt (s)", 3, 8, 8, 1},
    {"EM (V)", 2, 4, 16, 2},
    {"I Range", 1, 1, 20, 8},
    {"Bandwidth", 1, 1, 21, 9},
    {"Im (mA)", 2, 4, 22, 3},
    {"dq (mA.h)", 3, 8, 26, 4},
    {"dI (\xB5" "A)", 2, 4, 34, 3},
    {"ts (h:m:s)", 7, 8, 38, 1},
    {"DQM (mA.h)", 3, 8, 46, 4},
    {"DxM", 3, 8, 54, 0},
    {"tR (h:m:s)", 7, 8, 62, 1},
    {"dER/dt (mV/h)", 2, 4, 70, 0},
    {"dER (mV)", 2, 4, 74, 2},
    {"dtR (s)", 3, 8, 78, 1},
    {"EL (V)", 2, 4, 86, 2},
    {"goto Ns'", 6, 4, 90, 0},
    {"nc cycles", 6, 4, 94, 0},
};

// Seven 8-byte slots become 4 bytes and three currents gain a unit byte: 98 - 28 + 3 = 73. The
// charges dq and DQM still carry mA.h in their labels, so CopyGCPL4param1_5 copies the currents as
// they are but normalises both charges and derives their unit bytes.
const TOldSlot kSetGCPL4OldTitles1[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"dE (mV)", 2, 4, 5, 2},
    {"dt (s)", 2, 4, 9, 1},
    {"EM (V)", 2, 4, 13, 2},
    {"I Range", 1, 1, 17, 8},
    {"Bandwidth", 1, 1, 18, 9},
    {"Im", 2, 4, 19, 3},
    {"unit Im", 1, 1, 23, 6},
    {"dq (mA.h)", 2, 4, 24, 4},
    {"dI", 2, 4, 28, 3},
    {"unit dI", 1, 1, 32, 6},
    {"ts (h:m:s)", 17, 4, 33, 1},
    {"DQM (mA.h)", 2, 4, 37, 4},
    {"DxM", 2, 4, 41, 0},
    {"tR (h:m:s)", 17, 4, 45, 1},
    {"dER/dt (mV/h)", 2, 4, 49, 0},
    {"dER (mV)", 2, 4, 53, 2},
    {"dtR (s)", 2, 4, 57, 1},
    {"EL (V)", 2, 4, 61, 2},
    {"goto Ns'", 6, 4, 65, 0},
    {"nc cycles", 6, 4, 69, 0},
};

// The charges now have unit bytes as well, 73 + 2 = 75, and I Range and Bandwidth move up behind
// the unit of Is. That is the current order, so CopyGCPL4param2_5 can take seven slots, 19 bytes,
// from offset 5 in one run, where the converter for set 1 must fetch the same slots from 17, 5 and
// 19 in turn.
const TOldSlot kSetGCPL4OldTitles2[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"I Range", 1, 1, 5, 8},
    {"Bandwidth", 1, 1, 6, 9},
    {"dE (mV)", 2, 4, 7, 2},
    {"dt (s)", 2, 4, 11, 1},
    {"EM (V)", 2, 4, 15, 2},
    {"Im", 2, 4, 19, 3},
    {"unit Im", 1, 1, 23, 6},
    {"dq", 2, 4, 24, 4},
    {"unit dq", 1, 1, 28, 17},
    {"dI", 2, 4, 29, 3},
    {"unit dI", 1, 1, 33, 6},
    {"ts (h:m:s)", 17, 4, 34, 1},
    {"dQM", 2, 4, 38, 4},
    {"unit dQM", 1, 1, 42, 17},
    {"DxM", 2, 4, 43, 0},
    {"tR (h:m:s)", 17, 4, 47, 1},
    {"dER/dt (mV/h)", 2, 4, 51, 0},
    {"dER (mV)", 2, 4, 55, 2},
    {"dtR (s)", 2, 4, 59, 1},
    {"EL (V)", 2, 4, 63, 2},
    {"goto Ns'", 6, 4, 67, 0},
    {"nc cycles", 6, 4, 71, 0},
};

// The only new slot is the vs. byte at 5, which moves everything after it by one and makes 76
// bytes. Its converter copies that byte together with Is and its unit; for sets 0 to 2, which lack
// it, the converters write the constant 2 at new offset 6.
const TOldSlot kSetGCPL4OldTitles3[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"I Range", 1, 1, 6, 8},
    {"Bandwidth", 1, 1, 7, 9},
    {"dE (mV)", 2, 4, 8, 2},
    {"dt (s)", 2, 4, 12, 1},
    {"EM (V)", 2, 4, 16, 2},
    {"Im", 2, 4, 20, 3},
    {"unit Im", 1, 1, 24, 6},
    {"dq", 2, 4, 25, 4},
    {"unit dq", 1, 1, 29, 17},
    {"dI", 2, 4, 30, 3},
    {"unit dI", 1, 1, 34, 6},
    {"ts (h:m:s)", 17, 4, 35, 1},
    {"dQM", 2, 4, 39, 4},
    {"unit dQM", 1, 1, 43, 17},
    {"DxM", 2, 4, 44, 0},
    {"tR (h:m:s)", 17, 4, 48, 1},
    {"dER/dt (mV/h)", 2, 4, 52, 0},
    {"dER (mV)", 2, 4, 56, 2},
    {"dtR (s)", 2, 4, 60, 1},
    {"EL (V)", 2, 4, 64, 2},
    {"goto Ns'", 6, 4, 68, 0},
    {"nc cycles", 6, 4, 72, 0},
};

// Adds the E range limits at 25 and 29, so dq moves from 25 to 33 and the size from 76 to 84.
// CopyGCPL4param4_5 copies 78 bytes from 6 to 12, which puts the limits at 31 and 35. Those are
// the places the other GCPL4 converters fill with Extra(13, 31, 1) and Extra(14, 35, 2), so Extra
// 1 stands for the minimum and Extra 2 for the maximum.
const TOldSlot kSetGCPL4OldTitles4[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"I Range", 1, 1, 6, 8},
    {"Bandwidth", 1, 1, 7, 9},
    {"dE (mV)", 2, 4, 8, 2},
    {"dt (s)", 2, 4, 12, 1},
    {"EM (V)", 2, 4, 16, 2},
    {"Im", 2, 4, 20, 3},
    {"unit Im", 1, 1, 24, 6},
    {"E range min (V)", 2, 4, 25, 29},
    {"E range max (V)", 2, 4, 29, 30},
    {"dq", 2, 4, 33, 4},
    {"unit dq", 1, 1, 37, 17},
    {"dI", 2, 4, 38, 3},
    {"unit dI", 1, 1, 42, 6},
    {"ts (h:m:s)", 17, 4, 43, 1},
    {"dQM", 2, 4, 47, 4},
    {"unit dQM", 1, 1, 51, 17},
    {"DxM", 2, 4, 52, 0},
    {"tR (h:m:s)", 17, 4, 56, 1},
    {"dER/dt (mV/h)", 2, 4, 60, 0},
    {"dER (mV)", 2, 4, 64, 2},
    {"dtR (s)", 2, 4, 68, 1},
    {"EL (V)", 2, 4, 72, 2},
    {"goto Ns'", 6, 4, 76, 0},
    {"nc cycles", 6, 4, 80, 0},
};

// Has no E range limits. CopyGCPL5param0_2 therefore splits the record at 37, just after the unit
// of Im: ten slots, 31 bytes, go from 6 to 12, the two extras take 43 and 47, and the last
// thirteen slots, 46 bytes, go from 37 to 51, ending at 97.
const TOldSlot kSetGCPL5OldTitles0[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"t1 (h:m:s)", 17, 4, 6, 1},
    {"I Range", 1, 1, 10, 8},
    {"Bandwidth", 1, 1, 11, 9},
    {"tmax (s)", 2, 4, 12, 1},
    {"dE1 (mV)", 2, 4, 16, 2},
    {"dt1 (s)", 2, 4, 20, 1},
    {"EM (V)", 2, 4, 24, 2},
    {"tM (h:m:s)", 17, 4, 28, 1},
    {"Im", 2, 4, 32, 3},
    {"unit Im", 1, 1, 36, 6},
    {"dq", 2, 4, 37, 4},
    {"unit dq", 1, 1, 41, 17},
    {"dtq (s)", 2, 4, 42, 1},
    {"DQM", 2, 4, 46, 4},
    {"unit DQM", 1, 1, 50, 17},
    {"dxM", 2, 4, 51, 0},
    {"tR (h:m:s)", 17, 4, 55, 1},
    {"dER/dt (mV/h)", 2, 4, 59, 0},
    {"dER (mV)", 2, 4, 63, 2},
    {"dtR (s)", 2, 4, 67, 1},
    {"EL (V)", 2, 4, 71, 2},
    {"goto Ns'", 6, 4, 75, 0},
    {"nc cycles", 6, 4, 79, 0},
};

// Differs from kSetGCPL5OldTitles0 only by the two E range slots at 37 and 41, which push dq and
// all later slots on by 8 bytes: 83 + 8 = 91. With the limits present, everything from t1 onward
// moves as one run of 85 bytes from 6 to 12.
const TOldSlot kSetGCPL5OldTitles1[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"t1 (h:m:s)", 17, 4, 6, 1},
    {"I Range", 1, 1, 10, 8},
    {"Bandwidth", 1, 1, 11, 9},
    {"tmax (s)", 2, 4, 12, 1},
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
    {"DQM", 2, 4, 54, 4},
    {"unit DQM", 1, 1, 58, 17},
    {"dxM", 2, 4, 59, 0},
    {"tR (h:m:s)", 17, 4, 63, 1},
    {"dER/dt (mV/h)", 2, 4, 67, 0},
    {"dER (mV)", 2, 4, 71, 2},
    {"dtR (s)", 2, 4, 75, 1},
    {"EL (V)", 2, 4, 79, 2},
    {"goto Ns'", 6, 4, 83, 0},
    {"nc cycles", 6, 4, 87, 0},
};

// CopyGCPL4param0_5: new NbParam 30, old NbParam 19, SweepSize 90, oSweepSize 98.
const TMapRow kCopyGCPL4param0_5[] = {
    Constant(0, 0, 1, 1, 0),
    Copy(1, 1, 4, 2, 0).Normalised(1, 4),
    UnitOf(2, 5, 1),
    Constant(3, 6, 1, 1, 2),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 2, 12, 2, 20),
    Copy(8, 14, 4, 2, 4),
    Fix(9, 18, 4, 2, EFixUp::DoubleToSingle, 8),
    Copy(10, 22, 4, 2, 16),
    Copy(11, 26, 4, 2, 22).Normalised(1, 4),
    UnitOf(12, 30, 11),
    Extra(13, 31, 1),
    Extra(14, 35, 2),
    Fix(15, 39, 4, 2, EFixUp::DoubleToSingle, 26).Normalised(1, 5),
    UnitOf(16, 43, 15),
    Copy(17, 44, 4, 2, 34).Normalised(2, 4),
    UnitOf(18, 48, 17),
    Fix(19, 49, 4, 17, EFixUp::DoubleToSingle, 38),
    Fix(20, 53, 4, 2, EFixUp::DoubleToSingle, 46).Normalised(1, 5),
    UnitOf(21, 57, 20),
    Fix(22, 58, 4, 2, EFixUp::DoubleToSingle, 54),
    Fix(23, 62, 4, 17, EFixUp::DoubleToSingle, 62),
    CopyRun(24, 2, 66, 8, 70),
    Fix(26, 74, 4, 2, EFixUp::DoubleToSingle, 78),
    CopyRun(27, 3, 78, 12, 86),
};

// CopyGCPL4param1_5: new NbParam 30, old NbParam 22, SweepSize 90, oSweepSize 73.
const TMapRow kCopyGCPL4param1_5[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 2, 1, 5, 0),
    Constant(3, 6, 1, 1, 2),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 2, 12, 2, 17),
    CopyRun(8, 3, 14, 12, 5),
    CopyRun(11, 2, 26, 5, 19),
    Extra(13, 31, 1),
    Extra(14, 35, 2),
    Copy(15, 39, 4, 2, 24).Normalised(1, 5),
    UnitOf(16, 43, 15),
    CopyRun(17, 3, 44, 9, 28),
    Copy(20, 53, 4, 2, 37).Normalised(1, 5),
    UnitOf(21, 57, 20),
    CopyRun(22, 8, 58, 32, 41),
};

// CopyGCPL4param2_5: new NbParam 30, old NbParam 24, SweepSize 90, oSweepSize 75.
const TMapRow kCopyGCPL4param2_5[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 2, 1, 5, 0),
    Constant(3, 6, 1, 1, 2),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 7, 12, 19, 5),
    Extra(13, 31, 1),
    Extra(14, 35, 2),
    CopyRun(15, 15, 39, 51, 24),
};

// CopyGCPL4param3_5: new NbParam 30, old NbParam 25, SweepSize 90, oSweepSize 76.
const TMapRow kCopyGCPL4param3_5[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 3, 1, 6, 0),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 7, 12, 19, 6),
    Extra(13, 31, 1),
    Extra(14, 35, 2),
    CopyRun(15, 15, 39, 51, 25),
};

// CopyGCPL4param4_5: new NbParam 30, old NbParam 27, SweepSize 90, oSweepSize 84.
const TMapRow kCopyGCPL4param4_5[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 3, 1, 6, 0),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 24, 12, 78, 6),
};

// CopyGCPL5param0_2: new NbParam 31, old NbParam 26, SweepSize 97, oSweepSize 83.
const TMapRow kCopyGCPL5param0_2[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 3, 1, 6, 0),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 10, 12, 31, 6),
    Extra(16, 43, 1),
    Extra(17, 47, 2),
    CopyRun(18, 13, 51, 46, 37),
};

// CopyGCPL5param1_2: new NbParam 31, old NbParam 28, SweepSize 97, oSweepSize 91.
const TMapRow kCopyGCPL5param1_2[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 3, 1, 6, 0),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 25, 12, 85, 6),
};

// Every converter here builds new slots 0, 4 and 5 from constants (0, 1 and 0), as no old set has
// them; that is why Is starts at new offset 1 and not 0. In CopyGCPL4param0_5 the first Normalised
// argument follows the unit in the old label, 1 for mA or mA.h and 2 for microamperes, and the
// second is 4 for currents and 5 for charges. Thus Is (mA) uses 1, 4, dI uses 2, 4 and dq (mA.h)
// uses 1, 5. Charges stored in 8 bytes are narrowed in the same row.
const TConverterRecord kConverters[] = {
    {"CopyGCPL4param0_5", 33, 19, 98, 30, 90, "SetGCPL4OldTitles0", kCopyGCPL4param0_5},
    {"CopyGCPL4param1_5", 33, 22, 73, 30, 90, "SetGCPL4OldTitles1", kCopyGCPL4param1_5},
    {"CopyGCPL4param2_5", 33, 24, 75, 30, 90, "SetGCPL4OldTitles2", kCopyGCPL4param2_5},
    {"CopyGCPL4param3_5", 33, 25, 76, 30, 90, "SetGCPL4OldTitles3", kCopyGCPL4param3_5},
    {"CopyGCPL4param4_5", 33, 27, 84, 30, 90, "SetGCPL4OldTitles4", kCopyGCPL4param4_5},
    {"CopyGCPL5param0_2", 37, 26, 83, 31, 97, "SetGCPL5OldTitles0", kCopyGCPL5param0_2},
    {"CopyGCPL5param1_2", 37, 28, 91, 31, 97, "SetGCPL5OldTitles1", kCopyGCPL5param1_2},
};

// Each size equals the offset plus width of the last slot, nc cycles: 94 + 4 = 98 for set 0, 87 +
// 4 = 91 for SetGCPL5OldTitles1. Adding a slot means changing the size here and in kConverters,
// along with every later offset.
const TLabelSet kLabelSets[] = {
    {"SetGCPL4OldTitles0", {33}, kSetGCPL4OldTitles0, 98},
    {"SetGCPL4OldTitles1", {33}, kSetGCPL4OldTitles1, 73},
    {"SetGCPL4OldTitles2", {33}, kSetGCPL4OldTitles2, 75},
    {"SetGCPL4OldTitles3", {33}, kSetGCPL4OldTitles3, 76},
    {"SetGCPL4OldTitles4", {33}, kSetGCPL4OldTitles4, 84},
    {"SetGCPL5OldTitles0", {37}, kSetGCPL5OldTitles0, 83},
    {"SetGCPL5OldTitles1", {37}, kSetGCPL5OldTitles1, 91},
};

// Neighbouring sets agree for a while before they part. Sets 4 and 3 share ten labels and differ
// at the eleventh, E range min (V) against dq; sets 3 and 2 differ at the third, vs. against I
// Range; sets 2 and 1 also at the third, I Range against dE (mV). Set 0 stands out at once with Is
// (mA) in place of Is.
const TTextAttempt kGCPL4Attempts[] = {
    {"SetGCPL4OldTitles4", "CopyGCPL4param4_5"},
    {"SetGCPL4OldTitles3", "CopyGCPL4param3_5"},
    {"SetGCPL4OldTitles2", "CopyGCPL4param2_5"},
    {"SetGCPL4OldTitles1", "CopyGCPL4param1_5"},
    {"SetGCPL4OldTitles0", "CopyGCPL4param0_5"},
};
// The first 13 labels are identical, up to unit Im. The fourteenth is E range min (V) in set 1 and
// dq in set 0, so a comparison that stops earlier cannot choose between them.
const TTextAttempt kGCPL5Attempts[] = {
    {"SetGCPL5OldTitles1", "CopyGCPL5param1_2"},
    {"SetGCPL5OldTitles0", "CopyGCPL5param0_2"},
};

// GCPL4 is technique 33 and GCPL5 is 37. The two have separate lists because their targets differ,
// 30 slots in 90 bytes against 31 slots in 97.
const TAttemptList kAttempts[] = {
    {{33}, kGCPL4Attempts},
    {{37}, kGCPL5Attempts},
};
// clang-format on

} // namespace gcpl4and5_tables
} // namespace

// Returns the same object on every call, so the tables can be shared by reference and must be
// treated as read-only.
const TLayoutFamily& Gcpl4And5Layouts() {
    using namespace gcpl4and5_tables;
    // The empty last member means that no label of the current GCPL4 or GCPL5 layout has a
    // respelled form here; the older spellings are full label sets instead.
    static const TLayoutFamily family{"gcpl4-5", kConverters, kLabelSets, kAttempts, {}};
    return family;
}

} // namespace lu::history
