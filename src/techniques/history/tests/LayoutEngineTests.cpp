// The interpreter of the layout tables: every fix-up on a small made-up layout, and the guards that
// keep a converter inside both buffers.
#include "techniques/history/LayoutEngine.h"

#include "ScriptedMessageBoxes.h"
#include "datafiles/LeBytes.h"

#include <bit>
#include <gtest/gtest.h>

namespace lu::history {
namespace {

using namespace lu::datafiles;

// A made-up old sweep holding one field of each kind the fix-ups read.
//   0 flag | 1 mV single | 5 V single | 9 flag 2 | 10 single | 14 byte | 15 int32 | 19 double
constexpr int kFlagAt = 0, kMilliAt = 1, kVoltAt = 5, kFlag2At = 9, kOtherAt = 10, kByteAt = 14, kIntAt = 15,
              kDoubleAt = 19, kEngineOldSize = 27;

// The defaults feed the expected values of the tests below: 50 mV becomes 0.05 V, and 0.75 is the
// volt alternative. Changing one here changes many expectations, so a test overrides just the
// field it needs.
struct TEngineOld {
    uint8_t Flag = 1;
    float Milli = 50.0f;
    float Volt = 0.75f;
    uint8_t Flag2 = 0;
    float Other = 0.2f;
    uint8_t Byte = 5;
    int32_t Int = -7;
    double Dbl = 2.5;
};

// Writes the fields one by one, because the struct in memory may hold padding and the sweep has
// none. The order must match the offsets above: 1 + 4 + 4 + 1 + 4 + 1 + 4 + 8 = 27 bytes, which is
// kEngineOldSize.
std::vector<uint8_t> EngineOldSweep(const TEngineOld& o) {
    TByteWriter w;
    w.U8(o.Flag);
    w.F32(o.Milli);
    w.F32(o.Volt);
    w.U8(o.Flag2);
    w.F32(o.Other);
    w.U8(o.Byte);
    w.I32(o.Int);
    w.F64(o.Dbl);
    return w.Bytes;
}

// Runs the rows over one sweep; the new sweep is `newSize` bytes, first filled with 0xAA.
std::vector<uint8_t> RunRows(const std::vector<TMapRow>& rows, int newSize, const TEngineOld& old,
                             const float* extras = nullptr) {
    // The two sizes in this record are the limits that RowsFit holds the rows to. They must equal
    // the buffer sizes set below, or the bounds check would judge a different sweep from the one
    // converted.
    const TConverterRecord c{
        "CopyTESTparam0_1", 0, 1, kEngineOldSize, 1, static_cast<uint16_t>(newSize), nullptr, rows};
    TParamBlock o, n;
    o.NbSweep = n.NbSweep = 1;
    o.NbParam = 1;
    n.NbParam = 1;
    o.pBuf = EngineOldSweep(old);
    o.BufSize = kEngineOldSize;
    // The fill differs from 0, so a field that comes out as 0 was written as 0 and not merely left
    // alone.
    n.pBuf.assign(static_cast<size_t>(newSize), 0xAA);
    n.BufSize = newSize;
    std::vector<uint8_t> written;
    // The bounds are checked on their own first, so a wrong row in a test shows up as a layout
    // mistake and not just as a failed conversion.
    EXPECT_TRUE(RowsFit(c));
    EXPECT_TRUE(RunConverter(c, n, o, newSize, kEngineOldSize, extras, &written));
    // Each entry counts the writes to one byte of the new sweep. A 0 is a gap between rows and a 2
    // is an overlap, so every test that goes through RunRows must give rows that tile newSize
    // exactly.
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i], 1) << "byte " << i;
    return n.pBuf;
}

// Comparing bit patterns lets a NaN match itself, which == never does, and tells 0 from -0. Tests
// that may meet the undefined marker compare this way.
uint32_t Bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

const float kUndef = UndefinedSingle();

