// The older stored layouts of GCPL, GCPL6 and GCPL7: label sets, converters and text attempts.
// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace gcpl_tables {

// clang-format off
const TOldSlot kSetGCPLOldTitles0[] = {
    {"Is (mA)", 2, 4, 0, -1},
    {"t1 (h:m:s)", 7, 8, 4, -1},
    {"I Range", 1, 1, 12, 8},
    {"dU1 (mV)", 2, 4, 13, -1},
    {"dt1 (s)", 3, 8, 17, -1},
    {"UM (V)", 2, 4, 25, -1},
    {"tM (h:m:s)", 7, 8, 29, -1},
    {"dq (mA.h)", 3, 8, 37, -1},
    {"dtq (s)", 3, 8, 45, -1},
    {"dQM (mA.h)", 3, 8, 53, -1},
    {"dxM", 3, 8, 61, -1},
    {"tr (h:m:s)", 7, 8, 69, -1},
    {"dUr/dt (mV/h)", 2, 4, 77, -1},
    {"dUr (mV)", 2, 4, 81, -1},
    {"dtr (s)", 3, 8, 85, -1},
    {"UL (V)", 2, 4, 93, -1},
    {"goto Ns'", 6, 4, 97, -1},
    {"nc cycles", 6, 4, 101, -1},
};

// Layout 1 has 19 slots in 109 bytes. "Im (mA)" is inserted at offset 37, so the slots from dq on
// lie four bytes later than in layout 0. The third number of an entry is its width and the fourth
// its offset, so an offset has to equal the offset before it plus the width before it: tM at 29 is
// 8 wide, which puts Im at 37. Inserting or resizing a slot therefore shifts all that follow and
// changes the total in the label set and converter record.
const TOldSlot kSetGCPLOldTitles1[] = {
    {"Is (mA)", 2, 4, 0, -1},
    {"t1 (h:m:s)", 7, 8, 4, -1},
    {"I Range", 1, 1, 12, 8},
    {"dE1 (mV)", 2, 4, 13, -1},
    {"dt1 (s)", 3, 8, 17, -1},
    {"EM (V)", 2, 4, 25, -1},
    {"tM (h:m:s)", 7, 8, 29, -1},
    {"Im (mA)", 2, 4, 37, -1},
    {"dq (mA.h)", 3, 8, 41, -1},
    {"dtq (s)", 3, 8, 49, -1},
    {"dQM (mA.h)", 3, 8, 57, -1},
    {"dxM", 3, 8, 65, -1},
    {"tR (h:m:s)", 7, 8, 73, -1},
    {"dER/dt (mV/h)", 2, 4, 81, -1},
    {"dER (mV)", 2, 4, 85, -1},
    {"dtR (s)", 3, 8, 89, -1},
    {"EL (V)", 2, 4, 97, -1},
    {"goto Ns'", 6, 4, 101, -1},
    {"nc cycles", 6, 4, 105, -1},
};

// Layout 2 adds the one-byte Bandwidth at offset 13, which gives 20 slots in 110 bytes and moves
// dE1 from 13 to 14. Because I Range, Bandwidth and dE1 now lie side by side as in the target, the
// converter moves them as one run of 6 bytes from old offset 12 to new offset 16. The maps of
// layouts 0 and 1 have no such byte to read and write the constant 6 into the Bandwidth slot
// instead.
const TOldSlot kSetGCPLOldTitles2[] = {
    {"Is (mA)", 2, 4, 0, -1},
    {"t1 (h:m:s)", 7, 8, 4, -1},
    {"I Range", 1, 1, 12, 8},
    {"Bandwidth", 1, 1, 13, 9},
    {"dE1 (mV)", 2, 4, 14, -1},
    {"dt1 (s)", 3, 8, 18, -1},
    {"EM (V)", 2, 4, 26, -1},
    {"tM (h:m:s)", 7, 8, 30, -1},
    {"Im (mA)", 2, 4, 38, -1},
    {"dq (mA.h)", 3, 8, 42, -1},
    {"dtq (s)", 3, 8, 50, -1},
    {"dQM (mA.h)", 3, 8, 58, -1},
    {"dxM", 3, 8, 66, -1},
    {"tR (h:m:s)", 7, 8, 74, -1},
    {"dER/dt (mV/h)", 2, 4, 82, -1},
    {"dER (mV)", 2, 4, 86, -1},
    {"dtR (s)", 3, 8, 90, -1},
    {"EL (V)", 2, 4, 98, -1},
    {"goto Ns'", 6, 4, 102, -1},
    {"nc cycles", 6, 4, 106, -1},
};

