/*
 * Builds four forms whose steps can end early on up to three limit tests, and moves those tests
 * between the controls and the parameter list. The tables describe the controls, while
 * TLimitTestForm finds them by name after Build and looks up the parameter slots of each test.
 * Showing a step unpacks one configuration word per test into a check box and lists; reading packs
 * them back, with the threshold in a slot of its own. A click on a check box may change the other
 * boxes, after which the enabling of the rows is worked out again. Sweep forms show an initial
 * point first, so their tab index is one ahead of the step index.
 */
#include "editors/ui/LuTechniqueFrm_Limits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include "editors/FormValues.h"
#include "foundation/LimitVocabulary.h"
#include "foundation/LuException.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"
#include "catalogue/OwnTechniques.h"
#include "techniques/model/Technique.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;
using foundation::TComboBoxAdapter;

// The catalogue's entries of the three tests (the titles repeat, the entries do not).
constexpr const char* kWordEntries[] = {"Bandwidth / Test1_Config", "Test2_Config",
                                        "Test2_Value / Test1_Config"};
// Indexed by row like the word entries: row 0 takes its word from "Bandwidth / Test1_Config" and
// its threshold from "Test1_Config / Test1_Value". The texts are lookup keys for OwnSlot, so they
// must not be tidied to look alike.
constexpr const char* kValueEntries[] = {"Test1_Config / Test1_Value", "Test2_Value",
                                         "Test1_Config / Test1_Value #2"};
constexpr const char* kExitEntry = "Exit_Cond";

// These names tie three places together: the fields in TestRows, the tokens in TestRowLines and
// the lookup in the constructor. Index r means the same test in each array.
constexpr const char* kActive[] = {"cbTest1Active", "cbTest2Active", "cbTest3Active"};
constexpr const char* kVar[] = {"cmbTest1Var", "cmbTest2Var", "cmbTest3Var"};
constexpr const char* kSign[] = {"cmbTest1Sign", "cmbTest2Sign", "cmbTest3Sign"};
constexpr const char* kValue[] = {"neTest1Value", "neTest2Value", "neTest3Value"};
// Two names for three tests, because a logic list joins a test to the next one. Code that loops
// over the rows must not index this with 2.
constexpr const char* kLogic[] = {"cmbTest1Logic", "cmbTest2Logic"};
constexpr const char* kUnit[] = {"lbTest1Unit", "lbTest2Unit", "lbTest3Unit"};
// The handlers of the variable lists, by row (the names their failures are logged under).
constexpr const char* kVarChange[] = {"cmbTest1VarChange", "cmbTest2VarChange", "cmbTest3VarChange"};

// The controls of the three test rows and the action list. The I-based forms test currents in
// amperes: every threshold keeps twelve decimals of its value.
std::vector<TFieldDef> TestRows(bool currentBased) {
    // Yields fifteen fields: four for each test, two logic lists and the action list. None has a
    // catalogue entry, because several controls share one packed word; ShowTests and ReadTests
    // carry their values instead.
    std::vector<TFieldDef> fields;
    for (int r = 0; r < 3; ++r) {
        fields.push_back(CheckField(kActive[r], nullptr, ""));
        fields.push_back(ListField(currentBased ? K::LimitVarI : K::LimitVarE, kVar[r], nullptr, S::Step));
        fields.push_back(ListField(K::LimitSign, kSign[r], nullptr, S::Step));
        // The range is the same for both kinds, but the step is not: 0.001 suits volts, while a
        // current in amperes needs 1e-12 to reach a picoampere.
        fields.push_back(
            WithStep(NumField(kValue[r], nullptr, S::Step, -50, 50, 3), currentBased ? 1e-12 : 0.001));
        // Added after the first and second test, so the order follows the lines on the form.
        if (r < 2) fields.push_back(ListField(K::LimitLogic, kLogic[r], nullptr, S::Step));
    }
    fields.push_back(ListField(K::LimitExit, "cmbExit", nullptr, S::Step));
    return fields;
}

