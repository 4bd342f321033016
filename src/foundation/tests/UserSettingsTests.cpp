/*
 * Takes user settings through a real ini file in a temporary program folder: a test writes text,
 * the sections load it, and the saved file is checked key by key. One TUserSettings object is
 * shared by the options and file sections, while channel data and custom units are read back
 * through free functions. LoadUserSettings and SaveUserSettings get a list of section pointers,
 * and some tests pass a list of their own to check the order of keys or what happens when a
 * section fails. The global tables are built before each test and released after it, so that no
 * channel data carries over.
 */
#include "foundation/AnalysisSettings.h"
#include "foundation/Services.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::foundation;

namespace {

class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        InitialiseGlobalTables();
        InitialiseSettingChoices();
    }
    void TearDown() override {
        // One test binds a callback for accessory names. Unbinding it here keeps it away from the
        // tests that follow.
        FoundationServices().AccessoryNames.Bind(nullptr);
        FinaliseGlobalTables();
        SetDecimalSeparator('.');
    }
    void Write(const std::string& text) { Tmp.WriteFile("bin/OndrixLuvenor.ini", text); }
    std::string Text() const { return Tmp.ReadFile("bin/OndrixLuvenor.ini"); }
    std::string Value(const std::string& section, const std::string& key) const {
        // Opens the file anew, so the answer is what was saved and not what is in memory. The
        // default tells a missing key from an empty one.
        return TIniFileP(Path).ReadString(section, key, "<absent>");
    }

    bool Load() { return LoadUserSettings(Path, Sections); }
    bool Save() { return static_cast<bool>(SaveUserSettings(Path, Sections)); }

    // Members are initialised in the order of declaration: Tmp must precede Path, Values the
    // sections that refer to it, and Sections comes last because it takes their addresses.
    lu::test::TTempProgramFolder Tmp;
    const std::string Path = Tmp.ProgramFolder() + "OndrixLuvenor.ini";
    TUserSettings Values;
    TCustomUnitsSection Units;
    TOptionsSection Options{Values};
    TFileSection File{Values};
    TChannelsSection Channels;
    const TSettingsSections Sections{&Units, &Options, &File, &Channels};
};

} // namespace

TEST_F(UserSettingsTest, AFileWithoutSettingsGivesTheFirstCustomUnitAndTheDefaults) {
    ASSERT_TRUE(Load());
    EXPECT_EQ(CustomUnitList(), std::vector<std::string>{"custom unit"});
    EXPECT_EQ(Values.LoadPath, Tmp.ProgramFolder() + "Ondrix Luvenor Data/");
    // The channel filters take the read defaults.
    EXPECT_EQ(DeviceTable(16).FilterSettings.method, 1);
    EXPECT_EQ(DeviceTable(16).FilterSettings.Fc, 50.0f);
    // An empty path is refused in both directions.
    EXPECT_FALSE(LoadUserSettings("", Sections));
    EXPECT_FALSE(SaveUserSettings("", Sections));
}

