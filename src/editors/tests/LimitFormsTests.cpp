// The limit tests: the configuration word, the enabling of the test rows and the charge mark as
// rules, and the four forms with limit tests offscreen (test rows of the shown step, the limits of a
// sweep's sequence stored in the step before its vertex).
#include <QCheckBox>
#include <QLabel>

#include "FormTestSupport.h"
#include "editors/LimitTestRules.h"
#include "editors/ui/LuTechniqueFrm_Limits.h"

namespace lu::editors::test {
namespace {

using techniques::TTechnique;

TEST(LimitTestRules, WordPacksTheRow) {
    struct TCase {
        TLimitTest Test;
        uint32_t Word;
    };
    // The word holds the active flag in bit 0, the AND flag in bit 1, the > flag in bit 2 and the
    // variable from bit 5 up. For the active Q < row joined by AND that is 1 + 2 + 0 + 4 * 32 =
    // 131; the last case pushes a variable into bit 31.
    const TCase cases[] = {
        {{true, 0, 1, 0}, 5},   // E > , OR
        {{true, 1, 0, 4}, 131}, // Q < , AND
        {{true, 0, 1, 3}, 101}, // I > , OR
        {{false, 0, 0, 0}, 0},  // an inactive E < , OR
        {{false, 1, 1, 2}, 70}, // an inactive row keeps its fields
        {{true, 0, 0, 1u << 26}, 1u + (1u << 31)},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PackLimitTest(c.Test), c.Word);
        // Unpacking has to give back every field, also for an inactive row, so that a row which is
        // switched off keeps its variable, sign and logic for the next time.
        EXPECT_EQ(UnpackLimitTest(c.Word), c.Test) << c.Word;
    }
    // Of the 32 bits 5 lie below the variable, which leaves 27 ones. A sign-extending shift would
    // fill the top with ones and give a different number.
    EXPECT_EQ(UnpackLimitTest(0xFFFFFFFFu).Variable, 0x7FFFFFFu); // unsigned shift
}

TEST(LimitTestRules, RowsAreActivatedInOrder) {
    using A = std::array<bool, 3>;
    // The row index counts from 0 here. Ticking row 2 also ticks rows 0 and 1, because the active
    // rows must form an unbroken run from the first.
    EXPECT_EQ(ClickLimitTestBox({false, false, false}, 2, true), (A{true, true, true}));
    EXPECT_EQ(ClickLimitTestBox({true, true, true}, 0, false), (A{false, false, false}));
    // Unticking works the other way: the clicked row and the rows after it are cleared, while
    // those before it stay. Clicking off index 1 of three active rows leaves only the first.
    EXPECT_EQ(ClickLimitTestBox({true, true, true}, 1, false), (A{true, false, false}));
    EXPECT_EQ(ClickLimitTestBox({false, false, false}, 1, true), (A{true, true, false}));
    // An index past the last row gives the states back unchanged.
    EXPECT_EQ(ClickLimitTestBox({true, false, false}, 5, true), (A{true, false, false}));

    const TLimitRowsEnabled all = LimitRowsEnabled({true, true, true});
    EXPECT_EQ(all.Row, (A{true, true, true}));
    EXPECT_EQ(all.Logic, (std::array<bool, 2>{true, true}));
    EXPECT_TRUE(all.Exit);
    const TLimitRowsEnabled first = LimitRowsEnabled({true, false, false});
    // A logic list joins its row to the next one, so with only the first row active neither list
    // has anything to join, although the exit condition is already available.
    EXPECT_EQ(first.Logic, (std::array<bool, 2>{false, false}));
    EXPECT_TRUE(first.Exit);
    EXPECT_FALSE(LimitRowsEnabled({false, false, false}).Exit);
}

class LimitForms : public FactoryFormTest {
protected:
    // Titles of the configuration words of rows 1 to 3, so the index is the row number less one.
    // Titles are shared between uses of a slot and have to be given in full.
    static constexpr const char* kWord[] = {"Bandwidth / Test1_Config", "Test2_Config",
                                            "Test2_Value / Test1_Config"};
    // Titles of the limit values in the same row order. The third differs from the first only by
    // its "#2" suffix; without it both would name the same parameter.
    static constexpr const char* kValue[] = {"Test1_Config / Test1_Value", "Test2_Value",
                                             "Test1_Config / Test1_Value #2"};
    static QComboBox* List(QWidget* form, const char* name) { return Child<QComboBox>(form, name); }
    // Rows count from 1 here, as in the control names, and not from 0 as in ClickLimitTestBox and
    // kWord.
    static QCheckBox* Box(QWidget* form, int row) {
        const std::string name = "cbTest" + std::to_string(row) + "Active";
        return Child<QCheckBox>(form, name.c_str());
    }
    static void Pick(QWidget* form, const char* list, const char* text) {
        QComboBox* box = List(form, list);
        // findText gives -1 for a text the list does not hold, and setCurrentIndex(-1) then
        // empties the selection. A wrong text therefore shows up only in the checks that follow,
        // not here.
        box->setCurrentIndex(box->findText(QString::fromUtf8(text)));
    }
};

TEST_F(LimitForms, RegisteredForTheirIds) {
    const std::pair<int32_t, const char*> cases[] = {{155, "TfTechniqueFrm_CPLIMIT"},
                                                     {156, "TfTechniqueFrm_GDYNLIMIT"},
                                                     {157, "TfTechniqueFrm_CALIMIT"},
                                                     {158, "TfTechniqueFrm_PDYNLIMIT"}};
    for (const auto& [id, name] : cases) {
        auto technique = MakeTechnique(id, 3);
        auto form = Open(*technique);
        ASSERT_NE(form, nullptr) << id;
        EXPECT_STREQ(form->FormClassName(), name);
        EXPECT_EQ(Child<QToolButton>(form.get(), "SpeedButtonAdd")->toolTip(), "Add a new sequence");
    }
}

// Defaults read back unchanged, but for the inactive words of the current-based forms, which take "I"
// where the form writes them.
TEST_F(LimitForms, FactoryDefaultsReadBack) {
    for (int32_t id : {155, 156, 157, 158}) {
        SCOPED_TRACE(id);
        auto technique = techniques::TechniqueFactory().CreateTech(id, nullptr);
        if (!technique) continue; // not made by the factory yet
        // Taken before the form is opened, so that a change made by opening counts as a difference
        // just like one made by ReadParameters. It is indexed by parameter first and step second.
        const auto before = Snapshot(*technique);
        auto form = Open(*technique);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->ReadParameters());
        const bool currentBased = id == 157 || id == 158;
        for (int32_t i = 0; i < technique->FileParams->count(); ++i)
            for (int32_t s = 0; s < technique->FileParams->GetNbSteps(); ++s) {
                const double was = NumberOf(before[static_cast<size_t>(i)][static_cast<size_t>(s)]);
                const double now = NumberOf(technique->FileParams->GetValue(i, s));
                const bool word = i == Slot(*technique, kWord[0]) || i == Slot(*technique, kWord[1]) ||
                                  i == Slot(*technique, kWord[2]);
                // These forms have no list item for variable code 0, so a word they write takes
                // the code 3 of "I", which adds 3 * 32 = 96. The unchanged value is accepted too,
                // since words of steps that are not shown are not rewritten.
                if (currentBased && word && UnpackLimitTest(static_cast<uint32_t>(was)).Variable == 0)
                    EXPECT_TRUE(now == was || now == was + 96)
                        << technique->FileParams->GetTitle(i) << " step " << s;
                else
                    EXPECT_EQ(now, was) << technique->FileParams->GetTitle(i) << " step " << s;
            }
    }
}

