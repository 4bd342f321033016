#include "foundation/OptionsFile.h"

#include <cerrno>

#include "foundation/AnalysisSettings.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "fileio/TextFiles.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Win1252.h"

#include <memory>
#include <optional>

namespace lu::foundation {
namespace {

// What this copy of the program knows of its options file: the bytes it last read or wrote there and,
// as an ini text, the values it holds as the file's (what it read, with what it would have written right
// after reading, and every write of its own since). A value this copy writes that differs from the one
// held here is one it changed.
struct TKnownOptionsFile {
    bool Known = false; // LoadINIoptions read the file (or found none)
    std::string Path;
    std::optional<std::string> Bytes; // nothing: there was no file
    std::string Values;
    bool OtherCopySaved = false; // seen once, every later write writes only this copy's changes
};

struct {
    std::unique_ptr<TIniOptions> Instance;
    bool ReadWasGood = false;
    TKnownOptionsFile File;
} gOptions;

// Puts into `target` (the file as another copy of the program left it) what `writes` changed over
// `held`, the values this copy held as the file's: a value that differs from the one held, or that the
// file lacks; a key `writes` removed goes when the file still has the value held.
// Whether the key is the count or an entry's key of one of the lists.
bool InNumberedList(const std::vector<TNumberedIniList>& lists, const std::string& section,
                    const std::string& key) {
    const auto same = [](const std::string& a, const std::string& b) {
        return platform::FoldTextW1252(a) == platform::FoldTextW1252(b);
    };
    for (const TNumberedIniList& list : lists) {
        if (!same(section, list.Section)) continue;
        if (same(key, list.CountKey)) return true;
        for (const std::string& item : list.ItemKeys)
            if (key.size() > item.size() && same(key.substr(0, item.size()), item) &&
                key.find_first_not_of("0123456789", item.size()) == std::string::npos)
                return true;
    }
    return false;
}

using TListEntry = std::vector<std::string>;

// The entries of the list as the ini holds them (the count bounded by the keys the section holds).
std::vector<TListEntry> ListEntries(const TIniFileP& ini, const TNumberedIniList& list) {
    const auto keys = static_cast<int32_t>(std::min<size_t>(ini.ReadSection(list.Section).size(), 1'000'000));
    const int32_t count = std::clamp(ini.ReadInteger(list.Section, list.CountKey, 0), 0, keys);
    std::vector<TListEntry> entries;
    for (int32_t i = 1; i <= count; ++i) {
        TListEntry entry;
        for (const std::string& item : list.ItemKeys)
            entry.push_back(ini.ReadString(list.Section, item + std::to_string(i), ""));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The list as this copy leaves it over the file another copy saved: `theirs` (the file's entries) less
// those this copy removed from `held` where the file still holds them (an entry edited in place is changed
// there), then the entries this copy added.
std::vector<TListEntry> MergedList(const std::vector<TListEntry>& held, const std::vector<TListEntry>& mine,
                                   std::vector<TListEntry> theirs) {
    const auto count = [](const std::vector<TListEntry>& in, const TListEntry& e) {
        return std::count(in.begin(), in.end(), e);
    };
    std::vector<TListEntry> added;
    for (size_t i = 0; i < mine.size(); ++i) {
        if (count(held, mine[i]) > 0) continue;
        // The entry at the same place that this copy no longer has: an edit of it.
        if (i < held.size() && count(mine, held[i]) == 0) {
            const auto at = std::find(theirs.begin(), theirs.end(), held[i]);
            if (at != theirs.end()) {
                *at = mine[i];
                continue;
            }
        }
        if (count(theirs, mine[i]) == 0) added.push_back(mine[i]);
    }
    for (size_t i = 0; i < held.size(); ++i) {
        const bool edited = i < mine.size() && count(held, mine[i]) == 0;
        if (edited || count(mine, held[i]) >= count(held, held[i])) continue;
        const auto at = std::find(theirs.begin(), theirs.end(), held[i]);
        if (at != theirs.end()) theirs.erase(at);
    }
    theirs.insert(theirs.end(), added.begin(), added.end());
    return theirs;
}

// Puts into `target` (the file as another copy of the program left it) what `writes` changed over
// `held`, the values this copy held as the file's: a value that differs from the one held, or that the
// file lacks; a key `writes` removed goes when the file still has the value held. The numbered lists go
// entry by entry (MergedList).
void WriteChangesOver(TIniFileP& target, const std::string& held, const TIniFileP& writes,
                      const std::vector<TNumberedIniList>& lists) {
    const auto before = TIniFileP::OverText(held);
    const auto mine = TIniFileP::OverText(std::string());
    writes.CopyPendingTo(*mine);
    std::vector<std::pair<TNumberedIniList, std::vector<TListEntry>>> merged;
    for (const TNumberedIniList& list : lists)
        if (mine->ValueExists(list.Section, list.CountKey))
            // A file without the list takes this copy's whole.
            merged.emplace_back(list, target.ValueExists(list.Section, list.CountKey)
                                          ? MergedList(ListEntries(*before, list), ListEntries(writes, list),
                                                       ListEntries(target, list))
                                          : ListEntries(writes, list));
    for (const std::string& section : mine->ReadSections())
        for (const auto& [key, value] : mine->ReadSectionValues(section))
            if (!InNumberedList(lists, section, key) &&
                (!before->ValueExists(section, key) || before->ReadString(section, key, "") != value ||
                 !target.ValueExists(section, key)))
                target.WriteString(section, key, value);
    for (const std::string& section : before->ReadSections())
        for (const auto& [key, value] : before->ReadSectionValues(section))
            if (!InNumberedList(lists, section, key) && !writes.ValueExists(section, key) &&
                target.ValueExists(section, key) && target.ReadString(section, key, "") == value)
                target.DeleteKey(section, key);
    for (const auto& [list, entries] : merged) {
        if (target.ValueExists(list.Section, list.CountKey) && ListEntries(target, list) == entries) continue;
        const auto old = static_cast<size_t>(std::max(0, target.ReadInteger(list.Section, list.CountKey, 0)));
        for (size_t i = entries.size() + 1; i <= std::min<size_t>(old, 1'000'000); ++i)
            for (const std::string& item : list.ItemKeys)
                target.DeleteKey(list.Section, item + std::to_string(i));
        target.WriteInteger(list.Section, list.CountKey, static_cast<int32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            for (size_t k = 0; k < list.ItemKeys.size(); ++k)
                target.WriteString(list.Section, list.ItemKeys[k] + std::to_string(i + 1), entries[i][k]);
    }
}

std::string FileNamePart(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the whole file into the target's folder, made when missing; the target is replaced atomically
// so that a crash never leaves half a copy.
bool CopyWhole(const std::string& source, const std::string& target) {
    const auto slash = target.rfind('/');
    if (slash != std::string::npos) platform::CreateFolders(target.substr(0, slash + 1));
    return fileio::CopyFileContents(target, source);
}

} // namespace

double ReadIniFloat(const TIniFileP& ini, const std::string& section, const std::string& key, double def) {
    const std::string text = ini.ReadString(section, key, "").substr(0, kShortStringCapacity);
    if (text.empty()) return def;
    return platform::ParseIniFloat(text).value_or(def);
}

void WriteIniFloat(TIniFileP& ini, const std::string& section, const std::string& key, double value) {
    ini.WriteString(section, key, platform::FormatIniFloat(value, DecimalSeparator()));
}

std::string ReadIniText(const TIniFileP& ini, const std::string& section, const std::string& key,
                        const std::string& def) {
    return ini.ReadString(section, key, def).substr(0, kShortStringCapacity);
}

std::vector<std::string> SplitIniFields(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

int32_t IniIntegerOr(const std::string& text, int32_t def) {
    return platform::ParseIniInteger(text).value_or(def);
}

TIniSectionValues::TIniSectionValues(const TIniFileP& ini, const char* section) {
    for (auto& [key, value] : ini.ReadSectionValues(section))
        Values.emplace(platform::FoldTextW1252(key), std::move(value));
}

const std::string* TIniSectionValues::Find(const std::string& key) const {
    const auto it = Values.find(platform::FoldTextW1252(key));
    return it == Values.end() ? nullptr : &it->second;
}

TIniOptions* TIniOptions::GetInstance() {
    return Guarded("TIniOptions", "GetInstance", {}, static_cast<TIniOptions*>(nullptr), [] {
        if (!gOptions.Instance) {
            gOptions.Instance = std::make_unique<TIniOptions>();
            gOptions.Instance->Clear();
        }
        return gOptions.Instance.get();
    });
}

void TIniOptions::DestroyInstance() {
    GuardedVoid("TIniOptions", "DestroyInstance", {}, [] { gOptions.Instance.reset(); });
}

TIniOptions* GetIniOptions() {
    return Guarded("", "GetIniOptions", {}, static_cast<TIniOptions*>(nullptr),
                   [] { return TIniOptions::GetInstance(); });
}

void TIniOptions::Clear() {
    GuardedVoid("TIniOptions", "Clear", {}, [this] { *this = TIniOptions(); });
}

bool TIniOptions::Load(const std::string& path) {
    TIniFileP ini(path);
    const std::string device = ReadIniText(ini, "Configuration", "Device", "");
    // No key at all is the first run: nothing to look up (and no miss to log).
    Device = device.empty() ? 255 : static_cast<uint8_t>(DeviceCodes().CvtToCode(device));
    CommType = static_cast<uint8_t>(ini.ReadInteger("Configuration", "CommType", 1));
    IPAddress = ReadIniText(ini, "Configuration", "IPAddress", kDefaultInstrumentAddress);
    USBport = ini.ReadInteger("Configuration", "USBport", 0);
    AutoReconnect = ini.ReadBool("Configuration", "AutoReconnect", true);
    CommTimeout = static_cast<uint8_t>(ini.ReadInteger("Configuration", "CommTimeout", 5));
    Browser = ini.ReadBool("Configuration", "Browser", false);
    SplitterGraphSize = ini.ReadInteger("IHM", "SplitterGraphSize", 30);
    SplitterBrowserSize = ini.ReadInteger("IHM", "SplitterBrowserSize", 30);
    return ini.Readable();
}

platform::TSaveOutcome TIniOptions::Save(const std::string& path) {
    platform::TSaveOutcome outcome = platform::SaveRefused("the options could not be composed");
    GuardedVoid("TIniOptions", "Save", {platform::ReadableName(path)}, [&] {
        if (path.empty()) {
            outcome = platform::SaveRefused("the program has no folder for its options");
            return;
        }
        outcome = WriteOptionsIni(path, [this](TIniFileP& ini) { Compose(ini); });
        if (!outcome)
            throw EResult::CreateText("Cannot write " + platform::ReadableName(path) + ": " + outcome.Why);
    });
    return outcome;
}

void TIniOptions::Compose(TIniFileP& ini) const {
    ini.WriteString("Configuration", "SoftwareVersion", kOptionsSoftwareVersion);
    ini.WriteString("Configuration", "Device", DeviceCodes().CvtToText(Device));
    ini.WriteInteger("Configuration", "CommType", CommType);
    ini.WriteString("Configuration", "IPAddress", IPAddress.substr(0, kShortStringCapacity));
    ini.WriteInteger("Configuration", "USBport", USBport);
    ini.WriteBool("Configuration", "AutoReconnect", AutoReconnect);
    ini.WriteInteger("Configuration", "CommTimeout", CommTimeout);
    ini.WriteBool("Configuration", "Browser", Browser);
    ini.WriteInteger("IHM", "SplitterGraphSize", SplitterGraphSize);
    ini.WriteInteger("IHM", "SplitterBrowserSize", SplitterBrowserSize);
}

void TIniOptions::SetFromDevice(const TDeviceConnectionInfo* connection) {
    if (connection && connection->Connected) {
        Device = connection->ModelCode;
        CommType = connection->CommType;
        IPAddress = connection->Address.substr(0, kShortStringCapacity);
        USBport = connection->USBport;
    } else {
        Device = 255;
        CommType = 0;
        IPAddress = kDefaultInstrumentAddress;
        USBport = 0;
    }
}

std::string TIniOptions::BackupPathOf(const std::string& path) {
    const std::string folder = platform::UserBackupFolder();
    if (folder.empty()) return "";
    return folder + FileNamePart(path);
}

bool TIniOptions::CopyFileIntoWinDir(const std::string& path) {
    return Guarded("TIniOptions", "CopyFileIntoWinDir", {platform::ReadableName(path)}, false, [&] {
        const std::string target = BackupPathOf(path);
        if (target.empty() || target == path || !platform::FileExists(path)) return false;
        errno = 0;
        if (!CopyWhole(path, target))
            throw EResult::CreateText("Cannot copy " + platform::ReadableName(path) + " to " +
                                      platform::ReadableName(target) + ": " + platform::FailureReason());
        return true;
    });
}

bool TIniOptions::CopyFileFromWinDir(const std::string& path) {
    return Guarded("TIniOptions", "CopyFileFromWinDir", {platform::ReadableName(path)}, false, [&] {
        const std::string source = BackupPathOf(path);
        if (source.empty() || source == path || platform::FileExists(path) || !platform::FileExists(source))
            return false;
        errno = 0;
        if (!CopyWhole(source, path))
            throw EResult::CreateText("Cannot copy " + platform::ReadableName(source) + " to " +
                                      platform::ReadableName(path) + ": " + platform::FailureReason());
        return true;
    });
}

std::string OptionsFilePath() {
    return WritableFolder(platform::EUserFolder::Config) + kOptionsFileName;
}

void InitialiseOptionsFile() {
    TIniOptions::DestroyInstance();
    TIniOptions::GetInstance();
    InitIniFilePaths();
    gOptions.ReadWasGood = false;
    gOptions.File = {};
}

void FinaliseOptionsFile() {
    TIniOptions::DestroyInstance();
}

std::string LoadINIoptions(const TSettingsSections& sections) {
    gOptions.ReadWasGood = false;
    gOptions.File = {};
    std::string refusal;
    GuardedVoid("", "LoadINIoptions", {}, [&] {
        const std::string path = OptionsFilePath();
        if (const int64_t size = platform::FileSize(path); size > platform::kIniFileSizeLimit) {
            refusal = "The options file " + platform::ReadableName(path) + " is not read: it is " +
                      platform::TooLargeText(size, "options file") +
                      ".\r\nThe program starts with its default settings and leaves the file as it is.";
            return;
        }
        bool good = true;
        if (!platform::FileExists(path)) {
            const std::string backup = TIniOptions::BackupPathOf(path);
            // A backup that exists but could not be restored holds what we would otherwise lose.
            if (!TIniOptions::CopyFileFromWinDir(path) && !backup.empty() && platform::FileExists(backup))
                good = false;
        }
        TIniOptions* options = TIniOptions::GetInstance();
        if (!options) throw EResult::CreateText("No options");
        const bool existed = platform::FileExists(path);
        const std::optional<std::string> bytes = platform::ReadWholeFile(path, platform::EName::Own);
        const bool readable = options->Load(path);
        good = readable && good;
        good = LoadUserSettings(path, sections) && good;
        gOptions.ReadWasGood = good;
        if (!readable || (existed && !bytes)) return;
        // What closing right now would write over it, as a copy connected to nothing.
        TIniOptions unconnected = *options;
        unconnected.SetFromDevice(nullptr);
        const auto values = TIniFileP::OverText(bytes.value_or(std::string()));
        unconnected.Compose(*values);
        WriteSettingsSections(*values, sections);
        gOptions.File = {true, path, bytes, values->Contents(), false};
    });
    return refusal;
}

TOptionsSave SaveINIoptions(const TDeviceConnectionInfo* connection, const TSettingsSections& sections) {
    TOptionsSave result;
    const std::string path = OptionsFilePath();
    platform::TSaveOutcome saved = platform::SaveRefused("the settings could not be composed");
    GuardedVoid("", "SaveINIoptions", {}, [&] {
        TIniOptions* options = TIniOptions::GetInstance();
        if (!options) throw EResult::CreateText("No options");
        options->SetFromDevice(connection);
        saved = options->Save(path);
        if (saved) saved = SaveUserSettings(path, sections);
        if (!saved || !gOptions.ReadWasGood) return;
        // Kept in the user's folder already (an installed program), the file is its own backup.
        result.BackedUp = TIniOptions::BackupPathOf(path) == path || TIniOptions::CopyFileIntoWinDir(path);
    });
    if (!saved)
        result.Refusal = NotSavedText("the settings", path, saved.Why) +
                         " The changes made since the program started are lost.";
    return result;
}

bool OptionsReadWasGood() {
    return gOptions.ReadWasGood;
}

platform::TSaveOutcome WriteOptionsIni(const std::string& path,
                                       const std::function<void(TIniFileP&)>& compose,
                                       const std::vector<TNumberedIniList>& lists) {
    TKnownOptionsFile& known = gOptions.File;
    TIniFileP ini(path);
    if (!known.Known || path != known.Path || ini.TooLarge() || !ini.Readable()) {
        compose(ini);
        return ini.Save();
    }
    // This copy's writes, composed once over the values it holds as the file's.
    const auto writes = TIniFileP::OverText(known.Values);
    compose(*writes);
    if (!writes->HasPending()) return ini.Save();
    std::string reason, tooLarge, written;
    bool overAnotherCopy = false;
    const bool saved = platform::UpdateFileUnderLock(
        path,
        [&](const std::string* current) -> std::optional<std::string> {
            if (current && current->size() > static_cast<size_t>(platform::kIniFileSizeLimit)) {
                tooLarge = "the file is " +
                           platform::TooLargeText(static_cast<int64_t>(current->size()), "settings file");
                return std::nullopt;
            }
            const auto target = TIniFileP::OverText(current ? *current : std::string());
            overAnotherCopy = known.OtherCopySaved ||
                              (current ? std::optional<std::string>(*current) : std::nullopt) != known.Bytes;
            if (overAnotherCopy)
                WriteChangesOver(*target, known.Values, *writes, lists);
            else
                writes->CopyPendingTo(*target);
            written = target->Contents();
            return written;
        },
        &reason);
    if (!saved) return platform::SaveRefused(tooLarge.empty() ? reason : tooLarge);
    if (overAnotherCopy)
        WriteLogMessage("Info",
                        "The options file " + platform::ReadableName(path) +
                            " was saved by another copy of the program since this one read it: "
                            "its settings are kept, only the ones changed here are written over them.");
    known.Bytes = std::move(written);
    known.Values = writes->Contents();
    known.OtherCopySaved = known.OtherCopySaved || overAnotherCopy;
    return {};
}

bool OptionsFileAsLastKnown() {
    const TKnownOptionsFile& known = gOptions.File;
    return known.Known && platform::ReadWholeFile(known.Path, platform::EName::Own) == known.Bytes;
}

} // namespace lu::foundation
