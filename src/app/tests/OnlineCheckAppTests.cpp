// The online check of the assembled program. Without a web server the installed fallback version file
// decides at start-up (its newsletter page from the program folder is shown and its version kept, no
// update notice), and Help > "Check for Updates..." says why it found nothing. A server's update notice
// waits for the end of start-up; the newsletter's "Open in browser" is greyed without a page.
#include "AppFixture.h"
#include "LocalHttpServer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "experiments/OnlineCheck.h"
#include "experiments/ui/AboutForm.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/NewsletterForm.h"

namespace lu::app::test {
namespace {

QAction* OnlineHelpItem(QWidget& window, const char* text) {
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == QString::fromLatin1(text)) return a;
    return nullptr;
}

TEST_F(AppTest, WithoutAServerTheInstalledVersionFileShowsItsNewsletterAndNoUpdate) {
    Tmp.WriteFile("bin/Newsletter/default.ini",
                  "[Ondrix Luvenor update]\r\nenabled=1\r\nversion=9.99\r\nurl=http://example.invalid/\r\n"
                  "[Ondrix Luvenor newsletter]\r\nenabled=1\r\nversion=3\r\nurl=Newsletter\\news.html\r\n"
                  "height=300\r\nwidth=420\r\n");
    Tmp.WriteFile("bin/Newsletter/news.html", "<html><body>Spring news</body></html>");
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    auto* windows = dynamic_cast<experiments::TOnlineCheckWindows*>(form.OnlineCheckWindows());
    ASSERT_NE(windows, nullptr);
    experiments::TInternetManager* manager = experiments::InternetManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return windows->Newsletter() != nullptr; }, 20000))
        << "the start-up check shows the installed newsletter";
    EXPECT_EQ(windows->Newsletter()->PageUrl(), Tmp.ProgramFolder() + "Newsletter/news.html");
    EXPECT_EQ(windows->Newsletter()->size(), QSize(420, 300));
    EXPECT_TRUE(lu::test::PumpUntil([&] { return manager->Settings.NewsletterVersion == 3; }, 5000));
    // The fallback never announces an update, whatever version it names.
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    windows->CloseNewsletterWindow();

    QAction* check = OnlineHelpItem(form, "Check for Updates...");
    ASSERT_NE(check, nullptr);
    check->trigger();
    Pump(50);
    const auto shown = Boxes.Shown();
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(shown[0].Text, "Error : internet connection failed");
    EXPECT_EQ(shown[0].Caption, "Warning");
}

// The version server answers while the splash fades out: the update notice waits until start-up has ended
// and the splash is gone, and start-up ends without the user answering anything.
TEST_F(AppTest, TheUpdateNoticeShowsOnceStartUpHasEndedAndTheSplashIsGone) {
    lu::test::TLocalHttpServer server("[Ondrix Luvenor update]\r\nenabled=1\r\nversion=9.99\r\n"
                                      "url=http://127.0.0.1/new.html\r\n");
    Start();
    experiments::SetWebServerAddresses(server.Base(), "");
    experiments::TfMainForm& form = Program->MainForm();
    bool startUpReturned = false, seen = false, returnedThen = false, doneThen = false, splashThen = true;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* notice = dynamic_cast<experiments::TfUpdate*>(QApplication::activeModalWidget());
        if (!notice || seen) return;
        seen = true;
        returnedThen = startUpReturned;
        doneThen = form.StartupDone();
        splashThen = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<experiments::TfLuAbout*>(w) && w->isVisible()) splashThen = true;
        notice->accept();
    });
    look.start();
    ShowMainWindow();
    startUpReturned = true;
    const bool shown = lu::test::PumpUntil([&] { return seen; }, 20000);
    look.stop();
    experiments::SetWebServerAddresses("", "");
    ASSERT_TRUE(shown) << "the update notice";
    EXPECT_TRUE(returnedThen) << "the notice opened inside start-up";
    EXPECT_TRUE(doneThen);
    EXPECT_FALSE(splashThen) << "the notice opened under the splash";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The newsletter window's "Open in browser" is greyed while it has no page to open, and takes the page it
// shows.
TEST_F(AppTest, OpenInBrowserIsGreyedWithoutAPage) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    auto* windows = dynamic_cast<experiments::TOnlineCheckWindows*>(form.OnlineCheckWindows());
    ASSERT_NE(windows, nullptr);
    QAction* item = OnlineHelpItem(form, "Newsletter...");
    ASSERT_NE(item, nullptr);
    item->trigger();
    Pump(50);
    ASSERT_NE(windows->Newsletter(), nullptr);
    auto* open = windows->Newsletter()->findChild<QPushButton*>("btnOpenInBrowser");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(windows->Newsletter()->findChild<QLabel*>("pnlWaiting")->text(), "internet connection failed");
    EXPECT_FALSE(open->isEnabled()) << "no page";
    windows->CloseNewsletterWindow();
    Pump(20);

    Tmp.WriteFile("bin/Newsletter/default.ini",
                  "[Ondrix Luvenor newsletter]\r\nenabled=1\r\nversion=1\r\nurl=Newsletter\\news.html\r\n");
    Tmp.WriteFile("bin/Newsletter/news.html", "<html><body>News</body></html>");
    item->trigger();
    Pump(50);
    ASSERT_NE(windows->Newsletter(), nullptr);
    open = windows->Newsletter()->findChild<QPushButton*>("btnOpenInBrowser");
    EXPECT_EQ(windows->Newsletter()->PageUrl(), Tmp.ProgramFolder() + "Newsletter/news.html");
    EXPECT_TRUE(open->isEnabled()) << "the installed page";
    windows->CloseNewsletterWindow();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
