/*
 * Builds the forms of four optical techniques from field tables and runs their reference and
 * high-voltage measurements. A form's constructor calls Build, which makes the controls, and then
 * Finish, which connects them by name and shows the stored values. A button leads to Measure,
 * which reads the form into the technique, runs the measurement behind a waiting window, stores
 * the results at the first step and refreshes the state labels. The blank setting and the
 * high-voltage blank flag belong to the whole program, so a change made in one form carries over
 * to the others.
 */
#include "editors/ui/LuTechniqueFrm_Optical.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editors/DeviceCommRefInstrument.h"
#include "foundation/LuFormat.h"
#include "instruments/FormDevice.h"
#include "editors/FormValues.h"
#include "editors/RefMeasurement.h"
#include "editors/ui/SvWaiting.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"
#include "catalogue/FileParameters.h"
#include "catalogue/OwnTechniques.h"
#include "techniques/model/Technique.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;
using foundation::Guarded;
using foundation::GuardedVoid;

// The number at the start of a text is not its row: "4  400 Hz" is row 3 and "7  360 Hz" is row 4.
const std::vector<const char*> kFilters{"0  400 kHz", "1  36  kHz", "2  4   kHz", "4  400 Hz", "7  360 Hz"};
const std::vector<const char*> kGains{"0  x1", "1  x10"};
// The two path constants below are rows of this list; an entry inserted before them or a new order
// needs them changed too.
const std::vector<const char*> kPaths{"0.8 mm", "1 mm", "1.5 mm", "2 mm", "10 mm"};
constexpr int kLongPath = 4;  // "10 mm"
constexpr int kShortPath = 1; // "1 mm"
// The time lists offer the units of these codes in order (s, ms, us): the stored code less the first is
// the list's row.
constexpr int kFirstShortTimeUnit = 3;

TFieldDef Shots() {
    TFieldDef f = WithStep(NumField("ne_NumberOfCycles", "Shots Nb", S::All, 1, 10000, 0), 1);
    f.AtLeastOne = true;
    return f;
}
// A null Entry ties the control to no stored parameter. Such boxes get their meaning in code:
// Finish handles the blank and intensity boxes, and Measure asks "ckbShowValues".
TFieldDef Unstored(TFieldDef f) {
    f.Entry = nullptr;
    return f;
}

// Limits indexed by the row of the unit list: 0 for s, 1 for ms, 2 for us. The smallest period is
// one duration in three units, for example 0.0001 s = 0.1 ms = 100 us for absorbance.
struct TUnitBounds {
    double DurationMax[3];
    double PeriodMin[3];
    double PeriodMax[3];
};
// Fluorescence and the combined absorbance and fluorescence form share the limits of the default
// branch; a new kind would silently get them as well.
const TUnitBounds& BoundsOf(EOpticalForm kind) {
    static const TUnitBounds abs{{60000, 5e7, 5e10}, {0.0001, 0.1, 100}, {50000, 5e7, 5e10}};
    static const TUnitBounds fluo{{50000, 5e7, 5e10}, {0.0004, 0.4, 400}, {50000, 5e7, 5e10}};
    static const TUnitBounds dabs{{50000, 5e7, 5e10}, {0.00008, 0.08, 80}, {50000, 5e7, 5e10}};
    switch (kind) {
    case EOpticalForm::Abs:
        return abs;
    case EOpticalForm::DAbs:
        return dabs;
    default:
        return fluo;
    }
}

// The fluorescence table names its duration and period fields differently from the other three.
// Code that changes their limits has to ask here and in PeriodEdit, or the lookup by name finds
// nothing.
const char* DurationEdit(EOpticalForm kind) {
    return kind == EOpticalForm::Fluo ? "ne_pDuration" : "ne_Duration";
}
const char* PeriodEdit(EOpticalForm kind) {
    return kind == EOpticalForm::Fluo ? "ne_P" : "ne_RecordEveryDTr";
}

// For example 1.23456 shows as "1.235"; the stored value keeps its digits.
std::string ThreeDecimals(double value) {
    return foundation::FormatPrintf("%.*f", 3, value);
}

