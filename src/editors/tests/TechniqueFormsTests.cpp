// The registry and the forms of the basic techniques, offscreen: opened by technique id, edited by
// objectName, steps added and removed, values read back into the parameter list.
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>

#include "FormTestSupport.h"
#include "editors/ui/LuTechniqueFrm_Basic.h"
#include "editors/ui/TimeEditCombo.h"

namespace lu::editors::test {
namespace {

using techniques::TTechnique;

// The tests build a technique, let the registry create its form, and work on the controls by
// object name. Edits stay in the controls until ReadParameters, a change of tab or a step button
// moves them into the technique's FileParams, which the tests then read with Get. Errors are
// reported through message boxes, and Boxes records those for checking.
class TechniqueForms : public FormTest {
protected:
    // The factory returns a plain pointer, null when it has no form, and the unique_ptr takes
    // ownership. The form works on the caller's technique, so the technique has to outlive it.
    std::unique_ptr<TTechniqueForm> Open(TTechnique& technique, bool showError = true) {
        return std::unique_ptr<TTechniqueForm>(CreateTechniqueForm(&Device, &technique, showError));
    }
};

TEST_F(TechniqueForms, EveryRegisteredIdOpensItsForm) {
    struct TCase {
        int32_t TechID;
        const char* ClassName;
    };
    const TCase cases[] = {{100, "TfTechniqueFrm_OCV"},  {101, "TfTechniqueFrm_CA"},
                           {102, "TfTechniqueFrm_CP"},   {103, "TfTechniqueFrm_CV"},
                           {124, "TfTechniqueFrm_PDYN"}, {125, "TfTechniqueFrm_GDYN"},
                           {150, "TfTechniqueFrm_LOOP"}, {500, "TfTechniqueFrm_OCV"},
                           {501, "TfTechniqueFrm_CA"},   {502, "TfTechniqueFrm_CP"}};
    for (const TCase& c : cases) {
        // Adds the id to the message of a failed check, since the same lines run for each entry of
        // the table.
        SCOPED_TRACE(c.TechID);
        auto technique = MakeTechnique(c.TechID, 3);
        auto form = Open(*technique);
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->FormClassName(), c.ClassName);
        EXPECT_EQ(form->objectName(), c.ClassName);
        EXPECT_EQ(form->GetNbSteps(), 3);
    }
    // The fast variants share the forms of their standard techniques.
    auto fast = MakeTechnique(500, 1);
    // The temporary form lives until the end of the full expression, so the cast sees a living
    // object. It is gone before fast is given another technique.
    EXPECT_NE(dynamic_cast<TfTechniqueFrm_OCV*>(Open(*fast).get()), nullptr);
    fast = MakeTechnique(501, 1);
    EXPECT_NE(dynamic_cast<TfTechniqueFrm_CA*>(Open(*fast).get()), nullptr);
    fast = MakeTechnique(502, 1);
    EXPECT_NE(dynamic_cast<TfTechniqueFrm_CP*>(Open(*fast).get()), nullptr);
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(TechniqueForms, UnknownIdGivesNoFormAndOneBox) {
    auto technique = MakeTechnique(999, 1); // an id no form is registered for
    // The flag decides only whether a box appears; the result is null either way. A null technique
    // with the flag off is refused just as quietly.
    EXPECT_EQ(Open(*technique, false), nullptr);
    EXPECT_TRUE(Boxes.Texts().empty());
    EXPECT_EQ(Open(*technique, true), nullptr);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Selected technique form not defined (ID 999) !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
    EXPECT_EQ(CreateTechniqueForm(&Device, nullptr, false), nullptr);
}

TEST_F(TechniqueForms, RepeatedIdIsRefusedAndTheFirstStays) {
    // The form list is shared and already holds id 101. The second entry is refused with a box, so
    // opening 101 afterwards still gives the CA form and not the CP form.
    TechniqueFormList().AddDef(101, TfTechniqueFrm_CP::FormClass());
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "Technique ID=101 already defined !");
    auto technique = MakeTechnique(101, 1);
    EXPECT_NE(dynamic_cast<TfTechniqueFrm_CA*>(Open(*technique).get()), nullptr);
}

TEST_F(TechniqueForms, UntouchedFormsReadBackWhatTheyShowed) {
    for (int32_t id : {100, 101, 102, 103, 124, 125, 150}) {
        SCOPED_TRACE(id);
        auto technique = MakeTechnique(id, 3);
        // Values each control can show exactly, different per step.
        for (int32_t i = 0; i < technique->FileParams->count(); ++i) {
            const std::string title = technique->FileParams->GetTitle(i);
            const uint8_t type = technique->FileParams->GetType(i);
            for (int32_t s = 0; s < 3; ++s) {
                // The later tests override the earlier ones: type 2 gets 0.25, 0.5 and 0.75 for
                // the three steps and the rest get 1, but range titles then take 2 and "Bandwidth"
                // takes 5. Quarters are exact in binary, which lets the check below compare with
                // ==.
                double v = (type == 2) ? 0.25 * (s + 1) : 1;
                if (title.find("Range") != std::string::npos) v = 2;
                if (title == "Bandwidth") v = 5;
                technique->FileParams->SetValue(i, s,
                                                ValueLike(technique->FileParams->GetValue(i, s), type, v));
            }
        }
        // Taken before the form opens, because ReadParameters writes into the same technique and
        // would overwrite the values to compare with.
        auto before = Snapshot(*technique);
        auto form = Open(*technique);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->ReadParameters());
        // Scope "all" parameters take the value of step 0 everywhere; everything else is unchanged.
        for (int32_t i = 0; i < technique->FileParams->count(); ++i)
            for (int32_t s = 0; s < 3; ++s) {
                // A value may equal its own old value or that of step 0, since a parameter common
                // to all steps is shown once and written everywhere. For a type 2 parameter of
                // this kind, step 2 may go from 0.75 to 0.25.
                const double now = NumberOf(technique->FileParams->GetValue(i, s));
                const double was = NumberOf(before[static_cast<size_t>(i)][static_cast<size_t>(s)]);
                const double first = NumberOf(before[static_cast<size_t>(i)][0]);
                EXPECT_TRUE(now == was || now == first)
                    << technique->FileParams->GetTitle(i) << " step " << s;
                // Compares which variant alternative is held, so an integer parameter must not
                // come back as a floating-point one even when the number is equal.
                EXPECT_EQ(technique->FileParams->GetValue(i, s).index(),
                          before[static_cast<size_t>(i)][0].index());
            }
    }
}

