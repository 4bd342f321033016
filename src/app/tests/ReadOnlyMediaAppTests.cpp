// Data on a read-only medium (a CD, a write-protected card, a share mounted read-only): its fit results
// are read, browsed and pruned in a working copy kept where the user may write, and every write the
// medium refuses is told with the system's reason.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ReadOnlyFolder.h"
#include "analysis/ResultsText.h"
#include "analysis/Services.h"
#include "analysis/ui/AnalysisResults.h"
#include "analysis/ui/LinearInterpolationPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/VarIds.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuFolders.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ChartCommandIds.h"
#include <QLineEdit>
#include <QMenu>

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as they are on disk, so a changed CRLF shows up in a comparison.
// A file that cannot be opened gives an empty string.
std::string ReadOnlyFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file below the folder with its content.
std::map<std::string, std::string> ReadOnlySnapshot(const std::string& folder) {
    // Folders are entered with an empty text, so one that is added or removed changes the snapshot
    // too. Paths and contents are compared; times and permissions are not.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        files[e.path().string()] = e.is_regular_file() ? ReadOnlyFileText(e.path().string()) : std::string();
    return files;
}

// Puts a data folder in place, makes it read-only and holds it so for the length of a test. The
// order is fixed: the files must be written before the folder is locked, and the lock is released
// before the base class tears down. The tests take a snapshot of the folder first and compare it
// at the end, so that a refused write which still left something behind is noticed.
class ReadOnlyMediaApp : public AppTest {
protected:
    // The program started, data/cell.kxr (Ewe rising in time) and, when given, its results file written,
    // then the data folder made read-only; false (the test skips) where the machine cannot.
    bool StartOnReadOnlyData(const std::string& fit = {}) {
        Start();
        ShowMainWindow();
        fs::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                          // Time runs from 0 to 59 and Ewe from -0.2 to 0.39 V, a straight line
                          // that the line fit can work on.
                          return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                      }));
        if (!fit.empty()) Tmp.WriteFile("data/cell.fit", fit);
        // The object is kept even when the folder could not be locked, because the caller then
        // asks it for the reason to skip.
        ReadOnly = std::make_unique<lu::test::TReadOnlyFolder>(Tmp.Root() + "data");
        return ReadOnly->Made();
    }
    // The active graph showing Ewe against time of data/cell.kxr, its trace selected.
    graphs::TChartTrace* ShowCell() {
        ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", datafiles::kVarTime_s, datafiles::kVarEwe_V);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        if (!g || g->TraceCount() == 0) return nullptr;
        graphs::TChartTrace* trace = g->Traces()->At(g->TraceCount() - 1);
        g->Traces()->SelectTrace(trace);
        return trace;
    }
    void TearDown() override {
        // Resetting is harmless when a test ended before the folder was locked, since the pointer
        // is then still null.
        ReadOnly.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<lu::test::TReadOnlyFolder> ReadOnly;
};

