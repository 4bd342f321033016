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

#include <QRegularExpression>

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
    // The report a user sends names where it failed: the routine that raised the failure, its source file
    // and line (the program's libraries carry their line tables), and each routine of the call stack that
    // its file names (the system's libraries without their debug files name only what they export).
    const QStringList lines = report.split(QLatin1Char('\n'));
    const QRegularExpression location(QString::fromLatin1(
        R"re(^Exception occured at \$[0-9A-F]{16} \(Module "([^"]*)", Procedure "(.*)", )re"
        R"re(Unit "(.*)", Line (-?\d+)\)$)re"));
    const QRegularExpressionMatch raised =
        lines.size() > 2 ? location.match(lines[2]) : location.match(QString());
    ASSERT_TRUE(raised.hasMatch()) << report.toStdString();
    EXPECT_NE(raised.captured(1), QStringLiteral("?")) << report.toStdString();
    EXPECT_TRUE(raised.captured(2).contains(QStringLiteral("TfDebugForm"))) << report.toStdString();
    EXPECT_TRUE(raised.captured(3).endsWith(QStringLiteral("foundation/ui/DebugForm.cpp")))
        << report.toStdString();
    EXPECT_GT(raised.captured(4).toInt(), 0) << report.toStdString();
    const QRegularExpression frame(
        QString::fromLatin1(R"re(^    Module "([^"]*)", Procedure "(.*)", Unit "(.*)", Line (-?\d+)$)re"));
    // Below it, Qt's routines that call the slot: those Qt exports are named.
    int named = 0;
    for (const QString& line : lines.mid(lines.indexOf(QStringLiteral("Call stack:")) + 1)) {
        const QRegularExpressionMatch m = frame.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        if (m.captured(2) != QStringLiteral("?")) ++named;
        // A routine of the program's libraries (not of the tests' own code) gives its line.
        if (m.captured(1) != raised.captured(1) ||
            m.captured(2).startsWith(QStringLiteral("lu::app::test")) ||
            m.captured(2).startsWith(QStringLiteral("lu::test")))
            continue;
        EXPECT_NE(m.captured(2), QStringLiteral("?")) << line.toStdString();
        EXPECT_GT(m.captured(4).toInt(), 0) << line.toStdString();
    }
    EXPECT_GE(named, 3) << report.toStdString();
    const std::vector<foundation::TLogEntry> entries = foundation::ApplicationLogEntries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const foundation::TLogEntry& e) {
        return e.Kind == "Exception" &&
               e.Text.find("Exception EResult: Exception raised from the debug window") != std::string::npos;
    }));
}

} // namespace
} // namespace lu::app::test
