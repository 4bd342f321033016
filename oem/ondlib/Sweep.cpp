#include "Sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lu::oem {

namespace {

// The largest internal step of a potential sweep, V.
constexpr double KSweepIncrement_V = 0.00025;
// A current sweep's internal steps: at least this many over a segment.
constexpr double KCurrentSweepParts = 2000.0;
// A recording time this close to the vertex (a share of the recording interval) is the vertex's point:
// the recording step is a single, the vertex a hair beyond or short of a whole number of steps.
constexpr double KVertexShare = 0.01;
// The stamps count single-precision time bases, and the grid's times come from single-precision steps and
// rates: a time within this share of itself past a stamp is that stamp.
constexpr double KSingleTimeRelative = 1.5e-7;

double Margin(const TRunContext& ctx) {
    return 1e-3 * ctx.TimeBase();
}

} // namespace

void TRampSweep::Start(TRunContext& ctx, EControl control, std::vector<TSweepVertex> path, double record,
                       double begin, double end, bool firstPoint, double longest) {
    Control_ = control;
    Longest_ = longest;
    Path_ = std::move(path);
    if (Path_.empty()) Path_.push_back(TSweepVertex{});
    Record_ = std::fabs(record);
    Begin_ = std::clamp(begin, 0.0, 1.0);
    End_ = std::clamp(end, Begin_, 1.0);
    Segment_ = 1;
    const double now = ctx.Now();
    Begun_ = now;
    Anchor(now, Path_[0].Level);
    GridFrom_ = Path_[0].Level;
    Last_ = now;
    Done_ = false;
    Window_ = {};
    if (firstPoint) {
        // The first point, FirstStep after the start (on its time stamp), part of the first segment's ramp.
        while (Segment_ < Path_.size() && VertexTime() <= now + Margin(ctx))
            EnterSegment(VertexTime());
        Next_ = ctx.StampAtOrAfter(now + FirstStep(ctx));
        SampleSegment_ = 0;
        SetWindow();
        return;
    }
    PlanSample(ctx, now);
}

void TRampSweep::Anchor(double t, double level) {
    AnchorT_ = t;
    AnchorE_ = level;
    Span_ = Segment_ < Path_.size() ? std::fabs(Path_[Segment_].Level - level) : 0.0;
}

void TRampSweep::EnterSegment(double t) {
    const double level = Path_[Segment_].Level;
    ++Segment_;
    Anchor(t, level);
    GridFrom_ = level;
}

double TRampSweep::SegmentRate() const {
    return Segment_ < Path_.size() ? Path_[Segment_].Rate : 0.0;
}

double TRampSweep::Sign() const {
    return Segment_ < Path_.size() && Path_[Segment_].Level < AnchorE_ ? -1.0 : 1.0;
}

double TRampSweep::VertexTime() const {
    if (Segment_ >= Path_.size()) return std::numeric_limits<double>::infinity();
    const double rate = SegmentRate();
    // No scan rate or nothing to sweep: the level is taken at once.
    if (!(rate > 0) || Span_ < 1e-12) return AnchorT_;
    return AnchorT_ + Span_ / rate;
}

double TRampSweep::Value(double t) const {
    if (Segment_ >= Path_.size()) return Path_.back().Level;
    if (t >= VertexTime()) return Path_[Segment_].Level;
    return AnchorE_ + Sign() * SegmentRate() * (t - AnchorT_);
}

double TRampSweep::Stamp(const TRunContext& ctx, double t) const {
    return ctx.StampAtOrAfter(t - KSingleTimeRelative * std::fabs(t));
}

double TRampSweep::MaxStep() const {
    const double rate = SegmentRate();
    if (Segment_ >= Path_.size() || !(rate > 0)) return Longest_;
    const double increment =
        Control_ == EControl::Potential ? KSweepIncrement_V : std::max(Span_ / KCurrentSweepParts, 1e-12);
    return std::min(Longest_, increment / rate);
}

void TRampSweep::PlanSample(const TRunContext& ctx, double now) {
    // A vertex within a stamp's precision of the point just recorded was reached there.
    const double close = Margin(ctx) + KSingleTimeRelative * std::fabs(now);
    while (Segment_ < Path_.size() && VertexTime() <= now + close)
        EnterSegment(VertexTime());
    if (Segment_ >= Path_.size()) {
        Done_ = true;
        return;
    }
    double due = VertexTime();
    const double rate = SegmentRate();
    if (Record_ > 0 && rate > 0 && Span_ > 0) {
        // The next whole step of the grid beyond the ramp's value now (a step that a point recorded now
        // reached within a stamp's precision is behind).
        const double sign = Sign();
        const double along = sign * (Value(now) - GridFrom_) + close * rate;
        const double k = std::floor(along / Record_ + 1e-6) + 1.0;
        const double level = GridFrom_ + sign * k * Record_;
        const double at = AnchorT_ + sign * (level - AnchorE_) / rate;
        if (at < due - KVertexShare * Record_ / rate) due = at;
    }
    Next_ = Stamp(ctx, due);
    if (Next_ <= now + Margin(ctx)) Next_ = ctx.StampAtOrAfter(now + ctx.TimeBase());
    // The sweep's last vertex too is recorded on its stamp (the one at or after it, the level held there
    // until then): the technique ends there, and a second channel that ends with it at the same instant.
    SampleSegment_ = Segment_;
    SetWindow();
}

