// LOOP in the assembled main window's technique tree: it has no category, so it stands by itself at
// the bottom of the tree (no node without a caption above it), and adding it from there puts it in the
// experiment like any other technique.
#include "AppFixture.h"

#include <QTreeWidget>

#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

TEST_F(AppTest, LoopIsAddedFromTheBottomOfTheTechniqueTree) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    ASSERT_NE(browser, nullptr);
    browser->ForceSelection(4);
    experiments::TfTechniqueSelection* pane = browser->TechSelPane();
    ASSERT_NE(pane, nullptr);
    QTreeWidget* tree = pane->Tree();
    ASSERT_GT(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    QTreeWidgetItem* loop = pane->FindTechnique(150);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop, last);
    EXPECT_EQ(loop->text(0), QStringLiteral("LOOP - Loop"));
    EXPECT_TRUE(experiments::TfTechniqueSelection::IsNodeEnabled(loop));
    tree->scrollToItem(loop);
    Pump(20);
    pane->grab().save(QString::fromStdString(ShotPath("technique-tree-loop.png")));

    ASSERT_TRUE(AddTechniqueFromTree(150));
    Pump(20);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const experiments::TExperiment* experiment = browser->GetCurExperiment();
    ASSERT_NE(experiment, nullptr);
    const int32_t count = experiment->Techniques().Count();
    ASSERT_GT(count, 0);
    EXPECT_EQ(experiment->Techniques().GetItem(count - 1)->GetTechID(), 150);
}

} // namespace
} // namespace lu::app::test
