/*
 * Checks how failures are turned into log lines, reports and the error dialog. LogException and
 * the guards work on the exception being handled, while BuildExceptionReport and
 * MyHandleExceptionAdv take a stored one. The report's first lines also form the summary that the
 * log line contains. The fixture gives each test its own log with a fixed clock and puts back the
 * dialog hook, which some tests replace.
 */
#include "foundation/GlobalsLog.h"
#include "foundation/Services.h"
#include "foundation/LuException.h"
#include "foundation/LuGuards.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/ui/ExceptionForm.h"
#include "platform/CallStack.h"

#include "TempProgramFolder.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace lu::foundation;

namespace {

// The class name is expected in the log lines without its namespace. The virtual destructor makes
// the class polymorphic, as a window class would be.
class TMainFormProbe {
public:
    virtual ~TMainFormProbe() = default;
};

class ExceptionTest : public ::testing::Test {
protected:
    // The hook in place is remembered before a test can replace it. The clock is bound before the
    // log opens, so the log does not depend on the real time.
    void SetUp() override {
        TestDialog = FoundationServices().ErrorDialog.Get();
        FoundationServices().LogClock.Bind([] { return 41877.5; });
        InitialiseApplicationLog();
    }
    // The hook is put back first, so that one bound by a test does not stay for the next.
    void TearDown() override {
        FoundationServices().ErrorDialog.Bind(TestDialog);
        FinaliseApplicationLog();
        FoundationServices().LogClock.Bind(nullptr);
    }
    TErrorDialogHook TestDialog = nullptr;
    // Texts of the "Exception" entries written so far.
    std::vector<std::string> ExceptionLines() const {
        std::vector<std::string> out;
        for (const auto& e : ApplicationLogEntries())
            if (e.Kind == "Exception") out.push_back(e.Text);
        return out;
    }
    // Gives an empty text when nothing was logged, so the test reports a mismatch instead of
    // reading past an empty list.
    std::string LastLine() const {
        const auto l = ExceptionLines();
        return l.empty() ? std::string() : l.back();
    }

    lu::test::TTempProgramFolder Tmp;
};

bool EndsWith(const std::string& s, const std::string& tail) {
    // The length test comes first, as the subtraction would wrap for a text shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A routine that does nothing but fail, kept apart so that its code has an address range of its own.
[[noreturn]] __attribute__((noinline)) void FailDeepInside(int kind) {
    // One standard exception and one of the program's own, so both kinds are tested for their
    // place.
    if (kind == 0) throw std::runtime_error("deep");
    throw EResult::CreateText("deep result");
}

// The address of the "Exception occured at $..." part of a text.
uintptr_t LocationAddress(const std::string& text) {
    // Must match the spelling in the logged text letter by letter, or no address is found.
    const std::string mark = "Exception occured at $";
    const auto at = text.find(mark);
    if (at == std::string::npos) return 0;
    // Reads up to 16 hexadecimal digits after the mark, enough for a 64-bit address.
    return static_cast<uintptr_t>(std::stoull(text.substr(at + mark.size(), 16), nullptr, 16));
}

} // namespace

TEST_F(ExceptionTest, TheReportNamesThePlaceOfTheThrowNotTheCatcher) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer wraps the throw in its own routine, which the noted place then names.
    GTEST_SKIP() << "the throw is wrapped by the sanitizer";
#endif
    // The routine's size is not known, so the 512 bytes from its start are taken as its range.
    const auto start = reinterpret_cast<uintptr_t>(&FailDeepInside);
    const auto inside = [&](uintptr_t returnAddress) {
        // A return address points behind the call. In a routine that ends with the throw this may
        // already be the next routine, so one byte is taken off.
        return returnAddress - 1 >= start && returnAddress - 1 < start + 512;
    };
    for (int kind : {0, 1}) {
        uintptr_t catcher = 0;
        try {
            FailDeepInside(kind);
        } catch (...) {
            // One address of this handler, to show that it lies outside the throwing routine's
            // range.
            catcher = lu::platform::CurrentCallStack(0, 1).at(0);
            // Has to run inside the handler, because it describes the exception being handled
            // there.
            LogException(std::string(), "Catcher", {kind});
        }
        // The catcher lies elsewhere, so the place below tells the throw from the catch.
        ASSERT_FALSE(inside(catcher));
        const uintptr_t at = LocationAddress(LastLine());
        ASSERT_NE(at, 0u) << LastLine();
        // A return address: one byte back lies in the throwing routine.
        EXPECT_GE(at - 1, start) << kind;
        EXPECT_LT(at - 1, start + 512) << kind;
    }
    // The dialog's report of a failure nobody caught says the same.
    std::exception_ptr error;
    try {
        FailDeepInside(0);
    } catch (...) {
        // Keeps the exception beyond the handler; the report built afterwards must still know
        // where it was thrown.
        error = std::current_exception();
    }
    std::string summary;
    const auto report = BuildExceptionReport(error, summary);
    ASSERT_GE(report.size(), 3u);
    // If no address is found, 0 - 1 wraps to the largest value; this check passes then, and the
    // next one fails.
    EXPECT_GE(LocationAddress(report[2]) - 1, start);
    EXPECT_LT(LocationAddress(report[2]) - 1, start + 512);
}

