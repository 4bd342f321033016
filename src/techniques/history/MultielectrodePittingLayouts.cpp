// The older stored layouts of MPP and MPSP: label sets, converters and text attempts.
// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace multielectrode_pitting_tables {

// clang-format off
const TOldSlot kSetMPPOldTitles0[] = {
    {"tr (h:m:s)", 7, 8, 0, 1},
    {"dUr/dt (mV/h)", 2, 4, 8, 10},
    {"dUr (mV)", 2, 4, 12, 2},
    {"dtr (s)", 3, 8, 16, 1},
    {"dU/dt (mV/mn)", 2, 4, 24, 10},
    {"dU (mV)", 2, 4, 28, 2},
    {"dt (s)", 3, 8, 32, 1},
    {"use <U> + dUi", 1, 1, 40, 19},
    {"dUi (mV)", 2, 4, 41, 2},
    {"use Ui", 1, 1, 45, 19},
    {"Ui (V)", 2, 4, 46, 2},
    {"UL (V)", 2, 4, 50, 2},
    {"dI (\xB5" "A)", 2, 4, 54, 3},
    {"tI (s)", 3, 8, 58, 1},
    {"Ip (\xB5" "A)", 2, 4, 66, 3},
    {"tb (s)", 3, 8, 70, 1},
    {"I Range", 1, 1, 78, 8},
    {"filter", 1, 1, 79, 9},
};

// Layout 0 loses "use Ui" and gains "use EL" and "dEs", so the size goes from 80 to 80 - 1 + 1 + 4
// = 84 bytes. The micro sign is written as a string of its own because A is a hexadecimal digit:
// joined to the escape, it would be read as part of the character code. Those labels fix the
// current unit, and the converter adds the missing unit bytes through Normalised and UnitOf.
const TOldSlot kSetMPPOldTitles1[] = {
    {"tR (h:m:s)", 7, 8, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 8, 10},
    {"dER (mV)", 2, 4, 12, 2},
    {"dtR (s)", 3, 8, 16, 1},
    {"dE/dt (mV/mn)", 2, 4, 24, 10},
    {"dE (mV)", 2, 4, 28, 2},
    {"dt (s)", 3, 8, 32, 1},
    {"use <Eoc> + dEi", 1, 1, 40, 19},
    {"dEi (mV)", 2, 4, 41, 2},
    {"Ei (V)", 2, 4, 45, 2},
    {"use EL", 1, 1, 49, 19},
    {"EL (V)", 2, 4, 50, 2},
    {"dEs", 2, 4, 54, 2},
    {"dI (\xB5" "A)", 2, 4, 58, 3},
    {"tI (s)", 3, 8, 62, 1},
    {"Ip (\xB5" "A)", 2, 4, 70, 3},
    {"tb (s)", 3, 8, 74, 1},
    {"I Range", 1, 1, 82, 8},
    {"Bandwidth", 1, 1, 83, 9},
};

// Five times shrink from 8 to 4 bytes and two current units get a byte each: 84 - 20 + 2 = 66. The
// potentials are still stored as a flag with two alternatives, "dEi (mV)" or "Ei (V)" and "dEs" or
// "EL (V)", which the converter reduces with Choose. "dE (mV)" and "dt (s)", bytes 20 to 27, have
// no counterpart in the target and are not copied.
const TOldSlot kSetMPPOldTitles2[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"dE/dt (mV/mn)", 2, 4, 16, 10},
    {"dE (mV)", 2, 4, 20, 2},
    {"dt (s)", 2, 4, 24, 1},
    {"use <Eoc> + dEi", 9, 1, 28, 19},
    {"dEi (mV)", 2, 4, 29, 2},
    {"Ei (V)", 2, 4, 33, 2},
    {"use EL", 9, 1, 37, 19},
    {"EL (V)", 2, 4, 38, 2},
    {"dEs", 2, 4, 42, 2},
    {"dI", 2, 4, 46, 3},
    {"unit dI", 1, 1, 50, 6},
    {"tI (s)", 2, 4, 51, 1},
    {"Ip", 2, 4, 55, 3},
    {"unit Ip", 1, 1, 59, 6},
    {"tb (s)", 2, 4, 60, 1},
    {"I Range", 1, 1, 64, 8},
    {"Bandwidth", 1, 1, 65, 9},
};

