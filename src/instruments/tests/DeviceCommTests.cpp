// Opening, refusing, caching and closing connections to the virtual and simulated instruments through
// the program's binding of the built control library.
#include "SimulatedInstruments.h"

#include "foundation/LuUtils.h"
#include "instruments/CapabilityRules.h"
#include "instruments/DeviceCommList.h"
#include "instruments/InstrumentCatalogue.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

namespace lu::instruments::test {
namespace {

// These tests open TDeviceComm connections to virtual or simulated addresses, prepare the
// instrument's answers through SimCtl and check what the connection reports, caches and says.
// Errors come out in two places: message boxes, mostly while opening, collected in Boxes, and
// posted texts, collected in Posted. Injected errors hit a given number of calls of one library
// function, so they must be armed right before the call they are meant for. Planted device or
// channel records have to be in place before the connection that should see them is opened. The
// later fixtures cover the hardware configuration, the flash update and polling from a second
// thread.
class DeviceComm : public SimulatedInstrumentTest {
protected:
    // A clock the test moves by hand.
    void UseManualClock(TDeviceComm& comm) {
        // Has to be set before the connection opens, because opening stamps the last good exchange
        // with this clock. The lambda reads the member on each call, so later changes to NowMs are
        // seen.
        comm.SetClock([this] { return NowMs; });
    }
    int64_t NowMs = 1'000'000;
};

TEST_F(DeviceComm, ConnectsToTheVirtualInstrumentAndCachesItsChannels) {
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Virtual(5), 0)) << ::testing::PrintToString(Boxes->Texts());
    EXPECT_TRUE(Boxes->Texts().empty());
    EXPECT_TRUE(comm.IsConnected());
    EXPECT_TRUE(comm.IsVirtual());
    EXPECT_EQ(comm.GetTimeOut(), 5000u); // 0 s means 5 s
    EXPECT_EQ(comm.GetDeviceCode(), 5);
    EXPECT_EQ(comm.GetDeviceName(), "XLQ3");
    EXPECT_EQ(comm.GetDeviceSN(), "virtual");
    EXPECT_EQ(comm.GetAddress(), "VIRTUAL5");
    EXPECT_EQ(comm.GetDeviceInfos().NbOfChannels, 16);
    EXPECT_EQ(comm.GetEISChannels().size(), 16u);
    std::vector<int32_t> plugged;
    comm.GetChannelPlugged(plugged);
    EXPECT_EQ(plugged.size(), 16u);

    // The -1 means no master channel.
    comm.Selection().SetChannels({2, 7}, -1);
    comm.UpdateChInfos();
    comm.UpdateCurValue();
    TChannelInfos ci;
    comm.GetChInfos(7, ci);
    // The selection and GetChInfos count channels from 1, the record itself from 0: channel 7
    // holds 6.
    EXPECT_EQ(ci.Channel, 6);
    EXPECT_EQ(ci.ZBoard, 1);
    EXPECT_EQ(ci.LinearScanBoard, 1);
    TCurrentValues cv;
    comm.GetCurValues(2, cv);
    EXPECT_EQ(cv.State, 0);
    EXPECT_LE(std::abs(cv.Ewe), 2.5f);
    EXPECT_FALSE(comm.IsRunning());
    // Channel 17 lies past the 16 of this model. The record still holds channel 7, so a zero board
    // flag shows that it was overwritten with an empty one.
    comm.GetChInfos(17, ci);
    EXPECT_EQ(ci.ZBoard, 0);

    const auto info = comm.ConnectionInfo();
    EXPECT_TRUE(info.Connected);
    EXPECT_EQ(info.CommType, 3);
    EXPECT_EQ(info.ModelCode, 5);

