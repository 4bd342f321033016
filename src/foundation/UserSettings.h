#pragma once
// The user settings: preferences of the graph windows, file dialogs, file selection window, text
// import, impedance circuit tools and online check, the user's graph representations, the custom
// units and two groups of values kept per channel record. They live in the options file
// (OptionsFile.h), are read once at start-up and written once at close.
//
// The values that belong to later subsystems are held here (UserSettings()); the few that live in
// those subsystems' own objects are reached through services they register at start-up
// (representations, user circuits, screen-ratio names, accessory names). Until one is registered a
// neutral stand-in keeps what was read so that it is written back unchanged. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OptionsFile.h"

namespace lu::foundation {

// How often the online check looks for a newer version (TUserSettings::UpdateFrequency).
namespace updatefreq {
inline constexpr uint8_t Week = 0;     // every 7 days
inline constexpr uint8_t Month = 1;    // every 30 days
inline constexpr uint8_t HalfYear = 2; // every 180 days
} // namespace updatefreq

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

// The graph model's two representation lists, as the settings need them.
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

// The stand-in store: plain lists, no technique check.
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

inline constexpr int kMaxImportColumns = 116;

struct TUserSettings {
    // "Options"
    bool UnderSampleTrace = true;
    int32_t UnderSamplePoints = 25000;
    bool ScrollGraph = false;
    int32_t ScrollGraphPoints = 20000;
    bool FastDiplayTraces = true;
    int32_t FastDiplayPoints = 10000;
    bool AppliedCurrentConv = true; // true: positive oxidation (IUPAC)
    uint8_t DfltTafelRepr = 0;
    float ColorAttenuationFactor = 0.9f;
    bool ZfitWarnNyquist = true;
    bool UseTeeChartMethodForIsoAxes = false; // read only
    bool ShowGraphAdvanced = false;           // read only
    bool ShowTzboardWarning = true;
    // "File"
    bool SameFileUnits = true;
    std::string LoadPath; // empty until read: program folder + "Ondrix Luvenor Data/"
    int16_t LoadFilterIndex = 1;
    int16_t SaveFilterIndex = 1;
    int16_t LoadSetFilterIndex = 1;
    // "Graph"
    bool HideStateByte = true;
    int32_t DefaultGraphType = 0;
    bool SelectorKeepAxesProc = true;
    bool SelectorKeepZoom = false;
    std::string LastFitSelected;
    std::string LastScaleSelected;
    // "Text Importation"
    char ColumnSeparator = '\t';
    bool AutoDetectVariables = true;
    uint8_t NumberOfColumns = 1; // 1..116
    std::array<uint8_t, kMaxImportColumns> ColumnVariables = [] {
        std::array<uint8_t, kMaxImportColumns> a{};
        a.fill(18);
        return a;
    }(); // column i at index i - 1
    uint8_t CurrentColumn = 1;
    uint8_t OpenDlgFilterIndx = 1;
    int32_t FileFmtIndx = -1;
    uint8_t CurrentConv = 0;
    // "Circuit"
    int32_t CurCircuit = 0;
    uint8_t DisplayCircuitOpt = 0;
    uint8_t DisplayCircuitNbElts = 4;
    std::string DisplayCircuitElts = "R,C";
    // "Update", "Newsletter"
    uint8_t UpdateFrequency = updatefreq::Week; // updatefreq::
    double PreviousTest = 0;                    // day count of the previous check
    int32_t NewsletterVersion = 0;
};

TUserSettings& UserSettings();

// What later subsystems give (FoundationServices(), foundation/Services.h): the user representations,
// the user's circuit list and the name of the current monitor format.
IRepresentationStore& RepresentationStore();
std::vector<std::string>& UserCircuitList();
std::string ScreenRatioName();

// Reads every section (the custom units first). A key that is absent or no number takes its default;
// a section that fails is logged and the others are still read. False for an empty path, an
// unreadable file or a failed section.
bool LoadUserSettings(const std::string& path);
// Writes every section (the custom units first). False for an empty path or any failure (logged).
bool SaveUserSettings(const std::string& path);

// The section "External Device". A count that is no integer counts as 1.
bool LoadCustomUnits(const std::string& path);
bool SaveCustomUnits(const std::string& path);

// One "Channel" + n section (n 1..16): the twenty experiment-folder codes of record n. Nothing when
// the channel tables are not allocated or n is out of range.
void ReadChannelExpFolderCodes(const TIniFileP& ini, int n);
void WriteChannelExpFolderCodes(TIniFileP& ini, int n);

// The entry texts of a representation ("Representation" + i, "RepresentationAdv" + i and the
// built-in "DefRepresentationAdv" + i); exposed for the tests of their formats.
bool ParseUserRepresentation(const std::string& main, const std::string& advanced,
                             TRepresentationEntry& entry);
std::string FormatRepresentationMain(const TRepresentationEntry& entry);
std::string FormatRepresentationAdv(const TRepresentationEntry& entry);
std::string FormatBuiltInRepresentationAdv(const TRepresentationEntry& entry);

} // namespace lu::foundation
