/*
 * Writes, reads and patches the module that keeps a run's starting settings and their later
 * changes. Writing goes forward with the length and change count still zero, and AppendLogModule
 * then returns to fill in both. Reading follows the same order on one handle, so ReadLogChange
 * works only where ReadLogModuleHead or the previous ReadLogChange stopped, and it needs that head
 * for the exp code and the potential range. UpdateFileCellChar instead overwrites the cell record
 * in place, in the settings module and on request in the LOG head.
 */
#include "datafiles/LogModule.h"

#include <algorithm>

#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/StoredParamBlocks.h"
#include "catalogue/TechniqueTables.h"
#include "foundation/LuDurations.h"

namespace lu::datafiles {

namespace {

// The stored lengths of the module's two versioned records.
constexpr int32_t kLogRecordLength = static_cast<int32_t>(TLogRecord::kSize);
constexpr int32_t kRunInfoLength = static_cast<int32_t>(TRunInfoRecord::kSize);

// The tail shared by the head and a change. A change passes null options because its layout has no
// record options, and ReadLogChange reads none. The order of the records must stay the one the
// readers use.
bool WriteSettingsPart(int handle, TCellCharacteristics& cell, TRecordOptions* options,
                       TInstrumentBlock& instrument, TParamBlock& params, int expCode) {
    if (!WriteVersionedRecord(handle, 7, kCellAreaSize, cell.Bytes.data(), cell.Bytes.size())) return false;
    if (options &&
        !WriteVersionedRecord(handle, 5, kRecordOptionsLength, options->Bytes.data(), kRecordOptionsLength))
        return false;
    // Only the first five bytes of the instrument block are kept. The rest is zeroed in the
    // caller's record too, which is why it is not const.
    std::fill(instrument.Bytes.begin() + 5, instrument.Bytes.end(), 0);
    return WriteVersionedRecord(handle, 3, kInstrumentBlockLength, instrument.Bytes.data(),
                                kInstrumentBlockLength) &&
           WriteTechParamBlock(handle, params, expCode);
}

bool ReadOptionalTags(int handle, TIRCompensation& ir) {
    return SkipTag2Block(handle) && ReadIRCompBlock(handle, ir);
}

} // namespace

bool WriteLogModuleHead(int handle, TLogHead& h, int64_t& dataPos) {
    std::fill(h.LogRecord.Bytes.begin() + 54, h.LogRecord.Bytes.end(), 0);
    std::fill(h.RunInfo.Bytes.begin() + 407, h.RunInfo.Bytes.end(), 0);
    if (!WriteModuleHeader(handle, kLogShort, kLogLong, 0, 0)) return false;
    // The change count is the first thing at this position, and the module length is counted from
    // here, so AppendLogModule needs the position for both corrections.
    dataPos = FilePos(handle);
    TByteWriter w;
    w.I16(h.ChangeCount);
    w.I16(h.ExpCode);
    // Versions 2 and 4 lie above the limits of the version checks in ReadLogModuleHead, so none of
    // its defaults replace fields written here.
    return dataPos >= 0 && FileWrite(handle, w.Bytes.data(), w.Size()) &&
           WriteVersionedRecord(handle, 2, 305, h.LogRecord.Bytes.data(), 305) &&
           WriteTaggedBlock(handle, 9, 3, 146, h.AdvParams.Bytes.data(), 77) &&
           WriteVersionedRecord(handle, 4, 622, h.RunInfo.Bytes.data(), 622) &&
           WriteSettingsPart(handle, h.CellChar, &h.RecordOptions, h.Instrument, h.Params, h.ExpCode);
}

// A change stores no exp code of its own; the caller passes the one from the head, and reading
// must use the same one.
bool WriteLogChange(int handle, int expCode, TLogChange& c) {
    TByteWriter w;
    w.F64(c.DateTime);
    return FileWrite(handle, w.Bytes.data(), w.Size()) &&
           WriteSettingsPart(handle, c.CellChar, nullptr, c.Instrument, c.Params, expCode);
}

bool AppendLogModule(const std::string& fileName, TLogHead& head, std::vector<TLogChange>& changes) {
    if (!DataFileExists(fileName)) return false;
    TWriterLock lock(fileName);
    int h = lock.Held() ? OpenFileShared(lock.Name(), fmReadWrite) : -1;
    // Origin 2 seeks from the end of the file, so the result is where the new module header will
    // start.
    const int64_t start = h >= 0 ? FileSeek(h, 0, 2) : -1;
    int64_t dataPos = 0;
    head.ChangeCount = 0;
    bool ok = start >= 0 && WriteLogModuleHead(h, head, dataPos);
    int16_t count = 0;
    // The stored count is an int16, so the loop stops at 32767 changes.
    for (size_t i = 0; ok && i < changes.size() && count < INT16_MAX; ++i) {
        ok = WriteLogChange(h, head.ExpCode, changes[i]);
        ++count;
    }
    const int64_t end = ok ? FilePos(h) : -1;
    if (ok && end >= 0) {
        uint8_t b[2];
        PutI16(b, count);
        auto mh =
            EncodeModuleHeader(kLogShort, kLogLong, static_cast<int32_t>(end - dataPos), 0, ModuleDateText());
        // With dataPos 1000 and end 5000 the header gets length 4000. It is overwritten whole at
        // the module's start, then two bytes at dataPos replace the zero count and leave the exp
        // code behind them untouched.
        ok = FileSeek(h, start, 0) == start && FileWrite(h, mh.data(), mh.size()) &&
             FileSeek(h, dataPos, 0) == dataPos && FileWrite(h, b, 2);
        head.ChangeCount = count;
    }
    CloseFileSafe(h);
    return ok && end >= 0;
}

// The handle may be open even when the result is false, so the caller closes it in both cases. A
// handle that was already open is rewound for the search.
bool ReadLogModuleHead(int& handle, const std::string& fileName, bool openFile, TLogHead& h, int64_t& dataPos,
                       TModuleHeader& header) {
    if (!FindModule(fileName, kLogShort, {.OpenFile = openFile, .Rewind = !openFile}, dataPos, header,
                    handle))
        return false;
    uint8_t counts[4];
    if (!ReadExact(handle, counts, 4)) return false;
    h.ChangeCount = GetI16(counts);
    h.ExpCode = GetI16(counts + 2);
    // A negative count is refused so that callers can use it as a loop bound.
    if (h.ChangeCount < 0) return false;
    uint8_t version = 0;
    int32_t length = 0;
    if (!ReadVersionedHead(handle, version, length) || length != kLogRecordLength ||
        !ReadExact(handle, h.LogRecord.Bytes.data(), kLogRecordLength))
        return false;
    // Fields that older versions lack get fixed values. The int32 at 50 fills bytes 50 to 53, the
    // last of the 54 data bytes, so the clearing from 54 on does not touch it.
    if (version == 0) h.LogRecord.SetU8(49, 0);
    if (version <= 1) h.LogRecord.SetI32(50, -1);
    std::fill(h.LogRecord.Bytes.begin() + 54, h.LogRecord.Bytes.end(), 0);
    if (!ReadAdvancedParams(handle, h.AdvParams) || !ReadOptionalTags(handle, h.IRComp)) return false;
    if (!ReadVersionedHead(handle, version, length) || length != kRunInfoLength ||
        !ReadExact(handle, h.RunInfo.Bytes.data(), kRunInfoLength))
        return false;
    auto& r = h.RunInfo;
    // The version checks add up: version 0 takes all the defaults down to byte 390, version 3 only
    // the last one. The texts at 373 and 380 are the ones ReadFileDeviceInfo turns into version
    // numbers.
    if (version == 0)
        for (size_t at : {366, 373, 380})
            r.SetStr(at, 6, "");
    if (version <= 1) {
        r.SetU8(387, 16);
        r.SetU8(388, 20);
    }
    if (version <= 2) r.SetU8(389, 0);
    if (version <= 3) r.SetU8(390, 0);
    std::fill(r.Bytes.begin() + 407, r.Bytes.end(), 0);
    InitCellCharacteristics(h.CellChar);
    // The cell record has to come first, because its amplifier is needed to read the record
    // options.
    if (!ReadCellCharRecord(handle, h.ExpCode, h.CellChar) ||
        !ReadRecordOptions(handle, h.ExpCode, h.CellChar.U8(TCellCharacteristics::oAmplifier),
                           h.RecordOptions) ||
        !ReadInstrumentBlock(handle, h.Instrument))
        return false;
    // For these model codes the range flag is cleared, but the stored minimum and maximum are
    // still handed to the parameter block reader.
    const uint8_t model = h.Instrument.U8(TInstrumentBlock::oModelCode);
    if (model == 0 || model == 2 || model == 255) h.AdvParams.SetU8(TAdvancedParams::oEweRangeSet, 0);
    float extras[2] = {h.AdvParams.F32(TAdvancedParams::oEweMin), h.AdvParams.F32(TAdvancedParams::oEweMax)};
    ClearParamRecord(h.Params);
    return ReadTechParamBlock(catalogue::TechniqueTables(), handle, h.ExpCode, extras, h.Params);
}

// Expects the handle at the date-time of a change and leaves it behind the parameter block, ready
// for the next call. The caller limits the calls to head.ChangeCount.
bool ReadLogChange(int handle, const TLogHead& head, TLogChange& c) {
    const int expCode = head.ExpCode;
    uint8_t when[8];
    if (!ReadExact(handle, when, 8)) return false;
    c.DateTime = GetF64(when);
    if (!ReadOptionalTags(handle, c.IRComp)) return false;
    InitCellCharacteristics(c.CellChar);
    if (!ReadCellCharRecord(handle, expCode, c.CellChar) || !ReadInstrumentBlock(handle, c.Instrument))
        return false;
    ClearParamRecord(c.Params);
    const float extras[2] = {head.AdvParams.F32(TAdvancedParams::oEweMin),
                             head.AdvParams.F32(TAdvancedParams::oEweMax)};
    return ReadTechParamBlock(catalogue::TechniqueTables(), handle, expCode, extras, c.Params);
}

bool ReadFileDeviceInfo(const TDataFileRec& rec, int& modelCode, int& version1, int& version2) {
    modelCode = 255;
    version1 = version2 = 0;
    int h = -1;
    TLogHead head;
    int64_t pos = 0;
    TModuleHeader mh;
    bool ok = ReadLogModuleHead(h, rec.FileName, true, head, pos, mh);
    CloseFileSafe(h);
    // Model codes from 32 up are refused, and the outputs then keep the 255, 0, 0 set at the
    // start.
    if (!ok || head.RunInfo.U8(389) >= 32) return false;
    modelCode = head.RunInfo.U8(389);
    version1 = foundation::StrToVersion(head.RunInfo.Str(380, 6));
    version2 = foundation::StrToVersion(head.RunInfo.Str(373, 6));
    return true;
}

namespace {

// Whether the handle stands on a cell characteristics record that can be overwritten in place: one
// of the 843-byte layout (versions 4 and later) lying whole inside the module. Older files hold a
// shorter record there, and writing 843 bytes over it would overwrite the records behind it.
bool WritableCellRecordAt(int handle, int64_t at, int64_t moduleEnd) {
    uint8_t version = 0;
    int32_t length = 0;
    // The record head takes 5 bytes, so a record at 1000 needs the module to reach at least 1848.
    // Reading the body as well shows that the file really holds those bytes. The handle ends up
    // behind the record, so a writer must seek back.
    std::vector<uint8_t> stored(static_cast<size_t>(kCellAreaSize));
    return FileSeek(handle, at, 0) == at && ReadVersionedHead(handle, version, length) && version >= 4 &&
           length == kCellAreaSize && at + 5 + kCellAreaSize <= moduleEnd &&
           ReadExact(handle, stored.data(), stored.size());
}

// Opens the file for reading and writing: the position of the cell record of its settings module, or
// -1 when it cannot be overwritten.
int64_t SettingsCellRecordPos(int& handle, const std::string& fileName, int expCode) {
    int64_t pos = 0;
    TModuleHeader mh;
    uint8_t code[2];
    if (!FindModule(fileName, kSetShort, {.AccessMode = fmReadWrite}, pos, mh, handle) ||
        !ReadExact(handle, code, 2) || GetI16(code) != expCode)
        return -1;
    // The cell record follows directly on the two bytes of the exp code.
    const int64_t at = pos + 2;
    return WritableCellRecordAt(handle, at, pos + mh.Length) ? at : -1;
}

// The same for the initial settings of the LOG module: -1 when it cannot be overwritten, -2 when the
// file has no LOG module of this technique.
int64_t LogCellRecordPos(int& handle, const std::string& fileName, int expCode) {
    int64_t dataPos = 0;
    TModuleHeader mh;
    if (!FindModule(fileName, kLogShort, {.OpenFile = false, .Rewind = true, .AccessMode = fmReadWrite},
                    dataPos, mh, handle))
        return -2;
    uint8_t counts[4];
    if (!ReadExact(handle, counts, 4)) return -1;
    // A LOG module of another exp code counts as absent, so it does not block the update of the
    // settings module.
    if (GetI16(counts + 2) != expCode) return -2;
    TLogHead head;
    uint8_t version = 0;
    int32_t length = 0;
    // The optional blocks make the distance to the cell record vary, so the records before it are
    // read through one by one. The buffer has the run information's 622 bytes, enough for the 305
    // of the LOG record too.
    std::vector<uint8_t> skip(kRunInfoLength);
    const bool ok = ReadVersionedHead(handle, version, length) && length == kLogRecordLength &&
                    ReadExact(handle, skip.data(), kLogRecordLength) &&
                    ReadAdvancedParams(handle, head.AdvParams) && ReadOptionalTags(handle, head.IRComp) &&
                    ReadVersionedHead(handle, version, length) && length == kRunInfoLength &&
                    ReadExact(handle, skip.data(), kRunInfoLength);
    const int64_t at = ok ? FilePos(handle) : -1;
    return at >= 0 && WritableCellRecordAt(handle, at, dataPos + mh.Length) ? at : -1;
}

} // namespace

// Writes the same cell record to both places; later changes in the LOG module keep theirs. A
// stored record of version 4 to 6 becomes version 7, which fits because the length is equal.
bool UpdateFileCellChar(const std::string& fileName, int expCode, bool alsoLog,
                        const TCellCharacteristics& cell) {
    TWriterLock lock(fileName);
    if (!lock.Held()) return false;
    int h = -1;
    // Both places are checked before anything is written: a file that cannot take the whole change
    // is left as it was.
    const int64_t settingsAt = SettingsCellRecordPos(h, lock.Name(), expCode);
    const int64_t logAt = alsoLog && settingsAt >= 0 ? LogCellRecordPos(h, lock.Name(), expCode) : -2;
    // A logAt of -2 (log not asked for, or no matching module) lets the update go on; -1 stops it
    // before the first write.
    bool ok = settingsAt >= 0 && logAt != -1;
    // A seek between reading and writing the same handle.
    ok = ok && FileSeek(h, settingsAt, 0) == settingsAt &&
         WriteVersionedRecord(h, 7, kCellAreaSize, cell.Bytes.data(), cell.Bytes.size());
    if (ok && logAt >= 0)
        ok = FileSeek(h, logAt, 0) == logAt &&
             WriteVersionedRecord(h, 7, kCellAreaSize, cell.Bytes.data(), cell.Bytes.size());
    CloseFileSafe(h);
    return ok;
}

} // namespace lu::datafiles
