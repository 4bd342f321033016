// Old blocks of ZVC/ZRA, CM, MUIC, SPFC, PR, PEISW, SOCV, SMP, SMG, SGCPL and of codes 54 to 134 read
// through the data files' reader. Each case gives the old fields of one layout (in stored order, by
// kind) and the current fields as the layout history says they are made, by old field number; written
// from the history's layouts and mapping tables, not from the engine's tables.
//
// Old kinds: b one byte, i signed 32-bit, f single, d double.
// Current fields: "N" old field N unchanged; "N>f" old double, byte or integer N as the nearest single;
// "N>i" old byte N as a signed 32-bit integer; "N*m" old single N in millivolts, in volts;
// "b:V" / "i:V" / "f:V" a constant; "x1", "x2" the extras; "u" the undefined single.
#include "OldBlockBuilder.h"

#include "techniques/history/LayoutEngine.h"

#include <map>
#include <memory>
#include <sstream>

namespace lu::history::test {
namespace {

struct TFamCase {
    const char* Name;
    int Code;
    uint8_t Version;
    int16_t StoredCount;
    const char* Old;
    const char* Current;
};

// clang-format off
const TFamCase kFamCases[] = {
    // ZVC (and ZRA): the doubles of version 0 narrowed, "record" 1, the charge units 1 but "dQ" normalised.
    {"ZVC 0", 10, 0, 18, "d f f d d f d d d d b b d f f d i d",
     "0>f 1 2 3>f 4>f 5 b:2 6>f b:1 7>f b:1 8>f 9>f b:1 x1 x2 10 11 12>f 13 14 15>f 16 17>f b:1"},
    {"ZVC 18 parameters, any version", 10, 2, 18, "d f f d d f d d d d b b d f f d i d",
     "0>f 1 2 3>f 4>f 5 b:2 6>f b:1 7>f b:1 8>f 9>f b:1 x1 x2 10 11 12>f 13 14 15>f 16 17>f b:1"},
    {"ZVC 1", 10, 1, 19, "f f f f f f b f f f f b b f f f f i f",
     "0 1 2 3 4 5 6 7 b:1 8 b:1 9 10 b:1 x1 x2 11 12 13 14 15 16 17 18 b:1"},
    {"ZVC 2", 10, 2, 23, "f f f f f f b f b f b f f b b b f f f f i f b",
     "0 1 2 3 4 5 6 7 8 9 10 11 12 13 x1 x2 14 15 16 17 18 19 20 21 22"},
    {"CM 0", 49, 0, 25, "f f f f f f b f b b f b f b i b b f f f f f f f i",
     "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 x1 x2 15 16 17 18 19 20 21 22 23 24"},
    // MUIC, SPFC, PR, PEISW, SOCV.
    {"MUIC 0", 3, 0, 3, "d d f", "1>f f:0 f:0 f:0 b:2 0>f 2"},
    {"MUIC 3 parameters, any version", 3, 1, 3, "d d f", "1>f f:0 f:0 f:0 b:2 0>f 2"},
    {"MUIC 1", 3, 1, 6, "d f f f d f", "0>f 1 2 3 b:2 4>f 5"},
    {"SPFC 0", 14, 0, 15, "d f d f d d f d d d f d i b b",
     "0>f 1 2>f 3 4>f x1 x2 13 14 5>f 6 7>f 8>f 9>f 10 11>f 12"},
    {"SPFC 1", 14, 1, 15, "f f f f f b b f f f f f f f i", "0 1 2 3 4 x1 x2 5 6 7 8 9 10 11 12 13 14"},
    {"PR 0", 8, 0, 17, "d f f d i f d f i b b d f f d b i",
     "0>f 1 2 3>f 4 5 6>f 7 8 x1 x2 9 10 11>f 12 13 14>f 15 16"},
    {"PEISW 0", 87, 0, 14, "b f b f f b f b f f i b b b", "0 1 2 3 4 5 6 7 8 9 10 x1 x2 11 12 13"},
    {"SOCV 0", 41, 0, 9, "f f f f b b f f f", "0 1 2 3 4 5 6 7 8 x1 x2"},
    // SMP, SMG, SGCPL.
    {"SMP 0", 42, 0, 41, "b f f f f b b f f f f b f f f b f b b b b f b f b f f b i f b f b f b b b f f i i",
     "0 1 2 3 4 5 6 7 8 9 10 11 12 14 15 16 17 b:0 13*m f:0 f:0 f:0 f:0 x1 x2 18 19 20 21 22 23 24 25 26 27 28 "
     "29 30 31 32 33 34 35 36 37 38 39 40"},
    {"SMP 1", 42, 1, 46,
     "b f f f f b b f f f f b f f b f b b f f f f f b b b f b f b f f b i f b f b f b b b f f i i",
     "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 x1 x2 23 24 25 26 27 28 29 30 31 32 33 34 35 "
     "36 37 38 39 40 41 42 43 44 45"},
    {"SMG 0", 43, 0, 39, "b f f f f b b f f f f b b f f f b f f b b f b b b b f f f b f f b b b f f i i",
     "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 x1 x2 26 27 28 29 30 31 32 33 34 35 "
     "36 u 37 38"},
    {"SMG 1", 43, 1, 40, "b f f f f b b f f f f b b f f f b f f b b f b b b b f f f b f f b b b f f f i i",
     "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 x1 x2 26 27 28 29 30 31 32 33 34 35 "
     "36 37 38 39"},
    {"SGCPL 0", 44, 0, 34, "f b b f f b b f f f f f b f b f f b f b b f f f f f b b f f f f i i",
     "b:0 0 1 2 i:1 b:0 3 4 5 6 7 8 9 10 11 12 x1 x2 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 "
     "32 33"},
    {"SGCPL 1", 44, 1, 36, "f b b f f b b f f f f f b f f f b f f b f b b f f f f f b b f f f f i i",
     "b:0 0 1 2 i:1 b:0 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 "
     "34 35"},
    // Codes 54 to 134: every time-unit byte 3, "Average", "Linear", "Corr" and "Rcomp.mode" 0.
    {"OCV 0", 55, 0, 3, "f f f", "0 b:3 1 2 i:0"},
    {"OCV 1", 55, 1, 4, "f f f i", "0 b:3 1 2 3"},
    {"EVT 0", 76, 0, 3, "f f f", "0 b:3 1 2"},
    {"CA 0", 54, 0, 10, "f b f f b f i i i i", "0 1 2 b:3 3 4 5 6 7 8 9"},
    {"CP 0", 56, 0, 10, "f b b f f f i i i i", "0 1 2 3 b:3 4 5 6 7 8 9"},
    {"CA L 0", 98, 0, 17, "f b f f b f i i i i i i i i i i i", "0 1 2 b:3 3 4 5 6 7 8 9 10 11 12 13 14 15 16"},
    {"CP L 0", 96, 0, 17, "f b b f f f i i i i i i i i i i i", "0 1 2 3 b:3 4 5 6 7 8 9 10 11 12 13 14 15 16"},
    {"CA_CA 0", 122, 0, 22, "f b f f b f i i i i b f b f f b f i i i i b",
     "0 1 2 b:3 3 4 5 6 7 8 20 10 11 12 13 b:3 14 15 16 17 18 19 21"},
    {"CP_CA 0", 121, 0, 21, "f b b f f f i i i i b f b f f b f i i i b",
     "0 1 2 3 b:3 4 5 6 7 8 9 10 11 12 13 b:3 14 15 16 17 18 19 20"},
    {"CV 0", 57, 0, 16, "f b f b f b f b f f f f i i i i", "0 1 2 3 4 5 6 7 8 9 b:0 10 11 12 13 14 15"},
    {"CV ADV 0", 69, 0, 22, "f b f b f b f b f f b f f f b f f f i i i i",
     "0 1 2 3 4 5 6 7 8 9 10 11 12 b:0 13 14 15 16 17 18 19 20 21"},
    {"DPV 0", 70, 0, 14, "f b f f b f f f f i i i i i", "0 1 2 b:3 3 4 5 6 7 8 9 10 11 12 13"},
    {"NPV 0", 72, 0, 13, "f b f f b f f f i i i i i", "0 1 2 b:3 3 4 5 6 7 8 9 10 11 12"},
    {"SWV 0", 71, 0, 13, "f b f f b f f f i i i i i", "0 1 2 b:3 3 4 5 6 7 8 9 10 11 12"},
    {"RNPV 0", 73, 0, 13, "f b f f b f f f i i i i i", "0 1 2 b:3 3 4 5 6 7 8 9 10 11 12"},
    {"DNPV 0", 74, 0, 15, "f b f f b f f f f f i i i i i", "0 1 2 b:3 3 4 5 6 7 8 9 10 11 12 13 14"},
    {"DPA 0", 75, 0, 14, "f b f f f f f f f i i i i i", "0 1 2 b:3 3 4 5 6 7 8 b:3 9 10 11 12 13"},
    {"LP 0", 77, 0, 14, "f f f f b f b f f f f i i i", "0 b:3 1 2 3 4 5 6 7 8 b:0 9 10 11 12 13"},
    {"LP 1", 77, 1, 15, "f f f f b f b f f b f f i i i", "0 b:3 1 2 3 4 5 6 7 8 9 10 11 12 13 14"},
    {"GC 0", 78, 0, 16, "f f f f b f b f b f f f f i i i", "0 b:3 1 2 3 4 5 6 7 8 9 10 b:0 11 12 13 14 15"},
    {"GC 1", 78, 1, 17, "f f f f b f b f b f f b f f i i i", "0 b:3 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"},
    {"CPP 0", 79, 0, 23, "f f f f f b f b f b f b f f b f b f f f i i i",
     "0 b:3 1 2 3 4 5 6 7 8 9 10 b:3 11 12 13 14 15 16 17 b:0 18 19 20 21 22"},
    {"CPP 1", 79, 1, 24, "f f f f f b f b f b f b f f b f b f b f f i i i",
     "0 b:3 1 2 3 4 5 6 7 8 9 10 b:3 11 12 13 14 15 16 17 18 19 20 21 22 23"},
    {"PDP 0", 80, 0, 17, "f f f f b f b f b f f f f f i i i",
     "0 b:3 1 2 3 4 5 6 7 8 9 b:3 10 11 b:0 12 13 14 15 16"},
    {"PDP 1", 80, 1, 18, "f f f f b f b f b f f f b f f i i i",
     "0 b:3 1 2 3 4 5 6 7 8 9 b:3 10 11 12 13 14 15 16 17"},
    {"PSP 0", 81, 0, 15, "f f f f b f f b f f b f i i i", "0 b:3 1 2 3 4 5 b:3 6 7 8 b:3 9 10 11 12 13 14"},
    {"ZRA 0", 82, 0, 13, "f f f f f b f f b f i i i", "0 b:3 1 2 3 b:3 4 5 6 b:3 7 8 9 10 11 12"},
    // The bytes and the integer of PEIS layout 0 (and of its stack form) become numbers; the 4-byte
    // fields after the bytes are not read.
    {"PEIS 0", 60, 0, 18, "f b f b f f b f b i b f f i b i i i",
     "0 1 2 b:3 3>f b:1 5 6>f b:1 8>f b:2 10>i b:0 12 13>f 14>i b:0 16 17"},
    {"PEIS 1", 60, 1, 18, "f b f f b f f b f b i b f f i b i i",
     "0 1 2 b:3 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17"},
    {"PEIS stack 0", 64, 0, 18, "f b f b f f b f b i b f f i b i i i",
     "0 1 2 b:3 3>f b:1 5 6>f b:1 8>f b:2 10>i b:0 12 13>f 14>i b:0 16 17"},
    {"GEIS 0", 61, 0, 19, "f b b f f f f b f b i b f b f i b i i",
     "0 1 2 3 b:3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18"},
    {"GEIS stack 0", 65, 0, 19, "f b b f f f f b f b i b f b f i b i i",
     "0 1 2 3 b:3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18"},
    {"SPEIS 0", 62, 0, 21, "f b f b i f f b f f b f b i b f f i b i i",
     "0 1 2 3 4 5 b:3 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"},
    {"SGEIS 0", 63, 0, 23, "f b b f b b i f f f f b f b i b f b f i b i i",
     "0 1 2 3 4 5 6 7 b:3 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22"},
    {"PZIR 0", 84, 0, 8, "f b f f i f i i", "0 1 2 3 4 5 i:0 6 7"},
    {"GZIR 0", 85, 0, 9, "f b f b f i f i i", "0 1 2 3 4 5 6 i:0 7 8"},
};
// clang-format on

std::vector<std::string> FamWords(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

TTyped FamOldValue(char kind, int slot, int sweep) {
    switch (kind) {
    case 'b':
        return u8(SentinelByte(slot, sweep));
    case 'i':
        return i32(SentinelInt(slot, sweep));
    case 'd':
        return f64(SentinelDouble(slot, sweep));
    default:
        return f32(SentinelSingle(slot, sweep));
    }
}

using TFamOverrides = std::map<int, TTyped>;

TSweepValues FamOldSweep(const std::vector<std::string>& kinds, int sweep, const TFamOverrides& overrides) {
    TSweepValues out;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const auto o = overrides.find(static_cast<int>(i));
        out.push_back(o != overrides.end() ? o->second
                                           : FamOldValue(kinds[i][0], static_cast<int>(i), sweep));
    }
    return out;
}

float FamSingleOf(const TTyped& v) {
    switch (v.Kind) {
    case TTyped::F64:
        return static_cast<float>(datafiles::GetF64(v.Bytes.data()));
    case TTyped::F32:
        return datafiles::GetF32(v.Bytes.data());
    default:
        return static_cast<float>(v.Num);
    }
}

TSweepValues FamCurrentSweep(const char* tokens, const TSweepValues& old) {
    TSweepValues out;
    for (const std::string& t : FamWords(tokens)) {
        if (t == "x1" || t == "x2") {
            out.push_back(f32(kTestExtras[t == "x1" ? 0 : 1]));
        } else if (t == "u") {
            out.push_back(raw({0xFF, 0xFF, 0xFF, 0xFF}));
        } else if (t.size() > 2 && t[1] == ':') {
            const double v = std::stod(t.substr(2));
            out.push_back(t[0] == 'b'   ? u8(static_cast<int>(v))
                          : t[0] == 'i' ? i32(static_cast<int32_t>(v))
                                        : f32(static_cast<float>(v)));
        } else {
            const size_t end = t.find_first_of(">*");
            const TTyped& from = old.at(std::stoul(t.substr(0, end)));
            if (end == std::string::npos) {
                out.push_back(from);
            } else if (t.substr(end) == ">f") {
                out.push_back(f32(FamSingleOf(from)));
            } else if (t.substr(end) == ">i") {
                out.push_back(i32(static_cast<int32_t>(from.Num)));
            } else {
                out.push_back(f32(static_cast<float>(static_cast<double>(FamSingleOf(from)) * 0.001)));
            }
        }
    }
    return out;
}

class OldFamiliesHistory : public OldBlockTest {
protected:
    void Expect(const TFamCase& c, const TFamOverrides& overrides = {}, int sweeps = 3) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::string> kinds = FamWords(c.Old);
        std::vector<TSweepValues> old, cur;
        for (int s = 0; s < sweeps; ++s) {
            old.push_back(FamOldSweep(kinds, s, overrides));
            cur.push_back(FamCurrentSweep(c.Current, old.back()));
        }
        ExpectConverted(c.Code, c.Version, c.StoredCount, old, cur);
    }
    static const TFamCase& Case(const char* name) {
        for (const TFamCase& c : kFamCases)
            if (std::string(c.Name) == name) return c;
        throw std::runtime_error(name);
    }
};

TEST_F(OldFamiliesHistory, EveryOlderLayoutGivesTheCurrentBlock) {
    for (const TFamCase& c : kFamCases) {
        Expect(c);
        // ZRA shares the ZVC definition: its blocks convert alike.
        if (c.Code == 10) Expect({c.Name, 18, c.Version, c.StoredCount, c.Old, c.Current});
    }
}

// The named values: current and charge normalised, the other charges kept in mA.h; the bytes of old
// PEIS; the time units; the SMP rate in volts; the CA_CA bandwidths.
TEST_F(OldFamiliesHistory, NamedValues) {
    struct TNamed {
        const char* Case;
        const char* Current; // nullptr: the case's own
        TFamOverrides Old;
    };
    const TNamed named[] = {
        {"MUIC 0", "f:3600 f:0 f:0 f:0 b:2 f:0.5 f:100", {{0, f64(0.5)}, {1, f64(3600)}, {2, f32(100)}}},
        {"SMP 0", nullptr, {{13, f32(20)}}},
        {"CA 0", "0 1 f:10 b:3 3 4 5 6 7 8 9", {{2, f32(10)}}},
        {"DPV 0", "0 1 f:2 b:3 3 4 5 6 7 8 9 10 11 12 13", {{2, f32(2)}}},
        {"PSP 0", "0 b:3 1 2 3 4 f:30 b:3 6 7 8 b:3 9 10 11 12 13 14", {{5, f32(30)}}},
        {"CA_CA 0", nullptr, {{9, i32(2)}, {20, i32(7)}}},
        {"PEIS 0",
         "0 1 2 b:3 f:5 b:1 5 f:100 b:1 f:10 b:2 i:6 b:0 12 f:2 i:3 b:0 16 17",
         {{3, u8(5)}, {6, u8(100)}, {8, u8(10)}, {10, u8(6)}, {13, i32(2)}, {14, u8(3)}}},
        {"SGEIS 0", nullptr, {{6, i32(300)}}},
    };
    for (const TNamed& n : named) {
        TFamCase c = Case(n.Case);
        if (n.Current) c.Current = n.Current;
        Expect(c, n.Old, 1);
    }
    // The SMP rate of 20 mV/s gives "a" 0.02 V.
    const std::vector<std::string> kinds = FamWords(Case("SMP 0").Old);
    EXPECT_EQ(
        datafiles::GetF32(FamCurrentSweep("13*m", FamOldSweep(kinds, 0, {{13, f32(20)}}))[0].Bytes.data()),
        0.02f);
}

// "IM", "dQ" and "dI" in their old units are normalised; "dQM" and "QT" keep their values in mA.h.
TEST_F(OldFamiliesHistory, NormalisedCurrentsAndCharges) {
    struct TNorm {
        const char* Case;
        TFamOverrides Old;
        std::vector<std::pair<int, float>> Values; // current field, value (its unit field follows it)
        std::vector<int> Units;
    };
    const TNorm norms[] = {
        {"ZVC 0",
         {{5, f32(0.0004f)}, {7, f64(0.0002)}, {9, f64(0.0002)}, {17, f64(0.0002)}},
         {{5, 0.4f}, {9, 0.2f}, {12, 0.0002f}, {23, 0.0002f}},
         {3, 2, 1, 1}},
        {"ZVC 1",
         {{8, f32(0.0002f)}, {10, f32(0.0002f)}, {18, f32(0.0002f)}},
         {{9, 0.2f}, {12, 0.0002f}, {23, 0.0002f}},
         {2, 1, 1}},
        {"MUIC 1", {{3, f32(0.0003f)}}, {{3, 0.3f}}, {3}},
    };
    for (const TNorm& n : norms) {
        const TFamCase& c = Case(n.Case);
        SCOPED_TRACE(c.Name);
        datafiles::TParamBlock block;
        const TSweepValues old = FamOldSweep(FamWords(c.Old), 0, n.Old);
        ASSERT_TRUE(ReadStored(c.Code, StoredBlock(c.Version, 1, c.StoredCount, {old}), block));
        for (size_t i = 0; i < n.Values.size(); ++i) {
            const int at =
                catalogue::StepSize(c.Code, n.Values[i].first, catalogue::TechniqueTables().PARAM_TYPE_FILE);
            EXPECT_FLOAT_EQ(datafiles::GetF32(block.pBuf.data() + at), n.Values[i].second);
            EXPECT_EQ(block.pBuf.at(static_cast<size_t>(at) + 4), n.Units[i]);
        }
    }
}

// Per family: an old block one byte short fails, a version without an entry is read as the current
// layout when its length fits it and fails when it fits nothing.
TEST_F(OldFamiliesHistory, MalformedBlocks) {
    for (const char* name : {"ZVC 1", "MUIC 1", "SMG 0", "CA_CA 0", "DPA 0", "CPP 0", "PEIS 0", "VASP"}) {
        SCOPED_TRACE(name);
        const bool vasp = std::string(name) == "VASP";
        const int code = vasp ? 93 : Case(name).Code;
        datafiles::TParamBlock block;
        if (!vasp) {
            const TFamCase& c = Case(name);
            std::vector<uint8_t> bytes =
                StoredBlock(c.Version, 2, c.StoredCount,
                            {FamOldSweep(FamWords(c.Old), 0, {}), FamOldSweep(FamWords(c.Old), 1, {})});
            bytes.erase(bytes.end() - 257); // the last data byte
            datafiles::PutI32(bytes.data() + 1, datafiles::GetI32(bytes.data() + 1) - 1);
            EXPECT_FALSE(ReadStored(code, bytes, block));
            Boxes.Clear();
        }
        // The current layout under a version byte no entry takes (VASP: every version byte).
        const int count = catalogue::TechniqueTables().NB_PARAM_GRID[code];
        const int size = catalogue::StepSize(code, count, catalogue::TechniqueTables().PARAM_TYPE_FILE);
        TSweepValues sweep;
        for (int b = 0; b < size; ++b)
            sweep.push_back(u8(b + 1));
        for (uint8_t version : {uint8_t{0}, uint8_t{9}}) {
            if (!vasp && version == 0) continue;
            ASSERT_TRUE(
                ReadStored(code, StoredBlock(version, 1, static_cast<int16_t>(count), {sweep}), block));
            EXPECT_EQ(block.pBuf, SweepsBytes({sweep}));
            TSweepValues longer = sweep;
            longer.push_back(u8(0));
            EXPECT_FALSE(
                ReadStored(code, StoredBlock(version, 1, static_cast<int16_t>(count), {longer}), block));
        }
        if (vasp) {
            EXPECT_EQ(count, 12);
            EXPECT_EQ(size, 36);
        }
    }
}

// The label sets as the text reader fills them: every ZVC set writes codes 10 and 18 alike; the SMG
// version-0 set gives 39 fields of 108 bytes with the second "Analog In #" a byte.
TEST_F(OldFamiliesHistory, LabelSetsAsTheTextReaderFillsThem) {
    auto t = std::make_unique<TOldTitleTables>();
    for (const char* name :
         {"SetZVCOldTitles0", "SetZVCOldTitles0b", "SetZVCOldTitles1", "SetZVCOldTitles2"}) {
        SCOPED_TRACE(name);
        FillLabelSet(*FindLabelSet(name), *t);
        EXPECT_EQ(t->Counts[10], t->Counts[18]);
        for (int i = 0; i < t->Counts[10]; ++i) {
            EXPECT_EQ(t->Titles[10][i], t->Titles[18][i]);
            EXPECT_EQ(t->Types[10][i], t->Types[18][i]);
            EXPECT_EQ(t->Kinds[10][i], t->Kinds[18][i]);
        }
    }
    EXPECT_EQ(t->Titles[10][5], "IM");
    FillLabelSet(*FindLabelSet("SetZVCOldTitles0"), *t);
    EXPECT_EQ(t->Titles[10][11], "Bandwidth");
    FillLabelSet(*FindLabelSet("SetZVCOldTitles0b"), *t);
    EXPECT_EQ(t->Titles[18][11], "filter");
    EXPECT_EQ(t->Titles[18][0], "tr1 (h:m:s)");
    EXPECT_EQ(t->Titles[18][5], "IM (\xB5"
                                "A)");
    EXPECT_EQ(t->Kinds[18][11], 9);

    FillLabelSet(*FindLabelSet("SetSMGOldTitles0"), *t);
    EXPECT_EQ(t->Counts[43], 39);
    EXPECT_EQ(catalogue::StepSize(43, 39, t->Types), 108);
    EXPECT_EQ(t->Titles[43][33], "Analog In #");
    EXPECT_EQ(t->Types[43][33], 1);
    EXPECT_EQ(catalogue::TypeWidth(t->Types[43][33]), 1);
}

// The text reader's attempts: the layout-1 tables of 55 and 80 are tried before layout 0, 60's layout 0
// first; each label set goes with its own layout's converter; VASP has none.
TEST_F(OldFamiliesHistory, TextAttempts) {
    auto names = [](int code) {
        std::vector<std::string> out;
        for (const TResolvedAttempt& a : TextAttempts(code))
            out.push_back(std::string(a.LabelSet->Name) + " " + a.Converter->Name);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(55), (V{"SetOCVLUOldTitles1 CopyOCVLUparam1_2", "SetOCVLUOldTitles0 CopyOCVLUparam0_2"}));
    EXPECT_EQ(names(80), (V{"SetPDPLUOldTitles1 CopyPDPLUparam1_2", "SetPDPLUOldTitles0 CopyPDPLUparam0_2"}));
    EXPECT_EQ(names(60),
              (V{"SetPEISLUOldTitles0 CopyPEISLUparam0_2", "SetPEISLUOldTitles1 CopyPEISLUparam1_2"}));
    EXPECT_EQ(names(10), names(18));
    EXPECT_EQ(names(10), (V{"SetZVCOldTitles2 CopyZVCparam2_3", "SetZVCOldTitles1 CopyZVCparam1_3",
                            "SetZVCOldTitles0 CopyZVCparam0_3", "SetZVCOldTitles0b CopyZVCparam0_3"}));
    EXPECT_EQ(names(3), (V{"SetMUICOldTitles1 CopyMUICparam1_2", "SetMUICOldTitles0 CopyMUICparam0_2"}));
    EXPECT_EQ(names(43), (V{"SetSMGOldTitles1 CopySMGparam1_2", "SetSMGOldTitles0 CopySMGparam0_2"}));
    EXPECT_EQ(names(79), (V{"SetCPPLUOldTitles1 CopyCPPLUparam1_2", "SetCPPLUOldTitles0 CopyCPPLUparam0_2"}));
    EXPECT_TRUE(names(93).empty());
    // The layout-1 sets of 55, 80 and 60 as decided: 55 ends in the integer "E Range", 80 has the byte
    // "Average" at +39, 60 is the current layout without "ts unit".
    auto slots = [](const char* set) { return LabelSetSlots(*FindLabelSet(set)); };
    ASSERT_EQ(slots("SetOCVLUOldTitles1").size(), 4u);
    EXPECT_STREQ(slots("SetOCVLUOldTitles1")[3].Label, "E Range");
    EXPECT_EQ(slots("SetOCVLUOldTitles1")[3].Type, 6);
    EXPECT_EQ(slots("SetOCVLUOldTitles1")[3].Offset, 12);
    ASSERT_EQ(slots("SetPDPLUOldTitles1").size(), 18u);
    EXPECT_STREQ(slots("SetPDPLUOldTitles1")[12].Label, "Average");
    EXPECT_EQ(slots("SetPDPLUOldTitles1")[12].Offset, 39);
    EXPECT_EQ(slots("SetPDPLUOldTitles1")[12].Type, 20);
    const auto peis = slots("SetPEISLUOldTitles1");
    ASSERT_EQ(peis.size(), 18u);
    for (size_t i = 0; i < peis.size(); ++i) {
        const int field = static_cast<int>(i < 3 ? i : i + 1);
        EXPECT_EQ(peis[i].Label, catalogue::TechniqueTables().PARAM_TITLE[60][field]) << i;
        EXPECT_EQ(peis[i].Type, catalogue::TechniqueTables().PARAM_TYPE_FILE[60][field]) << i;
        EXPECT_EQ(peis[i].Kind, catalogue::TechniqueTables().PARAM_KIND[60][field]) << i;
    }
}

} // namespace
} // namespace lu::history::test
