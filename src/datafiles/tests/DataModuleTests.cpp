#include <gtest/gtest.h>

#include <limits>

#include "DataFileBuilder.h"
#include "TempProgramFolder.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/DataModule.h"
#include "datafiles/FileAccess.h"
#include "datafiles/VarCatalogue.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

TFileVarRec Header(std::initializer_list<int> ids, int32_t points = 0) {
    TFileVarRec h;
    h.NbPoints = points;
    size_t k = 0;
    for (int id : ids)
        h.VarIds[k++] = static_cast<uint16_t>(id);
    h.NbVar = static_cast<uint8_t>(k);
    return h;
}

// One point of ids 1, 4, 6 (flag byte, double time, single Ewe): 13 bytes.
std::vector<uint8_t> Point146(uint8_t flags, double t, float ewe) {
    std::vector<uint8_t> p(13);
    p[0] = flags;
    PutF64(&p[1], t);
    PutF32(&p[9], ewe);
    return p;
}

class DataModuleTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const TDataFileBuilder& b) {
        Folder.WriteFile(name, b.Text());
        return Folder.Root() + name;
    }
    std::string FileWithPoints(const std::string& name, const std::vector<std::vector<uint8_t>>& points,
                               int32_t declared = -1) {
        auto data = DataHeader(declared < 0 ? static_cast<int32_t>(points.size()) : declared, {1, 4, 6});
        for (const auto& p : points)
            Append(data, p);
        TDataFileBuilder b;
        b.Module(kSetShort, {6, 0}).Module(kDataShort, data, 2);
        return Write(name, b);
    }
    lu::test::TTempProgramFolder Folder;
};

TEST_F(DataModuleTest, PointLayoutFromTheIdList) {
    auto h = Header({1, 2, 3, 4, 6, 8});
    int16_t size = 0;
    TVarOffsets off{};
    CalcFromXLQheader(h, size, off, false);
    EXPECT_EQ(size, 17);
    EXPECT_EQ((std::vector<int>{off[1], off[2], off[3], off[4], off[5], off[6]}),
              (std::vector<int>{0, 0, 0, 1, 9, 13}));
    // A flag variable after others still shares the first flag byte.
    auto g = Header({4, 1, 6, 65});
    CalcFromXLQheader(g, size, off, false);
    EXPECT_EQ(size, 13);
    EXPECT_EQ(off[2], 8);
    EXPECT_EQ(off[4], 8);
}

// A header whose 200 slots all hold an id lists 199 variables: the last slot is never counted. A file
// written that way (count byte 199, points of 199 singles) opens with every point where it was stored.
TEST_F(DataModuleTest, AFullHeaderListsOneHundredNinetyNineVariables) {
    TFileVarRec h;
    for (auto& id : h.VarIds)
        id = 6;
    h.NbVar = 0;
    int16_t size = 0;
    TVarOffsets off{};
    CalcFromXLQheader(h, size, off, false);
    EXPECT_EQ(h.NbVar, 199);
    EXPECT_EQ(size, 199 * 4);
    EXPECT_EQ(off[199], 198 * 4);
    EXPECT_EQ(off[200], 0);

    std::vector<uint8_t> data(405, 0);
    PutI32(data.data(), 3);
    data[4] = 199;
    for (size_t k = 0; k < 200; ++k)
        PutI16(data.data() + 5 + 2 * k, 6);
    for (int p = 0; p < 3; ++p) {
        std::vector<uint8_t> point(199 * 4);
        for (size_t k = 0; k < 199; ++k)
            PutF32(&point[4 * k], static_cast<float>(1000 * (p + 1) + (k == 0 ? 0 : 1)));
        Append(data, point);
    }
    TDataFileBuilder b;
    b.Module(kSetShort, {6, 0}).Module(kDataShort, data, 2);
    const auto path = Write("full.kxr", b);
    TFileVarRec fh;
    TDataFileRec r;
    ASSERT_TRUE(OpenFileData(path, fh, r));
    EXPECT_EQ(fh.NbPoints, 3);
    EXPECT_EQ(fh.NbVar, 199);
    EXPECT_EQ(r.PointSize, 199 * 4);
    for (int p = 0; p < 3; ++p) {
        double v = 0;
        ASSERT_TRUE(GetPointValue(p, 1, fh, r, v)) << p;
        EXPECT_EQ(v, 1000 * (p + 1)) << p;
    }
}

