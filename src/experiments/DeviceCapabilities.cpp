/*
 * Passes the techniques' questions about the instrument on to the capability rules. Each rule
 * query takes the state from the connection at the moment of the call and stores nothing here, so
 * an answer holds only until that state changes. The connection is held by reference and must
 * outlive this object.
 */
#include "experiments/DeviceCapabilities.h"

#include "datafiles/ExperimentSettingsRecords.h"
#include "instruments/CapabilityRules.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/TechniqueLoading.h"
#include "techniques/model/Technique.h"

namespace lu::experiments {

bool TDeviceCapabilities::IsConnected() const {
    return Comm.IsConnected();
}

int32_t TDeviceCapabilities::DeviceCode() const {
    // Answers kNoDeviceCode while disconnected, so callers have to expect that value instead of a
    // model.
    return Comm.IsConnected() ? Comm.GetDeviceCode() : techniques::kNoDeviceCode;
}

std::vector<int32_t> TDeviceCapabilities::SelectedChannels() const {
    return Comm.Selection().Channels();
}

int32_t TDeviceCapabilities::MasterChannel() const {
    return Comm.Selection().MasterChannel();
}

bool TDeviceCapabilities::GetChannelInfos(int32_t channel, TChannelInfos& infos) const {
    // An invalid channel leaves infos untouched. True means only that the channel number is valid,
    // not that a board is plugged there.
    if (!instruments::IsValidChannel(channel)) return false;
    Comm.GetChInfos(channel, infos);
    return true;
}

int32_t TDeviceCapabilities::IsIRangeAllowed(int32_t range, bool autoIRangeAllowed, int32_t expCode) const {
    return instruments::IsIRangeAllowed(instruments::CapabilityStateOf(Comm), range, autoIRangeAllowed, expCode);
}

int32_t TDeviceCapabilities::IsERangeAllowed(int32_t range, const techniques::TTechnique& technique) const {
    // A technique without settings counts as not connected CE to ground.
    const bool ceToGround = technique.Settings && technique.Settings->IsCEToGroundConnection();
    return instruments::IsERangeAllowed(instruments::CapabilityStateOf(Comm), range, true, technique.GetExpCode(),
                                        ceToGround);
}

// Here the caller states the CE-to-ground connection, while IsERangeAllowed reads it from the
// technique's settings.
int32_t TDeviceCapabilities::IsOcvInERange(const datafiles::TERangeDef& range, bool ceToGround) const {
    return instruments::IsOcvInERange(instruments::CapabilityStateOf(Comm), range.RangeIndex, range.Emin, range.Emax,
                                      ceToGround);
}

int32_t TDeviceCapabilities::IsBandwidthAllowed(int32_t bandwidth) const {
    return instruments::IsBandwidthAllowed(instruments::CapabilityStateOf(Comm), bandwidth);
}

int32_t TDeviceCapabilities::IsIRCompModeAllowed(int32_t mode) const {
    return instruments::IsIRCompModeAllowed(instruments::CapabilityStateOf(Comm), mode);
}

int32_t TDeviceCapabilities::IsBoostAllowed() const {
    return instruments::IsBoostAllowed(instruments::CapabilityStateOf(Comm));
}

// Both limits are handed on by reference, so whatever the rule writes there reaches the caller.
int32_t TDeviceCapabilities::IsFreqAllowed(double& lowest_Hz, double& highest_Hz, float frequency_Hz) const {
    return instruments::IsFreqAllowed(instruments::CapabilityStateOf(Comm), lowest_Hz, highest_Hz, frequency_Hz);
}

// The one member that acts on the instrument; the others only answer questions.
bool TDeviceCapabilities::UpdateParameters(techniques::TTechnique& technique) {
    return instruments::UpdateParameters(Comm, &technique);
}

} // namespace lu::experiments
