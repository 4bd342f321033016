#include "foundation/UserSettings.h"
#include "foundation/Services.h"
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
    lu::foundation::FoundationServices().ApplyScreenRatio.Bind(&ApplyScreenRatioName);
    lu::foundation::FoundationServices().CurrentScreenRatioName.Bind(&CurrentScreenRatioName);
    const std::string path = tmp.ProgramFolder() + "OndrixLuvenor.ini";
    tmp.WriteFile("bin/OndrixLuvenor.ini", "[Options]\r\nScreenRatio=16/10\r\n");
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path));
    EXPECT_EQ(CurrentScreenRatio, 1.6);
    CurrentScreenRatio = 1.25;
    ASSERT_TRUE(lu::foundation::SaveUserSettings(path));
    EXPECT_EQ(lu::platform::TIniFile(path).ReadString("Options", "ScreenRatio", ""), "5/4");
    lu::foundation::FoundationServices().ApplyScreenRatio.Unbind();
    lu::foundation::FoundationServices().CurrentScreenRatioName.Unbind();
}