TEST_F(TechniqueForms, ChronoamperometryStepsAndRecordPeriod) {
    auto technique = MakeTechnique(101, 3);
    Set(*technique, "dt (s)", 0.1);
    for (int s = 0; s < 3; ++s)
        SetStep(*technique, "Ewe (V)", s, 0.1 * (s + 1));
    auto form = Open(*technique);
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Child<QLabel>(form.get(), "lblStepE")->text(), "1");
    EXPECT_EQ(Child<QLabel>(form.get(), "lblStepT")->text(), "1");
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_RecordEveryDT"), 0.1);
    // The record period is one control for the whole technique. Changing it on the first tab must
    // reach all three steps, although the tab changes before the values are read.
    Enter(form.get(), "ne_RecordEveryDT", 0.5);
    SelectTab(form.get(), 2);
    // Tab indices start at 0 and labels at 1, so tab 2 is step "3". Its value was computed as 0.1
    // * 3, which is not exactly 0.3 in binary; EXPECT_DOUBLE_EQ allows for that rounding.
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_ApplyEwe"), 0.3);
    EXPECT_EQ(Child<QLabel>(form.get(), "lblStepE")->text(), "3");
    Enter(form.get(), "ne_ApplyEwe", -0.75);
    ASSERT_TRUE(form->ReadParameters());
    for (int s = 0; s < 3; ++s)
        EXPECT_DOUBLE_EQ(Get(*technique, "dt (s)", s), 0.5);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 2), -0.75);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 0), 0.1);
}

