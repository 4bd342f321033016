// A chronoamperometry on the simulated instrument at 127.0.0.1, loaded through the bound entry point,
// started, read and stopped through the connection: the data blocks decode to a current transient.
#include "SimulatedInstruments.h"
#include "instruments/Services.h"

#include "TechniqueTable.h"
#include "VqcFile.h"

#include <cmath>
#include <cstring>

namespace lu::instruments::test {
namespace {

// The zeroed struct and the limit of one byte less than the label's size keep Label
// null-terminated; a longer name is cut, not overrun. Value takes the raw 32-bit word whatever the
// type, and step goes into Index.
TVqcParam Param(const std::string& name, int32_t type, int32_t raw, int32_t step = 0) {
    TVqcParam p{};
    std::strncpy(p.Label, name.c_str(), sizeof(p.Label) - 1);
    p.Type = type;
    p.Value = raw;
    p.Index = step;
    return p;
}
// The float travels in the integer Value field as the raw word SingleToRaw gives, and type 2 marks
// it as a single. Passing 0.6f to Integer would truncate it to 0 instead.
TVqcParam Single(const std::string& name, float value) {
    return Param(name, 2, static_cast<int32_t>(lu::vqc::SingleToRaw(value)));
}
TVqcParam Integer(const std::string& name, int32_t value) {
    return Param(name, 0, value);
}

// A potential step of 0.6 V for 2 s, a point every 10 ms, with the standard header.
std::vector<TVqcParam> CaParams() {
    // The technique's own parameters come first. With a point every 0.01 s for 2 s and the current
    // criterion at 0, about 200 records are expected, which the checks on the decoded times rely
    // on.
    std::vector<TVqcParam> p = {Single("Voltage_step", 0.6f),  Integer("vs_initial", 0),
                                Single("Duration_step", 2.0f), Single("Record_every_dT", 0.01f),
                                Integer("N_Cycles", 0),        Single("Record_every_dI", 0.0f),
                                Integer("Step_number", 0)};
    // Every header parameter is appended, so the instrument gets the complete set. Three of them
    // need real values for the run; the others are sent as zero under their declared type, because
    // a zero of the wrong type would be a different parameter to the receiver.
    for (const auto& d : lu::vqc::HeaderParams({1, 2, 3, 4, 5}, 0)) {
        if (d.Name == "tb")
            p.push_back(Single("tb", 2e-5f));
        else if (d.Name == "I_Range")
            p.push_back(Integer("I_Range", 12));
        else if (d.Name == "dyn")
            p.push_back(Single("dyn", 2.5f));
        else if (d.Type == lu::vqc::KParamSingle)
            p.push_back(Single(d.Name, 0.0f));
        else
            p.push_back(Param(d.Name, d.Type, 0));
    }
    return p;
}

class RunThroughBinding : public SimulatedInstrumentTest {};

TEST_F(RunThroughBinding, ChronoamperometryBlocksDecodeToACurrentTransient) {
    ASSERT_EQ(SimCtl().SetClockSpeed(0.0), 0); // the simulated time moves only when the test says
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    EXPECT_FALSE(comm.IsVirtual());
    // The selection counts channels from 1 and -1 stands for no master channel. The library calls
    // count from 0, so the load below addresses the same channel as 0.
    comm.Selection().SetChannels({1}, -1);

    const auto params = CaParams();
    const std::string file = BuildOemFolder() + "ca.vqc";
    ASSERT_EQ(Ondlib()->Vr_LoadTechnique(comm.GetConnectionId(), 0, file.c_str(), params.data(),
                                         static_cast<int32_t>(params.size()), 1, 1, 0),
              0);
    ASSERT_TRUE(comm.RunStop(true));
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    // Three seconds go past the 2 s step, so the technique has ended by itself while its records
    // still wait in the instrument's memory.
    ASSERT_EQ(SimCtl().AdvanceClock(3.0), 0);
    // Finished but not yet read: the channel still counts as running.
    comm.UpdateCurValue();
    TCurrentValues before;
    comm.GetCurValues(1, before);
    EXPECT_EQ(before.State, 0);
    EXPECT_GT(before.MemFilled, 0);
    EXPECT_TRUE(comm.IsRunning());

    // CA records: counter high, counter low, Ewe, I, cycle number.
    std::vector<double> times, currents;
    TDeviceComm::TDataBuffer buffer;
    // The guard bounds the loop: a channel that never drains ends it after 1000 reads, and the
    // checks below then decide, instead of the test hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        TDataInfos infos;
        TCurrentValues cv;
        ASSERT_TRUE(comm.GetData(1, buffer, infos, cv, true));
        for (int r = 0; r < infos.NbRows; ++r) {
            ASSERT_EQ(infos.NbCols, 5);
            EXPECT_EQ(infos.TechniqueID, 101);
            EXPECT_EQ(infos.TechniqueIndex, 0);
            // The buffer is flat, one record after another: with 5 columns, row 2 starts at word
            // 10.
            const uint32_t* w = buffer.data() + r * infos.NbCols;
            // The high word is widened before the shift, since shifting a 32-bit value by 32 is
            // undefined. High 1 and low 5 give 4294967301.
            const uint64_t counter = (static_cast<uint64_t>(w[0]) << 32) | w[1];
            float ewe = 0, current = 0;
            ASSERT_EQ(Ondlib()->Vr_ConvertNumericIntoSingle(w[2], &ewe), 0);
            ASSERT_EQ(Ondlib()->Vr_ConvertNumericIntoSingle(w[3], &current), 0);
            EXPECT_NEAR(ewe, 0.6, 1e-3);
            // The counter is relative to the block's StartTime and counts in units of TimeBase:
            // with a TimeBase of 2e-5 s, a counter of 500 is 0.01 s, one record interval.
            times.push_back(infos.StartTime + static_cast<double>(counter) * cv.TimeBase);
            currents.push_back(current);
        }
        // All three conditions are needed. An empty block alone may only mean that no record is
        // ready, and State 0 alone is already true while records remain to be read.
        if (infos.NbRows == 0 && cv.State == 0 && cv.MemFilled == 0) break;
    }
    // Fatal on purpose: the checks below index up to element 150, which must exist.
    ASSERT_GT(times.size(), 150u);
    EXPECT_NEAR(times.back(), 2.0, 0.02);
    // An oxidation at a step above the rest potential: positive, largest first, decaying, never zero.
    EXPECT_GT(currents.front(), 0.0);
    EXPECT_GT(currents[5], currents[50]);
    EXPECT_GT(currents[50], currents[150]);
    EXPECT_GT(currents[150], 0.0);
    // Strictly rising times show that no record was read twice and that the blocks came in order.
    for (size_t k = 1; k < times.size(); ++k)
        EXPECT_GT(times[k], times[k - 1]);
    // The state was already 0 before the reads; emptying the memory is what turns IsRunning to
    // false. Stopping a finished channel still succeeds.
    EXPECT_FALSE(comm.IsRunning());
    EXPECT_TRUE(comm.RunStop(false));
    EXPECT_TRUE(Posted().empty());
}

TEST_F(RunThroughBinding, StartRefusalsAndPerChannelFailures) {
    TDeviceComm comm;
    EXPECT_FALSE(comm.RunStop(true));
    EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{"Cannot run experiment : connection closed !"});
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    // The box texts accumulate, and each check compares the whole list, so it is cleared before
    // the next refusal.
    Boxes->Clear();
    EXPECT_FALSE(comm.RunStop(false));
    EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{"Cannot stop experiment : no channel selected !"});

    // Channel 2 has no technique: the start is reported for it, and a run that did not start
    // everywhere does not count as running.
    Boxes->Clear();
    comm.Selection().SetChannels({2}, -1);
    EXPECT_FALSE(comm.RunStop(true));
    EXPECT_EQ(Boxes->Texts(),
              std::vector<std::string>{
                  "Cannot run experiment on channel(s) :\r\n - channel 2 : no technique loaded"});

    // A connection error of the start closes at once, whatever the last good exchange.
    Boxes->Clear();
    // The last argument is the number of calls that fail. Here a single failed start with -308 is
    // enough to drop the connection.
    ASSERT_EQ(SimCtl().InjectError("Vr_StartChannels", -308, 1), 0);
    EXPECT_FALSE(comm.RunStop(true));
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_EQ(Boxes->Texts(),
              std::vector<std::string>{
                  "Cannot run experiment : connection lost !\r\nThe connection will be closed."});
}