// Shared by the four forms; Lines copies the pointers into each table, so the static list itself
// is not changed.
const std::vector<const char*>& TestRowLines() {
    static const std::vector<const char*> rows{
        "Limits:",          "{cbTest1Active} {cmbTest1Var} {cmbTest1Sign} {neTest1Value} {lbTest1Unit}",
        "{cmbTest1Logic}",  "{cbTest2Active} {cmbTest2Var} {cmbTest2Sign} {neTest2Value} {lbTest2Unit}",
        "{cmbTest2Logic}",  "{cbTest3Active} {cmbTest3Var} {cmbTest3Sign} {neTest3Value} {lbTest3Unit}",
        "If True {cmbExit}"};
    return rows;
}

// Joins the lists in the order given. Only pointers are copied, so the texts must outlive the
// tables.
std::vector<const char*> Lines(std::initializer_list<std::vector<const char*>> parts) {
    std::vector<const char*> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

// The volt is just the starting text: ShowUnit sets each label again from the variable chosen in
// its row.
const std::vector<TLabelDef> kUnitLabels{{"lbTest1Unit", "V"}, {"lbTest2Unit", "V"}, {"lbTest3Unit", "V"}};
const std::vector<const char*> kRangeRows{"I Range = {cmbo_IRange}", "E Range = {cmbo_ERange}",
                                          "Bandwidth = {cmbo_Bandwidth}"};
// The chronoamperometry's design names its lists with two blanks before "=".
const std::vector<const char*> kWideRangeRows{"I Range  = {cmbo_IRange}", "E Range  = {cmbo_ERange}",
                                              "Bandwidth  = {cmbo_Bandwidth}"};

// A limit form: its own fields, the test rows after `head` lines, then `tail` lines and the ranges.
TFormDef LimitDef(const char* className, const char* caption, ESteps steps, std::vector<TFieldDef> fields,
                  std::vector<const char*> stepLabels, std::vector<const char*> head,
                  std::vector<const char*> tail, const std::vector<const char*>& ranges = kRangeRows) {
    // A form with plain steps has its step controls disabled when it has no step, while a sweep,
    // which starts with an initial point, does not ask for this. The test lines always stand
    // between the head and the tail, so a form passes only what is its own.
    return TFormDef{.ClassName = className,
                    .Caption = caption,
                    .Steps = steps,
                    .DisableStepControlsWhenEmpty = steps == ESteps::Plain,
                    .Fields = std::move(fields),
                    .StepLabels = std::move(stepLabels),
                    .Rows = Lines({head, TestRowLines(), tail, ranges}),
                    .Labels = kUnitLabels,
                    .AddHint = "Add a new sequence",
                    .RemoveHint = "Remove the selected sequence"};
}

// Current and duration belong to the step, but the record conditions apply to the whole technique.
// Passing false to TestRows gives the variable list and fine step meant for potentials, since the
// potential is what responds here.
const TFormDef& CpLimitDef() {
    static const TFormDef def =
        LimitDef("TfTechniqueFrm_CPLIMIT", "CP Adv", ESteps::Plain,
                 JoinFields({{NumField("ne_ApplyI", "I", S::Step, -1000, 1000, 3),
                              ListField(K::CurrentUnit, "cmboIUnit", "unit I", S::Step),
                              ListField(K::VersusI, "cmboVSIUnit", "vs. init.", S::Step),
                              DurationField("tecmbo_Duration", "t", "t unit", S::Step),
                              MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
                              NumField("ne_RecordEveryDT", "dt (s)", S::All, 0, kBigCount, 5), CyclesField()},
                             RangeSelectors(true),
                             TestRows(false)}),
                 {"Label11", "Label12"},
                 {"Apply I{Label11} = {ne_ApplyI} {cmboIUnit} Vs. {cmboVSIUnit}",
                  "for t{Label12} = {tecmbo_Duration}"},
                 {"Record every       = dE {ne_RecordEveryDE} mV or       = dt {ne_RecordEveryDT} s",
                  "Repeat nc = {ne_NumberOfCycles} times"});
    return def;
}

// The mirror case: the potential is applied, so the tests use the list for currents and the 1e-12
// step. It is the one form that passes its own range lines.
const TFormDef& CaLimitDef() {
    static const TFormDef def = LimitDef(
        "TfTechniqueFrm_CALIMIT", "CA Adv", ESteps::Plain,
        JoinFields({{NumField("ne_ApplyEwe", "Ewe (V)", S::Step, -50, 50, 6),
                     ListField(K::VersusE, "cmboVSEUnit", "vs. init.", S::Step),
                     DurationField("tecmbo_Duration", "t", "t unit", S::Step),
                     NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3),
                     ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::All),
                     NumField("ne_RecordEveryDT", "dt (s)", S::All, 0, kBigCount, 5), CyclesField()},
                    RangeSelectors(true),
                    TestRows(true)}),
        {"Label11", "Label12"},
        {"Apply E{Label11} = {ne_ApplyEwe} V Vs. {cmboVSEUnit}", "for t{Label12} = {tecmbo_Duration}"},
        {"Record every       = dI {ne_RecordEveryDI} {cmbodIUnit} or       = dt {ne_RecordEveryDT} s",
         "Repeat nc = {ne_NumberOfCycles} times"},
        kWideRangeRows);
    return def;
}

