#pragma once
// Stored parameter blocks written field by field for the converter cases, independently of the layout
// tables: a version, NbSweep, NbParam and per sweep a list of typed values. It knows no layout.
#include <cstdint>
#include <string>
#include <vector>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/Services.h"
#include "datafiles/StoredParamBlocks.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "techniques/history/LayoutConverters.h"

#include <gtest/gtest.h>

namespace lu::history::test {

struct TTyped {
    enum EKind : uint8_t { U8, I16, U16, I32, U32, F32, F64, Raw } Kind;
    double Num = 0;
    std::vector<uint8_t> Bytes = {};
};

inline TTyped u8(int v) {
    return {TTyped::U8, static_cast<double>(v)};
}
inline TTyped i16(int v) {
    return {TTyped::I16, static_cast<double>(v)};
}
inline TTyped u16(int v) {
    return {TTyped::U16, static_cast<double>(v)};
}
inline TTyped i32(int32_t v) {
    return {TTyped::I32, static_cast<double>(v)};
}
inline TTyped u32(uint32_t v) {
    return {TTyped::U32, static_cast<double>(v)};
}
inline TTyped f32(float v) {
    TTyped t{TTyped::F32};
    datafiles::TByteWriter w;
    w.F32(v);
    t.Bytes = w.Bytes; // by bits, so that the undefined value goes through
    return t;
}
inline TTyped f64(double v) {
    TTyped t{TTyped::F64};
    datafiles::TByteWriter w;
    w.F64(v);
    t.Bytes = w.Bytes;
    return t;
}
inline TTyped raw(std::vector<uint8_t> bytes) {
    return {TTyped::Raw, 0, std::move(bytes)};
}

inline void AppendTyped(datafiles::TByteWriter& w, const TTyped& v) {
    switch (v.Kind) {
    case TTyped::U8:
        return w.U8(static_cast<uint8_t>(v.Num));
    case TTyped::I16:
        return w.I16(static_cast<int16_t>(v.Num));
    case TTyped::U16:
        return w.I16(static_cast<int16_t>(static_cast<uint16_t>(v.Num)));
    case TTyped::I32:
        return w.I32(static_cast<int32_t>(v.Num));
    case TTyped::U32:
        return w.I32(static_cast<int32_t>(static_cast<uint32_t>(v.Num)));
    case TTyped::F32:
    case TTyped::F64:
    case TTyped::Raw:
        return w.Raw(v.Bytes.data(), v.Bytes.size());
    }
}

using TSweepValues = std::vector<TTyped>;

inline std::vector<uint8_t> SweepsBytes(const std::vector<TSweepValues>& sweeps) {
    datafiles::TByteWriter w;
    for (const TSweepValues& s : sweeps)
        for (const TTyped& v : s)
            AppendTyped(w, v);
    return w.Bytes;
}

// version | length = data + 260 | NbSweep | NbParam | sweeps | 256 zeros
inline std::vector<uint8_t> StoredBlock(uint8_t version, int16_t nbSweep, int16_t nbParam,
                                        const std::vector<TSweepValues>& sweeps) {
    const std::vector<uint8_t> data = SweepsBytes(sweeps);
    datafiles::TByteWriter w;
    w.U8(version);
    w.I32(static_cast<int32_t>(data.size()) + 260);
    w.I16(nbSweep);
    w.I16(nbParam);
    w.Raw(data.data(), data.size());
    w.Zeros(256);
    return w.Bytes;
}

// Sentinels distinct per slot and per sweep.
inline uint8_t SentinelByte(int slot, int sweep) {
    return static_cast<uint8_t>(10 + slot + 40 * sweep);
}
inline int32_t SentinelInt(int slot, int sweep) {
    return 1000 + slot + 100 * sweep;
}
inline float SentinelSingle(int slot, int sweep) {
    return 1.25f * static_cast<float>(slot + 1) + 100.0f * static_cast<float>(sweep);
}
inline double SentinelDouble(int slot, int sweep) {
    return slot + 0.5 + 100.0 * sweep;
}

inline const float kTestExtras[2] = {-1.5f, 2.5f};

// The catalogue as at start-up, the layout history bound as the program binds it, a folder for the
// block files and scripted message boxes.
class OldBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes.AllowUnscripted();
        Boxes.Clear();
        datafiles::DataFilesServices().ParamConverters.Bind(&FindLayoutConverter);
    }
    void TearDown() override { datafiles::DataFilesServices().ParamConverters.Unbind(); }

    // The block read back through the data files' reader.
    bool ReadStored(int code, const std::vector<uint8_t>& bytes, datafiles::TParamBlock& block,
                    std::string* reason = nullptr) {
        Folder.WriteFile("block.bin", std::string(bytes.begin(), bytes.end()));
        int h = datafiles::OpenFileShared(Folder.Root() + "block.bin", datafiles::fmRead);
        const bool ok =
            datafiles::ReadTechParamBlock(catalogue::TechniqueTables(), h, code, kTestExtras, block, reason);
        datafiles::CloseFileSafe(h);
        return ok;
    }

    // Reads the stored old sweeps as `code` and expects the current sweeps, byte for byte.
    void ExpectConverted(int code, uint8_t version, int16_t storedCount, const std::vector<TSweepValues>& old,
                         const std::vector<TSweepValues>& expected) {
        datafiles::TParamBlock block;
        std::string reason;
        ASSERT_TRUE(ReadStored(code, StoredBlock(version, static_cast<int16_t>(old.size()), storedCount, old),
                               block, &reason))
            << reason;
        EXPECT_EQ(block.NbSweep, old.size());
        EXPECT_EQ(block.NbParam, catalogue::TechniqueTables().NB_PARAM_GRID[code]);
        const std::vector<uint8_t> want = SweepsBytes(expected);
        EXPECT_EQ(block.BufSize, static_cast<int32_t>(want.size()));
        ASSERT_EQ(block.pBuf.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(int(block.pBuf[i]), int(want[i])) << "byte " << i;
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    }

    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

} // namespace lu::history::test
