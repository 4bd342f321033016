// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
// MUIC, SPFC, PR, PEISW and SOCV.
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace correlation_step_tables {

// clang-format off
const TOldSlot kSetMUICOldTitles0[] = {
    {"dt (s)", 3, 8, 0, 1},
    {"Dt (h:m:s)", 7, 8, 8, 1},
    {"R (ohm)", 2, 4, 16, 0},
};

// The dI label is split into two literals because a hex escape takes in every hex digit after it;
// written as one literal, the A would become part of \xB5. The third and fourth columns are width
// and byte offset, packed without gaps, so each offset is the sum of the widths before it: 0, 8,
// 12, 16, 20, 28, and 28 + 4 gives the 32 bytes repeated in kLabelSets and kConverters.
const TOldSlot kSetMUICOldTitles1[] = {
    {"tR (h:m:s)", 7, 8, 0, 1},
    {"dERw (mV)", 2, 4, 8, 2},
    {"dERc (mV)", 2, 4, 12, 2},
    {"dI (\xB5" "A)", 2, 4, 16, 3},
    {"dt (s)", 3, 8, 20, 1},
    {"R (ohm)", 2, 4, 28, 0},
};

// The eight time slots are 8 bytes wide here, and CopySPFCparam0_1 narrows each to 4 with its own
// DoubleToSingle row. I Range and Bandwidth come last, at 84 and 85, but move as one two-byte run
// to 28, ahead of dt1, so this layout cannot be carried over in block copies.
const TOldSlot kSetSPFCOldTitles0[] = {
    {"tR0 (s)", 3, 8, 0, 1},
    {"dER0 (mV)", 2, 4, 8, 2},
    {"dtR0 (s)", 3, 8, 12, 1},
    {"E1 (V)", 2, 4, 20, 2},
    {"t1 (s)", 3, 8, 24, 1},
    {"dt1 (s)", 3, 8, 32, 1},
    {"E2 (s)", 2, 4, 40, 2},
    {"t2 (s)", 3, 8, 44, 1},
    {"dt2 (s)", 3, 8, 52, 1},
    {"tR (s)", 3, 8, 60, 1},
    {"dER (mV)", 2, 4, 68, 2},
    {"dtR (s)", 3, 8, 72, 1},
    {"nc", 6, 4, 80, 0},
    {"I Range", 1, 1, 84, 8},
    {"Bandwidth", 1, 1, 85, 9},
};

// Holds the same 15 labels as kSetSPFCOldTitles0 in another order, with the eight times cut from 8
// to 4 bytes: 86 - 32 = 54. Order and widths already fit the target, so CopySPFCparam1_2 needs
// only two runs, 20 bytes to 0 and 34 bytes from 20 to 28, around the two extra slots.
const TOldSlot kSetSPFCOldTitles1[] = {
    {"tR0 (s)", 2, 4, 0, 1},
    {"dER0 (mV)", 2, 4, 4, 2},
    {"dtR0 (s)", 2, 4, 8, 1},
    {"E1 (V)", 2, 4, 12, 2},
    {"t1 (s)", 2, 4, 16, 1},
    {"I Range", 1, 1, 20, 8},
    {"Bandwidth", 1, 1, 21, 9},
    {"dt1 (s)", 2, 4, 22, 1},
    {"E2 (s)", 2, 4, 26, 2},
    {"t2 (s)", 2, 4, 30, 1},
    {"dt2 (s)", 2, 4, 34, 1},
    {"tR (s)", 2, 4, 38, 1},
    {"dER (mV)", 2, 4, 42, 2},
    {"dtR (s)", 2, 4, 46, 1},
    {"nc", 6, 4, 50, 0},
};

// Offsets follow no alignment: the 8-byte tR2 starts at 50, so a struct with default padding would
// not match this record. Five 8-byte slots shrink by 4 and two 4-byte extras are added, which
// takes 79 bytes to 79 - 20 + 8 = 67.
const TOldSlot kSetPROldTitles0[] = {
    {"tR1 (h:m:s)", 7, 8, 0, 1},
    {"dER1/dt (mV/h)", 2, 4, 8, 0},
    {"dER1 (mV)", 2, 4, 12, 2},
    {"dtR1 (s)", 3, 8, 16, 1},
    {"n", 6, 4, 24, 0},
    {"dE (mV)", 2, 4, 28, 2},
    {"dt (s)", 3, 8, 32, 1},
    {"dI/dt (\xB5" "A/s)", 2, 4, 40, 0},
    {"nr", 6, 4, 44, 0},
    {"I Range", 1, 1, 48, 8},
    {"Bandwidth", 1, 1, 49, 9},
    {"tR2 (h:m:s)", 7, 8, 50, 1},
    {"dER2/dt (mV/h)", 2, 4, 58, 0},
    {"dER2 (mV)", 2, 4, 62, 2},
    {"dtR2 (s)", 3, 8, 66, 1},
    {"ReverseSteps", 1, 1, 74, 0},
    {"nc", 6, 4, 75, 0},
};

// The two extra slots go in just before I Range. The first eleven slots, 32 bytes, keep their
// place, the extras take 32 and 36, and the last three one-byte slots move from 32 to 40, ending
// at 43.
const TOldSlot kSetPEISWOldTitles0[] = {
    {"comp", 1, 1, 0, 25},
    {"Zlim", 2, 4, 1, 13},
    {"unit Zlim", 1, 1, 5, 14},
    {"tw (h:m:s)", 17, 4, 6, 1},
    {"Ewe (V)", 2, 4, 10, 2},
    {"vs.", 1, 1, 14, 18},
    {"fi", 2, 4, 15, 5},
    {"unit fi", 1, 1, 19, 7},
    {"Va (mV)", 2, 4, 20, 2},
    {"pw", 2, 4, 24, 0},
    {"Na", 6, 4, 28, 0},
    {"I Range", 1, 1, 32, 8},
    {"Bandwidth", 1, 1, 33, 9},
    {"record", 20, 1, 34, 0},
};

// Here the extras follow the last slot, at 30 and 34, so the nine old slots keep their offsets and
// move as one run.
const TOldSlot kSetSOCVOldTitles0[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"Em (mV)", 2, 4, 8, 2},
    {"tb (s)", 2, 4, 12, 1},
    {"Analog In #", 1, 1, 16, 24},
    {"comp", 1, 1, 17, 25},
    {"Lim", 2, 4, 18, 0},
    {"dER (mV)", 2, 4, 22, 2},
    {"dtR (s)", 2, 4, 26, 1},
};

