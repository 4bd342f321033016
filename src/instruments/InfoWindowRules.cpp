/*
 * Turns the connection's records into the name and value rows that the information windows list.
 * Each row function formats its whole record first and then, when the caller says the data is not
 * valid or the connection not open, passes the rows through one helper that blanks the values. The
 * names and their order therefore stay the same for channel data whether or not it is valid, while
 * the device rows end in a part that depends on the kind of address. No state is kept between
 * calls.
 */
#include "instruments/InfoWindowRules.h"

#include <cstdio>

#include "foundation/CodeConverters.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnitTexts.h"
#include "instruments/AddressKinds.h"
#include "instruments/CurValuesRules.h"

namespace lu::instruments {
namespace {

std::string YesNo(int32_t v) {
    return v != 0 ? "yes" : "no";
}

// Works on its own copy of the rows, replacing each value and leaving the names, so the caller has
// to use the returned list.
std::vector<TInfoRow> Placeholders(std::vector<TInfoRow> rows) {
    for (TInfoRow& r : rows)
        r.second = kNoInfoValue;
    return rows;
}

} // namespace

// The cast makes a negative value print as its 32-bit pattern: -1 gives FFFFFFFF, while 26 gives
// 001A. The longest result is eight digits, well inside the buffer.
std::string HexVersion(int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(value));
    return buffer;
}

// The record is read and converted even when valid is false, so it must hold initialised fields in
// that case too.
std::vector<TInfoRow> ChannelInfoRows(const TChannelInfos& i, bool valid) {
    std::string amplifier = foundation::AmplifierCodes().CvtToText(i.AmpCode);
    // The count is added only from two amplifiers up, for example " (2)"; a count of 0 or 1 leaves
    // the bare name.
    if (i.NbOfAmps >= 2) amplifier += " (" + std::to_string(i.NbOfAmps) + ")";
    // The record counts channels from 0 and the window from 1, so channel 0 is shown as 1.
    std::vector<TInfoRow> rows{
        {"Channel", std::to_string(i.Channel + 1)},
        {"Board version", std::to_string(i.BoardVersion)},
        {"Board serial number", std::to_string(i.BoardSerialNumber)},
        {"Firmware code", std::to_string(i.FirmwareCode)},
        {"Firmware version", std::to_string(i.FirmwareVersion)},
        {"Xilinx version", HexVersion(i.XilinxVersion)},
        {"Amplifier", amplifier},
        {"LC capabilities", YesNo(i.LCBoard)},
        {"EIS capabilities", YesNo(i.ZBoard)},
        {"Multiplexer", YesNo(i.MUXBoard)},
        {"Linear scan", YesNo(i.LinearScanBoard)},
        {"Memory size", std::to_string(i.MemSize) + " bytes"},
        {"Maximum IRange", foundation::IRangeCodes().CvtToText(i.MaxIRange)},
        {"Minimum IRange", foundation::IRangeCodes().CvtToText(i.MinIRange)},
        {"Maximum Bandwidth", foundation::BandwidthCodes().CvtToText(i.MaxBandwidth)},
    };
    return valid ? rows : Placeholders(rows);
}

std::vector<TInfoRow> ChannelStatusRows(const TCurrentValues& v, bool valid) {
    // Limits of -10 and 10 give "-10.0V.. 10.0V". The Ewe range goes through PotentialRangeText
    // instead, so the two rows need not look alike.
    const std::string ceRange = foundation::FormatPrintf("%.1fV.. %.1fV", static_cast<double>(v.EceRangeMin),
                                                         static_cast<double>(v.EceRangeMax));
    // IRange is the one value whose conversion is skipped when valid is false; the empty text put
    // there is then overwritten by Placeholders like the others.
    std::vector<TInfoRow> rows{
        {"Ewe", foundation::FormatValueUnit(3, "", "V", v.Ewe)},
        {"EweRange", PotentialRangeText(v.EweRangeMin, v.EweRangeMax)},
        {"Ece", foundation::FormatValueUnit(3, "", "V", v.Ece)},
        {"EceRange", ceRange},
        {"I", foundation::FormatValueUnit(3, "", "A", v.I)},
        {"IRange", valid ? foundation::IRangeCodes().CvtToText(v.IRange) : std::string()},
        {"State", std::to_string(v.State)},
        {"MemFilled", std::to_string(v.MemFilled) + " bytes"},
        {"TimeBase", foundation::FormatValueUnit(3, "", "s", v.TimeBase)},
        {"Freq", foundation::FrequencyToText(v.Freq)},
        {"Rcomp", foundation::FormatValueSI(3, " ", v.Rcomp)},
        {"ElapsedTime", foundation::FormatDuration(v.ElapsedTime)},
        {"Eoverflow", std::to_string(v.EOverflow)},
        {"Ioverflow", std::to_string(v.IOverflow)},
        {"Saturation", std::to_string(v.Saturation)},
        {"Option Error", std::to_string(v.OptErr)},
        {"Option Position", std::to_string(v.OptPos)},
    };
    return valid ? rows : Placeholders(rows);
}

// Eight identity rows come first, followed by two for a closed or USB connection and five for the
// rest, so a caller must not assume a fixed length.
std::vector<TInfoRow> DeviceInfoRows(const TDeviceInfos& d, const TDeviceAddress& a, bool open) {
    // Only the low 16 bits of the firmware version reach VersionToStr; the mask drops the upper
    // half before the narrowing cast.
    std::vector<TInfoRow> rows{
        {"Instrument :", foundation::DeviceCodes().CvtToText(d.DeviceCode)},
        {"Serial number :", a.SerialNumber},
        {"Number of channels :", std::to_string(d.NbOfChannels)},
        {"Number of slots :", std::to_string(d.NbOfSlots)},
        {"Ram size :", std::to_string(d.RAMSize) + " MB"},
        {"CPU :", std::to_string(d.CPU)},
        {"Firmware date :", "released on " + std::to_string(d.FirmwareDate2) + " " +
                                std::to_string(d.FirmwareDate3) + ", " + std::to_string(d.FirmwareDateYear)},
        {"Firmware version :", foundation::VersionToStr(static_cast<uint16_t>(d.FirmwareVersion & 0xFFFF))},
    };
    // The early return keeps the address kind from being looked at: a closed connection gets the
    // USB layout, with placeholders, even if its address is a TCP/IP one.
    if (!open) {
        rows = Placeholders(rows);
        rows.push_back({"Type :", kNoInfoValue});
        rows.push_back({"USB port :", kNoInfoValue});
        return rows;
    }
    // The kind decides which address fields are read, so the fields of the other kind are never
    // shown.
    if (a.Kind == addresskind::Usb) {
        rows.push_back({"Type :", "USB"});
        rows.push_back({"USB port :", std::to_string(a.USBPort)});
    } else if (a.Kind == addresskind::TcpIp) {
        rows.push_back({"Type :", "TCP/IP"});
        rows.push_back({"IP address :", a.IPAddress});
        rows.push_back({"MAC address :", a.MACAddress});
        rows.push_back({"Netmask :", a.Netmask});
        rows.push_back({"Gateway :", a.Gateway});
    } else {
        // An address of neither kind keeps the five names of the TCP/IP layout, with a placeholder
        // for each value.
        rows.push_back({"Type :", kNoInfoValue});
        for (const char* name : {"IP address :", "MAC address :", "Netmask :", "Gateway :"})
            rows.push_back({name, kNoInfoValue});
    }
    return rows;
}

} // namespace lu::instruments