// The names in braces in Rows must match a field or a label of the same table, since controls are
// placed and later looked up by these names. The limits given for duration and period are only a
// start: ApplyDurationBounds and ApplyPeriodBounds replace them by those of the chosen unit. The
// optical path has no entry, so it is not stored.
const TFormDef& AbsDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_ABS",
        .Caption = "ABSORBANCE",
        .Fields = {NumField("ne_Intensite", "Intensity (mA)", S::All, 0, 200, 1),
                   Unstored(CheckField("ckb_EnableIntensitySet", nullptr, "Set led intensity")),
                   NumField("ne_Duration", "Duration", S::All, 0, 60000, 3),
                   ListField(K::ShortTimeUnit, "cmbo_TUnit", "Unit Duration", S::All),
                   NumField("ne_RecordEveryDTr", "Record Period", S::All, 0.0001, 50000, 4),
                   ListField(K::ShortTimeUnit, "cmbo_dTUnit", "Unit Record", S::All),
                   CheckField("ckb_EnabledYRecord", "Enable dAU", "Enable dAU record = "),
                   NumField("ne_RecordEveryDEr", "dAU (AU)", S::All, 0, 10, 3),
                   CheckField("ckb_TiggerWait", "Trigger", "Wait for trigger"), Shots(),
                   IndexedField("cmbo_PhFilter", "PhD Filter", kFilters),
                   IndexedField("cmbo_PhGain", "PhD Gain", kGains),
                   NumField("ne_Hv", "Hv (V)", S::All, 0, 1250, 1),
                   IndexedField("cmbo_PhOpticalPath", nullptr, kPaths),
                   Unstored(CheckField("ckb_EnableBlank1", nullptr, "Enable Blank")),
                   WithHint(Unstored(CheckField("ckbShowValues", nullptr, "")), "Show values")},
        .Rows = {"Total recording time = {ne_Duration} {cmbo_TUnit}",
                 "Recording period dt = {ne_RecordEveryDTr} {cmbo_dTUnit}",
                 "{ckb_EnabledYRecord} {ne_RecordEveryDEr} AU", "{ckb_TiggerWait}",
                 "Number of shots = {ne_NumberOfCycles}", "Optical path = {cmbo_PhOpticalPath}",
                 "Reference = {Ed_RefVal} V {lblRefState}", "{ckb_EnableBlank1} {ckbShowValues}",
                 "{ckb_EnableIntensitySet} {ne_Intensite} mA",
                 "Filter = {cmbo_PhFilter} Gain = {cmbo_PhGain}", "Hv = {ne_Hv} V"},
        .Labels = {{"Ed_RefVal", ""}, {"lblRefState", "Reference not done"}}};
    return def;
}

// The order of the "Hv Mode" texts carries meaning: Measure takes row 0 as automatic, and Finish
// enables "ne_HVVal" at row 1. "ne_PH" is the field for the entry "Intensity (mA)", which the
// absorbance form shows in "ne_Intensite".
const TFormDef& FluoDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_FLUO",
        .Caption = "FLUORESCENCE",
        .Fields = {NumField("ne_Hv", "Hv (V)", S::All, 0, 1250, 1),
                   NumField("ne_PH", "Intensity (mA)", S::All, 0.1, 200, 1),
                   NumField("ne_PW", "PW (us)", S::All, 40, 100, 0),
                   NumField("ne_pDuration", "Duration", S::All, 0, 50000, 0),
                   ListField(K::ShortTimeUnit, "cmbo_TUnit", "Unit Duration", S::All),
                   NumField("ne_P", "Record Period", S::All, 0.0004, 50000, 3),
                   ListField(K::ShortTimeUnit, "cmbo_dTUnit", "Unit Record", S::All),
                   CheckField("ckb_TiggerWait", "Trigger", "Wait for trigger"), Shots(),
                   IndexedField("cmbo_PmFilter", "PM Filter", kFilters),
                   IndexedField("cmbo_PmGain", "PM Gain", kGains),
                   IndexedField("Cmbo_HVmode", "Hv Mode", {"Auto", "Manual"}),
                   NumField("ne_HVVal", "Hv0", S::All, 0, 1250, 3),
                   Unstored(CheckField("ckb_EnableBlank1", nullptr, "Enable Blank")),
                   WithHint(Unstored(CheckField("ckbShowValues", nullptr, "")), "Show values")},
        .Rows = {"Total recording time = {ne_pDuration} {cmbo_TUnit}",
                 "Recording period = {ne_P} {cmbo_dTUnit}", "{ckb_TiggerWait}",
                 "Number of shots = {ne_NumberOfCycles}", "Select mode {Cmbo_HVmode} HV = {ne_HVVal} V",
                 "Reference = {Ed_RefVal} V {lblRefState}", "{ckb_EnableBlank1} {ckbShowValues}",
                 "Set led intensity {ne_PH} mA pulse width {ne_PW} us",
                 "Filter = {cmbo_PmFilter} Gain = {cmbo_PmGain}", "Hv = {ne_Hv} V"},
        .Labels = {{"Ed_RefVal", ""}, {"lblRefState", "HV not adjusted"}}};
    return def;
}