// CopyMUICparam0_2: new NbParam 7, old NbParam 3, SweepSize 25, oSweepSize 20.
const TMapRow kCopyMUICparam0_2[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 8),
    Constant(1, 4, 4, 2, 0),
    Constant(2, 8, 4, 2, 0),
    Constant(3, 12, 4, 2, 0),
    Constant(4, 16, 1, 1, 2),
    Fix(5, 17, 4, 2, EFixUp::DoubleToSingle, 0),
    Copy(6, 21, 4, 2, 16),
};

// CopyMUICparam1_2: new NbParam 7, old NbParam 6, SweepSize 25, oSweepSize 32.
const TMapRow kCopyMUICparam1_2[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    CopyRun(1, 2, 4, 8, 8),
    Copy(3, 12, 4, 2, 16).Normalised(2, 4),
    UnitOf(4, 16, 3),
    Fix(5, 17, 4, 2, EFixUp::DoubleToSingle, 20),
    Copy(6, 21, 4, 2, 28),
};

// CopySPFCparam0_1: new NbParam 17, old NbParam 15, SweepSize 62, oSweepSize 86.
const TMapRow kCopySPFCparam0_1[] = {
    Fix(0, 0, 4, 2, EFixUp::DoubleToSingle, 0),
    Copy(1, 4, 4, 2, 8),
    Fix(2, 8, 4, 2, EFixUp::DoubleToSingle, 12),
    Copy(3, 12, 4, 2, 20),
    Fix(4, 16, 4, 2, EFixUp::DoubleToSingle, 24),
    Extra(5, 20, 1),
    Extra(6, 24, 2),
    CopyRun(7, 2, 28, 2, 84),
    Fix(9, 30, 4, 2, EFixUp::DoubleToSingle, 32),
    Copy(10, 34, 4, 2, 40),
    Fix(11, 38, 4, 2, EFixUp::DoubleToSingle, 44),
    Fix(12, 42, 4, 2, EFixUp::DoubleToSingle, 52),
    Fix(13, 46, 4, 2, EFixUp::DoubleToSingle, 60),
    Copy(14, 50, 4, 2, 68),
    Fix(15, 54, 4, 2, EFixUp::DoubleToSingle, 72),
    Copy(16, 58, 4, 6, 80),
};

// CopySPFCparam1_2: new NbParam 17, old NbParam 15, SweepSize 62, oSweepSize 54.
const TMapRow kCopySPFCparam1_2[] = {
    CopyRun(0, 5, 0, 20, 0),
    Extra(5, 20, 1),
    Extra(6, 24, 2),
    CopyRun(7, 10, 28, 34, 20),
};

// CopyPRparam0_1: new NbParam 19, old NbParam 17, SweepSize 67, oSweepSize 79.
const TMapRow kCopyPRparam0_1[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    CopyRun(1, 2, 4, 8, 8),
    Fix(3, 12, 4, 2, EFixUp::DoubleToSingle, 16),
    CopyRun(4, 2, 16, 8, 24),
    Fix(6, 24, 4, 2, EFixUp::DoubleToSingle, 32),
    CopyRun(7, 2, 28, 8, 40),
    Extra(9, 36, 1),
    Extra(10, 40, 2),
    CopyRun(11, 2, 44, 2, 48),
    Fix(13, 46, 4, 17, EFixUp::DoubleToSingle, 50),
    CopyRun(14, 2, 50, 8, 58),
    Fix(16, 58, 4, 2, EFixUp::DoubleToSingle, 66),
    CopyRun(17, 2, 62, 5, 74),
};

