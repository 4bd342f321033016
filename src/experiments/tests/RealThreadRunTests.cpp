// A run driven by the connection's own polling thread, as the program runs it: OCV then CV on two
// channels of the simulated instrument at 127.0.0.1, validated, prepared, loaded and started through the
// list of experiments and the synchronised start, recorded by the thread while the test moves the
// simulator's stepped clock, to its end or to Stop.
#include "ExperimentFixture.h"
#include "experiments/Services.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "datafiles/DataModule.h"
#include "instruments/DeviceSynchro.h"
#include "instruments/PollingThread.h"
#include "platform/FileLocks.h"

namespace lu::experiments::test {
namespace {

struct TRawFile {
    std::vector<uint16_t> Vars;
    std::vector<double> Times, Ewe, Control;
};

// Time (4), Ewe (6) and, when recorded, control/V (19) of every point of a raw file.
TRawFile ReadRawFile(const std::string& name) {
    TRawFile c;
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    EXPECT_TRUE(datafiles::OpenFileData(name, header, rec)) << name;
    c.Vars.assign(header.VarIds.begin(), header.VarIds.begin() + header.NbVar);
    int timePos = 0, ewePos = 0, controlPos = -1;
    datafiles::FindVarPosition(header, 4, timePos);
    datafiles::FindVarPosition(header, 6, ewePos);
    if (!datafiles::FindVarPosition(header, 19, controlPos)) controlPos = -1;
    for (int32_t i = 0; i < header.NbPoints; ++i) {
        double t = 0, e = 0, control = 0;
        datafiles::GetPointValue(i, timePos, header, rec, t);
        datafiles::GetPointValue(i, ewePos, header, rec, e);
        if (controlPos >= 0) datafiles::GetPointValue(i, controlPos, header, rec, control);
        c.Times.push_back(t);
        c.Ewe.push_back(e);
        if (controlPos >= 0) c.Control.push_back(control);
    }
    datafiles::ClearFileRecord(header, rec);
    return c;
}

class RealThreadRun : public ExperimentTest {
protected:
    void SetUp() override {
        ExperimentTest::SetUp();
        BindSimulator();
        ASSERT_EQ(SimCtl().SetClockSpeed(0.0), 0);           // simulated time moves only when the test says
        ExperimentsServices().CommThreadMaker.Bind(nullptr); // the connection's own polling thread
    }
    void TearDown() override {
        ExperimentsServices().StackClock.Bind(nullptr);
        ExperimentTest::TearDown();
    }

    // OCV then CV on channels 1 and 2, owned by the program's list.
    TExperiment& AddExperiment() {
        auto e = Connected("127.0.0.1", {1, 2});
        EXPECT_TRUE(e->AddTechnique(100));
        EXPECT_TRUE(e->AddTechnique(103));
        TExperiment& ref = *e;
        EXPECT_EQ(ExperimentList().Add(std::move(e)), 0);
        return ref;
    }

    // Validation, files, load and synchronised start, in the order of the program's Run.
    void Start(TExperiment& e, const std::string& path) {
        e.SetRunSelected(true);
        ASSERT_TRUE(ExperimentList().IsValid()) << ::testing::PrintToString(Boxes->Texts());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        e.SetDataFilePath(path);
        std::string reason;
        ASSERT_TRUE(e.UpdateSaveFiles(true, reason)) << reason;
        // Prepared: every file exists with its header and no point yet.
        for (const auto& channel : e.SaveFiles().Channels())
            for (const auto& file : channel.Files) {
                ASSERT_TRUE(std::filesystem::exists(file.FileName)) << file.FileName;
                EXPECT_TRUE(ReadRawFile(file.FileName).Times.empty()) << file.FileName;
            }
        instruments::TDeviceSynchroList synchro;
        synchro.AddDevice(e.DeviceComm());
        ASSERT_EQ(synchro.Count(), 1);
        ASSERT_TRUE(synchro.IsValid(reason)) << reason;
        ASSERT_TRUE(ExperimentList().Load()) << ::testing::PrintToString(Boxes->Texts());
        ASSERT_TRUE(synchro.Run()) << ::testing::PrintToString(Boxes->Texts());
        ExperimentList().SetRunning(true);
        ExperimentList().StartRecoveringData();
        ASSERT_TRUE(e.IsRunning());
    }