// Layout 3 narrows the nine 8-byte slots of layout 2 to 4 bytes and gives Is and Im a separate
// unit byte: 110 - 9 * 4 + 2 = 76 bytes in 22 slots. Its map therefore needs no DoubleToSingle
// row, unlike those of layouts 0 to 2. The labels of dq and dQM still carry a fixed mA.h, which is
// why these two are the only values the map marks Normalised, each followed by a UnitOf row.
const TOldSlot kSetGCPLOldTitles3[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"t1 (h:m:s)", 17, 4, 5, 1},
    {"I Range", 1, 1, 9, 8},
    {"Bandwidth", 1, 1, 10, 9},
    {"dE1 (mV)", 2, 4, 11, 2},
    {"dt1 (s)", 2, 4, 15, 1},
    {"EM (V)", 2, 4, 19, 2},
    {"tM (h:m:s)", 17, 4, 23, 1},
    {"Im", 2, 4, 27, 3},
    {"unit Im", 1, 1, 31, 6},
    {"dq (mA.h)", 2, 4, 32, 4},
    {"dtq (s)", 2, 4, 36, 1},
    {"dQM (mA.h)", 2, 4, 40, 4},
    {"dxM", 2, 4, 44, 0},
    {"tR (h:m:s)", 17, 4, 48, 1},
    {"dER/dt (mV/h)", 2, 4, 52, 0},
    {"dER (mV)", 2, 4, 56, 2},
    {"dtR (s)", 2, 4, 60, 1},
    {"EL (V)", 2, 4, 64, 2},
    {"goto Ns'", 6, 4, 68, 0},
    {"nc cycles", 6, 4, 72, 0},
};

// Layout 4 splits the unit off dq and dQM as well, adding two bytes for 24 slots in 78 bytes. From
// dq to the end the slots now match the target in order and width, so the converter moves them in
// one run: 13 slots, 46 bytes, from old offset 32 to new offset 47.
const TOldSlot kSetGCPLOldTitles4[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"t1 (h:m:s)", 17, 4, 5, 1},
    {"I Range", 1, 1, 9, 8},
    {"Bandwidth", 1, 1, 10, 9},
    {"dE1 (mV)", 2, 4, 11, 2},
    {"dt1 (s)", 2, 4, 15, 1},
    {"EM (V)", 2, 4, 19, 2},
    {"tM (h:m:s)", 17, 4, 23, 1},
    {"Im", 2, 4, 27, 3},
    {"unit Im", 1, 1, 31, 6},
    {"dq", 2, 4, 32, 4},
    {"unit dq", 1, 1, 36, 17},
    {"dtq (s)", 2, 4, 37, 1},
    {"dQM", 2, 4, 41, 4},
    {"unit dQM", 1, 1, 45, 17},
    {"dxM", 2, 4, 46, 0},
    {"tR (h:m:s)", 17, 4, 50, 1},
    {"dER/dt (mV/h)", 2, 4, 54, 0},
    {"dER (mV)", 2, 4, 58, 2},
    {"dtR (s)", 2, 4, 62, 1},
    {"EL (V)", 2, 4, 66, 2},
    {"goto Ns'", 6, 4, 70, 0},
    {"nc cycles", 6, 4, 74, 0},
};

