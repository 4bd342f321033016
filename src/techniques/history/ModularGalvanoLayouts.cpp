// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace modular_galvano_tables {

// clang-format off
const TOldSlot kSetMGOldTitles0[] = {
    {"Mode", 16, 1, 0, -1},
    {"tR (h:m:s)", 7, 8, 1, -1},
    {"dER/dt (mV/h)", 2, 4, 9, -1},
    {"dER (mV)", 2, 4, 13, -1},
    {"dtR (s)", 3, 8, 17, -1},
    {"Is (mA)", 2, 4, 25, -1},
    {"ts (h:m:s)", 7, 8, 29, -1},
    {"dI/dt (mA/s)", 2, 4, 37, -1},
    {"dI (mA)", 2, 4, 41, -1},
    {"dt (s)", 3, 8, 45, -1},
    {"Ii (mA)", 2, 4, 53, -1},
    {"If (mA)", 2, 4, 57, -1},
    {"dEp (mV)", 2, 4, 61, -1},
    {"dtp (s)", 3, 8, 65, -1},
    {"dQp (mA.h)", 3, 8, 73, -1},
    {"EL (V)", 2, 4, 81, -1},
    {"dQM (mA.h)", 3, 8, 85, -1},
    {"goto Ns'", 6, 4, 93, -1},
    {"nc cycles", 6, 4, 97, -1},
    {"I Range", 1, 1, 101, 8},
    {"Bandwidth", 1, 1, 102, 9},
};

// Against layout 0, the seven 8-byte slots (tR, dtR, ts, dt, dtp, dQp and dQM) shrink to 4 bytes,
// and a unit byte follows each of Is, dI, Ii and If, so the record goes from 103 to 103 - 28 + 4 =
// 79 bytes. The numbers after a label start with type, size and offset, and offset plus size must
// give the offset of the next row. The label "unit Is" stands at both 21 and 43, so a label alone
// does not identify a slot.
const TOldSlot kSetMGOldTitles1[] = {
    {"Mode", 16, 1, 0, 0},
    {"tR (h:m:s)", 17, 4, 1, 1},
    {"dER/dt (mV/h)", 2, 4, 5, 0},
    {"dER (mV)", 2, 4, 9, 2},
    {"dtR (s)", 2, 4, 13, 1},
    {"Is", 2, 4, 17, 3},
    {"unit Is", 1, 1, 21, 6},
    {"ts (h:m:s)", 17, 4, 22, 1},
    {"dI/dt (mA/s)", 2, 4, 26, 0},
    {"dI", 2, 4, 30, 3},
    {"unit dI", 1, 1, 34, 6},
    {"dt (s)", 2, 4, 35, 1},
    {"Ii", 2, 4, 39, 3},
    {"unit Is", 1, 1, 43, 6},
    {"If", 2, 4, 44, 3},
    {"unit If", 1, 1, 48, 6},
    {"dEp (mV)", 2, 4, 49, 2},
    {"dtp (s)", 2, 4, 53, 1},
    {"dQp (mA.h)", 2, 4, 57, 4},
    {"EL (V)", 2, 4, 61, 2},
    {"dQM (mA.h)", 2, 4, 65, 4},
    {"goto Ns'", 6, 4, 69, 0},
    {"nc cycles", 6, 4, 73, 0},
    {"I Range", 1, 1, 77, 8},
    {"Bandwidth", 1, 1, 78, 9},
};

// Slots up to offset 57 lie where layout 1 has them. The two charges then gain a unit byte each,
// at 61 and 70, which moves "EL (V)" by one byte and "goto Ns'" by two, and gives 27 slots in 81
// bytes. Because these units are stored, CopyMGparam2_5 can move bytes 49 to 78 as one block,
// where CopyMGparam1_5 has to derive both units through Normalised and UnitOf.
const TOldSlot kSetMGOldTitles2[] = {
    {"Mode", 16, 1, 0, 0},
    {"tR (h:m:s)", 17, 4, 1, 1},
    {"dER/dt (mV/h)", 2, 4, 5, 0},
    {"dER (mV)", 2, 4, 9, 2},
    {"dtR (s)", 2, 4, 13, 1},
    {"Is", 2, 4, 17, 3},
    {"unit Is", 1, 1, 21, 6},
    {"ts (h:m:s)", 17, 4, 22, 1},
    {"dI/dt (mA/s)", 2, 4, 26, 0},
    {"dI", 2, 4, 30, 3},
    {"unit dI", 1, 1, 34, 6},
    {"dt (s)", 2, 4, 35, 1},
    {"Ii", 2, 4, 39, 3},
    {"unit Is", 1, 1, 43, 6},
    {"If", 2, 4, 44, 3},
    {"unit If", 1, 1, 48, 6},
    {"dEp (mV)", 2, 4, 49, 2},
    {"dtp (s)", 2, 4, 53, 1},
    {"dqp", 2, 4, 57, 4},
    {"unit dqp", 1, 1, 61, 17},
    {"EL (V)", 2, 4, 62, 2},
    {"dQM", 2, 4, 66, 4},
    {"unit dQM", 1, 1, 70, 17},
    {"goto Ns'", 6, 4, 71, 0},
    {"nc cycles", 6, 4, 75, 0},
    {"I Range", 1, 1, 79, 8},
    {"Bandwidth", 1, 1, 80, 9},
};

