#pragma once
// One variable of a data file read back as the program's reader gives it, for the tests of the programs that
// link the data-file library. Header only, as the main-window driver.
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"

namespace lu::test {

// The values of variable `id` of every point of the data file `name` (empty when the file is missing or has
// no such variable).
inline std::vector<double> FileColumn(const std::string& name, int id) {
    std::vector<double> values;
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    int position = 0;
    if (std::filesystem::exists(name) && datafiles::OpenFileData(name, header, rec) &&
        datafiles::FindVarPosition(header, id, position))
        for (int32_t i = 0; i < header.NbPoints; ++i) {
            double v = 0;
            datafiles::GetPointValue(i, position, header, rec, v);
            values.push_back(v);
        }
    datafiles::ClearFileRecord(header, rec);
    return values;
}

} // namespace lu::test
