// The online check of the assembled program without a web server: the installed fallback version
// file decides at start-up (its newsletter page from the program folder is shown and its version kept, no
// update notice), and Help > "Check for Updates..." says why it found nothing.
#include "AppFixture.h"

#include <QAction>

#include "experiments/OnlineCheck.h"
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

} // namespace
} // namespace lu::app::test