// This layout has the same 27 slots and 81 bytes as layout 2, so neither count nor size tells the
// two apart; the order of the labels does. "I Range" and "Bandwidth" sit at 49 and 50 instead of
// 79 and 80, which pushes "dEp (mV)" from 49 to 51 and the slots after it by the same two bytes.
// Reading one layout with the other's converter would therefore shift the whole tail.
const TOldSlot kSetMGOldTitles3[] = {
    {"Mode", 16, 1, 0, 19},
    {"tR (h:m:s)", 17, 4, 1, 1},
    {"dER/dt (mV/h)", 2, 4, 5, 10},
    {"dER (mV)", 2, 4, 9, 2},
    {"dtR (s)", 2, 4, 13, 1},
    {"Is", 2, 4, 17, 3},
    {"unit Is", 1, 1, 21, 6},
    {"ts (h:m:s)", 17, 4, 22, 1},
    {"dI/dt (mA/s)", 2, 4, 26, 0},
    {"dI", 2, 4, 30, 3},
    {"unit dI", 1, 1, 34, 6},
    {"dt (s)", 2, 4, 35, 1},
    {"Ii", 2, 4, 39, 3},
    {"unit Ii", 1, 1, 43, 6},
    {"If", 2, 4, 44, 3},
    {"unit If", 1, 1, 48, 6},
    {"I Range", 1, 1, 49, 8},
    {"Bandwidth", 1, 1, 50, 9},
    {"dEp (mV)", 2, 4, 51, 2},
    {"dtp (s)", 2, 4, 55, 1},
    {"dqp", 2, 4, 59, 4},
    {"unit dqp", 1, 1, 63, 17},
    {"EL (V)", 2, 4, 64, 2},
    {"dQM", 2, 4, 68, 4},
    {"unit dQM", 1, 1, 72, 17},
    {"goto Ns'", 6, 4, 73, 0},
    {"nc cycles", 6, 4, 77, 0},
};

