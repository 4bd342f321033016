/*
 * Checks the debug window, which shows log lines while the program runs, and the window that lists
 * and saves the log. A line written to the log passes through the receiver bound to the DebugLines
 * service and is posted to the window. It appears once Qt's event queue is worked off on the
 * window's thread, so the tests call sendPostedEvents before they look. The bindings, switches and
 * command line are global, and the fixture sets them up and puts them back.
 */
#include "foundation/LuException.h"
#include "foundation/Services.h"
#include "platform/Services.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/WindowMessages.h"
#include "foundation/ui/DebugForm.h"
#include "foundation/ui/LogForm.h"
#include "platform/Folders.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

using namespace lu::foundation;

namespace {

// Debug mode, a fresh application log and a debug window.
class DebugFormTest : public ::testing::Test {
protected:
    // The command line comes first, as its "debug" argument turns on debug mode. The delivery
    // scheduler is bound before the log and the window exist, so that posted lines have a way to
    // arrive.
    void SetUp() override {
        const char* argv[] = {"OndrixLuvenor", "debug"};
        lu::platform::SetCommandLine(2, argv);
        InitialiseFolders();
        SetFormatSettings(TFormatSettings());
        lu::platform::PlatformServices().DeliveryScheduler.Bind(&lu::foundation::DeliverOnApplicationThread);
        InitialiseApplicationLog();
        DebugSwitches().DisplayMessages = true;
        Form = std::make_unique<TfDebugForm>();
        FoundationServices().DebugLines.Bind(Form->LineReceiver());
    }
    // The receiver is unbound before its window is destroyed, and the scheduler goes after the log
    // is closed. The switches are reset here because tests click them.
    void TearDown() override {
        FoundationServices().DebugLines.Unbind();
        Form.reset();
        FinaliseApplicationLog();
        lu::platform::PlatformServices().DeliveryScheduler.Unbind();
        lu::platform::SetCommandLine(0, nullptr);
        InitialiseFolders();
        DebugSwitches().DisplayMessages = true;
        DebugSwitches().ReloadFirmware = false;
        DebugSwitches().DisplaySelectedParameters = false;
    }
    // Gives null when the window has no child of this name and type.
    template <class T> T* Find(const char* name) const {
        return Form->findChild<T*>(QString::fromLatin1(name));
    }

    lu::test::TTempProgramFolder Tmp;
    std::unique_ptr<TfDebugForm> Form;
};

} // namespace

TEST_F(DebugFormTest, AWorkerThreadsLogLineShowsWithItsTime) {
    ASSERT_TRUE(DebugMode());
    // The join makes sure the line is written before the count is read; showing it is left to this
    // thread.
    std::thread worker([] { WriteLogMessage("Info", "from the worker"); });
    worker.join();
    EXPECT_EQ(Form->LineCount(), 0); // only posted so far
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(Form->LineCount(), 1);
    EXPECT_TRUE(
        std::regex_match(Form->LineText(0), std::regex(R"(\[\d\d:\d\d:\d\d\]  Info: from the worker)")))
        << Form->LineText(0);

    // A message without a text block.
    ASSERT_TRUE(lu::platform::PostMessage(Form->Handle(), MsgDebugLine, 0, 0));
    // A message that carries no text still adds a line, which ends in a question mark.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(Form->LineCount(), 2);
    EXPECT_EQ(Form->LineText(1).back(), '?');
}