// The results of a data file on a read-only medium open in the Analysis Results window, which browses and
// prunes them in a working copy in the program's temporary folder; Save tells why the medium refuses the
// change, and closing leaves the medium and the temporary folder as they were.
TEST_F(ReadOnlyMediaApp, TheAnalysisResultsWindowReadsAndPrunesResultsOfAReadOnlyMedium) {
    // Three results follow the heading, timed 14:01 to 14:03 with slopes 1 to 3, so the title or
    // the text alone tells which one the window shows.
    std::string fit = "Ondrix fit results file\r\n\r\n";
    for (int n = 1; n <= 3; ++n)
        fit += "=== Line Fit (03/07/25 14:0" + std::to_string(n) +
               ") ===\r\n   slope = " + std::to_string(n) + "\r\n\r\n";
    if (!StartOnReadOnlyData(fit)) GTEST_SKIP() << ReadOnly->Why();
    ASSERT_NE(ShowCell(), nullptr) << ::testing::PrintToString(Boxes.Texts());
    const auto medium = ReadOnlySnapshot(Tmp.Root() + "data");
    const std::string fitPath = Tmp.Root() + "data/cell.fit";
    // The service is shared by the whole program, so its present function is kept and bound again
    // once the window has been driven.
    const analysis::TResultsShowModal keptShow = analysis::AnalysisServices().ResultsShowModal.Get();
    bool shown = false;
    std::string workingCopy;
    // Runs in place of the modal display, inside the trigger() call below. It captures the locals
    // by reference, which is sound because it is unbound before they go out of scope.
    analysis::AnalysisServices().ResultsShowModal.Bind([&](analysis::TAnalysisResultsWin& w) -> int {
        w.show();
        shown = true;
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        // The path is noted while the window exists; whether the copy lay in the temporary folder
        // and was removed can only be checked after it has closed.
        workingCopy = w.WorkingCopy();
        EXPECT_EQ(w.lFitTitle->text(), "=== Line Fit (03/07/25 14:01) ===");
        EXPECT_EQ(w.MemoFit->toPlainText(), "   slope = 1");
        UserClick(w.bEnd);
        EXPECT_EQ(w.lFitTitle->text(), "=== Line Fit (03/07/25 14:03) ===");
        EXPECT_EQ(w.lFitNb->text(), "/3");
        // From the third result back to the second, which is the one deleted. The third then takes
        // its place, hence "/2" with slope 3 on show.
        UserClick(w.bPrevious);
        Boxes.Answer({platform::IDOK});
        UserClick(w.bDelete);
        EXPECT_EQ(w.lFitNb->text(), "/2");
        EXPECT_EQ(w.MemoFit->toPlainText(), "   slope = 3");
        // Drops the confirmation of the deletion, so the list compared below holds just the
        // question and the refusal.
        Boxes.Clear();
        Boxes.Answer({platform::IDYES});
        UserClick(w.bSave);
        EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{"Save analysis results ?",
                                                           "Cannot save the analysis results to " + fitPath +
                                                               " : " + ReadOnly->SystemReason() + " !"}));
        // A failed save must not count as done: the button stays enabled, so the user can try
        // again.
        EXPECT_TRUE(w.bSave->isEnabled()) << "the deletion is kept";
        Boxes.Clear();
        // The deletion is still unsaved, so leaving is answered with No, which discards it.
        Boxes.Answer({platform::IDNO});
        UserClick(w.bExit);
        Boxes.Clear();
        return 0;
    });
    graphs::GraphWinManager().GetActiveWin()->findChild<QAction*>("mnuShowAnalysisResults")->trigger();
    analysis::AnalysisServices().ResultsShowModal.Bind(keptShow);
    // Guards the checks inside the function above: had the window never been displayed, none of
    // them would have run and the test would pass for nothing.
    EXPECT_TRUE(shown);
    // rfind with start position 0 can match only at the very beginning, so this tests that the
    // path starts with the temporary folder.
    EXPECT_EQ(workingCopy.rfind(foundation::TempFolder(), 0), 0u) << workingCopy;
    EXPECT_FALSE(fs::exists(workingCopy)) << "the working copy went with the window";
    // Compared with == inside EXPECT_TRUE, so a failure does not print the raw contents of the
    // data files.
    EXPECT_TRUE(ReadOnlySnapshot(Tmp.Root() + "data") == medium) << "the medium as it was";
}

