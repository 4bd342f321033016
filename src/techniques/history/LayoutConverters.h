#pragma once
// The converters that bring a parameter block stored in an older layout to the current layout, found
// by the name the data files' layout table gives them. The data files reach them through their
// ParamConverters seam.
#include "datafiles/StoredParamBlocks.h"

#include <string>

namespace lu::history {

// The converter of that name; empty when no converter of that name is known.
datafiles::TParamConverter FindLayoutConverter(const std::string& name);

} // namespace lu::history
