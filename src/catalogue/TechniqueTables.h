#pragma once
// The technique tables: for every exp code 1..134 the technique's names, three parameter counts and
// 62 parameter slots (title, type in memory, type in stored blocks, kind, precision, scale), and the
// index records of the program's own techniques. The stored parameter blocks of data and settings
// files are laid out by these rows, so every value is part of a stored format.
//
// One TTechniqueTables is built whole by BuildTechniqueTables (older definitions, the own
// registrations, the type pass, the ASCII titles) and is not written afterwards; any thread may read
// it. Readers take the tables they read; TechniqueTables() gives the program's own, built once.
// Tests build their own and change rows at will. Names and titles are Windows-1252 bytes cut to
// 80 / 6 / 20 bytes.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lu::catalogue {

inline constexpr int kMaxExpCode = 134; // exp codes 1..134; 0 is "no technique"
inline constexpr int NB_PARAM_MAX = 62; // slots 0..61
inline constexpr size_t kLongNameCapacity = 80;
inline constexpr size_t kShortNameCapacity = 6;
inline constexpr size_t kTitleCapacity = 20;

using TParamTypeTable = uint8_t[kMaxExpCode + 1][NB_PARAM_MAX];

// A technique's index record: one signed 32-bit entry per parameter, -1 (all bits set) when unset.
class TIndexRecord {
public:
    TIndexRecord() = default;
    TIndexRecord(std::vector<std::string> names);

    size_t Count() const { return Entries.size(); }
    int32_t SizeInBytes() const { return static_cast<int32_t>(4 * Entries.size()); }
    const std::string& Name(size_t index) const { return Names[index]; }
    int32_t Entry(size_t index) const { return Entries[index]; }
    int32_t* Data() { return Entries.data(); }
    std::span<const int32_t> Values() const { return Entries; }

    // The slot held by the entry of that name; -1 when the record has no such entry or it is unset.
    int32_t Slot(std::string_view name) const;
    // Position of the entry of that name, -1 when none.
    int32_t Find(std::string_view name) const;

private:
    std::vector<std::string> Names;
    std::vector<int32_t> Entries;
};

// The tables, zero-filled when constructed (the state before any definition ran). About 400 kB:
// keep them on the heap (BuildTechniqueTables, std::make_unique).
struct TTechniqueTables {
    std::string OrgrmString[kMaxExpCode + 1];    // long names
    std::string OrgrmShortName[kMaxExpCode + 1]; // short names
    uint8_t NB_PARAM[kMaxExpCode + 1]{};         // entries of a parameter list
    uint8_t NB_PARAM_GRID[kMaxExpCode + 1]{};    // parameters of a stored block / settings text
    uint8_t NB_PARAM_SLOTS[kMaxExpCode + 1]{};   // slots the definition fills
    std::string PARAM_TITLE[kMaxExpCode + 1][NB_PARAM_MAX];
    TParamTypeTable PARAM_TYPE{};      // type in memory (never 3 after the type pass)
    TParamTypeTable PARAM_TYPE_FILE{}; // type in stored blocks (declared type, 3 kept)
    uint8_t PARAM_KIND[kMaxExpCode + 1][NB_PARAM_MAX]{};
    int16_t PARAM_PRECISION[kMaxExpCode + 1][NB_PARAM_MAX]{};
    double PARAM_SCALE[kMaxExpCode + 1][NB_PARAM_MAX]{};
    // Index records of the own techniques by the exp code that owns them (OwnTechniques.h).
    std::map<int, TIndexRecord> IndexRecords;

    // "<None>" for 0, the long name for 1..134, "<Unknown (n)>" above.
    std::string TechniqueName(int code) const;
    // The short name for 0..134 (empty for 0 and undefined codes), "UNKn" above.
    std::string TechniqueShortName(int code) const;
    // True for a slot of kind 1 below NB_PARAM_GRID of a code 1..134.
    bool IsTimeParameter(int code, int slot) const;

    // The index record of an own technique (the shared one for 129, 130, 131, 133). For any other
    // code an empty record.
    const TIndexRecord& IndexRecord(int expCode) const;
    // Shortcut: IndexRecord(expCode).Slot(name); -1 when there is none.
    int32_t OwnSlot(int expCode, std::string_view entryName) const;
    // The slots of the code's current-range parameters (empty and false for codes without one).
    bool GetIRangeParamIndexes(int code, std::vector<int32_t>& indexes) const;
    // The slot of "Rcomp.mode" for 83, 84 and 85; -1 and false for every other code.
    bool GetRcompModeParamIndex(int code, int32_t& index) const;
};

// Builds the whole tables: the older definitions, the own registrations with their index records,
// the type pass (CopyParamTypes for codes 1..134) and, under `asciiMicro`, the ASCII long names of
// the three sinusoidal micro-polarization techniques and ASCII titles ("\xB2" -> "2", "\xB5" -> "u").
// Failures of single rows are logged as they happen; the rest is built.
std::unique_ptr<TTechniqueTables> BuildTechniqueTables(bool asciiMicro);

// The program's tables, built on first use with the ASCII texts as foundation::AsciiMicro says at
// that moment (one set for each setting), never written afterwards.
const TTechniqueTables& TechniqueTables();

// Stores a text cut to its capacity in bytes.
std::string CutText(const std::string& text, size_t capacity);

// Resets one row: names emptied; for codes 1..134 counts 0 and every slot empty (title "", precision
// 0, scale 1.0, types 0, kind 0). Code 0 only loses its names; a code above 134 is ignored.
void ClearTechnique(TTechniqueTables& tables, int code);

// Copies the three counts and all 62 slots of `source` to `target` (names are not copied). Codes
// outside 1..134 are refused: the failure is logged and nothing is written.
void CopyTechniqueDefinition(TTechniqueTables& tables, int target, int source);

// Width in bytes of a type code in a stored block (0 for the types without a value or invalid).
int TypeWidth(uint8_t type);
// Width of the type that `table` holds for the slot; 0 for a code outside 1..134 or a slot outside 0..61.
int ParamTypeSize(int code, int slot, const TParamTypeTable& table);
// Sum of ParamTypeSize over slots 0..count-1.
int StepSize(int code, int count, const TParamTypeTable& table);

bool IsCyclingTechnique(int32_t code);
bool IsBatteryTechnique(int32_t code);
bool IsImpedanceTechnique(int32_t code);
bool IsCVTechnique(int32_t code);
// The program's own techniques (registered with index records); exempt from the row check.
bool IsOwnTechnique(int32_t code);

// The row check; a failing row is shown (warning box, caption "Ondrix") and gives false.
bool CheckTechniqueDefinition(const TTechniqueTables& tables, int code);
// The row check of codes 1..134 in order, each failing row shown once. The program runs it once its
// main window exists.
void CheckTechniqueTables(const TTechniqueTables& tables);

// For every slot: file type := type, then a type 3 in `types` becomes 2.
void CopyParamTypes(int code, TParamTypeTable& types, TParamTypeTable& fileTypes);

} // namespace lu::catalogue