TEST_F(LimitForms, TestRowsAreStoredAsWords) {
    auto cp = MakeTechnique(155, 2);
    // The form works on the technique it was opened with, so the technique is declared first and
    // is destroyed after the form.
    auto form = Open(*cp);
    Box(form.get(), 1)->click();
    Pick(form.get(), "cmbTest1Var", "E");
    Pick(form.get(), "cmbTest1Sign", ">");
    Pick(form.get(), "cmbTest1Logic", "OR");
    Enter(form.get(), "neTest1Value", 1.2);
    Pick(form.get(), "cmbExit", "Stop Experiment");
    ASSERT_TRUE(form->ReadParameters());
    // Active 1, OR 0, > 4 and variable E with code 0 give 5.
    EXPECT_EQ(Get(*cp, kWord[0]), 5);
    EXPECT_NEAR(Get(*cp, kValue[0]), 1.2, 1e-6);
    EXPECT_EQ(Get(*cp, "Exit_Cond"), 2);
    EXPECT_EQ(Get(*cp, kWord[0], 1), 0) << "only the shown step";

    // Q < 0.5 joined by AND to E > 1.0 joined by OR.
    Box(form.get(), 2)->click();
    Pick(form.get(), "cmbTest1Var", "Q");
    Pick(form.get(), "cmbTest1Sign", "<");
    Pick(form.get(), "cmbTest1Logic", "AND");
    Enter(form.get(), "neTest1Value", 0.5);
    Pick(form.get(), "cmbTest2Var", "E");
    Pick(form.get(), "cmbTest2Sign", ">");
    Pick(form.get(), "cmbTest2Logic", "OR");
    Enter(form.get(), "neTest2Value", 1.0);
    ASSERT_TRUE(form->ReadParameters());
    // Row 1 is now 1 + 2 + 0 + 4 * 32 = 131. Row 2 carries the E > OR setting that row 1 had
    // before, so its word is 5.
    EXPECT_EQ(Get(*cp, kWord[0]), 131);
    EXPECT_EQ(Get(*cp, kWord[1]), 5);
    EXPECT_EQ(form->ChargeLimitActive, std::optional<bool>(true));

    // A second form on the same technique starts from the stored words alone, which shows that
    // they decode to the same rows and that the unit labels follow the decoded variable.
    auto again = Open(*cp);
    EXPECT_TRUE(Box(again.get(), 1)->isChecked());
    EXPECT_TRUE(Box(again.get(), 2)->isChecked());
    EXPECT_FALSE(Box(again.get(), 3)->isChecked());
    EXPECT_EQ(List(again.get(), "cmbTest1Var")->currentText(), "Q");
    EXPECT_EQ(List(again.get(), "cmbTest1Sign")->currentText(), "<");
    EXPECT_EQ(List(again.get(), "cmbTest1Logic")->currentText(), "AND");
    EXPECT_EQ(List(again.get(), "cmbTest2Var")->currentText(), "E");
    EXPECT_EQ(List(again.get(), "cmbTest2Sign")->currentText(), ">");
    EXPECT_EQ(Child<QLabel>(again.get(), "lbTest1Unit")->text(), "C");
    EXPECT_EQ(Child<QLabel>(again.get(), "lbTest2Unit")->text(), "V");
    EXPECT_EQ(List(again.get(), "cmbExit")->currentText(), "Stop Experiment");
}

