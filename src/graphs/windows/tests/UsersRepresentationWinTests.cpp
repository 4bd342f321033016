// The representations editor: the list of built-in and user representations, adding, renaming and
// removing user ones on private copies, the checks of OK, Cancel, the axis choosers and pictures, and
// the graph style button.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "ChartTestSupport.h"
#include "datafiles/VarAvailability.h"
#include "graphs/model/GraphSetup.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/UsersRepresentationWin.h"
#include "platform/ui/QtText.h"

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

// Variable ids as GetVarTitle takes them. Pick turns an id into its title, because the choosers
// are searched by text and not by number.
constexpr int kRepReZ = 37, kRepImZ = 38, kRepEwe = 6, kRepTime = 4, kRepI = 8;

// Each test starts from the same two lists: Nyquist Impedance carries techniques 5 and 6, and
// "Mine" is the one user representation the fixture adds. The snapshots let a test prove that the
// editor worked on its own copies and left the global lists alone.
class UsersRepresentationTest : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        // The style list is global, so it is emptied here; a style left behind would change the
        // number of entries in the style chooser.
        GraphSetupList().Clear();
        // Nyquist Impedance offered for two techniques.
        ASSERT_TRUE(StandardRepresentations().FindByName("Nyquist Impedance", Nyquist));
        // This is a copy by value. The edits below reach the built-in list only through Replace.
        TGraphRepresentation rec = StandardRepresentations().GetRepresentation(Nyquist);
        rec.Techniques[0] = 5;
        rec.Techniques[1] = 6;
        rec.TechniqueCount = 2;
        StandardRepresentations().Replace(Nyquist, rec);
        // "Mine" starts as a copy of the edited Nyquist record, so whatever is not set below, such
        // as EqualScale, keeps the Nyquist value.
        TGraphRepresentation user = rec;
        user.Name = "Mine";
        user.XVar = kRepTime;
        user.Y1Var = kRepEwe;
        user.Y2Var = 0;
        user.TechniqueCount = 0;
        // The slots are zeroed together with the count, so the copied 5 and 6 do not linger behind
        // a count of 0.
        user.Techniques.fill(0);
        UserRepresentations().Add(user);
        // Taken after both edits; an earlier snapshot would make SameLists report the fixture's
        // own changes as differences.
        SavedStandard.Assign(StandardRepresentations());
        SavedUser.Assign(UserRepresentations());
    }
    void TearDown() override {
        // Several tests press OK, which writes the global lists, so they are set up afresh for
        // whatever runs next.
        InitialiseGraphRepresentations();
        // The handler bound by the style test captures that test's locals by reference. They are
        // gone by now, so the binding must not outlive the test.
        GraphWinServices().GraphPropertiesModal.Unbind();
        ChartFixture::TearDown();
    }
    // Order counts: item i is compared with item i. The counts are compared first, so the index is
    // valid in both lists.
    static bool SameLists(const TGraphRepresentationManager& a, const TGraphRepresentationManager& b) {
        if (a.Count() != b.Count()) return false;
        for (int i = 0; i < a.Count(); ++i)
            if (!(a.GetRepresentation(i) == b.GetRepresentation(i))) return false;
        return true;
    }
    // The variable must be listed in the chooser, since findText gives -1 for a missing title. A
    // failed ASSERT here leaves only this helper; the calling test runs on with the old selection.
    static void Pick(QComboBox* box, int var) {
        const int i = box->findText(lu::platform::FromWin1252(lu::datafiles::GetVarTitle(var)));
        ASSERT_GE(i, 0) << var;
        box->setCurrentIndex(i);
    }
    // The row must exist, because item() returns null for a row outside the list.
    static std::string Text(const QListWidget* list, int row) {
        return lu::platform::ToWin1252(list->item(row)->text());
    }
    // Index in the built-in list, where entry 0 is not shown by the editor. The row in the window
    // is therefore Nyquist - 1.
    int Nyquist = -1;
    TGraphRepresentationManager SavedStandard, SavedUser;
};

