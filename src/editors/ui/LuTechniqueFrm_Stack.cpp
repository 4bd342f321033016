/*
 * Defines the two stack sweep forms as data only, with no handlers of their own. Each table
 * function joins the shared sweep fields and rows with its own recording and measuring entries,
 * and passes them through one helper that sets the sequence options common to both. The resulting
 * static tables are handed to the form bodies at the end.
 */
#include "editors/ui/LuTechniqueFrm_Stack.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;

// The wording after the sequence panel.
std::vector<const char*> Lines(std::vector<const char*> head, std::initializer_list<const char*> tail) {
    // head is a copy owned by this function, so the caller's rows stay unchanged. Only pointers
    // are stored, so the texts must outlive the table, as string literals do.
    head.insert(head.end(), tail);
    return head;
}

// Holds what both sweeps must have in common, so a change to the sequence handling here reaches
// both forms. The vectors are taken by value and moved into the definition, which avoids a second
// copy.
TFormDef SweepDef(const char* className, const char* caption, std::vector<TFieldDef> fields,
                  std::vector<const char*> rows) {
    return TFormDef{.ClassName = className,
                    .Caption = caption,
                    .Steps = ESteps::InitialPoint,
                    .Fields = std::move(fields),
                    .StepLabels = {"Label11"},
                    .Rows = std::move(rows),
                    .SingleStepIsSequence = true,
                    .ErrorBoxes = true,
                    .AddHint = "Add a new sequence",
                    .RemoveHint = "Remove the selected sequence"};
}

// Each name in braces needs a field of that name, either from PotentialSweepFields or from the
// list here. The two percentages mark the part of a potential step over which the current is
// measured: 50 to 100 means its second half.
const TFormDef& StackPdynDef() {
    static const TFormDef def = SweepDef(
        "TfTechniqueFrm_STACKPDYN", "STACK PDYN",
        JoinFields({PotentialSweepFields(0.01),
                    {MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
                     NumField("ne_MeasureFrom", "Meas I from (%)", S::All, 0, 100, 0),
                     NumField("ne_MeasureTo", "to (%)", S::All, 0, 100, 0), CyclesField()},
                    RangeSelectors(false)}),
        Lines(PotentialSweepRows(), {"Record every       = dE {ne_RecordEveryDE} mV",
                                     "Measure I from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
                                     "Repeat nc = {ne_NumberOfCycles} times", "I Range  = {cmbo_IRange}",
                                     "Bandwidth  = {cmbo_Bandwidth}"}));
    return def;
}

// The mirror of the potential sweep: current is stepped and E is measured. It has two recording
// limits, dI with its own unit list and dE, which the row's text reserves for the slaves.
const TFormDef& StackGdynDef() {
    static const TFormDef def = SweepDef(
        "TfTechniqueFrm_STACKGDYN", "STACK GDYN",
        JoinFields({CurrentSweepFields(),
                    {NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3),
                     ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::All),
                     MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
                     NumField("ne_MeasureFrom", "Meas E from (%)", S::All, 0, 100, 0),
                     NumField("ne_MeasureTo", "to (%)", S::All, 0, 100, 0), CyclesField()},
                    RangeSelectors(false)}),
        Lines(CurrentSweepRows(), {"Record every       = dI {ne_RecordEveryDI} {cmbodIUnit} and dE = "
                                   "{ne_RecordEveryDE} mV  (slaves only)",
                                   "Measure E from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
                                   "Repeat nc = {ne_NumberOfCycles} times", "I Range  = {cmbo_IRange}",
                                   "Bandwidth  = {cmbo_Bandwidth}"}));
    return def;
}

} // namespace

// Each line supplies the body of a class that the header declares with LU_TABLE_FORM, so the two
// lists must stay in step.
LU_TABLE_FORM_BODY(TfTechniqueFrm_STACKPDYN, StackPdynDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_STACKGDYN, StackGdynDef)

} // namespace lu::editors
