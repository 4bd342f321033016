#pragma once
// What the import of other vendors' text data files knows about them: the default layout of each
// format code, the column types a user assigns by hand, the column titles that name a column by
// themselves, and the parsing of a title line and of a point line into the variables and values of
// one data point (with the impedance values a point derives).
//
// The settings of the import ("Text Importation": separator, title detection, manual columns,
// current convention) are fields of foundation::UserSettings(); the column types of the manual
// layout are its ColumnVariables (column c at index c - 1).
//
// Sign convention: with the inverted convention (positive reduction) every current and charge is
// negated on reading, so the stored data follow positive oxidation.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"

namespace lu::textio {

using datafiles::TDataFileRec;
using datafiles::TFileVarRec;

inline constexpr int kMaxImportColumns = 116;
inline constexpr int kImportColumnTypes = 31; // the fixed column types; 31 + k is custom unit k
inline constexpr uint8_t kColumnSkip = 18;    // "<skip>": the column is read over
inline constexpr int kFirstCustomColumnType = 31;
inline constexpr int kFirstCustomVarId = 134;
inline constexpr int kLastCustomVarId = 153;

// Format codes (the open dialog's filter index in the data-file opening).
enum EForeignFormat : int {
    kFmtChi = 5,
    kFmtCondecon = 6,
    kFmtCondecv = 7,
    kFmtCViewZView = 8,
    kFmtFra = 9,
    kFmtGamry = 10,
    kFmtGpes = 11,
    kFmtGpesCvVa = 12,
    kFmtGpesCm = 13,
    kFmtGpesVa = 14,
    kFmtGpesPsa = 15,
    kFmtGpesEcn = 16,
    kFmtPowerSuite = 17,
    kFmtPowerStep = 22,
    kFmtVoltamaster = 23,
    kFmtQuimboLog = 254,
    kFmtQuimbo = 255,
};

// The 31 names of the fixed column types (index = type).
extern const std::array<const char*, kImportColumnTypes> ImportColumnNames;
// The 17 titles of the maker's fuel-cell logs; each becomes a custom variable.
extern const std::array<const char*, 17> FuelCellTitles;

// A default layout: what GetImportLayout writes.
struct TImportLayoutDefaults {
    char Separator = '\t';
    bool AutoDetect = true;
    uint8_t Columns = 0;
    std::array<uint8_t, 3> Types{};
    uint8_t Convention = 0; // 0 positive oxidation, 1 positive reduction (inverted)
};
// The default layout of a format code; false (nothing written) for a code without one.
bool GetImportLayout(int code, TImportLayoutDefaults& layout);
// Applies the code's default layout to the user settings ("Text Importation"): separator, detection,
// column count, the first three column types and the convention; the other columns stay. False and
// nothing changed for a code without a layout.
bool ApplyImportLayout(int code);

// The format list of the import window, in order, with its codes.
struct TFormatEntry {
    const char* Name;
    int Code;
};
extern const std::array<TFormatEntry, 20> ForeignFormatList;
int FormatCodeOfName(const std::string& name); // 0 for any other text
std::string FormatNameOfCode(int code);        // code 14 shows as code 12; "" for others
// The import window's open-dialog filter ("description|patterns|..."): one entry per format, then
// "Text files" (".TXT" and ".CSV") and "All files".
extern const char* const kImportFileFilter;
// The entry of the format list (0-based) that the open dialog's filter (1-based) chooses for the file
// chosen under it; -1 for a filter without format ("Text files", "All files") and for a file that the
// filter's patterns do not take (a name typed while another filter was shown): the filter then chose
// nothing, and the format and its current convention stay as they are.
int ImportFormatEntryOfFilter(int filter, const std::string& fileName);
// Whether the file name (its part after the last "/") matches one of the ";"-separated patterns ("*"
// any characters, "?" one character), ignoring ASCII case; "*.*" takes every name.
bool FileNameMatchesPatterns(const std::string& fileName, const std::string& patterns);

// Whether the code's default layout matches the settings as they stand: same separator, detection
// and convention, and without detection the same columns with the same types.
bool LayoutMatches(int code);
// The codes whose default layout matches the settings, in the guessing order (5 to 23, 255, 254),
// at most 10.
std::vector<int> MatchingFormatCodes();
// The format to show among the matches: the only one; else, among the matches after the first, the
// first equal to the shown code or of its family (6-7, 11-16, 17-22); else the first. 0 without match.
int GuessFormatCode(const std::vector<int>& matches, int shownCode);

// The working structures of one layout: the header (which variables), a factor per header index
// (1..200), the header index of each column (1..116, 0 for a column read over), the header index of
// each variable id (1..440, -1 when absent) and the custom variable names handed out so far.
struct TImportLayout {
    TFileVarRec Header;
    std::array<float, datafiles::kMaxFileVars + 1> Factors;
    std::array<uint8_t, kMaxImportColumns + 1> ColumnMap{};
    std::array<int16_t, 441> IdMap;
    datafiles::TTextIDstrDynArray CustomNames;
    // Storage class of each header index and whether it belongs to an impedance group (BuildIdMap).
    std::array<uint8_t, datafiles::kMaxFileVars + 1> Types{};
    std::array<bool, datafiles::kMaxFileVars + 1> ImpedanceIds{};
    int NextCustomId = kFirstCustomVarId;
    int Columns = 0; // columns of the title line found
    TImportLayout() { Reset(); }
    // Empty header, factors 1, no columns, no custom names.
    void Reset();
    // The id map, the storage classes and the impedance marks of the header as it stands.
    void BuildIdMap();
    bool HasVar(int id) const { return id >= 1 && id <= 440 && IdMap[static_cast<size_t>(id)] >= 1; }
};

// True for "+", ",", "-", ".", the digits, "E" and "e".
inline bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == '.' || c == 'E' || c == 'e';
}
// The text equals the name ignoring case, or its name part and unit part written "n / u", "n (u)" or
// "n(u)".
bool TitleMatchesVarName(const std::string& name, std::string_view text);