// Each flag with its two alternatives has become one potential in volts followed by a "vs." byte.
// "record", "step percent" and "N" are new, and the converters for older layouts fill them with
// the constants 0, 100 and 1. The target differs from this layout by two 4-byte Extra slots placed
// before "I Range", hence 56 + 8 = 64 bytes, and the last two bytes move from 54 to 62.
const TOldSlot kSetMPPOldTitles3[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"dE/dt (mV/mn)", 2, 4, 16, 10},
    {"Ei (V)", 2, 4, 20, 2},
    {"vs.", 1, 1, 24, 18},
    {"EL (V)", 2, 4, 25, 2},
    {"vs.", 1, 1, 29, 18},
    {"record", 1, 1, 30, 21},
    {"dI", 2, 4, 31, 3},
    {"unit dI", 1, 1, 35, 6},
    {"tI (s)", 2, 4, 36, 1},
    {"step percent", 1, 1, 40, 0},
    {"N", 6, 4, 41, 0},
    {"Ip", 2, 4, 45, 3},
    {"unit Ip", 1, 1, 49, 6},
    {"tb (s)", 2, 4, 50, 1},
    {"I Range", 1, 1, 54, 8},
    {"Bandwidth", 1, 1, 55, 9},
};

// CopyMPSPparam0_3 takes the potential through the flag at 24, which selects between 25 and 30;
// the "use Ei" byte at 29 is not read. "tI (s)" at 46 is read twice, once for its own target slot
// at 31 and once for the slot at 35, which layout 2 labels "dta (s)".
const TOldSlot kSetMPSPOldTitles0[] = {
    {"tR (h:m:s)", 7, 8, 0, -1},
    {"dER/dt (mV/h)", 2, 4, 8, -1},
    {"dER (mV)", 2, 4, 12, -1},
    {"dtR (s)", 3, 8, 16, -1},
    {"use <Eoc> + dEi", 1, 1, 24, -1},
    {"dEi (mV)", 2, 4, 25, -1},
    {"use Ei", 1, 1, 29, -1},
    {"Ei (V)", 2, 4, 30, -1},
    {"ti (h:m:s)", 7, 8, 34, -1},
    {"dI (\xB5" "A)", 2, 4, 42, -1},
    {"tI (s)", 3, 8, 46, -1},
    {"Ip (\xB5" "A)", 2, 4, 54, -1},
    {"tb (s)", 3, 8, 58, -1},
    {"I Range", 1, 1, 66, 8},
    {"Bandwidth", 1, 1, 67, 9},
};

// The five 8-byte times of layout 0 shrink to 4 bytes and dI and Ip get unit bytes: 68 - 20 + 2 =
// 50. As with layout 0, tI also supplies the target slot at 35. Here tI already lies at old offset
// 35, so the run from 30 writes it to 31 and a separate Copy writes it to 35.
const TOldSlot kSetMPSPOldTitles1[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 0},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"use <Eoc> + dEi", 1, 1, 16, 0},
    {"dEi (mV)", 2, 4, 17, 2},
    {"use Ei", 1, 1, 21, 0},
    {"Ei (V)", 2, 4, 22, 2},
    {"ti (h:m:s)", 17, 4, 26, 1},
    {"dI", 2, 4, 30, 3},
    {"unit dI", 1, 1, 34, 6},
    {"tI (s)", 2, 4, 35, 1},
    {"Ip", 2, 4, 39, 3},
    {"unit Ip", 1, 1, 43, 6},
    {"tb (s)", 2, 4, 44, 1},
    {"I Range", 1, 1, 48, 8},
    {"Bandwidth", 1, 1, 49, 9},
};

// Count and size, 17 slots and 50 bytes, equal those of layout 1, because the 6 bytes of the two
// flags and "dEi (mV)" are replaced by "vs.", "record" and "dta (s)", also 6 bytes. The two
// layouts agree up to offset 15 and again from 39, but between them the same bytes mean different
// things: 35 is tI in layout 1 and dta here. The labels are what separates them.
const TOldSlot kSetMPSPOldTitles2[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 0},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Ei (V)", 2, 4, 16, 2},
    {"vs.", 1, 1, 20, 18},
    {"ti (h:m:s)", 17, 4, 21, 1},
    {"record", 1, 1, 25, 21},
    {"dI", 2, 4, 26, 3},
    {"unit dI", 1, 1, 30, 6},
    {"tI (s)", 2, 4, 31, 1},
    {"dta (s)", 2, 4, 35, 1},
    {"Ip", 2, 4, 39, 3},
    {"unit Ip", 1, 1, 43, 6},
    {"tb (s)", 2, 4, 44, 1},
    {"I Range", 1, 1, 48, 8},
    {"Bandwidth", 1, 1, 49, 9},
};