// The fields common to both two-detector forms. They differ in the upper limit of the two pulse
// widths: 10000 us for dual absorbance and 100 us for the combined form. The smallest period of
// 0.0004 holds until the unit's limits are applied; dual absorbance then allows 0.00008 s.
std::vector<TFieldDef> DualFields(double pulseMax) {
    return {NumField("ne_PPW", "PPW (us)", S::All, 40, pulseMax, 0),
            NumField("ne_PW", "PW (us)", S::All, 40, pulseMax, 0),
            NumField("ne_Duration", "Duration", S::All, 0, 50000, 3),
            ListField(K::ShortTimeUnit, "cmbo_TUnit", "Unit Duration", S::All),
            NumField("ne_RecordEveryDTr", "Record Period", S::All, 0.0004, 50000, 5),
            ListField(K::ShortTimeUnit, "cmbo_dTUnit", "Unit Record", S::All),
            CheckField("ckb_TiggerWait", "Trigger", "Wait for trigger"),
            Shots(),
            IndexedField("cmbo_PhFilter", "PhD Filter", kFilters),
            IndexedField("cmbo_PhGain", "PhD Gain", kGains),
            IndexedField("cmbo_PmFilter", "PM Filter", kFilters),
            IndexedField("cmbo_PmGain", "PM Gain", kGains),
            IndexedField("Cmbo_HVmode", "Hv Mode", {"0  Auto", "1  Manual"}),
            NumField("ne_HVVal", "Hv0", S::All, 0, 1250, 3),
            IndexedField("cmbo_PhOpticalPath", nullptr, kPaths),
            IndexedField("cmbo_PmOpticalPath", nullptr, kPaths),
            Unstored(CheckField("ckb_EnableBlank1", nullptr, "Enable Blank")),
            WithHint(Unstored(CheckField("ckbShowValues", nullptr, "")), "Show values")};
}

// The rows name three state labels, but neither form defines all of them: dual absorbance has the
// single "lblRefState", the combined form has one for each detector. UpdateStates writes to those
// its kind defines.
const std::vector<const char*>& DualRows() {
    static const std::vector<const char*> rows{"Total recording time = {ne_Duration} {cmbo_TUnit}",
                                               "Recording period dt = {ne_RecordEveryDTr} {cmbo_dTUnit}",
                                               "{ckb_TiggerWait}",
                                               "Number of shots = {ne_NumberOfCycles}",
                                               "PhD optical path = {cmbo_PhOpticalPath}",
                                               "PM optical path = {cmbo_PmOpticalPath}",
                                               "Select mode {Cmbo_HVmode} HV = {ne_HVVal} V",
                                               "PhD reference = {Ed_RefValph} V {lblRefStateph}",
                                               "PM reference = {Ed_RefValpm} V {lblRefStatepm}",
                                               "{lblRefState}",
                                               "{ckb_EnableBlank1} {ckbShowValues}",
                                               "prepulse width {ne_PPW} us pulse width {ne_PW} us",
                                               "PhD Filter = {cmbo_PhFilter} Gain = {cmbo_PhGain}",
                                               "PM Filter = {cmbo_PmFilter} Gain = {cmbo_PmGain}"};
    return rows;
}

const TFormDef& DAbsDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_DABS",
        .Caption = "DUAL ABSORBANCE",
        .Fields = DualFields(10000),
        .Rows = DualRows(),
        .Labels = {{"Ed_RefValph", ""}, {"Ed_RefValpm", ""}, {"lblRefState", "Reference not done"}}};
    return def;
}

const TFormDef& AbsFluoDef() {
    static const TFormDef def{.ClassName = "TfTechniqueFrm_ABSFLUO",
                              .Caption = "ABSORBANCE FLUORESCENCE",
                              .Fields = DualFields(100),
                              .Rows = DualRows(),
                              .Labels = {{"Ed_RefValph", ""},
                                         {"Ed_RefValpm", ""},
                                         {"lblRefStateph", "Reference not done"},
                                         {"lblRefStatepm", "HV not adjusted"}}};
    return def;
}

} // namespace

