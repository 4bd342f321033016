/*
 * Describes five technique forms as static tables of fields, text rows and labels, and adds code
 * by hand for the two that tables alone cannot express: CV linear and chrono-coulometry. Those two
 * build their controls from the table, connect handlers to them by name and then display the
 * technique. On display the base class fills the controls, and the form then settles the states
 * that depend on several of them. On reading, the base class stores the controls in the
 * technique's file parameters, and the form then overwrites the slots it derives itself.
 */
#include "editors/ui/LuTechniqueFrm_Special.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include "instruments/FormDevice.h"
#include "editors/FormValues.h"
#include "editors/RecordCriteriaRules.h"
#include "foundation/LimitVocabulary.h"
#include "foundation/LuException.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "catalogue/FileParameters.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/KernelParameters.h"
#include "techniques/model/Technique.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;
using foundation::Guarded;
using foundation::GuardedVoid;
using foundation::TComboBoxAdapter;

// A number box without decimals that moves by 1. The lower bound is 0 unless the caller passes
// another, as the VASP table does with 1.
TFieldDef WholeNumber(const char* name, const char* entry, EScope scope, double min = 0) {
    return WithStep(NumField(name, entry, scope, min, kBigCount, 0), 1);
}

// The table is a function-local static, built on the first call and kept until the program ends,
// so the returned reference stays valid for each form. Names in braces place the control of that
// name in a row. cbAcquisitionUs has a field but no row: the constructor hides it, and it serves
// as the stored flag of the fast variant. lblFast has no parameter; ShowFast restyles it.
const TFormDef& CvAnalogDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_CVANALOG",
        .Caption = "CV Analogic",
        .Steps = ESteps::None,
        .Fields = JoinFields({CyclicPotentialFields(),
                              {NumField("ne_ScanRate", "dE/dt", S::All, 0, kBigCount, 3),
                               ListField(K::ScanRateUnit, "cmboddEdtUnit", "Unit dE/dt", S::All),
                               RadioField("rbtnRecordEveryDE", "Checked dE", "dE"),
                               MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
                               RadioField("rbtnRecordEveryDT", "Checked dt", "dt"),
                               NumField("ne_RecordEveryDT", "dt (s)", S::All, 0, kBigCount, 6),
                               CheckField("cbAverage", "Average", "Average"), CyclesField()},
                              RangeSelectors(true),
                              {CheckField("cbAcquisitionUs", "Acq us", "Acq us")}}),
        .Rows = JoinRows(
            {CyclicPotentialRows(),
             {"Scan dE/dt = {ne_ScanRate} {cmboddEdtUnit} {lblFast}",
              "Record {rbtnRecordEveryDE} = {ne_RecordEveryDE} mV {cbAverage}",
              "{rbtnRecordEveryDT} = {ne_RecordEveryDT} s", "Repeat nc = {ne_NumberOfCycles} times",
              "I Range  = {cmbo_IRange}", "E Range  = {cmbo_ERange}", "Bandwidth  = {cmbo_Bandwidth}"}}),
        .Labels = {{"lblFast", "FAST"}}};
    return def;
}

