#include "simulation/ZPageMessages.h"

#include <algorithm>

#include "datafiles/VarAvailability.h"
#include "platform/Win1252.h"

namespace lu::simulation {

std::string CannotReadPointText(int32_t index, int var, bool noNumber) {
    std::string text = "cannot read point " + std::to_string(index);
    if (noNumber) text += ": its " + datafiles::VarTitleName(datafiles::GetVarTitle(var)) + " is no number";
    return text;
}

std::string PointReadFault(int32_t index, int column, datafiles::TFileVarRec& header,
                           datafiles::TDataFileRec& rec) {
    double value = 0;
    const uint8_t* read = nullptr;
    bool outOfRange = false, truncated = false;
    const bool decoded =
        datafiles::GetPointVarData(index, column, header, rec, value, &read, outOfRange, truncated);
    // Read but not decoded: the value stored there is no number.
    const bool noNumber = !decoded && read && column >= 1 && column <= header.NbVar;
    return CannotReadPointText(index, noNumber ? header.VarIds[static_cast<size_t>(column - 1)] : 0,
                               noNumber);
}

std::string CyclesText(std::vector<int32_t> cycles) {
    std::sort(cycles.begin(), cycles.end());
    cycles.erase(std::unique(cycles.begin(), cycles.end()), cycles.end());
    std::string runs;
    for (size_t k = 0; k < cycles.size();) {
        size_t last = k;
        while (last + 1 < cycles.size() && cycles[last + 1] == cycles[last] + 1)
            ++last;
        if (!runs.empty()) runs += ", ";
        runs += std::to_string(cycles[k]);
        // Two in a row are both named, more by the first and the last.
        if (last == k + 1) runs += ", " + std::to_string(cycles[last]);
        if (last > k + 1) runs += " to " + std::to_string(cycles[last]);
        k = last + 1;
    }
    return (cycles.size() == 1 ? "cycle " : "cycles ") + runs;
}

std::string UnsavedCyclesText(const std::string& fitFile, const std::vector<int32_t>& cycles,
                              const std::string& reason) {
    return "The results of " + CyclesText(cycles) + " could not be written to " +
           platform::ReadableName(fitFile) + " : " + reason + " !";
}

} // namespace lu::simulation