// One flag for the whole program, false at the start. The combined form's high-voltage measurement
// sets it, its reference measurement leaves it as it is, and the other routines clear it; Measure
// also clears it when the measurement reports so. It is passed to each measurement.
bool& KeepHVBlank() {
    static bool keep = false;
    return keep;
}

// Both ends count as done: 0.1 and 9.9 pass, 0 and 9.95 do not. NaN, which Stored gives for a
// missing value, fails both comparisons and so counts as not done.
bool IsReferenceDone(double value) {
    return value >= 0.1 && value <= 9.9;
}

// No controls exist yet at this point, so nothing here may look one up; the derived constructors
// call Build and Finish afterwards.
TOpticalForm::TOpticalForm(EOpticalForm kind, const TFormDef& def, instruments::IFormDevice* deviceComm,
                           techniques::TTechnique* technique)
    : TTableForm(def, deviceComm, technique), Kind(kind) {}

// Must run after Build, because it finds the controls by name. The handlers are connected before
// DisplayParameters, so values shown there already switch the dependent fields. A second pass
// follows for the values that did not change and therefore sent no signal.
void TOpticalForm::Finish() {
    GuardedVoid(FormClassName(), "Create", {}, [&] {
        auto* layout = static_cast<QBoxLayout*>(this->layout());
        // Inserts before the layout's last item, which thus stays last. Two buttons added in turn
        // keep their order: "Do Ref" above "Set HV".
        auto addButton = [&](const char* name, const char* text, void (TOpticalForm::*routine)()) {
            auto* button = new QPushButton(text, this);
            button->setObjectName(name);
            layout->insertWidget(layout->count() - 1, button, 0, Qt::AlignLeft);
            QObject::connect(button, &QPushButton::clicked, this, [this, routine] { (this->*routine)(); });
        };
        switch (Kind) {
        case EOpticalForm::Abs:
            addButton("btnDoRef", "Do Ref", &TOpticalForm::GetRef);
            break;
        case EOpticalForm::Fluo:
            addButton("btnHvSet", "Set HV", &TOpticalForm::SetHV);
            break;
        // This button is named "btnHvSet" but measures the reference; code that looks it up by
        // name must not take it for a high-voltage button.
        case EOpticalForm::DAbs:
            addButton("btnHvSet", "Do Ref", &TOpticalForm::GetRef);
            break;
        case EOpticalForm::AbsFluo:
            addButton("btnDoRef", "Do Ref", &TOpticalForm::GetRef);
            addButton("btnHvSet", "Set HV", &TOpticalForm::SetHV);
            break;
        }
        // The advanced parameters only in debug mode.
        // (their rows as a whole: the advanced panel)
        const bool debug = foundation::DebugMode();
        // Gathers the controls this form has out of a list for all four kinds; names missing from
        // its table are skipped.
        std::vector<QWidget*> advanced;
        for (const char* name :
             {"ne_Intensite", "ckb_EnableIntensitySet", "ne_Hv", "ne_PH", "ne_PW", "ne_PPW", "cmbo_PhFilter",
              "cmbo_PhGain", "cmbo_PmFilter", "cmbo_PmGain", "ckbShowValues"})
            if (QWidget* control = ControlNamed(name)) advanced.push_back(control);
        // One advanced control makes its whole row advanced, so its captions and units disappear
        // with it. The blank box shares a row with "ckbShowValues" and is exempted, so it stays
        // visible outside debug mode. Items without a layout of their own, such as the buttons,
        // are passed over, and spacers in a row give a null widget.
        for (int i = 0; i < layout->count(); ++i) {
            QLayout* row = layout->itemAt(i)->layout();
            if (!row) continue;
            bool isAdvanced = false;
            for (int k = 0; k < row->count(); ++k)
                if (std::find(advanced.begin(), advanced.end(), row->itemAt(k)->widget()) != advanced.end())
                    isAdvanced = true;
            if (isAdvanced)
                for (int k = 0; k < row->count(); ++k)
                    if (QWidget* w = row->itemAt(k)->widget(); w && w->objectName() != "ckb_EnableBlank1")
                        w->setVisible(debug);
        }
        // The box starts from the program-wide setting, and "clicked" writes back only what the
        // user does, not a state set by code.
        if (auto* blank = static_cast<QAbstractButton*>(ControlNamed("ckb_EnableBlank1"))) {
            blank->setChecked(techniques::BlankEnabled());
            QObject::connect(blank, &QAbstractButton::clicked, this,
                             [](bool checked) { techniques::BlankEnabled() = checked; });
        }
        // The box is not stored, so the field starts disabled each time the form is made and opens
        // once the box is checked.
        if (auto* intensity = static_cast<QAbstractButton*>(ControlNamed("ckb_EnableIntensitySet"))) {
            ControlNamed("ne_Intensite")->setEnabled(false);
            QObject::connect(intensity, &QAbstractButton::toggled, this,
                             [this](bool on) { ControlNamed("ne_Intensite")->setEnabled(on); });
        }
        // "toggled" also fires when DisplayParameters sets the box, so the field follows stored
        // values as well as clicks.
        if (auto* dau = static_cast<QAbstractButton*>(ControlNamed("ckb_EnabledYRecord")))
            QObject::connect(dau, &QAbstractButton::toggled, this,
                             [this](bool on) { ControlNamed("ne_RecordEveryDEr")->setEnabled(on); });
        // Row 1 is manual; in automatic mode the voltage can't be typed, since the measurement
        // supplies it.
        if (auto* mode = static_cast<QComboBox*>(ControlNamed("Cmbo_HVmode")))
            QObject::connect(mode, &QComboBox::currentIndexChanged, this,
                             [this](int index) { ControlNamed("ne_HVVal")->setEnabled(index == 1); });
        // The two unit lists are used without a null check because all four tables define them. A
        // table without them would crash here.
        QObject::connect(static_cast<QComboBox*>(ControlNamed("cmbo_TUnit")), &QComboBox::currentIndexChanged,
                         this, [this](int) { DurationUnitChange(); });
        QObject::connect(static_cast<QComboBox*>(ControlNamed("cmbo_dTUnit")),
                         &QComboBox::currentIndexChanged, this, [this](int) { PeriodUnitChange(); });
        if (auto* path = static_cast<QComboBox*>(ControlNamed("cmbo_PhOpticalPath"))) {
            path->setCurrentIndex(kLongPath);
            // The path is not stored: its first showing picks no gain, the stored one stays (only a path
            // the user picks sets the gain).
            QObject::connect(path, &QComboBox::currentIndexChanged, this,
                             [this](int) { PhOpticalPathChange(); });
        }
        // Not stored either, and without a handler: the PM path changes no gain.
        if (auto* path = static_cast<QComboBox*>(ControlNamed("cmbo_PmOpticalPath")))
            path->setCurrentIndex(kShortPath);
    });
    DisplayParameters();
    // Qt signals a change only when the state really changes. A stored mode equal to the row
    // already shown would leave the field's enabled state and the limits unset, so they are set
    // here from what the controls show.
    GuardedVoid(FormClassName(), "Create", {}, [&] {
        if (auto* mode = static_cast<QComboBox*>(ControlNamed("Cmbo_HVmode")))
            ControlNamed("ne_HVVal")->setEnabled(mode->currentIndex() == 1);
        if (auto* dau = static_cast<QAbstractButton*>(ControlNamed("ckb_EnabledYRecord")))
            ControlNamed("ne_RecordEveryDEr")->setEnabled(dau->isChecked());
        DurationUnitChange();
        PeriodUnitChange();
    });
}

