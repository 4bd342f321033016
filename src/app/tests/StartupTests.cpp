// The program assembled as main assembles it: every required seam bound, the windows and receivers
// there, the device error manager ticking.
#include "AppFixture.h"
#include "UserActions.h"

#include "app/AppServices.h"
#include "datafiles/Services.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "instruments/LuDeviceComm.h"
#include "foundation/OptionsFile.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/NewsletterForm.h"
#include "foundation/DebugSwitches.h"
#include "foundation/LuLOG.h"
#include "foundation/Services.h"
#include "foundation/WindowMessages.h"
#include "foundation/ui/DebugForm.h"
#include "instruments/DeviceErrors.h"
#include "platform/Services.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <set>

namespace lu::app::test {
namespace {

TEST_F(AppTest, TheAssembledProgramLeavesNoRequiredSeamUnbound) {
    Start();
    EXPECT_EQ(UnboundRequiredSeams(), std::vector<std::string>{});
    // Every seam is listed once, under its subsystem's name.
    std::set<std::string> names;
    for (const platform::TSeamList* list : platform::SeamLists())
        for (const platform::TSeamState& s : platform::SeamStates(list->Seams())) {
            EXPECT_EQ(s.Name.rfind(std::string(list->Subsystem()) + ".", 0), 0u) << s.Name;
            EXPECT_TRUE(names.insert(s.Name).second) << s.Name;
        }
    EXPECT_EQ(names.size(), AllSeams().size());
    // The seams whose provider is not built yet, by name; the log names them in debug mode only.
    for (const std::string& name : PendingSeams())
        std::printf("[ PENDING  ] %s\n", name.c_str());
    for (const foundation::TLogEntry& entry : foundation::ApplicationLogEntries())
        EXPECT_EQ(entry.Text.find(kPendingSeamLine), std::string::npos) << entry.Text;
    // The seams are what the subsystems reach: the older LASV layout converts, the windows receive.
    const auto lookup = datafiles::DataFilesServices().ParamConverters.Get();
    ASSERT_TRUE(lookup);
    EXPECT_TRUE(lookup("CopyLASVparam0_1"));
    experiments::TfMainForm& form = ShowMainWindow();
    EXPECT_NE(form.Handle(), 0u);
    EXPECT_NE(form.CurValuesHandle(), 0u);
    EXPECT_NE(Program->GraphWindows().Window(), nullptr) << "the graph frame docks a graph window";
    ASSERT_NE(instruments::DeviceErrorsManager(), nullptr);
    EXPECT_TRUE(instruments::DeviceErrorsManager()->IsTimerActive());
    EXPECT_EQ(instruments::DeviceErrorsManager()->GetObserverIndex(form.Handle()), 0);
    EXPECT_GE(instruments::DeviceErrorsManager()->GetObserverIndex(form.CurValuesHandle()), 0);
    EXPECT_EQ(form.DebugForm(), nullptr) << "no debug window outside debug mode";

    // Shutdown takes every seam back.
    Program.reset();
    for (const platform::TSeamState& s : AllSeams())
        EXPECT_FALSE(s.Bound) << s.Name;
}

TEST_F(AppTest, DebugModeOpensTheDebugWindowAndItsSwitchesReachTheInstruments) {
    Start({"debug"});
    experiments::TfMainForm& form = ShowMainWindow();
    foundation::TfDebugForm* debug = form.DebugForm();
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->isVisible());
    EXPECT_TRUE(foundation::FoundationServices().DebugLines.Bound());
    // The log names every seam whose provider is not built yet.
    const std::vector<foundation::TLogEntry> entries = foundation::ApplicationLogEntries();
    for (const std::string& name : PendingSeams())
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const foundation::TLogEntry& e) {
            return e.Text == kPendingSeamLine + name;
        })) << name;
    const int before = debug->LineCount();
    foundation::WriteLogMessage("Info", "a line for the debug window");
    Pump(50);
    ASSERT_GT(debug->LineCount(), before);
    EXPECT_NE(debug->LineText(debug->LineCount() - 1).find("a line for the debug window"), std::string::npos);
    // Quotes, "<" and "&" show as they are, as the log file holds them.
    foundation::WriteLogMessage("Info", "(Module \"OndrixLuvenor\", <b>x</b> & y)");
    Pump(50);
    const std::string shown = debug->LineText(debug->LineCount() - 1);
    EXPECT_EQ(shown.substr(shown.find("]  ") + 3), "Info: (Module \"OndrixLuvenor\", <b>x</b> & y)");
    // The program's title is no application name that would follow every window's caption.
    EXPECT_FALSE(QGuiApplication::applicationDisplayName().contains(QStringLiteral("Ondrix Luvenor V")));
    EXPECT_EQ(form.windowIconText(), QStringLiteral("Ondrix Luvenor V5.56"));

    // The Config menu shows "&Channels Calibration..." (enabled once connected) and "Messages File...".
    QMenu* config = nullptr;
    for (QAction* a : form.menuBar()->actions())
        if (a->text() == QStringLiteral("&Config")) config = a->menu();
    ASSERT_NE(config, nullptr);
    QAction* calibration = form.findChild<QAction*>("mnuChannelsCalibration");
    ASSERT_NE(calibration, nullptr);
    EXPECT_EQ(calibration->text(), QStringLiteral("&Channels Calibration..."));
    EXPECT_TRUE(calibration->isVisible());
    emit config->aboutToShow();
    EXPECT_FALSE(calibration->isEnabled());
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    emit config->aboutToShow();
    EXPECT_TRUE(calibration->isEnabled());

    UserTick(Find<QCheckBox>(debug, "ckbReloadFirmware"));
    UserTick(Find<QCheckBox>(debug, "ckbDisplaySelectedParameters"));
    EXPECT_TRUE(foundation::DebugSwitches().ReloadFirmware.load());
    EXPECT_TRUE(foundation::DebugSwitches().DisplaySelectedParameters.load());
    UserTick(Find<QCheckBox>(debug, "ckbReloadFirmware"), false);
    UserTick(Find<QCheckBox>(debug, "ckbDisplaySelectedParameters"), false);
    EXPECT_FALSE(foundation::DebugSwitches().ReloadFirmware.load());
}

