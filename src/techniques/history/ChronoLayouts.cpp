// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace chrono_tables {

// clang-format off
const TOldSlot kSetCAOldTitles0[] = {
    {"tR (h:m:s)", 7, 8, 0, -1},
    {"dER/dt (mV/h)", 2, 4, 8, -1},
    {"dER (mV)", 2, 4, 12, -1},
    {"dtR (s)", 3, 8, 16, -1},
    {"use <Eoc> + dEi", 9, 1, 24, -1},
    {"dEi (mV)", 2, 4, 25, -1},
    {"Ei (V)", 2, 4, 29, -1},
    {"ti (h:m:s)", 7, 8, 33, -1},
    {"IM (mA)", 2, 4, 41, -1},
    {"dQM (mA.h)", 3, 8, 45, -1},
    {"dI (\xB5" "A)", 2, 4, 53, -1},
    {"dq (mA.h)", 3, 8, 57, -1},
    {"dt (s)", 3, 8, 65, -1},
    {"I Range", 1, 1, 73, 8},
    {"filter", 1, 1, 74, 9},
    {"goto Ns'", 6, 4, 75, -1},
    {"nc cycles", 6, 4, 79, -1},
};
// Layout 1: layout 0 with the choice byte "select Ei" and "Bandwidth" for "filter".
const TOldSlot kSetCAOldTitles1[] = {
    {"tR (h:m:s)", 7, 8, 0, -1},
    {"dER/dt (mV/h)", 2, 4, 8, -1},
    {"dER (mV)", 2, 4, 12, -1},
    {"dtR (s)", 3, 8, 16, -1},
    {"select Ei", 16, 1, 24, -1},
    {"dEi (mV)", 2, 4, 25, -1},
    {"Ei (V)", 2, 4, 29, -1},
    {"ti (h:m:s)", 7, 8, 33, -1},
    {"IM (mA)", 2, 4, 41, -1},
    {"dQM (mA.h)", 3, 8, 45, -1},
    {"dI (\xB5" "A)", 2, 4, 53, -1},
    {"dq (mA.h)", 3, 8, 57, -1},
    {"dt (s)", 3, 8, 65, -1},
    {"I Range", 1, 1, 73, 8},
    {"Bandwidth", 1, 1, 74, 9},
    {"goto Ns'", 6, 4, 75, -1},
    {"nc cycles", 6, 4, 79, -1},
};

// Six 8-byte values of layout 1 take 4 bytes here, and "IM" and "dI" gain unit bytes: 83 - 24 + 2
// = 61. That is also the size of the target layout, so size alone cannot tell the two apart; the
// counts, 19 against 22, do. CopyCAparam2_6 reads nothing below offset 16, which means the four
// "R" slots at the front are not carried over.
const TOldSlot kSetCAOldTitles2[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 0},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"select Ei", 16, 1, 16, 0},
    {"dEi (mV)", 2, 4, 17, 2},
    {"Ei (V)", 2, 4, 21, 2},
    {"ti (h:m:s)", 17, 4, 25, 1},
    {"IM", 2, 4, 29, 3},
    {"unit IM", 1, 1, 33, 6},
    {"dQM (mA.h)", 2, 4, 34, 4},
    {"dI", 2, 4, 38, 3},
    {"unit dI", 1, 1, 42, 6},
    {"dq (mA.h)", 2, 4, 43, 4},
    {"dt (s)", 2, 4, 47, 1},
    {"I Range", 1, 1, 51, 8},
    {"Bandwidth", 1, 1, 52, 9},
    {"goto Ns'", 6, 4, 53, 0},
    {"nc cycles", 6, 4, 57, 0},
};

