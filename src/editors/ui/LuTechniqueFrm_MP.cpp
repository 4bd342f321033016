/*
 * Builds the parameter form of a technique whose steps each run in potentiostatic or galvanostatic
 * mode, and moves values between the controls and the technique's parameter table. The outer form
 * holds the mode list, the step tabs, the cycle counts and the range lists, and docks one sub-form
 * at a time to match the mode of the shown step. Display runs from the whole technique to one step
 * and then to the docked sub-form, which looks its values up by entry name. Reading follows the
 * same path back, and a step must be read before another is displayed, because displaying replaces
 * the sub-form together with what was typed in it. ShownTab in the outer form and Shown in the
 * sub-form record which step the controls stand for, with a negative number when there is none.
 */
#include "editors/ui/LuTechniqueFrm_MP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "editors/FormValues.h"
#include "editors/RecordCriteriaRules.h"
#include "editors/TimeEditRules.h"
#include "editors/ui/TimeEditCombo.h"
#include "foundation/LimitVocabulary.h"
#include "foundation/LuException.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/LuUnits.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "catalogue/FileParameters.h"
#include "catalogue/OwnTechniques.h"
#include "techniques/model/Technique.h"

namespace lu::editors {

namespace {

using foundation::Guarded;
using foundation::GuardedVoid;
using foundation::TComboBoxAdapter;
using foundation::TNumEdit;

// Thrown both when a stored mode is neither of the two codes below and when the mode list has no
// selection at reading time.
constexpr const char* kWrongMode = "Wrong Potentiostatic/Galvanostatic mode";
constexpr int32_t kPotentiostatic = 0;
constexpr int32_t kGalvanostatic = 1;
// Stays below 2147483647, so a count entered up to this limit still fits a signed 32-bit integer.
constexpr double kMaxCount = 2000000000.0;
// The entry of the galvanostatic step's dE switch (its title repeats that of the dI switch).
constexpr const char* kDESwitch = "unit dI / Checked dI";

// With digits at 0 the edit is set up with ValueReal false, as for the two cycle counts; with one
// digit or more it takes real numbers. The parent owns the edit, so callers keep plain pointers.
TNumEdit* NumberEdit(QWidget* parent, const char* name, double min, double max, int digits, double step) {
    auto* edit = new TNumEdit(parent);
    edit->setObjectName(name);
    edit->ValueReal = digits > 0;
    edit->SetValueDigits(static_cast<uint8_t>(digits));
    edit->SetValuePrecision(step);
    edit->SetMaxValue(max);
    edit->SetMinValue(min);
    edit->setMinimumWidth(80);
    return edit;
}

// The adapter is needed just while the list is being filled; the entries stay in the combo box
// after it is gone. Passing the fill function in lets one builder serve the unit lists and both
// reference lists.
QComboBox* List(QWidget* parent, const char* name, void (*fill)(foundation::IComboItems*)) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    TComboBoxAdapter items(list);
    fill(&items);
    return list;
}

// A line of labels and controls: a text item becomes a label.
struct TItem {
    // The two constructors are implicit on purpose: a braced list such as {"for", "t =",
    // tecmbo_Duration} can then mix texts and widgets, and exactly one of the two pointers is set
    // in each item.
    const char* Text = nullptr;
    QWidget* Control = nullptr;
    TItem(const char* text) : Text(text) {}
    TItem(QWidget* control) : Control(control) {}
};
void Line(QVBoxLayout* layout, QWidget* parent, std::initializer_list<TItem> items) {
    auto* line = new QHBoxLayout();
    for (const TItem& item : items)
        line->addWidget(item.Control ? item.Control : new QLabel(QString::fromLatin1(item.Text), parent));
    // The stretch takes up the spare width, so the items stay together at the left instead of
    // spreading over the line.
    line->addStretch(1);
    layout->addLayout(line);
}

void FillCurrents(foundation::IComboItems* items) {
    foundation::FillCurrentUnits(items);
}

// A list's code, or nothing when it has no selection (a stored code it cannot show stays).
template <class F> void WhenSelected(QComboBox* list, F&& write) {
    if (list->currentIndex() >= 0) write();
}

// The clamp comes before the cast because converting a double outside 0 to 255 to uint8_t is
// undefined. A stored 300 is looked up as 255 and a stored -1 as 0.
void ShowUnit(QComboBox* list, double code) {
    TComboBoxAdapter items(list);
    foundation::SetUnitInCombo(&items, static_cast<uint8_t>(std::clamp(code, 0.0, 255.0)));
}
// The code is read back after being set, and the list is deselected when it does not match. A
// stored 300, for instance, is clamped to 255, which cannot compare equal to 300, so the list ends
// with no selection. Reading then skips the entry through WhenSelected, and the 300 stays in the
// table instead of being replaced by a code the user did not choose.
void ShowVersusE(QComboBox* list, double code) {
    TComboBoxAdapter items(list);
    foundation::SetVersusECode(&items, static_cast<uint8_t>(std::clamp(code, 0.0, 255.0)));
    if (foundation::GetVersusECode(&items) != code) items.SetItemIndex(-1);
}
// Same round trip as ShowVersusE, for the references of a current: a code the list cannot
// reproduce leaves it without selection, so that reading does not overwrite it.
void ShowVersusI(QComboBox* list, double code) {
    TComboBoxAdapter items(list);
    foundation::SetVersusICode(&items, static_cast<uint8_t>(std::clamp(code, 0.0, 255.0)));
    if (foundation::GetVersusICode(&items) != code) items.SetItemIndex(-1);
}
// The number to write back from an edit that showed a parameter's value `stored`: the stored value while
// the edit keeps it (nothing entered since), else what the edit holds times `readFactor`.
double ReadBack(const TNumEdit* edit, double stored, double readFactor = 1.0) {
    // Returning the stored number avoids a change caused merely by showing it with a limited
    // number of digits. The factor applies to typed values alone: with 0.001, an untouched edit
    // over a stored 0.005 gives 0.005, while a typed 7 gives 0.007.
    return edit->KeepsStoredValue() ? stored : edit->Value() * readFactor;
}

uint8_t UnitOf(QComboBox* list) {
    TComboBoxAdapter items(list);
    return foundation::GetUnitFromCombo(&items);
}

} // namespace