TEST(LayoutEngine, SingleFieldFixUps) {
    // Each row writes one 4-byte single at offset 0, so the whole new sweep is the result to
    // compare.
    struct TCase {
        const char* Name;
        TMapRow Row;
        TEngineOld Old;
        float Expected;
    };
    // This and the next variants change a single source field, and the case must read that field
    // for the change to matter.
    TEngineOld undefMilli;
    undefMilli.Milli = kUndef;
    TEngineOld negative;
    // A negative input separates the fix-ups that drop the sign (abs and magnitude give 2.5) from
    // half, which keeps it (-1.25).
    negative.Milli = -2.5f;
    TEngineOld zero;
    zero.Milli = 0.0f;
    TEngineOld big;
    // 16777217 is 2^24 + 1, the first positive integer a single cannot hold. It lies midway
    // between 16777216 and 16777218, and rounding to nearest even gives 16777216.
    big.Int = 16777217;
    TEngineOld undefDouble;
    undefDouble.Dbl = UndefinedDouble();
    TEngineOld third;
    // One third has no exact binary form, so narrowing the double has to round. The result must
    // match the single nearest to 1/3 to the last bit.
    third.Dbl = 1.0 / 3.0;
    const TCase cases[] = {
        {"copy", Copy(0, 0, 4, 2, kVoltAt), {}, 0.75f},
        {"copy keeps undefined", Copy(0, 0, 4, 2, kMilliAt), undefMilli, kUndef},
        {"double->single rounds", Fix(0, 0, 4, 2, EFixUp::DoubleToSingle, kDoubleAt), third, 1.0f / 3.0f},
        {"double->single undefined", Fix(0, 0, 4, 2, EFixUp::DoubleToSingle, kDoubleAt), undefDouble, kUndef},
        {"abs", Fix(0, 0, 4, 2, EFixUp::Abs, kMilliAt), negative, 2.5f},
        {"abs keeps undefined", Fix(0, 0, 4, 2, EFixUp::Abs, kMilliAt), undefMilli, kUndef},
        {"mV->V", Fix(0, 0, 4, 2, EFixUp::MilliToVolt, kMilliAt), {}, 0.05f},
        {"mV->V keeps undefined", Fix(0, 0, 4, 2, EFixUp::MilliToVolt, kMilliAt), undefMilli, kUndef},
        {"half", Fix(0, 0, 4, 2, EFixUp::Half, kMilliAt), negative, -1.25f},
        {"peak-to-peak->amplitude", Fix(0, 0, 4, 2, EFixUp::PeakToPeakToAmplitude, kMilliAt), {}, 25.0f},
        {"magnitude of a negative", Fix(0, 0, 4, 2, EFixUp::MagnitudeOrUndefined, kMilliAt), negative, 2.5f},
        {"magnitude of 0", Fix(0, 0, 4, 2, EFixUp::MagnitudeOrUndefined, kMilliAt), zero, kUndef},
        {"magnitude of undefined", Fix(0, 0, 4, 2, EFixUp::MagnitudeOrUndefined, kMilliAt), undefMilli,
         kUndef},
        {"byte->single", Fix(0, 0, 4, 2, EFixUp::ByteToSingle, kByteAt), {}, 5.0f},
        {"int32->single", Fix(0, 0, 4, 2, EFixUp::Int32ToSingle, kIntAt), {}, -7.0f},
        {"int32->single nearest", Fix(0, 0, 4, 2, EFixUp::Int32ToSingle, kIntAt), big, 16777216.0f},
        {"undefined", Undefined(0, 0, 4, 2), {}, kUndef},
        {"constant single", Constant(0, 0, 4, 2, 0.5), {}, 0.5f},
    };
    // The name is printed with a failure because all cases share the same two lines of checking.
    for (const TCase& k : cases) {
        const auto out = RunRows({k.Row}, 4, k.Old);
        EXPECT_EQ(Bits(GetF32(out.data())), Bits(k.Expected)) << k.Name << ": " << GetF32(out.data());
    }
}

TEST(LayoutEngine, ConstantsTakeTheCurrentFieldsType) {
    // The fourth argument is the type code, and it alone decides the encoding where widths are
    // equal: 65535 and -2 both take two bytes, yet one is read back unsigned and the other signed.
    // The offsets 0, 1, 5, 7, 9 and 17 leave no gap, and the last field ends at 21.
    const auto out =
        RunRows({Constant(0, 0, 1, 1, 4), Constant(1, 1, 4, 6, -3), Constant(2, 5, 2, 4, 65535),
                 Constant(3, 7, 2, 5, -2), Constant(4, 9, 8, 3, 0.125), Constant(5, 17, 4, 21, 7)},
                21, {});
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(GetI32(&out[1]), -3);
    EXPECT_EQ(GetU16(&out[5]), 65535);
    EXPECT_EQ(GetI16(&out[7]), -2);
    EXPECT_EQ(GetF64(&out[9]), 0.125);
    EXPECT_EQ(GetU32(&out[17]), 7u);
}

