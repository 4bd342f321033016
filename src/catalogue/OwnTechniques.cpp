/*
 * Builds the index records and table rows of the program's own techniques and answers lookups by
 * entry name. RegisterOwnTechniques first recreates the records with unset entries, then
 * DefineFileParam takes each registered tag's layout, fills the row, stores each slot number in
 * the record, and tests both. The lookups read slot numbers back from those records, so before
 * registration they find only -1. Techniques can share a record through IndexRecordOf. The tables
 * object passed in holds all of this state.
 */
#include "catalogue/OwnTechniques.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "foundation/LuException.h"
#include "catalogue/LayoutData.h"
#include "catalogue/TechniqueTables.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::catalogue {
namespace {

using foundation::EResult;
using foundation::LogException;

// Equals 250 entries of 4 bytes.
constexpr int32_t kMaxRecordBytes = 1000;

// One static object, so IndexRecord can return a reference even when a code has no record. It has
// no names, so looking up a name in it gives -1.
const TIndexRecord& EmptyRecord() {
    static const TIndexRecord empty;
    return empty;
}

// Runs a test body that throws EResult with its reason; logs the reason under the test's name.
template <class F> std::string RunTest(const char* routine, const foundation::TLogArgs& args, F&& body) {
    try {
        body();
        return {};
    } catch (const EResult& e) {
        LogException({}, routine, args);
        // A test body must throw with a non-empty text, because callers take an empty result as a
        // pass.
        return e.ResultText;
    } catch (...) {
        LogException({}, routine, args);
        return "exception";
    }
}

// Codes whose current range the technique model checks; the slots come from the index records.
// clang-format off
constexpr int kIRangeCodes[] = {54, 130, 56, 131, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 69, 70, 71, 72,
                                73, 74, 75, 77, 82, 78, 81, 79, 80, 84, 85, 96, 98, 97, 99, 106, 120, 121, 122,
                                123, 124, 133, 125, 126, 128, 134};
// clang-format on

} // namespace

// Entries is sized from the member Names because the parameter has already been moved from. This
// needs Names to be declared before Entries in the class.
TIndexRecord::TIndexRecord(std::vector<std::string> names)
    : Names(std::move(names)), Entries(Names.size(), -1) {}

