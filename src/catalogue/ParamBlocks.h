#pragma once
// Routines of stored parameter blocks that need the technique tables (kept here rather than in the
// data-file unit so that the data files depend on the catalogue and not the reverse).
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/DataRecords.h"
#include "catalogue/TechniqueTables.h"

namespace lu::catalogue {

// Allocates the data of nbSweep steps of slots 0..nbParam-1 of `code` (widths from `types`) into
// `data` and returns its size in bytes. A size of 0 or less is returned without allocating; a failed
// allocation gives 0 and leaves `data` untouched.
int32_t AllocParamBuffer(std::vector<uint8_t>& data, int code, int32_t nbSweep, const TParamTypeTable& types,
                         int32_t nbParam);

// The check every converter of an older stored layout runs first. Shows the first mismatch with the
// standard warning box (caption "Ondrix", flags 48) and gives false; true when everything matches.
bool CheckParamConversion(const std::string& name, const datafiles::TParamBlock& oldBlock,
                          const datafiles::TParamBlock& newBlock, int32_t oSweepSize, int32_t sweepSize,
                          int32_t oldStepSize, int32_t newStepSize, int32_t oldNbParam, int32_t newNbParam);

} // namespace lu::catalogue
