/*
 * Numbers voltammetry points by cycle as they arrive, from the sign of a fitted slope. AddPoint
 * stamps each point, feeds a sliding window, lets SlopeStep count turns and ApplyBoundaryRule move
 * the cycle number, then queues a copy for output. The second turn arms the detector and fixes the
 * boundary rule until Reset.
 */
#include "instruments/CvLinearCycles.h"

#include "foundation/LuException.h"
#include "foundation/LuGuards.h"

namespace lu::instruments {

TCycleDetectionCVA::TCycleDetectionCVA(uint8_t mode) : FMode(mode) {
    if (FMode == 2) FRefIndex = kWindowSize - 1;
    Reset();
}

void TCycleDetectionCVA::Reset() {
    FArmed = false;
    FStartCaptured = false;
    FTurns = 0;
    FCycle = 0;
    FPrevSlope = 0;
    FSlope = 0;
    FStartE = kUnset;
    FTurn1E = kUnset;
    FTurn2E = kUnset;
    FWindow.clear();
    FOutput.clear();
    FRule = EBoundaryRule::Turning;
}

void TCycleDetectionCVA::AddPoint(TRecordedPointPtr point, bool /*flush*/) {
    if (!point) return;
    foundation::GuardedVoid(this, "AddPoint", {}, [&] {
        if (!FStartCaptured) {
            FStartE = point->Ewe_V;
            FStartCaptured = true;
        }
        point->CycleNumber = FCycle;
        FWindow.push_back(std::move(point));
        if (static_cast<int>(FWindow.size()) == kWindowSize) {
            SlopeStep();
            // The boundary rule must run before the copy is queued, since it may renumber the
            // newest point. The window keeps the original for later slopes, and removing the
            // oldest point leaves 40, so the next point completes a window again.
            if (FArmed && FTurns == 2) ApplyBoundaryRule();
            FOutput.push_back(std::make_unique<TRecordedPoint>(*FWindow[static_cast<size_t>(FRefIndex)]));
            FWindow.pop_front();
        } else {
            FOutput.push_back(std::make_unique<TRecordedPoint>(*FWindow.back()));
        }
    });
}

void TCycleDetectionCVA::SlopeStep() {
    FPrevSlope = FSlope;
    // Times are taken from the window's oldest point: the slope is the same, and a window of a fast sweep
    // hours into the experiment keeps its spread of times (the mean of t^2 would otherwise swallow it).
    const double origin = FWindow.front()->Time_s;
    double st = 0, se = 0, ste = 0, stt = 0;
    for (const auto& p : FWindow) {
        const double t = p->Time_s - origin;
        const double e = p->Ewe_V;
        st += t;
        se += e;
        ste += t * e;
        stt += t * t;
    }
    const double n = static_cast<double>(FWindow.size());
    const double mt = st / n, me = se / n;
    const double divisor = stt / n - mt * mt;
    // Least-squares slope: the covariance of time and potential divided by the variance of time.
    FSlope = divisor != 0 ? (ste / n - mt * me) / divisor : 0.0;

    // Reaching zero counts as the turn and leaving zero does not, so slopes of 0.2, 0, -0.2 make
    // one turn, not two.
    const bool turn =
        (FSlope == 0 && FPrevSlope != 0) || (FPrevSlope > 0 && FSlope < 0) || (FPrevSlope < 0 && FSlope > 0);
    if (!turn) return;
    ++FTurns;
    // Once armed, turns are still counted but the two turn potentials and the rule stay as they
    // are.
    if (FArmed) return;
    const float newest = FWindow.back()->Ewe_V;
    if (FTurns == 1) {
        FTurn1E = newest;
    } else if (FTurns == 2) {
        FTurn2E = newest;
        FArmed = true;
        const bool between =
            (FTurn1E < FStartE && FStartE < FTurn2E) || (FTurn2E < FStartE && FStartE < FTurn1E);
        FRule = between ? EBoundaryRule::Crossing : EBoundaryRule::Turning;
    }
}

void TCycleDetectionCVA::ApplyBoundaryRule() {
    TRecordedPoint& newest = *FWindow[static_cast<size_t>(FRefIndex)];
    if (FRule == EBoundaryRule::Turning) {
        ++FCycle;
        FTurns = 0;
        newest.CycleNumber = FCycle;
        return;
    }
    const TRecordedPoint& previous = *FWindow[static_cast<size_t>(FRefIndex - 1)];
    // Clearing the turn count keeps the next point from ending the cycle again. With a start of 0
    // V, a step from 0.01 V to -0.01 V takes the branch below, and the newest point opens the new
    // cycle.
    if (newest.Ewe_V == FStartE) {
        ++FCycle; // the point on the start potential ends its cycle; the next one starts the new cycle
        FTurns = 0;
    } else if ((previous.Ewe_V > FStartE && newest.Ewe_V < FStartE) ||
               (previous.Ewe_V < FStartE && newest.Ewe_V > FStartE)) {
        ++FCycle;
        FTurns = 0;
        newest.CycleNumber = FCycle;
    }
}

std::unique_ptr<techniques::ICycleDetector> MakeCycleDetectionCVA(uint8_t mode) {
    return std::make_unique<TCycleDetectionCVA>(mode);
}

} // namespace lu::instruments
