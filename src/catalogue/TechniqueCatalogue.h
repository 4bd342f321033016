#pragma once
// Building the technique tables (TechniqueTables.h declares BuildTechniqueTables and
// TechniqueTables()).
#include "catalogue/TechniqueTables.h"

namespace lu::catalogue {

// Writes the rows of the older techniques from their layouts (names, counts, slots, copies).
void DefineOlderTechniques(TTechniqueTables& tables);

// "\xB2" becomes "2" and "\xB5" becomes "u" in every parameter title (the ASCII texts of systems
// whose language is Chinese, Japanese or Korean).
void AsciifyParamTitles(TTechniqueTables& tables);

} // namespace lu::catalogue
