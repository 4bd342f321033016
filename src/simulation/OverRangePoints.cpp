/*
 * Sorts a trace's points by the error flag recorded in its data file, keeps the unflagged ones and
 * describes the rest in a short text with their frequency range. The caller's points are replaced
 * only when at least one was taken out.
 */
#include "simulation/OverRangePoints.h"

#include <algorithm>
#include <cmath>

#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "foundation/LuFormat.h"

namespace lu::simulation {

TPointsAside LeaveOverRangePointsAside(graphs::TTrace& trace, graphs::TTraceValueDynArray& points) {
    TPointsAside aside;
    int flag = 0, freq = 0;
    if (!datafiles::FindVarPosition(trace.FileVariables, datafiles::kVarError, flag)) return aside;
    const bool frequencies = datafiles::FindVarPosition(trace.FileVariables, datafiles::kVarFreq_Hz, freq);
    graphs::TTraceValueDynArray kept;
    kept.reserve(points.size());
    for (const graphs::TTraceValue& p : points) {
        double beyond = 0;
        // A flag that cannot be read counts as not set, so the point is kept.
        if (!datafiles::GetPointValue(p.DataIndex, flag, trace.FileVariables, trace.FileRecord, beyond) ||
            beyond == 0) {
            kept.push_back(p);
            continue;
        }
        ++aside.Count;
        double f = 0;
        // A point without a readable, positive frequency is still counted but does not affect the
        // range.
        if (frequencies &&
            datafiles::GetPointValue(p.DataIndex, freq, trace.FileVariables, trace.FileRecord, f) && f > 0) {
            // NaN marks that no frequency has been seen yet, so the first one sets both limits.
            aside.LowFreq_Hz = std::isnan(aside.LowFreq_Hz) ? f : std::min(aside.LowFreq_Hz, f);
            aside.HighFreq_Hz = std::isnan(aside.HighFreq_Hz) ? f : std::max(aside.HighFreq_Hz, f);
        }
    }
    if (aside.Count == 0) return aside;
    const auto hertz = [](double f) { return foundation::FormatGeneral(f, 4, '.') + " Hz"; };
    points = std::move(kept);
    aside.Text = std::to_string(aside.Count) + (aside.Count == 1 ? " point" : " points") +
                 " measured beyond a range left aside";
    // Equal limits are shown as one frequency; without limits the text ends after the count.
    if (!std::isnan(aside.LowFreq_Hz))
        aside.Text += aside.LowFreq_Hz == aside.HighFreq_Hz
                          ? " (" + hertz(aside.LowFreq_Hz) + ")"
                          : " (" + hertz(aside.LowFreq_Hz) + " to " + hertz(aside.HighFreq_Hz) + ")";
    return aside;
}

} // namespace lu::simulation
