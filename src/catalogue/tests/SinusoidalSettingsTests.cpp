/*
 * Checks that frequency and amplitudes are read correctly from the settings of a data file, and
 * that an older parameter layout is converted to the current one. A fake loader bound to the
 * catalogue services stands in for the file reader, so the tests build blocks by hand and place
 * values at fixed byte offsets. The readers must check code, parameter count and data length
 * before trusting a block, and fall back to defaults otherwise.
 */
#include <gtest/gtest.h>
#include "catalogue/Services.h"

#include <bit>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "catalogue/SinusoidalSettings.h"
#include "catalogue/TechniqueCatalogue.h"

namespace lu::catalogue {
namespace {

using datafiles::TParamBlock;

// The bytes are written low byte first on any host. Nothing checks the range, so pBuf must already
// hold at least offset + 4 bytes.
void PutFloat(TParamBlock& b, size_t offset, float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b.pBuf[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

float GetFloat(const TParamBlock& b, size_t offset) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(b.pBuf[offset + i]) << (8 * i);
    return std::bit_cast<float>(bits);
}

// The block claims one step of the given size. A test that needs more steps passes the total size
// and raises NbSweep itself.
TParamBlock Block(uint16_t nbParam, size_t size) {
    TParamBlock b;
    b.NbSweep = 1;
    b.NbParam = nbParam;
    b.pBuf.assign(size, 0);
    b.BufSize = static_cast<int32_t>(size);
    return b;
}

// A data file stand-in: answers with the code and block it was given.
class TFakeLoader : public IFileSettingsLoader {
public:
    bool Ok = true;
    uint16_t Code = 0;
    TParamBlock Data;
    bool LoadFileSettings(const std::string&, uint16_t& expCode, TParamBlock& block) override {
        // Code and block are handed over even when the answer is false, so a reader has to go by
        // the return value.
        expCode = Code;
        block = Data;
        return Ok;
    }
};

// The services refer to Loader, which is a member of the fixture, so it has to be unbound before
// the fixture is destroyed. The file itself must exist because a missing path is treated
// differently; its content plays no part, as the fake loader does not open it.
class SinusoidalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CatalogueServices().FileSettingsLoader.Bind(&Loader);
        Tmp.WriteFile("data/run.kxr", "x");
        File = Tmp.Root() + "data/run.kxr";
    }
    void TearDown() override { CatalogueServices().FileSettingsLoader.Unbind(); }

