// The older stored layouts of LP, GC and CPP: label sets, converters and text attempts.
// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace corrosion_polarization_tables {

// clang-format off
const TOldSlot kSetLPOldTitles0[] = {
    {"tR (h:m:s)", 7, 8, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 8, 10},
    {"dER (mV)", 2, 4, 12, 2},
    {"dtR (s)", 2, 4, 16, 1},
    {"dE/dt (mV/s)", 2, 4, 20, 10},
    {"dE (mV)", 2, 4, 24, 2},
    {"dt (s)", 2, 4, 28, 1},
    {"use <Eoc> + dEi", 9, 1, 32, 19},
    {"dEi (mV)", 2, 4, 33, 2},
    {"Ei (V)", 2, 4, 37, 2},
    {"use <Eoc> + dEL", 9, 1, 41, 19},
    {"dEL", 2, 4, 42, 2},
    {"EL (V)", 2, 4, 46, 2},
    {"dI (\xB5" "A)", 2, 4, 50, 3},
    {"tI (s)", 2, 4, 54, 1},
    {"I Range", 1, 1, 58, 8},
    {"Bandwidth", 1, 1, 59, 9},
};

// Compared with kSetLPOldTitles0, tR shrinks from 8 to 4 bytes and the unit of dI leaves the label
// for a byte of its own: 60 - 4 + 1 = 57. The value and its unit can therefore be copied as they
// are, where CopyLPparam0_3 has to normalise a microampere value and derive the unit from it.
const TOldSlot kSetLPOldTitles1[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"dE/dt (mV/s)", 2, 4, 16, 10},
    {"dE (mV)", 2, 4, 20, 2},
    {"dt (s)", 2, 4, 24, 1},
    {"use <Eoc> + dEi", 9, 1, 28, 19},
    {"dEi (mV)", 2, 4, 29, 2},
    {"Ei (V)", 2, 4, 33, 2},
    {"use <Eoc> + dEL", 9, 1, 37, 19},
    {"dEL", 2, 4, 38, 2},
    {"EL (V)", 2, 4, 42, 2},
    {"dI", 2, 4, 46, 3},
    {"unit dI", 1, 1, 50, 6},
    {"tI (s)", 2, 4, 51, 1},
    {"I Range", 1, 1, 55, 8},
    {"Bandwidth", 1, 1, 56, 9},
};

// The label vs. occurs twice, so a label alone does not identify a slot; position does. Each
// earlier group of flag, millivolt and volt slots (9 bytes) is now one volt value with a reference
// byte (5 bytes), and dE and dt are gone. The count is 17 as in kSetLPOldTitles0, but the size is
// 47, not 60.
const TOldSlot kSetLPOldTitles2[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 0},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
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
};

// This record is 61 bytes long, and so is the current one, so size alone cannot tell them apart;
// the slot counts, 16 and 22, can. CopyGCparam0_2 leaves dE, dt and the use Ei byte unread and
// chooses Ei by the flag at 40, between dEi at 41 and Ei at 46.
const TOldSlot kSetGCOldTitles0[] = {
    {"tR (h:m:s)", 7, 8, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 8, 0},
    {"dER (mV)", 2, 4, 12, 2},
    {"dtR (s)", 3, 8, 16, 1},
    {"dE/dt (mV/mn)", 2, 4, 24, 0},
    {"dE (mV)", 2, 4, 28, 2},
    {"dt (s)", 3, 8, 32, 1},
    {"use <Eoc> + dEi", 1, 1, 40, 0},
    {"dEi (mV)", 2, 4, 41, 2},
    {"use Ei", 1, 1, 45, 0},
    {"Ei (V)", 2, 4, 46, 2},
    {"EL1 (V)", 2, 4, 50, 2},
    {"I Range", 1, 1, 54, 8},
    {"Bandwidth", 1, 1, 55, 9},
    {"Reverse Scan", 1, 1, 56, 0},
    {"EL2 (V)", 2, 4, 57, 2},
};