TEST_F(ExceptionTest, LineNamesClassRoutineSummaryAndParameters) {
    TMainFormProbe form;
    try {
        throw std::runtime_error("conversion failed");
    } catch (...) {
        // The class name in the line comes from the object, not from a text given here.
        LogException(&form, "FormCreate", {5, "abc"});
    }
    const std::string line = LastLine();
    EXPECT_EQ(line.rfind("TMainFormProbe.FormCreate: Exception std::runtime_error: conversion failed, "
                         "Exception occured at $",
                         0),
              0u)
        << line;
    // Two blanks follow the colon: one belongs to the label and one precedes each argument.
    EXPECT_TRUE(EndsWith(line, ", parameters:  5 abc")) << line;
}

TEST_F(ExceptionTest, NoArgumentsAndNilObject) {
    try {
        throw EResult::CreateText("bad value");
    } catch (...) {
        // A null object has no class to name, so the line starts with "classname".
        LogException(static_cast<const TMainFormProbe*>(nullptr), "Load");
    }
    const std::string line = LastLine();
    EXPECT_EQ(line.rfind("classname.Load: Exception EResult: bad value, Exception occured at $", 0), 0u)
        << line;
    EXPECT_TRUE(EndsWith(line, ", parameters: ")) << line; // LastIndex -1: "parameters:" and one blank
}

TEST_F(ExceptionTest, ArgumentsRenderByTheirTag) {
    using T = TLogArg;
    // The tag decides the text, not the value alone. True gives -1, a PChar shows its first
    // character, and Currency is scaled by 10000, so 125000 reads 12.5. Null pointers and a tag
    // without a rendering give a question mark.
    struct {
        TLogArg Arg;
        const char* Expected;
    } cases[] = {
        {T(-12), "-12"},
        {T(true), "-1"},
        {T(false), "0"},
        {T('z'), "z"},
        {T(2.5), "2.5"},
        {T(1e20), "1E20"},
        {T(1e-7), "1E-7"},
        {T(std::string("abc")), "abc"},
        {T(static_cast<const char*>(nullptr)), "?"},
        {T::Ptr(&cases), "vpointer"},
        {T::Ptr(nullptr), "?"},
        {T::Tagged(T::PChar, "hello"), "h"},
        {T::Obj(static_cast<const TMainFormProbe*>(nullptr)), "?"},
        {T::Tagged(T::Class, "TfMainForm"), "TfMainForm"},
        {T::Tagged(T::WideChar), "widechar"},
        {T::Tagged(T::PWideChar), "pwidechar"},
        {T::Tagged(T::AnsiString), "VAnsiString"},
        {T(125000, T::Currency), "12.5"},
        {T::Tagged(T::Variant), "vvariant"},
        {T::Tagged(T::Interface), "interface"},
        {T::Tagged(T::WideString), "vwidestring"},
        {T::Tagged(T::WideString, {}, true), "?"},
        {T(int64_t{1} << 40, T::Int64), "1099511627776"},
        {T::Tagged(T::UnicodeString, "text"), "?"},
        {T::Tagged(static_cast<T::ETag>(40)), "?"},
    };
    // The text of 2.5 follows the global separator, so it is fixed for this test and restored at
    // the end.
    const char sep = DecimalSeparator();
    SetDecimalSeparator('.');
    for (const auto& c : cases)
        EXPECT_EQ(RenderLogArgs({c.Arg}), std::string(" ") + c.Expected) << c.Expected;
    TMainFormProbe probe;
    EXPECT_EQ(RenderLogArgs({T::Obj(&probe), 7}), " TMainFormProbe 7");
    EXPECT_EQ(RenderLogArgs({}), "");
    // The 255 include the leading blank, so the long text is cut and the 1 after it is lost.
    EXPECT_EQ(RenderLogArgs({std::string(300, 'a'), 1}).size(), 255u); // a short text stops growing
    SetDecimalSeparator(sep);
}