    comm.CloseConnection(true);
    EXPECT_FALSE(comm.IsConnected());
    // After closing, the getters go back to their unconnected values: 255 for the model, zero
    // time-out, empty address and empty channel records.
    EXPECT_EQ(comm.GetDeviceCode(), 255);
    EXPECT_EQ(comm.GetTimeOut(), 0u);
    EXPECT_EQ(comm.GetAddress(), "");
    comm.GetChInfos(7, ci);
    EXPECT_EQ(ci.ZBoard, 0);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(DeviceComm, ConnectsToEveryVirtualModelOfTheDiscoveryList) {
    for (const auto& name : VirtualModelNames()) {
        // The name is turned into a code, the code into an address, and the connection has to give
        // the name back, which checks both directions of the code table.
        const int32_t model = GetDeviceTypeCode(name);
        TDeviceComm comm;
        ASSERT_TRUE(comm.OpenConnection(Virtual(model), 3)) << name;
        EXPECT_EQ(comm.GetTimeOut(), 3000u);
        EXPECT_EQ(comm.GetDeviceName(), name == "Tz-14" ? "Tz14" : name); // the code table's spelling
        EXPECT_EQ(comm.GetDeviceCode(), model);
        EXPECT_FALSE(comm.GetEISChannels().empty()) << name;
    }
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
}

// The address asks for model 5 in each case; it is the model code the instrument reports that
// decides about the refusal.
TEST_F(DeviceComm, RefusesUnknownAndForbiddenModelsAndClosesTheirLibraryConnection) {
    struct TCase {
        int32_t Model;
        const char* Text;
    } cases[] = {{255, "Connection failed: unknown device selected !"},
                 {24, "Optel-L device not allowed !"},
                 {26, "Dw-3 device not allowed !"},
                 {22, "Dw2 device not allowed !"}};
    for (const auto& c : cases) {
        Boxes->Clear();
        TDeviceInfos infos{};
        infos.DeviceCode = c.Model;
        infos.NbOfChannels = 16;
        // Planted before the connection opens, since the device record is read while opening.
        ASSERT_EQ(SimCtl().SetDeviceInfos("VIRTUAL5", &infos), 0);
        TDeviceComm comm;
        EXPECT_FALSE(comm.OpenConnection(Virtual(5), 0));
        EXPECT_FALSE(comm.IsConnected());
        EXPECT_EQ(comm.GetDeviceCode(), 255);
        const auto shown = Boxes->Shown();
        ASSERT_EQ(shown.size(), 1u) << c.Model;
        EXPECT_EQ(shown[0].Text, c.Text);
        EXPECT_EQ(shown[0].Caption, "Warning");
        // The library connection of the refused attempt is gone: a new one gets an id of its own that
        // no earlier connection holds, and the refused one answers "not connected".
        int32_t id = -1;
        TDeviceInfos again{};
        ASSERT_EQ(Ondlib()->Vr_Connect("VIRTUAL5", 5, &id, &again), 0);
        TCurrentValues cv{};
        // The library hands out ids in sequence, so the one before the new id belongs to the
        // refused attempt: with a new id of 4, that is 3.
        EXPECT_EQ(Ondlib()->Vr_GetCurrentValues(id - 1, 0, &cv), ONDLIB_ERR_NOT_CONNECTED) << c.Model;
        // This connection was made directly in the library and no TDeviceComm owns it, so the test
        // has to end it itself.
        Ondlib()->Vr_Disconnect(id);
    }
}

TEST_F(DeviceComm, OtherAddressesFailWithTheLibraryText) {
    TDeviceComm comm;
    EXPECT_FALSE(comm.OpenConnection(Network("10.9.9.9"), 5));
    const auto shown = Boxes->Shown();
    ASSERT_EQ(shown.size(), 1u);
    // The library's text for the failure is put between the address and the closing mark. Refused
    // models use the caption "Warning", a failed connection "Error".
    EXPECT_EQ(shown[0].Text, "Connection failed on 10.9.9.9 : no instrument at this address !");
    EXPECT_EQ(shown[0].Caption, "Error");
}

// Both cases plant the same two firmware codes on channels 3 and 6, only swapped. The message must
// follow channel 3: with code 10 there it speaks of the calibration firmware, whatever channel 6
// runs.
TEST_F(DeviceComm, RefusesChannelsRunningAnotherFirmwareReportingTheFirstInChannelOrder) {
    struct TCase {
        int32_t FirstCode, SecondCode;
        const char* Kind;
    } cases[] = {{1, 10, "Ondrix firmware is currently loaded on channels."},
                 {10, 1, "calibration firmware is currently loaded on channels."}};
    for (const auto& c : cases) {
        // Drops the channel records of the case before; otherwise the probe below would be refused
        // as well.
        SimCtl().Reset();
        Boxes->Clear();
        // A first connection only serves to get a complete channel record, of which the test then
        // changes nothing but the firmware code.
        TDeviceComm probe;
        ASSERT_TRUE(probe.OpenConnection(Virtual(5), 0));
        TChannelInfos ci;
        ASSERT_TRUE(probe.GetChannelInfos(3, ci, false));
        // Closed before the records are planted, so the connection under test opens afresh and
        // reads them.
        probe.CloseConnection(false);
        ci.FirmwareCode = c.FirstCode;
        // The simulator's index starts at 0: 2 is channel 3, and 5 below is channel 6.
        ASSERT_EQ(SimCtl().SetChannelInfos("VIRTUAL5", 2, &ci), 0);
        ci.FirmwareCode = c.SecondCode;
        ASSERT_EQ(SimCtl().SetChannelInfos("VIRTUAL5", 5, &ci), 0);

        TDeviceComm comm;
        EXPECT_FALSE(comm.OpenConnection(Virtual(5), 0));
        EXPECT_FALSE(comm.IsConnected());
        const auto shown = Boxes->Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Text,
                  std::string("Connection failed on VIRTUAL5: ") + c.Kind +
                      "\r\nYou must restart the instrument before establishing the connection !");
        EXPECT_EQ(shown[0].Caption, "Error");
    }
}

