// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace impedance_tables {

// clang-format off
const TOldSlot kSetZGALOldTitles0[] = {
    {"Is", 2, 4, 0, -1},
    {"unit Is", 1, 1, 4, -1},
    {"tIs (h:m:s)", 7, 8, 5, -1},
    {"fi", 2, 4, 13, -1},
    {"unit fi", 1, 1, 17, -1},
    {"ff", 2, 4, 18, -1},
    {"unit ff", 1, 1, 22, -1},
    {"Sel Nd", 9, 1, 23, -1},
    {"Nd", 6, 4, 24, -1},
    {"Nt", 6, 4, 28, -1},
    {"Log", 9, 1, 32, -1},
    {"Ia", 2, 4, 33, -1},
    {"unit Ia", 1, 1, 37, -1},
    {"Na", 6, 4, 38, -1},
    {"I Range", 1, 1, 42, 8},
    {"Bandwidth", 1, 1, 43, 9},
    {"corr", 1, 1, 44, -1},
};

// ZGAL layout 1 has 20 slots in 47 bytes: "vs." and "Iprev" add two bytes, tIs shrinks from 8 to
// 4, and nc cycles adds four at the end, so 45 + 2 - 4 + 4 = 47. The target has a single byte
// where this layout has two, so the converter uses a Selector row that names both old offsets, 5
// and 6, to fill new slot 3.
const TOldSlot kSetZGALOldTitles1[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 0},
    {"Iprev", 1, 1, 6, 0},
    {"tIs (h:m:s)", 17, 4, 7, 1},
    {"fi", 2, 4, 11, 5},
    {"unit fi", 1, 1, 15, 7},
    {"ff", 2, 4, 16, 5},
    {"unit ff", 1, 1, 20, 7},
    {"Sel Nd", 9, 1, 21, 0},
    {"Nd", 6, 4, 22, 0},
    {"Nt", 6, 4, 26, 0},
    {"Log", 9, 1, 30, 0},
    {"Ia", 2, 4, 31, 3},
    {"unit Ia", 1, 1, 35, 6},
    {"Na", 6, 4, 36, 0},
    {"I Range", 1, 1, 40, 8},
    {"Bandwidth", 1, 1, 41, 9},
    {"corr", 1, 1, 42, 0},
    {"nc cycles", 6, 4, 43, 0},
};

// Layout 2 keeps one "vs." byte and drops "Iprev", which moves tIs from 7 to 6 and shortens the
// sweep to 46 bytes. The converter can now copy Is, its unit, "vs." and tIs in one run of 10
// bytes, with no Selector row.
const TOldSlot kSetZGALOldTitles2[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"tIs (h:m:s)", 17, 4, 6, 1},
    {"fi", 2, 4, 10, 5},
    {"unit fi", 1, 1, 14, 7},
    {"ff", 2, 4, 15, 5},
    {"unit ff", 1, 1, 19, 7},
    {"Sel Nd", 9, 1, 20, 0},
    {"Nd", 6, 4, 21, 0},
    {"Nt", 6, 4, 25, 0},
    {"Log", 9, 1, 29, 0},
    {"Ia", 2, 4, 30, 3},
    {"unit Ia", 1, 1, 34, 6},
    {"Na", 6, 4, 35, 0},
    {"I Range", 1, 1, 39, 8},
    {"Bandwidth", 1, 1, 40, 9},
    {"corr", 1, 1, 41, 0},
    {"nc cycles", 6, 4, 42, 0},
};

// Layout 3 inserts record, dE and dt after tIs, 1 + 4 + 4 = 9 bytes, so fi moves from 10 to 19 and
// the total from 46 to 55. For layouts 0 to 2 the converter writes zeros into the matching target
// slots 5 to 7. From here on the first 17 slots follow the target order, and one run of 44 bytes
// carries them from old offset 0 to new offset 1.
const TOldSlot kSetZGALOldTitles3[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"tIs (h:m:s)", 17, 4, 6, 1},
    {"record", 20, 1, 10, 0},
    {"dE (mV)", 2, 4, 11, 2},
    {"dt (s)", 2, 4, 15, 1},
    {"fi", 2, 4, 19, 5},
    {"unit fi", 1, 1, 23, 7},
    {"ff", 2, 4, 24, 5},
    {"unit ff", 1, 1, 28, 7},
    {"Sel Nd", 9, 1, 29, 0},
    {"Nd", 6, 4, 30, 0},
    {"Nt", 6, 4, 34, 0},
    {"Log", 9, 1, 38, 0},
    {"Ia", 2, 4, 39, 3},
    {"unit Ia", 1, 1, 43, 6},
    {"Na", 6, 4, 44, 0},
    {"I Range", 1, 1, 48, 8},
    {"Bandwidth", 1, 1, 49, 9},
    {"corr", 20, 1, 50, 0},
    {"nc cycles", 6, 4, 51, 0},
};

