/*
 * Builds the forms of the CV_CA, CP_CA and CA_CA techniques, each from a static table of fields
 * and text rows. A form's constructor hands its table and criteria to TBipotForm, then calls
 * BuildCriteria to create and wire the controls, and last DisplayParameters to fill them; the
 * calls need that order. A check box leads to CriterionClick, which enables the dependent controls
 * and, when the box is cleared, changes the stored parameters at once instead of waiting for a
 * read. The slave's interval is copied from the master's field in CP_CA and CA_CA, and computed in
 * CV_CA.
 */
#include "editors/ui/LuTechniqueFrm_Bipot.h"

#include <QCheckBox>

#include "editors/FormValues.h"
#include "editors/RecordCriteriaRules.h"
#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/ui/NumEdit.h"
#include "catalogue/FileParameters.h"
#include "catalogue/OwnTechniques.h"
#include "techniques/model/Technique.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;
using foundation::GuardedVoid;

// `gate` names the check box that governs the field. The gates in the tables and the Group lists
// of the criteria name the same controls, so the two have to be changed together.
TFieldDef Gated(TFieldDef field, const char* gate) {
    return WithGate(field, gate);
}

// A read-only interval field (the slave's copy of the master's).
TFieldDef SlaveInterval(const char* name, const char* entry) {
    // This sets only the range; the field becomes read-only when BuildCriteria or the CV_CA
    // constructor disables it. CV_CA passes nullptr as `entry`, because CalculateRecordEveryDt
    // fills its interval.
    return NumField(name, entry, S::All, 0, kBigCount, 5);
}

std::vector<TFieldDef> SlaveSelectors(const char* suffix, const std::vector<const char*>& entries) {
    static std::vector<std::string> names; // the control names live as long as the tables
    std::vector<TFieldDef> fields;
    const K kinds[] = {K::IRange2, K::ERange2, K::Bandwidth2};
    const char* stems[] = {"cmbo_IRange", "cmbo_ERange", "cmbo_Bandwidth"};
    // The fields keep c_str() pointers into these strings, so the vector must not reallocate:
    // moving a short string moves its characters too. The three tables add 15 names in all (five
    // calls of three), within the 64 reserved; tables that need more than 64 need a larger
    // reserve.
    names.reserve(64);
    for (int i = 0; i < 3; ++i) {
        names.push_back(std::string(stems[i]) + suffix);
        fields.push_back(SelectorField(kinds[i], names.back().c_str(), entries[i]));
    }
    return fields;
}

// Names and entries are made as for the slave, then the kinds are replaced by position. This
// relies on the order of `kinds` in SlaveSelectors.
std::vector<TFieldDef> MasterSelectors(const char* suffix, const std::vector<const char*>& entries) {
    std::vector<TFieldDef> fields = SlaveSelectors(suffix, entries);
    fields[0].Kind = K::IRange;
    fields[1].Kind = K::ERange;
    fields[2].Kind = K::Bandwidth;
    return fields;
}

