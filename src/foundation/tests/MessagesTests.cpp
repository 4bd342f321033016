#include "foundation/GlobalsLog.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"

#include "platform/ui/QtMessageBoxService.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace lu::foundation;
namespace pf = lu::platform;

namespace {

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseGeneralLogs();
        InitialiseApplicationLog();
    }
    // Runs after the test body; the general logs are initialised again because a test may have
    // changed their path, callback or quiet setting.
    void TearDown() override {
        FinaliseApplicationLog();
        InitialiseGeneralLogs();
    }
    std::vector<TLogEntry> Entries() const { return ApplicationLogEntries(); }

    lu::test::TTempProgramFolder Tmp;
    lu::test::TScriptedMessageBoxes Boxes;
};

// Builds n numbered lines joined by CR LF, with a closing break only on request: Lines(2, false)
// gives "error 1\r\nerror 2". With n = 0 the result is empty either way.
std::string Lines(int n, bool trailingBreak) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
        s += "error " + std::to_string(i);
        if (i < n || trailingBreak) s += "\r\n";
    }
    return s;
}

} // namespace

TEST_F(MessagesTest, YesNoAnsweredNoLogsTheAnswer) {
    Boxes.Answer({pf::IDNO});
    EXPECT_EQ(MsgBoxYN("Delete the file ?", "Ondrix"), pf::IDNO);
    // ASSERT rather than EXPECT, so that the test stops before it indexes an empty list.
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Flags, 36u);
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Ondrix");
    EXPECT_EQ(Boxes.Beeps(), 1);
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0].Kind, "MessageBox YN");
    // The log text is the message, " -> " and the returned answer as a number; 7 here is the IDNO
    // scripted above.
    EXPECT_EQ(Entries()[0].Text, "Delete the file ? -> 7");
}

TEST_F(MessagesTest, EachLoggedBoxHasItsFlagsCaptionAndKind) {
    struct {
        // A plain function pointer, so the lambdas below can't capture anything and each caption
        // has to be written inside its lambda.
        int (*Show)(const std::string&);
        uint32_t Flags;
        const char* Caption;
        const char* Kind;
        int Answer;
    } cases[] = {
        {[](const std::string& t) { return MsgBoxYNC(t, "Cap"); }, 35, "Cap", "MessageBox YNC", pf::IDCANCEL},
        {[](const std::string& t) { return MsgBoxYNW(t, "Cap"); }, 52, "Cap", "MessageBox YNW", pf::IDYES},
        {[](const std::string& t) { return MsgBoxError(t); }, 16, "Error", "MessageBox E", pf::IDOK},
        {[](const std::string& t) { return MsgBoxI(t, "Cap"); }, 64, "Cap", "MessageBox I", pf::IDOK},
        {[](const std::string& t) { return MsgBoxW(t, "Cap"); }, 48, "Cap", "MessageBox W", pf::IDOK},
        {[](const std::string& t) { return MsgBoxE(t, "Cap"); }, 48, "Cap", "MessageBox E", pf::IDOK},
    };
    for (const auto& c : cases) {
        // Drops the box of the previous case so that index 0 is the current one. The log keeps
        // growing through the loop, which is why its entries are read with back().
        Boxes.Clear();
        Boxes.Answer({c.Answer});
        EXPECT_EQ(c.Show("text \xB5"), c.Answer) << c.Kind;
        ASSERT_EQ(Boxes.Shown().size(), 1u);
        EXPECT_EQ(Boxes.Shown()[0].Flags, c.Flags) << c.Kind;
        EXPECT_EQ(Boxes.Shown()[0].Caption, c.Caption) << c.Kind;
        EXPECT_EQ(Entries().back().Kind, c.Kind);
        EXPECT_EQ(Entries().back().Text, "text \xB5 -> " + std::to_string(c.Answer));
    }
}

TEST_F(MessagesTest, ErrorListShowsAtMostTwentyLines) {
    EXPECT_EQ(MsgBoxErrorList(Lines(25, false), "Errors"), pf::IDOK);
    // Of 25 lines the first 20 stay, and the notice follows as a line of its own.
    const std::string expected = Lines(20, false) + "\r\n.... (too many errors)";
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, expected);
    EXPECT_EQ(Boxes.Shown()[0].Flags, 48u);
    const auto e = Entries();
    // One box leaves two log entries: the first of the warning kind, the second of the error kind
    // with the shortened text and the answer.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].Kind, "MessageBox W");
    EXPECT_EQ(e[1].Kind, "MessageBox E");
    EXPECT_EQ(e[1].Text, expected + " -> 1");

    // Exactly twenty lines ending with a line break are shown whole.
    Boxes.Clear();
    // The twentieth break ends the last line and doesn't count as the start of a twenty-first.
    MsgBoxErrorList(Lines(20, true), "Errors");
    EXPECT_EQ(Boxes.Shown()[0].Text, Lines(20, true));
}

