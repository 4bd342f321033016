// Ranges, hardware settings and time base of a kernel set.
#include "TechModelFixture.h"
#include "techniques/model/KernelParameters.h"

namespace lu::techniques::test {
namespace {

using H = TParamsHeaderIdx;
using datafiles::TRecordOptions;

// Comm stands for the instrument and is shared by the sets made within one test. Tests change its
// model or channels first and construct a TSet afterwards. Google Test builds a new fixture for
// each test, so such changes do not reach the next one.
class RangesTest : public TechModelTest {
protected:
    // A set of the given technique id with the full header (no file read: TechID 0 has none).
    struct TSet {
        TSet(int32_t techID, ICapabilities* comm) : Set(techID, comm) {
            // This call fills Header with the parameter indexes that Get uses, so it must come
            // before the first Get.
            Set.AddParamsHeader(Header, {1, 2, 3, 4, 5}, 0);
        }
        // Reads step 0, the only step these tests look at.
        double Get(H::EField f) const { return catalogue::VarToDouble(Set.GetValue(Header[f], 0)); }
        TKernelParameters Set;
        H Header;
    };
    TFakeCapabilities Comm;
};

TEST_F(RangesTest, OptimizeTimeBaseFollowsTheClockOfTheModel) {
    struct TCase {
        int32_t Model;
        float Expected;
    };
    // The argument is the same in each row, so the difference comes from the model alone: 12 has
    // its own result, and 255 gives the same as 5.
    for (const TCase c : {TCase{5, 0.0000465f}, TCase{12, 0.00004334375f}, TCase{255, 0.0000465f}}) {
        Comm.Model = c.Model;
        TKernelParameters set(0, &Comm);
        EXPECT_FLOAT_EQ(set.OptimizeTimeBase(86400), c.Expected) << c.Model;
    }
}

TEST_F(RangesTest, AdjustRecordPeriodMakesThePeriodAWholeNumberOfUnits) {
    struct TCase {
        float Period, Tb, Expected;
    };
    // In the first row 16000 ticks in 0.001 s make a tick of 62.5 ns. 336 ticks do not divide
    // 16000, and the next larger count that does is 400, which gives 400 * 62.5 ns = 0.000025 s.
    // 320 divides it too, but would make the time base shorter than the one given.
    const TCase cases[] = {
        {0.001f, 0.000021f, 0.000025f}, // 16000 ticks, 336 -> 400 (40 units)
        {0.001f, 0.00002f, 0.00002f},   // already a divisor
        {0.00002f, 0.00002f, 0.00002f}, // period equal to tb: unchanged
        {0.001f, 0.0f, 0.0f},           // no time base: nothing to divide by
    };
    for (const TCase& c : cases) {
        TKernelParameters set(0, &Comm);
        // The index returned here is what AdjustRecordPeriod gets to find the period, next to the
        // header that leads it to "tb".
        const int32_t period = set.AddParam("Record_every_dT", KSingle, false);
        H header;
        set.AddParamsHeader(header, {}, 0);
        set.SetValue(period, static_cast<double>(c.Period));
        set.SetValue(header[H::tb], static_cast<double>(c.Tb));
        set.AdjustRecordPeriod(header, period);
        EXPECT_FLOAT_EQ(static_cast<float>(catalogue::VarToDouble(set.GetValue(header[H::tb]))), c.Expected)
            << c.Period << " " << c.Tb;
        // Only the time base may move; the period the user asked for stays as it was.
        EXPECT_FLOAT_EQ(static_cast<float>(catalogue::VarToDouble(set.GetValue(period))), c.Period);
    }
}

TEST_F(RangesTest, CustomPotentialRangeOnTheSeries4Models) {
    struct TCase {
        float Limit;
        double HalfSpan;
        int32_t ERange, G21;
    };
    Comm.Model = 12;
    // "dyn" is the limit plus a margin of 0.025: 0.4 gives 0.425. The gain code "g21" drops from 2
    // to 1 to 0 as the span grows, and "E_Range" goes up to 1 only for the 4.0 limit.
    for (const TCase c : {TCase{0.02f, 0.045, 0, 2}, TCase{0.4f, 0.425, 0, 1}, TCase{1.0f, 1.025, 0, 0},
                          TCase{4.0f, 4.025, 1, 0}}) {
        TSet s(101, &Comm);
        datafiles::TTechniqueSettings settings(54);
        // Code 4 takes its limits from the settings, so Emin and Emax must be filled in before
        // SetERange is called.
        settings.ERange->RangeIndex = 4;
        settings.ERange->Emin = -c.Limit;
        settings.ERange->Emax = c.Limit;
        s.Set.SetERange(s.Header, 4, settings);
        EXPECT_NEAR(s.Get(H::dyn), c.HalfSpan, 1e-6) << c.Limit;
        EXPECT_EQ(s.Get(H::E_Range), c.ERange) << c.Limit;
        EXPECT_EQ(s.Get(H::g21), c.G21) << c.Limit;
        EXPECT_EQ(s.Get(H::m21), 0);
    }
}

TEST_F(RangesTest, PotentialRangeCodes) {
    struct TCase {
        int32_t Code;
        bool HighVoltage;
        double Dyn, Dc1, V21;
        int32_t ERange, G21;
    };
    // With the high voltage connection, code 0 gives the same result as code 3. Code 10 is the
    // only row with values in "dc1" and "v21", and code 7 leaves zeros throughout.
    const TCase cases[] = {
        {0, false, 2.5, 0, 0, 0, 0},       {1, false, 5, 0, 0, 1, 0},    {3, false, 10, 0, 0, 2, 0},
        {0, true, 10, 0, 0, 2, 0},         {5, false, 0.05, 0, 0, 0, 2}, {6, false, 0.25, 0, 0, 0, 1},
        {10, false, 2.5, -2.5, 2.5, 0, 0}, {11, false, 10, 0, 0, 2, 0},  {7, false, 0, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        TSet s(101, &Comm);
        datafiles::TTechniqueSettings settings(54);
        if (c.HighVoltage) settings.SetHighVoltageConnection();
        s.Set.SetERange(s.Header, c.Code, settings);
        EXPECT_NEAR(s.Get(H::dyn), c.Dyn, 1e-6) << c.Code;
        EXPECT_NEAR(s.Get(H::dc1), c.Dc1, 1e-6) << c.Code;
        EXPECT_NEAR(s.Get(H::v21), c.V21, 1e-6) << c.Code;
        EXPECT_EQ(s.Get(H::E_Range), c.ERange) << c.Code;
        EXPECT_EQ(s.Get(H::g21), c.G21) << c.Code;
    }
    // A current-controlled process gets "dyn" 1.1 whatever the range.
    TSet s(102, &Comm);
    // The state byte must be set before SetERange, which consults it: code 5 gave 0.05 in the
    // table above and gives 1.1 here.
    s.Set.SetStateByte(1, 0);
    s.Set.SetERange(s.Header, 5, datafiles::TTechniqueSettings(56));
    EXPECT_NEAR(s.Get(H::dyn), 1.1, 1e-6);
}

TEST_F(RangesTest, CurrentRangeCodes) {
    struct TCase {
        int32_t Model, TechID, Code, IRange, Ig;
        double Dyn; // -1: left as it was
    };
    // The same code 2 gives range 4 with gain 2 on model 12, but range 2 with gain 0 on model 5.
    // "dyn" is written only in the two rows that combine model 12 with technique 102.
    const TCase cases[] = {
        {12, 102, 2, 4, 2, 0.025}, {12, 102, 3, 4, 1, 0.125}, {12, 101, 2, 4, 2, -1}, {5, 102, 2, 2, 0, -1},
        {5, 101, 13, 0, 1, -1},    {5, 101, 14, 0, 2, -1},    {12, 101, 7, 7, 0, -1},
    };
    for (const TCase& c : cases) {
        Comm.Model = c.Model;
        TSet s(c.TechID, &Comm);
        // The -1 is put in first so that an untouched "dyn" can be told from one that was set to
        // some value.
        s.Set.SetValue(s.Header[H::dyn], -1.0);
        s.Set.SetIRange(s.Header, c.Code);
        EXPECT_EQ(s.Get(H::I_Range), c.IRange) << c.Model << "/" << c.TechID << "/" << c.Code;
        EXPECT_EQ(s.Get(H::ig), c.Ig);
        EXPECT_NEAR(s.Get(H::dyn), c.Dyn, 1e-6);
    }
    // Without a connection or without a selected channel nothing is written.
    TSet none(101, nullptr);
    none.Set.SetIRange(none.Header, 3);
    EXPECT_EQ(none.Get(H::I_Range), 0);
    // Emptying the channels changes the shared Comm, so this check comes after those that need a
    // selected channel.
    Comm.Channels.clear();
    TSet unselected(101, &Comm);
    unselected.Set.SetIRange(unselected.Header, 3);
    EXPECT_EQ(unselected.Get(H::I_Range), 0);
}

TEST_F(RangesTest, CounterElectrodeAndAuxiliaryRanges) {
    struct TCase {
        float Lo, Hi;
        bool Enabled;
        int32_t R32, M32, G32, Aux;
    };
    // Limits of -0.3 to 0.3 end up with the same codes as a recording that is switched off: 2, 0,
    // 0 and 2. The small spans differ in the gain "g32", 2 for 0.025 and 1 for 0.25, while the
    // auxiliary input has no such gain column and gives 2 for both.
    const TCase cases[] = {
        {-1, 1, true, 3, 1, 0, 3},         {-0.3f, 0.3f, true, 2, 0, 0, 2},
        {-5, 5, true, 1, 0, 0, 1},         {-0.025f, 0.025f, true, 0, 0, 2, 2},
        {-0.25f, 0.25f, true, 0, 0, 1, 2}, {-2.5f, 2.5f, true, 0, 0, 0, 0},
        {-1, 1, false, 2, 0, 0, 2},
    };
    for (const TCase& c : cases) {
        TSet s(101, &Comm);
        datafiles::TTechniqueSettings settings(54);
        auto& rec = settings.RecordOptions;
        rec.SetU8(TRecordOptions::oRecEce, c.Enabled ? 1 : 0);
        // Input 2 gets the same flag and limits as the counter electrode, so one row tests both.
        rec.SetU8(TRecordOptions::oRecAin2, c.Enabled ? 1 : 0);
        rec.SetF32(TRecordOptions::oEceMin, c.Lo);
        rec.SetF32(TRecordOptions::oEceMax, c.Hi);
        rec.SetF32(TRecordOptions::oAin2Min, c.Lo);
        rec.SetF32(TRecordOptions::oAin2Max, c.Hi);
        s.Set.SetHardSettings(s.Header, settings);
        EXPECT_EQ(s.Get(H::r32), c.R32) << c.Lo << " " << c.Enabled;
        EXPECT_EQ(s.Get(H::m32), c.M32);
        EXPECT_EQ(s.Get(H::g32), c.G32);
        EXPECT_EQ(s.Get(H::raux2), c.Aux);
        EXPECT_EQ(s.Get(H::raux1), 2); // input 1 not enabled
    }
}

TEST_F(RangesTest, HardwareSettings) {
    struct TCase {
        int32_t Model, TechID;
        int ConnectionFileCode; // -1: undefined
        int32_t Ce, Em;
    };
    // The connection code decides "ce": 1 gives 1, 4 gives 2 and an undefined one gives 0. "em"
    // depends on model and technique as well: code 1 gives 3 on model 5, but on model 12 it gives
    // 1 for technique 139 and 0 for 101.
    const TCase cases[] = {
        {5, 101, 1, 1, 3}, {5, 101, 4, 2, 0}, {12, 139, 1, 1, 1}, {12, 101, 1, 1, 0}, {5, 101, -1, 0, 0},
    };
    for (const TCase& c : cases) {
        Comm.Model = c.Model;
        TSet s(c.TechID, &Comm);
        datafiles::TTechniqueSettings settings(54);
        if (c.ConnectionFileCode >= 0) {
            // The mode counts only together with its "set" flag; for -1 neither is written and the
            // connection stays undefined.
            settings.AdvParams.SetU8(datafiles::TAdvancedParams::oConnectionSet, 1);
            settings.AdvParams.SetU8(datafiles::TAdvancedParams::oConnectionMode, c.ConnectionFileCode);
        }
        s.Set.SetHardSettings(s.Header, settings);
        EXPECT_EQ(s.Get(H::ce), c.Ce) << c.Model << "/" << c.ConnectionFileCode;
        EXPECT_EQ(s.Get(H::em), c.Em) << c.Model << "/" << c.ConnectionFileCode;
    }
    // The boost of the low-current board needs both flags and the instrument's consent.
    datafiles::TTechniqueSettings settings(54);
    settings.AdvParams.SetU8(datafiles::TAdvancedParams::oUlcSet, 1);
    settings.AdvParams.SetU8(datafiles::TAdvancedParams::oUlcHighSpeed, 1);
    // Both flags stay on in the two rounds, so "ib" follows the answer of the instrument alone.
    for (int32_t answer : {0, 1}) {
        Comm.BoostAnswer = answer;
        TSet s(101, &Comm);
        s.Set.SetHardSettings(s.Header, settings);
        EXPECT_EQ(s.Get(H::ib), answer);
    }
}

TEST_F(RangesTest, TimeBaseMarginsStartFromTheBaseEveryTime) {
    TSet s(101, &Comm);
    s.Set.SetBaseTimeBase(0.00002f);
    s.Set.SetValue(s.Header[H::I_Range], 12);
    s.Set.SetValue(s.Header[H::ib], 1);
    s.Set.SetValue(s.Header[H::xctr], 0x07); // three extra recordings
    // In microseconds this is 20 + 10 + 5 + 5 + 5 + 1 = 46, that is, 26 of margin on the base of
    // 20.
    const double expected = 0.00002 + 0.00001 + 0.000005 + 0.000005 + 0.000005 + 2 * 1 * 0.0000005;
    // If the margins were added to the current "tb" instead of the base, the second run would give
    // 72 microseconds instead of 46.
    for (int run = 0; run < 3; ++run) {
        s.Set.AdaptAndSetTimeBase(s.Header, true);
        EXPECT_NEAR(s.Get(H::tb), expected, 1e-10) << run;
    }
    // Bits 3 and 4 of "xctr" take no margin.
    s.Set.SetValue(s.Header[H::xctr], 0x18);
    // The other sources of margin are taken away as well, so "tb" must fall from 46 back to the
    // bare 20 microseconds.
    s.Set.SetValue(s.Header[H::ib], 0);
    s.Set.SetValue(s.Header[H::I_Range], 7);
    s.Set.AdaptAndSetTimeBase(s.Header, false);
    EXPECT_NEAR(s.Get(H::tb), 0.00002, 1e-10);
}

} // namespace
} // namespace lu::techniques::test
