#pragma once
// What the technique model asks of the connection whose channels run a technique: the instrument
// model, the channel selection, the cached channel records and the capability rules. The instruments
// subsystem implements it with its connection; the technique model only holds a pointer (not owned),
// nil when the technique is made for no instrument.
//
// The three-state answers are those of the capability rules: 0 not allowed, 1 allowed on all the
// channels concerned, 2 allowed on some of them only. None of the routines throws.
#include <cstdint>
#include <vector>

#include "ondlib.h"

namespace lu::datafiles {
class TERangeDef;
}

namespace lu::techniques {

class TTechnique;

// The instrument models that share the 32 MHz clock, the "4" kernel parameter files and their own
// range rules: 12, 16, 20, 21, 23, 24 and 27.
bool IsSeries4Model(int32_t modelCode);

// Model code answered when there is no instrument.
inline constexpr int32_t kNoDeviceCode = 255;

class ICapabilities {
public:
    virtual ~ICapabilities() = default;

    virtual bool IsConnected() const = 0;
    // Model code of the connected instrument; kNoDeviceCode when none.
    virtual int32_t DeviceCode() const = 0;
    // Selected channels (1..16) in selection order, and the master channel (-1 when none).
    virtual std::vector<int32_t> SelectedChannels() const = 0;
    virtual int32_t MasterChannel() const = 0;
    // The cached channel-information record of a channel (1..16); false when there is none.
    virtual bool GetChannelInfos(int32_t channel, TChannelInfos& infos) const = 0;

    virtual int32_t IsIRangeAllowed(int32_t range, bool autoIRangeAllowed, int32_t expCode) const = 0;
    virtual int32_t IsERangeAllowed(int32_t range, const TTechnique& technique) const = 0;
    virtual int32_t IsOcvInERange(const datafiles::TERangeDef& range, bool ceToGround) const = 0;
    virtual int32_t IsBandwidthAllowed(int32_t bandwidth) const = 0;
    virtual int32_t IsIRCompModeAllowed(int32_t mode) const = 0;
    virtual int32_t IsBoostAllowed() const = 0;
    // 1 when frequency_Hz lies between the lowest and highest frequency it gives, else 0.
    virtual int32_t IsFreqAllowed(double& lowest_Hz, double& highest_Hz, float frequency_Hz) const = 0;

    // Sends the technique's changed parameters to its running channels; true when every channel took them.
    virtual bool UpdateParameters(TTechnique& technique) = 0;
};

} // namespace lu::techniques
