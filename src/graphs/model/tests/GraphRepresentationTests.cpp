/*
 * Checks the lists of graph representations, which name the variables for the X and Y axes and the
 * techniques that can show them. The fixture rebuilds the lists before each test and binds a
 * provider that says which variables a technique records. Adding, checking and finding
 * representations all ask this provider, so the tests steer them by binding another one or none.
 * Lists and provider are shared by the whole process, which is why the teardown unbinds it.
 */
#include "foundation/LuUtils.h"
#include "foundation/Services.h"
#include "graphs/model/Services.h"
#include "graphs/model/GraphRepresentation.h"

#include "ScriptedMessageBoxes.h"

#include <gtest/gtest.h>
#include <set>

using namespace lu::graphs;

namespace {

// A stand-in for the techniques: code 60 records time, Ewe and I; code 61 only time and Ewe.
class RepresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseGraphRepresentations();
        GraphModelServices().TechniqueVariables.Bind([](int16_t var, int32_t code, bool, bool, bool,
                                                        int16_t& found) {
            // Every code other than 60 gets the shorter list, so 62 and 5, used further down,
            // answer just like 61.
            const std::set<int16_t> vars = code == 60 ? std::set<int16_t>{4, 6, 8} : std::set<int16_t>{4, 6};
            // The result goes out twice, as the return value and in `found`, which is 0 when the
            // variable is not recorded.
            found = vars.count(var) ? var : 0;
            return vars.count(var) > 0;
        });
    }
    void TearDown() override { GraphModelServices().TechniqueVariables.Bind(nullptr); }

    // Fills the technique slots from the front and raises the count with each one, so count and
    // slots agree. The codes are not checked here; that is left to Add and CheckTechniques.
    static TGraphRepresentation WithTechniques(int16_t x, int16_t y1, std::initializer_list<int32_t> codes) {
        TGraphRepresentation rec;
        rec.Name = "mine";
        rec.XVar = x;
        rec.Y1Var = y1;
        for (int32_t code : codes)
            rec.Techniques[size_t(rec.TechniqueCount++)] = code;
        return rec;
    }
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(RepresentationTest, BuiltInListAtStartUp) {
    const auto& s = StandardRepresentations();
    ASSERT_EQ(s.Count(), 38);
    EXPECT_EQ(s.GetRepresentation(0).Name, "Selector...");
    const auto bode = s.GetRepresentation(15);
    EXPECT_EQ(bode.Name, "Bode Impedance");
    EXPECT_EQ(bode.XVar, 32);
    EXPECT_EQ(bode.XProcess, 7);
    EXPECT_EQ(bode.Y1Process, 7);
    EXPECT_EQ(bode.Y2Var, 35);
    EXPECT_EQ(s.GetRepresentation(16).EqualScale, 1);
    EXPECT_EQ(s.GetRepresentation(28).Name, "\"Ri\" vs. t");
    const auto stack = s.GetRepresentation(29);
    // The single X variable is repeated through all 32 slots, whereas the Y1 list runs from 211 to
    // 240 in its first 30 slots and is 0 after that.
    EXPECT_EQ(stack.XVarList[31], 4);
    EXPECT_EQ(stack.Y1VarList[0], 211);
    EXPECT_EQ(stack.Y1VarList[29], 240);
    EXPECT_EQ(stack.Y1VarList[30], 0);
    EXPECT_EQ(stack.Y2VarList[0], 0);
    EXPECT_EQ(s.GetRepresentation(37).Name, "Q charge + Q discharge vs. t");
    EXPECT_EQ(s.GetRepresentation(8).Name, "log|I| vs. Ewe");
    EXPECT_EQ(UserRepresentations().Count(), 0);
    EXPECT_TRUE(IsStandardRepresentationName("nyquist impedance"));
    // Lets the foundation ask for user names without knowing the graph model. The binding outlives
    // the fixture, whose teardown clears only the technique provider, so it is unbound at the end
    // of this test.
    lu::foundation::FoundationServices().UserRepresentationName.Bind(&IsUserRepresentationName);
    TGraphRepresentation mine;
    mine.Name = "User #1";
    UserRepresentations().Add(mine);
    EXPECT_TRUE(lu::foundation::IsUserRepresentationName("user #1"));
    EXPECT_FALSE(lu::foundation::IsUserRepresentationName("nyquist impedance"));
    UserRepresentations().Clear();
    lu::foundation::FoundationServices().UserRepresentationName.Unbind();
}

TEST_F(RepresentationTest, IndexesOutOfRangeAreAnswered) {
    const auto& s = StandardRepresentations();
    int index = -1;
    EXPECT_TRUE(s.FindByName("NYQUIST IMPEDANCE", index));
    EXPECT_EQ(index, 16);
    EXPECT_FALSE(s.FindByName("absent", index));
    // On a miss the index is set to the number of entries, one past the last, and does not keep
    // the 16 found before.
    EXPECT_EQ(index, 38);
    EXPECT_EQ(s.GetRepresentation(-1), TGraphRepresentation{});
    EXPECT_EQ(s.GetRepresentation(38), TGraphRepresentation{});
    // The standard list is reached through a const reference, so the changes are made on a copy.
    // Indexes outside the list must leave it unchanged.
    TGraphRepresentationManager copy;
    copy.Assign(s);
    copy.Replace(99, TGraphRepresentation{});
    copy.Delete(-1);
    EXPECT_EQ(copy.Count(), 38);
    TGraphRepresentation renamed = copy.GetRepresentation(3);
    renamed.Name = "Current";
    copy.Replace(3, renamed);
    EXPECT_EQ(copy.GetRepresentation(3).Name, "Current");
    copy.Delete(0);
    // Deleting closes the gap: the former entry 1 is now entry 0.
    EXPECT_EQ(copy.GetRepresentation(0).Name, "Ewe vs. t");
}