// In this table "ne_RecordEveryDT" is the slave's interval, whereas in the CP_CA and CA_CA tables
// the same name is the master's field. A name in braces in a row stands for the control of that
// name, so a renamed field must also be renamed in the rows, the criteria and the Edit calls.
const TFormDef& CvcaDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_CVCA",
        .Caption = "CV_CA",
        .Steps = ESteps::None,
        .Fields = JoinFields(
            {CyclicPotentialFields(),
             {NumField("ne_ScanRate", "dE/dt (mV/s)", S::All, 0, kBigCount, 3),
              MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
              CheckField("cbAverageOverDE", "Average", "Average"),
              NumField("ne_MeasureFrom", "Meas I from (%)", S::All, 0, 100, 0),
              NumField("ne_MeasureTo", "to (%)", S::All, 0, 100, 0), CyclesField()},
             MasterSelectors("_CV", {"I Range CV", "E Range CV", "Bandwidth CV"}),
             {NumField("ne_ApplyEwe", "Ewe (V)", S::All, -50, 50, 6),
              ListField(K::VersusE, "cmboVSEUnit", "Ewe (V) / vs. init.", S::All),
              CheckField("cb_RecordEverydI", "Checked dI", ""),
              Gated(NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3), "cb_RecordEverydI"),
              Gated(ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::All), "cb_RecordEverydI"),
              SlaveInterval("ne_RecordEveryDT", nullptr)},
             SlaveSelectors("_CA", {"I Range CA", "E Range CA", "Bandwidth CA"})}),
        .Rows = JoinRows(
            {{"CV Master"},
             CyclicPotentialRows(),
             {"Scan with dE/dt = {ne_ScanRate} mV/s",
              "Record every dE = {ne_RecordEveryDE} mV {cbAverageOverDE}",
              "Measure I from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
              "Repeat nc = {ne_NumberOfCycles} times", "I Range  = {cmbo_IRange_CV}",
              "E Range  = {cmbo_ERange_CV}", "Bandwidth  = {cmbo_Bandwidth_CV}", "CA Slave",
              "Apply E = {ne_ApplyEwe} V Vs. {cmboVSEUnit}", "Record every       = dt {ne_RecordEveryDT} s",
              "or       = {cb_RecordEverydI} dI {ne_RecordEveryDI} {cmbodIUnit}",
              "I Range  = {cmbo_IRange_CA}", "E Range  = {cmbo_ERange_CA}",
              "Bandwidth  = {cmbo_Bandwidth_CA}"}})};
    return def;
}

// The applied current, its unit and reference, and the duration belong to a step (S::Step). The
// record thresholds and the slave's potential are S::All, one value for the technique, as the
// slave holds one potential while the master goes through its steps. The entry texts are lookup
// keys, so even odd ones such as "dE (V) / dt (s)" must keep their spelling.
const TFormDef& CpcaDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_CPCA",
        .Caption = "CP_CA",
        .Steps = ESteps::Plain,
        .DisableStepControlsWhenEmpty = true,
        .Fields = JoinFields(
            {{NumField("ne_ApplyI", "I", S::Step, -1000, 1000, 3),
              ListField(K::CurrentUnit, "cmboIUnit", "unit I", S::Step),
              ListField(K::VersusI, "cmboVSIUnit", "unit I / vs. init.", S::Step),
              DurationField("tecmbo_Duration", "vs. init. / t", "t / t unit", S::Step),
              CheckField("cb_RecordEveryDE", "Checked dE", ""),
              Gated(MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3), "cb_RecordEveryDE"),
              NumField("ne_RecordEveryDT", "dE (V) / dt (s)", S::All, 0, kBigCount, 5), CyclesField()},
             MasterSelectors("_CP", {"I Range CP", "E Range CP", "Bandwidth CP"}),
             {NumField("ne_ApplyEwe", "Ewe (V)", S::All, -50, 50, 6),
              ListField(K::VersusE, "cmboVSEUnit", "Ewe (V) / vs. init.", S::All),
              CheckField("cb_RecordEveryDI", "Checked dI", ""),
              Gated(NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3), "cb_RecordEveryDI"),
              Gated(ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::All), "cb_RecordEveryDI"),
              SlaveInterval("ne_RecordEveryDT_CA", "unit dI / dt (s)")},
             SlaveSelectors("_CA", {"I Range CA", "E Range CA", "Bandwidth CA"})}),
        .StepLabels = {"Label11", "Label12"},
        .Rows = {"CP Master", "Apply I {Label11} = {ne_ApplyI} {cmboIUnit} Vs. {cmboVSIUnit}",
                 "for t {Label12} = {tecmbo_Duration}", "Record every       = dt {ne_RecordEveryDT} s",
                 "or       = {cb_RecordEveryDE} dE {ne_RecordEveryDE} mV",
                 "Repeat nc = {ne_NumberOfCycles} times", "I Range = {cmbo_IRange_CP}",
                 "E Range = {cmbo_ERange_CP}", "Bandwidth = {cmbo_Bandwidth_CP}", "CA Slave",
                 "Apply E = {ne_ApplyEwe} V Vs. {cmboVSEUnit}",
                 "Record every       = dt {ne_RecordEveryDT_CA} s",
                 "or       = {cb_RecordEveryDI} dI {ne_RecordEveryDI} {cmbodIUnit}",
                 "I Range = {cmbo_IRange_CA}", "E Range = {cmbo_ERange_CA}",
                 "Bandwidth = {cmbo_Bandwidth_CA}"},
        .AddHint = "Add a new step",
        .RemoveHint = "Remove the selected step"};
    return def;
}