// The start current with its unit and reference is S::All, one value for the technique, while
// frequency, amplitude, periods and recording limits are S::Step, edited per sequence. dE is a
// plain NumField because its entry is already in mV; in the CV linear table the entry is in V but
// the row reads mV, hence MilliVoltField there.
const TFormDef& CasgDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_CASG",
        .Caption = "CASG",
        .Steps = ESteps::Plain,
        .DisableStepControlsWhenEmpty = true,
        .Fields =
            JoinFields({{NumField("ne_Ii", "i", S::All, -1000, 1000, 3),
                         ListField(K::CurrentUnit, "cmboIiUnit", "unit Ii", S::All),
                         ListField(K::VersusI, "cmboIiVSIUnit", "Ii vs. init.", S::All),
                         NumField("ne_Fs", "fs", S::Step, 0, 1000, 3),
                         ListField(K::FrequencyUnit, "cmbo_FsUnit", "unit fs", S::Step),
                         NumField("ne_Ia", "Ia", S::Step, -1000, 1000, 3),
                         ListField(K::CurrentUnit, "cmboIaUnit", "unit Ia", S::Step),
                         ListField(K::VersusI, "cmboIaVSIUnit", "Ia vs. init.", S::Step),
                         WholeNumber("ne_PeriodNumber", "np periods", S::Step),
                         NumField("ne_RecordEveryDE", "dE (mV)", S::Step, 0, 20000, 3),
                         NumField("ne_RecordEveryDT", "dt (s)", S::Step, 0, kBigCount, 5), CyclesField()},
                        RangeSelectors(true)}),
        .Rows = {"I i = {ne_Ii} {cmboIiUnit} Vs. {cmboIiVSIUnit}", "f s = {ne_Fs} {cmbo_FsUnit}",
                 "Amplitude I a = {ne_Ia} {cmboIaUnit} Vs. {cmboIaVSIUnit}",
                 "n p = {ne_PeriodNumber} periods",
                 "Record every       = dE {ne_RecordEveryDE} mV or       = dt {ne_RecordEveryDT} s",
                 "Repeat nc = {ne_NumberOfCycles} times", "I Range  = {cmbo_IRange}",
                 "E Range  = {cmbo_ERange}", "Bandwidth  = {cmbo_Bandwidth}"},
        .AddHint = "Add a new sequence",
        .RemoveHint = "Remove the selected sequence"};
    return def;
}

// SinusoidStartFields brings in the boxes named by the first rows (ne_Ei, cmboEiVSEUnit, ne_Fs,
// cmbo_FsUnit), so a rename there must be repeated in these rows. Here the sinusoid is a potential
// and recording is limited by a change of current, which needs its own unit list; CASG has it the
// other way round.
const TFormDef& CaspDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_CASP",
        .Caption = "CASP",
        .Steps = ESteps::Plain,
        .DisableStepControlsWhenEmpty = true,
        .Fields =
            JoinFields({SinusoidStartFields(),
                        {NumField("ne_Va", "Ampitude (V)", S::Step, -50, 50, 6),
                         WholeNumber("ne_PeriodNumber", "np periods", S::Step),
                         NumField("ne_RecordEveryDI", "dI", S::Step, 0, 1000, 3),
                         ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::Step),
                         NumField("ne_RecordEveryDT", "dt (s)", S::Step, 0, kBigCount, 5), CyclesField()},
                        RangeSelectors(true)}),
        .Rows = {"E i = {ne_Ei} V Vs. {cmboEiVSEUnit}", "f s = {ne_Fs} {cmbo_FsUnit}",
                 "Amplitude V a = {ne_Va} V", "n p = {ne_PeriodNumber} periods",
                 "Record every       = dI {ne_RecordEveryDI} {cmbodIUnit} or       = dt {ne_RecordEveryDT} s",
                 "Repeat nc = {ne_NumberOfCycles} times", "I Range  = {cmbo_IRange}",
                 "E Range  = {cmbo_ERange}", "Bandwidth  = {cmbo_Bandwidth}"},
        .AddHint = "Add a new sequence",
        .RemoveHint = "Remove the selected sequence"};
    return def;
}

