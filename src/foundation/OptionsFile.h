#pragma once
// The options file "OndrixLuvenor.ini" beside the program: the connection options of the last
// instrument and the splitter sizes of the main window (sections "Configuration" and "IHM"); the
// sections of the user settings, each kept by the subsystem it belongs to (SettingsSection.h), and the
// analysis-tool settings live in the same file. A backup copy is kept in the per-user folder (our stand-in
// for the Windows folder): written after every good save at close, restored at start-up when the file is
// missing.
//
// Ini values everywhere: integers as decimal text, booleans "1"/"0", floats in the general form
// with the locale's decimal separator (DecimalSeparator()) and read with "." or ",", texts of at most
// 255 characters; an absent key gives the reader's default; keys the program does not know survive.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/SettingsSection.h"
#include "platform/IniFile.h"

namespace lu::foundation {

inline constexpr const char* kOptionsFileName = "OndrixLuvenor.ini";
inline constexpr const char* kOptionsSoftwareVersion = "5.56";
// The program's release date, one for every place that shows or writes it (the About window, the print
// page's comment, the "Info" of the graph layout files).
inline constexpr uint16_t kSoftwareReleaseYear = 2014;
inline constexpr uint8_t kSoftwareReleaseMonth = 8;
inline constexpr uint8_t kSoftwareReleaseDay = 26;
// The address of a new user's first run: the simulated instruments answer there.
inline constexpr const char* kDefaultInstrumentAddress = "127.0.0.1";

// Every reader of the program's ini files opens them with this class.
using TIniFileP = platform::TIniFile;

// The key as a float, "." and "," alike; the default when absent, empty or no number.
double ReadIniFloat(const TIniFileP& ini, const std::string& section, const std::string& key, double def);
// The value in the general form (15 digits) with the locale's decimal separator; 32-bit values are
// passed widened (0.1f is written 0.100000001490116).
void WriteIniFloat(TIniFileP& ini, const std::string& section, const std::string& key, double value);
// Texts read are cut to 255 characters.
std::string ReadIniText(const TIniFileP& ini, const std::string& section, const std::string& key,
                        const std::string& def);

// The fields of a value that lists several, split at each separator (an empty text is one empty field).
std::vector<std::string> SplitIniFields(const std::string& text, char separator);
// The text as an integer; the default when it is no integer.
int32_t IniIntegerOr(const std::string& text, int32_t def);

// The keys of a section read once, for sections of many numbered keys: looking each key up in the file
// would make loading quadratic in the file's size.
class TIniSectionValues {
public:
    TIniSectionValues(const TIniFileP& ini, const char* section);
    // The number of keys, at most 1,000,000: a count read from the file never reaches beyond it.
    int32_t Count() const { return static_cast<int32_t>(std::min<size_t>(Values.size(), 1'000'000)); }
    // The value of a key (matched as the ini file matches keys, the first of repeated keys), nullptr
    // when absent.
    const std::string* Find(const std::string& key) const;

private:
    std::unordered_map<std::string, std::string> Values;
};

// What the options file takes from an instrument connection when the program closes (the
// instruments subsystem fills it from its connection).
struct TDeviceConnectionInfo {
    bool Connected = false; // its connection id is 0 or more
    uint8_t CommType = 0;   // 1 Ethernet, 2 USB, 3 virtual instrument
    int32_t USBport = 0;
    std::string Address; // at most 255 characters
    uint8_t ModelCode = 255;
};

class TIniOptions {
public:
    uint8_t Device = 255; // model code of the instrument last connected, 255 none
    uint8_t CommType = 1; // 0 none, 1 Ethernet, 2 USB, 3 virtual instrument
    std::string IPAddress = kDefaultInstrumentAddress;
    int32_t USBport = 0;
    bool AutoReconnect = true;
    uint8_t CommTimeout = 5;
    bool Browser = false; // "Advanced interface"
    int32_t SplitterGraphSize = 30;
    int32_t SplitterBrowserSize = 30;

    // The singleton, created with the defaults on first use; nullptr only when creating it failed
    // (logged under "GetInstance").
    static TIniOptions* GetInstance();
    static void DestroyInstance();