TEST(LayoutEngine, ByteToInt32AndExtras) {
    TEngineOld old;
    // 200 is above 127, so a byte widened as signed would come out as -56 instead of 200.
    old.Byte = 200;
    const float extras[2] = {-1.5f, 2.5f};
    // The last argument of Extra counts from 1: 1 takes extras[0] and 2 takes extras[1].
    const auto out = RunRows({Fix(0, 0, 4, 6, EFixUp::ByteToInt32, kByteAt), Extra(1, 4, 1), Extra(2, 8, 2)},
                             12, old, extras);
    EXPECT_EQ(GetI32(&out[0]), 200);
    EXPECT_EQ(GetF32(&out[4]), -1.5f);
    EXPECT_EQ(GetF32(&out[8]), 2.5f);
    // Without extras the range fields are 0.
    const auto none = RunRows({Extra(0, 0, 1), Extra(1, 4, 2)}, 8, old);
    // RunRows passes a null extras pointer by default. The fields are still written, as the 0xAA
    // fill would otherwise remain.
    EXPECT_EQ(GetF32(&none[0]), 0.0f);
    EXPECT_EQ(GetF32(&none[4]), 0.0f);
}

TEST(LayoutEngine, RatioOfStepAndStepTime) {
    TEngineOld old;
    old.Milli = -10.0f;
    old.Dbl = 0.5;
    // -10 / 0.5 is -20, and the expected 20 shows that the ratio is stored as a magnitude.
    EXPECT_EQ(GetF32(RunRows({Ratio(0, 0, kMilliAt, kDoubleAt)}, 4, old).data()), 20.0f);
    old.Dbl = 0.0;
    // A zero step time gives 0 rather than the infinity that a plain division would produce.
    EXPECT_EQ(GetF32(RunRows({Ratio(0, 0, kMilliAt, kDoubleAt)}, 4, old).data()), 0.0f);
    old.Dbl = 3.0;
    old.Milli = 1.0f;
    EXPECT_EQ(GetF32(RunRows({Ratio(0, 0, kMilliAt, kDoubleAt)}, 4, old).data()),
              static_cast<float>(1.0 / 3.0));
}