// Both charges have their own unit byte, which makes 61 + 2 = 63 bytes, and the label is "dQ"
// where layout 2 has "dq". CopyCAparam3_6 can thus copy charge and unit together instead of
// normalising. It uses two old fields twice: "unit IM" at 33 serves both current limits, and "dt"
// at 49 fills new slots 14 and 15, which layout 4 knows as "dt" and "dta".
const TOldSlot kSetCAOldTitles3[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"select Ei", 16, 1, 16, 0},
    {"dEi (mV)", 2, 4, 17, 2},
    {"Ei (V)", 2, 4, 21, 2},
    {"ti (h:m:s)", 17, 4, 25, 1},
    {"IM", 2, 4, 29, 3},
    {"unit IM", 1, 1, 33, 6},
    {"dQM", 2, 4, 34, 4},
    {"unit dQM", 1, 1, 38, 17},
    {"dI", 2, 4, 39, 3},
    {"unit dI", 1, 1, 43, 6},
    {"dQ", 2, 4, 44, 4},
    {"unit dQ", 1, 1, 48, 17},
    {"dt (s)", 2, 4, 49, 1},
    {"I Range", 1, 1, 53, 8},
    {"Bandwidth", 1, 1, 54, 9},
    {"goto Ns'", 6, 4, 55, 0},
    {"nc cycles", 6, 4, 59, 0},
};

// "Ei (V)" followed by a "vs." byte replaces the choice byte and its two candidate voltages, and
// "record" and "dta" are added: 63 - 5 + 1 + 1 + 4 = 64. The count of 22 equals that of the target
// layout, so here the size, 64 against 61, makes the difference. "IM" is still one limit:
// CopyCAparam4_6 stores its magnitude as the upper limit and the negated value as the lower, so 5
// gives 5 and -5.
const TOldSlot kSetCAOldTitles4[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Ei (V)", 2, 4, 16, 2},
    {"vs.", 1, 1, 20, 18},
    {"ti (h:m:s)", 17, 4, 21, 1},
    {"IM", 2, 4, 25, 3},
    {"unit IM", 1, 1, 29, 6},
    {"dQM", 2, 4, 30, 4},
    {"unit dQM", 1, 1, 34, 17},
    {"record", 1, 1, 35, 21},
    {"dI", 2, 4, 36, 3},
    {"unit dI", 1, 1, 40, 6},
    {"dQ", 2, 4, 41, 4},
    {"unit dQ", 1, 1, 45, 17},
    {"dt (s)", 2, 4, 46, 1},
    {"dta (s)", 2, 4, 50, 1},
    {"I Range", 1, 1, 54, 8},
    {"Bandwidth", 1, 1, 55, 9},
    {"goto Ns'", 6, 4, 56, 0},
    {"nc cycles", 6, 4, 60, 0},
};