// CopyPEISWparam0_1: new NbParam 16, old NbParam 14, SweepSize 43, oSweepSize 35.
const TMapRow kCopyPEISWparam0_1[] = {
    CopyRun(0, 11, 0, 32, 0),
    Extra(11, 32, 1),
    Extra(12, 36, 2),
    CopyRun(13, 3, 40, 3, 32),
};

// CopySOCVparam0_1: new NbParam 11, old NbParam 9, SweepSize 38, oSweepSize 30.
const TMapRow kCopySOCVparam0_1[] = {
    CopyRun(0, 9, 0, 30, 0),
    Extra(9, 30, 1),
    Extra(10, 34, 2),
};

// After the name come the technique number, old slot count and size, new slot count and size, the
// label set and the rows. The rows must cover the new record without gap or overlap: for
// CopyMUICparam0_2 the last row starts at 21 and is 4 wide, giving 25. The label set is named by a
// string, so a misspelt name still compiles.
const TConverterRecord kConverters[] = {
    {"CopyMUICparam0_2", 3, 3, 20, 7, 25, "SetMUICOldTitles0", kCopyMUICparam0_2},
    {"CopyMUICparam1_2", 3, 6, 32, 7, 25, "SetMUICOldTitles1", kCopyMUICparam1_2},
    {"CopySPFCparam0_1", 14, 15, 86, 17, 62, "SetSPFCOldTitles0", kCopySPFCparam0_1},
    {"CopySPFCparam1_2", 14, 15, 54, 17, 62, "SetSPFCOldTitles1", kCopySPFCparam1_2},
    {"CopyPRparam0_1", 8, 17, 79, 19, 67, "SetPROldTitles0", kCopyPRparam0_1},
    {"CopyPEISWparam0_1", 87, 14, 35, 16, 43, "SetPEISWOldTitles0", kCopyPEISWparam0_1},
    {"CopySOCVparam0_1", 41, 9, 30, 11, 38, "SetSOCVOldTitles0", kCopySOCVparam0_1},
};

// The last number is the old record size and has to agree with the converter that names the set,
// for example 86 for SetSPFCOldTitles0 in both tables.
const TLabelSet kLabelSets[] = {
    {"SetMUICOldTitles0", {3}, kSetMUICOldTitles0, 20},
    {"SetMUICOldTitles1", {3}, kSetMUICOldTitles1, 32},
    {"SetSPFCOldTitles0", {14}, kSetSPFCOldTitles0, 86},
    {"SetSPFCOldTitles1", {14}, kSetSPFCOldTitles1, 54},
    {"SetPROldTitles0", {8}, kSetPROldTitles0, 79},
    {"SetPEISWOldTitles0", {87}, kSetPEISWOldTitles0, 35},
    {"SetSOCVOldTitles0", {41}, kSetSOCVOldTitles0, 30},
};

// Each pair joins a label set to the converter that reads its offsets; crossing them would read
// the wrong bytes. These two sets already differ in their first label, tR (h:m:s) against dt (s).
const TTextAttempt kMUICAttempts[] = {
    {"SetMUICOldTitles1", "CopyMUICparam1_2"},
    {"SetMUICOldTitles0", "CopyMUICparam0_2"},
};
// Both sets have 15 labels and agree on the first five. The sixth tells them apart: I Range in set
// 1, dt1 (s) in set 0.
const TTextAttempt kSPFCAttempts[] = {
    {"SetSPFCOldTitles1", "CopySPFCparam1_2"},
    {"SetSPFCOldTitles0", "CopySPFCparam0_1"},
};
const TTextAttempt kPRAttempts[] = {
    {"SetPROldTitles0", "CopyPRparam0_1"},
};
const TTextAttempt kPEISWAttempts[] = {
    {"SetPEISWOldTitles0", "CopyPEISWparam0_1"},
};
const TTextAttempt kSOCVAttempts[] = {
    {"SetSOCVOldTitles0", "CopySOCVparam0_1"},
};

// The numbers in braces are the same technique numbers as in kLabelSets and in the second column
// of kConverters, and must change together with them.
const TAttemptList kAttempts[] = {
    {{3}, kMUICAttempts},
    {{14}, kSPFCAttempts},
    {{8}, kPRAttempts},
    {{87}, kPEISWAttempts},
    {{41}, kSOCVAttempts},
};

// clang-format on

} // namespace correlation_step_tables
} // namespace

// Gives access to the tables above, which have internal linkage. The using directive stays inside
// the function because names such as kConverters recur in the sibling layout files; the inner
// named namespace keeps them apart even if the files are compiled as one unit.
const TLayoutFamily& CorrelationStepLayouts() {
    using namespace correlation_step_tables;
    // A function-local static is built on the first call, and since C++11 that is thread-safe, so
    // callers do not depend on initialization order between source files. The last member is empty
    // because this family has no respelled rows.
    static const TLayoutFamily family{"correlation and steps", kConverters, kLabelSets, kAttempts, {}};
    return family;
}

} // namespace lu::history