// Layout 4 adds pw at offset 44, just before Na, for 23 slots in 59 bytes. The earlier maps put a
// constant 0 into the pw slot and copy Na on its own; this one extends the leading run through
// both, 19 slots and 52 bytes. The tail from I Range on still needs its own run, since two Extra
// rows of 4 bytes each stand before it in the target.
const TOldSlot kSetZGALOldTitles4[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"tIs (h:m:s)", 17, 4, 6, 1},
    {"record", 20, 1, 10, 0},
    {"dE (mV)", 2, 4, 11, 2},
    {"dt (s)", 2, 4, 15, 1},
    {"fi", 2, 4, 19, 5},
    {"unit fi", 1, 1, 23, 7},
    {"ff", 2, 4, 24, 5},
    {"unit ff", 1, 1, 28, 7},
    {"Sel Nd", 9, 1, 29, 0},
    {"Nd", 6, 4, 30, 0},
    {"Nt", 6, 4, 34, 0},
    {"Log", 9, 1, 38, 0},
    {"Ia", 2, 4, 39, 3},
    {"unit Ia", 1, 1, 43, 6},
    {"pw", 2, 4, 44, 0},
    {"Na", 6, 4, 48, 0},
    {"I Range", 1, 1, 52, 8},
    {"Bandwidth", 1, 1, 53, 9},
    {"corr", 20, 1, 54, 0},
    {"nc cycles", 6, 4, 55, 0},
};

// Layout 5 puts "Multi Sine" in front, so each older slot moves up by one byte and the total
// becomes 60. Old and new offsets now coincide for the first 20 slots, and the converter copies
// these 53 bytes in place. The shift begins at I Range, which goes from 53 to 61 because of the 8
// bytes that the two Extra rows take.
const TOldSlot kSetZGALOldTitles5[] = {
    {"Multi Sine", 9, 1, 0, 0},
    {"Is", 2, 4, 1, 3},
    {"unit Is", 1, 1, 5, 6},
    {"vs.", 1, 1, 6, 20},
    {"tIs (h:m:s)", 17, 4, 7, 1},
    {"record", 20, 1, 11, 0},
    {"dE (mV)", 2, 4, 12, 2},
    {"dt (s)", 2, 4, 16, 1},
    {"fi", 2, 4, 20, 5},
    {"unit fi", 1, 1, 24, 7},
    {"ff", 2, 4, 25, 5},
    {"unit ff", 1, 1, 29, 7},
    {"Sel Nd", 9, 1, 30, 0},
    {"Nd", 6, 4, 31, 0},
    {"Nt", 6, 4, 35, 0},
    {"Log", 9, 1, 39, 0},
    {"Ia", 2, 4, 40, 3},
    {"unit Ia", 1, 1, 44, 6},
    {"pw", 2, 4, 45, 0},
    {"Na", 6, 4, 49, 0},
    {"I Range", 1, 1, 53, 8},
    {"Bandwidth", 1, 1, 54, 9},
    {"corr", 20, 1, 55, 0},
    {"nc cycles", 6, 4, 56, 0},
};