// Reads the first step only. NaN stands for an entry the technique's table lacks or for parameters
// without steps. The technique and its parameters must exist, which callers check beforehand.
double TOpticalForm::Stored(const char* entry) const {
    const catalogue::TFileParameters& params = *Technique->FileParams;
    const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry);
    if (slot < 0 || params.GetNbSteps() == 0) return std::nan("");
    return NumberOf(params.GetValue(slot, 0));
}

// Has the same precondition as Stored and also touches the first step only. An entry or step that
// doesn't exist is skipped silently; otherwise ValueLike turns the number into the slot's own
// type.
void TOpticalForm::SetStored(const char* entry, double value) {
    catalogue::TFileParameters& params = *Technique->FileParams;
    const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry);
    if (slot < 0 || params.GetNbSteps() == 0) return;
    params.SetValue(slot, ValueLike(params.GetValue(slot, 0), params.GetType(slot), value));
}

// A name that belongs to no label of this form is ignored, since the cast of a null or different
// control gives null.
void TOpticalForm::SetLabel(const char* name, const std::string& text) {
    if (auto* label = dynamic_cast<QLabel*>(ControlNamed(name))) label->setText(platform::FromWin1252(text));
}

void TOpticalForm::UpdateStates() {
    // The second argument chooses the wording for a high voltage instead of a reference; the test
    // of the value is the same for both.
    auto state = [](double v, bool hv) {
        const bool done = IsReferenceDone(v);
        return hv ? (done ? "HV adjusted" : "HV not adjusted")
                  : (done ? "Reference done" : "Reference not done");
    };
    switch (Kind) {
    case EOpticalForm::Abs:
    case EOpticalForm::Fluo: {
        const double value = Stored("Reference (V)");
        SetLabel("Ed_RefVal", ThreeDecimals(value));
        SetLabel("lblRefState", state(value, Kind == EOpticalForm::Fluo));
        break;
    }
    case EOpticalForm::DAbs:
    case EOpticalForm::AbsFluo: {
        const double ph = Stored("PhD Reference (V)");
        const double pm = Stored("PM Reference (V)");
        SetLabel("Ed_RefValph", ThreeDecimals(ph));
        SetLabel("Ed_RefValpm", ThreeDecimals(pm));
        // Dual absorbance has one label for two detectors, so both values must be in range: 2.0
        // and 0.05 V together show "Reference not done". The combined form judges each detector on
        // its own.
        if (Kind == EOpticalForm::DAbs) {
            SetLabel("lblRefState",
                     IsReferenceDone(ph) && IsReferenceDone(pm) ? "Reference done" : "Reference not done");
        } else {
            SetLabel("lblRefStateph", state(ph, false));
            SetLabel("lblRefStatepm", state(pm, true));
        }
        break;
    }
    }
}

