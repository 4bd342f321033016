// The rules behind the potential-range dialog and the instrument-option selectors, without windows.
#include <gtest/gtest.h>

#include <cmath>

#include "datafiles/ExperimentSettingsRecords.h"
#include "instruments/CmboRules.h"
#include "instruments/ERangeRules.h"
#include "instruments/tests/FakeFormDevice.h"
#include "foundation/CodeConverters.h"

using namespace lu::instruments;
using lu::instruments::test::TFakeFormDevice;

namespace {

// --- Potential-range dialog ---

TEST(ERangeRules, LimitsAndLabelsByModel) {
    // The labels divide the scale from R to -R into four equal parts, so R = 10 gives steps of 5
    // and R = 50 steps of 25.
    const TERangeLimits gen4 = ERangeLimits(12, false);
    EXPECT_EQ(ERangeScaleLabels(gen4), (std::array<std::string, 5>{"10", "5", "0", "-5", "-10"}));
    EXPECT_EQ(gen4.R, 10);
    EXPECT_FLOAT_EQ(gen4.Span, 20.0f);
    const TERangeLimits hv = ERangeLimits(27, true);
    EXPECT_EQ(ERangeScaleLabels(hv), (std::array<std::string, 5>{"50", "25", "0", "-25", "-50"}));
    EXPECT_FLOAT_EQ(hv.Span, 100.0f);
    // R and Span are separate limits: the scale reaches 20 V on either side, yet a range may be
    // only 20 V wide, not 40.
    const TERangeLimits other = ERangeLimits(5, true);
    EXPECT_EQ(other.R, 20);
    EXPECT_FLOAT_EQ(other.Span, 20.0f);
    EXPECT_FLOAT_EQ(other.HalfHeight, 20.0f);
}

TEST(ERangeRules, CheckKeepsOrderAndSpan) {
    // EmaxChanged tells which limit was edited. For a range that is too wide, the edited limit is
    // kept and the other one moves: -15 to 10 is 25 V, so Emax becomes -15 + 20 = 5. For limits in
    // the wrong order, the edited limit is the one that gives way, to its previous value or to
    // 0.001 V from the other.
    struct TCase {
        float Emin, Emax;
        bool EmaxChanged;
        float PrevEmin, PrevEmax, Span;
        float WantMin, WantMax;
    };
    const TCase cases[] = {
        {-15, 10, false, -10, 10, 20, -15, 5}, // span 20 V: Emax follows Emin
        {-10, 15, true, -10, 10, 20, -5, 15},  // Emin follows Emax
        {2, 1, true, 0, 3, 20, 2, 3},          // Emax below Emin: back to the previous Emax
        {2, 1, true, 0, 1.5f, 20, 2, 2.001f},  // previous Emax not above Emin: Emin + 0.001
        {3, 2, false, 1, 4, 20, 1, 2},         // Emin above Emax: back to the previous Emin
        {3, 2, false, 2.5f, 4, 20, 1.999f, 2}, // previous Emin not below Emax: Emax - 0.001
        {-10, 10, false, -1, 1, 20, -10, 10},  // within the limits: unchanged
    };
    for (const TCase& c : cases) {
        // The limits are corrected in place, so each row works on copies and keeps its inputs for
        // the failure message.
        float emin = c.Emin, emax = c.Emax;
        CheckERangeLimits(emin, emax, c.EmaxChanged, c.PrevEmin, c.PrevEmax, c.Span);
        EXPECT_FLOAT_EQ(emin, c.WantMin) << c.Emin << " " << c.Emax;
        EXPECT_FLOAT_EQ(emax, c.WantMax) << c.Emin << " " << c.Emax;
    }
}

TEST(ERangeRules, ResolutionsOfTheConverters) {
    const float dyn = ERangeDyn(-1, 1);
    EXPECT_FLOAT_EQ(dyn, 1.025f);
    // The expected texts agree with twice the range over 65535 steps: 2 x 1.025 V gives 31.28 µV
    // and 2 x 2.5 V gives 76.30 µV. With the flag set, the control figure is six times larger.
    EXPECT_EQ(FormatResolution(ControlResolution_uV(dyn, false)), "31.28");
    EXPECT_FLOAT_EQ(ERangeMeasureRange(12, dyn), 2.5f);
    EXPECT_EQ(FormatResolution(MeasureResolution_uV(12, dyn, false)), "76.30");
    EXPECT_EQ(FormatResolution(ControlResolution_uV(dyn, true)), "187.69");
    // The same limits give 0.025 on model 12 and 2.5 on model 5, so the measuring range depends on
    // the model as well as on dyn.
    EXPECT_FLOAT_EQ(ERangeMeasureRange(12, ERangeDyn(-0.01f, 0.01f)), 0.025f);
    EXPECT_FLOAT_EQ(ERangeMeasureRange(5, ERangeDyn(-0.01f, 0.01f)), 2.5f);
    EXPECT_FLOAT_EQ(ERangeMeasureRange(12, ERangeDyn(-0.4f, 0.4f)), 0.25f);
    EXPECT_FLOAT_EQ(ERangeMeasureRange(5, ERangeDyn(-4, 4)), 5.0f);
    // Limits of 50 V on either side give 10, so dyn does not grow with the limits without bound.
    EXPECT_FLOAT_EQ(ERangeDyn(-50, 50), 10.0f);
    EXPECT_FLOAT_EQ(ERangeMeasureRange(5, 10.0f), 10.0f);
    EXPECT_FALSE(ERangeResolutionsApply(56));
    EXPECT_FALSE(ERangeResolutionsApply(131));
    EXPECT_TRUE(ERangeResolutionsApply(54));
}

TEST(ERangeRules, BarOnTheScale) {
    const TERangeBar full = ERangeBar(200, -10, 10, 10);
    EXPECT_EQ(full.Top, 0);
    EXPECT_EQ(full.Height, 199);
    // 200 pixels cover 20 V, so 5 V takes 50 pixels. Emax lies 5 V under the top of the scale,
    // hence Top 50, and the height is one pixel less than the 50 covered.
    const TERangeBar upper = ERangeBar(200, 0, 5, 10);
    EXPECT_EQ(upper.Top, 50);
    EXPECT_EQ(upper.Height, 49);
    // 0.001 V would be a hundredth of a pixel; the bar keeps a height of 1 so that it stays
    // visible.
    const TERangeBar thin = ERangeBar(200, 1, 1.001f, 10);
    EXPECT_EQ(thin.Height, 1);
    // A range wholly below the scale is held at its last pixel, 199, instead of falling outside.
    EXPECT_EQ(ERangeBar(200, -30, -25, 10).Top, 199);
}

// --- Selectors ---

class CmboRules : public ::testing::Test {
protected:
    void SetUp() override { lu::foundation::InitialiseCodeConverters(); }