TEST_F(UsersRepresentationTest, TheListShowsBuiltInThenUserRepresentationsAndLocksTheBuiltInAxes) {
    TUsersRepresentationWin w;
    // Built-in entry 0 stays out of the list, so row r shows built-in r + 1. With 10 built-in
    // ones, rows 0 to 8 are theirs and row 9, the value of this constant, is "Mine".
    const int standard = StandardRepresentations().Count() - 1;
    ASSERT_EQ(w.RepresentationList->count(), standard + 1);
    EXPECT_EQ(Text(w.RepresentationList, 0), StandardRepresentations().GetRepresentation(1).Name);
    for (int i = 0; i < w.RepresentationList->count(); ++i)
        EXPECT_NE(Text(w.RepresentationList, i), "Selector...");
    EXPECT_EQ(Text(w.RepresentationList, standard), "Mine");
    // Blue text is what sets a user representation apart from the built-in ones.
    EXPECT_EQ(w.RepresentationList->item(standard)->foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(w.RepresentationList->currentRow(), 0);
    // An unknown name must leave the selection where it was, not clear it.
    w.SelectName("no such thing");
    EXPECT_EQ(w.RepresentationList->currentRow(), 0);

    // A built-in one: only "separate traces", the style and the techniques change.
    w.SelectName("NYQUIST IMPEDANCE");
    EXPECT_EQ(w.RepresentationList->currentRow(), Nyquist - 1);
    // The object name is streamed so that a failure tells which of the eight controls was left
    // open.
    for (QWidget* locked : std::initializer_list<QWidget*>{w.tName, w.cX, w.cY1, w.cY2, w.cmboXprocess,
                                                           w.cmboY1process, w.cmboY2process, w.bRemove})
        EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
    EXPECT_TRUE(w.btnTechClear->isEnabled());
    EXPECT_FALSE(w.ckbseparate->isEnabled()); // no Y2
    w.SelectName("Mine");
    EXPECT_TRUE(w.tName->isEnabled());
    EXPECT_TRUE(w.bRemove->isEnabled());

    // A built-in one with Y2 takes "separate traces" and loses its techniques; OK keeps both.
    int bode = -1;
    ASSERT_TRUE(StandardRepresentations().FindByName("Bode Impedance", bode));
    w.SelectName("Bode Impedance");
    ASSERT_TRUE(w.ckbseparate->isEnabled());
    w.ckbseparate->setChecked(true);
    // Moving to another row must keep the tick just made on Bode Impedance; it is read back only
    // after OK.
    w.SelectName("Nyquist Impedance");
    w.btnTechClear->click();
    EXPECT_EQ(w.TechniquesListView->count(), 0);
    w.bOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(StandardRepresentations().GetRepresentation(bode).SeparateTraces, 1);
    EXPECT_EQ(StandardRepresentations().GetRepresentation(Nyquist).TechniqueCount, 0);
    EXPECT_EQ(StandardRepresentations().GetRepresentation(Nyquist).Name, "Nyquist Impedance");
}

TEST_F(UsersRepresentationTest, AddCopiesRenamesShowWhileTypedAndRemoveAsksFirst) {
    TUsersRepresentationWin w;
    // Add copies the selected representation, so the choice made here decides what the new one
    // contains.
    w.SelectName("Nyquist Impedance");
    w.bAdd->click();
    // Taken after the add, so this is the new item's row. It holds until the removal below
    // shortens the list.
    const int last = w.RepresentationList->count() - 1;
    EXPECT_EQ(w.RepresentationList->currentRow(), last);
    // UserCopy is the editor's private list: index 0 is "Mine" and index 1 the item just added.
    ASSERT_EQ(w.UserCopy.Count(), 2);
    const TGraphRepresentation copy = w.UserCopy.GetRepresentation(1);
    const TGraphRepresentation nyquist = StandardRepresentations().GetRepresentation(Nyquist);
    // One user representation existed already, so the new one is the second and gets the number 2.
    EXPECT_EQ(copy.Name, "user #2");
    EXPECT_EQ(copy.XVar, nyquist.XVar);
    EXPECT_EQ(copy.Y1Var, nyquist.Y1Var);
    EXPECT_EQ(copy.EqualScale, nyquist.EqualScale);
    // The two techniques are the 5 and 6 that the fixture gave to Nyquist Impedance.
    EXPECT_EQ(copy.TechniqueCount, 2);
    EXPECT_EQ(copy.Techniques, nyquist.Techniques);
    EXPECT_EQ(w.TechniquesListView->count(), 2);
    EXPECT_EQ(w.tName->text(), "user #2");
    EXPECT_EQ(lu::platform::ToWin1252(w.cX->currentText()), lu::datafiles::GetVarTitle(kRepReZ));

    // setText emits textChanged but not textEdited. The row and the private copy must both follow
    // at once, without a change of row or OK.
    w.tName->setText("Cole");
    EXPECT_EQ(Text(w.RepresentationList, last), "Cole");
    EXPECT_EQ(w.UserCopy.GetRepresentation(1).Name, "Cole");

    // No: nothing goes. Yes: the last item goes and the new last one is selected.
    Boxes.Answer({lu::platform::IDNO, lu::platform::IDYES});
    w.bRemove->click();
    EXPECT_EQ(w.UserCopy.Count(), 2);
    w.bRemove->click();
    // Both clicks asked. The second question is looked at, and it must use the name as typed, not
    // "user #2".
    ASSERT_EQ(Boxes.Shown().size(), 2u);
    EXPECT_EQ(Boxes.Shown()[1].Text, "Remove 'Cole' representation ?");
    EXPECT_EQ(Boxes.Shown()[1].Caption, "Ondrix");
    EXPECT_EQ(w.UserCopy.Count(), 1);
    // With "Mine" at row 9 and the copy at row 10, last is 10 and the selection falls back to 9.
    EXPECT_EQ(w.RepresentationList->currentRow(), last - 1);
    EXPECT_EQ(w.tName->text(), "Mine");
    // The globals learn nothing before OK.
    EXPECT_TRUE(SameLists(UserRepresentations(), SavedUser));
}

TEST_F(UsersRepresentationTest, OkChecksTheUserRepresentationsInOrderAndSelectsTheFailingOne) {
    // An id of 0 stands for no choice. For Y2 that is the "<None>" entry; for X and Y1 it is a
    // chooser with nothing selected.
    struct TCase {
        const char* Name;
        int X, Y1, Y2;
        const char* Message;
    };
    // The first row also has Y1 equal to X, yet expects the name message, which pins the name
    // check before the axis check. The last two rows have valid axes and fail on the name alone:
    // built-in names are taken whatever their case, including "Selector...", which the list does
    // not show.
    const TCase cases[] = {
        {"", kRepTime, kRepTime, 0, "You must enter a representation name !"},
        {"A", 0, kRepEwe, 0, "You must define X and Y1 units !"},
        {"A", kRepTime, 0, 0, "You must define X and Y1 units !"},
        {"A", kRepTime, kRepTime, 0, "Y axis must be different from the X one !"},
        {"A", kRepTime, kRepEwe, kRepTime, "Y axis must be different from the X one !"},
        {"nyquist IMPEDANCE", kRepTime, kRepEwe, kRepI, "The representation name already exists !"},
        {"selector...", kRepTime, kRepEwe, 0, "The representation name already exists !"},
    };
    for (const TCase& c : cases) {
        TUsersRepresentationWin w;
        w.SelectName("Mine");
        w.bAdd->click(); // a good one after the failing one
        w.SelectName("Mine");
        // Noted before the selection moves away, to compare with the row that OK brings back.
        const int row = w.RepresentationList->currentRow();
        w.tName->setText(QString::fromLatin1(c.Name));
        for (auto [box, var] : {std::pair{w.cX, c.X}, std::pair{w.cY1, c.Y1}, std::pair{w.cY2, c.Y2}}) {
            // Entry 0 is "<None>" only in the Y2 chooser. In the X and Y1 choosers it is a real
            // variable, so "no choice" there needs index -1.
            if (var == 0)
                box->setCurrentIndex(box == w.cY2 ? 0 : -1);
            else
                Pick(box, var);
        }
        w.SelectName("Nyquist Impedance"); // the failing one is shown again by OK
        w.bOK->click();
        // Exactly one box: OK stops at the first fault it meets and does not report the rest.
        ASSERT_EQ(Boxes.Shown().size(), 1u) << c.Message;
        EXPECT_EQ(Boxes.Shown()[0].Text, c.Message);
        EXPECT_EQ(Boxes.Shown()[0].Caption, "Ondrix");
        EXPECT_EQ(w.RepresentationList->currentRow(), row) << c.Message;
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_TRUE(SameLists(UserRepresentations(), SavedUser)) << c.Message;
        // The record of shown boxes lasts across the turns, so without this the next turn would
        // count two.
        Boxes.Clear();
    }
}

TEST_F(UsersRepresentationTest, CancelLeavesBothListsAsTheyWere) {
    {
        // The inner block destroys the editor before the lists are compared, so a write made on
        // closing would be noticed too.
        TUsersRepresentationWin w;
        w.SelectName("Nyquist Impedance");
        w.bAdd->click();
        w.tName->setText("Renamed");
        Pick(w.cY1, kRepEwe);
        w.SelectName("Bode Impedance");
        // Changes a built-in representation as well, so that Cancel has something to drop in both
        // lists.
        w.ckbseparate->setChecked(true);
        w.SelectName("Mine");
        // Yes, so that "Mine" really leaves the private copy before Cancel.
        Boxes.Answer({lu::platform::IDYES});
        w.bRemove->click();
        w.bCancel->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(SameLists(UserRepresentations(), SavedUser));
    EXPECT_TRUE(SameLists(StandardRepresentations(), SavedStandard));

    // Through the opening routine: Cancel keeps the name, OK gives the selected item.
    std::string name = "bode impedance";
    // Starts at 0 so that the -1 expected after Cancel must have been set by the routine.
    int index = 0;
    // The call below blocks in the modal dialog's event loop. The timer has to be queued
    // beforehand, and it then fires inside that loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<TUsersRepresentationWin*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(lu::platform::ToWin1252(w->tName->text()), "Bode Impedance");
        w->bCancel->click();
    });
    EXPECT_FALSE(EditGraphRepresentations(name, 30, index));
    EXPECT_EQ(name, "bode impedance");
    EXPECT_EQ(index, -1);
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<TUsersRepresentationWin*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->SelectName("Mine");
        w->bOK->click();
    });
    // The second argument limits the length of the returned name: with 3, "Mine" comes back as
    // "Min".
    ASSERT_TRUE(EditGraphRepresentations(name, 3, index));
    EXPECT_EQ(name, "Min");
    // The index is a row of the editor's list, where "Mine" follows the Count() - 1 built-in rows.
    EXPECT_EQ(index, StandardRepresentations().Count() - 1);
}

