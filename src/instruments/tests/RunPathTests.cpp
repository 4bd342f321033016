// The run path on the simulated instrument at 127.0.0.1 through the real binding: the synchronised
// start, the polling thread and, when the technique model is linked in, a chronoamperometry validated,
// loaded, started, polled into an acquisition callback and stopped.
#include "SimulatedInstruments.h"
#include "instruments/Services.h"
#include "techniques/model/Services.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "foundation/LuTechID.h"
#include "foundation/WindowMessages.h"
#include "instruments/DeviceErrors.h"
#include "instruments/DeviceSynchro.h"
#include "instruments/PollingThread.h"
#include "instruments/TechniqueLoading.h"

#ifdef LU_INSTRUMENTS_WITH_TECHNIQUES
#include "catalogue/TechniqueCatalogue.h"
#include "instruments/CvLinearCycles.h"
#include "techniques/model/ExperimentFiles.h"
#include "techniques/model/Technique.h"
#include "techniques/model/TechniqueFactory.h"
#endif

namespace lu::instruments::test {
namespace {

// Drives connections, synchronised starts, polling and technique loading against simulated
// instruments whose state and faults are set through SimCtl(). A test opens a TDeviceComm, selects
// channels, loads a technique where one is needed, and starts them through a TDeviceSynchroList. A
// TDeviceCommThread meanwhile polls the connection and hands data to a callback. The fixture gives
// each test its own program folder and a receiver bound as the current values window; its messages
// are kept under a lock. Recording must be stopped and drained before the thread is waited for and
// detached from the connection.
class RunPath : public SimulatedInstrumentTest {
protected:
    // The base set-up has to come first, since the lines below already use Folder.
    void SetUp() override {
        SimulatedInstrumentTest::SetUp();
        foundation::InitialiseTechIDTable();
        namespace fs = std::filesystem;
        fs::create_directories(Folder->ProgramFolder() + "oem/");
        // The parameter files are copied into the test's own folder, so a test can delete one
        // without touching the build's set.
        for (const auto& entry : fs::directory_iterator(BuildOemFolder()))
            if (entry.path().extension() == ".vqc")
                fs::copy_file(entry.path(),
                              Folder->ProgramFolder() + "oem/" + entry.path().filename().string());
        Panel = std::make_unique<platform::TMessageReceiver>([this](const platform::TPostedMessage& m) {
            std::lock_guard lock(PanelLock);
            PanelMessages.push_back(m);
        });
        // The window can be bound only now, because the handle comes from the receiver just made.
        InstrumentsServices().CurValuesWindow.Bind(Panel->Handle());
    }
    // Undoes the set-up from the outside in: the window binding and the error manager, which may
    // hold the panel as an observer, go before the panel, so that nothing posts to a handle that
    // no longer exists.
    void TearDown() override {
        InstrumentsServices().CurValuesWindow.Bind(0);
        FinaliseDeviceErrors();
        Panel.reset();
        SimulatedInstrumentTest::TearDown();
    }
    // Returns a copy of all messages since the set-up, not just the new ones, so the counts in a
    // test keep growing.
    std::vector<platform::TPostedMessage> PanelReceived() {
        // Delivery runs the panel's handler, which takes PanelLock itself. The mutex is not
        // recursive, so it must not be held yet.
        platform::DeliverPendingMessages(Panel->Handle());
        std::lock_guard lock(PanelLock);
        return PanelMessages;
    }
    static std::string TextOf(const platform::TPostedMessage& m) { return m.Text ? *m.Text : std::string(); }

    // Members are destroyed in reverse order, so the lock and the list would go before the
    // receiver whose handler uses them; TearDown therefore resets the receiver explicitly.
    std::unique_ptr<platform::TMessageReceiver> Panel;
    std::mutex PanelLock;
    std::vector<platform::TPostedMessage> PanelMessages;
};

TEST_F(RunPath, ChannelsOfOneInstrumentMakeOneEntryAndTheLimitIsTwo) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.2", 5, 4), 0);
    TDeviceComm a, b, other;
    ASSERT_TRUE(a.OpenConnection(Network("127.0.0.1"), 5));
    ASSERT_TRUE(b.OpenConnection(Network("127.0.0.1"), 5));
    ASSERT_TRUE(other.OpenConnection(Network("127.0.0.2"), 5));
    a.Selection().SetChannels({1}, -1);
    b.Selection().SetChannels({2, 1}, -1);
    other.Selection().SetChannels({1}, -1);

