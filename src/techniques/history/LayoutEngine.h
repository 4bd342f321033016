#pragma once
// The one interpreter of the layout tables (LayoutTables.h): runs a converter's mapping rows over every
// sweep of a block, fills label sets into caller tables, and answers the text reader's questions
// (which attempts for a code, which respelled labels). No state; tables are constant.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fileio/DataRecords.h"
#include "techniques/history/LayoutTables.h"

namespace lu::history {

// Converts `oldBlock` into `newBlock` as the record's rows say, sweep by sweep.
// 1. The conversion check (catalogue::CheckParamConversion with the record's counts and sizes): on a
//    mismatch it shows its one warning box and the answer is false.
// 2. Guards: both blocks must hold the same NbSweep, and each buffer at least NbSweep x its sweep size
//    bytes; every row must lie inside both sweeps. Otherwise false, silently.
// In both refusals `newBlock` is left exactly as the caller prepared it. NbSweep 0 writes nothing and
// gives true. `extras` (two singles: minimum and maximum potential) may be null: the fields then get 0.
// `written` (for tests): receives, per byte of the new buffer, how often the rows wrote it.
bool RunConverter(const TConverterRecord& converter, datafiles::TParamBlock& newBlock,
                  const datafiles::TParamBlock& oldBlock, int32_t sweepSize, int32_t oSweepSize,
                  const float* extras, std::vector<uint8_t>* written = nullptr);

// True when every row writes inside the record's SweepSize and reads inside its OldSweepSize.
bool RowsFit(const TConverterRecord& converter);

// Every converter and label set of every family; lookups by name (null when unknown).
std::vector<const TConverterRecord*> AllConverterRecords();
std::vector<const TLabelSet*> AllLabelSets();
const TConverterRecord* FindConverterRecord(std::string_view name);
const TLabelSet* FindLabelSet(std::string_view name);

// The slots of a label set (a `b` set's are its base's); empty for a set filled elsewhere.
std::span<const TOldSlot> LabelSetSlots(const TLabelSet& set);
// Writes the set's rows into the tables: count, labels and types of its slots, kinds where it gives
// them. Nothing else is touched.
void FillLabelSet(const TLabelSet& set, TOldTitleTables& tables);

// The text reader's attempts for a code, in the order they are tried; empty when it has none.
struct TResolvedAttempt {
    const TLabelSet* LabelSet;
    const TConverterRecord* Converter;
};
std::vector<TResolvedAttempt> TextAttempts(int code);

// A printed table shows each value in its real type. Where the label set just filled into `local` lists
// as a 32-bit integer a field whose bytes `converter` copies unchanged into a single of the current layout
// of `code` (the stored field was a single), its type becomes that single's, so that the printed number
// is read as the single it was: read as an integer, its bytes would make a meaningless single.
void ReadCopiedIntegersAsSingles(const TConverterRecord& converter, int code,
                                 const catalogue::TTechniqueTables& tables, TOldTitleTables& local);

// The respelled current-layout rows of a code, in order; empty when it has none.
std::vector<std::span<const TLabelPatch>> RespelledLabels(int code);

} // namespace lu::history
