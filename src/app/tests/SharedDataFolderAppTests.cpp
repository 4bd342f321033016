// A data folder that several users share (a network disk, one computer with several logins): the fit
// results another user's copy of the program saves into a results file at the same moments as the user's
// Save all land, whichever runtime folder each copy has.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "OtherProcess.h"
#include "analysis/ResultsText.h"
#include "analysis/ui/TeeAnalysis.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;

std::string SharedFolderFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t SharedFolderCount(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Waits (at most a minute) for the file to exist.
bool SharedFolderWaitForFile(const std::string& path) {
    for (int i = 0; i < 60'000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return fs::exists(path);
}

TEST_F(AppTest, SavesOfTheAnalysisWindowAndAnotherUsersCopyIntoOneResultsFileKeepEveryBlock) {
    fs::create_directories(Tmp.Root() + "data");
    const std::string fit = Tmp.Root() + "data/cell.fit";
    const std::string go = Tmp.Root() + "go", stop = Tmp.Root() + "stop", count = Tmp.Root() + "count";
    const std::string runtime = Tmp.Root() + "other-user-run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // The other user's copy (made before the program starts its threads): from "go" to "stop" it saves
    // block after block, each with its own number, and counts those it was told were written.
    lu::test::TOtherProcess other(
        [&] {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            if (!SharedFolderWaitForFile(go)) return false;
            int written = 0;
            bool ok = true;
            while (!fs::exists(stop)) {
                if (analysis::AppendFitResults(fit, {"=== RMS (03/07/25 14:05) ===",
                                                     "   RMS = other " + std::to_string(written), ""}))
                    ++written;
                else
                    ok = false;
                std::this_thread::sleep_for(std::chrono::microseconds(200)); // the next save's clicks
            }
            std::ofstream(count) << written;
            return ok;
        },
        false);

    Start();
    ShowMainWindow();
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(g && g->TraceCount() > 0);
    graphs::TChartTrace* trace = g->Traces()->At(g->TraceCount() - 1);
    g->Traces()->SelectTrace(trace);
    graphs::GraphWinManager().GetActiveWin()->findChild<QAction*>("mnuLinearFit")->trigger();
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
    UserClick(frm->btCalculate);
    ASSERT_TRUE(frm->btSave->isEnabled());

    std::ofstream(go) << "go";
    ASSERT_TRUE(SharedFolderWaitForFile(fit)) << "the other copy saves";
    constexpr int kSaves = 20;
    for (int i = 0; i < kSaves; ++i)
        UserClick(frm->btSave);
    std::ofstream(stop) << "stop";
    EXPECT_TRUE(other.WaitForAnswer()) << "the other copy was told each of its saves was written";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const int written = std::stoi(SharedFolderFileText(count));
    const std::string text = SharedFolderFileText(fit);
    EXPECT_EQ(SharedFolderCount(text, "=== Line Fit ("), static_cast<size_t>(kSaves)) << "the user's saves";
    EXPECT_EQ(SharedFolderCount(text, "=== RMS ("), static_cast<size_t>(written)) << "the other copy's";
    for (int n = 0; n < written; ++n)
        EXPECT_EQ(SharedFolderCount(text, "   RMS = other " + std::to_string(n) + "\r\n"), 1u) << n;
    frm->close();
}

} // namespace
} // namespace lu::app::test
