/*
 * Checks the capability rules on hand-built states, without a connection or the control library.
 * The tests start from a uniform connected instrument and change single fields, often several
 * times on the same object, so later expectations rest on earlier edits and the order of the
 * statements matters. For current ranges, 0 means refused, 1 accepted by the channels judged, and
 * 2 accepted by only some of them.
 */
#include "instruments/CapabilityRules.h"

#include <gtest/gtest.h>

using namespace lu::instruments;

namespace {

// A connected instrument of a model whose channels 1..16 all range from 1 nA (1) to booster (11).
TCapabilityState Instrument(int32_t model, std::vector<int32_t> channels, int32_t master = -1) {
    // Boards, amplifier codes and measured values keep their defaults, so a test sets only what it
    // is about. A master of -1 stands for none.
    TCapabilityState s;
    s.Connected = true;
    s.DeviceCode = model;
    s.Channels = std::move(channels);
    s.Master = master;
    for (auto& info : s.ChInfos) {
        info.MinIRange = 1;
        info.MaxIRange = 11;
        info.MaxBandwidth = 7;
    }
    return s;
}

// Gives a reference into the state, so assignments change the instrument under test. Channel 1 is
// element 0; the number must lie in 1..16, as nothing checks it.
TChannelInfos& Info(TCapabilityState& s, int ch) {
    return s.ChInfos[static_cast<size_t>(ch - 1)];
}

TEST(CapabilityRules, AMasterIsJudgedAloneWhereTheRulesSaySo) {
    TCapabilityState s = Instrument(5, {1, 2, 3}, 2);
    Info(s, 1).MaxIRange = 5; // refuses 10 mA, but is not the master
    Info(s, 3).MaxBandwidth = 1;
    Info(s, 1).AmpCode = 8;
    // Range 8 exceeds channel 1's maximum of 5 but not the master's 11, so the answer is a plain
    // 1.
    EXPECT_EQ(IsIRangeAllowed(s, 8, true, 54), 1);
    EXPECT_EQ(IsBandwidthAllowed(s, 5), 1);
    TAmplifierSummary summary;
    EXPECT_TRUE(GetAmplList(s, summary).empty());
    EXPECT_EQ(summary.Booster80A, 0);
    // The board rules look at every selected channel.
    Info(s, 1).LCBoard = 1;
    // One board among three channels gives 2, although the master itself has none; HasMUX, by
    // contrast, needs the board on every selected channel.
    EXPECT_EQ(HasLCBoard(s), 2);
    Info(s, 1).MUXBoard = 1;
    EXPECT_FALSE(HasMUX(s));
    // The same state without a master: channel 1 now refuses range 8 while 2 and 3 accept it, and
    // channel 3 does the same for bandwidth 5, so both answers turn from 1 to 2.
    s.Master = -1;
    EXPECT_EQ(IsIRangeAllowed(s, 8, true, 54), 2);
    EXPECT_EQ(IsBandwidthAllowed(s, 5), 2);
    EXPECT_EQ(GetAmplList(s, summary), std::vector<int32_t>{8});
    EXPECT_EQ(summary.Booster80A, 1);
}

// For technique 123 the mix of amplifiers decides: codes 8 and 0 together give 2, while either
// code on both channels gives 0. For technique 54 without amplifiers, only the auto flag separates
// 1 from 0.
TEST(CapabilityRules, AutoRangeForModularPulse) {
    struct Case {
        std::vector<int32_t> Amps;
        int32_t ExpCode;
        bool Auto;
        int32_t Expected;
    } cases[] = {
        {{0, 0}, 123, true, 0}, {{0, 0}, 54, true, 1},  {{0, 0}, 54, false, 0},
        {{8, 0}, 123, true, 2}, {{8, 8}, 123, true, 0}, {{13, 0}, 123, true, 0},
    };
    for (const auto& c : cases) {
        TCapabilityState s = Instrument(5, {1, 2});
        Info(s, 1).AmpCode = c.Amps[0];
        Info(s, 2).AmpCode = c.Amps[1];
        EXPECT_EQ(IsIRangeAllowed(s, 12, c.Auto, c.ExpCode), c.Expected) << c.Amps[0] << "," << c.Amps[1];
    }
}

TEST(CapabilityRules, CurrentRangesByModelAndBoards) {
    TCapabilityState s = Instrument(12, {1, 2});   // series-4
    EXPECT_EQ(IsIRangeAllowed(s, 0, true, 54), 0); // no low-current board
    Info(s, 1).LCBoard = Info(s, 2).LCBoard = 1;
    // Range 0 also has to lie within the channels' own limits, which start at 1 in the helper, so
    // the minimum is lowered along with adding the boards.
    Info(s, 1).MinIRange = Info(s, 2).MinIRange = 0;
    EXPECT_EQ(IsIRangeAllowed(s, 0, true, 54), 1);
    EXPECT_EQ(IsIRangeAllowed(s, 13, true, 60), 0); // impedance technique: booster conflict
    EXPECT_EQ(IsIRangeAllowed(s, 3, true, 54), 1);
    s.DeviceCode = 5; // neither series-4 nor offset model: no 100 pA
    EXPECT_EQ(IsIRangeAllowed(s, 0, true, 54), 0);
    Info(s, 2).AmpCode = 13;
    EXPECT_EQ(IsIRangeAllowed(s, 11, true, 54), 2); // "Booster" refused where the amplifier is unknown
    EXPECT_TRUE(IsUnkBooster(s));
    s.DeviceCode = 22;
    // Replaces the 13 set on channel 2 above, so both channels carry the same amplifier: range 10
    // is refused for the pair and becomes 2 once channel 2 has none.
    Info(s, 1).AmpCode = 1;
    Info(s, 2).AmpCode = 1;
    EXPECT_EQ(IsIRangeAllowed(s, 10, true, 54), 0);
    Info(s, 2).AmpCode = 0;
    EXPECT_EQ(IsIRangeAllowed(s, 10, true, 54), 2);
    EXPECT_EQ(IsIRangeAllowed(s, 99, true, 54), 0);
    s.Connected = false;
    EXPECT_EQ(IsIRangeAllowed(s, 8, true, 54), 0);
}

TEST(CapabilityRules, FiftyVoltRangeFollowsTheHighVoltageChannels) {
    TCapabilityState s = Instrument(12, {1, 2, 3});
    // Element 0 belongs to channel 1, so one of the three selected channels is high-voltage. Range
    // 9 therefore gives 2 here, and 1 when channel 1 is selected alone.
    s.HardConfs[0].ElectConn = 3;
    EXPECT_EQ(IsHighVoltage(s), 1);
    EXPECT_EQ(IsERangeAllowed(s, 9, true, 57, false), 2);
    EXPECT_EQ(IsERangeAllowed(s, 0, true, 57, false), 0);
    s.Channels = {1};
    EXPECT_EQ(IsERangeAllowed(s, 9, true, 57, false), 1);
    s.Virtual = true; // only real series-4 instruments count
    EXPECT_EQ(IsHighVoltage(s), 0);
    EXPECT_EQ(IsERangeAllowed(s, 9, true, 57, false), 0);
    EXPECT_EQ(IsERangeAllowed(s, 5, true, 57, false), 1);
}

TEST(CapabilityRules, PotentialRangeTable) {
    TCapabilityState s = Instrument(5, {1, 2});
    struct Case {
        int32_t Range;
        // Range 4 has three rows because it depends on more than the model: it is accepted for
        // technique 57, but refused with CE to ground or for technique 124.
        int32_t Exp;
        bool CeGround;
        int32_t Expected;
    } cases[] = {{0, 57, false, 1}, {1, 57, false, 1}, {2, 57, false, 1},  {3, 57, false, 0},
                 {4, 57, false, 1}, {4, 57, true, 0},  {4, 124, false, 0}, {5, 57, false, 0},
                 {7, 57, false, 0}, {9, 57, false, 0}, {10, 57, false, 1}, {11, 57, false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(IsERangeAllowed(s, c.Range, true, c.Exp, c.CeGround), c.Expected) << c.Range;
    // Range 0 passed in the table; only the third argument differs here, and it alone turns the
    // answer to 0.
    EXPECT_EQ(IsERangeAllowed(s, 0, false, 57, false), 0);
    EXPECT_EQ(IsCERangeAllowed(s, 3, false), 1);
    EXPECT_EQ(IsCERangeAllowed(s, 4, true), 0);
    // An amplifier on channel 1 alone turns range 2 from 1 into 2, and is enough to force CE to
    // ground.
    Info(s, 1).AmpCode = 8;
    EXPECT_EQ(IsERangeAllowed(s, 2, true, 57, false), 2);
    EXPECT_TRUE(IsCEtoGrndForced(s));
}

TEST(CapabilityRules, ElectrodeConnectionsAndModes) {
    TCapabilityState s = Instrument(12, {1, 2});
    EXPECT_EQ(IsElectConnAllowed(s, 1), 1);
    Info(s, 1).AmpCode = 20;
    EXPECT_EQ(IsElectConnAllowed(s, 1), 2);
    EXPECT_EQ(IsElectConnAllowed(s, 3), 2);
    // With code 20 on both channels, connection 3 is accepted outright and 2 is refused; changing
    // one of them to 21 brings connection 3 back to 2.
    Info(s, 2).AmpCode = 20;
    EXPECT_EQ(IsElectConnAllowed(s, 2), 0);
    EXPECT_EQ(IsElectConnAllowed(s, 3), 1);
    Info(s, 2).AmpCode = 21;
    EXPECT_EQ(IsElectConnAllowed(s, 3), 2);
    EXPECT_EQ(IsChModeAllowed(s, 1), 1);
    EXPECT_EQ(IsIRCompModeAllowed(s, 1), 1);
    EXPECT_EQ(IsAnFilter(s), 1);
    s.DeviceCode = 3; // an offset model
    EXPECT_EQ(IsElectConnAllowed(s, 1), 1);
    EXPECT_EQ(IsElectConnAllowed(s, 3), 0);
    EXPECT_EQ(IsChModeAllowed(s, 1), 0);
    EXPECT_EQ(IsIRCompModeAllowed(s, 1), 0);
    EXPECT_EQ(IsIRCompModeAllowed(s, 0), 1);
    EXPECT_EQ(IsBoostAllowed(s), 0);
}

// The margin widens the test, not the reported limit: 7.07 MHz is exactly 1 percent above 7 MHz
// and passes, 7.14 MHz is 2 percent above and fails, while high stays at 7 MHz. At the low end
// 0.00000995 Hz passes and 0.0000098 Hz does not.
TEST(CapabilityRules, FrequencyLimitsWithOnePercentMargin) {
    TCapabilityState s = Instrument(12, {1});
    double low = 0, high = 0;
    EXPECT_EQ(IsFreqAllowed(s, low, high, 7070000.0f), 1);
    EXPECT_EQ(high, 7000000.0);
    EXPECT_EQ(IsFreqAllowed(s, low, high, 7140000.0f), 0);
    EXPECT_EQ(IsFreqAllowed(s, low, high, 0.00000995f), 1);
    EXPECT_EQ(IsFreqAllowed(s, low, high, 0.0000098f), 0);
    Info(s, 1).LCBoard = 1;
    IsFreqAllowed(s, low, high, 1);
    EXPECT_EQ(high, 3000000.0);
    // The low-current board is still set, so the lower limit of the two, 1 MHz, applies.
    Info(s, 1).AmpCode = 21;
    IsFreqAllowed(s, low, high, 1);
    EXPECT_EQ(high, 1000000.0);
    s.DeviceCode = 5;
    Info(s, 1).BoardVersion = 1;
    // Even with the margin, 200 kHz reaches only 202 kHz, so 250 kHz is refused.
    EXPECT_EQ(IsFreqAllowed(s, low, high, 250000.0f), 0);
    EXPECT_EQ(high, 200000.0);
}

TEST(CapabilityRules, EmptySelectionAndOpenCircuitPotential) {
    // With no channel selected the board rules hold for want of a counterexample, whereas the
    // open-circuit rule answers 0.
    TCapabilityState s = Instrument(5, {});
    EXPECT_EQ(HasLCBoard(s), 1);
    EXPECT_TRUE(HasMUX(s));
    EXPECT_EQ(IsOcvInERange(s, 0, 0, 0, false), 0);
    s.Channels = {1, 2};
    s.CurValues[0].Ewe = 3.0f;
    s.CurValues[1].Ewe = 1.0f;
    // Of 3.0 V and 1.0 V only one fits range 0, hence 2.
    EXPECT_EQ(IsOcvInERange(s, 0, 0, 0, false), 2);
    s.CurValues[0].Ece = 0.5f;
    s.DeviceCode = 3; // offset model with the CE-to-ground flag: Ece is judged
    EXPECT_EQ(IsOcvInERange(s, 0, 0, 0, true), 1);
    // Channel 1's Ece of 0.5 V lies outside -0.1..0.1 V and channel 2's lies inside, so the answer
    // is 2.
    EXPECT_EQ(IsOcvInERange(s, 4, -0.1f, 0.1f, true), 2); // custom limits
    EXPECT_EQ(IsOcvInERange(s, 3, 0, 0, false), 1);
    Info(s, 1).LinearScanBoard = 1;
    EXPECT_EQ(HasLinearScanBoard(s), 2);
}

} // namespace