// Separate "Imax" and "Imin", each with a unit byte, replace "IM" and add 5 bytes: 64 + 5 = 69. No
// value needs a fix-up any more. CopyCAparam5_6 drops the 16 bytes in front, copies 43 from offset
// 16, leaves 8 for the extra slots and copies the last 10: 43 + 8 + 10 = 61.
const TOldSlot kSetCAOldTitles5[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 10},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Ei (V)", 2, 4, 16, 2},
    {"vs.", 1, 1, 20, 18},
    {"ti (h:m:s)", 17, 4, 21, 1},
    {"Imax", 2, 4, 25, 3},
    {"unit Imax", 1, 1, 29, 6},
    {"Imin", 2, 4, 30, 3},
    {"unit Imin", 1, 1, 34, 6},
    {"dQM", 2, 4, 35, 4},
    {"unit dQM", 1, 1, 39, 17},
    {"record", 1, 1, 40, 21},
    {"dI", 2, 4, 41, 3},
    {"unit dI", 1, 1, 45, 6},
    {"dQ", 2, 4, 46, 4},
    {"unit dQ", 1, 1, 50, 17},
    {"dt (s)", 2, 4, 51, 1},
    {"dta (s)", 2, 4, 55, 1},
    {"I Range", 1, 1, 59, 8},
    {"Bandwidth", 1, 1, 60, 9},
    {"goto Ns'", 6, 4, 61, 0},
    {"nc cycles", 6, 4, 65, 0},
};
// Two currents in fixed mA follow the "Apply Is" byte at offset 24, and CopyCPparam0_6 uses that
// byte to choose between offsets 25 and 29. With no unit bytes stored, it then normalises the
// chosen current and derives the unit. The count of 16 equals the target's, so only the size, 75
// against 46, shows that the block is old.
const TOldSlot kSetCPOldTitles0[] = {
    {"tR (h:m:s)", 7, 8, 0, -1},
    {"dER/dt (mV/h)", 2, 4, 8, -1},
    {"dER (mV)", 2, 4, 12, -1},
    {"dtR (s)", 3, 8, 16, -1},
    {"Apply Is", 9, 1, 24, -1},
    {"Is (mA)", 2, 4, 25, -1},
    {"dIs (mA)", 2, 4, 29, -1},
    {"ts (h:m:s)", 7, 8, 33, -1},
    {"EM (V)", 2, 4, 41, -1},
    {"dQM (mA.h)", 3, 8, 45, -1},
    {"dEs (mV)", 2, 4, 53, -1},
    {"dts (s)", 3, 8, 57, -1},
    {"I Range", 1, 1, 65, 8},
    {"Bandwidth", 1, 1, 66, 9},
    {"goto Ns'", 6, 4, 67, -1},
    {"nc cycles", 6, 4, 71, -1},
};

// Five values shrink from 8 to 4 bytes and both currents gain a unit byte: 75 - 20 + 2 = 57.
// CopyCPparam1_6 has to choose twice with the same byte at 16, once for the current (17 or 22) and
// once for its unit (21 or 26). If the two choices differed, a number would be paired with the
// unit of the other current.
const TOldSlot kSetCPOldTitles1[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 0},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Apply Is", 9, 1, 16, 0},
    {"Is", 2, 4, 17, 3},
    {"unit Is", 1, 1, 21, 6},
    {"dIs", 2, 4, 22, 3},
    {"unit dIs", 1, 1, 26, 6},
    {"ts (h:m:s)", 17, 4, 27, 1},
    {"EM (V)", 2, 4, 31, 2},
    {"dQM (mA.h)", 2, 4, 35, 4},
    {"dEs (mV)", 2, 4, 39, 2},
    {"dts (s)", 2, 4, 43, 1},
    {"I Range", 1, 1, 47, 8},
    {"Bandwidth", 1, 1, 48, 9},
    {"goto Ns'", 6, 4, 49, 0},
    {"nc cycles", 6, 4, 53, 0},
};

// A unit byte after "dQM" at offset 39 is the only addition, so "dEs" and all later slots move by
// one and the size is 58. "ts", "EM", "dQM" and its unit now lie together as in the target layout,
// and CopyCPparam2_6 takes them as one run of 13 bytes from offset 27.
const TOldSlot kSetCPOldTitles2[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 0},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Apply Is", 9, 1, 16, 0},
    {"Is", 2, 4, 17, 3},
    {"unit Is", 1, 1, 21, 6},
    {"dIs", 2, 4, 22, 3},
    {"unit dIs", 1, 1, 26, 6},
    {"ts (h:m:s)", 17, 4, 27, 1},
    {"EM (V)", 2, 4, 31, 2},
    {"dQM", 2, 4, 35, 4},
    {"unit dQM", 1, 1, 39, 17},
    {"dEs (mV)", 2, 4, 40, 2},
    {"dts (s)", 2, 4, 44, 1},
    {"I Range", 1, 1, 48, 8},
    {"Bandwidth", 1, 1, 49, 9},
    {"goto Ns'", 6, 4, 50, 0},
    {"nc cycles", 6, 4, 54, 0},
};