TEST_F(DeviceComm, OldFirmwareOnARealBoardAsksForTheUpdate) {
    // Takes the instrument's present record, so that only the board and the firmware version
    // differ from one that connects.
    TDeviceInfos infos = InfosOf("127.0.0.1");
    infos.CPU = 9200;
    infos.FirmwareVersion = 1011;
    ASSERT_EQ(SimCtl().SetDeviceInfos("127.0.0.1", &infos), 0);
    {
        // The question appears inside OpenConnection, so the answer has to be queued beforehand.
        // Answering no shows a second box and ends the attempt.
        Boxes->Answer({platform::IDNO});
        TDeviceComm comm;
        EXPECT_FALSE(comm.OpenConnection(Network("127.0.0.1"), 5));
        const auto texts = Boxes->Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "There is a newest version of the firmware available on the PC.\r\n"
                            "The instrument firmware must be upgraded.\r\nContinue ?");
        EXPECT_EQ(texts[1], "Firmware upgrade aborted !\r\nThe connection will be closed.");
    }
    {
        // Empties the list of boxes, so the two counted below belong to this attempt alone.
        Boxes->Clear();
        Boxes->Answer({platform::IDYES}); // the update file is not beside the program
        TDeviceComm comm;
        EXPECT_FALSE(comm.OpenConnection(Network("127.0.0.1"), 5));
        const auto texts = Boxes->Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1], "Error while upgrading the firmware !\r\n"
                            "Please restart the instrument before establishing the connection.");
    }
    {
        Boxes->Clear();
        // One version higher is new enough: 1011 asks for the update, 1012 connects without a box.
        infos.FirmwareVersion = 1012;
        ASSERT_EQ(SimCtl().SetDeviceInfos("127.0.0.1", &infos), 0);
        TDeviceComm comm;
        EXPECT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
        EXPECT_TRUE(Boxes->Texts().empty());
    }
}

