// Old CA, CP, impedance, staircase impedance, pulse, MP, MG, Trigger Out, Wait, ZIR and PCGA blocks read
// through the data files' reader. Each old layout is written here as the types of its slots and each
// converter as a recipe over old slot numbers, both from the layout history's own tables (not from the
// engine's offsets); the named cases take the values the history gives as examples.
#include "OldBlockBuilder.h"

#include "techniques/history/LayoutEngine.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace lu::history::test {
namespace {

// An old sweep's slot types: b a byte, i a 32-bit integer, f a single (or another 4-byte value), D a
// double. Slot k of sweep s holds the sentinel of its type.
TTyped FamilySentinel(char type, int slot, int sweep) {
    switch (type) {
    case 'b':
        return u8(SentinelByte(slot, sweep));
    case 'i':
        return i32(SentinelInt(slot, sweep));
    case 'D':
        return f64(SentinelDouble(slot, sweep));
    default:
        return f32(SentinelSingle(slot, sweep));
    }
}

float FamilySingle(const std::string& types, int slot, int sweep) {
    return types.at(static_cast<size_t>(slot)) == 'D' ? static_cast<float>(SentinelDouble(slot, sweep))
                                                      : SentinelSingle(slot, sweep);
}

TSweepValues FamilyOldSweep(const std::string& types, int sweep) {
    TSweepValues v;
    for (size_t k = 0; k < types.size(); ++k)
        v.push_back(FamilySentinel(types[k], static_cast<int>(k), sweep));
    return v;
}

// The current sweep a recipe gives, field after field. Tokens: oN or oN-M the old slots copied,
// dN the old double as a single, aN |old|, hN half the old single, mN the old single x 0.001, nN the
// old single negated, x1 and x2 the extras, bV, iV and fV a constant byte, integer or single.
TSweepValues FamilyRecipe(const std::string& types, const std::string& recipe, int sweep) {
    TSweepValues out;
    size_t at = 0;
    while (at < recipe.size()) {
        size_t end = recipe.find(' ', at);
        if (end == std::string::npos) end = recipe.size();
        const std::string token = recipe.substr(at, end - at);
        at = end + 1;
        const char op = token[0];
        const std::string arg = token.substr(1);
        if (op == 'o') {
            const size_t dash = arg.find('-');
            const int first = std::stoi(arg.substr(0, dash));
            const int last = dash == std::string::npos ? first : std::stoi(arg.substr(dash + 1));
            for (int k = first; k <= last; ++k)
                out.push_back(FamilySentinel(types.at(static_cast<size_t>(k)), k, sweep));
            continue;
        }
        if (op == 'x') {
            out.push_back(f32(kTestExtras[arg == "1" ? 0 : 1]));
            continue;
        }
        if (op == 'b' || op == 'i' || op == 'f') {
            out.push_back(op == 'b'   ? u8(std::stoi(arg))
                          : op == 'i' ? i32(std::stoi(arg))
                                      : f32(std::stof(arg)));
            continue;
        }
        const double v = FamilySingle(types, std::stoi(arg), sweep);
        switch (op) {
        case 'd':
            out.push_back(f32(static_cast<float>(v)));
            break;
        case 'a':
            out.push_back(f32(static_cast<float>(std::fabs(v))));
            break;
        case 'h':
            out.push_back(f32(static_cast<float>(v * 0.5)));
            break;
        case 'm':
            out.push_back(f32(static_cast<float>(v * 0.001)));
            break;
        case 'n':
            out.push_back(f32(static_cast<float>(-v)));
            break;
        default:
            ADD_FAILURE() << "recipe token " << token;
        }
    }
    return out;
}

struct TFamilyCase {
    const char* Name;
    int Code;
    uint8_t Version;
    const char* Types;
    const char* Recipe;
};

// Every older layout of these families. With sentinels every flag and choice byte is neither 0 nor 1,
// so the two-way fix-ups take their "not set" branch here; the named cases below take the others.
// clang-format off
const TFamilyCase kFamilyCases[] = {
    // CA: the rest period is dropped; "Imin" is the negated "Imax"; "record" 0; "dta (s)" = "dt (s)".
    {"CA 0", 24, 0, "DffDbffDfDfDDbbii", "o6 b4 d7 o8 b1 n8 b1 d9 b1 b0 o10 b2 d11 b1 d12 d12 x1 x2 o13-16"},
    {"CA 1", 24, 1, "DffDbffDfDfDDbbii", "o6 b4 d7 o8 b1 n8 b1 d9 b1 b0 o10 b2 d11 b1 d12 d12 x1 x2 o13-16"},
    {"CA 2", 24, 2, "ffffbffffbffbffbbii", "o6 b4 o7 o8 o9 n8 o9 o10 b1 b0 o11 o12 o13 b1 o14 o14 x1 x2 o15-18"},
    {"CA 3", 24, 3, "ffffbffffbfbfbfbfbbii", "o6 b4 o7 o8 o9 n8 o9-11 b0 o12-16 o16 x1 x2 o17-20"},
    {"CA 4", 24, 4, "fffffbffbfbbfbfbffbbii", "o4-6 o7 o8 n7 o8-17 x1 x2 o18-21"},
    {"CA 5", 24, 5, "fffffbffbfbfbbfbfbffbbii", "o4-19 x1 x2 o20-23"},
    // CP: "Is" from "dIs" against "Ictrl" when "Apply Is" is not set.
    {"CP 0", 25, 0, "DffDbffDfDfDbbii", "o6 b1 b0 d7 o8 d9 b1 b0 o10 d11 x1 x2 o12-15"},
    {"CP 1", 25, 1, "ffffbfbfbfffffbbii", "o7 o8 b0 o9 o10 o11 b1 b0 o12 o13 x1 x2 o14-17"},
    {"CP 2", 25, 2, "ffffbfbfbfffbffbbii", "o7 o8 b0 o9-12 b0 o13 o14 x1 x2 o15-18"},
    {"CP 3", 25, 3, "fffffbbfffbffbbii", "o4-10 b0 o11 o12 x1 x2 o13-16"},
    {"CP 4", 25, 4, "fffffbbfffbbffbbii", "o4-13 x1 x2 o14-17"},
    {"CP 5", 25, 5, "fbbfffbbffbbii", "o0-9 x1 x2 o10-13"},
    // GEIS: no "Multi Sine", recording step, "pw" or loop fields before the layouts that have them.
    {"GEIS 0", 30, 0, "fbDfbfbbiibfbibbb", "b0 o0-1 b2 d2 b0 f0 f0 o3-12 f0 o13 x1 x2 o14-16 i0 i0 i0 b0"},
    {"GEIS 1", 30, 1, "fbbbffbfbbiibfbibbbi", "b0 o0-1 o3 o4 b0 f0 f0 o5-14 f0 o15 x1 x2 o16-19 i0 i0 b0"},
    {"GEIS 2", 30, 2, "fbbffbfbbiibfbibbbi", "b0 o0-3 b0 f0 f0 o4-13 f0 o14 x1 x2 o15-18 i0 i0 b0"},
    {"GEIS 3", 30, 3, "fbbfbfffbfbbiibfbibbbi", "b0 o0-16 f0 o17 x1 x2 o18-21 i0 i0 b0"},
    {"GEIS 4", 30, 4, "fbbfbfffbfbbiibfbfibbbi", "b0 o0-18 x1 x2 o19-22 i0 i0 b0"},
    {"GEIS 5", 30, 5, "bfbbfbfffbfbbiibfbfibbbi", "o0-19 x1 x2 o20-23 i0 i0 b0"},
    {"GEIS 6", 30, 6, "bfbbfbfffbfbbiibfbfibbbiiib", "o0-19 x1 x2 o20-26"},
    // PEIS: the peak-to-peak amplitude halved; with "Sel E" not set, "dE (mV)" against Eoc.
    {"PEIS 0", 29, 0, "bffDfbfbbiibfibbb", "b0 m2 b0 d3 b0 f0 b1 f0 o4-11 h12 f0 o13 x1 x2 o14-16 i0 i0 i0 b0"},
    {"PEIS 1", 29, 1, "fbbffbfbbiibfibbbi", "b0 o0 o2 o3 b0 f0 b1 f0 o4-11 h12 f0 o13 x1 x2 o14-17 i0 i0 b0"},
    {"PEIS 2", 29, 2, "fbffbfbbiibfibbbi", "b0 o0-2 b0 f0 b1 f0 o3-10 h11 f0 o12 x1 x2 o13-16 i0 i0 b0"},
    {"PEIS 3", 29, 3, "fbfbfbffbfbbiibfibbbi", "b0 o0-14 h15 f0 o16 x1 x2 o17-20 i0 i0 b0"},
    {"PEIS 4", 29, 4, "fbfbfbffbfbbiibffibbbi", "b0 o0-14 h15 o16-17 x1 x2 o18-21 i0 i0 b0"},
    {"PEIS 5", 29, 5, "bfbfbfbffbfbbiibffibbbi", "o0-15 h16 o17-18 x1 x2 o19-22 i0 i0 b0"},
    {"PEIS 6", 29, 6, "bfbfbfbffbfbbiibffibbbiiib", "o0-18 x1 x2 o19-25"},
    // SGEIS and SPEIS.
    {"SGEIS 0", 46, 0, "fbbfbfffbfbbiibfbibbbfbbi", "b0 o0-16 f0 o17 x1 x2 o18-24"},
    {"SGEIS 1", 46, 1, "fbbfbfffbfbbiibfbfibbbfbbi", "b0 o0-18 x1 x2 o19-25"},
    {"SGEIS 2", 46, 2, "bfbbfbfffbfbbiibfbfibbbfbbi", "o0-19 x1 x2 o20-26"},
    {"SPEIS 0", 45, 0, "fbfbfbffbfbbiibfibbbfbi", "b0 o0-14 h15 f0 o16 x1 x2 o17-22"},
    {"SPEIS 1", 45, 1, "fbfbfbffbfbbiibffibbbfbi", "b0 o0-14 h15 o16-17 x1 x2 o18-23"},
    {"SPEIS 2", 45, 2, "bfbfbfbffbfbbiibffibbbfbi", "o0-15 h16 o17-18 x1 x2 o19-24"},
    {"SPEIS 3", 45, 3, "bfbfbfbffbfbbiibffibbbfbi", "o0-18 x1 x2 o19-24"},
    // Pulse techniques: the range after "Step percent"; DPV 0's "vs. OC" flags become selectors.
    {"DPV 0", 34, 0, "fbDfbffffbbbbfb", "o0 b4 d2 o3 b4 o5-9 x1 x2 o10-13 b4"},
    {"DPV 1", 34, 1, "fbffbffffbbbbfb", "o0-9 x1 x2 o10-14"},
    {"SWV 0", 47, 0, "fbffbfffbbbbfb", "o0-8 x1 x2 o9-13"},
    {"NPV 0", 13, 0, "fbffbfffbbb", "o0-8 x1 x2 o9-10"},
    {"RNPV 0", 15, 0, "fbffbfffbbb", "o0-8 x1 x2 o9-10"},
    {"DNPV 0", 52, 0, "fbffbfffffbbb", "o0-10 x1 x2 o11-12"},
    {"DPA 0", 53, 0, "fbfffffffbbb", "o0-9 x1 x2 o10-11"},
    // MP: with the selectors not set, the potentials in volts against Ref.
    {"MP 0", 22, 0, "bDffDbffDffDbffbfffDDDffiibb",
     "o0 d1 o2-3 d4 o7 b4 d8 a9 o14 b4 o17 b4 x1 x2 o26-27 b0 o18 b2 d19 b1 d20 d20 b100 i1 d21 b1 o22 b1 o23 b1 o24-25"},
    {"MP 1", 22, 1, "bffffbffffffbffbfffbffffbfbiibb",
     "o0-4 o7 b4 o8 a9 o14 b4 o17 b4 x1 x2 o29-30 b0 o18-19 o20 b1 o21 o21 b100 i1 o22 b1 o23-28"},
    {"MP 2", 22, 2, "bffffbffffffbffbfffbfbffbfbfbiibb",
     "o0-4 o7 b4 o8 a9 o14 b4 o17 b4 x1 x2 o31-32 b0 o18-22 o22 b100 i1 o23-30"},
    {"MP 3", 22, 3, "bffffbffffffbffbffbbfbfbffbfbfbii",
     "o0-4 o7 b4 o8 a9 o14 b4 o17 b4 x1 x2 o18-19 b0 o20-24 o24 b100 i1 o25-32"},
    {"MP 4", 22, 4, "bfffffbfffbfbbbbfbfbffbifbfbfbii", "o0-12 x1 x2 o13-31"},
    // MG: the three current selectors "<None>" before layout 4.
    {"MG 0", 21, 0, "bDffDfDffDfffDDfDiibb",
     "o0 d1 o2-3 d4 o5 b1 b2 d6 a7 a8 b1 d9 o10 b1 b2 o11 b1 b2 o19-20 x1 x2 o12 d13 d14 b1 o15 d16 b1 o17-18"},
    {"MG 1", 21, 1, "bfffffbfffbffbfbfffffiibb",
     "o0-6 b2 o7 a8 a9 o10-13 b2 o14-15 b2 o23-24 x1 x2 o16-17 o18 b1 o19 o20 b1 o21-22"},
    {"MG 2", 21, 2, "bfffffbfffbffbfbfffbffbiibb", "o0-6 b2 o7 a8 a9 o10-13 b2 o14-15 b2 o25-26 x1 x2 o16-24"},
    {"MG 3", 21, 3, "bfffffbfffbffbfbbbfffbffbii", "o0-6 b2 o7 a8 a9 o10-13 b2 o14-15 b2 o16-17 x1 x2 o18-26"},
    {"MG 4", 21, 4, "bfffffbbfffbffbbfbbbbfffbffbii", "o0-20 x1 x2 o21-29"},
    // Wait: layout 0's rest period becomes the delay; the date 1 January 2004, 0:00.
    {"Wait 0", 28, 0, "bfDfbfD", "b1 d2 b0 b1 f37987 f0 o4-5 f0 b2 d6"},
    {"Wait 1", 28, 1, "bfbfbbfffbffbf", "o2-7 o9-13"},
    // ZIR.
    {"ZIR 0", 50, 0, "fbfbfibbbb", "o0-3 h4 f0 o5 x1 x2 o6-9"},
    {"ZIR 1", 50, 1, "fbfbffibbbb", "o0-3 h4 o5-6 x1 x2 o7-10"},
    {"ZIR 2", 50, 2, "fbfbffibbbb", "o0-6 x1 x2 o7-10"},
    // PCGA: "dEi (mV)" becomes "Ei" in volts against Eoc; "Ef" and "EL" against Ref.
    {"PCGA 0", 5, 0, "fDfffDDDDbbDffDfii",
     "a0 d1 m2 b0 o3 b4 o4 b1 d5 b1 d6 d7 b1 d8 x1 x2 o9-10 d11 o12-13 d14 o15 b4 o16-17"},
    {"PCGA 1", 5, 1, "fffffbffffbbfffffii", "a0 o1 m2 b0 o3 b4 o4-5 o6 b1 o7 o8 b1 o9 x1 x2 o10-16 b4 o17-18"},
    {"PCGA 2", 5, 2, "fffffbfbffbfbbfffffii", "a0 o1 m2 b0 o3 b4 o4-11 x1 x2 o12-18 b4 o19-20"},
    {"PCGA 3", 5, 3, "fffbfbfbfbffbfbbfffffbii", "o0-13 x1 x2 o14-23"},
};
// clang-format on

class FamilyHistory : public OldBlockTest {
protected:
    static int SweepBytes(int code) {
        return catalogue::StepSize(code, catalogue::TechniqueTables().NB_PARAM_GRID[code],
                                   catalogue::TechniqueTables().PARAM_TYPE_FILE);
    }
    static size_t FieldAt(int code, int sweep, int field) {
        return static_cast<size_t>(
            sweep * SweepBytes(code) +
            catalogue::StepSize(code, field, catalogue::TechniqueTables().PARAM_TYPE_FILE));
    }
    static float SingleOf(const datafiles::TParamBlock& b, int code, int sweep, int field) {
        return datafiles::GetF32(b.pBuf.data() + FieldAt(code, sweep, field));
    }
    static uint8_t ByteOf(const datafiles::TParamBlock& b, int code, int sweep, int field) {
        return b.pBuf[FieldAt(code, sweep, field)];
    }
    static const TFamilyCase& Case(const char* name) {
        for (const TFamilyCase& c : kFamilyCases)
            if (std::string(c.Name) == name) return c;
        throw std::out_of_range(name);
    }
    // The old sweeps of a case (sentinels) with the given slots set per sweep.
    using TSet = std::vector<std::pair<int, TTyped>>;
    datafiles::TParamBlock ReadCase(const TFamilyCase& c, const std::vector<TSet>& sweeps, int code = 0,
                                    int version = -1) {
        std::vector<TSweepValues> old;
        for (size_t s = 0; s < sweeps.size(); ++s) {
            old.push_back(FamilyOldSweep(c.Types, static_cast<int>(s)));
            for (const auto& [slot, value] : sweeps[s])
                old.back().at(static_cast<size_t>(slot)) = value;
        }
        const int16_t count = static_cast<int16_t>(std::string(c.Types).size());
        datafiles::TParamBlock block;
        std::string reason;
        EXPECT_TRUE(ReadStored(code ? code : c.Code,
                               StoredBlock(static_cast<uint8_t>(version < 0 ? c.Version : version),
                                           static_cast<int16_t>(old.size()), count, old),
                               block, &reason))
            << c.Name << " " << reason;
        EXPECT_EQ(block.NbSweep, old.size());
        if (block.pBuf.size() != old.size() * static_cast<size_t>(SweepBytes(c.Code))) {
            ADD_FAILURE() << c.Name << ": " << block.pBuf.size() << " bytes";
            block.pBuf.assign(old.size() * static_cast<size_t>(SweepBytes(c.Code)), 0);
        }
        return block;
    }
};

const TTyped kFamilyUndefined = raw({0xFF, 0xFF, 0xFF, 0xFF});

bool IsUndefinedSingle(float v) {
    return datafiles::IsUndefinedBits32(std::bit_cast<uint32_t>(v));
}

TEST_F(FamilyHistory, EveryOlderLayoutConvertsByteForByte) {
    for (const TFamilyCase& c : kFamilyCases) {
        SCOPED_TRACE(c.Name);
        std::vector<TSweepValues> old, cur;
        for (int s = 0; s < 3; ++s) {
            old.push_back(FamilyOldSweep(c.Types, s));
            cur.push_back(FamilyRecipe(c.Types, c.Recipe, s));
        }
        ExpectConverted(c.Code, c.Version, static_cast<int16_t>(std::string(c.Types).size()), old, cur);
    }
}

TEST_F(FamilyHistory, CAStartPotentialAndCurrentLimit) {
    constexpr int kCA = 24;
    // Layout 0: "IM (mA)" 0.0005, 0, -20 and undefined; "dI (µA)" 0.0004; flag 1 with "dEi (mV)" 30.
    const TFamilyCase& ca0 = Case("CA 0");
    auto b = ReadCase(ca0, {{{8, f32(0.0005f)}, {10, f32(0.0004f)}, {4, u8(1)}, {5, f32(30.0f)}},
                            {{8, f32(0.0f)}},
                            {{8, f32(-20.0f)}},
                            {{8, kFamilyUndefined}}});
    EXPECT_FLOAT_EQ(SingleOf(b, kCA, 0, 3), 0.5f);
    EXPECT_EQ(ByteOf(b, kCA, 0, 4), 2);
    EXPECT_FLOAT_EQ(SingleOf(b, kCA, 0, 5), -0.5f);
    EXPECT_EQ(ByteOf(b, kCA, 0, 6), 2);
    EXPECT_FLOAT_EQ(SingleOf(b, kCA, 0, 10), 0.4f);
    EXPECT_EQ(ByteOf(b, kCA, 0, 11), 3);
    EXPECT_FLOAT_EQ(SingleOf(b, kCA, 0, 0), 0.03f);
    EXPECT_EQ(ByteOf(b, kCA, 0, 1), 0);
    for (int s : {1, 3}) {
        EXPECT_TRUE(IsUndefinedSingle(SingleOf(b, kCA, s, 3))) << s;
        EXPECT_TRUE(IsUndefinedSingle(SingleOf(b, kCA, s, 5))) << s;
        EXPECT_EQ(ByteOf(b, kCA, s, 4), 1) << s;
        EXPECT_EQ(ByteOf(b, kCA, s, 6), 1) << s;
    }
    EXPECT_FLOAT_EQ(SingleOf(b, kCA, 2, 3), 20.0f);
    EXPECT_FLOAT_EQ(SingleOf(b, kCA, 2, 5), -20.0f);

    // Layout 1: "select Ei" 0 and 1 take "dEi (mV)" against Eoc and Ectrl; 2 and 255 "Ei (V)" against Ref.
    const TFamilyCase& ca1 = Case("CA 1");
    b = ReadCase(ca1, {{{4, u8(0)}, {5, f32(30.0f)}},
                       {{4, u8(1)}, {5, f32(30.0f)}},
                       {{4, u8(2)}, {6, f32(0.7f)}},
                       {{4, u8(255)}, {6, f32(0.7f)}}});
    for (int s = 0; s < 4; ++s) {
        EXPECT_FLOAT_EQ(SingleOf(b, kCA, s, 0), s < 2 ? 0.03f : 0.7f) << s;
        EXPECT_EQ(ByteOf(b, kCA, s, 1), s < 2 ? s : 4) << s;
    }

    // Layouts 2 to 4: "IM" -20 gives the range -20 to 20 in the old unit; undefined stays undefined.
    for (const char* name : {"CA 2", "CA 3", "CA 4"}) {
        SCOPED_TRACE(name);
        const TFamilyCase& c = Case(name);
        const int im = name[3] == '4' ? 7 : 8;
        b = ReadCase(c, {{{im, f32(-20.0f)}, {im + 1, u8(3)}}, {{im, kFamilyUndefined}}, {{im, f32(0.0f)}}});
        EXPECT_FLOAT_EQ(SingleOf(b, kCA, 0, 3), 20.0f);
        EXPECT_FLOAT_EQ(SingleOf(b, kCA, 0, 5), -20.0f);
        EXPECT_EQ(ByteOf(b, kCA, 0, 4), 3);
        EXPECT_EQ(ByteOf(b, kCA, 0, 6), 3);
        for (int s : {1, 2}) {
            EXPECT_TRUE(IsUndefinedSingle(SingleOf(b, kCA, s, 3)));
            EXPECT_TRUE(IsUndefinedSingle(SingleOf(b, kCA, s, 5)));
        }
    }
}

TEST_F(FamilyHistory, CPAppliedOrRelativeCurrent) {
    constexpr int kCP = 25;
    // Layout 0: "Apply Is" 1 takes "Is (mA)" against "<None>", 0 "dIs (mA)" against Ictrl.
    auto b = ReadCase(Case("CP 0"), {{{4, u8(1)}, {5, f32(2.0f)}, {6, f32(5.0f)}},
                                     {{4, u8(0)}, {5, f32(2.0f)}, {6, f32(5.0f)}},
                                     {{4, u8(1)}, {5, f32(0.0025f)}}});
    EXPECT_FLOAT_EQ(SingleOf(b, kCP, 0, 0), 2.0f);
    EXPECT_EQ(ByteOf(b, kCP, 0, 1), 1);
    EXPECT_EQ(ByteOf(b, kCP, 0, 2), 2);
    EXPECT_FLOAT_EQ(SingleOf(b, kCP, 1, 0), 5.0f);
    EXPECT_EQ(ByteOf(b, kCP, 1, 2), 0);
    // 0.0025 mA loses its last digit at three decimals: 2.5 µA.
    EXPECT_FLOAT_EQ(SingleOf(b, kCP, 2, 0), 2.5f);
    EXPECT_EQ(ByteOf(b, kCP, 2, 1), 2);
    // Layouts 1 and 2: the current and its unit come from the same old pair.
    for (const char* name : {"CP 1", "CP 2"}) {
        SCOPED_TRACE(name);
        b = ReadCase(Case(name), {{{4, u8(1)}, {5, f32(2.0f)}, {6, u8(3)}, {7, f32(5.0f)}, {8, u8(1)}},
                                  {{4, u8(0)}, {5, f32(2.0f)}, {6, u8(3)}, {7, f32(5.0f)}, {8, u8(1)}}});
        EXPECT_FLOAT_EQ(SingleOf(b, kCP, 0, 0), 2.0f);
        EXPECT_EQ(ByteOf(b, kCP, 0, 1), 3);
        EXPECT_EQ(ByteOf(b, kCP, 0, 2), 2);
        EXPECT_FLOAT_EQ(SingleOf(b, kCP, 1, 0), 5.0f);
        EXPECT_EQ(ByteOf(b, kCP, 1, 1), 1);
        EXPECT_EQ(ByteOf(b, kCP, 1, 2), 0);
    }
}

TEST_F(FamilyHistory, ImpedancePotentialSelectorsAndAmplitude) {
    constexpr int kPEIS = 29, kGEIS = 30;
    // PEIS layout 0: "Sel E" 1 keeps "E (V)" against Ref; 0 takes "dE (mV)" against Eoc; "Vpp" halved.
    auto b = ReadCase(Case("PEIS 0"), {{{0, u8(1)}, {1, f32(0.3f)}, {12, f32(10.0f)}},
                                       {{0, u8(0)}, {2, f32(10.0f)}, {12, kFamilyUndefined}}});
    EXPECT_FLOAT_EQ(SingleOf(b, kPEIS, 0, 1), 0.3f);
    EXPECT_EQ(ByteOf(b, kPEIS, 0, 2), 4);
    EXPECT_FLOAT_EQ(SingleOf(b, kPEIS, 1, 1), 0.01f);
    EXPECT_EQ(ByteOf(b, kPEIS, 1, 2), 0);
    EXPECT_FLOAT_EQ(SingleOf(b, kPEIS, 0, 16), 5.0f);
    EXPECT_TRUE(IsUndefinedSingle(SingleOf(b, kPEIS, 1, 16)));
    // PEIS layout 1: the selector "Eprev" only when the flag "vs." is set, else Ref.
    b = ReadCase(Case("PEIS 1"), {{{1, u8(0)}, {2, u8(1)}}, {{1, u8(1)}, {2, u8(1)}}});
    EXPECT_EQ(ByteOf(b, kPEIS, 0, 2), 4);
    EXPECT_EQ(ByteOf(b, kPEIS, 1, 2), 1);
    // GEIS layout 1: flag 0 gives "<None>" whatever "Iprev" holds; flag 1 with "Iprev" 1 gives 1.
    b = ReadCase(Case("GEIS 1"),
                 {{{2, u8(0)}, {3, u8(1)}}, {{2, u8(0)}, {3, u8(0)}}, {{2, u8(1)}, {3, u8(1)}}});
    EXPECT_EQ(ByteOf(b, kGEIS, 0, 3), 2);
    EXPECT_EQ(ByteOf(b, kGEIS, 1, 3), 2);
    EXPECT_EQ(ByteOf(b, kGEIS, 2, 3), 1);
}

TEST_F(FamilyHistory, StaircaseAndIRAmplitudeByVersion) {
    constexpr int kSPEIS = 45, kZIR = 50;
    // The same SPEIS bytes as version 2 (peak to peak) and version 3 (amplitude).
    auto b2 = ReadCase(Case("SPEIS 2"), {{{16, f32(20.0f)}}});
    auto b3 = ReadCase(Case("SPEIS 3"), {{{16, f32(20.0f)}}});
    EXPECT_FLOAT_EQ(SingleOf(b2, kSPEIS, 0, 16), 10.0f);
    EXPECT_FLOAT_EQ(SingleOf(b3, kSPEIS, 0, 16), 20.0f);
    // ZIR layouts 0 and 1 halve "Vpp (mV)"; layout 2, of the same size as 1, keeps "Va (mV)".
    for (const char* name : {"ZIR 0", "ZIR 1", "ZIR 2"}) {
        auto b = ReadCase(Case(name), {{{4, f32(20.0f)}}});
        EXPECT_FLOAT_EQ(SingleOf(b, kZIR, 0, 4), name[4] == '2' ? 20.0f : 10.0f) << name;
    }
}

TEST_F(FamilyHistory, DPVOpenCircuitFlagsAndUntouchedBytes) {
    constexpr int kDPV = 34;
    // Version 0: each "vs. OC" flag 1 gives Eoc, 0, 2 and 255 give Ref; an undefined value stays.
    const uint8_t flags[] = {1, 0, 2, 255};
    std::vector<TSet> sweeps;
    for (uint8_t f : flags)
        sweeps.push_back({{1, u8(f)}, {4, u8(f)}, {14, u8(f)}, {0, kFamilyUndefined}, {7, kFamilyUndefined}});
    auto b = ReadCase(Case("DPV 0"), sweeps);
    for (int s = 0; s < 4; ++s) {
        for (int field : {1, 4, 16})
            EXPECT_EQ(ByteOf(b, kDPV, s, field), s == 0 ? 0 : 4) << s << " " << field;
        EXPECT_TRUE(IsUndefinedSingle(SingleOf(b, kDPV, s, 0)));
        EXPECT_TRUE(IsUndefinedSingle(SingleOf(b, kDPV, s, 7)));
    }
    // Version 1 keeps its selector and "Reverse Scan" bytes, even outside their vocabularies.
    b = ReadCase(Case("DPV 1"), {{{1, u8(77)}, {4, u8(200)}, {12, u8(9)}, {14, u8(5)}}});
    EXPECT_EQ(ByteOf(b, kDPV, 0, 1), 77);
    EXPECT_EQ(ByteOf(b, kDPV, 0, 4), 200);
    EXPECT_EQ(ByteOf(b, kDPV, 0, 14), 9);
    EXPECT_EQ(ByteOf(b, kDPV, 0, 16), 5);
}

TEST_F(FamilyHistory, MPPotentialsRatesAndUnits) {
    constexpr int kMP = 22;
    // Layouts 0 to 3: "Sel dEs"/"Sel dEi" 1 take the millivolt offset against Emeas, anything else the
    // volts against Ref; "Sel dEf" 1 takes "DE (V)" against Ei; the scan rate loses its sign.
    struct TSlots {
        const char* Name;
        int SelEs, SelEi, SelEf, Rate;
    };
    for (const TSlots& l : {TSlots{"MP 0", 5, 12, 15, 9}, TSlots{"MP 1", 5, 12, 15, 9},
                            TSlots{"MP 2", 5, 12, 15, 9}, TSlots{"MP 3", 5, 12, 15, 9}}) {
        SCOPED_TRACE(l.Name);
        std::vector<TSet> sweeps;
        for (uint8_t f : {1, 0, 2, 255})
            sweeps.push_back({{l.SelEs, u8(f)},
                              {l.SelEs + 1, f32(250.0f)},
                              {l.SelEs + 2, f32(0.4f)},
                              {l.SelEi, u8(f)},
                              {l.SelEi + 1, f32(250.0f)},
                              {l.SelEi + 2, f32(0.4f)},
                              {l.SelEf, u8(f)},
                              {l.SelEf + 1, f32(0.1f)},
                              {l.SelEf + 2, f32(0.8f)},
                              {l.Rate, f32(-12.5f)}});
        auto b = ReadCase(Case(l.Name), sweeps);
        for (int s = 0; s < 4; ++s) {
            for (int field : {5, 9}) {
                EXPECT_FLOAT_EQ(SingleOf(b, kMP, s, field), s == 0 ? 0.25f : 0.4f) << s;
                EXPECT_EQ(ByteOf(b, kMP, s, field + 1), s == 0 ? 2 : 4) << s;
            }
            EXPECT_FLOAT_EQ(SingleOf(b, kMP, s, 11), s == 0 ? 0.1f : 0.8f) << s;
            EXPECT_EQ(ByteOf(b, kMP, s, 12), s == 0 ? 3 : 4) << s;
            EXPECT_FLOAT_EQ(SingleOf(b, kMP, s, 8), 12.5f);
        }
    }
    // Layout 4 keeps the sign.
    auto b = ReadCase(Case("MP 4"), {{{8, f32(-12.5f)}}});
    EXPECT_FLOAT_EQ(SingleOf(b, kMP, 0, 8), -12.5f);
    // Layout 0 "dIp (µA)": 0.0005 becomes 0.5 nA; 1500 stays in µA.
    b = ReadCase(Case("MP 0"), {{{18, f32(0.0005f)}}, {{18, f32(1500.0f)}}});
    EXPECT_FLOAT_EQ(SingleOf(b, kMP, 0, 18), 0.5f);
    EXPECT_EQ(ByteOf(b, kMP, 0, 19), 3);
    EXPECT_FLOAT_EQ(SingleOf(b, kMP, 1, 18), 1500.0f);
    EXPECT_EQ(ByteOf(b, kMP, 1, 19), 2);
}

TEST_F(FamilyHistory, MGCurrentsAndRates) {
    constexpr int kMG = 21;
    // Layout 0 "Is (mA)": 0.0002 becomes 0.2 µA; 25, 0 and undefined stay in mA.
    auto b = ReadCase(Case("MG 0"), {{{5, f32(0.0002f)}, {7, f32(-3.0f)}, {8, f32(-4.0f)}},
                                     {{5, f32(25.0f)}},
                                     {{5, f32(0.0f)}},
                                     {{5, kFamilyUndefined}}});
    EXPECT_FLOAT_EQ(SingleOf(b, kMG, 0, 5), 0.2f);
    EXPECT_EQ(ByteOf(b, kMG, 0, 6), 2);
    EXPECT_FLOAT_EQ(SingleOf(b, kMG, 1, 5), 25.0f);
    EXPECT_FLOAT_EQ(SingleOf(b, kMG, 2, 5), 0.0f);
    EXPECT_TRUE(IsUndefinedSingle(SingleOf(b, kMG, 3, 5)));
    for (int s = 1; s < 4; ++s)
        EXPECT_EQ(ByteOf(b, kMG, s, 6), 1) << s;
    EXPECT_FLOAT_EQ(SingleOf(b, kMG, 0, 9), 3.0f);
    EXPECT_FLOAT_EQ(SingleOf(b, kMG, 0, 10), 4.0f);
    // Layouts 1 to 3 turn "dI/dt" and "dI" positive; layout 4 keeps the signs and its selectors.
    for (const char* name : {"MG 1", "MG 2", "MG 3"}) {
        b = ReadCase(Case(name), {{{8, f32(-3.0f)}, {9, f32(-4.0f)}}});
        EXPECT_FLOAT_EQ(SingleOf(b, kMG, 0, 9), 3.0f) << name;
        EXPECT_FLOAT_EQ(SingleOf(b, kMG, 0, 10), 4.0f) << name;
    }
    b = ReadCase(Case("MG 4"), {{{9, f32(-3.0f)}, {10, f32(-4.0f)}, {7, u8(1)}, {15, u8(3)}, {18, u8(0)}}});
    EXPECT_FLOAT_EQ(SingleOf(b, kMG, 0, 9), -3.0f);
    EXPECT_FLOAT_EQ(SingleOf(b, kMG, 0, 10), -4.0f);
    EXPECT_EQ(ByteOf(b, kMG, 0, 7), 1);
    EXPECT_EQ(ByteOf(b, kMG, 0, 15), 3);
    EXPECT_EQ(ByteOf(b, kMG, 0, 18), 0);
}

TEST_F(FamilyHistory, PCGAStartPotentialAndStep) {
    constexpr int kPCGA = 5;
    for (const char* name : {"PCGA 0", "PCGA 1", "PCGA 2"}) {
        SCOPED_TRACE(name);
        auto b = ReadCase(Case(name), {{{0, f32(-5.0f)}, {2, f32(-150.0f)}}});
        EXPECT_FLOAT_EQ(SingleOf(b, kPCGA, 0, 0), 5.0f);
        EXPECT_FLOAT_EQ(SingleOf(b, kPCGA, 0, 2), -0.15f);
        EXPECT_EQ(ByteOf(b, kPCGA, 0, 3), 0);
        EXPECT_EQ(ByteOf(b, kPCGA, 0, 5), 4);
        EXPECT_EQ(ByteOf(b, kPCGA, 0, 23), 4);
    }
    auto b = ReadCase(Case("PCGA 3"), {{{0, f32(-5.0f)}}});
    EXPECT_FLOAT_EQ(SingleOf(b, kPCGA, 0, 0), -5.0f);
}

// A block of the oldest MP, MG and PCGA layouts is known by its stored count whatever its version byte.
TEST_F(FamilyHistory, OldestLayoutsAreKnownByTheirCount) {
    for (const char* name : {"MP 0", "MG 0", "PCGA 0"}) {
        const TFamilyCase& c = Case(name);
        for (uint8_t version = 1; version <= datafiles::ParamBlockVersion(c.Code); ++version) {
            SCOPED_TRACE(::testing::Message() << name << " version " << int(version));
            ExpectConverted(c.Code, version, static_cast<int16_t>(std::string(c.Types).size()),
                            {FamilyOldSweep(c.Types, 0)}, {FamilyRecipe(c.Types, c.Recipe, 0)});
        }
    }
}

// Trigger Out: a stored block of 1-byte sweeps is read as it stands (both layouts carry version 0);
// the converter of the text reader gives "Trigger" the old byte and "td (h:m:s)" 1 ms.
TEST_F(FamilyHistory, TriggerOutOldLayout) {
    constexpr int kTO = 38;
    datafiles::TParamBlock block;
    ASSERT_TRUE(ReadStored(kTO, StoredBlock(0, 2, 1, {{u8(1)}, {u8(0)}}), block));
    EXPECT_EQ(block.NbParam, 1);
    EXPECT_EQ(block.pBuf, (std::vector<uint8_t>{1, 0}));

    datafiles::TParamBlock old, cur;
    old.NbSweep = cur.NbSweep = 2;
    old.NbParam = 1;
    cur.NbParam = 2;
    old.pBuf = {1, 0};
    old.BufSize = 2;
    cur.pBuf.assign(10, 0xAA);
    cur.BufSize = 10;
    const datafiles::TParamConverter convert = FindLayoutConverter("CopyTTLOUTparam0_1");
    ASSERT_TRUE(convert);
    ASSERT_TRUE(convert(cur, old, 5, 1, kTestExtras));
    EXPECT_EQ(cur.pBuf, SweepsBytes({{u8(1), f32(0.001f)}, {u8(0), f32(0.001f)}}));
    EXPECT_TRUE(Boxes.Texts().empty());
}

// Per family: an old block one byte short fails; a version without an entry is read as the current
// layout when its length fits it, and fails when it fits nothing.
TEST_F(FamilyHistory, MalformedBlocks) {
    for (const char* name : {"CA 3", "CP 1", "GEIS 2", "PEIS 4", "SGEIS 1", "SPEIS 0", "DPV 0", "NPV 0",
                             "MP 2", "MG 1", "Wait 0", "ZIR 1", "PCGA 2"}) {
        SCOPED_TRACE(name);
        const TFamilyCase& c = Case(name);
        const int16_t count = static_cast<int16_t>(std::string(c.Types).size());
        std::vector<uint8_t> data = SweepsBytes({FamilyOldSweep(c.Types, 0), FamilyOldSweep(c.Types, 1)});
        data.pop_back();
        datafiles::TParamBlock block;
        EXPECT_FALSE(ReadStored(c.Code, StoredBlock(c.Version, 2, count, {{raw(data)}}), block));

        const int n = catalogue::TechniqueTables().NB_PARAM_GRID[c.Code];
        std::vector<uint8_t> current(2u * static_cast<size_t>(SweepBytes(c.Code)));
        for (size_t i = 0; i < current.size(); ++i)
            current[i] = static_cast<uint8_t>(i * 5 + 3);
        datafiles::TParamBlock asCurrent;
        ASSERT_TRUE(
            ReadStored(c.Code, StoredBlock(99, 2, static_cast<int16_t>(n), {{raw(current)}}), asCurrent));
        EXPECT_EQ(asCurrent.pBuf, current);
        current.push_back(0);
        EXPECT_FALSE(
            ReadStored(c.Code, StoredBlock(99, 2, static_cast<int16_t>(n), {{raw(current)}}), block));
    }
    EXPECT_TRUE(Boxes.Texts().empty());
}

// The text reader's side: the attempts in their order, the label sets that respell another, and the
// label patches of the current Trigger In and Trigger Out layouts.
TEST_F(FamilyHistory, TextAttemptsAndLabels) {
    auto attempts = [](int code) {
        std::string out;
        for (const TResolvedAttempt& a : TextAttempts(code))
            out += std::string(a.LabelSet->Name) + ">" + a.Converter->Name + " ";
        return out;
    };
    EXPECT_EQ(attempts(45), "SetSPEISOldTitles3>CopySPEISparam3_4 SetSPEISOldTitles2>CopySPEISparam2_4 "
                            "SetSPEISOldTitles1>CopySPEISparam1_4 SetSPEISOldTitles0>CopySPEISparam0_4 ");
    EXPECT_EQ(attempts(50), "SetZIROldTitles2>CopyZIRparam2_3 SetZIROldTitles1>CopyZIRparam1_2 "
                            "SetZIROldTitles0>CopyZIRparam0_2 ");
    EXPECT_EQ(attempts(5), "SetPCGAOldTitles3>CopyPCGAparam3_4 SetPCGAOldTitles2>CopyPCGAparam2_4 "
                           "SetPCGAOldTitles1>CopyPCGAparam1_4 SetPCGAOldTitles0>CopyPCGAparam0_4 "
                           "SetPCGAOldTitles0b>CopyPCGAparam0_4 ");
    EXPECT_EQ(attempts(28), "SetPL_WAITOldTitles1>CopyPL_WAITparam1_2 SetPLwaitOldTitles>CopyPL_WAITparam1_2 "
                            "SetPL_WAITOldTitles0>CopyPL_WAITparam0_2 ");
    EXPECT_EQ(attempts(34), "SetDPVOldTitles1>CopyDPVparam1_2 SetDPVOldTitles0>CopyDPVparam0_2 ");
    EXPECT_EQ(attempts(13), attempts(15));
    EXPECT_EQ(attempts(38), "SetTTLOUTOldTitles0>CopyTTLOUTparam0_1 ");
    for (int code : {24, 25, 29, 30, 21, 22})
        EXPECT_EQ(TextAttempts(code).size(), code == 24 || code == 25 ? 6u : code > 28 ? 7u : 5u) << code;
    EXPECT_EQ(TextAttempts(46).size(), 3u);
    for (int code : {39, 27, 111, 112, 116, 115, 127, 26, 9, 86, 107})
        EXPECT_TRUE(TextAttempts(code).empty()) << code;

    auto tables = std::make_unique<TOldTitleTables>();
    for (auto& row : tables->Kinds)
        for (uint8_t& k : row)
            k = 77;
    FillLabelSet(*FindLabelSet("SetSPEISOldTitles3"), *tables);
    EXPECT_EQ(tables->Titles[45][16], "Va (mV)");
    FillLabelSet(*FindLabelSet("SetZIROldTitles2"), *tables);
    EXPECT_EQ(tables->Titles[50][4], "Va (mV)");
    FillLabelSet(*FindLabelSet("SetPCGAOldTitles0b"), *tables);
    EXPECT_EQ(tables->Titles[5][0], "dUs (mV)");
    EXPECT_EQ(tables->Titles[5][10], "filter");
    EXPECT_EQ(tables->Titles[5][15], "UL (V)");
    EXPECT_EQ(tables->Titles[5][16], "goto Ns'");
    EXPECT_EQ(tables->Kinds[5][9], 8);
    EXPECT_EQ(tables->Kinds[5][10], 9);
    EXPECT_EQ(tables->Kinds[5][0], 77);
    FillLabelSet(*FindLabelSet("SetMPOldTitles0"), *tables);
    EXPECT_EQ(tables->Titles[22][18], "dIp (\xB5"
                                      "A)");
    EXPECT_EQ(tables->Kinds[22][26], 8);
    EXPECT_EQ(tables->Kinds[22][0], 77);
    FillLabelSet(*FindLabelSet("SetNPVOldTitles0"), *tables);
    EXPECT_EQ(tables->Counts[13], 11);
    EXPECT_EQ(tables->Counts[15], 11);
    // The Wait respelling: 14 labels of layout 1, "date  (m/d/y)" with its two blanks.
    FillLabelSet(*FindLabelSet("SetPLwaitOldTitles"), *tables);
    EXPECT_EQ(tables->Counts[28], 14);
    EXPECT_EQ(tables->Titles[28][1], "Control/\xB0"
                                     "C/rpm");
    EXPECT_EQ(tables->Titles[28][6], "date  (m/d/y)");
    EXPECT_EQ(tables->Types[28][6], 18);

    auto respelled = [](int code) {
        std::string out;
        for (std::span<const TLabelPatch> row : RespelledLabels(code))
            for (const TLabelPatch& p : row)
                out += std::to_string(p.Slot) + ":" + p.Label + " ";
        return out;
    };
    EXPECT_EQ(respelled(38), "0:ttl out 1:td (h:m:s) ");
    EXPECT_EQ(respelled(39), "0:Rising Edge ");
    EXPECT_EQ(respelled(28), "");
}

} // namespace
} // namespace lu::history::test
