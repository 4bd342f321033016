/*
 * Keeps raw pointers to connections in one function-local static list and answers questions about
 * them by scanning the items in the order they were added. Each method holds the lock for its
 * whole scan, so Remove waits until a running scan has finished with the item. GiveUpId combines a
 * change to one connection with a look at the others, under that same lock.
 */
#include "instruments/DeviceCommList.h"

#include "foundation/LuException.h"
#include "foundation/LuLOG.h"
#include "instruments/LuDeviceComm.h"

#include <algorithm>

namespace lu::instruments {

TDeviceCommList& DeviceCommList() {
    static TDeviceCommList list;
    return list;
}

int TDeviceCommList::Count() const {
    std::lock_guard lock(Lock);
    return static_cast<int>(Items.size());
}

TDeviceComm* TDeviceCommList::GetItem(int index) const {
    std::lock_guard lock(Lock);
    if (index < 0 || index >= static_cast<int>(Items.size())) {
        foundation::WriteLogMessage("Exception", "TDeviceCommList.GetItem: invalid index, parameters:  " +
                                                     std::to_string(index));
        return nullptr;
    }
    return Items[static_cast<size_t>(index)];
}

int TDeviceCommList::GetNbConnection(int32_t connectionId) const {
    std::lock_guard lock(Lock);
    return static_cast<int>(std::count_if(Items.begin(), Items.end(), [&](const TDeviceComm* c) {
        return c->IsConnected() && c->GetConnectionId() == connectionId;
    }));
}

int TDeviceCommList::GetNbChUsed(const std::string& address) const {
    std::lock_guard lock(Lock);
    int n = 0;
    for (const TDeviceComm* c : Items)
        if (c->IsConnected() && c->GetAddress() == address) n += c->Selection().GetCount();
    return n;
}

TDeviceComm* TDeviceCommList::FindDeviceComm(int32_t connectionId) const {
    std::lock_guard lock(Lock);
    for (TDeviceComm* c : Items)
        if (c->GetConnectionId() == connectionId) return c;
    return nullptr;
}

void TDeviceCommList::Add(TDeviceComm* comm) {
    std::lock_guard lock(Lock);
    // A connection added twice is stored once, otherwise Count and the sums over the items would
    // count it double.
    if (std::find(Items.begin(), Items.end(), comm) == Items.end()) Items.push_back(comm);
}

void TDeviceCommList::Remove(TDeviceComm* comm) {
    std::lock_guard lock(Lock);
    Items.erase(std::remove(Items.begin(), Items.end(), comm), Items.end());
}

bool TDeviceCommList::GiveUpId(TDeviceComm* comm, int32_t connectionId) {
    std::lock_guard lock(Lock);
    int32_t expected = connectionId;
    // The exchange writes -1 only while the object still holds this id; if it has already taken
    // another one, that newer id stays. The scan below skips the object itself, so only other
    // holders count.
    comm->ConnectionId.compare_exchange_strong(expected, -1);
    return std::any_of(Items.begin(), Items.end(), [&](const TDeviceComm* c) {
        return c != comm && c->GetConnectionId() == connectionId;
    });
}

} // namespace lu::instruments
