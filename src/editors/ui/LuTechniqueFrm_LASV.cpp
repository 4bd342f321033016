/*
 * Provides two unlike forms. The first is a table form with a tab for each step, where the start
 * values and ranges frame the vertex potentials, period count and record conditions of the shown
 * step. The second builds two fixed labels by hand and has no input controls, since its parameters
 * are filled before the run. Both are created through a form class entry that pairs a name with a
 * factory.
 */
#include "editors/ui/LuTechniqueFrm_LASV.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;

// The lines name ne_Ei and ne_Fs, which are not defined here but come from SinusoidStartFields, as
// the cycle count comes from CyclesField. Fields with step scope, from E1 to dt, hold one value
// for each sequence.
const TFormDef& LasvDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_LASV",
        .Caption = "LASV",
        .Steps = ESteps::Plain,
        .DisableStepControlsWhenEmpty = true,
        .Fields =
            JoinFields({SinusoidStartFields(),
                        {NumField("ne_E1", "E1 (V)", S::Step, -50, 50, 6),
                         ListField(K::VersusE, "cmboE1VSEUnit", "E1 vs. init.", S::Step),
                         NumField("ne_E2", "E2 (V)", S::Step, -50, 50, 6),
                         ListField(K::VersusE, "cmboE2VSEUnit", "E2 vs. init.", S::Step),
                         WithStep(NumField("ne_PeriodNumber", "np periods", S::Step, 0, kBigCount, 0), 1),
                         NumField("ne_RecordEveryDI", "dI", S::Step, 0, 1000, 3),
                         ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::Step),
                         NumField("ne_RecordEveryDT", "dt (s)", S::Step, 0, kBigCount, 5), CyclesField()},
                        RangeSelectors(true)}),
        .Rows = {"E i = {ne_Ei} V Vs. {cmboEiVSEUnit}", "Vertex E 1 = {ne_E1} V Vs. {cmboE1VSEUnit}",
                 "Vertex E 2 = {ne_E2} V Vs. {cmboE2VSEUnit}", "f s = {ne_Fs} {cmbo_FsUnit}",
                 "n p = {ne_PeriodNumber} times",
                 "Record every       = dI {ne_RecordEveryDI} {cmbodIUnit} or       = dt {ne_RecordEveryDT} s",
                 "Repeat n c = {ne_NumberOfCycles} times", "I Range  = {cmbo_IRange}",
                 "E Range  = {cmbo_ERange}", "Bandwidth  = {cmbo_Bandwidth}"},
        .AddHint = "Add a new sequence",
        .RemoveHint = "Remove the selected sequence"};
    return def;
}

} // namespace

LU_TABLE_FORM_BODY(TfTechniqueFrm_LASV, LasvDef)

TfTechniqueFrm_MUXLOOP::TfTechniqueFrm_MUXLOOP(instruments::IFormDevice* deviceComm,
                                               techniques::TTechnique* technique)
    : TTechniqueForm(deviceComm, technique) {
    // The same text is returned by FormClassName and FormClass, so the three must stay equal.
    setObjectName("TfTechniqueFrm_MUXLOOP");
    setWindowTitle("MUX LP");
    // Passing the form as parent installs the layout on it. The panel and labels also get parents,
    // so Qt deletes them with the form.
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    auto* lines = new QVBoxLayout(panel);
    auto* first = new QLabel("The MUXLOOP Parameters are filled", panel);
    first->setObjectName("Label1");
    auto* second = new QLabel(" automatically before run !", panel);
    second->setObjectName("Label2");
    lines->addWidget(first);
    lines->addWidget(second);
    layout->addWidget(panel);
    // The stretch takes the spare height and keeps the panel at the top.
    layout->addStretch(1);
}

// The lambda captures nothing and creates a new form at each call, without giving it a parent
// widget.
TFormClass TfTechniqueFrm_MUXLOOP::FormClass() {
    return {"TfTechniqueFrm_MUXLOOP",
            [](instruments::IFormDevice* deviceComm, techniques::TTechnique* technique) -> TTechniqueForm* {
                return new TfTechniqueFrm_MUXLOOP(deviceComm, technique);
            }};
}

} // namespace lu::editors
