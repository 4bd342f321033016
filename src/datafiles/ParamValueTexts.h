#pragma once
// The text of one technique parameter value for the settings listings, from a stored parameter block
// (stored layout, PARAM_TYPE_FILE) or from the decoded parameter table of the current layout
// (PARAM_TYPE), and the emission of the listing's lines to a printer, a form's canvas or list, a file,
// the clipboard or a string.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fileio/DataRecords.h"

namespace lu::catalogue {
struct TTechniqueTables;
}

namespace lu::datafiles {

// The current layout's values: per step one 4-byte slot per parameter (bytes in the slot's first
// byte, 16-bit values in its first two, singles and integers in the whole slot).
struct TDecodedParamTable {
    int16_t NbSteps = 0;
    int16_t NbParams = 0;
    std::vector<std::array<uint8_t, 4>> Slots; // step s, parameter p at s * NbParams + p
    const uint8_t* Slot(int step, int p) const;
};

// Every routine reads the layout of `expCode` from `tables`.
// Text of value p of step `step` of a stored block; false (empty text) when it cannot be read. An
// unknown stored type warns once and gives no text. `mode` is the rounding of h:m:s texts.
bool GetParamStr(const catalogue::TTechniqueTables& tables, int expCode, int p, int step, std::string& text,
                 const TParamBlock& block, uint8_t mode = 0);
// Text of value p of step `step` of the decoded table, singles in the unit their companion chooses.
bool GetsParamStr(const catalogue::TTechniqueTables& tables, int expCode, int p, int step, std::string& text,
                  const TDecodedParamTable& table, uint8_t mode = 0);
// Text of a byte value by the parameter's kind; decoded: the layout of the decoded table, else stored.
std::string ParamValueToText(const catalogue::TTechniqueTables& tables, int expCode, int p, int step,
                             const TDecodedParamTable* table, const TParamBlock* block, bool decoded,
                             uint8_t kind, uint8_t value);
// The name of a choice that a technique of the program's own stores as a bare number: the reference of
// a potential or a current ("vs. init.": "Eref", "Eoc" ...), a time unit, a current or potential range, a
// bandwidth; chosen by the slot's title and kind and by the kind of the value the slot qualifies. False
// for any other slot and for a value that names nothing (the number is shown then).
bool OwnChoiceName(const catalogue::TTechniqueTables& tables, int expCode, int p, int32_t value,
                   std::string& text);
// A slot as OwnChoiceName reads it: its title, stored type and kind and the kind of the slot before it.
struct TOwnChoiceSlot {
    int ExpCode = 0;
    std::string Title;
    int Type = 0;
    uint8_t Kind = 0;
    uint8_t KindBefore = 0;
};
// The slot's choices, each name with its stored number; empty for a slot that stores no such choice.
std::vector<std::pair<int32_t, std::string>> OwnChoices(const TOwnChoiceSlot& slot);
// The nearest parameter at or below `limit` of type byte (1) and kind `kind`, read for the step.
bool GetParamByCode(const catalogue::TTechniqueTables& tables, int expCode, int limit, int step, uint8_t& out,
                    const TParamBlock& block, uint8_t kind);
bool GetTableParamByCode(const catalogue::TTechniqueTables& tables, int expCode, int limit, int step,
                         uint8_t& out, const TDecodedParamTable& table, uint8_t kind);
std::string FormatParamSingle(const catalogue::TTechniqueTables& tables, int expCode, int p, float value);
std::string FormatParamDouble(const catalogue::TTechniqueTables& tables, int expCode, int p, double value);

// Where the lines of a listing go. Targets 1 printer, 2 a form's canvas, 3 a form's list and 5 the
// clipboard go through an ISettingsLineTarget (windows); 4 is a file, 6 a string.
enum ESettingsTarget : int {
    stPrinter = 1,
    stCanvas = 2,
    stList = 3,
    stFile = 4,
    stClipboard = 5,
    stString = 6
};

class ISettingsLineTarget {
public:
    virtual ~ISettingsLineTarget() = default;
    // Emits one line at (x, y); a target with pages may move y (a new page starts at the margin).
    virtual bool Write(int x, int& y, int margin, const std::string& line) = 0;
};

// A target with a document: opening sets the left margin and the line height (the printer) or empties
// the list (a memo); ending finishes the printer's document; widths lay out the printer's columns.
class ISettingsDocument {
public:
    virtual ~ISettingsDocument() = default;
    virtual bool Open(int& x, int& lineHeight) = 0;
    virtual void End() {}
    virtual int TextWidth(const std::string& text) { return static_cast<int>(text.size()); }
};

struct TSettingsOutput {
    int Target = stString;
    ISettingsLineTarget* Form = nullptr; // targets 1, 2, 3 and 5
    int FileHandle = -1;                 // target 4
    std::string* Text = nullptr;         // target 6
    int X = 0, Y = 0, LineHeight = 0, Margin = 0;
};

// One line; y advances by the line height. False for an unknown target, a target without its
// destination, or a failed file write.
bool WriteSettingsLine(TSettingsOutput& out, const std::string& line);
// Each line of the text with the prefix, at most 101 lines; stops at the first failed line.
bool WriteSettingsLines(TSettingsOutput& out, const std::string& prefix, const std::string& text);

inline constexpr int kMaxSettingsLines = 101;

} // namespace lu::datafiles