// The limit is strict. With the last good exchange at 1000000, an error at 1060000 is exactly 60 s
// later and leaves the connection open; at 1060001 it closes.
TEST_F(DeviceComm, AConnectionErrorClosesOnlyMoreThanSixtySecondsAfterTheLastGoodExchange) {
    TDeviceComm comm;
    UseManualClock(comm);
    ASSERT_TRUE(comm.OpenConnection(Virtual(5), 0));
    // A successful opening counts as a good exchange and starts the 60 seconds.
    ASSERT_EQ(comm.GetLastGoodExchange(), NowMs);
    TCurrentValues cv;

    NowMs += 60000;
    ASSERT_EQ(SimCtl().InjectError("Vr_GetCurrentValues", -200, 1), 0);
    EXPECT_FALSE(comm.GetCurrentValues(1, cv, false));
    EXPECT_TRUE(comm.IsConnected());
    EXPECT_TRUE(Posted().empty()); // the polling thread's reads only log

    // The failed read has not renewed the last good exchange, so a single millisecond is enough to
    // pass the limit.
    NowMs += 1;
    ASSERT_EQ(SimCtl().InjectError("Vr_GetCurrentValues", -200, 1), 0);
    EXPECT_FALSE(comm.GetCurrentValues(1, cv, false));
    EXPECT_FALSE(comm.IsConnected());
    // The closing is announced even though this read asked for no error display. It is posted as
    // text and not shown in a box.
    EXPECT_EQ(Posted(),
              std::vector<std::string>{"Cannot get current values of channel 1 : communication time-out !"
                                       "\r\nThe connection will be closed."});
    EXPECT_TRUE(Boxes->Texts().empty());
}

TEST_F(DeviceComm, AGoodExchangeRestartsTheGraceAndOtherErrorsNeverClose) {
    TDeviceComm comm;
    UseManualClock(comm);
    ASSERT_TRUE(comm.OpenConnection(Virtual(5), 0));
    TChannelInfos ci;
    NowMs += 50000;
    ASSERT_TRUE(comm.GetChannelInfos(4, ci, false));
    // The connection has been open for 100 s, but the last good read is only 50 s old. Had that
    // read not restarted the count, this connection error would close it.
    NowMs += 50000;
    ASSERT_EQ(SimCtl().InjectError("Vr_GetChannelInfos", -308, 1), 0);
    EXPECT_FALSE(comm.GetChannelInfos(4, ci, true));
    EXPECT_TRUE(comm.IsConnected());
    EXPECT_EQ(Posted(),
              std::vector<std::string>{"Cannot get channel informations of channel 4 : connection lost !"});

    // Now 150 s have passed since the last good read, well over the limit, yet the code injected
    // here is not a connection error and leaves the connection open.
    NowMs += 100000;
    ASSERT_EQ(SimCtl().InjectError("Vr_GetChannelInfos", -3, 1), 0);
    EXPECT_FALSE(comm.GetChannelInfos(4, ci, false));
    EXPECT_TRUE(comm.IsConnected());
}

TEST_F(DeviceComm, TwoConnectionsToOneInstrumentShareItsLibraryConnection) {
    // On the heap, so that the test can destroy the first connection while the second is still in
    // use.
    auto first = std::make_unique<TDeviceComm>();
    TDeviceComm second;
    ASSERT_TRUE(first->OpenConnection(Network("127.0.0.1"), 5));
    ASSERT_TRUE(second.OpenConnection(Network("127.0.0.1"), 5));
    const int32_t id = second.GetConnectionId();
    EXPECT_EQ(first->GetConnectionId(), id);
    EXPECT_EQ(DeviceCommList().GetNbConnection(id), 2);
    // With two connections on one id, the lookup finds the one opened first.
    EXPECT_EQ(DeviceCommList().FindDeviceComm(id), first.get());
    first->Selection().SetChannels({1, 2}, -1);
    second.Selection().SetChannels({3}, -1);
    // Counts the channels of all connections to the address: two from the first and one from the
    // second.
    EXPECT_EQ(DeviceCommList().GetNbChUsed("127.0.0.1"), 3);

    // Destroying one user must not disconnect the library while another still holds the id; the
    // read below would fail otherwise.
    first.reset(); // its experiment is freed
    EXPECT_EQ(DeviceCommList().GetNbConnection(id), 1);
    TCurrentValues cv;
    EXPECT_TRUE(second.GetCurrentValues(1, cv, true));

    // The last user closes the library connection as well, so a direct call with the old id is
    // answered with "not connected".
    second.CloseConnection(true);
    EXPECT_EQ(DeviceCommList().GetNbConnection(id), 0);
    EXPECT_EQ(Ondlib()->Vr_GetCurrentValues(id, 0, &cv), ONDLIB_ERR_NOT_CONNECTED);
    EXPECT_TRUE(Posted().empty());
    EXPECT_TRUE(Boxes->Texts().empty());
}