// ---- Sub-forms --------------------------------------------------------------------------------------

double TMPStepForm::Value(const char* entry, int32_t step) const {
    // The slot is looked up by entry name under the technique's own code on each call, so the
    // sub-forms depend on the entry names and not on slot positions.
    const catalogue::TFileParameters& params = *Technique->FileParams;
    return NumberOf(params.GetValue(catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry), step));
}

void TMPStepForm::Write(const char* entry, int32_t step, double number) {
    catalogue::TFileParameters& params = *Technique->FileParams;
    const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry);
    // An entry without a slot or a step outside the table is skipped silently, so a caller gets no
    // sign that nothing was written.
    if (slot < 0 || step < 0 || step >= params.GetNbSteps()) return;
    // The present value and the slot's type are both handed to ValueLike, so the number is put
    // into the form this slot uses instead of being stored as a bare double.
    params.SetValue(slot, step, ValueLike(params.GetValue(slot, step), params.GetType(slot), number));
}

TfTechniqueFrm_MPPOT::TfTechniqueFrm_MPPOT(techniques::TTechnique* technique) : TMPStepForm(technique) {
    setObjectName("TfTechniqueFrm_MPPOT");
    ne_ApplyEwe = NumberEdit(this, "ne_ApplyEwe", -50, 50, 6, 0.000001);
    cmboVSEUnit = List(this, "cmboVSEUnit", &foundation::FillVersusECombo);
    tecmbo_Duration = new TTimeEditCombo(this);
    tecmbo_Duration->setObjectName("tecmbo_Duration");
    ne_RecordEveryDT = NumberEdit(this, "ne_RecordEveryDT", 0, kMaxCount, 5, 0.00001);
    cb_RecordEveryDI = new QCheckBox(this);
    cb_RecordEveryDI->setObjectName("cb_RecordEveryDI");
    ne_RecordEveryDI = NumberEdit(this, "ne_RecordEveryDI", 0, 1000, 3, 0.001);
    cmbodIUnit = List(this, "cmbodIUnit", &FillCurrents);
    auto* layout = new QVBoxLayout(this);
    Line(layout, this, {"Apply", "E =", ne_ApplyEwe, "V", "Vs.", cmboVSEUnit});
    Line(layout, this, {"for", "t =", tecmbo_Duration});
    Line(layout, this, {"Record", "every       =", "dt", ne_RecordEveryDT, "s"});
    auto* orLabel = new QLabel("or       =", this);
    auto* dILabel = new QLabel("dI", this);
    Line(layout, this, {orLabel, cb_RecordEveryDI, dILabel, ne_RecordEveryDI, cmbodIUnit});
    // The labels belong to the group too, so the whole "or dI" line is greyed and enabled as one.
    DIGroup = {ne_RecordEveryDI, cmbodIUnit, orLabel, dILabel};
    SetColor(this, kFormColor);
    // A step whose dI switch is off does not set this list when displayed, so the first unit is
    // what the user finds after ticking the box.
    cmbodIUnit->setCurrentIndex(0);
    // A new check box is unchecked, and toggled is emitted only on a change. Displaying a step
    // with the switch off would therefore not grey the group, so it has to start disabled.
    for (QWidget* w : DIGroup)
        w->setEnabled(false);
    QObject::connect(cb_RecordEveryDI, &QCheckBox::toggled, this,
                     [this](bool on) { cb_RecordEveryDIClick(on); });
}

