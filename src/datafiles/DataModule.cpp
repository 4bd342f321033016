/*
 * Reads the data module: finds it, decodes its header, works out how a point is laid out and
 * delivers values from it. OpenDataFileHeader settles how many points can be trusted, and
 * CalcFromXLQheader turns the id list into a point size and offsets that the readers share through
 * TFileVarRec and TDataFileRec. Single values go through a cached window of points that LoadWindow
 * moves, while TPointBlockReader reads blocks past that cache. Variables that are not stored are
 * offered by GetCalcVarIds and computed by CalcPointVarValue from stored columns. Variable
 * positions count from 1, points from 0.
 */
#include "datafiles/DataModule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/LuMessages.h"
#include "catalogue/TechniqueCodes.h"
#include "platform/Win1252.h"

namespace lu::datafiles {

namespace expcode = catalogue::expcode;

void ClearFileRecord(TFileVarRec& header, TDataFileRec& rec) {
    ClearFileVarRecord(header);
    foundation::ClearFileData(rec, true);
}

// Walks the id list and gives each variable the next free bytes, except that flag variables share
// one byte. For a flag, a double, a second flag and a single, the offsets are 0, 1, 0 and 9 and
// the point size is 13. Offsets are indexed by position from 1, ids from 0.
void CalcFromXLQheader(TFileVarRec& header, int16_t& pointSize, TVarOffsets& offsets, bool report, bool,
                       int lastSlot) {
    lastSlot = std::clamp(lastSlot, 0, kMaxFileVars);
    int count = 0;
    // The list ends at the first zero id or after lastSlot - 1 entries. The count found replaces
    // whatever NbVar held before.
    while (count < lastSlot - 1 && header.VarIds[static_cast<size_t>(count)] != 0)
        ++count;
    header.NbVar = static_cast<uint8_t>(count);
    offsets.fill(0);
    int size = 0;
    int flagOffset = -1;
    for (int k = 1; k <= count; ++k) {
        const int id = header.VarIds[static_cast<size_t>(k - 1)];
        if (IsFlagVar(id)) {
            // The first flag reserves the shared byte where it stands in the list; later flags
            // point back to it, even with other variables in between.
            if (flagOffset < 0) {
                flagOffset = size;
                size += 1;
            }
            offsets[static_cast<size_t>(k)] = static_cast<int16_t>(flagOffset);
            continue;
        }
        offsets[static_cast<size_t>(k)] = static_cast<int16_t>(size);
        const uint8_t type = VarType(id);
        switch (type) {
        case kVarByte:
            size += 1;
            break;
        case kVarSingle:
            size += 4;
            break;
        case kVarDouble:
            size += 8;
            break;
        case kVarInt16:
            size += 2;
            break;
        default:
            // An unknown type is counted as four bytes so that the walk can go on.
            // OpenDataFileHeader refuses files with ids of type 0 afterwards, so this width is not
            // used to read their points.
            foundation::ReportMessage("CalcFromXLQheader() invalid var. type : VAR_TYPE[" +
                                          std::to_string(id) + "] = " + std::to_string(type) + " !",
                                      report, 0);
            size += 4;
            break;
        }
    }
    pointSize = static_cast<int16_t>(size);
}

int DataHeaderSizeForVersion(int32_t v) {
    // The three layouts share a 4-byte count and a 1-byte variable count. Behind them version 1
    // holds 95 two-byte ids (5 + 190 = 195) and the last layout 95 one-byte ids (5 + 95 = 100). A
    // version other than 1 or 2 is taken as that last layout.
    return v == 2 ? 405 : v == 1 ? 195 : 100;
}

// The buffer must hold DataHeaderSizeForVersion(version) bytes, as nothing is checked here. The
// stored variable count is provisional: CalcFromXLQheader replaces it by counting the ids.
TFileVarRec DecodeDataHeader(const uint8_t* b, int32_t version) {
    TFileVarRec h;
    h.NbPoints = GetI32(b);
    h.NbVar = b[4];
    if (version == 2) {
        for (size_t k = 0; k < TFileVarRec::kMaxVars; ++k)
            h.VarIds[k] = GetU16(b + 5 + 2 * k);
    } else {
        for (size_t k = 0; k < 95; ++k)
            h.VarIds[k] = version == 1 ? GetU16(b + 5 + 2 * k) : b[5 + k];
    }
    return h;
}

// This overload opens the file itself and does not close the handle, on failure either; its
// callers here close it in both cases.
bool OpenDataFileHeader(const std::string& fileName, int& handle, TFileVarRec& header, int64_t& dataSize,
                        TDataFileRec& rec) {
    dataSize = 0;
    rec.ExpCode = 0;
    TModuleTable table;
    if (!ReadModuleTable(fileName, fmRead, handle, table)) return false;
    return OpenDataFileHeader(handle, table, fileName, header, dataSize, rec);
}

bool CutFilePoints(const std::string& fileName, int32_t& read, int32_t& announced) {
    int handle = -1;
    TModuleTable table;
    TFileVarRec header;
    TDataFileRec rec;
    int64_t dataSize = 0;
    announced = 0;
    const bool opened =
        ReadModuleTable(fileName, fmRead, handle, table) &&
        OpenDataFileHeader(handle, table, fileName, header, dataSize, rec, nullptr, &announced);
    CloseFileSafe(handle);
    read = opened ? header.NbPoints : 0;
    // True only when fewer points were recovered than the header counts, for example 90 read of
    // 100 announced. Points found past the count leave `announced` at 0, and the result is false.
    return opened && announced > read;
}

// Searches the bytes after dataOffset for the next module tag, one 64 KiB chunk at a time, and
// returns the distance to it. Without a tag, or when a seek or read fails, the result is the whole
// rest of the file.
int64_t BytesBeforeNextModule(int handle, int64_t dataOffset, int64_t fileSize) {
    static constexpr std::string_view kTag("MODULEXLQ ", 10);
    constexpr int64_t kChunk = int64_t{1} << 16;
    std::vector<char> chunk(static_cast<size_t>(kChunk));
    for (int64_t at = dataOffset; at < fileSize;) {
        const int64_t want = std::min(kChunk, fileSize - at);
        if (FileSeek(handle, at, 0) != at) break;
        const int64_t got = FileRead(handle, chunk.data(), static_cast<size_t>(want));
        if (got <= 0) break;
        const std::string_view seen(chunk.data(), static_cast<size_t>(got));
        if (const size_t hit = seen.find(kTag); hit != std::string_view::npos)
            return at + static_cast<int64_t>(hit) - dataOffset;
        // Fewer bytes than a tag would make the step below zero or negative, and the loop would
        // never end.
        if (at + got >= fileSize || got < static_cast<int64_t>(kTag.size())) break;
        // Stepping 9 bytes less than was read keeps a split tag findable: after 65536 bytes the
        // next chunk starts 65527 further on.
        at += got - static_cast<int64_t>(kTag.size()) + 1; // a tag across the chunks' seam is found next
    }
    return std::max<int64_t>(fileSize - dataOffset, 0);
}

// Picks the data module, decodes and checks its header, then compares three sizes: the one the
// count gives, the one the module length gives and the bytes really in the file. If they agree the
// stored count stands; otherwise the points are recovered or the file is refused. `header` and
// `rec` may be partly filled after a refusal, so the result must be checked first.
bool OpenDataFileHeader(int handle, const TModuleTable& table, const std::string& fileName,
                        TFileVarRec& header, int64_t& dataSize, TDataFileRec& rec, std::string* why,
                        int32_t* announced, int32_t* stored) {
    dataSize = 0;
    rec.ExpCode = 0;
    if (announced) *announced = 0;
    if (stored) *stored = 0;
    const auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // The data module after the settings module, else the first one before it; the first one of the
    // file without settings.
    const TModuleEntry* data = nullptr;
    if (const TModuleEntry* settings = table.Find(kSetShort)) {
        uint8_t code[2];
        if (!SeekToModule(handle, *settings) || !ReadExact(handle, code, 2))
            return refuse("The settings module cannot be read.");
        // The exp code is known from here on, and GetCalcVarIds and CalcPointVarValue depend on
        // it. A file without a settings module keeps 0.
        rec.ExpCode = GetI16(code);
        const int64_t end = settings->DataPos + settings->Header.Length;
        if (settings->Header.Length < 2 || FileSeek(handle, end, 0) != end)
            return refuse("The settings module is cut short.");
        data = table.FindAfter(*settings, kDataShort);
        if (!data && !table.BrokenTag) data = table.FindBefore(*settings, kDataShort);
    } else {
        data = table.Find(kDataShort);
    }
    if (!data) return refuse("The file holds no data module.");
    if (!SeekToModule(handle, *data)) return refuse("The data module cannot be read.");
    const int64_t pos = data->DataPos;
    const TModuleHeader& mh = data->Header;
    const int hsize = DataHeaderSizeForVersion(mh.Version);
    std::vector<uint8_t> raw(static_cast<size_t>(hsize));
    // The module must be long enough for the header of its version, and those bytes must really be
    // in the file.
    if (mh.Length < hsize || !ReadExact(handle, raw.data(), raw.size()))
        return refuse("The header of the data module is cut short.");
    header = DecodeDataHeader(raw.data(), mh.Version);
    if (header.NbPoints < 0) return refuse("The data module gives a negative number of points.");
    // Taken before any recovery changes the count, so the caller can see what the file itself
    // says.
    if (stored) *stored = header.NbPoints;
    rec.FileName = fileName.substr(0, 255);
    rec.DataOffset = static_cast<int32_t>(pos + hsize);
    CalcFromXLQheader(header, rec.PointSize, rec.VarOffsets, false);
    // The slots after the listed ids are no part of the list: what a damaged file holds there would
    // become variables of the list as soon as one is added to it.
    std::fill(header.VarIds.begin() + header.NbVar, header.VarIds.end(), uint16_t{0});
    // This is the size according to the module length, to be compared below with the size
    // according to the count.
    dataSize = static_cast<int64_t>(mh.Length) - hsize;
    if (header.NbVar == 0 || rec.PointSize <= 0) return refuse("The data module lists no variable.");
    // The width of an id the catalogue does not know is unknown: guessing one would read every later
    // column from the wrong bytes, so such a data module is refused.
    for (size_t k = 0; k < header.NbVar; ++k) {
        const int id = header.VarIds[k];
        if (VarType(id) != 0) continue;
        DataLog("OpenDataFileHeader() file " + ShownFileName(fileName) + " : unknown variable id " +
                std::to_string(id) + " in the data module, its points cannot be read !");
        return refuse("Unknown variable id " + std::to_string(id) +
                      " in the data module: its points cannot be read.");
    }
    // Only whole points whose bytes reached the file count: a file cut inside its data module keeps a
    // count and a length that may still agree with each other.
    const int64_t expected = static_cast<int64_t>(header.NbPoints) * rec.PointSize;
    const int64_t fileSize = FileSizeByName(fileName);
    // When the file size cannot be found, the count is taken at its word.
    const int64_t held = fileSize < 0 ? expected : std::max<int64_t>(fileSize - rec.DataOffset, 0);
    // Where the count or the length cannot be trusted, the points end at the next module at the latest:
    // the modules after a data module whose length was damaged are no points.
    const auto heldBeforeNextModule = [&] {
        // The search reads through the file, so it runs only in the cases below where the sizes
        // disagree.
        return fileSize < 0 ? held : std::min(held, BytesBeforeNextModule(handle, rec.DataOffset, fileSize));
    };
    const auto wholePoints = [&](int64_t bytes) {
        return static_cast<int32_t>(std::min<int64_t>(bytes / rec.PointSize, INT32_MAX));
    };
    // `count` names the points recovered: "<points> of <count>" or "<points>".
    const auto recovered = [&](int32_t points, const std::string& why, const std::string& count) {
        DataLog("OpenDataFileHeader() file " + ShownFileName(fileName) + " : " + why + ", " + count +
                " points recovered !");
        // Must come before the next line, which overwrites the count it compares with.
        if (announced && points < header.NbPoints) *announced = header.NbPoints;
        header.NbPoints = points;
        dataSize = static_cast<int64_t>(points) * rec.PointSize;
        return true;
    };
    // Count and length agree but the file is shorter. If 100 points of 13 bytes (1300) are
    // announced and 1175 bytes are present, 90 whole points are kept and the last 5 bytes are
    // dropped.
    if (expected == dataSize && expected > held) {
        const int32_t points = wholePoints(heldBeforeNextModule());
        return recovered(points, "the data module is cut short",
                         std::to_string(points) + " of " + std::to_string(header.NbPoints));
    }
    // An append writes its points, then the count, then the length: cut short between them, whole
    // points lie past the count, or the count and the length disagree. In a data module that ends the
    // file every whole point present is a point of the file; with another module after it nothing
    // past the length is.
    const int64_t moduleEnd = pos + static_cast<int64_t>(mh.Length);
    // The normal case. Spare bytes that do not make up a whole point are ignored.
    if (expected == dataSize && held - expected < rec.PointSize) return true;
    if (moduleEnd < fileSize) {
        char tag[6];
        const bool tagRead = FileSeek(handle, moduleEnd, 0) == moduleEnd && ReadExact(handle, tag, 6);
        // Another module behind this one shows that the surplus bytes are not points. If six bytes
        // are there but cannot be read, the same is assumed, so foreign bytes are not counted as
        // points.
        if ((tagRead && std::string(tag, 6) == "MODULE") || (!tagRead && fileSize - moduleEnd >= 6)) {
            if (expected == dataSize) return true;
            return refuse("The point count of the data module does not match its length.");
        }
    }
    const int32_t points = wholePoints(heldBeforeNextModule());
    // Points were written but the count was not. With 100 counted and 1560 bytes present at 13
    // bytes a point, 120 points are taken, 20 of them past the count.
    if (expected == dataSize)
        return recovered(points,
                         std::to_string(points - header.NbPoints) +
                             " whole points lie past NbPts = " + std::to_string(header.NbPoints),
                         std::to_string(points));
    // Count and length contradict each other, as when the count was already written and the length
    // not yet; the whole points present decide.
    return recovered(points,
                     "NbPts = " + std::to_string(header.NbPoints) +
                         " does not correspond to the data module length",
                     std::to_string(points));
}

// Resets the cache and sizes it in whole points: 1000 bytes at 13 bytes a point give 76 points and
// a cache of 988 bytes. With `limit` a shorter file gets a smaller cache. At least one point
// always fits, even if it is larger than bufferBytes.
bool CompleteFileData(TDataFileRec& rec, const TFileVarRec& header, int32_t bufferBytes, bool limit) {
    rec.UserFileName.clear();
    rec.Cache.clear();
    rec.CacheCapacity = 0;
    rec.CacheSize = 0;
    // -1 marks an empty window, so the first access has to load from the file.
    rec.FirstCachedPoint = -1;
    rec.LastCachedPoint = -1;
    if (rec.PointSize < 1) {
        DataLog("CompleteFileData(" + ShownFileName(rec.FileName) + "), PointSize = 0 !");
        return false;
    }
    int32_t capacity = bufferBytes / rec.PointSize;
    if (limit && header.NbPoints >= 1 && header.NbPoints < capacity) capacity = header.NbPoints;
    if (capacity < 1) capacity = 1;
    try {
        rec.Cache.assign(static_cast<size_t>(capacity) * static_cast<size_t>(rec.PointSize), 0);
    } catch (...) {
        // If memory runs out the cache is left empty with capacity 0, which OpenFileData
        // recognises as failure.
        rec.Cache.clear();
        return false;
    }
    rec.CacheCapacity = capacity;
    rec.CacheSize = capacity * rec.PointSize;
    return true;
}

void InitFileData(TDataFileRec& rec, const TFileVarRec& header, int32_t bufferBytes,
                  const std::string& fileName, bool limit) {
    rec.FileName = fileName.substr(0, 255);
    CompleteFileData(rec, header, bufferBytes, limit);
}

bool OpenFileData(const std::string& fileName, TFileVarRec& header, TDataFileRec& rec) {
    int h = -1;
    int64_t size = 0;
    bool ok = OpenDataFileHeader(fileName, h, header, size, rec);
    CloseFileSafe(h);
    if (!ok) return false;
    InitFileData(rec, header, kReadCacheBytes, fileName, true);
    // InitFileData returns nothing, so the empty cache is the sign that the buffer could not be
    // made.
    return !rec.Cache.empty();
}

bool OpenFileDataCache(const std::string& fileName, TFileVarRec& header, TDataFileRec& rec) {
    int h = -1;
    int64_t size = 0;
    bool ok = OpenDataFileHeader(fileName, h, header, size, rec);
    CloseFileSafe(h);
    if (!ok) return false;
    rec.FileName = fileName.substr(0, 255);
    // The division relies on OpenDataFileHeader having refused point sizes of 0 or less. The
    // capacity ignores the number of points, so the window can hold more points than the file has
    // now.
    const int32_t capacity = std::max(1, kReadCacheBytes / rec.PointSize);
    rec.Cache.assign(static_cast<size_t>(capacity) * static_cast<size_t>(rec.PointSize), 0);
    rec.CacheCapacity = capacity;
    rec.CacheSize = capacity * rec.PointSize;
    rec.FirstCachedPoint = -1;
    rec.LastCachedPoint = -1;
    return true;
}

namespace {

// Moves the cache window so that it holds point i; false when it cannot.
bool LoadWindow(int32_t i, TFileVarRec& header, TDataFileRec& rec, bool& truncated) {
    // A record that never received a buffer gets one at its first access.
    if (rec.Cache.empty() || rec.CacheCapacity < 1) {
        const int32_t capacity = std::max(1, kReadCacheBytes / rec.PointSize);
        rec.Cache.assign(static_cast<size_t>(capacity) * static_cast<size_t>(rec.PointSize), 0);
        rec.CacheCapacity = capacity;
        rec.CacheSize = capacity * rec.PointSize;
        rec.FirstCachedPoint = rec.LastCachedPoint = -1;
    }
    if (i >= rec.FirstCachedPoint && i <= rec.LastCachedPoint && rec.FirstCachedPoint >= 0) return true;
    int32_t first = std::max(i, 0);
    int32_t last = first + rec.CacheCapacity - 1;
    // Near the end the window is moved back so that it stays full. With 76 points of capacity, 100
    // in the file and point 50 wanted, it covers 24 to 99 instead of 50 to 125.
    if (last > header.NbPoints - 1) {
        last = header.NbPoints - 1;
        first = std::max(header.NbPoints - rec.CacheCapacity, 0);
    }
    // Marked empty before the read, because a failed read can leave other bytes in the cache than
    // the old range describes.
    rec.FirstCachedPoint = rec.LastCachedPoint = -1;
    // With no points in the header, last is -1 and first is 0, which ends here.
    if (last < first) return false;
    int h = OpenFileShared(rec.FileName, fmRead);
    if (h < 0) return false;
    const int64_t at = static_cast<int64_t>(rec.DataOffset) + static_cast<int64_t>(first) * rec.PointSize;
    const size_t want = static_cast<size_t>(last - first + 1) * static_cast<size_t>(rec.PointSize);
    int64_t got = -1;
    if (FileSeek(h, at, 0) == at) got = FileRead(h, rec.Cache.data(), std::min(want, rec.Cache.size()));
    CloseFileSafe(h);
    if (got < rec.PointSize) return false;
    // The file holds less than the header says, so the caller's count is lowered. If 988 bytes are
    // wanted from point 24 and 500 arrive, 38 whole points are there and the count becomes 62.
    if (static_cast<size_t>(got) < want) {
        header.NbPoints = first + static_cast<int32_t>(got / rec.PointSize);
        last = header.NbPoints - 1;
        truncated = true;
    }
    rec.FirstCachedPoint = first;
    rec.LastCachedPoint = last;
    // A point past the end still loads the last window but yields false here.
    return i >= first && i <= last;
}

} // namespace

namespace {
// Nothing is checked here: k must lie between 1 and the number of variables, which both callers
// test first. The id sits at k - 1 and the offset at k.
TFieldDecoder FieldDecoderAt(const TFileVarRec& header, const TDataFileRec& rec, int k) {
    TFieldDecoder d;
    d.Id = header.VarIds[static_cast<size_t>(k - 1)];
    d.Offset = rec.VarOffsets[static_cast<size_t>(k)];
    d.Width = IsFlagVar(d.Id) ? 1 : VarStorageWidth(d.Id);
    d.Type = VarType(d.Id);
    d.Mask = FlagMask(d.Id);
    return d;
}
} // namespace

bool MakeFieldDecoder(const TFileVarRec& header, const TDataFileRec& rec, int k, TFieldDecoder& decoder) {
    if (k < 1 || k > header.NbVar || k > kMaxFileVars || rec.PointSize <= 0) return false;
    decoder = FieldDecoderAt(header, rec, k);
    // Makes sure the field lies inside one point, so that Decode and DecodeColumn do not read
    // beyond the point they are given.
    return decoder.Offset >= 0 && decoder.Offset + decoder.Width <= rec.PointSize;
}

// Returns false for a NaN, the mark of an undefined value, and leaves `value` as it was. A value
// outside its plausible range is still delivered with true; only `outOfRange` tells the caller
// about it.
bool TFieldDecoder::Decode(const uint8_t* point, double& value, bool& outOfRange) const {
    const uint8_t* p = point + Offset;
    const int id = Id;
    outOfRange = false;
    switch (Type) {
    case kVarByte: {
        // A masked field is shifted down to its lowest bit: byte 0x0B with mask 0x0C gives 0x08,
        // shifted by two to 2. Mask 0 means the whole byte.
        const uint8_t mask = Mask;
        if (mask == 0)
            value = p[0];
        else
            value = (p[0] & mask) >> std::countr_zero(mask);
        break;
    }
    case kVarDouble: {
        // Tested on the raw bits, before they are turned into a number.
        if (IsNaNBits64(GetU64(p))) return false;
        value = GetF64(p);
        if (id == kVarTime_s || (id >= kVarTimeCycle_s && id <= kVarTimeDischarge_s))
            outOfRange = value < 0;
        else if (id == kVarMeanI_mA)
            outOfRange = value <= -1e6 || value >= 1e6;
        break;
    }
    case kVarInt16:
        value = GetI16(p);
        break;
    default: {
        if (IsNaNBits32(GetU32(p))) return false;
        value = GetF32(p);
        if (id == kVarEwe_V || id == kVarEce_V || id == kVarControl_V || id == kVarMeanEwe_V ||
            id == kVarEceDc_V)
            outOfRange = value <= -1000 || value >= 1000;
        else if (id == kVarI_mA || id == kVarControl_mA)
            outOfRange = value <= -1e6 || value >= 1e6;
        else if (id == kVarRi_Ohm)
            outOfRange = value < 0 || value >= 3.3966e38;
        break;
    }
    }
    return true;
}

void TFieldDecoder::DecodeColumn(const uint8_t* points, int stride, int count, double* values) const {
    // A NaN in the file (its undefined value) decodes as NaN: one loop per storage type.
    const uint8_t* p = points + Offset;
    const size_t step = static_cast<size_t>(stride);
    // Unlike Decode, neither NaN nor range is reported. `points` must hold `count` points that lie
    // `stride` bytes apart.
    switch (Type) {
    case kVarByte:
        for (int k = 0; k < count; ++k, p += step)
            values[k] = Mask == 0 ? p[0] : (p[0] & Mask) >> std::countr_zero(Mask);
        break;
    case kVarDouble:
        for (int k = 0; k < count; ++k, p += step)
            values[k] = GetF64(p);
        break;
    case kVarInt16:
        for (int k = 0; k < count; ++k, p += step)
            values[k] = GetI16(p);
        break;
    default:
        for (int k = 0; k < count; ++k, p += step)
            values[k] = GetF32(p);
        break;
    }
}

TColumnScan TFieldDecoder::DecodeColumn(const uint8_t* points, int stride, int count, double* values,
                                        bool wantRising) const {
    const uint8_t* p = points + Offset;
    const auto step = static_cast<size_t>(stride);
    const auto n = static_cast<size_t>(count);
    // Doubles and singles go to functions that return the scan along with the decoded values.
    // Bytes and 16-bit integers are decoded first and scanned in a second pass.
    if (Type == kVarDouble) return DecodeDoublesScanned(p, step, n, values, wantRising);
    if (Type != kVarByte && Type != kVarInt16) return DecodeSinglesScanned(p, step, n, values, wantRising);
    DecodeColumn(points, stride, count, values);
    return ScanValues(values, n, wantRising);
}

int32_t ReadPointBlock(const TDataFileRec& rec, int32_t first, int32_t count, std::vector<uint8_t>& bytes) {
    // The reader lives for this one call, so the file is opened and closed each time. For a run of
    // blocks, one TPointBlockReader kept by the caller avoids that.
    return TPointBlockReader(rec).Read(first, count, bytes);
}

TPointBlockReader::~TPointBlockReader() {
    CloseFileSafe(Handle);
}

// Returns the number of whole points read, which can be below `count` at the end of the file;
// `bytes` is cut to match. Bad arguments or a file that cannot be opened give 0 and an empty
// buffer.
int32_t TPointBlockReader::Read(int32_t first, int32_t count, std::vector<uint8_t>& bytes) {
    if (first < 0 || count <= 0 || Rec.PointSize <= 0) return bytes.clear(), 0;
    const size_t want = static_cast<size_t>(count) * static_cast<size_t>(Rec.PointSize);
    bytes.resize(want); // a buffer reused block after block is not cleared again
    // Opened at the first read and kept until the destructor closes it.
    if (Handle < 0) Handle = OpenFileShared(Rec.FileName, fmRead);
    if (Handle < 0) return bytes.clear(), 0;
    const int64_t at = static_cast<int64_t>(Rec.DataOffset) + static_cast<int64_t>(first) * Rec.PointSize;
    int64_t got = -1;
    // Next is the byte where the last read stopped. If 100 bytes arrived at 13 bytes a point, 7
    // points (91 bytes) are kept; a read that resumes at byte 91 does not match Next and seeks.
    if (at == Next || FileSeek(Handle, at, 0) == at) got = FileRead(Handle, bytes.data(), want);
    Next = got > 0 ? at + got : -1; // blocks read one after the other need no seek
    const int32_t points = got > 0 ? static_cast<int32_t>(got / Rec.PointSize) : 0;
    bytes.resize(static_cast<size_t>(points) * static_cast<size_t>(Rec.PointSize));
    return points;
}

// Loads the window around point i and decodes field k from it. `header` is not const because
// LoadWindow can lower its point count, which `truncated` then reports.
bool GetPointVarData(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, double& value,
                     const uint8_t** field, bool& outOfRange, bool& truncated) {
    value = 0;
    outOfRange = false;
    if (header.NbPoints <= 0 || header.NbVar == 0 || k < 1 || k > header.NbVar || k > kMaxFileVars ||
        rec.PointSize == 0 || i < 0)
        return false;
    if (!LoadWindow(i, header, rec, truncated)) return false;
    const size_t at = static_cast<size_t>(i - rec.FirstCachedPoint) * static_cast<size_t>(rec.PointSize);
    const TFieldDecoder decoder = FieldDecoderAt(header, rec, k);
    if (at + static_cast<size_t>(decoder.Offset) + static_cast<size_t>(decoder.Width) > rec.Cache.size())
        return false;
    // The pointer leads into the cache and holds until the window moves or the cache is replaced.
    // It is set even when the value proves to be undefined and the result is false.
    if (field) *field = rec.Cache.data() + at + decoder.Offset;
    return decoder.Decode(rec.Cache.data() + at, value, outOfRange);
}

bool GetPointValue(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, double& value) {
    bool o = false, t = false;
    // Both flags are dropped, so a value out of its range comes back as an ordinary success.
    return GetPointVarData(i, k, header, rec, value, nullptr, o, t);
}

namespace {
// The stored bytes are taken as they stand, not converted: a single 1.0 read through
// GetPointLongWord gives 0x3F800000. The getter must therefore suit the column. GetPointVarData
// runs first, so an undefined value is refused here too.
template <class T, class F>
bool RawRead(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec, T& value, F decode) {
    double v = 0;
    const uint8_t* p = nullptr;
    bool o = false, t = false;
    value = 0;
    if (!GetPointVarData(i, k, header, rec, v, &p, o, t) || !p) return false;
    value = decode(p);
    return true;
}
} // namespace

bool GetPointSingle(int32_t i, int k, TFileVarRec& h, TDataFileRec& r, float& v) {
    return RawRead(i, k, h, r, v, [](const uint8_t* p) { return GetF32(p); });
}
bool GetPointInteger(int32_t i, int k, TFileVarRec& h, TDataFileRec& r, int32_t& v) {
    return RawRead(i, k, h, r, v, [](const uint8_t* p) { return GetI32(p); });
}
bool GetPointLongWord(int32_t i, int k, TFileVarRec& h, TDataFileRec& r, uint32_t& v) {
    return RawRead(i, k, h, r, v, [](const uint8_t* p) { return GetU32(p); });
}
bool GetPointWord(int32_t i, int k, TFileVarRec& h, TDataFileRec& r, uint16_t& v) {
    return RawRead(i, k, h, r, v, [](const uint8_t* p) { return GetU16(p); });
}
bool GetPointByte(int32_t i, int k, TFileVarRec& h, TDataFileRec& r, uint8_t& v) {
    return RawRead(i, k, h, r, v, [](const uint8_t* p) { return p[0]; });
}
bool GetPointMode(int32_t i, int k, TFileVarRec& h, TDataFileRec& r, uint8_t& v) {
    // Only the two lowest bits of the byte are the mode, the same mask CalcPointVarValue applies.
    return RawRead(i, k, h, r, v, [](const uint8_t* p) { return static_cast<uint8_t>(p[0] & 3); });
}

// Changes the cached copy only; the file is not touched, and the change is gone once the window is
// loaded again. The point must already be in the window, and `valueBytes` must supply the full
// width of the variable in the file's byte order.
bool SetPointValue(int32_t i, int k, const TFileVarRec& header, const uint8_t* valueBytes,
                   TDataFileRec& rec) {
    if (header.NbVar == 0 || rec.Cache.empty() || rec.FirstCachedPoint < 0 || i < rec.FirstCachedPoint ||
        i > rec.LastCachedPoint || k < 1 || k > header.NbVar)
        return false;
    const int id = header.VarIds[static_cast<size_t>(k - 1)];
    const uint8_t type = VarType(id);
    const size_t width = type == kVarByte ? 1 : type == kVarDouble ? 8 : type == kVarInt16 ? 2 : 4;
    const size_t at = static_cast<size_t>(i - rec.FirstCachedPoint) * static_cast<size_t>(rec.PointSize) +
                      static_cast<size_t>(rec.VarOffsets[static_cast<size_t>(k)]);
    if (at + width > rec.Cache.size()) return false;
    std::copy(valueBytes, valueBytes + width, rec.Cache.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool FindVarPosition(const TFileVarRec& header, int id, int& position) {
    // At least one slot is examined, even when NbVar is 0. If an id occurs twice, the first
    // position is returned.
    const int count = std::max<int>(header.NbVar, 1);
    for (int k = 1; k <= count && k <= kMaxFileVars; ++k)
        if (header.VarIds[static_cast<size_t>(k - 1)] == id) {
            position = k;
            return true;
        }
    position = 0;
    return false;
}

namespace {
bool HasColumn(const TFileVarRec& h, int id) {
    int p = 0;
    return FindVarPosition(h, id, p);
}
// These are the codes that CalcPointVarValue splits into groups for the forward, reverse and step
// values. A code added here needs a place in those groups, or its variables are offered but cannot
// be computed.
bool IsPulseCode(int c) {
    for (int x : {13, 15, 34, 47, 52, 53, 70, 71, 72, 73, 74, 75})
        if (c == x) return true;
    return false;
}
} // namespace

// Lists what can be computed from the stored columns. The order matters: GetVarIndex numbers the
// calculated variables by their place in this list.
std::vector<int> GetCalcVarIds(int expCode, const TFileVarRec& h) {
    std::vector<int> ids;
    if (IsPulseCode(expCode))
        ids.insert(ids.end(), {kVarIForward_mA, kVarIReverse_mA, kVarIDelta_uA, kVarEStep_V});
    const bool z36 = HasColumn(h, kVarAbsZ_Ohm) && HasColumn(h, kVarPhaseZ_deg);
    if (z36 || (HasColumn(h, kVarReZ_Ohm) && HasColumn(h, kVarPhaseZ_deg))) {
        // The real and imaginary parts are offered only when neither is stored, since they follow
        // from modulus and phase.
        if (z36 && !HasColumn(h, kVarReZ_Ohm) && !HasColumn(h, kVarMinusImZ_Ohm))
            ids.insert(ids.end(), {kVarReZ_Ohm, kVarMinusImZ_Ohm});
        ids.insert(ids.end(), {kVarReY_InvOhm, kVarImY_InvOhm, kVarAbsY_InvOhm, kVarPhaseY_deg});
        if ((expCode == expcode::OldVASP || expCode == expcode::VASP) && HasColumn(h, kVarReZ_Ohm) &&
            HasColumn(h, kVarAbsEwe_V))
            ids.insert(ids.end(), {kVarRp_Ohm, kVarSinAmpl_V});
    }
    // A mean current is derived from charge and time only when the file stores no current at all.
    if (HasColumn(h, kVarDq_mAh) && HasColumn(h, kVarTime_s) && !HasColumn(h, kVarMeanI_mA) &&
        !HasColumn(h, kVarI_mA))
        ids.push_back(kVarMeanI_mA);
    // Charge and time are enough for the power as well, because CalcPointVarValue can make the
    // missing current from them.
    if ((HasColumn(h, kVarEwe_V) || HasColumn(h, kVarMeanEwe_V)) &&
        (HasColumn(h, kVarI_mA) || HasColumn(h, kVarMeanI_mA) ||
         (HasColumn(h, kVarTime_s) && HasColumn(h, kVarDq_mAh))) &&
        !HasColumn(h, kVarP_W))
        ids.push_back(kVarP_W);
    return ids;
}

// Stored variables get 1 to NbVar, calculated ones the numbers after that: with 10 stored
// variables the third calculated one is 13. For the two control variables the index is -1 with a
// true result, and -1 also accompanies false, so the result has to be checked and not the index
// alone.
bool GetVarIndex(const TFileVarRec& header, const TDataFileRec& rec, int id, int& index) {
    int pos = 0;
    if (FindVarPosition(header, id, pos)) {
        index = pos;
        return true;
    }
    const auto calc = GetCalcVarIds(rec.ExpCode, header);
    for (size_t j = 0; j < calc.size(); ++j)
        if (calc[j] == id) {
            index = header.NbVar + static_cast<int>(j) + 1;
            return true;
        }
    index = -1;
    if (id == kVarControl_V) return true;
    if (id == kVarControl_mA && HasColumn(header, kVarMode) && HasColumn(header, kVarControl_VmA))
        return true;
    return false;
}

TVarPositions FindVarPositions(const TFileVarRec& h) {
    TVarPositions p;
    auto at = [&](int id) {
        int k = 0;
        // An absent column becomes -1, which ReadAt refuses. The positions hold only as long as
        // the id list they were found in stays unchanged.
        return FindVarPosition(h, id, k) ? k : -1;
    };
    p.Mode = at(1);
    p.Time = at(4);
    p.Control = at(5);
    p.Ewe = at(6);
    p.Dq = at(7);
    p.I = at(8);
    p.MeanI = at(11);
    p.AbsEwe = at(33);
    p.PhaseZ = at(35);
    p.ModZ = at(36);
    p.ReZ = at(37);
    p.MinusImZ = at(38);
    return p;
}

namespace {

bool ReadAt(int32_t i, int position, TDataFileRec& rec, TFileVarRec& h, TPointFlags& f, double& v) {
    if (position < 1) return false;
    // Each read sets OutOfRange anew, so after several reads it speaks of the last one, while
    // Truncated stays set once it is raised.
    return GetPointVarData(i, position, h, rec, v, nullptr, f.OutOfRange, f.Truncated);
}

bool ZFromParts(int32_t i, TDataFileRec& rec, TFileVarRec& h, TPointFlags& f, const TVarPositions& p,
                double& modZ, double& phaseDeg) {
    // A stored modulus and phase are preferred; otherwise both are computed from the real part and
    // the negated imaginary part. Re 3 and -Im 4 give a modulus of 5 and a phase of about -53.13
    // degrees.
    if (p.ModZ > 0 && p.PhaseZ > 0)
        return ReadAt(i, p.ModZ, rec, h, f, modZ) && ReadAt(i, p.PhaseZ, rec, h, f, phaseDeg);
    double re = 0, mim = 0;
    if (!(ReadAt(i, p.ReZ, rec, h, f, re) && ReadAt(i, p.MinusImZ, rec, h, f, mim))) return false;
    modZ = std::sqrt(re * re + mim * mim);
    // With a real part of 0 the phase is set directly: -90 for a positive -Im, otherwise 90, also
    // when both parts are 0.
    if (re != 0)
        phaseDeg = std::atan2(-mim, re) * 180.0 / M_PI;
    else
        phaseDeg = mim > 0 ? -90.0 : 90.0;
    return true;
}

} // namespace

// A position from 1 to NbVar reads the stored column and ignores `id`. Any other position, -1
// included, computes the variable from `id`. `p` must come from FindVarPositions for the same
// header. False means that a needed column is absent, a point cannot be read or the value is
// undefined.
bool CalcPointVarValue(int32_t i, int id, int position, TPointFlags& flags, double& value, TDataFileRec& rec,
                       TFileVarRec& h, double cellConstant, const TVarPositions& p) {
    value = 0;
    flags = {};
    if (position >= 1 && position <= h.NbVar) return ReadAt(i, position, rec, h, flags, value);
    const int code = rec.ExpCode;
    auto isIn = [](int c, std::initializer_list<int> l) {
        return std::find(l.begin(), l.end(), c) != l.end();
    };
    // Pulse techniques store points in pairs, an even one followed by an odd one; the parity of i
    // tells which half of the pair this is.
    const bool odd = (i % 2) != 0;
    if (id == kVarIForward_mA || id == kVarIReverse_mA || id == kVarIDelta_uA) {
        double cur = 0, prev = 0;
        // Here the odd point carries the forward current and the even one the reverse. The
        // difference exists at odd points: 0.5 mA forward after 0.2 mA reverse gives 300 uA. At
        // the other half of the pair the result is false.
        if (isIn(code, {13, 34, 52, 53, 70, 72, 74, 75})) {
            if (id == kVarIForward_mA && odd) return ReadAt(i, p.MeanI, rec, h, flags, value);
            if (id == kVarIReverse_mA && !odd) return ReadAt(i, p.MeanI, rec, h, flags, value);
            if (id == kVarIDelta_uA && odd && ReadAt(i, p.MeanI, rec, h, flags, cur) &&
                ReadAt(i - 1, p.MeanI, rec, h, flags, prev)) {
                value = (cur - prev) * 1000.0;
                return true;
            }
            return false;
        }
        // Here the even point is the forward one, so the operands are exchanged and the difference
        // is still forward minus reverse.
        if (isIn(code, {15, 47, 71, 73})) {
            if (id == kVarIForward_mA && !odd) return ReadAt(i, p.MeanI, rec, h, flags, value);
            if (id == kVarIReverse_mA && odd) return ReadAt(i, p.MeanI, rec, h, flags, value);
            if (id == kVarIDelta_uA && odd && ReadAt(i, p.MeanI, rec, h, flags, cur) &&
                ReadAt(i - 1, p.MeanI, rec, h, flags, prev)) {
                value = (prev - cur) * 1000.0;
                return true;
            }
        }
        return false;
    }
    if (id == kVarEStep_V) {
        // Both points of a pair report one step potential: that of the even point for these codes,
        // of the odd point for the next group, and the mean of both for the last. Where the odd
        // point is needed but the file ends on an even one, the read of i + 1 fails and the result
        // is false.
        if (isIn(code, {34, 52, 70, 74})) return ReadAt(odd ? i - 1 : i, p.Ewe, rec, h, flags, value);
        if (isIn(code, {13, 15, 53, 72, 73, 75})) return ReadAt(odd ? i : i + 1, p.Ewe, rec, h, flags, value);
        if (isIn(code, {47, 71})) {
            double a = 0, b = 0;
            if (!(ReadAt(i, p.Ewe, rec, h, flags, a) && ReadAt(odd ? i - 1 : i + 1, p.Ewe, rec, h, flags, b)))
                return false;
            value = (a + b) / 2.0;
            return true;
        }
        return false;
    }
    // The range test relies on the four admittance ids being consecutive.
    if (id >= kVarReY_InvOhm && id <= kVarPhaseY_deg) {
        double modZ = 0, phase = 0;
        if (!ZFromParts(i, rec, h, flags, p, modZ, phase)) return false;
        // Admittance is the inverse of impedance, so the modulus is inverted and the phase changes
        // sign. A modulus of 5 at -53.13 degrees gives 0.2, with a real part of 0.12 and an
        // imaginary part of 0.16. A modulus of 0 yields 0 instead of a division by zero.
        const double modY = modZ > 0 ? 1.0 / modZ : 0.0;
        const double phY = -phase * M_PI / 180.0;
        value = id == kVarReY_InvOhm    ? modY * std::cos(phY)
                : id == kVarImY_InvOhm  ? modY * std::sin(phY)
                : id == kVarAbsY_InvOhm ? modY
                                        : -phase;
        return true;
    }
    if (id == kVarRp_Ohm) return ReadAt(i, p.ReZ, rec, h, flags, value);
    if (id == kVarSinAmpl_V) return ReadAt(i, p.AbsEwe, rec, h, flags, value);
    if (id == kVarConductivity_Spcm) {
        double re = 0;
        if (!ReadAt(i, p.ReZ, rec, h, flags, re)) return false;
        value = re == 0 ? 0.0 : cellConstant / re;
        return true;
    }
    if (id == kVarControl_V || id == kVarControl_mA) {
        double mode = 0, ctrl = 0;
        if (!(ReadAt(i, p.Mode, rec, h, flags, mode) && ReadAt(i, p.Control, rec, h, flags, ctrl)))
            return false;
        const int m = static_cast<int>(mode) & 3;
        // One column holds volts or milliamperes depending on the mode of the point. If the other
        // quantity is asked for, the value stays 0 and OutOfRange is set, but the result is true.
        if ((id == kVarControl_V && m == kPointModePotential) ||
            (id == kVarControl_mA && m == kPointModeCurrent))
            value = ctrl;
        else
            flags.OutOfRange = true;
        return true;
    }
    if (id == kVarReZ_Ohm || id == kVarMinusImZ_Ohm) {
        double modZ = 0, phase = 0;
        if (!(ReadAt(i, p.ModZ, rec, h, flags, modZ) && ReadAt(i, p.PhaseZ, rec, h, flags, phase)))
            return false;
        const double r = phase * M_PI / 180.0;
        // The minus sign makes this the negated imaginary part: modulus 5 at -53.13 degrees gives
        // 3 and 4.
        value = id == kVarReZ_Ohm ? modZ * std::cos(r) : -modZ * std::sin(r);
        return true;
    }
    if (id == kVarP_W) {
        double e = 0, cur = 0;
        if (p.Ewe < 1 || !ReadAt(i, p.Ewe, rec, h, flags, e)) return false;
        // When the current column is absent or undefined at this point, the mean current takes its
        // place. Its position is -1 if it is not stored, and the nested call then computes it from
        // charge and time.
        if (!ReadAt(i, p.I, rec, h, flags, cur)) {
            // The nested call clears the flags it is given, so it gets its own.
            TPointFlags f2;
            if (!CalcPointVarValue(i, 11, p.MeanI, f2, cur, rec, h, cellConstant, p)) return false;
        }
        // Volts times milliamperes are milliwatts, hence the factor; the sign is dropped. 3.7 V at
        // -200 mA gives 0.74 W.
        value = std::fabs(e * cur) * 0.001;
        return true;
    }
    if (id == kVarMeanI_mA) {
        double dq = 0, t1 = 0, t0 = 0;
        if (!(ReadAt(i, p.Dq, rec, h, flags, dq) && ReadAt(i, p.Time, rec, h, flags, t1) &&
              ReadAt(i > 0 ? i - 1 : i, p.Time, rec, h, flags, t0)))
            return false;
        // Milliampere-hours times 3600 over seconds give milliamperes: 0.01 mAh in 36 s is 1 mA.
        // Point 0 is compared with itself, so it gives 0, as does a time that does not advance.
        value = t1 > t0 ? dq * 3600.0 / (t1 - t0) : 0.0;
        return true;
    }
    return false;
}

void CalcCopyChunks(const TFileVarRec& header, int pointSize, int32_t& chunkCount, int32_t& lastChunkBytes,
                    int32_t& lastChunkPoints, int32_t& chunkBytes, int32_t& pointsPerChunk) {
    chunkCount = lastChunkBytes = lastChunkPoints = chunkBytes = pointsPerChunk = 0;
    if (pointSize <= 0) return;
    pointsPerChunk = kReadCacheBytes / pointSize;
    const int32_t n = std::max(header.NbPoints, 0);
    // chunkCount counts full chunks and leaves out the remainder. If 76 points of 13 bytes fit in
    // a chunk, 200 points make 2 chunks and a last one of 48 points, or 624 bytes. When everything
    // fits there is one chunk of exactly n points and no remainder, even for n = 0.
    if (pointsPerChunk < n) {
        chunkCount = n / pointsPerChunk;
        lastChunkPoints = n % pointsPerChunk;
        lastChunkBytes = lastChunkPoints * pointSize;
    } else {
        chunkCount = 1;
        pointsPerChunk = n;
    }
    chunkBytes = pointsPerChunk * pointSize;
}

} // namespace lu::datafiles