// The first 15 slots, 45 bytes, already match the current layout. CopyGCparam1_2 puts the extras
// at 45 and 49 and moves the last five slots, 8 bytes, from 45 to 53, ending at 61.
const TOldSlot kSetGCOldTitles1[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"dE/dt (mV/mn)", 2, 4, 16, 10},
    {"Ei (V)", 2, 4, 20, 2},
    {"vs.", 1, 1, 24, 18},
    {"E1 (V)", 2, 4, 25, 2},
    {"vs.", 1, 1, 29, 18},
    {"record", 1, 1, 30, 21},
    {"dI", 2, 4, 31, 3},
    {"unit dI", 1, 1, 35, 6},
    {"tI (s)", 2, 4, 36, 1},
    {"step percent", 1, 1, 40, 0},
    {"N", 6, 4, 41, 0},
    {"I Range", 1, 1, 45, 8},
    {"Bandwidth", 1, 1, 46, 9},
    {"Reverse Scan", 20, 1, 47, 19},
    {"E2 (V)", 2, 4, 48, 2},
    {"vs.", 1, 1, 52, 18},
};

// The volt slot comes before the millivolt slot here (Ei at 41, dEi at 45), the reverse of LP. The
// Choose rows still take flag, millivolt, volt in that order, hence 40, 45, 41. The flag also
// names the other choice: use Ei refers to the volt slot, while LP's use <Eoc> + dEi refers to the
// millivolt one, which is why CPP rows take MilliToVoltUnlessFlag and LP rows
// MilliToVoltBySelector.
const TOldSlot kSetCPPOldTitles0[] = {
    {"tR (h:m:s)", 7, 8, 0, -1},
    {"dER/dt (mV/h)", 2, 4, 8, -1},
    {"dER (mV)", 2, 4, 12, -1},
    {"dtR (s)", 3, 8, 16, -1},
    {"dE/dt (mV/mn)", 2, 4, 24, -1},
    {"dE (mV)", 2, 4, 28, -1},
    {"dt (s)", 3, 8, 32, -1},
    {"use Ei", 9, 1, 40, -1},
    {"Ei (V)", 2, 4, 41, -1},
    {"dEi (mV)", 2, 4, 45, -1},
    {"use EL", 9, 1, 49, -1},
    {"EL (V)", 2, 4, 50, -1},
    {"dEs (mV)", 2, 4, 54, -1},
    {"Ip (\xB5" "A)", 2, 4, 58, -1},
    {"tb (s)", 3, 8, 62, -1},
    {"I Range", 1, 1, 70, 8},
    {"Bandwidth", 1, 1, 71, 9},
    {"dI (\xB5" "A)", 2, 4, 72, -1},
    {"tI (s)", 3, 8, 76, -1},
    {"Hold EL", 1, 1, 84, -1},
    {"Reverse Scan", 1, 1, 85, -1},
    {"use Ef", 9, 1, 86, -1},
    {"Ef (V)", 2, 4, 87, -1},
    {"dEf (mV)", 2, 4, 91, -1},
    {"If (\xB5" "A)", 2, 4, 95, -1},
};