// RangeSelectors(false) goes with the missing E Range row; the tables that pass true have a row
// for cmbo_ERange. Both amplitude bounds are kept between 1 and 2500 mV, and N is the number of
// points from one to the other.
const TFormDef& VaspDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_VASP",
        .Caption = "VASP",
        .Steps = ESteps::None,
        .Fields =
            JoinFields({{NumField("ne_InitialPotential", "Ewe (V)", S::All, -50, 50, 6),
                         ListField(K::VersusE, "cmboVSEUnit", "vs. init.", S::All),
                         WithHint(DurationField("tecmbo_Ts", "ts", "ts unit", S::All), "Wait Ts before EIS"),
                         NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3),
                         ListField(K::CurrentUnit, "cmbo_dIUnit", "unit dI", S::All),
                         NumField("ne_RecordEveryDT", "dt (s)", S::All, 0, kBigCount, 5),
                         NumField("ne_FrequencyFi", "fi", S::All, 0, 1000, 3),
                         ListField(K::FrequencyUnit, "cmbo_FiUnit", "unit fi", S::All),
                         NumField("ne_VaMin", "Va min(mV)", S::All, 1, 2500, 3),
                         NumField("ne_VaMax", "Va max(mV)", S::All, 1, 2500, 3),
                         [] {
                             // WholeNumber has no argument for AtLeastOne, so a lambda called on
                             // the spot sets the flag on the finished field and the table stays a
                             // single initializer.
                             TFieldDef f = WholeNumber("ne_NumberAmplitude", "N", S::All, 1);
                             f.AtLeastOne = true;
                             return f;
                         }(),
                         NumField("ne_WaitForNbPeriod", "pw", S::All, 0, kBigCount, 2),
                         [] {
                             // Averaging over zero measures would give no result, so this count
                             // also gets both the minimum of 1 and the flag.
                             TFieldDef f = WholeNumber("ne_AverageNa", "Na", S::All, 1);
                             f.AtLeastOne = true;
                             return f;
                         }(),
                         CheckField("ne_Correction", "Corr", "drift correction")},
                        RangeSelectors(false)}),
        .Rows = {"Set E = {ne_InitialPotential} V Vs. {cmboVSEUnit}", "Wait ts = {tecmbo_Ts}",
                 "Record every dI = {ne_RecordEveryDI} {cmbo_dIUnit} or dt = {ne_RecordEveryDT} s",
                 "At fi = {ne_FrequencyFi} {cmbo_FiUnit}", "with Va from {ne_VaMin} mV to {ne_VaMax} mV",
                 "N = {ne_NumberAmplitude} points",
                 "Wait for {ne_WaitForNbPeriod} period(s) before each frequency",
                 "average Na = {ne_AverageNa} measure(s)", "{ne_Correction}", "I Range  = {cmbo_IRange}",
                 "Bandwidth  = {cmbo_Bandwidth}"}};
    return def;
}

// cb_TestQActive and cmbTestSign have no entry name, so the table ties them to no parameter. Their
// states share the single word Test_Config, which this form's DisplayParameters unpacks and its
// ReadParameters packs again. The limit's value and unit are ordinary entries. The suffix #2 tells
// the duration and dt of the I = 0 phase from those of the potentiostatic phase.
const TFormDef& SccDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_SCC",
        .Caption = "SCC",
        .Steps = ESteps::None,
        .Fields = JoinFields(
            {{NumField("ne_E1", "E1 (V)", S::All, -50, 50, 6), NumField("ne_A", "A (V)", S::All, -50, 50, 6),
              NumField("ne_B", "B", S::All, -50, 50, 6),
              DurationField("tecmbo_Duration_Pot", "B / t", "t / unit t", S::All),
              NumField("ne_RecordEveryDT_Pot", "unit t / dt (s)", S::All, 0, kBigCount, 5),
              DurationField("tecmbo_Duration_Gal", "dt (s) / t", "t / unit t #2", S::All),
              NumField("ne_RecordEveryDT_Gal", "unit t / dt (s) #2", S::All, 0, kBigCount, 5),
              CheckField("cb_TestQActive", nullptr, ""),
              ListField(K::LimitSign, "cmbTestSign", nullptr, S::All),
              NumField("neTestValue", "Test_Value", S::All, -1000000, 1000000, 3),
              ListField(K::ChargeUnit, "cmboQUnit", "Q unit", S::All),
              WholeNumber("ne_RecordEveryRC", "rc cycles", S::All), CyclesField()},
             RangeSelectors(true)}),
        .Rows = {"Do", "Potentiostatic :", "First E 1 = {ne_E1} V",
                 "Next E(n+1) = E(n) - A * (B - Eoc(n)) with A = {ne_A} V and B = {ne_B}",
                 "for t = {tecmbo_Duration_Pot}", "Record every       = dt {ne_RecordEveryDT_Pot} s",
                 "Switch to  : I = 0  for    = {tecmbo_Duration_Gal}",
                 "Record every       = dt {ne_RecordEveryDT_Gal} s",
                 "{cb_TestQActive} {lbLimitQ} {lbQ} {cmbTestSign} {neTestValue} {cmboQUnit}",
                 "Record every rc = {ne_RecordEveryRC} cycles", "Repeat nc = {ne_NumberOfCycles} cycles",
                 "I Range  = {cmbo_IRange}", "E Range  = {cmbo_ERange}", "Bandwidth  = {cmbo_Bandwidth}"},
        .Labels = {{"lbLimitQ", "Limit"}, {"lbQ", "Q"}}};
    return def;
}

} // namespace