// The first number is a slot index counted from 0, not a byte offset: 12 replaces "dEs", which
// lies at offset 54. Slots not listed, such as 6 and 13 to 17, keep the label of the base set.
// Inserting or reordering rows in kSetMPPOldTitles1 would put these labels on the wrong slots.
const TLabelPatch kSetMPPOldTitles1b[] = {
    {0, "tr (h:m:s)"},
    {1, "dUr/dt (mV/h)"},
    {2, "dUr (mV)"},
    {3, "dtr (s)"},
    {4, "dU/dt (mV/mn)"},
    {5, "dU (mV)"},
    {7, "use <U> + dUi"},
    {8, "dUi (mV)"},
    {9, "Ui (V)"},
    {10, "use UL"},
    {11, "UL (V)"},
    {12, "dUs"},
    {18, "filter"},
};

// Slots 8 to 13 keep the base labels, since their wording has no E to be replaced by U. Index 14
// is the last slot, where "Bandwidth" becomes "filter".
const TLabelPatch kSetMPSPOldTitles0b[] = {
    {0, "tr (h:m:s)"},
    {1, "dUr/dt (mV/h)"},
    {2, "dUr (mV)"},
    {3, "dtr (s)"},
    {4, "use <U> + dUi"},
    {5, "dUi (mV)"},
    {6, "use Ui"},
    {7, "Ui (V)"},
    {14, "filter"},
};

// CopyMPPparam0_4: new NbParam 22, old NbParam 18, SweepSize 64, oSweepSize 80.
const TMapRow kCopyMPPparam0_4[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    Copy(1, 4, 4, 2, 8),
    Copy(2, 8, 4, 2, 12),
    Fix(3, 12, 4, 2, EFixUp::DoubleToSingle, 16),
    Fix(4, 16, 4, 2, EFixUp::Abs, 24),
    Choose(5, 20, 4, 2, EFixUp::MilliToVoltBySelector, 40, 41, 46),
    SelectorOf(6, 24, 5),
    Copy(7, 25, 4, 2, 50),
    Constant(8, 29, 1, 1, 4),
    Constant(9, 30, 1, 1, 0),
    Copy(10, 31, 4, 2, 54).Normalised(2, 4),
    UnitOf(11, 35, 10),
    Fix(12, 36, 4, 2, EFixUp::DoubleToSingle, 58),
    Constant(13, 40, 1, 1, 100),
    Constant(14, 41, 4, 6, 1),
    Copy(15, 45, 4, 2, 66).Normalised(2, 4),
    UnitOf(16, 49, 15),
    Fix(17, 50, 4, 2, EFixUp::DoubleToSingle, 70),
    Extra(18, 54, 1),
    Extra(19, 58, 2),
    Copy(20, 62, 1, 1, 78),
    Copy(21, 63, 1, 1, 79),
};

// CopyMPPparam1_4: new NbParam 22, old NbParam 19, SweepSize 64, oSweepSize 84.
const TMapRow kCopyMPPparam1_4[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    CopyRun(1, 2, 4, 8, 8),
    Fix(3, 12, 4, 2, EFixUp::DoubleToSingle, 16),
    Fix(4, 16, 4, 2, EFixUp::Abs, 24),
    Choose(5, 20, 4, 2, EFixUp::MilliToVoltBySelector, 40, 41, 45),
    SelectorOf(6, 24, 5),
    Choose(7, 25, 4, 2, EFixUp::MilliToVoltByLimitFlag, 49, 54, 50),
    SelectorOf(8, 29, 7),
    Constant(9, 30, 1, 1, 0),
    Copy(10, 31, 4, 2, 58).Normalised(2, 4),
    UnitOf(11, 35, 10),
    Fix(12, 36, 4, 2, EFixUp::DoubleToSingle, 62),
    Constant(13, 40, 1, 1, 100),
    Constant(14, 41, 4, 6, 1),
    Copy(15, 45, 4, 2, 70).Normalised(2, 4),
    UnitOf(16, 49, 15),
    Fix(17, 50, 4, 2, EFixUp::DoubleToSingle, 74),
    Extra(18, 54, 1),
    Extra(19, 58, 2),
    CopyRun(20, 2, 62, 2, 82),
};