// Both channels have a potential, a dI threshold and an interval here, so the slave's controls end
// in "_Slave". Where the master already uses an entry text, the slave's carries " #2": "t unit /
// dI" is the master's threshold and "t unit / dI #2" the slave's. The master's selectors come from
// RangeSelectors and keep plain names such as cmbo_IRange.
const TFormDef& CacaDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_CACA",
        .Caption = "CA_CA",
        .Steps = ESteps::Plain,
        .DisableStepControlsWhenEmpty = true,
        .Fields = JoinFields(
            {{NumField("ne_ApplyEwe", "Ewe (V)", S::Step, -50, 50, 6),
              ListField(K::VersusE, "cmboVSEUnit", "Ewe (V) / vs. init.", S::Step),
              DurationField("tecmbo_Duration", "vs. init. / t", "t / t unit", S::Step),
              CheckField("cb_RecordEveryDI", "Checked dI Master", ""),
              Gated(NumField("ne_RecordEveryDI", "t unit / dI", S::All, 0, 1000, 3), "cb_RecordEveryDI"),
              Gated(ListField(K::CurrentUnit, "cmbodIUnit", "dI / unit dI", S::All), "cb_RecordEveryDI"),
              NumField("ne_RecordEveryDT", "unit dI / dt (s)", S::All, 0, kBigCount, 5), CyclesField()},
             RangeSelectors(true),
             {NumField("ne_ApplyEwe_Slave", "Checked dI Master / Ewe (V)", S::All, -50, 50, 6),
              ListField(K::VersusE, "cmboVSEUnit_Slave", "Ewe (V) / vs. init. #2", S::All),
              CheckField("cb_RecordEveryDI_Slave", "Checked dI Slave", ""),
              Gated(NumField("ne_RecordEveryDI_Slave", "t unit / dI #2", S::All, 0, 1000, 3),
                    "cb_RecordEveryDI_Slave"),
              Gated(ListField(K::CurrentUnit, "cmbodIUnit_Slave", "dI / unit dI #2", S::All),
                    "cb_RecordEveryDI_Slave"),
              SlaveInterval("ne_RecordEveryDT_Slave", "unit dI / dt (s) #2")},
             SlaveSelectors("_Slave", {"I Range Slave", "E Range Slave", "Bandwidth Slave"})}),
        .StepLabels = {"Label11", "Label12"},
        .Rows = {"CA Master", "Apply E {Label11} = {ne_ApplyEwe} V Vs. {cmboVSEUnit}",
                 "for t {Label12} = {tecmbo_Duration}", "Record every       = dt {ne_RecordEveryDT} s",
                 "or       = {cb_RecordEveryDI} dI {ne_RecordEveryDI} {cmbodIUnit}",
                 "Repeat nc = {ne_NumberOfCycles} times", "I Range = {cmbo_IRange}",
                 "E Range = {cmbo_ERange}", "Bandwidth = {cmbo_Bandwidth}", "CA Slave",
                 "Apply E = {ne_ApplyEwe_Slave} V Vs. {cmboVSEUnit_Slave}",
                 "Record every       = dt {ne_RecordEveryDT_Slave} s",
                 "or       = {cb_RecordEveryDI_Slave} dI {ne_RecordEveryDI_Slave} {cmbodIUnit_Slave}",
                 "I Range = {cmbo_IRange_Slave}", "E Range = {cmbo_ERange_Slave}",
                 "Bandwidth = {cmbo_Bandwidth_Slave}"},
        .AddHint = "Add a new step",
        .RemoveHint = "Remove the selected step"};
    return def;
}

} // namespace