// The sweep fields and their head lines come from a matching pair of shared functions and must be
// used together. The measuring window is in percent of the step, so 50 to 100 covers its second
// half. A single step label is enough, since this form has no duration line.
const TFormDef& GdynLimitDef() {
    static const TFormDef def =
        LimitDef("TfTechniqueFrm_GDYNLIMIT", "GDYN Adv", ESteps::InitialPoint,
                 JoinFields({CurrentSweepFields(),
                             {NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3),
                              ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::All),
                              NumField("ne_MeasureFrom", "Meas E from (%)", S::All, 0, 100, 0),
                              NumField("ne_MeasureTo", "to(%)", S::All, 0, 100, 0), CyclesField()},
                             RangeSelectors(true),
                             TestRows(false)}),
                 {"Label11"}, CurrentSweepRows(),
                 {"Record every       = dI {ne_RecordEveryDI} {cmbodIUnit}",
                  "Measure E from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
                  "Repeat nc = {ne_NumberOfCycles} times"});
    return def;
}

// Here the current is measured, so TestRows gets true although dE is the record condition.
const TFormDef& PdynLimitDef() {
    static const TFormDef def =
        LimitDef("TfTechniqueFrm_PDYNLIMIT", "PDYN Adv", ESteps::InitialPoint,
                 JoinFields({PotentialSweepFields(0.001),
                             {MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
                              NumField("ne_MeasureFrom", "Meas I from (%)", S::All, 0, 100, 0),
                              NumField("ne_MeasureTo", "to (%)", S::All, 0, 100, 0), CyclesField()},
                             RangeSelectors(true),
                             TestRows(true)}),
                 {"Label11"}, PotentialSweepRows(),
                 {"Record every       = dE {ne_RecordEveryDE} mV",
                  "Measure I from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
                  "Repeat nc = {ne_NumberOfCycles} times"});
    return def;
}

// Hands ValueLike the value now in the slot and the slot's type along with the new number, so that
// a write follows what the parameter list already holds.
catalogue::TVariant WordLike(const catalogue::TFileParameters& params, int32_t slot, int32_t step,
                             double number) {
    return ValueLike(params.GetValue(slot, step), params.GetType(slot), number);
}

} // namespace

// ---- TLimitTestForm ---------------------------------------------------------------------------------

