// A file that a channel is recording is never replaced by a save the user starts, in this copy of the
// program or another: "Save Data File As..." of another OCV file onto the running OCV's file is refused
// with a message naming the channel, and the run's file keeps every point it records.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QMenu>
#include <chrono>
#include <filesystem>
#include <thread>

#include "OtherProcess.h"
#include "catalogue/TechniqueCodes.h"
#include "experiments/LuExperiment.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"

namespace lu::app::test {
namespace {

constexpr int kRecordedTimeVar = 4;
constexpr int kRecordedEweVar = 6;

TEST_F(AppTest, SaveDataFileAsOntoAFileBeingRecordedIsRefusedNamingItsChannel) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string run = Tmp.Root() + "data/run.kxr";
    const std::string other = Tmp.Root() + "data/other.kxr";
    Tmp.WriteFile("data/other.kxr", graphs::test::DataFileBytes({kRecordedTimeVar, kRecordedEweVar}, 40,
                                                                catalogue::expcode::OCV, [](int var, int i) {
                                                                    return var == kRecordedTimeVar ? 100.0 + i
                                                                                                   : 0.5;
                                                                }));
    // Another copy of the program (made before this one starts its threads): at "go" it saves the other
    // file onto the running one as Save Data File As does, and answers whether it was refused naming
    // the channel.
    const std::string go = Tmp.Root() + "go";
    lu::test::TOtherProcess secondCopy(
        [&] {
            for (int i = 0; i < 60'000 && !std::filesystem::exists(go); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::string reason;
            return !platform::CopyFileAtomically(other, run, &reason) &&
                   reason.find("channel 1 of another copy of the program (process ") == 0;
        },
        false);

    // An OCV of 4 s recording a point every 10 ms on channel 1, one second of it recorded.
    experiments::TExperiment* running = RunOcvOnASteppedClock("4", "run.kxr");
    ASSERT_NE(running, nullptr);
    experiments::TExperiment& e = *running;
    const auto advance = [&](int halfSeconds) {
        for (int k = 0; k < halfSeconds; ++k) {
            ASSERT_EQ(lu::test::SimCtl().AdvanceClock(0.5), 0);
            Pump(300);
        }
    };
    advance(2);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return FileColumn(run, kRecordedTimeVar).size() >= 50; }, 10000));

    // The other file shown in a graph and saved as the running one, as a user does.
    ShowFileWithAxes("", other, kRecordedTimeVar, kRecordedEweVar);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(other);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = window->GetActiveGraph();
    ASSERT_NE(g, nullptr);
    graphs::GraphModelServices().SaveDataFileChooser.Bind(
        [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return run; });
    g->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
    graphs::GraphModelServices().SaveDataFileChooser.Unbind();
    const std::vector<std::string> texts = Boxes.Texts();
    EXPECT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    const std::string told = texts.empty() ? std::string() : texts[0];
    EXPECT_NE(told.find("channel 1 is recording it"), std::string::npos) << told;
    ExpectReadableMessage(told);
    Boxes.Clear();

    // The same from the second copy.
    Tmp.WriteFile("go", "");
    EXPECT_TRUE(secondCopy.WaitForAnswer()) << "the second copy replaced the running file or was not told";
    secondCopy.Quit();

    // The run goes on to its end: its file holds each of its 401 points, every 10 ms from 0 s.
    advance(8);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000));
    Pump(1500); // the polling thread's last passes
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<double> times = ReadFileValues(run, {kRecordedTimeVar})[kRecordedTimeVar];
    ASSERT_EQ(times.size(), 401u);
    for (size_t k = 0; k < times.size(); ++k)
        EXPECT_NEAR(times[k], 0.01 * static_cast<double>(k), 1e-4) << k;
    // The run over, the file is the user's again.
    EXPECT_EQ(platform::RecordedFileRefusal(run), "");
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
