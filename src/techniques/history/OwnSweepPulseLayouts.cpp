// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
// Codes 54 to 134: CV, CV ADV, DPV, NPV, SWV, RNPV, DNPV and DPA.
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace own_sweep_pulse_tables {

// clang-format off
const TOldSlot kSetCVLUOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"E1 (V)", 2, 4, 5, 2},
    {"vs. init.", 20, 1, 9, 0},
    {"E2 (V)", 2, 4, 10, 2},
    {"vs. init.", 20, 1, 14, 0},
    {"Ef (V)", 2, 4, 15, 2},
    {"vs. init.", 20, 1, 19, 0},
    {"dE/dt (mV/s)", 2, 4, 20, 10},
    {"dE (V)", 2, 4, 24, 2},
    {"Meas I from (%)", 2, 4, 28, 0},
    {"to (%)", 2, 4, 32, 0},
    {"nc cycles", 6, 4, 36, 0},
    {"I Range", 6, 4, 40, 8},
    {"E Range", 6, 4, 44, 0},
    {"Bandwidth", 6, 4, 48, 9},
};

const TOldSlot kSetCVALUOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"E1 (V)", 2, 4, 5, 2},
    {"vs. init.", 20, 1, 9, 0},
    {"E2 (V)", 2, 4, 10, 2},
    {"vs. init.", 20, 1, 14, 0},
    {"Ef (V)", 2, 4, 15, 2},
    {"vs. init.", 20, 1, 19, 0},
    {"dE/dt (mV/s)", 2, 4, 20, 10},
    {"dE (V)", 2, 4, 24, 2},
    {"Meas I from (%)", 2, 4, 28, 0},
    {"to (%)", 2, 4, 32, 0},
    {"tf (s)", 2, 4, 36, 1},
    {"ti (s)", 2, 4, 40, 1},
    {"dI", 2, 4, 44, 3},
    {"unit dI", 1, 1, 48, 6},
    {"dt (s)", 2, 4, 49, 1},
    {"Trigger", 20, 1, 53, 0},
    {"nc cycles", 6, 4, 54, 0},
    {"I Range", 6, 4, 58, 8},
    {"E Range", 6, 4, 62, 0},
    {"Bandwidth", 6, 4, 66, 9},
};

const TOldSlot kSetDPVLUOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"tR (s)", 2, 4, 5, 1},
    {"Ef (V)", 2, 4, 9, 2},
    {"vs. init.", 20, 1, 13, 0},
    {"PH (mV)", 2, 4, 14, 2},
    {"PW (ms)", 2, 4, 18, 1},
    {"SH (mV)", 2, 4, 22, 2},
    {"ST (ms)", 2, 4, 26, 1},
    {"Meas I from (%)", 6, 4, 30, 0},
    {"to (%)", 6, 4, 34, 0},
    {"I Range", 6, 4, 38, 8},
    {"E Range", 6, 4, 42, 0},
    {"Bandwidth", 6, 4, 46, 9},
};

const TOldSlot kSetNPVLUOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"tR (s)", 2, 4, 5, 1},
    {"Ef (V)", 2, 4, 9, 2},
    {"vs. init.", 20, 1, 13, 0},
    {"PH (mV)", 2, 4, 14, 2},
    {"PW (ms)", 2, 4, 18, 1},
    {"ST (ms)", 2, 4, 22, 1},
    {"Meas I from (%)", 6, 4, 26, 0},
    {"to (%)", 6, 4, 30, 0},
    {"I Range", 6, 4, 34, 8},
    {"E Range", 6, 4, 38, 0},
    {"Bandwidth", 6, 4, 42, 9},
};

const TOldSlot kSetSWVLUOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"tR (s)", 2, 4, 5, 1},
    {"Ef (V)", 2, 4, 9, 2},
    {"vs. init.", 20, 1, 13, 0},
    {"PH (mV)", 2, 4, 14, 2},
    {"PW (ms)", 2, 4, 18, 1},
    {"SH (mV)", 2, 4, 22, 2},
    {"Meas I from (%)", 6, 4, 26, 0},
    {"to (%)", 6, 4, 30, 0},
    {"I Range", 6, 4, 34, 8},
    {"E Range", 6, 4, 38, 0},
    {"Bandwidth", 6, 4, 42, 9},
};

const TOldSlot kSetRNPVLUOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"tR (s)", 2, 4, 5, 1},
    {"Ef (V)", 2, 4, 9, 2},
    {"vs. init.", 20, 1, 13, 0},
    {"PH (mV)", 2, 4, 14, 2},
    {"PW (ms)", 2, 4, 18, 1},
    {"ST (ms)", 2, 4, 22, 1},
    {"Meas I from (%)", 6, 4, 26, 0},
    {"to (%)", 6, 4, 30, 0},
    {"I Range", 6, 4, 34, 8},
    {"E Range", 6, 4, 38, 0},
    {"Bandwidth", 6, 4, 42, 9},
};