TEST_F(TechniqueForms, AddOnTheSecondOfThreeTabsAfterEditing) {
    auto technique = MakeTechnique(101, 3);
    for (int s = 0; s < 3; ++s)
        SetStep(*technique, "Ewe (V)", s, 0.1 * (s + 1));
    auto form = Open(*technique);
    SelectTab(form.get(), 1);
    // The edit is still only in the control when Add is clicked, so adding has to store it first
    // or it would be lost.
    Enter(form.get(), "ne_ApplyEwe", 0.25);
    Click(form.get(), "SpeedButtonAdd");
    ASSERT_EQ(technique->FileParams->GetNbSteps(), 4);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 0), 0.1);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 1), 0.25);
    // From 0.1, 0.2, 0.3 the steps become 0.1, 0.25, 0.2, 0.3. The new step holds the 0.2 stored
    // before the edit, not the 0.25 typed over it, and the form moves on to the new step.
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 2), 0.2);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 3), 0.3);
    EXPECT_EQ(TabTexts(form.get()).size(), 4);
    EXPECT_EQ(Child<QTabBar>(form.get(), "TabSetSteps")->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_ApplyEwe"), 0.2);
}

TEST_F(TechniqueForms, RemovingSteps) {
    auto technique = MakeTechnique(101, 3);
    for (int s = 0; s < 3; ++s)
        SetStep(*technique, "Ewe (V)", s, 0.1 * (s + 1));
    auto form = Open(*technique);
    SelectTab(form.get(), 2);
    Enter(form.get(), "ne_ApplyEwe", 9); // dropped with its step
    // The removed step was the last one, so the selection falls back to the new last tab, index 1.
    // The pending 9 must not be written into the step that takes its place.
    Click(form.get(), "SpeedButtonRemove");
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1", "2"}));
    EXPECT_EQ(Child<QTabBar>(form.get(), "TabSetSteps")->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_ApplyEwe"), 0.2);
    // The first click goes from two steps to one. The second finds a single step and leaves it
    // alone, without a box.
    Click(form.get(), "SpeedButtonRemove");
    Click(form.get(), "SpeedButtonRemove"); // the last step keeps its single values
    EXPECT_EQ(technique->FileParams->GetNbSteps(), 1);
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1"}));
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_ApplyEwe"), 0.1);
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(TechniqueForms, TechniqueWithoutSteps) {
    for (int32_t id : {100, 101, 102, 103, 124, 125, 150}) {
        SCOPED_TRACE(id);
        // A count of zero is valid: the form opens without tabs, and displaying and reading
        // succeed without creating a step.
        auto technique = MakeTechnique(id, 0);
        auto form = Open(*technique);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(TabTexts(form.get()).isEmpty());
        EXPECT_TRUE(form->DisplayParameters());
        EXPECT_TRUE(form->ReadParameters());
        EXPECT_EQ(technique->FileParams->GetNbSteps(), 0);
    }
    auto technique = MakeTechnique(101, 0);
    auto form = Open(*technique);
    // Fields that belong to a step have nowhere to store a value and are disabled. The record
    // period belongs to the whole technique and stays editable.
    EXPECT_FALSE(Child<QWidget>(form.get(), "ne_ApplyEwe")->isEnabled());
    EXPECT_FALSE(Child<QWidget>(form.get(), "tecmbo_Duration")->isEnabled());
    EXPECT_TRUE(Child<QWidget>(form.get(), "ne_RecordEveryDT")->isEnabled());
    // Unlike removal from a single step, which is silently ignored, removal with no step at all is
    // reported. Add then creates the first step and enables its fields.
    Click(form.get(), "SpeedButtonRemove");
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "Cannot remove the step #0 from the selected technique !");
    Click(form.get(), "SpeedButtonAdd");
    EXPECT_EQ(technique->FileParams->GetNbSteps(), 1);
    EXPECT_TRUE(Child<QWidget>(form.get(), "ne_ApplyEwe")->isEnabled());
}

TEST_F(TechniqueForms, NoStepChangeWhileRunning) {
    auto technique = MakeTechnique(101, 2);
    auto form = Open(*technique);
    // The run starts after the form was opened, so the buttons have to ask the device at each
    // click. Each refused click gives its own box.
    Device.Running = true;
    Click(form.get(), "SpeedButtonAdd");
    Click(form.get(), "SpeedButtonRemove");
    EXPECT_EQ(technique->FileParams->GetNbSteps(), 2);
    ASSERT_EQ(Boxes.Shown().size(), 2u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Operation not allowed : experiment is still running !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
    // A form without technique does nothing and shows nothing.
    TTechniqueForm bare(&Device, nullptr);
    EXPECT_EQ(bare.GetNbSteps(), 0);
    // Device is still running here, so the count staying at 2 shows that a missing technique ends
    // the call before the running state could raise a box.
    bare.AddStep(0);
    bare.RemoveStep(0);
    EXPECT_EQ(Boxes.Shown().size(), 2u);
    EXPECT_FALSE(bare.DisplayParameters());
}

TEST_F(TechniqueForms, ChronopotentiometryShowsMillivolts) {
    auto technique = MakeTechnique(102, 1, false);
    Set(*technique, "dE (V)", 0.005);
    Set(*technique, "unit I", 2);
    Set(*technique, "vs. init.", 1);
    Set(*technique, "I Range", 10);
    auto form = Open(*technique);
    // The technique stores volts and the control shows millivolts: 0.005 becomes 5, and the 10
    // entered below is stored as 0.01.
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_RecordEveryDE"), 5.0);
    // The literal is split because a hexadecimal escape takes as many hex digits as follow, and
    // the letter A is one. Joined, the second escape would swallow it.
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmboIUnit")->currentText(), QString::fromUtf8("\xC2\xB5"
                                                                                          "A"));
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmboVSIUnit")->currentText(), "Iinit");
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmbo_IRange")->currentText(), "1 A");
    Enter(form.get(), "ne_RecordEveryDE", 10);
    // For this list the index and the stored unit code agree, so index 3 is read back as 3.
    Child<QComboBox>(form.get(), "cmboIUnit")->setCurrentIndex(3);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_DOUBLE_EQ(Get(*technique, "dE (V)"), 0.01);
    EXPECT_EQ(Get(*technique, "unit I"), 3);
}

