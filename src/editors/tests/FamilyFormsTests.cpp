// The forms of the impedance, stack, pulse and corrosion techniques, offscreen: each opens through
// the registry for a technique made by the factory and reads its defaults back unchanged; the field
// conversions, rounding and limits, the lists, the sequences of the stack sweeps and the pulse scan
// rate.
#include <QCheckBox>
#include <QLabel>

#include "FormTestSupport.h"
#include "editors/PulseRules.h"
#include "editors/ui/LuTechniqueFrm_Corrosion.h"
#include "editors/ui/LuTechniqueFrm_IRTrigger.h"
#include "editors/ui/LuTechniqueFrm_Impedance.h"
#include "editors/ui/LuTechniqueFrm_Pulse.h"
#include "editors/ui/LuTechniqueFrm_Stack.h"
#include "editors/ui/TimeEditCombo.h"

namespace lu::editors::test {
namespace {

using techniques::TTechnique;

// Adds a reader for plain labels to the registry fixture. A label that the form lacks is reported
// as a failure by Child.
class FamilyForms : public FactoryFormTest {
protected:
    static QString Text(QWidget* form, const char* label) { return Child<QLabel>(form, label)->text(); }
};

// One row per form: ClassName is checked against both the form's class name and its object name,
// Caption against the window title.
struct TFormCase {
    int32_t TechID;
    const char* ClassName;
    const char* Caption;
    bool Sequences = false; // step 0 the initial value, each further step a sequence
};

// The rows leave Sequences at false, so the checks below expect no TabSetSteps bar on any of these
// forms. Techniques 115 and 117, which do have sequences, get tests of their own.
constexpr TFormCase kForms[] = {
    {104, "TfTechniqueFrm_PEIS", "PEIS"},       {107, "TfTechniqueFrm_GEIS", "GEIS"},
    {113, "TfTechniqueFrm_SPEIS", "SPEIS"},     {114, "TfTechniqueFrm_SGEIS", "SGEIS"},
    {126, "TfTechniqueFrm_CVA", "CV Advanced"}, {127, "TfTechniqueFrm_DPV", "DPV"},
    {128, "TfTechniqueFrm_SWV", "SWV"},         {129, "TfTechniqueFrm_NPV", "NPV"},
    {130, "TfTechniqueFrm_RNPV", "RNPV"},       {131, "TfTechniqueFrm_DNPV", "DNPV"},
    {132, "TfTechniqueFrm_DPA", "DPA"},         {133, "TfTechniqueFrm_EVT", "EVT"},
    {134, "TfTechniqueFrm_LP", "LP"},           {135, "TfTechniqueFrm_GC", "GC"},
    {136, "TfTechniqueFrm_CPP", "CPP"},         {137, "TfTechniqueFrm_PDP", "PDP"},
    {138, "TfTechniqueFrm_PSP", "PSP"},         {139, "TfTechniqueFrm_ZRA", "ZRA"},
};

// Compares the whole list, so order and completeness both count. The order is not numeric: 126
// follows 150, and 173 stands between 502 and 1000. A form added to the registry needs its id at
// the same place in this list.
TEST_F(FamilyForms, RegistryKeepsTheOrderOfItsTable) {
    std::vector<int32_t> ids;
    for (const auto& def : TechniqueFormList().FormDefs())
        ids.push_back(def.TechID);
    const std::vector<int32_t> expected{
        100, 101, 102, 103, 124, 125, 104, 107, 113, 114, 109, 119, 115, 117, 150, 126,  127,  128,  129, 130,
        131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 152, 151, 153, 154,  155,  156,  157, 158,
        159, 160, 161, 163, 165, 167, 168, 172, 169, 170, 171, 500, 501, 502, 173, 1000, 1001, 1005, 1006};
    EXPECT_EQ(ids, expected);
}

// Guards against a form that changes a technique merely by being opened and read. Each form shows
// the factory's defaults, ReadParameters stores the fields again, and every parameter must come
// back equal in every step. A default that a field would round or clamp fails here, with the title
// of the parameter in the message.
TEST_F(FamilyForms, FactoryDefaultsOpenAndReadBackUnchanged) {
    for (const TFormCase& c : kForms) {
        SCOPED_TRACE(c.ClassName);
        auto technique = techniques::TechniqueFactory().CreateTech(c.TechID, nullptr);
        ASSERT_NE(technique, nullptr); // every technique with a form is made by the factory
        ASSERT_NE(technique->FileParams, nullptr);
        // Taken before the form opens, so a write made while displaying is caught as well as one
        // made while reading.
        const auto before = Snapshot(*technique);
        auto form = Open(*technique);
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->FormClassName(), c.ClassName);
        EXPECT_EQ(form->objectName(), c.ClassName);
        EXPECT_EQ(form->windowTitle(), c.Caption);
        EXPECT_EQ(form->findChild<QTabBar*>("TabSetSteps") != nullptr, c.Sequences);
        EXPECT_TRUE(form->ReadParameters());
        const auto after = Snapshot(*technique);
        // The loop below indexes both snapshots by the same slot, so their sizes have to agree
        // first.
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << technique->FileParams->GetTitle(static_cast<int32_t>(i));
    }
    EXPECT_TRUE(Boxes.Texts().empty());
}

// Checks that ReadParameters stores a field in all steps, not just the first. Three steps start at
// 0 and only step 0 is filled. If a title contains "Range", step 0 holds 2, and after reading step
// 2 has to hold 2 as well; a parameter the form forgets to spread stays 0 there and fails.
TEST_F(FamilyForms, EveryValueIsWrittenToEveryStep) {
    for (const TFormCase& c : kForms) {
        if (c.Sequences) continue;
        SCOPED_TRACE(c.ClassName);
        auto technique = MakeTechnique(c.TechID, 3);
        // Step 0 holds values every control can show; the other steps keep 0.
        for (int32_t i = 0; i < technique->FileParams->count(); ++i) {
            // The test value is picked by title: 1 in general, 2 for any title containing "Range",
            // 5 for "Bandwidth". None of them is 0, since a 0 could not be told from a step that
            // was never written.
            const std::string title = technique->FileParams->GetTitle(i);
            double v = 1;
            if (title.find("Range") != std::string::npos) v = 2;
            if (title == "Bandwidth") v = 5;
            technique->FileParams->SetValue(
                i, 0, ValueLike(technique->FileParams->GetValue(i, 0), technique->FileParams->GetType(i), v));
        }
        auto form = Open(*technique);
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->FormClassName(), c.ClassName);
        ASSERT_TRUE(form->ReadParameters());
        // Step 2 is compared with step 0 as it stands after reading, not with the value set above,
        // so a field may adjust its value as long as both steps receive the same result.
        for (int32_t i = 0; i < technique->FileParams->count(); ++i)
            EXPECT_EQ(technique->FileParams->GetValue(i, 2), technique->FileParams->GetValue(i, 0))
                << technique->FileParams->GetTitle(i);
    }
}

