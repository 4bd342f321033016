/*
 * Checks the technique table, which links technique IDs, slave IDs and experiment codes to names,
 * pictures and kernel files. Lookups report success through their return value and still write
 * their output on failure, so the tests check both. The fixture initialises the shared table
 * before each test, and scripted message boxes record errors for the tests to inspect.
 */
#include <gtest/gtest.h>

#include <set>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "foundation/LuFolders.h"
#include "foundation/LuTechID.h"

namespace lu::foundation {
namespace {

class TechIDTest : public ::testing::Test {
protected:
    void SetUp() override { InitialiseTechIDTable(); }
    // A read-only view; the one test that adds a row goes through TechIDTable() itself.
    const TTechIDConverter& Table() const { return TechIDTable(); }
    lu::test::TTempProgramFolder Tmp;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(TechIDTest, RowsAreUniqueByIdSlaveIdAndExpCode) {
    EXPECT_EQ(Table().Name(), "Technique ID");
    ASSERT_EQ(Table().GetCount(), 55);
    std::set<int32_t> ids, slaves, codes;
    for (const TTechIDEntry& e : Table().Entries()) {
        EXPECT_TRUE(ids.insert(e.TechID).second) << e.TechID;
        EXPECT_TRUE(codes.insert(e.ExpCode).second) << e.ExpCode;
        // Slave ID 0 means that the technique has none, so several rows may carry it.
        if (e.SlaveTechID != 0) {
            EXPECT_TRUE(slaves.insert(e.SlaveTechID).second) << e.SlaveTechID;
        }
    }
    // A duplicate met while the table was filled would have shown a box.
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(TechIDTest, LookupsBothWays) {
    // Start values that no lookup below returns, so an output left unwritten is noticed.
    int32_t id = -1;
    uint16_t code = 9;
    EXPECT_TRUE(Table().GetTechID(124, id));
    EXPECT_EQ(id, 168);
    EXPECT_TRUE(Table().GetTechID(133, id));
    EXPECT_EQ(id, 172);
    // Code 0 is a real row with ID 0. A failed lookup also writes 0, so only the return value
    // tells the two apart.
    EXPECT_TRUE(Table().GetTechID(0, id));
    EXPECT_EQ(id, 0);
    for (int16_t own : {69, 100, 101, 113, 114}) {
        EXPECT_FALSE(Table().GetTechID(own, id)) << own;
        EXPECT_EQ(id, 0);
    }
    EXPECT_TRUE(Table().GetExpCode(172, code));
    EXPECT_EQ(code, 133);
    EXPECT_FALSE(Table().GetExpCode(999, code));
    EXPECT_EQ(code, 0);

    EXPECT_TRUE(Table().GetTechIDSlv(66, id));
    EXPECT_EQ(id, 116);
    // Known but without a slave: true with 0. Code 69 below is not found at all.
    EXPECT_TRUE(Table().GetTechIDSlv(54, id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(Table().GetTechIDSlv(69, id));
}

TEST_F(TechIDTest, NamesPicturesAndDefinitions) {
    EXPECT_EQ(Table().GetName(100), "OCV");
    EXPECT_EQ(Table().GetName(999), "<none>");
    EXPECT_EQ(Table().GetName(0), "<none>");
    EXPECT_EQ(Table().GetImageIndex(159), 30);
    EXPECT_EQ(Table().GetImageIndex(5), 1);
    // ID 0 has a row, yet it does not count as defined.
    EXPECT_FALSE(Table().IsDefined(0));
    EXPECT_FALSE(Table().IsDefinedSlv(0));
    EXPECT_TRUE(Table().IsDefinedSlv(116));
    // 116 is a slave ID, and IsDefined looks at the main IDs alone.
    EXPECT_FALSE(Table().IsDefined(116));
    EXPECT_TRUE(Table().IsDefined(173));
}

TEST_F(TechIDTest, KernelFileNames) {
    // The first flag puts the OEM folder in front, the second picks the slave's file. With no such
    // file the result is empty, even when the folder was asked for.
    EXPECT_EQ(Table().GetVQCFName(115, true, true), GetOEMDir() + "stackvscanslave.vqc");
    EXPECT_EQ(Table().GetVQCFName(115, true, false), GetOEMDir() + "stackvscanmaster.vqc");
    EXPECT_EQ(Table().GetVQCFName(100, false, false), "ocv.vqc");
    EXPECT_EQ(Table().GetVQCFName(100, false, true), "");
    EXPECT_EQ(Table().GetVQCFName(999, true, false), "");
    EXPECT_EQ(CvtToXLQ4vqcFile("IRcmp.vqc"), "IRcmp4.vqc");
    EXPECT_EQ(CvtToXLQ4vqcFile("loop"), "loop4");
    EXPECT_EQ(CvtToXLQ4vqcFile("/opt/x/oem/ocv.vqc"), "/opt/x/oem/ocv4.vqc");
    // The dot belongs to the folder name, so it is not taken for an extension and the 4 goes at
    // the end.
    EXPECT_EQ(CvtToXLQ4vqcFile("/opt/x.y/loop"), "/opt/x.y/loop4");
}

TEST_F(TechIDTest, RowsByPosition) {
    std::string shortName = "x", category = "x", longName = "x", variant;
    uint16_t code = 0;
    int32_t id = 0, image = 0;
    // Positions count from 0, so with 55 rows 54 is the last and 55 fails. A failed call clears
    // the outputs and sets the picture to -1.
    EXPECT_TRUE(Table().Get(4, shortName, category, longName, code, id, image, variant));
    EXPECT_EQ(shortName, "CV Linear");
    EXPECT_EQ(category, "Voltamperometric Techniques");
    EXPECT_EQ(longName, "CV - Cyclic Voltammetry");
    EXPECT_EQ(code, 124);
    EXPECT_EQ(id, 168);
    EXPECT_EQ(image, 5);
    EXPECT_EQ(variant, "Linear");
    EXPECT_FALSE(Table().Get(55, shortName, category, longName, code, id, image, variant));
    EXPECT_EQ(shortName, "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(image, -1);
    EXPECT_FALSE(Table().Get(-1, shortName, category, longName, code, id, image, variant));
}

TEST_F(TechIDTest, DuplicateIdIsRefusedWithOneBox) {
    // ID 100 already belongs to OCV. The row is refused, the count stays at 55 and the old name is
    // kept.
    TechIDTable().Add(100, 0, 1, "X", "x.vqc", "", 1, "", "", "Standard");
    EXPECT_EQ(Table().GetCount(), 55);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Cannot add technique ID #100 : doublons not allowed !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
    EXPECT_EQ(Table().GetName(100), "OCV");
}

} // namespace
} // namespace lu::foundation