// Five 8-byte slots become 4 bytes and three currents gain a unit byte: 99 - 20 + 3 = 82. The slot
// count, 28, equals that of the current layout, so only size or labels separate the two (82
// against 76 bytes).
const TOldSlot kSetCPPOldTitles1[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 0},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"dE/dt (mV/mn)", 2, 4, 16, 0},
    {"dE (mV)", 2, 4, 20, 2},
    {"dt (s)", 2, 4, 24, 1},
    {"use Ei", 9, 1, 28, 0},
    {"Ei (V)", 2, 4, 29, 2},
    {"dEi (mV)", 2, 4, 33, 2},
    {"use EL", 9, 1, 37, 0},
    {"EL (V)", 2, 4, 38, 2},
    {"dEs (mV)", 2, 4, 42, 2},
    {"Ip", 2, 4, 46, 3},
    {"unit Ip", 1, 1, 50, 6},
    {"tb (s)", 2, 4, 51, 1},
    {"I Range", 1, 1, 55, 8},
    {"Bandwidth", 1, 1, 56, 9},
    {"dI", 2, 4, 57, 3},
    {"unit dI", 1, 1, 61, 6},
    {"tI (s)", 2, 4, 62, 1},
    {"Hold EL", 1, 1, 66, 0},
    {"Reverse Scan", 1, 1, 67, 0},
    {"use Ef", 9, 1, 68, 0},
    {"Ef (V)", 2, 4, 69, 2},
    {"dEf (mV)", 2, 4, 73, 2},
    {"If", 2, 4, 77, 3},
    {"unit If", 1, 1, 81, 6},
};

// Slots are in the current order and width, so CopyCPPparam2_3 is two runs: twelve slots, 39
// bytes, stay in place, and fourteen slots, 29 bytes, move from 39 to 47 behind the extras. The
// rate label reads mV/s here but mV/mn in the two earlier sets.
const TOldSlot kSetCPPOldTitles2[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"dE/dt (mV/s)", 2, 4, 16, 10},
    {"Ei (V)", 2, 4, 20, 2},
    {"vs.", 1, 1, 24, 18},
    {"EL (V)", 2, 4, 25, 2},
    {"vs.", 1, 1, 29, 18},
    {"Ip", 2, 4, 30, 3},
    {"unit Ip", 1, 1, 34, 6},
    {"tb (s)", 2, 4, 35, 1},
    {"I Range", 1, 1, 39, 8},
    {"Bandwidth", 1, 1, 40, 9},
    {"record", 1, 1, 41, 21},
    {"dI", 2, 4, 42, 3},
    {"unit dI", 1, 1, 46, 6},
    {"tI (s)", 2, 4, 47, 1},
    {"step percent", 1, 1, 51, 0},
    {"N", 6, 4, 52, 0},
    {"Hold EL", 20, 1, 56, 19},
    {"Reverse Scan", 20, 1, 57, 19},
    {"Ef (V)", 2, 4, 58, 2},
    {"vs.", 1, 1, 62, 18},
    {"If", 2, 4, 63, 3},
    {"unit If", 1, 1, 67, 6},
};

// The index counts from zero, so 4 is the fifth slot of kSetCPPOldTitles1, dE/dt (mV/mn).
// Inserting a slot before it there means changing this index too.
const TLabelPatch kSetCPPOldTitles1b[] = {
    {4, "dE/dt (mV/s)"},
};

// CopyLPparam0_3: new NbParam 19, old NbParam 17, SweepSize 55, oSweepSize 60.
const TMapRow kCopyLPparam0_3[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    CopyRun(1, 3, 4, 12, 8),
    Fix(4, 16, 4, 2, EFixUp::Abs, 20),
    Choose(5, 20, 4, 2, EFixUp::MilliToVoltBySelector, 32, 33, 37),
    SelectorOf(6, 24, 5),
    Choose(7, 25, 4, 2, EFixUp::MilliToVoltBySelector, 41, 42, 46),
    SelectorOf(8, 29, 7),
    Constant(9, 30, 1, 1, 0),
    Copy(10, 31, 4, 2, 50).Normalised(2, 4),
    UnitOf(11, 35, 10),
    Copy(12, 36, 4, 2, 54),
    Constant(13, 40, 1, 1, 100),
    Constant(14, 41, 4, 6, 1),
    Extra(15, 45, 1),
    Extra(16, 49, 2),
    CopyRun(17, 2, 53, 2, 58),
};

