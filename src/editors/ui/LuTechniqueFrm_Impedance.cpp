/*
 * Assembles the tables of six impedance forms from shared pieces. Small functions return groups of
 * fields, two scan functions join them in a fixed order, and the table functions put the held or
 * stepped potential or current in front. The lines of text are built alongside: a technique's own
 * head lines, then the common scan lines. Fields and lines meet only through the control names in
 * braces, so both sides must change together. Each finished table is a function static, built once
 * and shared by later calls.
 */
#include "editors/ui/LuTechniqueFrm_Impedance.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;

// A count field bounded above by kBigCount. The minimum is left to the caller: points and averages
// start at 1, while the number of steps of a staircase may be 0.
TFieldDef Count(const char* name, const char* entry, double min) {
    return NumField(name, entry, S::All, min, kBigCount, 0);
}

// The frequency scan: "fi" to "ff" in "Nt" points, their spacing.
std::vector<TFieldDef> FrequencyScan() {
    // Each end has its own unit list, so two frequencies many decades apart both fit the range 0
    // to 1000. The spacing list is tied to the entry titled "Linear", whatever spacing is chosen.
    return {NumField("ne_FrequencyFi", "fi", S::All, 0, 1000, 3),
            ListField(K::FrequencyUnit, "cmbo_FiUnit", "unit fi", S::All),
            NumField("ne_FrequencyFf", "ff", S::All, 0, 1000, 3),
            ListField(K::FrequencyUnit, "cmbo_FfUnit", "unit ff", S::All),
            Count("ne_NumberOfPoints", "Nt", 1),
            ListField(K::PointsSpacing, "cmbo_PointsSpacing", "Linear", S::All)};
}

// What follows the amplitude: settling periods, averages and drift correction.
std::vector<TFieldDef> Averaging() {
    // The correction is a check box with its own caption, which is why its line of text consists
    // of the token alone.
    return {NumField("ne_WaitForNbPeriod", "pw", S::All, 0, kBigCount, 2), Count("ne_AverageNa", "Na", 1),
            CheckField("ne_Correction", "Corr", "drift correction")};
}

// Kept apart because the current and the potential record conditions both end with this time
// condition.
TFieldDef RecordEveryDT() {
    return NumField("ne_RecordEveryDT", "dt (s)", S::All, 0, kBigCount, 5);
}

// For potential-controlled scans, where the current is the response: a current change with its
// unit, or a time.
std::vector<TFieldDef> RecordCurrent() {
    return {NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3),
            ListField(K::CurrentUnit, "cmbo_dIUnit", "unit dI", S::All), RecordEveryDT()};
}

// For current-controlled scans. The catalogue entry is in volts while the line of text shows
// millivolts, so the limit is given in millivolts: 20000 is 20 V.
std::vector<TFieldDef> RecordPotential(double max) {
    return {MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, max, 3), RecordEveryDT()};
}

// The maximum is in millivolts, 2500 for the single-cell forms and 500 for the stack form; the
// minimum is 1 mV.
std::vector<TFieldDef> VoltageAmplitude(double max) {
    return {NumField("ne_AmplitudeVa", "Va (mV)", S::All, 1, max, 1)};
}

std::vector<TFieldDef> CurrentAmplitude() {
    return {NumField("ne_AmplitudeIa", "Ia", S::All, 0, 1000, 3),
            ListField(K::CurrentUnit, "cmbo_IaUnit", "unit Ia", S::All)};
}

// The entry text varies between techniques and must be passed exactly. A null hint leaves the
// field without one, as the potential staircase does.
std::vector<TFieldDef> Wait(const char* entry, const char* hint) {
    TFieldDef f = DurationField("tecmbo_Ts", entry, "ts unit", S::All);
    return {hint ? WithHint(f, hint) : f};
}

// The wording from the frequency scan on; `amplitude` is the amplitude line. The stack forms name
// their points spacing and their selectors with the captions of their own design.
std::vector<const char*> ScanRows(const char* record, const char* amplitude, const char* spacing,
                                  bool stackRanges) {
    // Eleven lines in display order. The record, amplitude and spacing lines come from the caller,
    // and their pointers are stored as they are, so they must be literals or constants. The stack
    // flag changes only the blanks before the equals sign in the last two lines, not the control
    // names.
    return {"Wait for ts = {tecmbo_Ts}",
            record,
            "Scan from fi = {ne_FrequencyFi} {cmbo_FiUnit} to ff = {ne_FrequencyFf} {cmbo_FfUnit}",
            "with NT = {ne_NumberOfPoints} points",
            spacing,
            amplitude,
            "wait for pw = {ne_WaitForNbPeriod} period(s) before each frequency",
            "average Na = {ne_AverageNa} measure(s)",
            "{ne_Correction}",
            stackRanges ? "I Range  = {cmbo_IRange}" : "I Range = {cmbo_IRange}",
            stackRanges ? "Bandwidth  = {cmbo_Bandwidth}" : "Bandwidth = {cmbo_Bandwidth}"};
}

