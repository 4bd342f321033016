#pragma once
// What the traces read of a data file beyond its points: the loop table (the file's loop module, or
// the loop index text file beside it) and the ranges of the cycle, pad and shot counters.
// Built on the data-file readers; every routine answers false / 0 rather than throwing.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"

namespace lu::graphs {

// The loop table: entry k is the first point of loop k, the last entry one past the last point;
// n entries describe n - 1 loops. False (and an empty table) when the file has none.
bool GetFileLoops(const std::string& fileName, std::vector<uint32_t>& table);

// First and last value of a counter variable (cycle number 24, pad number 209, shot number 208),
// read at the first and the last point. Cycles are rounded after adding 0.25. The count is
// last - first + 1; when equal: 0 for cycles, for pads and shots 0 for the value 0 and 1 otherwise.
// Absent or unusable values give first = last = 0 and 0.
int32_t GetCycleRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t& first,
                      int32_t& last);
int32_t GetPadRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t& first,
                    int32_t& last);
int32_t GetShotRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t& first,
                     int32_t& last);

} // namespace lu::graphs