    TDeviceSynchroList list;
    list.AddDevice(a);
    // The second connection has the same address, so its channels merge into the existing entry:
    // {1} and {2, 1} become 1, 2 without a repeat.
    list.AddDevice(b);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->Channels, (std::vector<int32_t>{1, 2}));
    std::array<uint8_t, 16> mask{};
    list.GetItem(0)->GetSelection(mask);
    EXPECT_EQ(mask[0] + mask[1] + mask[2], 2);
    // The old text shows that IsValid clears the reason when the list is valid.
    std::string reason = "old";
    EXPECT_TRUE(list.IsValid(reason));
    EXPECT_TRUE(reason.empty());

    list.AddDevice(other);
    EXPECT_EQ(list.Count(), 2);
    // The limit counts channels over all entries: two on the first instrument and one on the
    // second make three.
    EXPECT_FALSE(list.IsValid(reason));
    EXPECT_EQ(reason, "more than 2 channels are selected");
    // The second argument caps the length of the reason: nine characters leave "more than".
    EXPECT_FALSE(list.IsValid(reason, 9));
    EXPECT_EQ(reason, "more than");
}

TEST_F(RunPath, AnEntryWhoseConnectionClosedDoesNotRun) {
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    comm.Selection().SetChannels({1}, -1);
    TDeviceSynchroList list;
    list.AddDevice(comm);
    // Closed after it was added: the entry does not keep the connection usable, and Run has to
    // notice the change.
    comm.CloseConnection(false);
    EXPECT_FALSE(list.Run());
    TDeviceSynchroList empty;
    // With no entries there is nothing that could fail, so Run succeeds.
    EXPECT_TRUE(empty.Run());
}

TEST_F(RunPath, AStartRefusedOnSomeChannelsFailsAndLeavesNothingRunning) {
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    comm.Selection().SetChannels({1, 2}, -1);
    TDeviceSynchroList list;
    list.AddDevice(comm);
    EXPECT_FALSE(list.Run()); // no technique loaded on either channel
    // One box gathers the refusals of all channels, one line per channel, instead of a box for
    // each.
    ASSERT_EQ(Boxes->Texts().size(), 1u);
    EXPECT_EQ(Boxes->Texts()[0].rfind("Cannot run experiment on channel(s) :\r\n - channel 1 : ", 0), 0u)
        << Boxes->Texts()[0];
    EXPECT_NE(Boxes->Texts()[0].find("\r\n - channel 2 : "), std::string::npos);

    // Emptied so that the count below covers the second attempt only.
    Boxes->Clear();
    ASSERT_EQ(SimCtl().InjectError("Vr_StartChannels", -308, 1), 0);
    EXPECT_FALSE(list.Run());
    // When the start call itself fails, the connection is closed, and the box uses a different
    // text from the refusal by channel.
    EXPECT_FALSE(comm.IsConnected());
    ASSERT_EQ(Boxes->Texts().size(), 1u);
    EXPECT_EQ(Boxes->Texts()[0].substr(0, 24), "Cannot run experiment : ");
    EXPECT_NE(Boxes->Texts()[0].find("!\r\nThe connection will be closed."), std::string::npos);
}

