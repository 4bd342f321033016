/*
 * Gathers the reporting and reference-electrode calls of the data-file code and passes them to the
 * foundation layer. Log lines are also kept in a shared buffer under a lock until TakeDataLogLines
 * empties it.
 */
#include "datafiles/DataFilesReport.h"

#include <mutex>

#include "foundation/GlobalsLog.h"
#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/RefElectrodes.h"

namespace lu::datafiles {

namespace {
// The last lines written, under their lock.
struct {
    std::mutex Lock;
    std::vector<std::string> Lines;
} gReport;
} // namespace

void DataLog(const std::string& text) {
    {
        // The inner block releases the lock before the general log is called.
        std::lock_guard<std::mutex> g(gReport.Lock);
        gReport.Lines.push_back(text);
        // At most 1000 lines are kept; the oldest goes first.
        if (gReport.Lines.size() > 1000) gReport.Lines.erase(gReport.Lines.begin());
    }
    foundation::WriteLogAsSet(text);
}

void DataWarning(const std::string& text) {
    foundation::MyMessageBox(text, foundation::kProductCaption, platform::MB_ICONWARNING);
}

void DataException(const std::string& className, const std::string& routine) {
    foundation::LogException(className, routine);
}

std::string FirstRefElectrodeName() {
    std::string name = foundation::GetRefElectrodeName(0);
    return name.empty() ? std::string("(unspecified)") : name;
}

int RefElectrodeIndex(const std::string& name, float potential) {
    uint8_t index = 0;
    // An unknown name is added with its potential; for a known one the potential is ignored.
    if (foundation::FindRefElectrode(name, index)) return index;
    index = 0;
    foundation::AddRefElectrode(name, potential, index);
    return index;
}

std::vector<std::string> TakeDataLogLines() {
    std::lock_guard<std::mutex> g(gReport.Lock);
    std::vector<std::string> out;
    // Swapping empties the buffer, so a line is handed out once.
    out.swap(gReport.Lines);
    return out;
}

} // namespace lu::datafiles
