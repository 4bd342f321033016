// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
// Codes 54 to 134: OCV, EVT, CA, CP, CA L, CP L, CA_CA and CP_CA.
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace own_chrono_tables {

// clang-format off
// Layout 1 has no label set in the history: the three fields of layout 0, then the current "E Range".
const TOldSlot kSetOCVLUOldTitles1[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"E Range", 6, 4, 12, 0},
};

// These 12 bytes are the first three slots of layout 1, with the same labels and offsets. The
// converter inserts the constant 3 at offset 4, right behind tR, which moves the other two slots
// from 4 and 8 to 5 and 9. It then appends a zero "E Range" at 13: 12 + 1 + 4 = 17 bytes.
const TOldSlot kSetOCVLUOldTitles0[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
};

// The rows equal those of kSetOCVLUOldTitles0, but the target for code 76 has no "E Range", so the
// converter stops at 12 + 1 = 13 bytes. The technique code, not the labels, decides which
// converter applies.
const TOldSlot kSetEVTLUOldTitles0[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
};

// The target has one more byte, the constant 3 directly after "t (s)". The converter therefore
// copies bytes 0 to 8, writes the constant at 9 and moves the remaining 25 bytes from 9 to 10,
// which gives 35.
const TOldSlot kSetCALUOldTitles0[] = {
    {"Ewe (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"t (s)", 2, 4, 5, 1},
    {"dI", 2, 4, 9, 3},
    {"unit dI", 1, 1, 13, 6},
    {"dt (s)", 2, 4, 14, 1},
    {"nc cycles", 6, 4, 18, 0},
    {"I Range", 6, 4, 22, 8},
    {"E Range", 6, 4, 26, 0},
    {"Bandwidth", 6, 4, 30, 9},
};

const TOldSlot kSetCPLUOldTitles0[] = {
    {"I", 2, 4, 0, 3},
    {"I unit", 1, 1, 4, 6},
    {"vs. init.", 20, 1, 5, 0},
    {"t (s)", 2, 4, 6, 1},
    {"dE (V)", 2, 4, 10, 2},
    {"dt (s)", 2, 4, 14, 1},
    {"nc cycles", 6, 4, 18, 0},
    {"I Range", 6, 4, 22, 8},
    {"E Range", 6, 4, 26, 0},
    {"Bandwidth", 6, 4, 30, 9},
};

// The first ten slots repeat kSetCALUOldTitles0, and seven 4-byte slots follow: 34 + 28 = 62. The
// split point stays at 9, and the run behind it grows from 25 to 53 bytes to take the new slots
// along.
const TOldSlot kSetCALIMITLUOldTitles0[] = {
    {"Ewe (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"t (s)", 2, 4, 5, 1},
    {"dI", 2, 4, 9, 3},
    {"unit dI", 1, 1, 13, 6},
    {"dt (s)", 2, 4, 14, 1},
    {"nc cycles", 6, 4, 18, 0},
    {"I Range", 6, 4, 22, 8},
    {"E Range", 6, 4, 26, 0},
    {"Bandwidth", 6, 4, 30, 9},
    {"Test1_Config", 6, 4, 34, 0},
    {"Test1_Value", 6, 4, 38, 0},
    {"Test2_Config", 6, 4, 42, 0},
    {"Test2_Value", 6, 4, 46, 0},
    {"Test3_Config", 6, 4, 50, 0},
    {"Test3_Value", 6, 4, 54, 0},
    {"Exit_Cond", 6, 4, 58, 0},
};

// Here the first ten slots are those of kSetCPLUOldTitles0, so the split lies at 10, and the run
// behind it covers 13 slots in 52 bytes.
const TOldSlot kSetCPLIMITLUOldTitles0[] = {
    {"I", 2, 4, 0, 3},
    {"I unit", 1, 1, 4, 6},
    {"vs. init.", 20, 1, 5, 0},
    {"t (s)", 2, 4, 6, 1},
    {"dE (V)", 2, 4, 10, 2},
    {"dt (s)", 2, 4, 14, 1},
    {"nc cycles", 6, 4, 18, 0},
    {"I Range", 6, 4, 22, 8},
    {"E Range", 6, 4, 26, 0},
    {"Bandwidth", 6, 4, 30, 9},
    {"Test1_Config", 6, 4, 34, 0},
    {"Test1_Value", 6, 4, 38, 0},
    {"Test2_Config", 6, 4, 42, 0},
    {"Test2_Value", 6, 4, 46, 0},
    {"Test3_Config", 6, 4, 50, 0},
    {"Test3_Value", 6, 4, 54, 0},
    {"Exit_Cond", 6, 4, 58, 0},
};

// "Bandwidth" occurs twice, at 30 and at 65. The converter fills target slot 10 from 65 and does
// not copy the one at 30, which is why its first run ends after 21 bytes, just before 30. With 4
// bytes dropped and a constant added behind each of the two times, 70 - 4 + 2 gives 68 bytes, and
// 22 - 1 + 2 gives 23 slots.
const TOldSlot kSetCACALUOldTitles0[] = {
    {"Ewe (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"t (s)", 2, 4, 5, 1},
    {"dI", 2, 4, 9, 3},
    {"unit dI", 1, 1, 13, 6},
    {"dt (s)", 2, 4, 14, 1},
    {"nc cycles", 6, 4, 18, 0},
    {"I Range", 6, 4, 22, 8},
    {"E Range", 6, 4, 26, 0},
    {"Bandwidth", 6, 4, 30, 9},
    {"Checked dI Master", 20, 1, 34, 0},
    {"Ewe (V)", 2, 4, 35, 2},
    {"vs. init.", 20, 1, 39, 0},
    {"t (s)", 2, 4, 40, 1},
    {"dI", 2, 4, 44, 3},
    {"unit dI", 1, 1, 48, 6},
    {"dt (s)", 2, 4, 49, 1},
    {"I Range Slave", 6, 4, 53, 8},
    {"E Range Slave", 6, 4, 57, 0},
    {"Bandwidth Slave", 6, 4, 61, 9},
    {"Bandwidth", 6, 4, 65, 9},
    {"Checked dI Slave", 20, 1, 69, 0},
};

// No slot is dropped here, so the target is simply two bytes longer: 66 + 2 = 68. The constants go
// in behind the times that end at 10 and 44. The second lands at 45, not 44, because the first has
// already moved everything after it by one.
const TOldSlot kSetCPCALUOldTitles0[] = {
    {"I", 2, 4, 0, 3},
    {"I unit", 1, 1, 4, 6},
    {"vs. init.", 20, 1, 5, 0},
    {"t (s)", 2, 4, 6, 1},
    {"dE (V)", 2, 4, 10, 2},
    {"dt (s)", 2, 4, 14, 1},
    {"nc cycles", 6, 4, 18, 0},
    {"I Range CP", 6, 4, 22, 8},
    {"E Range CP", 6, 4, 26, 0},
    {"Bandwidth CP", 6, 4, 30, 9},
    {"Checked dE", 20, 1, 34, 0},
    {"Ewe (V)", 2, 4, 35, 2},
    {"vs. init.", 20, 1, 39, 0},
    {"t (s)", 2, 4, 40, 1},
    {"dI", 2, 4, 44, 3},
    {"unit dI", 1, 1, 48, 6},
    {"dt (s)", 2, 4, 49, 1},
    {"I Range CA", 6, 4, 53, 8},
    {"E Range CA", 6, 4, 57, 0},
    {"Bandwidth CA", 6, 4, 61, 9},
    {"Checked dI", 20, 1, 65, 0},
};

// CopyOCVLUparam0_2: new NbParam 5, old NbParam 3, SweepSize 17, oSweepSize 12.
const TMapRow kCopyOCVLUparam0_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 2, 5, 8, 4),
    Constant(4, 13, 4, 6, 0),
};

// CopyOCVLUparam1_2: new NbParam 5, old NbParam 4, SweepSize 17, oSweepSize 16.
const TMapRow kCopyOCVLUparam1_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 3, 5, 12, 4),
};

