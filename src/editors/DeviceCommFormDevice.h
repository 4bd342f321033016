#pragma once
// The forms' view of a real connection: instruments::IFormDevice answered by the connection's capability
// rules, judged on one snapshot of its caches per question (they never call the control library, so a form
// may ask them on the main thread while the polling thread runs). Holds the connection, does not own it.
#include "instruments/FormDevice.h"

namespace lu::instruments {
class TDeviceComm;
}

namespace lu::editors {

class TDeviceCommFormDevice final : public instruments::IFormDevice {
public:
    explicit TDeviceCommFormDevice(instruments::TDeviceComm& comm) : Comm(comm) {}

    bool IsConnected() const override;
    int32_t DeviceCode() const override;
    int32_t SelectedCount() const override;
    bool IsRunning() const override;
    int32_t IsIRangeAllowed(int32_t range, bool autoIRangeAllowed, int32_t expCode) const override;
    int32_t IsERangeAllowed(int32_t range, const techniques::TTechnique* technique) const override;
    int32_t IsBandwidthAllowed(int32_t bandwidth) const override;
    int32_t IsElectConnAllowed(int32_t connection) const override;
    int32_t IsChModeAllowed(int32_t ground) const override;
    int32_t IsBoostAllowed() const override;
    int32_t IsCERangeAllowed(int32_t range, bool ceToGround) const override;
    int32_t IsIRCompModeAllowed(int32_t mode) const override;
    bool IsAnFilter() const override;
    int32_t HasLCBoard() const override;
    int32_t IsHighVoltage() const override;
    bool GetHardwareConf(int32_t& electrodeConnection, int32_t& ground) const override;

    instruments::TDeviceComm* Connection() const override { return &Comm; }

private:
    instruments::TDeviceComm& Comm;
};

} // namespace lu::editors
