// Linear Interpolation's grid as a user sets it on its page: a sampling step mistyped over a long record
// asks for more points than a processed file takes, and is held there once the user agrees; a disk that
// fills while the file is written is told, and leaves neither a part of a file nor a changed earlier result.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FullDiskFolder.h"
#include "analysis/ui/LinearInterpolationPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;

// A record of a day: 60 points of time, Ewe and I from 0 to 86 400 s.
constexpr double kIgDay_s = 86400;
constexpr int kIgPoints = 60;

class InterpolationGridApp : public AppTest {
protected:
    analysis::TLinearInterpolationPage* Page = nullptr;
    analysis::TTeeAnalysisFrm* Frm = nullptr;

    // The day's record shown (time on X) and the Linear Interpolation page opened on it.
    void ShowDayAndOpenThePage(const std::string& folder, const std::string& name = "day.kxr") {
        Tmp.WriteFile(folder + name,
                      graphs::test::DataFileBytes({4, 6, 11}, kIgPoints, 6, [](int var, int i) {
                          return var == 4 ? kIgDay_s * i / (kIgPoints - 1) : var == 6 ? 0.01 * i : 1e-3 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + folder, name, 4, 6);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        ASSERT_TRUE(g && g->TraceCount() == 1);
        g->Traces()->SelectTrace(g->Traces()->At(0));
        graphs::GraphWinManager().GetActiveWin()->findChild<QAction*>("mnuLinearInterpolation")->trigger();
        Frm = analysis::AnalysisWindow();
        ASSERT_NE(Frm, nullptr);
        Page = dynamic_cast<analysis::TLinearInterpolationPage*>(
            Frm->Page(foundation::kToolLinearInterpolation));
        ASSERT_NE(Page, nullptr);
    }
    // "Sampling" ticked, the step typed, Calculate.
    void CalculateWithStep(const char* step) {
        UserTick(Page->rbDX_INTPL);
        UserTypeNumber(Page->neDX_INTPL, QString::fromLatin1(step));
        UserClick(Frm->btCalculate);
    }
    // "Nb Points" ticked, the count typed, Calculate.
    void CalculateWithPoints(const char* points) {
        UserTick(Page->rbNbPts_INTPL);
        UserTypeNumber(Page->neNbPts_INTPL, QString::fromLatin1(points));
        UserClick(Frm->btCalculate);
    }
    // The hidden files a write leaves beside its place while it runs.
    std::vector<std::string> LeftBehind(const std::string& folder) const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(Tmp.Root() + folder))
            if (entry.path().filename().string().rfind(".~lu", 0) == 0) left.push_back(entry.path());
        return left;
    }
};

// The question a mistyped step of 10 us over the day asks: the step as the page keeps it (a 32-bit float)
// gives about 8.64e9 points, held to the box's limit on a step of 86 400 s / (1e8 - 1).
std::string IgHeldQuestion() {
    const auto asked = static_cast<int64_t>(std::rint(kIgDay_s / static_cast<double>(1e-5f) + 1));
    return "A sampling of 10e-6 s gives " + std::to_string(asked) +
           " points over the selection, more than the 100000000 points a processed file takes.\r\n"
           "Interpolate on 100000000 points (a sampling of 0.000864 s) ?";
}

TEST_F(InterpolationGridApp, AStepGivingBillionsOfPointsIsHeldToWhatAFileTakesOnceTheUserAgrees) {
    Start();
    ShowMainWindow();
    ShowDayAndOpenThePage("data/");
    ASSERT_FALSE(HasFatalFailure());
    const std::string result = Tmp.Root() + "data/day_intpl.kxp";
    // Declined: nothing is written, the page shows what the user typed.
    const double pointsBefore = Page->neNbPts_INTPL->Value();
    Boxes.Answer({platform::IDNO});
    CalculateWithStep("0.00001");
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{IgHeldQuestion()});
    Boxes.Clear();
    EXPECT_FALSE(fs::exists(result));
    EXPECT_EQ(Page->neNbPts_INTPL->Value(), pointsBefore);
    EXPECT_TRUE(Frm->btCalculate->isEnabled()) << "the page is given back";
    // A step the file takes is written as asked, with no question.
    CalculateWithStep("1440");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Page->neNbPts_INTPL->Value(), 61);
    EXPECT_TRUE(fs::exists(result));
    Frm->close();
}