// Takes the head by value, so it can grow in place and be returned while the tail stays untouched.
// One head line for a held potential plus the eleven scan lines gives twelve; the staircases have
// three head lines and get fourteen.
std::vector<const char*> Rows(std::vector<const char*> head, const std::vector<const char*>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

constexpr const char* kRecordDI =
    "Record every dI = {ne_RecordEveryDI} {cmbo_dIUnit} or dt = {ne_RecordEveryDT} s";
constexpr const char* kRecordDE = "Record every dE = {ne_RecordEveryDE} mV or dt = {ne_RecordEveryDT} s";
// The stack wording sets the time condition differently but names the same controls, so the same
// record fields serve both wordings.
constexpr const char* kStackRecordDI =
    "Record every dI = {ne_RecordEveryDI} {cmbo_dIUnit} or       = dt {ne_RecordEveryDT} s";
constexpr const char* kStackRecordDE =
    "Record every dE = {ne_RecordEveryDE} mV or       = dt {ne_RecordEveryDT} s";
constexpr const char* kSpacing = "points spacing = {cmbo_PointsSpacing}";
// Used by the galvanostatic stack form alone; the potentiostatic stack form keeps the normal
// spacing line.
constexpr const char* kWideSpacing = "points spacing  = {cmbo_PointsSpacing}";
constexpr const char* kVa = "sinus amplitude Va = {ne_AmplitudeVa} mV";
constexpr const char* kIa = "sinus amplitude Ia = {ne_AmplitudeIa} {cmbo_IaUnit}";

// What follows the wait: record conditions, frequency scan, amplitude, averaging and selectors.
std::vector<TFieldDef> PotentiostaticScan(double maxVa) {
    // The join order is the order of the fields in the table, and it is the same in the
    // galvanostatic scan, with the roles of current and potential swapped.
    return JoinFields(
        {RecordCurrent(), FrequencyScan(), VoltageAmplitude(maxVa), Averaging(), RangeSelectors(false)});
}

std::vector<TFieldDef> GalvanostaticScan(double maxDE) {
    return JoinFields(
        {RecordPotential(maxDE), FrequencyScan(), CurrentAmplitude(), Averaging(), RangeSelectors(false)});
}

// One potential held during the scan (PEIS and its stack variant).
TFormDef PotentiostaticDef(const char* className, const char* caption, const char* hint, double maxVa,
                           bool stack) {
    // The inner braces make the potential and its reference list one group, so that JoinFields can
    // chain it with the wait and the scan. The stack flag reaches only the wording; the different
    // amplitude limit comes in through maxVa.
    return TFormDef{.ClassName = className,
                    .Caption = caption,
                    .Fields = JoinFields({{NumField("ne_InitialPotential", "Ewe (V)", S::All, -50, 50, 6),
                                           ListField(K::VersusE, "cmboVSEUnit", "vs. init.", S::All)},
                                          Wait("ts", hint),
                                          PotentiostaticScan(maxVa)}),
                    .Rows = Rows({"Set Ewe = {ne_InitialPotential} V Vs. {cmboVSEUnit}"},
                                 ScanRows(stack ? kStackRecordDI : kRecordDI, kVa, kSpacing, stack))};
}

// One current held during the scan (GEIS and its stack variant).
TFormDef GalvanostaticDef(const char* className, const char* caption, const char* waitEntry, double maxDE,
                          bool stack) {
    // The held current needs three controls: a number within -1000 to 1000, its unit and its
    // reference. Besides the record line, the stack flag also picks the spacing line here.
    return TFormDef{.ClassName = className,
                    .Caption = caption,
                    .Fields = JoinFields({{NumField("ne_InitialCurrent", "Is", S::All, -1000, 1000, 3),
                                           ListField(K::CurrentUnit, "cmbo_IUnit", "unit Is", S::All),
                                           ListField(K::VersusI, "cmboVSIUnit", "vs. init.", S::All)},
                                          Wait(waitEntry, "Wait ts before EIS"),
                                          GalvanostaticScan(maxDE)}),
                    .Rows = Rows({"Set Is = {ne_InitialCurrent} {cmbo_IUnit} Vs. {cmboVSIUnit}"},
                                 ScanRows(stack ? kStackRecordDE : kRecordDE, kIa,
                                          stack ? kWideSpacing : kSpacing, stack))};
}

const TFormDef& PeisDef() {
    static const TFormDef def =
        PotentiostaticDef("TfTechniqueFrm_PEIS", "PEIS", "Wait Ts before EIS", 2500, false);
    return def;
}

// The blank at the end of "ts " is part of the entry text; trimming it would ask for a different
// entry than the one named here. The dE limit is 20000 mV, twice that of the stack and staircase
// forms.
const TFormDef& GeisDef() {
    static const TFormDef def = GalvanostaticDef("TfTechniqueFrm_GEIS", "GEIS", "ts ", 20000, false);
    return def;
}

// Differs from the single-cell form in the stack wording, the 500 mV amplitude limit and the
// spelling of the hint.
const TFormDef& StackPeisDef() {
    static const TFormDef def =
        PotentiostaticDef("TfTechniqueFrm_STACKPEIS", "STACK PEIS", "Wait ts before EIS", 500, true);
    return def;
}

const TFormDef& StackGeisDef() {
    static const TFormDef def = GalvanostaticDef("TfTechniqueFrm_STACKGEIS", "STACKGEIS", "ts", 10000, true);
    return def;
}

// Start and end potential each have their own reference list, so one may be relative while the
// other is not. The scan part is the one used for a held potential, with the same 2500 mV limit,
// and the wait has no hint.
const TFormDef& SpeisDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_SPEIS",
        .Caption = "SPEIS",
        .Fields = JoinFields({{NumField("ne_Ei", "Ei (V)", S::All, -50, 50, 6),
                               ListField(K::VersusE, "cmboEiVSEUnit", "Ei (V) / vs. init.", S::All),
                               NumField("ne_Ef", "Ef (V)", S::All, -50, 50, 6),
                               ListField(K::VersusE, "cmboEfVSEUnit", "Ef (V) / vs. init.", S::All),
                               Count("ne_StepNb", "N", 0)},
                              Wait("ts", nullptr),
                              PotentiostaticScan(2500)}),
        .Rows = Rows({"Scan from Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}", "to Ef = {ne_Ef} V Vs. {cmboEfVSEUnit}",
                      "with N = {ne_StepNb} potential steps"},
                     ScanRows(kRecordDI, kVa, kSpacing, false))};
    return def;
}