// Layout 6 appends "goto Ns'", "nr cycles" and "inc. cycle", 4 + 4 + 1 = 9 bytes, for 27 slots in
// 69 bytes. The older maps fill these last target slots 26 to 28 with zeros. Here the final run
// takes 7 slots, 16 bytes from old offset 53 to new offset 61, and the only slots without an old
// source are the two Extra ones: 69 + 8 = 77.
const TOldSlot kSetZGALOldTitles6[] = {
    {"Multi Sine", 9, 1, 0, 0},
    {"Is", 2, 4, 1, 3},
    {"unit Is", 1, 1, 5, 6},
    {"vs.", 1, 1, 6, 20},
    {"tIs (h:m:s)", 17, 4, 7, 1},
    {"record", 20, 1, 11, 0},
    {"dE (mV)", 2, 4, 12, 2},
    {"dt (s)", 2, 4, 16, 1},
    {"fi", 2, 4, 20, 5},
    {"unit fi", 1, 1, 24, 7},
    {"ff", 2, 4, 25, 5},
    {"unit ff", 1, 1, 29, 7},
    {"Sel Nd", 9, 1, 30, 0},
    {"Nd", 6, 4, 31, 0},
    {"Nt", 6, 4, 35, 0},
    {"Log", 9, 1, 39, 0},
    {"Ia", 2, 4, 40, 3},
    {"unit Ia", 1, 1, 44, 6},
    {"pw", 2, 4, 45, 0},
    {"Na", 6, 4, 49, 0},
    {"I Range", 1, 1, 53, 8},
    {"Bandwidth", 1, 1, 54, 9},
    {"corr", 20, 1, 55, 0},
    {"nc cycles", 6, 4, 56, 0},
    {"goto Ns'", 6, 4, 60, 0},
    {"nr cycles", 6, 4, 64, -1},
    {"inc. cycle", 20, 1, 68, 0},
};
// ZPOT layout 0 holds a selection byte and two alternative values, E at offset 1 and dE at offset
// 5, where the target has one value and one selector. The converter passes the offsets 0, 5 and 1
// to a Choose row for the value, and the SelectorOf row after it refers back to that slot 1. The
// two rows belong together: changing these three offsets or the slot number in one affects the
// other.
const TOldSlot kSetZPOTOldTitles0[] = {
    {"Sel E", 9, 1, 0, -1},
    {"E (V)", 2, 4, 1, -1},
    {"dE (mV)", 2, 4, 5, -1},
    {"tE (h:m:s)", 7, 8, 9, -1},
    {"fi", 2, 4, 17, -1},
    {"unit fi", 1, 1, 21, -1},
    {"ff", 2, 4, 22, -1},
    {"unit ff", 1, 1, 26, -1},
    {"Sel Nd", 9, 1, 27, -1},
    {"Nd", 6, 4, 28, -1},
    {"Nt", 6, 4, 32, -1},
    {"Log", 9, 1, 36, -1},
    {"Vpp (mV)", 2, 4, 37, -1},
    {"Na", 6, 4, 41, -1},
    {"I Range", 1, 1, 45, 8},
    {"Bandwidth", 1, 1, 46, 9},
    {"corr", 1, 1, 47, -1},
};