// CopyEVTLUparam0_1: new NbParam 4, old NbParam 3, SweepSize 13, oSweepSize 12.
const TMapRow kCopyEVTLUparam0_1[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 2, 5, 8, 4),
};

// CopyCALUparam0_1: new NbParam 11, old NbParam 10, SweepSize 35, oSweepSize 34.
const TMapRow kCopyCALUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 7, 10, 25, 9),
};

// CopyCPLUparam0_1: new NbParam 11, old NbParam 10, SweepSize 35, oSweepSize 34.
const TMapRow kCopyCPLUparam0_1[] = {
    CopyRun(0, 4, 0, 10, 0),
    Constant(4, 10, 1, 1, 3),
    CopyRun(5, 6, 11, 24, 10),
};

// CopyCALIMITLUparam0_1: new NbParam 18, old NbParam 17, SweepSize 63, oSweepSize 62.
const TMapRow kCopyCALIMITLUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 14, 10, 53, 9),
};

// CopyCPLIMITLUparam0_1: new NbParam 18, old NbParam 17, SweepSize 63, oSweepSize 62.
const TMapRow kCopyCPLIMITLUparam0_1[] = {
    CopyRun(0, 4, 0, 10, 0),
    Constant(4, 10, 1, 1, 3),
    CopyRun(5, 13, 11, 52, 10),
};

