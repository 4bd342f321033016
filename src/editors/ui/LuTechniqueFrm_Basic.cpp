/*
 * Describes seven basic technique forms as data: each function returns a table with the form's
 * class name, its step mode, its fields, its step labels and the text lines that describe the
 * settings. The macro lines at the end tie each table to its form class, so a form is changed by
 * editing its table. A field ties a control name to an entry of the parameter list, and the text
 * lines refer to the same control by that name in braces. Renaming a control therefore means
 * changing its row or label and every line that mentions it.
 */
#include "editors/ui/LuTechniqueFrm_Basic.h"

namespace lu::editors {

namespace {

// Upper bound for quantities with no natural limit here, such as time intervals, cycle counts and
// scan rates in mV/s.
constexpr double kBig = kBigCount;
using K = EFieldKind;
using S = EScope;

// Shortens the rows for current range, potential range and bandwidth. It takes no scope, unlike
// the other field helpers.
TFieldDef Selector(K kind, const char* name, const char* entry) {
    return SelectorField(kind, name, entry);
}

// A function of its own because AtLeastOne has no argument in NumField and has to be set on the
// finished field, which cannot be done inside the initialiser list of LoopDef.
TFieldDef LoopTechNumber() {
    TFieldDef f = NumField("ne_TechNumber", "goto Ne", S::All, 1, 2000, 0);
    f.AtLeastOne = true;
    return f;
}

// The only table here with a potential range selector but no current range or bandwidth. All its
// fields have scope All, as it has no steps.
const TFormDef& OcvDef() {
    // The static is built on the first call and lives until the program ends, so the returned
    // reference can be kept. One DurationField row serves two entries, the value "tR (s)" and its
    // unit "tR unit", and the text line therefore adds no unit after it. The dER control is
    // printed in mV while its entry is named in V, hence MilliVoltField and not NumField; the
    // limit of 10000 is 10 V.
    static const TFormDef def{"TfTechniqueFrm_OCV",
                              "OCV",
                              ESteps::None,
                              false,
                              {DurationField("tecmbo_Duration", "tR (s)", "tR unit", S::All),
                               MilliVoltField("ne_RecordEveryDEr", "dER (V)", S::All, 0, 10000, 3),
                               NumField("ne_RecordEveryDTr", "dtR (s)", S::All, 0, kBig, 5),
                               Selector(K::ERange, "cmbo_ERange", "E Range")},
                              {},
                              {"Rest for tR = {tecmbo_Duration}",
                               "Record every dER = {ne_RecordEveryDEr} mV or dtR = {ne_RecordEveryDTr} s",
                               "E Range = {cmbo_ERange}"}};
    return def;
}

// Rows with scope Step hold a value for each step (potential, its reference and duration); rows
// with scope All hold one value for the whole technique.
const TFormDef& CaDef() {
    // The two names after the fields are step labels, not parameters: they have no entry and
    // appear only as placeholders, as in "E({lblStepE})". The current interval dI needs two rows,
    // the number and its unit list, so its limit of 1000 applies to the number in whichever unit
    // is picked.
    static const TFormDef def{
        "TfTechniqueFrm_CA",
        "CA",
        ESteps::Plain,
        true,
        {NumField("ne_ApplyEwe", "Ewe (V)", S::Step, -50, 50, 6),
         ListField(K::VersusE, "cmboVSEUnit", "vs. init.", S::Step),
         DurationField("tecmbo_Duration", "t", "unit t", S::Step),
         NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3),
         ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::All),
         NumField("ne_RecordEveryDT", "dt (s)", S::All, 0, kBig, 5),
         NumField("ne_NumberOfCycles", "nc cycles", S::All, 0, kBig, 0),
         Selector(K::IRange, "cmbo_IRange", "I Range"), Selector(K::ERange, "cmbo_ERange", "E Range"),
         Selector(K::Bandwidth, "cmbo_Bandwidth", "Bandwidth")},
        {"lblStepE", "lblStepT"},
        {"Apply E({lblStepE}) = {ne_ApplyEwe} V Vs. {cmboVSEUnit}", "for t({lblStepT}) = {tecmbo_Duration}",
         "Record every dI = {ne_RecordEveryDI} {cmbodIUnit} or dt = {ne_RecordEveryDT} s",
         "Repeat nc = {ne_NumberOfCycles} times", "I Range = {cmbo_IRange}", "E Range = {cmbo_ERange}",
         "Bandwidth = {cmbo_Bandwidth}"}};
    return def;
}

