// The "Application error" dialog as a user meets it in the assembled program: the debug window's
// "Exception" button raises an ordinary failure that nothing catches.
#include "AppFixture.h"
#include "UserActions.h"

#include "experiments/ui/MainForm.h"
#include "foundation/LuLOG.h"
#include "foundation/ui/DebugForm.h"
#include "foundation/ui/ExceptionForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace lu::app::test {
namespace {

TEST_F(AppTest, DebugWindowExceptionButtonShowsTheErrorDialogWithItsReportAndLogsIt) {
    Start({"debug"});
    experiments::TfMainForm& form = ShowMainWindow();
    foundation::TfDebugForm* debug = form.DebugForm();
    ASSERT_NE(debug, nullptr);
    auto* button = debug->findChild<QPushButton*>("btnException");
    ASSERT_NE(button, nullptr);

    bool shown = false;
    QString report;
    QString caption;
    WhenModalShows<foundation::TfException>([&](foundation::TfException& shownDialog) {
        auto* dialog = &shownDialog;
        shown = true;
        caption = dialog->windowTitle();
        if (auto* memo = dialog->findChild<QPlainTextEdit*>()) report = memo->toPlainText();
        dialog->reject();
    });
    UserClick(button);

    ASSERT_TRUE(shown) << "the error dialog was not shown";
    EXPECT_EQ(caption, QStringLiteral("Application error"));
    EXPECT_TRUE(
        report.startsWith(QStringLiteral("Exception EResult: Exception raised from the debug window")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Call stack:")));
    const std::vector<foundation::TLogEntry> entries = foundation::ApplicationLogEntries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const foundation::TLogEntry& e) {
        return e.Kind == "Exception" &&
               e.Text.find("Exception EResult: Exception raised from the debug window") != std::string::npos;
    }));
}

} // namespace
} // namespace lu::app::test
