#pragma once
// Live cycle numbering of the linear cyclic voltammetry techniques (exp codes 124 and 133), whose
// instrument gives no cycle number. One detector per output file; the recording passes every new point
// to AddPoint and writes the numbered points that GetPoints returns.
//
// The sign of the least-squares slope of Ewe against time over the last 41 points finds the turns of
// the sweep (some 20 points after each vertex). The first two turns choose how cycles are delimited:
//   crossing  the start potential lies strictly between the two turn potentials: a cycle ends where the
//             potential crosses the start potential after the second turn;
//   turning   otherwise: every second turn starts a cycle.
// The first 40 points after a reset are numbered 0 whatever their shape.
//
// Used only by the thread that records its experiment; no lock. A window whose 41 times are all equal
// has no slope: it counts as slope 0.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "techniques/model/ExperimentFiles.h"

namespace lu::instruments {

using techniques::TRecordedPoint;
using techniques::TRecordedPointPtr;

class TCycleDetectionCVA final : public techniques::ICycleDetector {
public:
    enum class EBoundaryRule { Crossing, Turning };

    // Mode 2 (the only one the program makes): every point is numbered and passed on as it arrives.
    explicit TCycleDetectionCVA(uint8_t mode = 2);

    void Reset() override;
    // Takes the point, stamps it with the current cycle number and queues a numbered copy.
    void AddPoint(TRecordedPointPtr point, bool flush) override;
    // The numbered points waiting; the caller takes them and empties the list.
    std::vector<TRecordedPointPtr>& GetPoints() override { return FOutput; }
    void Flush() override {}

    int32_t CycleNumber() const { return FCycle; }
    int32_t TurnCount() const { return FTurns; }
    bool Armed() const { return FArmed; }
    EBoundaryRule BoundaryRule() const { return FRule; }
    float StartPotential() const { return FStartE; }
    float FirstTurnPotential() const { return FTurn1E; }
    float SecondTurnPotential() const { return FTurn2E; }

    static constexpr int kWindowSize = 41;
    static constexpr float kUnset = 3.4e38f;

private:
    void SlopeStep();
    void ApplyBoundaryRule();

    uint8_t FMode;
    int32_t FRefIndex = 40;
    bool FArmed = false;
    bool FStartCaptured = false;
    float FStartE = kUnset;
    float FTurn1E = kUnset;
    float FTurn2E = kUnset;
    int32_t FCycle = 0;
    int32_t FTurns = 0;
    double FPrevSlope = 0;
    double FSlope = 0;
    std::deque<TRecordedPointPtr> FWindow;
    std::vector<TRecordedPointPtr> FOutput;
    EBoundaryRule FRule = EBoundaryRule::Turning;
};

// The detector maker the output-file table uses (register it at start-up).
std::unique_ptr<techniques::ICycleDetector> MakeCycleDetectionCVA(uint8_t mode);

} // namespace lu::instruments
