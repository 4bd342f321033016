/*
 * Computes a companion data file of derived variables from the points of a raw data file, and
 * clears a folder of hidden companions whose data file is gone. BuildProcessedFile decides whether
 * the companion on disk can stay or must be written again, and hands the writing to
 * WriteKXPheaderBin. That routine reads raw points through one cache, fills a second cache with
 * computed points and appends it to the companion batch by batch. When the raw file belongs to a
 * channel, the result is also published in the shared channel tables, whose entries are touched
 * under ChannelTablesLock. The rest are the file name, cache and header checks these steps rely
 * on.
 */
#include "datafiles/ProcessedFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <mutex>

#include "datafiles/DataFileWriter.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/DerivedVars.h"
#include "datafiles/FileAccess.h"
#include "datafiles/Services.h"
#include "datafiles/VarAvailability.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUtils.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/HiddenMark.h"
#include "platform/Win1252.h"

namespace lu::datafiles {

namespace {

std::string Upper(std::string s) {
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Compares text only, so two spellings of the same path count as different; BuildProcessedFile
// adds IsSameFile for that case.
bool SameName(const std::string& a, const std::string& b) {
    return Upper(a) == Upper(b);
}

// Position of the extension's dot in the name part; npos when none.
size_t ExtensionDot(const std::string& name) {
    // A dot in a folder name is no extension: in "run.1/cell" the last dot is at 3, before the
    // slash at 5, so the result is npos.
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}

// Both numbers count from 1, which is why the device entries are indexed with f - 1 once this
// check has passed.
bool ValidChannelEntry(int c, int f) {
    return c >= 1 && c <= foundation::kChannelCount && f >= 1 && f <= foundation::kFileEntryCount;
}

void RemoveFile(const std::string& name) {
    platform::DeleteFile(name);
}

// The bound service decides when there is one; otherwise the name without its folder must begin
// with GRAPHTYPE in any letter case.
bool PredefinedStyle(const std::string& fileName) {
    auto& seam = DataFilesServices().IsPredefinedStyleFile;
    if (seam.Bound()) {
        try {
            return seam.Get()(fileName);
        } catch (...) {
            return true; // in doubt, keep the file
        }
    }
    return Upper(ExtractFileName(fileName)).rfind("GRAPHTYPE", 0) == 0;
}

} // namespace

// The new extension must have its dot and be 4 or 5 characters long in total. False leaves the
// name untouched, and is also the answer when the name already has that extension in any letter
// case, so callers cannot take true for "the name ends in newExt".
bool ChangeFileExtS(std::string& name, size_t maxLength, const std::string& newExt) {
    if (newExt.size() < 4 || newExt.size() > 5 || newExt[0] != '.') return false;
    const size_t dot = ExtensionDot(name);
    const std::string current = dot == std::string::npos ? std::string() : name.substr(dot);
    if (SameName(current, newExt)) return false;
    std::string result = (dot == std::string::npos ? name : name.substr(0, dot)) + newExt;
    if (result.size() > maxLength) return false;
    name = result;
    return true;
}

// Keeps the first three characters and the file name, and replaces the folders nearest the file
// with "...". For "C:\data\run1\cell.kxr" (21 characters) a width of 20 gives
// "C:\data\...\cell.kxr" and a width of 16 gives "C:\...\cell.kxr". Widths below 10 count as 10.
// The full name comes back when even the shortest form is too wide, so the result may exceed the
// width.
std::string ShortenFileName(const std::string& name, int width) {
    const size_t w = static_cast<size_t>(std::max(width, 10));
    if (name.size() <= w || name.size() <= 3) return name;
    const std::string head = name.substr(0, 3);
    const std::string rest = name.substr(3);
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t i = 0; i < rest.size(); ++i)
        if (rest[i] == '\\' || rest[i] == '/') {
            parts.push_back(rest.substr(from, i + 1 - from)); // with its separator
            from = i + 1;
        }
    const std::string file = rest.substr(from);
    if (parts.empty()) return name;
    const char sep = parts.back().back();
    for (size_t dropped = 1; dropped <= parts.size(); ++dropped) {
        std::string s = head;
        for (size_t k = 0; k + dropped < parts.size(); ++k)
            s += parts[k];
        s += std::string("...") + sep + file;
        if (s.size() <= w) return s;
    }
    return name;
}

// The suffix goes on a copy under a wide limit, so that maxLength is tested here. On false, result
// still holds the name with .kxp but without the suffix.
bool MakeCRProcessedName(const std::string& name, std::string& result, size_t maxLength) {
    result = name;
    const size_t dot = ExtensionDot(result);
    result = (dot == std::string::npos ? result : result.substr(0, dot)) + ".kxp";
    if (result.size() > maxLength) return false;
    std::string withSuffix = result;
    foundation::AddFileNameSuffix(withSuffix, "_cR", true, 4096);
    if (withSuffix.size() > maxLength) return false;
    result = withSuffix;
    return true;
}

// The bounds of -1 mark a cache that holds no point; the other fields of the record, such as its
// file name, stay as they are.
void ResetReadCache(TDataFileRec& rec) {
    rec.Cache = {};
    rec.CacheCapacity = 0;
    rec.CacheSize = 0;
    rec.FirstCachedPoint = rec.LastCachedPoint = -1;
}

// Reads the header from disk only when rawHeader has no variables yet, and then fills the caller's
// rawHeader as a side effect. The message is emptied on success.
bool CheckSavedFile(TFileVarRec& rawHeader, const std::string& rawFileName, int channel,
                    std::string& message) {
    const std::string n = std::to_string(channel);
    if (rawFileName.empty()) {
        message = "No saved file defined on channel " + n + " !";
        return false;
    }
    if (!DataFileExists(rawFileName)) {
        message =
            "Channel " + n + " saved file (" + platform::ReadableName(rawFileName) + ") does not exist !";
        return false;
    }
    if (rawHeader.NbVar == 0) {
        TDataFileRec rec;
        int handle = -1;
        int64_t size = 0;
        const bool read = OpenDataFileHeader(rawFileName, handle, rawHeader, size, rec);
        CloseFileSafe(handle);
        if (!read || rawHeader.NbVar == 0) {
            message = "Invalid saved file header (" + platform::ReadableName(rawFileName) + ") on channel " +
                      n + " !";
            return false;
        }
    }
    message.clear();
    return true;
}

// Writes the companion named by procRec with the variables listed in procHeader, and only when
// rebuild is 1. On success both records describe the new file; on a failure after that first test
// both are cleared, so a caller that needs the old contents must save them first.
bool WriteKXPheaderBin(TFileVarRec& rawHeader, const TDataFileRec& rawRec, TFileVarRec& procHeader,
                       int rebuild, TDataFileRec& procRec) {
    if (rebuild != 1) return false;
    // Both names are copied because procRec is cleared below, while the companion's name is still
    // needed to create the file or remove it.
    const std::string rawName = rawRec.FileName;
    const std::string companion = procRec.FileName;
    int c = 0, f = 0;
    const bool recorded = foundation::FindChannelOfFile(rawName, 255, c, f) && ValidChannelEntry(c, f);
    double startTime = 0;
    if (recorded) {
        std::lock_guard lock(foundation::ChannelTablesLock());
        const int32_t kept = foundation::ChannelFileTable(c, f).FileVariables.NbPoints;
        // The larger count wins, so a raw header that lags behind the channel table still yields
        // the points the table counts. With 480 in the header and 500 in the table, 500 are
        // processed.
        rawHeader.NbPoints = std::max(rawHeader.NbPoints, kept);
        startTime = foundation::DeviceTable(c).Entries[static_cast<size_t>(f - 1)].StartTime;
    }
    bool created = false, overwritten = false;
    // Shared exit for failures. It captures the two flags by reference and so sees their values at
    // the time of the call: a failure before the companion is touched leaves an existing file on
    // disk, a later one removes it.
    auto stop = [&] {
        if (recorded) {
            std::lock_guard lock(foundation::ChannelTablesLock());
            foundation::DeviceTable(c).Entries[static_cast<size_t>(f - 1)].ProcessedAvailable = 0;
        }
        ClearFileRecord(procHeader, procRec);
        // A companion this build created, or already emptied to write it again, holds nothing usable.
        if (created || overwritten) RemoveFile(companion);
        return false;
    };
    std::string message;
    if (!CheckSavedFile(rawHeader, rawName, c, message)) return stop();

    // The write cache.
    foundation::ClearFileData(procRec, false);
    procRec.FileName = companion;
    procHeader.NbPoints = 0;
    int16_t pointSize = 0;
    TVarOffsets offsets{};
    CalcFromXLQheader(procHeader, pointSize, offsets, true);
    // Tested before any file is created, so a header that gives no point size costs no existing
    // companion.
    if (pointSize <= 0) return stop();

    if (DataFileExists(companion)) {
        if (platform::IsFileHidden(companion)) platform::SetFileHidden(companion, false);
    } else {
        created = true;
    }
    int handle = -1;
    std::string error;
    const bool made = CreateDataFileDefault(procRec, handle, procHeader, {}, error);
    CloseFileSafe(handle);
    // Set before the result is tested, because a failed creation may already have emptied the old
    // file.
    overwritten = true;
    if (!made) {
        DataLog("WriteKXPheaderBin() failed : " + error + " !");
        return stop();
    }
    // Whole points only, and at least one even if a point exceeds the byte budget. For example, a
    // budget of 1000 bytes and points of 24 bytes would give 41 points, 984 bytes. The division
    // needs the PointSize of the record just created.
    const int32_t perCache = std::max(1, kReadCacheBytes / procRec.PointSize);
    procRec.Cache.assign(static_cast<size_t>(perCache) * static_cast<size_t>(procRec.PointSize), 0);
    procRec.CacheCapacity = perCache;
    procRec.CacheSize = perCache * procRec.PointSize;
    procRec.FirstCachedPoint = 0;
    procRec.LastCachedPoint = perCache - 1;

    TColumnMap map;
    double xFactor = 0, x0 = 0;
    if (!CheckDerivedSources(rawHeader, procHeader, rawName, map, xFactor, x0)) return stop();
    TDerivedVarState state;
    bool defaultArea = false;
    InitDerivedVarState(state, xFactor, x0, GetElectrodeAreaCm2(rawRec, defaultArea));

    // The raw points, read through a cache of their own.
    TFileVarRec readHeader;
    TDataFileRec reader;
    if (!OpenFileDataCache(rawName, readHeader, reader)) return stop();
    reader.ExpCode = rawRec.ExpCode;
    // The reader must accept the same range of points as the loop, whose count may exceed the one
    // in the file's own header.
    readHeader.NbPoints = rawHeader.NbPoints;
    const int32_t count = rawHeader.NbPoints;
    // The points go in ascending order with one state passed along from call to call, and the
    // batches are appended in that same order.
    for (int32_t i = 0; i < count; ++i) {
        int code = 0;
        if (!ComputeDerivedPoint(i, map, readHeader, reader, procHeader, procRec, state, code)) {
            DataLog("WriteKXPheaderBin() failed : point " + std::to_string(i) + " of " +
                    ShownFileName(rawName) +
                    (code == kDerivedStoreFailed ? " cannot be stored" : " cannot be read") + " !");
            return stop();
        }
        // Writes the batch when the window is full or the points end, then moves the window on.
        // With perCache 100 and 250 points the batches are 0 to 99, 100 to 199 and 200 to 249, the
        // last one sized by its 50 points and not by the cache.
        if (i >= procRec.LastCachedPoint || i == count - 1) {
            const int32_t bytes = (i - procRec.FirstCachedPoint + 1) * procRec.PointSize;
            if (!AppendDataToFile(procRec.Cache.data(), bytes, procHeader, 0, procRec)) return stop();
            procRec.FirstCachedPoint = i + 1;
            procRec.LastCachedPoint = i + perCache;
        }
    }
    // The window now lies past the last point written, so it is marked empty before the record is
    // copied or returned.
    procRec.FirstCachedPoint = procRec.LastCachedPoint = -1;

    if (recorded) {
        std::lock_guard lock(foundation::ChannelTablesLock());
        auto& device = foundation::DeviceTable(c);
        if (device.AutoTextExport != 0) {
            std::string textName = companion;
            bool exported = ChangeFileExtS(textName, 255, ".kxt");
            if (exported) {
                auto& writer = DataFilesServices().WriteTextDataFile;
                try {
                    exported = writer.Bound() && writer.Get()(companion, textName, startTime);
                } catch (...) {
                    exported = false;
                }
            }
            // A failed, throwing or unbound text export switches the option off for the device, so
            // later builds do not try again; the companion itself still counts as built.
            if (!exported) device.AutoTextExport = 0;
        }
        auto& entry = device.Entries[static_cast<size_t>(f - 1)];
        entry.ProcessedAvailable = 1;
        entry.FileVariables = procHeader;
        entry.FileData = procRec; // the copy owns a cache of its own
        // Keeps the size that the copied CacheCapacity and CacheSize announce, but drops the bytes
        // of the last batch.
        entry.FileData.Cache.assign(static_cast<size_t>(perCache) * static_cast<size_t>(procRec.PointSize),
                                    0);
    }
    // The companion is an ordinary file of the folder: a hidden mark left on it is taken off.
    if (platform::IsFileHidden(companion)) platform::SetFileHidden(companion, false);
    return true;
}

// False means the request was refused at the checks. True does not promise a new companion: a
// failed build also returns true and is told by rawRec.ProcessedFailed, which stays unchanged when
// no rebuild was needed.
bool BuildProcessedFile(const TFileVarRec& requested, TFileVarRec& rawHeader, TDataFileRec& rawRec,
                        TDataFileRec& procRec, TFileVarRec& procHeader) {
    if (rawRec.FileName.empty() || rawHeader.NbVar < 1 || requested.NbVar < 1 ||
        !DataFileExists(rawRec.FileName))
        return false;
    std::string companion = rawRec.FileName;
    if (!ChangeFileExtS(companion, 255, kProcessedExt)) return false;
    // A data file opened under its companion's name (or with a link there to it) is never rebuilt over.
    if (SameName(companion, rawRec.FileName) || platform::IsSameFile(companion, rawRec.FileName))
        return false;
    const bool exists = DataFileExists(companion);
    // Records that describe another file are replaced by those of the companion on disk. If it
    // cannot be opened they stay cleared, which leads to the full rebuild below.
    if (!SameName(procRec.FileName, companion) && exists) {
        ClearFileRecord(procHeader, procRec);
        if (!OpenFileDataCache(companion, procHeader, procRec)) ClearFileRecord(procHeader, procRec);
    }
    // Taken before variables are added to the header, since a failed write clears both records and
    // these copies bring them back.
    const TFileVarRec savedHeader = procHeader;
    const TDataFileRec savedRec = procRec;

    bool rebuild = false;
    int c = 0, f = 0;
    const bool named = SameName(procRec.FileName, companion) && exists;
    // An existing companion is extended when its point count equals the raw one or the raw file is
    // found on a channel; its own variables stay and missing ones are added. If none is missing,
    // nothing is written. Otherwise, say 480 points against 500 and no channel, it is replaced
    // with the requested variables alone.
    if (named && (procHeader.NbPoints == rawHeader.NbPoints ||
                  foundation::FindChannelOfFile(rawRec.FileName, 255, c, f))) {
        const int n = std::min<int>(requested.NbVar, kMaxFileVars);
        for (int k = 0; k < n; ++k) {
            const int id = requested.VarIds[static_cast<size_t>(k)];
            // A variable that the header does not accept causes no rebuild by itself.
            if (!HasVar(id, procHeader) && AddVarToHeader(id, procHeader)) rebuild = true;
        }
    } else {
        procHeader = requested;
        procRec.FileName = companion;
        rebuild = true;
    }
    if (rebuild) {
        if (WriteKXPheaderBin(rawHeader, rawRec, procHeader, 1, procRec)) {
            rawRec.ProcessedFailed = 0;
            // Read back through a cache of its own.
            TFileVarRec header;
            TDataFileRec rec;
            // If the new file cannot be reopened, the records left by the write stay in use.
            if (OpenFileDataCache(companion, header, rec)) {
                procHeader = header;
                procRec = std::move(rec);
            }
        } else {
            procHeader = savedHeader;
            procRec = savedRec;
            rawRec.ProcessedFailed = 1;
        }
    }
    return true;
}

// Each pair gives a companion's extension and that of the data file it depends on: a hidden
// "cell.kgr" goes when the folder has no "cell.kxr". The part before the extension must match
// exactly, letter case included.
void CleanupHiddenCompanions(const std::string& folder) {
    static const std::pair<const char*, const char*> kPairs[] = {
        {".kgr", ".kxr"}, {".kxp", ".kxr"}, {".~kxp", ".kxr"}, {".kgt", ".kxt"}, {".kgp", ".kxp"}};
    std::error_code ec;
    // The data files of the folder by name without extension, their extensions in capitals: a data file
    // keeps its companions whatever the letter case of its extension ("CELL.KXR" has the style "CELL.kgr").
    std::set<std::pair<std::string, std::string>> dataFiles;
    // The set is filled once, before any removal, so a .kxp deleted for one pair still counts as
    // present for the .kgp of a later pair.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().string();
        const size_t dot = ExtensionDot(name);
        if (dot != std::string::npos) dataFiles.emplace(name.substr(0, dot), Upper(name.substr(dot)));
    }
    ec.clear();
    for (const auto& [maskExt, dataExt] : kPairs) {
        // Names are collected first and removed after the scan, so the folder does not change
        // under its own iterator.
        std::vector<std::string> doomed;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string name = it->path().string();
            const size_t dot = ExtensionDot(name);
            if (dot == std::string::npos || !SameName(name.substr(dot), maskExt)) continue;
            // Only hidden files are candidates; a visible file with the same extension is kept
            // even without its data file.
            if (!platform::IsFileHidden(name)) continue;
            if (dataFiles.count({name.substr(0, dot), Upper(dataExt)}) != 0) continue;
            if (PredefinedStyle(name)) continue;
            doomed.push_back(name);
        }
        for (const auto& name : doomed)
            RemoveFile(name);
    }
}

} // namespace lu::datafiles