// ---- CV linear --------------------------------------------------------------------------------------

TfTechniqueFrm_CVANALOG::TfTechniqueFrm_CVANALOG(instruments::IFormDevice* deviceComm,
                                                 techniques::TTechnique* technique)
    : TTableForm(CvAnalogDef(), deviceComm, technique) {
    // Creates the controls, so it must come before any lookup by name: the code below dereferences
    // what it finds at once.
    Build();
    GuardedVoid(FormClassName(), "Create", {}, [&] {
        // Both values are taken once, when the form opens, and stay fixed while the variant
        // changes: the time base is what intervals are compared with, and the flag is handed to
        // each variant switch. Without a technique the defaults 1 and 0 remain.
        if (Technique) FAutoIRange = Technique->AutoIRangeAllowed;
        if (Technique) FTimeBase = static_cast<float>(CvLinearStandardTimeBase(*Technique));
        Edit("ne_Ef")->setEnabled(false);
        List("cmboEfVSEUnit")->setEnabled(false);
        // The hidden box still carries the variant: the table handles it like a visible one, and
        // UpdateAcquisitionMode reads it when the interval alone does not decide.
        QWidget* acquisition = Button("cbAcquisitionUs");
        acquisition->setEnabled(false);
        acquisition->setVisible(false);
        ControlNamed("lblFast")->setToolTip("Acquisition could record down to 1 point per \u00b5s");
        auto update = [this](foundation::TNumEdit&) { UpdateAcquisitionMode(); };
        for (const char* name : {"ne_ScanRate", "ne_RecordEveryDE", "ne_RecordEveryDT"}) {
            Edit(name)->OnChange = update;
            Edit(name)->OnNewValue = update;
        }
        QObject::connect(List("cmboddEdtUnit"), &QComboBox::currentIndexChanged, this,
                         [this](int) { UpdateAcquisitionMode(); });
        Edit("ne_Ei")->OnChange = [this](foundation::TNumEdit& ei) {
            Edit("ne_Ef")->SetValueNoBeep(ei.Value());
        };
        Edit("ne_Ei")->OnNewValue = Edit("ne_Ei")->OnChange;
        // The index is copied, not the text, so both reference lists must hold the same items in
        // the same order.
        QObject::connect(List("cmboEiVSEUnit"), &QComboBox::currentIndexChanged, this,
                         [this](int index) { List("cmboEfVSEUnit")->setCurrentIndex(index); });
        // Qt emits clicked for a user's click but not for setChecked, so filling the form does not
        // come through here; DisplayParameters calls RecordChoiceClick itself.
        QObject::connect(Button("rbtnRecordEveryDE"), &QAbstractButton::clicked, this,
                         [this] { RecordChoiceClick(true); });
        QObject::connect(Button("rbtnRecordEveryDT"), &QAbstractButton::clicked, this,
                         [this] { RecordChoiceClick(false); });
        ShowFast(false);
    });
    // Comes last, once the handlers are connected and FTimeBase is known. A virtual call made in
    // the base constructor would not reach this class's override, so each form makes the call
    // itself.
    DisplayParameters();
}

// The cast is unchecked: the name must be that of a number box in CvAnalogDef, since callers use
// the result without a null test. Button and List have the same rule for their widget types.
foundation::TNumEdit* TfTechniqueFrm_CVANALOG::Edit(const char* name) const {
    return static_cast<foundation::TNumEdit*>(ControlNamed(name));
}
QAbstractButton* TfTechniqueFrm_CVANALOG::Button(const char* name) const {
    return static_cast<QAbstractButton*>(ControlNamed(name));
}
QComboBox* TfTechniqueFrm_CVANALOG::List(const char* name) const {
    return static_cast<QComboBox*>(ControlNamed(name));
}

