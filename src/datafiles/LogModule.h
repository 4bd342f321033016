#pragma once
// The LOG module ("XLQ LOG   "): the settings a run started with and every later change of them.
//
//   int16 change count N | int16 exp code
//   LOG record          versioned, v2, 305 (54 bytes of data)
//   advanced parameters tagged 9 (v3, 146)
//   [tagged 2, tagged 3]  optional
//   run information     versioned, v4, 622 (407 bytes of data)
//   cell characteristics, record options, instrument block, parameter block (as the settings module)
//   N changes: double date-time | [tagged 2, tagged 3] | cell characteristics | instrument | parameters
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/ModularFile.h"
#include "fileio/DataRecords.h"

namespace lu::datafiles {

using TLogRecord = TPackedRecord<305>;
using TRunInfoRecord = TPackedRecord<622>;

struct TLogHead {
    int16_t ChangeCount = 0;
    int16_t ExpCode = 0;
    TLogRecord LogRecord;
    TAdvancedParams AdvParams;
    TIRCompensation IRComp;
    TRunInfoRecord RunInfo;
    TCellCharacteristics CellChar;
    TRecordOptions RecordOptions;
    TInstrumentBlock Instrument;
    TParamBlock Params;
};

struct TLogChange {
    double DateTime = 0; // days
    TIRCompensation IRComp;
    TCellCharacteristics CellChar;
    TInstrumentBlock Instrument;
    TParamBlock Params;
};

// Writes the module header (length 0 until the module is complete) and the head; `dataPos` is the
// position after the module header. The records are zeroed beyond their data parts.
bool WriteLogModuleHead(int handle, TLogHead& head, int64_t& dataPos);
bool WriteLogChange(int handle, int expCode, TLogChange& change);
// Appends a whole LOG module (head and changes) at the end of an existing modular file and fixes its
// length and change count. The settings-text reader fills the records from a text log.
bool AppendLogModule(const std::string& fileName, TLogHead& head, std::vector<TLogChange>& changes);

// Finds the LOG module and reads its head. With `openFile` the handle is opened here (and left open
// for the caller to close, positioned at the first change).
bool ReadLogModuleHead(int& handle, const std::string& fileName, bool openFile, TLogHead& head,
                       int64_t& dataPos, TModuleHeader& header);
// Reads the next change of the module whose head is `head`: an older parameter layout takes its potential
// range from the head's advanced parameters, as the head's own block does.
bool ReadLogChange(int handle, const TLogHead& head, TLogChange& change);

// Instrument model code and the two version numbers from the run information of the LOG module;
// 255, 0, 0 and false when the file has none.
bool ReadFileDeviceInfo(const TDataFileRec& rec, int& modelCode, int& version1, int& version2);

} // namespace lu::datafiles
