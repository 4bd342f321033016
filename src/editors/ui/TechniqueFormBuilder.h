#pragma once
// The table-driven technique form: every basic form is one table of fields (which control edits
// which parameter, in which scope, with which limits, decimals and factor) and a few wording lines
// that place the controls. TTableForm builds the controls from the table and implements the display
// and read-back of the form base for the three step layouts (no steps, plain steps, steps with an
// initial point in step 0).
//
// Parameters are found by the entry names of the technique's index record (catalogue OwnSlot), never
// by restating slot numbers. Fault-tolerant read-back: a list without a selection (a stored code it
// cannot show) and a duration without a unit leave the stored values as they are.
#include <QWidget>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "editors/ui/LuTechniqueFrm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTabBar;
class QToolButton;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::editors {

class TTimeEditCombo;

enum class EFieldKind {
    Number,          // TNumEdit
    Duration,        // TTimeEditCombo: value and unit parameters
    VersusE,         // "Eref", "Eoc", "Einit"
    VersusI,         // "None", "Iinit"
    CurrentUnit,     // "A" ... "pA"
    CurrentRateUnit, // "A/s" ... "pA/s"
    Check,           // a Boolean
    IRange,          // the form's IRangeCmbo
    ERange,          // the form's ERangeCmbo
    Bandwidth,       // the form's BandwidthCmbo
    FrequencyUnit,   // "MHz" ... "µHz"
    PointsSpacing,   // a Boolean "Linear": "Logarithmic" (false), "Linear" (true)
    CompMode,        // the form's own compensation-mode selector
    TriggerLevel,    // "low level" (0), "high level" (1)
    // The lists of a limit-test row; their values are packed by the form itself (no entry).
    LimitVarE,  // "E", "IN 1", "IN 2", "Q"
    LimitVarI,  // "I", "IN 1", "IN 2", "Q"
    LimitSign,  // "<", ">"
    LimitLogic, // "OR", "AND"
    LimitExit,  // "Next Sequence", "Next Technique", "Stop Experiment"
    // The second selectors (the slave channel of the two-channel techniques).
    IRange2,
    ERange2,
    Bandwidth2,
    ScanRateUnit,  // "kV/s", "V/s", "mV/s", "mV/mn"
    ChargeUnit,    // "A.h", "mA.h", "kC", "C", "mC"
    ShortTimeUnit, // "s", "ms", "µs"
    Indexed,       // the texts of Items; the value is the item index
};

enum class EScope {
    Step,    // the value of the step shown (with an initial point: tab + 1)
    All,     // one value written to every step, read from step 0
    Initial, // step 0 only (forms with an initial point)
};

struct TFieldDef {
    const char* Name = nullptr; // objectName
    EFieldKind Kind = EFieldKind::Number;
    const char* Entry = nullptr;     // index-record entry of the value
    const char* UnitEntry = nullptr; // durations: entry of the unit index
    EScope Scope = EScope::All;
    double Min = 0, Max = 0;       // numeric limits (none when equal)
    int Digits = 0;                // decimals; 0: integer edit
    double ShowFactor = 1;         // shown = stored x ShowFactor
    double ReadFactor = 1;         // stored = shown x ReadFactor
    bool AtLeastOne = false;       // written rounded to an integer and at least 1
    double Step = -1;              // rounding step; below 0: 10^-Digits (none for integers)
    const char* Caption = nullptr; // check boxes: the caption
    const char* Hint = nullptr;    // the control's tool tip
    // The check field that switches a record criterion: the field is shown only when the gate's
    // stored flag is set, and written only while the gate is checked.
    const char* Gate = nullptr;
    bool Radio = false; // a Boolean shown by a radio button (those of a form exclude each other)
    std::vector<const char*> Items = {}; // the texts of an Indexed list
};

// A label of the form that shows a computed text (not a parameter).
struct TLabelDef {
    const char* Name = nullptr; // objectName
    const char* Text = nullptr; // design text
    char16_t Sign = 0;          // a sign outside the Windows code page (the ohm sign), shown instead of Text
};

enum class ESteps { None, Plain, InitialPoint };

struct TFormDef {
    const char* ClassName = nullptr;
    const char* Caption = nullptr;
    ESteps Steps = ESteps::None;
    bool DisableStepControlsWhenEmpty = false;
    std::vector<TFieldDef> Fields = {};
    std::vector<const char*> StepLabels = {}; // labels that show the step number
    // Wording lines: literal text with "{name}" where a field or a step label goes.
    std::vector<const char*> Rows = {};
    std::vector<TLabelDef> Labels = {}; // computed labels, placed by the wording lines
    // With an initial point and a single step, the per-step controls show and edit step 0 (no tab).
    bool SingleStepIsSequence = false;
    // Failures of display and read are told in an error box, not only logged.
    bool ErrorBoxes = false;
    const char* AddHint = nullptr; // tool tips of the step buttons
    const char* RemoveHint = nullptr;
};

// Field makers for the tables.
TFieldDef NumField(const char* name, const char* entry, EScope scope, double min, double max, int digits);
TFieldDef MilliVoltField(const char* name, const char* entry, EScope scope, double min, double max,
                         int digits);
TFieldDef DurationField(const char* name, const char* valueEntry, const char* unitEntry, EScope scope);
TFieldDef ListField(EFieldKind kind, const char* name, const char* entry, EScope scope);
TFieldDef CheckField(const char* name, const char* entry, const char* caption);
// A selector list (IRange, ERange, Bandwidth) of one value for every step.
TFieldDef SelectorField(EFieldKind kind, const char* name, const char* entry);
// The current-range, potential-range and bandwidth selectors on "cmbo_IRange", "cmbo_ERange" and
// "cmbo_Bandwidth" (the potential range only when asked).
std::vector<TFieldDef> RangeSelectors(bool withERange);
// The sweeps made of sequences: the initial value (step 0) and the vertex with its scan rate (the
// shown step), and their wording (the vertex indexed by "Label11").
std::vector<TFieldDef> PotentialSweepFields(double scanRateStep);
std::vector<TFieldDef> CurrentSweepFields();
std::vector<const char*> PotentialSweepRows();
std::vector<const char*> CurrentSweepRows();
// The four potentials of a cyclic scan (initial, two vertices, final) with their reference lists, and
// their wording ("Initial Potential E i = ...").
std::vector<TFieldDef> CyclicPotentialFields();
std::vector<const char*> CyclicPotentialRows();
// The initial potential of a sinusoidal technique and the frequency of its shown step.
std::vector<TFieldDef> SinusoidStartFields();
// "nc cycles", whole numbers.
TFieldDef CyclesField();
// The wording lines of several parts one after the other.
std::vector<const char*> JoinRows(std::initializer_list<std::vector<const char*>> parts);
// The fields of several tables one after the other.
std::vector<TFieldDef> JoinFields(std::initializer_list<std::vector<TFieldDef>> parts);
// Copies of a field with another rounding step or tool tip.
TFieldDef WithStep(TFieldDef field, double step);
TFieldDef WithHint(TFieldDef field, const char* hint);
TFieldDef WithGate(TFieldDef field, const char* gate);
TFieldDef RadioField(const char* name, const char* entry, const char* caption);
TFieldDef IndexedField(const char* name, const char* entry, std::vector<const char*> items);

// The upper limit of the counts, periods and durations in seconds of the forms.
inline constexpr double kBigCount = 2000000000.0;

class TTableForm : public TTechniqueForm {
public:
    TTableForm(const TFormDef& def, instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);
    ~TTableForm() override;