TEST_F(DeviceComm, NothingIsReadOrShownWhileTheProgramCloses) {
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Virtual(5), 0));
    // Set only after opening, since the test is about a connection that is already up when the
    // program begins to close.
    foundation::AppClosing.store(true);
    TChannelInfos ci;
    TCurrentValues cv;
    EXPECT_FALSE(comm.GetChannelInfos(1, ci, true));
    EXPECT_FALSE(comm.GetCurrentValues(1, cv, true));
    // Both values of the second argument are tried; while closing, neither a box nor a posted text
    // may come of them.
    comm.DisplayErrorMessage("Cannot do it", 0, true);
    comm.DisplayErrorMessage("Cannot post it", 1, true);
    EXPECT_TRUE(Boxes->Texts().empty());
    EXPECT_TRUE(Posted().empty());
    // The flag belongs to the whole process. Left set, it would silence the tests that run after
    // this one.
    foundation::AppClosing.store(false);
}

TEST_F(DeviceComm, ErrorTextsOfTheLibrary) {
    // This connection is never opened: looking up a text needs only the library.
    TDeviceComm comm;
    EXPECT_EQ(comm.GetErrorMessage(0), "");
    EXPECT_EQ(comm.GetErrorMessage(-200), "communication time-out");
    EXPECT_EQ(comm.GetErrorMessage(-10), "no instrument at this address");
    // If the lookup of the text fails itself, the result is an empty text and not the code of the
    // failure.
    ASSERT_EQ(SimCtl().InjectError("Vr_GetErrorMsg", -12, 1), 0);
    EXPECT_EQ(comm.GetErrorMessage(-1), "");
    for (int32_t code : {-1, -200, -308})
        EXPECT_TRUE(TDeviceComm::IsConnectionError(code));
    // The connection errors are single codes and not a range: -2 and -307 lie right beside -1 and
    // -308 and do not count.
    for (int32_t code : {0, -2, -10, -307, 1})
        EXPECT_FALSE(TDeviceComm::IsConnectionError(code));
}

} // namespace
} // namespace lu::instruments::test

namespace lu::instruments::test {
namespace {

class DeviceCommHardware : public SimulatedInstrumentTest {};

// Follows a configuration from the instrument into the cache and out again, then shows which
// channel stands for the selection: the master if there is one, otherwise the first selected.
TEST_F(DeviceCommHardware, SeriesFourChannelsKeepTheirHardwareConfiguration) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.2", 16, 4), 0);
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.2"), 5));
    EXPECT_EQ(comm.GetDeviceName(), "Tz-16");
    const THardwareConf ceToGround{1, 1};
    ASSERT_TRUE(comm.SetHardwareConf(3, ceToGround, true));
    THardwareConf read{};
    ASSERT_TRUE(comm.ReadHardwareConf(3, read, true));
    EXPECT_EQ(read.ElectConn, 1);
    EXPECT_EQ(read.ChMode, 1);

    comm.Selection().SetChannels({2, 3}, 3);
    THardwareConf cached{};
    comm.GetHardwareConf(cached); // the master's
    EXPECT_EQ(cached.ElectConn, 1);
    // Without a master, channel 2 speaks for the selection. It was never configured, so its 0 also
    // shows that setting channel 3 left it alone.
    comm.Selection().SetChannels({2, 3}, -1);
    comm.GetHardwareConf(cached); // the first selected
    EXPECT_EQ(cached.ElectConn, 0);
    // The cache is indexed from 0, so entry 2 is channel 3.
    EXPECT_EQ(comm.GetCaches().HardConfs[2].ChMode, 1);