// Mirrors CaDef with the roles swapped: current is applied in steps, and the change in potential
// triggers recording.
const TFormDef& CpDef() {
    // Entry strings differ between tables that look alike: the duration is "t (s)" here but "t" in
    // CaDef. Check them when copying a row, because the string decides which entry the control
    // edits.
    static const TFormDef def{"TfTechniqueFrm_CP",
                              "CP",
                              ESteps::Plain,
                              true,
                              {NumField("ne_ApplyI", "I", S::Step, -1000, 1000, 3),
                               ListField(K::CurrentUnit, "cmboIUnit", "unit I", S::Step),
                               ListField(K::VersusI, "cmboVSIUnit", "vs. init.", S::Step),
                               DurationField("tecmbo_Duration", "t (s)", "unit t", S::Step),
                               MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
                               NumField("ne_RecordEveryDT", "dt (s)", S::All, 0, kBig, 5),
                               NumField("ne_NumberOfCycles", "nc cycles", S::All, 0, kBig, 0),
                               Selector(K::IRange, "cmbo_IRange", "I Range"),
                               Selector(K::ERange, "cmbo_ERange", "E Range"),
                               Selector(K::Bandwidth, "cmbo_Bandwidth", "Bandwidth")},
                              {"lblStepI", "lblStepT"},
                              {"Apply I({lblStepI}) = {ne_ApplyI} {cmboIUnit} Vs. {cmboVSIUnit}",
                               "for t({lblStepT}) = {tecmbo_Duration}",
                               "Record every dE = {ne_RecordEveryDE} mV or dt = {ne_RecordEveryDT} s",
                               "Repeat nc = {ne_NumberOfCycles} times", "I Range = {cmbo_IRange}",
                               "E Range = {cmbo_ERange}", "Bandwidth = {cmbo_Bandwidth}"}};
    return def;
}

// The potentials are a fixed set and not steps, so the mode is None and there are no step labels.
const TFormDef& CvDef() {
    // JoinFields puts the shared potential fields ahead of the rows listed here. The first four
    // text lines use eight controls that have no row in this table, from ne_Ei to cmboEfVSEUnit,
    // so CyclicPotentialFields() has to supply them under exactly these names. The averaging check
    // box stands at the end of its line without any words of its own.
    static const TFormDef def{"TfTechniqueFrm_CV",
                              "CV",
                              ESteps::None,
                              false,
                              JoinFields({CyclicPotentialFields(),
                                          {NumField("ne_ScanRate", "dE/dt (mV/s)", S::All, 0, kBig, 3),
                                           MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
                                           ListField(K::Check, "cbAverageOverDE", "Average", S::All),
                                           NumField("ne_MeasureFrom", "Meas I from (%)", S::All, 0, 100, 0),
                                           NumField("ne_MeasureTo", "to (%)", S::All, 0, 100, 0),
                                           NumField("ne_NumberOfCycles", "nc cycles", S::All, 0, kBig, 0),
                                           Selector(K::IRange, "cmbo_IRange", "I Range"),
                                           Selector(K::ERange, "cmbo_ERange", "E Range"),
                                           Selector(K::Bandwidth, "cmbo_Bandwidth", "Bandwidth")}}),
                              {},
                              {"Initial Potential Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}",
                               "Vertex Potential E1 = {ne_E1} V Vs. {cmboE1VSEUnit}",
                               "Vertex Potential E2 = {ne_E2} V Vs. {cmboE2VSEUnit}",
                               "Final Potential Ef = {ne_Ef} V Vs. {cmboEfVSEUnit}",
                               "Scan with dE/dt = {ne_ScanRate} mV/s",
                               "Record every dE = {ne_RecordEveryDE} mV {cbAverageOverDE}",
                               "Measure I from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
                               "Repeat nc = {ne_NumberOfCycles} times", "I Range = {cmbo_IRange}",
                               "E Range = {cmbo_ERange}", "Bandwidth = {cmbo_Bandwidth}"}};
    return def;
}

// InitialPoint mode adds a third scope: Initial holds the starting potential, and Step holds each
// vertex with its own scan rate.
const TFormDef& PdynDef() {
    // ne_Ei and ne_VertexEwe both name the entry "Ewe (V)", and their two reference lists both
    // name "vs. init."; only the scope tells them apart. Giving ne_Ei the scope Step would make
    // both controls edit the same value. The measuring window is two separate fields, each limited
    // to 0 to 100, and nothing in the table makes "from" smaller than "to".
    static const TFormDef def{
        "TfTechniqueFrm_PDYN",
        "PDYN",
        ESteps::InitialPoint,
        false,
        {NumField("ne_Ei", "Ewe (V)", S::Initial, -50, 50, 6),
         ListField(K::VersusE, "cmboEiVSEUnit", "vs. init.", S::Initial),
         NumField("ne_VertexEwe", "Ewe (V)", S::Step, -50, 50, 6),
         ListField(K::VersusE, "cmboVSEUnit", "vs. init.", S::Step),
         NumField("ne_ScanRate", "dE/dt (mV/s)", S::Step, 0, kBig, 3),
         MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
         NumField("ne_MeasureFrom", "Meas I from (%)", S::All, 0, 100, 0),
         NumField("ne_MeasureTo", "to (%)", S::All, 0, 100, 0),
         NumField("ne_NumberOfCycles", "nc cycles", S::All, 0, kBig, 0),
         Selector(K::IRange, "cmbo_IRange", "I Range"), Selector(K::ERange, "cmbo_ERange", "E Range"),
         Selector(K::Bandwidth, "cmbo_Bandwidth", "Bandwidth")},
        {"lblStepE"},
        {"Initial Potential Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}", "Scan with dE/dt = {ne_ScanRate} mV/s",
         "Potential E({lblStepE}) = {ne_VertexEwe} V Vs. {cmboVSEUnit}",
         "Record every dE = {ne_RecordEveryDE} mV",
         "Measure I from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
         "Repeat nc = {ne_NumberOfCycles} times", "I Range = {cmbo_IRange}", "E Range = {cmbo_ERange}",
         "Bandwidth = {cmbo_Bandwidth}"}};
    return def;
}