// ---- TBipotForm -------------------------------------------------------------------------------------

TBipotForm::TBipotForm(const TFormDef& def, std::vector<TCriterion> criteria,
                       instruments::IFormDevice* deviceComm, techniques::TTechnique* technique)
    : TTableForm(def, deviceComm, technique), Criteria(std::move(criteria)) {}

// Gives nullptr when the control is not a number edit. Callers use the result directly, so the
// name has to be that of a number field in the form's own table.
foundation::TNumEdit* TBipotForm::Edit(const char* name) const {
    return dynamic_cast<foundation::TNumEdit*>(ControlNamed(name));
}

// Gives nullptr for an index past the criteria or a control that is not a check box; the loops
// over the criteria then skip that entry.
QCheckBox* TBipotForm::Box(size_t index) const {
    return index < Criteria.size() ? dynamic_cast<QCheckBox*>(ControlNamed(Criteria[index].Box)) : nullptr;
}

// To be called from the constructor of the concrete form once SlaveInterval is set, since the
// wiring at the end depends on it.
void TBipotForm::BuildCriteria() {
    Build();
    GuardedVoid(FormClassName(), "Create", {}, [&] {
        for (size_t i = 0; i < Criteria.size(); ++i) {
            QCheckBox* box = Box(i);
            if (!box) continue;
            // Cleared before the signal is connected, so this reset cannot reach CriterionClick
            // and replace a stored threshold with the never-reached one.
            box->setChecked(false);
            // The group is disabled directly to match the cleared box, because the handler that
            // would do it is not connected yet.
            for (const char* name : Criteria[i].Group)
                if (QWidget* control = ControlNamed(name)) control->setEnabled(false);
            // The index is captured by value, as the loop variable is gone by the time the box is
            // clicked. With `this` as context, Qt drops the connection when the form is destroyed.
            QObject::connect(box, &QCheckBox::toggled, this,
                             [this, i](bool checked) { CriterionClick(i, checked); });
        }
        // SlaveInterval is the member here and hides the function of the same name above. It stays
        // null in CV_CA, where ne_RecordEveryDT is itself the slave's field and there is no master
        // interval to copy.
        if (SlaveInterval) {
            Edit(SlaveInterval)->setEnabled(false);
            Edit("ne_RecordEveryDT")->OnChange = [this](foundation::TNumEdit&) { ne_RecordEveryDTChange(); };
        }
    });
}

// Updates the shown field only; the slave's stored interval is set in ReadParameters.
void TBipotForm::ne_RecordEveryDTChange() {
    GuardedVoid(FormClassName(), "ne_RecordEveryDTChange", {}, [&] {
        if (SlaveInterval) Edit(SlaveInterval)->SetValueNoBeep(Edit("ne_RecordEveryDT")->Value());
    });
}

// The table's values are loaded first, because the later steps work from what the boxes and the
// master's interval then show.
bool TBipotForm::DisplayParameters() {
    if (!TTableForm::DisplayParameters()) return false;
    // A check box emits toggled only when its state changes, so one that was clear and is loaded
    // clear would not run its handler. Calling it directly sets the group's state and, for a clear
    // box, writes the never-reached threshold over whatever was stored.
    if (RerunCriteriaOnDisplay)
        for (size_t i = 0; i < Criteria.size(); ++i)
            if (QCheckBox* box = Box(i)) CriterionClick(i, box->isChecked());
    ne_RecordEveryDTChange();
    return true;
}

// The base must store the fields first, since the slave's interval is derived from the stored
// master values. If that fails, the slave's interval is left as it was.
bool TBipotForm::ReadParameters() {
    if (!TTableForm::ReadParameters()) return false;
    return foundation::Guarded<bool>(FormClassName(), "ReadParameters", {}, false, [&] {
        // The slave's interval as its read-only field shows it, from the master's values just stored: the
        // rule a run follows for a pair whose form was never read.
        if (Technique) FollowPairSecondInterval(*Technique);
        return true;
    });
}

