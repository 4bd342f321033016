/*
 * Checks how the graph section of the user settings reads and writes an ini file in a temporary
 * program folder. A test sets up raw ini text or store entries, runs a load or save through that
 * one section, then looks at the store, the shared values or the stored keys. Values and Store are
 * handed to the section once, so a load shows up in them directly. The parser of a single entry is
 * also called without a file.
 */
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphSettings.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::graphs;

namespace {

// The graph section alone, over a store of plain lists.
class GraphSettingsTest : public ::testing::Test {
protected:
    // The bin/ folder must be the one ProgramFolder() returns, because Load reads through Path.
    void Write(const std::string& text) { Tmp.WriteFile("bin/OndrixLuvenor.ini", text); }
    // Opens the file anew, so it sees what Save stored; the default text tells a missing key from
    // an empty value.
    std::string Value(const std::string& section, const std::string& key) const {
        return lu::platform::TIniFile(Path).ReadString(section, key, "<absent>");
    }
    bool Load() { return lu::foundation::LoadUserSettings(Path, {&Section}); }
    bool Save() { return static_cast<bool>(lu::foundation::SaveUserSettings(Path, {&Section})); }

    lu::test::TTempProgramFolder Tmp;
    // Declaration order matters: Path is built from Tmp, and Section from Values and Store, so
    // these must come first.
    const std::string Path = Tmp.ProgramFolder() + "OndrixLuvenor.ini";
    lu::foundation::TUserSettings Values;
    TMemoryRepresentationStore Store;
    TGraphSettingsSection Section{Values, Store};
};

TRepresentationEntry SettingsRep(const std::string& name, std::vector<int32_t> codes = {}) {
    TRepresentationEntry e;
    e.Name = name;
    e.Techniques = std::move(codes);
    return e;
}

} // namespace

// With no representation keys in the file, the load supplies one entry itself. The graph type of
// -1 comes back as 0, while the fit name beside it is kept.
TEST_F(GraphSettingsTest, AFileWithoutSettingsGivesTheFirstRepresentation) {
    Write("[Graph]\r\nDefaultGraphType=-1\r\nLastFitSelected=Fit 2\r\n");
    ASSERT_TRUE(Load());
    ASSERT_EQ(Store.User.size(), 1u);
    const TRepresentationEntry& r = Store.User[0];
    EXPECT_EQ(r.Name, "user #1");
    EXPECT_EQ(r.Axes[0].Variable, 4);
    EXPECT_EQ(r.Axes[1].Variable, 6);
    EXPECT_EQ(r.Axes[1].Process, 2);
    EXPECT_EQ(r.Axes[2].Variable, 0);
    EXPECT_FALSE(r.OptionFlag);
    EXPECT_EQ(Values.DefaultGraphType, 0);
    EXPECT_EQ(Values.LastFitSelected, "Fit 2");
    EXPECT_TRUE(Values.HideStateByte);
}

TEST_F(GraphSettingsTest, RepresentationsRoundTripWithCommasInNamesAndFlags) {
    // Seven numbers follow the name, so the comma in this name must stay part of it when the line
    // is split.
    TRepresentationEntry r = SettingsRep("I, E and t", {1, 2, 134});
    r.Axes[0] = {4, 0, "time"};
    r.Axes[1] = {6, 2, "I"};
    r.Axes[2] = {440, 9, "E|x"}; // a "|" in an axis text shifts the fields: the rest is dropped
    r.OptionFlag = true;
    r.FreeText = "free";
    r.AdvancedFlag = true;
    TRepresentationEntry plain = SettingsRep("plain", {5});
    plain.Axes[0] = {1, 1, "a"};
    plain.FreeText = "text";
    Store.User = {r, plain};
    ASSERT_TRUE(Save());
    EXPECT_EQ(Value("Graph", "Representation1"), "I, E and t,4,0,6,2,440,9,-1");
    // Three axis texts, free text, advanced flag (-1 for true), technique count, then the codes.
    EXPECT_EQ(Value("Graph", "RepresentationAdv1"), "time|I|E|x|free|-1|3|1|2|134");
    EXPECT_EQ(Value("Graph", "Representation2"), "plain,1,1,0,0,0,0,0");
    ASSERT_TRUE(Load());
    ASSERT_EQ(Store.User.size(), 2u);
    EXPECT_EQ(Store.User[0].Name, "I, E and t");
    EXPECT_TRUE(Store.User[0].OptionFlag);
    EXPECT_EQ(Store.User[0].Axes[2].AxisText, "E");
    EXPECT_EQ(Store.User[1], plain);
}

