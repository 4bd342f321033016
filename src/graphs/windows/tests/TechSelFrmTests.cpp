// The technique tree of the representations: which leaves can be ticked, the techniques another
// representation claims, clicks on pictures and labels, the kept techniques and the stored choice.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "ChartTestSupport.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/TechSelFrm.h"
#include "graphs/windows/ui/UsersRepresentationWin.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"

using namespace lu::graphs;
using namespace lu::graphs::test;
namespace expcode = lu::catalogue::expcode;

namespace {

// Three techniques of the program's own.
constexpr int32_t kSelA = expcode::CA, kSelB = expcode::CA + 1, kSelC = expcode::CA + 2;

// The technique pane's tree as the program hands it over: branches, then leaves with their codes.
void FillFakeTechTree(QTreeWidget* tree) {
    // Emptying the tree first lets it be filled again without a second set of branches after the
    // first.
    tree->clear();
    auto leaf = [](QTreeWidgetItem* parent, const char* text, int code, bool withCode = true) {
        auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromLatin1(text)));
        // With withCode false the role stays unset, so the item carries no code at all, which
        // differs from carrying the code 0.
        if (withCode) item->setData(0, kTechListCodeRole, code);
        return item;
    };
    auto* first = new QTreeWidgetItem(tree, QStringList("Electrochemical Techniques"));
    auto* volt = new QTreeWidgetItem(first, QStringList("Voltamperometric Techniques"));
    leaf(volt, "A", kSelA);
    leaf(volt, "B", kSelB);
    leaf(volt, "LOOP - Loop", expcode::LOOP);
    auto* second = new QTreeWidgetItem(tree, QStringList("Impedance"));
    auto* sub = new QTreeWidgetItem(second, QStringList("Sub"));
    leaf(sub, "C", kSelC);
    leaf(second, "no data", 0, false);
    auto* third = new QTreeWidgetItem(tree, QStringList("Other"));
    for (int32_t code :
         {expcode::MIR, expcode::TI, expcode::TO, expcode::TOS, expcode::MUX, expcode::MUXLOOP})
        leaf(third, "x", code);
}

// Gives each test a list of two representations that claim different techniques: A belongs to the
// first, B and LOOP to the second. Loading one of them therefore shows both its own ticks and what
// the other has taken, while C stays free.
class TechSelTest : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        // Bound before a test first asks for the form, because the form gets its tree through this
        // service.
        GraphWinServices().TechniqueList.Bind(&FillFakeTechTree);
        TGraphRepresentation rec;
        rec.XVar = kTimeVar;
        rec.Y1Var = kEweVar;
        rec.Name = "first";
        rec.Techniques[0] = kSelA;
        rec.TechniqueCount = 1;
        List.Add(rec);
        // The same record is filled again for the second entry: the name, the techniques and the
        // count change, while XVar and Y1Var carry over, so both representations show Ewe against
        // time.
        rec.Name = "second";
        rec.Techniques[0] = kSelB;
        rec.Techniques[1] = expcode::LOOP;
        rec.TechniqueCount = 2;
        List.Add(rec);
    }
    void TearDown() override {
        // GetTechSelFrm hands out one shared form, so it is freed here to let the next test start
        // with a newly filled tree. The representations are set up afresh too, since the editor
        // test assigns its own list to the shared ones.
        FreeTechSelFrm();
        GraphWinServices().TechniqueList.Unbind();
        GraphModelServices().TechniqueVariables.Unbind();
        InitialiseGraphRepresentations();
        ChartFixture::TearDown();
    }
    // A real mouse click on the leaf's picture or on its label.
    static void ClickLeaf(TfTechSelFrm& f, QTreeWidgetItem* item, bool onPicture) {
        // visualItemRect answers in viewport coordinates, hence the click on the viewport. Counted
        // from the row's left edge, 8 pixels fall on the picture and 40 on the label. The row has
        // to be laid out and its branches open, or there is no rectangle to hit.
        const QRect r = f.JvTreeView->visualItemRect(item);
        const QPoint at =
            onPicture ? QPoint(r.left() + 8, r.center().y()) : QPoint(r.left() + 40, r.center().y());
        QTest::mouseClick(f.JvTreeView->viewport(), Qt::LeftButton, {}, at);
    }
    // Slots from TechniqueCount on are not part of the representation and are left out of the
    // comparison.
    static std::vector<int32_t> Codes(const TGraphRepresentation& rec) {
        return {rec.Techniques.begin(), rec.Techniques.begin() + rec.TechniqueCount};
    }
    TGraphRepresentationManager List;
};