// Layout 5 inserts the one-byte "vs." at offset 5, so t1 and the slots after it move up by one and
// the total becomes 79. The converter copies Is, its unit and "vs." together as 6 bytes; the maps
// of layouts 0 to 4 have nothing to read here and write the constant 2 into that slot.
const TOldSlot kSetGCPLOldTitles5[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"t1 (h:m:s)", 17, 4, 6, 1},
    {"I Range", 1, 1, 10, 8},
    {"Bandwidth", 1, 1, 11, 9},
    {"dE1 (mV)", 2, 4, 12, 2},
    {"dt1 (s)", 2, 4, 16, 1},
    {"EM (V)", 2, 4, 20, 2},
    {"tM (h:m:s)", 17, 4, 24, 1},
    {"Im", 2, 4, 28, 3},
    {"unit Im", 1, 1, 32, 6},
    {"dq", 2, 4, 33, 4},
    {"unit dq", 1, 1, 37, 17},
    {"dtq (s)", 2, 4, 38, 1},
    {"dQM", 2, 4, 42, 4},
    {"unit dQM", 1, 1, 46, 17},
    {"dxM", 2, 4, 47, 0},
    {"tR (h:m:s)", 17, 4, 51, 1},
    {"dER/dt (mV/h)", 2, 4, 55, 0},
    {"dER (mV)", 2, 4, 59, 2},
    {"dtR (s)", 2, 4, 63, 1},
    {"EL (V)", 2, 4, 67, 2},
    {"goto Ns'", 6, 4, 71, 0},
    {"nc cycles", 6, 4, 75, 0},
};

// Layout 6 adds the two E range limits at offsets 33 and 37, giving 27 slots in 87 bytes. The maps
// of the older layouts fill the matching target slots 15 and 16 with Extra rows. Here one run
// carries the 24 slots from t1 to the end, 81 bytes from old offset 6 to new offset 12. The target
// is larger by slots 0, 4 and 5, which are written as constants of 1, 4 and 1 bytes: 87 + 6 = 93.
const TOldSlot kSetGCPLOldTitles6[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"t1 (h:m:s)", 17, 4, 6, 1},
    {"I Range", 1, 1, 10, 8},
    {"Bandwidth", 1, 1, 11, 9},
    {"dE1 (mV)", 2, 4, 12, 2},
    {"dt1 (s)", 2, 4, 16, 1},
    {"EM (V)", 2, 4, 20, 2},
    {"tM (h:m:s)", 17, 4, 24, 1},
    {"Im", 2, 4, 28, 3},
    {"unit Im", 1, 1, 32, 6},
    {"E range min (V)", 2, 4, 33, 29},
    {"E range max (V)", 2, 4, 37, 30},
    {"dq", 2, 4, 41, 4},
    {"unit dq", 1, 1, 45, 17},
    {"dtq (s)", 2, 4, 46, 1},
    {"dQM", 2, 4, 50, 4},
    {"unit dQM", 1, 1, 54, 17},
    {"dxM", 2, 4, 55, 0},
    {"tR (h:m:s)", 17, 4, 59, 1},
    {"dER/dt (mV/h)", 2, 4, 63, 0},
    {"dER (mV)", 2, 4, 67, 2},
    {"dtR (s)", 2, 4, 71, 1},
    {"EL (V)", 2, 4, 75, 2},
    {"goto Ns'", 6, 4, 79, 0},
    {"nc cycles", 6, 4, 83, 0},
};

// Each patch pairs a zero-based slot index of layout 1 with the label that replaces the one there,
// so index 5 turns "EM (V)" into "UM (V)". The indexes break if a slot is inserted into or removed
// from layout 1. With these seven patches the labels equal those of layout 0 except for the
// additional "Im (mA)", so that slot is what tells the two apart.
const TLabelPatch kSetGCPLOldTitles1b[] = {
    {3, "dU1 (mV)"},
    {5, "UM (V)"},
    {12, "tr (h:m:s)"},
    {13, "dUr/dt (mV/h)"},
    {14, "dUr (mV)"},
    {15, "dtr (s)"},
    {16, "UL (V)"},
};