TEST_F(TechniqueForms, ValuesTypedByTheUser) {
    auto technique = MakeTechnique(102, 2, false);
    Set(*technique, "dE (V)", 0.005);
    SetStep(*technique, "I", 1, 2.5);
    auto form = Open(*technique);
    form->show();
    // Focus and keyboard events depend on an active window, so the form is shown and the test
    // waits for activation before it types.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Types as a user would: click the field, select the old text so that the keys replace it, and
    // commit with Return. A failed ASSERT_NE leaves only this lambda, not the whole test.
    auto type = [&](const char* name, const char* keys) {
        auto* edit = Child<foundation::TNumEdit>(form.get(), name);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, 5));
        foundation::TLocalEdit* box = edit->Editor();
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, keys);
        QTest::keyClick(box, Qt::Key_Return);
    };
    type("ne_RecordEveryDE", "10");
    // A click on the second tab: the first step's edit is kept, the second step is shown.
    type("ne_ApplyI", "-1.5");
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_ApplyI"), -1.5);
    QTabBar* tabs = Child<QTabBar>(form.get(), "TabSetSteps");
    // The click itself has to store -1.5 in step 0 before step 1 is displayed; otherwise the 2.5
    // now in the control would be read back and the first edit lost.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_ApplyI"), 2.5);
    EXPECT_EQ(Child<QLabel>(form.get(), "lblStepI")->text(), "2");
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_DOUBLE_EQ(Get(*technique, "dE (V)"), 0.01);
    // dE was typed once, on the first tab, and is expected in the second step too because both
    // steps share it.
    EXPECT_DOUBLE_EQ(Get(*technique, "dE (V)", 1), 0.01);
    EXPECT_DOUBLE_EQ(Get(*technique, "I", 0), -1.5);
    EXPECT_DOUBLE_EQ(Get(*technique, "I", 1), 2.5);
}