// Runs for a user's click and also when DisplayStepParameters changes the box. Switching off
// writes the off value and unit 0 to the table at once, because ReadStepParameters leaves both
// entries alone while the box is unchecked. With Shown negative there is no step to write to, and
// just the enabling changes.
void TfTechniqueFrm_MPPOT::cb_RecordEveryDIClick(bool checked) {
    GuardedVoid("TfTechniqueFrm_MPPOT", "cb_RecordEverydIClick", {checked}, [&] {
        for (QWidget* w : DIGroup)
            w->setEnabled(checked);
        if (checked || Shown < 0) return;
        Write("dI", Shown, kRecordOffValue);
        Write("unit dI", Shown, 0);
    });
}

void TfTechniqueFrm_MPPOT::DisplayStepParameters(int32_t step) {
    GuardedVoid("TfTechniqueFrm_MPPOT", "DisplayStepParameters", {step}, [&] {
        // Must be set before setChecked below: the toggled handler runs inside that call and
        // writes to the step in Shown, so a stale number would clear the dI criterion of another
        // step.
        Shown = step;
        ne_ApplyEwe->ShowStoredValue(Value("Ewe (V)", step));
        ShowVersusE(cmboVSEUnit, Value("E vs. init.", step));
        const auto unit = static_cast<int32_t>(Value("unit t", step));
        tecmbo_Duration->SetTimeUnit(unit);
        // The value is shown only under a unit that TimeUnitDef knows; a number without a known
        // unit would have no meaning as a duration.
        if (TimeUnitDef(unit)) tecmbo_Duration->SetValue(Value("t", step));
        // This one entry carries the dI switch despite the "unit t" in its title; the duration's
        // unit has its own entry, "unit t". Any nonzero number counts as checked, and reading
        // writes back 1 or 0.
        const bool checked = Value("unit t / Checked dI", step) != 0;
        cb_RecordEveryDI->setChecked(checked);
        if (checked) {
            ne_RecordEveryDI->ShowStoredValue(Value("dI", step));
            ShowUnit(cmbodIUnit, Value("unit dI", step));
        }
        ne_RecordEveryDT->ShowStoredValue(Value("dt (s)", step));
    });
}

void TfTechniqueFrm_MPPOT::ReadStepParameters(int32_t step) {
    GuardedVoid("TfTechniqueFrm_MPPOT", "ReadStepParameters", {step}, [&] {
        Write("Ewe (V)", step, ReadBack(ne_ApplyEwe, Value("Ewe (V)", step)));
        // Unit and value are written together or not at all. With no valid unit in the control,
        // the stored pair stays as it was, so a number cannot end up under a unit it was not
        // entered for.
        if (tecmbo_Duration->GetTimeUnit() >= 0) {
            Write("unit t", step, tecmbo_Duration->GetTimeUnit());
            Write("t", step, tecmbo_Duration->GetValue());
        }
        WhenSelected(cmboVSEUnit, [&] {
            TComboBoxAdapter items(cmboVSEUnit);
            Write("E vs. init.", step, foundation::GetVersusECode(&items));
        });
        const bool checked = cb_RecordEveryDI->isChecked();
        Write("unit t / Checked dI", step, checked ? 1 : 0);
        // When the box is off, dI and its unit are not taken from the greyed controls, which may
        // still hold the last numbers typed; the click handler has already written the off values.
        if (checked) {
            Write("dI", step, ReadBack(ne_RecordEveryDI, Value("dI", step)));
            WhenSelected(cmbodIUnit, [&] { Write("unit dI", step, UnitOf(cmbodIUnit)); });
        }
        Write("dt (s)", step, ReadBack(ne_RecordEveryDT, Value("dt (s)", step)));
    });
}

