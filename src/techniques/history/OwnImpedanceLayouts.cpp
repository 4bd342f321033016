// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
// Codes 54 to 134: PEIS, GEIS, SPEIS, SGEIS, their stack forms, PZIR and GZIR.
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace own_impedance_tables {

// clang-format off
// PEIS layout 1 has no label set in the history: the current fields without "ts unit".
const TOldSlot kSetPEISLUOldTitles1[] = {
    {"Ewe (V)", 2, 4, 0, 2},
    {"vs. init.", 1, 1, 4, 0},
    {"ts", 2, 4, 5, 1},
    {"dI", 2, 4, 9, 3},
    {"unit dI", 1, 1, 13, 6},
    {"dt (s)", 2, 4, 14, 1},
    {"fi", 2, 4, 18, 5},
    {"unit fi", 1, 1, 22, 7},
    {"ff", 2, 4, 23, 5},
    {"unit ff", 1, 1, 27, 7},
    {"Nt", 6, 4, 28, 0},
    {"Linear", 20, 1, 32, 0},
    {"Va (mV)", 2, 4, 33, 2},
    {"pw", 2, 4, 37, 0},
    {"Na", 6, 4, 41, 0},
    {"Corr", 20, 1, 45, 0},
    {"I Range", 6, 4, 46, 8},
    {"Bandwidth", 6, 4, 50, 9},
};

// Go by the type and size columns here, not by what a label suggests: "dI" is one byte at +9 and
// "unit dI" a four-byte single at +10. CopyPEISLUparam0_2 relies on this. It widens the byte at +9
// to a single and writes the constant 1 as the unit, leaving the four bytes at +10 uncopied.
// Rearranging the rows to suit the labels would part the set from its converter. The total is 54
// bytes, the same as layout 1.
const TOldSlot kSetPEISLUOldTitles0[] = {
    {"Ewe (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"ts (s)", 2, 4, 5, 3},
    {"dI", 1, 1, 9, 6},
    {"unit dI", 2, 4, 10, 1},
    {"dt (s)", 2, 4, 14, 5},
    {"fi", 1, 1, 18, 7},
    {"unit fi", 2, 4, 19, 5},
    {"ff", 1, 1, 23, 7},
    {"unit ff", 6, 4, 24, 0},
    {"Nt", 20, 1, 28, 2},
    {"Linear", 2, 4, 29, 0},
    {"Va (mV)", 2, 4, 33, 0},
    {"pw", 6, 4, 37, 0},
    {"Na", 20, 1, 41, 0},
    {"Corr", 6, 4, 42, 8},
    {"I Range", 6, 4, 46, 0},
    {"Bandwidth", 6, 4, 50, 9},
};

// "t (s)" has no unit byte in this layout; the converter adds one behind it, at new +10. The
// amplitude is "Ia" with a unit byte, 5 bytes where PEIS has the four-byte "Va (mV)". The last
// field ends at 51 + 4 = 55.
const TOldSlot kSetGEISLUOldTitles0[] = {
    {"Is", 2, 4, 0, 3},
    {"Is unit", 1, 1, 4, 6},
    {"vs. init.", 20, 1, 5, 0},
    {"t (s)", 2, 4, 6, 1},
    {"dE (V)", 2, 4, 10, 2},
    {"dt (s)", 2, 4, 14, 1},
    {"fi", 2, 4, 18, 5},
    {"fi unit", 1, 1, 22, 7},
    {"ff", 2, 4, 23, 5},
    {"ff unit", 1, 1, 27, 7},
    {"Nt", 6, 4, 28, 0},
    {"Linear", 20, 1, 32, 0},
    {"Ia", 2, 4, 33, 3},
    {"Ia unit", 1, 1, 37, 6},
    {"pw", 2, 4, 38, 0},
    {"Na", 6, 4, 42, 0},
    {"Corr", 20, 1, 46, 0},
    {"I Range", 6, 4, 47, 8},
    {"Bandwidth", 6, 4, 51, 9},
};

// The first five fields, up to "N", take 14 bytes. From "t (s)" on, sizes and order are those of
// PEIS layout 1 from "ts", moved up by 9: "fi" is at +27 instead of +18, and the total is 54 + 9 =
// 63.
const TOldSlot kSetSPEISLUOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"Ef (V)", 2, 4, 5, 2},
    {"vs. init.", 20, 1, 9, 0},
    {"N", 6, 4, 10, 0},
    {"t (s)", 2, 4, 14, 1},
    {"dI", 2, 4, 18, 3},
    {"unit dI", 1, 1, 22, 6},
    {"dt (s)", 2, 4, 23, 1},
    {"fi", 2, 4, 27, 5},
    {"fi unit", 1, 1, 31, 7},
    {"ff", 2, 4, 32, 5},
    {"ff unit", 1, 1, 36, 7},
    {"Nt", 6, 4, 37, 0},
    {"Linear", 20, 1, 41, 0},
    {"Va (mV)", 2, 4, 42, 2},
    {"pw", 2, 4, 46, 0},
    {"Na", 6, 4, 50, 0},
    {"Corr", 20, 1, 54, 0},
    {"I Range", 6, 4, 55, 8},
    {"Bandwidth", 6, 4, 59, 9},
};