TEST_F(TechniqueForms, DurationsTravelAsValueAndUnit) {
    auto technique = MakeTechnique(101, 2);
    // Unit 6 is shown as hours, minutes and seconds, with the value kept in seconds: 3725 = 1 *
    // 3600 + 2 * 60 + 5, hence 01:02:05.
    SetStep(*technique, "t", 0, 3725);
    SetStep(*technique, "unit t", 0, 6);
    SetStep(*technique, "t", 1, 2.5);
    SetStep(*technique, "unit t", 1, 3);
    auto form = Open(*technique);
    auto* duration = Child<TTimeEditCombo>(form.get(), "tecmbo_Duration");
    EXPECT_EQ(duration->GetTimeUnit(), 6);
    EXPECT_EQ(duration->MaskEdit()->text(), "01:02:05");
    SelectTab(form.get(), 1);
    EXPECT_EQ(duration->GetTimeUnit(), 3);
    EXPECT_DOUBLE_EQ(duration->GetValue(), 2.5);
    // Value and unit are both changed in the control, and leaving the tab stores them as a pair in
    // step 1. ReadParameters is not needed for this, and step 0 keeps its 3725.
    duration->SetTimeUnit(4);
    duration->SetValue(12);
    SelectTab(form.get(), 0);
    EXPECT_EQ(Get(*technique, "unit t", 1), 4);
    EXPECT_DOUBLE_EQ(Get(*technique, "t", 1), 12);
    EXPECT_DOUBLE_EQ(Get(*technique, "t", 0), 3725);
}

TEST_F(TechniqueForms, CodesTheListsCannotShowAreKept) {
    auto technique = MakeTechnique(101, 1);
    Set(*technique, "E Range", 7);   // +/-15 V: not offered
    Set(*technique, "I Range", -1);  // "none": not offered
    Set(*technique, "Bandwidth", 0); // not offered
    Set(*technique, "vs. init.", 3); // Eprev: not offered
    Set(*technique, "unit dI", 9);   // no current unit
    Set(*technique, "unit t", 9);    // no time unit
    Set(*technique, "t", 42);
    const auto before = Snapshot(*technique);
    auto form = Open(*technique);
    for (const char* list : {"cmbo_ERange", "cmbo_IRange", "cmbo_Bandwidth", "cmboVSEUnit", "cmbodIUnit"})
        EXPECT_EQ(Child<QComboBox>(form.get(), list)->currentIndex(), -1) << list;
    // Reading must skip a list without selection. Writing its -1, or a first entry chosen as a
    // substitute, would change the technique merely by opening and closing the form. The whole
    // snapshot is compared, so the units and the duration of 42 are covered as well.
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(Snapshot(*technique), before);
}