TEST(GraphRepresentationEntries, MalformedEntriesAreRejectedOrCutShort) {
    TRepresentationEntry e;
    // Refused in turn: empty, no numbers, empty name, flag 2, variable above 440, process above 9,
    // one number short, not a number.
    for (const char* bad : {"", "name", ",4,0,6,2,0,0,0", "n,4,0,6,2,0,0,2", "n,441,0,6,2,0,0,0",
                            "n,4,10,6,2,0,0,0", "n,4,0,6,2,0,0", "n,x,0,6,2,0,0,0"})
        EXPECT_FALSE(ParseUserRepresentation(bad, "", e)) << bad;
    ASSERT_TRUE(ParseUserRepresentation("n,4,0,6,2,0,0,1", "a|b|c|free|TRUE|3|7|200|9", e));
    EXPECT_TRUE(e.OptionFlag);
    EXPECT_TRUE(e.AdvancedFlag);
    EXPECT_EQ(e.Techniques, (std::vector<int32_t>{7, 0, 0})); // stopped at 200, the count kept
    // Reusing e matters: it still holds three techniques, so the empty list below shows that a
    // short second string clears them. The name is cut from 40 to 30 characters.
    ASSERT_TRUE(ParseUserRepresentation(std::string(40, 'n') + ",4,0,6,2,0,0,0", "a|b", e));
    EXPECT_EQ(e.Name, std::string(30, 'n'));
    EXPECT_EQ(e.Axes[1].AxisText, "b");
    EXPECT_TRUE(e.Techniques.empty());
}

TEST_F(GraphSettingsTest, BuiltInChangesByNameOrByPositionInTheOlderForm) {
    Store.BuiltIn = {SettingsRep("CV"), SettingsRep("CA"), SettingsRep("CAB")};
    // Fields are name, free text, flag, count, codes. The unknown name is skipped, and 135 in the
    // count field refuses the CV entry whole, its free text included.
    Write("[Graph]\r\nDefRepresentationNb=4\r\nDefRepresentationAdv1=CA|changed|-1|2|3|4\r\n"
          "DefRepresentationAdv2=Nope|x|0|0\r\nDefRepresentationAdv3=CV|x|0|135\r\nDefRepresentationAdv4=cab|"
          "x|0|0\r\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(Store.BuiltIn[0], SettingsRep("CV"));
    EXPECT_EQ(Store.BuiltIn[1].FreeText, "changed");
    EXPECT_TRUE(Store.BuiltIn[1].AdvancedFlag);
    EXPECT_EQ(Store.BuiltIn[1].Techniques, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(Store.BuiltIn[2], SettingsRep("CAB")); // names are compared with regard to case

    Store.BuiltIn = {SettingsRep("CV"), SettingsRep("CA")};
    // DefRepresentationArrayNb goes with the older form, whose entries carry no name: the number
    // in the key picks the built-in, so Adv2 changes CA. Saving drops that key and writes the name
    // in front.
    Write("[Graph]\r\nDefRepresentationArrayNb=2\r\nDefRepresentationNb=9\r\nDefRepresentationAdv2=old|0|1|"
          "12\r\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(Store.BuiltIn[1].FreeText, "old");
    EXPECT_EQ(Store.BuiltIn[1].Techniques, std::vector<int32_t>{12});
    ASSERT_TRUE(Save());
    EXPECT_EQ(Value("Graph", "DefRepresentationArrayNb"), "<absent>");
    EXPECT_EQ(Value("Graph", "DefRepresentationNb"), "2");
    EXPECT_EQ(Value("Graph", "DefRepresentationAdv2"), "CA|old|0|1|12");
}
