#pragma once
// What the impedance pages tell the user of the data they read: a point whose value cannot be read, and why.
#include <cstdint>
#include <string>

#include "datafiles/DataModule.h"

namespace lu::simulation {

// "cannot read point <index>", and when the value of `var` is there but no number ": its <variable> is no
// number".
std::string CannotReadPointText(int32_t index, int var, bool noNumber);
// The same of column `column` of the file, which could not be read at point `index`.
std::string PointReadFault(int32_t index, int column, datafiles::TFileVarRec& header,
                           datafiles::TDataFileRec& rec);

} // namespace lu::simulation