bool TOpticalForm::DisplayParameters() {
    // The duration's and the period's limits follow their time units: they take the stored units' limits
    // before the stored values are shown, or a value beyond the limits of the unit shown before (5e7 ms
    // after a form in seconds, whose limit is 60000) would show held to those.
    if (Technique && Technique->FileParams) {
        // Turns a stored code into a list row: 3 gives 0 (s), 4 gives 1 (ms), 5 gives 2 (us). A
        // missing value gives -1, which the two routines below ignore.
        const auto unitRow = [this](const char* entry) {
            const double code = Stored(entry);
            return std::isnan(code) ? -1 : static_cast<int>(code) - kFirstShortTimeUnit;
        };
        ApplyDurationBounds(unitRow("Unit Duration"));
        ApplyPeriodBounds(unitRow("Unit Record"));
    }
    if (!TTableForm::DisplayParameters()) return false;
    return Guarded<bool>(FormClassName(), "DisplayParameters", {}, false, [&] {
        UpdateStates();
        return true;
    });
}

// A row outside 0 to 2, such as -1 for no selection, leaves the limits alone. Only the maximum
// depends on the unit; the minimum stays the table's 0. The tooltip is set again because its hint
// text is taken after the new limit.
void TOpticalForm::ApplyDurationBounds(int unit) {
    if (unit < 0 || unit > 2) return;
    auto* edit = static_cast<foundation::TNumEdit*>(ControlNamed(DurationEdit(Kind)));
    edit->SetMaxValue(BoundsOf(Kind).DurationMax[unit]);
    edit->setToolTip(platform::FromWin1252(edit->GetHintText()));
}

void TOpticalForm::ApplyPeriodBounds(int unit) {
    if (unit < 0 || unit > 2) return;
    auto* edit = static_cast<foundation::TNumEdit*>(ControlNamed(PeriodEdit(Kind)));
    edit->SetMaxValue(BoundsOf(Kind).PeriodMax[unit]);
    edit->SetMinValue(BoundsOf(Kind).PeriodMin[unit]);
    edit->setToolTip(platform::FromWin1252(edit->GetHintText()));
}

// Changes the limits and does not convert the number itself; a number is meant in whatever unit
// the list shows.
void TOpticalForm::DurationUnitChange() {
    GuardedVoid(FormClassName(), "cmbo_TUnitChange", {}, [&] {
        ApplyDurationBounds(static_cast<QComboBox*>(ControlNamed("cmbo_TUnit"))->currentIndex());
    });
}

