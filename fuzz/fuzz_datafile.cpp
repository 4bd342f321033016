// The modular data file (KXR, KXP, graph-style companions): the module chain and every module's reader
// (settings, external devices, custom units, data and points, LOG, comments, loop indexes).
#include <algorithm>

#include "FuzzSupport.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LogModule.h"
#include "datafiles/ModularFile.h"
#include "datafiles/Recording.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/VarAvailability.h"

using namespace lu::datafiles;

namespace {

// Every value of the first points and of the last one, stored and computed.
void ReadPoints(const std::string& path) {
    TFileVarRec header;
    TDataFileRec rec;
    ClearFileRecord(header, rec);
    if (!OpenFileDataCache(path, header, rec)) return;
    ReadFileCellSummary(path, rec);
    const TVarPositions positions = FindVarPositions(header);
    const std::vector<int> computed = GetCalcVarIds(rec.ExpCode, header);
    const int32_t points = std::min<int32_t>(header.NbPoints, 64);
    // The extra round at i == points reads the last point: 200 points give indexes 0 to 63 and
    // then 199, while 5 points give 0 to 4 and then 4 again. With no points the single round asks
    // for index -1.
    for (int32_t i = 0; i <= points; ++i) {
        const int32_t at = i == points ? header.NbPoints - 1 : i;
        // Variables are numbered from 1 here, points from 0.
        for (int k = 1; k <= header.NbVar; ++k) {
            double value = 0;
            const uint8_t* field = nullptr;
            bool outOfRange = false, truncated = false;
            GetPointVarData(at, k, header, rec, value, &field, outOfRange, truncated);
            uint8_t mode = 0;
            GetPointMode(at, k, header, rec, mode);
        }
        for (const int id : computed) {
            TPointFlags flags;
            double value = 0;
            int index = -1;
            // A computed variable is evaluated only when GetVarIndex finds an index for it in this
            // file.
            if (GetVarIndex(header, rec, id, index))
                CalcPointVarValue(at, id, index, flags, value, rec, header, 1.0, positions);
        }
    }
    int model = 0, v1 = 0, v2 = 0;
    ReadFileDeviceInfo(rec, model, v1, v2);
    ClearFileRecord(header, rec);
}

void ReadLog(const std::string& path) {
    int handle = -1;
    TLogHead head;
    int64_t dataPos = 0;
    TModuleHeader mh;
    // ChangeCount comes from the input, so the walk is capped at 64 changes. They are read one
    // after another through the same handle, so the first failure ends it.
    if (ReadLogModuleHead(handle, path, true, head, dataPos, mh))
        for (int c = 0; c < head.ChangeCount && c < 64; ++c) {
            TLogChange change;
            if (!ReadLogChange(handle, head, change)) break;
        }
    // Reached whether or not the head could be read, so a handle opened by a failed read is closed
    // too.
    CloseFileSafe(handle);
}

} // namespace

// Most readers get the path and open the file themselves, and their results are ignored, so a
// module that one of them refuses does not keep the input from the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    const std::string path = lu::fuzz::WriteInput(data, size, "input.kxr");
    std::vector<TModuleEntry> modules;
    std::string error;
    ListModules(path, modules, error);
    int handle = -1;
    TFileSettings settings;
    LoadFileSettings(handle, path, true, settings);
    CloseFileSafe(handle);
    TExtDevConfig ext;
    LoadFileExtDevice(path, ext);
    TTextIDstrDynArray units;
    LoadFileCustomUnits(path, units);
    std::string comments;
    ReadCommentsModule(path, comments);
    int16_t code = 0;
    ReadFileTechID(path, code);
    int32_t techID = 0;
    TParamBlock block;
    TTechniqueSettings techniqueSettings;
    std::string reason;
    GetParamsFromFile(path, techID, block, techniqueSettings, reason);
    ReadPoints(path);
    ReadLog(path);
    // The same table is passed to all three loop readers, so the later ones may start from a table
    // that is already filled.
    TLoopTable loops;
    GetFileLoops(path, loops);
    // The same bytes as a loop index text and as a text data file's loop lines.
    ReadLoopIndexText(path, loops);
    ReadTextFileLoops(path, loops);
    // A processed companion of derived variables built from the input.
    TFileVarRec raw, processed, requested;
    TDataFileRec rawRec, procRec;
    // ReadPoints kept its header and record to itself, so the file is opened again here. The cycle
    // range and the build both need the raw header and record this call fills, hence the guard.
    if (OpenFileDataCache(path, raw, rawRec)) {
        int32_t first = 0, last = 0;
        GetCycleRange(raw, rawRec, first, last);
        // The requested header carries only ids; BuildProcessedFile takes the data from the raw
        // file.
        for (int id : {7, 13, 24, 40, 124, 132, 437, 440})
            AddVarToHeader(id, requested);
        BuildProcessedFile(requested, raw, rawRec, procRec, processed);
    }
    return 0;
}
