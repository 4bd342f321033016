// Connecting to a Tz-11 whose channel 1 board accepts a limited continuous current: the warning form
// names the board's limit, and stops coming once the user unticks "Show message next time".
#include "AppFixture.h"
#include "UserActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "experiments/LuExperiment.h"
#include "experiments/ui/CurrentLimitBoardsForm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "foundation/UserSettings.h"

namespace lu::app::test {
namespace {

constexpr int32_t kWarnTz11Model = 13;

// What the current-limit form showed during one connection from the device pane (empty when none came),
// with its check box set to `showNextTime` before OK.
std::string ConnectAndAnswerLimitForm(AppTest& test, experiments::TBrowser& browser, bool showNextTime,
                                      const std::function<void()>& connect) {
    std::string shown;
    // The form is answered once it shows (the connection's clicks let the event loop run before it).
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<experiments::TfMsgCurrentLimitBoards*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible()) return;
        answer.stop();
        EXPECT_EQ(form->windowTitle().toStdString(), "Warning");
        shown = form->findChild<QLabel*>(QStringLiteral("lblMessage"))->text().toStdString();
        auto* box = form->findChild<QCheckBox*>(QStringLiteral("ckbShowMessage"));
        EXPECT_TRUE(box->isChecked()) << "the box starts with the option";
        UserTick(box, showNextTime);
        UserClick(form->findChild<QPushButton*>(QStringLiteral("btnOK")));
        EXPECT_FALSE(form->isVisible()) << "OK closes the form";
        if (form->isVisible()) form->close(); // never left blocking the test
    });
    answer.start();
    connect();
    answer.stop();
    Pump(20);
    // Disconnected as the user does, with the same button.
    auto* button = browser.DeviceSelPane()->findChild<QPushButton*>(QStringLiteral("btnConnect"));
    EXPECT_EQ(button->text().toStdString(), "Disconnect");
    UserOpenSection(browser.DeviceSelPane()->DeviceBar());
    UserClick(button);
    EXPECT_FALSE(browser.GetCurExperiment()->DeviceComm().IsConnected());
    (void)test;
    return shown;
}

class CurrentLimitApp : public AppTest {};

TEST_F(CurrentLimitApp, TheBoardsLimitIsToldAtConnectionUntilTheUserUnticksTheBox) {
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", kWarnTz11Model, 4), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    foundation::UserSettings().ShowTzboardWarning = true;
    const std::string limited = "The channel plugged into the instrument is designed to accept a maximum "
                                "continuous current of ";
    struct TBoardCase {
        int32_t BoardVersion;
        std::string Text;
    };
    const TBoardCase cases[] = {
        {3, limited + "250 mA !"}, {0, limited + "250 mA !"}, {5, limited + "400 mA !"}, {9, ""}, {14, ""}};
    for (const TBoardCase& c : cases) {
        TChannelInfos board{};
        board.BoardVersion = c.BoardVersion;
        board.FirmwareCode = 2;
        board.FirmwareVersion = 556;
        ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", 0, &board), 0);
        EXPECT_EQ(ConnectAndAnswerLimitForm(*this, browser, true, [&] { ConnectSimulator({1}); }), c.Text)
            << "board version " << c.BoardVersion;
        ASSERT_FALSE(HasFatalFailure());
    }
    // Unticked once: the option is off and the next connection is silent.
    TChannelInfos board{};
    board.BoardVersion = 3;
    board.FirmwareCode = 2;
    board.FirmwareVersion = 556;
    ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", 0, &board), 0);
    EXPECT_EQ(ConnectAndAnswerLimitForm(*this, browser, false, [&] { ConnectSimulator({1}); }),
              limited + "250 mA !");
    EXPECT_FALSE(foundation::UserSettings().ShowTzboardWarning);
    EXPECT_EQ(ConnectAndAnswerLimitForm(*this, browser, true, [&] { ConnectSimulator({1}); }), "");
}

} // namespace
} // namespace lu::app::test