// One current with its unit and a "vs." byte, 6 bytes, stands in place of the choice byte and two
// current pairs, 11 bytes: 58 - 11 + 6 = 53. CopyCPparam3_6 has nothing left to choose and copies
// 19 bytes from offset 16. The target's "record" byte has no source here, so it is set to the
// constant 0, as in the converters of layouts 0 to 2.
const TOldSlot kSetCPOldTitles3[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 0},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Is", 2, 4, 16, 3},
    {"unit Is", 1, 1, 20, 6},
    {"vs.", 1, 1, 21, 20},
    {"ts (h:m:s)", 17, 4, 22, 1},
    {"EM (V)", 2, 4, 26, 2},
    {"dQM", 2, 4, 30, 4},
    {"unit dQM", 1, 1, 34, 17},
    {"dEs (mV)", 2, 4, 35, 2},
    {"dts (s)", 2, 4, 39, 1},
    {"I Range", 1, 1, 43, 8},
    {"Bandwidth", 1, 1, 44, 9},
    {"goto Ns'", 6, 4, 45, 0},
    {"nc cycles", 6, 4, 49, 0},
};

// A "record" byte at offset 35 is added, giving 54 bytes, and CopyCPparam4_6 copies it along
// inside a run of 28 bytes. The count of 18 is the same as in layout 1, whose size is 57, so count
// and size must be looked at together.
const TOldSlot kSetCPOldTitles4[] = {
    {"tR (h:m:s)", 17, 4, 0, 1},
    {"dER/dt (mV/h)", 2, 4, 4, 0},
    {"dER (mV)", 2, 4, 8, 2},
    {"dtR (s)", 2, 4, 12, 1},
    {"Is", 2, 4, 16, 3},
    {"unit Is", 1, 1, 20, 6},
    {"vs.", 1, 1, 21, 20},
    {"ts (h:m:s)", 17, 4, 22, 1},
    {"EM (V)", 2, 4, 26, 2},
    {"dQM", 2, 4, 30, 4},
    {"unit dQM", 1, 1, 34, 17},
    {"record", 1, 1, 35, 28},
    {"dEs (mV)", 2, 4, 36, 2},
    {"dts (s)", 2, 4, 40, 1},
    {"I Range", 1, 1, 44, 8},
    {"Bandwidth", 1, 1, 45, 9},
    {"goto Ns'", 6, 4, 46, 0},
    {"nc cycles", 6, 4, 50, 0},
};

// The four "R" slots at the front, 16 bytes, are gone: 54 - 16 = 38. The other slots keep their
// order, so CopyCPparam5_6 has the rows of CopyCPparam4_6 with old offsets lower by 16, for
// example 28 instead of 44 for the last run. The target adds just the two extra slots: 38 + 8 =
// 46.
const TOldSlot kSetCPOldTitles5[] = {
    {"Is", 2, 4, 0, 3},
    {"unit Is", 1, 1, 4, 6},
    {"vs.", 1, 1, 5, 20},
    {"ts (h:m:s)", 17, 4, 6, 1},
    {"EM (V)", 2, 4, 10, 2},
    {"dQM", 2, 4, 14, 4},
    {"unit dQM", 1, 1, 18, 17},
    {"record", 1, 1, 19, 28},
    {"dEs (mV)", 2, 4, 20, 2},
    {"dts (s)", 2, 4, 24, 1},
    {"I Range", 1, 1, 28, 8},
    {"Bandwidth", 1, 1, 29, 9},
    {"goto Ns'", 6, 4, 30, 0},
    {"nc cycles", 6, 4, 34, 0},
};
// CopyCAparam0_6: new NbParam 22, old NbParam 17, SweepSize 61, oSweepSize 83.
const TMapRow kCopyCAparam0_6[] = {
    Choose(0, 0, 4, 2, EFixUp::MilliToVoltBySelector, 24, 25, 29),
    SelectorOf(1, 4, 0),
    Fix(2, 5, 4, 17, EFixUp::DoubleToSingle, 33),
    Copy(3, 9, 4, 2, 41).Normalised(1, 4).ThenFix(EFixUp::MagnitudeOrUndefined),
    UnitOf(4, 13, 3),
    FromCurrent(5, 14, 4, 2, EFixUp::Negated, 9),
    FromCurrent(6, 18, 1, 1, EFixUp::Copy, 13),
    Fix(7, 19, 4, 2, EFixUp::DoubleToSingle, 45).Normalised(1, 5),
    UnitOf(8, 23, 7),
    Constant(9, 24, 1, 1, 0),
    Copy(10, 25, 4, 2, 53).Normalised(2, 4),
    UnitOf(11, 29, 10),
    Fix(12, 30, 4, 2, EFixUp::DoubleToSingle, 57).Normalised(1, 5),
    UnitOf(13, 34, 12),
    Fix(14, 35, 4, 2, EFixUp::DoubleToSingle, 65),
    Fix(15, 39, 4, 2, EFixUp::DoubleToSingle, 65),
    Extra(16, 43, 1),
    Extra(17, 47, 2),
    CopyRun(18, 4, 51, 10, 73),
};