TLimitTestForm::TLimitTestForm(const TFormDef& def, bool sweep, instruments::IFormDevice* deviceComm,
                               techniques::TTechnique* technique)
    : TTableForm(def, deviceComm, technique), Sweep(sweep) {
    // Build must come before the lookups below, which search for the controls by name.
    Build();
    foundation::GuardedVoid(def.ClassName, "Create", {}, [&] {
        // Without a technique the code is 0 and the lookups still run. A negative slot is taken as
        // absent in the rest of this class, so reading and showing skip that part.
        const uint8_t expCode = Technique && Technique->FileParams ? Technique->FileParams->ExpCode() : 0;
        for (int r = 0; r < 3; ++r) {
            TRow& row = Rows[static_cast<size_t>(r)];
            row.Active = dynamic_cast<QCheckBox*>(ControlNamed(kActive[r]));
            row.Var = dynamic_cast<QComboBox*>(ControlNamed(kVar[r]));
            row.Sign = dynamic_cast<QComboBox*>(ControlNamed(kSign[r]));
            // The third row has no logic list and keeps null here, which later code tests before
            // using it.
            row.Logic = r < 2 ? dynamic_cast<QComboBox*>(ControlNamed(kLogic[r])) : nullptr;
            row.Value = ControlNamed(kValue[r]);
            row.Unit = ControlNamed(kUnit[r]);
            row.WordSlot = catalogue::TechniqueTables().OwnSlot(expCode, kWordEntries[r]);
            row.ValueSlot = catalogue::TechniqueTables().OwnSlot(expCode, kValueEntries[r]);
            // The signal clicked comes from the user and not from setChecked, so filling the box
            // from the parameters does not start the click rules.
            if (row.Active)
                QObject::connect(row.Active, &QCheckBox::clicked, this,
                                 [this, r](bool checked) { TestActiveClick(r, checked); });
            // This signal also comes when code changes the selection, so the unit follows the
            // variable in both cases.
            if (row.Var)
                QObject::connect(row.Var, &QComboBox::currentIndexChanged, this, [this, r] { ShowUnit(r); });
        }
        Exit = dynamic_cast<QComboBox*>(ControlNamed("cmbExit"));
        ExitSlot = catalogue::TechniqueTables().OwnSlot(expCode, kExitEntry);
    });
}

// Turns the shown tab into the step that owns the tests. In a sweep tab 0 is the initial point and
// gives -1, meaning no tests, and tab 1 gives step 0; in a plain form tab 1 is step 1. No shown
// tab also gives -1.
int32_t TLimitTestForm::LimitStep() const {
    const int32_t shown = ShownStepIndex();
    if (shown < 0) return -1;
    return Sweep ? shown - 1 : shown;
}

// The base class gets the step passed in, but the tests follow the tab now shown, because
// LimitStep works from that.
void TLimitTestForm::DisplayStepParameters(int32_t step) {
    TTableForm::DisplayStepParameters(step);
    ShowTests(LimitStep());
}

// Both parts store the controls of the step being shown, so this has to run before the shown tab
// changes; otherwise the tests would be written to another step.
void TLimitTestForm::ReadSelectedStepParameters() {
    ReadTests(LimitStep());
    TTableForm::ReadSelectedStepParameters();
}

// The base reads first, so that the charge flag is worked out from the updated parameter list. The
// flag falls back to false if that check fails and stays as it was without a technique. It does
// not affect the returned result.
bool TLimitTestForm::ReadParameters() {
    const bool read = TTableForm::ReadParameters();
    if (Technique && Technique->FileParams) {
        const std::array<int32_t, 3> words{Rows[0].WordSlot, Rows[1].WordSlot, Rows[2].WordSlot};
        ChargeLimitActive = foundation::Guarded<bool>(FormClassName(), "ActiveChargeRecord", {}, false, [&] {
            return ActiveChargeRecord(*Technique->FileParams, words);
        });
    }
    return read;
}