// Covers the applied potential, its reference and the duration. The recording controls are left
// alone, since the enabling of the dI group follows its check box.
void TfTechniqueFrm_MPPOT::EnableControls(bool enabled) {
    GuardedVoid("TfTechniqueFrm_MPPOT", "EnableControls", {enabled}, [&] {
        foundation::SetNumEditsEnabled({ne_ApplyEwe}, enabled);
        tecmbo_Duration->setEnabled(enabled);
        cmboVSEUnit->setEnabled(enabled);
    });
}

TfTechniqueFrm_MPGAL::TfTechniqueFrm_MPGAL(techniques::TTechnique* technique) : TMPStepForm(technique) {
    setObjectName("TfTechniqueFrm_MPGAL");
    ne_ApplyI = NumberEdit(this, "ne_ApplyI", -1000, 1000, 3, 0.001);
    cmboIUnit = List(this, "cmboIUnit", &FillCurrents);
    cmboVSIUnit = List(this, "cmboVSIUnit", &foundation::FillVersusICombo);
    tecmbo_Duration = new TTimeEditCombo(this);
    tecmbo_Duration->setObjectName("tecmbo_Duration");
    ne_RecordEveryDT = NumberEdit(this, "ne_RecordEveryDT", 0, kMaxCount, 5, 0.00001);
    cb_RecordEveryDE = new QCheckBox(this);
    cb_RecordEveryDE->setObjectName("cb_RecordEveryDE");
    // The limit is in millivolts, the unit of the label beside it, so 20000 allows up to 20 V.
    ne_RecordEveryDE = NumberEdit(this, "ne_RecordEveryDE", 0, 20000, 3, 0.001);
    auto* layout = new QVBoxLayout(this);
    Line(layout, this, {"Apply", "I =", ne_ApplyI, cmboIUnit, "Vs.", cmboVSIUnit});
    Line(layout, this, {"for", "t =", tecmbo_Duration});
    Line(layout, this, {"Record", "every       =", "dt", ne_RecordEveryDT, "s"});
    auto* orLabel = new QLabel("or       =", this);
    auto* dELabel = new QLabel("dE", this);
    auto* mVLabel = new QLabel("mV", this);
    Line(layout, this, {orLabel, cb_RecordEveryDE, dELabel, ne_RecordEveryDE, mVLabel});
    DEGroup = {ne_RecordEveryDE, orLabel, dELabel, mVLabel};
    SetColor(this, kFormColor);
    // Starts disabled for the same reason as the dI group of the potentiostatic form: displaying
    // an unchecked step emits no toggled signal.
    for (QWidget* w : DEGroup)
        w->setEnabled(false);
    QObject::connect(cb_RecordEveryDE, &QCheckBox::toggled, this,
                     [this](bool on) { cb_RecordEveryDEClick(on); });
}

// Counterpart of the dI handler, with one entry to reset instead of two, as dE has a fixed unit.
// The off value is written as it is, without the factor between volts and millivolts.
void TfTechniqueFrm_MPGAL::cb_RecordEveryDEClick(bool checked) {
    GuardedVoid("TfTechniqueFrm_MPGAL", "cb_RecordEverydIClick", {checked}, [&] {
        for (QWidget* w : DEGroup)
            w->setEnabled(checked);
        if (!checked && Shown >= 0) Write("dE (mV)", Shown, kRecordOffValue);
    });
}

void TfTechniqueFrm_MPGAL::DisplayStepParameters(int32_t step) {
    GuardedVoid("TfTechniqueFrm_MPGAL", "DisplayStepParameters", {step}, [&] {
        // Set ahead of setChecked for the same reason as in the potentiostatic form: the handler
        // it triggers writes to this step.
        Shown = step;
        ne_ApplyI->ShowStoredValue(Value("I", step));
        ShowUnit(cmboIUnit, Value("unit I", step));
        const auto unit = static_cast<int32_t>(Value("unit t", step));
        tecmbo_Duration->SetTimeUnit(unit);
        if (TimeUnitDef(unit)) tecmbo_Duration->SetValue(Value("t", step));
        ShowVersusI(cmboVSIUnit, Value("I vs. init.", step));
        const bool checked = Value(kDESwitch, step) != 0;
        cb_RecordEveryDE->setChecked(checked);
        // The table holds volts although the entry's title says mV: a stored 0.005 is shown as 5.
        // ReadStepParameters applies the inverse factor.
        if (checked) ne_RecordEveryDE->ShowStoredValue(Value("dE (mV)", step) * 1000.0);
        ne_RecordEveryDT->ShowStoredValue(Value("dt (s)", step));
    });
}