    ASSERT_EQ(SimCtl().InjectError("Vr_SetHardConf", -2, 1), 0);
    EXPECT_FALSE(comm.SetHardwareConf(3, ceToGround, true));
    EXPECT_EQ(Posted(),
              std::vector<std::string>{"Cannot set hardware configuration of channel 3 : invalid channel !"});
    EXPECT_TRUE(Boxes->Texts().empty());
}

// SetHardConf first checks the choice against the selection and the hardware, then compares it
// with the present configuration and sends it only if they differ. The return value alone tells
// the outcomes apart.
TEST_F(DeviceCommHardware, AChosenConfigurationIsCheckedAndSentOnlyWhenItDiffers) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.2", 16, 4), 0);
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.2"), 5));
    EXPECT_FALSE(comm.SetHardConf(1, THardwareConf{0, 0})); // nothing selected: nothing allowed
    comm.Selection().SetChannels({1, 2}, -1);
    EXPECT_FALSE(comm.SetHardConf(1, THardwareConf{3, 0})); // +/-48 V needs its booster
    ASSERT_TRUE(comm.SetHardConf(1, THardwareConf{2, 1}));
    THardwareConf read{};
    ASSERT_TRUE(comm.ReadHardwareConf(1, read, false));
    EXPECT_EQ(read.ElectConn, 2);
    EXPECT_EQ(read.ChMode, 1);
    // The armed error acts as a probe. Choosing the same configuration succeeds, so no call
    // reached the library; the next, different choice is sent, meets the error and fails.
    ASSERT_EQ(SimCtl().InjectError("Vr_SetHardConf", -2, 1), 0);
    EXPECT_TRUE(comm.SetHardConf(1, THardwareConf{2, 1})); // the same: nothing sent
    EXPECT_FALSE(comm.SetHardConf(1, THardwareConf{0, 1}));
    TAmplifierSummary summary;
    EXPECT_TRUE(comm.GetAmplList(summary).empty());

    TDeviceComm xlq3;
    ASSERT_TRUE(xlq3.OpenConnection(Network("127.0.0.1"), 5));
    // The same connection value is refused above on the model that has configurations; here it
    // makes no difference, because the model has none.
    EXPECT_TRUE(xlq3.SetHardConf(1, THardwareConf{3, 1})); // no configuration on this model: nothing to do
}

TEST_F(DeviceCommHardware, OtherModelsAndVirtualInstrumentsNeverExchangeIt) {
    TDeviceComm network;
    ASSERT_TRUE(network.OpenConnection(Network("127.0.0.1"), 5));
    THardwareConf conf{2, 0};
    // Armed so that any call to the library would fail. The read still succeeds and leaves the
    // caller's record at 2, so nothing was asked.
    ASSERT_EQ(SimCtl().InjectError("Vr_GetHardConf", -2, 1), 0);
    EXPECT_TRUE(network.ReadHardwareConf(1, conf, true)); // model 5 has none: nothing read
    EXPECT_EQ(conf.ElectConn, 2);
    TDeviceComm virtual16;
    ASSERT_TRUE(virtual16.OpenConnection(Virtual(16), 5));
    // The virtual instrument is of a model that has configurations, yet both calls fail because it
    // is virtual, and no text is posted although display was requested.
    EXPECT_FALSE(virtual16.ReadHardwareConf(1, conf, true));
    EXPECT_FALSE(virtual16.SetHardwareConf(1, conf, true));
    EXPECT_TRUE(Posted().empty());
}

