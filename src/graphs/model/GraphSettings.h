#pragma once
// The graph section of the options file ("Graph"): the graph windows' choices and the two
// representation lists (the user's own and the changes to the standard ones), which the graph layer
// keeps and this section reads and writes. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/SettingsSection.h"

namespace lu::foundation {
struct TUserSettings;
}

namespace lu::graphs {

struct TRepresentationAxis {
    uint16_t Variable = 0; // variable id 0..440, 0 none
    uint8_t Process = 0;   // process code 0..9
    std::string AxisText;  // at most 40 characters
    bool operator==(const TRepresentationAxis&) const = default;
};

// What the settings store of a graph representation.
struct TRepresentationEntry {
    std::string Name;                        // at most 30 characters
    std::string FreeText;                    // at most 255 characters
    std::array<TRepresentationAxis, 3> Axes; // X, Y1, Y2
    bool OptionFlag = false;
    bool AdvancedFlag = false;
    std::vector<int32_t> Techniques; // experiment codes 0..134, at most 134
    bool operator==(const TRepresentationEntry&) const = default;
};

// The two representation lists, as the settings need them.
class IRepresentationStore {
public:
    virtual ~IRepresentationStore() = default;
    virtual void ClearUserRepresentations() = 0;
    // Appends (the store drops the experiment codes whose technique cannot show the axes).
    virtual void AddUserRepresentation(const TRepresentationEntry& entry) = 0;
    virtual std::vector<TRepresentationEntry> UserRepresentations() const = 0;
    virtual std::vector<TRepresentationEntry> BuiltInRepresentations() const = 0;
    // Replaces the built-in representation of the same name (any case); nothing when none.
    virtual void ReplaceBuiltInRepresentation(const TRepresentationEntry& entry) = 0;
};

// A store of plain lists, no technique check (tests, the fuzz target).
class TMemoryRepresentationStore : public IRepresentationStore {
public:
    std::vector<TRepresentationEntry> User;
    std::vector<TRepresentationEntry> BuiltIn;
    void ClearUserRepresentations() override { User.clear(); }
    void AddUserRepresentation(const TRepresentationEntry& entry) override { User.push_back(entry); }
    std::vector<TRepresentationEntry> UserRepresentations() const override { return User; }
    std::vector<TRepresentationEntry> BuiltInRepresentations() const override { return BuiltIn; }
    void ReplaceBuiltInRepresentation(const TRepresentationEntry& entry) override;
};

// "Graph": the graph values of the user settings and the representations of the store. The first
// user representation defaults to "user #1" (time against current); a count never reaches beyond the
// keys of the section; the older form of the built-in changes ("DefRepresentationArrayNb", by
// position) is read and written back in the newer one (by name).
class TGraphSettingsSection : public foundation::ISettingsSection {
public:
    TGraphSettingsSection(foundation::TUserSettings& values, IRepresentationStore& store)
        : Values(values), Store(store) {}
    std::string SectionName() const override { return "Graph"; }
    void Read(const platform::TIniFile& ini) override;
    void Write(platform::TIniFile& ini) const override;
    // The user's representations.
    std::vector<foundation::TNumberedIniList> NumberedLists() const override {
        return {{"Graph", "UserRepresentationArrayNb", {"Representation", "RepresentationAdv"}}};
    }

private:
    foundation::TUserSettings& Values;
    IRepresentationStore& Store;
};

// The entry texts of a representation ("Representation" + i, "RepresentationAdv" + i and the
// built-in "DefRepresentationAdv" + i); exposed for the tests of their formats.
bool ParseUserRepresentation(const std::string& main, const std::string& advanced,
                             TRepresentationEntry& entry);
std::string FormatRepresentationMain(const TRepresentationEntry& entry);
std::string FormatRepresentationAdv(const TRepresentationEntry& entry);
std::string FormatBuiltInRepresentationAdv(const TRepresentationEntry& entry);

} // namespace lu::graphs
