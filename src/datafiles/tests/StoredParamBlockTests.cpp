/*
 * Checks how technique parameter blocks are read, converted from older layouts and written, and
 * how single values are fetched and scaled. The fixture defines small parameter tables and binds
 * the converter service to a map, so a test decides which converters exist and whether they
 * succeed. Reading picks an old layout from code, version and parameter count, then either calls
 * the named converter, takes the bytes as they are or refuses the block. The fake converters log
 * their calls and leave marks in the buffer, which shows which path was taken.
 */
#include <gtest/gtest.h>
#include <map>
#include "datafiles/Services.h"

#include <cmath>

#include "TempProgramFolder.h"
#include "ScriptedMessageBoxes.h"
#include "TestTables.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/StoredParamBlocks.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

// Nine header bytes, the values and 256 closing bytes. The length field counts all that follows
// it, so a correct one is the size of the values + 260. Callers pass it separately so that it can
// also be wrong.
std::vector<uint8_t> Block(uint8_t version, int32_t length, int16_t sweeps, int16_t params,
                           const std::vector<uint8_t>& values, uint8_t trailerByte = 0) {
    TByteWriter w;
    w.U8(version);
    w.I32(length);
    w.I16(sweeps);
    w.I16(params);
    w.Raw(values.data(), values.size());
    w.Bytes.insert(w.Bytes.end(), 256, trailerByte);
    return w.Bytes;
}

class StoredParamBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        Converters.clear();
        // A name that is not in the map yields an empty converter, which the reader must treat as
        // missing. The lambda holds this, so TearDown() has to unbind it before the fixture is
        // destroyed.
        DataFilesServices().ParamConverters.Bind([this](const std::string& name) {
            const auto it = Converters.find(name);
            return it == Converters.end() ? TParamConverter{} : it->second;
        });
        // Current layouts with the sweep sizes the stored formats give these codes.
        DefineSingles(T, 4, 23); // 92 + 1 byte below = 93
        T.PARAM_TYPE_FILE[4][23] = 1;
        T.NB_PARAM_GRID[4] = 24;
        DefineSingles(T, 6, 11);                                            // 44
        // Type 2 takes four bytes and type 1 takes one: 15 * 4 + 1 = 61.
        DefineRow(T, 24, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}); // 61
        DefineRow(
            T, 32,
            {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 1}); // 48 + 8 + ... = 61? only used for the choice
    }
    void TearDown() override { DataFilesServices().ParamConverters.Unbind(); }

    // Writes the bytes to a file and reads the block back.
    bool Read(int code, const std::vector<uint8_t>& bytes, TParamBlock& block,
              std::string* reason = nullptr) {
        Folder.WriteFile("b.bin", std::string(bytes.begin(), bytes.end()));
        int h = OpenFileShared(Folder.Root() + "b.bin", fmRead);
        float extras[2] = {-10, 10};
        bool ok = ReadTechParamBlock(T, h, code, extras, block, reason);
        CloseFileSafe(h);
        return ok;
    }
    void Record(const std::string& name, bool result = true) {
        Converters[name] = [this, name, result](TParamBlock& nb, const TParamBlock& ob, int32_t sweep,
                                                int32_t oldSweep, const float*) {
            Called.push_back(name);
            // In order: new sweep size, old sweep size, old parameter count, new parameter count.
            Sweeps = {sweep, oldSweep, ob.NbParam, nb.NbParam};
            if (result && !nb.pBuf.empty()) nb.pBuf[0] = 42;
            if (!result && !nb.pBuf.empty()) nb.pBuf[0] = 99; // a half-done conversion
            return result;
        };
    }
    std::map<std::string, TParamConverter> Converters;
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
    std::vector<std::string> Called;
    std::vector<int> Sweeps;
    // Each test gets its own tables, so the rows redefined in SetUp() do not reach other tests. T
    // refers to them and must stay declared after Tables, because members are initialised in that
    // order.
    std::unique_ptr<lu::catalogue::TTechniqueTables> Tables = lu::catalogue::BuildTechniqueTables(false);
    lu::catalogue::TTechniqueTables& T = *Tables;
};

TEST_F(StoredParamBlockTest, ConverterChoice) {
    struct Case {
        int code;
        uint8_t version;
        int32_t count;
        const char* converter;
    };
    // Code 4 with version 3 appears twice and differs only in the count: 18 selects the converter
    // of the oldest layout, 22 the one meant for version 3. An empty name means the block is read
    // as current.
    const Case cases[] = {
        {4, 3, 18, "CopyGCPLparam0_7"}, // the count alternative of the first row wins
        {4, 3, 22, "CopyGCPLparam3_7"},
        {4, 7, 24, ""},                // current version
        {4, 9, 24, ""},                // later version: current layout
        {32, 2, 17, "CopyLPparam2_3"}, // version rows first for this code
        {32, 0, 17, "CopyLPparam0_3"},
        {18, 1, 19, "CopyZVCparam1_3"}, // shares code 10's rows
        {119, 0, 27, "CopyGCPLparam6_7"},
        {9, 0, 3, ""}, // no older layouts
    };
    for (const auto& k : cases)
        EXPECT_EQ(FindOldLayout(k.code, k.version, k.count).Converter, k.converter) << k.code;
    EXPECT_EQ(ParamBlockVersion(4), 7);
    EXPECT_EQ(ParamBlockVersion(11), 1);
    EXPECT_EQ(ParamBlockVersion(9), 0);
}

