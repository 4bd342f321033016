// The program's own text data files (KXT, and the older "XLQ ASCII FILE" texts) opened as data files:
// the text converted into a temporary modular file, which is then read as the opener reads it.
#include <algorithm>

#include "FuzzSupport.h"
#include "datafiles/DataModule.h"
#include "datafiles/Services.h"
#include "datafiles/SettingsModule.h"
#include "instruments/InstrumentCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "textio/TextDataReader.h"

using namespace lu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    static const bool tables = [] {
        datafiles::DataFilesServices().CurrentRangeName.Bind(
            [](int entry) { return instruments::CurrentRangeName(entry); });
        return true;
    }();
    (void)tables;
    const std::string text = fuzz::WriteInput(data, size, "textdata/run.kxt");
    const std::string target = fuzz::ScratchFolder() + "textdata/run.kxr";
    if (!textio::ConvertTextDataFile(target, text)) return 0;
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    if (datafiles::OpenFileData(target, header, rec)) {
        const int32_t points = std::min<int32_t>(header.NbPoints, 64);
        for (int32_t i = 0; i < points; ++i)
            for (int k = 1; k <= header.NbVar; ++k) {
                double value = 0;
                datafiles::GetPointValue(i, k, header, rec, value);
            }
    }
    datafiles::TFileSettings settings;
    int handle = -1;
    datafiles::LoadFileSettings(handle, target, true, settings);
    return 0;
}
