/*
 * Pins down the variable catalogue, the table of names, units and storage classes indexed by
 * variable id, together with the functions that classify and look up ids. Some tests walk the
 * whole id range and check rules or totals, others compare chosen ids with literal values. Ids and
 * bytes are spelled out as numbers, so a shifted or inserted entry shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <set>

#include "datafiles/VarCatalogue.h"

using namespace lu::datafiles;

namespace {

class CatalogueEnvironment : public ::testing::Environment {
public:
};
// GoogleTest takes ownership of the registered environment, so nothing here may delete it.
// Initialising this constant is what carries out the registration.
const auto* const kCatalogueEnv = ::testing::AddGlobalTestEnvironment(new CatalogueEnvironment);

TEST(VarCatalogue, EveryIdHasAStorageClassAndShortTexts) {
    // Indexed by storage class, the highest being 6. The ASSERT in the loop ends the test before
    // an unexpected class could index past the array.
    int counts[7] = {};
    for (int id = 1; id <= kMaxVarId; ++id) {
        const uint8_t t = VarCatalogue().VAR_TYPE[id];
        ASSERT_TRUE(t == 1 || t == 2 || t == 3 || t == 5 || t == 6) << id;
        ++counts[t];
        EXPECT_LE(VarCatalogue().VAR_NAME[id].size(), 30u) << id;
        EXPECT_LE(VarCatalogue().VAR_UNIT[id].size(), 20u) << id;
    }
    // Index 0 is a slot without a variable; real ids start at 1, which lets lookups return 0 for
    // not found.
    EXPECT_TRUE(VarCatalogue().VAR_NAME[0].empty());
    EXPECT_EQ(VarCatalogue().VAR_TYPE[0], 0);
    EXPECT_EQ(counts[1], 9);  // seven flag ids plus 15 and 48
    EXPECT_EQ(counts[5], 2);  // 39 and 131
    EXPECT_EQ(counts[6], 2);  // 158 and 159
    EXPECT_EQ(counts[3], 30); // times, charges, energies, capacitances, counters
    // The five totals add up to 440, so an id moved from one class to another upsets two of them.
    EXPECT_EQ(counts[2], 440 - 9 - 2 - 2 - 30);
}

TEST(VarCatalogue, FamiliesAndSpecialTitles) {
    struct Case {
        int id;
        const char* title;
        const char* unit;
    };
    // Degree and micro signs are single bytes, and the literals are split after them because a
    // following C or A would be read as part of the hexadecimal escape. The unit is stored apart
    // from the title and may differ from it: 46 has a superscript in its title but "C/cm2" as
    // unit, and 429 is titled in V with a degree unit.
    const Case cases[] = {
        {26, "\"Ri\"/Ohm", "Ohm"},
        {28,
         "control/\xB0"
         "C",
         "\xB0"
         "C"},
        {46, "Q anodic (C/cm\xB2)", "C/cm2"},
        {68,
         "I delta/\xB5"
         "A",
         "\xB5"
         "A"},
        {86, "Unk1", ""},
        {95, "Unk10", ""},
        {134, "Custom01", ""},
        {153, "Custom20", ""},
        {198, "CA/mol.L-1", "mol.L-1"},
        {207, "CJ/mol.L-1", "mol.L-1"},
        {211, "E1/V", "V"},
        {240, "E30/V", "V"},
        {270, "|E30|/V", "V"},
        {271, "Phase(Z1)/deg", "deg"},
        {361, "-Im(Z1)/Ohm", "Ohm"},
        {420, "<E30>/V", "V"},
        {429, "Potential/V",
         "\xB0"
         "C"},
        {440, "time discharge/s", "s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VarCatalogue().VAR_NAME[c.id], c.title) << c.id;
        EXPECT_EQ(VarCatalogue().VAR_UNIT[c.id], c.unit) << c.id;
    }
    // The quotes belong to the name: four characters for "Ri" with its quotes, one slash and three
    // for Ohm.
    EXPECT_EQ(VarCatalogue().VAR_NAME[26].size(), 8u);
}

TEST(VarCatalogue, WidthsAndFlagBits) {
    for (int id : {7, 13, 23, 25, 40, 41})
        EXPECT_EQ(VarStorageWidth(id), 8) << id;
    for (int id : {434, 435})
        EXPECT_EQ(VarStorageWidth(id), 4) << id;
    // The flag ids share one byte, so their masks must not overlap and together must fill it.
    // Seven masks cover eight bits, which means at least one of them is wider than a single bit.
    uint8_t all = 0;
    for (int id : {1, 2, 3, 21, 31, 49, 65}) {
        EXPECT_EQ(VarCatalogue().VAR_TYPE[id], kVarByte);
        EXPECT_EQ(all & FlagMask(id), 0) << id;
        all |= FlagMask(id);
    }
    EXPECT_EQ(all, 0xFF);
    EXPECT_FALSE(IsFlagVar(15));
    EXPECT_EQ(VarStorageWidth(158), 4);
}

TEST(VarCatalogue, TitleLookup) {
    // 428 and 429 both bear this title, and the lower id wins.
    EXPECT_EQ(FindVarIdByTitle("Potential/V"), 428);
    EXPECT_EQ(FindVarIdByTitle("EWE/V"), 6);
    EXPECT_EQ(FindVarIdByTitle(""), 0);
    EXPECT_EQ(FindVarIdByTitle("no such title"), 0);
    for (int id : {15, 48, 49, 165, 166})
        EXPECT_TRUE(VarCatalogue().VAR_NAME[id].empty()) << id;
    // Titles that repeat (control/°C at 28 and 71 ...) resolve to the first id.
    std::set<std::string> seen;
    for (int id = 1; id <= kMaxVarId; ++id) {
        if (VarCatalogue().VAR_NAME[id].empty()) continue;
        std::string key = VarCatalogue().VAR_NAME[id];
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes such as 0xB0 become where char is signed.
        for (auto& ch : key)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (seen.insert(key).second) { // titles equal but for case (dq, dQ, DQ) resolve to the first
            EXPECT_EQ(FindVarIdByTitle(VarCatalogue().VAR_NAME[id]), id) << id;
        }
    }
}

TEST(VarCatalogue, ClassesAndUnitTests) {
    int stack = 0;
    for (int id = 1; id <= kMaxVarId; ++id) {
        if (IsStackEltVar(id)) ++stack;
        // A current must be in one of the three unit groups, and nothing else may be. The two
        // checks below run one way only: an impedance variable is an EIS variable, but not
        // necessarily the reverse.
        EXPECT_EQ(IsCurrentVar(id), IsMilliAmpVar(id) || IsAmpVar(id) || IsMicroAmpVar(id));
        if (IsImpedanceVar(id)) {
            EXPECT_TRUE(IsEISVar(id)) << id;
        }
        if (IsPotentialVarForUnits(id)) {
            EXPECT_TRUE(IsPotentialVar(id)) << id;
        }
    }
    // Seven families of 30 stack elements make 210. Within a family the element is the id minus
    // the base plus 1, so 245 with base 241 is element 5.
    EXPECT_EQ(stack, 210);
    int base = -1;
    EXPECT_TRUE(IsStackEltVarBase(245, base));
    EXPECT_EQ(base, 241);
    EXPECT_EQ(StackEltOfVar(245), 5);
    EXPECT_EQ(StackEltOfVar(420), 30);
    EXPECT_FALSE(IsStackEltVarBase(421, base));
    // A failed call resets base to 0, unlike SubstituteVarId below, which leaves its output as it
    // was.
    EXPECT_EQ(base, 0);
    EXPECT_FALSE(IsPotentialUnit(17, "\xB5V"));
    EXPECT_TRUE(IsPotentialUnit(17, "mV"));
    EXPECT_TRUE(IsPotentialUnit(6, "\xB5V"));
    EXPECT_TRUE(IsCurrentUnit(0, "uA"));
    EXPECT_FALSE(IsCurrentUnit(0, "ua"));
    EXPECT_TRUE(IsChargeVar(434));
}

TEST(VarCatalogue, UnitTexts) {
    EXPECT_EQ(InverseUnitText("Ohm"), "Ohm-1");
    EXPECT_EQ(InverseUnitText("mA.h"), "(mA.h)-1");
    EXPECT_EQ(InverseUnitText(""), "");
    EXPECT_EQ(DivideUnitText("V", "s"), "V/s");
    // A compound unit is bracketed before it is divided or inverted. An empty numerator gives the
    // inverse of the denominator, while an empty denominator gives no unit at all.
    EXPECT_EQ(DivideUnitText("mA.h", "g"), "(mA.h)/g");
    EXPECT_EQ(DivideUnitText("", "Ohm"), "Ohm-1");
    EXPECT_EQ(DivideUnitText("V", ""), "");
    int sub = 99;
    EXPECT_TRUE(SubstituteVarId(80, sub));
    EXPECT_EQ(sub, 37);
    EXPECT_TRUE(SubstituteVarId(170, sub));
    EXPECT_EQ(sub, 33);
    EXPECT_FALSE(SubstituteVarId(6, sub));
    EXPECT_EQ(sub, 33);
}

} // namespace
