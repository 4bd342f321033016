// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace pulse_tables {

// clang-format off
const TOldSlot kSetDPVOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"Ei vs. OC", 1, 1, 4, 0},
    {"ti (h:m:s)", 7, 8, 5, 1},
    {"Ev (V)", 2, 4, 13, 2},
    {"Ev vs. OC", 1, 1, 17, 0},
    {"PH (mV)", 2, 4, 18, 2},
    {"PW (ms)", 2, 4, 22, 1},
    {"SH (mV)", 2, 4, 26, 2},
    {"ST (ms)", 2, 4, 30, 1},
    {"Step percent", 1, 1, 34, 0},
    {"I Range", 1, 1, 35, 8},
    {"Bandwidth", 1, 1, 36, 9},
    {"Reverse Scan", 1, 1, 37, 0},
    {"Ef (V)", 2, 4, 38, 2},
    {"Ef vs. OC", 1, 1, 42, 0},
};

// Layout 0 also has 15 slots, so the count cannot tell the two apart, but the size can: 39 bytes
// against 43, because ti shrinks from 8 bytes to 4 and pulls each later offset back by 4. The "vs.
// OC" flags become "vs." selectors with last code 18, which is why kCopyDPVparam0_2 passes them
// through OCFlagToSelector while kCopyDPVparam1_2 moves them inside plain runs.
const TOldSlot kSetDPVOldTitles1[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"ti (h:m:s)", 17, 4, 5, 1},
    {"Ev (V)", 2, 4, 9, 2},
    {"vs.", 1, 1, 13, 18},
    {"PH (mV)", 2, 4, 14, 2},
    {"PW (ms)", 2, 4, 18, 1},
    {"SH (mV)", 2, 4, 22, 2},
    {"ST (ms)", 2, 4, 26, 1},
    {"Step percent", 1, 1, 30, 0},
    {"I Range", 1, 1, 31, 8},
    {"Bandwidth", 1, 1, 32, 9},
    {"Reverse Scan", 20, 1, 33, 0},
    {"Ef (V)", 2, 4, 34, 2},
    {"vs.", 1, 1, 38, 18},
};

// Matches DPV layout 1 without ST (ms): 14 slots and 39 - 4 = 35 bytes. Slots after SH (mV)
// therefore sit 4 bytes lower, with Step percent at 26 instead of 30.
const TOldSlot kSetSWVOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"ti (h:m:s)", 17, 4, 5, 1},
    {"Ev (V)", 2, 4, 9, 2},
    {"vs.", 1, 1, 13, 18},
    {"PH (mV)", 2, 4, 14, 2},
    {"PW (ms)", 2, 4, 18, 1},
    {"SH (mV)", 2, 4, 22, 2},
    {"Step percent", 1, 1, 26, 0},
    {"I Range", 1, 1, 27, 8},
    {"Bandwidth", 1, 1, 28, 9},
    {"Reverse Scan", 20, 1, 29, 0},
    {"Ef (V)", 2, 4, 30, 2},
    {"vs.", 1, 1, 34, 18},
};

// The first nine slots have the same types, widths and offsets as in the SWV table, but offset 22
// holds ST (ms) here and SH (mV) there. Using the wrong table would raise no size conflict in that
// part, only a wrong label and last code.
const TOldSlot kSetNPVOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"ti (h:m:s)", 17, 4, 5, 1},
    {"Ev (V)", 2, 4, 9, 2},
    {"vs.", 1, 1, 13, 18},
    {"PH (mV)", 2, 4, 14, 2},
    {"PW (ms)", 2, 4, 18, 1},
    {"ST (ms)", 2, 4, 22, 1},
    {"Step percent", 1, 1, 26, 0},
    {"I Range", 1, 1, 27, 8},
    {"Bandwidth", 1, 1, 28, 9},
};