// CopyMPPparam2_4: new NbParam 22, old NbParam 21, SweepSize 64, oSweepSize 66.
const TMapRow kCopyMPPparam2_4[] = {
    CopyRun(0, 4, 0, 16, 0),
    Fix(4, 16, 4, 2, EFixUp::Abs, 16),
    Choose(5, 20, 4, 2, EFixUp::MilliToVoltBySelector, 28, 29, 33),
    SelectorOf(6, 24, 5),
    Choose(7, 25, 4, 2, EFixUp::MilliToVoltByLimitFlag, 37, 42, 38),
    SelectorOf(8, 29, 7),
    Constant(9, 30, 1, 1, 0),
    CopyRun(10, 3, 31, 9, 46),
    Constant(13, 40, 1, 1, 100),
    Constant(14, 41, 4, 6, 1),
    CopyRun(15, 3, 45, 9, 55),
    Extra(18, 54, 1),
    Extra(19, 58, 2),
    CopyRun(20, 2, 62, 2, 64),
};

// CopyMPPparam3_4: new NbParam 22, old NbParam 20, SweepSize 64, oSweepSize 56.
const TMapRow kCopyMPPparam3_4[] = {
    CopyRun(0, 18, 0, 54, 0),
    Extra(18, 54, 1),
    Extra(19, 58, 2),
    CopyRun(20, 2, 62, 2, 54),
};

// CopyMPSPparam0_3: new NbParam 19, old NbParam 15, SweepSize 58, oSweepSize 68.
const TMapRow kCopyMPSPparam0_3[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    CopyRun(1, 2, 4, 8, 8),
    Fix(3, 12, 4, 2, EFixUp::DoubleToSingle, 16),
    Choose(4, 16, 4, 2, EFixUp::MilliToVoltBySelector, 24, 25, 30),
    SelectorOf(5, 20, 4),
    Fix(6, 21, 4, 17, EFixUp::DoubleToSingle, 34),
    Constant(7, 25, 1, 1, 0),
    Copy(8, 26, 4, 2, 42).Normalised(2, 4),
    UnitOf(9, 30, 8),
    Fix(10, 31, 4, 2, EFixUp::DoubleToSingle, 46),
    Fix(11, 35, 4, 2, EFixUp::DoubleToSingle, 46),
    Copy(12, 39, 4, 2, 54).Normalised(2, 4),
    UnitOf(13, 43, 12),
    Fix(14, 44, 4, 2, EFixUp::DoubleToSingle, 58),
    Extra(15, 48, 1),
    Extra(16, 52, 2),
    CopyRun(17, 2, 56, 2, 66),
};

// CopyMPSPparam1_3: new NbParam 19, old NbParam 17, SweepSize 58, oSweepSize 50.
const TMapRow kCopyMPSPparam1_3[] = {
    CopyRun(0, 4, 0, 16, 0),
    Choose(4, 16, 4, 2, EFixUp::MilliToVoltBySelector, 16, 17, 22),
    SelectorOf(5, 20, 4),
    Copy(6, 21, 4, 17, 26),
    Constant(7, 25, 1, 1, 0),
    CopyRun(8, 3, 26, 9, 30),
    Copy(11, 35, 4, 2, 35),
    CopyRun(12, 3, 39, 9, 39),
    Extra(15, 48, 1),
    Extra(16, 52, 2),
    CopyRun(17, 2, 56, 2, 48),
};

// CopyMPSPparam2_3: new NbParam 19, old NbParam 17, SweepSize 58, oSweepSize 50.
const TMapRow kCopyMPSPparam2_3[] = {
    CopyRun(0, 15, 0, 48, 0),
    Extra(15, 48, 1),
    Extra(16, 52, 2),
    CopyRun(17, 2, 56, 2, 48),
};