TEST_F(UsersRepresentationTest, AxisChoosersListTheVariablesAndShowEquivalentsOrNothing) {
    // A user representation read from the settings with variables the choosers do not list and an
    // unknown process code.
    TGraphRepresentation odd = UserRepresentations().GetRepresentation(0);
    odd.Name = "Odd";
    odd.XVar = 11;   // <I>/mA: listed through its equivalent I/mA
    odd.Y1Var = 440; // nothing equivalent listed
    odd.Y1Process = 12;
    UserRepresentations().Add(odd);

    TUsersRepresentationWin w;
    // Y2 has one entry more than X because of "<None>", so variable i sits at entry i for X and at
    // i + 1 for Y2.
    ASSERT_EQ(w.cX->count(), 45);
    ASSERT_EQ(w.cY2->count(), 46);
    EXPECT_EQ(w.cY2->itemText(0), "<None>");
    for (size_t i = 0; i < RepresentationVariables().size(); ++i) {
        const std::string title = lu::datafiles::GetVarTitle(RepresentationVariables()[i]);
        EXPECT_EQ(lu::platform::ToWin1252(w.cX->itemText(static_cast<int>(i))), title);
        EXPECT_EQ(lu::platform::ToWin1252(w.cY2->itemText(static_cast<int>(i) + 1)), title);
    }
    EXPECT_EQ(lu::platform::ToWin1252(w.cX->itemText(0)), "time/s");
    EXPECT_EQ(VarIdFromTitle("TIME/S"), 4);
    // 0 is also the stored value for an axis without a variable, so "<None>" needs no special case
    // when it is read back.
    EXPECT_EQ(VarIdFromTitle("<None>"), 0);

    w.SelectName("Odd");
    lu::datafiles::TVarEquivGroup group{};
    int slotCount = 0;
    // Checks the ground for the next line: variable 11 belongs to a group of equivalents. The two
    // outputs are not used further.
    ASSERT_TRUE(lu::datafiles::GetVarEquivGroup(11, group, slotCount));
    EXPECT_EQ(VarIdFromTitle(lu::platform::ToWin1252(w.cX->currentText())), kRepI);
    // Nothing selected, not entry 0, which would pass the unlisted variable off as time/s.
    EXPECT_EQ(w.cY1->currentIndex(), -1);
    EXPECT_EQ(w.cmboY1process->currentIndex(), -1);
    w.SelectName("Mine"); // stores the one shown: the equivalent taken, the unlisted axis cleared
    // Index 1, because "Odd" was added after "Mine".
    const TGraphRepresentation stored = w.UserCopy.GetRepresentation(1);
    EXPECT_EQ(stored.XVar, kRepI);
    EXPECT_EQ(stored.Y1Var, 0);
    EXPECT_EQ(stored.Y1Process, 0);

    // Pictures: no Y2, Y2, Y2 with separate traces.
    EXPECT_EQ(w.AxesPicture(), 1);
    Pick(w.cY2, kRepI);
    EXPECT_TRUE(w.ckbseparate->isEnabled());
    EXPECT_EQ(w.AxesPicture(), 2);
    w.ckbseparate->setChecked(true);
    EXPECT_EQ(w.AxesPicture(), 3);
    // Without Y2 the picture is 1 again, although "separate traces" was ticked just before.
    w.cY2->setCurrentIndex(0);
    EXPECT_EQ(w.AxesPicture(), 1);
    EXPECT_FALSE(w.ckbseparate->isEnabled());
}