void TOpticalForm::PeriodUnitChange() {
    GuardedVoid(FormClassName(), "cmbo_dTUnitChange", {}, [&] {
        ApplyPeriodBounds(static_cast<QComboBox*>(ControlNamed("cmbo_dTUnit"))->currentIndex());
    });
}

// The 10 mm path takes row 1 of the gains ("x10"), the other paths row 0 ("x1"). The gain is
// written to the parameters and to the list together, so the next ReadParameters finds the same
// value in both. An empty selection changes nothing.
void TOpticalForm::PhOpticalPathChange() {
    GuardedVoid(FormClassName(), "cmbo_PhOpticalPathChange", {}, [&] {
        const int path = static_cast<QComboBox*>(ControlNamed("cmbo_PhOpticalPath"))->currentIndex();
        if (path < 0 || !Technique || !Technique->FileParams) return;
        const int gain = path == kLongPath ? 1 : 0;
        SetStored("PhD Gain", gain);
        static_cast<QComboBox*>(ControlNamed("cmbo_PhGain"))->setCurrentIndex(gain);
    });
}

// Maps the kind to its routine. The fluorescence form has no separate reference, so its case leads
// to the high-voltage routine.
void TOpticalForm::GetRef() {
    switch (Kind) {
    case EOpticalForm::Abs:
        Measure(ERoutine::AbsRef);
        break;
    case EOpticalForm::Fluo:
        Measure(ERoutine::FluoHV);
        break;
    case EOpticalForm::DAbs:
        Measure(ERoutine::DAbsRef);
        break;
    case EOpticalForm::AbsFluo:
        Measure(ERoutine::AbsFluoRef);
        break;
    }
}

// Finish connects this to the fluorescence and combined forms only; a button on another kind would
// run the fluorescence routine with the wrong files and fields.
void TOpticalForm::SetHV() {
    Measure(Kind == EOpticalForm::AbsFluo ? ERoutine::AbsFluoHV : ERoutine::FluoHV);
}

