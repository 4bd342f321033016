// Old OCV/EVT, CV, CVA, SV and ACV blocks read through the data files' reader: each converter's case
// lists the old fields and the current fields as the layout history gives them, written here from
// the old layouts and mapping tables, not from the engine's tables.
#include "OldBlockBuilder.h"

#include "datafiles/DataFileWriter.h"
#include "datafiles/LogHistory.h"
#include "techniques/history/LayoutEngine.h"

#include <cmath>

namespace lu::history::test {
namespace {

using B = uint8_t;
// The slot is the field's place in the old layout and the sweep its sequence, so a current field
// built from slot 4 names the old field it must be copied from. The three helpers below follow the
// same rule.
B Byte(int slot, int sweep) {
    return SentinelByte(slot, sweep);
}
int32_t Int(int slot, int sweep) {
    return SentinelInt(slot, sweep);
}
float Single(int slot, int sweep) {
    return SentinelSingle(slot, sweep);
}
double Double(int slot, int sweep) {
    return SentinelDouble(slot, sweep);
}

// The range the old layouts lack, expected wherever the current layout has gained it. The
// converter gets the same kTestExtras as its last argument in ConverterGuards::Convert: index 0 is
// the lower limit, index 1 the upper.
const TTyped kEMin = f32(kTestExtras[0]);
const TTyped kEMax = f32(kTestExtras[1]);

using VoltammetryHistory = OldBlockTest;

// OCV and EVT, layout 0: the rest period in doubles, no potential range.
TEST_F(VoltammetryHistory, OCVLayout0) {
    // Both layouts take 24 bytes a sweep, 8 + 4 + 4 + 8 against 6 singles, so the block size
    // cannot tell them apart and the parameter count, 4 or 6, has to. Slots 0 and 3 are narrowed
    // from double to single, and the range goes at the end.
    std::vector<TSweepValues> old, cur;
    for (int s = 0; s < 3; ++s) {
        old.push_back({f64(Double(0, s)), f32(Single(1, s)), f32(Single(2, s)), f64(Double(3, s))});
        cur.push_back({f32(static_cast<float>(Double(0, s))), f32(Single(1, s)), f32(Single(2, s)),
                       f32(static_cast<float>(Double(3, s))), kEMin, kEMax});
    }
    // Both codes share one layout history, so the same two lists must hold for each.
    for (int code : {11, 48}) {
        SCOPED_TRACE(code);
        ExpectConverted(code, 0, 4, old, cur);
        // A version-1 block of 4 parameters is the old layout too.
        ExpectConverted(code, 1, 4, old, cur);
    }
}

TEST_F(VoltammetryHistory, OCVCurrentLayoutIsReadAsItStands) {
    std::vector<TSweepValues> cur;
    // Slots 4 and 5 hold sentinels here, not kEMin and kEMax: a range already stored in the block
    // must survive and not be replaced by the extras.
    for (int s = 0; s < 3; ++s)
        cur.push_back({f32(Single(0, s)), f32(Single(1, s)), f32(Single(2, s)), f32(Single(3, s)),
                       f32(Single(4, s)), f32(Single(5, s))});
    // Version 1 again, as in the test above, but with 6 parameters. The same list is passed as old
    // and current because nothing may change.
    ExpectConverted(11, 1, 6, cur, cur);
}

// CV layout 3: the rest period is dropped, the range goes in after "N".
TEST_F(VoltammetryHistory, CVLayout3) {
    // Slots 0 to 3 go and two range fields come in, so 19 parameters become 17 and 52 bytes a
    // sweep become 52 - 16 + 8 = 44. These are the sizes ConverterGuards uses for the same
    // converter.
    std::vector<TSweepValues> old, cur;
    for (int s = 0; s < 3; ++s) {
        old.push_back({f32(Single(0, s)), f32(Single(1, s)), f32(Single(2, s)), f32(Single(3, s)),
                       f32(Single(4, s)), u8(Byte(5, s)), f32(Single(6, s)), f32(Single(7, s)),
                       u8(Byte(8, s)), u8(Byte(9, s)), i32(Int(10, s)), u8(Byte(11, s)), u8(Byte(12, s)),
                       f32(Single(13, s)), u8(Byte(14, s)), i32(Int(15, s)), u8(Byte(16, s)),
                       f32(Single(17, s)), u8(Byte(18, s))});
        cur.push_back({f32(Single(4, s)), u8(Byte(5, s)), f32(Single(6, s)), f32(Single(7, s)),
                       u8(Byte(8, s)), u8(Byte(9, s)), i32(Int(10, s)), kEMin, kEMax, u8(Byte(11, s)),
                       u8(Byte(12, s)), f32(Single(13, s)), u8(Byte(14, s)), i32(Int(15, s)), u8(Byte(16, s)),
                       f32(Single(17, s)), u8(Byte(18, s))});
    }
    ExpectConverted(6, 3, 19, old, cur);
}

// The start potential of CV layouts 0 to 2: "use <Eoc> + dEi" 1 takes "dEi (mV)" in volts against
// Eoc; anything else takes "Ei (V)" against Ref.
float StartPotential(uint8_t flag, float dEi, float ei) {
    // The product is formed in double and narrowed once, so 50 gives exactly the single nearest to
    // 0.05. A product in singles could round differently for some values, and the expected bytes
    // would then differ.
    return flag == 1 ? static_cast<float>(dEi * 0.001) : ei;
}
// Must branch on the same condition as StartPotential, or a potential would be paired with the
// wrong reference. 0 stands for Eoc and 4 for Ref.
uint8_t StartReference(uint8_t flag) {
    return flag == 1 ? 0 : 4;
}

// One value that selects Eoc and three that do not. 2 and 255 show that the test is equality with
// 1 and not "non-zero". The CV tests index this array by sweep, which is why they run four sweeps.
const uint8_t kFlags[] = {1, 0, 2, 255};

// Of the 21 old fields, slots 4, 5 and 7 merge into the start potential and its reference, while
// slots 0 to 3, 6, 9, 10 and 14 have no place in the current layout. The others are carried over
// in their old order, with the range after slot 13.
TEST_F(VoltammetryHistory, CVLayout2) {
    std::vector<TSweepValues> old, cur;
    for (int s = 0; s < 4; ++s) {
        const uint8_t flag = kFlags[s];
        // Sweep 0 is the one whose flag is 1, so it gets a round 50 mV whose result can be checked
        // by hand after the conversion.
        const float dEi = s == 0 ? 50.0f : Single(5, s);
        // Odd sweeps store the negated rate. The current layout holds a magnitude, so both signs
        // must come out as the same absolute value.
        const float scanRate = s % 2 ? -Single(8, s) : Single(8, s);
        old.push_back({f64(Double(0, s)), f32(Single(1, s)),  f32(Single(2, s)),  f64(Double(3, s)),
                       u8(flag),          f32(dEi),           u8(Byte(6, s)),     f32(Single(7, s)),
                       f32(scanRate),     f32(Single(9, s)),  f64(Double(10, s)), f32(Single(11, s)),
                       u8(Byte(12, s)),   i32(Int(13, s)),    f32(Single(14, s)), u8(Byte(15, s)),
                       u8(Byte(16, s)),   f32(Single(17, s)), i32(Int(18, s)),    u8(Byte(19, s)),
                       f32(Single(20, s))});
        // The fixed 4s are the Ref code of StartReference: the old layout has no reference field
        // for these potentials, so the converter has to supply it.
        cur.push_back({f32(StartPotential(flag, dEi, Single(7, s))), u8(StartReference(flag)),
                       f32(std::fabs(scanRate)), f32(Single(11, s)), u8(4), u8(Byte(12, s)), i32(Int(13, s)),
                       kEMin, kEMax, u8(Byte(15, s)), u8(Byte(16, s)), f32(Single(17, s)), u8(4),
                       i32(Int(18, s)), u8(Byte(19, s)), f32(Single(20, s)), u8(4)});
    }
    // Ties the expected list to the converter's output; the check that follows then pins one value
    // of that list to a literal, independently of StartPotential.
    ExpectConverted(6, 2, 21, old, cur);
    // The named case: flag 1 and 50 mV give 0.05 V against Eoc.
    EXPECT_EQ(datafiles::GetF32(cur[0][0].Bytes.data()), 0.05f);
}

// These layouts store a step height and a step duration instead of a scan rate, so the current
// rate has to be computed from slots 9 and 10. Slots 0 to 3, 6 and 8 are dropped.
TEST_F(VoltammetryHistory, CVLayouts0And1) {
    struct TStep {
        float dE;
        double dt;
        float rate;
    };
    // The rate is the magnitude of dE / dt: -10 / 0.5 gives 20, 3 / 0.25 gives 12 and 7 / -2 gives
    // 3.5, so a negative height or duration leaves no sign. A duration of 0 must give 0 and not an
    // infinity.
    const TStep steps[] = {
        {-10.0f, 0.5, 20.0f}, {-10.0f, 0.0, 0.0f}, {3.0f, 0.25, 12.0f}, {7.0f, -2.0, 3.5f}};
    std::vector<TSweepValues> old, cur;
    for (int s = 0; s < 4; ++s) {
        const uint8_t flag = kFlags[s];
        old.push_back({f64(Double(0, s)), f32(Single(1, s)), f32(Single(2, s)), f64(Double(3, s)), u8(flag),
                       f32(Single(5, s)), u8(Byte(6, s)), f32(Single(7, s)), f32(Single(8, s)),
                       f32(steps[s].dE), f64(steps[s].dt), f32(Single(11, s)), u8(Byte(12, s)),
                       u8(Byte(13, s)), f32(Single(14, s)), i32(Int(15, s)), u8(Byte(16, s)),
                       f32(Single(17, s))});
        // The values 100 and 1 fill the two fields that layout 2 copies from its slots 12 and 13.
        // Layouts 0 and 1 have nothing to copy there, so the converter writes constants.
        cur.push_back({f32(StartPotential(flag, Single(5, s), Single(7, s))), u8(StartReference(flag)),
                       f32(steps[s].rate), f32(Single(11, s)), u8(4), u8(100), i32(1), kEMin, kEMax,
                       u8(Byte(12, s)), u8(Byte(13, s)), f32(Single(14, s)), u8(4), i32(Int(15, s)),
                       u8(Byte(16, s)), f32(Single(17, s)), u8(4)});
    }
    // Versions 0 and 1 share one 18-parameter layout, so the same lists serve for both.
    ExpectConverted(6, 0, 18, old, cur);
    ExpectConverted(6, 1, 18, old, cur);
    // A version-2 block of 18 parameters is this layout, not layout 2.
    ExpectConverted(6, 2, 18, old, cur);
}

// A run's settings history of an older CV layout: its changes take their potential range from the file's
// advanced parameters, as its head does, so that the history shows no change of range that never was.
TEST_F(VoltammetryHistory, LogChangesOfAnOlderLayoutTakeThePotentialRangeOfTheFile) {
    // A data file with a single variable is enough here, since the test only needs something to
    // append the log module to.
    datafiles::TFileVarRec vars;
    vars.VarIds[0] = 4;
    vars.NbVar = 1;
    datafiles::TDataFileRec rec;
    rec.FileName = Folder.Root() + "run.kxr";
    int handle = -1;
    std::string error;
    ASSERT_TRUE(datafiles::CreateDataFileDefault(rec, handle, vars, {}, error)) << error;
    // AppendLogModule is given the file by name, so the handle from the creation is closed first.
    datafiles::CloseFileSafe(handle);
    datafiles::TLogHead head;
    head.ExpCode = 6;
    // The range is set on the head only. The change below gets a copy of the parameter block but
    // no range of its own, so a correct range in the change can only have come from the head.
    head.AdvParams.SetEweCtrlRange(kTestExtras[0], kTestExtras[1]);
    datafiles::InitCellCharacteristics(head.CellChar);
    head.Params.NbSweep = 1;
    head.Params.NbParam = 18; // layouts 0 and 1, 69 bytes a sequence
    // 69 is the packed size of the 18 fields listed in CVLayouts0And1: three doubles, eight
    // singles, one integer and nine... fields aside, the block must have exactly this size for one
    // sequence.
    head.Params.pBuf.assign(69, 0);
    head.Params.BufSize = 69;
    std::vector<datafiles::TLogChange> changes(1);
    datafiles::InitCellCharacteristics(changes[0].CellChar);
    changes[0].Params = head.Params;
    ASSERT_TRUE(datafiles::AppendLogModule(rec.FileName, head, changes));

    // Stands in for a history output: it keeps only the potential range of the blocks it is
    // handed, in the order of the calls.
    struct TRanges : datafiles::ISettingsHistoryWriter {
        // In the current CV layout the fields before the range take 4 + 1 + 4 + 4 + 1 + 1 + 4 = 19
        // bytes, so the limits lie at 19 and 23 and a block needs 27 bytes to hold both. A shorter
        // one gives 0 and 0 instead of a read past its end.
        static std::pair<float, float> Of(const datafiles::TParamBlock& b) {
            return b.pBuf.size() < 27
                       ? std::pair{0.0f, 0.0f}
                       : std::pair{datafiles::GetF32(&b.pBuf[19]), datafiles::GetF32(&b.pBuf[23])};
        }
        bool WriteRunInfo(const datafiles::TLogHead& h) override {
            Seen.push_back(Of(h.Params));
            return true;
        }
        // Of the two changes passed in, the second is the one recorded.
        bool WriteSettingsChange(const datafiles::TLogChange&, const datafiles::TLogChange& c, int) override {
            Seen.push_back(Of(c.Params));
            return true;
        }
        std::vector<std::pair<float, float>> Seen;
    } ranges;
    ASSERT_TRUE(datafiles::RenderDataFileLog(rec.FileName, ranges));
    const std::pair<float, float> range{kTestExtras[0], kTestExtras[1]};
    // Exactly two entries, the head's and then the change's. A missing or additional call fails
    // the test as surely as a wrong range does.
    EXPECT_EQ(ranges.Seen, (std::vector<std::pair<float, float>>{range, range}));
}

// Slots 0 to 3 are dropped and the range goes in after slot 14, so 28 parameters become 26. No
// value is recomputed.
TEST_F(VoltammetryHistory, CVALayout0) {
    std::vector<TSweepValues> old, cur;
    for (int s = 0; s < 3; ++s) {
        old.push_back({f32(Single(0, s)),  f32(Single(1, s)),  f32(Single(2, s)),  f32(Single(3, s)),
                       f32(Single(4, s)),  u8(Byte(5, s)),     f32(Single(6, s)),  f32(Single(7, s)),
                       f32(Single(8, s)),  f32(Single(9, s)),  u8(Byte(10, s)),    f32(Single(11, s)),
                       f32(Single(12, s)), u8(Byte(13, s)),    i32(Int(14, s)),    u8(Byte(15, s)),
                       u8(Byte(16, s)),    f32(Single(17, s)), u8(Byte(18, s)),    f32(Single(19, s)),
                       f32(Single(20, s)), i32(Int(21, s)),    i32(Int(22, s)),    u8(Byte(23, s)),
                       f32(Single(24, s)), u8(Byte(25, s)),    f32(Single(26, s)), f32(Single(27, s))});
        cur.push_back({f32(Single(4, s)),
                       u8(Byte(5, s)),
                       f32(Single(6, s)),
                       f32(Single(7, s)),
                       f32(Single(8, s)),
                       f32(Single(9, s)),
                       u8(Byte(10, s)),
                       f32(Single(11, s)),
                       f32(Single(12, s)),
                       u8(Byte(13, s)),
                       i32(Int(14, s)),
                       kEMin,
                       kEMax,
                       u8(Byte(15, s)),
                       u8(Byte(16, s)),
                       f32(Single(17, s)),
                       u8(Byte(18, s)),
                       f32(Single(19, s)),
                       f32(Single(20, s)),
                       i32(Int(21, s)),
                       i32(Int(22, s)),
                       u8(Byte(23, s)),
                       f32(Single(24, s)),
                       u8(Byte(25, s)),
                       f32(Single(26, s)),
                       f32(Single(27, s))});
    }
    ExpectConverted(51, 0, 28, old, cur);
}

// The same pattern as CVA with the range after slot 11: 20 parameters become 18.
TEST_F(VoltammetryHistory, SVLayout0) {
    std::vector<TSweepValues> old, cur;
    for (int s = 0; s < 3; ++s) {
        old.push_back({f32(Single(0, s)), f32(Single(1, s)), f32(Single(2, s)),  f32(Single(3, s)),
                       f32(Single(4, s)), u8(Byte(5, s)),    f32(Single(6, s)),  f32(Single(7, s)),
                       f32(Single(8, s)), u8(Byte(9, s)),    u8(Byte(10, s)),    i32(Int(11, s)),
                       u8(Byte(12, s)),   u8(Byte(13, s)),   f32(Single(14, s)), u8(Byte(15, s)),
                       i32(Int(16, s)),   u8(Byte(17, s)),   f32(Single(18, s)), u8(Byte(19, s))});
        cur.push_back({f32(Single(4, s)), u8(Byte(5, s)), f32(Single(6, s)), f32(Single(7, s)),
                       f32(Single(8, s)), u8(Byte(9, s)), u8(Byte(10, s)), i32(Int(11, s)), kEMin, kEMax,
                       u8(Byte(12, s)), u8(Byte(13, s)), f32(Single(14, s)), u8(Byte(15, s)), i32(Int(16, s)),
                       u8(Byte(17, s)), f32(Single(18, s)), u8(Byte(19, s))});
    }
    ExpectConverted(40, 0, 20, old, cur);
}

// Nothing is dropped in this layout. The fields are split after slot 10 so that old and current
// share both halves and differ only by the range between them: 17 parameters become 19.
TEST_F(VoltammetryHistory, ACVLayout0) {
    std::vector<TSweepValues> old, cur;
    for (int s = 0; s < 3; ++s) {
        TSweepValues first = {f32(Single(0, s)), u8(Byte(1, s)),    f32(Single(2, s)), f32(Single(3, s)),
                              u8(Byte(4, s)),    f32(Single(5, s)), u8(Byte(6, s)),    f32(Single(7, s)),
                              f32(Single(8, s)), f32(Single(9, s)), u8(Byte(10, s))};
        TSweepValues rest = {u8(Byte(11, s)),    u8(Byte(12, s)), u8(Byte(13, s)),
                             f32(Single(14, s)), u8(Byte(15, s)), i32(Int(16, s))};
        TSweepValues o = first;
        o.insert(o.end(), rest.begin(), rest.end());
        old.push_back(o);
        TSweepValues c = first;
        c.push_back(kEMin);
        c.push_back(kEMax);
        c.insert(c.end(), rest.begin(), rest.end());
        cur.push_back(c);
    }
    ExpectConverted(92, 0, 17, old, cur);
}

// An undefined single stays undefined through a copy.
TEST_F(VoltammetryHistory, UndefinedValuesAreCopiedUnchanged) {
    // Four 0xFF bytes read as a single are a NaN, which compares unequal even to itself. The value
    // is therefore given as raw bytes, and a converter must move it as bytes.
    const TTyped undef = raw({0xFF, 0xFF, 0xFF, 0xFF});
    // ACV: 0 Ei, 1 vs., 2 dE/dt, 3 E1, 4 vs., 5 fs, 6 unit, 7 A, 8 dt, 9 dI, 10 unit dI, then 11..16
    const TSweepValues acv = {undef, u8(1), undef, undef, u8(2), undef, u8(3), undef,  undef,
                              undef, u8(4), u8(5), u8(6), u8(7), undef, u8(8), i32(-1)};
    // The first 11 fields, 0 to 10, then the two limits, then the remaining 6. The range is still
    // filled in from the extras although the neighbouring fields are undefined.
    TSweepValues cur(acv.begin(), acv.begin() + 11);
    cur.push_back(kEMin);
    cur.push_back(kEMax);
    cur.insert(cur.end(), acv.begin() + 11, acv.end());
    ExpectConverted(92, 0, 17, {acv}, {cur});
}

// The guards of a converter called directly: no sweeps, mismatched counts and short buffers.
class ConverterGuards : public OldBlockTest {
protected:
    // Rebuilds both blocks from scratch so that one test can run several cases. The defaults
    // describe a valid conversion from 19 to 17 parameters, and a test then departs from it in one
    // respect. Sizes are in bytes for the whole buffer, not for a sweep.
    void Prepare(uint16_t oldSweeps, uint16_t newSweeps, size_t oldBytes, size_t newBytes,
                 uint16_t oldCount = 19) {
        Old = {};
        New = {};
        Old.NbSweep = oldSweeps;
        New.NbSweep = newSweeps;
        Old.NbParam = oldCount;
        New.NbParam = 17;
        Old.pBuf.assign(oldBytes, 0x11);
        Old.BufSize = static_cast<int32_t>(oldBytes);
        // A fill different from the old buffer's 0x11, so that a copied byte shows up in
        // Untouched.
        New.pBuf.assign(newBytes, 0xAA);
        New.BufSize = static_cast<int32_t>(newBytes);
    }
    // 44 and 52 are the current and old bytes per sweep. Only the old size can be varied, to
    // provoke the size check.
    bool Convert(int32_t oSweepSize = 52) {
        const datafiles::TParamConverter c = FindLayoutConverter("CopyCVparam3_4");
        return c(New, Old, 44, oSweepSize, kTestExtras);
    }
    bool Untouched() const { return New.pBuf == std::vector<uint8_t>(New.pBuf.size(), 0xAA); }
    datafiles::TParamBlock Old, New;
};

// Zero sweeps is a success, not an error. The buffers still have room for one sweep, so a
// converter that ran its loop once would be caught.
TEST_F(ConverterGuards, NoSweepsWritesNothing) {
    Prepare(0, 0, 52, 44);
    EXPECT_TRUE(Convert());
    EXPECT_TRUE(Untouched());
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(ConverterGuards, MismatchesAreRefusedWithoutTouchingEitherBuffer) {
    struct TCase {
        const char* Name;
        uint16_t OldSweeps, NewSweeps;
        size_t OldBytes, NewBytes;
    };
    // The first case gives both buffers the size their own count needs, leaving only the counts at
    // odds. The next two are one byte short: 131 of 132, then 155 of 156. In the last, 0xFFFF is
    // -1 as a signed 16-bit number and 65535 as an unsigned one, while the buffers hold a single
    // sweep.
    const TCase cases[] = {
        {"sweep counts differ", 2, 3, 3 * 52, 3 * 44},
        {"new buffer short", 3, 3, 3 * 52, 3 * 44 - 1},
        {"old buffer short", 3, 3, 3 * 52 - 1, 3 * 44},
        {"NbSweep -1", 0xFFFF, 0xFFFF, 52, 44},
    };
    for (const TCase& k : cases) {
        Prepare(k.OldSweeps, k.NewSweeps, k.OldBytes, k.NewBytes);
        EXPECT_FALSE(Convert()) << k.Name;
        EXPECT_TRUE(Untouched()) << k.Name;
    }
    // These refusals are silent, unlike those of the parameter count and sweep size in the next
    // test.
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(ConverterGuards, TheConversionCheckNamesTheConverter) {
    // The buffers and sweep counts are valid, so the count of 63 is the only thing to refuse. The
    // second call restores 19 and passes a sweep size of 50 instead.
    Prepare(1, 1, 52, 44, 63);
    EXPECT_FALSE(Convert());
    EXPECT_TRUE(Untouched());
    Prepare(1, 1, 52, 44);
    EXPECT_FALSE(Convert(50));
    EXPECT_TRUE(Untouched());
    // Both messages are compared together, in call order: found value first, expected value
    // second, with the converter's name in front.
    EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{"CopyCVparam3_4() oparam.NbParam = 63 <> 19 !",
                                                       "CopyCVparam3_4() oSweepSize = 50 <> 52 !"}));
    Boxes.Clear();
}

} // namespace
} // namespace lu::history::test