// The update needs three things: an existing file, a file date that is recent enough, and a board
// with flash memory. The test supplies them one after the other and takes the last away again.
TEST_F(DeviceCommHardware, FlashLoadTakesRecentFilesOnFlashBoardsOnly) {
    TDeviceInfos infos = InfosOf("127.0.0.1");
    infos.CPU = 9200;
    infos.FirmwareVersion = 1012;
    ASSERT_EQ(SimCtl().SetDeviceInfos("127.0.0.1", &infos), 0);
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    const std::string file = Folder->ProgramFolder() + kFirmwareUpdateFile;
    EXPECT_FALSE(comm.LoadFlash(file, false)); // no file
    Folder->WriteFile(std::string("bin/") + kFirmwareUpdateFile, "firmware");

    // Sets the file's date at local midnight of the given day. Months count from 0 and years from
    // 1900 in std::tm, and the -1 lets mktime work out daylight saving time.
    auto setDate = [&](int day) {
        std::tm t{};
        t.tm_year = 2009 - 1900;
        t.tm_mon = 2;
        t.tm_mday = day;
        t.tm_isdst = -1;
        const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&t));
        std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(sys));
    };
    // Two neighbouring days mark the limit: a file of day 9 is too old, one of day 10 is taken.
    setDate(9);
    EXPECT_FALSE(comm.LoadFlash(file, false));
    setDate(10);
    EXPECT_TRUE(comm.LoadFlash(file, false));
    EXPECT_TRUE(comm.LoadFlash(file, true));
    EXPECT_TRUE(comm.IsConnected());
    // A board that refuses while it restarts is asked again a moment later, not at once.
    ASSERT_EQ(SimCtl().InjectError("Vr_Connect", ONDLIB_ERR_CONNECTION_LOST, 2), 0);
    const auto from = std::chrono::steady_clock::now();
    EXPECT_TRUE(comm.LoadFlash(file, true));
    EXPECT_GE(std::chrono::steady_clock::now() - from,
              std::chrono::milliseconds(2 * TDeviceComm::kReconnectPauseMs));
    EXPECT_TRUE(comm.IsConnected());

    infos.CPU = 1;
    ASSERT_EQ(SimCtl().SetDeviceInfos("127.0.0.1", &infos), 0);
    // A new connection is opened after the change, so it works with the new board. The file that
    // was just accepted is now refused.
    TDeviceComm older;
    ASSERT_TRUE(older.OpenConnection(Network("127.0.0.1"), 5));
    EXPECT_FALSE(older.LoadFlash(file, false));
}

} // namespace
} // namespace lu::instruments::test

namespace lu::instruments::test {
namespace {

// The base fixture is used as it is; the subclass gives these tests a suite name of their own.
class DeviceCommThreads : public SimulatedInstrumentTest {};

// The polling thread refreshes the caches while the windows read them and the main thread closes:
// every record read is whole, and the poller sees the closing at its next call.
TEST_F(DeviceCommThreads, PollingWhileTheWindowsReadAndTheConnectionCloses) {
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 5));
    comm.Selection().SetChannels({1, 2, 3, 4}, -1);
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread poller([&] {
        // Either condition ends the loop. The closed connection is the one under test; the stop
        // flag makes sure the thread ends even if the closing went unseen.
        while (!stop.load() && comm.IsConnected()) {
            comm.UpdateChInfos();
            comm.UpdateCurValue();
            ++passes;
        }
    });
    const int64_t deadline = SteadyClockMs() + 10000; // only against a poller that never runs
    // Waiting for 20 passes makes the reads below overlap with many refreshes. The loop uses
    // EXPECT only: leaving the test early would destroy a running thread and end the process.
    while (passes.load() < 20 && SteadyClockMs() < deadline) {
        const TDeviceCommCaches caches = comm.GetCaches();
        // A memory size of 0 marks a record that is not filled yet and is skipped. A filled one
        // must carry its own index, which a mix of two channels' records would not.
        if (caches.ChInfos[1].MemSize != 0) {
            EXPECT_EQ(caches.ChInfos[1].Channel, 1);
        }
        TChannelInfos ci;
        comm.GetChInfos(3, ci);
        if (ci.MemSize != 0) {
            EXPECT_EQ(ci.Channel, 2);
        }
        std::this_thread::yield();
    }
    // Closed while the poller is still running, before the stop flag is set; the other order would
    // let the thread finish first and test nothing.
    comm.CloseConnection(false);
    stop.store(true);
    // The thread uses comm and the counters by reference, so it has to end before they go out of
    // scope.
    poller.join();
    EXPECT_GT(passes.load(), 0);
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_TRUE(Boxes->Texts().empty());
}

TEST_F(DeviceCommThreads, WithoutTheLibraryNothingConnects) {
    // The library has to be gone before the attempt. The message then ends after the address,
    // since there is no library left to give a reason.
    FreeOndlibLibrary();
    TDeviceComm comm;
    EXPECT_FALSE(comm.OpenConnection(Virtual(5), 0));
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{"Connection failed on VIRTUAL5"});
    TCurrentValues cv;
    EXPECT_FALSE(comm.GetCurrentValues(1, cv, true));
    EXPECT_EQ(comm.GetErrorMessage(-1), "");
}

} // namespace
} // namespace lu::instruments::test
