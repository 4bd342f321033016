#pragma once
// Ini files with the private-profile rules every settings file of the program follows:
//
//   [Section]            sections and keys match without regard to case (ASCII and Windows-1252
//   Key=Value            letters); blanks around keys and values are ignored on reading, and one
//   ; any other line     pair of enclosing quotes is removed from a value read
//
// Lines the reader does not understand, comments, blank lines and their order are kept byte for
// byte; texts are Windows-1252 bytes; new lines end with CR LF. A key is written where it stands,
// a new key after the last line of its section, a new section at the end of the file after a
// blank line.
//
// A file larger than kIniFileSizeLimit is neither read nor written: no settings or options file the
// program writes comes near it, and reading one whole would take the memory of a file many times its size.
//
// Reads come from the file as it was when the object was made, with this object's own writes
// applied. Writes are collected and put into the file by UpdateFile (or the destructor): the file
// is read again under a lock shared with every other writer, the writes are applied in order and
// the result replaces the file atomically, so writers of other sections of the same file do not
// lose each other's keys.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lu::platform {

// The largest ini file read or written: 8 MiB.
inline constexpr int64_t kIniFileSizeLimit = 8 * 1024 * 1024;
// "<size> bytes, larger than any <kind> the program writes (at most 8 MB)".
std::string TooLargeText(int64_t size, const std::string& kind);

// How a save of the user's settings ended: saved, or not with why not (the system's reason, or the
// program's refusal such as a file too large), for the message that tells the user. The file is then as
// it was before the save.
struct TSaveOutcome {
    bool Saved = true;
    std::string Why;
    explicit operator bool() const { return Saved; }
};
inline TSaveOutcome SaveRefused(std::string why) {
    return {false, why.empty() ? std::string("unknown reason") : std::move(why)};
}

// The decimal separator written into floats (process-wide, '.' until set). Readers accept both.
char IniDecimalSeparator();
void SetIniDecimalSeparator(char separator);

// A float in the shortest general form with up to 15 significant digits: fixed notation unless
// the decimal exponent is below -4 or 15 and above, then "1.5E-7", "1E20". 32-bit values are
// passed widened, so 0.1f gives "0.100000001490116". NaN and infinities give "NAN", "INF", "-INF".
std::string FormatIniFloat(double value, char decimalSeparator);

// The number in a text of the form [blanks][sign]digits[(.|,)digits][(e|E)[sign]digits][blanks];
// nothing for any other text (empty, "1.2.3", "inf", "0x10" ...).
std::optional<double> ParseIniFloat(std::string_view text);

// A 32-bit integer: decimal with an optional sign, or hexadecimal after "0x", "0X" or "$"; nothing
// for any other text or a value out of range.
std::optional<int32_t> ParseIniInteger(std::string_view text);

// Windows-1252 case-insensitive equality (the comparison used for sections and keys).
bool SameTextW1252(std::string_view a, std::string_view b);
// The text with every Windows-1252 letter in lower case: two texts are SameTextW1252 exactly when their
// folded forms are equal (a key for maps of keys).
std::string FoldTextW1252(std::string_view text);

enum class EName;

class TIniFile {
public:
    // Reads the file through one open of the door (platform/Files.h): a name the program makes itself
    // (EName::Own: settings files, reports, the options file) is never read through a link, and nothing at
    // the name that is no regular file is waited on. What was refused counts as a file that exists but
    // cannot be read (ReadFailure says why).
    explicit TIniFile(std::string path);
    TIniFile(std::string path, EName name);
    // An object that belongs to no file and sees `contents` as its bytes: its writes change only what it
    // reads and Contents() gives; UpdateFile writes nothing and fails. For composing what a file would hold.
    static std::unique_ptr<TIniFile> OverText(const std::string& contents);
    // Writes what is pending (the result is lost: call UpdateFile to know it).
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return Path; }
    // True when the file existed when the object was made.
    bool Existed() const { return FileExisted; }
    // False when the file existed but could not be read; every read then gives its default.
    bool Readable() const { return FileReadable; }
    // The file is larger than kIniFileSizeLimit: not read (Readable() is false) and never written.
    bool TooLarge() const { return FileTooLarge; }
    // Why the file was not read ("a symbolic link stands at its name ...", "Permission denied"); empty
    // when it was, or when it did not exist.
    const std::string& ReadFailure() const { return ReadError; }
    // The line (from 1) of the key in the file as this object sees it; nothing when absent.
    std::optional<size_t> LineOf(std::string_view section, std::string_view key) const;

    // The value of the key, or `def` when the section or the key is absent.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Absent keys and texts that are no integer (ParseIniInteger) give the default.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // Any non-zero integer is true; an absent key or a text that is no integer gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Read with "." or "," as decimal separator; absent keys and texts that are no number give def.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The key names of a section, in file order (first spelling of each).
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::string> ReadSections() const;
    // Every key of a section with its value, in file order, in one pass: the first spelling and the first
    // value of each key (what ReadString gives). For sections of many keys.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

    // CR and LF in a value would split the line and are written as blanks.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // Written "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Written with FormatIniFloat and IniDecimalSeparator().
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

    // Puts the pending writes into the file (see the top of this file). True when there was nothing
    // to write or the file was replaced. False when the file exists but cannot be read or is too large,
    // the lock is not had within one second, or the file cannot be written; the file is then unchanged
    // and the writes stay pending.
    bool UpdateFile();
    // Why the last UpdateFile failed (the system's reason, e.g. "Permission denied").
    const std::string& LastUpdateError() const { return LastError; }
    // UpdateFile with its reason: a file that was not read (too large, unreadable) is refused here too,
    // even with nothing pending, so a save of it never reports success while writing nothing.
    TSaveOutcome Save();
    // The bytes of the file as this object sees it (its own writes applied).
    std::string Contents() const;
    // Makes this object's pending writes, in their order, pending writes of `other` too.
    void CopyPendingTo(TIniFile& other) const;
    bool HasPending() const { return !Pending.empty(); }

private:
    struct TChange {
        enum EKind { Write, Delete, Erase } Kind;
        std::string Section, Key, Value;
    };
    class TText;
    std::optional<std::string> FindValue(std::string_view section, std::string_view key) const;
    void Change(TChange change);

    std::string Path;
    bool InMemory = false; // made by OverText
    bool FileExisted = false;
    bool FileReadable = true;
    bool FileTooLarge = false;
    std::unique_ptr<TText> Lines;
    std::vector<TChange> Pending;
    std::string LastError;
    std::string ReadError;
};

} // namespace lu::platform
