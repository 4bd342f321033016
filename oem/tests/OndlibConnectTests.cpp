// Connecting to virtual and simulated instruments through the loaded control library.
#include "OemLibraries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lu::oem::test {
namespace {

// The library stays loaded from one test to the next, so its simulator state is shared by the
// whole process; SetUp resets it to keep the tests independent of their order.
class OndlibConnect : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, which would otherwise call through a null
        // pointer.
        ASSERT_EQ(L.MissingEntries, 0);
        L.SimCtl_Reset();
    }
    std::string ErrorText(int32_t code) {
        char buf[255];
        // The size goes in as the buffer's capacity and comes back as the text's length without
        // its terminating zero.
        uint32_t size = sizeof(buf);
        EXPECT_EQ(L.Vr_GetErrorMsg(code, buf, &size), 0);
        return std::string(buf, size);
    }
    TOndlib& L = Ondlib();
};

TEST_F(OndlibConnect, ExportsEveryEntryPointAndTheNeverCalledOnesAnswerNotImplemented) {
    EXPECT_EQ(L.MissingEntries, 0);
    // No instrument has been connected and the pointers are null, so the answer must not depend on
    // a valid id or on usable arguments.
    EXPECT_EQ(L.Vr_TestConnection(1), ONDLIB_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(L.Vr_GetOptErr(1, 0, nullptr, nullptr), ONDLIB_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(L.Vr_SendEcalMsgGroup(1, nullptr, nullptr, nullptr, 16), ONDLIB_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(ErrorText(ONDLIB_ERR_NOT_IMPLEMENTED), "not implemented");
}

TEST_F(OndlibConnect, VirtualInstrumentsOfEveryListedModelConnectWithTheirModelCode) {
    // The number after the prefix must come back as the device code: "VIRTUAL13" gives 13.
    for (const int model : {13, 14, 5, 1, 10, 6, 20, 7, 17, 21, 27, 16}) {
        const std::string address = "VIRTUAL" + std::to_string(model);
        int32_t id = -1;
        TDeviceInfos info{};
        ASSERT_EQ(L.Vr_Connect(address.c_str(), 5, &id, &info), 0) << address;
        EXPECT_GE(id, 0);
        EXPECT_EQ(info.DeviceCode, model);
        EXPECT_EQ(info.NbOfChannels, 16);
        // Reads as an implication: a CPU of 9200 needs firmware 1012 or later, and another CPU
        // passes whatever its version.
        EXPECT_TRUE(info.CPU != 9200 || info.FirmwareVersion >= 1012);
        uint8_t plugged[16], none[16] = {};
        int32_t results[16];
        for (int ch = 0; ch < 16; ++ch)
            plugged[ch] = L.Vr_IsChannelPlugged(id, static_cast<uint8_t>(ch));
        // The mask is what the library itself reported as plugged; the loop below then checks that
        // this was all 16 channels and that each load succeeded.
        ASSERT_EQ(L.Vr_LoadFirmware(id, plugged, results, 16, 1, 0, "", ""), 0);
        for (int ch = 0; ch < 16; ++ch) {
            EXPECT_EQ(plugged[ch], 1);
            EXPECT_EQ(results[ch], 0);
            TChannelInfos ci{};
            ASSERT_EQ(L.Vr_GetChannelInfos(id, static_cast<uint8_t>(ch), &ci), 0);
            EXPECT_EQ(ci.Channel, ch);
            EXPECT_NE(ci.FirmwareCode, 1);
            EXPECT_NE(ci.FirmwareCode, 10);
            EXPECT_EQ(ci.ZBoard, 1);
            EXPECT_EQ(ci.LinearScanBoard, 1);
        }
        (void)none;
        TCurrentValues cv{};
        ASSERT_EQ(L.Vr_GetCurrentValues(id, 0, &cv), 0);
        // Loading firmware starts nothing, so the channel must still be in state 0.
        EXPECT_EQ(cv.State, 0);
        EXPECT_LT(std::abs(cv.Ewe), 2.5f);
        EXPECT_EQ(L.Vr_Disconnect(id), 0);
    }
}

TEST_F(OndlibConnect, SameAddressGivesTheSameIdAndOtherAddressesAreRefused) {
    int32_t a = -1, b = -1, c = -1;
    TDeviceInfos info{};
    ASSERT_EQ(L.Vr_Connect("127.0.0.1", 0, &a, &info), 0);
    EXPECT_EQ(info.DeviceCode, 5);
    EXPECT_EQ(info.NbOfChannels, 16);
    // The second argument changes from 0 to 5 and the id stays the same: the address alone decides
    // it.
    ASSERT_EQ(L.Vr_Connect("127.0.0.1", 5, &b, &info), 0);
    EXPECT_EQ(a, b);
    // Both addresses report device code 5, yet they are separate instruments with separate ids.
    ASSERT_EQ(L.Vr_Connect("VIRTUAL5", 5, &c, &info), 0);
    EXPECT_NE(a, c);
    // Covers a bare prefix, a suffix that is not a number, the number 1000, and a USB address that
    // no SimCtl_DefineInstrument call has set up in this test.
    for (const char* address : {"192.168.0.7", "", "VIRTUAL", "VIRTUALx", "VIRTUAL1000", "USB1"}) {
        int32_t id = -1;
        const int32_t r = L.Vr_Connect(address, 5, &id, &info);
        EXPECT_EQ(r, ONDLIB_ERR_NO_INSTRUMENT) << address;
    }
    EXPECT_EQ(ErrorText(ONDLIB_ERR_NO_INSTRUMENT), "no instrument at this address");
    // Connecting twice to one address is not counted: a single disconnect ends the connection that
    // a and b share, and the second one is refused.
    EXPECT_EQ(L.Vr_Disconnect(a), 0);
    EXPECT_EQ(L.Vr_Disconnect(a), ONDLIB_ERR_NOT_CONNECTED);
    TChannelInfos ci{};
    EXPECT_EQ(L.Vr_GetChannelInfos(a, 0, &ci), ONDLIB_ERR_NOT_CONNECTED);
    // This call answers with a flag, not an error code, so a closed id reads as not plugged.
    EXPECT_EQ(L.Vr_IsChannelPlugged(a, 0), 0);
}

TEST_F(OndlibConnect, ErrorTextsAreBoundedAndZeroTerminated) {
    // The codes are written as numbers, not as the header's constants, so a renumbered constant
    // cannot slip through.
    const struct {
        int32_t Code;
        const char* Text;
    } cases[] = {
        {-1, "instrument not connected"},
        {-200, "communication time-out"},
        {-308, "connection lost"},
        {-2, "invalid channel"},
        {-3, "channel not plugged"},
        {-4, "technique file not found"},
        {-5, "technique file checksum error"},
        {-6, "unknown kernel parameter"},
        {-7, "channel is running"},
        {-8, "no technique loaded"},
        {-9, "value is not a number"},
        {-10, "no instrument at this address"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText(c.Code), c.Text);
    char small[6];
    // The filler shows that the terminator is written by the call: six bytes hold five characters,
    // "no in", and the zero, and the size returned is 5.
    std::memset(small, 'x', sizeof(small));
    uint32_t size = sizeof(small);
    ASSERT_EQ(L.Vr_GetErrorMsg(-10, small, &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(small, "no in");
}

TEST_F(OndlibConnect, TestControlShapesIdentityChannelsAndFirmware) {
    ASSERT_EQ(L.SimCtl_DefineInstrument("USB2", 12, 4), 0);
    int32_t id = -1;
    TDeviceInfos info{};
    ASSERT_EQ(L.Vr_Connect("USB2", 5, &id, &info), 0);
    EXPECT_EQ(info.DeviceCode, 12);
    EXPECT_EQ(info.NbOfChannels, 4);
    // Channels count from 0, so 3 is the last of four; 4 gives a plain 0 here but an error code
    // from Vr_GetChannelInfos.
    EXPECT_EQ(L.Vr_IsChannelPlugged(id, 3), 1);
    EXPECT_EQ(L.Vr_IsChannelPlugged(id, 4), 0);
    TChannelInfos ci{};
    EXPECT_EQ(L.Vr_GetChannelInfos(id, 4, &ci), ONDLIB_ERR_INVALID_CHANNEL);

    // The record still holds what USB2 reported; only the device code is changed before the whole
    // of it is given to VIRTUAL5, ahead of that instrument's first connection.
    info.DeviceCode = 255;
    ASSERT_EQ(L.SimCtl_SetDeviceInfos("VIRTUAL5", &info), 0);
    int32_t v = -1;
    ASSERT_EQ(L.Vr_Connect("VIRTUAL5", 5, &v, &info), 0);
    EXPECT_EQ(info.DeviceCode, 255);

    // The record is read first so that the fields not changed below go back as they were. The
    // change must show on the connection already open.
    ASSERT_EQ(L.Vr_GetChannelInfos(v, 2, &ci), 0);
    ci.FirmwareCode = 1;
    ci.ZBoard = 0;
    ci.AmpCode = 7;
    ASSERT_EQ(L.SimCtl_SetChannelInfos("VIRTUAL5", 2, &ci), 0);
    TChannelInfos back{};
    ASSERT_EQ(L.Vr_GetChannelInfos(v, 2, &back), 0);
    EXPECT_EQ(back.FirmwareCode, 1);
    EXPECT_EQ(back.ZBoard, 0);
    EXPECT_EQ(back.AmpCode, 7);
    ASSERT_EQ(L.SimCtl_SetChannelPlugged("VIRTUAL5", 2, 0), 0);
    EXPECT_EQ(L.Vr_IsChannelPlugged(v, 2), 0);
    // An existing channel without its board gives its own error, distinct from the invalid channel
    // above.
    EXPECT_EQ(L.Vr_GetChannelInfos(v, 2, &back), ONDLIB_ERR_NOT_PLUGGED);
}

TEST_F(OndlibConnect, InjectedErrorsHitTheNextCallsOnly) {
    int32_t id = -1;
    TDeviceInfos info{};
    ASSERT_EQ(L.Vr_Connect("VIRTUAL5", 5, &id, &info), 0);
    // The count is used up by calls of the named function: two fail with -200 and the third
    // succeeds.
    ASSERT_EQ(L.SimCtl_InjectError("Vr_GetCurrentValues", -200, 2), 0);
    TCurrentValues cv{};
    EXPECT_EQ(L.Vr_GetCurrentValues(id, 0, &cv), -200);
    EXPECT_EQ(L.Vr_GetCurrentValues(id, 0, &cv), -200);
    EXPECT_EQ(L.Vr_GetCurrentValues(id, 0, &cv), 0);
    ASSERT_EQ(L.SimCtl_InjectError("Vr_Connect", -308, 1), 0);
    EXPECT_EQ(L.Vr_Connect("VIRTUAL5", 5, &id, &info), -308);
    EXPECT_EQ(L.Vr_Connect("VIRTUAL5", 5, &id, &info), 0);
}

TEST_F(OndlibConnect, DeviceErrorsAreReportedWithCurrentValuesUntilCleared) {
    int32_t id = -1;
    TDeviceInfos info{};
    ASSERT_EQ(L.Vr_Connect("127.0.0.1", 5, &id, &info), 0);
    // The third argument selects the error and the fourth its value: 1 shows up as IOverflow, and
    // 3 as OptErr, which carries the 201 given here.
    ASSERT_EQ(L.SimCtl_ForceDeviceError("127.0.0.1", 1, 1, 1), 0);
    ASSERT_EQ(L.SimCtl_ForceDeviceError("127.0.0.1", 1, 3, 201), 0);
    TCurrentValues cv{};
    ASSERT_EQ(L.Vr_GetCurrentValues(id, 1, &cv), 0);
    EXPECT_EQ(cv.IOverflow, 1);
    EXPECT_EQ(cv.OptErr, 201);
    // A value of 0 clears the error; until then it stays set, unlike an injected error, which runs
    // out.
    ASSERT_EQ(L.SimCtl_ForceDeviceError("127.0.0.1", 1, 1, 0), 0);
    ASSERT_EQ(L.Vr_GetCurrentValues(id, 1, &cv), 0);
    EXPECT_EQ(cv.IOverflow, 0);
    // Channel 0 was given no error, so the 201 forced on channel 1 must not show here.
    ASSERT_EQ(L.Vr_GetCurrentValues(id, 0, &cv), 0);
    EXPECT_EQ(cv.OptErr, 0);
}

TEST_F(OndlibConnect, RecordsAndConversionFollowTheAgreedLayout) {
    float f = 0;
    // 933741996 is 0x37A7C5AC, the bit pattern of 2e-5f: the conversion reinterprets the bits and
    // does not convert the number.
    EXPECT_EQ(L.Vr_ConvertNumericIntoSingle(933741996u, &f), 0);
    EXPECT_FLOAT_EQ(f, 2e-5f);
    EXPECT_EQ(L.Vr_ConvertNumericIntoSingle(0x3F800000u, &f), 0);
    EXPECT_EQ(f, 1.0f);
    EXPECT_NE(L.Vr_ConvertNumericIntoSingle(0xFFFFFFFFu, &f), 0); // the undefined value
    EXPECT_NE(L.Vr_ConvertNumericIntoSingle(0x7F800000u, &f), 0); // infinity
    // The value itself is not pinned, only that it repeats.
    EXPECT_EQ(L.Vr_GetVolumeSerialNumber(), L.Vr_GetVolumeSerialNumber());

    int32_t id = -1;
    TDeviceInfos info{};
    ASSERT_EQ(L.Vr_Connect("VIRTUAL12", 5, &id, &info), 0);
    const THardwareConf conf{3, 1};
    ASSERT_EQ(L.Vr_SetHardConf(id, 4, conf), 0);
    THardwareConf back{};
    ASSERT_EQ(L.Vr_GetHardConf(id, 4, &back), 0);
    EXPECT_EQ(back.ElectConn, 3);
    EXPECT_EQ(back.ChMode, 1);
    TExperimentInfos ex{};
    ex.Bytes[271] = 7;
    EXPECT_EQ(L.Vr_SetExperimentInfos(id, 4, ex), 0);
    // With 16 channels the last index is 15, so 16 is the first one refused.
    EXPECT_EQ(L.Vr_SetExperimentInfos(id, 16, ex), ONDLIB_ERR_INVALID_CHANNEL);

    ASSERT_EQ(L.SimCtl_QueueMessage("VIRTUAL12", 4, "hello"), 0);
    char msg[1000];
    uint32_t size = sizeof(msg);
    ASSERT_EQ(L.Vr_GetMessage(id, 4, msg, &size), 0);
    EXPECT_EQ(std::string(msg, size), "hello");
    // The first read replaced the capacity with the length 5, so it is set again before the next
    // call. An empty queue is no error: the call returns 0 with a size of 0.
    size = sizeof(msg);
    ASSERT_EQ(L.Vr_GetMessage(id, 4, msg, &size), 0);
    EXPECT_EQ(size, 0u);
}

} // namespace
} // namespace lu::oem::test