// The two-way fix-ups: value and selector for the flag bytes 1, 0, 2 and 255.
TEST(LayoutEngine, TwoWayFixUpsByFlag) {
    // Value is the extra number handed to Choose. In this table it matters for the unless-flag
    // cases, where it becomes the selector of the millivolt branch.
    struct TCase {
        const char* Name;
        EFixUp Fix;
        double Value;
        uint8_t Flag;
        float Expected; // 0.05 the millivolt field in volts, 0.75 the volt field, 50 the millivolt field as
                        // stored
        uint8_t Selector;
    };
    // Flags 2 and 255 tell a test for exactly 1 from a test for non-zero. By selector, 2 falls to
    // the volt field like 0; by choice, 0 and 1 both take the millivolt field and the flag itself
    // becomes the selector; by limit flag, just 0 takes it. The delta and current cases keep 50
    // unscaled, and the current cases give selector 0, not 4, for the other field.
    const TCase cases[] = {
        {"mV->V by selector", EFixUp::MilliToVoltBySelector, 0, 1, 0.05f, 0},
        {"mV->V by selector", EFixUp::MilliToVoltBySelector, 0, 0, 0.75f, 4},
        {"mV->V by selector", EFixUp::MilliToVoltBySelector, 0, 2, 0.75f, 4},
        {"mV->V by selector", EFixUp::MilliToVoltBySelector, 0, 255, 0.75f, 4},
        {"mV->V by choice", EFixUp::MilliToVoltByChoice, 0, 0, 0.05f, 0},
        {"mV->V by choice", EFixUp::MilliToVoltByChoice, 0, 1, 0.05f, 1},
        {"mV->V by choice", EFixUp::MilliToVoltByChoice, 0, 2, 0.75f, 4},
        {"mV->V by choice", EFixUp::MilliToVoltByChoice, 0, 255, 0.75f, 4},
        {"E by flag", EFixUp::EByFlag, 0, 1, 0.75f, 4},
        {"E by flag", EFixUp::EByFlag, 0, 0, 0.05f, 0},
        {"E by flag", EFixUp::EByFlag, 0, 2, 0.05f, 0},
        {"E by flag", EFixUp::EByFlag, 0, 255, 0.05f, 0},
        {"mV offset by selector", EFixUp::MilliOffsetBySelector, 0, 1, 0.05f, 2},
        {"mV offset by selector", EFixUp::MilliOffsetBySelector, 0, 0, 0.75f, 4},
        {"mV offset by selector", EFixUp::MilliOffsetBySelector, 0, 2, 0.75f, 4},
        {"mV offset by selector", EFixUp::MilliOffsetBySelector, 0, 255, 0.75f, 4},
        {"delta by selector", EFixUp::DeltaBySelector, 0, 1, 50.0f, 3},
        {"delta by selector", EFixUp::DeltaBySelector, 0, 0, 0.75f, 4},
        {"delta by selector", EFixUp::DeltaBySelector, 0, 2, 0.75f, 4},
        {"delta by selector", EFixUp::DeltaBySelector, 0, 255, 0.75f, 4},
        {"mV->V unless flag, 0", EFixUp::MilliToVoltUnlessFlag, 0, 0, 0.05f, 0},
        {"mV->V unless flag, 3", EFixUp::MilliToVoltUnlessFlag, 3, 0, 0.05f, 3},
        {"mV->V unless flag", EFixUp::MilliToVoltUnlessFlag, 3, 1, 0.75f, 4},
        {"mV->V unless flag", EFixUp::MilliToVoltUnlessFlag, 3, 2, 0.75f, 4},
        {"mV->V unless flag", EFixUp::MilliToVoltUnlessFlag, 0, 255, 0.75f, 4},
        {"mV->V by selector to Ei", EFixUp::MilliToVoltBySelectorToEi, 0, 1, 0.05f, 3},
        {"mV->V by selector to Ei", EFixUp::MilliToVoltBySelectorToEi, 0, 0, 0.75f, 4},
        {"mV->V by selector to Ei", EFixUp::MilliToVoltBySelectorToEi, 0, 2, 0.75f, 4},
        {"mV->V by selector to Ei", EFixUp::MilliToVoltBySelectorToEi, 0, 255, 0.75f, 4},
        {"mV->V by limit flag", EFixUp::MilliToVoltByLimitFlag, 0, 0, 0.05f, 3},
        {"mV->V by limit flag", EFixUp::MilliToVoltByLimitFlag, 0, 1, 0.75f, 4},
        {"mV->V by limit flag", EFixUp::MilliToVoltByLimitFlag, 0, 2, 0.75f, 4},
        {"mV->V by limit flag", EFixUp::MilliToVoltByLimitFlag, 0, 255, 0.75f, 4},
        {"current by selector", EFixUp::CurrentBySelector, 0, 1, 50.0f, 2},
        {"current by selector", EFixUp::CurrentBySelector, 0, 0, 0.75f, 0},
        {"current by selector", EFixUp::CurrentBySelector, 0, 2, 0.75f, 0},
        {"current by selector", EFixUp::CurrentBySelector, 0, 255, 0.75f, 0},
    };
    for (const TCase& k : cases) {
        TEngineOld old;
        old.Flag = k.Flag;
        // SelectorOf names current field 0, whose row must run first because the selector is a
        // by-product of the choice made there. The single takes bytes 0 to 3 and the selector byte
        // 4.
        const auto out = RunRows(
            {Choose(0, 0, 4, 2, k.Fix, kFlagAt, kMilliAt, kVoltAt, k.Value), SelectorOf(1, 4, 0)}, 5, old);
        EXPECT_EQ(GetF32(out.data()), k.Expected) << k.Name << " flag " << int(k.Flag);
        EXPECT_EQ(out[4], k.Selector) << k.Name << " flag " << int(k.Flag);
    }
}

TEST(LayoutEngine, OneByteSelectorsFromFlags) {
    for (uint8_t flag : {1, 0, 2, 255}) {
        TEngineOld old;
        old.Flag = flag;
        old.Byte = 1; // "Iprev"
        // The two rows treat odd flags differently. The first gives 0 for exactly 1 and 4
        // otherwise; the second gives the constant 2 for exactly 0 and otherwise copies the old
        // byte, here 1.
        const auto out = RunRows({Selector(0, 0, EFixUp::OCFlagToSelector, kFlagAt),
                                  Selector(1, 1, EFixUp::SelectorByFlag, kFlagAt, kByteAt, 2)},
                                 2, old);
        EXPECT_EQ(out[0], flag == 1 ? 0 : 4) << int(flag);
        EXPECT_EQ(out[1], flag == 0 ? 2 : 1) << int(flag);
    }
    // A current by selector also picks a unit byte.
    TEngineOld old;
    // Flag 0 takes the second source, the byte 5. The first source, Flag2, holds 0, so picking the
    // wrong one would show.
    old.Flag = 0;
    const auto out =
        RunRows({Choose(0, 0, 1, 1, EFixUp::CurrentBySelector, kFlagAt, kFlag2At, kByteAt)}, 1, old);
    EXPECT_EQ(out[0], 5);
}