    static instruments::TDeviceCommThread& ThreadOf(TExperiment& e) {
        instruments::TDeviceCommThread* thread = e.DeviceComm().GetThread();
        EXPECT_NE(thread, nullptr);
        return *thread;
    }

    // Moves the clock by a step and lets the thread make two whole passes over what it produced; until
    // the thread leaves recording or the pass budget is spent. False when the recording did not end.
    static bool RecordToEnd(instruments::TDeviceCommThread& thread, double step_s, int maxSteps) {
        for (int k = 0; k < maxSteps && thread.IsRecovering(); ++k) {
            SimCtl().AdvanceClock(step_s);
            if (!thread.WaitForPasses(thread.PassCount() + 2, 10000)) return false;
        }
        return !thread.IsRecovering();
    }

    // The clocks of the experiment and of its stack processing, read on the polling thread.
    std::atomic<int64_t> RunClock_ms{0};

    // The element file of a stack impedance run (its second channel) holds the master's lines (at least
    // `lines`), each impedance line completed with the stack's current of the master's.
    static void ExpectElementTakesTheMastersCurrent(const std::vector<std::string>& files, size_t lines) {
        ASSERT_EQ(files.size(), 2u);
        const std::string &master = files[0], &element = files[1];
        const std::vector<double> frequencies = FileColumn(master, 32);
        const std::vector<double> current = FileColumn(master, 164);
        ASSERT_GT(frequencies.size(), lines);
        ASSERT_EQ(FileColumn(element, 32), frequencies);
        const std::vector<double> elementCurrent = FileColumn(element, 164);
        ASSERT_EQ(elementCurrent.size(), current.size());
        size_t impedance = 0;
        for (size_t k = 0; k < current.size(); ++k)
            if (frequencies[k] > 0) {
                ++impedance;
                ASSERT_EQ(elementCurrent[k], current[k]) << "line " << k;
            }
        EXPECT_GT(impedance, 0u);
    }
};

TEST_F(RealThreadRun, OcvThenCvOnTwoChannelsIsRecordedToItsEndByThePollingThread) {
    TExperiment& e = AddExperiment();
    ASSERT_TRUE(e.HasCommThread());
    instruments::TDeviceCommThread& thread = ThreadOf(e);
    ASSERT_FALSE(thread.IsRecovering());
    Start(e, Tmp.Root() + "data/run.kxr");
    ASSERT_TRUE(thread.IsRecovering());

    ASSERT_TRUE(RecordToEnd(thread, 0.5, 400)) << "the recording did not end";
    // Stopped: channels idle, nothing kept back, nothing to tell the user.
    EXPECT_FALSE(e.IsRunning());
    EXPECT_FALSE(e.DeviceComm().IsRunning());
    EXPECT_TRUE(e.PendingAppends().empty());
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());