void TRampSweep::SetWindow() {
    WinBegin_ = Last_ + Begin_ * (Next_ - Last_);
    WinEnd_ = Last_ + End_ * (Next_ - Last_);
}

TRampSweep::EStep TRampSweep::Step(TRunContext& ctx, double tEnd) {
    const double now = ctx.Now();
    const double margin = Margin(ctx);
    while (Segment_ < Path_.size() && VertexTime() <= now + margin)
        EnterSegment(VertexTime());
    if (now >= Next_ - margin) return EStep::Sample;
    // Equal steps up to the next instant that matters: the point, its window's ends, the vertex.
    double stop = Next_;
    for (const double t : {VertexTime(), WinBegin_, WinEnd_})
        if (t > now + margin) stop = std::min(stop, t);
    const double left = stop - now;
    // From its start the sweep steps as a level set then does (the cell's rest is no steady state of the
    // sweep's first potential: its couple and double layer move fast at first), then by MaxStep.
    const double most = std::min(MaxStep(), std::max(KHoldStepFraction * (now - Begun_), KJumpStep_s));
    const double dt = left > most ? left / std::ceil(left / most - 1e-9) : left;
    // (The steps are not cut to the time stamps: a step much shorter than the one before would make the
    // cell's next step a first-order one.)
    if (now + dt > tEnd + 1e-12) return EStep::Later;
    const double charge = ctx.Charge(), ewe = ctx.Cell().Ewe();
    ctx.AdvanceCell(Control_, Value(now + dt), dt, Value(now));
    if (now >= WinBegin_ - margin && now + dt <= WinEnd_ + margin) {
        Window_.Charge += ctx.Charge() - charge;
        // Ewe between the ends of a step: the trapezoid (exact for a line; the steps are short against the
        // cell's time constants).
        Window_.EweTime += 0.5 * (ewe + ctx.Cell().Ewe()) * dt;
        Window_.Time += dt;
    }
    // A window of no length measures the current and Ewe at its instant.
    if (WinEnd_ - WinBegin_ <= margin && std::fabs(now + dt - WinBegin_) <= margin) {
        Window_.AtI = ctx.Cell().I();
        Window_.AtEwe = ctx.Cell().Ewe();
        Window_.HasAt = true;
    }
    return EStep::Moved;
}

double TRampSweep::MeanCurrent(TRunContext& ctx) const {
    if (Window_.Time > 0) return Window_.Charge / Window_.Time;
    // A window of no length (no averaging: the end of the interval) measured the current at its instant.
    return Window_.HasAt ? Window_.AtI : ctx.Cell().I();
}

double TRampSweep::MeanEwe(TRunContext& ctx) const {
    if (Window_.Time > 0) return Window_.EweTime / Window_.Time;
    return Window_.HasAt ? Window_.AtEwe : ctx.Cell().Ewe();
}

void TRampSweep::Recorded(const TRunContext& ctx) {
    Last_ = ctx.Now();
    Window_ = {};
    PlanSample(ctx, Last_);
}

void TRampSweep::LeaveSegment(const TRunContext& ctx, double reached) {
    if (Segment_ >= Path_.size()) return;
    const double now = ctx.Now();
    const double level = Value(now);
    if (std::isfinite(reached)) Path_[Segment_].Level = reached;
    ++Segment_;
    Anchor(now, level);
    GridFrom_ = level;
}

void TRampSweep::Resume(const TRunContext& ctx) {
    AnchorT_ = ctx.Now();
    Last_ = AnchorT_;
    Window_ = {};
    PlanSample(ctx, AnchorT_);
}

bool TRampSweep::AtVertex(const TRunContext& ctx) const {
    return Segment_ < Path_.size() && VertexTime() <= ctx.Now() + Margin(ctx);
}

bool TRampSweep::AtVertexStamp(const TRunContext& ctx) const {
    const double now = ctx.Now();
    return Segment_ < Path_.size() &&
           VertexTime() <= now + Margin(ctx) + KSingleTimeRelative * std::fabs(now);
}

void TRampSweep::Update(const TRunContext& ctx, std::vector<TSweepVertex> path, double record, double begin,
                        double end) {
    const double now = ctx.Now();
    const bool sameGrid = std::fabs(record) == Record_;
    Record_ = std::fabs(record);
    Begin_ = std::clamp(begin, 0.0, 1.0);
    End_ = std::clamp(end, Begin_, 1.0);
    if (Segment_ >= Path_.size() || Done_) return;
    const double here = Value(now);
    const double sign = Sign();
    // The vertices reached stay; fewer vertices than the sweep has reached end it at the one it goes to.
    if (path.size() < Segment_ + 1) {
        path.resize(Segment_);
        path.push_back(Path_[Segment_]);
    }
    std::copy(Path_.begin(), Path_.begin() + static_cast<std::ptrdiff_t>(Segment_), path.begin());
    Path_ = std::move(path);
    const bool ahead = (Path_[Segment_].Level - here) * sign > 1e-12;
    Anchor(now, here);
    if (!sameGrid || !ahead) GridFrom_ = here;
    // The point to come from the new rate and grid; what its window measured so far stays.
    const TWindowSums window = Window_;
    PlanSample(ctx, now);
    Window_ = window;
}

} // namespace lu::oem
