#pragma once
// The capability rules of an instrument: which current, potential and counter-electrode ranges,
// bandwidths, electrode connections, channel modes, compensation modes, boosters and frequencies the
// connected model and its selected channels allow. The range selectors, the validation tests of the
// techniques, the hardware settings and the current-values panel ask them.
//
// They never call the control library: they judge a snapshot of the connection (TCapabilityState) made
// from its caches as the polling thread last left them; CapabilityStateOf copies the caches whole
// under the connection's lock.
//
// Terms:
//   selected channels    the selection's channels, in order;
//   considered channels  the selected channels that are valid (1..16) and, when the selection has a
//                        master, only the master;
//   n                    1 with a master, else the number of selected channels.
// Three-state results: 0 not allowed (on none of the channels concerned), 1 allowed on all of them,
// 2 allowed on some only.
//
// Failures: every rule guards its body; an exception is logged under the rule's name with its argument
// and the rule answers 0 (false).
#include <array>
#include <cstdint>
#include <vector>

#include "ondlib.h"

namespace lu::instruments {

class TDeviceComm;

// What the rules read of a connection.
struct TCapabilityState {
    bool Connected = false;
    bool Virtual = false;
    int32_t DeviceCode = 255;
    std::vector<int32_t> Channels; // selection order
    int32_t Master = -1;           // -1 none
    std::array<TChannelInfos, 16> ChInfos{};
    std::array<TCurrentValues, 16> CurValues{};
    std::array<THardwareConf, 16> HardConfs{};

    bool HasMaster() const { return Master >= 1 && Master <= 16; }
    // Zero records for a channel outside 1..16.
    TChannelInfos ChInfo(int32_t channel) const;
    TCurrentValues CurValue(int32_t channel) const;
    THardwareConf HardConf(int32_t channel) const;
    std::vector<int32_t> ConsideredChannels() const;
    int32_t N() const;
};

// The snapshot of a connection (its caches copied whole).
TCapabilityState CapabilityStateOf(const TDeviceComm& comm);

// Counts over the considered channels (amplifier counts only from channels whose amplifier counts as
// connected).
struct TAmplifierSummary {
    int32_t Booster80A = 0;   // amplifier 8
    int32_t Booster4A10V = 0; // amplifier 21
    int32_t Booster10A5V = 0; // amplifier 26
    int32_t Booster1A48V = 0; // amplifier 20
    int32_t LCBoards = 0;     // LCBoard not 0
    int32_t Booster2A = 0;    // amplifier 1
    int32_t Booster5A = 0;    // amplifier 3
    int32_t MUXBoards = 0;    // MUXBoard above 0
    int32_t Unknown = 0;      // amplifier 13: never counted (not a connected amplifier)
};

// The amplifier code of every considered channel with a connected amplifier, in selection order.
std::vector<int32_t> GetAmplList(const TCapabilityState& s, TAmplifierSummary& summary);

int32_t IsIRangeAllowed(const TCapabilityState& s, int32_t range, bool autoIRangeAllowed, int32_t expCode);
// hasTechnique false answers 0 (no technique to judge); expCode and ceToGround are the technique's.
int32_t IsERangeAllowed(const TCapabilityState& s, int32_t range, bool hasTechnique, int32_t expCode,
                        bool ceToGround);
int32_t IsCERangeAllowed(const TCapabilityState& s, int32_t range, bool ceToGround);
int32_t IsBandwidthAllowed(const TCapabilityState& s, int32_t bandwidth);
int32_t IsElectConnAllowed(const TCapabilityState& s, int32_t connection);
int32_t IsChModeAllowed(const TCapabilityState& s, int32_t mode);
int32_t IsIRCompModeAllowed(const TCapabilityState& s, int32_t mode);
int32_t IsAnFilter(const TCapabilityState& s);
int32_t IsBoostAllowed(const TCapabilityState& s);
bool IsCEtoGrndForced(const TCapabilityState& s);
// Selected channels (all of them) whose cached LCBoard is 1: 1 all (also none selected), 2 some, 0 none.
int32_t HasLCBoard(const TCapabilityState& s);
// The same count on the LinearScanBoard field: the technique selection refuses CV Linear on 0
// ("Cannot select CV Linear technique : at least 1 option board required").
int32_t HasLinearScanBoard(const TCapabilityState& s);
// Every selected channel has a multiplexer (also for none selected).
bool HasMUX(const TCapabilityState& s);
bool IsUnkBooster(const TCapabilityState& s);
// Series-4 models on a connection that is not virtual: considered channels with the +/-48 V control.
int32_t IsHighVoltage(const TCapabilityState& s);
// The potential range definition (its index, and its own limits for the custom range 4, in V).
int32_t IsOcvInERange(const TCapabilityState& s, int32_t rangeIndex, float emin_V, float emax_V,
                      bool ceToGround);
// lowest/highest receive the model's limits in Hz; 1 when the frequency lies within them (1 % margin).
int32_t IsFreqAllowed(const TCapabilityState& s, double& lowest_Hz, double& highest_Hz, float frequency_Hz);

} // namespace lu::instruments