// The titles a title line may name a column by (the other vendors' titles, the variable names of the
// catalogue, the custom units and the fuel-cell titles), each with the texts of its own length that
// match it, grouped by their first character without case and longest first: finding the title at a
// place of a line looks only at those that begin with its character, so that a line is searched in
// time proportional to its length. Made from the custom units as they stand.
class TTitleIndex {
public:
    TTitleIndex();
    // The longest title that `rest` begins with (ASCII case ignored); the first in the order above
    // among titles of one length. Custom units and fuel-cell titles only when `customAllowed`.
    struct TMatch {
        size_t Length = 0; // 0: no title
        int Id = 0;
        float Factor = 1;
        int CustomEntry = -1;   // entry of the custom units
        int FuelCellEntry = -1; // entry of the fuel-cell titles
    };
    TMatch LongestAt(std::string_view rest, bool customAllowed) const;

private:
    struct TEntry {
        std::string Text;
        TMatch Match;
        bool Custom = false;
    };
    void Add(std::string_view title, const TMatch& match, bool custom, bool variants);
    std::array<std::vector<TEntry>, 256> ByFirst;
};

// Whether `line` (line number `lineNumber`, 1-based) is a title line; when it is, the layout
// describes its columns, the recognised column types are written to the user settings' columns and
// the line is reported to the import window (TextImportHooks().OnImportTitleLine). Otherwise the
// layout is left empty. A search over many lines makes `titles` once; the form without it makes its own.
bool ParseTitleLine(const std::string& line, int lineNumber, bool voltamaster, TImportLayout& layout,
                    const TTitleIndex& titles);
bool ParseTitleLine(const std::string& line, int lineNumber, bool voltamaster, TImportLayout& layout);
// Whether ParseTitleLine takes the line for a title line; nothing is written or reported.
bool IsTitleLine(const std::string& line, int lineNumber, bool voltamaster, const TTitleIndex& titles);
// The manual layout of the user settings.
void BuildColumnVars(TImportLayout& layout);
// The manual layout of `columns` columns (1..116) of these types (types[c - 1] for column c).
void BuildColumnVars(int columns, const uint8_t* types, TImportLayout& layout);
// With `inverted`, negates the factor of every current and charge variable.
void ApplyCurrentConvention(bool inverted, TImportLayout& layout);

// Whether the line is a complete point of the layout (every header variable has a value, read or
// derived). With `store`, the values are written into the record's cache at `pointIndex` (which must
// lie in its window). Never throws; a malformed line is simply no point. A line whose number, read or
// derived, lies beyond what its variable stores is no point either: `refusal`, when given, then says
// which value (it is emptied otherwise).
bool ReadPointLine(std::string_view line, char separator, const TImportLayout& layout, TDataFileRec* rec,
                   bool store, int32_t pointIndex, std::string* refusal = nullptr);
// Whether the line's first value (up to the separator, a blank, a TAB or ";") is a number: a row of data,
// whether or not it is a point of a layout.
bool BeginsWithNumber(std::string_view line, char separator);

// Fills an equivalence group of the variable catalogue from a list of up to six ids: the ids in order,
// zeros after.
void SetVarGroup(std::array<int16_t, 6>& group, const std::vector<int32_t>& ids);

} // namespace lu::textio