// Layout 1 replaces the selection byte, E and dE with E, "vs." and "Eprev", 9 bytes becoming 6. tE
// shrinks from 8 to 4 and nc cycles adds 4, so the total goes from 48 to 45. As in ZGAL layout 1,
// a Selector row reads both bytes, here at offsets 4 and 5, to fill the one target slot.
const TOldSlot kSetZPOTOldTitles1[] = {
    {"E (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 0},
    {"Eprev", 1, 1, 5, 18},
    {"tE (h:m:s)", 17, 4, 6, 1},
    {"fi", 2, 4, 10, 5},
    {"unit fi", 1, 1, 14, 7},
    {"ff", 2, 4, 15, 5},
    {"unit ff", 1, 1, 19, 7},
    {"Sel Nd", 9, 1, 20, 0},
    {"Nd", 6, 4, 21, 0},
    {"Nt", 6, 4, 25, 0},
    {"Log", 9, 1, 29, 0},
    {"Vpp (mV)", 2, 4, 30, 2},
    {"Na", 6, 4, 34, 0},
    {"I Range", 1, 1, 38, 8},
    {"Bandwidth", 1, 1, 39, 9},
    {"corr", 1, 1, 40, 0},
    {"nc cycles", 6, 4, 41, 0},
};

// Layout 2 drops "Eprev", so tE moves from 6 to 5 and the sweep takes 44 bytes. It has 17 slots,
// the same count as layout 0, so the count alone does not identify the layout; the byte size, 44
// against 48, and the labels do.
const TOldSlot kSetZPOTOldTitles2[] = {
    {"E (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"tE (h:m:s)", 17, 4, 5, 1},
    {"fi", 2, 4, 9, 5},
    {"unit fi", 1, 1, 13, 7},
    {"ff", 2, 4, 14, 5},
    {"unit ff", 1, 1, 18, 7},
    {"Sel Nd", 9, 1, 19, 0},
    {"Nd", 6, 4, 20, 0},
    {"Nt", 6, 4, 24, 0},
    {"Log", 9, 1, 28, 0},
    {"Vpp (mV)", 2, 4, 29, 2},
    {"Na", 6, 4, 33, 0},
    {"I Range", 1, 1, 37, 8},
    {"Bandwidth", 1, 1, 38, 9},
    {"corr", 20, 1, 39, 0},
    {"nc cycles", 6, 4, 40, 0},
};

// Layout 3 inserts record, dI, its unit and dt at offset 9. That is 10 bytes, one more than the
// ZGAL counterpart, because dI has a separate unit byte while dE there is labelled in mV. The
// older maps fill these four target slots with the constants 0, 0, 1 and 0; here they fall inside
// a single run of 15 slots and 39 bytes.
const TOldSlot kSetZPOTOldTitles3[] = {
    {"E (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"tE (h:m:s)", 17, 4, 5, 1},
    {"record", 20, 1, 9, 0},
    {"dI", 2, 4, 10, 3},
    {"unit dI", 1, 1, 14, 6},
    {"dt (s)", 2, 4, 15, 1},
    {"fi", 2, 4, 19, 5},
    {"unit fi", 1, 1, 23, 7},
    {"ff", 2, 4, 24, 5},
    {"unit ff", 1, 1, 28, 7},
    {"Sel Nd", 9, 1, 29, 0},
    {"Nd", 6, 4, 30, 0},
    {"Nt", 6, 4, 34, 0},
    {"Log", 9, 1, 38, 0},
    {"Vpp (mV)", 2, 4, 39, 2},
    {"Na", 6, 4, 43, 0},
    {"I Range", 1, 1, 47, 8},
    {"Bandwidth", 1, 1, 48, 9},
    {"corr", 20, 1, 49, 0},
    {"nc cycles", 6, 4, 50, 0},
};

// Layout 4 adds pw at offset 43, for 22 slots in 58 bytes. Unlike in the ZGAL map, the leading run
// cannot be extended over pw and Na, because "Vpp (mV)" lies between and has to pass through a
// Half row. The copy is therefore split: 39 bytes before it, the 4 bytes of Vpp at old offset 39,
// then pw and Na as 8 bytes from 43.
const TOldSlot kSetZPOTOldTitles4[] = {
    {"E (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"tE (h:m:s)", 17, 4, 5, 1},
    {"record", 20, 1, 9, 0},
    {"dI", 2, 4, 10, 3},
    {"unit dI", 1, 1, 14, 6},
    {"dt (s)", 2, 4, 15, 1},
    {"fi", 2, 4, 19, 5},
    {"unit fi", 1, 1, 23, 7},
    {"ff", 2, 4, 24, 5},
    {"unit ff", 1, 1, 28, 7},
    {"Sel Nd", 9, 1, 29, 0},
    {"Nd", 6, 4, 30, 0},
    {"Nt", 6, 4, 34, 0},
    {"Log", 9, 1, 38, 0},
    {"Vpp (mV)", 2, 4, 39, 2},
    {"pw", 2, 4, 43, 0},
    {"Na", 6, 4, 47, 0},
    {"I Range", 1, 1, 51, 8},
    {"Bandwidth", 1, 1, 52, 9},
    {"corr", 20, 1, 53, 0},
    {"nc cycles", 6, 4, 54, 0},
};

// Layout 5 puts "Multi Sine" in front, and old and new offsets then agree up to Log. Vpp also
// stays at offset 40 in both, yet it must not be merged into the run of 40 bytes before it: the
// value still has to be halved, so it keeps its own Half row.
const TOldSlot kSetZPOTOldTitles5[] = {
    {"Multi Sine", 9, 1, 0, 0},
    {"E (V)", 2, 4, 1, 2},
    {"vs.", 1, 1, 5, 18},
    {"tE (h:m:s)", 17, 4, 6, 1},
    {"record", 20, 1, 10, 0},
    {"dI", 2, 4, 11, 3},
    {"unit dI", 1, 1, 15, 6},
    {"dt (s)", 2, 4, 16, 1},
    {"fi", 2, 4, 20, 5},
    {"unit fi", 1, 1, 24, 7},
    {"ff", 2, 4, 25, 5},
    {"unit ff", 1, 1, 29, 7},
    {"Sel Nd", 9, 1, 30, 0},
    {"Nd", 6, 4, 31, 0},
    {"Nt", 6, 4, 35, 0},
    {"Log", 9, 1, 39, 0},
    {"Vpp (mV)", 2, 4, 40, 2},
    {"pw", 2, 4, 44, 0},
    {"Na", 6, 4, 48, 0},
    {"I Range", 1, 1, 52, 8},
    {"Bandwidth", 1, 1, 53, 9},
    {"corr", 20, 1, 54, 0},
    {"nc cycles", 6, 4, 55, 0},
};

// Layout 6 stores "Va (mV)" at offset 40, where layout 5 has "Vpp (mV)", and appends the three
// loop slots for 26 slots in 68 bytes. Its map has no Half row, and the leading run of 52 bytes
// includes the amplitude. A Vpp of 20 in layout 5 thus becomes 10, while a Va of 10 here stays 10.
// Layouts 5 and 6 agree in offset and width over the first 23 slots, so only this label shows
// which reading applies.
const TOldSlot kSetZPOTOldTitles6[] = {
    {"Multi Sine", 9, 1, 0, 0},
    {"E (V)", 2, 4, 1, 2},
    {"vs.", 1, 1, 5, 18},
    {"tE (h:m:s)", 17, 4, 6, 1},
    {"record", 20, 1, 10, 0},
    {"dI", 2, 4, 11, 3},
    {"unit dI", 1, 1, 15, 6},
    {"dt (s)", 2, 4, 16, 1},
    {"fi", 2, 4, 20, 5},
    {"unit fi", 1, 1, 24, 7},
    {"ff", 2, 4, 25, 5},
    {"unit ff", 1, 1, 29, 7},
    {"Sel Nd", 9, 1, 30, 0},
    {"Nd", 6, 4, 31, 0},
    {"Nt", 6, 4, 35, 0},
    {"Log", 9, 1, 39, 0},
    {"Va (mV)", 2, 4, 40, 2},
    {"pw", 2, 4, 44, 0},
    {"Na", 6, 4, 48, 0},
    {"I Range", 1, 1, 52, 8},
    {"Bandwidth", 1, 1, 53, 9},
    {"corr", 20, 1, 54, 0},
    {"nc cycles", 6, 4, 55, 0},
    {"goto Ns'", 6, 4, 59, 0},
    {"nr cycles", 6, 4, 63, 0},
    {"inc. cycle", 20, 1, 67, 0},
};
// CopyZGALparam0_7: new NbParam 29, old NbParam 17, SweepSize 77, oSweepSize 45.
const TMapRow kCopyZGALparam0_7[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 2, 1, 5, 0),
    Constant(3, 6, 1, 1, 2),
    Fix(4, 7, 4, 17, EFixUp::DoubleToSingle, 5),
    Constant(5, 11, 1, 20, 0),
    Constant(6, 12, 4, 2, 0),
    Constant(7, 16, 4, 2, 0),
    CopyRun(8, 10, 20, 25, 13),
    Constant(18, 45, 4, 2, 0),
    Copy(19, 49, 4, 6, 38),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 3, 61, 3, 42),
    Constant(25, 64, 4, 6, 0),
    Constant(26, 68, 4, 6, 0),
    Constant(27, 72, 4, 6, 0),
    Constant(28, 76, 1, 20, 0),
};

// CopyZGALparam1_7: new NbParam 29, old NbParam 20, SweepSize 77, oSweepSize 47.
const TMapRow kCopyZGALparam1_7[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 2, 1, 5, 0),
    Selector(3, 6, EFixUp::SelectorByFlag, 5, 6, 2),
    Copy(4, 7, 4, 17, 7),
    Constant(5, 11, 1, 20, 0),
    Constant(6, 12, 4, 2, 0),
    Constant(7, 16, 4, 2, 0),
    CopyRun(8, 10, 20, 25, 11),
    Constant(18, 45, 4, 2, 0),
    Copy(19, 49, 4, 6, 36),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 4, 61, 7, 40),
    Constant(26, 68, 4, 6, 0),
    Constant(27, 72, 4, 6, 0),
    Constant(28, 76, 1, 20, 0),
};