    const auto& channels = e.SaveFiles().Channels();
    ASSERT_EQ(channels.size(), 2u);
    for (const auto& channel : channels) {
        SCOPED_TRACE(channel.ChannelNo);
        ASSERT_EQ(channel.Files.size(), 2u);
        const TRawFile ocv = ReadRawFile(channel.Files[0].FileName);
        const TRawFile cv = ReadRawFile(channel.Files[1].FileName);
        EXPECT_EQ(ocv.Vars, (std::vector<uint16_t>{1, 4, 6, 9}));
        EXPECT_EQ(cv.Vars, (std::vector<uint16_t>{1, 4, 19, 6, 11, 24}));
        // OCV: one second, a point every 10 ms, none missing or repeated.
        ASSERT_GE(ocv.Times.size(), 100u);
        EXPECT_LE(ocv.Times.size(), 102u);
        for (size_t k = 1; k < ocv.Times.size(); ++k)
            ASSERT_NEAR(ocv.Times[k] - ocv.Times[k - 1], 0.01, 1e-4) << k;
        EXPECT_NEAR(ocv.Times.back() - ocv.Times.front(), 1.0, 0.02);
        // CV: after the OCV, a point every 10 mV of its control (100 ms at its scan rate), up to 1 V and
        // down to -1 V: a lost point would double a step, a repeated one make it 0. (The instrument may
        // place a point one of its 2.5 ms ticks late, hence the tolerance.)
        ASSERT_EQ(cv.Times.size(), 401u);
        ASSERT_EQ(cv.Control.size(), cv.Times.size());
        EXPECT_NEAR(cv.Control.front(), 0.0, 5e-4);
        EXPECT_NEAR(cv.Control.back(), 0.0, 5e-4);
        EXPECT_GE(cv.Times.front(), ocv.Times.back());
        for (size_t k = 1; k < cv.Times.size(); ++k) {
            ASSERT_NEAR(cv.Times[k] - cv.Times[k - 1], 0.1, 0.005) << k;
            ASSERT_NEAR(std::abs(cv.Control[k] - cv.Control[k - 1]), 0.01, 5e-4) << k;
        }
        EXPECT_NEAR(*std::max_element(cv.Ewe.begin(), cv.Ewe.end()), 1.0, 0.05);
        EXPECT_NEAR(*std::min_element(cv.Ewe.begin(), cv.Ewe.end()), -1.0, 0.05);
    }
    // The thread goes back to its idle passes and ends with the connection.
    const uint64_t passes = thread.PassCount();
    thread.WakeUp();
    EXPECT_TRUE(thread.WaitForPasses(passes + 1, 10000));
    e.CloseConnection();
    EXPECT_EQ(e.DeviceComm().GetThread(), nullptr);
}

TEST_F(RealThreadRun, StopEndsTheRecordingOfThePollingThreadWithThePointsSoFar) {
    TExperiment& e = AddExperiment();
    instruments::TDeviceCommThread& thread = ThreadOf(e);
    Start(e, Tmp.Root() + "stop/run.kxr");
    for (int k = 0; k < 4; ++k) {
        SimCtl().AdvanceClock(0.5);
        ASSERT_TRUE(thread.WaitForPasses(thread.PassCount() + 2, 10000));
    }
    // The running CV takes changed values through the experiment's connection.
    techniques::TTechnique& cv = *e.Techniques().GetItem(1);
    EXPECT_TRUE(cv.UpdateParams()) << ::testing::PrintToString(Boxes->Texts());
    ASSERT_TRUE(e.Stop()) << ::testing::PrintToString(Boxes->Texts());
    // No more simulated time: what the channels held when stopped is all there is to record.
    for (int k = 0; k < 50 && thread.IsRecovering(); ++k)
        ASSERT_TRUE(thread.WaitForPasses(thread.PassCount() + 1, 10000));
    EXPECT_FALSE(thread.IsRecovering());
    EXPECT_FALSE(e.IsRunning());
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    EXPECT_FALSE(cv.UpdateParams());
    EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{"Cannot update technique : no experiment running !"});
    for (const auto& channel : e.SaveFiles().Channels()) {
        SCOPED_TRACE(channel.ChannelNo);
        const TRawFile ocv = ReadRawFile(channel.Files[0].FileName);
        const TRawFile cv = ReadRawFile(channel.Files[1].FileName);
        ASSERT_GE(ocv.Times.size(), 100u);
        ASSERT_FALSE(cv.Times.empty());
        for (size_t k = 1; k < cv.Times.size(); ++k)
            ASSERT_GT(cv.Times[k], cv.Times[k - 1]) << k;
        EXPECT_LE(cv.Times.back(), 2.0 + 1e-6);
    }
}