void TfTechniqueFrm_MPGAL::ReadStepParameters(int32_t step) {
    GuardedVoid("TfTechniqueFrm_MPGAL", "ReadStepParameters", {step}, [&] {
        Write("I", step, ReadBack(ne_ApplyI, Value("I", step)));
        WhenSelected(cmboIUnit, [&] { Write("unit I", step, UnitOf(cmboIUnit)); });
        if (tecmbo_Duration->GetTimeUnit() >= 0) {
            Write("t", step, tecmbo_Duration->GetValue());
            Write("unit t", step, tecmbo_Duration->GetTimeUnit());
        }
        WhenSelected(cmboVSIUnit, [&] {
            TComboBoxAdapter items(cmboVSIUnit);
            Write("I vs. init.", step, foundation::GetVersusICode(&items));
        });
        const bool checked = cb_RecordEveryDE->isChecked();
        Write(kDESwitch, step, checked ? 1 : 0);
        // The factor turns typed millivolts back into volts, so 5 becomes 0.005. An edit left
        // untouched returns the stored volts without scaling.
        if (checked) Write("dE (mV)", step, ReadBack(ne_RecordEveryDE, Value("dE (mV)", step), 0.001));
        Write("dt (s)", step, ReadBack(ne_RecordEveryDT, Value("dt (s)", step)));
    });
}

void TfTechniqueFrm_MPGAL::EnableControls(bool enabled) {
    GuardedVoid("TfTechniqueFrm_MPGAL", "EnableControls", {enabled}, [&] {
        foundation::SetNumEditsEnabled({ne_ApplyI}, enabled);
        cmboIUnit->setEnabled(enabled);
        tecmbo_Duration->setEnabled(enabled);
        cmboVSIUnit->setEnabled(enabled);
    });
}

// ---- The modular pulse form -------------------------------------------------------------------------

TfTechniqueFrm_MP::TfTechniqueFrm_MP(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique)
    : TTechniqueForm(deviceComm, technique), ModeCmbo(std::make_unique<instruments::TCmboPotGalMode>()) {
    setObjectName("TfTechniqueFrm_MP");
    setWindowTitle("MP");
    cmbo_Mode = new QComboBox(this);
    cmbo_Mode->setObjectName("cmbo_Mode");
    pnlMode = new QWidget(this);
    pnlMode->setObjectName("pnlMode");
    // Dock adds the sub-forms to this layout, so it must exist before the first of them is docked.
    new QVBoxLayout(pnlMode);
    pnlMode->layout()->setContentsMargins(0, 0, 0, 0);
    TabSetSteps = new QTabBar(this);
    TabSetSteps->setObjectName("TabSetSteps");
    TabSetSteps->setShape(QTabBar::RoundedSouth);
    TabSetSteps->setExpanding(false);
    auto* add = new QToolButton(this);
    add->setObjectName("SpeedButtonAdd");
    add->setText("+");
    add->setToolTip("Add a new sequence");
    auto* remove = new QToolButton(this);
    remove->setObjectName("SpeedButtonRemove");
    remove->setText("-");
    remove->setToolTip("Remove the selected sequence");
    ne_RecordEveryRC = NumberEdit(this, "ne_RecordEveryRC", 0, kMaxCount, 0, 1);
    ne_NumberOfCycles = NumberEdit(this, "ne_NumberOfCycles", 0, kMaxCount, 0, 1);
    cmbo_IRange = new QComboBox(this);
    cmbo_IRange->setObjectName("cmbo_IRange");
    cmbo_ERange = new QComboBox(this);
    cmbo_ERange->setObjectName("cmbo_ERange");
    cmbo_Bandwidth = new QComboBox(this);
    cmbo_Bandwidth->setObjectName("cmbo_Bandwidth");

    auto* layout = new QVBoxLayout(this);
    Line(layout, this, {"Mode  =", cmbo_Mode});
    layout->addWidget(pnlMode);
    auto* tabs = new QHBoxLayout();
    tabs->addWidget(TabSetSteps, 1);
    tabs->addWidget(add);
    tabs->addWidget(remove);
    layout->addLayout(tabs);
    Line(layout, this, {"Record", "every", "r c =", ne_RecordEveryRC, "cycles"});
    Line(layout, this, {"Repeat", "n c =", ne_NumberOfCycles, "cycles"});
    Line(layout, this, {"I Range  =", cmbo_IRange});
    Line(layout, this, {"E Range  =", cmbo_ERange});
    Line(layout, this, {"Bandwidth  =", cmbo_Bandwidth});
    layout->addStretch(1);
    QPalette tabPalette = TabSetSteps->palette();
    tabPalette.setColor(QPalette::Button, kFormColor);
    tabPalette.setColor(QPalette::Window, kFormColor);
    TabSetSteps->setPalette(tabPalette);

    // The lists are filled before the signals are connected, so filling them does not reach
    // cmbo_ModeChange while the form is half built. A potentiostatic sub-form is docked at the end
    // so that SubForm is already set when DisplayParameters runs, even for a technique without
    // steps, where it is merely disabled.
    GuardedVoid(FormClassName(), "Create", {}, [&] {
        ModeCmbo->InitForTechnique(cmbo_Mode, Technique, DeviceComm);
        IRangeCmbo->InitForTechnique(cmbo_IRange, Technique, DeviceComm);
        ERangeCmbo->InitForTechnique(cmbo_ERange, Technique, DeviceComm);
        BandwidthCmbo->InitForTechnique(cmbo_Bandwidth, Technique, DeviceComm);
        QObject::connect(cmbo_Mode, &QComboBox::currentIndexChanged, this,
                         [this](int) { cmbo_ModeChange(); });
        QObject::connect(TabSetSteps, &QTabBar::currentChanged, this,
                         [this](int tab) { TabSetStepsChange(tab); });
        QObject::connect(add, &QToolButton::clicked, this, [this] { SpeedButtonAddClick(); });
        QObject::connect(remove, &QToolButton::clicked, this, [this] { SpeedButtonRemoveClick(); });
        DisplayMPPOTfrm();
    });
    DisplayParameters();
}

