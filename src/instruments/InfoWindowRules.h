#pragma once
// What the instrument and channel information windows show: rows of a name and a value, formatted from
// the connection's records; "........" for a value that cannot be shown.
#include <string>
#include <utility>
#include <vector>

#include "instruments/LuDeviceComm.h"

namespace lu::instruments {

inline constexpr const char* kNoInfoValue = "........";

using TInfoRow = std::pair<std::string, std::string>; // name, value

// The title row ("Channel", number) and the rows of the channel's boards and capabilities.
std::vector<TInfoRow> ChannelInfoRows(const TChannelInfos& infos, bool valid);
// The title row ("Ewe", value) and the rows of the channel's status.
std::vector<TInfoRow> ChannelStatusRows(const TCurrentValues& values, bool valid);
// The rows of the device window: identity, then the communication ("Type :" and its page's rows).
std::vector<TInfoRow> DeviceInfoRows(const TDeviceInfos& infos, const TDeviceAddress& address, bool open);
// "XilinxVersion" as shown: hexadecimal, at least four digits.
std::string HexVersion(int32_t value);

} // namespace lu::instruments
