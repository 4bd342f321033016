#pragma once
// What the technique forms and their selectors ask of the connection of the edited technique's
// experiment. The instruments subsystem's connection implements it (its names and signatures match
// the connection's own capability tests, so one class can serve both this and the technique model's
// ICapabilities); the forms never own it.
//
// The three-state answers: 0 not allowed on the selected channels (gray LED), 1 allowed (green),
// 2 allowed on some of them only (orange). None of the routines throws.
#include <cstdint>

namespace lu::techniques {
class TTechnique;
}
namespace lu::instruments {
class TDeviceComm;
}

namespace lu::instruments {

class IFormDevice {
public:
    virtual ~IFormDevice() = default;

    virtual bool IsConnected() const = 0;
    // Model code of the connected instrument; 255 when none.
    virtual int32_t DeviceCode() const = 0;
    // Number of selected channels.
    virtual int32_t SelectedCount() const = 0;
    // True when any selected channel runs an experiment (cached states).
    virtual bool IsRunning() const = 0;

    virtual int32_t IsIRangeAllowed(int32_t range, bool autoIRangeAllowed, int32_t expCode) const = 0;
    // technique may be null (selectors bound without a technique).
    virtual int32_t IsERangeAllowed(int32_t range, const techniques::TTechnique* technique) const = 0;
    virtual int32_t IsBandwidthAllowed(int32_t bandwidth) const = 0;
    virtual int32_t IsElectConnAllowed(int32_t connection) const = 0;
    virtual int32_t IsChModeAllowed(int32_t ground) const = 0;
    virtual int32_t IsBoostAllowed() const = 0;
    virtual int32_t IsCERangeAllowed(int32_t range, bool ceToGround) const = 0;
    virtual int32_t IsIRCompModeAllowed(int32_t mode) const = 0;

    // True when the model has analog filters.
    virtual bool IsAnFilter() const = 0;
    // Low-current board: 0 no selected channel, 1 all of them, 2 some.
    virtual int32_t HasLCBoard() const = 0;
    // Greater than 0 when the selected channels (the master when set) have high-voltage boards.
    virtual int32_t IsHighVoltage() const = 0;
    // The cached hardware configuration of the first valid selected channel: the electrode connection
    // and the ground mode, instrument codes. False when there is none.
    virtual bool GetHardwareConf(int32_t& electrodeConnection, int32_t& ground) const = 0;
    // The connection itself, for the optical reference measurement; none for a device without one.
    virtual instruments::TDeviceComm* Connection() const { return nullptr; }
};

} // namespace lu::instruments
