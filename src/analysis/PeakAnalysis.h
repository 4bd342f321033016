#pragma once
// Peak Analysis: the peak of marked points above one of five baselines (none, a regression line on the
// start of the selection, a manual line through its ends, a free line, a cubic through anchors at both
// ends), its half-height crossings and the charges between the points and the baseline. Refusals come
// back as the text to show.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphs/model/Trace.h"

namespace lu::analysis {

enum EPeakBaseline : uint8_t {
    kPeakBaselineNone = 0,
    kPeakBaselineRegression = 1,
    kPeakBaselineManual = 2,
    kPeakBaselineFree = 3,
    kPeakBaselinePoly = 4,
};

// A baseline: the line Slope x + Offset (regression, manual, free), the cubic c0 + c1 x + c2 x² + c3 x³,
// or 0.
struct TPeakBaseline {
    uint8_t Kind = kPeakBaselineNone;
    double Slope = 0, Offset = 0;
    std::array<double, 4> Coef{};
    double Value(double x) const;
};

// Sum of c[k] x^k.
double PolynomialValue(const std::array<double, 4>& coef, double x);

// The peak: among the points on the far side of the baseline (y >= 0 above it, y < 0 below it), the one
// farthest from it (from 0 without `useBaseline`), the later on a tie; it needs two points on each side.
bool SearchPeakPosition(const graphs::TTraceValueDynArray& points, const TPeakBaseline& baseline,
                        bool useBaseline, int& peakIndex, std::string& error);

// The regression baseline's ranges (pairs of trace indices, in increasing order): the baseline range from
// the first point to the last one within 25 % of the x distance to the peak, the peak range from the last
// point within 35 % to the end.
bool DefineCursorPosition_LinearBL(const graphs::TTraceValueDynArray& points,
                                   std::array<int32_t, 2>& peakRange, std::array<int32_t, 2>& baseRange,
                                   std::string& error);

// The cubic baseline's anchor ranges (point indices 0 <= b <= c <= n - 1): the points within 5 % of the x
// span from each end.
bool DefineCursorPosition_Poly(const graphs::TTraceValueDynArray& points, int& a, int& b, int& c, int& d,
                               std::string& error);

// The coefficients of the polynomial of degree xs.size() - 1 through the points.
bool CalcInterpolatingPolynomial(const std::vector<double>& xs, const std::vector<double>& ys,
                                 std::vector<double>& coef, std::string& error);

// The half-height crossings: X1 the first crossing of the half-height line met before the peak, X2 the
// first one met from the peak on. The half-height line is the given line (linear kinds) or the given
// cubic's chord over each segment (the baseline raised by half the peak height). Nothing for kind 0.
struct THalfHeight {
    double X1 = 0, X2 = 0;
    bool Found1 = false, Found2 = false;
};
THalfHeight SearchHalfHeightPositions(const graphs::TTraceValueDynArray& points,
                                      const TPeakBaseline& halfLine, int peakIndex);

// The positive and negative charges between the points and the baseline over time (times[i] of point i),
// in the Y unit times seconds scaled by `factor`.
void PeakCharges(const graphs::TTraceValueDynArray& points, const std::vector<double>& times,
                 const TPeakBaseline& baseline, double factor, double& qpos, double& qneg);

// The whole Peak Analysis on points already taken: baseline by its kind (the regression kind uses
// `basePoints`, the free kind the line through freeA and freeB), peak, height, half-height crossings.
struct TPeakResult {
    TPeakBaseline Baseline;
    double Correlation = 0;
    bool CorrelationValid = false;
    int PeakIndex = -1;
    double Ep = 0, Yp = 0, BaseY = 0, Mid = 0;
    TPeakBaseline HalfLine;
    THalfHeight Half;
};
bool AnalysePeak(const graphs::TTraceValueDynArray& peakPoints, const graphs::TTraceValueDynArray& basePoints,
                 uint8_t kind, graphs::TCursorPoint freeA, graphs::TCursorPoint freeB, TPeakResult& result,
                 std::string& error);
// The free baseline's first ends: parallel to the chord of the points, through (last x, last y / 2).
bool InitialFreeBaseline(const graphs::TTraceValueDynArray& points, graphs::TCursorPoint& a,
                         graphs::TCursorPoint& b, std::string& error);

} // namespace lu::analysis