// Every writer a user reaches that writes beside the data file, run on a read-only medium: each box it
// shows names the system's reason for the refusal.
TEST_F(ReadOnlyMediaApp, EveryWriteTheMediumRefusesIsToldWithTheSystemsReason) {
    if (!StartOnReadOnlyData()) GTEST_SKIP() << ReadOnly->Why();
    graphs::TChartTrace* trace = ShowCell();
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    const std::string reason = ReadOnly->SystemReason();
    const auto medium = ReadOnlySnapshot(Tmp.Root() + "data");
    // What names the writer in failure messages, and Act performs its steps as the user would. An
    // ASSERT that fails inside Act leaves only that function, so the loop still goes on to the
    // next writer.
    struct TWriter {
        const char* What;
        std::function<void()> Act;
    };
    const TWriter writers[] = {
        {"fit results saved from the analysis window",
         [&] {
             graphs::GraphWinManager().GetActiveWin()->findChild<QAction*>("mnuLinearFit")->trigger();
             analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
             ASSERT_NE(frm, nullptr);
             // The range is marked after the tool is opened and before Calculate, which needs it.
             ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
             UserClick(frm->btCalculate);
             // Calculating the fit writes nothing to the medium that this test counts on; the
             // refusal is expected from saving.
             UserClick(frm->btSave);
         }},
        {"a processed file of the linear interpolation",
         [&] {
             graphs::GraphWinManager()
                 .GetActiveWin()
                 ->findChild<QAction*>("mnuLinearInterpolation")
                 ->trigger();
             analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
             ASSERT_NE(frm, nullptr);
             auto* page = dynamic_cast<analysis::TLinearInterpolationPage*>(frm->Page(15));
             ASSERT_NE(page, nullptr);
             ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
             UserTick(page->rbNbPts_INTPL);
             UserTypeNumber(page->neNbPts_INTPL, "61");
             UserClick(frm->btCalculate);
         }},
        {"a data file saved as text into the medium",
         [&] {
             graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
             ASSERT_NE(g, nullptr);
             // Answers the request for a file name with a path on the medium, so no dialog opens.
             // It is unbound after the command, which leaves later saves unaffected.
             graphs::GraphModelServices().SaveDataFileChooser.Bind(
                 [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> {
                     return Tmp.Root() + "data/cell.kxt";
                 });
             g->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
             graphs::GraphModelServices().SaveDataFileChooser.Unbind();
         }},
        {"a picture of the graph saved into the medium",
         [&] {
             graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
             ASSERT_NE(g, nullptr);
             bool shown = false;
             // Registered before the command, because FunctionExecute does not return while its
             // dialog is open. The closing reject() ends the dialog in case the refused save left
             // it on screen.
             WhenModalShows<QDialog>([&](QDialog& dialog) {
                 shown = true;
                 UserType(Find<QLineEdit>(&dialog, "edtFileName"),
                          QString::fromStdString(Tmp.Root() + "data/cell.png"));
                 UserClick(Find<QPushButton>(&dialog, "btnSave"));
                 dialog.reject();
             });
             g->FunctionExecute(graphs::kChartCopyGraphAdvanced);
             EXPECT_TRUE(shown);
         }},
        {"a run recorded into the medium",
         [&] {
             ConnectSimulator({1});
             // A fatal failure inside ConnectSimulator returns only from that function, so it has
             // to be looked for here. An earlier fatal failure in the same test stops this writer
             // as well.
             ASSERT_FALSE(HasFatalFailure());
             auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
             ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
             // Has to be alive during the click on Run, when the name of the file to record is
             // asked for.
             lu::test::TOneSaveAnswer save(Tmp.Root() + "data/run.kxr");
             UserClick(run);
             experiments::TExperiment& e = *Program->MainForm().Browser()->GetCurExperiment();
             EXPECT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000));
             Pump(200); // a refusal the run's thread posts
         }},
    };
    for (const TWriter& w : writers) {
        // Emptied before each writer, so the boxes read afterwards belong to that writer alone.
        Boxes.Clear();
        w.Act();
        const std::vector<std::string> texts = Boxes.Texts();
        EXPECT_FALSE(texts.empty()) << w.What << ": the refusal is told";
        // Each box has to contain the reason, so an unrelated message fails the test just as a
        // refusal without its cause does.
        for (const std::string& text : texts)
            EXPECT_NE(text.find(reason), std::string::npos) << w.What << ": " << text;
    }
    Boxes.Clear();
    if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
    // Objects marked with deleteLater() are otherwise destroyed only when control returns to the
    // event loop. Sending these events now completes the clean-up before the folder is compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Covers what all five writers might have left, such as an empty or half-written output file.
    EXPECT_TRUE(ReadOnlySnapshot(Tmp.Root() + "data") == medium) << "the medium as it was";
}

} // namespace
} // namespace lu::app::test