// A record that already bears the output's name would be its own output: that is said first, before any
// question on the grid, and the record stays byte for byte.
TEST_F(InterpolationGridApp, ARecordThatWouldBeItsOwnOutputIsRefusedBeforeAnyQuestion) {
    Start();
    ShowMainWindow();
    ShowDayAndOpenThePage("data/", "day_intpl.kxp");
    ASSERT_FALSE(HasFatalFailure());
    const std::string source = Tmp.Root() + "data/day_intpl.kxp";
    const std::optional<std::string> before = platform::ReadWholeFile(source);
    ASSERT_TRUE(before.has_value());
    CalculateWithStep("0.00001");
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"cannot process day_intpl.kxp file !"});
    Boxes.Clear();
    EXPECT_EQ(platform::ReadWholeFile(source), before);
    EXPECT_TRUE(Frm->btCalculate->isEnabled()) << "the page is given back";
    Frm->close();
}

// A long write shows its progress and offers Stop: pressed, the write ends with nothing said, no part of
// the new file is left, the earlier result stays byte for byte and the page is given back.
TEST_F(InterpolationGridApp, StopEndsALongWriteAndKeepsTheEarlierResult) {
    Start();
    ShowMainWindow();
    ShowDayAndOpenThePage("data/");
    ASSERT_FALSE(HasFatalFailure());
    const std::string result = Tmp.Root() + "data/day_intpl.kxp";
    CalculateWithPoints("100");
    ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::optional<std::string> earlier = platform::ReadWholeFile(result);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_FALSE(Frm->btStop->isEnabled()) << "nothing runs";
    // Stop pressed as soon as the write offers it, the progress looked at then.
    auto* progress = Page->findChild<QProgressBar*>("pbWrite_INTPL");
    bool pressed = false, progressShown = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (pressed || !Frm->btStop->isVisible() || !Frm->btStop->isEnabled()) return;
        pressed = true;
        progressShown = progress && progress->isVisible();
        UserClick(Frm->btStop);
    });
    watcher.start();
    CalculateWithPoints("2000000");
    watcher.stop();
    EXPECT_TRUE(pressed) << "Stop offered while the file is written";
    EXPECT_TRUE(progressShown) << "the progress shown while the file is written";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(platform::ReadWholeFile(result) == earlier) << "the earlier result as it was";
    EXPECT_TRUE(LeftBehind("data").empty()) << ::testing::PrintToString(LeftBehind("data"));
    EXPECT_TRUE(Frm->btCalculate->isEnabled()) << "the page is given back";
    EXPECT_FALSE(Frm->btStop->isEnabled());
    EXPECT_FALSE(progress && progress->isVisible());
    Frm->close();
}

// On a full disk: the held grid agreed to, and a count typed, each told with the system's reason; the
// earlier result stays byte for byte and no part of a file is left.
TEST_F(InterpolationGridApp, ADiskThatFillsIsToldAndTheEarlierResultKept) {
    Start();
    ShowMainWindow();
    fs::create_directories(Tmp.Root() + "full");
    ShowDayAndOpenThePage("full/");
    ASSERT_FALSE(HasFatalFailure());
    const std::string result = Tmp.Root() + "full/day_intpl.kxp";
    CalculateWithPoints("100");
    ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::optional<std::string> earlier = platform::ReadWholeFile(result);
    ASSERT_TRUE(earlier.has_value());
    lu::test::TFullDiskFolder disk(Tmp.Root() + "full");
    if (!disk.Made()) GTEST_SKIP() << disk.Why();
    struct TCase {
        const char* What;
        std::function<void()> Act;
        std::vector<std::string> Questions;
    };
    const TCase cases[] = {
        {"the held grid agreed to",
         [&] {
             Boxes.Answer({platform::IDYES});
             CalculateWithStep("0.00001");
         },
         {IgHeldQuestion()}},
        {"a count typed", [&] { CalculateWithPoints("50000"); }, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Boxes.Clear();
        c.Act();
        const std::vector<std::string> told = Boxes.Texts();
        ASSERT_EQ(told.size(), c.Questions.size() + 1) << ::testing::PrintToString(told);
        EXPECT_EQ(std::vector<std::string>(told.begin(), told.end() - 1), c.Questions);
        EXPECT_EQ(told.back().rfind("Cannot write ", 0), 0u) << told.back();
        EXPECT_NE(told.back().find(disk.SystemReason()), std::string::npos) << told.back();
        EXPECT_EQ(platform::ReadWholeFile(result), earlier) << "the earlier result as it was";
        EXPECT_TRUE(LeftBehind("full").empty()) << ::testing::PrintToString(LeftBehind("full"));
        EXPECT_TRUE(Frm->btCalculate->isEnabled()) << "the page is given back";
    }
    Boxes.Clear();
    Frm->close();
}

} // namespace
} // namespace lu::app::test