TEST_F(DebugFormTest, TheDisplaySwitchStopsTheLinesButNotTheLog) {
    Form->show();
    auto* display = Find<QCheckBox>("ckbDisplayMessages");
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->isChecked());
    // A click on the checked box clears it and the global switch together.
    display->click();
    EXPECT_FALSE(DebugSwitches().DisplayMessages);
    WriteLogMessage("Info", "quiet line");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Form->LineCount(), 0);
    // The entry reaches the log although the window did not show it.
    EXPECT_EQ(ApplicationLogEntries().back().Text, "quiet line");

    Find<QCheckBox>("ckbReloadFirmware")->click();
    Find<QCheckBox>("ckbDisplaySelectedParameters")->click();
    EXPECT_TRUE(DebugSwitches().ReloadFirmware);
    EXPECT_TRUE(DebugSwitches().DisplaySelectedParameters);
    // The display switch is still off here, so this report is written to the window regardless of
    // it.
    Find<QPushButton>("btnScreenInfos")->click();
    EXPECT_EQ(Form->LineText(0), "---------- Screen info ----------");
    EXPECT_EQ(Form->LineText(14).rfind("PHYSOFFSETY : ", 0), 0u);
    Find<QPushButton>("btnClear")->click();
    EXPECT_EQ(Form->LineCount(), 0);
}

TEST_F(DebugFormTest, TheLineAfterTenThousandEmptiesTheList) {
    TWinMessages wm;
    // Fills the list exactly to its limit; nothing is removed yet.
    for (int i = 0; i < kDebugWindowMaxLines; ++i)
        ASSERT_TRUE(wm.SendMsg(Form->Handle(), MsgDebugLine, "x"));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(Form->LineCount(), kDebugWindowMaxLines);
    ASSERT_TRUE(wm.SendMsg(Form->Handle(), MsgDebugLine, "the next one"));
    QCoreApplication::sendPostedEvents();
    // The list is emptied, then takes a row of dots and the new line, hence two rows.
    ASSERT_EQ(Form->LineCount(), 2);
    EXPECT_EQ(Form->LineText(0), ".....");
    EXPECT_NE(Form->LineText(1).find("]  the next one"), std::string::npos);
}

TEST_F(DebugFormTest, TheExceptionButtonReachesTheErrorDialog) {
    // Static, so that the lambda below can count without a capture. The separate assignment resets
    // it when the test runs again in the same process.
    static int dialogs = 0;
    dialogs = 0;
    const TErrorDialogHook testDialog = FoundationServices().ErrorDialog.Get();
    FoundationServices().ErrorDialog.Bind([](const std::vector<std::string>&) { ++dialogs; });
    Find<QPushButton>("btnException")->click();
    // The earlier hook goes back before the check, so a failed expectation does not leave the
    // counting one in place.
    FoundationServices().ErrorDialog.Bind(testDialog);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(DebugFormTest, TheGoneWindowReceivesNothing) {
    // The handle is kept beyond the window's life on purpose: posting to it must give false, and
    // logging with the receiver still bound must do no harm.
    const auto handle = Form->Handle();
    Form.reset();
    WriteLogMessage("Info", "after the window");
    EXPECT_FALSE(TWinMessages().SendMsg(handle, MsgDebugLine, "late"));
}

TEST_F(DebugFormTest, TheLogWindowListsAndSavesTheEntries) {
    WriteLogMessage("Info", "first");
    WriteLogMessage("Error", "second \xB5");
    TfLOGform log;
    log.Fill();
    auto* list = log.findChild<QTreeWidget*>(QStringLiteral("ListViewLog"));
    ASSERT_NE(list, nullptr);
    // Taken after Fill with nothing logged in between, so rows and entries can be compared one to
    // one.
    const auto entries = ApplicationLogEntries();
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(entries.size()));
    EXPECT_EQ(log.windowTitle(), QStringLiteral("Messages File"));
    const std::string path = Tmp.Root() + "log.txt";
    ASSERT_TRUE(log.SaveToFile(path));
    // Builds the expected file byte for byte: one line per entry, ended by CR LF, with the micro
    // sign kept as the single byte B5.
    std::string expected;
    for (const auto& e : entries)
        expected += "[" + e.Time + "] " + e.Kind + " > " + e.Text + "\r\n";
    EXPECT_EQ(Tmp.ReadFile("log.txt"), expected);
    EXPECT_NE(expected.find("] Error > second \xB5\r\n"), std::string::npos);
}