TEST(LayoutEngine, EfFromELAddsTheOffsetToTheLimitJustWritten) {
    struct TCase {
        uint8_t UseEf, UseEL;
        float Ef;
        uint8_t Selector;
    };
    // EL (V) 0.2 from the old field at kOtherAt; dEf 50 mV.
    const float sum = static_cast<float>(static_cast<double>(0.05f) + static_cast<double>(0.2f));
    // With UseEf 0 the result is 0.05 + 0.2 = 0.25, with selector 4 when UseEL is exactly 1 and 3
    // otherwise. Any other UseEf here, 2 included, takes the stored 0.75 with selector 4 whatever
    // UseEL is.
    const TCase cases[] = {
        {0, 1, sum, 4}, {0, 0, sum, 3}, {0, 2, sum, 3}, {1, 1, 0.75f, 4}, {2, 0, 0.75f, 4}};
    for (const TCase& k : cases) {
        TEngineOld old;
        old.Flag = k.UseEf;
        old.Flag2 = k.UseEL;
        // The last argument of EfFromEL is an offset in the new sweep, not the old one. The copy
        // to offset 0 must therefore come first, or the sum would use the 0xAA fill.
        const auto out =
            RunRows({Copy(0, 0, 4, 2, kOtherAt), EfFromEL(1, 4, kFlagAt, kFlag2At, kMilliAt, kVoltAt, 0),
                     SelectorOf(2, 8, 1)},
                    9, old);
        EXPECT_EQ(GetF32(&out[4]), k.Ef) << int(k.UseEf) << " " << int(k.UseEL);
        EXPECT_EQ(out[8], k.Selector) << int(k.UseEf) << " " << int(k.UseEL);
    }
}

// The chains: a fix-up, then unit-normalise(u, L) with the unit in a field of its own, then
// magnitude-or-undefined; a later field negates or copies the result.
TEST(LayoutEngine, UnitNormaliseChains) {
    struct TCase {
        float Milli;
        float Imax;
        uint8_t Unit;
        float Imin;
    };
    // 0.0005 in unit 1 is scaled by 1000 to 0.5 in unit 2. Zero and undefined keep unit 1 and end
    // as undefined, and -20 is large enough to keep its unit. Negating an undefined value leaves
    // it undefined.
    const TCase cases[] = {{0.0005f, 0.5f, 2, -0.5f},
                           {0.0f, kUndef, 1, kUndef},
                           {-20.0f, 20.0f, 1, -20.0f},
                           {kUndef, kUndef, 1, kUndef}};
    for (const TCase& k : cases) {
        TEngineOld old;
        old.Milli = k.Milli;
        // The magnitude is taken after the scaling, and the later rows read the finished value at
        // new offset 0. Each copy of the value needs a unit byte of its own, and both come from
        // field 0. The widths 4 + 1 + 4 + 1 + 4 make 14.
        const auto out =
            RunRows({Copy(0, 0, 4, 2, kMilliAt).Normalised(1, 4).ThenFix(EFixUp::MagnitudeOrUndefined),
                     UnitOf(1, 4, 0), FromCurrent(2, 5, 4, 2, EFixUp::Negated, 0), UnitOf(3, 9, 0),
                     FromCurrent(4, 10, 4, 2, EFixUp::Copy, 0)},
                    14, old);
        EXPECT_EQ(Bits(GetF32(&out[0])), Bits(k.Imax)) << k.Milli;
        EXPECT_EQ(out[4], k.Unit) << k.Milli;
        EXPECT_EQ(Bits(GetF32(&out[5])), Bits(k.Imin)) << k.Milli;
        EXPECT_EQ(out[9], k.Unit) << k.Milli;
        EXPECT_EQ(Bits(GetF32(&out[10])), Bits(k.Imax)) << k.Milli;
    }
    // double->single, then unit-normalise(1, 5): 0.0025 mA.h becomes 2.5 µA.h.
    TEngineOld old;
    old.Dbl = 0.0025;
    auto out = RunRows({Fix(0, 0, 4, 2, EFixUp::DoubleToSingle, kDoubleAt).Normalised(1, 5), UnitOf(1, 4, 0)},
                       5, old);
    // The value is narrowed to single and then scaled, so a few units in the last place are
    // allowed here.
    EXPECT_FLOAT_EQ(GetF32(out.data()), 2.5f);
    EXPECT_EQ(out[4], 2);
    // A unit already at the limit stays.
    old.Milli = 0.0004f;
    out = RunRows({Copy(0, 0, 4, 2, kMilliAt).Normalised(4, 4), UnitOf(1, 4, 0)}, 5, old);
    // Exact equality holds because no scaling takes place, although 0.0004 is small enough to be
    // scaled if the limit were higher.
    EXPECT_EQ(GetF32(out.data()), 0.0004f);
    EXPECT_EQ(out[4], 4);
    // current by selector, then unit-normalise(1, 4).
    old.Flag = 0;
    old.Volt = 0.0005f;
    // One choice yields three results: the value, its unit after scaling, and the selector. Flag 0
    // picks the volt field, 0.0005 becomes 0.5 in unit 2, and the selector stays 0, unaffected by
    // the unit.
    out = RunRows({Choose(0, 0, 4, 2, EFixUp::CurrentBySelector, kFlagAt, kMilliAt, kVoltAt).Normalised(1, 4),
                   UnitOf(1, 4, 0), SelectorOf(2, 5, 0)},
                  6, old);
    EXPECT_FLOAT_EQ(GetF32(out.data()), 0.5f);
    EXPECT_EQ(out[4], 2);
    EXPECT_EQ(out[5], 0);
}

