#pragma once
// What the traces read of a data file beyond its points: the loop table and the ranges of the cycle,
// pad and shot counters. The data files answer them; the graph model names them in its own namespace.
#include "datafiles/LoopIndexes.h"

namespace lu::graphs {

using datafiles::GetCycleRange;
using datafiles::GetFileLoops;
using datafiles::GetPadRange;
using datafiles::GetShotRange;

} // namespace lu::graphs