// CopyZGALparam2_7: new NbParam 29, old NbParam 19, SweepSize 77, oSweepSize 46.
const TMapRow kCopyZGALparam2_7[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 4, 1, 10, 0),
    Constant(5, 11, 1, 20, 0),
    Constant(6, 12, 4, 2, 0),
    Constant(7, 16, 4, 2, 0),
    CopyRun(8, 10, 20, 25, 10),
    Constant(18, 45, 4, 2, 0),
    Copy(19, 49, 4, 6, 35),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 4, 61, 7, 39),
    Constant(26, 68, 4, 6, 0),
    Constant(27, 72, 4, 6, 0),
    Constant(28, 76, 1, 20, 0),
};

// CopyZGALparam3_7: new NbParam 29, old NbParam 22, SweepSize 77, oSweepSize 55.
const TMapRow kCopyZGALparam3_7[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 17, 1, 44, 0),
    Constant(18, 45, 4, 2, 0),
    Copy(19, 49, 4, 6, 44),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 4, 61, 7, 48),
    Constant(26, 68, 4, 6, 0),
    Constant(27, 72, 4, 6, 0),
    Constant(28, 76, 1, 20, 0),
};

// CopyZGALparam4_7: new NbParam 29, old NbParam 23, SweepSize 77, oSweepSize 59.
const TMapRow kCopyZGALparam4_7[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 19, 1, 52, 0),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 4, 61, 7, 52),
    Constant(26, 68, 4, 6, 0),
    Constant(27, 72, 4, 6, 0),
    Constant(28, 76, 1, 20, 0),
};