TEST_F(UsersRepresentationTest, EditOpensTheGraphPropertiesOnTheStyleListAndRefillsTheStyles) {
    TGraphSetupDynArray styles(1);
    InitGraphSetup(styles[0]);
    styles[0].Style.GraphReprName = "Plain";
    GraphSetupList().SetStyles(styles);
    TUsersRepresentationWin w;
    ASSERT_EQ(w.cmboGraphType->count(), 2);
    EXPECT_EQ(w.cmboGraphType->itemText(0), "<None>");
    EXPECT_TRUE(w.btnEditGraphStyle->isEnabled());
    w.SelectName("Mine");
    w.cmboGraphType->setCurrentIndex(1);
    bool listMode = false;
    // Runs in place of the modal window, inside the click below, so the locals it captures are
    // still alive. It plays a user who adds a style and accepts.
    GraphWinServices().GraphPropertiesModal.Bind([&](TGraphPropertiesWin& dialog) {
        // Entry 1 of the chooser is style 0, since "<None>" comes first. No graph may be attached
        // when the editor opens the window.
        listMode = !dialog.State().HasGraph && dialog.State().SelectedStyle == 0;
        // A second style added in the dialog.
        TGraphSetupDynArray more = styles;
        more.push_back(styles[0]);
        // Only the second style is renamed; "Plain" stays in place, so the selection can be found
        // again.
        more[1].Style.GraphReprName = "Bold";
        GraphSetupList().SetStyles(more);
        return static_cast<int>(QDialog::Accepted);
    });
    w.btnEditGraphStyle->click();
    EXPECT_TRUE(listMode);
    // "<None>", "Plain" and "Bold".
    ASSERT_EQ(w.cmboGraphType->count(), 3);
    EXPECT_EQ(w.cmboGraphType->currentIndex(), 1);
    w.bOK->click();
    // The representation keeps the style by its name, not by its position in the chooser.
    EXPECT_EQ(UserRepresentations().GetRepresentation(0).GraphType, "Plain");
}

} // namespace
