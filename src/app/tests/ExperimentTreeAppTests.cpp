// The trees of the main window with their pictures: the experiment tree (experiment, device, channels,
// techniques, each technique its own) and the technique selection tree (categories, techniques), the
// latter opening on its first node selected, LOOP standing by itself at the top.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <set>
#include <vector>

#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/OptionsForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "experiments/ui/TreeImages.h"
#include "foundation/LuTechID.h"
#include "foundation/OptionsFile.h"
#include "platform/MessageBoxService.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

using experiments::TreeImageOf;
namespace image = experiments::treeimage;

constexpr int32_t kTreeOcvID = 100;
constexpr int32_t kTreeCvID = 103;
constexpr int32_t kTreePeisID = 104;
constexpr int32_t kTreeLoopID = 150;

TEST_F(AppTest, TheExperimentAndTechniqueTreesShowTheirPictures) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    foundation::GetIniOptions()->Browser = false;
    form.EnableBrowser(false);
    QTreeWidget* tree = browser.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* experiment = tree->topLevelItem(0);
    ASSERT_EQ(experiment->childCount(), 2);
    QTreeWidgetItem* device = experiment->child(0);
    QTreeWidgetItem* techniques = experiment->child(1);
    EXPECT_EQ(TreeImageOf(experiment), image::SingleExperiment);
    EXPECT_FALSE(experiment->icon(0).isNull());
    EXPECT_EQ(TreeImageOf(device), image::NoDevice);
    EXPECT_EQ(TreeImageOf(techniques), image::Techniques);

    // Connected on the network with two channels, then the second made the master: the master's
    // picture differs from the other's.
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TreeImageOf(device), image::DeviceNetwork);
    ASSERT_TRUE(browser.SelectChannels({1, 2}, 2));
    ASSERT_EQ(device->childCount(), 2);
    EXPECT_EQ(TreeImageOf(device->child(0)), image::Channel);
    EXPECT_EQ(TreeImageOf(device->child(1)), image::MasterChannel);
    // Each technique its own picture, from the technique-id table.
    ASSERT_TRUE(AddTechniqueFromTree(kTreeCvID));
    ASSERT_TRUE(AddTechniqueFromTree(kTreePeisID));
    std::vector<int> shown, expected;
    for (int i = 0; i < techniques->childCount(); ++i)
        shown.push_back(TreeImageOf(techniques->child(i)));
    for (const int32_t id : {kTreeOcvID, kTreeCvID, kTreePeisID})
        expected.push_back(foundation::TechIDTable().GetImageIndex(id));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(std::set<int>(expected.begin(), expected.end()).size(), 3u) << "three different pictures";

    foundation::GetIniOptions()->Browser = true;
    form.EnableBrowser(true);
    EXPECT_EQ(TreeImageOf(experiment), image::Experiment);

    // The technique selection tree (rebuilt as the interface changed): categories, long names and
    // techniques with their pictures.
    QTreeWidget* offered = browser.TechSelPane()->Tree();
    ASSERT_GT(offered->topLevelItemCount(), 0);
    EXPECT_TRUE(offered->topLevelItem(0)->isSelected()) << "the first node selected";
    EXPECT_EQ(TreeImageOf(offered->topLevelItem(0)), image::Category);
    for (int i = 0; i < offered->topLevelItemCount(); ++i)
        EXPECT_FALSE(offered->topLevelItem(i)->text(0).isEmpty()) << "a category without a caption";
    for (const int32_t id : {kTreeCvID, kTreePeisID}) {
        QTreeWidgetItem* node = browser.TechSelPane()->FindTechnique(id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(TreeImageOf(node), foundation::TechIDTable().GetImageIndex(id));
    }
    QTreeWidgetItem* loop = browser.TechSelPane()->FindTechnique(kTreeLoopID);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->parent(), nullptr);
    EXPECT_EQ(loop->text(0).toStdString().rfind("LOOP", 0), 0u) << loop->text(0).toStdString();
    EXPECT_EQ(TreeImageOf(loop), foundation::TechIDTable().GetImageIndex(kTreeLoopID));

    browser.RemoveDevice();
    EXPECT_EQ(TreeImageOf(device), image::NoDevice);
    Boxes.Clear();
}