TEST_F(LimitForms, ThirdWordNeverJoinsAndCurrentFormsShowI) {
    auto ca = MakeTechnique(157, 1);
    // The word is 103 and has the AND bit set on purpose: the third row has no following row to
    // join, so reading the form must drop that bit.
    SetStep(*ca, kWord[2], 0, 1 + 2 + 4 + 96); // active, AND, I >
    SetStep(*ca, kValue[1], 0, 0.0005);        // a current limit of 0.5 mA
    auto form = Open(*ca);
    EXPECT_EQ(List(form.get(), "cmbTest1Var")->currentText(), "I"); // word 0: no item of code 0
    EXPECT_EQ(Child<QLabel>(form.get(), "lbTest1Unit")->text(), "A");
    ASSERT_TRUE(form->ReadParameters());
    // 103 less the AND bit of 2 leaves 101; the active flag, the sign and the variable are
    // untouched.
    EXPECT_EQ(Get(*ca, kWord[2]), 1 + 4 + 96);
    EXPECT_EQ(Get(*ca, kWord[0]), 96); // the inactive word takes "I"
    EXPECT_NEAR(Get(*ca, kValue[1]), 0.0005, 1e-12);
}

TEST_F(LimitForms, CheckBoxesKeepTheRowsInOrder) {
    auto cp = MakeTechnique(155, 1);
    auto form = Open(*cp);
    // There is no logic list for the third row. The exit list belongs here because it follows the
    // same rule: it is usable as soon as one row is active.
    const char* rowControls[] = {"cmbTest1Var",  "cmbTest1Sign",  "neTest1Value",  "cmbTest2Var",
                                 "cmbTest2Sign", "neTest2Value",  "cmbTest3Var",   "cmbTest3Sign",
                                 "neTest3Value", "cmbTest1Logic", "cmbTest2Logic", "cmbExit"};
    for (const char* name : rowControls)
        EXPECT_FALSE(Child<QWidget>(form.get(), name)->isEnabled()) << name;
    // From the empty state a click on the last box has to activate the rows before it as well,
    // which enables all the controls in the list at once.
    Box(form.get(), 3)->click();
    for (int row = 1; row <= 3; ++row)
        EXPECT_TRUE(Box(form.get(), row)->isChecked()) << row;
    for (const char* name : rowControls)
        EXPECT_TRUE(Child<QWidget>(form.get(), name)->isEnabled()) << name;
    Box(form.get(), 1)->click();
    for (int row = 1; row <= 3; ++row) {
        EXPECT_FALSE(Box(form.get(), row)->isChecked()) << row;
        // The boxes themselves stay enabled when nothing is active; otherwise no row could be
        // switched on again.
        EXPECT_TRUE(Box(form.get(), row)->isEnabled()) << row;
    }
    for (const char* name : rowControls)
        EXPECT_FALSE(Child<QWidget>(form.get(), name)->isEnabled()) << name;
}