// Follows list choices and unit factors through three impedance forms. "Va (mV)" is stored in the
// unit it is shown in, so 10 stays 10, whereas "dE (V)" is stored in volts and edited in
// millivolts.
TEST_F(FamilyForms, ImpedanceSpacingFactorsAndLists) {
    auto peis = MakeTechnique(104, 3);
    Set(*peis, "Linear", 0);
    Set(*peis, "Va (mV)", 10);
    auto form = Open(*peis);
    auto* spacing = Child<QComboBox>(form.get(), "cmbo_PointsSpacing");
    EXPECT_EQ(spacing->currentText(), "Logarithmic");
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_AmplitudeVa"), 10);
    // The item index is the stored unit code: 0 is MHz, and the checks below meet 1 as kHz and 3
    // as mHz. Reordering the items would change the meaning of stored techniques.
    for (const char* name : {"cmbo_FiUnit", "cmbo_FfUnit"})
        EXPECT_EQ(Child<QComboBox>(form.get(), name)->itemText(0), "MHz");
    EXPECT_EQ(Child<QWidget>(form.get(), "tecmbo_Ts")->toolTip(), "Wait Ts before EIS");
    EXPECT_EQ(Child<QCheckBox>(form.get(), "ne_Correction")->text(), "drift correction");
    // The entry "Linear" is a flag behind a two-way choice: 0 shows "Logarithmic", and choosing
    // "Linear" has to store 1 in all three steps.
    spacing->setCurrentIndex(spacing->findText("Linear"));
    ASSERT_TRUE(form->ReadParameters());
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(Get(*peis, "Linear", s), 1);
        EXPECT_EQ(Get(*peis, "Va (mV)", s), 10);
    }

    auto geis = MakeTechnique(107, 1);
    Set(*geis, "dE (V)", 0.01);
    Set(*geis, "unit fi", 1); // kHz
    // The assignment destroys the PEIS form together with its controls, so the spacing pointer
    // must not be used from here on.
    form = Open(*geis);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_RecordEveryDE"), 10);
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmbo_FiUnit")->currentText(), "kHz");
    EXPECT_EQ(Child<QWidget>(form.get(), "tecmbo_Ts")->toolTip(), "Wait ts before EIS");
    // 5 mV divided by 1000 gives the 0.005 V expected in the technique, the reverse of 0.01 V
    // being shown as 10.
    Enter(form.get(), "ne_RecordEveryDE", 5);
    Child<QComboBox>(form.get(), "cmbo_FiUnit")->setCurrentIndex(3); // mHz
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_DOUBLE_EQ(Get(*geis, "dE (V)"), 0.005);
    EXPECT_EQ(Get(*geis, "unit fi"), 3);

    auto sgeis = MakeTechnique(114, 1);
    form = Open(*sgeis);
    // The hint differs from form to form ("Wait Ts", "Wait ts", "Wait for ts"), so one text shared
    // by all of them would fail these checks.
    EXPECT_EQ(Child<QWidget>(form.get(), "tecmbo_Ts")->toolTip(), "Wait for ts before EIS");
}