// Fills the controls for one step. For -1 or a step past the end no values are loaded, but the
// units and the enabling are still brought up to date.
void TLimitTestForm::ShowTests(int32_t step) {
    foundation::GuardedVoid(FormClassName(), "DisplayStepTestConfig", {step}, [&] {
        if (step >= 0 && Technique && Technique->FileParams && step < GetNbSteps()) {
            const catalogue::TFileParameters& params = *Technique->FileParams;
            if (Exit && ExitSlot >= 0) {
                // The range is checked before narrowing to one byte, since 256 would turn into 0
                // and select a different action. A code outside 0 to 255 shows an empty selection,
                // and ReadTests then leaves the stored code alone.
                const double code = NumberOf(params.GetValue(ExitSlot, step));
                TComboBoxAdapter exit(Exit);
                if (code >= 0 && code <= 255)
                    foundation::SetTestExitCode(&exit, static_cast<uint8_t>(code));
                else
                    Exit->setCurrentIndex(-1);
            }
            for (TRow& row : Rows) {
                if (row.ValueSlot >= 0)
                    if (auto* edit = dynamic_cast<foundation::TNumEdit*>(row.Value))
                        edit->SetValueNoBeep(NumberOf(params.GetValue(row.ValueSlot, step)));
                // Without a word slot the row still shows its threshold, but its box and lists are
                // left as they are.
                if (row.WordSlot < 0) continue;
                // A word with its top bit set may be held as a negative number, and converting a
                // negative double straight to unsigned is undefined. Going through a 64-bit
                // integer keeps the bits: -1 becomes 0xFFFFFFFF.
                const auto word = static_cast<uint32_t>(
                    static_cast<int64_t>(NumberOf(params.GetValue(row.WordSlot, step))));
                const TLimitTest test = UnpackLimitTest(word);
                if (row.Active) {
                    // Keeps the box from sending signals while it is filled from the parameters.
                    const QSignalBlocker block(row.Active);
                    row.Active->setChecked(test.Active);
                }
                TComboBoxAdapter var(row.Var);
                // Capped at 255 before narrowing, so that a large variable code cannot wrap to a
                // small, valid-looking one: 256 would otherwise become 0.
                foundation::SetTestVarCode(&var,
                                           static_cast<uint8_t>(std::min<uint32_t>(test.Variable, 255)));
                TComboBoxAdapter sign(row.Sign);
                foundation::SetTestSignCode(&sign, test.Sign);
                if (row.Logic) {
                    TComboBoxAdapter logic(row.Logic);
                    foundation::SetTestLogicCode(&logic, test.Logic);
                }
            }
        }
        // Needed even though the lists have their own handler, because selecting the index a list
        // already has sends no signal.
        for (int r = 0; r < 3; ++r)
            ShowUnit(r);
        // Comes last, as it depends on the check boxes just set.
        ApplyEnabling();
    });
}

// The counterpart of ShowTests: stores the controls of one step in the parameter list. On the
// initial point of a sweep, where the step is -1, it returns without writing.
void TLimitTestForm::ReadTests(int32_t step) {
    foundation::GuardedVoid(FormClassName(), "ReadStepTestConfig", {step}, [&] {
        if (step < 0 || !Technique || !Technique->FileParams || step >= GetNbSteps()) return;
        catalogue::TFileParameters& params = *Technique->FileParams;
        // With no action selected there is no code to store, so the old value is kept rather than
        // overwritten.
        if (Exit && ExitSlot >= 0 && Exit->currentIndex() >= 0) {
            TComboBoxAdapter exit(Exit);
            params.SetValue(ExitSlot, step,
                            WordLike(params, ExitSlot, step, foundation::GetTestExitCode(&exit)));
        }
        // The threshold and the word have separate slots, so one can be stored even if the other
        // is absent. A threshold is stored for an inactive test too, and so it is not lost when
        // the box is cleared.
        for (const TRow& row : Rows) {
            if (row.ValueSlot >= 0)
                if (auto* edit = dynamic_cast<foundation::TNumEdit*>(row.Value))
                    params.SetValue(row.ValueSlot, step,
                                    WordLike(params, row.ValueSlot, step, edit->Value()));
            if (row.WordSlot < 0) continue;
            TLimitTest test;
            // A row without a check box counts as inactive.
            test.Active = row.Active && row.Active->isChecked();
            TComboBoxAdapter var(row.Var);
            TComboBoxAdapter sign(row.Sign);
            test.Variable = foundation::GetTestVarCode(&var);
            test.Sign = foundation::GetTestSignCode(&sign);
            // For the third row the logic keeps the default of TLimitTest.
            if (row.Logic) {
                TComboBoxAdapter logic(row.Logic);
                test.Logic = foundation::GetTestLogicCode(&logic);
            }
            // The whole word is replaced, built from the controls alone, so no bits of the former
            // word are carried over.
            params.SetValue(row.WordSlot, step, WordLike(params, row.WordSlot, step, PackLimitTest(test)));
        }
    });
}

