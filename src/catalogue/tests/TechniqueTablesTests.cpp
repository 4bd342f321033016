/*
 * Pins the contents of the technique tables and the functions that look up, size, copy, clear and
 * check their rows. A row is described by three counts (NB_PARAM, NB_PARAM_GRID and
 * NB_PARAM_SLOTS) and by parallel arrays for title, type, kind, precision and scale. File sizes
 * follow from the grid count together with PARAM_TYPE_FILE. Each test builds its own tables, so it
 * may change rows; codes 117 and 118 are undefined, and 117 is used as scratch space.
 */
#include <gtest/gtest.h>

#include <map>

#include "ScriptedMessageBoxes.h"
#include "catalogue/LayoutData.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"

namespace lu::catalogue {
namespace {

// Boxes comes first so that it is already in place while the tables are built, and T follows the
// object it refers to.
class TechniqueTablesTest : public ::testing::Test {
protected:
    test::TScriptedMessageBoxes Boxes;
    std::unique_ptr<TTechniqueTables> Tables = BuildTechniqueTables(false);
    TTechniqueTables& T = *Tables;
};

// The grid count and the file types belong together here. NB_PARAM can differ from the grid count:
// code 95 has 8 against 9, and its stored step covers the 9.
int FileStepSize(const TTechniqueTables& t, int code) {
    return StepSize(code, t.NB_PARAM_GRID[code], t.PARAM_TYPE_FILE);
}

TEST_F(TechniqueTablesTest, StartUpPassReportsNothingAndLeavesUndefinedCodesEmpty) {
    test::TScriptedMessageBoxes boxes;
    EXPECT_TRUE(boxes.Texts().empty()) << (boxes.Texts().empty() ? "" : boxes.Texts().front());

    // Of the 134 codes two have no short name, 117 and 118, which leaves 132.
    int defined = 0;
    for (int code = 1; code <= kMaxExpCode; ++code)
        if (!T.OrgrmShortName[code].empty()) ++defined;
    EXPECT_EQ(defined, 132);
    for (int code : {117, 118}) {
        EXPECT_EQ(T.TechniqueName(code), "");
        EXPECT_EQ(T.NB_PARAM_SLOTS[code], 0);
        EXPECT_EQ(T.PARAM_TYPE[code][0], 0);
    }
}

// The three counts are independent of each other. Code 4 has 35 parameters, 30 in the grid and 33
// typed slots; code 132 has the same first two but types slots 33 and 34 as well.
TEST_F(TechniqueTablesTest, CountsOfSelectedCodes) {
    struct Case {
        int Code, NbParam, Grid, Slots;
    };
    // clang-format off
    for (const Case& c : {Case{4, 35, 30, 33}, {132, 35, 30, 35}, {127, 46, 47, 62}, {115, 0, 0, 1}, {95, 8, 9, 17},
                          {91, 15, 16, 18}, {6, 16, 17, 19}, {38, 4, 2, 3}, {54, 11, 11, 11}}) {
        // clang-format on
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(T.NB_PARAM[c.Code], c.NbParam);
        EXPECT_EQ(T.NB_PARAM_GRID[c.Code], c.Grid);
        EXPECT_EQ(T.NB_PARAM_SLOTS[c.Code], c.Slots);
    }
    EXPECT_EQ(T.PARAM_TYPE[132][33], 2);
    EXPECT_EQ(T.PARAM_TYPE[132][34], 2);
    EXPECT_EQ(T.PARAM_TYPE[4][33], 0);
}

// One stored step of every code, in bytes: the widths of PARAM_TYPE_FILE over slots
// 0 .. NB_PARAM_GRID-1 (a double counts 8). Derived independently of the layouts' transcription.
TEST_F(TechniqueTablesTest, OneStepSizeOfEveryCode) {
    // clang-format off
    const std::map<int, int> expected = {
        {54, 35},  {55, 17},  {56, 35},  {57, 53},  {58, 37},  {59, 40},  {60, 55},  {61, 56},  {62, 64},
        {63, 66},  {64, 55},  {65, 56},  {66, 33},  {67, 40},  {68, 8},   {69, 71},  {70, 51},  {71, 47},
        {72, 47},  {73, 47},  {74, 55},  {75, 55},  {76, 13},  {77, 52},  {78, 57},  {79, 77},  {80, 62},
        {81, 54},  {82, 49},  {83, 12},  {84, 33},  {85, 34},  {88, 4},   {89, 8},   {90, 4},   {94, 12},
        {96, 63},  {97, 68},  {98, 63},  {99, 65},  {100, 34}, {101, 41}, {106, 49}, {109, 8},  {113, 52},
        {114, 52}, {120, 84}, {121, 68}, {122, 68}, {123, 52}, {124, 53}, {125, 45}, {126, 43}, {128, 53},
        {129, 17}, {130, 35}, {131, 35}, {133, 53}, {134, 59}, {1, 64},   {2, 61},   {3, 25},   {4, 93},
        {5, 80},   {6, 44},   {7, 58},   {8, 67},   {9, 26},   {10, 79},  {11, 24},  {12, 83},  {13, 37},
        {14, 62},  {16, 89},  {17, 135}, {19, 105}, {20, 103}, {21, 92},  {22, 97},  {23, 76},  {24, 61},
        {25, 46},  {26, 29},  {27, 8},   {28, 29},  {29, 76},  {30, 77},  {31, 115}, {32, 55},  {33, 90},
        {34, 47},  {35, 65},  {36, 79},  {37, 97},  {38, 5},   {39, 1},   {40, 48},  {41, 38},  {42, 138},
        {43, 120}, {44, 117}, {45, 72},  {46, 74},  {47, 43},  {49, 87},  {50, 34},  {51, 80},  {52, 45},
        {53, 44},  {86, 6},   {87, 43},  {91, 43},  {92, 52},  {93, 36},  {95, 27},  {102, 27}, {103, 35},
        {104, 27}, {105, 27}, {107, 38}, {111, 30}, {115, 0},  {127, 95}, {132, 93},
        // copies equal their source
        {48, 24},  {15, 37},  {112, 30}, {116, 30}, {119, 93}, {108, 55}, {110, 55}, {18, 79},
    };
    // clang-format on
    EXPECT_EQ(expected.size(), 132u);
    // A map silently drops a repeated key, so the size check above also shows that no code is
    // listed twice.
    for (const auto& [code, size] : expected)
        EXPECT_EQ(FileStepSize(T, code), size) << "exp code " << code;
}

// Names are left out because a copy may keep its own. All slots up to NB_PARAM_MAX are compared,
// including unused ones, so leftovers behind the last parameter would be noticed.
void ExpectSameRow(const TTechniqueTables& T, int a, int b) {
    SCOPED_TRACE(testing::Message() << a << " vs " << b);
    EXPECT_EQ(T.NB_PARAM[a], T.NB_PARAM[b]);
    EXPECT_EQ(T.NB_PARAM_GRID[a], T.NB_PARAM_GRID[b]);
    EXPECT_EQ(T.NB_PARAM_SLOTS[a], T.NB_PARAM_SLOTS[b]);
    for (int s = 0; s < NB_PARAM_MAX; ++s) {
        EXPECT_EQ(T.PARAM_TITLE[a][s], T.PARAM_TITLE[b][s]) << s;
        EXPECT_EQ(T.PARAM_TYPE[a][s], T.PARAM_TYPE[b][s]) << s;
        EXPECT_EQ(T.PARAM_TYPE_FILE[a][s], T.PARAM_TYPE_FILE[b][s]) << s;
        EXPECT_EQ(T.PARAM_KIND[a][s], T.PARAM_KIND[b][s]) << s;
        EXPECT_EQ(T.PARAM_PRECISION[a][s], T.PARAM_PRECISION[b][s]) << s;
        EXPECT_EQ(T.PARAM_SCALE[a][s], T.PARAM_SCALE[b][s]) << s;
    }
}

TEST_F(TechniqueTablesTest, CopiesEqualTheirSourceButKeepTheirNames) {
    for (auto [copy, source] : {std::pair{48, 11},
                                {15, 13},
                                {112, 111},
                                {116, 111},
                                {119, 4},
                                {108, 32},
                                {110, 32},
                                {18, 10},
                                {129, 55},
                                {130, 54},
                                {131, 56},
                                {133, 124}})
        ExpectSameRow(T, copy, source);
    EXPECT_EQ(T.TechniqueName(48), "Ecorr vs. Time");
    EXPECT_EQ(T.TechniqueShortName(48), "EVT");
    EXPECT_EQ(T.TechniqueName(11), "Open Circuit Voltage");
    EXPECT_EQ(T.TechniqueShortName(18), "ZRA");
    EXPECT_EQ(T.TechniqueShortName(110), "IVC");
    EXPECT_EQ(T.TechniqueName(133), T.TechniqueName(124));
}

// Titles and names are compared as raw bytes, odd spellings and trailing blanks included, since
// code that looks a parameter up by its title depends on the exact text.
TEST_F(TechniqueTablesTest, TitleQuirksAreKeptByteForByte) {
    EXPECT_EQ(T.PARAM_TITLE[114][7], "Enable dAU ");
    EXPECT_EQ(T.PARAM_TITLE[126][4], "Ampitude (V)");
    EXPECT_EQ(T.PARAM_TITLE[125][0], "i");
    EXPECT_EQ(T.PARAM_TITLE[14][10], "E2 (s)");
    EXPECT_EQ(T.PARAM_TITLE[9][3], "E cell(V)");
    EXPECT_EQ(T.OrgrmString[45].size(), 73u);
    EXPECT_EQ(T.OrgrmString[126], "Constant Amplitude Sinusoidal \xB5Polarization");
    bool found = false;
    // The literal is split after \xB5 because the following "A" is a hexadecimal digit and would
    // be read as part of the escape. The same holds for \xB0 before "C" further down.
    for (int s = 0; s < T.NB_PARAM_GRID[8]; ++s)
        if (T.PARAM_TITLE[8][s] == "dI/dt (\xB5"
                                   "A/s)") {
            found = true;
            // Twelve bytes means that the micro sign takes one byte; in UTF-8 the title would have
            // 13.
            EXPECT_EQ(T.PARAM_TITLE[8][s].size(), 12u);
            EXPECT_EQ(T.PARAM_SCALE[8][s], 1000.0);
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(T.PARAM_TITLE[17][0], "Ti (\xB0"
                                    "C)");
}

TEST_F(TechniqueTablesTest, DurationsOfTypeSeventeenHaveScaleZeroUnlessNotTitledHms) {
    int checked = 0;
    for (int code = 1; code <= kMaxExpCode; ++code)
        for (int s = 0; s < T.NB_PARAM_GRID[code]; ++s)
            if (T.PARAM_TYPE[code][s] == 17) {
                // The title decides the scale of a type 17 slot: 0 when it contains "(h:m:s)",
                // otherwise 1.
                const bool hms = T.PARAM_TITLE[code][s].find("(h:m:s)") != std::string::npos;
                EXPECT_EQ(T.PARAM_SCALE[code][s], hms ? 0.0 : 1.0) << code << "/" << s;
                ++checked;
            }
    // Without this bound the loop would also pass if no slot had type 17.
    EXPECT_GT(checked, 20);
    // These slots are named outright, so a title and its scale cannot change together unnoticed by
    // the loop above.
    for (auto [code, slot] : {std::pair{16, 2}, {16, 5}, {50, 13}, {87, 16}})
        EXPECT_EQ(T.PARAM_SCALE[code][slot], 1.0) << code << "/" << slot;
}

// Type 3 occurs in PARAM_TYPE_FILE alone; PARAM_TYPE has 2 in its place. The widths are 8 and 4
// bytes, so sizing a file step with the wrong table comes out four bytes short for each such slot.
TEST_F(TechniqueTablesTest, DeclaredDoublesStayDoublesOnlyInTheFileTypes) {
    for (int slot : {42, 48}) {
        EXPECT_EQ(T.PARAM_TYPE_FILE[17][slot], 3);
        EXPECT_EQ(T.PARAM_TYPE[17][slot], 2);
        EXPECT_EQ(ParamTypeSize(17, slot, T.PARAM_TYPE_FILE), 8);
        EXPECT_EQ(ParamTypeSize(17, slot, T.PARAM_TYPE), 4);
    }
    for (int code = 1; code <= kMaxExpCode; ++code)
        for (int s = 0; s < NB_PARAM_MAX; ++s) {
            ASSERT_NE(T.PARAM_TYPE[code][s], 3);
            // Apart from type 3 the two tables have to agree in every slot, unused ones included.
            if (T.PARAM_TYPE_FILE[code][s] != 3) {
                ASSERT_EQ(T.PARAM_TYPE_FILE[code][s], T.PARAM_TYPE[code][s]);
            }
        }
}

// For own techniques the three counts are equal, so a parameter list and a file step cover the
// same slots. Their scale is 1 throughout, which means values are stored in the unit shown.
TEST_F(TechniqueTablesTest, OwnTechniquesHaveEqualCountsAndUnitScales) {
    int own = 0;
    for (int code = 1; code <= kMaxExpCode; ++code) {
        if (!IsOwnTechnique(code)) continue;
        ++own;
        EXPECT_EQ(T.NB_PARAM[code], T.NB_PARAM_GRID[code]) << code;
        EXPECT_EQ(T.NB_PARAM[code], T.NB_PARAM_SLOTS[code]) << code;
        for (int s = 0; s < T.NB_PARAM[code]; ++s) {
            EXPECT_FALSE(T.PARAM_TITLE[code][s].empty()) << code << "/" << s;
            EXPECT_EQ(T.PARAM_SCALE[code][s], 1.0) << code << "/" << s;
        }
    }
    EXPECT_EQ(own, 59);
}

// Code 0 and codes beyond the tables get a substitute text and raise no error. The short name of
// code 0 is empty, while an unknown code is spelled out, as in "UNK255".
TEST_F(TechniqueTablesTest, NameFallbacks) {
    EXPECT_EQ(T.TechniqueName(0), "<None>");
    EXPECT_EQ(T.TechniqueName(135), "<Unknown (135)>");
    EXPECT_EQ(T.TechniqueName(54), "Chronoamperometry");
    EXPECT_EQ(T.TechniqueShortName(0), "");
    EXPECT_EQ(T.TechniqueShortName(255), "UNK255");
    EXPECT_EQ(T.TechniqueShortName(124), "CV Lin");
}

// Codes outside 1 to 134, slots outside 0 to 61 and unknown types have width 0, so they add
// nothing to a sum. Type 17 does have a width of 4, although a parameter list cannot encode it.
TEST_F(TechniqueTablesTest, ParamTypeSizeBounds) {
    EXPECT_EQ(ParamTypeSize(0, 0, T.PARAM_TYPE), 0);
    EXPECT_EQ(ParamTypeSize(54, 62, T.PARAM_TYPE), 0);
    EXPECT_EQ(ParamTypeSize(54, -1, T.PARAM_TYPE), 0);
    EXPECT_EQ(ParamTypeSize(135, 0, T.PARAM_TYPE), 0);
    EXPECT_EQ(TypeWidth(8), 0);
    EXPECT_EQ(TypeWidth(22), 0);
    EXPECT_EQ(TypeWidth(7), 8);
    EXPECT_EQ(TypeWidth(17), 4);
}

// A cleared row has scale 1, not 0, so scaling by it leaves a value unchanged. Row 0 may be
// cleared too, and the neighbouring row 4 must stay intact.
TEST_F(TechniqueTablesTest, ClearTechniqueResetsOneRow) {
    ClearTechnique(T, 0);
    EXPECT_EQ(T.OrgrmString[0], "");
    ClearTechnique(T, 135); // ignored, nothing to crash on
    ClearTechnique(T, 5);
    EXPECT_EQ(T.TechniqueName(5), "");
    EXPECT_EQ(T.NB_PARAM_SLOTS[5], 0);
    for (int s = 0; s < NB_PARAM_MAX; ++s) {
        EXPECT_EQ(T.PARAM_SCALE[5][s], 1.0);
        EXPECT_EQ(T.PARAM_TITLE[5][s], "");
    }
    EXPECT_EQ(T.TechniqueName(4), "Galvanostatic Cycling with Potential Limitation");
}

// The first argument is the target and the second the source. A code outside 1 to 134 in either
// place leaves the tables as they were.
TEST_F(TechniqueTablesTest, CopyTechniqueDefinitionRefusesCodesOutOfRange) {
    const std::string before = T.PARAM_TITLE[54][0];
    CopyTechniqueDefinition(T, 0, 54);
    CopyTechniqueDefinition(T, 135, 54);
    CopyTechniqueDefinition(T, 54, 200);
    EXPECT_EQ(T.PARAM_TITLE[54][0], before);
    CopyTechniqueDefinition(T, 117, 54);
    ExpectSameRow(T, 117, 54);
}

// Slot 11 is one past the grid of code 54, whose slots run from 0 to 10. The technique sets answer
// false for codes outside the tables, negative ones included.
TEST_F(TechniqueTablesTest, TimeParameterAndTechniqueSets) {
    EXPECT_TRUE(T.IsTimeParameter(54, 2));
    EXPECT_FALSE(T.IsTimeParameter(54, 0));
    EXPECT_FALSE(T.IsTimeParameter(54, 11)); // beyond NB_PARAM_GRID
    EXPECT_FALSE(T.IsTimeParameter(0, 0));
    EXPECT_TRUE(IsImpedanceTechnique(128));
    EXPECT_FALSE(IsImpedanceTechnique(125));
    EXPECT_TRUE(IsBatteryTechnique(4));
    EXPECT_TRUE(IsBatteryTechnique(105));
    EXPECT_FALSE(IsCyclingTechnique(136));
    EXPECT_FALSE(IsCVTechnique(-1));
    EXPECT_TRUE(IsCVTechnique(40));
}

// The row check on a scratch row (117 is free): each rule gives its message once.
TEST_F(TechniqueTablesTest, RowCheckMessages) {
    struct Case {
        const char* Title;
        uint8_t Type, Kind;
        int Slot;
        const char* Message; // nullptr: passes
    };
    // The row has two slots, and the one not under test holds title "x" and type 2, which passes.
    // The pairs show what a rule depends on: "unit ff" of type 1 fails with kind 6 but passes with
    // kind 7, and "I Range CA" passes where "I Range" fails. A "min" in the last slot has no slot
    // after it, and a "max" in slot 0 has none before it.
    const Case cases[] = {
        {"unit Is", 1, 6, 0, nullptr},
        {"unit ff", 1, 6, 0, "XX parameter 0 (unit ff) invalid type (1) !"},
        {"unit ff", 1, 7, 0, nullptr},
        {"I Range CA", 1, 0, 0, nullptr},
        {"I Range", 1, 0, 0, "XX parameter 0 (I Range) invalid type (1) !"},
        {"Bandwidth", 6, 9, 1, "XX parameter 1 (Bandwidth) invalid type (6) !"},
        {"E (V)", 1, 2, 0, "XX parameter 0 (E (V)) invalid type (1) !"},
        {"min", 2, 29, 1, "XX parmeter 1 (min) error !"}, // last titled slot
        {"max", 2, 30, 0, "XX parmeter 0 (max) error !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        // Clearing the row removes the title, type and kind that the previous case left behind,
        // possibly in the other slot.
        ClearTechnique(T, 117);
        T.OrgrmShortName[117] = "XX";
        T.NB_PARAM_GRID[117] = 2;
        T.PARAM_TITLE[117][0] = T.PARAM_TITLE[117][1] = "x";
        T.PARAM_TYPE[117][0] = T.PARAM_TYPE[117][1] = 2;
        T.PARAM_TITLE[117][c.Slot] = c.Title;
        T.PARAM_TYPE[117][c.Slot] = c.Type;
        T.PARAM_KIND[117][c.Slot] = c.Kind;
        // The boxes are emptied as well, so the count below belongs to this case alone.
        Boxes.Clear();
        EXPECT_EQ(CheckTechniqueDefinition(T, 117), c.Message == nullptr);
        if (c.Message == nullptr) {
            EXPECT_TRUE(Boxes.Texts().empty());
        } else {
            ASSERT_EQ(Boxes.Shown().size(), 1u);
            EXPECT_EQ(Boxes.Shown()[0].Text, c.Message);
            EXPECT_EQ(Boxes.Shown()[0].Caption, "Ondrix");
            EXPECT_EQ(Boxes.Shown()[0].Flags, 48u);
        }
    }
}

TEST_F(TechniqueTablesTest, RowCheckGridLimit) {
    ClearTechnique(T, 117);
    T.OrgrmShortName[117] = "XX";
    T.NB_PARAM_GRID[117] = 61;
    for (int s = 0; s < 61; ++s) {
        T.PARAM_TITLE[117][s] = "x";
        T.PARAM_TYPE[117][s] = 2;
    }
    EXPECT_TRUE(CheckTechniqueDefinition(T, 117));
    // The grid count has to stay below NB_PARAM_MAX, so 61 is the highest that passes. Slot 61 has
    // no title or type here, yet the count is the one thing reported.
    T.NB_PARAM_GRID[117] = 62;
    EXPECT_FALSE(CheckTechniqueDefinition(T, 117));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "XX NB_PARAM_GRID[117] (62) >= NB_PARAM_MAX (62) !");
    Boxes.Clear();
    EXPECT_FALSE(CheckTechniqueDefinition(T, 135));
    EXPECT_EQ(Boxes.Texts().at(0), "Invalid technique code (135) !");
    EXPECT_TRUE(CheckTechniqueDefinition(T, 54)); // own techniques are exempt
}

// Building returns a new object each time, so changes made through T reach neither the next build
// nor the tables that TechniqueTables() returns.
TEST_F(TechniqueTablesTest, EachBuildStartsFromEmptyTables) {
    T.OrgrmString[54] = "changed";
    T.PARAM_TITLE[117][0] = "junk";
    const auto fresh = BuildTechniqueTables(false);
    EXPECT_EQ(fresh->TechniqueName(54), "Chronoamperometry");
    EXPECT_EQ(fresh->PARAM_TITLE[117][0], "");
    EXPECT_EQ(TechniqueTables().TechniqueName(54), "Chronoamperometry"); // the program's are its own
    EXPECT_TRUE(Boxes.Texts().empty());
}

} // namespace
} // namespace lu::catalogue
