/*
 * Gathers the selected channels of several connections and starts them connection by connection.
 * AddDevice merges each selection into the entry of its connection id, and the list's Run turns
 * every entry in turn into a 16-place mask for StartChannels. Run does not check the channel limit
 * itself, so IsValid has to be asked first. Entries keep the id and not the connection, which is
 * looked up again at the start.
 */
#include "instruments/DeviceSynchro.h"

#include <algorithm>

#include "foundation/LuException.h"
#include "foundation/LuGuards.h"
#include "instruments/DeviceCommList.h"
#include "instruments/LuDeviceComm.h"
#include "foundation/LuLOG.h"
#include "instruments/Ondlib_func.h"

namespace lu::instruments {

bool StartChannels(TDeviceComm& comm, const std::array<uint8_t, 16>& mask) {
    return comm.RunStopChannels(true, mask);
}

void TDeviceSynchro::GetSelection(std::array<uint8_t, 16>& mask) const {
    foundation::LoggedRaise("TDeviceSynchro", "GetSelection", {}, [&] {
        mask.fill(0);
        // Looping over the channel numbers, not over Channels, keeps the index within the mask: an
        // entry outside 1 to 16 is ignored.
        for (int32_t n = 1; n <= 16; ++n)
            if (std::find(Channels.begin(), Channels.end(), n) != Channels.end())
                mask[static_cast<size_t>(n - 1)] = 1;
    });
}

bool TDeviceSynchro::Run() const {
    return foundation::Guarded("TDeviceSynchro", "Run", {ConnectionId}, false, [&] {
        TDeviceComm* comm = DeviceCommList().FindDeviceComm(ConnectionId);
        if (!comm || ConnectionId < 0) return false;
        std::array<uint8_t, 16> mask{};
        GetSelection(mask);
        return StartChannels(*comm, mask);
    });
}

void TDeviceSynchroList::AddDevice(const TDeviceComm& comm) {
    foundation::GuardedVoid("TDeviceSynchroList", "AddDevice", {}, [&] {
        const int32_t id = comm.GetConnectionId();
        TDeviceSynchro* entry = FindDeviceSynchro(id);
        if (!entry) {
            Items.push_back(std::make_unique<TDeviceSynchro>());
            entry = Items.back().get();
            entry->ConnectionId = id;
        }
        // IsValid adds up the list sizes, so a channel stored twice would count twice against the
        // limit. An entry holding 1 that receives 1 and 2 ends as 1, 2.
        for (int32_t ch : comm.Selection().Channels())
            if (std::find(entry->Channels.begin(), entry->Channels.end(), ch) == entry->Channels.end())
                entry->Channels.push_back(ch);
    });
}

TDeviceSynchro* TDeviceSynchroList::FindDeviceSynchro(int32_t connectionId) const {
    return foundation::Guarded("TDeviceSynchroList", "FindDeviceSynchro", {connectionId},
                               static_cast<TDeviceSynchro*>(nullptr), [&]() -> TDeviceSynchro* {
                                   for (const auto& item : Items)
                                       if (item->ConnectionId == connectionId) return item.get();
                                   return nullptr;
                               });
}

bool TDeviceSynchroList::Run() const {
    return foundation::Guarded("TDeviceSynchroList", "Run", {}, false, [&] {
        for (const auto& item : Items)
            if (!item->Run()) return false;
        return true;
    });
}

// The count runs across the entries: 1 + 1 channels pass, 2 + 1 fail at the second entry. The
// message spells out the 2, so it must change together with kMaxCombinedRunChannels.
bool TDeviceSynchroList::IsValid(std::string& reason, size_t maxLength) const {
    reason.clear();
    return foundation::Guarded("TDeviceSynchroList", "IsValid", {}, false, [&] {
        size_t total = 0;
        for (const auto& item : Items) {
            total += item->Channels.size();
            if (total > static_cast<size_t>(kMaxCombinedRunChannels)) {
                reason = "more than 2 channels are selected";
                if (reason.size() > maxLength) reason.resize(maxLength);
                return false;
            }
        }
        return true;
    });
}

// The list keeps ownership; the pointer is good only as long as the list holds the entry.
const TDeviceSynchro* TDeviceSynchroList::GetItem(int32_t i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return Items[static_cast<size_t>(i)].get();
}

} // namespace lu::instruments