TEST_F(UserSettingsTest, AMalformedCustomUnitCountDoesNotStopTheReading) {
    // "two" is no number and counts as 1, so CustomUnit1 is not read, yet [Options] still is.
    Write("[External Device]\r\nCustomUnitNb=two\r\nCustomUnit0=pH\r\nCustomUnit1=O2/ppm\r\n"
          "[Options]\r\nScrollGraph=1\r\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(CustomUnitList(), std::vector<std::string>{"pH"}); // a count of 1
    EXPECT_TRUE(Values.ScrollGraph);
}

TEST_F(UserSettingsTest, CustomUnitsSkipOwnTitlesAccessoriesAndRepeats) {
    FoundationServices().AccessoryNames.Bind([] {
        return std::vector<std::string>{"None", "Other", "Bath 200"};
    });
    // The reader drops SPEED/RPM and T/\xB0C as own titles, "bath 200" as an accessory and "PH" as
    // a repeat of "pH", the last two in any letter case. The empty key 6 ends the reading before
    // "late".
    Write("[External "
          "Device]\r\nCustomUnitNb=8\r\nCustomUnit0=SPEED/RPM\r\nCustomUnit1=pH\r\nCustomUnit2=bath 200\r\n"
          "CustomUnit3=PH\r\nCustomUnit4=T/\xB0"
          "C\r\nCustomUnit5=O2/ppm\r\nCustomUnit6=\r\nCustomUnit7=late\r\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(CustomUnitList(), (std::vector<std::string>{"pH", "O2/ppm"})); // stops at the empty title
    ASSERT_TRUE(Save());
    // Saving numbers the units again from 0: O2/ppm moves from key 5 to key 1.
    EXPECT_EQ(Value("External Device", "CustomUnitNb"), "2");
    EXPECT_EQ(Value("External Device", "CustomUnit1"), "O2/ppm");
    EXPECT_EQ(Value("External Device", "CustomUnit7"), "late"); // higher keys are left alone
}

TEST_F(UserSettingsTest, AttenuationFactorIsPositiveAndWrittenWithTwoDecimals) {
    // The comma is accepted although the separator is a point, and the sign is dropped. Writing,
    // in contrast, follows the current separator.
    Write("[Options]\r\nColorAttenuationFactor=-0,5\r\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(Values.ColorAttenuationFactor, 0.5f);
    ASSERT_TRUE(Save());
    EXPECT_EQ(Value("Options", "ColorAttenuationFactor"), "0.50");
    SetDecimalSeparator(',');
    ASSERT_TRUE(Save());
    EXPECT_EQ(Value("Options", "ColorAttenuationFactor"), "0,50");
}

TEST_F(UserSettingsTest, ChannelSectionsRoundTripOnlyForPresentChannels) {
    auto& codes = DeviceTable(3).ExpFolderCodes;
    // Gives 20 different codes, the last 19 * 13 = 247, which still fits a byte.
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<uint8_t>(i * 13);
    DeviceTable(3).FilterOn = true;
    DeviceTable(3).FilterSettings.Fc = 2.5f;
    // The flags count from 0, the channel tables and section names from 1.
    DeviceFlags().ChannelPresent[1] = false; // channel 2
    Write("[Channel2]\r\nExpFldrCode=kept\r\n[Channel 2 filter]\r\nFilterOn=1\r\n");
    ASSERT_TRUE(Save());
    EXPECT_EQ(Value("Channel3", "ExpFldrCode"),
              "0,13,26,39,52,65,78,91,104,117,130,143,156,169,182,195,208,221,234,247");
    EXPECT_EQ(Value("Channel 3 filter", "Fc"), "2.5");
    EXPECT_EQ(Value("Channel2", "ExpFldrCode"), "kept");
    // codes is a reference into the table, so a real copy is needed before the table is cleared.
    // Clearing it shows that the values come from the file.
    const auto saved = codes;
    codes.fill(0);
    DeviceTable(3).FilterOn = false;
    ASSERT_TRUE(Load());
    EXPECT_EQ(codes, saved);
    EXPECT_TRUE(DeviceTable(3).FilterOn);
    EXPECT_EQ(DeviceTable(3).FilterSettings.Fc, 2.5f);

    // "x" reads as 0 without shifting the 3 behind it, and the codes missing from the text become
    // 0.
    Write("[Channel4]\r\nExpFldrCode=1,x,3\r\n");
    ASSERT_TRUE(Load());
    std::array<uint8_t, 20> expected{1, 0, 3};
    EXPECT_EQ(DeviceTable(4).ExpFolderCodes, expected);
}

// Many numbered keys are read in one pass over their section (the loading was quadratic in the number
// of keys; bench/foundation measures it): keys match in any letter case, the first of a repeated key
// counts, and reading stops at the count or the first empty title.
TEST_F(UserSettingsTest, ManyCustomUnitsReadAsTheirKeysSay) {
    // The count allows keys 0 to 4. "b/v" repeats "B/V", and the second CustomUnit3 loses to the
    // first, which leaves a/V, B/V, c/V and e/V.
    std::string text = "[External Device]\r\nCustomUnitNb=5\r\nCUSTOMUNIT0=a/V\r\ncustomunit1=B/V\r\n"
                       "CustomUnit2=b/v\r\nCustomUnit3=c/V\r\nCustomUnit3=d/V\r\nCustomUnit4=e/V\r\n";
    // The keys run downwards and lie beyond the count, so none of them may show up in the list.
    for (int i = 19999; i >= 5; --i)
        text += "CustomUnit" + std::to_string(i) + "=u" + std::to_string(i) + "\r\n";
    Write(text);
    ASSERT_TRUE(Load());
    EXPECT_EQ(CustomUnitList(), (std::vector<std::string>{"a/V", "B/V", "c/V", "e/V"}));
}

// The options keep their order in a new file, and the key "ScreenRatio" is the given section's, in
// its place; without one it is left as the file has it.
TEST_F(UserSettingsTest, OptionsWriteTheScreenRatioSectionInItsPlace) {
    struct TRatioSection : ISettingsSection {
        std::string Read_;
        std::string SectionName() const override { return "Options"; }
        void Read(const TIniFileP& ini) override { Read_ = ini.ReadString("Options", "ScreenRatio", "?"); }
        void Write(TIniFileP& ini) const override { ini.WriteString("Options", "ScreenRatio", "4/3"); }
    } ratio;
    TOptionsSection withRatio(Values, &ratio);
    Values.ShowTzboardWarning = false;
    ASSERT_TRUE(SaveUserSettings(Path, {&withRatio}));
    // Comparing the whole text fixes the order of the keys. Their spelling, as in
    // FastDiplayTraces, belongs to the file format: a changed key would no longer find stored
    // settings.
    EXPECT_EQ(Text(), "[Options]\r\nUnderSampleTrace=1\r\nUnderSamplePoints=25000\r\nScrollGraph=0\r\n"
                      "ScrollGraphPoints=20000\r\nFastDiplayTraces=1\r\nFastDiplayPoints=10000\r\n"
                      "AppliedCurrentConv=1\r\nDfltTafelRepr=0\r\nColorAttenuationFactor=0.90\r\n"
                      "Zfit_Warn_Nyquist=1\r\nScreenRatio=4/3\r\nShowTzboardWarning=0\r\n");
    Write("[Options]\r\nScreenRatio=16/9\r\nShowGraphAdvanced=1\r\n");
    // Options was built without a ratio section, so saving it must not touch the 16/9 in the file.
    ASSERT_TRUE(SaveUserSettings(Path, {&Options}));
    EXPECT_EQ(Value("Options", "ScreenRatio"), "16/9");
    ASSERT_TRUE(LoadUserSettings(Path, {&withRatio}));
    EXPECT_EQ(ratio.Read_, "16/9");
    EXPECT_TRUE(Values.ShowGraphAdvanced); // read only: left as the file had it
    EXPECT_EQ(Value("Options", "ShowGraphAdvanced"), "1");
}

// A section that fails is logged and the others are still read; the load and the save then answer
// false.
TEST_F(UserSettingsTest, AFailingSectionLeavesTheOthersRead) {
    struct TFailingSection : ISettingsSection {
        std::string SectionName() const override { return "Broken"; }
        void Read(const TIniFileP&) override { throw std::runtime_error("broken"); }
        void Write(TIniFileP&) const override { throw std::runtime_error("broken"); }
    } broken;
    Write("[Options]\r\nScrollGraph=1\r\n");
    // The broken section comes first, so a loop that gave up on it would never reach ScrollGraph.
    EXPECT_FALSE(LoadUserSettings(Path, {&broken, &Options}));
    EXPECT_TRUE(Values.ScrollGraph);
    EXPECT_FALSE(SaveUserSettings(Path, {&Options, &broken}));
}
