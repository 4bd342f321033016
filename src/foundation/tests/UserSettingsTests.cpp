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
        UserSettings() = TUserSettings();
        FoundationServices().RepresentationStore.Bind(&Store);
        UserCircuitList().clear();
    }
    void TearDown() override {
        FoundationServices().RepresentationStore.Bind(nullptr);
        FoundationServices().AccessoryNames.Bind(nullptr);
        FoundationServices().ApplyScreenRatio.Unbind();
        FoundationServices().CurrentScreenRatioName.Unbind();
        FinaliseGlobalTables();
        SetDecimalSeparator('.');
    }
    void Write(const std::string& text) { Tmp.WriteFile("bin/OndrixLuvenor.ini", text); }
    std::string Text() const { return Tmp.ReadFile("bin/OndrixLuvenor.ini"); }
    std::string Value(const std::string& section, const std::string& key) const {
        return TIniFileP(Path).ReadString(section, key, "<absent>");
    }

    lu::test::TTempProgramFolder Tmp;
    TMemoryRepresentationStore Store;
    const std::string Path = Tmp.ProgramFolder() + "OndrixLuvenor.ini";
};

TRepresentationEntry Rep(const std::string& name, std::vector<int32_t> codes = {}) {
    TRepresentationEntry e;
    e.Name = name;
    e.Techniques = std::move(codes);
    return e;
}

} // namespace

TEST_F(UserSettingsTest, AFileWithoutSettingsGivesTheFirstRepresentationAndCustomUnit) {
    ASSERT_TRUE(LoadUserSettings(Path));
    ASSERT_EQ(Store.User.size(), 1u);
    const TRepresentationEntry& r = Store.User[0];
    EXPECT_EQ(r.Name, "user #1");
    EXPECT_EQ(r.Axes[0].Variable, 4);
    EXPECT_EQ(r.Axes[1].Variable, 6);
    EXPECT_EQ(r.Axes[1].Process, 2);
    EXPECT_EQ(r.Axes[2].Variable, 0);
    EXPECT_FALSE(r.OptionFlag);
    EXPECT_EQ(CustomUnitList(), std::vector<std::string>{"custom unit"});
    EXPECT_EQ(UserSettings().LoadPath, Tmp.ProgramFolder() + "Ondrix Luvenor Data/");
    // The channel filters take the read defaults.
    EXPECT_EQ(DeviceTable(16).FilterSettings.method, 1);
    EXPECT_EQ(DeviceTable(16).FilterSettings.Fc, 50.0f);
    EXPECT_FALSE(LoadUserSettings(""));
    EXPECT_FALSE(SaveUserSettings(""));
}

TEST_F(UserSettingsTest, AMalformedCustomUnitCountDoesNotStopTheReading) {
    Write("[External Device]\r\nCustomUnitNb=two\r\nCustomUnit0=pH\r\nCustomUnit1=O2/ppm\r\n"
          "[Options]\r\nScrollGraph=1\r\n[Text Importation]\r\nNumberOfColmuns=3\r\n");
    ASSERT_TRUE(LoadUserSettings(Path));
    EXPECT_EQ(CustomUnitList(), std::vector<std::string>{"pH"}); // a count of 1
    EXPECT_TRUE(UserSettings().ScrollGraph);
    EXPECT_EQ(UserSettings().NumberOfColumns, 3);
}

TEST_F(UserSettingsTest, CustomUnitsSkipOwnTitlesAccessoriesAndRepeats) {
    FoundationServices().AccessoryNames.Bind([] {
        return std::vector<std::string>{"None", "Other", "Bath 200"};
    });
    Write("[External "
          "Device]\r\nCustomUnitNb=8\r\nCustomUnit0=SPEED/RPM\r\nCustomUnit1=pH\r\nCustomUnit2=bath 200\r\n"
          "CustomUnit3=PH\r\nCustomUnit4=T/\xB0"
          "C\r\nCustomUnit5=O2/ppm\r\nCustomUnit6=\r\nCustomUnit7=late\r\n");
    ASSERT_TRUE(LoadUserSettings(Path));
    EXPECT_EQ(CustomUnitList(), (std::vector<std::string>{"pH", "O2/ppm"})); // stops at the empty title
    ASSERT_TRUE(SaveUserSettings(Path));
    EXPECT_EQ(Value("External Device", "CustomUnitNb"), "2");
    EXPECT_EQ(Value("External Device", "CustomUnit1"), "O2/ppm");
    EXPECT_EQ(Value("External Device", "CustomUnit7"), "late"); // higher keys are left alone
}