// CopyCAparam1_6: as CopyCAparam0_6, "Ei (V)" and "vs." by the choice byte "select Ei".
const TMapRow kCopyCAparam1_6[] = {
    Choose(0, 0, 4, 2, EFixUp::MilliToVoltByChoice, 24, 25, 29),
    SelectorOf(1, 4, 0),
    Fix(2, 5, 4, 17, EFixUp::DoubleToSingle, 33),
    Copy(3, 9, 4, 2, 41).Normalised(1, 4).ThenFix(EFixUp::MagnitudeOrUndefined),
    UnitOf(4, 13, 3),
    FromCurrent(5, 14, 4, 2, EFixUp::Negated, 9),
    FromCurrent(6, 18, 1, 1, EFixUp::Copy, 13),
    Fix(7, 19, 4, 2, EFixUp::DoubleToSingle, 45).Normalised(1, 5),
    UnitOf(8, 23, 7),
    Constant(9, 24, 1, 1, 0),
    Copy(10, 25, 4, 2, 53).Normalised(2, 4),
    UnitOf(11, 29, 10),
    Fix(12, 30, 4, 2, EFixUp::DoubleToSingle, 57).Normalised(1, 5),
    UnitOf(13, 34, 12),
    Fix(14, 35, 4, 2, EFixUp::DoubleToSingle, 65),
    Fix(15, 39, 4, 2, EFixUp::DoubleToSingle, 65),
    Extra(16, 43, 1),
    Extra(17, 47, 2),
    CopyRun(18, 4, 51, 10, 73),
};

// CopyCAparam2_6: new NbParam 22, old NbParam 19, SweepSize 61, oSweepSize 61. "Imin" is the negated
// "Imax", as after layouts 0 and 1: the old single limit is a symmetric range.
const TMapRow kCopyCAparam2_6[] = {
    Choose(0, 0, 4, 2, EFixUp::MilliToVoltByChoice, 16, 17, 21),
    SelectorOf(1, 4, 0),
    Copy(2, 5, 4, 17, 25),
    Fix(3, 9, 4, 2, EFixUp::MagnitudeOrUndefined, 29),
    Copy(4, 13, 1, 1, 33),
    FromCurrent(5, 14, 4, 2, EFixUp::Negated, 9),
    Copy(6, 18, 1, 1, 33),
    Copy(7, 19, 4, 2, 34).Normalised(1, 5),
    UnitOf(8, 23, 7),
    Constant(9, 24, 1, 1, 0),
    CopyRun(10, 2, 25, 5, 38),
    Copy(12, 30, 4, 2, 43).Normalised(1, 5),
    UnitOf(13, 34, 12),
    Copy(14, 35, 4, 2, 47),
    Copy(15, 39, 4, 2, 47),
    Extra(16, 43, 1),
    Extra(17, 47, 2),
    CopyRun(18, 4, 51, 10, 51),
};

