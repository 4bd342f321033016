// The steps of a technique form in the assembled program: Add copies the shown step after it and
// shows the copy, the tabs show each step's own values, Remove shows the step before; the run then
// applies each step's potential in turn.
#include "AppFixture.h"
#include "UserActions.h"

#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>

#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"

namespace lu::app::test {
namespace {

constexpr int kStepsEweVar = 6;

TEST_F(AppTest, StepsAddedAndRemovedInTheFormAreRunEachWithItsOwnPotential) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(200.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    editors::TTechniqueForm* ca = ShowTechniqueForm(0);
    ASSERT_NE(ca, nullptr);
    auto* tabs = Find<QTabBar>(ca, "TabSetSteps");
    auto* ewe = Find<foundation::TNumEdit>(ca, "ne_ApplyEwe");
    auto* add = Find<QToolButton>(ca, "SpeedButtonAdd");
    auto* remove = Find<QToolButton>(ca, "SpeedButtonRemove");
    ASSERT_EQ(tabs->count(), 1);
    const double before = ewe->Value();

    // Step 1 typed, then Add: step 2 is shown with what step 1 held before the edit.
    UserTypeNumber(ewe, "0.3");
    UserClick(add);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->tabText(1).toStdString(), "2");
    EXPECT_DOUBLE_EQ(ewe->Value(), before);
    UserTypeNumber(ewe, "0.6");
    UserClickTab(tabs, 0);
    EXPECT_DOUBLE_EQ(ewe->Value(), 0.3);
    UserClickTab(tabs, 1);
    EXPECT_DOUBLE_EQ(ewe->Value(), 0.6);
    // A third step from the second, then removed: the second is shown again, as it was.
    UserClick(add);
    ASSERT_EQ(tabs->count(), 3);
    UserTypeNumber(ewe, "0.9");
    UserClick(remove);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(ewe->Value(), 0.6);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    const std::vector<std::string> files = RunToItsEnd(e, "steps.kxr");
    ASSERT_EQ(files.size(), 1u);
    const auto values = ReadFileValues(files[0], {kStepsEweVar});
    ASSERT_TRUE(values.count(kStepsEweVar));
    const std::vector<double>& potentials = values.at(kStepsEweVar);
    ASSERT_GE(potentials.size(), 4u);
    EXPECT_NEAR(potentials[1], 0.3, 0.01);
    EXPECT_NEAR(potentials.back(), 0.6, 0.01);
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
