#pragma once
// The settings module of a data file ("XLQ Set   ") and the external-device, custom-units and
// comments modules: reading every stored version of their records into the current in-memory
// records. Records are read leniently: a missing optional record keeps its defaults, an older version
// is brought to the current layout field by field, and only a malformed mandatory record fails.
//
//   int16 exp code
//   cell characteristics   versioned, v7, 843   (602-byte record + zeros)
//   record options         versioned, v5, 272
//   instrument block       versioned, v3, 257   (optional on reading)
//   parameter block        see StoredParamBlocks.h
//   advanced parameters    tagged 9, v3, 146    (older: tagged 9 v0 130, or tagged 0, 5, 6, 1)
//   [tagged 2, 83]         skipped
//   [IR compensation]      tagged 3, v0, 79
#include <cstdint>
#include <string>

#include "datafiles/ExperimentSettingsRecords.h"
#include "fileio/DataRecords.h"

namespace lu::datafiles {

// Stored lengths of the records above and of the modules beside the settings, as their readers check
// them and their writers write them.
inline constexpr int32_t kRecordOptionsLength = static_cast<int32_t>(TRecordOptions::kSize);     // 272
inline constexpr int32_t kInstrumentBlockLength = static_cast<int32_t>(TInstrumentBlock::kSize); // 257
inline constexpr int32_t kExtDeviceLength = 434;         // the external-device record, v0
inline constexpr int32_t kTempControlLength = 277;       // the older temperature-control record, v0 and v1
inline constexpr int32_t kCustomUnitsModuleLength = 879; // count, then 20 places of string[30]

struct TModuleTable;

// Everything the settings of a data file hold.
struct TFileSettings {
    int16_t ExpCode = 0;
    TCellCharacteristics CellChar;
    TRecordOptions RecordOptions;
    TInstrumentBlock Instrument;
    TParamBlock Params;
    TAdvancedParams AdvParams;
    TIRCompensation IRComp;
    TExtDevConfig ExtDevice;
    TTextIDstrDynArray CustomUnits;
};

// Record readers at the handle's position. False on a malformed mandatory record.
bool ReadCellCharRecord(int handle, int expCode, TCellCharacteristics& cell);
bool ReadRecordOptions(int handle, int expCode, uint8_t amplifierCode, TRecordOptions& options);
// Optional: a missing or malformed block leaves the defaults (byte 2 = 255) and the position where
// the block should have started; false only when that seek fails.
bool ReadInstrumentBlock(int handle, TInstrumentBlock& block);
bool ReadAdvancedParams(int handle, TAdvancedParams& adv);
// Optional tagged block 3; absent: nine zero bytes. False only when a seek fails.
bool ReadIRCompBlock(int handle, TIRCompensation& ir);
// Skips an optional tagged block 2; false only when a seek fails.
bool SkipTag2Block(int handle);

// Loads the whole settings. With `openFile` the named file is opened and closed here; otherwise the
// open handle is used from the start of its settings search. False when the settings module is
// missing or a mandatory record is malformed (`reason` names what); the external-device and custom-
// units modules never make the load fail.
bool LoadFileSettings(int& handle, const std::string& fileName, bool openFile, TFileSettings& settings,
                      std::string* reason = nullptr);
// The same on a file already open whose module table was read (ReadModuleTable): nothing is opened.
bool LoadFileSettings(int handle, const TModuleTable& table, const std::string& fileName,
                      TFileSettings& settings, std::string* reason = nullptr);
// Exp code and cell characteristics only.
bool LoadCellCharOfFile(const std::string& fileName, TCellCharacteristics& cell, int16_t& expCode);
// The battery-data flag (byte 587) of the file's cell characteristics; 0 when unreadable.
uint8_t ReadCellCharFlag(const std::string& fileName);
// The two module readers on their own; a missing module gives kind 2 / an empty list and false.
bool LoadFileExtDevice(const std::string& fileName, TExtDevConfig& cfg);
bool LoadFileCustomUnits(const std::string& fileName, TTextIDstrDynArray& units);
// The comment text (true also for an empty module).
bool ReadCommentsModule(const std::string& fileName, std::string& text);
// Overwrites the cell characteristics record of the settings module in place (and with `alsoLog`
// the one of the LOG module's initial settings, when the file has a LOG of this technique). Only a
// stored record of the 843-byte layout lying whole in its module is overwritten; a file of an older
// layout, truncated, of another technique or being written by a recorder is left unchanged. True
// when every record asked for was written.
bool UpdateFileCellChar(const std::string& fileName, int expCode, bool alsoLog,
                        const TCellCharacteristics& cell);

// The 879 bytes of the custom-units module: count (at most 20), 20 places of string[30].
std::vector<uint8_t> FillCustomUnitsPayload(const TTextIDstrDynArray& units);
// Registers the titles of a configuration as custom units.
void RegisterExtDevUnits(const TExtDevConfig& cfg);

} // namespace lu::datafiles
