#pragma once
// The data module: the data header (TFileVarRec) listing the file's variables by id, then the
// points, each a packed record of the variables' values in list order. The seven flag variables
// share one byte placed where the first of them stands.
//
//   data header v2 (405): int32 points | byte count | 200 x int16 ids
//   older headers: v1 195 bytes (95 x int16 ids), v0 100 bytes (95 x byte ids); converted on reading
//
// An open file is described by a TDataFileRec (data offset, point size, variable offsets, read cache
// of at most 65520 bytes, experiment code, cell summary). Every read returns false rather than
// throwing; a NaN value (the undefined value included) reads as not available.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/ColumnScan.h"
#include "fileio/DataRecords.h"
#include "foundation/GlobalTables.h"

namespace lu::datafiles {

struct TModuleTable;

using TDataFileRec = lu::foundation::TDataFileRec;
using TVarOffsets = std::array<int16_t, 201>;

inline constexpr int kDataHeaderSize = 405;
inline constexpr int kMaxFileVars = 200;
inline constexpr int kReadCacheBytes = 65520;

// Zero-fills the data header and clears the record (cache released, window -1..-1).
void ClearFileRecord(TFileVarRec& header, TDataFileRec& rec);

// Recounts the variables (up to the first 0 id, at most lastSlot - 1: a header lists at most 199,
// its last slot is never counted), stores the count in the header, and
// computes the point size and the offset of each variable. An id without storage is reported
// ("CalcFromXLQheader() invalid var. type : VAR_TYPE[id] = class !") and counts 4 bytes.
void CalcFromXLQheader(TFileVarRec& header, int16_t& pointSize, TVarOffsets& offsets, bool report,
                       bool compact = false, int lastSlot = kMaxFileVars);

// Size of the stored data header for a data-module version: 405 (2), 195 (1), else 100.
int DataHeaderSizeForVersion(int32_t moduleVersion);
// Decodes a stored data header of that version into the current layout.
TFileVarRec DecodeDataHeader(const uint8_t* bytes, int32_t moduleVersion);

// Opens the file, reads the experiment code of its settings module (0 without one) and the data
// module's header; fills data offset, point size, offsets and experiment code of the record. True
// only when the data module was read, lists at least one variable and its length matches the
// points. When the data module is the last module, every whole point present is a point of the file:
// whole points past the count, or a count that disagrees with the length (an append cut short between
// its writes), give the count of the data actually present, with a log line; a file cut inside its
// points keeps its whole ones. Points so counted end at the next module header at the latest (a data
// module whose length reaches past the end of the file).
// `dataSize` is the data module length minus the header. The handle stays open (close it).
bool OpenDataFileHeader(const std::string& fileName, int& handle, TFileVarRec& header, int64_t& dataSize,
                        TDataFileRec& rec);
// The same on a file already open whose module table was read (ReadModuleTable): nothing is opened.
// A refusal puts its reason, a sentence for the user, into `why` when given.
// `announced` (when given) takes the point count the data header announces for a file cut inside its
// points (more than the whole points kept), else 0. `stored` (when given) takes the point count the data
// header stores, whatever the points present.
bool OpenDataFileHeader(int handle, const TModuleTable& table, const std::string& fileName,
                        TFileVarRec& header, int64_t& dataSize, TDataFileRec& rec, std::string* why = nullptr,
                        int32_t* announced = nullptr, int32_t* stored = nullptr);
// Bytes from `dataOffset` to the first module header after it ("MODULE" and a short name of ours, which
// all begin "XLQ "), else to the end of the file (`fileSize`): what a data module holds when its length
// cannot be trusted. Moves the handle's position.
int64_t BytesBeforeNextModule(int handle, int64_t dataOffset, int64_t fileSize);
// A data file cut inside its points: true with the whole points it is read as and the larger count its
// data header announces; false for a whole file or one that cannot be read.
bool CutFilePoints(const std::string& fileName, int32_t& read, int32_t& announced);
// Opens with the read cache (65520 div point size points); the user file name is left as it is.
bool OpenFileDataCache(const std::string& fileName, TFileVarRec& header, TDataFileRec& rec);
// Opens with a cache of at most 65520 bytes limited to the file's points.
bool OpenFileData(const std::string& fileName, TFileVarRec& header, TDataFileRec& rec);
void InitFileData(TDataFileRec& rec, const TFileVarRec& header, int32_t bufferBytes,
                  const std::string& fileName, bool limit);
bool CompleteFileData(TDataFileRec& rec, const TFileVarRec& header, int32_t bufferBytes, bool limit);

// Reads variable position k (1-based) of point i (0-based) through the cache. `field` points into the
// cache (valid until the next read). A file found shorter than its header lowers the header's count
// and raises `truncated`.
bool GetPointVarData(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, double& value,
                     const uint8_t** field, bool& outOfRange, bool& truncated);
bool GetPointValue(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, double& value);
// Raw readers: the field's bytes without decoding; 0 and false wherever GetPointVarData fails.
bool GetPointSingle(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, float& value);
bool GetPointInteger(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, int32_t& value);
bool GetPointLongWord(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, uint32_t& value);
bool GetPointWord(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, uint16_t& value);
bool GetPointByte(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, uint8_t& value);
bool GetPointMode(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, uint8_t& value);
// Writes into the cached copy of a point (never the file). False outside the cached window.
bool SetPointValue(int32_t i, int k, const TFileVarRec& header, const uint8_t* valueBytes, TDataFileRec& rec);

// How one stored variable sits in a point's bytes, to decode many points read in one block.
struct TFieldDecoder {
    int Id = 0;
    int Offset = 0; // within the point
    int Width = 0;
    uint8_t Type = 0, Mask = 0; // storage type and flag bits of the id
    // The value as GetPointVarData gives it; false for the undefined value.
    bool Decode(const uint8_t* point, double& value, bool& outOfRange) const;
    // The values of `count` points `stride` bytes apart, NaN where Decode gives false.
    void DecodeColumn(const uint8_t* points, int stride, int count, double* values) const;
    // The same (count > 0), scanning the values in the same pass (ColumnScan.h).
    TColumnScan DecodeColumn(const uint8_t* points, int stride, int count, double* values,
                             bool wantRising) const;
};
// The decoder of variable position k (1-based); false when k is no stored position of the file.
bool MakeFieldDecoder(const TFileVarRec& header, const TDataFileRec& rec, int k, TFieldDecoder& decoder);
// Reads the points first .. first + count - 1 in one read into `bytes` (resized to whole points);
// returns the number of whole points read: fewer when the file ends sooner, 0 when it cannot be read.
// The read cache is left as it is.
int32_t ReadPointBlock(const TDataFileRec& rec, int32_t first, int32_t count, std::vector<uint8_t>& bytes);
// The same for many blocks of one file, opened once (closed with the reader).
class TPointBlockReader {
public:
    explicit TPointBlockReader(const TDataFileRec& rec) : Rec(rec) {}
    ~TPointBlockReader();
    TPointBlockReader(const TPointBlockReader&) = delete;
    TPointBlockReader& operator=(const TPointBlockReader&) = delete;
    int32_t Read(int32_t first, int32_t count, std::vector<uint8_t>& bytes);

private:
    const TDataFileRec& Rec;
    int Handle = -1;
    int64_t Next = -1; // where the file stands after the last read
};

// Ids computable for this file, in the readers' order (at most 14).
std::vector<int> GetCalcVarIds(int expCode, const TFileVarRec& header);
// 1-based position of a stored id; 0 and false when absent.
bool FindVarPosition(const TFileVarRec& header, int id, int& position);
bool GetVarIndex(const TFileVarRec& header, const TDataFileRec& rec, int id, int& index);

// Positions in the file of the variables the computed values are built from; -1 when absent.
struct TVarPositions {
    int Mode = -1, Time = -1, Control = -1, Ewe = -1, Dq = -1, I = -1, MeanI = -1, AbsEwe = -1, PhaseZ = -1,
        ModZ = -1, ReZ = -1, MinusImZ = -1;
};
TVarPositions FindVarPositions(const TFileVarRec& header);

// Flags of a computed value.
struct TPointFlags {
    bool OutOfRange = false;
    bool Truncated = false;
};
// Value of a stored (position within the list) or computed variable at point i.
bool CalcPointVarValue(int32_t i, int id, int position, TPointFlags& flags, double& value, TDataFileRec& rec,
                       TFileVarRec& header, double cellConstant, const TVarPositions& pos);

void CalcCopyChunks(const TFileVarRec& header, int pointSize, int32_t& chunkCount, int32_t& lastChunkBytes,
                    int32_t& lastChunkPoints, int32_t& chunkBytes, int32_t& pointsPerChunk);

} // namespace lu::datafiles
