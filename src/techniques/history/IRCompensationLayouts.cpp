// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace ir_compensation_tables {

// clang-format off
const TOldSlot kSetZIROldTitles0[] = {
    {"E (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"f", 2, 4, 5, 5},
    {"unit f", 1, 1, 9, 7},
    {"Vpp (mV)", 2, 4, 10, 2},
    {"Na", 6, 4, 14, 0},
    {"I Range", 1, 1, 18, 8},
    {"Bandwidth", 1, 1, 19, 9},
    {"comp. level (%)", 1, 1, 20, 0},
    {"use results", 20, 1, 21, 0},
};

const TOldSlot kSetZIROldTitles1[] = {
    {"E (V)", 2, 4, 0, 2},
    {"vs.", 1, 1, 4, 18},
    {"f", 2, 4, 5, 5},
    {"unit f", 1, 1, 9, 7},
    {"Vpp (mV)", 2, 4, 10, 2},
    {"pw", 2, 4, 14, 0},
    {"Na", 6, 4, 18, 0},
    {"I Range", 1, 1, 22, 8},
    {"Bandwidth", 1, 1, 23, 9},
    {"comp. level (%)", 1, 1, 24, 0},
    {"use results", 20, 1, 25, 0},
};
// Layout 2 is layout 1 with the amplitude in place of the peak-to-peak value.
const TLabelPatch kSetZIROldTitles2[] = {
    {4, "Va (mV)"},
};

// CopyZIRparam0_2: new NbParam 13, old NbParam 10, SweepSize 34, oSweepSize 22.
const TMapRow kCopyZIRparam0_2[] = {
    CopyRun(0, 4, 0, 10, 0),
    Fix(4, 10, 4, 2, EFixUp::PeakToPeakToAmplitude, 10),
    Constant(5, 14, 4, 2, 0),
    Copy(6, 18, 4, 6, 14),
    Extra(7, 22, 1),
    Extra(8, 26, 2),
    CopyRun(9, 4, 30, 4, 18),
};

// CopyZIRparam1_2: new NbParam 13, old NbParam 11, SweepSize 34, oSweepSize 26.
const TMapRow kCopyZIRparam1_2[] = {
    CopyRun(0, 4, 0, 10, 0),
    Fix(4, 10, 4, 2, EFixUp::PeakToPeakToAmplitude, 10),
    CopyRun(5, 2, 14, 8, 14),
    Extra(7, 22, 1),
    Extra(8, 26, 2),
    CopyRun(9, 4, 30, 4, 22),
};

// CopyZIRparam2_3: new NbParam 13, old NbParam 11, SweepSize 34, oSweepSize 26.
const TMapRow kCopyZIRparam2_3[] = {
    CopyRun(0, 7, 0, 22, 0),
    Extra(7, 22, 1),
    Extra(8, 26, 2),
    CopyRun(9, 4, 30, 4, 22),
};

// The converters of layouts 0 and 1 keep the names they had when layout 2 was current.
const TConverterRecord kIRCompensationConverters[] = {
    {"CopyZIRparam0_2", 50, 10, 22, 13, 34, "SetZIROldTitles0", kCopyZIRparam0_2},
    {"CopyZIRparam1_2", 50, 11, 26, 13, 34, "SetZIROldTitles1", kCopyZIRparam1_2},
    {"CopyZIRparam2_3", 50, 11, 26, 13, 34, "SetZIROldTitles2", kCopyZIRparam2_3},
};

const TLabelSet kIRCompensationLabelSets[] = {
    {"SetZIROldTitles0", {50}, kSetZIROldTitles0, 22},
    {"SetZIROldTitles1", {50}, kSetZIROldTitles1, 26},
    {"SetZIROldTitles2", {50}, {}, 26, "SetZIROldTitles1", kSetZIROldTitles2},
};

const TTextAttempt kZIRAttempts[] = {
    {"SetZIROldTitles2", "CopyZIRparam2_3"},
    {"SetZIROldTitles1", "CopyZIRparam1_2"},
    {"SetZIROldTitles0", "CopyZIRparam0_2"},
};

const TAttemptList kIRCompensationAttempts[] = {
    {{50}, kZIRAttempts},
};
// clang-format on

} // namespace ir_compensation_tables
} // namespace

const TLayoutFamily& IRCompensationLayouts() {
    using namespace ir_compensation_tables;
    static const TLayoutFamily family{
        "IR compensation", kIRCompensationConverters, kIRCompensationLabelSets, kIRCompensationAttempts, {}};
    return family;
}

} // namespace lu::history
