// The current-values panel's rules without its widgets.
#include "instruments/CurValuesRules.h"

#include "datafiles/ExperimentSettingsRecords.h"

#include <gtest/gtest.h>

namespace lu::instruments {
namespace {

// These tests call the panel's rules as plain functions on hand-made values, with no window,
// connection or clock. Most walk a table of inputs and expected results, chosen at the edges where
// a rule changes its answer. The overflow rule is the one with state: a received line sets warning
// flags, a channel and a time in TOverflowWarnings, FollowChannel and Expire clear them again, and
// OverflowLabels merges them with the flags in the current values into what the labels show.
TEST(CurValuesRules, PotentialRangeTakesVoltsOnlyWhenALimitReachesOneVolt) {
    // One unit serves both limits. In these cases the upper limit decides: 1.0 is enough for
    // volts, while -2.0 with 0.5 stays in millivolts and gives -2000mV.
    const struct {
        float Min, Max;
        const char* Text;
    } cases[] = {
        {-10.0f, 10.0f, "-10.0V.. 10.0V"}, {-0.5f, 0.5f, "-500mV.. 500mV"}, {-2.0f, 0.5f, "-2000mV.. 500mV"},
        {0.0f, 1.0f, "0.0V.. 1.0V"},       {-5.0f, 5.0f, "-5.0V.. 5.0V"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PotentialRangeText(c.Min, c.Max), c.Text) << c.Min << " " << c.Max;
}

TEST(CurValuesRules, GaugePercentAndColourFollowTheBufferFilling) {
    EXPECT_EQ(BufferGaugePercent(100, 0), 0) << "no buffer, no division";
    EXPECT_EQ(BufferGaugePercent(100, -3), 0);
    // The percentage is rounded and not cut off: 1 of 3 is 33.3 and gives 33, 2 of 3 is 66.7 and
    // gives 67.
    EXPECT_EQ(BufferGaugePercent(1, 3), 33);
    EXPECT_EQ(BufferGaugePercent(2, 3), 67);
    EXPECT_EQ(BufferGaugePercent(50, 100), 50);
    // Each pair sits on both sides of a limit: medium begins at exactly 60 and high at exactly 90.
    const struct {
        int32_t Percent;
        TRgb Colour;
    } colours[] = {{0, kGaugeLow},     {59, kGaugeLow},  {60, kGaugeMedium},
                   {89, kGaugeMedium}, {90, kGaugeHigh}, {100, kGaugeHigh}};
    for (const auto& c : colours)
        EXPECT_EQ(BufferGaugeColour(c.Percent), c.Colour) << c.Percent;
    // The colours are pinned as numbers, because the table above compares the constants with
    // themselves and would not notice a changed shade.
    EXPECT_EQ(kGaugeHigh, (TRgb{255, 128, 128}));
    EXPECT_EQ(kGaugeLow, (TRgb{128, 255, 128}));
    EXPECT_EQ(kGaugeMedium, (TRgb{255, 255, 151}));
}

TEST(CurValuesRules, AChannelShowsRunningWhileItRunsHoldsDataOrIsForced) {
    TCurrentValues v{};
    EXPECT_FALSE(ShowsRunning(v, false));
    EXPECT_TRUE(ShowsRunning(v, true)) << "a forced update right after Run";
    v.MemFilled = 100;
    EXPECT_TRUE(ShowsRunning(v, false)) << "state 0 with data still in the buffer";
    // Clears the buffer filling first, so that the state alone has to make the channel count as
    // running.
    v = {};
    v.State = 1;
    EXPECT_TRUE(ShowsRunning(v, false));
    EXPECT_EQ(kRunningColour, (TRgb{255, 184, 113}));
}

TEST(CurValuesRules, ConnectionModesShowTheirTextAndReachTheSettings) {
    // Modes 0, 1, 2 and 4 are stored as they are; 3 lies between them but is unknown, so it is
    // stored as 255. Only the standard mode is not bold.
    const struct {
        int32_t Mode;
        const char* Text;
        bool Bold;
        uint8_t Stored;
    } cases[] = {{0, "Standard", false, 0},    {1, "CE to ground", true, 1}, {2, "High Voltage", true, 2},
                 {4, "WE to ground", true, 4}, {3, "Unknown", true, 255},    {255, "Unknown", true, 255}};
    for (const auto& c : cases) {
        const TConnectionModeText t = ConnectionModeText(c.Mode);
        EXPECT_EQ(t.Text, c.Text);
        EXPECT_EQ(t.Bold, c.Bold) << c.Mode;
        // Fresh settings for each mode, so a value stored by the case before cannot make this one
        // pass.
        datafiles::TExperimentSettings settings;
        StoreConnectionMode(c.Mode, settings);
        EXPECT_EQ(settings.AdvParams.U8(4), c.Stored) << c.Mode;
        // Storing a mode leaves 1 in this field for the standard and unknown modes as well.
        EXPECT_EQ(settings.AdvParams.U8(3), 1) << c.Mode;
    }
}

// Line and Receive use the same instrument name and, by default, the same serial number, so a line
// matches unless a test changes a part of it. Each test starts with warnings that have received
// nothing.
class OverflowRule : public ::testing::Test {
protected:
    static std::string Line(const char* head, int channel, const char* serial = "0815") {
        return std::string(head) + " on channel " + std::to_string(channel) + " of VMP3 (SN:" + serial + ")";
    }
    void Receive(const std::string& text, int32_t shown, uint32_t now = 5000) {
        W.Receive(text, "VMP3", "0815", shown, now);
    }
    TOverflowWarnings W;
};

TEST_F(OverflowRule, ALineForTheShownChannelRaisesItsWarningsForOneSecond) {
    Receive(Line("E and I overflow", 3), 3, 5000);
    TCurrentValues v{};
    // Following the channel the warning belongs to keeps it; only a change of channel clears it.
    W.FollowChannel(3);
    TOverflowLabels l = OverflowLabels(v, W);
    EXPECT_EQ(l.Text, "overload");
    EXPECT_TRUE(l.PotentialShown);
    EXPECT_TRUE(l.CurrentShown);
    // Raised at 5000, so 5999 is 999 ms later and keeps the warning, while 6000 is the full second
    // and drops it.
    W.Expire(5999);
    EXPECT_TRUE(OverflowLabels(v, W).CurrentShown) << "still within the second";
    W.Expire(6000);
    l = OverflowLabels(v, W);
    EXPECT_FALSE(l.PotentialShown);
    EXPECT_FALSE(l.CurrentShown);
    // A time of 0 stands for no warning pending, so expiry has to reset it along with the flags.
    EXPECT_EQ(W.Time, 0u);
}

TEST_F(OverflowRule, LinesOfAnotherChannelOrInstrumentChangeNothing) {
    // The near misses matter most: channel 12 while 1 is shown, and serial 08151 against 0815,
    // would pass if only the beginnings were compared. The last line has no channel number at all.
    const struct {
        std::string Text;
        int32_t Shown;
    } cases[] = {
        {Line("E and I overflow", 3), 2},
        {Line("E and I overflow", 3, "4711"), 3},
        {Line("I overflow", 12), 1},
        {Line("I overflow", 1, "08151"), 1}, // a serial number that merely starts alike
        {"E overflow on channel 3 of SP-50 (SN:0815)", 3},
        {"E overflow on channel  of VMP3 (SN:0815)", 3},
    };
    for (const auto& c : cases) {
        TOverflowWarnings w;
        w.Receive(c.Text, "VMP3", "0815", c.Shown, 5000);
        EXPECT_FALSE(w.PotentialOverflow || w.CurrentOverflow || w.Saturation) << c.Text;
        EXPECT_EQ(w.Time, 0u) << c.Text;
    }
}

TEST_F(OverflowRule, EachHeadRaisesItsOwnWarningAndTheFirstRaisingLineEndsTheScan) {
    // Three lines in one message: the first raises nothing and is passed over, the second raises
    // the potential warning, and the third is never looked at.
    Receive(Line("Technique IRQ", 2) + "\r\n" + Line("E overflow", 2) + "\r\n" + Line("I overflow", 2), 2);
    EXPECT_TRUE(W.PotentialOverflow);
    EXPECT_FALSE(W.CurrentOverflow) << "the scan stops at the first line that raises a warning";
    EXPECT_EQ(W.Channel, 2);
    // Without this the potential warning would still be set, and the saturation line would not be
    // tested alone.
    W.Clear();
    Receive(Line("Saturation", 2), 2);
    EXPECT_TRUE(W.Saturation);
    const TOverflowLabels l = OverflowLabels(TCurrentValues{}, W);
    EXPECT_EQ(l.Text, "saturation");
    EXPECT_TRUE(l.PotentialShown && l.CurrentShown);
    // Another channel shown: the warnings go at once.
    W.FollowChannel(1);
    EXPECT_FALSE(W.Saturation);
    EXPECT_EQ(W.Time, 0u);
}

TEST_F(OverflowRule, TheInstrumentsOwnFlagsShowWithoutAnyMessage) {
    TCurrentValues v{};
    // W has received nothing here, so the flags in the current values have to be enough.
    // Saturation lights both labels, a current overflow only its own.
    v.Saturation = 1;
    TOverflowLabels l = OverflowLabels(v, W);
    EXPECT_EQ(l.Text, "saturation");
    EXPECT_TRUE(l.PotentialShown && l.CurrentShown);
    v = {};
    v.IOverflow = 1;
    l = OverflowLabels(v, W);
    EXPECT_EQ(l.Text, "overload");
    EXPECT_FALSE(l.PotentialShown);
    EXPECT_TRUE(l.CurrentShown);
}

} // namespace
} // namespace lu::instruments