// CopyGCPLparam0_7: new NbParam 30, old NbParam 18, SweepSize 93, oSweepSize 105.
const TMapRow kCopyGCPLparam0_7[] = {
    Constant(0, 0, 1, 1, 0),
    Copy(1, 1, 4, 2, 0).Normalised(1, 4),
    UnitOf(2, 5, 1),
    Constant(3, 6, 1, 1, 2),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    Fix(6, 12, 4, 17, EFixUp::DoubleToSingle, 4),
    Copy(7, 16, 1, 1, 12),
    Constant(8, 17, 1, 1, 6),
    Copy(9, 18, 4, 2, 13),
    Fix(10, 22, 4, 2, EFixUp::DoubleToSingle, 17),
    Copy(11, 26, 4, 2, 25),
    Fix(12, 30, 4, 17, EFixUp::DoubleToSingle, 29),
    Constant(13, 34, 4, 2, 0),
    Constant(14, 38, 1, 1, 1),
    Extra(15, 39, 1),
    Extra(16, 43, 2),
    Fix(17, 47, 4, 2, EFixUp::DoubleToSingle, 37).Normalised(1, 5),
    UnitOf(18, 51, 17),
    Fix(19, 52, 4, 2, EFixUp::DoubleToSingle, 45),
    Fix(20, 56, 4, 2, EFixUp::DoubleToSingle, 53).Normalised(1, 5),
    UnitOf(21, 60, 20),
    Fix(22, 61, 4, 2, EFixUp::DoubleToSingle, 61),
    Fix(23, 65, 4, 17, EFixUp::DoubleToSingle, 69),
    CopyRun(24, 2, 69, 8, 77),
    Fix(26, 77, 4, 2, EFixUp::DoubleToSingle, 85),
    CopyRun(27, 3, 81, 12, 93),
};

// CopyGCPLparam1_7: new NbParam 30, old NbParam 19, SweepSize 93, oSweepSize 109.
const TMapRow kCopyGCPLparam1_7[] = {
    Constant(0, 0, 1, 1, 0),
    Copy(1, 1, 4, 2, 0).Normalised(1, 4),
    UnitOf(2, 5, 1),
    Constant(3, 6, 1, 1, 2),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    Fix(6, 12, 4, 17, EFixUp::DoubleToSingle, 4),
    Copy(7, 16, 1, 1, 12),
    Constant(8, 17, 1, 1, 6),
    Copy(9, 18, 4, 2, 13),
    Fix(10, 22, 4, 2, EFixUp::DoubleToSingle, 17),
    Copy(11, 26, 4, 2, 25),
    Fix(12, 30, 4, 17, EFixUp::DoubleToSingle, 29),
    Copy(13, 34, 4, 2, 37).Normalised(1, 4),
    UnitOf(14, 38, 13),
    Extra(15, 39, 1),
    Extra(16, 43, 2),
    Fix(17, 47, 4, 2, EFixUp::DoubleToSingle, 41).Normalised(1, 5),
    UnitOf(18, 51, 17),
    Fix(19, 52, 4, 2, EFixUp::DoubleToSingle, 49),
    Fix(20, 56, 4, 2, EFixUp::DoubleToSingle, 57).Normalised(1, 5),
    UnitOf(21, 60, 20),
    Fix(22, 61, 4, 2, EFixUp::DoubleToSingle, 65),
    Fix(23, 65, 4, 17, EFixUp::DoubleToSingle, 73),
    CopyRun(24, 2, 69, 8, 81),
    Fix(26, 77, 4, 2, EFixUp::DoubleToSingle, 89),
    CopyRun(27, 3, 81, 12, 97),
};