// CopyCAparam3_6: new NbParam 22, old NbParam 21, SweepSize 61, oSweepSize 63.
const TMapRow kCopyCAparam3_6[] = {
    Choose(0, 0, 4, 2, EFixUp::MilliToVoltByChoice, 16, 17, 21),
    SelectorOf(1, 4, 0),
    Copy(2, 5, 4, 17, 25),
    Fix(3, 9, 4, 2, EFixUp::MagnitudeOrUndefined, 29),
    Copy(4, 13, 1, 1, 33),
    FromCurrent(5, 14, 4, 2, EFixUp::Negated, 9),
    CopyRun(6, 3, 18, 6, 33),
    Constant(9, 24, 1, 1, 0),
    CopyRun(10, 5, 25, 14, 39),
    Copy(15, 39, 4, 2, 49),
    Extra(16, 43, 1),
    Extra(17, 47, 2),
    CopyRun(18, 4, 51, 10, 53),
};

// CopyCAparam4_6: new NbParam 22, old NbParam 22, SweepSize 61, oSweepSize 64.
const TMapRow kCopyCAparam4_6[] = {
    CopyRun(0, 3, 0, 9, 16),
    Fix(3, 9, 4, 2, EFixUp::MagnitudeOrUndefined, 25),
    Copy(4, 13, 1, 1, 29),
    FromCurrent(5, 14, 4, 2, EFixUp::Negated, 9),
    CopyRun(6, 10, 18, 25, 29),
    Extra(16, 43, 1),
    Extra(17, 47, 2),
    CopyRun(18, 4, 51, 10, 54),
};

// CopyCAparam5_6: new NbParam 22, old NbParam 24, SweepSize 61, oSweepSize 69.
const TMapRow kCopyCAparam5_6[] = {
    CopyRun(0, 16, 0, 43, 16),
    Extra(16, 43, 1),
    Extra(17, 47, 2),
    CopyRun(18, 4, 51, 10, 59),
};

// CopyCPparam0_6: new NbParam 16, old NbParam 16, SweepSize 46, oSweepSize 75.
const TMapRow kCopyCPparam0_6[] = {
    Choose(0, 0, 4, 2, EFixUp::CurrentBySelector, 24, 25, 29).Normalised(1, 4),
    UnitOf(1, 4, 0),
    SelectorOf(2, 5, 0),
    Fix(3, 6, 4, 17, EFixUp::DoubleToSingle, 33),
    Copy(4, 10, 4, 2, 41),
    Fix(5, 14, 4, 2, EFixUp::DoubleToSingle, 45).Normalised(1, 5),
    UnitOf(6, 18, 5),
    Constant(7, 19, 1, 1, 0),
    Copy(8, 20, 4, 2, 53),
    Fix(9, 24, 4, 2, EFixUp::DoubleToSingle, 57),
    Extra(10, 28, 1),
    Extra(11, 32, 2),
    CopyRun(12, 4, 36, 10, 65),
};

// CopyCPparam1_6: new NbParam 16, old NbParam 18, SweepSize 46, oSweepSize 57.
const TMapRow kCopyCPparam1_6[] = {
    Choose(0, 0, 4, 2, EFixUp::CurrentBySelector, 16, 17, 22),
    Choose(1, 4, 1, 1, EFixUp::CurrentBySelector, 16, 21, 26),
    SelectorOf(2, 5, 0),
    CopyRun(3, 2, 6, 8, 27),
    Copy(5, 14, 4, 2, 35).Normalised(1, 5),
    UnitOf(6, 18, 5),
    Constant(7, 19, 1, 1, 0),
    CopyRun(8, 2, 20, 8, 39),
    Extra(10, 28, 1),
    Extra(11, 32, 2),
    CopyRun(12, 4, 36, 10, 47),
};

