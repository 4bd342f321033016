/*
 * Turns a run of a data file's points into parallel X and Y arrays. Both variables must be
 * available; their positions are then looked up once, and the loop computes the two values of each
 * point together. Each kept point adds one element to both arrays, so x and y grow in step.
 */
#include "graphs/windows/TracePoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "datafiles/DataModule.h"
#include "datafiles/VarAvailability.h"

namespace lu::graphs {

bool IsVarAvailable(const foundation::TFileVarRec& header, const foundation::TDataFileRec& rec, int id) {
    return datafiles::IsVarAvailable(id, header, rec);
}

int32_t ReadTracePoints(foundation::TFileVarRec& header, foundation::TDataFileRec& rec, int xVar, int yVar,
                        int32_t first, std::vector<double>& x, std::vector<double>& y) {
    if (!IsVarAvailable(header, rec, xVar) || !IsVarAvailable(header, rec, yVar)) return 0;
    int xPos = 0, yPos = 0;
    datafiles::FindVarPosition(header, xVar, xPos);
    datafiles::FindVarPosition(header, yVar, yPos);
    const datafiles::TVarPositions positions = datafiles::FindVarPositions(header);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int32_t added = 0;
    // A negative `first` starts at point 0. NbPoints has to be read again on each pass, because
    // CalcPointVarValue gets the header as a writable reference and the count can shrink during
    // the loop.
    for (int32_t i = std::max<int32_t>(first, 0); i < header.NbPoints; ++i) {
        datafiles::TPointFlags fx, fy;
        double vx = 0, vy = 0;
        const bool okX = datafiles::CalcPointVarValue(i, xVar, xPos, fx, vx, rec, header, 1.0, positions);
        const bool okY = datafiles::CalcPointVarValue(i, yVar, yPos, fy, vy, rec, header, 1.0, positions);
        // A point cut short by the writer ends the trace (the reader lowered the header's count).
        if (fx.Truncated || fy.Truncated || i >= header.NbPoints) break;
        if (okX && okY && std::isfinite(vx) && std::isfinite(vy)) {
            x.push_back(vx);
            y.push_back(vy);
        } else {
            x.push_back(nan);
            y.push_back(nan);
        }
        ++added;
    }
    return added;
}

} // namespace lu::graphs