// Walks through adding, switching and removing sequences. Step 0 is the initial value and sequence
// n lives in step n, so there is always one tab fewer than steps: two steps show tab "1", three
// show "1" and "2".
TEST_F(FamilyForms, StackSweepSequences) {
    auto technique = techniques::TechniqueFactory().CreateTech(115, nullptr);
    ASSERT_EQ(technique->FileParams->GetNbSteps(), 2);
    // Distinctive values in step 1 make it visible below that an added sequence starts as a copy
    // and not from zeros.
    SetStep(*technique, "Ewe (V)", 1, 0.7);
    SetStep(*technique, "dE/dt (mV/s)", 1, 20);
    auto form = Open(*technique);
    EXPECT_EQ(TabTexts(form.get()), QStringList{"1"});
    EXPECT_EQ(Text(form.get(), "Label11"), "1");
    EXPECT_EQ(Child<QToolButton>(form.get(), "SpeedButtonAdd")->toolTip(), "Add a new sequence");
    Click(form.get(), "SpeedButtonRemove"); // the only sequence stays
    EXPECT_EQ(technique->FileParams->GetNbSteps(), 2);
    // The new step 2 takes over the values of sequence 1, so both steps then hold 0.7 and 20.
    Click(form.get(), "SpeedButtonAdd");
    ASSERT_EQ(technique->FileParams->GetNbSteps(), 3);
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1", "2"}));
    for (int32_t s : {1, 2}) {
        EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", s), 0.7) << s;
        EXPECT_DOUBLE_EQ(Get(*technique, "dE/dt (mV/s)", s), 20) << s;
    }
    // Switching sequences keeps each one's entries.
    SelectTab(form.get(), 0);
    // Nothing has been read yet when the tab changes, so the switch itself must keep the entry of
    // the sequence being left. Otherwise -0.25 would be lost, or would turn up in sequence 2,
    // which still has to show 0.7.
    Enter(form.get(), "ne_VertexEwe", -0.25);
    SelectTab(form.get(), 1);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_VertexEwe"), 0.7);
    EXPECT_EQ(Text(form.get(), "Label11"), "2");
    SelectTab(form.get(), 0);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_VertexEwe"), -0.25);
    // The record field in millivolts, for every step.
    Enter(form.get(), "ne_RecordEveryDE", 2.5);
    // The record interval is common to the technique: 2.5 mV becomes 0.0025 V in step 0 and in
    // both sequences, while the vertex entered above goes to step 1 alone.
    ASSERT_TRUE(form->ReadParameters());
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_DOUBLE_EQ(Get(*technique, "dE (V)", s), 0.0025) << s;
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 1), -0.25);
    Click(form.get(), "SpeedButtonRemove");
    EXPECT_EQ(technique->FileParams->GetNbSteps(), 2);
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(FamilyForms, StackSweepOfOneStepEditsStepZero) {
    for (int32_t id : {115, 117}) {
        SCOPED_TRACE(id);
        auto technique = MakeTechnique(id, 1);
        Set(*technique, "dE (V)", 0.005);
        auto form = Open(*technique);
        EXPECT_TRUE(TabTexts(form.get()).isEmpty());
        EXPECT_EQ(Text(form.get(), "Label11"), "0");
        EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_RecordEveryDE"), 5.0);
        // The two sweeps differ in the names of their fields and of the stored entry, so all three
        // are chosen by id and the checks stay common.
        const char* initial = id == 115 ? "ne_Ei" : "ne_Ii";
        const char* vertex = id == 115 ? "ne_VertexEwe" : "ne_VertexI";
        const char* entry = id == 115 ? "Ewe (V)" : "I";
        Enter(form.get(), initial, 0.5);
        Enter(form.get(), vertex, 0.75);
        ASSERT_TRUE(form->ReadParameters());
        ASSERT_EQ(technique->FileParams->GetNbSteps(), 1);
        EXPECT_DOUBLE_EQ(Get(*technique, entry), 0.75); // the sequence panel is written last
    }
}

