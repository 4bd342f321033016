#pragma once
// Points measured while a signal was beyond its range: the recording marks them with the flag "error" (the
// overflows the instrument gives with their data); their amplitudes, and the impedance made of them, are
// what the range held, not the cell's. The impedance tools leave them aside and say which they were.
#include <limits>
#include <string>

#include "graphs/model/Trace.h"

namespace lu::simulation {

struct TPointsAside {
    int Count = 0;
    double LowFreq_Hz = std::numeric_limits<double>::quiet_NaN(); // of the points left aside (NaN: none)
    double HighFreq_Hz = std::numeric_limits<double>::quiet_NaN();
    // "<n> points measured beyond a range left aside (<f1> Hz to <f2> Hz)"; empty when none was.
    std::string Text;
};

// Takes out of `points` those whose flag "error" the trace's file sets (none when the file records no such
// flag, or a flag cannot be read); what was taken out. The points keep their order.
TPointsAside LeaveOverRangePointsAside(graphs::TTrace& trace, graphs::TTraceValueDynArray& points);

} // namespace lu::simulation