// An id outside the catalogue has no known width: the data module is refused, naming the id, rather
// than read with a guessed width that would shift every later column; the settings stay readable.
TEST_F(DataModuleTest, AnUnknownVariableIdRefusesTheDataModule) {
    for (int unknown : {999, 0x7FFF, 441, -1}) {
        // Ids 4 (double), unknown, 6 and 8 (singles): a writer that knew the id might have used any width.
        auto data = DataHeader(2, {4, unknown, 6, 8});
        Append(data, std::vector<uint8_t>(2 * 25, 0x11));
        TDataFileBuilder b;
        b.Module(kSetShort, {6, 0}).Module(kDataShort, data, 2);
        const auto path = Write("unknown.kxr", b);
        TakeDataLogLines();
        TFileVarRec h;
        TDataFileRec r;
        EXPECT_FALSE(OpenFileData(path, h, r)) << unknown;
        const auto lines = TakeDataLogLines();
        const int stored = static_cast<uint16_t>(unknown);
        ASSERT_EQ(lines.size(), 1u) << unknown;
        EXPECT_NE(lines[0].find("unknown variable id " + std::to_string(stored)), std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find("unknown.kxr"), std::string::npos) << lines[0];
        int16_t code = 0;
        EXPECT_TRUE(ReadFileTechID(path, code));
        EXPECT_EQ(code, 6);
    }
}