TEST_F(TechniqueForms, CyclicVoltammetryFixedFields) {
    auto technique = MakeTechnique(103, 1);
    Set(*technique, "E1 (V)", 1.2);
    Set(*technique, "E1 (V) / vs. init.", 2);
    Set(*technique, "Average", 1);
    Set(*technique, "dE (V)", 0.001);
    auto form = Open(*technique);
    EXPECT_TRUE(TabTexts(form.get()).isEmpty());
    // Not just an empty tab bar: this form has none at all, so code that works with steps must
    // cope with its absence.
    EXPECT_EQ(form->findChild<QTabBar*>("TabSetSteps"), nullptr);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_E1"), 1.2);
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmboE1VSEUnit")->currentText(), "Eoc");
    EXPECT_TRUE(Child<QCheckBox>(form.get(), "cbAverageOverDE")->isChecked());
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_RecordEveryDE"), 1.0);
    Child<QCheckBox>(form.get(), "cbAverageOverDE")->setChecked(false);
    Enter(form.get(), "ne_MeasureTo", 80);
    // The edit limits the entry to 50, so 50 is what gets stored. The reference code 2, shown as
    // "Eoc", is not touched and must come back as it was.
    Enter(form.get(), "ne_Ef", 60); // beyond the limit: 50
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(Get(*technique, "Average"), 0);
    EXPECT_EQ(Get(*technique, "to (%)"), 80);
    EXPECT_EQ(Get(*technique, "Ef (V)"), 50);
    EXPECT_EQ(Get(*technique, "E1 (V) / vs. init."), 2);
}

TEST_F(TechniqueForms, OpenCircuitVoltageOnlyHasThePotentialRange) {
    for (int32_t id : {100, 500}) {
        auto technique = MakeTechnique(id, 1);
        Set(*technique, "dER (V)", 0.002);
        auto form = Open(*technique);
        EXPECT_NE(form->findChild<QComboBox*>("cmbo_ERange"), nullptr);
        EXPECT_EQ(form->findChild<QComboBox*>("cmbo_IRange"), nullptr);
        EXPECT_EQ(form->findChild<QComboBox*>("cmbo_Bandwidth"), nullptr);
        // The selector object exists in this form too, but it is bound to no list. Callers can use
        // IRangeCmbo without a check for null, though its ComboBox is null.
        EXPECT_EQ(form->IRangeCmbo->ComboBox(), nullptr);
        EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_RecordEveryDEr"), 2.0);
    }
}

TEST_F(TechniqueForms, PotentiodynamicInitialPointAndScanPoints) {
    // Step 0 is the initial point and has a field of its own; the tabs cover only the scan points.
    // Three steps therefore give two tabs, and tab 0 edits step 1.
    auto technique = MakeTechnique(124, 3);
    SetStep(*technique, "Ewe (V)", 0, -0.2);
    SetStep(*technique, "Ewe (V)", 1, 0.5);
    SetStep(*technique, "Ewe (V)", 2, 1.0);
    auto form = Open(*technique);
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1", "2"}));
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_Ei"), -0.2);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_VertexEwe"), 0.5);
    EXPECT_EQ(Child<QLabel>(form.get(), "lblStepE")->text(), "1");

    // Add on tab 1 after editing it to 0.6 V.
    Enter(form.get(), "ne_VertexEwe", 0.6);
    // Steps -0.2, 0.5, 1.0 become -0.2, 0.6, 0.5, 1.0: the edit is kept and the new point follows
    // it with the old 0.5. Here the selection stays on the edited tab, whereas the CA form moves
    // to the new one.
    Click(form.get(), "SpeedButtonAdd");
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Child<QTabBar>(form.get(), "TabSetSteps")->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 1), 0.6);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 2), 0.5);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 3), 1.0);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 0), -0.2);

    // Remove on tab 1 twice: the initial point and one scan point remain.
    Click(form.get(), "SpeedButtonRemove");
    Click(form.get(), "SpeedButtonRemove");
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1"}));
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_VertexEwe"), 1.0);
    // The smallest number of steps here is two, the initial point and one scan point. A further
    // click is ignored without a box.
    Click(form.get(), "SpeedButtonRemove");
    EXPECT_EQ(technique->FileParams->GetNbSteps(), 2);
    EXPECT_TRUE(Boxes.Texts().empty());

    // The initial point is stored in step 0 whichever tab is selected, and the scan point beside
    // it must not change.
    Enter(form.get(), "ne_Ei", 0.1);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 0), 0.1);
    EXPECT_DOUBLE_EQ(Get(*technique, "Ewe (V)", 1), 1.0);
}

