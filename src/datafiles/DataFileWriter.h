#pragma once
// Writing modular data files: creating a file with its settings, external-device, custom-units and
// data modules; appending points while keeping the point count and the data module length in step;
// the comments module.
//
// Every append writes the points first, then the count and the length (8 bytes), so a reader sees
// the old count or the new one; cut short between these writes, a last data module still counts every
// whole point present (see OpenDataFileHeader), and the next append goes after them.
#include <cstdint>
#include <string>

#include "datafiles/DataModule.h"
#include "datafiles/SettingsModule.h"

namespace lu::datafiles {

// Creates the file named in `rec`: file header, settings module (with `writeSettings`), external-
// device module (with the settings, or alone with `writeExtDev`), custom-units module, data module
// with `header`. Fills data offset, point size and offsets of `rec`; on success `handle` is open for
// reading and writing at the data offset (the caller closes it, also after a failure). The settings
// records are normalised in place (see WriteSettingsModule). `error` gives the reason of a failure.
bool CreateDataFile(TDataFileRec& rec, int& handle, TFileVarRec& header, TFileSettings& settings,
                    bool writeExtDev, bool writeSettings, int64_t& dataSize, std::string& error);
// Without a settings module; with the external-device module when its configuration is in use.
bool CreateDataFileFrom(TDataFileRec& rec, int& handle, TFileVarRec& header, const TExtDevConfig& extDev,
                        const TTextIDstrDynArray& customUnits, std::string& error);
// File header, custom units (if any) and data module only.
bool CreateDataFileDefault(TDataFileRec& rec, int& handle, TFileVarRec& header,
                           const TTextIDstrDynArray& customUnits, std::string& error);
// A settings module with the cell characteristics and exp code, the other records cleared; closed.
bool CreateEmptyDataFile(TDataFileRec& rec, TFileVarRec& header, const TCellCharacteristics& cell,
                         int expCode, std::string& error);
// The new file takes the whole settings of `sourceFile` (the settings module only when they load).
bool CreateDataFileLike(const std::string& sourceFile, TDataFileRec& rec, TFileVarRec& header, int& handle,
                        std::string& error);

// Normalises three flags of the records (advanced byte 0 to 1 when set; byte 3 only while byte 4 is
// below 5; the IR flag only with a positive resistance) and writes the module; the module length is
// 1800 + parameter bytes, + 79 with the IR-compensation block.
bool WriteSettingsModule(int handle, TFileSettings& settings);
// Writes nothing and succeeds when the configuration is not in use.
bool WriteExtDevModule(int handle, const TExtDevConfig& cfg);
bool WriteCustomUnitsModule(int handle, const TTextIDstrDynArray& units, std::string& error);
bool WriteCommentsModule(int handle, const std::string& text);
// Appends a comments module at the end of an existing file; false (the file as it was) when it cannot.
bool AppendCommentsModule(const std::string& fileName, const std::string& text);

// Appends whole points to the data module of the file named in `rec` and updates its count. Every
// refusal and correction is logged with the channel and the file name. A count that lags behind the
// file is corrected from the file (whole points past the stored count included); only a partly
// written point is overwritten. Refused when another module follows the data module (appending would
// overwrite it).
bool AppendDataToFile(const uint8_t* points, int32_t byteCount, TFileVarRec& header, int channel,
                      TDataFileRec& rec);
// Writes the point count at dataOffset - 405 and the module length (points x pointSize + 405) at
// dataOffset - 421: 8 bytes.
bool UpdatePointCount(int handle, int32_t points, int64_t dataOffset, int pointSize);
// True when a module header starts at `dataEnd` (the data module is not the last module).
bool ModuleFollowsData(int handle, int64_t dataEnd);
// Takes back an append that failed on its way, in a data module that ends the file: the count and the
// length of `points` points are written again and the file is cut after them (neither needs room on the
// disk), so that no point of the failed append is read, nor written twice when it is tried again.
bool CutBackFailedAppend(int handle, int32_t points, int64_t dataOffset, int pointSize);

} // namespace lu::datafiles