// "Ii" and "If" each carry a unit byte and a "vs. init." byte, so the part up to "N" takes 16
// bytes. From "t (s)" on it follows GEIS layout 0 moved up by 10: "Ia" is at +43 instead of +33,
// and the total is 55 + 10 = 65.
const TOldSlot kSetSGEISLUOldTitles0[] = {
    {"Ii", 2, 4, 0, 3},
    {"unit Ii", 1, 1, 4, 6},
    {"vs. init.", 20, 1, 5, 0},
    {"If", 2, 4, 6, 3},
    {"unit If", 1, 1, 10, 6},
    {"vs. init.", 20, 1, 11, 0},
    {"N", 6, 4, 12, 0},
    {"t (s)", 2, 4, 16, 1},
    {"dE (V)", 2, 4, 20, 2},
    {"dt (s)", 2, 4, 24, 1},
    {"fi", 2, 4, 28, 5},
    {"fi unit", 1, 1, 32, 7},
    {"ff", 2, 4, 33, 5},
    {"ff unit", 1, 1, 37, 7},
    {"Nt", 6, 4, 38, 0},
    {"Linear", 20, 1, 42, 0},
    {"Ia", 2, 4, 43, 3},
    {"Ia unit", 1, 1, 47, 6},
    {"pw", 2, 4, 48, 0},
    {"Na", 6, 4, 52, 0},
    {"Corr", 20, 1, 56, 0},
    {"I Range", 6, 4, 57, 8},
    {"Bandwidth", 6, 4, 61, 9},
};

