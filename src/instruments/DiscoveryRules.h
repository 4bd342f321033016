#pragma once
// The rules of the instrument discovery panel apart from its widgets: reading the discovery library's
// text into the table of found instruments, the address record of a chosen entry, and the choice of the
// stored instrument for the automatic reconnection at start-up.
#include <cstdint>
#include <string>
#include <vector>

#include "instruments/LuDeviceComm.h"

namespace lu::instruments {

// The discovery table holds at most this many instruments.
inline constexpr size_t kMaxDiscoveredDevices = 50;

// Splits a text at `separator`, and at carriage returns and line feeds, which are also skipped at the
// start of a piece. A single or double quote opens a part in which nothing splits (the quotes stay in
// the piece). An empty piece between two adjacent separators counts; a separator at the very end adds
// no empty piece.
std::vector<std::string> SplitDiscoveryText(const std::string& text, char separator);

// One instrument that the discovery library reported.
struct TDiscoveredDevice {
    std::string Connection; // "Ethernet" or "USB"
    std::string Address;    // dotted IP address, or the USB port number
    std::string Gateway;
    std::string Netmask;
    std::string MACAddress;
    std::string Label;      // identity label, e.g. "XLQ2 #123456"
    std::string DeviceName; // the model name
    std::string SerialNumber;
    bool IsEthernet() const { return Connection == "Ethernet"; }
    bool IsUSB() const { return Connection == "USB"; }
};

// The records of a discovery text ("%" between records, "$" between fields) that have exactly nine
// fields, in order, at most kMaxDiscoveredDevices.
std::vector<TDiscoveredDevice> ReadDiscoveredDevices(const std::string& text);

// The address record of a chosen entry. False with the refusal's text when the entry cannot be used:
// an Ethernet entry whose address fails the IP check gives "Invalid IP address selected !", an entry
// of another connection "No device selected !".
bool AddressOfDevice(const TDiscoveredDevice& device, TDeviceAddress& address, std::string& refusal);

// The address row text of a record in the list: the IP address for kind 1, "USB" and the port, or the
// bare port, for kind 2; whether a row's address names the record.
bool RowNamesAddress(const std::string& rowAddress, const TDeviceAddress& address);

// The automatic reconnection's choice among the found instruments, for the stored model code,
// connection kind (1 network, 2 USB), USB port and IP address.
struct TAutoSelection {
    bool Found = false;    // at least one network or USB instrument was listed
    bool Selected = false; // `Address` names the instrument to open
    TDeviceAddress Address;
};
// Kinds 0 and 3, and kind 1 without an address, choose nothing. The exact match (same address and
// same model) wins; failing it, the only USB instrument when there is exactly one; failing that, the
// only network instrument when there is exactly one and its address passes the IP check.
TAutoSelection ChooseStoredDevice(const std::vector<TDiscoveredDevice>& devices, int32_t modelCode,
                                  int32_t kind, int32_t usbPort, const std::string& ipAddress);
// Whether the automatic reconnection looks for the instrument at all (and waits for the list).
bool AutoSelectApplies(int32_t kind, const std::string& ipAddress);

// The network configuration written into an instrument, after the three addresses passed the IP
// check; false (and nothing to send) otherwise.
bool NetworkConfigText(const std::string& ip, const std::string& netmask, const std::string& gateway,
                       std::string& config);

} // namespace lu::instruments
