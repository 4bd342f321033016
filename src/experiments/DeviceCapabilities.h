#pragma once
// What the techniques of an experiment ask of its connection (techniques::ICapabilities), answered
// from the connection's caches through the capability rules. One per experiment, bound to the
// experiment's connection for its whole life. Never throws.
#include "techniques/model/Capabilities.h"

namespace lu::instruments {
class TDeviceComm;
}

namespace lu::experiments {

class TDeviceCapabilities final : public techniques::ICapabilities {
public:
    explicit TDeviceCapabilities(instruments::TDeviceComm& comm) : Comm(comm) {}

    bool IsConnected() const override;
    int32_t DeviceCode() const override;
    std::vector<int32_t> SelectedChannels() const override;
    int32_t MasterChannel() const override;
    bool GetChannelInfos(int32_t channel, TChannelInfos& infos) const override;
    int32_t IsIRangeAllowed(int32_t range, bool autoIRangeAllowed, int32_t expCode) const override;
    int32_t IsERangeAllowed(int32_t range, const techniques::TTechnique& technique) const override;
    int32_t IsOcvInERange(const datafiles::TERangeDef& range, bool ceToGround) const override;
    int32_t IsBandwidthAllowed(int32_t bandwidth) const override;
    int32_t IsIRCompModeAllowed(int32_t mode) const override;
    int32_t IsBoostAllowed() const override;
    int32_t IsFreqAllowed(double& lowest_Hz, double& highest_Hz, float frequency_Hz) const override;
    // Sends the changed parameters of the running technique to every selected channel, as the
    // connection's loader does (instruments::UpdateParameters: its refusals, texts and slave files).
    bool UpdateParameters(techniques::TTechnique& technique) override;

private:
    instruments::TDeviceComm& Comm;
};

} // namespace lu::experiments