TEST_F(RunThroughBinding, MessagesExperimentInformationAndDeviceErrors) {
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    // The simulator counts channels from 0 and GetMessages from 1, so messages queued on 3 are
    // read on 4.
    ASSERT_EQ(SimCtl().QueueMessage("127.0.0.1", 3, "first"), 0);
    ASSERT_EQ(SimCtl().QueueMessage("127.0.0.1", 3, "second"), 0);
    // The old entry shows that GetMessages replaces the list's content and does not append to it.
    std::vector<std::string> list{"stale"};
    std::string error;
    // A null list is refused without taking anything from the queue: the next call still gets both
    // messages. An empty queue, further down, is a success with an empty list.
    EXPECT_FALSE(comm.GetMessages(4, nullptr, 255, error));
    ASSERT_TRUE(comm.GetMessages(4, &list, 255, error));
    EXPECT_EQ(list, (std::vector<std::string>{"first", "second"}));
    ASSERT_TRUE(comm.GetMessages(4, &list, 255, error));
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(SimCtl().InjectError("Vr_GetMessage", -3, 1), 0);
    EXPECT_FALSE(comm.GetMessages(4, &list, 255, error));
    EXPECT_EQ(error, "Cannot get message of channel 4(error -3)");

    // A channel that keeps talking is read in bounded turns.
    for (int k = 0; k < kMaxMessagesPerCall + 4; ++k)
        ASSERT_EQ(SimCtl().QueueMessage("127.0.0.1", 3, ("m" + std::to_string(k)).c_str()), 0);
    ASSERT_TRUE(comm.GetMessages(4, &list, 255, error));
    EXPECT_EQ(list.size(), static_cast<size_t>(kMaxMessagesPerCall));
    ASSERT_TRUE(comm.GetMessages(4, &list, 255, error));
    EXPECT_EQ(list, (std::vector<std::string>{"m256", "m257", "m258", "m259"}));

    TExperimentInfos infos{};
    infos.Bytes[0] = 7;
    EXPECT_TRUE(comm.SetExperimentInfos(1, infos));
    // Both codes make the call fail, but -2 leaves the connection open while -200 closes it.
    // Either way the text is posted to the main window and not shown in a box.
    ASSERT_EQ(SimCtl().InjectError("Vr_SetExperimentInfos", -2, 1), 0);
    EXPECT_FALSE(comm.SetExperimentInfos(1, infos));
    EXPECT_TRUE(comm.IsConnected());
    ASSERT_EQ(SimCtl().InjectError("Vr_SetExperimentInfos", -200, 1), 0);
    EXPECT_FALSE(comm.SetExperimentInfos(1, infos));
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_EQ(Posted(), (std::vector<std::string>{
                            "Cannot set experiment informations of channel 1 : invalid channel !",
                            "Cannot set experiment informations of channel 1 : communication time-out !\r\n"
                            "The connection will be closed."}));
}

