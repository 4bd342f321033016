/*
 * Keeps a list of channel numbers and a master number that one thread may change while another
 * reads them. Methods that touch the two fields take the mutex once; IsAnySelected and
 * IsMasterSelected go through a locking getter instead, because a std::mutex must not be locked
 * twice by one thread. SetChannels stores what it is given, so range checks happen on reading, in
 * IsMasterSelected and GetSelection. Positions are indexes into the list and shift when
 * RemoveChannel takes an entry out.
 */
#include "instruments/LuChSelection.h"

#include "foundation/LuException.h"
#include "foundation/LuGuards.h"

#include <algorithm>
#include <utility>

namespace lu::instruments {
namespace {

// Logs a failure of the body and passes it on: the selection's callers decide what a failure means.
template <class F>
auto Rethrowing(const TChannelsSelection* self, const char* routine, foundation::TLogArgs args, F&& body)
    -> decltype(body()) {
    // The bodies take the lock themselves, so unwinding has released it by the time a failure
    // leaves the body.
    return foundation::LoggedRaise(self, routine, args, std::forward<F>(body));
}

} // namespace

bool IsValidChannel(int32_t channel) {
    return channel >= 1 && channel <= 16;
}

TChannelsSelection::TChannelsSelection() {
    ResetChannels();
}

void TChannelsSelection::ResetChannels() {
    Rethrowing(this, "ResetChannels", {}, [&] {
        std::lock_guard lock(Lock);
        Master = -1;
        List.clear();
    });
}

void TChannelsSelection::ClearMasterCh() {
    std::lock_guard lock(Lock);
    Master = -1;
}

void TChannelsSelection::SetChannels(const std::vector<int32_t>& channels, int32_t masterChannel) {
    Rethrowing(this, "SetChannels", {masterChannel}, [&] {
        // The list is built before locking, so an allocation failure leaves the old selection
        // whole and readers wait only for the move. Channels {3, 1, 3} become {3, 1}.
        std::vector<int32_t> list;
        for (int32_t c : channels)
            if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
        std::lock_guard lock(Lock);
        Master = masterChannel;
        List = std::move(list);
    });
}

void TChannelsSelection::GetChannels(std::vector<int32_t>& channels, int32_t& masterChannel) const {
    Rethrowing(this, "GetChannels", {}, [&] {
        // One lock for both values gives a matching pair; MasterChannel() followed by Channels()
        // could fall on either side of a SetChannels.
        std::lock_guard lock(Lock);
        masterChannel = Master;
        channels = List;
    });
}

std::vector<int32_t> TChannelsSelection::Channels() const {
    std::lock_guard lock(Lock);
    return List;
}

int32_t TChannelsSelection::MasterChannel() const {
    std::lock_guard lock(Lock);
    return Master;
}

int32_t TChannelsSelection::GetCount() const {
    std::lock_guard lock(Lock);
    return static_cast<int32_t>(List.size());
}

int32_t TChannelsSelection::GetChannel(int32_t position) const {
    return Rethrowing(this, "GetChannel", {position}, [&] {
        std::lock_guard lock(Lock);
        return position >= 0 && position < static_cast<int32_t>(List.size())
                   ? List[static_cast<size_t>(position)]
                   : -1;
    });
}

bool TChannelsSelection::IsAnySelected() const {
    return GetCount() > 0;
}

bool TChannelsSelection::IsMasterSelected() const {
    return Rethrowing(this, "IsMasterSelected", {}, [&] { return IsValidChannel(MasterChannel()); });
}

bool TChannelsSelection::IsMaster(int32_t position) const {
    return Rethrowing(this, "IsMaster", {position}, [&] {
        std::lock_guard lock(Lock);
        // The -1 test matters because SetChannels accepts -1 as an entry, which would then equal
        // an unset master.
        if (Master == -1 || position < 0 || position >= static_cast<int32_t>(List.size())) return false;
        return List[static_cast<size_t>(position)] == Master;
    });
}

void TChannelsSelection::GetSelection(std::array<uint8_t, 16>& mask) const {
    Rethrowing(this, "GetSelection", {}, [&] {
        mask.fill(0);
        std::lock_guard lock(Lock);
        for (int32_t c : List)
            if (IsValidChannel(c)) mask[static_cast<size_t>(c - 1)] = 1;
    });
}

int32_t TChannelsSelection::GetFirst() const {
    return Rethrowing(this, "GetFirst", {}, [&] {
        std::lock_guard lock(Lock);
        return List.empty() ? -1 : List.front();
    });
}

bool TChannelsSelection::Contains(int32_t channel) const {
    std::lock_guard lock(Lock);
    return std::find(List.begin(), List.end(), channel) != List.end();
}

bool TChannelsSelection::RemoveChannel(int32_t position) {
    return Rethrowing(this, "RemoveChannel", {position}, [&] {
        std::lock_guard lock(Lock);
        if (position < 0 || position >= static_cast<int32_t>(List.size())) return false;
        if (Master != -1 && List[static_cast<size_t>(position)] == Master) return false;
        // Later entries move down by one: removing position 1 from {3, 5, 7} leaves {3, 7}, so a
        // loop of removals should run from the end.
        List.erase(List.begin() + position);
        return true;
    });
}

} // namespace lu::instruments
