#include "foundation/OptionsFile.h"

#include <cerrno>

#include "foundation/AnalysisSettings.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "fileio/TextFiles.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Win1252.h"

#include <memory>

namespace lu::foundation {
namespace {

struct {
    std::unique_ptr<TIniOptions> Instance;
    bool ReadWasGood = false;
} gOptions;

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
    GuardedVoid("TIniOptions", "Save", {path}, [&] {
        if (path.empty()) {
            outcome = platform::SaveRefused("the program has no folder for its options");
            return;
        }
        TIniFileP ini(path);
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
        outcome = ini.Save();
        if (!outcome) throw EResult::CreateText("Cannot write " + path + ": " + outcome.Why);
    });
    return outcome;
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
    return Guarded("TIniOptions", "CopyFileIntoWinDir", {path}, false, [&] {
        const std::string target = BackupPathOf(path);
        if (target.empty() || target == path || !platform::FileExists(path)) return false;
        errno = 0;
        if (!CopyWhole(path, target))
            throw EResult::CreateText("Cannot copy " + path + " to " + target + ": " +
                                      platform::FailureReason());
        return true;
    });
}

bool TIniOptions::CopyFileFromWinDir(const std::string& path) {
    return Guarded("TIniOptions", "CopyFileFromWinDir", {path}, false, [&] {
        const std::string source = BackupPathOf(path);
        if (source.empty() || source == path || platform::FileExists(path) || !platform::FileExists(source))
            return false;
        errno = 0;
        if (!CopyWhole(source, path))
            throw EResult::CreateText("Cannot copy " + source + " to " + path + ": " +
                                      platform::FailureReason());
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
}

void FinaliseOptionsFile() {
    TIniOptions::DestroyInstance();
}

std::string LoadINIoptions(const TSettingsSections& sections) {
    gOptions.ReadWasGood = false;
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
        good = options->Load(path) && good;
        good = LoadUserSettings(path, sections) && good;
        gOptions.ReadWasGood = good;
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

} // namespace lu::foundation
