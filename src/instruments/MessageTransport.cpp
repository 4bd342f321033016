/*
 * Checks the text of an IPv4 address and carries new cell characteristics from the channel tables
 * towards the instrument and the saved files. ApplyCellCharToChannel goes through tables, send and
 * files in that order, and a false from one step ends the work there. With the direct link closed
 * the send returns false, so a call ends once the tables are written.
 */
#include "instruments/MessageTransport.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "datafiles/SettingsModule.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuException.h"

namespace lu::instruments {
namespace {

// 1 to 3 decimal digits worth 0..255; -1 otherwise.
int ParsePart(const std::string& part) {
    // Three digits at most keep the value at 999 or below, so the sum cannot overflow: "256" gives
    // 256 and is refused, "007" gives 7.
    if (part.empty() || part.size() > 3) return -1;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value <= 255 ? value : -1;
}

} // namespace

bool IsIPAddressValid(const std::string& address) {
    if (address.empty() || address.size() > 15) return false;
    std::string rest = address;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = rest.find('.');
        if (dot == std::string::npos || dot < 1 || dot > 3) return false;
        if (ParsePart(rest.substr(0, dot)) < 0) return false;
        rest.erase(0, dot + 1);
    }
    return rest.find('.') == std::string::npos && ParsePart(rest) >= 0;
}

bool IsDirectLinkOpen() {
    return false;
}

bool SendMessageWithAck(const void*, uint32_t) {
    return IsDirectLinkOpen() && false;
}

bool SendCellCharacteristics(int32_t, const void*, const void*) {
    return SendMessageWithAck(nullptr, 0);
}

bool ApplyCellCharToChannel(int32_t channel, const datafiles::TCellCharacteristics& cell) {
    return foundation::Guarded(std::string(), "ApplyCellCharToChannel", {channel}, false, [&] {
        if (channel < 1 || channel > 16) return false;
        std::lock_guard lock(foundation::ChannelTablesLock());
        foundation::TDeviceRecord& record = foundation::DeviceTable(channel);
        // Channels count from 1 and the flags from 0: channel 16 is element 15.
        if (!foundation::DeviceFlags().ChannelPresent[static_cast<size_t>(channel - 1)] || record.Active == 0)
            return false;
        // The channel and the channels of its group (group 0: the channel alone).
        std::vector<int> members;
        for (int c = 1; c <= 16; ++c)
            if (c == channel ||
                (record.GroupNumber != 0 && foundation::DeviceTable(c).GroupNumber == record.GroupNumber))
                members.push_back(c);
        // Written before the send, which reads the new bytes through record, an entry of this same
        // table.
        for (const int c : members)
            foundation::DeviceTable(c).CellChar = cell.Bytes;
        if (!SendCellCharacteristics(channel, record.CellChar.data(), &record.Extra)) return false;
        // The entry count of the requested channel serves for every member, capped by the size of
        // the file table.
        for (int j = 1; j <= std::min<int>(record.EntryCount, foundation::kFileEntryCount); ++j)
            for (const int c : members) {
                const foundation::TDataFileRec& file = foundation::ChannelFileTable(c, j).FileData;
                if (!datafiles::UpdateFileCellChar(file.FileName, file.ExpCode, false, cell)) return false;
            }
        return true;
    });
}

} // namespace lu::instruments
