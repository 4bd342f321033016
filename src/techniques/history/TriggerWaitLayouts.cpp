// Transcribed once from the layout history tables; edit only together with the tests that check it.
// Labels are Windows-1252 bytes, kept exactly (spelling and blanks included).
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {
namespace trigger_wait_tables {

// clang-format off
const TOldSlot kSetTTLOUTOldTitles0[] = {
    {"ttl out", 1, 1, 0, 0},
};

const TOldSlot kSetPL_WAITOldTitles0[] = {
    {"Apply control", 1, 1, 0, 0},
    {"Control/\xB0" "C/rpm", 12, 4, 1, 0},
    {"tR (h:m:s)", 7, 8, 5, 1},
    {"dER/dt (mV/h)", 2, 4, 13, 0},
    {"record", 1, 1, 17, 0},
    {"dER (mV)", 2, 4, 18, 2},
    {"dtR (s)", 3, 8, 22, 1},
};

const TOldSlot kSetPL_WAITOldTitles1[] = {
    {"Set", 20, 1, 0, 0},
    {"Control", 12, 4, 1, 0},
    {"select", 9, 1, 5, 0},
    {"td (h:m:s)", 17, 4, 6, 1},
    {"from", 20, 1, 10, 0},
    {"tech. num.", 1, 1, 11, 0},
    {"date (m/d/y)", 18, 4, 12, 0},
    {"date (h:m:s)", 19, 4, 16, 0},
    {"dEL/dt (mV/h)", 2, 4, 20, 0},
    {"record", 20, 1, 24, 0},
    {"dE (mV)", 2, 4, 25, 2},
    {"dI", 2, 4, 29, 3},
    {"unit dI", 1, 1, 33, 6},
    {"dt (s)", 2, 4, 34, 1},
};
// Older spellings of the 14 labels of Wait layout 1, slot for slot ("date  (m/d/y)" with two blanks).
const TLabelPatch kSetPLwaitOldTitles[] = {
    {0, "Apply control"},
    {1, "Control/\xB0" "C/rpm"},
    {2, "select td"},
    {3, "td (h:m:s)"},
    {4, "from prot. num."},
    {5, "prot. num."},
    {6, "date  (m/d/y)"},
    {7, "date (h:m:s)"},
    {8, "dEL/dt (mV/h)"},
    {9, "record"},
    {10, "dE (mV)"},
    {11, "dI"},
    {12, "unit dI"},
    {13, "dt (s)"},
};

// CopyTTLOUTparam0_1: new NbParam 2, old NbParam 1, SweepSize 5, oSweepSize 1. Text only: stored
// blocks of both layouts carry version 0 and are read as the current layout.
const TMapRow kCopyTTLOUTparam0_1[] = {
    Copy(0, 0, 1, 1, 0),
    Constant(1, 1, 4, 17, 0.001),
};

// CopyPL_WAITparam0_2: new NbParam 11, old NbParam 7, SweepSize 29, oSweepSize 30. The date is
// 1 January 2004 (day 37987 counted from 30 December 1899) at 0:00:00.
const TMapRow kCopyPL_WAITparam0_2[] = {
    Constant(0, 0, 1, 9, 1),
    Fix(1, 1, 4, 17, EFixUp::DoubleToSingle, 5),
    Constant(2, 5, 1, 20, 0),
    Constant(3, 6, 1, 1, 1),
    Constant(4, 7, 4, 18, 37987),
    Constant(5, 11, 4, 19, 0),
    CopyRun(6, 2, 15, 5, 17),
    Constant(8, 20, 4, 2, 0),
    Constant(9, 24, 1, 1, 2),
    Fix(10, 25, 4, 2, EFixUp::DoubleToSingle, 22),
};

// CopyPL_WAITparam1_2: new NbParam 11, old NbParam 14, SweepSize 29, oSweepSize 38.
const TMapRow kCopyPL_WAITparam1_2[] = {
    CopyRun(0, 6, 0, 15, 5),
    CopyRun(6, 5, 15, 14, 24),
};

const TConverterRecord kTriggerWaitConverters[] = {
    {"CopyTTLOUTparam0_1", 38, 1, 1, 2, 5, "SetTTLOUTOldTitles0", kCopyTTLOUTparam0_1},
    {"CopyPL_WAITparam0_2", 28, 7, 30, 11, 29, "SetPL_WAITOldTitles0", kCopyPL_WAITparam0_2},
    {"CopyPL_WAITparam1_2", 28, 14, 38, 11, 29, "SetPL_WAITOldTitles1", kCopyPL_WAITparam1_2},
};

const TLabelSet kTriggerWaitLabelSets[] = {
    {"SetTTLOUTOldTitles0", {38}, kSetTTLOUTOldTitles0, 1},
    {"SetPL_WAITOldTitles0", {28}, kSetPL_WAITOldTitles0, 30},
    {"SetPL_WAITOldTitles1", {28}, kSetPL_WAITOldTitles1, 38},
    {"SetPLwaitOldTitles", {28}, {}, 38, "SetPL_WAITOldTitles1", kSetPLwaitOldTitles},
};

const TTextAttempt kTOAttempts[] = {
    {"SetTTLOUTOldTitles0", "CopyTTLOUTparam0_1"},
};
const TTextAttempt kWaitAttempts[] = {
    {"SetPL_WAITOldTitles1", "CopyPL_WAITparam1_2"},
    {"SetPLwaitOldTitles", "CopyPL_WAITparam1_2"},
    {"SetPL_WAITOldTitles0", "CopyPL_WAITparam0_2"},
};

const TAttemptList kTriggerWaitAttempts[] = {
    {{38}, kTOAttempts},
    {{28}, kWaitAttempts},
};

// The label patches of Trigger Out and Trigger In: the current layouts with older labels.
const TLabelPatch kSetTTLoutOldTitles[] = {
    {0, "ttl out"},
    {1, "td (h:m:s)"},
};
const TLabelPatch kSetTTLinOldTitles[] = {
    {0, "Rising Edge"},
};

const TRespelledRow kTriggerWaitRespelled[] = {
    {38, kSetTTLoutOldTitles},
    {39, kSetTTLinOldTitles},
};
// clang-format on

} // namespace trigger_wait_tables
} // namespace

const TLayoutFamily& TriggerWaitLayouts() {
    using namespace trigger_wait_tables;
    static const TLayoutFamily family{"trigger and wait", kTriggerWaitConverters, kTriggerWaitLabelSets,
                                      kTriggerWaitAttempts, kTriggerWaitRespelled};
    return family;
}

} // namespace lu::history