// PPW (ms) precedes PW (ms), so PW starts at 22, not at 18 as in the SWV and NPV tables. Step
// percent ends at byte 35, where kCopyDNPVparam0_1 opens its 8-byte gap.
const TOldSlot kSetDNPVOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"ti (h:m:s)", 17, 4, 5, 1},
    {"Ev (V)", 2, 4, 9, 2},
    {"vs.", 1, 1, 13, 18},
    {"PH (mV)", 2, 4, 14, 2},
    {"PPW (ms)", 2, 4, 18, 1},
    {"PW (ms)", 2, 4, 22, 1},
    {"SH (mV)", 2, 4, 26, 2},
    {"ST (ms)", 2, 4, 30, 1},
    {"Step percent", 1, 1, 34, 0},
    {"I Range", 1, 1, 35, 8},
    {"Bandwidth", 1, 1, 36, 9},
};

// No Ev pair follows ti, so PPH starts at offset 9. The second time, tp, is already a 4-byte value
// like ti and needs no fix: kCopyDPAparam0_1 moves both within one 34-byte run.
const TOldSlot kSetDPAOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"ti (h:m:s)", 17, 4, 5, 1},
    {"PPH (mV)", 2, 4, 9, 2},
    {"PPW (ms)", 2, 4, 13, 1},
    {"PH (mV)", 2, 4, 17, 2},
    {"PW (ms)", 2, 4, 21, 1},
    {"P (ms)", 2, 4, 25, 1},
    {"tp (h:m:s)", 17, 4, 29, 1},
    {"Step percent", 1, 1, 33, 0},
    {"I Range", 1, 1, 34, 8},
    {"Bandwidth", 1, 1, 35, 9},
};
// CopyDPVparam0_2: new NbParam 17, old NbParam 15, SweepSize 47, oSweepSize 43. The old "Reverse Scan"
// byte goes unchanged into the current one.
const TMapRow kCopyDPVparam0_2[] = {
    Copy(0, 0, 4, 2, 0),
    Selector(1, 4, EFixUp::OCFlagToSelector, 4),
    Fix(2, 5, 4, 17, EFixUp::DoubleToSingle, 5),
    Copy(3, 9, 4, 2, 13),
    Selector(4, 13, EFixUp::OCFlagToSelector, 17),
    CopyRun(5, 5, 14, 17, 18),
    Extra(10, 31, 1),
    Extra(11, 35, 2),
    CopyRun(12, 4, 39, 7, 35),
    Selector(16, 46, EFixUp::OCFlagToSelector, 42),
};

// CopyDPVparam1_2: new NbParam 17, old NbParam 15, SweepSize 47, oSweepSize 39.
const TMapRow kCopyDPVparam1_2[] = {
    CopyRun(0, 10, 0, 31, 0),
    Extra(10, 31, 1),
    Extra(11, 35, 2),
    CopyRun(12, 5, 39, 8, 31),
};

// CopySWVparam0_1: new NbParam 16, old NbParam 14, SweepSize 43, oSweepSize 35.
const TMapRow kCopySWVparam0_1[] = {
    CopyRun(0, 9, 0, 27, 0),
    Extra(9, 27, 1),
    Extra(10, 31, 2),
    CopyRun(11, 5, 35, 8, 27),
};

// CopyNPVparam0_1 (NPV and RNPV): new NbParam 13, old NbParam 11, SweepSize 37, oSweepSize 29.
const TMapRow kCopyNPVparam0_1[] = {
    CopyRun(0, 9, 0, 27, 0),
    Extra(9, 27, 1),
    Extra(10, 31, 2),
    CopyRun(11, 2, 35, 2, 27),
};

// CopyDNPVparam0_1: new NbParam 15, old NbParam 13, SweepSize 45, oSweepSize 37.
const TMapRow kCopyDNPVparam0_1[] = {
    CopyRun(0, 11, 0, 35, 0),
    Extra(11, 35, 1),
    Extra(12, 39, 2),
    CopyRun(13, 2, 43, 2, 35),
};

// CopyDPAparam0_1: new NbParam 14, old NbParam 12, SweepSize 44, oSweepSize 36.
const TMapRow kCopyDPAparam0_1[] = {
    CopyRun(0, 10, 0, 34, 0),
    Extra(10, 34, 1),
    Extra(11, 38, 2),
    CopyRun(12, 2, 42, 2, 34),
};

