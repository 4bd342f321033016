/*
 * Tests the axes and groups tied to technique codes, how an experiment's representations are
 * spread over graphs, and how user representations survive a trip through an ini file. The lists
 * sit behind global accessors and are shared by the tests, so the fixture runs both initialisers
 * before each one. The graph tests clear the experiment's list, add groups, call AssignGraphs and
 * only then read the entries back.
 */
#include "graphs/model/TechRepresentations.h"

#include "foundation/UserSettings.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::graphs;

namespace {

class TechRepresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseGraphRepresentations();
        InitialiseTechRepresentations();
    }
};

TEST_F(TechRepresentationTest, StandardIndexesAndGroups) {
    EXPECT_EQ(StandardIndexes().NyquistImpedance, 16);
    EXPECT_EQ(StandardRepresentations().GetRepresentation(16).Name, "Nyquist Impedance");
    EXPECT_EQ(StandardRepresentations().GetRepresentation(16).EqualScale, 1);
    EXPECT_EQ(TechRepresentations().Count(), 11);
    // A false return still fills both outputs: x and y go in as 0 and come out as 4 and 6.
    for (int code : {0, 135, 113, 114}) {
        uint16_t x = 0, y = 0;
        EXPECT_FALSE(TechRepresentations().GetDefaultAxes(code, x, y)) << code;
        EXPECT_EQ(x, 4);
        EXPECT_EQ(y, 6);
    }
    uint16_t x = 0, y = 0;
    EXPECT_TRUE(TechRepresentations().GetDefaultAxes(6, x, y));
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 8);
    int group = -1;
    EXPECT_TRUE(TechRepresentations().IndexOfAxes(6, 8, group));
    EXPECT_EQ(group, 2);
    EXPECT_TRUE(TechRepresentations().IndexOfAxes(4, 6, group));
    EXPECT_EQ(group, 0);
    EXPECT_FALSE(TechRepresentations().IndexOfAxes(0, 6, group));
    EXPECT_FALSE(TechRepresentations().IndexOfAxes(441, 6, group));
    EXPECT_TRUE(TechRepresentations().IndexOfTechnique(50, group));
    EXPECT_EQ(group, 3);
    EXPECT_EQ(TechRepresentations().GetItem(11), nullptr);
    EXPECT_EQ(TechRepresentations().AddGroup({}, {1}), -1);
}