// CopyLPparam1_3: new NbParam 19, old NbParam 18, SweepSize 55, oSweepSize 57.
const TMapRow kCopyLPparam1_3[] = {
    CopyRun(0, 4, 0, 16, 0),
    Fix(4, 16, 4, 2, EFixUp::Abs, 16),
    Choose(5, 20, 4, 2, EFixUp::MilliToVoltBySelector, 28, 29, 33),
    SelectorOf(6, 24, 5),
    Choose(7, 25, 4, 2, EFixUp::MilliToVoltBySelector, 37, 38, 42),
    SelectorOf(8, 29, 7),
    Constant(9, 30, 1, 1, 0),
    CopyRun(10, 3, 31, 9, 46),
    Constant(13, 40, 1, 1, 100),
    Constant(14, 41, 4, 6, 1),
    Extra(15, 45, 1),
    Extra(16, 49, 2),
    CopyRun(17, 2, 53, 2, 55),
};

// CopyLPparam2_3: new NbParam 19, old NbParam 17, SweepSize 55, oSweepSize 47.
const TMapRow kCopyLPparam2_3[] = {
    CopyRun(0, 15, 0, 45, 0),
    Extra(15, 45, 1),
    Extra(16, 49, 2),
    CopyRun(17, 2, 53, 2, 45),
};

// CopyGCparam0_2: new NbParam 22, old NbParam 16, SweepSize 61, oSweepSize 61.
const TMapRow kCopyGCparam0_2[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    CopyRun(1, 2, 4, 8, 8),
    Fix(3, 12, 4, 2, EFixUp::DoubleToSingle, 16),
    Fix(4, 16, 4, 2, EFixUp::Abs, 24),
    Choose(5, 20, 4, 2, EFixUp::MilliToVoltBySelector, 40, 41, 46),
    SelectorOf(6, 24, 5),
    Copy(7, 25, 4, 2, 50),
    Constant(8, 29, 1, 1, 4),
    Constant(9, 30, 1, 1, 1),
    Constant(10, 31, 4, 2, 0),
    Constant(11, 35, 1, 1, 1),
    Constant(12, 36, 4, 2, 0),
    Constant(13, 40, 1, 1, 100),
    Constant(14, 41, 4, 6, 1),
    Extra(15, 45, 1),
    Extra(16, 49, 2),
    CopyRun(17, 3, 53, 3, 54),
    Copy(20, 56, 4, 2, 57),
    Constant(21, 60, 1, 1, 4),
};

// CopyGCparam1_2: new NbParam 22, old NbParam 20, SweepSize 61, oSweepSize 53.
const TMapRow kCopyGCparam1_2[] = {
    CopyRun(0, 15, 0, 45, 0),
    Extra(15, 45, 1),
    Extra(16, 49, 2),
    CopyRun(17, 5, 53, 8, 45),
};

// CopyCPPparam0_3: new NbParam 28, old NbParam 25, SweepSize 76, oSweepSize 99.
const TMapRow kCopyCPPparam0_3[] = {
    Fix(0, 0, 4, 17, EFixUp::DoubleToSingle, 0),
    CopyRun(1, 2, 4, 8, 8),
    Fix(3, 12, 4, 2, EFixUp::DoubleToSingle, 16),
    Fix(4, 16, 4, 2, EFixUp::Abs, 24),
    Choose(5, 20, 4, 2, EFixUp::MilliToVoltUnlessFlag, 40, 45, 41, 0),
    SelectorOf(6, 24, 5),
    Choose(7, 25, 4, 2, EFixUp::MilliToVoltUnlessFlag, 49, 54, 50, 3),
    SelectorOf(8, 29, 7),
    Copy(9, 30, 4, 2, 58).Normalised(2, 4),
    UnitOf(10, 34, 9),
    Fix(11, 35, 4, 2, EFixUp::DoubleToSingle, 62),
    Extra(12, 39, 1),
    Extra(13, 43, 2),
    CopyRun(14, 2, 47, 2, 70),
    Constant(16, 49, 1, 1, 0),
    Copy(17, 50, 4, 2, 72).Normalised(2, 4),
    UnitOf(18, 54, 17),
    Fix(19, 55, 4, 2, EFixUp::DoubleToSingle, 76),
    Constant(20, 59, 1, 1, 100),
    Constant(21, 60, 4, 6, 1),
    CopyRun(22, 2, 64, 2, 84),
    EfFromEL(24, 66, 86, 49, 91, 87, 25),
    SelectorOf(25, 70, 24),
    Copy(26, 71, 4, 2, 95).Normalised(2, 4),
    UnitOf(27, 75, 26),
};

