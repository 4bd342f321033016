#pragma once
// The channels (1..16) of one instrument that an experiment uses, in the order given, with its master
// channel (-1 for none). The browser changes it on the main thread only while the experiment is idle;
// the polling thread reads it, so every operation takes the selection's own lock.
//
// The guarded operations log a failure (LogException, class "TChannelsSelection") and throw it again
// to the caller; GetCount, IsAnySelected and ClearMasterCh cannot fail.
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lu::instruments {

// True exactly for 1..16.
bool IsValidChannel(int32_t channel);

class TChannelsSelection {
public:
    TChannelsSelection();

    // Master := -1; no channel.
    void ResetChannels();
    // Master := -1; the channels stay.
    void ClearMasterCh();
    // Stores the master as given (not checked), then the channels in order, each once (at its first
    // place). Neither the numbers nor the master's membership are checked: callers give consistent values.
    void SetChannels(const std::vector<int32_t>& channels, int32_t masterChannel);
    // The channels in order and the master.
    void GetChannels(std::vector<int32_t>& channels, int32_t& masterChannel) const;
    std::vector<int32_t> Channels() const;
    int32_t MasterChannel() const;

    int32_t GetCount() const;
    // The channel at a 0-based position; -1 outside the list.
    int32_t GetChannel(int32_t position) const;
    bool IsAnySelected() const;
    // A master in 1..16 is set (whether it is selected is not asked).
    bool IsMasterSelected() const;
    // The channel at the position is the master; false without master or outside the list.
    bool IsMaster(int32_t position) const;
    // The selection as the library's 16-byte mask (entry n-1 for channel n); numbers outside 1..16
    // are ignored.
    void GetSelection(std::array<uint8_t, 16>& mask) const;
    // The first channel given (not the lowest); -1 when none.
    int32_t GetFirst() const;
    bool Contains(int32_t channel) const;
    // Removes the entry at the position unless it is the master (false, nothing changed). A position
    // outside the list removes nothing and gives false.
    bool RemoveChannel(int32_t position);

private:
    mutable std::mutex Lock;
    int32_t Master = -1;
    std::vector<int32_t> List;
};

} // namespace lu::instruments
