/*
 * Defines the forms of seven corrosion techniques as static tables put together from shared
 * pieces. Each table begins with the fields from Rest, and its text goes through Rows, which puts
 * the matching rest lines in front and the range lines behind. Fields and rows meet through
 * control names: a name in braces in a row has to be the name of a field in the same table. The
 * macro lines at the end tie each form class to the function that returns its table, which is
 * built on the first call and then kept.
 */
#include "editors/ui/LuTechniqueFrm_Corrosion.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;

// Both are in volts and serve as rounding steps for potentials: with kMilliVolt, 0.1234 V becomes
// 0.123 V. The steps given to Rest and RecordScan are in mV instead, so 0.001 there means one
// microvolt, not one millivolt.
constexpr double kMicroVolt = 0.000001;
constexpr double kMilliVolt = 0.001;

// Every potential is limited to -50..50 V; `step` is its rounding.
TFieldDef CorrosionPotential(const char* name, const char* entry, double step) {
    return WithStep(NumField(name, entry, S::All, -50, 50, 6), step);
}

// The initial and limit potentials of the cyclic polarisation reach -50 000..50 000 V.
TFieldDef WidePotential(const char* name, const char* entry, double step) {
    return WithStep(NumField(name, entry, S::All, -50000, 50000, 6), step);
}

// The list that says what a potential is measured against. It is a separate field with its own
// entry, so each potential in a table needs one of these beside it.
TFieldDef CorrosionReference(const char* name, const char* entry) {
    return ListField(K::VersusE, name, entry, S::All);
}

TFieldDef CurrentUnit(const char* name, const char* entry) {
    return ListField(K::CurrentUnit, name, entry, S::All);
}

// The rest that begins every corrosion technique; `recordStep` rounds "dER" in mV.
std::vector<TFieldDef> Rest(double recordStep) {
    // The control names are the ones the first two lines of Rows refer to, so a table that uses
    // Rows must include these fields. The dER field is shown in mV although its entry is named in
    // V: 5 on the form stands for 0.005 V.
    return {DurationField("tecmbo_Duration", "tR", "tR unit", S::All),
            WithStep(MilliVoltField("ne_RecordEveryDEr", "dER (V)", S::All, 0, 10000, 3), recordStep),
            NumField("ne_RecordEveryDTr", "dtR (s)", S::All, 0, kBigCount, 5)};
}

TFieldDef ScanRate() {
    return NumField("ne_ScanRate", "dE/dt (mV/s)", S::All, 0, kBigCount, 3);
}

// "dE (V)" in mV with its "Average" box, then the measuring window.
std::vector<TFieldDef> RecordScan(double recordStep) {
    // The window is given in percent of a potential step, 0 to 100, and both ends are separate
    // fields. These four fields belong with the lines kCorrosionRecordDE and kMeasure; a table
    // that uses one of those lines needs this list.
    return {WithStep(MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3), recordStep),
            CheckField("cbAverageOverDE", "Average", "Average"),
            NumField("ne_MeasureFrom", "Meas I from (%)", S::All, 0, 100, 0),
            NumField("ne_MeasureTo", "to (%)", S::All, 0, 100, 0)};
}

// The pitting limit "Ip" checked after "tb".
std::vector<TFieldDef> PittingLimit() {
    // Shown by kPitting and kCheckedAfter, which therefore go together with this list. The limit
    // is compared with |I|, so it is entered as a positive number, from 0 up.
    return {NumField("ne_I_pitting", "Ip", S::All, 0, 10000, 3), CurrentUnit("cmboIpUnit", "unit Ip"),
            DurationField("tecmbo_Tb", "tb", "tb unit", S::All)};
}

// For techniques that hold or follow a state instead of scanning, where there is no potential step
// to record by: a change of current or a time interval is used.
std::vector<TFieldDef> CorrosionRecordCurrent() {
    return {NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3), CurrentUnit("cmbodIUnit", "unit dI"),
            NumField("ne_RecordEveryDT", "dt (s)", S::All, 0, kBigCount, 5)};
}

// Returns the two rest lines, then `body`, then three range lines. The five lines of LP, for
// example, become ten. The vector copies only pointers, so the lines must be string literals or
// other text that lives as long as the table.
std::vector<const char*> Rows(std::initializer_list<const char*> body) {
    std::vector<const char*> rows{"Rest for tR = {tecmbo_Duration}",
                                  "Record every dER = {ne_RecordEveryDEr} mV or dtR = {ne_RecordEveryDTr} s"};
    rows.insert(rows.end(), body);
    // An empty body means a technique that is nothing but the rest. EVT has no range selectors
    // among its fields, so lines naming them would refer to controls that do not exist.
    if (body.size() > 0)
        rows.insert(rows.end(), {"I Range  = {cmbo_IRange}", "E Range  = {cmbo_ERange}",
                                 "Bandwidth  = {cmbo_Bandwidth}"});
    return rows;
}