// A Stop ends the channels, not the completion of what they recorded: the stopped run completes its
// element file after its channels end, and so does the next run on the same connection, pass after pass,
// as a run that was never stopped. The experiment's clock stands still during a run, so the stack
// processing runs once at its start; the processing's own clock moves a whole second with every element
// point completed, so each call completes one point and, after the channels end, the completion takes as
// many passes as the element file has points.
TEST_F(RealThreadRun, AStopCutsShortNeitherTheCompletionOfItsStackRunNorThatOfTheNext) {
    auto made = Connected("127.0.0.1", {1, 2}, 1);
    ASSERT_TRUE(made->AddTechnique(109)); // impedance on a stack
    TExperiment& e = *made;
    ASSERT_EQ(ExperimentList().Add(std::move(made)), 0);
    e.SetClock([this] { return RunClock_ms.load(); });
    ExperimentsServices().StackClock.Bind([&e] {
        const TStackProgress* progress = e.StackProgress(1, 0);
        return progress ? int64_t{1000} * progress->NextSlavePoint : int64_t{0};
    });
    instruments::TDeviceCommThread& thread = ThreadOf(e);

    RunClock_ms = 1000;
    Start(e, Tmp.Root() + "stopped/run.kxr");
    for (int k = 0; k < 4; ++k) {
        SimCtl().AdvanceClock(0.5);
        ASSERT_TRUE(thread.WaitForPasses(thread.PassCount() + 2, 10000));
    }
    ASSERT_TRUE(e.Stop()) << ::testing::PrintToString(Boxes->Texts());
    for (int k = 0; k < 500 && thread.IsRecovering(); ++k)
        ASSERT_TRUE(thread.WaitForPasses(thread.PassCount() + 1, 10000));
    ASSERT_FALSE(thread.IsRecovering());
    const auto completed = [&e] {
        const TStackProgress* progress = e.StackProgress(1, 0);
        return progress ? progress->NextSlavePoint : -1;
    };
    const size_t stopped = FileColumn(e.SaveFiles().Channels()[1].Files[0].FileName, 4).size();
    ASSERT_GT(stopped, 2u);
    EXPECT_EQ(completed(), static_cast<int32_t>(stopped)) << "stopped: element points left uncompleted";

    RunClock_ms = 2000;
    Start(e, Tmp.Root() + "again/run.kxr");
    ASSERT_TRUE(RecordToEnd(thread, 5.0, 2000)) << "the recording did not end";
    EXPECT_FALSE(e.IsRunning());
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    const size_t again = FileColumn(e.SaveFiles().Channels()[1].Files[0].FileName, 4).size();
    ASSERT_GT(again, 2u);
    EXPECT_EQ(completed(), static_cast<int32_t>(again)) << "again: element points left uncompleted";
}

// A stack run that ends within a second of the previous one's last completion (the experiment's clock
// stands still here) still completes its element file from the master's once its channels end: every
// impedance line of the element file takes the stack's current of the master's line.
TEST_F(RealThreadRun, AStackRunSoonAfterAnotherCompletesItsElementFile) {
    auto made = Connected("127.0.0.1", {1, 2}, 1);
    ASSERT_TRUE(made->AddTechnique(109)); // impedance on a stack
    TExperiment& e = *made;
    ASSERT_EQ(ExperimentList().Add(std::move(made)), 0);
    e.SetClock([this] { return RunClock_ms.load(); });
    instruments::TDeviceCommThread& thread = ThreadOf(e);
    RunClock_ms = 1000;
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        Start(e, Tmp.Root() + run + "/run.kxr");
        ASSERT_TRUE(RecordToEnd(thread, 5.0, 2000)) << "the recording did not end";
        EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
        ExpectElementTakesTheMastersCurrent(e.GetFilesName(), 50);
    }
}

