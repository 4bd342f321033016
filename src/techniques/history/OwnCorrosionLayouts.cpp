// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
// Codes 54 to 134: LP, GC, CPP, PDP, PSP and ZRA.
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace own_corrosion_tables {

// clang-format off
// PDP layout 1 has no label set in the history: layout 0 with the current "Average" byte at +39.
const TOldSlot kSetPDPLUOldTitles1[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"Ei (V)", 2, 4, 12, 2},
    {"vs. init.", 20, 1, 16, 0},
    {"EL (V)", 2, 4, 17, 2},
    {"vs. init.", 20, 1, 21, 0},
    {"Ip", 2, 4, 22, 3},
    {"unit Ip", 1, 1, 26, 6},
    {"tb (s)", 2, 4, 27, 1},
    {"dE/dt (mV/s)", 2, 4, 31, 10},
    {"dE (V)", 2, 4, 35, 2},
    {"Average", 20, 1, 39, 0},
    {"Meas I from (%)", 2, 4, 40, 0},
    {"to (%)", 2, 4, 44, 0},
    {"I Range", 6, 4, 48, 8},
    {"E Range", 6, 4, 52, 0},
    {"Bandwidth", 6, 4, 56, 9},
};

// Fields are packed without padding: each offset is the previous offset plus the previous size.
// The one-byte "vs. init." at +16 therefore puts "EL (V)" at +17, off any four-byte boundary. The
// last field ends at 46 + 4 = 50, the old size given for this layout in both kConverters and
// kLabelSets, so a change to a row's size has to reach those two tables as well.
const TOldSlot kSetLPLUOldTitles0[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"Ei (V)", 2, 4, 12, 2},
    {"vs. init.", 20, 1, 16, 0},
    {"EL (V)", 2, 4, 17, 2},
    {"vs. init.", 20, 1, 21, 0},
    {"dE/dt (mV/s)", 2, 4, 22, 10},
    {"dE (V)", 2, 4, 26, 2},
    {"Meas I from (%)", 2, 4, 30, 0},
    {"to (%)", 2, 4, 34, 0},
    {"I Range", 6, 4, 38, 8},
    {"E Range", 6, 4, 42, 0},
    {"Bandwidth", 6, 4, 46, 9},
};

const TOldSlot kSetLPLUOldTitles1[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"Ei (V)", 2, 4, 12, 2},
    {"vs. init.", 20, 1, 16, 0},
    {"EL (V)", 2, 4, 17, 2},
    {"vs. init.", 20, 1, 21, 0},
    {"dE/dt (mV/s)", 2, 4, 22, 10},
    {"dE (V)", 2, 4, 26, 2},
    {"Average", 20, 1, 30, 0},
    {"Meas I from (%)", 2, 4, 31, 0},
    {"to (%)", 2, 4, 35, 0},
    {"I Range", 6, 4, 39, 8},
    {"E Range", 6, 4, 43, 0},
    {"Bandwidth", 6, 4, 47, 9},
};

// LP layout 0 with a second limit: "EL2 (V)" and its "vs. init." take 5 bytes at +22, so "dE/dt
// (mV/s)" moves from +22 to +27 and the total from 50 to 55. "vs. init." stands here three times,
// so that label alone does not identify a field; its place in the order does.
const TOldSlot kSetGCLUOldTitles0[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"Ei (V)", 2, 4, 12, 2},
    {"vs. init.", 20, 1, 16, 0},
    {"EL1 (V)", 2, 4, 17, 2},
    {"vs. init.", 20, 1, 21, 0},
    {"EL2 (V)", 2, 4, 22, 2},
    {"vs. init.", 20, 1, 26, 0},
    {"dE/dt (mV/s)", 2, 4, 27, 10},
    {"dE (V)", 2, 4, 31, 2},
    {"Meas I from (%)", 2, 4, 35, 0},
    {"to (%)", 2, 4, 39, 0},
    {"I Range", 6, 4, 43, 8},
    {"E Range", 6, 4, 47, 0},
    {"Bandwidth", 6, 4, 51, 9},
};