// Applies the rules that link the three boxes. Qt has already changed the clicked box when this
// runs, so the states collected here include the click; ClickLimitTestBox then decides the state
// of the three together.
void TLimitTestForm::TestActiveClick(int row, bool checked) {
    foundation::GuardedVoid(FormClassName(),
                            row == 0   ? "cbTest1ActiveClick"
                            : row == 1 ? "cbTest2ActiveClick"
                                       : "cbTest3ActiveClick",
                            {checked}, [&] {
                                std::array<bool, 3> checks{};
                                for (size_t r = 0; r < 3; ++r)
                                    checks[r] = Rows[r].Active && Rows[r].Active->isChecked();
                                checks = ClickLimitTestBox(checks, row, checked);
                                for (size_t r = 0; r < 3; ++r)
                                    if (Rows[r].Active) {
                                        // The result is written back silently, since changing one
                                        // box must not look like another event while the rest are
                                        // still old.
                                        const QSignalBlocker block(Rows[r].Active);
                                        Rows[r].Active->setChecked(checks[r]);
                                    }
                                ApplyEnabling();
                            });
}

// Works from the boxes as they stand, so call it after any change to them. The boxes themselves
// are not enabled or disabled here; it covers their lists and thresholds, the logic lists and the
// action list.
void TLimitTestForm::ApplyEnabling() {
    std::array<bool, 3> checks{};
    for (size_t r = 0; r < 3; ++r)
        checks[r] = Rows[r].Active && Rows[r].Active->isChecked();
    const TLimitRowsEnabled enabled = LimitRowsEnabled(checks);
    for (size_t r = 0; r < 3; ++r) {
        for (QWidget* control :
             {static_cast<QWidget*>(Rows[r].Var), static_cast<QWidget*>(Rows[r].Sign), Rows[r].Value})
            if (control) control->setEnabled(enabled.Row[r]);
        if (Rows[r].Logic) Rows[r].Logic->setEnabled(enabled.Logic[r]);
    }
    if (Exit) Exit->setEnabled(enabled.Exit);
}

// The row number picks both the controls and the name under which a failure is logged, so it must
// be 0 to 2.
void TLimitTestForm::ShowUnit(int row) {
    foundation::GuardedVoid(FormClassName(), kVarChange[row], {}, [&] {
        const TRow& r = Rows[static_cast<size_t>(row)];
        foundation::SetTestVarUnitLabel(r.Var, dynamic_cast<QLabel*>(r.Unit));
    });
}

// The constructor shows the parameters only after the TLimitTestForm part is complete, with its
// controls found and slots looked up; earlier there would be nothing to fill. The class name is
// turned into the text of its form class entry, so it cannot differ from the name of the class.
#define LU_LIMIT_FORM_BODY(NAME, DEF, SWEEP)                                                                 \
    NAME::NAME(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique)                      \
        : TLimitTestForm(DEF(), SWEEP, deviceComm, technique) {                                              \
        DisplayParameters();                                                                                 \
    }                                                                                                        \
    TFormClass NAME::FormClass() {                                                                           \
        return {#NAME, &CreateTableForm<NAME>};                                                              \
    }

// The last argument must agree with the table: true goes with ESteps::InitialPoint and false with
// ESteps::Plain. A wrong value would shift the tests by one step against the tab that shows them.
LU_LIMIT_FORM_BODY(TfTechniqueFrm_CPLIMIT, CpLimitDef, false)
LU_LIMIT_FORM_BODY(TfTechniqueFrm_CALIMIT, CaLimitDef, false)
LU_LIMIT_FORM_BODY(TfTechniqueFrm_GDYNLIMIT, GdynLimitDef, true)
LU_LIMIT_FORM_BODY(TfTechniqueFrm_PDYNLIMIT, PdynLimitDef, true)

#undef LU_LIMIT_FORM_BODY

} // namespace lu::editors
