#pragma once
// The synchronised start of a Run: the selected channels of every experiment to run, grouped by
// instrument (one entry per connection id), checked against the limit of a combined run (2 channels in
// all) and started one instrument after the other. Made, filled, checked and run by the browser's Run
// on the main thread, then freed.
//
// Failures: every operation guards its body; an exception is logged under its name and the result is
// what was reached so far (false, none).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lu::instruments {

class TDeviceComm;

// The most channels a combined run may use, all instruments together.
inline constexpr int32_t kMaxCombinedRunChannels = 2;

// Starts the channels of the mask on the connection. Refusals as for every start ("Cannot run experiment
// : connection closed !", "... : no channel selected !"). When the library refuses some channels, the
// error box "Cannot run experiment on channel(s) :" lists them, the channels that did start are stopped
// again and the result is false, so that the experiment is not marked running. A connection error
// closes the connection at once ("The connection will be closed.").
bool StartChannels(TDeviceComm& comm, const std::array<uint8_t, 16>& mask);

class TDeviceSynchro {
public:
    int32_t ConnectionId = 0;
    std::vector<int32_t> Channels; // 1..16, each once

    // Entry n-1 is 1 when channel n is in Channels.
    void GetSelection(std::array<uint8_t, 16>& mask) const;
    // Starts the channels on the connection holding the id (StartChannels); false when none holds it.
    bool Run() const;
};

class TDeviceSynchroList {
public:
    // Adds the connection's selected channels to the entry of its connection id (a new entry when none).
    void AddDevice(const TDeviceComm& comm);
    // The entry of that id; nullptr when none.
    TDeviceSynchro* FindDeviceSynchro(int32_t connectionId) const;
    // The entries' Run in order; false at the first that fails. An empty list gives true.
    bool Run() const;
    // False with "more than 2 channels are selected" (cut to maxLength) once the channels exceed the limit.
    bool IsValid(std::string& reason, size_t maxLength = 255) const;

    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    const TDeviceSynchro* GetItem(int32_t i) const;

private:
    std::vector<std::unique_ptr<TDeviceSynchro>> Items;
};

} // namespace lu::instruments