// CopyGCPLparam2_7: new NbParam 30, old NbParam 20, SweepSize 93, oSweepSize 110.
const TMapRow kCopyGCPLparam2_7[] = {
    Constant(0, 0, 1, 1, 0),
    Copy(1, 1, 4, 2, 0),
    Constant(2, 5, 1, 1, 1),
    Constant(3, 6, 1, 1, 2),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    Fix(6, 12, 4, 17, EFixUp::DoubleToSingle, 4),
    CopyRun(7, 3, 16, 6, 12),
    Fix(10, 22, 4, 2, EFixUp::DoubleToSingle, 18),
    Copy(11, 26, 4, 2, 26),
    Fix(12, 30, 4, 17, EFixUp::DoubleToSingle, 30),
    Copy(13, 34, 4, 2, 38),
    Constant(14, 38, 1, 1, 1),
    Extra(15, 39, 1),
    Extra(16, 43, 2),
    Fix(17, 47, 4, 2, EFixUp::DoubleToSingle, 42).Normalised(1, 5),
    UnitOf(18, 51, 17),
    Fix(19, 52, 4, 2, EFixUp::DoubleToSingle, 50),
    Fix(20, 56, 4, 2, EFixUp::DoubleToSingle, 58).Normalised(1, 5),
    UnitOf(21, 60, 20),
    Fix(22, 61, 4, 2, EFixUp::DoubleToSingle, 66),
    Fix(23, 65, 4, 17, EFixUp::DoubleToSingle, 74),
    CopyRun(24, 2, 69, 8, 82),
    Fix(26, 77, 4, 2, EFixUp::DoubleToSingle, 90),
    CopyRun(27, 3, 81, 12, 98),
};

// CopyGCPLparam3_7: new NbParam 30, old NbParam 22, SweepSize 93, oSweepSize 76.
const TMapRow kCopyGCPLparam3_7[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 2, 1, 5, 0),
    Constant(3, 6, 1, 1, 2),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 9, 12, 27, 5),
    Extra(15, 39, 1),
    Extra(16, 43, 2),
    Copy(17, 47, 4, 2, 32).Normalised(1, 5),
    UnitOf(18, 51, 17),
    Copy(19, 52, 4, 2, 36),
    Copy(20, 56, 4, 2, 40).Normalised(1, 5),
    UnitOf(21, 60, 20),
    CopyRun(22, 8, 61, 32, 44),
};

// CopyGCPLparam4_7: new NbParam 30, old NbParam 24, SweepSize 93, oSweepSize 78.
const TMapRow kCopyGCPLparam4_7[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 2, 1, 5, 0),
    Constant(3, 6, 1, 1, 2),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 9, 12, 27, 5),
    Extra(15, 39, 1),
    Extra(16, 43, 2),
    CopyRun(17, 13, 47, 46, 32),
};

// CopyGCPLparam5_7: new NbParam 30, old NbParam 25, SweepSize 93, oSweepSize 79.
const TMapRow kCopyGCPLparam5_7[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 3, 1, 6, 0),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 9, 12, 27, 6),
    Extra(15, 39, 1),
    Extra(16, 43, 2),
    CopyRun(17, 13, 47, 46, 33),
};

// CopyGCPLparam6_7: new NbParam 30, old NbParam 27, SweepSize 93, oSweepSize 87.
const TMapRow kCopyGCPLparam6_7[] = {
    Constant(0, 0, 1, 1, 0),
    CopyRun(1, 3, 1, 6, 0),
    Constant(4, 7, 4, 6, 1),
    Constant(5, 11, 1, 1, 0),
    CopyRun(6, 24, 12, 81, 6),
};