// GC layout 0 with "Average" at +35, which moves the last five fields up by one byte and gives 17
// rows and 56 bytes. The rows before +35 are the same in both layouts, so an edit to one of them
// belongs in both sets.
const TOldSlot kSetGCLUOldTitles1[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"Ei (V)", 2, 4, 12, 2},
    {"vs. init.", 20, 1, 16, 0},
    {"EL1 (V)", 2, 4, 17, 2},
    {"vs. init.", 20, 1, 21, 0},
    {"EL2 (V)", 2, 4, 22, 2},
    {"vs. init.", 20, 1, 26, 0},
    {"dE/dt (mV/s)", 2, 4, 27, 10},
    {"dE (V)", 2, 4, 31, 2},
    {"Average", 20, 1, 35, 0},
    {"Meas I from (%)", 2, 4, 36, 0},
    {"to (%)", 2, 4, 40, 0},
    {"I Range", 6, 4, 44, 8},
    {"E Range", 6, 4, 48, 0},
    {"Bandwidth", 6, 4, 52, 9},
};

// "dE/dt (mV/s)" stands before "Ei (V)" here, at +12, whereas the LP, GC and PDP sets have it
// behind the limits, so offsets cannot be carried over from those sets. "Ip" and "If" are each a
// four-byte value followed by a one-byte unit. The converter splits the run after "tb (s)", at old
// +35, to put in a byte that this layout does not have.
const TOldSlot kSetCPPLUOldTitles0[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"dE/dt (mV/s)", 2, 4, 12, 10},
    {"Ei (V)", 2, 4, 16, 2},
    {"vs. init.", 20, 1, 20, 0},
    {"EL (V)", 2, 4, 21, 2},
    {"vs. init.", 20, 1, 25, 0},
    {"Ip", 2, 4, 26, 3},
    {"unit Ip", 1, 1, 30, 6},
    {"tb (s)", 2, 4, 31, 1},
    {"Hold EL", 20, 1, 35, 0},
    {"dt (s)", 2, 4, 36, 1},
    {"Ef (V)", 2, 4, 40, 2},
    {"vs. init.", 20, 1, 44, 0},
    {"If", 2, 4, 45, 3},
    {"unit If", 1, 1, 49, 6},
    {"dE (V)", 2, 4, 50, 2},
    {"Meas I from (%)", 2, 4, 54, 0},
    {"to (%)", 2, 4, 58, 0},
    {"I Range", 6, 4, 62, 8},
    {"E Range", 6, 4, 66, 0},
    {"Bandwidth", 6, 4, 70, 9},
};

const TOldSlot kSetCPPLUOldTitles1[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"dE/dt (mV/s)", 2, 4, 12, 10},
    {"Ei (V)", 2, 4, 16, 2},
    {"vs. init.", 20, 1, 20, 0},
    {"EL (V)", 2, 4, 21, 2},
    {"vs. init.", 20, 1, 25, 0},
    {"Ip", 2, 4, 26, 3},
    {"unit Ip", 1, 1, 30, 6},
    {"tb (s)", 2, 4, 31, 1},
    {"Hold EL", 20, 1, 35, 0},
    {"dt (s)", 2, 4, 36, 1},
    {"Ef (V)", 2, 4, 40, 2},
    {"vs. init.", 20, 1, 44, 0},
    {"If", 2, 4, 45, 3},
    {"unit If", 1, 1, 49, 6},
    {"dE (V)", 2, 4, 50, 2},
    {"Average", 20, 1, 54, 0},
    {"Meas I from (%)", 2, 4, 55, 0},
    {"to (%)", 2, 4, 59, 0},
    {"I Range", 6, 4, 63, 8},
    {"E Range", 6, 4, 67, 0},
    {"Bandwidth", 6, 4, 71, 9},
};

