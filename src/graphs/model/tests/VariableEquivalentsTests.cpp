/*
 * Checks how a requested variable is matched with what a data file offers: the variable itself, a
 * stored equivalent from the same group, or one computed from other columns. The headers list only
 * variable numbers and the records carry only a technique code, so no file is read.
 */
#include <gtest/gtest.h>

#include "datafiles/VarCatalogue.h"
#include "graphs/model/VariableEquivalents.h"

using namespace lu::graphs;

namespace {

// The order of the numbers is the order of the columns.
lu::datafiles::TFileVarRec Header(std::initializer_list<int> ids) {
    lu::datafiles::TFileVarRec h;
    h.NbVar = static_cast<uint8_t>(ids.size());
    size_t k = 0;
    for (int id : ids)
        h.VarIds[k++] = static_cast<uint16_t>(id);
    return h;
}

class VariableEquivalentsTest : public ::testing::Test {
protected:
    lu::datafiles::TDataFileRec Rec(int16_t expCode) {
        lu::datafiles::TDataFileRec r;
        r.ExpCode = expCode;
        return r;
    }
};

TEST_F(VariableEquivalentsTest, GroupsOfEquivalentVariables) {
    TVarEquivGroup group;
    int slotCount = 0;
    ASSERT_TRUE(GetVarEquivGroup(11, group, slotCount));
    // The count covers the slots of the group, not its members: four variables and two zeros that
    // pad the array.
    EXPECT_EQ(slotCount, 6);
    EXPECT_EQ(group, (TVarEquivGroup{8, 11, 76, 104, 0, 0}));
    EXPECT_FALSE(GetVarEquivGroup(4, group, slotCount)); // time has no equivalents
    EXPECT_EQ(slotCount, 0);
    EXPECT_EQ(group, (TVarEquivGroup{}));
    // Zero is padding and not a variable, so it must not match the empty slots of a group.
    EXPECT_FALSE(GetVarEquivGroup(0, group, slotCount));
}

TEST_F(VariableEquivalentsTest, StoredEquivalentsStandInForTheVariable) {
    int found = 0;
    EXPECT_TRUE(FindEquivVar(8, Header({4, 6, 11}), found));
    EXPECT_EQ(found, 11);
    EXPECT_TRUE(FindEquivVar(6, Header({4, 103}), found));
    EXPECT_EQ(found, 103);
    EXPECT_TRUE(FindEquivVar(11, Header({4, 8, 11}), found)); // stored itself: itself
    EXPECT_EQ(found, 11);
    EXPECT_FALSE(FindEquivVar(4, Header({6, 8}), found));
    // A failed search resets the result, so the 11 found before does not remain.
    EXPECT_EQ(found, 0);
}

TEST_F(VariableEquivalentsTest, AvailabilityAsksForTheKindsTheCallerAllows) {
    // A cyclic voltammetry file records <I>, not I.
    const auto cv = Header({4, 6, 11, 24});
    // Of the three flags, the second admits computed variables and the third equivalents.
    int found = 0;
    EXPECT_FALSE(FindAvailableVar(8, cv, Rec(6), found, true, true, false));
    EXPECT_TRUE(FindAvailableVar(8, cv, Rec(6), found, true, true, true));
    EXPECT_EQ(found, 11);
    EXPECT_TRUE(FindAvailableVarAnyKind(6, cv, Rec(6), found));
    EXPECT_EQ(found, 6);
    EXPECT_FALSE(FindAvailableVarAnyKind(32, cv, Rec(6), found));
    EXPECT_EQ(found, 0);

    // <I> computed from dq and time stands for I only when equivalents and computables are allowed.
    const auto charge = Header({4, 6, 7});
    EXPECT_TRUE(FindAvailableVar(11, charge, Rec(6), found, false, true, false));
    EXPECT_EQ(found, 11);
    // Equivalents alone do not help, because none of the group of 8 is stored here.
    EXPECT_FALSE(FindAvailableVar(8, charge, Rec(6), found, false, false, true));
    EXPECT_TRUE(FindAvailableVar(8, charge, Rec(6), found, false, true, true));
    EXPECT_EQ(found, 11);
    EXPECT_FALSE(FindAvailableVarAnyKind(0, charge, Rec(6), found));
}

} // namespace