TEST_F(LimitForms, ChargeMarkFollowsEveryStep) {
    auto cp = MakeTechnique(155, 2);
    // Active flag 1 plus variable code 4 in bit 5 and up, 4 * 32 = 128. It is put in the second
    // row of step 1, while the form opens on step 0.
    SetStep(*cp, kWord[1], 1, 1 + 128); // an active Q test in the second step only
    auto form = Open(*cp);
    ASSERT_TRUE(form->ReadParameters());
    // The shown step has no Q test of its own, so the mark can only be true if all steps are
    // looked at, not just the one on screen.
    EXPECT_EQ(form->ChargeLimitActive, std::optional<bool>(true));
    SelectTab(form.get(), 1);
    EXPECT_TRUE(Box(form.get(), 2)->isChecked());
    Box(form.get(), 2)->click(); // clears the Q test
    // The mark is worked out when the parameters are read, so the cleared box counts only after
    // this call.
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(form->ChargeLimitActive, std::optional<bool>(false));
}

TEST_F(LimitForms, SweepSequencesShowTheLimitsOfTheStepBefore) {
    auto pdyn = MakeTechnique(158, 4);
    // Each step gets values that tell its number: step 2 holds 0.2 V, 20 mV/s and a limit of
    // 0.003. The checks can thus tell which step a field was taken from.
    for (int s = 0; s < 4; ++s) {
        SetStep(*pdyn, "Ewe (V)", s, 0.1 * s);
        SetStep(*pdyn, "dE/dt (mV/s)", s, 10.0 * s);
        SetStep(*pdyn, kValue[0], s, 0.001 * (s + 1)); // the limits of step s
    }
    auto form = Open(*pdyn);
    // A sweep needs a start and a vertex, so four steps make three sequences and tab index t shows
    // the vertex of step t + 1.
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1", "2", "3"}));
    SelectTab(form.get(), 1);
    EXPECT_EQ(Child<QLabel>(form.get(), "Label11")->text(), "2");
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_VertexEwe"), 0.2);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_ScanRate"), 20);
    EXPECT_NEAR(Shown(form.get(), "neTest1Value"), 0.002, 1e-12); // stored in step 1
    // Sequence 2 goes with its vertex, step 2. The old step 3 moves up to index 2 and brings its
    // 0.3 V, while the limit still comes from step 1 and remains 0.002.
    Click(form.get(), "SpeedButtonRemove");
    ASSERT_EQ(pdyn->FileParams->GetNbSteps(), 3);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_VertexEwe"), 0.3); // the former vertex 3
    EXPECT_NEAR(Shown(form.get(), "neTest1Value"), 0.002, 1e-12);

    auto two = MakeTechnique(156, 2);
    // The new form is built before the old one is released, and the first technique is still alive
    // at that point.
    form = Open(*two);
    EXPECT_EQ(TabTexts(form.get()), QStringList{"1"});
    Click(form.get(), "SpeedButtonRemove");
    // Two steps are the least a sweep can have, start and vertex, so removing the only sequence
    // does nothing.
    EXPECT_EQ(two->FileParams->GetNbSteps(), 2);
}