TfTechniqueFrm_MP::~TfTechniqueFrm_MP() {
    // The child widgets outlive this destructor's body and are destroyed by the base classes, when
    // the members used by the handlers are already gone. Cutting the signals first keeps a late
    // index change from calling into them.
    QObject::disconnect(cmbo_Mode, nullptr, this, nullptr);
    QObject::disconnect(TabSetSteps, nullptr, this, nullptr);
    delete SubForm;
    SubForm = nullptr;
    // Released here while cmbo_Mode, the list it was set up with, still exists.
    ModeCmbo.reset();
}

// Takes ownership of the new sub-form and destroys the old one, along with entries not yet read
// from it. A pointer to the former sub-form must not be kept across this call.
void TfTechniqueFrm_MP::Dock(TMPStepForm* form) {
    delete SubForm;
    SubForm = form;
    pnlMode->layout()->addWidget(form);
    form->show();
}

void TfTechniqueFrm_MP::DisplayMPPOTfrm() {
    GuardedVoid(FormClassName(), "DisplayMPPOTfrm", {}, [&] { Dock(new TfTechniqueFrm_MPPOT(Technique)); });
}

void TfTechniqueFrm_MP::DisplayMPGALfrm() {
    GuardedVoid(FormClassName(), "DisplayMPGALfrm", {}, [&] { Dock(new TfTechniqueFrm_MPGAL(Technique)); });
}