TEST_F(RepresentationTest, AddDropsTechniquesThatCannotShowTheAxes) {
    auto& users = UserRepresentations();
    // Y1 asks for variable 8, which only technique 60 records, so 61 and 62 are dropped and the
    // slot after 60 is cleared to 0.
    const int index = users.Add(WithTechniques(4, 8, {60, 61, 62}));
    const auto rec = users.GetRepresentation(index);
    EXPECT_EQ(rec.TechniqueCount, 1);
    EXPECT_EQ(rec.Techniques[0], 60);
    EXPECT_EQ(rec.Techniques[1], 0);
    EXPECT_TRUE(Boxes.Texts().empty()) << "Add reports nothing";

    auto fits = WithTechniques(4, 6, {60, 61});
    users.Add(fits);
    // The fixed indexes 1 and 2 count on the user list having been empty when the test began.
    EXPECT_EQ(users.GetRepresentation(1).TechniqueCount, 2);

    auto never = WithTechniques(4, 8, {});
    never.Techniques[5] = 61; // not counted: never examined
    users.Add(never);
    EXPECT_EQ(users.GetRepresentation(2).Techniques[5], 61);
}

TEST_F(RepresentationTest, CheckWithMessageNamesTheRefusedTechniques) {
    // Three of the four entries are refused, 61 twice. The flag asks for the message box, which
    // Add leaves out, and several refused techniques are joined with "and".
    auto rec = WithTechniques(4, 8, {61, 60, 5, 61});
    StandardRepresentations().CheckTechniques(rec, true);
    EXPECT_EQ(rec.TechniqueCount, 1);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0].rfind("Cannot display techniques ", 0), 0u) << Boxes.Texts()[0];
    EXPECT_NE(Boxes.Texts()[0].find(" and "), std::string::npos);
    EXPECT_NE(Boxes.Texts()[0].find(" for selected representation !"), std::string::npos);
}

TEST_F(RepresentationTest, FindForTechniqueSkipsRecordsThatDoNotFit) {
    auto& users = UserRepresentations();
    users.Clear();
    GraphModelServices().TechniqueVariables.Bind(nullptr); // store the lists as they are
    users.Add(WithTechniques(4, 8, {61}));
    users.Add(WithTechniques(4, 6, {61}));
    // This provider refuses variable 8 only. The first record lists technique 61 but needs that
    // variable for Y1, so the search has to pass it and return the second, index 1.
    GraphModelServices().TechniqueVariables.Bind([](int16_t var, int32_t, bool, bool, bool, int16_t& found) {
        found = var;
        return var != 8;
    });
    EXPECT_EQ(users.FindForTechnique(61), 1);
    // 0 is what unused technique slots hold, so it must never be found as a technique.
    EXPECT_EQ(users.FindForTechnique(0), -1);
    EXPECT_EQ(users.FindForTechnique(99), -1);
    EXPECT_TRUE(users.TechniqueListed(61, 0, true));
    EXPECT_TRUE(users.TechniqueListed(61, 0, false));
    EXPECT_FALSE(users.TechniqueListed(0, 0, true));
    users.Clear();
}

TEST_F(RepresentationTest, TechniquesWithoutVariableListFitNothing) {
    // Starts at 1 so that the 0 expected below shows that the call wrote it.
    int16_t found = 1;
    EXPECT_FALSE(TechniqueProvidesVariable(4, 5, true, true, true, found));
    EXPECT_EQ(found, 0);
    // Variable 0 stands for an axis without one, so there is nothing to ask for, and even
    // technique 5 fits.
    EXPECT_TRUE(RepresentationFitsTechnique(0, 0, 0, 5)) << "no variable named";
    // An exception from the provider has to be caught inside the call and count as "not recorded".
    GraphModelServices().TechniqueVariables.Bind(
        [](int16_t, int32_t, bool, bool, bool, int16_t&) -> bool { throw 1; });
    EXPECT_FALSE(TechniqueProvidesVariable(4, 60, true, true, true, found)) << "a failing provider";
}

TEST(RepresentationHelpers, AxisListsAndRecords) {
    TAxisVarList list;
    // Equal bounds mean one variable for every slot; a range that runs backwards gives all zeros.
    FillAxisVarList(5, 5, list);
    for (int16_t v : list)
        EXPECT_EQ(v, 5);
    FillAxisVarList(10, 9, list);
    for (int16_t v : list)
        EXPECT_EQ(v, 0);
    FillAxisVarList(1, 100, list); // never more than 32 entries
    // Slot i holds 1 + i, so the last slot, 31, holds 32 and the rest of the range up to 100 is
    // cut off.
    EXPECT_EQ(list[31], 32);
    TGraphRepresentation rec;
    MakeRepresentationRec(1, 1, 7, 2, 0, 1, std::string(50, 'x'), "", "", rec);
    // The formula of 50 characters is cut to 40.
    EXPECT_EQ(rec.XFormula.size(), 40u);
    EXPECT_EQ(rec.Graph3D, 1);
    EXPECT_TRUE(rec.Name.empty());
    ClearRepresentationRec(rec);
    EXPECT_EQ(rec, TGraphRepresentation{});
}

} // namespace