// Setting a box only enables its controls, while clearing it also writes to the parameters. With
// no technique or no parameters the controls still follow the box and nothing is written.
void TBipotForm::CriterionClick(size_t index, bool checked) {
    if (index >= Criteria.size()) return;
    const TCriterion& c = Criteria[index];
    GuardedVoid(FormClassName(), c.Routine, {checked}, [&] {
        for (const char* name : c.Group)
            if (QWidget* control = ControlNamed(name)) control->setEnabled(checked);
        if (checked || !Technique || !Technique->FileParams) return;
        const uint8_t code = Technique->FileParams->ExpCode();
        // The dE criterion of CP_CA has no unit entry and passes -1 as its unit slot; the dI
        // criteria pass both slots. The edits in the group are not rewritten here, only the
        // parameters.
        WriteRecordOff(*Technique->FileParams, catalogue::TechniqueTables().OwnSlot(code, c.ValueEntry),
                       c.UnitEntry ? catalogue::TechniqueTables().OwnSlot(code, c.UnitEntry) : -1);
    });
}

void TBipotForm::WriteEveryStep(const char* entry, double number) {
    if (!Technique || !Technique->FileParams) return;
    catalogue::TFileParameters& params = *Technique->FileParams;
    const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry);
    // A negative slot means the technique has no such entry. The step count is tested because the
    // next line reads step 0.
    if (slot < 0 || params.GetNbSteps() == 0) return;
    // Step 0's value and the slot's type serve as the model for the new value, so the number is
    // stored in the form the parameter already has. SetValue gets no step index, so one call
    // covers every step.
    params.SetValue(slot, ValueLike(params.GetValue(slot, 0), params.GetType(slot), number));
}

// ---- CV & CA ----------------------------------------------------------------------------------------

TfTechniqueFrm_CVCA::TfTechniqueFrm_CVCA(instruments::IFormDevice* deviceComm,
                                         techniques::TTechnique* technique)
    : TBipotForm(CvcaDef(),
                 {{"cb_RecordEverydI",
                   "dI",
                   "unit dI",
                   {"ne_RecordEveryDI", "cmbodIUnit"},
                   "cb_RecordEverydIClick"}},
                 deviceComm, technique) {
    // Creates the controls that the Edit calls below look up.
    BuildCriteria();
    GuardedVoid(FormClassName(), "Create", {}, [&] {
        foundation::TNumEdit* interval = Edit("ne_RecordEveryDT");
        interval->setEnabled(false);
        interval->PassTxt.clear(); // an undefined interval shows nothing
        for (const char* name : {"ne_RecordEveryDE", "ne_ScanRate"})
            Edit(name)->OnChange = [this](foundation::TNumEdit&) { CalculateRecordEveryDt(); };
    });
    // Called here and not in TBipotForm's constructor, where a virtual call would not yet reach
    // this class's override.
    DisplayParameters();
}

// Runs after a display and when the master's potential step or scan rate changes.
void TfTechniqueFrm_CVCA::CalculateRecordEveryDt() {
    GuardedVoid(FormClassName(), "CalculateRecordEveryDt", {}, [&] {
        // From the values as stored while they are not edited (a run computes from those).
        const std::optional<double> interval =
            SlaveRecordInterval(Edit("ne_RecordEveryDE")->StoredValue(), Edit("ne_ScanRate")->StoredValue());
        foundation::TNumEdit* shown = Edit("ne_RecordEveryDT");
        if (interval) {
            shown->SetValueNoBeep(*interval);
            return;
        }
        // A scan rate of 0 gives none: the stored interval stands, and shows.
        const catalogue::TFileParameters* params = Technique ? Technique->FileParams.get() : nullptr;
        // Without parameters the slot is -1, so the slot test in the next statement also keeps a
        // null `params` from being dereferenced.
        const int32_t slot =
            params ? catalogue::TechniqueTables().OwnSlot(params->ExpCode(), "dt (s)") : int32_t{-1};
        // A missing slot or an empty step list gives the undefined value, which appears as a blank
        // field because the constructor cleared PassTxt.
        shown->ShowStoredValue(slot >= 0 && params->GetNbSteps() > 0 ? NumberOf(params->GetValue(slot, 0))
                                                                     : foundation::DoubleUndefined());
    });
}