// For the standard variant only the fill is switched off: yellow may remain in the palette but is
// not painted. The text then takes the palette's own disabled colour, so it follows the style in
// use.
void TfTechniqueFrm_CVANALOG::ShowFast(bool fast) {
    auto* label = static_cast<QLabel*>(ControlNamed("lblFast"));
    label->setAutoFillBackground(fast);
    QPalette palette = label->palette();
    QFont font = label->font();
    if (fast) {
        palette.setColor(QPalette::Window, Qt::yellow);
        palette.setColor(QPalette::WindowText, QColor(0, 0x80, 0));
    } else {
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    }
    font.setBold(fast);
    font.setItalic(fast);
    label->setPalette(palette);
    label->setFont(font);
}

// Works out the recording interval from the shown values, finds the variant it calls for and moves
// the technique to it. The flag, the Average box and the label change only when SetCvLinearVariant
// returns true, while UpdateComboBox runs in both cases. Without a technique or its file
// parameters nothing happens.
void TfTechniqueFrm_CVANALOG::UpdateAcquisitionMode() {
    if (Displaying) return; // run once the whole technique is shown
    GuardedVoid(FormClassName(), "UpdateAcquisitionMode", {}, [&] {
        if (!Technique || !Technique->FileParams) return;
        if (DeviceComm && DeviceComm->IsRunning()) return;
        TComboBoxAdapter units(List("cmboddEdtUnit"));
        const double interval =
            CvLinearInterval(Button("rbtnRecordEveryDE")->isChecked(), Edit("ne_RecordEveryDE")->Value(),
                             Edit("ne_ScanRate")->Value(), foundation::GetUnitFactorFromCombo(&units),
                             Edit("ne_RecordEveryDT")->Value());
        // An interval that asks for no variant keeps the one the values shown record themselves as.
        const int32_t code = CvLinearCodeFor(interval, FTimeBase)
                                 .value_or(CvLinearCodeOfFlag(Button("cbAcquisitionUs")->isChecked()));
        if (SetCvLinearVariant(*Technique, code, FAutoIRange)) {
            const bool fast = code == kCvLinearFastCode;
            Button("cbAcquisitionUs")->setChecked(fast);
            // Average is unchecked before it is locked, so a check made in the standard variant is
            // not stored with the fast one. Returning to the standard variant unlocks the box but
            // does not check it again.
            if (fast) Button("cbAverage")->setChecked(false);
            Button("cbAverage")->setEnabled(!fast);
            ShowFast(fast);
        }
        UpdateComboBox();
        // The fast variant has no automatic current range: the list shows the fixed range it runs on.
        if (Technique->GetExpCode() == kCvLinearFastCode && IRangeCmbo)
            IRangeCmbo->SelectCode(CvLinearFastIRange(*Technique, IRangeCmbo->ReadCode()));
    });
}

// With onDE false and neither button checked, the dt box is enabled but the variant is left alone,
// because the isChecked test fails.
void TfTechniqueFrm_CVANALOG::RecordChoiceClick(bool onDE) {
    GuardedVoid(FormClassName(), onDE ? "rbtnRecordEveryDEClick" : "rbtnRecordEveryDTClick", {}, [&] {
        Edit("ne_RecordEveryDE")->setEnabled(onDE);
        Edit("ne_RecordEveryDT")->setEnabled(!onDE);
        if (Button(onDE ? "rbtnRecordEveryDE" : "rbtnRecordEveryDT")->isChecked()) UpdateAcquisitionMode();
    });
}

// The base class fills the controls one by one, and handlers fired meanwhile would mix new values
// with old ones. Displaying holds UpdateAcquisitionMode back until all are in place;
// RecordChoiceClick then enables the right box and runs the check once. The flag is cleared before
// the result is tested, so a failed display does not leave the handlers blocked.
bool TfTechniqueFrm_CVANALOG::DisplayParameters() {
    Displaying = true;
    const bool shown = TTableForm::DisplayParameters();
    Displaying = false;
    if (!shown) return false;
    RecordChoiceClick(Button("rbtnRecordEveryDE")->isChecked());
    return true;
}

