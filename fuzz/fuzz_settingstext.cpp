// The settings description at the head of a text log (KXL) or a text data file: the description read
// into the settings records, the change entries one after the other, and the log rendered again as the
// log viewer and the text export do.
#include "FuzzSupport.h"
#include "datafiles/LogHistory.h"
#include "datafiles/Services.h"
#include "instruments/InstrumentCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "textio/SettingsDescription.h"
#include "textio/SettingsTextReader.h"

using namespace lu;

namespace {

constexpr int kMaxChanges = 1000;

void PrepareTables() {
    static const bool ready = [] {
        datafiles::DataFilesServices().CurrentRangeName.Bind(
            [](int entry) { return instruments::CurrentRangeName(entry); });
        return true;
    }();
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    PrepareTables();
    const std::string path = fuzz::WriteInput(data, size, "settings/run.kxl");
    {
        textio::TSettingsHistoryReader reader;
        datafiles::TLogHead head;
        if (reader.ReadSettingsText(path, head)) {
            bool end = false;
            for (int k = 0; k < kMaxChanges && !end; ++k) {
                datafiles::TLogChange change;
                reader.ReadSettingsChange(change, end);
            }
        }
    }
    textio::TSettingsText settings;
    textio::ReadSettingsFile(path, settings);
    textio::TLinesTarget memo;
    datafiles::TSettingsOutput out;
    out.Target = datafiles::stList;
    out.Form = &memo;
    textio::TSettingsHistoryWriter writer(catalogue::TechniqueTables(), out, "", "", settings.ExtDevice,
                                          settings.CustomUnits);
    textio::TSettingsHistoryReader reader;
    datafiles::RenderTextLogFile(path, reader, writer);
    return 0;
}
