// The parameter forms of the techniques users add from the technique tree, in the assembled main
// window: added on the simulated instrument at 127.0.0.1, each technique's form is docked in the
// technique frame without an error box.
#include "AppFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "catalogue/TechniqueCodes.h"
#include "foundation/ui/NumEdit.h"

namespace lu::app::test {
namespace {

using experiments::TfTechniqueSelection;

TEST_F(AppTest, ImpedanceAndPulseTechniquesAddedFromTheTreeShowTheirForms) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    ASSERT_NE(browser, nullptr);

    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());

    struct TCase {
        int32_t TechID;
        const char* FormClass;
        const char* Shot;
    };
    for (const TCase& c : {TCase{104, "TfTechniqueFrm_PEIS", "form-peis.png"},
                           TCase{127, "TfTechniqueFrm_DPV", "form-dpv.png"}}) {
        SCOPED_TRACE(c.FormClass);
        browser->ForceSelection(4);
        QTreeWidgetItem* node = browser->TechSelPane()->FindTechnique(c.TechID);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(TfTechniqueSelection::IsNodeEnabled(node)) << node->toolTip(0).toStdString();
        browser->TechSelPane()->Tree()->clearSelection();
        node->setSelected(true);
        browser->TechSelPane()->AddFromTechID();
        // The user clicks the new technique in the experiment tree.
        experiments::TBrowserSelection selection;
        std::string reason;
        ASSERT_TRUE(browser->GetCurSelection(selection, reason)) << reason;
        ASSERT_NE(selection.TechsNode, nullptr);
        ASSERT_GT(selection.TechsNode->childCount(), 0);
        browser->Tree()->setCurrentItem(selection.TechsNode->child(selection.TechsNode->childCount() - 1));
        Pump(20);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

        editors::TTechniqueForm* shown = browser->RightFrame()->TechFrame()->Form();
        ASSERT_NE(shown, nullptr);
        EXPECT_STREQ(shown->FormClassName(), c.FormClass);
        EXPECT_TRUE(shown->isVisible());
        auto* site = shown->parentWidget();
        while (site && !qobject_cast<QScrollArea*>(site))
            site = site->parentWidget();
        EXPECT_NE(site, nullptr) << "docked in the technique frame's scroll box";
        shown->grab().save(QString::fromStdString(ShotPath(c.Shot)));
    }
    // The differential pulse form shows the scan rate of its defaults at once.
    EXPECT_EQ(Find<QLabel>(browser->RightFrame()->TechFrame()->Form(), "lbl_ScanRate")->text(), "10 mV/s");
    form.grab().save(QString::fromStdString(ShotPath("main-window-dpv.png")));
}

// A numeric field takes a second edit after the focus went to a control that is no numeric field (the
// experiment tree here): a click opens its edit box again and the keys reach it. An emptied box commits 0.
TEST_F(AppTest, ANumericFieldOpensAgainAfterTheFocusLeftForTheTree) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    browser->ForceSelection(4);
    ASSERT_TRUE(browser->RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::OCV));
    browser->ForceSelection(5);
    Pump(20);
    editors::TTechniqueForm* shown = browser->RightFrame()->TechFrame()->Form();
    ASSERT_NE(shown, nullptr);
    ASSERT_STREQ(shown->FormClassName(), "TfTechniqueFrm_OCV");
    auto* dtR = Find<foundation::TNumEdit>(shown, "ne_RecordEveryDTr");
    ASSERT_NE(dtR, nullptr);
    QTreeWidget* tree = browser->Tree();
    QTreeWidgetItem* ocvItem = tree->currentItem();
    ASSERT_NE(ocvItem, nullptr);
    const auto type = [&](const char* keys) {
        QTest::mouseClick(dtR, Qt::LeftButton, {}, QPoint(5, dtR->height() / 2));
        ASSERT_NE(dtR->Editor(), nullptr);
        ASSERT_TRUE(dtR->Editor()->isVisible()) << keys;
        dtR->Editor()->selectAll();
        if (*keys)
            QTest::keyClicks(dtR->Editor(), keys);
        else
            QTest::keyClick(dtR->Editor(), Qt::Key_Backspace);
        // The user clicks the technique in the experiment tree.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(ocvItem).center());
        Pump(20);
    };
    type("0.5");
    EXPECT_EQ(dtR->Value(), 0.5);
    type("9");
    EXPECT_EQ(dtR->Value(), 9.0);
    type("");
    EXPECT_EQ(dtR->Value(), 0.0);
    EXPECT_EQ(dtR->Text(), "0.00000");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