TEST_F(TechRepresentationTest, AssignGraphsMergesEweAndCurrent) {
    lu::test::TScriptedMessageBoxes boxes;
    auto& exp = ExpRepresentations();
    exp.Clear();
    for (int g : {0, 1, 3, 6, 7})
        exp.AddTechniqueGroup(g);
    EXPECT_EQ(exp.CountRepresentations(), 5);
    exp.AssignGraphs();
    const auto& ix = StandardIndexes();
    // One record serves every lookup, so each FindEntry is asserted first: a failed one could
    // leave the previous entry's values.
    TExpRepresentationRec e;
    ASSERT_TRUE(exp.FindEntry(ix.EweVsT, e));
    EXPECT_EQ(e.Graph, 1);
    EXPECT_EQ(e.MergedFlag, 0);
    // IVsT joins EweVsT on graph 1, so five entries need four graphs; the flag marks the entry
    // that joined, not its host.
    ASSERT_TRUE(exp.FindEntry(ix.IVsT, e));
    EXPECT_EQ(e.Graph, 1);
    EXPECT_EQ(e.MergedFlag, 1);
    ASSERT_TRUE(exp.FindEntry(ix.NyquistImpedance, e));
    EXPECT_EQ(e.Graph, 2);
    ASSERT_TRUE(exp.FindEntry(ix.RpVsT, e));
    EXPECT_EQ(e.Graph, 3);
    ASSERT_TRUE(exp.FindEntry(ix.ModZVsT, e));
    EXPECT_EQ(e.Graph, 4);
    EXPECT_EQ(exp.CountGraphs(), 4);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(TechRepresentationTest, AssignGraphsMergesDeltaThenGivesUp) {
    lu::test::TScriptedMessageBoxes boxes;
    auto& exp = ExpRepresentations();
    const auto& ix = StandardIndexes();
    exp.Clear();
    for (int g : {0, 2, 5, 3})
        exp.AddTechniqueGroup(g); // E, C, D, N, + R below: 5 with E alone
    exp.AddTechniqueGroup(6);
    exp.AssignGraphs();
    TExpRepresentationRec c, d;
    ASSERT_TRUE(exp.FindEntry(ix.IVsEwe, c));
    ASSERT_TRUE(exp.FindEntry(ix.IDeltaVsEstep, d));
    EXPECT_EQ(c.Graph, d.Graph);
    EXPECT_EQ(d.ShownRepresentation, ix.IVsEwe);

    exp.Clear();
    // Joining IVsT to EweVsT and the delta to IVsEwe would still leave 7 - 2 = 5 graphs, one more
    // than the first test ends with. The assignment then leaves no graphs at all, not a partial
    // set.
    for (int g : {0, 1, 2, 3, 5, 6, 7})
        exp.AddTechniqueGroup(g);
    exp.AssignGraphs();
    // The same boxes served the first AssignGraphs, so a single text also shows that the merge
    // above raised none.
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Cannot display files: two many traces to display !");
    EXPECT_EQ(exp.CountGraphs(), 0);
}

TEST_F(TechRepresentationTest, UserRepresentationsFromTheSettings) {
    lu::test::TTempProgramFolder folder;
    const std::string path = folder.Root() + "settings.ini";
    // Four entries are announced. Number 1 has no line and gets defaults; 3 is dropped for process
    // 10 and 4 for variable 441, which leaves two. The name of 2 holds a comma, so its seven
    // numbers must be told apart from the end of the line.
    folder.WriteFile("settings.ini", "[Graph]\r\nUserRepresentationArrayNb=4\r\n"
                                     "Representation2=my, own,6,0,8,7,0,0,-1\r\n"
                                     "RepresentationAdv2=2*x|||Fancy|-1|2|6|50\r\n"
                                     "Representation3=bad process,4,10,6,0,0,0,0\r\n"
                                     "Representation4=bad id,441,0,6,0,0,0,0\r\n");
    lu::foundation::TUserSettings values;
    TGraphRepresentationStore store;
    TGraphSettingsSection section(values, store);
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&section}));
    ASSERT_EQ(UserRepresentations().Count(), 2);
    const TGraphRepresentation first = UserRepresentations().GetRepresentation(0);
    EXPECT_EQ(first.Name, "user #1");
    EXPECT_EQ(first.XVar, 4);
    EXPECT_EQ(first.Y1Var, 6);
    EXPECT_EQ(first.Y1Process, 2);
    const TGraphRepresentation second = UserRepresentations().GetRepresentation(1);
    EXPECT_EQ(second.Name, "my, own");
    EXPECT_EQ(second.Y1Process, 7);
    // The last field of Representation2 is -1 and reads as 1; SeparateTraces below does the same.
    EXPECT_EQ(second.EqualScale, 1);
    EXPECT_EQ(second.XFormula, "2*x");
    EXPECT_EQ(second.GraphType, "Fancy");
    EXPECT_EQ(second.SeparateTraces, 1);
    EXPECT_EQ(second.TechniqueCount, 2);
    EXPECT_EQ(second.Techniques[1], 50);
    // Written back and read again: the same lists.
    ASSERT_TRUE(lu::foundation::SaveUserSettings(path, {&section}));
    // Emptied first, so that the entries compared below can only come from the file just written.
    UserRepresentations().Clear();
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&section}));
    ASSERT_EQ(UserRepresentations().Count(), 2);
    EXPECT_EQ(UserRepresentations().GetRepresentation(1), second);
    EXPECT_EQ(StandardRepresentations().Count(), 38);
}

} // namespace
