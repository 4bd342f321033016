// A stack scan run from the main window on the simulated instrument: while the run goes, the graph
// side draws the slave file only up to the time the on-line processing has completed (its cycle
// numbers come from the master's), and the master file whole; the limit goes with the run.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "catalogue/TechniqueCodes.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "graphs/model/TraceFilters.h"

namespace lu::app::test {
namespace {

class StackRunApp : public AppTest {};

TEST_F(StackRunApp, TheSlaveFileIsDrawnUpToTheProcessedTimeWhileTheRunGoes) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(4.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = *form.Browser();
    auto* master = Find<QComboBox>(&form, "cmbMaster");
    UserPick(master, QStringLiteral("1"));
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::STACKPDYN));
    browser.ForceSelection(5);
    std::filesystem::create_directories(Tmp.Root() + "data");
    experiments::TExperiment& e = *browser.GetCurExperiment();
    graphs::MaxTimeDisplayed().SetFiles({"left over from another run.kxr"});
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/stack.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    const auto& channels = e.SaveFiles().Channels();
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(channels[0].IsMaster, 1);
    const std::string masterFile = channels[0].Files.at(0).FileName,
                      slaveFile = channels[1].Files.at(0).FileName;
    graphs::TMaxTimeDisplayed& limits = graphs::MaxTimeDisplayed();
    EXPECT_TRUE(limits.IsDefined());
    EXPECT_FALSE(limits.HasFile("left over from another run.kxr"));
    EXPECT_TRUE(limits.HasFile(slaveFile));
    EXPECT_FALSE(limits.HasFile(masterFile)) << "the master file is drawn whole";
    // The processing moves the slave's limit on to the times it has completed; the limit goes with the
    // run.
    double reached = 0;
    ASSERT_TRUE(lu::test::PumpUntil(
        [&] {
            reached = std::max(reached, limits.GetMaxTime(slaveFile));
            return !e.IsRunning() && !limits.IsDefined();
        },
        120000));
    EXPECT_GT(reached, 0);
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
