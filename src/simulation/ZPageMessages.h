#pragma once
// What the impedance pages tell the user of the data they read and of the results they could not save: a
// point whose value cannot be read (and why), the cycles of a cycle-by-cycle fit whose results the results
// file did not take.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"

namespace lu::simulation {

// "cannot read point <index>", and when the value of `var` is there but no number ": its <variable> is no
// number".
std::string CannotReadPointText(int32_t index, int var, bool noNumber);
// The same of column `column` of the file, which could not be read at point `index`.
std::string PointReadFault(int32_t index, int column, datafiles::TFileVarRec& header,
                           datafiles::TDataFileRec& rec);

// The cycles as a list of their runs: "cycle 3", "cycles 4, 5", "cycles 2 to 5", "cycles 2, 4 to 6"
// (ascending).
std::string CyclesText(std::vector<int32_t> cycles);
// The box told once a cycle-by-cycle run has ended: the results of `cycles` could not be written to
// `fitFile` for `reason`.
std::string UnsavedCyclesText(const std::string& fitFile, const std::vector<int32_t>& cycles,
                              const std::string& reason);

} // namespace lu::simulation