// The order matters: settle the variant, limit the scan rate in its box, let the base class store
// the controls, then correct the stored slots. An exception while limiting the rate returns false
// before the base class has stored anything.
bool TfTechniqueFrm_CVANALOG::ReadParameters() {
    UpdateAcquisitionMode();
    double limitedRate = 0.0;
    bool rateLimited = false;
    const bool limited = Guarded<bool>(FormClassName(), "ReadParameters", {}, false, [&] {
        TComboBoxAdapter units(List("cmboddEdtUnit"));
        foundation::TNumEdit* rate = Edit("ne_ScanRate");
        const double factor = foundation::GetUnitFactorFromCombo(&units);
        // The limit works in the unit chosen in the list: the factor goes in, and the result is
        // compared with the box and written back to it. The comparison is exact, so only a rate
        // returned unchanged counts as not limited.
        limitedRate = LimitCvLinearScanRate(rate->Value(), factor);
        rateLimited = limitedRate != rate->Value();
        if (rateLimited) {
            Displaying = true; // the limit does not switch the code by itself
            rate->SetValueNoBeep(limitedRate);
            Displaying = false;
        }
        return true;
    });
    if (!limited || !TTableForm::ReadParameters()) return false;
    return Guarded<bool>(FormClassName(), "ReadParameters", {}, false, [&] {
        // The final potential follows the initial one, and so does its reference: the greyed list of the
        // final reference only shows it (one left otherwise by a file would make Ef another potential
        // than Ei).
        catalogue::TFileParameters& params = *Technique->FileParams;
        // A negative slot means the technique has no such entry, and with no steps there is no
        // value to take the type from; either way the parameters stay as they are. With 0.5 in the
        // Ei box, Ef is stored as 0.5 whatever its own box shows.
        const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), "Ef (V)");
        if (slot >= 0 && params.GetNbSteps() > 0)
            params.SetValue(
                slot, ValueLike(params.GetValue(slot, 0), params.GetType(slot), Edit("ne_Ei")->Value()));
        const int32_t initialVersus =
            catalogue::TechniqueTables().OwnSlot(params.ExpCode(), "Ei (V) / vs. init.");
        const int32_t finalVersus =
            catalogue::TechniqueTables().OwnSlot(params.ExpCode(), "Ef (V) / vs. init.");
        // Copies the stored reference rather than the list's choice, which works because the base
        // class has just stored the initial one.
        if (initialVersus >= 0 && finalVersus >= 0 && params.GetNbSteps() > 0)
            params.SetValue(finalVersus, params.GetValue(initialVersus, 0));
        // The lowest rate (0.0001 V/s) has more decimals than the box shows in V/s or kV/s: the box
        // would give 0 back, so a limited rate itself is stored (a rate left as it was keeps the
        // decimals the box does not show).
        const int32_t rateSlot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), "dE/dt");
        // With V/s selected and three decimals in the box, 0.0001 would become 0.000; limitedRate
        // still holds the full value and replaces what was stored from the box.
        if (rateLimited && rateSlot >= 0 && params.GetNbSteps() > 0)
            params.SetValue(rateSlot,
                            ValueLike(params.GetValue(rateSlot, 0), params.GetType(rateSlot), limitedRate));
        return true;
    });
}

TFormClass TfTechniqueFrm_CVANALOG::FormClass() {
    return {"TfTechniqueFrm_CVANALOG", &CreateTableForm<TfTechniqueFrm_CVANALOG>};
}

// ---- Sinusoidal polarisations -----------------------------------------------------------------------

LU_TABLE_FORM_BODY(TfTechniqueFrm_CASG, CasgDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_CASP, CaspDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_VASP, VaspDef)

// ---- Chrono-coulometry ------------------------------------------------------------------------------

TfTechniqueFrm_SCC::TfTechniqueFrm_SCC(instruments::IFormDevice* deviceComm,
                                       techniques::TTechnique* technique)
    : TTableForm(SccDef(), deviceComm, technique) {
    Build();
    GuardedVoid(FormClassName(), "FormCreate", {}, [&] {
        // Unlike clicked, toggled is also emitted when setChecked changes the state, so the
        // limit's controls follow the user and DisplayParameters alike.
        QObject::connect(static_cast<QAbstractButton*>(ControlNamed("cb_TestQActive")),
                         &QAbstractButton::toggled, this, [this](bool) { cb_TestQActiveClick(); });
        // No signal has come yet for the box's initial state, so the controls are brought in line
        // with it here.
        cb_TestQActiveClick();
    });
    DisplayParameters();
}