TEST_F(DataModuleTest, OlderDataHeadersOpenWithTheSameLayout) {
    std::vector<uint8_t> v0(100, 0);
    PutI32(v0.data(), 1);
    v0[4] = 3;
    v0[5] = 1, v0[6] = 4, v0[7] = 6;
    Append(v0, Point146(2, 1.5, 0.25f));
    TDataFileBuilder b0;
    b0.Module(kDataShort, v0, 0);
    const auto p0 = Write("v0.kxr", b0);
    const auto p2 = FileWithPoints("v2.kxr", {Point146(2, 1.5, 0.25f)});
    TFileVarRec h0, h2;
    TDataFileRec r0, r2;
    ASSERT_TRUE(OpenFileData(p0, h0, r0));
    ASSERT_TRUE(OpenFileData(p2, h2, r2));
    EXPECT_EQ(h0.VarIds, h2.VarIds);
    EXPECT_EQ(r0.PointSize, r2.PointSize);
    EXPECT_EQ(r0.VarOffsets, r2.VarOffsets);
    EXPECT_EQ(r0.DataOffset, 52 + 57 + 100);
    EXPECT_EQ(r0.ExpCode, 0);
    EXPECT_EQ(r2.ExpCode, 6);
    double v = 0;
    ASSERT_TRUE(GetPointValue(0, 3, h0, r0, v));
    EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST_F(DataModuleTest, DecodingAndRangeFlags) {
    std::vector<uint8_t> undefined = Point146(0x0B, 2.0, 0);
    PutU32(&undefined[9], 0xFFFFFFFFu);
    const auto path =
        FileWithPoints("f.kxr", {Point146(0x0E, -1.0, 1000.0f), undefined, Point146(1, 3, 999.0f)});
    TFileVarRec h;
    TDataFileRec r;
    ASSERT_TRUE(OpenFileData(path, h, r));
    double v = 0;
    const uint8_t* field = nullptr;
    bool out = false, cut = false;
    ASSERT_TRUE(GetPointVarData(0, 3, h, r, v, &field, out, cut));
    EXPECT_TRUE(out); // Ewe of 1000 V
    ASSERT_TRUE(GetPointVarData(0, 2, h, r, v, &field, out, cut));
    EXPECT_TRUE(out); // negative time
    ASSERT_TRUE(GetPointVarData(2, 3, h, r, v, &field, out, cut));
    EXPECT_FALSE(out);
    EXPECT_FALSE(GetPointVarData(1, 3, h, r, v, &field, out, cut)); // all bits set: not available
    EXPECT_EQ(v, 0.0);
    ASSERT_TRUE(GetPointVarData(1, 1, h, r, v, &field, out, cut));
    EXPECT_EQ(v, 3.0); // mode: bits 0-1 of 0x0B
    uint8_t mode = 0;
    ASSERT_TRUE(GetPointMode(0, 1, h, r, mode));
    EXPECT_EQ(mode, 2);
    float single = 0;
    EXPECT_FALSE(GetPointSingle(1, 3, h, r, single));
    EXPECT_FALSE(GetPointVarData(3, 1, h, r, v, &field, out, cut)); // past the last point
    EXPECT_FALSE(GetPointVarData(0, 4, h, r, v, &field, out, cut)); // past the last variable
    EXPECT_FALSE(GetPointVarData(0, 0, h, r, v, &field, out, cut));
}

TEST_F(DataModuleTest, CacheWindowAndCutFiles) {
    std::vector<std::vector<uint8_t>> pts;
    for (int i = 0; i < 6000; ++i)
        pts.push_back(Point146(1, i, static_cast<float>(i) / 1000));
    const auto path = FileWithPoints("big.kxr", pts);
    TFileVarRec h;
    TDataFileRec r;
    ASSERT_TRUE(OpenFileDataCache(path, h, r));
    EXPECT_EQ(r.CacheCapacity, 65520 / 13);
    double v = 0;
    ASSERT_TRUE(GetPointValue(5999, 2, h, r, v));
    EXPECT_EQ(v, 5999);
    EXPECT_EQ(r.LastCachedPoint, 5999);
    EXPECT_EQ(r.FirstCachedPoint, 6000 - r.CacheCapacity);
    ASSERT_TRUE(GetPointValue(3, 2, h, r, v));
    EXPECT_EQ(r.FirstCachedPoint, 3);

    // A file cut inside its last point: earlier points read, the count drops, the flag tells.
    const std::string full = Folder.ReadFile("big.kxr");
    Folder.WriteFile("cut.kxr", full.substr(0, full.size() - 5));
    TDataFileRec rc;
    TFileVarRec hc = h;
    rc.FileName = Folder.Root() + "cut.kxr";
    rc.DataOffset = r.DataOffset;
    rc.PointSize = r.PointSize;
    rc.VarOffsets = r.VarOffsets;
    bool out = false, cut = false;
    EXPECT_FALSE(GetPointVarData(5999, 2, hc, rc, v, nullptr, out, cut));
    EXPECT_TRUE(cut);
    EXPECT_EQ(hc.NbPoints, 5999);
    EXPECT_TRUE(GetPointValue(5998, 2, hc, rc, v));
}

TEST_F(DataModuleTest, OpenRefusesBadHeadersAndRecoversACutAppend) {
    auto data = DataHeader(2, {1, 4, 6});
    Append(data, Point146(1, 0, 0));
    Append(data, Point146(1, 1, 0));
    // An append cut between the count and the length: count 2, the module length says 1 point, both
    // points in the file, data module last: both whole points are kept, none hidden.
    TDataFileBuilder b;
    b.Module(kDataShort, data, 2, 405 + 13);
    TFileVarRec h;
    TDataFileRec r;
    ASSERT_TRUE(OpenFileData(Write("cnt.kxr", b), h, r));
    EXPECT_EQ(h.NbPoints, 2);
    double t = -1;
    EXPECT_TRUE(GetPointValue(1, 2, h, r, t));
    EXPECT_EQ(t, 1.0);
    ClearFileRecord(h, r);
    // The same count with only part of the second point written: the whole first point only.
    auto partial = data;
    partial.resize(partial.size() - 4);
    TDataFileBuilder pb;
    pb.Module(kDataShort, partial, 2, 405 + 13);
    ASSERT_TRUE(OpenFileData(Write("cntpart.kxr", pb), h, r));
    EXPECT_EQ(h.NbPoints, 1);
    ClearFileRecord(h, r);
    // The same with a module after the data module: refused.
    auto one = DataHeader(2, {1, 4, 6});
    Append(one, Point146(1, 0, 0));
    TDataFileBuilder c;
    c.Module(kDataShort, one, 2).Module(kCommentShort, {'x'});
    EXPECT_FALSE(OpenFileData(Write("cnt2.kxr", c), h, r));
    // No variables, negative or huge counts, headers cut short.
    struct Case {
        const char* name;
        int32_t points;
        std::initializer_list<int> ids;
        int32_t length;
    };
    const Case cases[] = {{"novar.kxr", 0, {}, 405},
                          {"neg.kxr", -5, {1, 4, 6}, 405},
                          {"huge.kxr", 0x7FFFFFFF, {1, 4, 6}, 405},
                          {"short.kxr", 0, {1, 4, 6}, 300}};
    for (const auto& k : cases) {
        auto d = DataHeader(k.points, k.ids);
        d.resize(static_cast<size_t>(std::min<int32_t>(k.length, 405)));
        TDataFileBuilder e;
        e.Module(kDataShort, d, 2, k.length);
        const auto p = Write(k.name, e);
        const std::string before = Folder.ReadFile(k.name);
        TFileVarRec hh;
        TDataFileRec rr;
        if (std::string(k.name) == "huge.kxr") {
            // A huge count on a last module is brought down to the (zero) points present.
            EXPECT_TRUE(OpenFileData(p, hh, rr)) << k.name;
            EXPECT_EQ(hh.NbPoints, 0);
        } else {
            EXPECT_FALSE(OpenFileData(p, hh, rr)) << k.name;
        }
        EXPECT_EQ(Folder.ReadFile(k.name), before) << k.name; // readers never write
    }
}

// A data module whose length was damaged (far past the end of the file, or short of its count) ends at
// the module after it: the loop, LOG and comments modules are never read as points.
TEST_F(DataModuleTest, TheModulesAfterADamagedDataModuleAreNoPoints) {
    auto data = DataHeader(5, {1, 4, 6});
    for (int i = 0; i < 5; ++i)
        Append(data, Point146(1, i, 0.5f));
    const std::vector<uint8_t> loops(16, 7), log(300, 'L'), comment(40, 'c');
    for (const int32_t length : {0x7FFFFFF0, 405 + 13}) {
        SCOPED_TRACE(length);
        TDataFileBuilder b;
        b.Module(kSetShort, {6, 0})
            .Module(kDataShort, data, 2, length)
            .Module(kLoopShort, loops)
            .Module(kLogShort, log)
            .Module(kCommentShort, comment);
        TFileVarRec h;
        TDataFileRec r;
        ASSERT_TRUE(OpenFileData(Write("damaged.kxr", b), h, r));
        EXPECT_EQ(h.NbPoints, 5);
        for (int32_t i = 0; i < 5; ++i) {
            double t = -1;
            EXPECT_TRUE(GetPointValue(i, 2, h, r, t));
            EXPECT_EQ(t, i);
        }
        ClearFileRecord(h, r);
    }
}

TEST_F(DataModuleTest, TruncatedAtEveryOffsetNeverCrashes) {
    const auto path = FileWithPoints("t.kxr", {Point146(1, 0, 0), Point146(1, 1, 1)});
    const std::string full = Folder.ReadFile("t.kxr");
    for (size_t n = 0; n < full.size(); ++n) {
        Folder.WriteFile("t.kxr", full.substr(0, n));
        TFileVarRec h;
        TDataFileRec r;
        if (OpenFileData(path, h, r)) {
            // Points cut away fail to read and lower the count; the others read.
            const int complete =
                std::min<int>(2, std::max<int>(0, (static_cast<int>(n) - r.DataOffset) / 13));
            double v = 0;
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(GetPointValue(i, 2, h, r, v), i < complete) << n;
            EXPECT_EQ(h.NbPoints, complete) << n;
        }
    }
}

TEST_F(DataModuleTest, ComputableVariables) {
    auto h = Header({4, 6, 8, 9, 10, 11, 12, 13, 36, 35});
    TDataFileRec r;
    r.ExpCode = 6;
    int index = 0;
    ASSERT_TRUE(GetVarIndex(h, r, 121, index));
    EXPECT_EQ(index, 10 + 4 + 1);
    EXPECT_EQ(GetCalcVarIds(6, h), (std::vector<int>{37, 38, 119, 120, 121, 122, 70}));
    EXPECT_EQ(GetCalcVarIds(13, Header({4, 6, 11})), (std::vector<int>{66, 67, 68, 79, 70}));
    EXPECT_TRUE(GetVarIndex(h, r, 19, index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(GetVarIndex(h, r, 20, index));
    int pos = -1;
    EXPECT_FALSE(FindVarPosition(h, 999, pos));
    EXPECT_EQ(pos, 0);
}

TEST_F(DataModuleTest, ComputedValues) {
    // |Z| 2 at -90 degrees: Re 0, -Im 2; |Y| 0.5 at +90.
    auto data = DataHeader(1, {4, 36, 35});
    std::vector<uint8_t> p(16);
    PutF64(&p[0], 1.0);
    PutF32(&p[8], 2.0f);
    PutF32(&p[12], -90.0f);
    Append(data, p);
    TDataFileBuilder b;
    b.Module(kDataShort, data, 2);
    TFileVarRec h;
    TDataFileRec r;
    ASSERT_TRUE(OpenFileData(Write("z.kxr", b), h, r));
    const auto pos = FindVarPositions(h);
    TPointFlags f;
    double v = 0;
    ASSERT_TRUE(CalcPointVarValue(0, 38, -1, f, v, r, h, 1.0, pos));
    EXPECT_NEAR(v, 2.0, 1e-6);
    ASSERT_TRUE(CalcPointVarValue(0, 121, -1, f, v, r, h, 1.0, pos));
    EXPECT_NEAR(v, 0.5, 1e-6);
    ASSERT_TRUE(CalcPointVarValue(0, 122, -1, f, v, r, h, 1.0, pos));
    EXPECT_NEAR(v, 90.0, 1e-6);
    ASSERT_TRUE(CalcPointVarValue(0, 120, -1, f, v, r, h, 1.0, pos));
    EXPECT_NEAR(v, 0.5, 1e-6);
    EXPECT_FALSE(CalcPointVarValue(0, 66, -1, f, v, r, h, 1.0, pos));
}

TEST_F(DataModuleTest, CopyChunks) {
    TFileVarRec h;
    h.NbPoints = 10000;
    int32_t n = 0, lastBytes = 0, lastPts = 0, bytes = 0, per = 0;
    CalcCopyChunks(h, 13, n, lastBytes, lastPts, bytes, per);
    EXPECT_EQ(per, 5040);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(lastPts, 10000 - 5040);
    EXPECT_EQ(lastBytes, lastPts * 13);
    h.NbPoints = 100;
    CalcCopyChunks(h, 13, n, lastBytes, lastPts, bytes, per);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(per, 100);
    EXPECT_EQ(lastPts, 0);
}

} // namespace

// Many points read in one block decode as GetPointVarData decodes them one by one; a cut file gives
// its whole points only, a missing file none, and a position outside the point has no decoder.
TEST_F(DataModuleTest, BlockReadDecodesAsThePointReader) {
    std::vector<std::vector<uint8_t>> pts;
    for (int i = 0; i < 300; ++i)
        pts.push_back(Point146(static_cast<uint8_t>(i % 4), i * 0.5,
                               i % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : i / 8.0f));
    const auto path = FileWithPoints("block.kxr", pts);
    TFileVarRec h;
    TDataFileRec r;
    ASSERT_TRUE(OpenFileData(path, h, r));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadPointBlock(r, 10, 200, bytes), 200);
    ASSERT_EQ(bytes.size(), 200u * 13);
    for (int k = 1; k <= 3; ++k) {
        TFieldDecoder d;
        ASSERT_TRUE(MakeFieldDecoder(h, r, k, d));
        for (int i = 10; i < 210; ++i) {
            double one = 0, block = 0;
            bool o1 = false, o2 = false, cut = false;
            const bool ok = GetPointVarData(i, k, h, r, one, nullptr, o1, cut);
            EXPECT_EQ(d.Decode(bytes.data() + (i - 10) * 13, block, o2), ok) << k << " " << i;
            if (ok) {
                EXPECT_EQ(block, one) << k << " " << i;
            }
            EXPECT_EQ(o1, o2);
        }
    }
    TFieldDecoder none;
    EXPECT_FALSE(MakeFieldDecoder(h, r, 0, none));
    EXPECT_FALSE(MakeFieldDecoder(h, r, 4, none));

    EXPECT_EQ(ReadPointBlock(r, 290, 50, bytes), 10); // past the end: the points there are
    EXPECT_EQ(bytes.size(), 10u * 13);
    const std::string full = Folder.ReadFile("block.kxr");
    Folder.WriteFile("block-cut.kxr", full.substr(0, full.size() - 5));
    TDataFileRec cut = r;
    cut.FileName = Folder.Root() + "block-cut.kxr";
    EXPECT_EQ(ReadPointBlock(cut, 0, 300, bytes), 299);
    cut.FileName = Folder.Root() + "missing.kxr";
    EXPECT_EQ(ReadPointBlock(cut, 0, 300, bytes), 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadPointBlock(r, -1, 10, bytes), 0);
    EXPECT_EQ(ReadPointBlock(r, 0, 0, bytes), 0);
}