    void DisplayStepParameters(int32_t step) override;
    void ReadSelectedStepParameters() override;
    bool DisplayParameters() override;
    bool ReadParameters() override;
    std::vector<instruments::TCmboManager*> Selectors() const override;
    const char* FormClassName() const override { return Def.ClassName; }

    // The tab bar's events.
    void TabSetStepsChange(int newTab);
    void SpeedButtonAddClick();
    void SpeedButtonRemoveClick();

    QTabBar* TabSetSteps() const { return Tabs; }

protected:
    // The control or computed label of that objectName; nullptr when the table has none.
    QWidget* ControlNamed(const char* name) const;
    // The step whose values the per-step controls hold; -1: none.
    int32_t ShownStepIndex() const { return ShownStep; }
    // Builds the controls, binds the selectors and fills the lists; the concrete constructors call
    // it, then DisplayParameters.
    void Build();

private:
    struct TField {
        const TFieldDef* Def = nullptr;
        QWidget* Control = nullptr;
        int32_t Slot = -1;
        int32_t UnitSlot = -1;
        const TField* Gate = nullptr;
        // The stored number a number field last showed: written back while the field keeps it.
        mutable double Shown = 0;
    };

    void ShowField(const TField& field, int32_t step);
    void ReadField(const TField& field, int32_t step); // step -1: every step
    void ShowScope(EScope scope, int32_t step);
    void ReadScope(EScope scope, int32_t step);
    instruments::TCmboManager* SelectorOf(EFieldKind kind) const;
    QWidget* MakeControl(const TFieldDef& def);
    bool InitialPoint() const { return Def.Steps == ESteps::InitialPoint; }
    // Runs a display or read step under the form's guard; with ErrorBoxes a failure shows `message`.
    template <class F> bool Run(const char* routine, const char* message, F&& body);

    const TFormDef& Def;
    std::vector<TField> Fields;
    std::vector<QLabel*> StepLabels;
    std::vector<QLabel*> Labels;
    QTabBar* Tabs = nullptr;
    QToolButton* AddButton = nullptr;
    QToolButton* RemoveButton = nullptr;
    std::unique_ptr<instruments::TCmboIRCompMode> CompModeCmbo; // made when the table has a compensation mode
    int32_t ShownTab = -1;  // the tab whose values the per-step controls hold
    int32_t ShownStep = -1; // the step whose values they hold; -1: none
};

// The creator the registry keeps for a form class.
template <class TForm>
TTechniqueForm* CreateTableForm(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique) {
    return new TForm(deviceComm, technique);
}

} // namespace lu::editors

// A form class that is one table (DEF() returns its TFormDef): declaration and definition.
#define LU_TABLE_FORM(NAME)                                                                                  \
    class NAME final : public TTableForm {                                                                   \
    public:                                                                                                  \
        NAME(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);                       \
        static TFormClass FormClass();                                                                       \
    };

#define LU_TABLE_FORM_BODY(NAME, DEF)                                                                        \
    NAME::NAME(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique)                      \
        : TTableForm(DEF(), deviceComm, technique) {                                                         \
        Build();                                                                                             \
        DisplayParameters();                                                                                 \
    }                                                                                                        \
    TFormClass NAME::FormClass() {                                                                           \
        return {#NAME, &CreateTableForm<NAME>};                                                              \
    }
