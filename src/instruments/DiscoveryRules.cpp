/*
 * Turns the text of the instrument discovery into device records and picks or describes the
 * address to connect to. ReadDiscoveredDevices splits the text twice, first into records and then
 * into fields. The records then go either to AddressOfDevice, for an entry the user chose, or to
 * ChooseStoredDevice, which compares them with the stored connection. Both build the address
 * through FillAddress. The functions keep no state between calls.
 */
#include "instruments/DiscoveryRules.h"

#include "instruments/AddressKinds.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/MessageTransport.h"
#include "ondlib_codes.h"

namespace lu::instruments {

// With '$', "a$$b" gives "a", "" and "b", while "a$" gives only "a". The quotes stay in the piece
// because ReadDiscoveredDevices splits each record again, and the second pass must still see which
// parts are quoted.
std::vector<std::string> SplitDiscoveryText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    const auto splits = [&](char c) { return c == separator || c == '\r' || c == '\n'; };
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (i >= n) break;
        const size_t start = i;
        while (i < n && !splits(text[i])) {
            if (text[i] == '"' || text[i] == '\'') {
                const size_t close = text.find(text[i], i + 1);
                // A quote that is never closed takes the rest of the text into the current piece.
                i = close == std::string::npos ? n : close + 1;
            } else {
                ++i;
            }
        }
        pieces.push_back(text.substr(start, i - start));
        if (i < n) ++i; // the separator
    }
    return pieces;
}

std::vector<TDiscoveredDevice> ReadDiscoveredDevices(const std::string& text) {
    std::vector<TDiscoveredDevice> devices;
    for (const std::string& record : SplitDiscoveryText(text, '%')) {
        // Counts accepted records only, so records with a wrong number of fields do not use up the
        // limit.
        if (devices.size() >= kMaxDiscoveredDevices) break;
        const std::vector<std::string> f = SplitDiscoveryText(record, '$');
        // The ninth field is required but not stored. The check also protects the fixed indexes on
        // the next line.
        if (f.size() != 9) continue;
        devices.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
    }
    return devices;
}

namespace {

// Gives 0 for anything but one to three digits, so 0 also stands for an unreadable port. The
// length limit keeps the sum from overflowing.
int32_t PortNumber(const std::string& text) {
    if (text.empty() || text.size() > 3) return 0;
    int32_t port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        port = port * 10 + (c - '0');
    }
    return port;
}

void FillAddress(const TDiscoveredDevice& device, int32_t kind, TDeviceAddress& address) {
    // Clearing first leaves the network fields at their defaults for a USB device, and the port at
    // its default for a network one.
    address = TDeviceAddress{};
    address.Kind = static_cast<uint8_t>(kind);
    address.SerialNumber = device.SerialNumber;
    if (kind == addresskind::Usb) {
        address.USBPort = static_cast<uint8_t>(PortNumber(device.Address));
    } else {
        address.IPAddress = device.Address;
        address.MACAddress = device.MACAddress;
        address.Netmask = device.Netmask;
        address.Gateway = device.Gateway;
    }
}

} // namespace

bool AddressOfDevice(const TDiscoveredDevice& device, TDeviceAddress& address, std::string& refusal) {
    address = TDeviceAddress{};
    if (device.IsEthernet()) {
        if (!IsIPAddressValid(device.Address)) {
            refusal = "Invalid IP address selected !";
            return false;
        }
        FillAddress(device, 1, address);
        return true;
    }
    if (device.IsUSB()) {
        FillAddress(device, 2, address);
        return true;
    }
    refusal = "No device selected !";
    return false;
}

bool RowNamesAddress(const std::string& rowAddress, const TDeviceAddress& address) {
    // An empty stored address must not match, or it would name every row whose address is empty.
    if (address.Kind == addresskind::TcpIp)
        return !address.IPAddress.empty() && rowAddress == address.IPAddress;
    if (address.Kind == addresskind::Usb) {
        const std::string port = std::to_string(address.USBPort);
        return rowAddress == "USB" + port || rowAddress == port;
    }
    return false;
}

bool AutoSelectApplies(int32_t kind, const std::string& ipAddress) {
    return kind != addresskind::None && kind != addresskind::Virtual &&
           !(kind == addresskind::TcpIp && ipAddress.empty());
}

// The fallbacks do not look at the stored kind: with a network address stored and no exact match,
// a single USB instrument is still chosen. Two USB instruments and one network instrument lead to
// the network one; two of each give Found without Selected.
TAutoSelection ChooseStoredDevice(const std::vector<TDiscoveredDevice>& devices, int32_t modelCode,
                                  int32_t kind, int32_t usbPort, const std::string& ipAddress) {
    TAutoSelection choice;
    if (!AutoSelectApplies(kind, ipAddress)) return choice;
    const TDiscoveredDevice* match = nullptr;
    const TDiscoveredDevice* firstEthernet = nullptr;
    const TDiscoveredDevice* firstUSB = nullptr;
    int ethernet = 0, usb = 0;
    for (const TDiscoveredDevice& d : devices) {
        if (d.IsEthernet()) {
            if (ethernet++ == 0) firstEthernet = &d;
        } else if (d.IsUSB()) {
            if (usb++ == 0) firstUSB = &d;
        }
        // Skips only the comparison, not the loop, because the counts above must cover the whole
        // list. With an unknown stored model there is no exact match, but the fallbacks still
        // apply.
        if (match || modelCode == ondlib::model::Unknown) continue;
        const bool sameAddress =
            (kind == addresskind::TcpIp && d.IsEthernet() && d.Address == ipAddress) ||
            (kind == addresskind::Usb && d.IsUSB() && d.Address == std::to_string(usbPort));
        if (sameAddress && GetDeviceTypeCode(d.DeviceName) == modelCode) match = &d;
    }
    if (match) {
        FillAddress(*match, kind, choice.Address);
        choice.Selected = true;
    } else if (usb == 1) {
        FillAddress(*firstUSB, 2, choice.Address);
        choice.Selected = true;
    } else if (ethernet == 1 && IsIPAddressValid(firstEthernet->Address)) {
        FillAddress(*firstEthernet, 1, choice.Address);
        choice.Selected = true;
    }
    choice.Found = ethernet + usb > 0;
    choice.Selected = choice.Selected && choice.Found;
    return choice;
}

// Here '%' joins a key to its value and '$' ends each pair, unlike in the discovery text. On
// false, config keeps its former content.
bool NetworkConfigText(const std::string& ip, const std::string& netmask, const std::string& gateway,
                       std::string& config) {
    if (!IsIPAddressValid(ip) || !IsIPAddressValid(netmask) || !IsIPAddressValid(gateway)) return false;
    config = "IP%" + ip + "$NM%" + netmask + "$GW%" + gateway + "$";
    return true;
}

} // namespace lu::instruments
