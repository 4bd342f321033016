// Two experiments on one instrument, as a user of the advanced browser works with them.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>

#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/OptionsFile.h"
#include "instruments/ui/DeviceSelectionForm.h"

namespace lu::app::test {
namespace {

using experiments::TBrowser;
using experiments::TExperiment;
using experiments::TfMainForm;
using lu::test::PumpUntil;
using lu::test::SimCtl;

// Disconnect of a second experiment on the instrument of the first, while the instrument answers each
// call late (busy with the first's run): the second's polling thread, refreshing its twelve channels two
// calls each, ends its pass at the call under way, and the window answers again at once. Before, the
// Disconnect waited for the whole pass (up to the connection's time-out and a second, then without
// bound), the window neither drawn nor answering meanwhile.
TEST_F(AppTest, DisconnectOfASecondExperimentWaitsForNoMoreThanTheCallUnderWay) {
    Start();
    TfMainForm& form = ShowMainWindow();
    foundation::GetIniOptions()->Browser = true;
    form.EnableBrowser(true);
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    TBrowser& browser = *form.Browser();
    ASSERT_EQ(AddExperimentFromMenu(), 2);
    TExperiment& first = *browser.Experiments().GetItem(0);
    TExperiment& second = *browser.Experiments().GetItem(1);
    ASSERT_TRUE(second.DeviceComm().IsConnected()) << "the added experiment takes the first's instrument";
    browser.ForceSelection(2);
    instruments::TfDeviceSelectionForm* pane = browser.DeviceSelPane();
    auto* channels = Find<QListWidget>(pane, "lstChannels");
    ASSERT_GE(channels->count(), 13);
    for (int i = 0; i < channels->count(); ++i)
        UserCheckItem(channels, channels->model()->index(i, 0), i >= 1 && i <= 12);
    ASSERT_EQ(second.DeviceComm().Selection().GetCount(), 12);
    UserOpenSection(pane->DeviceBar());
    auto* button = Find<QPushButton>(pane, "btnConnect");
    ASSERT_EQ(button->text(), QStringLiteral("Disconnect"));

    // Each channel's information answered 300 ms late; Disconnect clicked once the second's refresh has
    // begun (the first asks for its one channel once a second).
    constexpr int kLateMs = 300;
    ASSERT_EQ(SimCtl().SetAnswerDelay("Vr_GetChannelInfos", kLateMs), 0);
    ASSERT_TRUE(PumpUntil([&] { return SimCtl().LateCalls("Vr_GetChannelInfos") >= 3; }, 20000));
    const int before = SimCtl().LateCalls("Vr_GetChannelInfos");
    QElapsedTimer clock;
    clock.start();
    UserClick(button);
    const qint64 tookMs = clock.elapsed();
    const int during = SimCtl().LateCalls("Vr_GetChannelInfos") - before;
    ASSERT_EQ(SimCtl().SetAnswerDelay("Vr_GetChannelInfos", 0), 0);
    EXPECT_FALSE(second.DeviceComm().IsConnected());
    EXPECT_TRUE(first.DeviceComm().IsConnected());
    EXPECT_EQ(button->text(), QStringLiteral("Connect"));
    // The call under way, and at most one of the first's: not the rest of the second's pass.
    EXPECT_LE(during, 1) << "late calls started while Disconnect waited; it took " << tookMs << " ms";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    first.CloseConnection();
}

} // namespace
} // namespace lu::app::test