// CopyCACALUparam0_1: new NbParam 23, old NbParam 22, SweepSize 68, oSweepSize 70.
const TMapRow kCopyCACALUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 6, 10, 21, 9),
    Copy(10, 31, 4, 6, 65),
    CopyRun(11, 4, 35, 10, 34),
    Constant(15, 45, 1, 1, 3),
    CopyRun(16, 6, 46, 21, 44),
    Copy(22, 67, 1, 20, 69),
};

// CopyCPCALUparam0_1: new NbParam 23, old NbParam 21, SweepSize 68, oSweepSize 66.
const TMapRow kCopyCPCALUparam0_1[] = {
    CopyRun(0, 4, 0, 10, 0),
    Constant(4, 10, 1, 1, 3),
    CopyRun(5, 10, 11, 34, 10),
    Constant(15, 45, 1, 1, 3),
    CopyRun(16, 7, 46, 22, 44),
};

// The target sizes of codes 121 and 122 are equal, 23 slots in 68 bytes, though their old records
// differ, 66 against 70 bytes. The technique code is therefore needed to tell the converted
// records apart.
const TConverterRecord kConverters[] = {
    {"CopyOCVLUparam0_2", 55, 3, 12, 5, 17, "SetOCVLUOldTitles0", kCopyOCVLUparam0_2},
    {"CopyOCVLUparam1_2", 55, 4, 16, 5, 17, "SetOCVLUOldTitles1", kCopyOCVLUparam1_2},
    {"CopyEVTLUparam0_1", 76, 3, 12, 4, 13, "SetEVTLUOldTitles0", kCopyEVTLUparam0_1},
    {"CopyCALUparam0_1", 54, 10, 34, 11, 35, "SetCALUOldTitles0", kCopyCALUparam0_1},
    {"CopyCPLUparam0_1", 56, 10, 34, 11, 35, "SetCPLUOldTitles0", kCopyCPLUparam0_1},
    {"CopyCALIMITLUparam0_1", 98, 17, 62, 18, 63, "SetCALIMITLUOldTitles0", kCopyCALIMITLUparam0_1},
    {"CopyCPLIMITLUparam0_1", 96, 17, 62, 18, 63, "SetCPLIMITLUOldTitles0", kCopyCPLIMITLUparam0_1},
    {"CopyCACALUparam0_1", 122, 22, 70, 23, 68, "SetCACALUOldTitles0", kCopyCACALUparam0_1},
    {"CopyCPCALUparam0_1", 121, 21, 66, 23, 68, "SetCPCALUOldTitles0", kCopyCPCALUparam0_1},
};

