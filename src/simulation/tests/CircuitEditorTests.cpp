// The circuit model editor (its list, the checks before a circuit joins it, what OK writes, the pane of
// the selected circuit, the completion of a typed circuit) and the pseudo-capacitance conversion with
// its window, offscreen.
#include "analysis/tests/NoAnalysisTargets.h"
#include "simulation/CircuitEditor.h"
#include "simulation/CircuitLists.h"
#include "simulation/PseudoCapacitance.h"
#include "simulation/SimulationServices.h"
#include "simulation/SimulationSession.h"
#include "simulation/ui/EditZModelWin.h"
#include "simulation/ui/PseudoCapaWin.h"
#include "simulation/ui/ZFitPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <optional>

#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "analysis/ui/ParameterGrids.h"
#include "foundation/UserSettings.h"

using namespace lu::simulation;

namespace {

// The user settings of the circuit lists, put back after each test; the user circuits are the test's own.
class CircuitEditorTest : public ::testing::Test {
protected:
    // The settings object is shared by the whole program, so it is copied before anything is
    // changed. The two user circuits follow the 135 predefined ones and get the list indices 135
    // and 136; option 0 shows every circuit.
    void SetUp() override {
        SavedSettings = lu::foundation::UserSettings();
        Simulation.UserCircuits = {"R1+L2/(R2+C3)", "Q9/R9"};
        auto& s = lu::foundation::UserSettings();
        s.CurCircuit = 0;
        s.DisplayCircuitOpt = 0;
        s.DisplayCircuitNbElts = 4;
        s.DisplayCircuitElts = "R,C";
    }
    void TearDown() override { lu::foundation::UserSettings() = SavedSettings; }
    TSimulationSession Simulation;
    lu::foundation::TUserSettings SavedSettings;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(CircuitEditorTest, TheChecksBeforeACircuitJoinsTheList) {
    TCircuitListEditor editor;
    editor.Load(Simulation.UserCircuits, 0, 4, "", 0);
    // 135 predefined circuits plus the two of the fixture. The indices used below rest on this
    // count, so the test stops here if it differs.
    ASSERT_EQ(editor.Items().size(), 137u);
    // Three duplicates, two of them differing from their entry in case alone and one of a user
    // circuit, then a circuit that uses the same element twice.
    struct {
        std::string Text, Box;
    } refused[] = {
        {"C1/R1", "C1/R1 is already included into the circuit list !"},
        {"c1/r1", "c1/r1 is already included into the circuit list !"},
        {"q9/R9", "q9/R9 is already included into the circuit list !"},
        {"R1+R1", "circuit definition error : all circuits elements must be different"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(editor.AddCircuit(c.Text));
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{c.Box}) << c.Text;
        Boxes.Clear();
    }
    // A refusal leaves the list as it was.
    EXPECT_EQ(editor.Items().size(), 137u);

    // Differing only by its element numbers: one question, naming the first equivalent entry.
    Boxes.Answer({lu::platform::IDNO});
    EXPECT_FALSE(editor.AddCircuit("R1+C5/R5"));
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Circuit R1+C5/R5 is equivalent to circuit R1+C2/R2.\r\n"
                                       "Do you really want to add it ?"});
    Boxes.Clear();
    Boxes.Answer({lu::platform::IDYES});
    EXPECT_TRUE(editor.AddCircuit("R1+C5/R5"));
    EXPECT_EQ(Boxes.Texts().size(), 1u) << "asked once over the list, the predefined and the user circuits";
    Boxes.Clear();
    EXPECT_EQ(editor.Items().back(), "R1+C5/R5");
    // Indices count from 0: the 138th entry is appended at the end and becomes the selection, in
    // the list and in the working copy alike.
    EXPECT_EQ(editor.Selected(), 137);
    EXPECT_EQ(editor.Working().back(), "R1+C5/R5");