// A failing display still yields a form: Open returns it after one error box. Calling
// DisplayParameters again returns false and shows the box anew, so the failure is not remembered
// as already told.
TEST_F(FamilyForms, FailingStackSweepDisplayIsToldInAnErrorBox) {
    auto technique = techniques::TechniqueFactory().CreateTech(115, nullptr);
    // A parameter without values: reading it fails.
    ASSERT_TRUE(technique->FileParams->SetValues(Slot(*technique, "nc cycles"), {}));
    auto form = Open(*technique);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Cannot display parameters of the selected technique !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
    // Emptied so that the count below covers the second display only.
    Boxes.Clear();
    EXPECT_FALSE(form->DisplayParameters());
    EXPECT_EQ(Boxes.Texts().size(), 1u);
    Boxes.Clear();
}

// Of the pulse forms only the differential pulse one tells a failure in an error box; the others log it.
TEST_F(FamilyForms, FailingPulseFormsAreToldOnlyByTheDifferentialPulseForm) {
    // Told says whether a failure must show an error box; the return value of ReadParameters is
    // false in either case.
    struct TCase {
        int32_t TechID;
        bool Told;
    };
    for (const TCase c : {TCase{127, true}, TCase{128, false}, TCase{132, false}}) {
        SCOPED_TRACE(c.TechID);
        auto technique = techniques::TechniqueFactory().CreateTech(c.TechID, nullptr);
        // A parameter without values: showing or reading it fails.
        ASSERT_TRUE(technique->FileParams->SetValues(Slot(*technique, "Meas I from (%)"), {}));
        // Opening displays the parameters at once, so the failure already happens here, and the
        // form must still be returned.
        auto form = Open(*technique);
        ASSERT_NE(form, nullptr);
        if (c.Told) {
            ASSERT_EQ(Boxes.Shown().size(), 1u);
            EXPECT_EQ(Boxes.Shown()[0].Text, "Cannot display parameters of the selected technique !");
            EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
        } else {
            EXPECT_TRUE(Boxes.Shown().empty());
        }
        // Separates the display failure from the read failure, which has a text of its own.
        Boxes.Clear();
        EXPECT_FALSE(form->ReadParameters());
        if (c.Told) {
            ASSERT_EQ(Boxes.Shown().size(), 1u);
            EXPECT_EQ(Boxes.Shown()[0].Text, "Cannot read parameters of the selected technique !");
        } else {
            EXPECT_TRUE(Boxes.Shown().empty());
        }
        Boxes.Clear();
    }
}

