// A run in the assembled program whose channel has nothing new leaves the processor alone: on the stepped
// clock of the simulated instrument, while the clock stands still, the polling thread asks the channel
// again only after a wait (kRecordingWaitMs), and the run still records every point of its
// 2 s OCV (every 10 ms, none missing and none twice) and ends by itself.
#include "AppFixture.h"

#include <chrono>

#include "experiments/LuExperiment.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/PollingThread.h"

namespace lu::app::test {
namespace {

constexpr int kPacedTimeVar = 4;

TEST_F(AppTest, ARunWaitingForItsChannelAsksItAgainOnlyAfterAWait) {
    experiments::TExperiment* running = RunOcvOnASteppedClock("2", "paced.kxr");
    ASSERT_NE(running, nullptr);
    experiments::TExperiment& e = *running;
    instruments::TDeviceCommThread* thread = e.DeviceComm().GetThread();
    ASSERT_NE(thread, nullptr);
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    const auto points = [&] {
        const auto values = ReadFileValues(files[0], {kPacedTimeVar});
        return values.count(kPacedTimeVar) ? values.at(kPacedTimeVar).size() : size_t{0};
    };
    for (size_t step = 1; step <= 2; ++step) {
        ASSERT_EQ(lu::test::SimCtl().AdvanceClock(0.5), 0);
        ASSERT_TRUE(lu::test::PumpUntil([&] { return points() == 50 * step + 1; }, 20000)) << points();
        // Every point of the step is in the file and the clock stands still: from here every pass finds
        // nothing. However slow the machine, no more passes than the waits allow.
        const auto from = std::chrono::steady_clock::now();
        const uint64_t before = thread->PassCount();
        lu::test::Pump(150);
        const uint64_t passes = thread->PassCount() - before;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from)
                .count();
        EXPECT_LE(passes, static_cast<uint64_t>(ms / instruments::TDeviceCommThread::kRecordingWaitMs + 2))
            << passes << " passes in " << ms << " ms of a channel with nothing new";
    }
    ASSERT_EQ(lu::test::SimCtl().AdvanceClock(1.5), 0);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000)) << "the run ends by itself";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const auto values = ReadFileValues(files[0], {kPacedTimeVar});
    ASSERT_TRUE(values.count(kPacedTimeVar));
    const std::vector<double>& times = values.at(kPacedTimeVar);
    ASSERT_EQ(times.size(), 201u);
    for (size_t k = 0; k < times.size(); ++k)
        EXPECT_NEAR(times[k], 0.01 * static_cast<double>(k), 1e-4) << k;
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