int32_t TIndexRecord::Find(std::string_view name) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (Names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

// Gives -1 both for an unknown name and for a known entry that no registration has filled.
int32_t TIndexRecord::Slot(std::string_view name) const {
    const int32_t i = Find(name);
    return i < 0 ? -1 : Entries[static_cast<size_t>(i)];
}

// The reference points into IndexRecords, so it must not be kept across InitialiseOwnIndexRecords,
// which clears the map.
const TIndexRecord& TTechniqueTables::IndexRecord(int expCode) const {
    const TTechniqueDef* def = FindTechniqueDef(expCode);
    if (def == nullptr || def->Tag == nullptr) return EmptyRecord();
    auto it = IndexRecords.find(def->IndexRecordOf);
    return it == IndexRecords.end() ? EmptyRecord() : it->second;
}

int32_t TTechniqueTables::OwnSlot(int expCode, std::string_view entryName) const {
    return IndexRecord(expCode).Slot(entryName);
}

// Only a definition that names itself as record owner creates a record. A technique that borrows
// another's record adds none and finds the owner's through IndexRecordOf.
void InitialiseOwnIndexRecords(TTechniqueTables& tables) {
    auto& records = tables.IndexRecords;
    records.clear();
    for (const auto& group : OwnLayoutGroups())
        for (const auto& def : group)
            if (def.IndexRecordOf == def.Code)
                records[def.Code] = TIndexRecord({def.EntryNames, def.EntryNames + def.EntryCount});
}

void ClearFileIndex(std::span<int32_t> record, int32_t sizeInBytes) {
    foundation::GuardedVoid({}, "ClearFileIndex", {sizeInBytes}, [&] {
        // A negative size counts as 0; converted directly to size_t it would become huge and clear
        // the whole record.
        const size_t bytes = std::min<size_t>(sizeInBytes < 0 ? 0 : sizeInBytes, record.size_bytes());
        // Four 0xFF bytes read as -1 in an int32_t, the value the lookups treat as unset.
        std::memset(record.data(), 0xFF, bytes);
    });
}

void InitFParam(TTechniqueTables& tables, int code, uint8_t count, const std::string& longName,
                const std::string& shortName) {
    foundation::GuardedVoid({}, "InitFParam", {code, static_cast<int>(count), longName, shortName}, [&] {
        // The code indexes every table below, so it is checked before anything is touched.
        if (code < 1 || code > kMaxExpCode) throw EResult::CreateText("Invalid expcode");
        ClearTechnique(tables, code);
        tables.OrgrmString[code] = CutText(longName, kLongNameCapacity);
        tables.OrgrmShortName[code] = CutText(shortName, kShortNameCapacity);
        // The three counts must stay equal, or TestFileDefinition rejects the row.
        tables.NB_PARAM[code] = count;
        tables.NB_PARAM_GRID[code] = count;
        tables.NB_PARAM_SLOTS[code] = count;
    });
}

void DefineFParam(TTechniqueTables& tables, int code, int slot, int32_t& entry, const std::string& title,
                  int16_t precision, uint8_t type, uint8_t kind, double scale) {
    foundation::GuardedVoid({}, "DefineFParam",
                            {code, slot, title, static_cast<int>(precision), static_cast<int>(type),
                             static_cast<int>(kind), scale},
                            [&] {
                                if (code < 1 || code > kMaxExpCode)
                                    throw EResult::CreateText("Invalid expcode");
                                // Both range checks come before the first write, so a refused call
                                // changes neither the entry nor the tables.
                                if (slot < 0 || slot >= NB_PARAM_MAX)
                                    throw EResult::CreateText("Invalid slot");
                                // The entry refers to an element of the index record; this
                                // assignment is what OwnSlot later returns.
                                entry = slot;
                                tables.PARAM_TITLE[code][slot] = CutText(title, kTitleCapacity);
                                tables.PARAM_PRECISION[code][slot] = precision;
                                tables.PARAM_TYPE[code][slot] = type;
                                tables.PARAM_KIND[code][slot] = kind;
                                tables.PARAM_SCALE[code][slot] = scale;
                            });
}

void ReplaceDouble(TTechniqueTables& tables, int code) {
    foundation::GuardedVoid({}, "ReplaceDouble", {},
                            [&] { CopyParamTypes(code, tables.PARAM_TYPE, tables.PARAM_TYPE_FILE); });
}

std::string TestFileDefinition(const TTechniqueTables& tables, int code) {
    return RunTest("TestFileDefinition", {code}, [&] {
        if (code > kMaxExpCode || code < 1) throw EResult::CreateText("Invalid expcode");
        if (tables.OrgrmString[code].empty() || tables.OrgrmShortName[code].empty())
            throw EResult::CreateText("Invalid OrgrmString[]");
        if (tables.NB_PARAM[code] == 0 || tables.NB_PARAM[code] != tables.NB_PARAM_GRID[code] ||
            tables.NB_PARAM[code] != tables.NB_PARAM_SLOTS[code])
            throw EResult::CreateText("Invalid NB_PARAM[]");
        // The count is a byte and can exceed the title row, hence the second bound.
        for (int s = 0; s < tables.NB_PARAM[code] && s < NB_PARAM_MAX; ++s)
            if (tables.PARAM_TITLE[code][s].empty()) throw EResult::CreateText("Invalid PARAM_TITLE[]");
    });
}

// Counts 4 bytes per entry and stops at sizeInBytes or at the end of the record, whichever comes
// first. With a large enough size, 250 entries reach exactly 1000 bytes and pass, while a 251st
// makes 1004 and fails.
std::string TestRecIndex(std::span<const int32_t> record, int32_t sizeInBytes) {
    return RunTest("TestRecIndex", {sizeInBytes}, [&] {
        if (sizeInBytes <= 0) throw EResult::CreateText("Invalid record size");
        int32_t visited = 0;
        for (size_t i = 0; i < record.size() && visited < sizeInBytes; ++i) {
            if (record[i] == 255) throw EResult::CreateText("Invalid record index");
            visited += 4;
            if (visited > kMaxRecordBytes) throw EResult::CreateText("Invalid record size");
        }
    });
}

bool DefineFileParam(TTechniqueTables& tables, std::string_view tag, bool asciiMicro) {
    // The search does not stop at a match, so if a tag occurred twice the last definition would be
    // used. Definitions without a tag are skipped before the comparison, which cannot take a null
    // pointer.
    const TTechniqueDef* def = nullptr;
    for (const auto& group : OwnLayoutGroups())
        for (const auto& candidate : group)
            if (candidate.Tag != nullptr && tag == candidate.Tag) def = &candidate;
    if (def == nullptr) return false;
    const std::string routine = "DefineFileParam_" + std::string(tag);
    return foundation::Guarded(
        {}, routine.c_str(), {static_cast<int>(def->Code), static_cast<int>(def->NbParam)}, false, [&] {
            const int code = def->Code;
            const char* longName = asciiMicro && def->LongNameAscii ? def->LongNameAscii : def->LongName;
            InitFParam(tables, code, def->NbParam, longName, def->ShortName);
            // The record must already exist, so InitialiseOwnIndexRecords has to run before any
            // registration.
            auto it = tables.IndexRecords.find(def->IndexRecordOf);
            if (it == tables.IndexRecords.end()) throw EResult::CreateText("Invalid record index");
            TIndexRecord& record = it->second;
            // When two techniques share a record, the later registration wipes and refills what
            // the earlier one stored, and both codes then read the later one's slots.
            ClearFileIndex({record.Data(), record.Count()}, record.SizeInBytes());
            // The slot number is both the position in the record and the value stored there: slot
            // 8 puts 8 into entry 8. The entry names must therefore follow slot order.
            for (const TSlotDef& slot : SlotsOf(*def)) {
                if (slot.Slot >= record.Count()) throw EResult::CreateText("Invalid record index");
                DefineFParam(tables, code, slot.Slot, record.Data()[slot.Slot], slot.Title, slot.Precision,
                             slot.Type, slot.Kind, slot.Scale);
            }
            // Runs after the loop because it works on the types the loop has just written.
            ReplaceDouble(tables, code);
            // Both tests run before their results are combined, so a bad row does not keep the
            // record's failure from being logged.
            const bool rowOk = TestFileDefinition(tables, code).empty();
            const bool recordOk = TestRecIndex(record.Values(), record.SizeInBytes()).empty();
            return rowOk && recordOk;
        });
}

void RegisterOwnTechniques(TTechniqueTables& tables, bool asciiMicro) {
    InitialiseOwnIndexRecords(tables);
    // The result of each registration is not examined, so one that returns false does not stop
    // those after it.
    for (const TRegistration& registration : RegistrationOrder())
        DefineFileParam(tables, registration.Tag, asciiMicro);
}

// Matches by prefix, so repeated titles such as "I Range #2" are collected too, in record order.
// Unset entries are skipped. The result is false with an empty list both for a code outside
// kIRangeCodes and for one with no filled entry.
bool TTechniqueTables::GetIRangeParamIndexes(int code, std::vector<int32_t>& indexes) const {
    indexes.clear();
    if (std::find(std::begin(kIRangeCodes), std::end(kIRangeCodes), code) == std::end(kIRangeCodes))
        return false;
    const TIndexRecord& record = IndexRecord(code);
    for (size_t i = 0; i < record.Count(); ++i)
        if (record.Name(i).starts_with(entry::IRange) && record.Entry(i) >= 0)
            indexes.push_back(record.Entry(i));
    return !indexes.empty();
}

// The index is written in every case: -1 for other codes, and also when the entry is missing or
// unset.
bool TTechniqueTables::GetRcompModeParamIndex(int code, int32_t& index) const {
    index = (code == expcode::MIR || code == expcode::PZIR || code == expcode::GZIR)
                ? OwnSlot(code, entry::RcompMode)
                : -1;
    return index >= 0;
}

} // namespace lu::catalogue