// Sets for different techniques share sizes, such as 34 for codes 54 and 56, so a size has to be
// read together with its code.
const TLabelSet kLabelSets[] = {
    {"SetOCVLUOldTitles0", {55}, kSetOCVLUOldTitles0, 12},
    {"SetOCVLUOldTitles1", {55}, kSetOCVLUOldTitles1, 16},
    {"SetEVTLUOldTitles0", {76}, kSetEVTLUOldTitles0, 12},
    {"SetCALUOldTitles0", {54}, kSetCALUOldTitles0, 34},
    {"SetCPLUOldTitles0", {56}, kSetCPLUOldTitles0, 34},
    {"SetCALIMITLUOldTitles0", {98}, kSetCALIMITLUOldTitles0, 62},
    {"SetCPLIMITLUOldTitles0", {96}, kSetCPLIMITLUOldTitles0, 62},
    {"SetCACALUOldTitles0", {122}, kSetCACALUOldTitles0, 70},
    {"SetCPCALUOldTitles0", {121}, kSetCPCALUOldTitles0, 66},
};

// The longer set stands first. Both begin with the same three labels, and only the fourth, "E
// Range", separates them. Layout 1 keeps its stored range, while layout 0 gets the constant 0.
const TTextAttempt kOCVAttempts[] = {
    {"SetOCVLUOldTitles1", "CopyOCVLUparam1_2"},
    {"SetOCVLUOldTitles0", "CopyOCVLUparam0_2"},
};
const TTextAttempt kEVTAttempts[] = {
    {"SetEVTLUOldTitles0", "CopyEVTLUparam0_1"},
};
const TTextAttempt kCAAttempts[] = {
    {"SetCALUOldTitles0", "CopyCALUparam0_1"},
};
const TTextAttempt kCPAttempts[] = {
    {"SetCPLUOldTitles0", "CopyCPLUparam0_1"},
};
const TTextAttempt kCALimitAttempts[] = {
    {"SetCALIMITLUOldTitles0", "CopyCALIMITLUparam0_1"},
};
const TTextAttempt kCPLimitAttempts[] = {
    {"SetCPLIMITLUOldTitles0", "CopyCPLIMITLUparam0_1"},
};
// Code 122 has a single old layout, so its list holds one pair. An additional old layout would
// need a label set, a converter record and a pair here, with matching names in all three.
const TTextAttempt kCACAAttempts[] = {
    {"SetCACALUOldTitles0", "CopyCACALUparam0_1"},
};
const TTextAttempt kCPCAAttempts[] = {
    {"SetCPCALUOldTitles0", "CopyCPCALUparam0_1"},
};

// Each code listed here also appears in kLabelSets and kConverters. The order of the entries
// follows those tables, not the numeric order of the codes.
const TAttemptList kAttempts[] = {
    {{55}, kOCVAttempts},
    {{76}, kEVTAttempts},
    {{54}, kCAAttempts},
    {{56}, kCPAttempts},
    {{98}, kCALimitAttempts},
    {{96}, kCPLimitAttempts},
    {{122}, kCACAAttempts},
    {{121}, kCPCAAttempts},
};

// clang-format on

} // namespace own_chrono_tables
} // namespace

// Hands out a shared read-only family object, the same one on every call.
const TLayoutFamily& OwnChronoLayouts() {
    using namespace own_chrono_tables;
    // The table names resolve to the ones in own_chrono_tables through the using directive above,
    // so the directive must come before this line.
    static const TLayoutFamily family{"own chrono", kConverters, kLabelSets, kAttempts, {}};
    return family;
}

} // namespace lu::history