TEST_F(ExceptionTest, ReportLinesAndSummary) {
    std::string summary;
    auto report = BuildExceptionReport(std::make_exception_ptr(EResult::CreateCode(2)), summary);
    // The layout is fixed: the exception, a blank line, the place, a line not checked here, the
    // heading, then six rows of the call stack at 5 to 10.
    ASSERT_EQ(report.size(), 11u);
    EXPECT_EQ(report[0], "Exception EResult: "); // a coded result has no text
    EXPECT_EQ(report[1], "");
    EXPECT_EQ(report[2].rfind("Exception occured at $", 0), 0u);
    EXPECT_NE(report[2].find("(Module \""), std::string::npos);
    EXPECT_TRUE(EndsWith(report[2], ")"));
    EXPECT_EQ(report[4], "Call stack:");
    for (size_t i = 5; i < 11; ++i) {
        EXPECT_EQ(report[i].rfind("    Module \"", 0), 0u) << report[i];
        EXPECT_NE(report[i].find("\", Line "), std::string::npos) << report[i];
    }
    // Cut to its default 255 bytes: a location naming its routine and source file may take more.
    EXPECT_EQ(summary, (report[0] + ", " + report[2]).substr(0, 255));

    // With a limit of 40 the long message alone fills the summary, so the place no longer fits.
    BuildExceptionReport(std::make_exception_ptr(std::runtime_error(std::string(400, 'm'))), summary, 40);
    EXPECT_EQ(summary.size(), 40u);

    // A thrown object that is no exception has no first line.
    report = BuildExceptionReport(std::make_exception_ptr(42), summary);
    // The first line is left out rather than left empty, so the blank line moves up to index 0 and
    // ten lines remain.
    ASSERT_EQ(report.size(), 10u);
    EXPECT_EQ(report[0], "");
}

TEST_F(ExceptionTest, AbortOrNothingGivesTheBareSummary) {
    // The starting text shows that the summary is overwritten even when the report stays empty.
    std::string summary = "x";
    EXPECT_TRUE(BuildExceptionReport(std::make_exception_ptr(EAbort()), summary).empty());
    EXPECT_EQ(summary, "exception");
    summary = "x";
    EXPECT_TRUE(BuildExceptionReport(nullptr, summary).empty());
    EXPECT_EQ(summary, "exception");
    LogException("TX", "Outside"); // not in a handler: still one line, never a throw
    EXPECT_EQ(LastLine(), "TX.Outside: exception, parameters: ");
}

TEST_F(ExceptionTest, GuardedReturnsTheNeutralResultAndLogs) {
    // The return type is spelled out because a body that just throws would otherwise be taken as
    // returning void.
    const int r = Guarded("TList", "GetItem", {3}, -1, []() -> int { throw EResult::CreateCode(2); });
    EXPECT_EQ(r, -1);
    // A call that succeeds passes its result through and logs nothing, hence two lines for three
    // calls.
    EXPECT_EQ(Guarded("TList", "GetItem", {3}, -1, [] { return 8; }), 8);
    GuardedVoid("", "Free", {}, [] { throw std::logic_error("x"); });
    const auto lines = ExceptionLines();
    ASSERT_EQ(lines.size(), 2u);
    // A result made from a code has no text, so the comma follows the colon directly.
    EXPECT_EQ(lines[0].rfind("TList.GetItem: Exception EResult: , ", 0), 0u);
    EXPECT_TRUE(EndsWith(lines[0], "parameters:  3"));
    EXPECT_EQ(lines[1].rfind("classname.Free: Exception std::logic_error: x", 0), 0u);
}

TEST_F(ExceptionTest, GuardVariantsNameTheObjectRunTheFailureStepOrRaiseAgain) {
    TMainFormProbe probe;
    std::string reason;
    // Runs as the failure step while the exception is still being handled, which is how it can
    // read the message.
    const auto tell = [&] { reason = DescribeCurrentFailure(); };
    const auto failing = []() -> bool { throw EResult::CreateText("no cell"); };
    EXPECT_FALSE(Guarded("TRun", "Check", {}, false, tell, failing));
    EXPECT_EQ(reason, "no cell");
    GuardedVoid(&probe, "Show", {7}, [] { throw std::logic_error("y"); });
    // Logs the failure and then lets it go on with its type kept, for callers that must stop as
    // well.
    EXPECT_THROW(LoggedRaise("TSel", "Add", {}, [] { throw std::runtime_error("z"); }), std::runtime_error);
    const auto lines = ExceptionLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("TRun.Check: Exception EResult: no cell", 0), 0u);
    EXPECT_EQ(lines[1].rfind("TMainFormProbe.Show: Exception std::logic_error: y", 0), 0u);
    EXPECT_TRUE(EndsWith(lines[1], "parameters:  7"));
    EXPECT_EQ(lines[2].rfind("TSel.Add: Exception std::runtime_error: z", 0), 0u);
}