    // Modify, the moves and Remove touch user circuits only, in the list and in the working copy.
    editor.Select(kPredefinedCircuitCount);
    EXPECT_FALSE(editor.CanMoveUp()) << "the first user circuit";
    EXPECT_TRUE(editor.CanMoveDown());
    // The last predefined circuit. Removing it is refused without a box: the check of Texts()
    // after the real removal below finds that one question and nothing else.
    editor.Select(kPredefinedCircuitCount - 1);
    EXPECT_FALSE(editor.CanModify());
    EXPECT_FALSE(editor.RemoveSelected());
    // List index 136 is entry 136 - 135 = 1 of the working copy, which holds the user circuits
    // alone.
    editor.Select(136);
    EXPECT_TRUE(editor.ModifyCircuit("R1+Q5+L5"));
    EXPECT_EQ(editor.Working()[1], "R1+Q5+L5");
    // The circuit trades places with the one above it and the selection goes along, from 136 to
    // 135.
    editor.MoveUp();
    EXPECT_EQ(editor.Selected(), 135);
    EXPECT_EQ(editor.Working(), (std::vector<std::string>{"R1+Q5+L5", "R1+L2/(R2+C3)", "R1+C5/R5"}));
    Boxes.Answer({lu::platform::IDYES});
    // Still the circuit added above, since the move changed the order of the other two only. With
    // the last entry removed, the selection steps back to 136.
    editor.Select(137);
    EXPECT_TRUE(editor.RemoveSelected());
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Do you really want to remove the cicuit R1+C5/R5 ?"});
    Boxes.Clear();
    EXPECT_EQ(editor.Selected(), 136) << "the new last item";

    // What OK leaves: with every circuit shown, the list's tail and its index; with a filter, the
    // working copy and the index of the selected text in the whole list.
    TCircuitListEditor::TResult all = editor.Result(true);
    EXPECT_EQ(all.User, (std::vector<std::string>{"R1+Q5+L5", "R1+L2/(R2+C3)"}));
    EXPECT_EQ(all.CurCircuit, 136);
    // The text to select is found again ignoring case. Selected() counts within the filtered list,
    // whereas Result(false) must answer with the place in the whole list: 135 here, and 42 for
    // Q1/R1.
    editor.Refill(kFilterByLetters, 4, "Q1,R1", "r1+q5+l5");
    EXPECT_EQ(editor.Items()[editor.Selected()], "R1+Q5+L5");
    EXPECT_EQ(editor.Result(false).CurCircuit, 135);
    editor.Refill(kFilterByLetters, 4, "Q1,R1", "Q1/R1");
    EXPECT_EQ(editor.Result(false).CurCircuit, 42);
    editor.Refill(kFilterByLetters, 4, "Wd", "Q1/R1");
    EXPECT_EQ(editor.Result(false).CurCircuit, -1) << "filtered out: no selection";
}