const TConverterRecord kConverters[] = {
    {"CopyMPPparam0_4", 1, 18, 80, 22, 64, "SetMPPOldTitles0", kCopyMPPparam0_4},
    {"CopyMPPparam1_4", 1, 19, 84, 22, 64, "SetMPPOldTitles1", kCopyMPPparam1_4},
    {"CopyMPPparam2_4", 1, 21, 66, 22, 64, "SetMPPOldTitles2", kCopyMPPparam2_4},
    {"CopyMPPparam3_4", 1, 20, 56, 22, 64, "SetMPPOldTitles3", kCopyMPPparam3_4},
    {"CopyMPSPparam0_3", 7, 15, 68, 19, 58, "SetMPSPOldTitles0", kCopyMPSPparam0_3},
    {"CopyMPSPparam1_3", 7, 17, 50, 19, 58, "SetMPSPOldTitles1", kCopyMPSPparam1_3},
    {"CopyMPSPparam2_3", 7, 17, 50, 19, 58, "SetMPSPOldTitles2", kCopyMPSPparam2_3},
};

// A variant leaves its slot list empty and names a base set plus the patches to lay over it. Its
// size is repeated and must stay equal to that of the base, 84 for 1b and 68 for 0b.
const TLabelSet kLabelSets[] = {
    {"SetMPPOldTitles0", {1}, kSetMPPOldTitles0, 80},
    {"SetMPPOldTitles1", {1}, kSetMPPOldTitles1, 84},
    {"SetMPPOldTitles1b", {1}, {}, 84, "SetMPPOldTitles1", kSetMPPOldTitles1b},
    {"SetMPPOldTitles2", {1}, kSetMPPOldTitles2, 66},
    {"SetMPPOldTitles3", {1}, kSetMPPOldTitles3, 56},
    {"SetMPSPOldTitles0", {7}, kSetMPSPOldTitles0, 68},
    {"SetMPSPOldTitles0b", {7}, {}, 68, "SetMPSPOldTitles0", kSetMPSPOldTitles0b},
    {"SetMPSPOldTitles1", {7}, kSetMPSPOldTitles1, 50},
    {"SetMPSPOldTitles2", {7}, kSetMPSPOldTitles2, 50},
};

// Five label sets lead to four converters, as both spellings of layout 1 end in CopyMPPparam1_4.
const TTextAttempt kMPPAttempts[] = {
    {"SetMPPOldTitles3", "CopyMPPparam3_4"},
    {"SetMPPOldTitles2", "CopyMPPparam2_4"},
    {"SetMPPOldTitles1", "CopyMPPparam1_4"},
    {"SetMPPOldTitles1b", "CopyMPPparam1_4"},
    {"SetMPPOldTitles0", "CopyMPPparam0_4"},
};
// Layouts 2 and 1 both have 17 slots in 50 bytes, so each label set must stay with its own
// converter: swapping them would still pass a check of count and size but misread bytes 16 to 38.
const TTextAttempt kMPSPAttempts[] = {
    {"SetMPSPOldTitles2", "CopyMPSPparam2_3"},
    {"SetMPSPOldTitles1", "CopyMPSPparam1_3"},
    {"SetMPSPOldTitles0", "CopyMPSPparam0_3"},
    {"SetMPSPOldTitles0b", "CopyMPSPparam0_3"},
};

// The two techniques get separate lists, so text labels of code 1 are not paired with a converter
// of code 7.
const TAttemptList kAttempts[] = {
    {{1}, kMPPAttempts},
    {{7}, kMPSPAttempts},
};
// clang-format on

} // namespace multielectrode_pitting_tables
} // namespace

// The using directive is needed because the tables sit in a named namespace inside the unnamed
// one. Generic names such as kConverters also occur in another family, and the inner namespace
// keeps them apart even if both sources end up in one translation unit.
const TLayoutFamily& MultielectrodePittingLayouts() {
    using namespace multielectrode_pitting_tables;
    // Built once, on the first call; initialisation of a local static is thread-safe in C++. The
    // tables it is given have static storage, so they exist as long as the family does.
    static const TLayoutFamily family{"multielectrode pitting", kConverters, kLabelSets, kAttempts, {}};
    return family;
}

} // namespace lu::history