// Each end of the staircase carries its own unit and reference, so Ii and If can be given in
// different units. A comparison of the two numbers alone says nothing about the direction of the
// scan.
const TFormDef& SgeisDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_SGEIS",
        .Caption = "SGEIS",
        .Fields = JoinFields({{NumField("ne_Ii", "Ii", S::All, -1000, 1000, 3),
                               ListField(K::CurrentUnit, "cmbo_IiUnit", "unit Ii", S::All),
                               ListField(K::VersusI, "cmboIiVSIUnit", "unit Ii / vs. init.", S::All),
                               NumField("ne_If", "If", S::All, -1000, 1000, 3),
                               ListField(K::CurrentUnit, "cmbo_IfUnit", "unit If", S::All),
                               ListField(K::VersusI, "cmboIfVSIUnit", "unit If / vs. init.", S::All),
                               Count("ne_StepNb", "N", 0)},
                              Wait("ts", "Wait for ts before EIS"),
                              GalvanostaticScan(10000)}),
        .Rows =
            Rows({"Scan from Ii = {ne_Ii} {cmbo_IiUnit} Vs. {cmboIiVSIUnit}",
                  "to If = {ne_If} {cmbo_IfUnit} Vs. {cmboIfVSIUnit}", "with N = {ne_StepNb} current steps"},
                 ScanRows(kRecordDE, kIa, kSpacing, false))};
    return def;
}

} // namespace

// Each class name here must match the ClassName text in its table.
LU_TABLE_FORM_BODY(TfTechniqueFrm_PEIS, PeisDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_GEIS, GeisDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_SPEIS, SpeisDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_SGEIS, SgeisDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_STACKPEIS, StackPeisDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_STACKGEIS, StackGeisDef)

} // namespace lu::editors