TEST_F(ExceptionTest, WorkerThreadFailureIsLoggedNotThrown) {
    // An exception that leaves a thread's function ends the whole process, so the guard has to be
    // the outermost call.
    std::thread t(
        [] { GuardedThreadEntry("TPollingThread.Execute", [] { throw std::runtime_error("lost"); }); });
    // Waits for the thread, so that its line is in the log before it is read.
    t.join();
    EXPECT_EQ(LastLine().rfind("classname.TPollingThread.Execute: Exception std::runtime_error: lost", 0),
              0u);
}

namespace {
// Kept at namespace level because the hook is a plain function and cannot carry state.
int gDialogs = 0;
std::vector<std::string> gShownLines;
void CountingDialog(const std::vector<std::string>& lines) {
    ++gDialogs;
    // Stored before the second failure is raised, so the test sees the lines of the first. If that
    // failure opened a dialog too, this function would call itself without end.
    gShownLines = lines;
    // A second failure while the dialog is open.
    MyHandleExceptionAdv(std::make_exception_ptr(std::runtime_error("second")));
}
} // namespace

TEST_F(ExceptionTest, UnhandledFailureShowsOneDialogAndLogsEveryFailure) {
    // Reset here, as the counter outlives a single run of the test.
    gDialogs = 0;
    FoundationServices().ErrorDialog.Bind(&CountingDialog);
    MyHandleExceptionAdv(std::make_exception_ptr(std::runtime_error("first")));
    EXPECT_EQ(gDialogs, 1);
    ASSERT_FALSE(gShownLines.empty());
    EXPECT_EQ(gShownLines[0], "Exception std::runtime_error: first");
    const auto lines = ExceptionLines();
    // The first failure stands before the second, so it was logged before its dialog opened.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Exception std::runtime_error: first, Exception occured at $", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Exception std::runtime_error: second, ", 0), 0u);
    // Once closed, the next failure gets its dialog again.
    MyHandleExceptionAdv(std::make_exception_ptr(std::runtime_error("third")));
    EXPECT_EQ(gDialogs, 2);
    // The third failure opens the dialog, which raises the second one again: two more lines, four
    // in total.
    EXPECT_EQ(ExceptionLines().size(), 4u);
}

TEST_F(ExceptionTest, ErrorDialogHeightsCaptionsAndRememberedChoice) {
    TfException first;
    // The choice is shared by all dialogs of the process, so an earlier one may have changed it;
    // this sets a known start.
    first.ShowDetails(false);
    auto* details = first.findChild<QPushButton*>("btndetails");
    auto* memo = first.findChild<QPlainTextEdit*>("mmLog");
    ASSERT_TRUE(details && memo && first.findChild<QPushButton*>("btnOK"));
    EXPECT_EQ(first.windowTitle(), "Application error");
    EXPECT_EQ(first.height(), 149);
    EXPECT_EQ(details->text(), "Show details >>");
    // The dialog is not shown in this test, so visibility is asked relative to it; isVisible would
    // be false in both states.
    EXPECT_FALSE(memo->isVisibleTo(&first));

    details->click();
    EXPECT_EQ(first.height(), 390);
    EXPECT_EQ(details->text(), "Hide details <<");
    EXPECT_TRUE(memo->isVisibleTo(&first));

    // The next dialog of the run starts with the last choice.
    TfException second;
    EXPECT_EQ(second.height(), 390);
    EXPECT_EQ(second.findChild<QPushButton*>("btndetails")->text(), "Hide details <<");
    // Also puts the shared choice back to hidden for dialogs that follow.
    second.findChild<QPushButton*>("btndetails")->click();
    EXPECT_EQ(second.height(), 149);
    EXPECT_FALSE(TfException::DetailsShown());
}

TEST_F(ExceptionTest, InstalledDialogShowsTheReportModally) {
    // Binds the real dialog, which blocks its caller until it is closed.
    FoundationServices().ErrorDialog.Bind(&ShowErrorDialog);
    QString memoText;
    bool found = false;
    // Set before the failure is raised, because the call below does not return while the dialog is
    // open. The timer fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        TfException* dialog = nullptr;
        // The dialog is created inside the call, so it is looked up among the open windows; the
        // visibility test passes over ones not on screen.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TfException*>(w); d && d->isVisible()) dialog = d;
        if (!dialog) return;
        found = true;
        // The text is copied first, as the click below closes the dialog and lets the blocked call
        // return.
        memoText = dialog->findChild<QPlainTextEdit*>("mmLog")->toPlainText();
        dialog->findChild<QPushButton*>("btnOK")->click();
    });
    MyHandleExceptionAdv(std::make_exception_ptr(std::runtime_error("shown")));
    // Stays false if the timer met no visible dialog, which keeps an empty text from being the
    // sole sign of failure.
    EXPECT_TRUE(found);
    EXPECT_TRUE(memoText.startsWith("Exception std::runtime_error: shown\n\nException occured at $"))
        << memoText.toStdString();
    EXPECT_TRUE(memoText.contains("Call stack:"));
}
