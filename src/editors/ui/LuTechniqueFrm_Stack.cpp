#include "editors/ui/LuTechniqueFrm_Stack.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;

constexpr const char* kAddHint = "Add a new sequence";
constexpr const char* kRemoveHint = "Remove the selected sequence";

// What follows the sequences in both sweeps: the measuring window, the cycles and the selectors.
std::vector<TFieldDef> SweepTail(const char* measureFrom) {
    return JoinFields({{NumField("ne_MeasureFrom", measureFrom, S::All, 0, 100, 0),
                        NumField("ne_MeasureTo", "to (%)", S::All, 0, 100, 0),
                        WithStep(NumField("ne_NumberOfCycles", "nc cycles", S::All, 0, kBigCount, 0), 1)},
                       RangeSelectors(false)});
}

const TFormDef& StackPdynDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_STACKPDYN",
        .Caption = "STACK PDYN",
        .Steps = ESteps::InitialPoint,
        .Fields =
            JoinFields({{WithStep(NumField("ne_Ei", "Ewe (V)", S::Initial, -50, 50, 6), 0.001),
                         ListField(K::VersusE, "cmboEiVSEUnit", "vs. init.", S::Initial),
                         WithStep(NumField("ne_ScanRate", "dE/dt (mV/s)", S::Step, 0, kBigCount, 3), 0.01),
                         WithStep(NumField("ne_VertexEwe", "Ewe (V)", S::Step, -50, 50, 6), 0.001),
                         ListField(K::VersusE, "cmboVSEUnit", "vs. init.", S::Step),
                         MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3)},
                        SweepTail("Meas I from (%)")}),
        .StepLabels = {"Label11"},
        .Rows = {"Initial Potential Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}",
                 "Scan with dE/dt = {ne_ScanRate} mV/s",
                 "Potential E{Label11} = {ne_VertexEwe} V Vs. {cmboVSEUnit}",
                 "Record every       = dE {ne_RecordEveryDE} mV",
                 "Measure I from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
                 "Repeat nc = {ne_NumberOfCycles} times", "I Range = {cmbo_IRange}",
                 "Bandwidth = {cmbo_Bandwidth}"},
        .SingleStepIsSequence = true,
        .ErrorBoxes = true,
        .AddHint = kAddHint,
        .RemoveHint = kRemoveHint};
    return def;
}

const TFormDef& StackGdynDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_STACKGDYN",
        .Caption = "STACK GDYN",
        .Steps = ESteps::InitialPoint,
        .Fields = JoinFields({{NumField("ne_Ii", "I", S::Initial, -1000, 1000, 3),
                               ListField(K::CurrentUnit, "cmboIiUnit", "unit I", S::Initial),
                               ListField(K::VersusI, "cmboIiVSIUnit", "vs. init.", S::Initial),
                               NumField("ne_ScanRate", "dI/dt", S::Step, 0, 1000, 3),
                               ListField(K::CurrentRateUnit, "cmboScanRateUnit", "unit dI/dt", S::Step),
                               NumField("ne_VertexI", "I", S::Step, -1000, 1000, 3),
                               ListField(K::CurrentUnit, "cmboIUnit", "unit I", S::Step),
                               ListField(K::VersusI, "cmboVSIUnit", "vs. init.", S::Step),
                               NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3),
                               ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::All),
                               MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3)},
                              SweepTail("Meas E from (%)")}),
        .StepLabels = {"Label11"},
        .Rows = {"Initial Current Ii = {ne_Ii} {cmboIiUnit} Vs. {cmboIiVSIUnit}",
                 "Scan with dI/dt = {ne_ScanRate} {cmboScanRateUnit}",
                 "Current I{Label11} = {ne_VertexI} {cmboIUnit} Vs. {cmboVSIUnit}",
                 "Record every       = dI {ne_RecordEveryDI} {cmbodIUnit} and dE = {ne_RecordEveryDE} mV  "
                 "(slaves only)",
                 "Measure E from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
                 "Repeat nc = {ne_NumberOfCycles} times", "I Range = {cmbo_IRange}",
                 "Bandwidth = {cmbo_Bandwidth}"},
        .SingleStepIsSequence = true,
        .ErrorBoxes = true,
        .AddHint = kAddHint,
        .RemoveHint = kRemoveHint};
    return def;
}

} // namespace

LU_TABLE_FORM_BODY(TfTechniqueFrm_STACKPDYN, StackPdynDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_STACKGDYN, StackGdynDef)

} // namespace lu::editors
