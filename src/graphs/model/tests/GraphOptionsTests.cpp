/*
 * Checks the small option helpers of the graph model and its start and shutdown: pen style codes
 * and their combo box, number formatting, the service hooks, the settings keys and user graph type
 * files. The hooks and the user settings are shared by the whole process. A test that binds a hook
 * therefore unbinds it again, and the settings test works on the live settings and puts a copy
 * back at the end.
 */
#include "graphs/model/GraphOptions.h"
#include "graphs/model/Services.h"
#include "foundation/Services.h"

#include "foundation/LuUnits.h"
#include "foundation/UserSettings.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::graphs;

namespace {

TEST(GraphOptions, PenStyleCodes) {
    TChartPen pen;
    SetPenStyleCode(5, pen);
    EXPECT_EQ(GetPenStyleCode(pen), 5);
    EXPECT_EQ(pen.Style, EPenStyle::Dot);
    // 9 is no known code: the pen falls back to Solid, which reads back as 0 and not as 9.
    SetPenStyleCode(9, pen);
    EXPECT_EQ(pen.Style, EPenStyle::Solid);
    EXPECT_EQ(GetPenStyleCode(pen), 0);
    SetPenStyleCode(3, pen);
    EXPECT_EQ(GetPenStyleCode(pen), 3);
    lu::foundation::TComboItems combo;
    combo.Add("a");
    combo.Add("b");
    combo.SetItemIndex(1);
    // Only indexes 0 and 1 exist here, so code 2 has no entry and the selection goes to the first
    // one.
    SelectPenStyleInCombo(&combo, 2);
    EXPECT_EQ(combo.ItemIndex(), 0);
    FillPenStyleCombo(&combo);
    SelectPenStyleInCombo(&combo, 4);
    EXPECT_EQ(combo.Item(combo.ItemIndex()), "Dash Dot Dot");
    EXPECT_EQ(PenStyleCodeFromCombo(combo), 4);
    SelectPenStyleInCombo(&combo, 77);
    EXPECT_EQ(combo.Item(combo.ItemIndex()), "Solid");
    SelectPenStyleInCombo(nullptr, 1);
    FillPenStyleCombo(nullptr);
}

TEST(GraphOptions, DistinctPrecisionAndSmallHelpers) {
    // The values first differ in the tenth decimal, the eleventh significant digit, so six digits
    // are not enough. Equal values can never be told apart and must give the starting precision
    // back.
    EXPECT_EQ(DistinctPrecision(6, 1.0000000001, 1.0000000002), 12);
    EXPECT_EQ(DistinctPrecision(6, 2, 1), 6);
    EXPECT_EQ(DistinctPrecision(6, 1, 1), 6);
    EXPECT_EQ(DistinctPrecision(6, 1, 2), 6);
    std::string text = "1,5;2,5";
    DotDecimal(text, ',');
    EXPECT_EQ(text, "1.5;2.5");
    TGraphUnits a, b;
    EXPECT_TRUE(SameGraphStyleKey(a, b));
    b.Unit_R_div = 1;
    EXPECT_FALSE(SameGraphStyleKey(a, b));
    std::string shown;
    // The lambda refers to a local variable, so it has to be unbound before the test returns.
    GraphModelServices().CursorValues.Bind(
        [&](const std::string& x, const std::string& y1, const std::string& y2) { shown = x + y1 + y2; });
    ShowCursorValues("1,5", "2", "3,25", ',');
    // "1.5", "2" and "3.25" run together: the decimal commas were replaced before the hook was
    // called.
    EXPECT_EQ(shown, "1.523.25");
    GraphModelServices().CursorValues.Bind(nullptr);
    EXPECT_FALSE(IsFileRunning("x"));
    int hooks = 0;
    GraphModelServices().GraphChange.Bind([&] { ++hooks; });
    NotifyGraphHook();
    GraphModelServices().GraphChange.Bind(nullptr);
    NotifyGraphHook();
    EXPECT_EQ(hooks, 1);
}

TEST(GraphOptions, SettingsKeys) {
    InitialiseGraphOptions();
    lu::test::TTempProgramFolder folder;
    auto& s = lu::foundation::UserSettings();
    const auto saved = s;
    // Zero is a value the load has to replace: the file below has no such key, and 20000 is
    // expected afterwards.
    s.ScrollGraphPoints = 0;
    folder.WriteFile("a.ini", "[Options]\r\nColorAttenuationFactor=-0.5\r\n");
    lu::foundation::TOptionsSection options(s);
    // The factor of -0.5 in the file is expected back as 0.5, without its sign.
    ASSERT_TRUE(lu::foundation::LoadUserSettings(folder.Root() + "a.ini", {&options}));
    EXPECT_EQ(s.ScrollGraphPoints, 20000);
    EXPECT_FLOAT_EQ(ColorAttenuationFactor(), 0.5f);
    // A decimal comma in the file has to be read like a point.
    folder.WriteFile("b.ini", "[Options]\r\nColorAttenuationFactor=0,75\r\n");
    ASSERT_TRUE(lu::foundation::LoadUserSettings(folder.Root() + "b.ini", {&options}));
    EXPECT_FLOAT_EQ(ColorAttenuationFactor(), 0.75f);
    SetAppliedCurrentConv(false);
    ASSERT_TRUE(lu::foundation::SaveUserSettings(folder.Root() + "b.ini", {&options}));
    EXPECT_NE(folder.ReadFile("b.ini").find("AppliedCurrentConv=0"), std::string::npos);
    s = saved;
}

} // namespace

#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphModel.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/TechRepresentations.h"

namespace {

TEST(GraphModel, StartUpAndShutdownKeepUserTypesWithoutFactorySet) {
    lu::test::TTempProgramFolder folder;
    InitialiseGraphModel();
    EXPECT_EQ(TechRepresentations().Count(), 11);
    ASSERT_TRUE(FormulaParser());
    folder.WriteFile("bin/GraphType1.kgr", "user file");
    LoadGraphTypes(); // no factory set: nothing loaded
    EXPECT_EQ(GraphSetupList().Count(), 0);
    FinaliseGraphModel();
    // Neither loading without a factory set nor the shutdown may remove or rewrite the user's
    // file.
    EXPECT_EQ(folder.ReadFile("bin/GraphType1.kgr"), "user file");
    EXPECT_EQ(FormulaParser(), nullptr);
}

} // namespace
