// The processed companion (".~kxp") beside a raw data file: a graph opens it, keeps it when it covers
// the request and rebuilds it otherwise, and reads its points. The raw file is a sound one; the
// companion is the input.
#include <algorithm>

#include "FuzzSupport.h"
#include "datafiles/DataModule.h"
#include "datafiles/ModularFile.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/VarAvailability.h"

using namespace lu::datafiles;

namespace {

void ReadCompanionPoints(TFileVarRec& header, TDataFileRec& rec) {
    const int32_t points = std::min<int32_t>(header.NbPoints, 64);
    for (int32_t i = 0; i <= points; ++i) {
        const int32_t at = i == points ? header.NbPoints - 1 : i;
        for (int k = 1; k <= header.NbVar; ++k) {
            double value = 0;
            GetPointValue(at, k, header, rec, value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    static const std::string raw = lu::fuzz::ScratchFolder() + "companion/run.kxr";
    static const bool written = lu::fuzz::WriteSampleDataFile(raw);
    if (!written) return 0;
    const std::string companion = lu::fuzz::WriteInput(data, size, "companion/run.~kxp");
    std::vector<TModuleEntry> modules;
    std::string error;
    ListModules(companion, modules, error);
    {
        TFileVarRec header;
        TDataFileRec rec;
        if (OpenFileDataCache(companion, header, rec)) ReadCompanionPoints(header, rec);
    }
    // As a graph asks for it: variables it may hold already and derived ones it may lack.
    for (const auto& ids : {std::vector<int>{4, 6}, std::vector<int>{4, 6, 7, 13, 24, 40}}) {
        TFileVarRec rawHeader, requested, procHeader;
        TDataFileRec rawRec, procRec;
        if (!OpenFileDataCache(raw, rawHeader, rawRec)) return 0;
        for (const int id : ids)
            AddVarToHeader(id, requested);
        if (BuildProcessedFile(requested, rawHeader, rawRec, procRec, procHeader) && !procRec.Cache.empty())
            ReadCompanionPoints(procHeader, procRec);
        lu::fuzz::WriteInput(data, size, "companion/run.~kxp");
    }
    return 0;
}