TEST_F(TechniqueForms, GalvanodynamicUnitsPerPoint) {
    auto technique = MakeTechnique(125, 3, false);
    SetStep(*technique, "unit I", 0, 1);
    SetStep(*technique, "unit I", 1, 2);
    SetStep(*technique, "unit I", 2, 3);
    SetStep(*technique, "unit dI/dt", 2, 4);
    auto form = Open(*technique);
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmboIiUnit")->currentText(), "mA");
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmboIUnit")->currentText(), QString::fromUtf8("\xC2\xB5"
                                                                                          "A"));
    // Tab 1 stands for step 2 because the initial point has no tab. The list therefore shows unit
    // 3, nA, and the scan rate list shows unit 4, pA/s.
    SelectTab(form.get(), 1);
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmboIUnit")->currentText(), "nA");
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmboScanRateUnit")->currentText(), "pA/s");
    EXPECT_EQ(Child<QLabel>(form.get(), "lblStepI")->text(), "2");
    // Index 0 goes to step 2 only; the initial point keeps unit 1, so the two current units are
    // independent.
    Child<QComboBox>(form.get(), "cmboIUnit")->setCurrentIndex(0);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(Get(*technique, "unit I", 2), 0);
    EXPECT_EQ(Get(*technique, "unit I", 0), 1);
}

TEST_F(TechniqueForms, LoopStoresAWholeTechniqueNumberOfAtLeastOne) {
    auto technique = MakeTechnique(150, 1);
    Set(*technique, "goto Ne", 0);
    Set(*technique, "nt times", 3);
    auto form = Open(*technique);
    // The stored 0 lies below the minimum, so the edit shows 1, and reading stores what is shown
    // even though the user has entered nothing.
    EXPECT_EQ(Shown(form.get(), "ne_TechNumber"), 1.0); // the edit's minimum
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(technique->FileParams->GetValue(Slot(*technique, "goto Ne"), 0),
              catalogue::TVariant(int32_t{1}));
    // Rounded to the nearest whole number, 3.7 is stored as 4; cutting off the fraction would give
    // 3. The comparison with an int32_t variant also checks the stored type.
    Enter(form.get(), "ne_TechNumber", 3.7);
    // This is 2^32 - 1, which the edit accepts. It is limited to 2^31 - 1 on storing, so it does
    // not wrap round to a negative count.
    Enter(form.get(), "ne_LoopNtimes", 4294967295.0);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(technique->FileParams->GetValue(Slot(*technique, "goto Ne"), 0),
              catalogue::TVariant(int32_t{4}));
    // The stored integer cannot hold more than its own range.
    EXPECT_EQ(technique->FileParams->GetValue(Slot(*technique, "nt times"), 0),
              catalogue::TVariant(int32_t{2147483647}));
}

TEST_F(TechniqueForms, FrameHelpers) {
    auto technique = MakeTechnique(101, 1);
    auto form = Open(*technique);
    EXPECT_EQ(GetTabIndex(form.get()), 0);
    // The form has one tab, so index 3 does not exist and the request leaves the selection at 0.
    SelectTabIndex(form.get(), 3);
    EXPECT_EQ(GetTabIndex(form.get()), 0);
    UnDock(form.get());
    EXPECT_EQ(form->HostedControl, nullptr);
    QScrollArea site;
    // Ownership leaves the unique_ptr because a docked form belongs to its parent widget, and
    // keeping both owners would delete it twice. The scroll area is declared after the technique
    // and is destroyed before it, so the form goes while its technique still exists.
    TTechniqueForm* raw = form.release();
    DockInto(raw, &site);
    SetColor(raw, kFormColor);
    EXPECT_EQ(raw->palette().color(QPalette::Window), kFormColor);
    // The form becomes a child of the scroll area's inner widget, not of the area itself, and
    // docking must leave it unhidden.
    EXPECT_EQ(raw->parentWidget(), site.widget());
    EXPECT_FALSE(raw->isHidden());
}

} // namespace
} // namespace lu::editors::test