TEST_F(CircuitEditorTest, ThePaneShowsTheDescriptionPicturesAndEquivalentCircuits) {
    const TCircuitDescription* d = FindCircuitDescription("C1/R1");
    // Stops the test on a null pointer, which the next check would dereference.
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->FormulaPicture, "zC1pR1");
    EXPECT_EQ(FindCircuitDescription("c1/r1"), nullptr) << "looked up by the exact text";

    TEditZModelWin win(Simulation.UserCircuits);
    win.show();
    // The edit takes over the spelling of the list. This matters because descriptions are looked
    // up by the exact text: with "c1/r1" kept as typed, no picture would be found.
    win.SetCircuit("c1/r1");
    EXPECT_EQ(win.tModel->text(), "C1/R1") << "found ignoring case";
    EXPECT_EQ(win.lDesc->text(), "");
    EXPECT_TRUE(win.iTransfertFunc->isVisible());
    // The property holds the name of the picture asked for; the pixmap check after it shows that
    // an image was really loaded under that name.
    EXPECT_EQ(win.iTransfertFunc->property("picture").toString(), "zC1pR1");
    EXPECT_FALSE(win.iTransfertFunc->pixmap().isNull());
    EXPECT_EQ(win.iNyquist->property("picture").toString(), "nC1pR1");
    EXPECT_GT(win.iNyquist->y(), win.lNyquist->y());
    EXPECT_FALSE(win.lEquivalentCircuit->isVisible());

    win.SetCircuit("Q1/(R1+Q2/R2)");
    EXPECT_TRUE(win.pAlpha1eqAlpha2->isVisible());
    for (QLabel* link : win.lEqCircuit)
        EXPECT_TRUE(link->isVisible());
    // Following a link works like choosing the circuit: both the edit and the selected row of the
    // list must move to it.
    win.EqCircuitClick(0);
    EXPECT_EQ(win.tModel->text(), "Q1/R1/(Q2+R2)");
    EXPECT_EQ(win.lbModel->currentItem()->text(), "Q1/R1/(Q2+R2)");

    // This circuit has a description but no formula picture, so the label must be hidden rather
    // than keep an earlier picture.
    win.SetCircuit("R1+C2/(R2+W2)");
    EXPECT_EQ(win.lDesc->text(), "Randles circuit");
    EXPECT_FALSE(win.iTransfertFunc->isVisible());

    win.SetCircuit("R1+Q5");
    EXPECT_EQ(win.tModel->text(), "R1+Q5") << "not listed: kept in the edit";
    EXPECT_EQ(win.lbModel->currentRow(), -1);
    // The first user circuit: it can be removed but not moved up among the predefined ones. The
    // caption counts from 1, so row 135 reads 136.
    win.lbModel->setCurrentRow(kPredefinedCircuitCount);
    EXPECT_FALSE(win.bUp->isEnabled());
    EXPECT_TRUE(win.bRemove->isEnabled());
    EXPECT_EQ(win.lCircuit->text(), "Circuit 136/137");
    win.lbModel->setCurrentRow(0);
    EXPECT_FALSE(win.bModify->isEnabled());
    EXPECT_FALSE(win.bRemove->isEnabled());

    // The number filter: four elements, then five.
    win.cbDisplayCircuitsWithNbElts->click();
    EXPECT_FALSE(win.cbDisplayAllCircuit->isChecked());
    const int four = win.lbModel->count();
    EXPECT_EQ(four, static_cast<int>(
                        BuildCircuitList(kFilterByCount, 4, Simulation.UserCircuits, "").Items.size()));
    win.bNbEltsInc->click();
    EXPECT_EQ(
        win.lbModel->count(),
        static_cast<int>(BuildCircuitList(kFilterByCount, 5, Simulation.UserCircuits, "").Items.size()));
    win.cbDisplayAllCircuit->click();
    EXPECT_EQ(win.lbModel->count(), 137);
}

TEST_F(CircuitEditorTest, TypingCompletesFromTheListAndBackspaceDoesNot) {
    TEditZModelWin win(Simulation.UserCircuits);
    win.show();
    win.SetCircuit("");
    win.tModel->setFocus();
    // Beeps are compared with this starting count, so any made while the window opened do not
    // matter.
    const int beeps = Boxes.Beeps();
    // The keys arrive one at a time and each may complete the text. The input is put in capitals,
    // and the tail is selected so that the next key overwrites it.
    QTest::keyClicks(win.tModel, "r1+c");
    EXPECT_EQ(win.tModel->text(), "R1+C1");
    EXPECT_EQ(win.tModel->selectedText(), "1") << "the completed tail is selected";
    EXPECT_EQ(win.lbModel->currentItem()->text(), "R1+C1");
    // Backspace deletes the selected tail. Completing again at this point would bring the "1"
    // straight back, and the user could never shorten the text.
    QTest::keyClick(win.tModel, Qt::Key_Backspace);
    EXPECT_EQ(win.tModel->text(), "R1+C");
    // A character that cannot belong to a circuit is refused: the text stays and there is one
    // beep.
    QTest::keyClick(win.tModel, 'x');
    EXPECT_EQ(win.tModel->text(), "R1+C");
    EXPECT_EQ(Boxes.Beeps(), beeps + 1);
}

