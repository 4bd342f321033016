#pragma once
// Reading a trace's points from its data file: one X and one Y variable, stored or computed from the
// stored ones. A point whose value cannot be had (undefined, not a number) is a null point: it keeps
// its place in the arrays as NaN, so that the trace index stays the data index. A file being written
// may end in a partial point: reading stops before it.
#include <cstdint>
#include <vector>

#include "foundation/GlobalTables.h"

namespace lu::graphs {

// Whether the file stores the variable, can compute it from what it stores, or its processed companion
// derives it (the data files' answer).
bool IsVarAvailable(const foundation::TFileVarRec& header, const foundation::TDataFileRec& rec, int id);

// Appends the points `first` .. header.NbPoints - 1 of an open data file to x and y (drawn values).
// Returns the number of points appended; 0 for a variable the file cannot give.
int32_t ReadTracePoints(foundation::TFileVarRec& header, foundation::TDataFileRec& rec, int xVar, int yVar,
                        int32_t first, std::vector<double>& x, std::vector<double>& y);

} // namespace lu::graphs