TEST_F(RunPath, PollingThreadRefreshesAtOnceAndReportsAmplifiersFromTheSecondPass) {
    TChannelInfos info{};
    info.AmpCode = 8; // "Booster 80A": the counter electrode must be grounded
    info.NbOfAmps = 1;
    info.MaxIRange = 11;
    ASSERT_EQ(SimCtl().SetChannelInfos("127.0.0.1", 0, &info), 0);
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    comm.Selection().SetChannels({1}, -1);

    // The thread reads this variable through the clock function. It moves only between a counted
    // pass and the next wake-up, so a refresh on the second pass would show up as 1,005,000.
    int64_t now = 1'000'000;
    TDeviceCommThread thread(&comm, nullptr);
    // The clock and the idle wait are set before Resume, because the first pass may begin as soon
    // as the thread runs.
    thread.SetClock([&] { return now; });
    thread.SetIdleWaitMs(60'000); // the idle wait never runs out in this test: Wake ends it
    thread.Resume();
    ASSERT_TRUE(thread.WaitForPasses(1, 10'000));
    EXPECT_EQ(thread.LastRefreshMs(), now); // first pass: refreshed at once
    auto messages = PanelReceived();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Msg, foundation::MsgConnectionMode);
    EXPECT_EQ(messages[0].WParam, 1);

    now += 5000;
    thread.WakeUp(); // cuts the wait short: no refresh on this pass
    ASSERT_TRUE(thread.WaitForPasses(2, 10'000));
    // The time has moved by 5000, but a pass that was woken early does not refresh, so the stamp
    // of the first pass stays.
    EXPECT_EQ(thread.LastRefreshMs(), 1'000'000);
    messages = PanelReceived();
    // The list is cumulative: one message from the first pass, then the connection mode and the
    // amplifier report from the second.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].Msg, foundation::MsgConnectionMode);
    EXPECT_EQ(messages[2].Msg, foundation::MsgDeviceConnected);
    EXPECT_EQ(TextOf(messages[2]),
              comm.GetDeviceName() + " (SN 0001)\r\nChannel 1: Booster 80A connected\r\n");

    thread.WakeUp(); // the same amplifier is not reported again
    ASSERT_TRUE(thread.WaitForPasses(3, 10'000));
    // Only the connection mode message is added, 3 + 1; a repeated amplifier report would make it
    // 5.
    EXPECT_EQ(PanelReceived().size(), 4u);
    EXPECT_TRUE(thread.Terminate());
}

TEST_F(RunPath, HighVoltageCountsOnARealSeries4Instrument) {
    // Redefines the instrument at the usual address as model 12 with three channels, which has to
    // happen before the connection is opened.
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.1", 12, 3), 0);
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    ASSERT_EQ(comm.GetDeviceCode(), 12);
    comm.Selection().SetChannels({1, 2, 3}, -1);
    ASSERT_TRUE(comm.SetHardwareConf(1, THardwareConf{3, 0}, true));
    TCapabilityState state = CapabilityStateOf(comm);
    EXPECT_EQ(IsHighVoltage(state), 1);
    // The answer depends on the selection: 2 with channels 1 to 3 selected, and 1 below once only
    // channel 1, the one configured above, is left.
    EXPECT_EQ(IsERangeAllowed(state, 9, true, 57, false), 2);
    comm.Selection().SetChannels({1}, -1);
    // The state is a value taken from the connection, so it is read again after the selection
    // changes.
    state = CapabilityStateOf(comm);
    EXPECT_EQ(IsERangeAllowed(state, 9, true, 57, false), 1);
    double low = 0, high = 0;
    EXPECT_EQ(IsFreqAllowed(state, low, high, 1000.0f), 1);

    TDeviceComm offline; // the same model as a virtual instrument never counts
    ASSERT_TRUE(offline.OpenConnection(Virtual(12), 5));
    offline.Selection().SetChannels({1}, -1);
    EXPECT_EQ(IsHighVoltage(CapabilityStateOf(offline)), 0);
}

TEST_F(RunPath, TerminateOnAClosedConnectionReturnsWithinASecond) {
    TDeviceComm comm; // never opened
    TDeviceCommThread thread(&comm, nullptr);
    thread.Resume();
    const auto start = std::chrono::steady_clock::now();
    // Nothing asks the thread to stop: on a connection that was never opened it has to end by
    // itself, without counting a pass.
    thread.WaitFor();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(thread.PassCount(), 0u);
}

#ifdef LU_INSTRUMENTS_WITH_TECHNIQUES

class RunPathWithTechniques : public RunPath {
protected:
    void SetUp() override {
        // Runs first so that the technique IDs and the parameter files are in place before the
        // factory is set up.
        RunPath::SetUp();
        techniques::InitialiseTechniqueFactory();
    }
};

TEST_F(RunPathWithTechniques, KernelParameterFilesByRoleAndModel) {
    const std::string oem = Folder->ProgramFolder() + "oem/";
    // The second argument picks the slave file and the third is the model: 109 has a file for each
    // role, and model 12 takes the variant with a 4. A technique without a file for the role
    // asked, such as 101 as a slave, gives an empty text.
    EXPECT_EQ(KernelParameterFile(109, false, 5), oem + "stackpeismaster.vqc");
    EXPECT_EQ(KernelParameterFile(109, true, 5), oem + "stackpeisslave.vqc");
    EXPECT_EQ(KernelParameterFile(101, false, 12), oem + "ca4.vqc");
    EXPECT_EQ(KernelParameterFile(101, true, 5), "");
    EXPECT_EQ(KernelParameterFile(126, false, 5), "");
}

TEST_F(RunPathWithTechniques, LoadAndUpdateRefusals) {
    TDeviceComm comm;
    // The capabilities are built on a connection that is still closed, which is enough to create
    // the technique; only loading it needs an open one.
    TDeviceCommCapabilities caps(comm);
    auto ca = techniques::TechniqueFactory().CreateTech(101, &caps);
    ASSERT_NE(ca, nullptr);
    // Each call removes one obstacle and meets the next, which fixes the order of the checks:
    // connection, selection, technique, then the parameter file.
    EXPECT_FALSE(LoadTechnique(comm, ca.get(), true, true));
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    EXPECT_FALSE(LoadTechnique(comm, ca.get(), true, true));
    comm.Selection().SetChannels({1}, -1);
    EXPECT_FALSE(LoadTechnique(comm, nullptr, true, true));
    EXPECT_FALSE(UpdateParameters(comm, ca.get())); // stopped channels
    std::filesystem::remove(Folder->ProgramFolder() + "oem/ca.vqc");
    EXPECT_FALSE(LoadTechnique(comm, ca.get(), true, true));
    const std::vector<std::string> expected = {
        "Cannot load technique : connection closed !",
        "Cannot load technique : no channel selected !",
        "Cannot load technique : invalid technique definition !",
        "Cannot update technique : no experiment running !",
        "Cannot load technique CA: file " + Folder->ProgramFolder() + "oem/ca.vqc not found !",
    };
    // The boxes are never cleared in this test, so the comparison covers the order of the messages
    // and the fact that each refusal shows exactly one.
    EXPECT_EQ(Boxes->Texts(), expected);
}

TEST_F(RunPathWithTechniques, ChronoamperometryRunsFromValidationToStop) {
    // At speed 0 the simulated clock moves only through AdvanceClock, so no points appear before
    // the test asks for them.
    ASSERT_EQ(SimCtl().SetClockSpeed(0.0), 0);
    InitialiseDeviceErrors();
    // With the timer off, the observers hear of errors when the test calls NotifyObservers, not at
    // some moment in between.
    DeviceErrorsManager()->EnableTimer(false);
    DeviceErrorsManager()->AddObserver(Panel->Handle(), foundation::MsgOverflowErrors,
                                       {EDeviceErrorKind::OVFL});

    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    comm.Selection().SetChannels({1}, -1);
    TDeviceCommCapabilities caps(comm);
    auto ca = techniques::TechniqueFactory().CreateTech(101, &caps);
    ASSERT_NE(ca, nullptr);
    std::string report;
    ASSERT_TRUE(ca->IsValuesValid(0, report)) << report;
    std::vector<int32_t> columns;
    ca->GetKernelBufVar(columns, true, 0);
    // The five columns expected here are the width checked again on each block at the end.
    EXPECT_EQ(columns, (std::vector<int32_t>{159, 158, 6, 8, 24}));
    // The index set here comes back as the process index of the recorded blocks, which the end of
    // the test expects to be 0.
    ca->SetTechIndx(0);
    ASSERT_TRUE(ca->SaveParams());
    ASSERT_TRUE(LoadTechnique(comm, ca.get(), true, true)) << ::testing::PrintToString(Boxes->Texts());

    // The acquisition callback: reads channel 1 and ends the recording once stopped and drained.
    struct TBlock {
        int32_t TechID, Process, Cols, Rows;
    };
    // Declared before the thread, as are the blocks and the callback, because the thread uses them
    // by reference and must be destroyed first.
    std::mutex lock;
    std::vector<TBlock> blocks;
    auto callback = [&](bool stop, double&, bool&, std::atomic<bool>& recovering) {
        TDeviceComm::TDataBuffer buffer;
        TDataInfos infos;
        TCurrentValues values;
        // A failed read leaves the recording on, so a later pass can try again.
        if (!comm.GetData(1, buffer, infos, values, false)) return;
        if (infos.NbRows > 0 && infos.TechniqueID != 0) {
            std::lock_guard l(lock);
            blocks.push_back({infos.TechniqueID, infos.ProcessIndex, infos.NbCols, infos.NbRows});
        }
        // All four conditions are needed: a stopped channel may still hold points in memory, and a
        // pass that just read rows must be followed by one that finds none.
        if (stop && values.State == 0 && values.MemFilled == 0 && infos.NbRows == 0) recovering.store(false);
    };
    TDeviceCommThread thread(&comm, callback);
    comm.DefineThread(&thread);
    // A minute is longer than the waits in this test, so the passes while recording cannot come
    // from the idle wait running out.
    thread.SetIdleWaitMs(60'000);
    thread.Resume();
    ASSERT_TRUE(thread.WaitForPasses(1, 10'000));

    TDeviceSynchroList list;
    list.AddDevice(comm);
    std::string reason;
    ASSERT_TRUE(list.IsValid(reason));
    ASSERT_TRUE(list.Run()) << ::testing::PrintToString(Boxes->Texts());
    // Comes after the start, so the callback is used only once the channels have been told to run.
    thread.StartRecoveringData();
    // The running state is what the polling thread last read: wait for a pass that saw the start.
    for (int i = 0; i < 50 && !comm.IsRunning(); ++i)
        thread.WaitForPasses(thread.PassCount() + 1, 1000);
    // The same call is refused on stopped channels, so it also shows that the start has been seen.
    EXPECT_TRUE(UpdateParameters(comm, ca.get())) << ::testing::PrintToString(Boxes->Texts());
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 0, 0, 1), 0); // E overflow on channel 1
    ASSERT_EQ(SimCtl().AdvanceClock(0.5), 0);
    // Leaves as soon as a block has arrived and gives up after 200 rounds. The inner braces
    // release the lock before the wait, since the callback needs it to store a block.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard l(lock);
            if (!blocks.empty()) break;
        }
        thread.WaitForPasses(thread.PassCount() + 1, 1000);
    }
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 0, 0, 0), 0);
    DeviceErrorsManager()->NotifyObservers();
    bool overflowSeen = false;
    // A find result of 0 means that the text begins with these words; the rest names the
    // instrument.
    for (const auto& m : PanelReceived())
        if (m.Msg == foundation::MsgOverflowErrors && TextOf(m).find("E overflow on channel 1 of ") == 0)
            overflowSeen = true;
    EXPECT_TRUE(overflowSeen);

    // The recording is told to finish before the channel is stopped. The thread goes on calling
    // the callback, now with stop set, until the memory is drained.
    thread.StopProcessingData();
    EXPECT_TRUE(comm.RunStop(false));
    for (int i = 0; i < 200 && thread.IsRecovering(); ++i)
        thread.WaitForPasses(thread.PassCount() + 1, 1000);
    EXPECT_FALSE(thread.IsRecovering()); // the callback ended the recording
    EXPECT_FALSE(comm.IsRunning());
    {
        std::lock_guard l(lock);
        ASSERT_FALSE(blocks.empty());
        for (const auto& b : blocks) {
            EXPECT_EQ(b.TechID, 101);
            EXPECT_EQ(b.Process, 0);
            EXPECT_EQ(b.Cols, 5);
        }
    }
    // No box at all may have appeared between validation and stop.
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    thread.WaitFor();
    // The thread is declared after the connection and is destroyed first, so the connection must
    // let go of its pointer before that.
    comm.DefineThread(nullptr);
}

// A chronoamperometry recorded by the thread on the stepped clock: while the clock stands still the
// channel has nothing new, and the thread asks it again only after a wait (kRecordingWaitMs), never at
// once; every point the channel recorded still reaches the callback once
// and in order, and the run ends with Stop.
TEST_F(RunPathWithTechniques, RecordingPassesThatFindNothingAreSpacedAndLoseNoPoint) {
    ASSERT_EQ(SimCtl().SetClockSpeed(0.0), 0);
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    comm.Selection().SetChannels({1}, -1);
    TDeviceCommCapabilities caps(comm);
    auto ca = techniques::TechniqueFactory().CreateTech(101, &caps);
    ASSERT_NE(ca, nullptr);
    ca->SetTechIndx(0);
    ASSERT_TRUE(ca->SaveParams());
    ASSERT_TRUE(LoadTechnique(comm, ca.get(), true, true)) << ::testing::PrintToString(Boxes->Texts());

    std::mutex lock;
    std::vector<uint64_t> stamps; // the time counter of every point read (columns t high, t low)
    auto callback = [&](bool stop, double&, bool&, std::atomic<bool>& recovering) {
        TDeviceComm::TDataBuffer buffer;
        TDataInfos infos;
        TCurrentValues values;
        if (!comm.GetData(1, buffer, infos, values, false)) return;
        {
            std::lock_guard l(lock);
            for (int32_t r = 0; r < infos.NbRows; ++r) {
                // Rows lie one after another in a flat buffer, so row r starts at r x NbCols: with
                // five columns, row 2 starts at word 10.
                const uint32_t* w = &buffer[static_cast<size_t>(r * infos.NbCols)];
                // The high word is widened before the shift, as shifting a 32-bit value by 32 is
                // undefined. High 1 and low 5 give 4,294,967,301.
                stamps.push_back(uint64_t{w[0]} << 32 | w[1]);
            }
        }
        if (stop && values.State == 0 && values.MemFilled == 0 && infos.NbRows == 0) recovering.store(false);
    };
    TDeviceCommThread thread(&comm, callback);
    comm.DefineThread(&thread);
    thread.SetIdleWaitMs(60'000);
    thread.Resume();
    TDeviceSynchroList list;
    list.AddDevice(comm);
    ASSERT_TRUE(list.Run()) << ::testing::PrintToString(Boxes->Texts());
    thread.StartRecoveringData();

    for (int step = 0; step < 4; ++step) {
        ASSERT_EQ(SimCtl().AdvanceClock(0.25), 0);
        // Two passes are awaited because the one under way may have read the channel before the
        // clock moved; the second surely began after it.
        ASSERT_TRUE(thread.WaitForPasses(thread.PassCount() + 2, 10'000));
        // The quiet period is measured once, in the middle of the run, so points lost on either
        // side of it would show in the stamps.
        if (step != 1) continue;
        // The clock stands still: every pass from here finds nothing. However slow the machine, no more
        // passes than the waits allow.
        const auto from = std::chrono::steady_clock::now();
        const uint64_t before = thread.PassCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The pass count is read inside the two clock readings, so the measured time covers at
        // least the span in which the passes were counted.
        const uint64_t passes = thread.PassCount() - before;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from)
                .count();
        // The bound uses the time really elapsed, not the nominal 150 ms. The extra 2 allows for
        // the division rounding down and for a pass already due when counting began.
        EXPECT_LE(passes, static_cast<uint64_t>(ms / TDeviceCommThread::kRecordingWaitMs + 2))
            << passes << " passes in " << ms << " ms of a channel with nothing new";
    }
    thread.StopProcessingData();
    EXPECT_TRUE(comm.RunStop(false));
    for (int i = 0; i < 200 && thread.IsRecovering(); ++i)
        thread.WaitForPasses(thread.PassCount() + 1, 1000);
    EXPECT_FALSE(thread.IsRecovering());
    thread.WaitFor();
    comm.DefineThread(nullptr);

    // The first point just after the start, then one every recording interval: a lost point would
    // double an interval, a repeated or reordered one break the rule.
    std::lock_guard l(lock);
    // Makes sure the loop below has enough points to prove something.
    ASSERT_GT(stamps.size(), 10u);
    // The second stamp serves as the interval. If it is 100, the following ones must be 200, 300
    // and so on; losing the point at 200 would put 300 at k = 2 and fail. Were the second point
    // itself lost, the interval would read 200 and the next stamp, 300, would not be 400.
    for (size_t k = 1; k < stamps.size(); ++k)
        ASSERT_EQ(stamps[k], k * stamps[1]) << k;
    // The first point falls shortly after the start rather than on a multiple of the interval, so
    // only its order is checked.
    EXPECT_LT(stamps[0], stamps[1]);
}

TEST_F(RunPathWithTechniques, CvLinearFilesGetTheDetectorTheStartUpBinds) {
    InitialiseRunPath();
    techniques::TechModelServices().CycleDetectorMaker.Bind(&MakeCycleDetectionCVA);
    techniques::TSaveFiles files;
    files.Init(1, 1);
    files.DefineFile(0, 0, 1, false, "cv.kxr", true);
    // The cast checks the concrete class made by the bound function, not just that some detector
    // exists.
    EXPECT_NE(dynamic_cast<TCycleDetectionCVA*>(files.CycleDetection(0, 0)), nullptr);
    EXPECT_NE(DeviceErrorsManager(), nullptr);
    FinaliseRunPath();
    techniques::TechModelServices().CycleDetectorMaker.Unbind();
    // Defining the same file again replaces its detector. The maker is asked at this moment, so
    // with none bound the file gets no detector.
    files.DefineFile(0, 0, 1, false, "cv.kxr", true);
    EXPECT_EQ(files.CycleDetection(0, 0), nullptr);
}

#endif

} // namespace
} // namespace lu::instruments::test