TEST_F(StoredParamBlockTest, OlderLayoutGoesThroughItsConverter) {
    Record("CopyGCPLparam0_7");
    TParamBlock b;
    // Two old sweeps of 105 bytes make 210 bytes of values.
    ASSERT_TRUE(Read(4, Block(3, 2 * 105 + 260, 2, 18, std::vector<uint8_t>(210, 7), 0xAA), b));
    EXPECT_EQ(Called, std::vector<std::string>{"CopyGCPLparam0_7"});
    EXPECT_EQ(Sweeps, (std::vector<int>{93, 105, 18, 24}));
    EXPECT_EQ(b.NbParam, 24);
    // The buffer is sized for the new layout, two sweeps of 93 bytes, before the converter runs.
    EXPECT_EQ(b.BufSize, 2 * 93);
    // The closing bytes were 0xAA in the file; a converted block starts with them zeroed.
    EXPECT_EQ(b.pBuf[0], 42);
    for (auto x : b.Reserved)
        ASSERT_EQ(x, 0);
}

TEST_F(StoredParamBlockTest, RefusedOrMissingConversionFails) {
    TParamBlock b;
    std::string why;
    const auto bytes = Block(3, 2 * 105 + 260, 2, 18, std::vector<uint8_t>(210, 7));
    EXPECT_FALSE(Read(4, bytes, b, &why)); // nothing registered
    // The reason names the converter, so the user of an unsupported file can tell what is needed.
    EXPECT_NE(why.find("CopyGCPLparam0_7"), std::string::npos);
    Record("CopyGCPLparam0_7", false);
    EXPECT_FALSE(Read(4, bytes, b, &why));
    // The buffer stays allocated, but the 99 left by the failed converter must be gone.
    ASSERT_FALSE(b.pBuf.empty());
    for (auto x : b.pBuf)
        ASSERT_EQ(x, 0); // no half-set values
}

TEST_F(StoredParamBlockTest, WrongOldLengthFallsBackOnlyWhereAllowed) {
    Record("CopyCVparam01_4");
    Record("CopyCAparam0_6");
    TParamBlock b;
    // CV version 0 whose length fits the current layout (one sweep of 44), not the old one (69).
    ASSERT_TRUE(Read(6, Block(0, 44 + 260, 1, 11, std::vector<uint8_t>(44, 1)), b));
    // The converter is registered, so an empty log shows that the length ruled out the old layout,
    // not that a converter was lacking.
    EXPECT_TRUE(Called.empty());
    EXPECT_EQ(b.BufSize, 44);
    EXPECT_EQ(b.pBuf[0], 1);
    // CA version 0 in the same situation fails.
    EXPECT_FALSE(Read(24, Block(0, 61 + 260, 1, 16, std::vector<uint8_t>(61, 1)), b));
    // An older layout with no sequence fails its path; CV then reads it as current.
    EXPECT_TRUE(Read(6, Block(0, 260, 0, 11, {}), b));
}

TEST_F(StoredParamBlockTest, CurrentLayoutRoundTripAndBadBlocks) {
    // The file is created empty first, so that it can be opened for reading and writing.
    Folder.WriteFile("w.bin", "");
    int h = OpenFileShared(Folder.Root() + "w.bin", fmReadWrite);
    TParamBlock b;
    b.NbSweep = 0;
    b.NbParam = 11;
    b.Reserved.fill(5);
    ASSERT_TRUE(WriteTechParamBlock(h, b, 6));
    CloseFileSafe(h);
    const std::string bytes = Folder.ReadFile("w.bin");
    // The header is 1 + 4 + 2 + 2 = 9 bytes, and with no sweeps the 256 reserved bytes follow
    // directly.
    ASSERT_EQ(bytes.size(), 9u + 256);
    // The writer takes the version from the code it is given, here 6.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 4);
    EXPECT_EQ(GetI32(reinterpret_cast<const uint8_t*>(bytes.data()) + 1), 260);
    TParamBlock back;
    ASSERT_TRUE(Read(6, std::vector<uint8_t>(bytes.begin(), bytes.end()), back));
    EXPECT_TRUE(back.pBuf.empty());

    const std::vector<uint8_t> good = Block(4, 44 + 260, 1, 11, std::vector<uint8_t>(44, 3), 9);
    // Every shorter prefix must be refused, including those that lose only part of the closing
    // bytes.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(Read(6, {good.begin(), good.begin() + n}, back)) << n;
    // Four impossible headers: a negative length, a negative sweep count, sizes far beyond the
    // file (32000 sweeps of 44 bytes are 1408000), and 200 parameters where the layout has 11.
    EXPECT_FALSE(Read(6, Block(4, -1, 1, 11, std::vector<uint8_t>(44, 3)), back));
    EXPECT_FALSE(Read(6, Block(4, 44 + 260, -1, 11, std::vector<uint8_t>(44, 3)), back));
    EXPECT_FALSE(Read(6, Block(4, 0x7FFFFFFF, 32000, 11, std::vector<uint8_t>(44, 3)), back));
    EXPECT_FALSE(Read(6, Block(4, 44 + 260, 1, 200, std::vector<uint8_t>(44, 3)), back));
}

