#include "foundation/UserSettings.h"
#include "graphs/windows/PrintLayout.h"
#include "graphs/windows/ScreenRatio.h"
#include "platform/IniFile.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::graphs;

TEST(ScreenRatio, NamesAndRatios) {
    struct TCase {
        const char* Name;
        double Ratio;
    };
    for (const TCase& c : {TCase{"3/2", 1.5},
                           {"4/3", 4.0 / 3.0},
                           {"5/4", 1.25},
                           {"9/5", 1.8},
                           {"16/9", 16.0 / 9.0},
                           {"16/10", 1.6}}) {
        EXPECT_EQ(ScreenRatioFromName(c.Name), c.Ratio) << c.Name;
        EXPECT_EQ(ScreenRatioToName(c.Ratio), c.Name);
        EXPECT_EQ(ScreenRatioToName(c.Ratio + 0.00009), c.Name);
    }
    for (const char* other : {"auto", "-1", "16/9 ", "16:9", ""})
        EXPECT_EQ(ScreenRatioFromName(other), -1.0) << other;
    EXPECT_EQ(ScreenRatioToName(-1.0), "auto");
    EXPECT_EQ(ScreenRatioToName(2.0), "auto");
    EXPECT_EQ(ScreenRatioToName(1.5002), "auto");
    EXPECT_EQ(ScreenRatioNames().size(), 7u);
}

TEST(ScreenRatio, TheUserSettingsKeepTheCurrentRatio) {
    lu::test::TTempProgramFolder tmp;
    InitialiseScreenRatio();
    lu::foundation::TUserSettings values;
    TScreenRatioSection ratio;
    lu::foundation::TOptionsSection options(values, &ratio);
    const std::string path = tmp.ProgramFolder() + "OndrixLuvenor.ini";
    tmp.WriteFile("bin/OndrixLuvenor.ini", "[Options]\r\nScreenRatio=16/10\r\n");
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&options}));
    EXPECT_EQ(CurrentScreenRatio, 1.6);
    CurrentScreenRatio = 1.25;
    ASSERT_TRUE(lu::foundation::SaveUserSettings(path, {&options}));
    EXPECT_EQ(lu::platform::TIniFile(path).ReadString("Options", "ScreenRatio", ""), "5/4");
    // "-1" (what a new file gets) and unknown names are automatic, written back as "auto".
    tmp.WriteFile("bin/OndrixLuvenor.ini", "[Options]\r\nScreenRatio=-1\r\n");
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&options}));
    EXPECT_EQ(CurrentScreenRatio, -1.0);
    ASSERT_TRUE(lu::foundation::SaveUserSettings(path, {&options}));
    EXPECT_EQ(lu::platform::TIniFile(path).ReadString("Options", "ScreenRatio", ""), "auto");
}

// The printed page: the graph rectangle for the graph size chosen (a landscape chart spans the whole
// width at 30 and leaves 30 % free on each side at 0; a position beyond the bar is 15), and the two
// columns under it, with millimetres at the page's resolution.
TEST(PrintLayout, GraphRectangleAndColumns) {
    struct TCase {
        int Position;
        double Aspect;
        bool Portrait;
        TPageRect Expected;
    };
    for (const TCase& c : {TCase{30, 0.5, false, {0, 112, 2000, 1112}},
                           {0, 0.5, false, {600, 112, 1400, 512}},
                           {31, 0.5, false, {300, 112, 1700, 812}},
                           {15, 2.0, true, {608, 112, 1392, 1680}}})
        EXPECT_EQ(GraphRectangle(2000, 2800, c.Position, c.Aspect, c.Portrait), c.Expected) << c.Position;
    EXPECT_EQ(PageMm(5, 600), 118);
    EXPECT_EQ(PageMm(10, 600), 236);
    const TPageRect g{0, 112, 2000, 1112};
    EXPECT_EQ(LogColumn(2000, 2800, g, 600), (TPageRect{80, 1348, 882, 2688}));
    EXPECT_EQ(CommentsColumn(2000, 2800, g, 600), (TPageRect{1118, 1348, 1920, 2688}));
    // A chart twice as wide as high on a portrait page keeps its proportions between the margins.
    int left = 0, top = 0, right = 0, bottom = 0;
    ProportionalMargins(800, 400, 2000, 2800, left, top, right, bottom);
    EXPECT_EQ(left, 15);
    EXPECT_EQ(right, 15);
    EXPECT_NEAR(ChartAspect(2000, 2800, left, top, right, bottom), 0.5, 0.03);
}
