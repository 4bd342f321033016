#pragma once
// The cell characteristics a data file holds, as bytes, for the app tests that read back what a window
// stored in a recorded file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/LogModule.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/DataFileOpen.h"
#include "fileio/XLQfileIO.h"

namespace lu::app::test {

// The cell characteristics of the file's settings module, then "|LOG|" and those of its LOG when the run
// wrote one.
inline std::string StoredCellCharBytes(const std::string& file) {
    datafiles::TCellCharacteristics cell;
    int16_t code = 0;
    EXPECT_TRUE(datafiles::LoadCellCharOfFile(file, cell, code)) << file;
    std::string bytes(reinterpret_cast<const char*>(cell.Bytes.data()), cell.Bytes.size());
    int h = -1;
    datafiles::TLogHead head;
    int64_t pos = 0;
    datafiles::TModuleHeader mh;
    if (datafiles::ReadLogModuleHead(h, file, true, head, pos, mh))
        bytes += "|LOG|" + std::string(reinterpret_cast<const char*>(head.CellChar.Bytes.data()),
                                       head.CellChar.Bytes.size());
    datafiles::CloseFileSafe(h);
    return bytes;
}

} // namespace lu::app::test