TEST_F(LimitForms, AddingASequenceKeepsTheShownEntries) {
    auto pdyn = MakeTechnique(158, 3);
    for (int s = 0; s < 3; ++s) {
        SetStep(*pdyn, "Ewe (V)", s, 0.1 * s);
        SetStep(*pdyn, kValue[0], s, 0.001 * (s + 1));
    }
    auto form = Open(*pdyn);
    SelectTab(form.get(), 1);
    // The stored values of this sequence are 0.2 V in step 2 and 0.002 in step 1. The two entries
    // differ from them and are not read before the button is pressed, so the test can tell typed
    // values from stored ones.
    Enter(form.get(), "ne_VertexEwe", 0.9);
    Enter(form.get(), "neTest1Value", 0.042);
    Click(form.get(), "SpeedButtonAdd");
    ASSERT_EQ(pdyn->FileParams->GetNbSteps(), 4);
    // The selection stays on the sequence being edited; the new one is inserted behind it at tab
    // index 2.
    EXPECT_EQ(Child<QTabBar>(form.get(), "TabSetSteps")->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_VertexEwe"), 0.9);
    EXPECT_NEAR(Shown(form.get(), "neTest1Value"), 0.042, 1e-12);
    SelectTab(form.get(), 2); // the new sequence: what the shown one had stored before
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_VertexEwe"), 0.2);
    EXPECT_NEAR(Shown(form.get(), "neTest1Value"), 0.002, 1e-12);
}

TEST_F(LimitForms, RecordFieldInMillivolts) {
    auto pdyn = MakeTechnique(158, 2);
    Set(*pdyn, "dE (V)", 0.005);
    auto form = Open(*pdyn);
    EXPECT_DOUBLE_EQ(Shown(form.get(), "ne_RecordEveryDE"), 5.0);
    Enter(form.get(), "ne_RecordEveryDE", 2.5);
    ASSERT_TRUE(form->ReadParameters());
    // The field works in millivolts and the parameter in volts, so 2.5 is stored as 0.0025. It is
    // looked up in step 1, the vertex of the only sequence.
    EXPECT_DOUBLE_EQ(Get(*pdyn, "dE (V)", 1), 0.0025);
}

} // namespace
} // namespace lu::editors::test