// Writes each callback down as text in order of arrival, so one comparison checks the kind, the
// values, the channel and the sequence.
struct TRecordedErrors : IDeviceErrorSink {
    std::vector<std::string> Seen;
    void OverflowError(int32_t e, int32_t i, int32_t s, int32_t ch, TDeviceComm&) override {
        // The three values are joined without separators: 0, 1 and 0 become "010".
        Seen.push_back("ovfl " + std::to_string(e) + std::to_string(i) + std::to_string(s) + " ch" +
                       std::to_string(ch));
    }
    void OptionError(int32_t code, int32_t pos, int32_t ch, TDeviceComm&) override {
        Seen.push_back("opt " + std::to_string(code) + "/" + std::to_string(pos) + " ch" +
                       std::to_string(ch));
    }
    void IRQError(int32_t n, int32_t ch, int32_t, int32_t, TDeviceComm&) override {
        Seen.push_back("irq " + std::to_string(n) + " ch" + std::to_string(ch));
    }
};

TEST_F(RunThroughBinding, DeviceErrorsGoToTheRegisteredReceiverOnly) {
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 1, 1, 1), 0); // I overflow on channel 2
    // Kinds 3 and 4 set the two halves of one option error, its code 101 and its position 2, which
    // arrive in a single callback.
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 1, 3, 101), 0);
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 1, 4, 2), 0);
    TCurrentValues cv;
    ASSERT_TRUE(comm.GetCurrentValues(2, cv, false)); // nobody listens: nothing happens
    TRecordedErrors errors;
    // The errors were forced before anyone listened, and the read without a receiver did not use
    // them up: the next read reports them.
    InstrumentsServices().DeviceErrorSink.Bind(&errors);
    ASSERT_TRUE(comm.GetCurrentValues(2, cv, false));
    EXPECT_EQ(errors.Seen, (std::vector<std::string>{"ovfl 010 ch2", "opt 101/2 ch2"}));
    errors.Seen.clear();
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 1, 5, 3), 0);
    TDeviceComm::TDataBuffer buffer;
    TDataInfos infos;
    ASSERT_TRUE(comm.GetData(2, buffer, infos, cv, false));
    // Only the last entry is compared, because the overflow and option errors forced earlier may
    // be reported again before it.
    EXPECT_EQ(errors.Seen.back(), "irq 3 ch2");
    // The sink refers to a local object, which is destroyed before comm, so it is unbound while
    // both still exist.
    InstrumentsServices().DeviceErrorSink.Unbind();
}

} // namespace
} // namespace lu::instruments::test