TEST_F(UserSettingsTest, ImportColumnsAreClamped) {
    struct TCase {
        const char* Columns;
        const char* Current;
        int ExpectedColumns;
        int ExpectedCurrent;
    };
    for (const TCase& c : {TCase{"0", "5", 1, 1}, TCase{"200", "150", 116, 116}, TCase{"4", "9", 4, 4},
                           TCase{"4", "0", 4, 1}}) {
        Write(std::string("[Text Importation]\r\nNumberOfColmuns=") + c.Columns +
              "\r\nCurrentColumn=" + c.Current + "\r\nCol1=31\r\nCol2=30\r\n");
        ASSERT_TRUE(LoadUserSettings(Path));
        EXPECT_EQ(UserSettings().NumberOfColumns, c.ExpectedColumns) << c.Columns;
        EXPECT_EQ(UserSettings().CurrentColumn, c.ExpectedCurrent) << c.Current;
    }
    // One custom unit: variable indexes up to 31 are valid.
    EXPECT_EQ(UserSettings().ColumnVariables[0], 31);
    EXPECT_EQ(UserSettings().ColumnVariables[1], 30);
    Write("[Text Importation]\r\nNumberOfColmuns=2\r\nCol1=32\r\nColumnSeparator=;x\r\n");
    ASSERT_TRUE(LoadUserSettings(Path));
    EXPECT_EQ(UserSettings().ColumnVariables[0], 18);
    EXPECT_EQ(UserSettings().ColumnSeparator, ';');
    ASSERT_TRUE(SaveUserSettings(Path));
    EXPECT_EQ(Value("Text Importation", "ColumnSeparator"), ";");
}

TEST_F(UserSettingsTest, RepresentationsRoundTripWithCommasInNamesAndFlags) {
    TRepresentationEntry r = Rep("I, E and t", {1, 2, 134});
    r.Axes[0] = {4, 0, "time"};
    r.Axes[1] = {6, 2, "I"};
    r.Axes[2] = {440, 9, "E|x"}; // a "|" in an axis text shifts the fields: the rest is dropped
    r.OptionFlag = true;
    r.FreeText = "free";
    r.AdvancedFlag = true;
    TRepresentationEntry plain = Rep("plain", {5});
    plain.Axes[0] = {1, 1, "a"};
    plain.FreeText = "text";
    Store.User = {r, plain};
    ASSERT_TRUE(SaveUserSettings(Path));
    EXPECT_EQ(Value("Graph", "Representation1"), "I, E and t,4,0,6,2,440,9,-1");
    EXPECT_EQ(Value("Graph", "RepresentationAdv1"), "time|I|E|x|free|-1|3|1|2|134");
    EXPECT_EQ(Value("Graph", "Representation2"), "plain,1,1,0,0,0,0,0");
    ASSERT_TRUE(LoadUserSettings(Path));
    ASSERT_EQ(Store.User.size(), 2u);
    EXPECT_EQ(Store.User[0].Name, "I, E and t");
    EXPECT_TRUE(Store.User[0].OptionFlag);
    EXPECT_EQ(Store.User[0].Axes[2].AxisText, "E");
    EXPECT_EQ(Store.User[1], plain);
}

TEST(RepresentationEntries, MalformedEntriesAreRejectedOrCutShort) {
    TRepresentationEntry e;
    for (const char* bad : {"", "name", ",4,0,6,2,0,0,0", "n,4,0,6,2,0,0,2", "n,441,0,6,2,0,0,0",
                            "n,4,10,6,2,0,0,0", "n,4,0,6,2,0,0", "n,x,0,6,2,0,0,0"})
        EXPECT_FALSE(ParseUserRepresentation(bad, "", e)) << bad;
    ASSERT_TRUE(ParseUserRepresentation("n,4,0,6,2,0,0,1", "a|b|c|free|TRUE|3|7|200|9", e));
    EXPECT_TRUE(e.OptionFlag);
    EXPECT_TRUE(e.AdvancedFlag);
    EXPECT_EQ(e.Techniques, (std::vector<int32_t>{7, 0, 0})); // stopped at 200, the count kept
    ASSERT_TRUE(ParseUserRepresentation(std::string(40, 'n') + ",4,0,6,2,0,0,0", "a|b", e));
    EXPECT_EQ(e.Name, std::string(30, 'n'));
    EXPECT_EQ(e.Axes[1].AxisText, "b");
    EXPECT_TRUE(e.Techniques.empty());
}