// Rebuilds the tabs from the current number of steps and docks a fresh sub-form, so it also serves
// after steps have been added or removed. It does not save what was on screen; callers that need
// it read first.
void TfTechniqueFrm_MP::DisplayStepParameters(int32_t step) {
    GuardedVoid(FormClassName(), "DisplayStepParameters", {step}, [&] {
        if (!Technique || !Technique->FileParams) return;
        const int32_t n = GetNbSteps();
        // Removing and adding tabs and selecting the mode would emit change signals, which would
        // read half-updated controls into the table or dock a sub-form a second time. The blockers
        // hold to the end of the lambda and are released on a throw as well.
        const QSignalBlocker blockTabs(TabSetSteps);
        const QSignalBlocker blockMode(cmbo_Mode);
        while (TabSetSteps->count() > 0)
            TabSetSteps->removeTab(0);
        // Cleared until a tab is selected again, so that with no steps left a later read finds
        // nothing to write.
        ShownTab = -1;
        if (n == 0) {
            if (SubForm) SubForm->EnableControls(false);
            return;
        }
        // Tabs are labelled from 1 while steps count from 0: the tab "1" has index 0 and shows
        // step 0.
        for (int32_t t = 1; t <= n; ++t)
            TabSetSteps->addTab(QString::number(t));
        // A request beyond the end falls back to the last step: with n = 3, step 5 gives 2, and -1
        // gives 0. The return for n == 0 above is needed, as the upper bound would otherwise be
        // below the lower one.
        const int32_t shown = std::clamp(step, 0, n - 1);
        TabSetSteps->setCurrentIndex(shown);
        ShownTab = shown;
        const catalogue::TFileParameters& params = *Technique->FileParams;
        const double mode = NumberOf(
            params.GetValue(catalogue::TechniqueTables().OwnSlot(params.ExpCode(), "Pot / Gal"), shown));
        ModeCmbo->SelectCode(static_cast<int32_t>(mode));
        // The comparison uses the uncut number. A stored 0.5 is passed to SelectCode as 0 but
        // equals neither mode, so it ends in the last branch, where the selection is cleared
        // again.
        if (mode == kPotentiostatic) {
            DisplayMPPOTfrm();
        } else if (mode == kGalvanostatic) {
            DisplayMPGALfrm();
        } else {
            // With the list empty, reading refuses to write a mode for this step, so the unknown
            // stored number is kept until the user picks one.
            cmbo_Mode->setCurrentIndex(-1);
            throw foundation::EResult::CreateText(kWrongMode);
        }
        SubForm->DisplayStepParameters(shown);
    });
}

void TfTechniqueFrm_MP::ReadSelectedStepParameters() {
    GuardedVoid(FormClassName(), "ReadSelectedStepParameters", {}, [&] {
        // The step count is checked again because the table may have become shorter since the tab
        // was shown.
        if (!Technique || !Technique->FileParams || ShownTab < 0 || ShownTab >= GetNbSteps()) return;
        if (!ModeCmbo->HasSelection())
            throw foundation::EResult::CreateText(kWrongMode); // the stored mode stays
        const int32_t code = ModeCmbo->ReadCode();
        catalogue::TFileParameters& params = *Technique->FileParams;
        const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), "Pot / Gal");
        // The mode is stored here and not when the list changes, so picking another mode reaches
        // the table once the step is read.
        params.SetValue(slot, ShownTab,
                        ValueLike(params.GetValue(slot, ShownTab), params.GetType(slot), code));
        if (code == kPotentiostatic) {
            // The cast gives null when the docked sub-form belongs to the other mode; the step's
            // values are then left as stored instead of being filled from controls of the wrong
            // kind.
            if (auto* pot = dynamic_cast<TfTechniqueFrm_MPPOT*>(SubForm)) pot->ReadStepParameters(ShownTab);
        } else if (code == kGalvanostatic) {
            if (auto* gal = dynamic_cast<TfTechniqueFrm_MPGAL*>(SubForm)) gal->ReadStepParameters(ShownTab);
        } else {
            throw foundation::EResult::CreateText(kWrongMode);
        }
    });
}

// The ranges apply to the technique as a whole, so step 0 stands for all of them. Callers must
// make sure there is at least one step.
void TfTechniqueFrm_MP::ShowRanges() {
    const catalogue::TFileParameters& params = *Technique->FileParams;
    auto code = [&](const char* entry) {
        return static_cast<int32_t>(
            NumberOf(params.GetValue(catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry), 0)));
    };
    IRangeCmbo->SelectCode(code(catalogue::entry::IRange));
    ERangeCmbo->SelectCode(code(catalogue::entry::ERange));
    BandwidthCmbo->SelectCode(code(catalogue::entry::Bandwidth));
}

bool TfTechniqueFrm_MP::DisplayParameters() {
    return Guarded<bool>(FormClassName(), "DisplayParameters", {}, false, [&] {
        if (!Technique || !Technique->FileParams) return false;
        const catalogue::TFileParameters& params = *Technique->FileParams;
        // Without steps there is no row 0 to take the counts from, so the edits and range lists
        // keep what they show; the step display still runs, to empty the tabs and disable the
        // sub-form.
        if (params.GetNbSteps() > 0) {
            auto value = [&](const char* entry) {
                return NumberOf(
                    params.GetValue(catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry), 0));
            };
            ne_NumberOfCycles->ShowStoredValue(value("nc cycles"));
            ne_RecordEveryRC->ShowStoredValue(value("rc cycles"));
        }
        DisplayStepParameters(0);
        if (params.GetNbSteps() > 0) ShowRanges();
        return true;
    });
}