// CopyCPparam2_6: new NbParam 16, old NbParam 19, SweepSize 46, oSweepSize 58.
const TMapRow kCopyCPparam2_6[] = {
    Choose(0, 0, 4, 2, EFixUp::CurrentBySelector, 16, 17, 22),
    Choose(1, 4, 1, 1, EFixUp::CurrentBySelector, 16, 21, 26),
    SelectorOf(2, 5, 0),
    CopyRun(3, 4, 6, 13, 27),
    Constant(7, 19, 1, 1, 0),
    CopyRun(8, 2, 20, 8, 40),
    Extra(10, 28, 1),
    Extra(11, 32, 2),
    CopyRun(12, 4, 36, 10, 48),
};

// CopyCPparam3_6: new NbParam 16, old NbParam 17, SweepSize 46, oSweepSize 53.
const TMapRow kCopyCPparam3_6[] = {
    CopyRun(0, 7, 0, 19, 16),
    Constant(7, 19, 1, 1, 0),
    CopyRun(8, 2, 20, 8, 35),
    Extra(10, 28, 1),
    Extra(11, 32, 2),
    CopyRun(12, 4, 36, 10, 43),
};

// CopyCPparam4_6: new NbParam 16, old NbParam 18, SweepSize 46, oSweepSize 54.
const TMapRow kCopyCPparam4_6[] = {
    CopyRun(0, 10, 0, 28, 16),
    Extra(10, 28, 1),
    Extra(11, 32, 2),
    CopyRun(12, 4, 36, 10, 44),
};

// CopyCPparam5_6: new NbParam 16, old NbParam 14, SweepSize 46, oSweepSize 38.
const TMapRow kCopyCPparam5_6[] = {
    CopyRun(0, 10, 0, 28, 0),
    Extra(10, 28, 1),
    Extra(11, 32, 2),
    CopyRun(12, 4, 36, 10, 28),
};

// Rows hold the exp code, old count and size, new count and size, label set and map. The first two
// rows agree in all the numbers, 17 slots in 83 bytes, so a block's count and size cannot separate
// them. Their maps differ in one row only, the one that builds "Ei", because the byte at offset 24
// is a switch of type 9 in layout 0 and a choice of type 16 in layout 1. Swapping the two maps
// would misread that byte.
const TConverterRecord kChronoConverters[] = {
    {"CopyCAparam0_6", 24, 17, 83, 22, 61, "SetCAOldTitles0", kCopyCAparam0_6},
    {"CopyCAparam1_6", 24, 17, 83, 22, 61, "SetCAOldTitles1", kCopyCAparam1_6},
    {"CopyCAparam2_6", 24, 19, 61, 22, 61, "SetCAOldTitles2", kCopyCAparam2_6},
    {"CopyCAparam3_6", 24, 21, 63, 22, 61, "SetCAOldTitles3", kCopyCAparam3_6},
    {"CopyCAparam4_6", 24, 22, 64, 22, 61, "SetCAOldTitles4", kCopyCAparam4_6},
    {"CopyCAparam5_6", 24, 24, 69, 22, 61, "SetCAOldTitles5", kCopyCAparam5_6},
    {"CopyCPparam0_6", 25, 16, 75, 16, 46, "SetCPOldTitles0", kCopyCPparam0_6},
    {"CopyCPparam1_6", 25, 18, 57, 16, 46, "SetCPOldTitles1", kCopyCPparam1_6},
    {"CopyCPparam2_6", 25, 19, 58, 16, 46, "SetCPOldTitles2", kCopyCPparam2_6},
    {"CopyCPparam3_6", 25, 17, 53, 16, 46, "SetCPOldTitles3", kCopyCPparam3_6},
    {"CopyCPparam4_6", 25, 18, 54, 16, 46, "SetCPOldTitles4", kCopyCPparam4_6},
    {"CopyCPparam5_6", 25, 14, 38, 16, 46, "SetCPOldTitles5", kCopyCPparam5_6},
};