    test::TTempProgramFolder Tmp;
    test::TScriptedMessageBoxes Boxes;
    TFakeLoader Loader;
    std::string File;
};

// The two techniques keep the same quantities at different offsets: frequency at byte 0, its unit
// at 4 and the amplitude at 5 for code 95, against 5, 9 and 10 for code 126. The unit scales the
// frequency, so 2.5 with unit 1 gives 2500.
TEST_F(SinusoidalSettingsTest, ConstantAmplitudeRecord) {
    Loader.Code = 95;
    Loader.Data = Block(9, 27);
    PutFloat(Loader.Data, 0, 2.5f);
    Loader.Data.pBuf[4] = 1; // kHz
    PutFloat(Loader.Data, 5, 20.0f);
    float freq = 0, va = 0;
    EXPECT_TRUE(ReadCASPFileSettings(File, freq, va));
    EXPECT_FLOAT_EQ(freq, 2500.0f);
    EXPECT_FLOAT_EQ(va, 20.0f);

    Loader.Code = 126;
    Loader.Data = Block(13, 43);
    PutFloat(Loader.Data, 5, 3.0f);
    Loader.Data.pBuf[9] = 2; // Hz
    PutFloat(Loader.Data, 10, 0.01f);
    EXPECT_TRUE(ReadCASP2FileSettings(File, freq, va));
    EXPECT_FLOAT_EQ(freq, 3.0f);
    // The amplitude of this technique is returned multiplied by 1000, so 0.01 becomes 10; for code
    // 95 the stored 20 came back unscaled.
    EXPECT_EQ(va, 0.01f * 1000.0f);
}

// Unit 3 scales the frequency by 0.001. The two amplitudes are at bytes 10 and 15, each followed
// by the one-byte value returned in r1 or r2, and are not scaled.
TEST_F(SinusoidalSettingsTest, LargeAmplitudeRecordAndRefusals) {
    Loader.Code = 91;
    Loader.Data = Block(16, 43);
    PutFloat(Loader.Data, 5, 1.0f);
    Loader.Data.pBuf[9] = 3; // mHz
    PutFloat(Loader.Data, 10, -0.2f);
    Loader.Data.pBuf[14] = 2;
    PutFloat(Loader.Data, 15, 0.3f);
    Loader.Data.pBuf[19] = 1;
    float freq = 0, e1 = 0, e2 = 0;
    uint8_t r1 = 0, r2 = 0;
    EXPECT_TRUE(ReadLASVFileSettings(File, freq, e1, e2, r1, r2));
    EXPECT_FLOAT_EQ(freq, 1e-3f);
    EXPECT_FLOAT_EQ(e1, -0.2f);
    EXPECT_FLOAT_EQ(e2, 0.3f);
    EXPECT_EQ(r1, 2);
    EXPECT_EQ(r2, 1);

    // Another technique, another layout, a short block, a failed read: defaults and false.
    auto expectDefaults = [&](const char* why) {
        SCOPED_TRACE(why);
        // The outputs start at 7, which is none of the defaults, so each default must really have
        // been written.
        freq = e1 = e2 = 7;
        r1 = r2 = 7;
        EXPECT_FALSE(ReadLASVFileSettings(File, freq, e1, e2, r1, r2));
        EXPECT_EQ(freq, 1.0f);
        EXPECT_EQ(e1, 0.0f);
        EXPECT_EQ(e2, 0.01f);
        EXPECT_EQ(r1, 4);
        EXPECT_EQ(r2, 4);
    };
    Loader.Code = 95;
    expectDefaults("exp code 95");
    Loader.Code = 91;
    Loader.Data.NbParam = 15;
    expectDefaults("15 parameters");
    // The parameter count is right again here, so it is the 10 bytes of data that cause the
    // refusal.
    Loader.Data = Block(16, 10);
    expectDefaults("short data");
    Loader.Ok = false;
    expectDefaults("unreadable");

    float keep = 5, keepVa = 6;
    // A missing file returns false before the outputs are touched. Without a bound loader the file
    // is found but cannot be read, and the defaults are written, so 5 becomes 1.
    EXPECT_FALSE(ReadCASPFileSettings(Tmp.Root() + "missing.kxr", keep, keepVa));
    EXPECT_EQ(keep, 5.0f);
    EXPECT_EQ(keepVa, 6.0f);
    CatalogueServices().FileSettingsLoader.Unbind();
    EXPECT_FALSE(ReadCASPFileSettings(File, keep, keepVa));
    EXPECT_EQ(keep, 1.0f);
}

TEST_F(SinusoidalSettingsTest, OlderLayoutAndItsConversion) {
    uint8_t counts[kMaxExpCode + 1] = {};
    // Static storage keeps this large table of strings off the stack.
    static std::string titles[kMaxExpCode + 1][NB_PARAM_MAX];
    static TParamTypeTable types = {};
    static uint8_t kinds[kMaxExpCode + 1][NB_PARAM_MAX] = {};
    SetLASVOldTitles(counts, titles, types, kinds);
    EXPECT_EQ(counts[91], 14);
    EXPECT_EQ(titles[91][11], "I Range");
    EXPECT_EQ(StepSize(91, 14, types), 35);
    EXPECT_EQ(kinds[91][13], 0);
    EXPECT_EQ(types[91][13], 6);

    // The bytes count up from 1 to 70, so no two are equal and a copied byte reveals where it came
    // from.
    TParamBlock oldBlock = Block(14, 70);
    oldBlock.NbSweep = 2;
    for (size_t i = 0; i < 70; ++i)
        oldBlock.pBuf[i] = static_cast<uint8_t>(i + 1);
    TParamBlock newBlock = Block(16, 86);
    newBlock.NbSweep = 2;
    const float extras[2] = {-1.5f, 2.5f};
    // Two floats are inserted into each step, which grows it from 35 to 35 + 2 * 4 = 43 bytes.
    // Bytes 0 to 28 keep their place, the floats take 29 to 36, and old bytes 29 to 34 move up by
    // 8. In the second step old byte 35 + 29 = 64 therefore lands at 43 + 37 = 80.
    CopyLASVparam0_1(newBlock, oldBlock, 43, 35, extras);
    for (size_t step = 0; step < 2; ++step) {
        const size_t n = step * 43, o = step * 35;
        EXPECT_EQ(newBlock.pBuf[n + 0], oldBlock.pBuf[o + 0]);
        EXPECT_EQ(newBlock.pBuf[n + 28], oldBlock.pBuf[o + 28]);
        EXPECT_EQ(GetFloat(newBlock, n + 29), -1.5f);
        EXPECT_EQ(GetFloat(newBlock, n + 33), 2.5f);
        EXPECT_EQ(newBlock.pBuf[n + 37], oldBlock.pBuf[o + 29]); // I Range
        EXPECT_EQ(newBlock.pBuf[n + 38], oldBlock.pBuf[o + 30]); // Bandwidth
        EXPECT_EQ(newBlock.pBuf[n + 42], oldBlock.pBuf[o + 34]); // last byte of nc cycles
    }
    EXPECT_TRUE(Boxes.Texts().empty());

    TParamBlock untouched = Block(16, 43);
    // A step size of 34 is reported in a message box and nothing is copied.
    CopyLASVparam0_1(untouched, oldBlock, 43, 34, extras);
    EXPECT_EQ(untouched.pBuf, std::vector<uint8_t>(43, 0));
    EXPECT_EQ(Boxes.Texts().at(0), "CopyLASVparam0_1() oSweepSize = 34 <> 35 !");
    // Step count beyond the data: nothing copied, nothing read outside.
    untouched.NbSweep = 5;
    CopyLASVparam0_1(untouched, oldBlock, 43, 35, extras);
    EXPECT_EQ(untouched.pBuf, std::vector<uint8_t>(43, 0));
}

} // namespace
} // namespace lu::catalogue