// CopyZGALparam5_7: new NbParam 29, old NbParam 24, SweepSize 77, oSweepSize 60.
const TMapRow kCopyZGALparam5_7[] = {
    CopyRun(0, 20, 0, 53, 0),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 4, 61, 7, 53),
    Constant(26, 68, 4, 6, 0),
    Constant(27, 72, 4, 6, 0),
    Constant(28, 76, 1, 20, 0),
};

// CopyZGALparam6_7: new NbParam 29, old NbParam 27, SweepSize 77, oSweepSize 69.
const TMapRow kCopyZGALparam6_7[] = {
    CopyRun(0, 20, 0, 53, 0),
    Extra(20, 53, 1),
    Extra(21, 57, 2),
    CopyRun(22, 7, 61, 16, 53),
};

// CopyZPOTparam0_7: new NbParam 28, old NbParam 17, SweepSize 76, oSweepSize 48.
const TMapRow kCopyZPOTparam0_7[] = {
    Constant(0, 0, 1, 9, 0),
    Choose(1, 1, 4, 2, EFixUp::EByFlag, 0, 5, 1),
    SelectorOf(2, 5, 1),
    Fix(3, 6, 4, 17, EFixUp::DoubleToSingle, 9),
    Constant(4, 10, 1, 20, 0),
    Constant(5, 11, 4, 2, 0),
    Constant(6, 15, 1, 1, 1),
    Constant(7, 16, 4, 2, 0),
    CopyRun(8, 8, 20, 20, 17),
    Fix(16, 40, 4, 2, EFixUp::Half, 37),
    Constant(17, 44, 4, 2, 0),
    Copy(18, 48, 4, 6, 41),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 3, 60, 3, 45),
    Constant(24, 63, 4, 6, 0),
    Constant(25, 67, 4, 6, 0),
    Constant(26, 71, 4, 6, 0),
    Constant(27, 75, 1, 20, 0),
};

// CopyZPOTparam1_7: new NbParam 28, old NbParam 18, SweepSize 76, oSweepSize 45.
const TMapRow kCopyZPOTparam1_7[] = {
    Constant(0, 0, 1, 9, 0),
    Copy(1, 1, 4, 2, 0),
    Selector(2, 5, EFixUp::SelectorByFlag, 4, 5, 4),
    Copy(3, 6, 4, 17, 6),
    Constant(4, 10, 1, 20, 0),
    Constant(5, 11, 4, 2, 0),
    Constant(6, 15, 1, 1, 1),
    Constant(7, 16, 4, 2, 0),
    CopyRun(8, 8, 20, 20, 10),
    Fix(16, 40, 4, 2, EFixUp::Half, 30),
    Constant(17, 44, 4, 2, 0),
    Copy(18, 48, 4, 6, 34),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 4, 60, 7, 38),
    Constant(25, 67, 4, 6, 0),
    Constant(26, 71, 4, 6, 0),
    Constant(27, 75, 1, 20, 0),
};

// CopyZPOTparam2_7: new NbParam 28, old NbParam 17, SweepSize 76, oSweepSize 44.
const TMapRow kCopyZPOTparam2_7[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 3, 1, 9, 0),
    Constant(4, 10, 1, 20, 0),
    Constant(5, 11, 4, 2, 0),
    Constant(6, 15, 1, 1, 1),
    Constant(7, 16, 4, 2, 0),
    CopyRun(8, 8, 20, 20, 9),
    Fix(16, 40, 4, 2, EFixUp::Half, 29),
    Constant(17, 44, 4, 2, 0),
    Copy(18, 48, 4, 6, 33),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 4, 60, 7, 37),
    Constant(25, 67, 4, 6, 0),
    Constant(26, 71, 4, 6, 0),
    Constant(27, 75, 1, 20, 0),
};