// Runs one measurement from start to stored result. It stops early while an experiment runs or
// when the technique is not a TTechniqueSv, the type that carries RefParams. A failed measurement
// leaves the stored reference, the labels and RefParams as they were.
void TOpticalForm::Measure(ERoutine routine) {
    GuardedVoid(FormClassName(), "GetRef", {static_cast<int32_t>(routine)}, [&] {
        if (DeviceComm && DeviceComm->IsRunning()) {
            foundation::MsgBoxW("Not allowed : experiment is still running !", "Error");
            return;
        }
        auto* technique = dynamic_cast<techniques::TTechniqueSv*>(Technique);
        if (!technique) return;
        // Takes over what the user typed but has not yet stored, so the measurement runs with the
        // values on the form.
        ReadParameters();
        // The combined form's reference routine is in neither branch on purpose of the flag's
        // rule: it must keep what an earlier high-voltage measurement set.
        if (routine == ERoutine::AbsFluoHV)
            KeepHVBlank() = true;
        else if (routine != ERoutine::AbsFluoRef)
            KeepHVBlank() = false;
        const std::string oem = foundation::GetOEMDir();
        const std::string techniques = foundation::GetTechniquesDir();
        std::string ref, blank;
        // Picks the reference file and the blank file. The single-detector routines take theirs
        // from the OEM folder, the two-detector ones from the techniques folder. AbsFluoRef names
        // no blank file.
        switch (routine) {
        case ERoutine::AbsRef:
            ref = oem + "rabs.vqc", blank = oem + "abs.vqc";
            break;
        case ERoutine::FluoHV:
            ref = oem + "rfluo.vqc", blank = oem + "fluo.vqc";
            break;
        case ERoutine::DAbsRef:
            ref = techniques + "rdabs.vqc", blank = techniques + "dabs.vqc";
            break;
        case ERoutine::AbsFluoRef:
            ref = techniques + "rafabs.vqc";
            break;
        case ERoutine::AbsFluoHV:
            ref = techniques + "raffluo.vqc", blank = techniques + "absfluo.vqc";
            break;
        }
        // An instrument set from outside goes first. Otherwise the open connection is wrapped, and
        // the form owns the wrapper, so it outlives the local thread object that uses it. With
        // neither, the pointer stays null.
        IRefInstrument* instrument = RefInstrument;
        if (!instrument && DeviceComm)
            if (instruments::TDeviceComm* comm = DeviceComm->Connection()) {
                OwnInstrument = std::make_unique<TDeviceCommRefInstrument>(*comm);
                instrument = OwnInstrument.get();
            }
        // The object is local and its results are read as soon as ShowWaitingWindow returns, so
        // the work must be over by then.
        TThreadRefSv thread;
        thread.Init(technique, instrument, &Lines, blank, ref, techniques::BlankEnabled(), KeepHVBlank());
        ShowWaitingWindow(thread);
        // Done before the check for failure, so the flag is also cleared when the measurement gave
        // no result.
        if (thread.KeepHVBlankCleared) KeepHVBlank() = false;
        if (!thread.RefOk || !thread.BlankOk) {
            foundation::MsgBoxW("Cannot calculate Reference !", "Warning");
            return;
        }
        // A high voltage the measurement did not give (-1) never replaces the one the next reference sends.
        auto applyHV = [&] {
            if (thread.HVValue == -1.0f) return;
            // The mode list is used without a null check: the three routines that call applyHV
            // belong to forms that have it. The absorbance form lacks the list, and its routine
            // doesn't call applyHV.
            const bool automatic = static_cast<QComboBox*>(ControlNamed("Cmbo_HVmode"))->currentIndex() == 0;
            if (automatic)
                static_cast<foundation::TNumEdit*>(ControlNamed("ne_HVVal"))->SetValueNoBeep(thread.HVValue);
            SetStored("Hv0", thread.HVValue);
        };
        // The combined form measures its reference and its high voltage separately. Its reference
        // alone takes no snapshot of the parameters; the high-voltage routine does.
        bool copy = true;
        // RefValue1 belongs to the PhD and RefValue2 to the PM. Fluorescence therefore stores the
        // second value, although its entry has the same name as the one absorbance fills with the
        // first.
        switch (routine) {
        case ERoutine::AbsRef:
            SetStored("Reference (V)", thread.RefValue1);
            break;
        case ERoutine::FluoHV:
            SetStored("Reference (V)", thread.RefValue2);
            applyHV();
            break;
        case ERoutine::DAbsRef:
            SetStored("PhD Reference (V)", thread.RefValue1);
            SetStored("PM Reference (V)", thread.RefValue2);
            applyHV();
            break;
        case ERoutine::AbsFluoRef:
            SetStored("PhD Reference (V)", thread.RefValue1);
            copy = false;
            break;
        case ERoutine::AbsFluoHV:
            SetStored("PM Reference (V)", thread.RefValue2);
            applyHV();
            break;
        }
        UpdateStates();
        // Taken after the results are stored, so RefParams holds the settings of the measurement
        // together with its new reference. It is a separate object, which later edits of
        // FileParams do not touch.
        if (copy) {
            technique->RefParams = std::make_unique<catalogue::TFileParameters>(
                catalogue::TechniqueTables(), technique->FileParams->ExpCode());
            technique->RefParams->Assign(*technique->FileParams);
        }
        // The box sits in an advanced row and starts unchecked, so outside debug mode the list of
        // measured values doesn't open.
        if (static_cast<QAbstractButton*>(ControlNamed("ckbShowValues"))->isChecked())
            ShowReferenceList(&Lines);
    });
}

// Build has to come before Finish, which needs the controls. The class name is also turned into
// the form's text name, so NAME must equal the ClassName in the table.
#define LU_OPTICAL_FORM_BODY(NAME, KIND, DEF)                                                                \
    NAME::NAME(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique)                      \
        : TOpticalForm(KIND, DEF(), deviceComm, technique) {                                                 \
        Build();                                                                                             \
        Finish();                                                                                            \
    }                                                                                                        \
    TFormClass NAME::FormClass() {                                                                           \
        return {#NAME, &CreateTableForm<NAME>};                                                              \
    }

// The kind and the table on a line must belong together: the kind decides which control names are
// looked up, often without a null check, and the table decides which exist.
LU_OPTICAL_FORM_BODY(TfTechniqueFrm_ABS, EOpticalForm::Abs, AbsDef)
LU_OPTICAL_FORM_BODY(TfTechniqueFrm_FLUO, EOpticalForm::Fluo, FluoDef)
LU_OPTICAL_FORM_BODY(TfTechniqueFrm_DABS, EOpticalForm::DAbs, DAbsDef)
LU_OPTICAL_FORM_BODY(TfTechniqueFrm_ABSFLUO, EOpticalForm::AbsFluo, AbsFluoDef)

} // namespace lu::editors