// As in PEIS layout 0, "dI" is one byte at +9 with a single at +10. A plain four-byte copy from +9
// would mix that byte with three bytes of the next field, which is why the converter widens it.
// "Na", one byte at +41, becomes a four-byte integer in the same way.
const TOldSlot kSetSTACKPEISLUOldTitles0[] = {
    {"Ewe (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"t (s)", 2, 4, 5, 3},
    {"dI", 1, 1, 9, 6},
    {"unit dI", 2, 4, 10, 1},
    {"dt (s)", 2, 4, 14, 5},
    {"fi", 2, 4, 18, 7},
    {"fi unit", 1, 1, 22, 5},
    {"ff", 1, 1, 23, 7},
    {"ff unit", 6, 4, 24, 0},
    {"Nt", 20, 1, 28, 2},
    {"Linear", 2, 4, 29, 0},
    {"Va (mV)", 2, 4, 33, 0},
    {"pw", 6, 4, 37, 0},
    {"Na", 20, 1, 41, 0},
    {"Corr", 6, 4, 42, 8},
    {"I Range", 6, 4, 46, 9},
    {"Bandwidth", 6, 4, 50, 0},
};

// Row for row the same as kSetGEISLUOldTitles0, and the two converters have equal rows too. The
// set exists under its own name because the entries for code 65 refer to it by that name.
const TOldSlot kSetSTACKGEISLUOldTitles0[] = {
    {"Is", 2, 4, 0, 3},
    {"Is unit", 1, 1, 4, 6},
    {"vs. init.", 20, 1, 5, 0},
    {"t (s)", 2, 4, 6, 1},
    {"dE (V)", 2, 4, 10, 2},
    {"dt (s)", 2, 4, 14, 1},
    {"fi", 2, 4, 18, 5},
    {"fi unit", 1, 1, 22, 7},
    {"ff", 2, 4, 23, 5},
    {"ff unit", 1, 1, 27, 7},
    {"Nt", 6, 4, 28, 0},
    {"Linear", 20, 1, 32, 0},
    {"Ia", 2, 4, 33, 3},
    {"Ia unit", 1, 1, 37, 6},
    {"pw", 2, 4, 38, 0},
    {"Na", 6, 4, 42, 0},
    {"Corr", 20, 1, 46, 0},
    {"I Range", 6, 4, 47, 8},
    {"Bandwidth", 6, 4, 51, 9},
};

// With one frequency instead of a sweep there is no "ff", "Nt" or "Linear", and the set has 8 rows
// and 29 bytes. The converter splits after "Rcomp.level (%)", at +21, to make room for a four-byte
// integer set to 0.
const TOldSlot kSetPZIRLUOldTitles0[] = {
    {"f", 2, 4, 0, 5},
    {"unit f", 1, 1, 4, 7},
    {"Va (mV)", 2, 4, 5, 2},
    {"pw", 2, 4, 9, 0},
    {"Na", 6, 4, 13, 0},
    {"Rcomp.level (%)", 2, 4, 17, 0},
    {"I Range", 6, 4, 21, 8},
    {"Bandwidth", 6, 4, 25, 9},
};

// The PZIR set with "Ia" and its unit byte in place of "Va (mV)": 5 bytes instead of 4, so each
// later offset is one higher and the total is 30.
const TOldSlot kSetGZIRLUOldTitles0[] = {
    {"f", 2, 4, 0, 5},
    {"unit f", 1, 1, 4, 7},
    {"Ia", 2, 4, 5, 3},
    {"unit Ia", 1, 1, 9, 6},
    {"pw", 2, 4, 10, 0},
    {"Na", 6, 4, 14, 0},
    {"Rcomp.level (%)", 2, 4, 18, 0},
    {"I Range", 6, 4, 22, 8},
    {"Bandwidth", 6, 4, 26, 9},
};

// CopyPEISLUparam0_2: new NbParam 19, old NbParam 18, SweepSize 55, oSweepSize 54.
const TMapRow kCopyPEISLUparam0_2[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    Fix(4, 10, 4, 2, EFixUp::ByteToSingle, 9),
    Constant(5, 14, 1, 1, 1),
    Copy(6, 15, 4, 2, 14),
    Fix(7, 19, 4, 2, EFixUp::ByteToSingle, 18),
    Constant(8, 23, 1, 1, 1),
    Fix(9, 24, 4, 2, EFixUp::ByteToSingle, 23),
    Constant(10, 28, 1, 1, 2),
    Fix(11, 29, 4, 6, EFixUp::ByteToInt32, 28),
    Constant(12, 33, 1, 20, 0),
    Copy(13, 34, 4, 2, 33),
    Fix(14, 38, 4, 2, EFixUp::Int32ToSingle, 37),
    Fix(15, 42, 4, 6, EFixUp::ByteToInt32, 41),
    Constant(16, 46, 1, 20, 0),
    CopyRun(17, 2, 47, 8, 46),
};

// CopyPEISLUparam1_2: new NbParam 19, old NbParam 18, SweepSize 55, oSweepSize 54.
const TMapRow kCopyPEISLUparam1_2[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 15, 10, 45, 9),
};

// CopyGEISLUparam0_1: new NbParam 20, old NbParam 19, SweepSize 56, oSweepSize 55.
const TMapRow kCopyGEISLUparam0_1[] = {
    CopyRun(0, 4, 0, 10, 0),
    Constant(4, 10, 1, 1, 3),
    CopyRun(5, 15, 11, 45, 10),
};

// CopySPEISLUparam0_1: new NbParam 22, old NbParam 21, SweepSize 64, oSweepSize 63.
const TMapRow kCopySPEISLUparam0_1[] = {
    CopyRun(0, 6, 0, 18, 0),
    Constant(6, 18, 1, 1, 3),
    CopyRun(7, 15, 19, 45, 18),
};

// CopySGEISLUparam0_1: new NbParam 24, old NbParam 23, SweepSize 66, oSweepSize 65.
const TMapRow kCopySGEISLUparam0_1[] = {
    CopyRun(0, 8, 0, 20, 0),
    Constant(8, 20, 1, 1, 3),
    CopyRun(9, 15, 21, 45, 20),
};