// "Add Experiment..." of the advanced browser: the new experiment takes the instrument of the one before
// it, whose instrument still has channels no experiment uses.
TEST_F(AppTest, AnAddedExperimentTakesTheInstrumentOfThePreviousOne) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    foundation::GetIniOptions()->Browser = true;
    form.EnableBrowser(true);
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = *form.Browser();
    ASSERT_EQ(AddExperimentFromMenu(), 2);
    const instruments::TDeviceComm& first = browser.Experiments().GetItem(0)->DeviceComm();
    const instruments::TDeviceComm& added = browser.Experiments().GetItem(1)->DeviceComm();
    EXPECT_TRUE(added.IsConnected()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(added.GetAddress(), first.GetAddress());
}

// The browser's menu dropped from the Add button offers only the additions; opened on the experiment
// tree it also moves and removes.
TEST_F(AppTest, TheAddButtonsMenuOffersOnlyTheAdditions) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    foundation::GetIniOptions()->Browser = true;
    form.EnableBrowser(true);
    const auto shownItems = [] {
        QStringList items;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions())
                if (action->isVisible()) items << action->text();
            menu->close();
        }
        return items.join('|').toStdString();
    };
    std::string fromAdd;
    QTimer::singleShot(0, [&] { fromAdd = shownItems(); });
    QTest::mouseClick(Find<QToolButton>(&form, "btnAdd"), Qt::LeftButton);
    Pump(20);
    EXPECT_EQ(fromAdd, "Add Technique...|Add Experiment...");

    auto* tree = Find<QTreeWidget>(&form, "TreeView");
    emit tree->customContextMenuRequested(QPoint(5, 5));
    Pump(20);
    EXPECT_EQ(shownItems(), "Add Technique...|Add Experiment...|Move Up|Move Down|Remove");
}

// The experiment tree changes its selection by the mouse only: keys pressed on it do nothing, but Tab
// still moves the focus on.
TEST_F(AppTest, KeysPressedOnTheExperimentTreeDoNothing) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    auto* tree = Find<QTreeWidget>(&form, "TreeView");
    QTreeWidgetItem* selected = tree->currentItem();
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(tree->itemBelow(selected), nullptr);
    tree->setFocus();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Left, Qt::Key_Space})
        QTest::keyClick(tree, key);
    Pump(20);
    EXPECT_EQ(tree->currentItem(), selected);
    EXPECT_TRUE(selected->isExpanded() || selected->childCount() == 0);
    // Tab still takes the focus on to the next control.
    QTest::keyClick(tree, Qt::Key_Tab);
    Pump(20);
    EXPECT_FALSE(tree->hasFocus());
    EXPECT_EQ(tree->currentItem(), selected);
}