// CopyCPPparam1_3: new NbParam 28, old NbParam 28, SweepSize 76, oSweepSize 82.
const TMapRow kCopyCPPparam1_3[] = {
    CopyRun(0, 4, 0, 16, 0),
    Fix(4, 16, 4, 2, EFixUp::Abs, 16),
    Choose(5, 20, 4, 2, EFixUp::MilliToVoltUnlessFlag, 28, 33, 29, 0),
    SelectorOf(6, 24, 5),
    Choose(7, 25, 4, 2, EFixUp::MilliToVoltUnlessFlag, 37, 42, 38, 3),
    SelectorOf(8, 29, 7),
    CopyRun(9, 3, 30, 9, 46),
    Extra(12, 39, 1),
    Extra(13, 43, 2),
    CopyRun(14, 2, 47, 2, 55),
    Constant(16, 49, 1, 1, 0),
    CopyRun(17, 3, 50, 9, 57),
    Constant(20, 59, 1, 1, 100),
    Constant(21, 60, 4, 6, 1),
    CopyRun(22, 2, 64, 2, 66),
    EfFromEL(24, 66, 68, 37, 73, 69, 25),
    SelectorOf(25, 70, 24),
    CopyRun(26, 2, 71, 5, 77),
};

// CopyCPPparam2_3: new NbParam 28, old NbParam 26, SweepSize 76, oSweepSize 68.
const TMapRow kCopyCPPparam2_3[] = {
    CopyRun(0, 12, 0, 39, 0),
    Extra(12, 39, 1),
    Extra(13, 43, 2),
    CopyRun(14, 14, 47, 29, 39),
};

// In CopyLPparam0_3 the first Choose row fills Ei at 20 from the flag at 32, dEi in mV at 33 and
// Ei in V at 37, and the SelectorOf row after it fills the reference byte at 24 from the same
// choice. Such a row points at its value by new slot number, here 5, so renumbering slots means
// updating both. In the CPP converters, EfFromEL also takes the use EL flag (49 or 37), so Ef
// depends on the EL slots as well as its own. Old slots that no row reads, such as dE and dt, are
// dropped.
const TConverterRecord kConverters[] = {
    {"CopyLPparam0_3", 32, 17, 60, 19, 55, "SetLPOldTitles0", kCopyLPparam0_3},
    {"CopyLPparam1_3", 32, 18, 57, 19, 55, "SetLPOldTitles1", kCopyLPparam1_3},
    {"CopyLPparam2_3", 32, 17, 47, 19, 55, "SetLPOldTitles2", kCopyLPparam2_3},
    {"CopyGCparam0_2", 2, 16, 61, 22, 61, "SetGCOldTitles0", kCopyGCparam0_2},
    {"CopyGCparam1_2", 2, 20, 53, 22, 61, "SetGCOldTitles1", kCopyGCparam1_2},
    {"CopyCPPparam0_3", 23, 25, 99, 28, 76, "SetCPPOldTitles0", kCopyCPPparam0_3},
    {"CopyCPPparam1_3", 23, 28, 82, 28, 76, "SetCPPOldTitles1", kCopyCPPparam1_3},
    {"CopyCPPparam2_3", 23, 26, 68, 28, 76, "SetCPPOldTitles2", kCopyCPPparam2_3},
};