// Covers the trigger forms' level lists and the limit of the duration. "high level" is stored as 1
// and "low level" as 0. The duration is not touched in the form, yet reading stores 100 in place
// of 150, because the field holds the limited value.
TEST_F(FamilyForms, TriggerLevels) {
    auto to = MakeTechnique(151, 2);
    Set(*to, "Trigger logic", 1);
    Set(*to, "Trigger Duration (s)", 150); // beyond the field's 100 s
    auto form = Open(*to);
    auto* logic = Child<QComboBox>(form.get(), "cmbTriggerLogic");
    EXPECT_EQ(logic->currentText(), "high level");
    logic->setCurrentIndex(logic->findText("low level"));
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(Get(*to, "Trigger logic", 1), 0);
    EXPECT_DOUBLE_EQ(Get(*to, "Trigger Duration (s)", 1), 100);

    // A stored value that is no item shows no item and stays.
    for (int32_t id : {152, 153}) {
        auto trigger = MakeTechnique(id, 1);
        const char* entry = id == 152 ? "Trigger logic" : "Trigger Set";
        Set(*trigger, entry, 2);
        // Code 2 matches no item, so the list has index -1. Reading must then leave the entry
        // alone; storing the index or a default would overwrite a value the form does not know.
        form = Open(*trigger);
        EXPECT_EQ(
            Child<QComboBox>(form.get(), id == 152 ? "cmbTriggerLogic" : "cmbTriggerValue")->currentIndex(),
            -1);
        ASSERT_TRUE(form->ReadParameters());
        EXPECT_EQ(Get(*trigger, entry), 2) << id;
    }
}

// Covers the compensation fields of techniques 140 to 142. A mode the instrument does not allow
// stays in the list and stays selected when the technique holds it; only its state data tells it
// from the allowed one. The level is limited to 100, and the resistance is rounded to three
// decimals and limited to 100000.
TEST_F(FamilyForms, CompensationFields) {
    // Set before any form opens, because the forms are given this device when they are created.
    Device.IRComp[1] = 0; // the instrument does not allow "Hard"
    for (int32_t id : {140, 141, 142}) {
        SCOPED_TRACE(id);
        auto technique = MakeTechnique(id, 1);
        Set(*technique, "Rcomp.mode", 1);
        auto form = Open(*technique);
        auto* mode = Child<QComboBox>(form.get(), "cmbo_CompMode");
        // Both items have to be present before their states are compared: State gives -2 for a
        // missing text, which would also count as different.
        ASSERT_EQ(mode->count(), 2);
        EXPECT_EQ(mode->itemText(0), "Soft");
        EXPECT_EQ(mode->itemText(1), "Hard");
        EXPECT_EQ(mode->currentText(), "Hard");
        EXPECT_NE(State(mode, "Hard"), State(mode, "Soft"));
        EXPECT_FALSE(Child<foundation::TNumEdit>(form.get(), "ne_CompLevel")->ValueReal); // whole numbers
        Enter(form.get(), "ne_CompLevel", 150);
        Boxes.Clear(); // the clamped entry may beep
        ASSERT_TRUE(form->ReadParameters());
        EXPECT_EQ(Get(*technique, "Rcomp.mode"), 1);
        EXPECT_EQ(Get(*technique, "Rcomp.level (%)"), 100);
    }
    auto mir = MakeTechnique(140, 1);
    auto form = Open(*mir);
    // 12.34567 rounds to 12.346. The check allows 1e-9 because a rounded decimal need not have the
    // same last bits as the literal.
    Enter(form.get(), "ne_Ru", 12.34567);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_NEAR(Get(*mir, "Ru (Ohm)"), 12.346, 1e-9);
    Enter(form.get(), "ne_Ru", 250000);
    Boxes.Clear(); // the clamped entry may beep
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_DOUBLE_EQ(Get(*mir, "Ru (Ohm)"), 100000);
}

