#pragma once
// Equivalent variables and the availability of a variable in a file: the data files answer them;
// the graph model names them in its own namespace.
#include "datafiles/VarAvailability.h"

namespace lu::graphs {

using datafiles::AreEquivVars;
using datafiles::FindAvailableVar;
using datafiles::FindAvailableVarAnyKind;
using datafiles::FindEquivVar;
using datafiles::GetVarEquivGroup;
using datafiles::TVarEquivGroup;

} // namespace lu::graphs