const TOldSlot kSetDNPVLUOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"tR (s)", 2, 4, 5, 1},
    {"Ef (V)", 2, 4, 9, 2},
    {"vs. init.", 20, 1, 13, 0},
    {"PH (mV)", 2, 4, 14, 2},
    {"PPW (ms)", 2, 4, 18, 1},
    {"PW (ms)", 2, 4, 22, 1},
    {"SH (mV)", 2, 4, 26, 2},
    {"ST (ms)", 2, 4, 30, 1},
    {"Meas I from (%)", 6, 4, 34, 0},
    {"to (%)", 6, 4, 38, 0},
    {"I Range", 6, 4, 42, 8},
    {"E Range", 6, 4, 46, 0},
    {"Bandwidth", 6, 4, 50, 9},
};

const TOldSlot kSetDPALUOldTitles0[] = {
    {"Ei (V)", 2, 4, 0, 2},
    {"vs. init.", 20, 1, 4, 0},
    {"tR (s)", 2, 4, 5, 1},
    {"PPH (mV)", 2, 4, 9, 2},
    {"PPW (ms)", 2, 4, 13, 1},
    {"PH (mV)", 2, 4, 17, 2},
    {"PW (ms)", 2, 4, 21, 1},
    {"P (ms)", 2, 4, 25, 2},
    {"tp (s)", 2, 4, 29, 1},
    {"Meas I from (%)", 6, 4, 33, 0},
    {"to (%)", 6, 4, 37, 0},
    {"I Range", 6, 4, 41, 8},
    {"E Range", 6, 4, 45, 0},
    {"Bandwidth", 6, 4, 49, 9},
};

// CopyCVLUparam0_1: new NbParam 17, old NbParam 16, SweepSize 53, oSweepSize 52.
const TMapRow kCopyCVLUparam0_1[] = {
    CopyRun(0, 10, 0, 28, 0),
    Constant(10, 28, 1, 20, 0),
    CopyRun(11, 6, 29, 24, 28),
};

// CopyCVALUparam0_1: new NbParam 23, old NbParam 22, SweepSize 71, oSweepSize 70.
const TMapRow kCopyCVALUparam0_1[] = {
    CopyRun(0, 13, 0, 37, 0),
    Constant(13, 37, 1, 20, 0),
    CopyRun(14, 9, 38, 33, 37),
};

// A printed CV ADV table of the old layout lists its fields in the label set's order ("Meas I from (%)"
// and "to (%)" after "dE (V)", then "tf (s)", "ti (s)", "dI" to "dt (s)" and "Trigger"); its values are
// taken by their labels into the current fields. NbParam 23 from 22, SweepSize 71 from 70.
const TMapRow kCopyCVALUtable0_1[] = {
    CopyRun(0, 8, 0, 20, 0),     // "Ei (V)" to the last "vs. init."
    Copy(8, 20, 4, 2, 40),       // "ti (s)"
    Copy(9, 24, 4, 2, 36),       // "tf (s)"
    Copy(10, 28, 1, 20, 53),     // "Trigger"
    CopyRun(11, 2, 29, 8, 20),   // "dE/dt (mV/s)", "dE (V)"
    Constant(13, 37, 1, 20, 0),  // "Average"
    CopyRun(14, 3, 38, 9, 44),   // "dI", "unit dI", "dt (s)"
    CopyRun(17, 2, 47, 8, 28),   // "Meas I from (%)", "to (%)"
    CopyRun(19, 4, 55, 16, 54),  // "nc cycles" to "Bandwidth"
};

// CopyDPVLUparam0_1: new NbParam 15, old NbParam 14, SweepSize 51, oSweepSize 50.
const TMapRow kCopyDPVLUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 11, 10, 41, 9),
};

// CopyNPVLUparam0_1: new NbParam 14, old NbParam 13, SweepSize 47, oSweepSize 46.
const TMapRow kCopyNPVLUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 10, 10, 37, 9),
};

// CopySWVLUparam0_1: new NbParam 14, old NbParam 13, SweepSize 47, oSweepSize 46.
const TMapRow kCopySWVLUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 10, 10, 37, 9),
};

// CopyRNPVLUparam0_1: new NbParam 14, old NbParam 13, SweepSize 47, oSweepSize 46.
const TMapRow kCopyRNPVLUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 10, 10, 37, 9),
};

// CopyDNPVLUparam0_1: new NbParam 16, old NbParam 15, SweepSize 55, oSweepSize 54.
const TMapRow kCopyDNPVLUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 12, 10, 45, 9),
};