// Lines used by more than one table are kept here so their wording and control names stay the
// same; each needs its fields in the table that uses it.
constexpr const char* kCorrosionRecordDE = "Record every dE = {ne_RecordEveryDE} mV {cbAverageOverDE}";
constexpr const char* kMeasure = "Measure I from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step";
constexpr const char* kPitting = "or Until |I| > Ip = {ne_I_pitting} {cmboIpUnit}";
constexpr const char* kCheckedAfter = "checked after tb = {tecmbo_Tb}";
constexpr const char* kCorrosionRecordDI =
    "Record every dI = {ne_RecordEveryDI} {cmbodIUnit} or dt = {ne_RecordEveryDT} s";

// The rest alone: no potentials, no scan and no range selectors, hence the empty body.
const TFormDef& EvtDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_EVT", .Caption = "EVT", .Fields = Rest(0.001), .Rows = Rows({})};
    return def;
}

// One scan from Ei to EL. Potentials are rounded to the millivolt, while the record steps are
// rounded to 0.001 mV.
const TFormDef& LpDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_LP",
        .Caption = "LP",
        .Fields = JoinFields({Rest(0.001),
                              {CorrosionPotential("ne_Ei", "Ei (V)", kMilliVolt),
                               CorrosionReference("cmboEiVSEUnit", "Ei (V) / vs. init."),
                               CorrosionPotential("ne_EL", "EL (V)", kMilliVolt),
                               CorrosionReference("cmboELVSEUnit", "EL (V) / vs. init."), ScanRate()},
                              RecordScan(0.001),
                              RangeSelectors(true)}),
        .Rows = Rows({"Start scan from Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}",
                      "to EL = {ne_EL} V Vs. {cmboELVSEUnit}", "with dE/dt = {ne_ScanRate} mV/s",
                      kCorrosionRecordDE, kMeasure})};
    return def;
}

// Like LP but with two limits: the scan goes from Ei to EL1 and ends at EL2. The record steps are
// ten times finer than in the other tables, 0.0001 mV against 0.001 mV.
const TFormDef& GcDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_GC",
        .Caption = "GC",
        .Fields = JoinFields({Rest(0.0001),
                              {CorrosionPotential("ne_Ei", "Ei (V)", kMilliVolt),
                               CorrosionReference("cmboEiVSEUnit", "Ei (V) / vs. init."),
                               CorrosionPotential("ne_EL1", "EL1 (V)", kMilliVolt),
                               CorrosionReference("cmboEL1VSEUnit", "EL1 (V) / vs. init."),
                               CorrosionPotential("ne_EL2", "EL2 (V)", kMilliVolt),
                               CorrosionReference("cmboEL2VSEUnit", "EL2 (V) / vs. init."), ScanRate()},
                              RecordScan(0.0001),
                              RangeSelectors(true)}),
        .Rows = Rows({"Start scan from Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}",
                      "to EL1 = {ne_EL1} V Vs. {cmboEL1VSEUnit}",
                      "End scan to EL2 = {ne_EL2} V Vs. {cmboEL2VSEUnit}", "with dE/dt = {ne_ScanRate} mV/s",
                      kCorrosionRecordDE, kMeasure})};
    return def;
}

// The scan runs from Ei to EL or until |I| exceeds Ip, can hold at EL until Ip is passed, then
// goes back to Ef or until |I| falls below If. Ei and EL take the wide range but Ef keeps -50 to
// 50 V. ne_Hold is a check box despite its prefix, and ne_RecordEveryDT is the interval during
// that hold, not during the scan.
const TFormDef& CppDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_CPP",
        .Caption = "CPP",
        .Fields = JoinFields(
            {Rest(0.001),
             {ScanRate(), WidePotential("ne_Ei", "Ei (V)", kMicroVolt),
              CorrosionReference("cmboEiVSEUnit", "Ei (V) / vs. init."),
              WidePotential("ne_EL", "EL (V)", kMicroVolt),
              CorrosionReference("cmboELVSEUnit", "EL (V) / vs. init.")},
             PittingLimit(),
             {CheckField("ne_Hold", "Hold EL", ""),
              NumField("ne_RecordEveryDT", "dt (s)", S::All, 0, kBigCount, 5),
              CorrosionPotential("ne_Ef", "Ef (V)", kMicroVolt),
              CorrosionReference("cmboEfVSEUnit", "Ef (V) / vs. init."),
              NumField("ne_I_final", "If", S::All, 0, 10000, 3), CurrentUnit("cmboIfUnit", "unit If")},
             RecordScan(0.001),
             RangeSelectors(true)}),
        .Rows = Rows({"Scan with dE/dt = {ne_ScanRate} mV/s", "Start from Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}",
                      "to EL = {ne_EL} V Vs. {cmboELVSEUnit}", kPitting, kCheckedAfter,
                      "(if Ip limit  not previously reached)",
                      "{ne_Hold} Hold EL Until |I| > Ip and Record every dt = {ne_RecordEveryDT} s",
                      "End scan to Ef = {ne_Ef} V Vs. {cmboEfVSEUnit}",
                      "or until |I| < If = {ne_I_final} {cmboIfUnit}", kCorrosionRecordDE, kMeasure})};
    return def;
}