TEST_F(StoredParamBlockTest, GetParamReadsOneValue) {
    // The types 1, 5, 2 and 3 take 1, 2, 4 and 8 bytes, so a sweep has 15. Parameter 2 starts at
    // offset 3 and parameter 3 at offset 7; the second sweep adds 15 to both.
    DefineRow(T, 40, {1, 5, 2, 3, 0});
    TParamBlock b;
    b.NbParam = 4;
    b.NbSweep = 2;
    b.pBuf.assign(2 * 15, 0);
    b.BufSize = 30;
    PutF32(&b.pBuf[15 + 3], 2.5f);
    PutU64(&b.pBuf[15 + 7], 0xFFFFFFFFFFFFFFFFull);
    // Eight bytes, enough for the largest type.
    uint8_t out[8] = {};
    ASSERT_TRUE(GetParam(T, 40, 2, 1, out, b));
    EXPECT_FLOAT_EQ(GetF32(out), 2.5f);
    ASSERT_TRUE(GetParam(T, 40, 3, 1, out, b));
    EXPECT_TRUE(IsUndefinedBits64(GetU64(out)));
    EXPECT_FALSE(GetParam(T, 40, 2, 2, out, b)); // beyond the buffer
    EXPECT_FALSE(GetParam(T, 40, 4, 0, out, b)); // a type without value
    // Only the unknown type is reported in a message box; reading past the last sweep fails
    // silently.
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "GetParam() : unknown parameter type (PARAM_TYPE_FILE[40,4] = 0) !");
}

TEST(NormalizeValueUnit, StepsOfAThousand) {
    // idx is the unit the value starts in, and limit the highest unit it may reach.
    struct Case {
        float in;
        uint8_t idx, limit;
        float out;
        uint8_t outIdx;
    };
    // A step multiplies by 1000 and raises the index by one. -0.0000005 needs two: -0.0005, then
    // -0.5 at index 2. Zero stays put, and so does any value whose limit is already reached.
    const Case cases[] = {
        {0.0005f, 0, 4, 0.5f, 1},
        {0.0f, 0, 4, 0.0f, 0},
        {-0.0000005f, 0, 4, -0.5f, 2},
        {0.0005f, 0, 0, 0.0005f, 0},
        {0.0012345f, 0, 4, 1.2345f, 1},
        {2.5f, 1, 4, 2.5f, 1},
        {1e-6f, 0, 4, 0.001f, 1}, // 1e-6f x 1000 rounds to the single 0.001f, which ends the steps
        // The last step's product is a single (normalize_unit_reference.py): old currents and charges
        // keep their unit, a value whose three decimals lose a digit moves on.
        {-150.3f, 1, 4, -150.300003f, 1},
        {-33.3f, 1, 4, -33.2999992f, 1},
        {965.3269f, 1, 4, 965326.875f, 2},
        {0.0025f, 1, 4, 2.5f, 2},
        {-0.0025f, 1, 4, -2.5f, 2},
        {-31.7f, 1, 4, -31.7000008f, 1},
    };
    for (const auto& k : cases) {
        float v = k.in;
        uint8_t i = k.idx;
        NormalizeValueUnit(v, i, k.limit);
        // The tolerance is relative, so for an expected 0 the result must be exactly 0.
        EXPECT_NEAR(v, k.out, std::fabs(k.out) * 1e-5) << k.in;
        EXPECT_EQ(i, k.outIdx) << k.in;
    }
    // The undefined marker must come through unscaled, so its bits are checked instead of its
    // value.
    float u = UndefinedSingle();
    uint8_t i = 0;
    NormalizeValueUnit(u, i, 4);
    EXPECT_TRUE(IsUndefinedBits32(std::bit_cast<uint32_t>(u)));
}

} // namespace