// LP layout 0 with "Ip", "unit Ip" and "tb (s)" put in at +22. These take 4 + 1 + 4 = 9 bytes, so
// "dE/dt (mV/s)" moves from +22 to +31 and the total from 50 to 59.
const TOldSlot kSetPDPLUOldTitles0[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"Ei (V)", 2, 4, 12, 2},
    {"vs. init.", 20, 1, 16, 0},
    {"EL (V)", 2, 4, 17, 2},
    {"vs. init.", 20, 1, 21, 0},
    {"Ip", 2, 4, 22, 3},
    {"unit Ip", 1, 1, 26, 6},
    {"tb (s)", 2, 4, 27, 1},
    {"dE/dt (mV/s)", 2, 4, 31, 10},
    {"dE (V)", 2, 4, 35, 2},
    {"Meas I from (%)", 2, 4, 39, 0},
    {"to (%)", 2, 4, 43, 0},
    {"I Range", 6, 4, 47, 8},
    {"E Range", 6, 4, 51, 0},
    {"Bandwidth", 6, 4, 55, 9},
};

// PSP layout 0 as its converter reads it. The history's own set held two empty slots where the initial
// duration (a single in seconds, "ti (s)") stands and a third after "Bandwidth": its 17 rows described
// no layout, so no table of this layout could be read with it.
const TOldSlot kSetPSPLUOldTitles0[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"Ei (V)", 2, 4, 12, 2},
    {"vs. init.", 20, 1, 16, 0},
    {"ti (s)", 2, 4, 17, 1},
    {"Ip", 2, 4, 21, 3},
    {"unit Ip", 1, 1, 25, 6},
    {"tb (s)", 2, 4, 26, 1},
    {"dI", 2, 4, 30, 3},
    {"unit dI", 1, 1, 34, 6},
    {"dt (s)", 2, 4, 35, 1},
    {"I Range", 6, 4, 39, 8},
    {"E Range", 6, 4, 43, 0},
    {"Bandwidth", 6, 4, 47, 9},
};

// PSP layout 0 without "Ei (V)" and its "vs. init.", and with "Im" in place of "Ip". The 5 bytes
// left out put "ti (s)" at +12 instead of +17 and lower each later offset by 5, so the total is 51
// - 5 = 46. The converter adds one byte after each of "tR (s)", "ti (s)" and "tb (s)": 46 + 3 =
// 49.
const TOldSlot kSetZRALUOldTitles0[] = {
    {"tR (s)", 2, 4, 0, 1},
    {"dER (V)", 2, 4, 4, 2},
    {"dtR (s)", 2, 4, 8, 1},
    {"ti (s)", 2, 4, 12, 1},
    {"Im", 2, 4, 16, 3},
    {"unit Im", 1, 1, 20, 6},
    {"tb (s)", 2, 4, 21, 1},
    {"dI", 2, 4, 25, 3},
    {"unit dI", 1, 1, 29, 6},
    {"dt (s)", 2, 4, 30, 1},
    {"I Range", 6, 4, 34, 8},
    {"E Range", 6, 4, 38, 0},
    {"Bandwidth", 6, 4, 42, 9},
};

// CopyLPLUparam0_2: new NbParam 16, old NbParam 14, SweepSize 52, oSweepSize 50.
const TMapRow kCopyLPLUparam0_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 8, 5, 26, 4),
    Constant(10, 31, 1, 20, 0),
    CopyRun(11, 5, 32, 20, 30),
};

// CopyLPLUparam1_2: new NbParam 16, old NbParam 15, SweepSize 52, oSweepSize 51.
const TMapRow kCopyLPLUparam1_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 14, 5, 47, 4),
};

// CopyGCLUparam0_2: new NbParam 18, old NbParam 16, SweepSize 57, oSweepSize 55.
const TMapRow kCopyGCLUparam0_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 10, 5, 31, 4),
    Constant(12, 36, 1, 20, 0),
    CopyRun(13, 5, 37, 20, 35),
};

// CopyGCLUparam1_2: new NbParam 18, old NbParam 17, SweepSize 57, oSweepSize 56.
const TMapRow kCopyGCLUparam1_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 16, 5, 52, 4),
};

// CopyCPPLUparam0_2: new NbParam 26, old NbParam 23, SweepSize 77, oSweepSize 74.
const TMapRow kCopyCPPLUparam0_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 10, 5, 31, 4),
    Constant(12, 36, 1, 1, 3),
    CopyRun(13, 7, 37, 19, 35),
    Constant(20, 56, 1, 20, 0),
    CopyRun(21, 5, 57, 20, 54),
};