// After the name and the number 4 come the old slot count and bytes, then the new slot count and
// bytes, the label set and the map. The counts have to agree with the tables: the last row of the
// layout 0 map, CopyRun(27, 3, 81, 12, 93), fills new slots 27 to 29 up to byte 81 + 12 = 93 and
// reads old bytes up to 93 + 12 = 105. Within a map the new offsets follow on without gaps, and a
// UnitOf row names the earlier value slot it belongs to, as UnitOf(18, 51, 17) does for slot 17.
const TConverterRecord kConverters[] = {
    {"CopyGCPLparam0_7", 4, 18, 105, 30, 93, "SetGCPLOldTitles0", kCopyGCPLparam0_7},
    {"CopyGCPLparam1_7", 4, 19, 109, 30, 93, "SetGCPLOldTitles1", kCopyGCPLparam1_7},
    {"CopyGCPLparam2_7", 4, 20, 110, 30, 93, "SetGCPLOldTitles2", kCopyGCPLparam2_7},
    {"CopyGCPLparam3_7", 4, 22, 76, 30, 93, "SetGCPLOldTitles3", kCopyGCPLparam3_7},
    {"CopyGCPLparam4_7", 4, 24, 78, 30, 93, "SetGCPLOldTitles4", kCopyGCPLparam4_7},
    {"CopyGCPLparam5_7", 4, 25, 79, 30, 93, "SetGCPLOldTitles5", kCopyGCPLparam5_7},
    {"CopyGCPLparam6_7", 4, 27, 87, 30, 93, "SetGCPLOldTitles6", kCopyGCPLparam6_7},
};

// The last number of a plain entry is the byte size of the layout and has to match the old size in
// the converter record that names the set. "SetGCPLOldTitles1b" has an empty slot list and instead
// names layout 1 as its base together with the patches, so it keeps the same 109 bytes. Size alone
// cannot separate these two; the labels do.
const TLabelSet kLabelSets[] = {
    {"SetGCPLOldTitles0", {4}, kSetGCPLOldTitles0, 105},
    {"SetGCPLOldTitles1", {4}, kSetGCPLOldTitles1, 109},
    {"SetGCPLOldTitles1b", {4}, {}, 109, "SetGCPLOldTitles1", kSetGCPLOldTitles1b},
    {"SetGCPLOldTitles2", {4}, kSetGCPLOldTitles2, 110},
    {"SetGCPLOldTitles3", {4}, kSetGCPLOldTitles3, 76},
    {"SetGCPLOldTitles4", {4}, kSetGCPLOldTitles4, 78},
    {"SetGCPLOldTitles5", {4}, kSetGCPLOldTitles5, 79},
    {"SetGCPLOldTitles6", {4, 119, 132}, kSetGCPLOldTitles6, 87},
};

// Pairs run from layout 6 down to layout 0 and refer to label sets and converters by name, so
// renaming one means changing the string here too. Layouts 1 and 1b share "CopyGCPLparam1_7",
// because the patched labels leave widths and offsets as they are.
const TTextAttempt kGCPLAttempts[] = {
    {"SetGCPLOldTitles6", "CopyGCPLparam6_7"},
    {"SetGCPLOldTitles5", "CopyGCPLparam5_7"},
    {"SetGCPLOldTitles4", "CopyGCPLparam4_7"},
    {"SetGCPLOldTitles3", "CopyGCPLparam3_7"},
    {"SetGCPLOldTitles2", "CopyGCPLparam2_7"},
    {"SetGCPLOldTitles1", "CopyGCPLparam1_7"},
    {"SetGCPLOldTitles1b", "CopyGCPLparam1_7"},
    {"SetGCPLOldTitles0", "CopyGCPLparam0_7"},
};

// One list serves 4, 119 and 132, although the label sets of layouts 0 to 5 name only 4 and just
// layout 6 names all three.
const TAttemptList kAttempts[] = {
    {{4, 119, 132}, kGCPLAttempts},
};
// clang-format on

} // namespace gcpl_tables
} // namespace

// Gives access to the tables above, which have internal linkage and cannot be reached by name from
// another source file. Every call returns the same object.
const TLayoutFamily& GcplLayouts() {
    using namespace gcpl_tables;
    // Being a function-local static, the family is built on the first call, and the language
    // guarantees that this happens once even if several threads arrive together. The order of the
    // initialisers is fixed by the aggregate: name, converters, label sets, attempts, and a last
    // member left empty for this family.
    static const TLayoutFamily family{"gcpl", kConverters, kLabelSets, kAttempts, {}};
    // The reference stays valid after the return because the object has static storage duration;
    // the caller does not own it and cannot change it through this reference.
    return family;
}

} // namespace lu::history