// SetCPPOldTitles1b has no slots of its own: it names SetCPPOldTitles1 as its base and adds a
// patch. Its size must stay equal to the base's 82, since a patch changes text and not offsets.
const TLabelSet kLabelSets[] = {
    {"SetLPOldTitles0", {32}, kSetLPOldTitles0, 60},
    {"SetLPOldTitles1", {32}, kSetLPOldTitles1, 57},
    {"SetLPOldTitles2", {32}, kSetLPOldTitles2, 47},
    {"SetGCOldTitles0", {2}, kSetGCOldTitles0, 61},
    {"SetGCOldTitles1", {2}, kSetGCOldTitles1, 53},
    {"SetCPPOldTitles0", {23}, kSetCPPOldTitles0, 99},
    {"SetCPPOldTitles1", {23}, kSetCPPOldTitles1, 82},
    {"SetCPPOldTitles1b", {23}, {}, 82, "SetCPPOldTitles1", kSetCPPOldTitles1b},
    {"SetCPPOldTitles2", {23}, kSetCPPOldTitles2, 68},
};

// Sets 0 and 1 share their first 13 labels and part only at the fourteenth, dI with or without its
// unit. Set 2 parts from both at the sixth, Ei (V) where they have dE (mV).
const TTextAttempt kLPAttempts[] = {
    {"SetLPOldTitles2", "CopyLPparam2_3"},
    {"SetLPOldTitles1", "CopyLPparam1_3"},
    {"SetLPOldTitles0", "CopyLPparam0_3"},
};
// The first five labels are the same in both sets; the sixth is Ei (V) in set 1 and dE (mV) in set
// 0.
const TTextAttempt kGCAttempts[] = {
    {"SetGCOldTitles1", "CopyGCparam1_2"},
    {"SetGCOldTitles0", "CopyGCparam0_2"},
};
// Four label sets lead to three converters: 1b and 1 describe the same bytes and share
// CopyCPPparam1_3. Set 2 and 1b both print the rate as mV/s and agree on five labels, so the
// sixth, Ei (V) against dE (mV), decides between them.
const TTextAttempt kCPPAttempts[] = {
    {"SetCPPOldTitles2", "CopyCPPparam2_3"},
    {"SetCPPOldTitles1b", "CopyCPPparam1_3"},
    {"SetCPPOldTitles1", "CopyCPPparam1_3"},
    {"SetCPPOldTitles0", "CopyCPPparam0_3"},
};

// Techniques 32, 2 and 23 are the LP, GC and CPP numbers used in the tables above; a number that
// differs here would tie the attempts to another technique.
const TAttemptList kAttempts[] = {
    {{32}, kLPAttempts},
    {{2}, kGCAttempts},
    {{23}, kCPPAttempts},
};

// Tables of the current CPP layout printed with the scan rate per minute.
const TLabelPatch kRespelled23[] = {
    {4, "dE/dt (mV/mn)"},
};

// This concerns the current layout, so the row carries only the technique number and a label
// patch, with no size or converter. It runs opposite to kSetCPPOldTitles1b, which puts mV/s in
// place of mV/mn.
const TRespelledRow kRespelled[] = {
    {23, kRespelled23},
};
// clang-format on

} // namespace corrosion_polarization_tables
} // namespace

// Hands out the LP, GC and CPP tables as one family. The reference stays valid until static
// objects are destroyed at exit, so callers may keep it but must not use it from code that runs
// after that.
const TLayoutFamily& CorrosionPolarizationLayouts() {
    using namespace corrosion_polarization_tables;
    // The members are positional, so converters, label sets, attempts and respelled rows must keep
    // this order. Unlike the other two families, this one fills the last member.
    static const TLayoutFamily family{"corrosion polarization", kConverters, kLabelSets, kAttempts,
                                      kRespelled};
    return family;
}

} // namespace lu::history