// CopySTACKPEISLUparam0_1: new NbParam 19, old NbParam 18, SweepSize 55, oSweepSize 54.
const TMapRow kCopySTACKPEISLUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    Fix(4, 10, 4, 2, EFixUp::ByteToSingle, 9),
    Constant(5, 14, 1, 1, 1),
    Copy(6, 15, 4, 2, 14),
    Fix(7, 19, 4, 2, EFixUp::ByteToSingle, 18),
    Constant(8, 23, 1, 1, 1),
    Fix(9, 24, 4, 2, EFixUp::ByteToSingle, 23),
    Constant(10, 28, 1, 1, 2),
    Fix(11, 29, 4, 6, EFixUp::ByteToInt32, 28),
    Constant(12, 33, 1, 20, 0),
    Copy(13, 34, 4, 2, 33),
    Fix(14, 38, 4, 2, EFixUp::Int32ToSingle, 37),
    Fix(15, 42, 4, 6, EFixUp::ByteToInt32, 41),
    Constant(16, 46, 1, 20, 0),
    CopyRun(17, 2, 47, 8, 46),
};

// CopySTACKGEISLUparam0_1: new NbParam 20, old NbParam 19, SweepSize 56, oSweepSize 55.
const TMapRow kCopySTACKGEISLUparam0_1[] = {
    CopyRun(0, 4, 0, 10, 0),
    Constant(4, 10, 1, 1, 3),
    CopyRun(5, 15, 11, 45, 10),
};

// CopyPZIRLUparam0_1: new NbParam 9, old NbParam 8, SweepSize 33, oSweepSize 29.
const TMapRow kCopyPZIRLUparam0_1[] = {
    CopyRun(0, 6, 0, 21, 0),
    Constant(6, 21, 4, 6, 0),
    CopyRun(7, 2, 25, 8, 21),
};

// CopyGZIRLUparam0_1: new NbParam 10, old NbParam 9, SweepSize 34, oSweepSize 30.
const TMapRow kCopyGZIRLUparam0_1[] = {
    CopyRun(0, 7, 0, 22, 0),
    Constant(7, 22, 4, 6, 0),
    CopyRun(8, 2, 26, 8, 22),
};

// Both PEIS records have the same old count and size, 18 fields and 54 bytes, so those numbers
// cannot tell the two layouts apart; the label set can. A size without its code is ambiguous as
// well: 55 is the current PEIS size and also the old GEIS size. Each converter adds one field,
// which is one byte for codes 60 to 65 but four bytes for PZIR and GZIR, hence 29 to 33 and 30 to
// 34.
const TConverterRecord kConverters[] = {
    {"CopyPEISLUparam0_2", 60, 18, 54, 19, 55, "SetPEISLUOldTitles0", kCopyPEISLUparam0_2},
    {"CopyPEISLUparam1_2", 60, 18, 54, 19, 55, "SetPEISLUOldTitles1", kCopyPEISLUparam1_2},
    {"CopyGEISLUparam0_1", 61, 19, 55, 20, 56, "SetGEISLUOldTitles0", kCopyGEISLUparam0_1},
    {"CopySPEISLUparam0_1", 62, 21, 63, 22, 64, "SetSPEISLUOldTitles0", kCopySPEISLUparam0_1},
    {"CopySGEISLUparam0_1", 63, 23, 65, 24, 66, "SetSGEISLUOldTitles0", kCopySGEISLUparam0_1},
    {"CopySTACKPEISLUparam0_1", 64, 18, 54, 19, 55, "SetSTACKPEISLUOldTitles0", kCopySTACKPEISLUparam0_1},
    {"CopySTACKGEISLUparam0_1", 65, 19, 55, 20, 56, "SetSTACKGEISLUOldTitles0", kCopySTACKGEISLUparam0_1},
    {"CopyPZIRLUparam0_1", 84, 8, 29, 9, 33, "SetPZIRLUOldTitles0", kCopyPZIRLUparam0_1},
    {"CopyGZIRLUparam0_1", 85, 9, 30, 10, 34, "SetGZIRLUOldTitles0", kCopyGZIRLUparam0_1},
};