// Three one-byte "vs." slots, at 22, 45 and 51, turn the 81 bytes of layout 3 into 84. Older
// layouts have no such byte, so their converters write the constant 2 there. The first 54 bytes
// already have the target form and are copied unchanged, which means that dI/dt and dI keep their
// sign here, while the converters for layouts 0 to 3 pass both through Abs.
const TOldSlot kSetMGOldTitles4[] = {
    {"Mode", 16, 1, 0, 19},
    {"tR (h:m:s)", 17, 4, 1, 1},
    {"dER/dt (mV/h)", 2, 4, 5, 10},
    {"dER (mV)", 2, 4, 9, 2},
    {"dtR (s)", 2, 4, 13, 1},
    {"Is", 2, 4, 17, 3},
    {"unit Is", 1, 1, 21, 6},
    {"vs.", 1, 1, 22, 20},
    {"ts (h:m:s)", 17, 4, 23, 1},
    {"dI/dt (mA/s)", 2, 4, 27, 0},
    {"dI", 2, 4, 31, 3},
    {"unit dI", 1, 1, 35, 6},
    {"dt (s)", 2, 4, 36, 1},
    {"Ii", 2, 4, 40, 3},
    {"unit Ii", 1, 1, 44, 6},
    {"vs.", 1, 1, 45, 20},
    {"If", 2, 4, 46, 3},
    {"unit If", 1, 1, 50, 6},
    {"vs.", 1, 1, 51, 55},
    {"I Range", 1, 1, 52, 8},
    {"Bandwidth", 1, 1, 53, 9},
    {"dEp (mV)", 2, 4, 54, 2},
    {"dtp (s)", 2, 4, 58, 1},
    {"dqp", 2, 4, 62, 4},
    {"unit dqp", 1, 1, 66, 17},
    {"EL (V)", 2, 4, 67, 2},
    {"dQM", 2, 4, 71, 4},
    {"unit dQM", 1, 1, 75, 17},
    {"goto Ns'", 6, 4, 76, 0},
    {"nc cycles", 6, 4, 80, 0},
};
// CopyMGparam0_5: new NbParam 32, old NbParam 21, SweepSize 92, oSweepSize 103. The constant 2 of a
// "vs." field is "<None>".
const TMapRow kCopyMGparam0_5[] = {
    Copy(0, 0, 1, 16, 0),
    Fix(1, 1, 4, 17, EFixUp::DoubleToSingle, 1),
    CopyRun(2, 2, 5, 8, 9),
    Fix(4, 13, 4, 2, EFixUp::DoubleToSingle, 17),
    Copy(5, 17, 4, 2, 25).Normalised(1, 4),
    UnitOf(6, 21, 5),
    Constant(7, 22, 1, 1, 2),
    Fix(8, 23, 4, 17, EFixUp::DoubleToSingle, 29),
    Fix(9, 27, 4, 2, EFixUp::Abs, 37),
    Fix(10, 31, 4, 2, EFixUp::Abs, 41).Normalised(1, 4),
    UnitOf(11, 35, 10),
    Fix(12, 36, 4, 2, EFixUp::DoubleToSingle, 45),
    Copy(13, 40, 4, 2, 53).Normalised(1, 4),
    UnitOf(14, 44, 13),
    Constant(15, 45, 1, 1, 2),
    Copy(16, 46, 4, 2, 57).Normalised(1, 4),
    UnitOf(17, 50, 16),
    Constant(18, 51, 1, 1, 2),
    CopyRun(19, 2, 52, 2, 101),
    Extra(21, 54, 1),
    Extra(22, 58, 2),
    Copy(23, 62, 4, 2, 61),
    Fix(24, 66, 4, 2, EFixUp::DoubleToSingle, 65),
    Fix(25, 70, 4, 2, EFixUp::DoubleToSingle, 73).Normalised(1, 5),
    UnitOf(26, 74, 25),
    Copy(27, 75, 4, 2, 81),
    Fix(28, 79, 4, 2, EFixUp::DoubleToSingle, 85).Normalised(1, 5),
    UnitOf(29, 83, 28),
    CopyRun(30, 2, 84, 8, 93),
};

// CopyMGparam1_5: new NbParam 32, old NbParam 25, SweepSize 92, oSweepSize 79.
const TMapRow kCopyMGparam1_5[] = {
    CopyRun(0, 7, 0, 22, 0),
    Constant(7, 22, 1, 1, 2),
    Copy(8, 23, 4, 17, 22),
    Fix(9, 27, 4, 2, EFixUp::Abs, 26),
    Fix(10, 31, 4, 2, EFixUp::Abs, 30),
    CopyRun(11, 4, 35, 10, 34),
    Constant(15, 45, 1, 1, 2),
    CopyRun(16, 2, 46, 5, 44),
    Constant(18, 51, 1, 1, 2),
    CopyRun(19, 2, 52, 2, 77),
    Extra(21, 54, 1),
    Extra(22, 58, 2),
    CopyRun(23, 2, 62, 8, 49),
    Copy(25, 70, 4, 2, 57).Normalised(1, 5),
    UnitOf(26, 74, 25),
    Copy(27, 75, 4, 2, 61),
    Copy(28, 79, 4, 2, 65).Normalised(1, 5),
    UnitOf(29, 83, 28),
    CopyRun(30, 2, 84, 8, 69),
};

// CopyMGparam2_5: new NbParam 32, old NbParam 27, SweepSize 92, oSweepSize 81.
const TMapRow kCopyMGparam2_5[] = {
    CopyRun(0, 7, 0, 22, 0),
    Constant(7, 22, 1, 1, 2),
    Copy(8, 23, 4, 17, 22),
    Fix(9, 27, 4, 2, EFixUp::Abs, 26),
    Fix(10, 31, 4, 2, EFixUp::Abs, 30),
    CopyRun(11, 4, 35, 10, 34),
    Constant(15, 45, 1, 1, 2),
    CopyRun(16, 2, 46, 5, 44),
    Constant(18, 51, 1, 1, 2),
    CopyRun(19, 2, 52, 2, 79),
    Extra(21, 54, 1),
    Extra(22, 58, 2),
    CopyRun(23, 9, 62, 30, 49),
};