// CopyCPPLUparam1_2: new NbParam 26, old NbParam 24, SweepSize 77, oSweepSize 75.
const TMapRow kCopyCPPLUparam1_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 10, 5, 31, 4),
    Constant(12, 36, 1, 1, 3),
    CopyRun(13, 13, 37, 40, 35),
};

// CopyPDPLUparam0_2: new NbParam 20, old NbParam 17, SweepSize 62, oSweepSize 59.
const TMapRow kCopyPDPLUparam0_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 9, 5, 27, 4),
    Constant(11, 32, 1, 1, 3),
    CopyRun(12, 2, 33, 8, 31),
    Constant(14, 41, 1, 20, 0),
    CopyRun(15, 5, 42, 20, 39),
};

// CopyPDPLUparam1_2: new NbParam 20, old NbParam 18, SweepSize 62, oSweepSize 60.
const TMapRow kCopyPDPLUparam1_2[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 9, 5, 27, 4),
    Constant(11, 32, 1, 1, 3),
    CopyRun(12, 8, 33, 29, 31),
};

// CopyPSPLUparam0_1: new NbParam 18, old NbParam 15, SweepSize 54, oSweepSize 51.
const TMapRow kCopyPSPLUparam0_1[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 5, 5, 17, 4),
    Constant(7, 22, 1, 1, 3),
    CopyRun(8, 3, 23, 9, 21),
    Constant(11, 32, 1, 1, 3),
    CopyRun(12, 6, 33, 21, 30),
};

// CopyZRALUparam0_1: new NbParam 16, old NbParam 13, SweepSize 49, oSweepSize 46.
const TMapRow kCopyZRALUparam0_1[] = {
    Copy(0, 0, 4, 2, 0),
    Constant(1, 4, 1, 1, 3),
    CopyRun(2, 3, 5, 12, 4),
    Constant(5, 17, 1, 1, 3),
    CopyRun(6, 3, 18, 9, 16),
    Constant(9, 27, 1, 1, 3),
    CopyRun(10, 6, 28, 21, 25),
};

// Each record gives the technique code, the old field count and size, the new count and size, the
// label set that describes the old bytes, and the rows to apply. Both old layouts of a code go
// straight to the current one, without passing through each other. The fields added in this family
// are one byte each, so count and size grow alike: CPP layout 0 goes from 23 to 26 fields and from
// 74 to 77 bytes. Label sets are named by string, so the compiler does not catch a misspelt name.
const TConverterRecord kConverters[] = {
    {"CopyLPLUparam0_2", 77, 14, 50, 16, 52, "SetLPLUOldTitles0", kCopyLPLUparam0_2},
    {"CopyLPLUparam1_2", 77, 15, 51, 16, 52, "SetLPLUOldTitles1", kCopyLPLUparam1_2},
    {"CopyGCLUparam0_2", 78, 16, 55, 18, 57, "SetGCLUOldTitles0", kCopyGCLUparam0_2},
    {"CopyGCLUparam1_2", 78, 17, 56, 18, 57, "SetGCLUOldTitles1", kCopyGCLUparam1_2},
    {"CopyCPPLUparam0_2", 79, 23, 74, 26, 77, "SetCPPLUOldTitles0", kCopyCPPLUparam0_2},
    {"CopyCPPLUparam1_2", 79, 24, 75, 26, 77, "SetCPPLUOldTitles1", kCopyCPPLUparam1_2},
    {"CopyPDPLUparam0_2", 80, 17, 59, 20, 62, "SetPDPLUOldTitles0", kCopyPDPLUparam0_2},
    {"CopyPDPLUparam1_2", 80, 18, 60, 20, 62, "SetPDPLUOldTitles1", kCopyPDPLUparam1_2},
    {"CopyPSPLUparam0_1", 81, 15, 51, 18, 54, "SetPSPLUOldTitles0", kCopyPSPLUparam0_1},
    {"CopyZRALUparam0_1", 82, 13, 46, 16, 49, "SetZRALUOldTitles0", kCopyZRALUparam0_1},
};

