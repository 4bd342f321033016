#include "simulation/ZPageMessages.h"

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

} // namespace lu::simulation