// CopyZPOTparam3_7: new NbParam 28, old NbParam 21, SweepSize 76, oSweepSize 54.
const TMapRow kCopyZPOTparam3_7[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 15, 1, 39, 0),
    Fix(16, 40, 4, 2, EFixUp::Half, 39),
    Constant(17, 44, 4, 2, 0),
    Copy(18, 48, 4, 6, 43),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 4, 60, 7, 47),
    Constant(25, 67, 4, 6, 0),
    Constant(26, 71, 4, 6, 0),
    Constant(27, 75, 1, 20, 0),
};

// CopyZPOTparam4_7: new NbParam 28, old NbParam 22, SweepSize 76, oSweepSize 58.
const TMapRow kCopyZPOTparam4_7[] = {
    Constant(0, 0, 1, 9, 0),
    CopyRun(1, 15, 1, 39, 0),
    Fix(16, 40, 4, 2, EFixUp::Half, 39),
    CopyRun(17, 2, 44, 8, 43),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 4, 60, 7, 51),
    Constant(25, 67, 4, 6, 0),
    Constant(26, 71, 4, 6, 0),
    Constant(27, 75, 1, 20, 0),
};

// CopyZPOTparam5_7: new NbParam 28, old NbParam 23, SweepSize 76, oSweepSize 59.
const TMapRow kCopyZPOTparam5_7[] = {
    CopyRun(0, 16, 0, 40, 0),
    Fix(16, 40, 4, 2, EFixUp::Half, 40),
    CopyRun(17, 2, 44, 8, 44),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 4, 60, 7, 52),
    Constant(25, 67, 4, 6, 0),
    Constant(26, 71, 4, 6, 0),
    Constant(27, 75, 1, 20, 0),
};

// CopyZPOTparam6_7: new NbParam 28, old NbParam 26, SweepSize 76, oSweepSize 68.
const TMapRow kCopyZPOTparam6_7[] = {
    CopyRun(0, 19, 0, 52, 0),
    Extra(19, 52, 1),
    Extra(20, 56, 2),
    CopyRun(21, 7, 60, 16, 52),
};

// Records with 29 lead to a sweep of 28 slots and 76 bytes, those with 30 to one of 29 slots and
// 77 bytes. All maps go directly to that target rather than through the next layout, so a change
// to a target layout means editing all seven maps of its group, including the new counts here. The
// old sizes can be checked against the last row of a map: CopyZPOTparam3_7 ends its reading with 7
// bytes from offset 47, and 47 + 7 = 54.
const TConverterRecord kImpedanceConverters[] = {
    {"CopyZPOTparam0_7", 29, 17, 48, 28, 76, "SetZPOTOldTitles0", kCopyZPOTparam0_7},
    {"CopyZPOTparam1_7", 29, 18, 45, 28, 76, "SetZPOTOldTitles1", kCopyZPOTparam1_7},
    {"CopyZPOTparam2_7", 29, 17, 44, 28, 76, "SetZPOTOldTitles2", kCopyZPOTparam2_7},
    {"CopyZPOTparam3_7", 29, 21, 54, 28, 76, "SetZPOTOldTitles3", kCopyZPOTparam3_7},
    {"CopyZPOTparam4_7", 29, 22, 58, 28, 76, "SetZPOTOldTitles4", kCopyZPOTparam4_7},
    {"CopyZPOTparam5_7", 29, 23, 59, 28, 76, "SetZPOTOldTitles5", kCopyZPOTparam5_7},
    {"CopyZPOTparam6_7", 29, 26, 68, 28, 76, "SetZPOTOldTitles6", kCopyZPOTparam6_7},
    {"CopyZGALparam0_7", 30, 17, 45, 29, 77, "SetZGALOldTitles0", kCopyZGALparam0_7},
    {"CopyZGALparam1_7", 30, 20, 47, 29, 77, "SetZGALOldTitles1", kCopyZGALparam1_7},
    {"CopyZGALparam2_7", 30, 19, 46, 29, 77, "SetZGALOldTitles2", kCopyZGALparam2_7},
    {"CopyZGALparam3_7", 30, 22, 55, 29, 77, "SetZGALOldTitles3", kCopyZGALparam3_7},
    {"CopyZGALparam4_7", 30, 23, 59, 29, 77, "SetZGALOldTitles4", kCopyZGALparam4_7},
    {"CopyZGALparam5_7", 30, 24, 60, 29, 77, "SetZGALOldTitles5", kCopyZGALparam5_7},
    {"CopyZGALparam6_7", 30, 27, 69, 29, 77, "SetZGALOldTitles6", kCopyZGALparam6_7},
};

