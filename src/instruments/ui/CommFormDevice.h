/*
 * Answers questions about what an instrument allows by turning the connection's current state into
 * a capability state and passing it to the free rule functions. Simple facts such as the device
 * code or the running state come straight from the connection.
 */
#pragma once
// The instrument-option lists' view of a connection (instruments::IFormDevice), answered from a snapshot of
// its caches through the capability rules. Main thread.
#include "instruments/FormDevice.h"
#include "instruments/CapabilityRules.h"
#include "instruments/LuDeviceComm.h"
#include "techniques/model/Technique.h"
#include "datafiles/ExperimentSettingsRecords.h"

namespace lu::instruments {

class TCommFormDevice final : public instruments::IFormDevice {
public:
    // Keeps a reference and owns nothing, so the connection has to outlive this object.
    explicit TCommFormDevice(TDeviceComm& comm) : Comm(comm) {}
    bool IsConnected() const override { return Comm.IsConnected(); }
    int32_t DeviceCode() const override { return Comm.GetDeviceCode(); }
    int32_t SelectedCount() const override { return Comm.Selection().GetCount(); }
    bool IsRunning() const override { return Comm.IsRunning(); }
    TDeviceComm* Connection() const override { return &Comm; }
    int32_t IsIRangeAllowed(int32_t range, bool autoIRange, int32_t expCode) const override {
        // The qualified name is needed: inside the class the plain name would find this member and
        // not the free function.
        return instruments::IsIRangeAllowed(State(), range, autoIRange, expCode);
    }
    int32_t IsERangeAllowed(int32_t range, const techniques::TTechnique* technique) const override {
        // A missing technique, or one without settings, counts as not connected to ground.
        const bool ce = technique && technique->Settings && technique->Settings->IsCEToGroundConnection();
        // Without a technique the rule gets false for its presence and 0 as the experiment code.
        return instruments::IsERangeAllowed(State(), range, technique != nullptr,
                                            technique ? technique->GetExpCode() : 0, ce);
    }
    int32_t IsBandwidthAllowed(int32_t bandwidth) const override {
        return instruments::IsBandwidthAllowed(State(), bandwidth);
    }
    int32_t IsElectConnAllowed(int32_t connection) const override {
        return instruments::IsElectConnAllowed(State(), connection);
    }
    int32_t IsChModeAllowed(int32_t ground) const override {
        return instruments::IsChModeAllowed(State(), ground);
    }
    int32_t IsBoostAllowed() const override { return instruments::IsBoostAllowed(State()); }
    int32_t IsCERangeAllowed(int32_t range, bool ceToGround) const override {
        return instruments::IsCERangeAllowed(State(), range, ceToGround);
    }
    int32_t IsIRCompModeAllowed(int32_t mode) const override {
        return instruments::IsIRCompModeAllowed(State(), mode);
    }
    bool IsAnFilter() const override { return instruments::IsAnFilter(State()) != 0; }
    int32_t HasLCBoard() const override { return instruments::HasLCBoard(State()); }
    int32_t IsHighVoltage() const override { return instruments::IsHighVoltage(State()); }
    bool GetHardwareConf(int32_t& electrodeConnection, int32_t& ground) const override {
        // One snapshot serves both the channel list and the configuration, so the two agree with
        // each other.
        const auto s = State();
        const auto channels = s.ConsideredChannels();
        // The outputs are left untouched when no channel is considered, so callers have to test
        // the result before they use them.
        if (channels.empty()) return false;
        // The first considered channel speaks for all of them.
        const THardwareConf conf = s.HardConf(channels.front());
        electrodeConnection = conf.ElectConn;
        ground = conf.ChMode;
        return true;
    }

private:
    // Built anew on each call, so two queries in a row may see different states if the
    // connection's data changed between them.
    TCapabilityState State() const { return CapabilityStateOf(Comm); }
    TDeviceComm& Comm;
};

} // namespace lu::instruments