TEST_F(CircuitEditorTest, OkWritesTheUserCircuitsAndCancelChangesNothing) {
    {
        TEditZModelWin win(Simulation.UserCircuits);
        win.SetCircuit("R1+Q5+L5");
        // No answer is scripted because no question is due: nothing in the list is equivalent to
        // this circuit. The window edits a copy, so the added entry is lost with Cancel.
        win.bAddClick();
        EXPECT_EQ(win.lbModel->count(), 138);
        win.bCancel->click();
    }
    EXPECT_EQ(Simulation.UserCircuits, (std::vector<std::string>{"R1+L2/(R2+C3)", "Q9/R9"}));

    TEditZModelWin win(Simulation.UserCircuits);
    // This time the circuit is typed but not added, so OK has to ask. After a yes it is appended
    // as the third user circuit, at index 135 + 2 = 137.
    win.SetCircuit("R1+Q5+L5");
    Boxes.Answer({lu::platform::IDYES});
    win.bOK->click();
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Warning : the circuit 'R1+Q5+L5' has not been added to "
                                       "the models list !\r\nDo you want to add it now ? "});
    Boxes.Clear();
    EXPECT_EQ(win.result(), QDialog::Accepted);
    EXPECT_EQ(Simulation.UserCircuits, (std::vector<std::string>{"R1+L2/(R2+C3)", "Q9/R9", "R1+Q5+L5"}));
    EXPECT_EQ(lu::foundation::UserSettings().CurCircuit, 137);
    EXPECT_EQ(lu::foundation::UserSettings().DisplayCircuitOpt, 0);
}

// A number of elements stored outside the edit's range 1 .. 11: the list shows the circuits of the number
// the edit shows.
TEST_F(CircuitEditorTest, AStoredNumberOfElementsOutOfRangeFiltersByTheNumberShown) {
    // The edit limits what it is given: 0 rises to 1, while 44 and 255, the largest value the
    // stored byte can hold, drop to 11. 5 is in range and stays.
    const struct { int Stored, Shown; } cases[] = {{0, 1}, {44, 11}, {255, 11}, {5, 5}};
    for (const auto& c : cases) {
        auto& s = lu::foundation::UserSettings();
        s.DisplayCircuitOpt = kFilterByCount;
        s.DisplayCircuitNbElts = static_cast<uint8_t>(c.Stored);
        // The settings are read when the window is built, so each case needs a window of its own.
        TEditZModelWin win(Simulation.UserCircuits);
        EXPECT_EQ(win.nNbElts->Value(), c.Shown) << c.Stored;
        EXPECT_EQ(win.lbModel->count(),
                  static_cast<int>(
                      BuildCircuitList(kFilterByCount, c.Shown, Simulation.UserCircuits, "").Items.size()))
            << c.Stored;
    }
}

// ---- pseudo-capacitance ------------------------------------------------------------------------------

TCircuitModel PseudoCapaModel(const std::string& text, std::initializer_list<double> values) {
    std::optional<TCircuitModel> model;
    int code = 0;
    EXPECT_TRUE(ParseCircuit(text, model, code)) << text;
    // The values are given in parameter order, not one per element, since a Q takes two: for
    // R1+Q2/R2, {10, 1e-5, 0.9, 100} means R1, then Q and its exponent, then R2.
    int k = 0;
    for (double v : values) {
        int e = 0, p = 0;
        if (ParamIndexToElement(k++, &*model, e, p)) ElementParamValue(model->Elements[e], p) = v;
    }
    return *model;
}

