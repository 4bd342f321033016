/*
 * Lays out a modular file front to back in one pass, and later lengthens its last data module in
 * place. CreateDataFile does the layout; the other creating functions fill a TFileSettings and
 * differ in the two flags they pass to it. The data offset it stores in the TDataFileRec is the
 * anchor for later work: UpdatePointCount finds the count and the length at fixed distances before
 * it, and AppendDataToFile computes the end of the points from it. Creating and appending take a
 * TWriterLock before they open the file, while the module writers expect an open handle standing
 * where their module must begin.
 */
#include "datafiles/DataFileWriter.h"

#include <cerrno>
#include <cstring>

#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/StoredParamBlocks.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"

namespace lu::datafiles {

namespace {
using A = TAdvancedParams;
using I = TIRCompensation;
} // namespace

bool WriteSettingsModule(int handle, TFileSettings& s) {
    if (s.AdvParams.U8(0) != 0) s.AdvParams.SetU8(0, 1);
    if (s.AdvParams.U8(4) >= 5) s.AdvParams.SetU8(3, 0);
    // A resistance of zero, below zero or NaN fails this comparison, so the compensation block is
    // left out and the flag is cleared in the caller's record too.
    const bool ir = s.IRComp.U8(I::oPresent) != 0 && s.IRComp.F32(I::oResistance) > 0.0f;
    if (!ir) s.IRComp.SetU8(I::oPresent, 0);
    // The parameter size goes into the module length and must lie within the buffer, so a bad one
    // is refused before the first byte is written.
    if (s.Params.BufSize < 0 || static_cast<size_t>(s.Params.BufSize) > s.Params.pBuf.size()) return false;
    // The length is announced ahead of the body, so a change to any record below must change this
    // sum too. With 200 parameter bytes and the compensation block it gives 1800 + 200 + 79 =
    // 2079.
    const int32_t length = 1800 + s.Params.BufSize + (ir ? 79 : 0);
    if (!WriteModuleHeader(handle, kSetShort, kSetLong, length, 0)) return false;
    TByteWriter w;
    // The code has to come first in the module: OpenDataFileHeader takes it from the first two
    // bytes.
    w.I16(s.ExpCode);
    if (!FileWrite(handle, w.Bytes.data(), w.Size())) return false;
    if (!WriteVersionedRecord(handle, 7, kCellAreaSize, s.CellChar.Bytes.data(), s.CellChar.Bytes.size()))
        return false;
    if (!WriteVersionedRecord(handle, 5, kRecordOptionsLength, s.RecordOptions.Bytes.data(),
                              kRecordOptionsLength))
        return false;
    // Only the first five bytes of the instrument record keep their values; the rest is zeroed in
    // the caller's record before it is written.
    std::fill(s.Instrument.Bytes.begin() + 5, s.Instrument.Bytes.end(), 0);
    if (!WriteVersionedRecord(handle, 3, kInstrumentBlockLength, s.Instrument.Bytes.data(),
                              kInstrumentBlockLength))
        return false;
    if (!WriteTechParamBlock(handle, s.Params, s.ExpCode)) return false;
    if (!WriteTaggedBlock(handle, 9, 3, 146, s.AdvParams.Bytes.data(), 77)) return false;
    if (ir) {
        uint8_t payload[8];
        // Record bytes 1 to 8 become payload bytes 0 to 7, so payload[5] is record byte 6. It is
        // zeroed in the copy and the record keeps its value.
        std::memcpy(payload, &s.IRComp.Bytes[1], 8);
        payload[5] = 0; // the byte after the display flag
        if (!WriteTaggedBlock(handle, 3, 0, 79, payload, 8)) return false;
    }
    // The external-device module is a module of its own behind the settings module, so its size is
    // no part of the length computed above.
    return WriteExtDevModule(handle, s.ExtDevice);
}

bool WriteExtDevModule(int handle, const TExtDevConfig& cfg) {
    if (!IsExtDevConfigUsed(cfg)) return true;
    return WriteModuleHeader(handle, kExtDevShort, kExtDevLong, 439, 0) &&
           WriteVersionedRecord(handle, 0, kExtDeviceLength, cfg.Bytes.data(), cfg.Bytes.size());
}

bool WriteCustomUnitsModule(int handle, const TTextIDstrDynArray& units, std::string& error) {
    if (units.empty()) return true;
    const auto payload = FillCustomUnitsPayload(units);
    if (WriteModuleHeader(handle, kCustUnShort, kCustUnLong, kCustomUnitsModuleLength, 0) &&
        FileWrite(handle, payload.data(), payload.size()))
        return true;
    // The reason is read straight after the failed write, before another system call can replace
    // it.
    error = "can not write custom units module (" + platform::FailureReason() + ")";
    return false;
}

bool WriteCommentsModule(int handle, const std::string& text) {
    if (handle < 0) return false;
    return WriteModuleHeader(handle, kCommentShort, kCommentLong, static_cast<int32_t>(text.size()), 0) &&
           FileWrite(handle, text.data(), text.size());
}

bool AppendCommentsModule(const std::string& fileName, const std::string& text) {
    TWriterLock lock(fileName);
    // Without the lock the file is not opened: h and end stay -1, nothing is written or cut, and
    // the result is false.
    int h = lock.Held() ? OpenFileShared(lock.Name(), fmReadWrite) : -1;
    // The old end is kept both as the place of the new module and as the size to return to if the
    // write fails.
    const int64_t end = h >= 0 ? FileSeek(h, 0, 2) : -1;
    bool ok = end >= 0 && WriteCommentsModule(h, text);
    // A module cut short would hide the file's end from its readers: the file is cut back to what it was.
    if (!ok && end >= 0) FileTruncate(h, end);
    CloseFileSafe(h);
    return ok;
}

bool CreateDataFile(TDataFileRec& rec, int& handle, TFileVarRec& header, TFileSettings& s, bool writeExtDev,
                    bool writeSettings, int64_t& dataSize, std::string& error) {
    error.clear();
    dataSize = 0;
    // Each failure names the system's reason (errno of the failed open or write).
    const auto failed = [&](const char* what) {
        // The system's reason is read when this is called, so it must be called directly after the
        // step that failed.
        error = std::string(what) + " (" + platform::FailureReason() + ")";
        return false;
    };
    // An existing file is emptied only once no other writer holds it.
    const bool existed = DataFileExists(rec.FileName);
    TWriterLock lock(rec.FileName);
    // A lock that is not held stops the work only for a file that already existed; for a new name
    // the attempt to create it decides.
    if (existed && !lock.Held()) {
        error = "cannot open file (" + lock.WhyNotHeld() + ")";
        return false;
    }
    // Clears what an earlier call left behind, so that a failure below does not report an older
    // error.
    errno = 0;
    handle = CreateFileRetry(rec.FileName);
    if (handle < 0) {
        // A refusal recorded for this file name is preferred to the general system reason.
        if (std::string recorded = platform::RecordedFileRefusal(rec.FileName); !recorded.empty()) {
            error = "cannot open file (" + recorded + ")";
            return false;
        }
        return failed("cannot open file");
    }
    const auto fh = BuildFileHeader();
    if (!FileWrite(handle, fh.data(), fh.size())) return failed("cannot write XLQ file header");
    // Variable count, point size and offsets are derived anew from the id list. This must come
    // before the data size is computed and before the header is turned into bytes.
    CalcFromXLQheader(header, rec.PointSize, rec.VarOffsets, false);
    header.NbPoints = std::max(header.NbPoints, 0);
    dataSize = static_cast<int64_t>(header.NbPoints) * rec.PointSize;
    bool ok = true;
    // The settings win over the external-device flag, because WriteSettingsModule writes that
    // module itself; doing both would put it in the file twice.
    if (writeSettings)
        ok = WriteSettingsModule(handle, s);
    else if (writeExtDev)
        ok = WriteExtDevModule(handle, s.ExtDevice);
    if (!ok) return failed("cannot write XLQ settings");
    if (!WriteCustomUnitsModule(handle, s.CustomUnits, error)) return false;
    // The announced length covers the data header and the points, the same sum that
    // UpdatePointCount writes again after an append.
    if (!WriteModuleHeader(handle, kDataShort, kDataLong, static_cast<int32_t>(dataSize + kDataHeaderSize),
                           2))
        return failed("cannot write XLQ data module header");
    const auto hb = header.ToBytes();
    if (!FileWrite(handle, hb.data(), hb.size())) return failed("cannot write XLQ data header");
    // The position just after the data header is where point 0 belongs. No points are written
    // here, even when the header already counts some.
    const int64_t pos = FilePos(handle);
    if (pos < 0) {
        error = "bad offset value";
        return false;
    }
    rec.DataOffset = static_cast<int32_t>(pos);
    return true;
}

bool CreateDataFileFrom(TDataFileRec& rec, int& handle, TFileVarRec& header, const TExtDevConfig& extDev,
                        const TTextIDstrDynArray& customUnits, std::string& error) {
    TFileSettings s;
    InitCellCharacteristics(s.CellChar);
    ResetEweCtrlSettings(s.AdvParams, 0);
    s.ExtDevice = extDev;
    s.CustomUnits = customUnits;
    int64_t dataSize = 0;
    // The settings flag is false, so of the records filled above only the external device and the
    // custom units can reach the file.
    return CreateDataFile(rec, handle, header, s, IsExtDevConfigUsed(extDev), false, dataSize, error);
}

bool CreateDataFileDefault(TDataFileRec& rec, int& handle, TFileVarRec& header,
                           const TTextIDstrDynArray& customUnits, std::string& error) {
    TExtDevConfig none;
    ClearExtDevConfig(none);
    return CreateDataFileFrom(rec, handle, header, none, customUnits, error);
}

bool CreateEmptyDataFile(TDataFileRec& rec, TFileVarRec& header, const TCellCharacteristics& cell,
                         int expCode, std::string& error) {
    TFileSettings s;
    s.ExpCode = static_cast<int16_t>(expCode);
    s.CellChar = cell;
    ResetEweCtrlSettings(s.AdvParams, 0);
    ClearExtDevConfig(s.ExtDevice);
    // The handle stays local and is closed after success and failure alike; what the caller keeps
    // for later appends is the data offset and point size in rec.
    int h = -1;
    int64_t dataSize = 0;
    bool ok = CreateDataFile(rec, h, header, s, false, true, dataSize, error);
    CloseFileSafe(h);
    return ok;
}

bool CreateDataFileLike(const std::string& sourceFile, TDataFileRec& rec, TFileVarRec& header, int& handle,
                        std::string& error) {
    TFileSettings s;
    int h = -1;
    const bool loaded = LoadFileSettings(h, sourceFile, true, s);
    // A failed load may have filled part of the settings, so they are started afresh. The external
    // device and the custom units are then looked for separately, and a failure there is ignored:
    // the new file simply goes without them.
    if (!loaded) {
        s = TFileSettings{};
        InitCellCharacteristics(s.CellChar);
        ResetEweCtrlSettings(s.AdvParams, 0);
        ClearExtDevConfig(s.ExtDevice);
        LoadFileExtDevice(sourceFile, s.ExtDevice);
        LoadFileCustomUnits(sourceFile, s.CustomUnits);
    }
    int64_t dataSize = 0;
    return CreateDataFile(rec, handle, header, s, true, loaded, dataSize, error);
}

bool UpdatePointCount(int handle, int32_t points, int64_t dataOffset, int pointSize) {
    uint8_t b[4];
    PutI32(b, points);
    // The count is the first field of the 405-byte data header and is written before the length.
    // With a data offset of 5000 and 10 points of 13 bytes, 10 goes to byte 4595 and 10 x 13 + 405
    // = 535 to byte 4579.
    if (FileSeek(handle, dataOffset - 405, 0) != dataOffset - 405 || !FileWrite(handle, b, 4)) return false;
    PutI32(b, static_cast<int32_t>(static_cast<int64_t>(points) * pointSize + kDataHeaderSize));
    return FileSeek(handle, dataOffset - 421, 0) == dataOffset - 421 && FileWrite(handle, b, 4);
}

bool ModuleFollowsData(int handle, int64_t dataEnd) {
    char tag[6];
    // The caller's position is remembered and restored, since the test itself moves the handle.
    const int64_t back = FilePos(handle);
    bool follows = FileSeek(handle, dataEnd, 0) == dataEnd && ReadExact(handle, tag, 6) &&
                   std::memcmp(tag, "MODULE", 6) == 0;
    if (back >= 0) FileSeek(handle, back, 0);
    return follows;
}

bool CutBackFailedAppend(int handle, int32_t points, int64_t dataOffset, int pointSize) {
    const bool counted = UpdatePointCount(handle, points, dataOffset, pointSize);
    // The cut is made even when the count could not be written back, and success needs both.
    return FileTruncate(handle, dataOffset + static_cast<int64_t>(points) * pointSize) && counted;
}

bool AppendDataToFile(const uint8_t* points, int32_t byteCount, TFileVarRec& header, int channel,
                      TDataFileRec& rec) {
    const std::string file = ShownFileName(rec.FileName);
    const std::string ch = std::to_string(channel);
    const std::string head = "AppendDataToFile() error on file " + file + ", channel " + ch;
    const int ps = rec.PointSize;
    // Tested first because the size is the divisor in the checks that follow.
    if (ps == 0) {
        DataLog(head + " : Pointsize = 0 !");
        return false;
    }
    if (byteCount < 0 || byteCount % ps != 0) {
        DataLog(head + " : DataSize = " + std::to_string(byteCount) +
                " is not a multiple of PointSize = " + std::to_string(ps) + " !");
        return false;
    }
    const int32_t added = byteCount / ps;
    if (!DataFileExists(rec.FileName)) {
        DataLog("AppendDataToFile() error : saved file " + file + " does not exist (channel " + ch + ")!");
        return false;
    }
    auto openFailed = [&](const std::string& why) {
        DataLog("AppendDataToFile() error (" + why + "): cannot open saved file " + file + " (channel " + ch +
                ") !");
        return false;
    };
    TWriterLock lock(rec.FileName);
    if (!lock.Held()) return openFailed(lock.WhyNotHeld());
    errno = 0;
    int h = OpenFileShared(lock.Name(), fmReadWrite);
    if (h < 0) return openFailed(platform::FailureReason());
    int64_t end = FileSeek(h, 0, 2);
    if (end < 0) {
        DataLog("AppendDataToFile() error : cannot set current position at the end of the saved file " +
                file + " (channel " + ch + ") : FileSeek(F,0,2) failed, DataPos = " + std::to_string(end) +
                " !");
        CloseFileSafe(h);
        return false;
    }
    // When the file ends exactly where the caller's count says, its header is not read again and
    // the points go straight to the end. For 100 points of 13 bytes from offset 5000 that end is
    // 6300. The product is formed in 64 bits.
    int64_t expected = static_cast<int64_t>(header.NbPoints) * ps + rec.DataOffset;
    if (end != expected) {
        CloseFileSafe(h);
        TFileVarRec fileHeader;
        TDataFileRec fileRec;
        int64_t dataSize = 0;
        int rh = -1;
        // The file locked, read under its own name for the log.
        TModuleTable table;
        // The count obtained here is the one OpenDataFileHeader settles on, which can differ from
        // the stored one after an interrupted append.
        const bool read = ReadModuleTable(lock.Name(), fmRead, rh, table) &&
                          OpenDataFileHeader(rh, table, rec.FileName, fileHeader, dataSize, fileRec);
        CloseFileSafe(rh);
        if (!read) {
            DataLog("AppendDataToFile() error : cannot read saved file " + file + " header (channel " + ch +
                    ") !");
            return false;
        }
        errno = 0;
        h = OpenFileShared(lock.Name(), fmReadWrite);
        if (h < 0) return openFailed(platform::FailureReason());
        auto refuse = [&](const std::string& text) {
            DataLog(text);
            CloseFileSafe(h);
            return false;
        };
        // A different point size or data offset means that rec does not describe this file, and
        // points written by it would land on wrong bytes.
        if (fileRec.PointSize != ps)
            return refuse(head + " : PointSize = " + std::to_string(ps) +
                          " does not corresponds to file point size = " + std::to_string(fileRec.PointSize) +
                          " ! ");
        if (fileRec.DataOffset != rec.DataOffset)
            return refuse(
                head + " : FileOffset = " + std::to_string(rec.DataOffset) +
                " does not corresponds to file data offset = " + std::to_string(fileRec.DataOffset) + " ! ");
        bool countsAgreed = true;
        if (fileHeader.NbPoints != header.NbPoints) {
            DataLog(head + " : NbPts = " + std::to_string(header.NbPoints) +
                    " does not corresponds to the file number of points = " +
                    std::to_string(fileHeader.NbPoints) + ", corrected !");
            // The caller's header is corrected at once and keeps the file's count even if the
            // append is refused or fails further on.
            header.NbPoints = fileHeader.NbPoints;
            expected = static_cast<int64_t>(header.NbPoints) * ps + rec.DataOffset;
            countsAgreed = false;
        }
        if (ModuleFollowsData(h, expected))
            return refuse(head + " : another module follows the data module, points not appended !");
        // Logged when the counts agreed but the size did not, or when the corrected count still
        // leaves bytes over. With an end at 6307 instead of 6300, seven bytes of a partial point
        // remain and the new points start over them.
        if (countsAgreed || expected != end) {
            DataLog(head + " : file size = " + std::to_string(end) +
                    " does not corresponds to Offset + NbPts * PointSize = " +
                    std::to_string(rec.DataOffset) + " + " + std::to_string(header.NbPoints) + " * " +
                    std::to_string(ps) + " = " + std::to_string(expected) + ", corrected !");
        }
        // The reopened handle does not stand at the end of the points, so it is placed after the
        // last whole one.
        const int64_t at = FileSeek(h, expected, 0);
        if (at != expected)
            return refuse("AppendDataToFile() error : cannot set saved file " + file + " position (channel " +
                          ch + "). DataPos = " + std::to_string(at) + " <> DataPosCalc = " +
                          std::to_string(expected) + " = " + std::to_string(rec.DataOffset) + " + " +
                          std::to_string(header.NbPoints) + " * " + std::to_string(ps) + " !");
    }
    const int32_t before = header.NbPoints;
    errno = 0;
    // An empty append writes no points but still goes on to rewrite the count and the length,
    // which brings a corrected count into the file.
    bool ok = byteCount == 0 || FileWrite(h, points, static_cast<size_t>(byteCount));
    if (ok) {
        header.NbPoints = before + added;
        ok = UpdatePointCount(h, header.NbPoints, rec.DataOffset, ps);
        if (!ok) header.NbPoints = before;
    }
    if (!ok) {
        // The reason is read before the file is cut back, because those calls can change it.
        const std::string why = platform::FailureReason();
        CutBackFailedAppend(h, before, rec.DataOffset, ps);
        DataLog("AppendDataToFile() error (" + why + ") : cannot write saved file " + file + " (channel " +
                ch + ") !");
    }
    CloseFileSafe(h);
    return ok;
}

} // namespace lu::datafiles
