/*
 * Lets form code run without an instrument by answering its questions from values a test has set.
 * A test changes the public fields and hands the object over as an IFormDevice; the overrides read
 * the fields at each call, so a change counts from the next question on. Capability questions
 * about a code go through one shared lookup, and the current-range question also records how it
 * was asked. The fields are independent: except for the device code, no answer looks at Connected,
 * so a test of a lost connection must set the others itself.
 */
#pragma once
// A connection for the form tests: every capability answer is scripted per code (default 1), and the
// model, running state, boards and hardware configuration are plain fields.
#include <cstdint>
#include <map>

#include "instruments/FormDevice.h"

namespace lu::instruments::test {

class TFakeFormDevice final : public IFormDevice {
public:
    bool Connected = true;
    int32_t Model = 12;
    int32_t Selected = 1;
    bool Running = false;
    bool AnFilter = true;
    int32_t LCBoard = 1;
    int32_t HighVoltage = 0;
    bool HasHardConf = true;
    int32_t ElectrodeConnection = 0;
    int32_t Ground = 0;
    int32_t Boost = 1;
    std::map<int32_t, int32_t> IRange, ERange, Bandwidth, ElectConn, ChMode, CERange, IRComp;
    // The arguments of the last current-range test.
    mutable bool LastAutoRange = false;
    // Starts at -1 so that a test can tell "not asked yet" from a real code. Both records are
    // mutable because the question that fills them is const.
    mutable int32_t LastExpCode = -1;

    bool IsConnected() const override { return Connected; }
    // The form sees 255 while disconnected, whatever Model holds.
    int32_t DeviceCode() const override { return Connected ? Model : 255; }
    int32_t SelectedCount() const override { return Selected; }
    bool IsRunning() const override { return Running; }
    int32_t IsIRangeAllowed(int32_t range, bool autoRange, int32_t expCode) const override {
        LastAutoRange = autoRange;
        LastExpCode = expCode;
        return Answer(IRange, range);
    }
    int32_t IsERangeAllowed(int32_t range, const techniques::TTechnique*) const override {
        return Answer(ERange, range);
    }
    int32_t IsBandwidthAllowed(int32_t code) const override { return Answer(Bandwidth, code); }
    int32_t IsElectConnAllowed(int32_t code) const override { return Answer(ElectConn, code); }
    int32_t IsChModeAllowed(int32_t code) const override { return Answer(ChMode, code); }
    int32_t IsBoostAllowed() const override { return Boost; }
    int32_t IsCERangeAllowed(int32_t code, bool) const override { return Answer(CERange, code); }
    int32_t IsIRCompModeAllowed(int32_t code) const override { return Answer(IRComp, code); }
    bool IsAnFilter() const override { return AnFilter; }
    int32_t HasLCBoard() const override { return LCBoard; }
    int32_t IsHighVoltage() const override { return HighVoltage; }
    bool GetHardwareConf(int32_t& connection, int32_t& ground) const override {
        // On failure the two outputs keep what the caller put in them.
        if (!HasHardConf) return false;
        connection = ElectrodeConnection;
        ground = Ground;
        return true;
    }

private:
    // Only a missing code gives 1. A code scripted as 0 is found and returns 0, so a test lists
    // just the answers that differ from the default.
    static int32_t Answer(const std::map<int32_t, int32_t>& answers, int32_t code) {
        const auto it = answers.find(code);
        return it == answers.end() ? 1 : it->second;
    }
};

} // namespace lu::instruments::test