TEST(PseudoCapacitance, ParallelPairsBecomeCapacitors) {
    TPseudoCapaResult r;
    std::string error;
    ASSERT_TRUE(ConvertPseudoCapacitance(PseudoCapaModel("R1+Q2/R2", {10, 1e-5, 0.9, 100}), r, error));
    EXPECT_TRUE(r.Changed);
    EXPECT_EQ(r.Circuit, "R1+C2/R2");
    // 100^(1/0.9 - 1) (1e-5)^(1/0.9), computed once with Python.
    EXPECT_NEAR(r.Model.Elements[1].Value0, 4.6415888336e-06, 1e-15);
    // Three rows for four parameters: the exponent disappears with the Q. The converted capacitor
    // and the resistance used for it are bold, R1 is not.
    ASSERT_EQ(r.Rows.size(), 3u);
    EXPECT_EQ(r.Rows[1].Label, "C2");
    EXPECT_EQ(r.Rows[1].Unit, "F");
    EXPECT_FALSE(r.Rows[0].Bold);
    EXPECT_TRUE(r.Rows[1].Bold);
    EXPECT_TRUE(r.Rows[2].Bold);

    // With a = 1 the power of R is 1/1 - 1 = 0, so R2 drops out of the formula and Q is left as it
    // is.
    ASSERT_TRUE(ConvertPseudoCapacitance(PseudoCapaModel("R1+Q2/R2", {10, 3e-5, 1, 100}), r, error));
    EXPECT_DOUBLE_EQ(r.Model.Elements[1].Value0, 3e-5) << "a = 1: the capacitance is Q";

    // Nothing to convert is not an error: the call succeeds, and Changed tells the caller that the
    // circuit is the same.
    ASSERT_TRUE(ConvertPseudoCapacitance(PseudoCapaModel("R1+C2/R2", {10, 1e-5, 100}), r, error));
    EXPECT_FALSE(r.Changed);
    for (const TPseudoCapaRow& row : r.Rows)
        EXPECT_FALSE(row.Bold);

    // Q1 meets R1 in the nested parallel node; Q2 is in series with R2.
    ASSERT_TRUE(ConvertPseudoCapacitance(PseudoCapaModel("Q1/R1/(Q2+R2)", {1e-5, 0.9, 100, 1e-4, 0.8, 50}), r,
                                         error));
    EXPECT_EQ(r.Circuit, "C1/R1/(Q2+R2)");
    EXPECT_EQ(r.Rows.size(), 5u) << "C1, R1, Q2 and its exponent, R2";

    // The formula needs 1/a, which does not exist for 0, so the conversion is refused with a text.
    EXPECT_FALSE(ConvertPseudoCapacitance(PseudoCapaModel("R1+Q2/R2", {10, 1e-5, 0, 100}), r, error));
    EXPECT_FALSE(error.empty()) << "an exponent of 0";
}

TEST_F(CircuitEditorTest, PseudoCapaWindowReadsTheZFitPage) {
    lu::test::TTestAnalysisSession fresh;
    TZFitPage page(fresh.Session, Simulation, nullptr);
    // The circuit comes first because the grid's rows follow its parameters: rows 1 to 4 are then
    // R1, Q2, its exponent and R2, with the values in column 3.
    page.cModel_ZF->setEditText("R1+Q2/R2");
    page.GridParam_ZF->SetCellText(1, 3, "10");
    page.GridParam_ZF->SetCellText(2, 3, "1e-5");
    page.GridParam_ZF->SetCellText(3, 3, "0.9");
    page.GridParam_ZF->SetCellText(4, 3, "100");
    {
        TPseudoCapaWin win(&page);
        EXPECT_EQ(win.lEqCircuit0->text(), "R1+C2/R2");
        // The window is never shown here, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the label would appear with its window.
        EXPECT_FALSE(win.lUnchanged->isVisibleTo(&win));
        EXPECT_EQ(win.CopyText(), "Equivalent circuit:\r\n   R1+C2/R2\r\n\r\n   R1 = 10 Ohm\r\n"
                                  "   C2 = 4.642e-6 F\r\n   R2 = 100 Ohm\r\n");
    }
    const std::string longCircuit = "R1+Q1/R2/(M3+R3)/(L4+R4)/(L5+R5)/(Q6+R6)";
    page.cModel_ZF->setEditText(QString::fromStdString(longCircuit));
    {
        TPseudoCapaWin win(&page);
        EXPECT_FALSE(win.lEqCircuit1->text().isEmpty()) << "wrapped onto the second line";
        // Joining the two lines must give the whole circuit, with nothing lost at the break. Q1
        // lies in parallel with R2 and becomes C1, while Q6 is in series with R6 and stays.
        EXPECT_EQ((win.lEqCircuit0->text() + win.lEqCircuit1->text()).toStdString(),
                  "R1+C1/R2/(M3+R3)/(L4+R4)/(L5+R5)/(Q6+R6)");
    }
    page.cModel_ZF->setEditText("R1+C2/R2");
    {
        TPseudoCapaWin win(&page);
        EXPECT_TRUE(win.lUnchanged->isVisibleTo(&win));
    }
    // Nothing stands between the two plus signs. The error box comes up while the window is being
    // built, so the text is checked straight after.
    page.cModel_ZF->setEditText("R1++C2");
    TPseudoCapaWin win(&page);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Error : circuit definition error : empty circuit !"});
    Boxes.Clear();
}

} // namespace
