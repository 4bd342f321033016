/*
 * Runs the peak analysis on points already taken and turns its outcome into displayed numbers and
 * marks to draw. RunPeakAnalysis checks its input, puts the free baseline's ends in increasing X,
 * lets AnalysePeak fill run.Peak, then derives height, widths and charges from it. PeakMarks comes
 * last, since it reads the finished run.Peak and appends to the segments, series and surface of
 * the same run. It calls front() and back() unchecked, so it relies on the empty-input tests made
 * before it.
 */
#include "analysis/PeakAnalysisRun.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lu::analysis {

namespace {

// The baseline, height and half-height marks.
void PeakMarks(const TPeakRunInput& in, TPeakRun& run) {
    const TPeakResult& r = run.Peak;
    const TPeakBaseline& bl = r.Baseline;
    const auto& points = in.Points;
    const auto& first = points.front();
    const auto& last = points.back();
    switch (in.Kind) {
    case kPeakBaselineNone:
        run.Segments.push_back({graphs::TCursorPoint{r.Ep, 0}, graphs::TCursorPoint{r.Ep, r.Yp}});
        break;
    case kPeakBaselineManual:
        run.Segments.push_back(
            {graphs::TCursorPoint{first.X, first.Y}, graphs::TCursorPoint{last.X, last.Y}});
        break;
    case kPeakBaselineFree:
        run.BaseLine = TPeakLine{bl.Slope, bl.Offset, first.X, last.X};
        break;
    case kPeakBaselineRegression:
        run.BaseLine = TPeakLine{bl.Slope, bl.Offset, in.BasePoints.front().X, in.BasePoints.back().X};
        break;
    // The cubic has no slope and offset to draw, so it is sampled at the points' X into both
    // series.
    default:
        for (const auto& p : points) {
            run.Series[0].push_back({p.X, bl.Value(p.X)});
            run.Series[1].push_back({p.X, bl.Value(p.X)});
        }
        break;
    }
    if (in.Kind != kPeakBaselineNone)
        run.Segments.push_back({graphs::TCursorPoint{r.Ep, r.BaseY}, graphs::TCursorPoint{r.Ep, r.Yp}});
    const THalfHeight& h = r.Half;
    const TPeakBaseline& hl = r.HalfLine;
    // The invisible point lifts the pen, so the raised baseline is not joined to the baseline
    // already in this series. Its Y of 0 is a placeholder.
    if (in.Kind == kPeakBaselinePoly) {
        // The raised baseline between the crossings that were found.
        run.Series[0].push_back({h.Found1 ? h.X1 : r.Ep, 0, false});
        if (h.Found1) run.Series[0].push_back({h.X1, hl.Value(h.X1)});
        for (const auto& p : points) {
            // min and max are needed because X may run downwards, which puts X1 on either side of
            // Ep.
            const bool left = h.Found1 && p.X >= std::min(h.X1, r.Ep) && p.X <= std::max(h.X1, r.Ep);
            const bool right = h.Found2 && p.X >= std::min(r.Ep, h.X2) && p.X <= std::max(r.Ep, h.X2);
            if (left || right) run.Series[0].push_back({p.X, hl.Value(p.X)});
        }
        if (h.Found2) run.Series[0].push_back({h.X2, hl.Value(h.X2)});
    } else if (in.Kind != kPeakBaselineNone) {
        // Each half is tested alone, so a peak with one crossing still gets its half of the line.
        if (h.Found1)
            run.Segments.push_back(
                {graphs::TCursorPoint{h.X1, hl.Value(h.X1)}, graphs::TCursorPoint{r.Ep, hl.Value(r.Ep)}});
        if (h.Found2)
            run.Segments.push_back(
                {graphs::TCursorPoint{r.Ep, hl.Value(r.Ep)}, graphs::TCursorPoint{h.X2, hl.Value(h.X2)}});
    }
    if (in.DrawResult && in.Kind == kPeakBaselinePoly) {
        // Another pen lift separates the difference curve from the half-height stroke.
        run.Series[0].push_back({first.X, 0, false});
        for (const auto& p : points)
            run.Series[0].push_back({p.X, p.Y - bl.Value(p.X)});
    }
    for (const auto& p : points) {
        run.SurfaceX.push_back(p.X);
        run.SurfaceY.push_back(p.Y);
        if (in.Kind == kPeakBaselinePoly) {
            run.BaselineX.push_back(p.X);
            run.BaselineY.push_back(bl.Value(p.X));
        }
    }
    // Two ends are enough for a straight baseline; the cubic was stored point by point above.
    if (in.Kind != kPeakBaselinePoly) {
        run.BaselineX = {first.X, last.X};
        run.BaselineY = {bl.Value(first.X), bl.Value(last.X)};
    }
}

} // namespace

bool RunPeakAnalysis(const TPeakRunInput& input, TPeakRun& run, std::string& error) {
    // The marks are appended, so a reused run must be emptied first or the old ones would remain.
    run = TPeakRun{};
    error.clear();
    // Empty input returns false with no text, as error was just cleared.
    if (input.Points.empty()) return false;
    if (input.Kind == kPeakBaselineRegression && input.BasePoints.empty()) return false;
    graphs::TCursorPoint freeA = input.FreeA, freeB = input.FreeB;
    if (freeB.X < freeA.X) std::swap(freeA, freeB);
    if (!AnalysePeak(input.Points, input.BasePoints, input.Kind, freeA, freeB, run.Peak, error)) return false;
    const TPeakResult& r = run.Peak;
    const THalfHeight& h = r.Half;
    run.Height = std::fabs(r.Yp - r.BaseY);
    // With X1 = 0.20, X2 = 0.32 and Ep = 0.26, Width is 0.12 and HalfWidth 0.06. A missing
    // crossing leaves the value unset rather than 0.
    if (h.Found1 && h.Found2) run.Width = std::fabs(h.X2 - h.X1);
    if (h.Found1 && input.XIsPotential) run.HalfWidth = std::fabs(r.Ep - h.X1);
    if (!input.Times.empty()) {
        double qpos = 0, qneg = 0;
        PeakCharges(input.Points, input.Times, r.Baseline, input.ChargeFactor, qpos, qneg);
        run.ChargePos = qpos;
        run.ChargeNeg = qneg;
    }
    PeakMarks(input, run);
    return true;
}

} // namespace lu::analysis