// CopyDPALUparam0_1: new NbParam 16, old NbParam 14, SweepSize 55, oSweepSize 53.
const TMapRow kCopyDPALUparam0_1[] = {
    CopyRun(0, 3, 0, 9, 0),
    Constant(3, 9, 1, 1, 3),
    CopyRun(4, 6, 10, 24, 9),
    Constant(10, 34, 1, 1, 3),
    CopyRun(11, 5, 35, 20, 33),
};

const TConverterRecord kConverters[] = {
    {"CopyCVLUparam0_1", 57, 16, 52, 17, 53, "SetCVLUOldTitles0", kCopyCVLUparam0_1},
    // The CV ADV label set lists "Meas I from (%)" to "ti (s)" and "Trigger" in another order than the
    // stored layout that this converter reads (the current order without "Average"): a printed table
    // goes through the converter that follows the label set.
    {"CopyCVALUparam0_1", 69, 22, 70, 23, 71, nullptr, kCopyCVALUparam0_1},
    {"CopyCVALUtable0_1", 69, 22, 70, 23, 71, "SetCVALUOldTitles0", kCopyCVALUtable0_1},
    {"CopyDPVLUparam0_1", 70, 14, 50, 15, 51, "SetDPVLUOldTitles0", kCopyDPVLUparam0_1},
    {"CopyNPVLUparam0_1", 72, 13, 46, 14, 47, "SetNPVLUOldTitles0", kCopyNPVLUparam0_1},
    {"CopySWVLUparam0_1", 71, 13, 46, 14, 47, "SetSWVLUOldTitles0", kCopySWVLUparam0_1},
    {"CopyRNPVLUparam0_1", 73, 13, 46, 14, 47, "SetRNPVLUOldTitles0", kCopyRNPVLUparam0_1},
    {"CopyDNPVLUparam0_1", 74, 15, 54, 16, 55, "SetDNPVLUOldTitles0", kCopyDNPVLUparam0_1},
    {"CopyDPALUparam0_1", 75, 14, 53, 16, 55, "SetDPALUOldTitles0", kCopyDPALUparam0_1},
};

const TLabelSet kLabelSets[] = {
    {"SetCVLUOldTitles0", {57}, kSetCVLUOldTitles0, 52},
    {"SetCVALUOldTitles0", {69}, kSetCVALUOldTitles0, 70},
    {"SetDPVLUOldTitles0", {70}, kSetDPVLUOldTitles0, 50},
    {"SetNPVLUOldTitles0", {72}, kSetNPVLUOldTitles0, 46},
    {"SetSWVLUOldTitles0", {71}, kSetSWVLUOldTitles0, 46},
    {"SetRNPVLUOldTitles0", {73}, kSetRNPVLUOldTitles0, 46},
    {"SetDNPVLUOldTitles0", {74}, kSetDNPVLUOldTitles0, 54},
    {"SetDPALUOldTitles0", {75}, kSetDPALUOldTitles0, 53},
};

const TTextAttempt kCVAttempts[] = {
    {"SetCVLUOldTitles0", "CopyCVLUparam0_1"},
};
const TTextAttempt kCVAAttempts[] = {
    {"SetCVALUOldTitles0", "CopyCVALUtable0_1"},
};
const TTextAttempt kDPVAttempts[] = {
    {"SetDPVLUOldTitles0", "CopyDPVLUparam0_1"},
};
const TTextAttempt kNPVAttempts[] = {
    {"SetNPVLUOldTitles0", "CopyNPVLUparam0_1"},
};
const TTextAttempt kSWVAttempts[] = {
    {"SetSWVLUOldTitles0", "CopySWVLUparam0_1"},
};
const TTextAttempt kRNPVAttempts[] = {
    {"SetRNPVLUOldTitles0", "CopyRNPVLUparam0_1"},
};
const TTextAttempt kDNPVAttempts[] = {
    {"SetDNPVLUOldTitles0", "CopyDNPVLUparam0_1"},
};
const TTextAttempt kDPAAttempts[] = {
    {"SetDPALUOldTitles0", "CopyDPALUparam0_1"},
};

const TAttemptList kAttempts[] = {
    {{57}, kCVAttempts},
    {{69}, kCVAAttempts},
    {{70}, kDPVAttempts},
    {{72}, kNPVAttempts},
    {{71}, kSWVAttempts},
    {{73}, kRNPVAttempts},
    {{74}, kDNPVAttempts},
    {{75}, kDPAAttempts},
};

// clang-format on

} // namespace own_sweep_pulse_tables
} // namespace

const TLayoutFamily& OwnSweepPulseLayouts() {
    using namespace own_sweep_pulse_tables;
    static const TLayoutFamily family{"own sweep and pulse", kConverters, kLabelSets, kAttempts, {}};
    return family;
}

} // namespace lu::history