TEST(LayoutEngine, RowsOutsideEitherSweepAreRefused) {
    // The new sweep has 4 bytes, and a 4-byte write at offset 2 would reach byte 5.
    const TMapRow outside[] = {Copy(0, 2, 4, 2, 0)};
    EXPECT_FALSE(RowsFit({"CopyTESTparam0_1", 0, 1, 8, 1, 4, nullptr, outside}));
    // The write fits, but the source is a double: 8 bytes from offset 4 end at 12 in an 8-byte
    // sweep. The read width has to come from the fix-up, not from the width of the row.
    const TMapRow readsPast[] = {Fix(0, 0, 4, 2, EFixUp::DoubleToSingle, 4)};
    EXPECT_FALSE(RowsFit({"CopyTESTparam0_1", 0, 1, 8, 1, 4, nullptr, readsPast}));
    // Both value fields fit, at 0 to 3 and 4 to 7, so the flag at 9 is the sole reason for
    // refusal.
    const TMapRow badFlag[] = {Choose(0, 0, 4, 2, EFixUp::MilliToVoltBySelector, 9, 0, 4)};
    EXPECT_FALSE(RowsFit({"CopyTESTparam0_1", 0, 1, 8, 1, 4, nullptr, badFlag}));
    // Offset 7 is the last byte of the old sweep and still counts as inside. Sources may overlap,
    // as 0 to 3 and 3 to 6 do here.
    const TMapRow fits[] = {Choose(0, 0, 4, 2, EFixUp::MilliToVoltBySelector, 7, 0, 3)};
    EXPECT_TRUE(RowsFit({"CopyTESTparam0_1", 0, 1, 8, 1, 4, nullptr, fits}));
    // Such a converter writes nothing.
    lu::test::TScriptedMessageBoxes boxes;
    const TConverterRecord bad{"CopyTESTparam0_1", 0, 1, 8, 1, 4, nullptr, outside};
    TParamBlock o, n;
    o.NbSweep = n.NbSweep = 1;
    o.NbParam = n.NbParam = 1;
    o.pBuf.assign(8, 1);
    n.pBuf.assign(4, 0xAA);
    EXPECT_FALSE(RunConverter(bad, n, o, 4, 8, nullptr));
    // The fill is intact in full, so the refusal comes before the first write and not partway
    // through the rows.
    EXPECT_EQ(n.pBuf, std::vector<uint8_t>(4, 0xAA));
    // The refusal is reported by the return value alone, with no message box.
    EXPECT_TRUE(boxes.Texts().empty());
}

} // namespace
} // namespace lu::history
