#pragma once
// The Peak Analysis tool on points already taken: the peak above its baseline (see PeakAnalysis.h), the
// values the page shows, and the marks to draw over the trace (baseline, height and half-height lines,
// the result series and the shaded charge), in the trace's axes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/PeakAnalysis.h"
#include "graphs/model/Trace.h"

namespace lu::analysis {

struct TPeakRunInput {
    graphs::TTraceValueDynArray Points;     // the peak's points
    graphs::TTraceValueDynArray BasePoints; // the regression baseline's points
    uint8_t Kind = kPeakBaselineNone;
    graphs::TCursorPoint FreeA, FreeB; // the free baseline's ends, in any order
    bool DrawResult = false;           // the points less the baseline (cubic baseline only)
    bool XIsPotential = false;         // Ep-Ep/2 is given for a potential X only
    // The points' times (s) for the charges (empty: no charges) and the factor of the Y unit to mA.
    std::vector<double> Times;
    double ChargeFactor = 1;
};

// A point of a result series; an invisible one starts a new stroke.
struct TPeakSeriesPoint {
    double X = 0, Y = 0;
    bool Visible = true;
};
struct TPeakLine {
    double Slope = 0, Offset = 0, X1 = 0, X2 = 0;
};

struct TPeakRun {
    TPeakResult Peak;
    double Height = 0;                          // |Yp - baseline at Ep|
    std::optional<double> Width, HalfWidth;     // between the half-height crossings; Ep-Ep/2
    std::optional<double> ChargePos, ChargeNeg; // Y unit times s, scaled by the charge factor
    // Marks, drawn in this order: the baseline line, the segments, then the two result series.
    std::optional<TPeakLine> BaseLine;
    std::vector<std::array<graphs::TCursorPoint, 2>> Segments;
    std::array<std::vector<TPeakSeriesPoint>, 2> Series;
    // The shaded charge: the points and the baseline under them.
    std::vector<double> SurfaceX, SurfaceY, BaselineX, BaselineY;
};

// The analysis; false with the text to show (empty for an end already said) when the baseline or the
// peak cannot be found.
bool RunPeakAnalysis(const TPeakRunInput& input, TPeakRun& run, std::string& error);

} // namespace lu::analysis
