#pragma once
// Registration of the program's own techniques (exp codes 54..134 that carry index records).
//
// Registering a parameter fills its slot of the technique tables and stores the slot number in a
// named entry of the technique's index record. The rest of the program names the parameters of an
// own technique through these records, never by restating slot numbers:
//
//     int32_t slot = tables.OwnSlot(54, "I Range");   // 8 after registration, -1 when there is none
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

#include "catalogue/TechniqueTables.h"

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

// (Re)creates every index record of `tables` with all entries -1. Before the registrations.
void InitialiseOwnIndexRecords(TTechniqueTables& tables);

// Sets every byte of the record to 255 (every entry reads -1). A size outside the record is cut to it.
void ClearFileIndex(std::span<int32_t> record, int32_t sizeInBytes);

// Resets the row, then names and counts (NB_PARAM = NB_PARAM_GRID = NB_PARAM_SLOTS = count).
void InitFParam(TTechniqueTables& tables, int code, uint8_t count, const std::string& longName,
                const std::string& shortName);

// Stores `slot` into `entry` and the slot's title (cut to 20), precision, type, kind and scale.
// Refuses (logs "DefineFParam", writes nothing) a code outside 1..134 or a slot of 62 or more.
void DefineFParam(TTechniqueTables& tables, int code, int slot, int32_t& entry, const std::string& title,
                  int16_t precision, uint8_t type, uint8_t kind, double scale);

// Declared types become the stored types; a declared double becomes a single in memory.
void ReplaceDouble(TTechniqueTables& tables, int code);

// Tests the row of an own registration. Returns the reason ("Invalid expcode",
// "Invalid OrgrmString[]", "Invalid NB_PARAM[]", "Invalid PARAM_TITLE[]") after logging it under
// "TestFileDefinition", or "" when the row passes.
std::string TestFileDefinition(const TTechniqueTables& tables, int code);

// Tests an index record of sizeInBytes bytes (at most the record's own): returns "Invalid record
// size" (size 0 or less, or more than 1000 bytes) or "Invalid record index" (an entry 255) after
// logging it under "TestRecIndex", or "" when the record passes.
std::string TestRecIndex(std::span<const int32_t> record, int32_t sizeInBytes);

// Registers one own technique from its layout (names, slots, index record, tests). Logged under
// "DefineFileParam_<tag>" on failure. Unknown tags do nothing and give false.
bool DefineFileParam(TTechniqueTables& tables, std::string_view tag, bool asciiMicro);

// Runs every registration in the program's order. Re-runnable.
void RegisterOwnTechniques(TTechniqueTables& tables, bool asciiMicro);

} // namespace lu::catalogue
