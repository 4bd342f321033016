// A linear sweep of the control (a potential or a current) through vertices, recorded as an instrument
// records a scan: the ramp runs from the instant the sweep begins, a point is sampled on the first time
// stamp at or after each recording step of sweep counted from each vertex (on whole multiples of it,
// however slow the scan) and after each vertex, with the ramp's value at its own stamp; its current is the
// charge that passed over its measuring window (the fraction [begin, end] of the time since the point before)
// over the window's length, the mean of the cell's current there, not a sum of currents sampled at the ends
// of the internal steps (which ran half a step ahead of a rising current); a current sweep's Ewe is the mean
// of the cell's Ewe over the same window. Shared by CV, PDYN, GDYN and the corrosion scans.
#pragma once

#include "Techniques.h"

#include <cstdint>
#include <vector>

namespace lu::oem {

struct TSweepVertex {
    double Level = 0;
    double Rate = 0; // of the sweep to this vertex (per second; 0: the level is taken at once)
    int32_t Cycle = 0;
    size_t Step = 0; // the kernel step whose level this is
};

class TRampSweep {
public:
    enum class EStep {
        Later, // the next internal step lies past the time asked for
        Moved, // an internal step was taken
        Sample // a point is due now
    };

    // Sets out along `path` (its first vertex is the level at this instant) with its recording rules:
    // a point every `record` of sweep (0: at the vertices alone), its current measured over [begin, end]
    // of each interval between points. With firstPoint, a first point FirstStep after this instant. The
    // internal steps are at most 0.25 mV (a potential) or 1/2000 of the segment (a current), and `longest`.
    void Start(TRunContext& ctx, EControl control, std::vector<TSweepVertex> path, double record,
               double begin, double end, bool firstPoint, double longest = KMaxStep_s);
    // Takes the next internal step towards tEnd, or says a point is due now.
    EStep Step(TRunContext& ctx, double tEnd);
    // The point due now (or one recorded now for another reason): the ramp's value, the mean current of its
    // window so far (the current now when it has none) and the segment it belongs to (the index of the
    // vertex swept to; 0 for the first point).
    double Value(double t) const;
    double MeanCurrent(TRunContext& ctx) const;
    // The mean of the cell's Ewe over the window of the point due now (Ewe now when it has none): what the
    // instrument records of a current sweep, whose Ewe it averages over "Meas E from (%) ... to (%)".
    double MeanEwe(TRunContext& ctx) const;
    size_t SampleSegment() const { return SampleSegment_; }
    // A point was recorded now (the one due, or another): the next one is planned from here.
    void Recorded(const TRunContext& ctx);
    // The sweep reached the end of its path and its last point was recorded.
    bool Done() const { return Done_; }
    // The segment swept now (the index of the vertex it goes to; the path's size after its end).
    size_t Segment() const { return Segment_; }
    const std::vector<TSweepVertex>& Path() const { return Path_; }
    // The sweep leaves its segment here for the next vertex (a limit, the pitting current); `reached`, when
    // finite, becomes the level of the vertex it left.
    void LeaveSegment(const TRunContext& ctx, double reached);
    // The sweep goes on from here after a hold at its present level: its ramp from this instant.
    void Resume(const TRunContext& ctx);
    // The segment swept now has reached its vertex.
    bool AtVertex(const TRunContext& ctx) const;
    // The same within the rounding of a time stamp, as a point recorded now finds it: the point at the
    // vertex turns the sweep there.
    bool AtVertexStamp(const TRunContext& ctx) const;
    // New values while the sweep runs: the vertices reached stay, the one swept to is reached from here at
    // its new rate, on the same recording grid when the step is the same and the vertex still lies ahead
    // (else a grid counted from here), and the vertices to come are the new ones.
    void Update(const TRunContext& ctx, std::vector<TSweepVertex> path, double record, double begin,
                double end);

private:
    void Anchor(double t, double level);
    void EnterSegment(double t); // the sweep reaches its vertex at t and goes on to the next one
    double VertexTime() const;   // when the segment swept now reaches its vertex (infinity after the path)
    double SegmentRate() const;
    double Sign() const;
    double Stamp(const TRunContext& ctx, double t) const; // the time stamp a sample taken at t falls on
    void PlanSample(const TRunContext& ctx, double now);
    void SetWindow();
    double MaxStep() const;

    EControl Control_ = EControl::Potential;
    std::vector<TSweepVertex> Path_;
    double Record_ = 0, Begin_ = 0, End_ = 1, Longest_ = KMaxStep_s;
    size_t Segment_ = 1;
    // The ramp of the segment swept now: from AnchorE_ at AnchorT_ (its start, or the instant an update
    // changed it) at its rate; its grid of points counted from GridFrom_.
    double AnchorT_ = 0, AnchorE_ = 0, GridFrom_ = 0, Span_ = 0;
    double Begun_ = 0; // when the sweep began
    // The last point, the next one's stamp, its segment and its measuring window.
    double Last_ = 0, Next_ = 0, WinBegin_ = 0, WinEnd_ = 0;
    size_t SampleSegment_ = 0;
    // What the point's measuring window saw so far: the charge and the integral of Ewe over its time, or
    // (a window of no length) the current and Ewe at its instant.
    struct TWindowSums {
        double Charge = 0, EweTime = 0, Time = 0, AtI = 0, AtEwe = 0;
        bool HasAt = false;
    } Window_;
    bool Done_ = false;
};

} // namespace lu::oem