// The two Extra slots go between Step percent and I Range, so later slots move up by 8. In NPV,
// bytes 0 to 26 stay, the Extra slots take 27 to 34, and old bytes 27 and 28 land at 35 and 36: 29
// + 8 = 37. CopyDPVparam0_2 differs, since the shortened ti first removes 4 bytes: 43 - 4 + 8 =
// 47.
const TConverterRecord kPulseConverters[] = {
    {"CopyDPVparam0_2", 34, 15, 43, 17, 47, "SetDPVOldTitles0", kCopyDPVparam0_2},
    {"CopyDPVparam1_2", 34, 15, 39, 17, 47, "SetDPVOldTitles1", kCopyDPVparam1_2},
    {"CopySWVparam0_1", 47, 14, 35, 16, 43, "SetSWVOldTitles0", kCopySWVparam0_1},
    {"CopyNPVparam0_1", 13, 11, 29, 13, 37, "SetNPVOldTitles0", kCopyNPVparam0_1},
    {"CopyDNPVparam0_1", 52, 13, 37, 15, 45, "SetDNPVOldTitles0", kCopyDNPVparam0_1},
    {"CopyDPAparam0_1", 53, 12, 36, 14, 44, "SetDPAOldTitles0", kCopyDPAparam0_1},
};

// The closing number must equal the end of the table's last slot, as in DPA with 35 + 1 = 36. The
// NPV set carries two codes because one layout serves both techniques.
const TLabelSet kPulseLabelSets[] = {
    {"SetDPVOldTitles0", {34}, kSetDPVOldTitles0, 43},
    {"SetDPVOldTitles1", {34}, kSetDPVOldTitles1, 39},
    {"SetSWVOldTitles0", {47}, kSetSWVOldTitles0, 35},
    {"SetNPVOldTitles0", {13, 15}, kSetNPVOldTitles0, 29},
    {"SetDNPVOldTitles0", {52}, kSetDNPVOldTitles0, 37},
    {"SetDPAOldTitles0", {53}, kSetDPAOldTitles0, 36},
};

// Both pairs lead to 17 slots and 47 bytes, so a wrong choice would still give a result of the
// right size, filled from wrong offsets: Ev (V) is at 9 in layout 1 but at 13 in layout 0.
const TTextAttempt kDPVAttempts[] = {
    {"SetDPVOldTitles1", "CopyDPVparam1_2"},
    {"SetDPVOldTitles0", "CopyDPVparam0_2"},
};
const TTextAttempt kSWVAttempts[] = {
    {"SetSWVOldTitles0", "CopySWVparam0_1"},
};
// Listed under both 13 and 15 in kPulseAttempts, while the record of CopyNPVparam0_1 names 13
// alone. A change to this pair touches both techniques.
const TTextAttempt kNPVAttempts[] = {
    {"SetNPVOldTitles0", "CopyNPVparam0_1"},
};
const TTextAttempt kDNPVAttempts[] = {
    {"SetDNPVOldTitles0", "CopyDNPVparam0_1"},
};
const TTextAttempt kDPAAttempts[] = {
    {"SetDPAOldTitles0", "CopyDPAparam0_1"},
};

// A technique needs an entry here as well as a converter and a label set; without it, this family
// holds no attempts for its code.
const TAttemptList kPulseAttempts[] = {
    {{34}, kDPVAttempts},
    {{47}, kSWVAttempts},
    {{13, 15}, kNPVAttempts},
    {{52}, kDNPVAttempts},
    {{53}, kDPAAttempts},
};
// clang-format on

} // namespace pulse_tables
} // namespace

const TLayoutFamily& PulseLayouts() {
    using namespace pulse_tables;
    // If several threads make the first call together, the language lets one initialise the object
    // while the others wait.
    static const TLayoutFamily family{"pulse", kPulseConverters, kPulseLabelSets, kPulseAttempts, {}};
    return family;
}

} // namespace lu::history
