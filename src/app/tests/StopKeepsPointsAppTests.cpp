// Stop in the assembled program keeps every point the channel measured before it: on the stepped
// clock of the simulated instrument, a 10 s OCV recording every 10 ms stopped after 3 s holds the 301
// points from 0 to 3 s, none missing and none twice.
#include "AppFixture.h"
#include "UserActions.h"

#include <QPushButton>
#include <cmath>
#include <filesystem>

#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"

namespace lu::app::test {
namespace {

constexpr int kStopTimeVar = 4;

TEST_F(AppTest, StopKeepsEveryPointMeasuredBeforeIt) {
    // A rest of 10 s, typed in the OCV's form.
    experiments::TExperiment* running = RunOcvOnASteppedClock("10", "stopped.kxr");
    ASSERT_NE(running, nullptr);
    experiments::TExperiment& e = *running;
    experiments::TfMainForm& form = Program->MainForm();
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(lu::test::SimCtl().AdvanceClock(0.5), 0);
        Pump(300);
    }
    UserClick(Find<QPushButton>(&form, "sbtnStop"));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000));
    Pump(1500); // the polling thread's last passes
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    const auto values = ReadFileValues(files[0], {kStopTimeVar});
    ASSERT_TRUE(values.count(kStopTimeVar));
    const std::vector<double>& times = values.at(kStopTimeVar);
    ASSERT_EQ(times.size(), 301u);
    // Every 10 ms from the start (the first point one time base after it).
    for (size_t k = 0; k < times.size(); ++k)
        EXPECT_NEAR(times[k], 0.01 * static_cast<double>(k), 1e-4) << k;
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
