// The discovery text, the table of found instruments and the automatic reconnection's choice.
#include "instruments/DiscoveryRules.h"

#include <gtest/gtest.h>

namespace lu::instruments {
namespace {

using TPieces = std::vector<std::string>;

// A separator or a line break ends a piece, and an empty piece counts only when a separator ends
// it. So "a$" gives one piece and "a$$" gives two, the second empty, while the blank lines in
// "\r\n\r\na$b\r\n" add nothing. Quote marks stay in the piece they protect.
TEST(DiscoveryText, SplitsAtSeparatorsAndLineBreaksKeepingQuotedPartsAndEmptyPieces) {
    const struct {
        const char* Text;
        TPieces Pieces;
    } cases[] = {
        {"", {}},
        {"a$b", {"a", "b"}},
        {"a$$b", {"a", "", "b"}},
        {"a$", {"a"}},
        {"a$$", {"a", ""}},
        {"$a", {"", "a"}},
        {"a\r\nb", {"a", "b"}},
        {"\r\n\r\na$b\r\n", {"a", "b"}},
        {"\"x$y\"$z", {"\"x$y\"", "z"}},
        {"'x$y$z", {"'x$y$z"}}, // an unclosed quote runs to the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitDiscoveryText(c.Text, '$'), c.Pieces) << c.Text;
}

// Builds one record of nine fields split by $: connection, address, gateway, netmask, MAC address,
// label, model, serial number and a closing 0. The label repeats model and serial, as in "XLQ3
// #1". Callers add the % that parts one record from the next.
std::string Record(const std::string& comm, const std::string& address, const std::string& device = "XLQ3",
                   const std::string& serial = "1") {
    return comm + "$" + address + "$10.0.0.254$255.255.255.0$00:11:22:33:44:55$" + device + " #" + serial +
           "$" + device + "$" + serial + "$0";
}

TEST(DiscoveryText, OnlyNineFieldRecordsTakeAnEntryAndFiftyAtMost) {
    std::string text;
    // Sixty valid records go in, numbered from 10.0.0.1. The reader keeps the first fifty in their
    // order and drops the rest, so the last one kept is 10.0.0.50.
    for (int i = 0; i < 60; ++i)
        text += Record("Ethernet", "10.0.0." + std::to_string(i + 1)) + "%";
    const auto many = ReadDiscoveredDevices(text);
    ASSERT_EQ(many.size(), kMaxDiscoveredDevices);
    EXPECT_EQ(many.back().Address, "10.0.0.50");

    // Eight fields: two filled, four empty between the five separators, then model and serial.
    // Neither this record nor the one of ten fields may take an entry, so the first device of the
    // mixed text is 10.0.0.3.
    const std::string eight = "Ethernet$10.0.0.8$$$$$XLQ3$8";
    const std::string ten = Record("Ethernet", "10.0.0.10") + "$extra";
    // Still nine fields, because the empty gateway counts as one. If empty pieces were dropped,
    // the netmask would slide into the gateway's place and the record would be refused for having
    // eight.
    const std::string emptyThird = "Ethernet$10.0.0.3$$255.0.0.0$mac$label$XLQ3$3$0";
    // The line break after the last % must not become part of the next record's connection name,
    // which is compared with plain "USB" below.
    const auto mixed =
        ReadDiscoveredDevices(eight + "%" + ten + "%" + emptyThird + "%\r\n" + Record("USB", "2"));
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].Address, "10.0.0.3");
    EXPECT_EQ(mixed[0].Gateway, "");
    EXPECT_EQ(mixed[0].Netmask, "255.0.0.0");
    EXPECT_EQ(mixed[1].Connection, "USB");
    EXPECT_TRUE(ReadDiscoveredDevices("").empty());
    EXPECT_TRUE(ReadDiscoveredDevices("%%%$$$").empty());
}

TEST(DiscoveryText, AChosenEntryGivesItsAddressRecordOrItsRefusal) {
    // Four rows, one for each outcome: a valid network address, a USB port, an address with a part
    // above 255, and a connection that is neither Ethernet nor USB.
    const auto d =
        ReadDiscoveredDevices(Record("Ethernet", "10.0.0.7", "XLQ2", "77") + "%" + Record("USB", "3") + "%" +
                              Record("Ethernet", "10.0.0.300") + "%" + Record("Serial", "1"));
    ASSERT_EQ(d.size(), 4u);
    TDeviceAddress a;
    std::string refusal;
    ASSERT_TRUE(AddressOfDevice(d[0], a, refusal));
    EXPECT_EQ(a.Kind, 1);
    EXPECT_EQ(a.IPAddress, "10.0.0.7");
    EXPECT_EQ(a.Gateway, "10.0.0.254");
    EXPECT_EQ(a.Netmask, "255.255.255.0");
    EXPECT_EQ(a.MACAddress, "00:11:22:33:44:55");
    EXPECT_EQ(a.SerialNumber, "77");
    ASSERT_TRUE(AddressOfDevice(d[1], a, refusal));
    EXPECT_EQ(a.Kind, 2);
    EXPECT_EQ(a.USBPort, 3);
    EXPECT_EQ(a.IPAddress, "");
    EXPECT_FALSE(AddressOfDevice(d[2], a, refusal));
    EXPECT_EQ(refusal, "Invalid IP address selected !");
    // A refusal also resets the record: Kind falls from 2 to 0, so a caller can't go on with the
    // USB address of the call before.
    EXPECT_EQ(a.Kind, 0);
    EXPECT_FALSE(AddressOfDevice(d[3], a, refusal));
    EXPECT_EQ(refusal, "No device selected !");

    TDeviceAddress usb;
    usb.Kind = 2;
    usb.USBPort = 3;
    // A row may give the port as "3" or "USB3". The port is compared whole, so "13" does not match
    // port 3 although it ends in the same digit.
    EXPECT_TRUE(RowNamesAddress("3", usb));
    EXPECT_TRUE(RowNamesAddress("USB3", usb));
    EXPECT_FALSE(RowNamesAddress("13", usb));
    TDeviceAddress virt;
    virt.Kind = 3;
    // The empty row text equals the empty address fields of this record, yet kind 3 must not match
    // by that.
    EXPECT_FALSE(RowNamesAddress("", virt));
}

TEST(AutomaticReconnection, ChoosesTheStoredInstrumentOrTheOnlyOneListed) {
    const int32_t xlq3 = 5; // the model stored for these cases
    const std::string oneEthOtherModel = Record("Ethernet", "10.0.0.9", "XLQ2");
    // Two Ethernet rows of the stored model: neither is the only one of its connection, so just an
    // exact address can decide between them.
    const std::string twoEth = Record("Ethernet", "10.0.0.9") + "%" + Record("Ethernet", "10.0.0.10");
    const std::string twoEthOneUsb = twoEth + "%" + Record("USB", "4");
    const struct {
        std::string Text;
        int32_t Kind;
        std::string Ip;
        bool Selected;
        uint8_t SelectedKind;
        std::string Where;
    } cases[] = {
        {oneEthOtherModel, 1, "10.0.0.1", true, 1, "10.0.0.9"},
        {twoEth, 1, "10.0.0.1", false, 0, ""},
        {twoEthOneUsb, 1, "10.0.0.1", true, 2, "4"},
        {twoEth, 1, "10.0.0.10", true, 1, "10.0.0.10"},
        {twoEth, 3, "10.0.0.10", false, 0, ""},
        {twoEth, 0, "10.0.0.10", false, 0, ""},
        {twoEth, 1, "", false, 0, ""},
    };
    for (const auto& c : cases) {
        const auto devices = ReadDiscoveredDevices(c.Text);
        // The 0 is the stored USB port, which plays no part in these cases. The USB case further
        // down passes port 4 there and an empty IP address instead.
        const TAutoSelection s = ChooseStoredDevice(devices, xlq3, c.Kind, 0, c.Ip);
        EXPECT_EQ(s.Selected, c.Selected) << c.Text << " kind " << c.Kind;
        if (!s.Selected) continue;
        EXPECT_EQ(s.Address.Kind, c.SelectedKind);
        EXPECT_EQ(c.SelectedKind == 2 ? std::to_string(s.Address.USBPort) : s.Address.IPAddress, c.Where);
    }
    EXPECT_FALSE(AutoSelectApplies(3, "10.0.0.1"));
    EXPECT_FALSE(AutoSelectApplies(0, "10.0.0.1"));
    EXPECT_TRUE(AutoSelectApplies(2, ""));
    // A stored USB instrument at its port and model.
    const auto usb = ReadDiscoveredDevices(Record("USB", "2", "XLQ2") + "%" + Record("USB", "4", "XLQ3"));
    // Both rows are USB, so the rule of the only one listed can't help: port 4 and the stored
    // model together point to the second row.
    const TAutoSelection s = ChooseStoredDevice(usb, xlq3, 2, 4, "");
    ASSERT_TRUE(s.Selected);
    EXPECT_EQ(s.Address.USBPort, 4);
    EXPECT_FALSE(ChooseStoredDevice({}, xlq3, 1, 0, "10.0.0.1").Found);
}

TEST(NetworkSettings, TheConfigurationIsBuiltOnlyFromValidAddresses) {
    std::string config;
    // The text is a run of name%value$ parts, with a $ after the last one too.
    ASSERT_TRUE(NetworkConfigText("10.0.0.5", "255.255.255.0", "10.0.0.1", config));
    EXPECT_EQ(config, "IP%10.0.0.5$NM%255.255.255.0$GW%10.0.0.1$");
    config.clear();
    // The characters $ and % delimit the text, so an address that holds them would add a second NM
    // part. It is refused as an address before any text is built. A part of 256 and an empty
    // gateway are refused as well, and config stays empty through all three calls.
    EXPECT_FALSE(NetworkConfigText("10.0.0.5$NM%1.2.3.4", "255.255.255.0", "10.0.0.1", config));
    EXPECT_FALSE(NetworkConfigText("10.0.0.5", "255.255.255.256", "10.0.0.1", config));
    EXPECT_FALSE(NetworkConfigText("10.0.0.5", "255.255.255.0", "", config));
    EXPECT_EQ(config, "");
}

} // namespace
} // namespace lu::instruments