// Sizes are unique within 29 and within 30 but not across them: 45 is ZPOT layout 1 and also ZGAL
// layout 0, and 59 is ZPOT layout 5 and also ZGAL layout 4. A size therefore means something only
// together with the number in braces. Sizes do not grow steadily either, as ZPOT goes 48, 45, 44
// before rising to 54.
const TLabelSet kImpedanceLabelSets[] = {
    {"SetZPOTOldTitles0", {29}, kSetZPOTOldTitles0, 48},
    {"SetZPOTOldTitles1", {29}, kSetZPOTOldTitles1, 45},
    {"SetZPOTOldTitles2", {29}, kSetZPOTOldTitles2, 44},
    {"SetZPOTOldTitles3", {29}, kSetZPOTOldTitles3, 54},
    {"SetZPOTOldTitles4", {29}, kSetZPOTOldTitles4, 58},
    {"SetZPOTOldTitles5", {29}, kSetZPOTOldTitles5, 59},
    {"SetZPOTOldTitles6", {29}, kSetZPOTOldTitles6, 68},
    {"SetZGALOldTitles0", {30}, kSetZGALOldTitles0, 45},
    {"SetZGALOldTitles1", {30}, kSetZGALOldTitles1, 47},
    {"SetZGALOldTitles2", {30}, kSetZGALOldTitles2, 46},
    {"SetZGALOldTitles3", {30}, kSetZGALOldTitles3, 55},
    {"SetZGALOldTitles4", {30}, kSetZGALOldTitles4, 59},
    {"SetZGALOldTitles5", {30}, kSetZGALOldTitles5, 60},
    {"SetZGALOldTitles6", {30}, kSetZGALOldTitles6, 69},
};

// Pairs run from layout 6 down to layout 0, and the digits of the two names in a pair have to
// agree. A mix-up between 5 and 6 would be hard to notice, as the shared slots have equal offsets,
// but the amplitude would come out wrong by a factor of two.
const TTextAttempt kPEISAttempts[] = {
    {"SetZPOTOldTitles6", "CopyZPOTparam6_7"},
    {"SetZPOTOldTitles5", "CopyZPOTparam5_7"},
    {"SetZPOTOldTitles4", "CopyZPOTparam4_7"},
    {"SetZPOTOldTitles3", "CopyZPOTparam3_7"},
    {"SetZPOTOldTitles2", "CopyZPOTparam2_7"},
    {"SetZPOTOldTitles1", "CopyZPOTparam1_7"},
    {"SetZPOTOldTitles0", "CopyZPOTparam0_7"},
};
// Same arrangement for ZGAL. The 24 labels of layout 5 are exactly the first 24 of layout 6, so
// these two differ only by the three slots at the end, and no value needs halving in either.
const TTextAttempt kGEISAttempts[] = {
    {"SetZGALOldTitles6", "CopyZGALparam6_7"},
    {"SetZGALOldTitles5", "CopyZGALparam5_7"},
    {"SetZGALOldTitles4", "CopyZGALparam4_7"},
    {"SetZGALOldTitles3", "CopyZGALparam3_7"},
    {"SetZGALOldTitles2", "CopyZGALparam2_7"},
    {"SetZGALOldTitles1", "CopyZGALparam1_7"},
    {"SetZGALOldTitles0", "CopyZGALparam0_7"},
};

// Each number has its own list, since the two groups share neither label sets nor converters. A
// new old layout needs an entry in the pair list as well as a label set and a converter record.
const TAttemptList kImpedanceAttempts[] = {
    {{29}, kPEISAttempts},
    {{30}, kGEISAttempts},
};
// clang-format on

} // namespace impedance_tables
} // namespace

// Returns both groups, ZPOT and ZGAL, as one family; the numbers 29 and 30 inside the tables keep
// them apart. The using directive is confined to the function body, so the table names do not
// spill into the rest of the namespace.
const TLayoutFamily& ImpedanceLayouts() {
    using namespace impedance_tables;
    // Built on the first call and kept until the program ends; concurrent first calls wait for a
    // single initialisation. The three tables have to stay in this order, converters, label sets,
    // attempts, and the last member is left empty.
    static const TLayoutFamily family{
        "impedance", kImpedanceConverters, kImpedanceLabelSets, kImpedanceAttempts, {}};
    // Hands out the shared constant object by reference, so callers may hold on to it but have
    // nothing to release.
    return family;
}

} // namespace lu::history