TEST_F(UserSettingsTest, BuiltInChangesByNameOrByPositionInTheOlderForm) {
    Store.BuiltIn = {Rep("CV"), Rep("CA"), Rep("CAB")};
    Write("[Graph]\r\nDefRepresentationNb=4\r\nDefRepresentationAdv1=CA|changed|-1|2|3|4\r\n"
          "DefRepresentationAdv2=Nope|x|0|0\r\nDefRepresentationAdv3=CV|x|0|135\r\nDefRepresentationAdv4=cab|"
          "x|0|0\r\n");
    ASSERT_TRUE(LoadUserSettings(Path));
    EXPECT_EQ(Store.BuiltIn[0], Rep("CV"));
    EXPECT_EQ(Store.BuiltIn[1].FreeText, "changed");
    EXPECT_TRUE(Store.BuiltIn[1].AdvancedFlag);
    EXPECT_EQ(Store.BuiltIn[1].Techniques, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(Store.BuiltIn[2], Rep("CAB")); // names are compared with regard to case

    Store.BuiltIn = {Rep("CV"), Rep("CA")};
    Write("[Graph]\r\nDefRepresentationArrayNb=2\r\nDefRepresentationNb=9\r\nDefRepresentationAdv2=old|0|1|"
          "12\r\n");
    ASSERT_TRUE(LoadUserSettings(Path));
    EXPECT_EQ(Store.BuiltIn[1].FreeText, "old");
    EXPECT_EQ(Store.BuiltIn[1].Techniques, std::vector<int32_t>{12});
    ASSERT_TRUE(SaveUserSettings(Path));
    EXPECT_EQ(Value("Graph", "DefRepresentationArrayNb"), "<absent>");
    EXPECT_EQ(Value("Graph", "DefRepresentationNb"), "2");
    EXPECT_EQ(Value("Graph", "DefRepresentationAdv2"), "CA|old|0|1|12");
}

TEST_F(UserSettingsTest, AttenuationFactorIsPositiveAndWrittenWithTwoDecimals) {
    Write("[Options]\r\nColorAttenuationFactor=-0,5\r\n");
    ASSERT_TRUE(LoadUserSettings(Path));
    EXPECT_EQ(UserSettings().ColorAttenuationFactor, 0.5f);
    ASSERT_TRUE(SaveUserSettings(Path));
    EXPECT_EQ(Value("Options", "ColorAttenuationFactor"), "0.50");
    SetDecimalSeparator(',');
    ASSERT_TRUE(SaveUserSettings(Path));
    EXPECT_EQ(Value("Options", "ColorAttenuationFactor"), "0,50");
}

TEST_F(UserSettingsTest, ChannelSectionsRoundTripOnlyForPresentChannels) {
    auto& codes = DeviceTable(3).ExpFolderCodes;
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<uint8_t>(i * 13);
    DeviceTable(3).FilterOn = true;
    DeviceTable(3).FilterSettings.Fc = 2.5f;
    DeviceFlags().ChannelPresent[1] = false; // channel 2
    Write("[Channel2]\r\nExpFldrCode=kept\r\n[Channel 2 filter]\r\nFilterOn=1\r\n");
    ASSERT_TRUE(SaveUserSettings(Path));
    EXPECT_EQ(Value("Channel3", "ExpFldrCode"),
              "0,13,26,39,52,65,78,91,104,117,130,143,156,169,182,195,208,221,234,247");
    EXPECT_EQ(Value("Channel 3 filter", "Fc"), "2.5");
    EXPECT_EQ(Value("Channel2", "ExpFldrCode"), "kept");
    const auto saved = codes;
    codes.fill(0);
    DeviceTable(3).FilterOn = false;
    ASSERT_TRUE(LoadUserSettings(Path));
    EXPECT_EQ(codes, saved);
    EXPECT_TRUE(DeviceTable(3).FilterOn);
    EXPECT_EQ(DeviceTable(3).FilterSettings.Fc, 2.5f);

    Write("[Channel4]\r\nExpFldrCode=1,x,3\r\n");
    ASSERT_TRUE(LoadUserSettings(Path));
    std::array<uint8_t, 20> expected{1, 0, 3};
    EXPECT_EQ(DeviceTable(4).ExpFolderCodes, expected);
}

// Many numbered keys are read in one pass over their section (the loading was quadratic in the number
// of circuits; bench/foundation measures it): keys match in any letter case, the first of a repeated
// key counts, gaps and empty values are skipped, and the count never reads past what the file holds.
TEST_F(UserSettingsTest, ManyCircuitsAndCustomUnitsReadAsTheirKeysSay) {
    std::string text = "[External Device]\r\nCustomUnitNb=5\r\nCUSTOMUNIT0=a/V\r\ncustomunit1=B/V\r\n"
                       "CustomUnit2=b/v\r\nCustomUnit3=c/V\r\nCustomUnit3=d/V\r\nCustomUnit4=e/V\r\n"
                       "[Circuit]\r\nCircuitNb=20001\r\n";
    for (int i = 19999; i >= 0; --i)
        text += (i % 2 ? "CIRCUIT" : "circuit") + std::to_string(i) + "=" +
                (i == 7 ? "" : "R" + std::to_string(i)) + "\r\n";
    text += "Circuit5=repeated\r\nCircuit20000=beyond\r\n";
    Write(text);
    ASSERT_TRUE(LoadUserSettings(Path));
    const auto& circuits = UserCircuitList();
    ASSERT_EQ(circuits.size(), 19999u + 1u); // 20,001 asked, 20,002 keys, one empty
    EXPECT_EQ(circuits[0], "R0");
    EXPECT_EQ(circuits[5], "R5");
    EXPECT_EQ(circuits[7], "R8");
    EXPECT_EQ(circuits.back(), "beyond");
    EXPECT_EQ(CustomUnitList(), (std::vector<std::string>{"a/V", "B/V", "c/V", "e/V"}));
}

TEST_F(UserSettingsTest, CircuitsScreenRatioAndOptionsRoundTrip) {
    Write("[Circuit]\r\nCircuitNb=4\r\nCircuit0=R1+C1\r\nCircuit1=\r\nCircuit3=R1+Q1\r\nDisplayCircuitElts=R,"
          "L\r\n"
          "[Options]\r\nScreenRatio=16/9\r\nShowGraphAdvanced=1\r\n[Graph]\r\nDefaultGraphType=-1\r\n"
          "[Update]\r\nPreviousTest=41877,5\r\n");
    std::string applied;
    FoundationServices().ApplyScreenRatio.Bind([&](const std::string& name) { applied = name; });
    FoundationServices().CurrentScreenRatioName.Bind([] { return std::string("4/3"); });
    ASSERT_TRUE(LoadUserSettings(Path));
    EXPECT_EQ(UserCircuitList(), (std::vector<std::string>{"R1+C1", "R1+Q1"}));
    EXPECT_EQ(UserSettings().DisplayCircuitElts, "R,L");
    EXPECT_EQ(applied, "16/9");
    EXPECT_TRUE(UserSettings().ShowGraphAdvanced);
    EXPECT_EQ(UserSettings().DefaultGraphType, 0);
    EXPECT_EQ(UserSettings().PreviousTest, 41877.5);
    ASSERT_TRUE(SaveUserSettings(Path));
    EXPECT_EQ(Value("Circuit", "CircuitNb"), "2");
    EXPECT_EQ(Value("Circuit", "Circuit1"), "R1+Q1");
    EXPECT_EQ(Value("Options", "ScreenRatio"), "4/3");
    EXPECT_EQ(Value("Options", "ShowGraphAdvanced"), "1"); // read only: left as the file had it
    EXPECT_EQ(Value("Update", "PreviousTest"), "41877.5");

    // Without graph windows the name is kept as read.
    FoundationServices().ApplyScreenRatio.Unbind();
    FoundationServices().CurrentScreenRatioName.Unbind();
    ASSERT_TRUE(LoadUserSettings(Path));
    ASSERT_TRUE(SaveUserSettings(Path));
    EXPECT_EQ(Value("Options", "ScreenRatio"), "4/3");
}
