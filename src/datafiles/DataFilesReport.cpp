#include "datafiles/DataFilesReport.h"

#include <mutex>

#include "foundation/GlobalsLog.h"
#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/RefElectrodes.h"

namespace lu::datafiles {

namespace {
std::mutex LogMutex;
std::vector<std::string> Lines;
} // namespace

void DataLog(const std::string& text) {
    {
        std::lock_guard<std::mutex> g(LogMutex);
        Lines.push_back(text);
        if (Lines.size() > 1000) Lines.erase(Lines.begin());
    }
    using namespace lu::foundation;
    WriteLog(text, LogCallCallback, LogToGeneralFile, LogToSecondFile, LogWithTimeStamp, LogCallbackArg);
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
    if (foundation::FindRefElectrode(name, index)) return index;
    index = 0;
    foundation::AddRefElectrode(name, potential, index);
    return index;
}

std::vector<std::string> TakeDataLogLines() {
    std::lock_guard<std::mutex> g(LogMutex);
    std::vector<std::string> out;
    out.swap(Lines);
    return out;
}

} // namespace lu::datafiles