// Checks the rate text without a form. With heights in mV and times in ms, the rate is height *
// 1000 / time: 2 mV in 200 ms gives 10 mV/s. The two-width kind divides by twice the period: 2 mV
// at a width of 10 ms gives 2000 / 20 = 100 mV/s. A period of 0 gives dashes instead of a
// division, and 50 mV in 20 ms shows the space between thousands.
TEST_F(FamilyForms, PulseScanRateTexts) {
    struct TCase {
        EPulseRate Rate;
        double Height, Period;
        const char* Text;
    };
    const TCase cases[] = {
        {EPulseRate::StepHeightPerStepTime, 2, 0, "---- mV/s"},
        {EPulseRate::StepHeightPerStepTime, 2, 200, "10 mV/s"},
        {EPulseRate::StepHeightPerStepTime, 5, 100, "50 mV/s"},
        {EPulseRate::StepHeightPerTwoWidths, 2, 10, "100 mV/s"},
        {EPulseRate::StepHeightPerTwoWidths, 5, 50, "50 mV/s"},
        {EPulseRate::PulseHeightPerStepTime, 1, 100, "10 mV/s"},
        {EPulseRate::StepHeightPerStepTime, 50, 20, "2 500 mV/s"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PulseScanRateText(c.Rate, c.Height, c.Period), c.Text) << c.Height << " " << c.Period;
}

// The label has to follow each entry at once, without ReadParameters. The forms differ in what
// they feed into the rate: 127 uses step height and step time, 128 step height and pulse width,
// 129 and 130 pulse height and step time, and 132 has no label.
TEST_F(FamilyForms, ScanRateLabelFollowsTheForm) {
    auto dpv = techniques::TechniqueFactory().CreateTech(127, nullptr);
    auto form = Open(*dpv);
    EXPECT_EQ(Text(form.get(), "lbl_ScanRate"), "10 mV/s"); // the defaults, as soon as the form shows
    Enter(form.get(), "ne_ST", 0);
    EXPECT_EQ(Text(form.get(), "lbl_ScanRate"), "---- mV/s");
    // With the time back at 200 ms and a height of 2 mV the rate is 2 * 1000 / 200 = 10 mV/s, so
    // the label recovers from the dashes.
    Enter(form.get(), "ne_ST", 200);
    Enter(form.get(), "ne_SH", 2);
    EXPECT_EQ(Text(form.get(), "lbl_ScanRate"), "10 mV/s");

    auto swv = MakeTechnique(128, 1);
    Set(*swv, "SH (mV)", 2);
    Set(*swv, "PW (ms)", 10);
    form = Open(*swv);
    EXPECT_EQ(Text(form.get(), "lbl_ScanRate"), "100 mV/s");
    // The square wave period comes from two pulse widths, so this form offers no step time.
    EXPECT_EQ(form->findChild<QWidget*>("ne_ST"), nullptr);

    for (int32_t id : {129, 130}) {
        auto npv = MakeTechnique(id, 1);
        Set(*npv, "PH (mV)", 1);
        Set(*npv, "ST (ms)", 100);
        form = Open(*npv);
        EXPECT_EQ(Text(form.get(), "lbl_ScanRate"), "10 mV/s") << id;
        // Only the pulse height changes: 5 mV in 100 ms gives 50 mV/s.
        Enter(form.get(), "ne_PH", 5);
        EXPECT_EQ(Text(form.get(), "lbl_ScanRate"), "50 mV/s") << id;
    }
    EXPECT_EQ(form->findChild<QLabel*>("lbl_ScanRate") != nullptr, true);
    auto dpa = MakeTechnique(132, 1);
    form = Open(*dpa);
    EXPECT_EQ(form->findChild<QLabel*>("lbl_ScanRate"), nullptr);
}

// Checks the millivolt factor on technique 126, then limit and rounding on 129. A stored value
// below a field's minimum is raised by showing it, so opening and reading alone turns a pulse
// height of 0 into 0.1.
TEST_F(FamilyForms, PulseFactorsAndClamping) {
    auto cva = techniques::TechniqueFactory().CreateTech(126, nullptr); // no id-table row leads to it
    Set(*cva, "dE (V)", 0.001);
    auto form = Open(*cva);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_RecordEveryDE"), 1.0);
    Enter(form.get(), "ne_RecordEveryDE", 0.5);
    ASSERT_TRUE(form->ReadParameters());
    // The factory decides how many steps there are, so the loop asks the list instead of assuming
    // a number.
    for (int32_t s = 0; s < cva->FileParams->GetNbSteps(); ++s)
        EXPECT_DOUBLE_EQ(Get(*cva, "dE (V)", s), 0.0005);

    auto npv = MakeTechnique(129, 1); // a stored pulse height of 0 is below the field's 0.1
    form = Open(*npv);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_PH"), 0.1);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_DOUBLE_EQ(Get(*npv, "PH (mV)"), 0.1);
    Enter(form.get(), "ne_Ei", 0.1234567); // NPV potentials round to the millivolt
    ASSERT_TRUE(form->ReadParameters());
    // The tight tolerance tells 0.123 from the 0.1234567 entered.
    EXPECT_NEAR(Get(*npv, "Ei (V)"), 0.123, 1e-9);
}

TEST_F(FamilyForms, CorrosionRecordFieldsPotentialsAndLists) {
    struct TCase {
        int32_t TechID;
        double RecordStep;    // rounding step of the record fields in mV
        double PotentialKept; // "Ei (V)" after entering 0.1234567 V (0: no such field)
    };
    // Forms 134 and 135 round the potential to the millivolt (0.123), 136 to 138 to the microvolt
    // (0.123457). Form 135 alone has the finer record step of 0.0001 mV.
    const TCase cases[] = {{133, 0.001, 0},        {134, 0.001, 0.123},    {135, 0.0001, 0.123},
                           {136, 0.001, 0.123457}, {137, 0.001, 0.123457}, {138, 0.001, 0.123457},
                           {139, 0.001, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TechID);
        auto technique = MakeTechnique(c.TechID, 1);
        Set(*technique, "dER (V)", 0.001);
        auto form = Open(*technique);
        EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_RecordEveryDEr"), 1.0);
        // 0.25 is a multiple of both record steps, so rounding leaves it unchanged in every form.
        Enter(form.get(), "ne_RecordEveryDEr", 0.25);
        ASSERT_TRUE(form->ReadParameters());
        EXPECT_DOUBLE_EQ(Get(*technique, "dER (V)"), 0.00025);
        EXPECT_EQ(Child<foundation::TNumEdit>(form.get(), "ne_RecordEveryDEr")->ValuePrecision(),
                  c.RecordStep);
        // Looked up directly and not through Child, because a form without this field is allowed
        // here.
        if (auto* scan = form->findChild<foundation::TNumEdit*>("ne_RecordEveryDE")) {
            EXPECT_EQ(scan->ValuePrecision(), c.RecordStep);
        }
        if (c.PotentialKept != 0) Enter(form.get(), "ne_Ei", 0.1234567);
        // Read a second time, since the potential was entered after the first reading.
        ASSERT_TRUE(form->ReadParameters());
        if (c.PotentialKept != 0) {
            EXPECT_NEAR(Get(*technique, "Ei (V)"), c.PotentialKept, 1e-12);
        }
        // Only the corrosion potential against time shows no range or bandwidth list.
        for (const char* list : {"cmbo_IRange", "cmbo_ERange", "cmbo_Bandwidth"})
            EXPECT_EQ(form->findChild<QComboBox*>(list) == nullptr, c.TechID == 133) << list;
    }
}

// CPP's initial and limit potentials reach -50 000..50 000 V, its final potential -50..50 V.
TEST_F(FamilyForms, CppPotentialBounds) {
    // The same 1000 V is kept in the initial potential and cut to 50 in the final one, which shows
    // that the two fields have separate limits; -60000 is cut to the lower limit of -50000.
    auto cpp = MakeTechnique(136, 1);
    Set(*cpp, "Ei (V)", 1000);
    Set(*cpp, "EL (V)", -60000);
    Set(*cpp, "Ef (V)", 1000);
    auto form = Open(*cpp);
    Boxes.Clear(); // nothing is asked
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_DOUBLE_EQ(Get(*cpp, "Ei (V)"), 1000);
    EXPECT_DOUBLE_EQ(Get(*cpp, "EL (V)"), -50000);
    EXPECT_DOUBLE_EQ(Get(*cpp, "Ef (V)"), 50);
}

// A code outside the list shows no item, and reading must keep the stored 3. Replacing it with the
// index -1 or with the first item would silently change what the potential refers to.
TEST_F(FamilyForms, UnknownReferenceCodeIsKept) {
    auto lp = MakeTechnique(134, 1);
    Set(*lp, "Ei (V) / vs. init.", 3); // a reference the list lacks
    auto form = Open(*lp);
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmboEiVSEUnit")->currentIndex(), -1);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(Get(*lp, "Ei (V) / vs. init."), 3);
}

} // namespace
} // namespace lu::editors::test
