/*
 * Turns constant field tables into working Qt forms and moves values between the controls and the
 * technique's parameters. The free functions compose the tables; Build then creates a control for
 * each field and looks up its parameter slot once, so display and read-back work on slots alone.
 * ShowField and ReadField are mirror images, grouped by scope through ShowScope and ReadScope. One
 * set of per-step controls serves all steps, and ShownStep records whose values they hold, so they
 * must be read back before another step is shown. Build has to run before anything is displayed or
 * read.
 */
#include "editors/ui/TechniqueFormBuilder.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "editors/FormValues.h"
#include "editors/TimeEditRules.h"
#include "editors/ui/TimeEditCombo.h"
#include "foundation/LimitVocabulary.h"
#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/LuUnits.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"
#include "catalogue/OwnTechniques.h"
#include "techniques/model/Technique.h"

namespace lu::editors {

using catalogue::TFileParameters;
using foundation::Guarded;
using foundation::GuardedVoid;
using foundation::TComboBoxAdapter;
using foundation::TNumEdit;

// ---- Field makers -----------------------------------------------------------------------------------

TFieldDef NumField(const char* name, const char* entry, EScope scope, double min, double max, int digits) {
    // Step keeps its default of -1, so MakeControl derives the rounding from the digits: 6 digits
    // give 0.000001, 0 digits give 0.
    TFieldDef f;
    f.Name = name;
    f.Kind = EFieldKind::Number;
    f.Entry = entry;
    f.Scope = scope;
    f.Min = min;
    f.Max = max;
    f.Digits = digits;
    return f;
}

TFieldDef MilliVoltField(const char* name, const char* entry, EScope scope, double min, double max,
                         int digits) {
    // The limits are set on the edit itself, so min and max are in millivolts, not in the stored
    // volts.
    TFieldDef f = NumField(name, entry, scope, min, max, digits);
    // The two factors must stay inverse to each other: a stored 0.05 is shown as 50, and a typed
    // 50 is stored as 0.05.
    f.ShowFactor = 1000.0;
    f.ReadFactor = 0.001;
    return f;
}

TFieldDef DurationField(const char* name, const char* valueEntry, const char* unitEntry, EScope scope) {
    // With a null unitEntry the unit slot stays -1 and ShowField takes the stored number as
    // seconds.
    TFieldDef f;
    f.Name = name;
    f.Kind = EFieldKind::Duration;
    f.Entry = valueEntry;
    f.UnitEntry = unitEntry;
    f.Scope = scope;
    return f;
}

TFieldDef ListField(EFieldKind kind, const char* name, const char* entry, EScope scope) {
    // The list texts are not part of the definition; MakeControl picks them from the kind.
    TFieldDef f;
    f.Name = name;
    f.Kind = kind;
    f.Entry = entry;
    f.Scope = scope;
    return f;
}

TFieldDef SelectorField(EFieldKind kind, const char* name, const char* entry) {
    return ListField(kind, name, entry, EScope::All);
}

std::vector<TFieldDef> RangeSelectors(bool withERange) {
    // The order here is also the order in which the stored codes are selected on display, because
    // ShowScope follows the table.
    std::vector<TFieldDef> fields{SelectorField(EFieldKind::IRange, "cmbo_IRange", "I Range")};
    if (withERange) fields.push_back(SelectorField(EFieldKind::ERange, "cmbo_ERange", "E Range"));
    fields.push_back(SelectorField(EFieldKind::Bandwidth, "cmbo_Bandwidth", "Bandwidth"));
    return fields;
}

std::vector<TFieldDef> PotentialSweepFields(double scanRateStep) {
    // ne_Ei and ne_VertexEwe name the same entry "Ewe (V)" and differ only in scope: one edits the
    // slot in step 0, the other in the shown step. The reference lists share "vs. init." in the
    // same way. The 0.001 step replaces the finer rounding that six digits would give.
    return {WithStep(NumField("ne_Ei", "Ewe (V)", EScope::Initial, -50, 50, 6), 0.001),
            ListField(EFieldKind::VersusE, "cmboEiVSEUnit", "vs. init.", EScope::Initial),
            WithStep(NumField("ne_ScanRate", "dE/dt (mV/s)", EScope::Step, 0, kBigCount, 3), scanRateStep),
            WithStep(NumField("ne_VertexEwe", "Ewe (V)", EScope::Step, -50, 50, 6), 0.001),
            ListField(EFieldKind::VersusE, "cmboVSEUnit", "vs. init.", EScope::Step)};
}

std::vector<TFieldDef> CurrentSweepFields() {
    // Values are stored in the unit chosen beside them, with the unit code in an entry of its own,
    // so no factor is applied here. As in the potential sweep, initial and vertex current share
    // their entries and are told apart by scope.
    return {NumField("ne_Ii", "I", EScope::Initial, -1000, 1000, 3),
            ListField(EFieldKind::CurrentUnit, "cmboIiUnit", "unit I", EScope::Initial),
            ListField(EFieldKind::VersusI, "cmboIiVSIUnit", "vs. init.", EScope::Initial),
            NumField("ne_ScanRate", "dI/dt", EScope::Step, 0, 1000, 3),
            ListField(EFieldKind::CurrentRateUnit, "cmboScanRateUnit", "unit dI/dt", EScope::Step),
            NumField("ne_VertexI", "I", EScope::Step, -1000, 1000, 3),
            ListField(EFieldKind::CurrentUnit, "cmboIUnit", "unit I", EScope::Step),
            ListField(EFieldKind::VersusI, "cmboVSIUnit", "vs. init.", EScope::Step)};
}

std::vector<const char*> PotentialSweepRows() {
    // {Label11} is not a field: the form's table must list it among its StepLabels or Labels,
    // otherwise Build finds no widget for it and leaves the place empty.
    return {"Initial Potential Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}", "Scan with dE/dt = {ne_ScanRate} mV/s",
            "Potential E{Label11} = {ne_VertexEwe} V Vs. {cmboVSEUnit}"};
}

std::vector<const char*> CurrentSweepRows() {
    return {"Initial Current Ii = {ne_Ii} {cmboIiUnit} Vs. {cmboIiVSIUnit}",
            "Scan with dI/dt = {ne_ScanRate} {cmboScanRateUnit}",
            "Current I{Label11} = {ne_VertexI} {cmboIUnit} Vs. {cmboVSIUnit}"};
}

std::vector<TFieldDef> CyclicPotentialFields() {
    // Unlike the sweeps made of sequences, each potential has its own entry, so all of them can
    // use the scope All and need no step tabs.
    return {NumField("ne_Ei", "Ei (V)", EScope::All, -50, 50, 6),
            ListField(EFieldKind::VersusE, "cmboEiVSEUnit", "Ei (V) / vs. init.", EScope::All),
            NumField("ne_E1", "E1 (V)", EScope::All, -50, 50, 6),
            ListField(EFieldKind::VersusE, "cmboE1VSEUnit", "E1 (V) / vs. init.", EScope::All),
            NumField("ne_E2", "E2 (V)", EScope::All, -50, 50, 6),
            ListField(EFieldKind::VersusE, "cmboE2VSEUnit", "E2 (V) / vs. init.", EScope::All),
            NumField("ne_Ef", "Ef (V)", EScope::All, -50, 50, 6),
            ListField(EFieldKind::VersusE, "cmboEfVSEUnit", "Ef (V) / vs. init.", EScope::All)};
}

std::vector<const char*> CyclicPotentialRows() {
    // The names in braces must match the field names exactly. A control whose name is not found
    // here is still added, but below the wording lines.
    return {"Initial Potential E i = {ne_Ei} V Vs. {cmboEiVSEUnit}",
            "Vertex Potential E 1 = {ne_E1} V Vs. {cmboE1VSEUnit}",
            "Vertex Potential E 2 = {ne_E2} V Vs. {cmboE2VSEUnit}",
            "Final Potential E f = {ne_Ef} V Vs. {cmboEfVSEUnit}"};
}

std::vector<TFieldDef> SinusoidStartFields() {
    // The potential holds for the whole technique, while the frequency and its unit belong to the
    // step shown.
    return {NumField("ne_Ei", "Ei (V)", EScope::All, -50, 50, 6),
            ListField(EFieldKind::VersusE, "cmboEiVSEUnit", "Ei vs. init.", EScope::All),
            NumField("ne_Fs", "fs", EScope::Step, 0, 1000, 3),
            ListField(EFieldKind::FrequencyUnit, "cmbo_FsUnit", "unit fs", EScope::Step)};
}

TFieldDef CyclesField() {
    // Zero digits make an integer edit and the step of 1 replaces the rounding of 0 that it would
    // get. The upper limit of 2000000000 still fits a signed 32-bit integer.
    return WithStep(NumField("ne_NumberOfCycles", "nc cycles", EScope::All, 0, kBigCount, 0), 1);
}

std::vector<const char*> JoinRows(std::initializer_list<std::vector<const char*>> parts) {
    // Only the pointers are copied, so the texts must outlive the table, as string literals do.
    std::vector<const char*> rows;
    for (const std::vector<const char*>& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

std::vector<TFieldDef> JoinFields(std::initializer_list<std::vector<TFieldDef>> parts) {
    // The order of the parts is kept and becomes the order of showing and of unplaced controls;
    // parts with selectors therefore belong at the end.
    std::vector<TFieldDef> fields;
    for (const std::vector<TFieldDef>& part : parts)
        fields.insert(fields.end(), part.begin(), part.end());
    return fields;
}

TFieldDef CheckField(const char* name, const char* entry, const char* caption) {
    // A null caption is allowed: MakeControl then writes "Average" on a check box and leaves a
    // radio button without text.
    TFieldDef f = ListField(EFieldKind::Check, name, entry, EScope::All);
    f.Caption = caption;
    return f;
}

TFieldDef WithStep(TFieldDef field, double step) {
    // The field arrives by value, so these modifiers can be nested around a maker without touching
    // another table. A negative step brings back the rounding derived from the digits.
    field.Step = step;
    return field;
}

TFieldDef WithHint(TFieldDef field, const char* hint) {
    field.Hint = hint;
    return field;
}

TFieldDef RadioField(const char* name, const char* entry, const char* caption) {
    // The buttons are all created as children of the form, and Qt makes sibling radio buttons
    // exclusive, so a form has one radio group unless it regroups them.
    TFieldDef f = CheckField(name, entry, caption);
    f.Radio = true;
    return f;
}

TFieldDef IndexedField(const char* name, const char* entry, std::vector<const char*> items) {
    // The item index is what gets stored, so the order of the texts is part of the data: inserting
    // a text at the front would shift the meaning of the values already stored.
    TFieldDef f = ListField(EFieldKind::Indexed, name, entry, EScope::All);
    f.Items = std::move(items);
    return f;
}

TFieldDef WithGate(TFieldDef field, const char* gate) {
    // The gate is the name of a Check field in the same table, because ReadField treats its
    // control as a button. A name that matches no field leaves this field ungated.
    field.Gate = gate;
    return field;
}

namespace {

// How a field's control holds its value, for showing and reading it.
enum class EValueHolder {
    Number,       // a TNumEdit
    Duration,     // a TTimeEditCombo
    Check,        // a check or radio button
    CodeList,     // a reference, unit or indexed list: the code of the selected entry
    Selector,     // one of the form's range, bandwidth and compensation selectors
    PackedByForm, // the lists of the limit-test rows
};

EValueHolder ValueHolderOf(EFieldKind kind) {
    // A new field kind that is not listed here falls to the default and is neither shown nor
    // written, without any error.
    switch (kind) {
    case EFieldKind::Number:
        return EValueHolder::Number;
    case EFieldKind::Duration:
        return EValueHolder::Duration;
    case EFieldKind::Check:
        return EValueHolder::Check;
    case EFieldKind::VersusE:
    case EFieldKind::VersusI:
    case EFieldKind::CurrentUnit:
    case EFieldKind::CurrentRateUnit:
    case EFieldKind::ScanRateUnit:
    case EFieldKind::ChargeUnit:
    case EFieldKind::ShortTimeUnit:
    case EFieldKind::Indexed:
    case EFieldKind::FrequencyUnit:
    case EFieldKind::PointsSpacing:
    case EFieldKind::TriggerLevel:
        return EValueHolder::CodeList;
    case EFieldKind::IRange:
    case EFieldKind::ERange:
    case EFieldKind::Bandwidth:
    case EFieldKind::IRange2:
    case EFieldKind::ERange2:
    case EFieldKind::Bandwidth2:
    case EFieldKind::CompMode:
        return EValueHolder::Selector;
    default:
        return EValueHolder::PackedByForm;
    }
}

// The code of the selected entry of a reference or unit list.
uint8_t ListCode(EFieldKind kind, const TComboBoxAdapter& items) {
    // 0 is also a valid code, so it does not tell a missing selection from the first entry;
    // ReadField therefore tests the selection before it asks for the code.
    if (items.ItemIndex() < 0) return 0;
    if (kind == EFieldKind::VersusE) return foundation::GetVersusECode(&items);
    if (kind == EFieldKind::VersusI) return foundation::GetVersusICode(&items);
    if (kind == EFieldKind::PointsSpacing) return items.ItemIndex() == 1 ? 1 : 0;
    if (kind == EFieldKind::TriggerLevel || kind == EFieldKind::Indexed)
        return static_cast<uint8_t>(items.ItemIndex());
    // The unit is found from the item's text, not its position, so the order of the list does not
    // matter here. A text that is not recognised gives 0.
    if (kind == EFieldKind::FrequencyUnit) {
        bool ok = false;
        const uint8_t unit = foundation::FrequencyUnitIndex(items.Item(items.ItemIndex()), ok);
        return ok ? unit : 0;
    }
    return foundation::GetUnitFromCombo(&items);
}

} // namespace

// ---- TTableForm -------------------------------------------------------------------------------------

TTableForm::TTableForm(const TFormDef& def, instruments::IFormDevice* deviceComm,
                       techniques::TTechnique* technique)
    : TTechniqueForm(deviceComm, technique), Def(def) {
    // Def is kept as a reference and the fields later point into its vectors, so the table must
    // outlive the form and must not be changed while the form exists.
    setObjectName(def.ClassName);
    setWindowTitle(def.Caption);
}

TTableForm::~TTableForm() {
    // The tab bar is a child widget and is deleted by the QWidget base, after this class's members
    // are gone. Without the disconnect, a late currentChanged could run TabSetStepsChange on
    // destroyed fields.
    if (Tabs) QObject::disconnect(Tabs, nullptr, this, nullptr);
}

QWidget* TTableForm::MakeControl(const TFieldDef& def) {
    // Each control gets the form as its parent, so Qt owns it and the field list only borrows the
    // pointer.
    QWidget* control = nullptr;
    switch (def.Kind) {
    case EFieldKind::Number: {
        auto* edit = new TNumEdit(this);
        edit->ValueReal = def.Digits > 0;
        edit->SetValueDigits(static_cast<uint8_t>(def.Digits));
        // An explicit step wins, even 0. Otherwise 3 digits give 10^-3 = 0.001, and an integer
        // field gets 0.
        edit->SetValuePrecision(def.Step >= 0    ? def.Step
                                : def.Digits > 0 ? std::pow(10.0, -def.Digits)
                                                 : 0.0);
        // Equal limits, such as the default 0 and 0, mean that the field has none. The limits
        // apply to the shown number, after ShowFactor.
        if (def.Max > def.Min) {
            edit->SetMaxValue(def.Max);
            edit->SetMinValue(def.Min);
        }
        edit->setMinimumWidth(80);
        control = edit;
        break;
    }
    case EFieldKind::Duration:
        control = new TTimeEditCombo(this);
        break;
    case EFieldKind::Check:
        if (def.Radio)
            control = new QRadioButton(platform::FromWin1252(def.Caption ? def.Caption : ""), this);
        else
            control = new QCheckBox(platform::FromWin1252(def.Caption ? def.Caption : "Average"), this);
        break;
    default: {
        // At most one of the tests below matches. The range, bandwidth and compensation kinds
        // match none and leave here as empty lists; Build passes them to their selectors.
        auto* list = new QComboBox(this);
        TComboBoxAdapter items(list);
        if (def.Kind == EFieldKind::VersusE) foundation::FillVersusECombo(&items);
        if (def.Kind == EFieldKind::VersusI) foundation::FillVersusICombo(&items);
        if (def.Kind == EFieldKind::CurrentUnit) foundation::FillCurrentUnits(&items);
        if (def.Kind == EFieldKind::CurrentRateUnit) foundation::FillCurrentRateUnits(&items);
        if (def.Kind == EFieldKind::ScanRateUnit) foundation::FillScanRateUnits(&items, true, false);
        if (def.Kind == EFieldKind::ChargeUnit) foundation::FillChargeUnits(&items, 1, 8);
        // The items stand for the time units 3, 4 and 5, so an item's index (0 to 2) is not its
        // unit code; ListCode gets the code through GetUnitFromCombo.
        if (def.Kind == EFieldKind::ShortTimeUnit)
            for (uint8_t unit : {3, 4, 5})
                items.Add(foundation::TimeUnitName(unit));
        if (def.Kind == EFieldKind::Indexed)
            for (const char* text : def.Items)
                items.Add(text);
        if (def.Kind == EFieldKind::FrequencyUnit) foundation::FillFrequencyUnits(&items, true);
        if (def.Kind == EFieldKind::PointsSpacing) foundation::FillScaleTypes(&items);
        if (def.Kind == EFieldKind::LimitVarE) foundation::FillTestVarComboE(&items);
        if (def.Kind == EFieldKind::LimitVarI) foundation::FillTestVarComboI(&items);
        if (def.Kind == EFieldKind::LimitSign) foundation::FillTestSignCombo(&items);
        if (def.Kind == EFieldKind::LimitLogic) foundation::FillTestLogicCombo(&items);
        if (def.Kind == EFieldKind::LimitExit) foundation::FillTestExitCombo(&items);
        if (def.Kind == EFieldKind::TriggerLevel) {
            items.Add("low level");
            items.Add("high level");
        }
        control = list;
        break;
    }
    }
    control->setObjectName(def.Name);
    if (def.Hint) control->setToolTip(platform::FromWin1252(def.Hint));
    return control;
}

QWidget* TTableForm::ControlNamed(const char* name) const {
    // Fields are searched first, then step labels, then computed labels, and the first match wins,
    // so a label with a field's name can never be found.
    const std::string wanted = name ? name : "";
    for (const TField& f : Fields)
        if (wanted == f.Def->Name) return f.Control;
    for (QLabel* label : StepLabels)
        if (label->objectName().toStdString() == wanted) return label;
    for (QLabel* label : Labels)
        if (label->objectName().toStdString() == wanted) return label;
    return nullptr;
}

instruments::TCmboManager* TTableForm::SelectorOf(EFieldKind kind) const {
    // The form keeps ownership of the selector. nullptr marks a kind without one, which Build uses
    // to pick out the fields it must initialise.
    switch (kind) {
    case EFieldKind::IRange:
        return IRangeCmbo.get();
    case EFieldKind::ERange:
        return ERangeCmbo.get();
    case EFieldKind::Bandwidth:
        return BandwidthCmbo.get();
    case EFieldKind::CompMode:
        return CompModeCmbo.get();
    case EFieldKind::IRange2:
        return IRangeCmbo2.get();
    case EFieldKind::ERange2:
        return ERangeCmbo2.get();
    case EFieldKind::Bandwidth2:
        return BandwidthCmbo2.get();
    default:
        return nullptr;
    }
}

void TTableForm::Build() {
    GuardedVoid(Def.ClassName, "Create", {}, [&] {
        // Runs once per form, since it appends to the field and label lists and installs the
        // layout. Without a technique the slots are looked up for code 0.
        const uint8_t expCode = Technique && Technique->FileParams ? Technique->FileParams->ExpCode() : 0;
        // The selector has to exist before the last loop of Build, which initialises the selectors
        // through SelectorOf.
        for (const TFieldDef& def : Def.Fields)
            if (def.Kind == EFieldKind::CompMode && !CompModeCmbo)
                CompModeCmbo = std::make_unique<instruments::TCmboIRCompMode>();
        // A field without an entry keeps slot -1, which makes ShowField and ReadField pass it
        // over; the lists of the limit-test rows rely on this.
        for (const TFieldDef& def : Def.Fields) {
            TField field;
            field.Def = &def;
            field.Control = MakeControl(def);
            if (def.Entry) field.Slot = catalogue::TechniqueTables().OwnSlot(expCode, def.Entry);
            if (def.UnitEntry) field.UnitSlot = catalogue::TechniqueTables().OwnSlot(expCode, def.UnitEntry);
            Fields.push_back(field);
        }
        // Gates are linked in a second pass because they are pointers into Fields: adding another
        // field could move the elements and leave them dangling. For the same reason nothing may
        // be added to Fields afterwards. The second pass also lets a gate stand after the field it
        // controls.
        for (TField& field : Fields)
            if (field.Def->Gate)
                for (const TField& gate : Fields)
                    if (std::string(gate.Def->Name) == field.Def->Gate) field.Gate = &gate;
        for (const TLabelDef& def : Def.Labels) {
            auto* label = new QLabel(
                def.Sign ? QString(QChar(def.Sign)) : platform::FromWin1252(def.Text ? def.Text : ""), this);
            label->setObjectName(def.Name);
            Labels.push_back(label);
        }
        // The "1" is only a starting text; DisplayStepParameters replaces it with the number of
        // the step.
        for (const char* name : Def.StepLabels) {
            auto* label = new QLabel("1", this);
            label->setObjectName(name);
            StepLabels.push_back(label);
        }

        auto* layout = new QVBoxLayout(this);
        // Without steps Tabs stays null, and the step methods use that to return early.
        if (Def.Steps != ESteps::None) {
            auto* bar = new QHBoxLayout();
            Tabs = new QTabBar(this);
            Tabs->setObjectName("TabSetSteps");
            Tabs->setShape(QTabBar::RoundedSouth);
            Tabs->setExpanding(false);
            AddButton = new QToolButton(this);
            AddButton->setObjectName("SpeedButtonAdd");
            AddButton->setText("+");
            RemoveButton = new QToolButton(this);
            RemoveButton->setObjectName("SpeedButtonRemove");
            RemoveButton->setText("-");
            if (Def.AddHint) AddButton->setToolTip(platform::FromWin1252(Def.AddHint));
            if (Def.RemoveHint) RemoveButton->setToolTip(platform::FromWin1252(Def.RemoveHint));
            bar->addWidget(Tabs, 1);
            bar->addWidget(AddButton);
            bar->addWidget(RemoveButton);
            layout->addLayout(bar);
            QPalette tabPalette = Tabs->palette(); // the selected tab in the frame's colour
            tabPalette.setColor(QPalette::Button, kFormColor);
            tabPalette.setColor(QPalette::Window, kFormColor);
            Tabs->setPalette(tabPalette);
            QObject::connect(Tabs, &QTabBar::currentChanged, this,
                             [this](int tab) { TabSetStepsChange(tab); });
            QObject::connect(AddButton, &QToolButton::clicked, this, [this] { SpeedButtonAddClick(); });
            QObject::connect(RemoveButton, &QToolButton::clicked, this, [this] { SpeedButtonRemoveClick(); });
        }

        // The wording lines: literal texts around "{name}" places.
        std::set<QWidget*> placed;
        auto find = [&](const std::string& name) { return ControlNamed(name.c_str()); };
        for (const char* row : Def.Rows) {
            auto* line = new QHBoxLayout();
            std::string text = row;
            size_t pos = 0;
            // Each pass handles one literal and the place after it. In "Scan with dE/dt =
            // {ne_ScanRate} mV/s" the first pass takes the text up to position 18, adds the
            // control and goes on at 31; the second finds no further brace, adds " mV/s" and
            // stops.
            while (pos < text.size()) {
                const size_t open = text.find('{', pos);
                const std::string literal =
                    text.substr(pos, open == std::string::npos ? std::string::npos : open - pos);
                // The single blank between neighbours, as in "{ne_Ii} {cmboIiUnit}", gets no label
                // of its own; the layout's spacing separates them.
                if (literal.find_first_not_of(' ') != std::string::npos)
                    line->addWidget(new QLabel(platform::FromWin1252(literal), this));
                if (open == std::string::npos) break;
                const size_t close = text.find('}', open);
                // A brace that is never closed ends the row, and the text after it is not shown.
                if (close == std::string::npos) break;
                if (QWidget* control = find(text.substr(open + 1, close - open - 1))) {
                    line->addWidget(control);
                    placed.insert(control);
                }
                pos = close + 1;
            }
            line->addStretch(1);
            layout->addLayout(line);
        }
        // A control that no wording line names would otherwise have no place in the layout and lie
        // over the others; it is put below the lines instead.
        for (const TField& f : Fields)
            if (!placed.count(f.Control)) layout->addWidget(f.Control);
        layout->addStretch(1);

        // Initialising comes last, when every list and the compensation selector exist. The cast
        // holds because MakeControl creates a QComboBox for all selector kinds.
        for (const TField& f : Fields)
            if (instruments::TCmboManager* selector = SelectorOf(f.Def->Kind))
                selector->InitForTechnique(static_cast<QComboBox*>(f.Control), Technique, DeviceComm);
    });
}

void TTableForm::ShowField(const TField& field, int32_t step) {
    if (field.Slot < 0) return;
    const TFileParameters& params = *Technique->FileParams;
    // The gate is judged here by its stored flag, not by its check box, so the result does not
    // depend on which of the two fields is shown first.
    if (field.Gate && field.Gate->Slot >= 0 && NumberOf(params.GetValue(field.Gate->Slot, step)) == 0.0)
        return; // a criterion switched off: the control keeps its content
    const double number = NumberOf(params.GetValue(field.Slot, step));
    switch (ValueHolderOf(field.Def->Kind)) {
    case EValueHolder::Number:
        // Shown with the field's decimals; left as it is, the field writes the stored value back as it was.
        field.Shown = number;
        static_cast<TNumEdit*>(field.Control)->ShowStoredValue(number * field.Def->ShowFactor);
        break;
    case EValueHolder::Duration: {
        auto* duration = static_cast<TTimeEditCombo*>(field.Control);
        const int32_t unit = field.UnitSlot >= 0
                                 ? static_cast<int32_t>(NumberOf(params.GetValue(field.UnitSlot, step)))
                                 : kTimeUnitSec;
        duration->SetTimeUnit(unit);
        // A unit the list cannot show stays unselected (and the stored duration is kept on read).
        if (TimeUnitDef(unit)) duration->SetValue(number);
        break;
    }
    case EValueHolder::Check:
        // Any stored number other than 0 counts as set.
        static_cast<QAbstractButton*>(field.Control)->setChecked(number != 0.0);
        break;
    case EValueHolder::CodeList: {
        TComboBoxAdapter items(static_cast<QComboBox*>(field.Control));
        // Limiting the number first keeps the conversion to a byte defined. The unlimited number
        // is tested again below, so a stored 300 does not pass as 255.
        const auto code = static_cast<uint8_t>(std::clamp(number, 0.0, 255.0));
        // These branches are the counterpart of ListCode; a kind changed in one must be changed in
        // the other, or the check below clears its selection.
        if (field.Def->Kind == EFieldKind::VersusE)
            foundation::SetVersusECode(&items, code);
        else if (field.Def->Kind == EFieldKind::VersusI)
            foundation::SetVersusICode(&items, code);
        else if (field.Def->Kind == EFieldKind::FrequencyUnit)
            foundation::SelectFrequencyUnit(&items, code);
        else if (field.Def->Kind == EFieldKind::PointsSpacing)
            items.SetItemIndex(code != 0 ? 1 : 0);
        else if (field.Def->Kind == EFieldKind::TriggerLevel || field.Def->Kind == EFieldKind::Indexed)
            items.SetItemIndex(code < items.Count() ? code : -1);
        else
            foundation::SetUnitInCombo(&items, code);
        // A code the list cannot show leaves it without selection (the stored code is kept on read).
        const uint8_t shown = field.Def->Kind == EFieldKind::PointsSpacing ? (code != 0 ? 1 : 0) : code;
        // Reading the list back proves that the code was really selected. In an Indexed list of
        // three texts, code 2 reads back as 2 and stays; code 9 selects nothing, reads back as 0
        // and the list is left empty. For the points spacing any code but 0 is compared as 1.
        if (number < 0 || number > 255 || ListCode(field.Def->Kind, items) != shown) items.SetItemIndex(-1);
        break;
    }
    case EValueHolder::Selector:
        SelectorOf(field.Def->Kind)->SelectCode(static_cast<int32_t>(number));
        break;
    default:
        break; // the lists of the limit-test rows: packed by their form
    }
}

void TTableForm::ReadField(const TField& field, int32_t step) {
    if (field.Slot < 0) return;
    TFileParameters& params = *Technique->FileParams;
    // Without steps there is no place to store a value and no present value to model it on.
    if (params.GetNbSteps() == 0) return;
    // Here the check box decides, not the stored flag as in ShowField, because the user may have
    // just changed it and the flag may not be written yet.
    if (field.Gate && !static_cast<QAbstractButton*>(field.Gate->Control)->isChecked()) return;
    const int32_t at = step < 0 ? 0 : step;
    // ValueLike gets the present value and the slot's type along with the new number. For step -1
    // the value of step 0 serves as the model, and the SetValue without a step is used.
    auto write = [&](int32_t slot, double number) {
        const catalogue::TVariant value = ValueLike(params.GetValue(slot, at), params.GetType(slot), number);
        if (step < 0)
            params.SetValue(slot, value);
        else
            params.SetValue(slot, step, value);
    };
    switch (ValueHolderOf(field.Def->Kind)) {
    case EValueHolder::Number: {
        auto* edit = static_cast<TNumEdit*>(field.Control);
        // Prevents loss by mere viewing: 0.0123456 V in a millivolt field with 3 digits appears as
        // 12.346, and reading that back would store 0.012346.
        if (edit->KeepsStoredValue()) {
            // Not changed since it showed the stored value: that value, not its shown form.
            write(field.Slot, field.Shown);
            break;
        }
        double number = edit->Value() * field.Def->ReadFactor;
        // 0.4 rounds to 0 and is raised to 1, while 2.6 becomes 3.
        if (field.Def->AtLeastOne) number = std::max(1.0, std::nearbyint(number));
        write(field.Slot, number);
        break;
    }
    case EValueHolder::Duration: {
        auto* duration = static_cast<TTimeEditCombo*>(field.Control);
        const int32_t unit = duration->GetTimeUnit();
        if (unit < 0) return; // a unit the list cannot show: the stored duration stays
        write(field.Slot, duration->GetValue());
        if (field.UnitSlot >= 0) write(field.UnitSlot, unit);
        break;
    }
    case EValueHolder::Check:
        write(field.Slot, static_cast<QAbstractButton*>(field.Control)->isChecked() ? 1 : 0);
        break;
    case EValueHolder::CodeList: {
        TComboBoxAdapter items(static_cast<QComboBox*>(field.Control));
        if (items.ItemIndex() < 0) return; // nothing selected: the stored code stays
        write(field.Slot, ListCode(field.Def->Kind, items));
        break;
    }
    case EValueHolder::Selector: {
        instruments::TCmboManager* selector = SelectorOf(field.Def->Kind);
        if (!selector->HasSelection()) return; // nothing selected: the stored code stays
        write(field.Slot, selector->ReadCode());
        break;
    }
    default:
        break; // the lists of the limit-test rows: packed by their form
    }
}

void TTableForm::ShowScope(EScope scope, int32_t step) {
    // The step is not checked here or in ShowField, so callers must make sure that it exists.
    for (const TField& field : Fields)
        if (field.Def->Scope == scope) ShowField(field, step);
}

void TTableForm::ReadScope(EScope scope, int32_t step) {
    for (const TField& field : Fields)
        if (field.Def->Scope == scope) ReadField(field, step);
}

template <class F> bool TTableForm::Run(const char* routine, const char* message, F&& body) {
    // Cleared only when the body comes to its end. A body that returns false, for example without
    // a technique, is therefore no failure and opens no box; one left by an exception is.
    bool failed = true;
    const bool result = Guarded<bool>(Def.ClassName, routine, {}, false, [&] {
        const bool done = body();
        failed = false;
        return done;
    });
    if (failed && Def.ErrorBoxes) foundation::MsgBoxE(message, "Error");
    return result;
}

void TTableForm::DisplayStepParameters(int32_t step) {
    Run("DisplayStepParameters", "Cannot display step parameters of the selected technique !", [&] {
        if (!Tabs || !Technique || !Technique->FileParams) return false;
        const int32_t n = GetNbSteps();
        // Only an empty step list disables the controls; they are enabled again at the next
        // display with at least one step.
        if (Def.DisableStepControlsWhenEmpty)
            for (const TField& field : Fields)
                if (field.Def->Scope == EScope::Step) field.Control->setEnabled(n > 0);
        int32_t shown = ClampStep(step, n, InitialPoint());
        // A single step in a form with an initial point has no tab, since n - 1 is 0, but its
        // values can still be edited as step 0.
        if (shown < 0 && n == 1 && Def.SingleStepIsSequence) shown = 0;
        {
            // Removing and adding tabs emits currentChanged, which would lead back into
            // TabSetStepsChange and write the controls into a wrong step while the bar is being
            // rebuilt.
            const QSignalBlocker block(Tabs);
            while (Tabs->count() > 0)
                Tabs->removeTab(0);
            // If nothing can be shown, both marks stay at -1 and ReadSelectedStepParameters writes
            // nothing.
            ShownTab = -1;
            ShownStep = shown;
            if (shown >= 0) {
                // With an initial point, 4 steps give the tabs 1 to 3 for steps 1 to 3, as step 0
                // has its own controls; plain steps give 4 tabs for steps 0 to 3.
                const int32_t tabs = InitialPoint() ? n - 1 : n;
                for (int32_t t = 1; t <= tabs; ++t)
                    Tabs->addTab(QString::number(t));
                ShownTab = TabOfStep(shown, InitialPoint());
                Tabs->setCurrentIndex(ShownTab);
            }
        }
        if (shown >= 0) ShowScope(EScope::Step, shown);
        // The number matches the tab's text: step 2 is "2" with an initial point and "3" without.
        // When no step is shown, the number comes from the requested step.
        const int32_t number =
            shown >= 0 ? (InitialPoint() ? shown : shown + 1) : (InitialPoint() ? step : step + 1);
        for (QLabel* label : StepLabels)
            label->setText(QString::number(number));
        return true;
    });
}

void TTableForm::ReadSelectedStepParameters() {
    Run("ReadSelectedStepParameters", "Cannot read step parameters of the selected technique !", [&] {
        // Has to run before the shown step changes, because edits in the per-step controls exist
        // nowhere else until then.
        if (!Tabs || !Technique || !Technique->FileParams || ShownStep < 0) return false;
        // The steps may have become fewer since the last display; values of a step that is gone
        // are dropped rather than written elsewhere.
        if (ShownStep >= GetNbSteps()) return false;
        ReadScope(EScope::Step, ShownStep);
        return true;
    });
}

bool TTableForm::DisplayParameters() {
    return Run("DisplayParameters", "Cannot display parameters of the selected technique !", [&] {
        if (!Technique || !Technique->FileParams) return false;
        const int32_t n = GetNbSteps();
        if (InitialPoint() && n > 0) ShowScope(EScope::Initial, 0);
        // The first scan point is step 1 when step 0 is the initial point. This call also runs
        // with no steps, so that the bar is emptied and the step labels are set.
        if (Def.Steps != ESteps::None) DisplayStepParameters(InitialPoint() ? 1 : 0);
        // The selectors come last in every table, so their stored codes are selected last.
        if (n > 0) ShowScope(EScope::All, 0);
        return true;
    });
}

bool TTableForm::ReadParameters() {
    return Run("ReadParameters", "Cannot read parameters of the selected technique !", [&] {
        if (!Technique || !Technique->FileParams) return false;
        if (InitialPoint()) ReadScope(EScope::Initial, 0);
        // One step is enough here: the values of the others were written when their tabs were
        // left.
        ReadSelectedStepParameters();
        // Step -1 writes each of these values to all steps, which keeps the steps alike although
        // display reads step 0 only.
        for (const TField& field : Fields)
            if (field.Def->Scope == EScope::All) ReadField(field, -1);
        return true;
    });
}

std::vector<instruments::TCmboManager*> TTableForm::Selectors() const {
    // The compensation selector belongs to this class, so the base cannot list it. The pointers
    // are borrowed and end with the form.
    std::vector<instruments::TCmboManager*> list = TTechniqueForm::Selectors();
    if (CompModeCmbo) list.push_back(CompModeCmbo.get());
    return list;
}

void TTableForm::TabSetStepsChange(int newTab) {
    // The bar already stands on the new tab, but ShownStep still names the old step, so the edits
    // go where they belong. Displaying first would overwrite them.
    ReadSelectedStepParameters();
    DisplayStepParameters(StepOfTab(newTab, InitialPoint()));
}

void TTableForm::SpeedButtonAddClick() {
    if (!Tabs) return;
    // An empty bar reports -1 as its current index, which becomes 0 here.
    AddStep(std::max(0, Tabs->currentIndex()));
}

void TTableForm::SpeedButtonRemoveClick() {
    if (!Tabs) return;
    const int tab = std::max(0, Tabs->currentIndex());
    // The first tab is step 1 here, hence tab + 1. With 3 steps one can be removed; with 2 the
    // click does nothing.
    if (InitialPoint()) {
        // The initial point and at least one scan point always remain.
        if (GetNbSteps() > 2) RemoveStep(tab + 1);
        return;
    }
    // Plain steps and tabs have the same index, so no shift is needed.
    RemoveStep(tab);
}

} // namespace lu::editors
