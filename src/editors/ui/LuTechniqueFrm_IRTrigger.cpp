/*
 * Describes six parameter forms as constant tables and binds each table to its form class. A table
 * joins small groups of field definitions with lines of text, and a name in braces in a line marks
 * the place of the control or label of that name. Renaming a field therefore means renaming its
 * token in the lines too. Each table function builds its table at the first call and then returns
 * the same object.
 */
#include "editors/ui/LuTechniqueFrm_IRTrigger.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;

// Shared by the manual form and both determination forms, so the level keeps one range, 0 to 100
// %, in the three.
std::vector<TFieldDef> Compensation() {
    return {NumField("ne_CompLevel", "Rcomp.level (%)", S::All, 0, 100, 0),
            SelectorField(K::CompMode, "cmbo_CompMode", "Rcomp.mode")};
}

// The measuring frequency of the IR determinations.
std::vector<TFieldDef> Frequency() {
    return {NumField("ne_FrequencyFi", "f", S::All, 0, 1000, 3),
            ListField(K::FrequencyUnit, "cmbo_FiUnit", "unit f", S::All)};
}

// The wait may be 0 periods, but the average starts at 1, since a mean needs at least one measure.
std::vector<TFieldDef> IRAveraging() {
    return {NumField("ne_WaitForNbPeriod", "pw", S::All, 0, kBigCount, 2),
            NumField("ne_AverageNa", "Na", S::All, 1, kBigCount, 0)};
}

// The amplitude line is the one that differs between the two determinations. The list keeps the
// pointer and not the text, so pass a literal or another string that outlives the static table.
std::vector<const char*> DeterminationRows(const char* amplitude) {
    return {"Measure Ru at f = {ne_FrequencyFi} {cmbo_FiUnit}",
            amplitude,
            "wait for pw = {ne_WaitForNbPeriod} period(s) before each frequency",
            "average Na = {ne_AverageNa} measure(s)",
            "Compensate at {ne_CompLevel} %",
            "Compensation mode {cmbo_CompMode}",
            "I Range  = {cmbo_IRange}",
            "Bandwidth  = {cmbo_Bandwidth}"};
}

// Ru is typed in here, so there is no frequency, amplitude or averaging. The unit label has a null
// text and gets the ohm sign as a character instead.
const TFormDef& MirDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_MIR",
        .Caption = "MIR",
        .Fields = JoinFields({{NumField("ne_Ru", "Ru (Ohm)", S::All, 0, 100000, 3)}, Compensation()}),
        .Rows = {"Set Ru = {ne_Ru} {lbRuUnit}", "Compensate at {ne_CompLevel} %",
                 "Compensation mode {cmbo_CompMode}"},
        .Labels = {{"lbRuUnit", nullptr, u'\u03A9'}}};
    return def;
}

// The amplitude starts at 1 mV and moves in steps of 0.1 mV, so 0 lies outside its range.
const TFormDef& PzirDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_PZIR",
        .Caption = "PZIR",
        .Fields = JoinFields({Frequency(),
                              {WithStep(NumField("ne_AmplitudeVa", "Va (mV)", S::All, 1, 500, 1), 0.1)},
                              IRAveraging(),
                              Compensation(),
                              RangeSelectors(false)}),
        .Rows = DeterminationRows("sinus amplitude Va = {ne_AmplitudeVa} mV")};
    return def;
}

// The amplitude is a number from 0 to 1000 plus a unit list, so both controls must be read
// together to know the current.
const TFormDef& GzirDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_GZIR",
        .Caption = "GZIR",
        .Fields = JoinFields({Frequency(),
                              {NumField("ne_AmplitudeIa", "Ia", S::All, 0, 1000, 3),
                               ListField(K::CurrentUnit, "cmbo_IaUnit", "unit Ia", S::All)},
                              IRAveraging(),
                              Compensation(),
                              RangeSelectors(false)}),
        .Rows = DeterminationRows("sinus amplitude Ia = {ne_AmplitudeIa} {cmbo_IaUnit}")};
    return def;
}

const TFormDef& ToDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_TO",
        .Caption = "TO",
        .Fields = {ListField(K::TriggerLevel, "cmbTriggerLogic", "Trigger logic", S::All),
                   NumField("neTD", "Trigger Duration (s)", S::All, 0, 100, 3)},
        .Rows = {"Trigger Logic = {cmbTriggerLogic}", "Trigger Duration = {neTD} s"}};
    return def;
}

// Uses the control name and list kind of the trigger output, without a duration.
const TFormDef& TiDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_TI",
        .Caption = "TI",
        .Fields = {ListField(K::TriggerLevel, "cmbTriggerLogic", "Trigger logic", S::All)},
        .Rows = {"Trigger Logic = {cmbTriggerLogic}"}};
    return def;
}

// Offers the same list of levels, but under another control name and catalogue entry.
const TFormDef& TosDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_TOS",
        .Caption = "TOS",
        .Fields = {ListField(K::TriggerLevel, "cmbTriggerValue", "Trigger Set", S::All)},
        .Rows = {"Set trigger value to {cmbTriggerValue}"}};
    return def;
}

} // namespace

LU_TABLE_FORM_BODY(TfTechniqueFrm_MIR, MirDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_PZIR, PzirDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_GZIR, GzirDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_TO, ToDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_TI, TiDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_TOS, TosDef)

} // namespace lu::editors