// The closing number is the byte size of the old layout and must equal the last row's offset plus
// its size, for example 70 + 4 = 74 for CPP layout 0. It must also match the old size of the
// converter that names the set. Where a code has two sets here, their sizes differ by the
// "Average" byte.
const TLabelSet kLabelSets[] = {
    {"SetLPLUOldTitles0", {77}, kSetLPLUOldTitles0, 50},
    {"SetLPLUOldTitles1", {77}, kSetLPLUOldTitles1, 51},
    {"SetGCLUOldTitles0", {78}, kSetGCLUOldTitles0, 55},
    {"SetGCLUOldTitles1", {78}, kSetGCLUOldTitles1, 56},
    {"SetCPPLUOldTitles0", {79}, kSetCPPLUOldTitles0, 74},
    {"SetCPPLUOldTitles1", {79}, kSetCPPLUOldTitles1, 75},
    {"SetPDPLUOldTitles0", {80}, kSetPDPLUOldTitles0, 59},
    {"SetPDPLUOldTitles1", {80}, kSetPDPLUOldTitles1, 60},
    {"SetPSPLUOldTitles0", {81}, kSetPSPLUOldTitles0, 51},
    {"SetZRALUOldTitles0", {82}, kSetZRALUOldTitles0, 46},
};

// Layout 1 is listed before layout 0, the reverse of kLabelSets. Each set must stay with the
// converter made for its bytes: CopyLPLUparam1_2 reads 47 bytes from +4, up to 51, which would run
// one byte past the 50 bytes of layout 0.
const TTextAttempt kLPAttempts[] = {
    {"SetLPLUOldTitles1", "CopyLPLUparam1_2"},
    {"SetLPLUOldTitles0", "CopyLPLUparam0_2"},
};
const TTextAttempt kGCAttempts[] = {
    {"SetGCLUOldTitles1", "CopyGCLUparam1_2"},
    {"SetGCLUOldTitles0", "CopyGCLUparam0_2"},
};
// The two sets agree up to "dE (V)" at +50; what tells a printed table of one from the other is
// the "Average" label in the 19th place.
const TTextAttempt kCPPAttempts[] = {
    {"SetCPPLUOldTitles1", "CopyCPPLUparam1_2"},
    {"SetCPPLUOldTitles0", "CopyCPPLUparam0_2"},
};
// Both converters start with the same four rows and part after the byte written at new +32: layout
// 0 needs a constant for "Average" at +41, while layout 1 copies its own.
const TTextAttempt kPDPAttempts[] = {
    {"SetPDPLUOldTitles1", "CopyPDPLUparam1_2"},
    {"SetPDPLUOldTitles0", "CopyPDPLUparam0_2"},
};
// One old layout, hence one pair. The converter's first run takes 17 bytes from +4 to +21, which
// covers "ti (s)" at +17, so the set has to keep that row.
const TTextAttempt kPSPAttempts[] = {
    {"SetPSPLUOldTitles0", "CopyPSPLUparam0_1"},
};
const TTextAttempt kZRAAttempts[] = {
    {"SetZRALUOldTitles0", "CopyZRALUparam0_1"},
};

// Ties each technique code to its pairs. The code has to agree with the one in the kConverters and
// kLabelSets entries that the pairs name, and a new code needs an entry in all three tables.
const TAttemptList kAttempts[] = {
    {{77}, kLPAttempts},
    {{78}, kGCAttempts},
    {{79}, kCPPAttempts},
    {{80}, kPDPAttempts},
    {{81}, kPSPAttempts},
    {{82}, kZRAAttempts},
};

// clang-format on

} // namespace own_corrosion_tables
} // namespace

// Gives access to the tables above, which the unnamed namespace hides from other translation
// units. The result is one shared const object, so callers may keep the reference.
const TLayoutFamily& OwnCorrosionLayouts() {
    using namespace own_corrosion_tables;
    // Built on the first call, and C++ makes that initialization happen once even with several
    // threads. The tables have static storage duration, so they last as long as the family that is
    // built from them. The using-directive makes the bare names mean this family's tables, since
    // other families use the same names. The last member is left empty here.
    static const TLayoutFamily family{"own corrosion", kConverters, kLabelSets, kAttempts, {}};
    return family;
}

} // namespace lu::history