// The current-driven counterpart of PdynDef, with the same starting point and steps. It measures E
// over the window instead of I.
const TFormDef& GdynDef() {
    // Each current takes three rows: number, unit and reference. Start and vertex again share the
    // entries "I", "unit I" and "vs. init." and differ by scope. The scan rate has its own unit
    // list, CurrentRateUnit, where PdynDef fixes mV/s, so its limit of 1000 also depends on the
    // unit picked. The entry "to(%)" has no space here, while CvDef and PdynDef use "to (%)".
    static const TFormDef def{"TfTechniqueFrm_GDYN",
                              "GDYN",
                              ESteps::InitialPoint,
                              false,
                              {NumField("ne_Ii", "I", S::Initial, -1000, 1000, 3),
                               ListField(K::CurrentUnit, "cmboIiUnit", "unit I", S::Initial),
                               ListField(K::VersusI, "cmboIiVSIUnit", "vs. init.", S::Initial),
                               NumField("ne_VertexI", "I", S::Step, -1000, 1000, 3),
                               ListField(K::CurrentUnit, "cmboIUnit", "unit I", S::Step),
                               ListField(K::VersusI, "cmboVSIUnit", "vs. init.", S::Step),
                               NumField("ne_ScanRate", "dI/dt", S::Step, 0, 1000, 3),
                               ListField(K::CurrentRateUnit, "cmboScanRateUnit", "unit dI/dt", S::Step),
                               NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3),
                               ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::All),
                               NumField("ne_MeasureFrom", "Meas E from (%)", S::All, 0, 100, 0),
                               NumField("ne_MeasureTo", "to(%)", S::All, 0, 100, 0),
                               NumField("ne_NumberOfCycles", "nc cycles", S::All, 0, kBig, 0),
                               Selector(K::IRange, "cmbo_IRange", "I Range"),
                               Selector(K::ERange, "cmbo_ERange", "E Range"),
                               Selector(K::Bandwidth, "cmbo_Bandwidth", "Bandwidth")},
                              {"lblStepI"},
                              {"Initial Current Ii = {ne_Ii} {cmboIiUnit} Vs. {cmboIiVSIUnit}",
                               "Scan with dI/dt = {ne_ScanRate} {cmboScanRateUnit}",
                               "Current I({lblStepI}) = {ne_VertexI} {cmboIUnit} Vs. {cmboVSIUnit}",
                               "Record every dI = {ne_RecordEveryDI} {cmbodIUnit}",
                               "Measure E from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
                               "Repeat nc = {ne_NumberOfCycles} times", "I Range = {cmbo_IRange}",
                               "E Range = {cmbo_ERange}", "Bandwidth = {cmbo_Bandwidth}"}};
    return def;
}

// A control-flow technique: it applies and records nothing, so it has neither selectors nor steps.
const TFormDef& LoopDef() {
    // The repeat count runs from 1 to 2147483647, the largest 32-bit signed integer, which a
    // double holds exactly. Zero is outside the range, while the cycle counts in the other tables
    // start at 0.
    static const TFormDef def{
        "TfTechniqueFrm_LOOP",
        "LOOP",
        ESteps::None,
        false,
        {LoopTechNumber(), NumField("ne_LoopNtimes", "nt times", S::All, 1, 2147483647.0, 0)},
        {},
        {"Goto technique Ne = {ne_TechNumber}", "for nt = {ne_LoopNtimes} time(s)"}};
    return def;
}

} // namespace

// The second argument is the name of the function, not a call. These functions are local to this
// source file, so the lines have to stay in it. The first string of each table must repeat the
// class name given here. OCV, CA and CP are each registered under two ids (100 and 500, 101 and
// 501, 102 and 502), so a change to one of those tables shows in both techniques.
LU_TABLE_FORM_BODY(TfTechniqueFrm_OCV, OcvDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_CA, CaDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_CP, CpDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_CV, CvDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_PDYN, PdynDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_GDYN, GdynDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_LOOP, LoopDef)

} // namespace lu::editors