// Goes straight to TTableForm: this form has no SlaveInterval to copy and does not ask for its
// criteria to be rerun. The interval is calculated last because it comes from the values just
// loaded.
bool TfTechniqueFrm_CVCA::DisplayParameters() {
    if (!TTableForm::DisplayParameters()) return false;
    CalculateRecordEveryDt();
    return true;
}

// Stores 0 as "t (s)" in every step and does not call the base version.
void TfTechniqueFrm_CVCA::ReadSelectedStepParameters() {
    GuardedVoid(FormClassName(), "ReadSelectedStepParameters", {}, [&] { WriteEveryStep("t (s)", 0); });
}

// Pairs the ClassName of the table with the function that creates the form.
TFormClass TfTechniqueFrm_CVCA::FormClass() {
    return {"TfTechniqueFrm_CVCA", &CreateTableForm<TfTechniqueFrm_CVCA>};
}

// ---- CP & CA ----------------------------------------------------------------------------------------

TfTechniqueFrm_CPCA::TfTechniqueFrm_CPCA(instruments::IFormDevice* deviceComm,
                                         techniques::TTechnique* technique)
    : TBipotForm(CpcaDef(),
                 {{"cb_RecordEveryDE", "dE (V)", nullptr, {"ne_RecordEveryDE"}, "cb_RecordEverydIClick"},
                  {"cb_RecordEveryDI",
                   "dI",
                   "unit dI",
                   {"ne_RecordEveryDI", "cmbodIUnit"},
                   "cb_RecordEverydIClick"}},
                 deviceComm, technique) {
    // Must come before BuildCriteria, which disables this field and ties the master's interval to
    // it only if the name is set.
    SlaveInterval = "ne_RecordEveryDT_CA";
    BuildCriteria();
    DisplayParameters();
}

TFormClass TfTechniqueFrm_CPCA::FormClass() {
    return {"TfTechniqueFrm_CPCA", &CreateTableForm<TfTechniqueFrm_CPCA>};
}

// ---- CA & CA ----------------------------------------------------------------------------------------

TfTechniqueFrm_CACA::TfTechniqueFrm_CACA(instruments::IFormDevice* deviceComm,
                                         techniques::TTechnique* technique)
    : TBipotForm(CacaDef(),
                 {{"cb_RecordEveryDI",
                   "t unit / dI",
                   "dI / unit dI",
                   {"ne_RecordEveryDI", "cmbodIUnit"},
                   "cb_RecordEverydIClick"},
                  {"cb_RecordEveryDI_Slave",
                   "t unit / dI #2",
                   "dI / unit dI #2",
                   {"ne_RecordEveryDI_Slave", "cmbodIUnit_Slave"},
                   "cb_RecordEveryDI_SlaveClick"}},
                 deviceComm, technique) {
    SlaveInterval = "ne_RecordEveryDT_Slave";
    // Must be set before DisplayParameters, which reads it. The other two forms leave it false, so
    // a box whose state does not change during their display writes nothing.
    RerunCriteriaOnDisplay = true;
    BuildCriteria();
    DisplayParameters();
}

// The base stores the fields and the slave's interval first. The slave's duration has no field in
// CacaDef, so it is written here after each successful read.
bool TfTechniqueFrm_CACA::ReadParameters() {
    if (!TBipotForm::ReadParameters()) return false;
    return foundation::Guarded<bool>(FormClassName(), "ReadParameters", {}, false, [&] {
        WriteEveryStep("vs. init. / t #2", 0); // the slave holds its potential for the master's duration
        return true;
    });
}

TFormClass TfTechniqueFrm_CACA::FormClass() {
    return {"TfTechniqueFrm_CACA", &CreateTableForm<TfTechniqueFrm_CACA>};
}

} // namespace lu::editors
