#pragma once
// The sources of layout tables, one per technique family. A new family adds its source and one line
// to the list in LayoutFamilies.cpp.
#include <span>

#include "techniques/history/LayoutTables.h"

namespace lu::history {

const TLayoutFamily& VoltammetryLayouts(); // OCV and EVT, CV, CVA, SV, ACV
const TLayoutFamily& SinusoidalLayouts();  // LASV, whose converter and label set live in the catalogue

// Every family, in the order their tables are searched.
std::span<const TLayoutFamily* const> LayoutFamilies();

} // namespace lu::history