// CopyMGparam3_5: as CopyMGparam2_5 but for "I Range" and "Bandwidth", which layout 3 moved up.
const TMapRow kCopyMGparam3_5[] = {
    CopyRun(0, 7, 0, 22, 0),
    Constant(7, 22, 1, 1, 2),
    Copy(8, 23, 4, 17, 22),
    Fix(9, 27, 4, 2, EFixUp::Abs, 26),
    Fix(10, 31, 4, 2, EFixUp::Abs, 30),
    CopyRun(11, 4, 35, 10, 34),
    Constant(15, 45, 1, 1, 2),
    CopyRun(16, 2, 46, 5, 44),
    Constant(18, 51, 1, 1, 2),
    CopyRun(19, 2, 52, 2, 49),
    Extra(21, 54, 1),
    Extra(22, 58, 2),
    CopyRun(23, 9, 62, 30, 51),
};

// CopyMGparam4_5: new NbParam 32, old NbParam 30, SweepSize 92, oSweepSize 84.
const TMapRow kCopyMGparam4_5[] = {
    CopyRun(0, 21, 0, 54, 0),
    Extra(21, 54, 1),
    Extra(22, 58, 2),
    CopyRun(23, 9, 62, 30, 54),
};

// After the name and technique code come the old slot count and byte size, then the new ones, then
// the label set that describes the old bytes. The five converters all lead straight to 32 slots in
// 92 bytes, so no record is passed through a chain of layouts. The rows of a map must fill the
// target without gap or overlap: in CopyMGparam4_5 the run covers 0 to 53, the two Extra slots 54
// to 61, and the last run 62 to 91.
const TConverterRecord kModularGalvanoConverters[] = {
    {"CopyMGparam0_5", 21, 21, 103, 32, 92, "SetMGOldTitles0", kCopyMGparam0_5},
    {"CopyMGparam1_5", 21, 25, 79, 32, 92, "SetMGOldTitles1", kCopyMGparam1_5},
    {"CopyMGparam2_5", 21, 27, 81, 32, 92, "SetMGOldTitles2", kCopyMGparam2_5},
    {"CopyMGparam3_5", 21, 27, 81, 32, 92, "SetMGOldTitles3", kCopyMGparam3_5},
    {"CopyMGparam4_5", 21, 30, 84, 32, 92, "SetMGOldTitles4", kCopyMGparam4_5},
};

// The last number is the byte size of the old record. It must equal offset plus size of the
// table's final slot, as in 80 + 4 = 84 for layout 4, and also the old size in the converter
// record that names the set.
const TLabelSet kModularGalvanoLabelSets[] = {
    {"SetMGOldTitles0", {21}, kSetMGOldTitles0, 103},
    {"SetMGOldTitles1", {21}, kSetMGOldTitles1, 79},
    {"SetMGOldTitles2", {21}, kSetMGOldTitles2, 81},
    {"SetMGOldTitles3", {21}, kSetMGOldTitles3, 81},
    {"SetMGOldTitles4", {21}, kSetMGOldTitles4, 84},
};

// Pairs run from the newest old layout to the oldest. Each pair has to agree with the label set
// named in that converter's record. Both sides are plain strings, so the compiler does not notice
// a misspelt or mismatched name.
const TTextAttempt kMGAttempts[] = {
    {"SetMGOldTitles4", "CopyMGparam4_5"},
    {"SetMGOldTitles3", "CopyMGparam3_5"},
    {"SetMGOldTitles2", "CopyMGparam2_5"},
    {"SetMGOldTitles1", "CopyMGparam1_5"},
    {"SetMGOldTitles0", "CopyMGparam0_5"},
};

// The code 21 ties this list to the label sets and converters above, which carry the same number.
const TAttemptList kModularGalvanoAttempts[] = {
    {{21}, kMGAttempts},
};
// clang-format on

} // namespace modular_galvano_tables
} // namespace

// Gives access to tables that otherwise have internal linkage. The object is built on the first
// call, later calls return the same one, and it lives until the program ends, so the caller must
// not delete it.
const TLayoutFamily& ModularGalvanoLayouts() {
    using namespace modular_galvano_tables;
    // The initialisers are positional: converters, label sets and attempts have to stay in this
    // order. The last member is left empty for this family.
    static const TLayoutFamily family{
        "modular galvano", kModularGalvanoConverters, kModularGalvanoLabelSets, kModularGalvanoAttempts, {}};
    return family;
}

} // namespace lu::history
