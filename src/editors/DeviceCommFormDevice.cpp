/*
 * Answers a form's questions about a device from the connection Comm. Connection state, device
 * code and channel count are read from Comm directly, while questions on ranges, modes and boards
 * go to the shared rule functions with a capability state built for that call. Nothing is kept
 * between calls, so two answers in a row may reflect different states of the connection.
 */
#include "editors/DeviceCommFormDevice.h"

#include "instruments/CapabilityRules.h"
#include "instruments/LuDeviceComm.h"
#include "techniques/model/Technique.h"

namespace lu::editors {

namespace rules = instruments;

bool TDeviceCommFormDevice::IsConnected() const {
    return Comm.IsConnected();
}
int32_t TDeviceCommFormDevice::DeviceCode() const {
    return Comm.GetDeviceCode();
}
int32_t TDeviceCommFormDevice::SelectedCount() const {
    return Comm.Selection().GetCount();
}
bool TDeviceCommFormDevice::IsRunning() const {
    return Comm.IsRunning();
}

int32_t TDeviceCommFormDevice::IsIRangeAllowed(int32_t range, bool autoIRangeAllowed, int32_t expCode) const {
    return rules::IsIRangeAllowed(rules::CapabilityStateOf(Comm), range, autoIRangeAllowed, expCode);
}

int32_t TDeviceCommFormDevice::IsERangeAllowed(int32_t range, const techniques::TTechnique* technique) const {
    // Both the technique and its Settings may be null; either one counts as no connection to
    // ground, and the order of the tests keeps the null from being dereferenced.
    const bool ceToGround = technique && technique->Settings && technique->Settings->IsCEToGroundConnection();
    // The rule is told separately whether there is a technique, because the 0 passed as its code
    // could not say so by itself.
    return rules::IsERangeAllowed(rules::CapabilityStateOf(Comm), range, technique != nullptr,
                                  technique ? technique->GetExpCode() : 0, ceToGround);
}

int32_t TDeviceCommFormDevice::IsBandwidthAllowed(int32_t bandwidth) const {
    return rules::IsBandwidthAllowed(rules::CapabilityStateOf(Comm), bandwidth);
}
int32_t TDeviceCommFormDevice::IsElectConnAllowed(int32_t connection) const {
    return rules::IsElectConnAllowed(rules::CapabilityStateOf(Comm), connection);
}
int32_t TDeviceCommFormDevice::IsChModeAllowed(int32_t ground) const {
    return rules::IsChModeAllowed(rules::CapabilityStateOf(Comm), ground);
}
int32_t TDeviceCommFormDevice::IsBoostAllowed() const {
    return rules::IsBoostAllowed(rules::CapabilityStateOf(Comm));
}
int32_t TDeviceCommFormDevice::IsCERangeAllowed(int32_t range, bool ceToGround) const {
    return rules::IsCERangeAllowed(rules::CapabilityStateOf(Comm), range, ceToGround);
}
int32_t TDeviceCommFormDevice::IsIRCompModeAllowed(int32_t mode) const {
    return rules::IsIRCompModeAllowed(rules::CapabilityStateOf(Comm), mode);
}
bool TDeviceCommFormDevice::IsAnFilter() const {
    // The rule answers with a number and any value but 0 means yes; the integer questions pass
    // their number on unchanged.
    return rules::IsAnFilter(rules::CapabilityStateOf(Comm)) != 0;
}
int32_t TDeviceCommFormDevice::HasLCBoard() const {
    return rules::HasLCBoard(rules::CapabilityStateOf(Comm));
}
int32_t TDeviceCommFormDevice::IsHighVoltage() const {
    return rules::IsHighVoltage(rules::CapabilityStateOf(Comm));
}

bool TDeviceCommFormDevice::GetHardwareConf(int32_t& electrodeConnection, int32_t& ground) const {
    // The structure starts zeroed, so a field the connection does not fill comes back as 0.
    THardwareConf conf{};
    Comm.GetHardwareConf(conf);
    electrodeConnection = conf.ElectConn;
    ground = conf.ChMode;
    return true;
}

} // namespace lu::editors
