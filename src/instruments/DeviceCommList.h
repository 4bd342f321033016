#pragma once
// The global list of every connection of the program. It does not own them: each connection adds
// itself when created and removes itself when destroyed. Several experiments on one instrument share
// one library connection through it. Any thread may ask; the list has its own lock. Never throws.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lu::instruments {

class TDeviceComm;

class TDeviceCommList {
public:
    int Count() const;
    // The connection at the index; nullptr for a bad index (logged).
    TDeviceComm* GetItem(int index) const;
    // Connected items holding this connection id.
    int GetNbConnection(int32_t connectionId) const;
    // Selected channels of the connected items whose address text equals `address` exactly.
    int GetNbChUsed(const std::string& address) const;
    // The first item holding this id, connected or not; nullptr when none.
    TDeviceComm* FindDeviceComm(int32_t connectionId) const;

private:
    friend class TDeviceComm;
    void Add(TDeviceComm* comm);
    void Remove(TDeviceComm* comm);
    // Marks `comm` as no longer holding `connectionId` and tells whether another connected item still
    // holds it; one decision under the lock, so two objects closing together never both keep it open.
    bool GiveUpId(TDeviceComm* comm, int32_t connectionId);

    mutable std::recursive_mutex Lock;
    std::vector<TDeviceComm*> Items;
};

TDeviceCommList& DeviceCommList();

} // namespace lu::instruments