// A stack run's element files are its own until its recording has completed them, after its channels
// end: meanwhile the experiment still runs, and a new run is refused the files (making them would reset
// the completion and rename the files under it). The completion waits for the test once the channels
// have delivered their last points, and each of its calls completes one point; released, it completes
// every element point of the stopped run, and the next run starts as usual.
TEST_F(RealThreadRun, ANewRunWaitsUntilTheStoppedStackRunHasCompletedItsElementFile) {
    auto made = Connected("127.0.0.1", {1, 2}, 1);
    ASSERT_TRUE(made->AddTechnique(109)); // impedance on a stack
    TExperiment& e = *made;
    ASSERT_EQ(ExperimentList().Add(std::move(made)), 0);
    std::atomic<bool> hold{true}, held{false};
    ExperimentsServices().StackClock.Bind([&] {
        for (int k = 0; k < 20000 && hold.load() && !e.DeviceComm().IsRunning() && !e.GetStartingFlag();
             ++k) {
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A second with every element point completed: a call completes one point.
        const TStackProgress* progress = e.StackProgress(1, 0);
        return progress ? int64_t{1000} * progress->NextSlavePoint : int64_t{0};
    });
    const std::shared_ptr<void> release(nullptr, [&](void*) { hold = false; });
    instruments::TDeviceCommThread& thread = ThreadOf(e);

    Start(e, Tmp.Root() + "stopped/run.kxr");
    const std::vector<std::string> stopped = e.GetFilesName();
    for (int k = 0; k < 4; ++k) {
        SimCtl().AdvanceClock(0.5);
        ASSERT_TRUE(thread.WaitForPasses(thread.PassCount() + 2, 10000));
    }
    ASSERT_TRUE(e.Stop()) << ::testing::PrintToString(Boxes->Texts());
    for (int k = 0; k < 1000 && !held.load(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(held.load()) << "the channels did not end";
    EXPECT_TRUE(thread.IsRecovering());
    ASSERT_TRUE(e.IsRunning()) << "the run counts as over while its element file is being completed";
    std::filesystem::create_directories(Tmp.Root() + "next");
    e.SetDataFilePath(Tmp.Root() + "next/run.kxr");
    std::string reason;
    EXPECT_FALSE(e.UpdateSaveFiles(true, reason));
    EXPECT_EQ(reason, "experiment is still running");
    EXPECT_EQ(e.GetFilesName(), stopped);
    // Still the run's: drawn as growing, and kept from every command of any copy of the program.
    for (const std::string& file : stopped) {
        EXPECT_TRUE(e.IsFileRunning(file)) << file;
        EXPECT_NE(platform::RecordedFileRefusal(file), "") << file;
    }

    hold = false;
    for (int k = 0; k < 500 && thread.IsRecovering(); ++k)
        ASSERT_TRUE(thread.WaitForPasses(thread.PassCount() + 1, 10000));
    ASSERT_FALSE(thread.IsRecovering());
    EXPECT_FALSE(e.IsRunning());
    for (const std::string& file : stopped) {
        EXPECT_FALSE(e.IsFileRunning(file)) << file;
        EXPECT_EQ(platform::RecordedFileRefusal(file), "") << file;
    }
    ExpectElementTakesTheMastersCurrent(stopped, 2);

    Start(e, Tmp.Root() + "again/run.kxr");
    ASSERT_TRUE(RecordToEnd(thread, 5.0, 2000)) << "the recording did not end";
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    ExpectElementTakesTheMastersCurrent(e.GetFilesName(), 50);
}

// An element file that cannot be completed (removed once the channels ended) leaves the completion of the
// stack's other element files to go on: the next technique's still takes the stack's current of its master.
TEST_F(RealThreadRun, AnElementFileThatCannotBeCompletedLeavesTheOthersToBeCompleted) {
    auto made = Connected("127.0.0.1", {1, 2}, 1);
    ASSERT_TRUE(made->AddTechnique(109)); // impedance on a stack, twice
    ASSERT_TRUE(made->AddTechnique(109));
    TExperiment& e = *made;
    ASSERT_EQ(ExperimentList().Add(std::move(made)), 0);
    e.SetClock([this] { return RunClock_ms.load(); });
    std::atomic<bool> hold{true}, held{false};
    ExperimentsServices().StackClock.Bind([&] {
        for (int k = 0; k < 20000 && hold.load() && !e.DeviceComm().IsRunning() && !e.GetStartingFlag();
             ++k) {
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return int64_t{0};
    });
    const std::shared_ptr<void> release(nullptr, [&](void*) { hold = false; });
    instruments::TDeviceCommThread& thread = ThreadOf(e);
    RunClock_ms = 1000;
    Start(e, Tmp.Root() + "stack/run.kxr");
    // The passes stop when the completion is held, once the channels have ended.
    for (int k = 0; k < 2000 && !held.load(); ++k) {
        SimCtl().AdvanceClock(5.0);
        thread.WaitForPasses(thread.PassCount() + 2, 1000);
    }
    ASSERT_TRUE(held.load()) << "the channels did not end";
    const auto& channels = e.SaveFiles().Channels();
    std::filesystem::remove(channels[1].Files[0].FileName);
    hold = false;
    for (int k = 0; k < 500 && thread.IsRecovering(); ++k)
        ASSERT_TRUE(thread.WaitForPasses(thread.PassCount() + 1, 10000));
    ASSERT_FALSE(thread.IsRecovering());
    ExpectElementTakesTheMastersCurrent({channels[0].Files[1].FileName, channels[1].Files[1].FileName}, 2);
}

} // namespace
} // namespace lu::experiments::test