    void Clear();
    // Reads the two sections; absent keys give their read defaults. False when the file exists but
    // cannot be read (the fields then hold the read defaults). Failures reach the caller.
    bool Load(const std::string& path);
    // Writes the two sections (through WriteOptionsIni). False for an empty path or when the file cannot
    // be written (logged).
    platform::TSaveOutcome Save(const std::string& path);
    // Puts the two sections into `ini` (not yet written to disk).
    void Compose(TIniFileP& ini) const;
    // From a connected instrument: its model, connection type, address and USB port. Otherwise
    // (nullptr or not connected): 255, 0, the default address, 0. The other fields stay.
    void SetFromDevice(const TDeviceConnectionInfo* connection);

    // The backup copy in the per-user folder (same file name). Into: when the backup differs from the
    // path and the path exists, replaces the backup (atomically). From: when the backup differs from
    // the path, the path is missing and the backup exists, copies it to the path. False when no copy
    // was made (no per-user folder included) or it failed; failures are logged.
    static bool CopyFileIntoWinDir(const std::string& path);
    static bool CopyFileFromWinDir(const std::string& path);
    static std::string BackupPathOf(const std::string& path);
};

TIniOptions* GetIniOptions();

// WritableFolder(Config) + "OndrixLuvenor.ini": beside the program in a build tree, else in the user's
// configuration folder.
std::string OptionsFilePath();

// Start-up (re-runnable): the singleton with its defaults and the analysis settings paths.
void InitialiseOptionsFile();
// End of the program: frees the singleton.
void FinaliseOptionsFile();

// When the main window is created: restores a missing options file from its backup, then reads the
// connection options and the sections of the user settings (SettingsSection.h) that the program
// gives, in their order. A failure is logged under "LoadINIoptions" and the
// start-up goes on with what was read. A file larger than any the program writes
// (platform::kIniFileSizeLimit) is not read, nor written at close: the start-up goes on with the defaults
// and the result says so, for the window to tell the user (empty when the file was not refused).
std::string LoadINIoptions(const TSettingsSections& sections);
// When closing is accepted (after the splitter sizes were stored): takes the connection options from
// the selected experiment's connection (or nullptr), writes the options and the sections and,
// only when both were written and the start-up read was good, refreshes the backup. Each write goes
// through WriteOptionsIni: over another copy's save since, only what this copy changed is written; the
// file is replaced whole (a full disk or an options file too large to read leaves it as it was). Failures
// are logged under "SaveINIoptions".
struct TOptionsSave {
    std::string Refusal;   // for the user: why the options or the settings were not saved; empty when saved
    bool BackedUp = false; // the backup in the user's folder was refreshed (or the file is its own backup)
};
TOptionsSave SaveINIoptions(const TDeviceConnectionInfo* connection, const TSettingsSections& sections);

// Whether the last LoadINIoptions read the file (or found none and no backup): false after an
// unreadable file, a failed restore or a failed read, so that the close does not overwrite the
// backup with what could not be read.
bool OptionsReadWasGood();

// Every write of the options file goes through here (the close's, and any window's that keeps its values
// there): `compose` puts the values into the ini, which go into the file under its update lock (the file
// replaced atomically). Two copies of the program share the file: when another copy saved it since this
// one last read or wrote it, it is not overwritten blindly: only the values this copy changed since then
// (and those the file lacks) are written over it, and a key this copy removed goes only where the other
// copy left it as it was; the log says so, and every later write of this copy does the same. Each write
// refreshes what this copy knows of the file, so its own writes are never taken for another copy's. A
// file LoadINIoptions did not read (another path, none read yet) is written as it is. Not saved (with why)
// as TIniFile::Save; failures of `compose` reach the caller. The numbered `lists` are written over another
// copy's save entry by entry: the entries the file holds stay (less those this copy removed, where the
// file still holds them as this copy knew them; one it edited is changed in place there), and the entries
// this copy added follow them, renumbered, the count raised.
platform::TSaveOutcome WriteOptionsIni(const std::string& path,
                                       const std::function<void(TIniFileP&)>& compose,
                                       const std::vector<TNumberedIniList>& lists = {});
// True when the options file holds what this copy last read or wrote there (nobody wrote it since).
bool OptionsFileAsLastKnown();

} // namespace lu::foundation
