#pragma once
// Loading techniques onto the selected channels of a connection and sending the changed parameters of a
// running technique, and the capability interface the techniques ask (TDeviceCommCapabilities).
//
// The name in every text is the technique's short name (the technique-id table). A kernel parameter
// file is the first file of the technique's row for the master (or every channel without a master) and
// the second for the other channels, in the OEM folder, with "4" before the extension on series-4
// models.
//
// Main thread (boxes are shown, Mode 0). Failures: every operation guards its body, logs an exception
// (class "TDeviceComm", the routine's name) and returns false. A library error is logged under "Error"
// ("<entry point> <code>") before anything is shown.
#include <cstdint>
#include <string>
#include <vector>

#include "instruments/CapabilityRules.h"
#include "techniques/model/Capabilities.h"

namespace lu::techniques {
class TTechnique;
}

namespace lu::instruments {

class TDeviceComm;

// Loads one technique on every selected channel (First: the run's first technique, Last: its last).
// Refusals: "Cannot load technique : connection closed !", "... : no channel selected !", "... : invalid
// technique definition !"; per channel "Cannot load technique <name>: invalid parameters definition !",
// "...: vqc file not defined !", "...: file <file> not found !" stop at once. A connection error stops
// with "Cannot load technique <name> on channel : <n>" and the library text (the connection stays open);
// other library errors are collected and shown once: "Cannot load technique <name> on channel(s) :"
// followed by "\r\n - channel <n>: <text>" lines. True when every channel took it.
bool LoadTechnique(TDeviceComm& comm, techniques::TTechnique* technique, bool first, bool last);

// Sends the values changed since the last load or update to the running channels; on success they
// become the new reference (SaveParams). Refuses with "Cannot update technique : no experiment running !"
// when no selected channel runs; otherwise as LoadTechnique with "Cannot update technique ".
bool UpdateParameters(TDeviceComm& comm, techniques::TTechnique* technique);

// Start-up of the run path (main thread, after the foundation and the technique model): the device
// error manager with its factories.
void InitialiseRunPath();
void FinaliseRunPath();

// The kernel parameter file of a technique for a channel: empty when the technique-id table names none.
std::string KernelParameterFile(int32_t techID, bool slave, int32_t deviceCode);

// The capability interface of the technique model answered by a connection's rules (not owned).
class TDeviceCommCapabilities final : public techniques::ICapabilities {
public:
    explicit TDeviceCommCapabilities(TDeviceComm& comm) : Comm(comm) {}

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
    bool UpdateParameters(techniques::TTechnique& technique) override;

private:
    TDeviceComm& Comm;
};

} // namespace lu::instruments