TEST_F(TechSelTest, OnlyTechniqueLeavesCanBeTickedAndClaimedOnesAreLocked) {
    TfTechSelFrm& f = GetTechSelFrm();
    EXPECT_EQ(&f, &GetTechSelFrm());
    // Of the eleven leaves just A, B and C become entries. LOOP, the leaf without a code and the
    // six under "Other" get none.
    ASSERT_EQ(f.TechEntries.size(), 3u);
    for (int32_t code : {0, 68, 83, 88, 89, 90, 94, 109})
        EXPECT_EQ(f.EntryOf(code), nullptr) << code;
    QTreeWidgetItem* loop = f.JvTreeView->topLevelItem(0)->child(0)->child(2);
    EXPECT_EQ(TfTechSelFrm::StateOf(loop), kTechNotSelectable);
    EXPECT_EQ(TfTechSelFrm::StateOf(f.JvTreeView->topLevelItem(1)->child(1)), kTechNotSelectable);
    EXPECT_EQ(TfTechSelFrm::StateOf(f.JvTreeView->topLevelItem(0)), -1); // branches keep their pictures
    EXPECT_TRUE(f.JvTreeView->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(f.JvTreeView->topLevelItem(1)->child(0)->isExpanded());
    // "Other" holds no leaf that can be ticked and stays closed, while the branches leading to A,
    // B and C are open.
    EXPECT_FALSE(f.JvTreeView->topLevelItem(2)->isExpanded());

    f.LoadRepresentation(List, 1);
    // Representation 1 is being edited, so A, claimed by representation 0, is locked, its own B is
    // ticked and C is free. LOOP has no entry to tick and is remembered in KeptTechniques instead.
    EXPECT_EQ(TfTechSelFrm::StateOf(f.EntryOf(kSelA)), kTechLocked);
    EXPECT_EQ(TfTechSelFrm::StateOf(f.EntryOf(kSelB)), kTechTicked);
    EXPECT_EQ(TfTechSelFrm::StateOf(f.EntryOf(kSelC)), kTechSelectable);
    EXPECT_EQ(f.KeptTechniques, std::vector<int32_t>{expcode::LOOP});

    // The clicks below need real row positions, so the branches are opened, the form shown and its
    // pending events handled first.
    f.JvTreeView->expandAll();
    f.show();
    QApplication::processEvents();
    struct TClick {
        QTreeWidgetItem* Item;
        bool OnPicture;
        int After;
    };
    // The clicks build on each other. C goes on and off again by its picture and ignores a click
    // on its label, locked A stays locked, B goes off, the loop and a branch do not react, and C
    // ends ticked.
    const TClick clicks[] = {
        {f.EntryOf(kSelC), true, kTechTicked},
        {f.EntryOf(kSelC), true, kTechSelectable},
        {f.EntryOf(kSelC), false, kTechSelectable},
        {f.EntryOf(kSelA), true, kTechLocked},
        {f.EntryOf(kSelB), true, kTechSelectable},
        {loop, true, kTechNotSelectable},
        {f.JvTreeView->topLevelItem(1)->child(0), true, -1},
        {f.EntryOf(kSelC), true, kTechTicked},
    };
    for (const TClick& c : clicks) {
        ClickLeaf(f, c.Item, c.OnPicture);
        EXPECT_EQ(TfTechSelFrm::StateOf(c.Item), c.After) << c.Item->text(0).toStdString();
    }
    f.hide();

    // B unticked, C ticked; the loop stays through the kept techniques.
    f.StoreSelection(List, 1);
    EXPECT_EQ(Codes(List.GetRepresentation(1)), (std::vector<int32_t>{kSelC, expcode::LOOP}));
    // Storing into representation 1 leaves the techniques of representation 0 alone.
    EXPECT_EQ(Codes(List.GetRepresentation(0)), std::vector<int32_t>{kSelA});
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(TechSelTest, ATechniqueThatCannotShowTheAxesIsDroppedAndNamed) {
    // C records no Ewe.
    GraphModelServices().TechniqueVariables.Bind(
        [](int16_t var, int32_t code, bool, bool, bool, int16_t& found) {
            // The requested variable is reported back as the one found, so the return value alone
            // decides, and it is false for C with Ewe and true for any other pair.
            found = var;
            return !(code == kSelC && var == kEweVar);
        });
    TfTechSelFrm& f = GetTechSelFrm();
    f.LoadRepresentation(List, 1);
    // After this click both B and C are ticked. On storing, C fails the check for Ewe and is left
    // out with one message, while B and the kept LOOP are written.
    f.ClickItem(f.EntryOf(kSelC), true);
    f.StoreSelection(List, 1);
    EXPECT_EQ(Codes(List.GetRepresentation(1)), (std::vector<int32_t>{kSelB, expcode::LOOP}));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "Cannot display technique " +
                                    lu::catalogue::TechniqueTables().TechniqueShortName(kSelC) +
                                    " for selected representation !");
}

TEST_F(TechSelTest, TheEditorStoresTheTickedTechniquesOnOkAndNothingOnCancel) {
    // The shared representations are assigned before the window is built, so that "second" can be
    // selected in it.
    UserRepresentations().Assign(List);
    TUsersRepresentationWin w;
    w.SelectName("second");
    auto run = [&](bool ok) {
        // The click on btnTechEdit returns only once the modal form is closed. The timer is
        // therefore queued beforehand and fires inside the form's own event loop, where the form
        // is the active modal widget.
        QTimer::singleShot(0, [ok] {
            auto* f = qobject_cast<TfTechSelFrm*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), "Techniques selection");
            f->ClickItem(f->EntryOf(kSelC), true);
            (ok ? f->btnOK : f->btnCancel)->click();
        });
        w.btnTechEdit->click();
    };
    // Cancelling comes first on purpose: had its tick on C survived in the shared form, the click
    // of the second run would take it off again and the stored list would lack C.
    run(false);
    EXPECT_EQ(w.TechniquesListView->count(), 2);
    EXPECT_EQ(Codes(w.UserCopy.GetRepresentation(1)), (std::vector<int32_t>{kSelB, expcode::LOOP}));
    run(true);
    // Ticked techniques are stored in tree order, B before C, and the kept LOOP follows them,
    // which puts C at index 1 of the list view.
    EXPECT_EQ(Codes(w.UserCopy.GetRepresentation(1)), (std::vector<int32_t>{kSelB, kSelC, expcode::LOOP}));
    ASSERT_EQ(w.TechniquesListView->count(), 3);
    EXPECT_EQ(w.TechniquesListView->item(1)->text().toStdString(),
              lu::catalogue::TechniqueTables().TechniqueShortName(kSelC));
}

} // namespace
