#pragma once
// State the instrument, data-file, graph and settings code share without owning it: the per-channel
// device records with their file entries, the channel file table, the per-instrument flags, the
// session state, the batch records of channel grouping, and the start values of a few options.
//
// Channels are numbered 1..16 and file entries 1..20, as everywhere in the program. The tables exist
// from InitialiseGlobalTables() (start-up, before any window) to FinaliseGlobalTables(). They are
// shared with the instruments' polling threads: every thread that reads or writes their fields holds
// ChannelTablesLock() while it does (the lock is recursive). Records own their buffers (std::vector),
// so copying a record copies its cache and clearing it releases the cache: nothing is owned twice or
// leaked.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileio/DataRecords.h"
#include "foundation/SettingsRecords.h"

namespace lu::platform {
class TSharedHold;
}

namespace lu::foundation {

inline constexpr int kChannelCount = 16;
inline constexpr int kFileEntryCount = 20;

// The data header of a data file: point count, variable count and up to 200 variable ids.
using TFileVarRec = datafiles::TFileVarRec;

// The description of one open data file with its read cache.
struct TDataFileRec {
    std::string FileName;                  // file actually read, at most 255 bytes
    std::string UserFileName;              // file the user opened when the data come from a converted copy
    int32_t DataOffset = 0;                // offset of the first point in the file
    int16_t PointSize = 0;                 // bytes per point
    std::array<int16_t, 201> VarOffsets{}; // offset inside a point of variable k (1..200)
    std::vector<uint8_t> Cache;            // read cache (owned), empty when none
    int32_t CacheCapacity = 0;             // points
    int32_t CacheSize = 0;                 // bytes
    int32_t FirstCachedPoint = -1;         // 0-based, -1 when the cache is empty
    int32_t LastCachedPoint = -1;
    int16_t ExpCode = 0;
    uint8_t RefElectrodeIndex = 0;
    float Area = 0.0f;
    uint8_t AreaUnit = 0;
    uint8_t AreaSet = 0; // the user gave the area in this session (no longer asked for)
    float Mass = 0.0f;
    uint8_t MassUnit = 0;
    uint8_t MassSet = 0;         // the same for the mass
    uint8_t ProcessedFailed = 0; // the last build of the processed companion failed
    // The hold on FileName when it is a converted copy in the temporary folder: shared by every copy of
    // the record, so that the start-up clean-up of another copy of the program spares the file while a
    // record of it lives here.
    std::shared_ptr<const platform::TSharedHold> TemporaryHold;
};

// One file entry of a device record.
struct TDeviceFileEntry {
    int16_t Value = 1;
    TFileVarRec FileVariables;
    TDataFileRec FileData;
    uint8_t Marker = 255;           // per-entry byte of the record's tail
    uint8_t ProcessedAvailable = 0; // FileVariables/FileData describe the processed companion of the entry
    double StartTime = 0;           // start of the recording of the entry (TDateTime)
    std::array<std::vector<uint8_t>, 2> DataBuffers; // pair of data buffers held for the entry
};

// The data filter of a channel (field names are the keys under which the settings store them).
struct TChannelFilterSettings {
    uint8_t method = 0;
    int32_t window = 11;
    int32_t SGpol = 2;
    float Fc = 10.0f;
    float FcR = 60.0f;
    uint8_t Fc_unit = 2;
    uint8_t FcR_unit = 2;
    int32_t ApoWin = 0;
};

// Further per-channel values of the instrument, graph and analysis code; the foundation only sets
// their start values.
struct TDeviceExtraValues {
    std::array<float, 2> Floats{0.0f, -1.875f};
    std::array<float, 5> Settings{0.001f, 0.001f, 0.001f, 0.001f, 0.001f};
    int16_t SettingsWord = 1;
    std::array<uint8_t, 2> SettingsBytes{2, 1};
    int32_t Index = -1;
    uint8_t Flag = 1;
};

struct TDeviceRecord {
    uint8_t GroupNumber = 0; // channel group, 0 none
    uint8_t GroupRole = 0;   // role in the group; 2 makes FindChannelOfFile compare numbered names
    std::array<uint8_t, kFileEntryCount> ExpFolderCodes{};
    uint8_t CurrentEntry = 1; // 1..20
    uint8_t SecondEntry = 1;  // 1..20
    uint8_t EntryCount = 0;
    uint8_t Active = 0;
    std::array<TDeviceFileEntry, kFileEntryCount> Entries; // entry m at index m - 1
    TAdvancedParams AdvancedParams;
    bool FilterOn = false;
    TChannelFilterSettings FilterSettings;
    TDeviceExtraValues Extra;
    std::array<uint8_t, 602> CellChar{}; // the cell characteristics record the channel runs with
    uint8_t AutoTextExport = 0;          // the channel's files are exported as text when processed
};

struct TChannelFileEntry {
    TFileVarRec FileVariables;
    TDataFileRec FileData;
};

struct TDeviceFlags {
    uint16_t InstrumentWord = 0;
    std::array<bool, kChannelCount> ChannelPresent{}; // channel n at index n - 1
    uint8_t ModelCode = 0;
};

struct TSessionState {
    uint8_t CurrentChannel = 1;
    bool FileOpenDialogRunning = false;
    bool FileSaveDialogRunning = false;
};

// Batch entry of channel grouping, one per channel.
struct TBatchRec {
    std::array<std::string, 2> Texts;
    uint8_t Option = 0;
    uint8_t GroupNumber = 0;
};

// Start values of options owned by other parts of the program. Colours are 0x00BBGGRR.
struct TSharedOptions {
    int GraphWindowLeft = 20;
    int GraphWindowTop = 20;
    int GraphWindowWidth = 750;
    int GraphWindowHeight = 550;
    bool TextExportAbsoluteTime = false;
    uint8_t TextExportFormat = 0; // the text export window's format choice (never saved)
    float TextExportKcell = 0.0f; // its conductivity cell constant, cm-1 (never saved)
    int TextExportDateFormat = 0;
    bool ExportLoopSelection = true;
    uint32_t GridStripeColor = 0xF8E4D8;
    uint32_t GraphHighlightColor = 0x80FFFF;
    uint32_t LightBlueColor = 0;               // 0xF0CAA6 brightened by 20
    uint32_t LightGreenColor = 0;              // 0xC0DCC0 brightened by 20
    std::array<uint64_t, 4> TrafficCounters{}; // [3]: time of day at start, ms since midnight
};

// The bit pattern of the undefined 32-bit float (all bits set).
inline constexpr int32_t UndefinedValue = -1;

// Allocates and fills every table. When the memory cannot be had, shows "There is not enough memory
// to run the Ondrix program !" and stops the program with exit code 1. Re-runnable (tests).
void InitialiseGlobalTables();
// Releases every table and buffer.
void FinaliseGlobalTables();
bool GlobalTablesReady();

// The one lock of the channel tables, shared with the instruments' polling threads.
std::recursive_mutex& ChannelTablesLock();

// Accessors; channel 1..16, entry 1..20. They throw std::out_of_range for another number and
// std::logic_error before InitialiseGlobalTables.
TDeviceRecord& DeviceTable(int channel);
TChannelFileEntry& ChannelFileTable(int channel, int entry);
TDeviceFlags& DeviceFlags();
TBatchRec& BatchRec(int channel);
TSessionState& SessionState();
TSharedOptions& SharedOptions();

// Every caller passes this as FreeBuffer (false; never changed).
inline constexpr bool FreeFileBuffers = false;

// Zero-fills the file-variable record and clears the data-file record.
void ClearFileRecord(TFileVarRec& fileVariables, TDataFileRec& fileData, bool freeBuffer);
// Zero-fills the data-file record and sets both cache-window indexes to -1. The cache is owned by the
// record, so it is released whatever `freeBuffer` says (a cleared record never keeps a buffer).
void ClearFileData(TDataFileRec& fileData, bool freeBuffer);
// Release a buffer and leave it empty.
void ResetFloatBuffer(std::vector<float>& buffer);
void ResetBuffer(std::vector<uint8_t>& buffer);
void FreeFloatBuffer(std::vector<float>& buffer);
void FreeBuffer(std::vector<uint8_t>& buffer);

namespace detail {
// Makes the next InitialiseGlobalTables fail its allocation (tests of the out-of-memory stop).
void FailNextTablesAllocation();
} // namespace detail

} // namespace lu::foundation
