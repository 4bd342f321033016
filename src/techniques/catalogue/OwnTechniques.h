#pragma once
// Registration of the program's own techniques (exp codes 54..134 that carry index records).
//
// Registering a parameter fills its slot of the technique tables and stores the slot number in a
// named entry of the technique's index record. The rest of the program names the parameters of an
// own technique through these records, never by restating slot numbers:
//
//     int32_t slot = OwnSlot(54, "I Range");   // 8 after registration, -1 when there is none
//
// Entry names are the parameter titles; a title that repeats within a layout is qualified by the
// title of the slot before it ("E1 (V) / vs. init."), and a name that still repeats gets " #2", " #3".
// The records of 100, 101 and 113 end with spare entries ("spare 1" ...) that stay -1. The pairs
// 55/129, 54/130, 56/131 and 124/133 share one record.
//
// Failures are logged through LogException under the operation's name; nothing is shown.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lu::catalogue {

// Entry names shared by many own techniques (the titles of their parameters).
namespace entry {
inline constexpr const char* IRange = "I Range";
inline constexpr const char* ERange = "E Range";
inline constexpr const char* Bandwidth = "Bandwidth";
inline constexpr const char* NcCycles = "nc cycles";
inline constexpr const char* RcompMode = "Rcomp.mode";
inline constexpr const char* LoopGotoNe = "goto Ne";   // LOOP (68)
inline constexpr const char* LoopNtTimes = "nt times"; // LOOP (68)
} // namespace entry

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

// The index record of an own technique (the shared one for 129, 130, 131, 133). For any other code
// an empty record. Valid until the next InitialiseOwnIndexRecords.
const TIndexRecord& IndexRecord(int expCode);
// Shortcut: IndexRecord(expCode).Slot(name).
int32_t OwnSlot(int expCode, std::string_view entryName);

// (Re)creates every index record with all entries -1. Start-up, before the registrations.
void InitialiseOwnIndexRecords();

// Sets every byte of the record to 255 (every entry reads -1). A size outside the record is cut to it.
void ClearFileIndex(std::span<int32_t> record, int32_t sizeInBytes);

// Resets the row, then names and counts (NB_PARAM = NB_PARAM_GRID = NB_PARAM_SLOTS = count).
void InitFParam(int code, uint8_t count, const std::string& longName, const std::string& shortName);

// Stores `slot` into `entry` and the slot's title (cut to 20), precision, type, kind and scale.
// Refuses (logs "DefineFParam", writes nothing) a code outside 1..134 or a slot of 62 or more.
void DefineFParam(int code, int slot, int32_t& entry, const std::string& title, int16_t precision,
                  uint8_t type, uint8_t kind, double scale);

// Declared types become the stored types; a declared double becomes a single in memory.
void ReplaceDouble(int code);

// Tests the row of an own registration. Returns the reason ("Invalid expcode",
// "Invalid OrgrmString[]", "Invalid NB_PARAM[]", "Invalid PARAM_TITLE[]") after logging it under
// "TestFileDefinition", or "" when the row passes.
std::string TestFileDefinition(int code);

// Tests an index record of sizeInBytes bytes (at most the record's own): returns "Invalid record
// size" (size 0 or less, or more than 1000 bytes) or "Invalid record index" (an entry 255) after
// logging it under "TestRecIndex", or "" when the record passes.
std::string TestRecIndex(std::span<const int32_t> record, int32_t sizeInBytes);

// Registers one own technique from its layout (names, slots, index record, tests). Logged under
// "DefineFileParam_<tag>" on failure. Unknown tags do nothing and give false.
bool DefineFileParam(std::string_view tag, bool asciiMicro);

// Runs every registration in the program's order. Re-runnable.
void RegisterOwnTechniques(bool asciiMicro);

// The slots of the code's current-range parameters (empty and false for codes without one).
bool GetIRangeParamIndexes(int code, std::vector<int32_t>& indexes);
// The slot of "Rcomp.mode" for 83, 84 and 85; -1 and false for every other code.
bool GetRcompModeParamIndex(int code, int32_t& index);

} // namespace lu::catalogue