// Each size must match the old size in kChronoConverters and the end of the slot list, for example
// 65 + 4 = 69 for SetCAOldTitles5. When a slot is inserted, the offsets after it, this size and
// the converter's old offsets all have to change together. No set here is a patch on another; sets
// 0 and 1 of CA are written out in full although they differ in two slots.
const TLabelSet kChronoLabelSets[] = {
    {"SetCAOldTitles0", {24}, kSetCAOldTitles0, 83},
    {"SetCAOldTitles1", {24}, kSetCAOldTitles1, 83},
    {"SetCAOldTitles2", {24}, kSetCAOldTitles2, 61},
    {"SetCAOldTitles3", {24}, kSetCAOldTitles3, 63},
    {"SetCAOldTitles4", {24}, kSetCAOldTitles4, 64},
    {"SetCAOldTitles5", {24}, kSetCAOldTitles5, 69},
    {"SetCPOldTitles0", {25}, kSetCPOldTitles0, 75},
    {"SetCPOldTitles1", {25}, kSetCPOldTitles1, 57},
    {"SetCPOldTitles2", {25}, kSetCPOldTitles2, 58},
    {"SetCPOldTitles3", {25}, kSetCPOldTitles3, 53},
    {"SetCPOldTitles4", {25}, kSetCPOldTitles4, 54},
    {"SetCPOldTitles5", {25}, kSetCPOldTitles5, 38},
};

// Labels can separate layouts 1 and 0 where count and size cannot: slot 4 reads "select Ei" in one
// and "use <Eoc> + dEi" in the other, and slot 14 "Bandwidth" or "filter". The spelling of these
// labels must therefore stay exact. Each pair joins a label set with the converter whose record
// names that same set.
const TTextAttempt kCAAttempts[] = {
    {"SetCAOldTitles5", "CopyCAparam5_6"},
    {"SetCAOldTitles4", "CopyCAparam4_6"},
    {"SetCAOldTitles3", "CopyCAparam3_6"},
    {"SetCAOldTitles2", "CopyCAparam2_6"},
    {"SetCAOldTitles1", "CopyCAparam1_6"},
    {"SetCAOldTitles0", "CopyCAparam0_6"},
};
// Layouts run from 5 down to 0, as for CA. Layout 5 is the only one whose first label is "Is"; the
// other five begin with the same four "R" labels and differ only from slot 4 on or later. Layouts
// 1 and 2, for instance, agree up to slot 10 and part at "dQM (mA.h)" against "dQM".
const TTextAttempt kCPAttempts[] = {
    {"SetCPOldTitles5", "CopyCPparam5_6"},
    {"SetCPOldTitles4", "CopyCPparam4_6"},
    {"SetCPOldTitles3", "CopyCPparam3_6"},
    {"SetCPOldTitles2", "CopyCPparam2_6"},
    {"SetCPOldTitles1", "CopyCPparam1_6"},
    {"SetCPOldTitles0", "CopyCPparam0_6"},
};

// Code 24 takes the CA pairs and code 25 the CP pairs. A new old layout needs an entry in the
// label sets, in the converters and in one of these lists, with the names written alike in all
// three.
const TAttemptList kChronoAttempts[] = {
    {{24}, kCAAttempts},
    {{25}, kCPAttempts},
};
// clang-format on

} // namespace chrono_tables
} // namespace

// Gives other source files access to the tables above, which have internal linkage and cannot be
// named from outside.
const TLayoutFamily& ChronoLayouts() {
    using namespace chrono_tables;
    // Initialised once, on the first call, even when several threads arrive together. The order of
    // the tables is fixed by the members of TLayoutFamily: converters, label sets, then attempts;
    // the last member stays empty.
    static const TLayoutFamily family{"chrono", kChronoConverters, kChronoLabelSets, kChronoAttempts, {}};
    // The object has static lifetime, so the reference stays valid after the call and repeated
    // calls yield the same address.
    return family;
}

} // namespace lu::history