void TfTechniqueFrm_SCC::cb_TestQActiveClick() {
    GuardedVoid(FormClassName(), "cb_TestQActiveClick", {}, [&] {
        const bool active = static_cast<QAbstractButton*>(ControlNamed("cb_TestQActive"))->isChecked();
        for (const char* name : {"lbLimitQ", "lbQ", "cmbTestSign", "neTestValue", "cmboQUnit"})
            if (QWidget* control = ControlNamed(name)) control->setEnabled(active);
    });
}

// The base class shows the ordinary entries; this part then unpacks Test_Config into the check box
// and the sign list. A technique without that entry, or without steps, still counts as shown and
// keeps both controls as they are.
bool TfTechniqueFrm_SCC::DisplayParameters() {
    if (!TTableForm::DisplayParameters()) return false;
    return Guarded<bool>(FormClassName(), "DisplayParameters", {}, false, [&] {
        const catalogue::TFileParameters& params = *Technique->FileParams;
        const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), "Test_Config");
        if (slot < 0 || params.GetNbSteps() == 0) return true;
        // The cast through int64_t matters: converting a negative double straight to uint32_t is
        // undefined in C++, while from int64_t it wraps, so a stored -1 gives the word 0xFFFFFFFF.
        const TChargeLimit limit = ReadChargeLimitWord(
            static_cast<uint32_t>(static_cast<int64_t>(NumberOf(params.GetValue(slot, 0)))));
        static_cast<QAbstractButton*>(ControlNamed("cb_TestQActive"))->setChecked(limit.Active);
        TComboBoxAdapter sign(static_cast<QComboBox*>(ControlNamed("cmbTestSign")));
        // A sign code above Greater has no item in the list, so the selection is cleared.
        // ReadParameters takes index -1 as the sign to keep the stored code.
        if (limit.Sign <= foundation::testsign::Greater)
            foundation::SetTestSignCode(&sign, limit.Sign);
        else
            sign.SetItemIndex(-1);
        // setChecked emits nothing when the state is unchanged, so the enabling is refreshed
        // explicitly.
        cb_TestQActiveClick();
        return true;
    });
}

// The base class stores the limit's value and unit first; the check box and the sign, which it has
// no entry for, are then packed into Test_Config. On a negative slot or no steps the word is left
// alone and the read still succeeds.
bool TfTechniqueFrm_SCC::ReadParameters() {
    if (!TTableForm::ReadParameters()) return false;
    return Guarded<bool>(FormClassName(), "ReadParameters", {}, false, [&] {
        catalogue::TFileParameters& params = *Technique->FileParams;
        const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), "Test_Config");
        if (slot < 0 || params.GetNbSteps() == 0) return true;
        const TComboBoxAdapter shown(static_cast<QComboBox*>(ControlNamed("cmbTestSign")));
        const bool active = static_cast<QAbstractButton*>(ControlNamed("cb_TestQActive"))->isChecked();
        // A stored comparison the list cannot show stays as it was.
        const uint8_t sign =
            shown.ItemIndex() >= 0
                ? foundation::GetTestSignCode(&shown)
                : ReadChargeLimitWord(
                      static_cast<uint32_t>(static_cast<int64_t>(NumberOf(params.GetValue(slot, 0)))))
                      .Sign;
        // The word is rebuilt from both controls, so the sign is kept even while the limit is
        // switched off. A double holds any 32-bit integer exactly, so the cast below loses
        // nothing.
        const uint32_t word = ChargeLimitWord(active, sign);
        params.SetValue(slot,
                        ValueLike(params.GetValue(slot, 0), params.GetType(slot), static_cast<double>(word)));
        return true;
    });
}

TFormClass TfTechniqueFrm_SCC::FormClass() {
    return {"TfTechniqueFrm_SCC", &CreateTableForm<TfTechniqueFrm_SCC>};
}

} // namespace lu::editors