TEST_F(MessagesTest, PlainBoxesShowWithoutLogging) {
    EXPECT_EQ(MyMessageBox("notice", kProductCaption, 48), pf::IDOK);
    EXPECT_EQ(MyMessageBoxEx("quiet", "C", 0, false), pf::IDOK);
    EXPECT_EQ(Boxes.Beeps(), 1);
    EXPECT_EQ(Boxes.Shown().size(), 2u);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(MessagesTest, ReportsGoToTheGeneralLogWhenNotInteractiveOrQuiet) {
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.GeneralLogPath = Tmp.Root() + "gen.log"; });
    std::vector<int> args;
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) {
        // The callback holds a reference to the local args, so it must not be called once this
        // test has returned.
        log.Callback = [&](const std::string&, const std::string&, uint8_t a) { args.push_back(a); };
    });
    // Without time stamps the file content can be compared exactly. Each change touches one
    // setting, and the path and callback set before stay in force.
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.WithTimeStamp = false; });
    ReportMessage("batch line", false, 4);
    // Two separate ways lead to the log: the line above passes false as its second argument, while
    // the next passes true and is diverted by QuietMessages alone.
    ChangeGeneralLogSettings([](TGeneralLogSettings& log) { log.QuietMessages = true; });
    ReportMessageDefault("quiet line", true);
    EXPECT_TRUE(Boxes.Shown().empty());
    EXPECT_EQ(Tmp.ReadFile("gen.log"), "batch line\r\nquiet line\r\n");
    EXPECT_EQ(args, (std::vector<int>{4, 1}));

    ChangeGeneralLogSettings([](TGeneralLogSettings& log) { log.QuietMessages = false; });
    ReportMessage("shown", true, 4);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Ondrix");
    EXPECT_EQ(Boxes.Shown()[0].Flags, 48u);
}

TEST_F(MessagesTest, DontShowAgainDialogSetsTheCallersFlag) {
    bool showAgain = true;
    Boxes.TickDontShowAgain(true);
    ReportMessageEx("once", true, true, 1, showAgain);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_TRUE(Boxes.Shown()[0].DontShowAgainDialog);
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Ondrix");
    EXPECT_FALSE(showAgain);
    // The flag enters this second dialog as false and the unticked box turns it back to true, so
    // it is written in both directions.
    Boxes.TickDontShowAgain(false);
    EXPECT_EQ(MessageDlgDontShowAgain("again", "C", pf::EDialogType::Error, pf::DLG_OK, false, showAgain),
              pf::IDOK);
    EXPECT_TRUE(showAgain);
    EXPECT_EQ(Boxes.Texts().back(), "again");
    EXPECT_EQ(Boxes.Beeps(), 1);
}

// The box that can be told not to come back, as the program shows it: its text as written (a text that
// names "<b>" is no markup), the tick set from the caller's flag and read back into it.
TEST(DontShowAgainBox, ShowsItsTextAsWrittenAndSetsTheCallersFlag) {
    for (const bool showAgainBefore : {true, false}) {
        SCOPED_TRACE(showAgainBefore ? "shown again before" : "not shown again before");
        pf::TQtMessageBoxService service;
        bool showAgain = showAgainBefore;
        bool seen = false, tickedAtStart = false;
        Qt::TextFormat format = Qt::AutoText;
        // The dialog call blocks, so this runs from a timer inside the dialog's own event loop and
        // tries again every 10 ms until a box with a check box is active. It is a std::function so
        // that it can name itself when it reschedules.
        std::function<void()> look = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->checkBox()) {
                QTimer::singleShot(10, look);
                return;
            }
            seen = true;
            format = box->textFormat();
            tickedAtStart = box->checkBox()->isChecked();
            // The tick starts as the inverse of the flag, so setting it to the flag's old value
            // always flips it: a flag of true starts unticked, gets ticked and comes back false.
            box->checkBox()->setChecked(showAgainBefore); // the user turns the tick over
            box->button(QMessageBox::Ok)->click();
        };
        // Must be queued before the blocking call below, which returns only after the click on OK.
        QTimer::singleShot(0, look);
        service.ShowDontShowAgain("Limit <b>250</b> mA", "Warning", pf::EDialogType::Warning, pf::DLG_OK,
                                  showAgain);
        ASSERT_TRUE(seen);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(tickedAtStart, !showAgainBefore);
        EXPECT_EQ(showAgain, !showAgainBefore);
    }
}