    // The context holds pointers to the fixture's device and settings, so a change made to them
    // after this call is still seen by PlanCmbo, and the context must not outlive the fixture.
    TCmboContext Context(int32_t expCode, bool autoRange) {
        TCmboContext c;
        c.Device = &Device;
        c.HasTechnique = true;
        c.ExpCode = expCode;
        c.AutoRange = autoRange;
        c.Settings = &Settings;
        return c;
    }
    // -1 means that the code is not in the list, which keeps it apart from an entry whose state is
    // 0.
    static int32_t StateOf(const TCmboPlan& plan, int32_t code) {
        for (const TCmboEntry& e : plan.Entries)
            if (e.Code == code) return e.State;
        return -1;
    }
    void SetFilterNone(bool set, uint8_t filter) {
        Settings.AdvParams.SetU8(lu::datafiles::TAdvancedParams::oFilterSet, set ? 1 : 0);
        Settings.AdvParams.SetU8(lu::datafiles::TAdvancedParams::oFilter, filter);
    }

    TFakeFormDevice Device;
    lu::datafiles::TTechniqueSettings Settings{54};
};

TEST_F(CmboRules, CurrentRangesFollowTheLowCurrentRule) {
    // The answers are chosen to differ from what the rule gives: ranges 2 and 3 are answered with
    // 1 while the board is 2, so the state shows which source was used.
    Device.IRange = {{14, 1}, {13, 2}, {2, 1}, {3, 1}};
    Device.LCBoard = 2;
    struct TCase {
        int32_t Model;
        int32_t ExpCode;
        bool FilterNone;
        int32_t Want14, Want13, Want2, Want3;
    };
    const TCase cases[] = {
        {12, 54, true, 0, 0, 2, 2},  // CA on a gen-4 model, filter "<none>": board states
        {12, 54, false, 1, 2, 1, 1}, // any other filter: the instrument's answers
        {5, 54, true, 1, 2, 1, 1},   // not a gen-4 model
        {12, 56, false, 0, 0, 2, 2}, // CP: never picoamperes
        {5, 56, false, 0, 0, 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ExpCode);
        Device.Model = c.Model;
        SetFilterNone(true, c.FilterNone ? 3 : 1);
        const TCmboPlan plan = PlanCmbo(ECmboKind::IRange, Context(c.ExpCode, false));
        ASSERT_EQ(plan.Entries.size(), 15u);
        // The list is not in numeric order: it starts at 14 and ends at 12, so the ends are
        // checked by code.
        EXPECT_EQ(plan.Entries.front().Code, 14);
        EXPECT_EQ(plan.Entries.back().Code, 12);
        EXPECT_EQ(StateOf(plan, 14), c.Want14);
        EXPECT_EQ(StateOf(plan, 13), c.Want13);
        EXPECT_EQ(StateOf(plan, 2), c.Want2);
        EXPECT_EQ(StateOf(plan, 3), c.Want3);
    }
}

TEST_F(CmboRules, CurrentRangeDefaultFollowsTheAutoRangeFlag) {
    EXPECT_EQ(PlanCmbo(ECmboKind::IRange, Context(54, true)).DefaultCode, 12);
    EXPECT_EQ(PlanCmbo(ECmboKind::IRange, Context(56, false)).DefaultCode, 10);
    // The fake device holds the arguments of its last query, which was the one for 56; planning
    // for 54 again makes the two checks below refer to a known call.
    PlanCmbo(ECmboKind::IRange, Context(54, true));
    EXPECT_TRUE(Device.LastAutoRange);
    EXPECT_EQ(Device.LastExpCode, 54);
}

TEST_F(CmboRules, PotentialRangesAndBandwidths) {
    Device.ERange = {{5, 2}, {6, 1}, {9, 0}};
    SetFilterNone(true, 3);
    TCmboPlan plan = PlanCmbo(ECmboKind::ERange, Context(54, true));
    std::vector<int32_t> codes;
    for (const auto& e : plan.Entries)
        codes.push_back(e.Code);
    EXPECT_EQ(codes, (std::vector<int32_t>{5, 6, 0, 1, 2, 9, 10, 4}));
    EXPECT_EQ(StateOf(plan, 5), 0);
    EXPECT_EQ(StateOf(plan, 6), 0);
    EXPECT_EQ(StateOf(plan, 9), 0);
    SetFilterNone(false, 3);
    plan = PlanCmbo(ECmboKind::ERange, Context(54, true));
    EXPECT_EQ(StateOf(plan, 5), 2);
    EXPECT_EQ(plan.DefaultCode, 2);

    // Model 12 and model 5 differ in both default and wording: 7 without a suffix against 5 with
    // named speeds.
    Device.Model = 12;
    plan = PlanCmbo(ECmboKind::Bandwidth, Context(54, true));
    EXPECT_EQ(plan.Entries.size(), 9u);
    EXPECT_EQ(plan.DefaultCode, 7);
    EXPECT_EQ(plan.Entries[6].Suffix, "");
    Device.Model = 5;
    plan = PlanCmbo(ECmboKind::Bandwidth, Context(54, true));
    EXPECT_EQ(plan.DefaultCode, 5);
    EXPECT_EQ(plan.Entries[0].Suffix, " - High stability");
    EXPECT_EQ(plan.Entries[4].Suffix, " - Medium speed");
    EXPECT_EQ(plan.Entries[6].Suffix, " - High speed");
    // Only the code before the separator is kept, and a text without a suffix comes back
    // unchanged.
    EXPECT_EQ(BandwidthCodeText("7 - High speed"), "7");
    EXPECT_EQ(BandwidthCodeText("5"), "5");
}

TEST_F(CmboRules, ListsShownOnlyWhereTheModelHasTheOption) {
    // A connected device without the option hides the list. Without a connection the list is
    // shown, but its entry 1 has state 0.
    Device.AnFilter = false;
    EXPECT_FALSE(PlanCmbo(ECmboKind::Filter, Context(54, true)).Visible);
    Device.Connected = false;
    TCmboPlan plan = PlanCmbo(ECmboKind::Filter, Context(54, true));
    EXPECT_TRUE(plan.Visible);
    EXPECT_EQ(StateOf(plan, 1), 0);
    Device.Connected = true;
    Device.AnFilter = true;
    plan = PlanCmbo(ECmboKind::Filter, Context(54, true));
    EXPECT_EQ(StateOf(plan, 0), 1);
    EXPECT_EQ(plan.DefaultCode, 1);

    Device.Model = 5;
    EXPECT_FALSE(PlanCmbo(ECmboKind::LCmeas, Context(54, true)).Visible);
    Device.Model = 16;
    EXPECT_TRUE(PlanCmbo(ECmboKind::LCmeas, Context(54, true)).Visible);

    // For these two lists the default is the value the device currently holds, not a fixed code.
    Device.Ground = 1;
    Device.ElectrodeConnection = 3;
    EXPECT_EQ(PlanCmbo(ECmboKind::IGround, Context(54, true)).DefaultCode, 1);
    EXPECT_EQ(PlanCmbo(ECmboKind::ElectConn, Context(54, true)).DefaultCode, 3);

    // An empty context has no device, technique or settings. The current-range list then does not
    // run at all, whereas PotGalMode still does, with state 0 for its entry 1.
    TCmboContext none;
    EXPECT_FALSE(PlanCmbo(ECmboKind::IRange, none).Run);
    plan = PlanCmbo(ECmboKind::PotGalMode, none);
    EXPECT_TRUE(plan.Run);
    EXPECT_EQ(StateOf(plan, 1), 0);
}

TEST_F(CmboRules, PotentialRangeOfLimits) {
    EXPECT_EQ(ERangeCodeOfLimits(-0.025f, 0.025f), 5);
    EXPECT_EQ(ERangeCodeOfLimits(0, 5), 10);
    EXPECT_EQ(ERangeCodeOfLimits(-3, 3), 2);
    EXPECT_EQ(ERangeCodeOfLimits(-50, 50), 9);
    // Converting a code to limits and back must return the same code; otherwise a stored range
    // would change its selection when reloaded.
    for (int32_t code : {0, 1, 2, 3, 5, 6, 9, 10}) {
        const auto [emin, emax] = ERangeLimitsOfCode(code);
        EXPECT_EQ(ERangeCodeOfLimits(emin, emax), code);
    }
    EXPECT_EQ(ERangeLimitsOfCode(3), std::make_pair(-1.0f, 1.0f));
    lu::datafiles::TRecordOptions options;
    // The stored limits of 0.25 V on either side select code 6 for CERange, while AUX1 keeps 2
    // with the same options.
    options.SetF32(lu::datafiles::TRecordOptions::oEceMin, -0.25f);
    options.SetF32(lu::datafiles::TRecordOptions::oEceMax, 0.25f);
    TCmboContext c = Context(54, true);
    c.RecordOptions = &options;
    EXPECT_EQ(PlanCmbo(ECmboKind::CERange, c).DefaultCode, 6);
    EXPECT_EQ(PlanCmbo(ECmboKind::AUX1, c).DefaultCode, 2);
    // The limits are spelled out for the narrower range but left out for -10 to 10.
    EXPECT_EQ(CustomERangeText(-10, 10), "Custom");
    EXPECT_EQ(CustomERangeText(-1, 1), "Custom: [-1V; 1V]");
}

} // namespace
