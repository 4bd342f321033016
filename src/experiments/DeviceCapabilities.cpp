#include "experiments/DeviceCapabilities.h"

#include "foundation/LuException.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "instruments/CapabilityRules.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/Ondlib_func.h"
#include "techniques/model/Technique.h"

namespace lu::experiments {

namespace {
constexpr const char* kClass = "TDeviceCapabilities";
}

bool TDeviceCapabilities::IsConnected() const {
    return Comm.IsConnected();
}

int32_t TDeviceCapabilities::DeviceCode() const {
    return Comm.IsConnected() ? Comm.GetDeviceCode() : techniques::kNoDeviceCode;
}

std::vector<int32_t> TDeviceCapabilities::SelectedChannels() const {
    return Comm.Selection().Channels();
}

int32_t TDeviceCapabilities::MasterChannel() const {
    return Comm.Selection().MasterChannel();
}

bool TDeviceCapabilities::GetChannelInfos(int32_t channel, TChannelInfos& infos) const {
    if (!instruments::IsValidChannel(channel)) return false;
    Comm.GetChInfos(channel, infos);
    return true;
}

int32_t TDeviceCapabilities::IsIRangeAllowed(int32_t range, bool autoIRangeAllowed, int32_t expCode) const {
    return instruments::IsIRangeAllowed(instruments::CapabilityStateOf(Comm), range, autoIRangeAllowed, expCode);
}

int32_t TDeviceCapabilities::IsERangeAllowed(int32_t range, const techniques::TTechnique& technique) const {
    const bool ceToGround = technique.Settings && technique.Settings->IsCEToGroundConnection();
    return instruments::IsERangeAllowed(instruments::CapabilityStateOf(Comm), range, true, technique.GetExpCode(),
                                        ceToGround);
}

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

int32_t TDeviceCapabilities::IsFreqAllowed(double& lowest_Hz, double& highest_Hz, float frequency_Hz) const {
    return instruments::IsFreqAllowed(instruments::CapabilityStateOf(Comm), lowest_Hz, highest_Hz, frequency_Hz);
}

bool TDeviceCapabilities::UpdateParameters(techniques::TTechnique& technique) {
    return foundation::Guarded(kClass, "UpdateParameters", {technique.GetTechID()}, false, [&] {
        const auto* api = instruments::Ondlib();
        if (!api || !Comm.IsConnected()) return false;
        techniques::TDynArrayofVqcParam params;
        if (!technique.GetVqcParams(params, false, true)) return false;
        if (params.empty()) return true;
        const std::string file = technique.KernelParams ? technique.KernelParams->VqcFilePath() : std::string();
        bool ok = true;
        for (const int32_t ch : Comm.Selection().Channels()) {
            if (!instruments::IsValidChannel(ch)) continue;
            const int32_t r = api->Vr_UpdateParameters(Comm.GetConnectionId(), static_cast<uint8_t>(ch - 1),
                                                       technique.GetTechIndx(), params.data(),
                                                       static_cast<int32_t>(params.size()), file.c_str());
            if (r != 0) {
                Comm.DisplayErrorMessage("Cannot update parameters of channel " + std::to_string(ch), r,
                                         std::string(), 0, true);
                ok = false;
            }
        }
        return ok;
    });
}

} // namespace lu::experiments