// A device error shows in a balloon over the experiment tree; once that balloon has closed, the same
// error shows again.
TEST_F(AppTest, ADeviceErrorShowsAgainOnceItsBalloonClosed) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    const auto post = [&](const std::string& text) {
        ASSERT_TRUE(foundation::TWinMessages().SendAnsiMsg(form.Handle(), foundation::MsgDeviceErrors, text));
        Pump(50);
    };
    post("Channel 1 : overload");
    auto* balloon = form.findChild<QWidget*>("balloonDevErr");
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(balloon->isVisible());
    // A balloon titled "Error" with the error icon.
    EXPECT_EQ(Find<QLabel>(balloon, "balloonTitle")->text(), QStringLiteral("Error"));
    EXPECT_FALSE(Find<QLabel>(balloon, "balloonIcon")->pixmap().isNull());
    EXPECT_EQ(Find<QLabel>(balloon, "balloonText")->text(), QStringLiteral("Channel 1 : overload"));
    // Once the user closed it with a click, the same error shows again.
    QTest::mouseClick(balloon, Qt::LeftButton);
    EXPECT_FALSE(balloon->isVisible());
    post("Channel 1 : overload");
    EXPECT_TRUE(balloon->isVisible());
    balloon->hide();
}

// The product name in the main window's top panel carries the registered sign.
TEST_F(AppTest, TheMainWindowShowsTheRegisteredSign) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    auto* sign = form.findChild<QLabel*>("lblRegistered");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->text(), QString::fromUtf8("\xC2\xAE"));
    EXPECT_TRUE(sign->isVisible());
}

// The newsletter window opens on its waiting panel at the bottom-right corner of the work area, 2 pixels
// from its edges, and stays there when the page gives its own size.
TEST_F(AppTest, TheNewsletterWindowOpensAtTheBottomRightCorner) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    auto* windows = dynamic_cast<experiments::TOnlineCheckWindows*>(form.OnlineCheckWindows());
    ASSERT_NE(windows, nullptr);
    windows->OpenNewsletterWindow();
    Pump(50);
    experiments::TfNewsLetter* news = windows->Newsletter();
    ASSERT_NE(news, nullptr);
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const auto expectCorner = [&] {
        const QRect frame = news->frameGeometry();
        EXPECT_EQ(frame.right(), area.right() - 2) << frame.x() << "," << frame.width();
        EXPECT_EQ(frame.bottom(), area.bottom() - 2) << frame.y() << "," << frame.height();
    };
    expectCorner();
    experiments::TNewsInfo page;
    page.Height = 300;
    page.Width = 420;
    windows->ShowNewsletterPage(page);
    Pump(50);
    EXPECT_EQ(news->size(), QSize(420, 300));
    expectCorner();
    // The size comes from the web server: one larger than the work area is cut to it.
    page.Height = 100000;
    page.Width = 2000000000;
    windows->ShowNewsletterPage(page);
    Pump(50);
    EXPECT_LE(news->frameGeometry().width(), area.width());
    EXPECT_LE(news->frameGeometry().height(), area.height());
    expectCorner();
    windows->CloseNewsletterWindow();
}

// Help > Newsletter... without a web server or an installed page: the window says why instead of
// staying on "LOADING".
TEST_F(AppTest, TheNewsletterWindowSaysWhyThereIsNoPage) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    QAction* item = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == "Newsletter...") item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    Pump(50);
    auto* windows = dynamic_cast<experiments::TOnlineCheckWindows*>(form.OnlineCheckWindows());
    ASSERT_NE(windows, nullptr);
    experiments::TfNewsLetter* news = windows->Newsletter();
    ASSERT_NE(news, nullptr);
    auto* waiting = news->findChild<QLabel*>("pnlWaiting");
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->text(), "internet connection failed");
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    windows->CloseNewsletterWindow();
}

} // namespace
} // namespace lu::app::test
