#include "instruments/DeviceSynchro.h"

#include <algorithm>

#include "foundation/LuException.h"
#include "instruments/DeviceCommList.h"
#include "instruments/LuDeviceComm.h"
#include "foundation/LuLOG.h"
#include "instruments/Ondlib_func.h"

namespace lu::instruments {

bool StartChannels(TDeviceComm& comm, const std::array<uint8_t, 16>& mask) {
    return foundation::Guarded("TDeviceComm", "RunStop", {true}, false, [&] {
        if (!comm.IsConnected()) {
            comm.DisplayErrorMessage("Cannot run experiment : connection closed !", 0, true);
            return false;
        }
        if (!comm.Selection().IsAnySelected()) {
            comm.DisplayErrorMessage("Cannot run experiment : no channel selected !", 0, true);
            return false;
        }
        const TOndlibApi* api = Ondlib();
        if (!api) throw foundation::EResult::CreateText("control library not loaded");
        int32_t results[16] = {};
        const int32_t r = api->Vr_StartChannels(comm.GetConnectionId(), mask.data(), results, 16);
        if (r != 0) {
            foundation::WriteLogMessage("Error", "Vr_StartChannels " + std::to_string(r));
            if (TDeviceComm::IsConnectionError(r)) {
                comm.CloseConnection_Internal(false);
                comm.DisplayErrorMessage("Cannot run experiment", r, kConnectionWillBeClosed, 0, true);
            } else {
                comm.DisplayErrorMessage("Cannot run experiment", r, std::string(), 0, true);
            }
            return false;
        }
        std::string lines;
        std::array<uint8_t, 16> started{};
        for (int32_t n = 1; n <= 16; ++n) {
            const size_t i = static_cast<size_t>(n - 1);
            if (results[i] != 0)
                lines += "\r\n - channel " + std::to_string(n) + " : " + comm.GetErrorMessage(results[i]);
            else if (mask[i] != 0)
                started[i] = 1;
        }
        if (lines.empty()) return true;
        comm.DisplayErrorMessage("Cannot run experiment on channel(s) :" + lines, 0, true);
        // A run that did not start everywhere does not run at all.
        int32_t stopResults[16] = {};
        const int32_t s = api->Vr_StopChannels(comm.GetConnectionId(), started.data(), stopResults, 16);
        if (s != 0) foundation::WriteLogMessage("Error", "Vr_StopChannels " + std::to_string(s));
        return false;
    });
}

void TDeviceSynchro::GetSelection(std::array<uint8_t, 16>& mask) const {
    try {
        mask.fill(0);
        for (int32_t n = 1; n <= 16; ++n)
            if (std::find(Channels.begin(), Channels.end(), n) != Channels.end()) mask[static_cast<size_t>(n - 1)] = 1;
    } catch (...) {
        foundation::LogException("TDeviceSynchro", "GetSelection");
        throw;
    }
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

const TDeviceSynchro* TDeviceSynchroList::GetItem(int32_t i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return Items[static_cast<size_t>(i)].get();
}

} // namespace lu::instruments
