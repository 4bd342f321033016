/*
 * Moves settings between the options file and the places that hold them: the settings object given
 * to two of the sections, the per-channel device records and the custom unit list.
 * LoadUserSettings opens the file once and has the listed sections read from it. SaveUserSettings
 * first collects their numbered lists, then has the sections write inside WriteOptionsIni. Channel
 * values are touched only when the tables are ready, and under their lock.
 */
#include "foundation/UserSettings.h"
#include "foundation/Services.h"

#include "foundation/AnalysisSettings.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/SettingChoices.h"
#include "platform/Folders.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

namespace lu::foundation {
namespace {

std::string FilterSection(int n) {
    return "Channel " + std::to_string(n) + " filter";
}

} // namespace

void TOptionsSection::Read(const TIniFileP& ini) {
    const char* sec = "Options";
    TUserSettings& s = Values;
    s.UnderSampleTrace = ini.ReadBool(sec, "UnderSampleTrace", true);
    s.UnderSamplePoints = ini.ReadInteger(sec, "UnderSamplePoints", 25000);
    s.ScrollGraph = ini.ReadBool(sec, "ScrollGraph", false);
    s.ScrollGraphPoints = ini.ReadInteger(sec, "ScrollGraphPoints", 20000);
    s.FastDiplayTraces = ini.ReadBool(sec, "FastDiplayTraces", true);
    s.FastDiplayPoints = ini.ReadInteger(sec, "FastDiplayPoints", 10000);
    s.AppliedCurrentConv = ini.ReadBool(sec, "AppliedCurrentConv", true);
    s.DfltTafelRepr = static_cast<uint8_t>(ini.ReadInteger(sec, "DfltTafelRepr", 0));
    // Beyond single precision there is no factor: the default, as for a text that is no number.
    const double factor = std::fabs(ReadIniFloat(ini, sec, "ColorAttenuationFactor", 0.9));
    // The test is made on the double, before the cast: 1e39 lies above the float limit of about
    // 3.4e38 and becomes 0.9. The sign was dropped above, so -0.5 counts as 0.5.
    s.ColorAttenuationFactor = static_cast<float>(factor > std::numeric_limits<float>::max() ? 0.9 : factor);
    s.ZfitWarnNyquist = ini.ReadBool(sec, "Zfit_Warn_Nyquist", true);
    // This runs inside the read of "Options": an exception here leaves the three values below
    // unread and is logged under this section's name.
    if (ScreenRatio) ScreenRatio->Read(ini);
    s.UseTeeChartMethodForIsoAxes = ini.ReadBool(sec, "UseTeeChartMethodForIsoAxes", false);
    s.ShowGraphAdvanced = ini.ReadBool(sec, "ShowGraphAdvanced", false);
    s.ShowTzboardWarning = ini.ReadBool(sec, "ShowTzboardWarning", true);
}

// UseTeeChartMethodForIsoAxes and ShowGraphAdvanced are read but not written, so saving does not
// add their keys to a file that lacks them.
void TOptionsSection::Write(TIniFileP& ini) const {
    const char* sec = "Options";
    const TUserSettings& s = Values;
    ini.WriteBool(sec, "UnderSampleTrace", s.UnderSampleTrace);
    ini.WriteInteger(sec, "UnderSamplePoints", s.UnderSamplePoints);
    ini.WriteBool(sec, "ScrollGraph", s.ScrollGraph);
    ini.WriteInteger(sec, "ScrollGraphPoints", s.ScrollGraphPoints);
    ini.WriteBool(sec, "FastDiplayTraces", s.FastDiplayTraces);
    ini.WriteInteger(sec, "FastDiplayPoints", s.FastDiplayPoints);
    ini.WriteBool(sec, "AppliedCurrentConv", s.AppliedCurrentConv);
    ini.WriteInteger(sec, "DfltTafelRepr", s.DfltTafelRepr);
    // The largest float has 39 digits before the decimal mark; with sign, mark, two decimals and
    // the terminator that is 44 characters, so 64 are enough.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(s.ColorAttenuationFactor));
    std::string factor = buf;
    // snprintf takes its decimal mark from the C locale, so either mark is replaced by the one
    // DecimalSeparator gives. 0.9f is written as 0.90 with that mark.
    std::replace_if(
        factor.begin(), factor.end(), [](char c) { return c == '.' || c == ','; }, DecimalSeparator());
    ini.WriteString(sec, "ColorAttenuationFactor", factor);
    ini.WriteBool(sec, "Zfit_Warn_Nyquist", s.ZfitWarnNyquist);
    if (ScreenRatio) ScreenRatio->Write(ini);
    ini.WriteBool(sec, "ShowTzboardWarning", s.ShowTzboardWarning);
}

void TFileSection::Read(const TIniFileP& ini) {
    const char* sec = "File";
    TUserSettings& s = Values;
    s.SameFileUnits = ini.ReadBool(sec, "SameFileUnits", true);
    // LoadPath takes the stored text even when that folder is gone. The default stays in this
    // field alone: the key must exist before the data folder is changed below.
    s.LoadPath = ReadIniText(ini, sec, "LoadPath", platform::ExecutableFolder() + "Ondrix Luvenor Data/");
    // The remembered folder is the data folder the open dialogs start in and store back into; one that
    // is gone leaves the data folder the program chose.
    if (ini.ValueExists(sec, "LoadPath") && platform::FolderExists(s.LoadPath)) SetDataFolder(s.LoadPath);
    s.LoadFilterIndex = static_cast<int16_t>(ini.ReadInteger(sec, "LoadFilterIndex", 1));
    s.SaveFilterIndex = static_cast<int16_t>(ini.ReadInteger(sec, "SaveFilterIndex", 1));
    s.LoadSetFilterIndex = static_cast<int16_t>(ini.ReadInteger(sec, "LoadSetFilterIndex", 1));
}

void TFileSection::Write(TIniFileP& ini) const {
    const char* sec = "File";
    const TUserSettings& s = Values;
    ini.WriteBool(sec, "SameFileUnits", s.SameFileUnits);
    // The current data folder is stored, not s.LoadPath, so a folder chosen since the file was
    // read is the one remembered.
    ini.WriteString(sec, "LoadPath", DataFolder());
    ini.WriteInteger(sec, "LoadFilterIndex", s.LoadFilterIndex);
    ini.WriteInteger(sec, "SaveFilterIndex", s.SaveFilterIndex);
    ini.WriteInteger(sec, "LoadSetFilterIndex", s.LoadSetFilterIndex);
}

void TChannelsSection::Read(const TIniFileP& ini) {
    if (!GlobalTablesReady()) return;
    // ReadChannelExpFolderCodes takes this lock again while it is held here, so it must be a lock
    // that one thread can take twice. The same holds for Write.
    std::lock_guard lock(ChannelTablesLock());
    for (int n = 1; n <= kChannelCount; ++n) {
        TDeviceRecord& rec = DeviceTable(n);
        rec.FilterOn = ini.ReadBool(FilterSection(n), "FilterOn", false);
        ReadFilterToolSettings(ini, FilterSection(n), rec.FilterSettings);
    }
    for (int n = 1; n <= kChannelCount; ++n)
        ReadChannelExpFolderCodes(ini, n);
}

void TChannelsSection::Write(TIniFileP& ini) const {
    if (!GlobalTablesReady()) return;
    std::lock_guard lock(ChannelTablesLock());
    const TDeviceFlags& flags = DeviceFlags();
    for (int n = 1; n <= kChannelCount; ++n) {
        // Channels count from 1 and the flags from 0, so channel 1 is at index 0. An absent
        // channel is passed over, and its record does not reach the file.
        if (!flags.ChannelPresent[static_cast<size_t>(n - 1)]) continue;
        const TDeviceRecord& rec = DeviceTable(n);
        ini.WriteBool(FilterSection(n), "FilterOn", rec.FilterOn);
        WriteFilterToolSettings(ini, FilterSection(n), rec.FilterSettings);
    }
    // A loop of its own, so that in a new file the filter sections of the channels come before
    // their folder codes.
    for (int n = 1; n <= kChannelCount; ++n)
        if (flags.ChannelPresent[static_cast<size_t>(n - 1)]) WriteChannelExpFolderCodes(ini, n);
}

// One object for the whole program, made at the first call. The sections do not call this; they
// work on the object their constructor was given.
TUserSettings& UserSettings() {
    static TUserSettings settings;
    return settings;
}

void ReadChannelExpFolderCodes(const TIniFileP& ini, int n) {
    if (!GlobalTablesReady() || n < 1 || n > kChannelCount) return;
    std::lock_guard lock(ChannelTablesLock());
    auto& codes = DeviceTable(n).ExpFolderCodes;
    // Clearing first gives 0 to the codes without a field: "5,7" yields 5, 7 and then zeros.
    // Fields beyond the size of the array are ignored.
    codes.fill(0);
    const auto items =
        SplitIniFields(ReadIniText(ini, "Channel" + std::to_string(n), "ExpFldrCode", ""), ',');
    for (size_t i = 0; i < items.size() && i < codes.size(); ++i)
        codes[i] = static_cast<uint8_t>(IniIntegerOr(items[i], 0));
}

void WriteChannelExpFolderCodes(TIniFileP& ini, int n) {
    if (!GlobalTablesReady() || n < 1 || n > kChannelCount) return;
    std::lock_guard lock(ChannelTablesLock());
    std::string text;
    // The text is empty only before the first code, so the comma goes between codes. Zeros are
    // written too, which keeps each code at its place when read back.
    for (uint8_t code : DeviceTable(n).ExpFolderCodes)
        text += (text.empty() ? "" : ",") + std::to_string(code);
    ini.WriteString("Channel" + std::to_string(n), "ExpFldrCode", text);
}

void TCustomUnitsSection::Read(const TIniFileP& ini) {
    const char* sec = "External Device";
    auto& list = CustomUnitList();
    // The list is shared by the whole program; without this, a second read would add to the titles
    // of the first.
    list.clear();
    // The accessory names come from a service that may not be bound. Without it the titles are
    // checked only against the program's own and each other.
    const std::vector<std::string> accessories = FoundationServices().AccessoryNames.Bound()
                                                     ? FoundationServices().AccessoryNames.Get()()
                                                     : std::vector<std::string>();
    // A count that is no integer is taken as the default, and the reading goes on.
    const auto count = static_cast<int16_t>(IniIntegerOr(ReadIniText(ini, sec, "CustomUnitNb", "1"), 1));
    const TIniSectionValues values(ini, sec);
    const auto title = [&](int i, const char* def) {
        const std::string* t = values.Find("CustomUnit" + std::to_string(i));
        // The cut comes before the comparison, so two long titles that differ only beyond the
        // limit count as repeated.
        return t ? t->substr(0, kShortStringCapacity) : std::string(def);
    };
    // Titles already taken (the accessories', those listed), compared as SameText does; the program's
    // own titles are never custom units.
    std::unordered_set<std::string> taken;
    // Only A to Z are folded. Other bytes are compared as they are, so titles that differ in the
    // case of an accented letter both stay.
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    for (const auto& a : accessories)
        taken.insert(lower(a));
    int i = 0;
    // A new file starts with one unit; a list the user emptied is written with a count of 0 and stays
    // empty.
    std::string next = title(0, count > 0 ? "custom unit" : "");
    // The count limits the keys visited, not the titles accepted. With a count of 2 and the titles
    // "A", "a", "B", the first is listed, the second is skipped as repeated and the loop ends
    // before "B" is used. An empty title ends the list early, so a gap in the numbering hides what
    // follows it.
    for (;;) {
        if (!next.empty() && !IsOwnVariableTitle(next) && taken.insert(lower(next)).second)
            list.push_back(next);
        ++i;
        next = title(i, "");
        if (next.empty() || i >= count) break;
    }
}

void TCustomUnitsSection::Write(TIniFileP& ini) const {
    const auto& list = CustomUnitList();
    // Numbering starts at 0, as Read expects: three units give a count of 3 and the keys
    // CustomUnit0 to CustomUnit2.
    ini.WriteInteger("External Device", "CustomUnitNb", static_cast<int32_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        ini.WriteString("External Device", "CustomUnit" + std::to_string(i), list[i]);
}

bool LoadCustomUnits(const std::string& path) {
    TCustomUnitsSection units;
    return LoadUserSettings(path, {&units});
}

bool LoadUserSettings(const std::string& path, const TSettingsSections& sections) {
    if (path.empty()) return false;
    const TIniFileP ini(path);
    const bool ok = ReadSettingsSections(ini, sections, "LoadUserSettings");
    // Readable is asked after the sections have run, so they take their values even when the
    // result is false.
    return ok && ini.Readable();
}

platform::TSaveOutcome SaveUserSettings(const std::string& path, const TSettingsSections& sections) {
    if (path.empty()) return platform::SaveRefused("the program has no folder for its settings");
    // This refusal is what the caller gets when an exception ends the block below before
    // WriteOptionsIni has returned its own outcome.
    platform::TSaveOutcome outcome = platform::SaveRefused("the settings could not be composed");
    GuardedVoid("", "SaveUserSettings", {platform::ReadableName(path)}, [&] {
        std::vector<TNumberedIniList> lists;
        for (const ISettingsSection* section : sections)
            for (TNumberedIniList& list : section->NumberedLists())
                lists.push_back(std::move(list));
        outcome = WriteOptionsIni(
            path, [&](TIniFileP& ini) { WriteSettingsSections(ini, sections); }, lists);
        // The throw is there to have the failure logged by the guard; `outcome` already holds the
        // reason and is still returned.
        if (!outcome)
            throw EResult::CreateText("Cannot write " + platform::ReadableName(path) + ": " + outcome.Why);
    });
    return outcome;
}

} // namespace lu::foundation
