#pragma once
// The user settings the foundation keeps: the custom units, the display and warning options, the file
// dialogs' choices and two groups of values kept per channel record, each a section of the options
// file (SettingsSection.h, OptionsFile.h) read once at start-up and written once at close. The other
// subsystems keep their own sections (graph representations, text import, circuits, online check).
//
// The fields of TUserSettings below "Graph" are the values of the graph, text-import and circuit
// sections, which their subsystems read and write. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/OptionsFile.h"
#include "foundation/SettingsSection.h"

namespace lu::foundation {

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
};

TUserSettings& UserSettings();

// The sections of the user settings that the foundation keeps, in the order the program writes them
// around the other subsystems' sections (SettingsSection.h):
// "External Device": the custom units (CustomUnitList()). A count that is no integer counts as 1;
// titles that are the program's own, an accessory's or repeated are skipped.
class TCustomUnitsSection : public ISettingsSection {
public:
    std::string SectionName() const override { return "External Device"; }
    void Read(const TIniFileP& ini) override;
    void Write(TIniFileP& ini) const override;
};

// "Options": the display and warning options. The key "ScreenRatio" in its place among them belongs to
// the section given (the graph windows'); without one the key is left as the file has it.
class TOptionsSection : public ISettingsSection {
public:
    TOptionsSection(TUserSettings& values, ISettingsSection* screenRatio = nullptr)
        : Values(values), ScreenRatio(screenRatio) {}
    std::string SectionName() const override { return "Options"; }
    void Read(const TIniFileP& ini) override;
    void Write(TIniFileP& ini) const override;

private:
    TUserSettings& Values;
    ISettingsSection* ScreenRatio;
};

// "File": the file dialogs' folder and filters.
class TFileSection : public ISettingsSection {
public:
    explicit TFileSection(TUserSettings& values) : Values(values) {}
    std::string SectionName() const override { return "File"; }
    void Read(const TIniFileP& ini) override;
    void Write(TIniFileP& ini) const override;

private:
    TUserSettings& Values;
};

// "Channel n filter" and "Channel" + n for the channels 1..16 of the channel tables: the data filter
// and the experiment-folder codes. Written only for the channels present; nothing while the tables
// are not allocated.
class TChannelsSection : public ISettingsSection {
public:
    std::string SectionName() const override { return "Channel"; }
    void Read(const TIniFileP& ini) override;
    void Write(TIniFileP& ini) const override;
};

// Reads every section of the list from the file at `path` (each on its own: one that fails is logged
// and the others are still read). False for an empty path, an unreadable file or a failed section.
bool LoadUserSettings(const std::string& path, const TSettingsSections& sections);
// Writes every section of the list into the file at `path`, which is replaced whole. Not saved (with why)
// for an empty path, a file that was not read (too large, unreadable) or any failure (logged); the file
// is then as it was.
platform::TSaveOutcome SaveUserSettings(const std::string& path, const TSettingsSections& sections);

// The section "External Device" alone.
bool LoadCustomUnits(const std::string& path);

// One "Channel" + n section (n 1..16): the twenty experiment-folder codes of record n. Nothing when
// the channel tables are not allocated or n is out of range.
void ReadChannelExpFolderCodes(const TIniFileP& ini, int n);
void WriteChannelExpFolderCodes(TIniFileP& ini, int n);

} // namespace lu::foundation
