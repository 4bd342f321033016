#pragma once
// Technique-table rows defined by the tests themselves, in tables of their own, so stored-block
// fixtures do not depend on the real layouts.
#include <vector>

#include "catalogue/TechniqueTables.h"

namespace lu::datafiles::test {

inline void DefineRow(catalogue::TTechniqueTables& tables, int code, const std::vector<uint8_t>& fileTypes) {
    catalogue::ClearTechnique(tables, code);
    tables.NB_PARAM[code] = static_cast<uint8_t>(fileTypes.size());
    tables.NB_PARAM_GRID[code] = static_cast<uint8_t>(fileTypes.size());
    for (size_t i = 0; i < fileTypes.size(); ++i) {
        tables.PARAM_TYPE_FILE[code][i] = fileTypes[i];
        tables.PARAM_TYPE[code][i] = fileTypes[i] == 3 ? 2 : fileTypes[i];
    }
}

// A row of `count` singles (sweep size 4 x count).
inline void DefineSingles(catalogue::TTechniqueTables& tables, int code, int count) {
    DefineRow(tables, code, std::vector<uint8_t>(static_cast<size_t>(count), 2));
}

} // namespace lu::datafiles::test