// A CV recorded on two channels (a data file each) and its technique removed with the tree's "Remove"
// button, then another technique added from the technique tree: the graph panes hold nothing of the
// removed technique's files, under the new technique as under the techniques node.
TEST_F(AppTest, ATechniqueAddedAfterARemovedOneShowsNoneOfItsData) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    form.Browser()->ForceSelection(4);
    ASSERT_TRUE(form.Browser()->RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(kTreeCvID));
    form.Browser()->ForceSelection(5);
    experiments::TExperiment& e = *form.Browser()->GetCurExperiment();
    const std::vector<std::string> recorded = RunToItsEnd(e, "cv.kxr");
    e.CloseConnection();
    ASSERT_EQ(recorded.size(), 2u) << "a file per channel";
    experiments::TBrowser& browser = *form.Browser();
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    const auto filesShown = [&] {
        std::vector<std::string> files;
        for (int slot = 1; slot <= window->GraphCount(); ++slot)
            if (graphs::TTeeGraph* g = window->GetGraph(slot))
                for (int i = 0; i < g->Traces()->Count(); ++i)
                    files.push_back(g->Traces()->At(i)->DataFileName());
        return files;
    };
    experiments::TBrowserSelection selection;
    std::string reason;
    ASSERT_TRUE(browser.GetCurSelection(selection, reason)) << reason;
    ASSERT_EQ(selection.TechsNode->childCount(), 1);
    UserClickTreeItem(browser.Tree(), selection.TechsNode);
    UserClickTreeItem(browser.Tree(), selection.TechsNode->child(0));
    Pump(50);
    ASSERT_EQ(filesShown().size(), 2u) << "the recorded CV is shown under its technique";

    UserClick(Find<QToolButton>(&form, "btnRemove"));
    Pump(50);
    ASSERT_EQ(browser.GetCurExperiment()->TechniqueCount(), 0);
    ASSERT_TRUE(AddTechniqueFromTree(kTreePeisID));
    browser.ForceSelection(5);
    Pump(50);
    for (const std::string& f : filesShown())
        EXPECT_EQ(f.find("cv"), std::string::npos) << "the removed CV's file is shown: " << f;
    browser.ForceSelection(4);
    Pump(50);
    EXPECT_TRUE(filesShown().empty()) << ::testing::PrintToString(filesShown());
}

// The tree dragged to its least width folds the last buttons of its tool bar behind the bar's overflow
// arrow: the arrow offers them, and the one chosen there does what its button does (Down moves the
// technique shown below the next one).
TEST_F(AppTest, ATreeNarrowedPastItsToolBarOffersTheFoldedButtonsFromTheArrow) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    ASSERT_TRUE(AddTechniqueFromTree(kTreeCvID)); // a CV after the OCV
    QTreeWidgetItem* techniques = browser.CurSelection().TechsNode;
    ASSERT_EQ(techniques->childCount(), 2);
    const std::string first = techniques->child(0)->text(0).toStdString(),
                      second = techniques->child(1)->text(0).toStdString();
    UserClickTreeItem(browser.Tree(), techniques->child(0));
    Pump(50);
    // The splitter's handle dragged to the window's left edge.
    QSplitterHandle* handle = Find<QSplitter>(&form, "Splitter1")->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(-1000, 0));
    QTest::mouseMove(handle, grip + QPoint(-2000, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(-2000, 0));
    Pump(50);
    auto* bar = Find<QToolBar>(&form, "ToolBarExp");
    ASSERT_FALSE(Find<QToolButton>(&form, "btnDown")->isVisible())
        << "the bar is " << bar->width() << " px and shows Down";
    QToolButton* arrow = nullptr; // the bar's own button, none of the pane's
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        if (b->isVisible() && !b->objectName().startsWith(QStringLiteral("btn"))) arrow = b;
    ASSERT_NE(arrow, nullptr) << "no overflow arrow";
    bool chosen = false;
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) {
            offered << a->text();
            if (a->text() == QStringLiteral("Down") && a->isVisible() && a->isEnabled() && !chosen) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                chosen = true;
            }
        }
        if (!chosen) menu->close();
    });
    UserClick(arrow);
    Pump(20);
    const std::string list = offered.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(chosen) << "the arrow offered: " << list;
    EXPECT_TRUE(offered.contains(QStringLiteral("Up"))) << list;
    techniques = browser.CurSelection().TechsNode;
    ASSERT_EQ(techniques->childCount(), 2);
    EXPECT_EQ(techniques->child(0)->text(0).toStdString(), second);
    EXPECT_EQ(techniques->child(1)->text(0).toStdString(), first);
}

// The only experiment removed leaves "<none>"; the options window confirmed then tells no error (there is
// no device to refresh), and the next experiment takes the place of "<none>".
TEST_F(AppTest, TheOptionsConfirmedOnAnEmptyExperimentTreeTellNoError) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    foundation::GetIniOptions()->Browser = true;
    form.EnableBrowser(true);
    auto* tree = Find<QTreeWidget>(&form, "TreeView");
    tree->setCurrentItem(tree->topLevelItem(0));
    Boxes.Answer({platform::IDYES}); // "Remove selected experiment ?"
    UserClick(Find<QToolButton>(&form, "btnRemove"));
    Boxes.Clear();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("<none>"));
    QAction* options = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Options...")) options = a;
    RunModal<experiments::TfOptionsFrm>(
        options, [](experiments::TfOptionsFrm& w) { UserClick(Find<QPushButton>(&w, "btnOK")); });
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(AddExperimentFromMenu(), 1);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Experiment1"));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