// The size closes the last row, for example 61 + 4 = 65 for SGEIS, and must equal the old size in
// kConverters. The two PEIS sets share both code and size, so their names are what keeps them
// apart.
const TLabelSet kLabelSets[] = {
    {"SetPEISLUOldTitles0", {60}, kSetPEISLUOldTitles0, 54},
    {"SetPEISLUOldTitles1", {60}, kSetPEISLUOldTitles1, 54},
    {"SetGEISLUOldTitles0", {61}, kSetGEISLUOldTitles0, 55},
    {"SetSPEISLUOldTitles0", {62}, kSetSPEISLUOldTitles0, 63},
    {"SetSGEISLUOldTitles0", {63}, kSetSGEISLUOldTitles0, 65},
    {"SetSTACKPEISLUOldTitles0", {64}, kSetSTACKPEISLUOldTitles0, 54},
    {"SetSTACKGEISLUOldTitles0", {65}, kSetSTACKGEISLUOldTitles0, 55},
    {"SetPZIRLUOldTitles0", {84}, kSetPZIRLUOldTitles0, 29},
    {"SetGZIRLUOldTitles0", {85}, kSetGZIRLUOldTitles0, 30},
};

// The two sets have the same number of rows and differ in one label, the third: "ts (s)" in layout
// 0 and "ts" in layout 1. That spelling decides between a field-by-field conversion and a plain
// 45-byte copy from +9, so tidying either label would remove the distinction.
const TTextAttempt kPEISAttempts[] = {
    {"SetPEISLUOldTitles0", "CopyPEISLUparam0_2"},
    {"SetPEISLUOldTitles1", "CopyPEISLUparam1_2"},
};
// The converter writes 10 bytes up to "t (s)", one new byte and the remaining 45 bytes: 56 in
// total.
const TTextAttempt kGEISAttempts[] = {
    {"SetGEISLUOldTitles0", "CopyGEISLUparam0_1"},
};
// The added byte stands behind "t (s)", at +18: 18 + 1 + 45 = 64.
const TTextAttempt kSPEISAttempts[] = {
    {"SetSPEISLUOldTitles0", "CopySPEISLUparam0_1"},
};
// Same pattern with a longer start: 20 + 1 + 45 = 66.
const TTextAttempt kSGEISAttempts[] = {
    {"SetSGEISLUOldTitles0", "CopySGEISLUparam0_1"},
};
// There is one old layout for this code, so the PEIS choice by the "ts" label has no counterpart
// here.
const TTextAttempt kSTACKPEISAttempts[] = {
    {"SetSTACKPEISLUOldTitles0", "CopySTACKPEISLUparam0_1"},
};
// Both names are those of code 65, although the GEIS pair would describe the same bytes.
const TTextAttempt kSTACKGEISAttempts[] = {
    {"SetSTACKGEISLUOldTitles0", "CopySTACKGEISLUparam0_1"},
};
// The converter joins 21 old bytes, 4 new ones and the 8 bytes of "I Range" and "Bandwidth": 33 in
// total.
const TTextAttempt kPZIRAttempts[] = {
    {"SetPZIRLUOldTitles0", "CopyPZIRLUparam0_1"},
};
// As for PZIR, with one more byte in front: 22 + 4 + 8 = 34.
const TTextAttempt kGZIRAttempts[] = {
    {"SetGZIRLUOldTitles0", "CopyGZIRLUparam0_1"},
};

// The codes are not contiguous: 60 to 65, then 84 and 85. Each must match the code in the
// converter and label set entries that its pairs name.
const TAttemptList kAttempts[] = {
    {{60}, kPEISAttempts},
    {{61}, kGEISAttempts},
    {{62}, kSPEISAttempts},
    {{63}, kSGEISAttempts},
    {{64}, kSTACKPEISAttempts},
    {{65}, kSTACKGEISAttempts},
    {{84}, kPZIRAttempts},
    {{85}, kGZIRAttempts},
};

// clang-format on

} // namespace own_impedance_tables
} // namespace

// Returns the same const object on each call, so the reference stays valid until static objects
// are destroyed at program exit.
const TLayoutFamily& OwnImpedanceLayouts() {
    using namespace own_impedance_tables;
    // The using-directive is confined to this function and makes kConverters, kLabelSets and
    // kAttempts mean the impedance tables. Initialization runs once, on the first call, even when
    // threads race for it. The fifth member stays empty.
    static const TLayoutFamily family{"own impedance", kConverters, kLabelSets, kAttempts, {}};
    return family;
}

} // namespace lu::history
