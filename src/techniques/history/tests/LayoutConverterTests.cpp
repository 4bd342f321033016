#include "techniques/history/LayoutConverters.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/Services.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"

#include <gtest/gtest.h>

namespace lu::history {
namespace {

using namespace lu::datafiles;

// A large-amplitude sinusoidal voltammetry block of the first layout (version 0: 14 parameters,
// 35 bytes a step), one step whose bytes count up from 1.
std::vector<uint8_t> LASVVersion0Block() {
    TByteWriter w;
    w.U8(0);
    w.I32(35 + 260);
    w.I16(1);
    w.I16(14);
    for (uint8_t b = 1; b <= 35; ++b)
        w.U8(b);
    w.Bytes.insert(w.Bytes.end(), 256, 0);
    return w.Bytes;
}

TEST(LayoutConverters, AnOlderLASVBlockReadsInTheCurrentLayout) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    const auto bytes = LASVVersion0Block();
    folder.WriteFile("lasv.bin", std::string(bytes.begin(), bytes.end()));
    const float extras[2] = {-1.5f, 2.5f};

    // Without the layout history the block is refused with its reason.
    DataFilesServices().ParamConverters.Unbind();
    TParamBlock block;
    std::string reason;
    int h = OpenFileShared(folder.Root() + "lasv.bin", fmRead);
    EXPECT_FALSE(ReadTechParamBlock(catalogue::TechniqueTables(), h, 91, extras, block, &reason));
    CloseFileSafe(h);
    EXPECT_NE(reason.find("CopyLASVparam0_1"), std::string::npos) << reason;

    DataFilesServices().ParamConverters.Bind(&FindLayoutConverter);
    h = OpenFileShared(folder.Root() + "lasv.bin", fmRead);
    ASSERT_TRUE(ReadTechParamBlock(catalogue::TechniqueTables(), h, 91, extras, block, &reason)) << reason;
    CloseFileSafe(h);
    DataFilesServices().ParamConverters.Unbind();
    ASSERT_EQ(block.NbParam, 16);
    ASSERT_GE(block.pBuf.size(), 43u);
    EXPECT_EQ(block.pBuf[0], 1);   // first value moves unchanged
    EXPECT_EQ(block.pBuf[37], 30); // I Range: old byte 29
    EXPECT_EQ(block.pBuf[42], 35); // last byte of the cycle count
    EXPECT_EQ(GetF32(block.pBuf.data() + 29), -1.5f);
    EXPECT_EQ(GetF32(block.pBuf.data() + 33), 2.5f);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(LayoutConverters, UnknownNamesHaveNoConverter) {
    EXPECT_TRUE(FindLayoutConverter("CopyLASVparam0_1"));
    EXPECT_FALSE(FindLayoutConverter("CopyNothing0_1"));
    EXPECT_FALSE(FindLayoutConverter(""));
}

} // namespace
} // namespace lu::history
