// What the information windows show of the instrument's records.
#include "instruments/InfoWindowRules.h"

#include "foundation/CodeConverters.h"
#include "instruments/ui/InfoWindows.h"
#include "SimulatedInstruments.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace lu::instruments {
namespace {

// Returns the first row of that name. A missing row is recorded with ADD_FAILURE, which works in a
// function that returns a value, where the ASSERT macros do not; the empty result then lets the
// test go on.
std::string Value(const std::vector<TInfoRow>& rows, const std::string& name) {
    for (const TInfoRow& r : rows)
        if (r.first == name) return r.second;
    ADD_FAILURE() << "no row " << name;
    return {};
}

class InfoWindowRules : public ::testing::Test {
protected:
    // Runs before each test of this fixture, so a test can also be run alone.
    void SetUp() override { foundation::InitialiseCodeConverters(); }
};

TEST_F(InfoWindowRules, ChannelRowsFormatTheBoards) {
    // Versions are hexadecimal and filled up to at least four digits: 255 is FF and becomes 00FF.
    // Longer ones are not cut: 74565 is 12345 in hexadecimal and keeps its five digits.
    EXPECT_EQ(HexVersion(255), "00FF");
    EXPECT_EQ(HexVersion(74565), "12345");
    // The braces set the whole record to zero, so boards not named below count as absent, which
    // gives the "no" for LC.
    TChannelInfos i{};
    i.Channel = 2;
    i.AmpCode = 20;
    i.NbOfAmps = 1;
    i.ZBoard = 1;
    i.MemSize = 4096;
    const auto one = ChannelInfoRows(i, true);
    // Channels count from 0 in the record and from 1 in the window, so channel 2 is shown as 3.
    EXPECT_EQ(one.front(), (TInfoRow{"Channel", "3"}));
    // The name found for one amplifier serves as the reference, so the test does not fix the text
    // for code 20. A second amplifier must only add " (2)" to it.
    const std::string name = Value(one, "Amplifier");
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(Value(one, "EIS capabilities"), "yes");
    EXPECT_EQ(Value(one, "LC capabilities"), "no");
    EXPECT_EQ(Value(one, "Memory size"), "4096 bytes");
    i.NbOfAmps = 2;
    EXPECT_EQ(Value(ChannelInfoRows(i, true), "Amplifier"), name + " (2)");
    // The record is still filled here. With the flag false the rows must not show any of it, only
    // the placeholder.
    for (const TInfoRow& r : ChannelInfoRows(i, false))
        EXPECT_EQ(r.second, kNoInfoValue) << r.first;
    for (const TInfoRow& r : ChannelStatusRows(TCurrentValues{}, false))
        EXPECT_EQ(r.second, kNoInfoValue) << r.first;
}

TEST_F(InfoWindowRules, DeviceRowsShowTheFirmwareDateAndTheCommunicationPage) {
    TDeviceInfos d{};
    // The date is put together from these two numbers and the year in just this order, giving "3
    // 14, 2024".
    d.FirmwareDate2 = 3;
    d.FirmwareDate3 = 14;
    d.FirmwareDateYear = 2024;
    d.RAMSize = 32;
    TDeviceAddress usb;
    usb.Kind = 2;
    usb.USBPort = 4;
    const auto u = DeviceInfoRows(d, usb, true);
    EXPECT_EQ(Value(u, "Firmware date :"), "released on 3 14, 2024");
    EXPECT_EQ(Value(u, "Ram size :"), "32 MB");
    EXPECT_EQ(Value(u, "Type :"), "USB");
    EXPECT_EQ(Value(u, "USB port :"), "4");
    TDeviceAddress net;
    // The same device record with a network address: the communication rows follow the address
    // kind, with a port for USB and an IP address for TCP/IP.
    net.Kind = 1;
    net.IPAddress = "10.0.0.2";
    const auto n = DeviceInfoRows(d, net, true);
    EXPECT_EQ(Value(n, "Type :"), "TCP/IP");
    EXPECT_EQ(Value(n, "IP address :"), "10.0.0.2");
    for (const TInfoRow& r : DeviceInfoRows(d, net, false))
        EXPECT_EQ(r.second, kNoInfoValue) << r.first;
}

class ChannelWindow : public test::SimulatedInstrumentTest {};

TEST_F(ChannelWindow, AnUnpluggedChannelShowsPlaceholdersAndAGetWithoutLinesChangesNothing) {
    ASSERT_EQ(test::SimCtl().DefineInstrument("127.0.0.1", 5, 4), 0);
    // The simulation counts channels from 0, so its channel 2 is the window's channel 3. It is
    // unplugged before the connection opens, so the connection meets it that way from the start.
    ASSERT_EQ(test::SimCtl().SetChannelPlugged("127.0.0.1", 2, 0), 0);
    TDeviceComm comm;
    ASSERT_TRUE(comm.OpenConnection(Network("127.0.0.1"), 0)) << ::testing::PrintToString(Boxes->Texts());
    comm.Selection().SetChannels({1, 3}, 1);
    comm.UpdateChInfos();
    // Declared after the connection, so it is destroyed first and the connection outlives the
    // window that was given its address.
    TfChannelInfosForm window;
    window.SetDeviceComm(&comm, 3);
    auto* infos = window.findChild<QTableWidget*>(QStringLiteral("grdChannelInfos"));
    for (int r = 0; r < infos->rowCount(); ++r)
        EXPECT_EQ(infos->item(r, 1)->text(), QStringLiteral("........"));
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("btnGet"))->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("btnCopy"))->isEnabled());

    // The same window moves on to a plugged channel. The placeholders must go and the Get button
    // must come back, so nothing of the unplugged state may stick.
    window.SetDeviceComm(&comm, 1);
    EXPECT_NE(infos->item(0, 1)->text(), QStringLiteral("........"));
    auto* get = window.findChild<QPushButton*>(QStringLiteral("btnGet"));
    ASSERT_TRUE(get->isEnabled());
    get->click();
    // Qt treats an empty and a null QString as equal, so this holds for an empty message box
    // however its text was made.
    EXPECT_EQ(window.findChild<QPlainTextEdit*>(QStringLiteral("memMessages"))->toPlainText(), QString());
    comm.CloseConnection(false);
}

} // namespace
} // namespace lu::instruments