bool TfTechniqueFrm_MP::ReadParameters() {
    return Guarded<bool>(FormClassName(), "ReadParameters", {}, false, [&] {
        if (!Technique || !Technique->FileParams) return false;
        // The shown step is read first, since its edits exist just in the docked sub-form. Other
        // steps were read when their tabs were left.
        ReadSelectedStepParameters();
        catalogue::TFileParameters& params = *Technique->FileParams;
        // A technique without steps has nothing to store, which counts as success.
        if (params.GetNbSteps() == 0) return true;
        auto write = [&](const char* entry, double number) {
            const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry);
            // This SetValue takes no step, unlike the one used for step values: the counts and
            // ranges are settings of the whole technique. Row 0 serves as the model for the kind
            // of value.
            params.SetValue(slot, ValueLike(params.GetValue(slot, 0), params.GetType(slot), number));
        };
        auto stored = [&](const char* entry) {
            return NumberOf(
                params.GetValue(catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry), 0));
        };
        write("nc cycles", ReadBack(ne_NumberOfCycles, stored("nc cycles")));
        write("rc cycles", ReadBack(ne_RecordEveryRC, stored("rc cycles")));
        // A range list without selection is passed over, so a stored code it could not show is
        // kept.
        for (const auto& [selector, entry] :
             {std::pair<instruments::TCmboManager*, const char*>{IRangeCmbo.get(), catalogue::entry::IRange},
              {BandwidthCmbo.get(), catalogue::entry::Bandwidth},
              {ERangeCmbo.get(), catalogue::entry::ERange}})
            if (selector->HasSelection()) write(entry, selector->ReadCode());
        return true;
    });
}

// Swaps the sub-form without saving the old one or storing the new mode. The new sub-form is
// filled from the table, so what both modes share, the duration and dt, comes up with its stored
// values.
void TfTechniqueFrm_MP::cmbo_ModeChange() {
    GuardedVoid(FormClassName(), "cmbo_ModeChange", {}, [&] {
        if (!ModeCmbo->HasSelection()) return;
        const int32_t code = ModeCmbo->ReadCode();
        if (code == kPotentiostatic)
            DisplayMPPOTfrm();
        else if (code == kGalvanostatic)
            DisplayMPGALfrm();
        else
            return;
        // With no step shown there is nothing to load, and the new sub-form stays as built.
        if (ShownTab >= 0) SubForm->DisplayStepParameters(ShownTab);
    });
}

void TfTechniqueFrm_MP::TabSetStepsChange(int newTab) {
    GuardedVoid(FormClassName(), "TabSetStepsChange", {newTab}, [&] {
        // ShownTab still names the tab being left, although the tab bar has already moved on, so
        // the values go to the right step. Displaying first would destroy the sub-form holding
        // them.
        ReadSelectedStepParameters();
        DisplayStepParameters(newTab);
    });
}

// Adds the mode list to the base form's selectors, so code that walks through them covers it too.
std::vector<instruments::TCmboManager*> TfTechniqueFrm_MP::Selectors() const {
    std::vector<instruments::TCmboManager*> list = TTechniqueForm::Selectors();
    if (ModeCmbo) list.push_back(ModeCmbo.get());
    return list;
}

void TfTechniqueFrm_MP::SpeedButtonAddClick() {
    // With no steps ShownTab is -1, and the request is made for index 0 instead.
    GuardedVoid(FormClassName(), "SpeedButtonAddClick", {}, [&] { AddStep(std::max(0, ShownTab)); });
}

void TfTechniqueFrm_MP::SpeedButtonRemoveClick() {
    GuardedVoid(FormClassName(), "SpeedButtonRemoveClick", {}, [&] { RemoveStep(std::max(0, ShownTab)); });
}

// Pairs the class name with a function that builds the form, so a form can be created from this
// entry by code that does not know the class.
TFormClass TfTechniqueFrm_MP::FormClass() {
    return {"TfTechniqueFrm_MP",
            [](instruments::IFormDevice* deviceComm, techniques::TTechnique* technique) -> TTechniqueForm* {
                return new TfTechniqueFrm_MP(deviceComm, technique);
            }};
}

} // namespace lu::editors