// The forward part of CPP without the hold or the return scan, and with Ei and EL kept to -50 to
// 50 V. ScanRate stands in braces of its own because JoinFields takes lists, and this makes a list
// of one.
const TFormDef& PdpDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_PDP",
        .Caption = "PDP",
        .Fields = JoinFields({Rest(0.001),
                              {CorrosionPotential("ne_Ei", "Ei (V)", kMicroVolt),
                               CorrosionReference("cmboEiVSEUnit", "Ei (V) / vs. init."),
                               CorrosionPotential("ne_EL", "EL (V)", kMicroVolt),
                               CorrosionReference("cmboELVSEUnit", "EL (V) / vs. init.")},
                              PittingLimit(),
                              {ScanRate()},
                              RecordScan(0.001),
                              RangeSelectors(true)}),
        .Rows = Rows({"Start scan from Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}",
                      "to EL = {ne_EL} V Vs. {cmboELVSEUnit}", kPitting, kCheckedAfter,
                      "with dE/dt = {ne_ScanRate} mV/s", kCorrosionRecordDE, kMeasure})};
    return def;
}

// Ei is applied for ti rather than scanned, so there is no scan rate, and recording goes by
// current and time. The reference's entry is plain "vs. init." here, not "Ei (V) / vs. init." as
// in the scans; it is a lookup key and must stay different.
const TFormDef& PspDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_PSP",
        .Caption = "PSP",
        .Fields = JoinFields({Rest(0.001),
                              {CorrosionPotential("ne_Ei", "Ei (V)", kMicroVolt),
                               CorrosionReference("cmboEiVSEUnit", "vs. init."),
                               DurationField("tecmbo_Ti", "ti", "ti unit", S::All)},
                              PittingLimit(),
                              CorrosionRecordCurrent(),
                              RangeSelectors(true)}),
        .Rows = Rows(
            {"Apply Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}", "for ti = {tecmbo_Ti}", kPitting, kCheckedAfter,
             "Record every       = dI {ne_RecordEveryDI} {cmbodIUnit} or       = dt {ne_RecordEveryDT} s"})};
    return def;
}

// No potential is set; the run lasts ti or until |I| exceeds Im. The tb field is listed directly
// because PittingLimit would also bring in the Ip fields, which this technique does not show.
// kCheckedAfter still fits, as it only needs tecmbo_Tb.
const TFormDef& ZraDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_ZRA",
        .Caption = "ZRA",
        .Fields = JoinFields(
            {Rest(0.001),
             {DurationField("tecmbo_Ti", "ti", "ti unit", S::All),
              NumField("ne_I_max", "Im", S::All, 0, 10000, 3), CurrentUnit("cmboImUnit", "unit Im"),
              DurationField("tecmbo_Tb", "tb", "tb unit", S::All)},
             CorrosionRecordCurrent(),
             RangeSelectors(true)}),
        .Rows = Rows({"Start ZRA for ti = {tecmbo_Ti}", "or Until |I| > IM = {ne_I_max} {cmboImUnit}",
                      kCheckedAfter, kCorrosionRecordDI})};
    return def;
}

} // namespace

// These lines must stay in this source file, since the table functions are in an unnamed namespace
// and cannot be reached from elsewhere. They stand outside that namespace because the classes
// themselves belong to lu::editors.
LU_TABLE_FORM_BODY(TfTechniqueFrm_EVT, EvtDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_LP, LpDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_GC, GcDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_CPP, CppDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_PDP, PdpDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_PSP, PspDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_ZRA, ZraDef)

} // namespace lu::editors
