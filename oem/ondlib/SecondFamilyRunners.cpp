#include "SecondFamilyRunners.h"

#include "FamilyRunners.h"
#include "LimitTests.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace lu::oem {

namespace {

constexpr double KTriggerPoll_s = 0.01; // how often a waiting trigger input is looked at
constexpr double KInfinite = std::numeric_limits<double>::infinity();
// A sinusoid is followed in at least this many steps per period.
constexpr double KStepsPerPeriod = 40.0;
// A time computed from single-precision values is known to this share of itself.
constexpr double KSingleTimeShare = 4e-7;

// A level against its reference code: potentials 0 the reference electrode, 1 the initial level, 2 the
// open-circuit potential at the technique's start, 3 the previous level; currents 0 none, 1 the initial
// level, 2 the previous level.
double LevelOf(EControl control, double value, int32_t ref, double initial, double atStart, double previous) {
    if (control == EControl::Current) return value + (ref == 1 ? initial : ref == 2 ? previous : 0.0);
    return value + (ref == 1 ? initial : ref == 2 ? atStart : ref == 3 ? previous : 0.0);
}

// The steps of a technique taken in order, the whole sequence once per cycle.
struct TStepCycles {
    size_t Steps = 1, Step = 0;
    int32_t Cycles = 1, Cycle = 0;

    // The next step and its cycle; false after the last cycle.
    bool Take(size_t& step, int32_t& cycle) {
        if (Cycle >= Cycles) return false;
        step = Step;
        cycle = Cycle;
        if (++Step >= Steps) {
            Step = 0;
            ++Cycle;
        }
        return true;
    }
};

// One part of a technique: a control held, swept or modulated for a time, with its recording rules.
struct TSegment {
    EControl Control = EControl::Rest;
    double Level = 0;     // at the segment's start
    double Slope = 0;     // per second (sweeps)
    double Amplitude = 0; // sinusoid around the level
    double Freq = 0;      // Hz
    double Duration = 0;  // s; infinite: until the runner stops it
    double RecordDT = 0;  // s, counted from the segment's start
    double RecordDM = 0;  // change of the measured quantity (I under potential control, else Ewe)
    int32_t Process = 0;  // -1: records nothing
    int32_t Ns = 0, Cycle = 0;
    bool Continues = false; // goes on from the previous segment's last point (no first point of its own)
};

// Runs segments one after the other: the control moves in growing steps (never past a recording time or
// the segment's end, and small enough to follow a sinusoid or a sweep); a point is recorded every RecordDT
// counted from the segment's start, on a RecordDM change, and where the segment ends. Where it starts, a
// segment records a first point one time base later, unless the one before it (of the same process)
// recorded its end at that instant or it goes on from it; a segment of no duration records nothing. The
// steps never depend on how far the caller asks, so the points are the same whatever the polling cadence.
class TSegmentRunner : public TRunner {
public:
    bool Advance(TRunContext& ctx, double tEnd) override {
        for (;;) {
            if (ctx.MemoryFull()) return false;
            if (!Active_) {
                if (!Pending_) {
                    if (!Next(ctx, Seg_)) return true;
                    Pending_ = true;
                }
                if (!(Seg_.Duration > 0)) {
                    Pending_ = false;
                    Ended(ctx, false);
                    continue;
                }
                if (FirstPointDue(ctx) && ctx.Now() + FirstStampedStep(ctx) > tEnd + 1e-12) return false;
                Pending_ = false;
                Begin(ctx);
            }
            const double end = Start_ + Seg_.Duration;
            double dt = 0;
            if (Held()) {
                const double stop = Seg_.RecordDT > 0 ? std::min(end, NextRecord_) : end;
                dt = HoldStep(ctx.Now() - LevelSince_, stop - ctx.Now(), MaxDt_);
            } else {
                dt = std::min(Dt_, end - ctx.Now());
                if (Seg_.RecordDT > 0) dt = std::min(dt, NextRecord_ - ctx.Now());
                dt = std::max(dt, 1e-9);
            }
            if (ctx.Now() + dt > tEnd + 1e-12) return false;
            // A segment cut short (the master of a pair leaving) ends exactly there.
            bool stop = false;
            const double cut = CutAt(ctx, ctx.Now() + dt);
            if (cut <= ctx.Now() + dt) {
                stop = true;
                dt = cut - ctx.Now();
            }
            if (dt > 1e-12) {
                const double before = ctx.Now();
                const double chargeBefore = ctx.Charge();
                const double value = ControlAt(ctx, ctx.Now() + dt - Start_);
                // A held level with a stop test tests it at every sample: it stops at the first one where
                // the test holds.
                if (!stop && Held() && HasStop())
                    stop = StepToLimit(ctx, Seg_.Control, value, dt, std::numeric_limits<double>::quiet_NaN(),
                                       [&] { return Stop(ctx); });
                else if (Held())
                    ctx.AdvanceCell(Seg_.Control, value, dt);
                else // a ramp or a sinusoid, followed linearly over the step
                    ctx.AdvanceCell(Seg_.Control, value, dt, ControlAt(ctx, ctx.Now() - Start_));
                Value_ = value;
                // The mean current is the charge that passed over the time (the current at the steps' ends
                // times their lengths missed much of a transient's: its steps grow with the time).
                SumI_ += ctx.Charge() - chargeBefore;
                SumT_ += ctx.Now() - before;
            }
            Dt_ = std::min(Dt_ * 1.25, MaxDt_);
            const double now = ctx.Now();
            stop = stop || Stop(ctx);
            const bool done = stop || now >= end - 1e-9;
            if ((done || (Seg_.RecordDT > 0 && now >= NextRecord_ - 1e-9) ||
                 (Seg_.RecordDM > 0 && std::fabs(Measured(ctx) - LastM_) >= Seg_.RecordDM)) &&
                ctx.NewTimeStamp())
                Record(ctx);
            if (Seg_.RecordDT > 0)
                while (NextRecord_ <= now + 1e-9)
                    NextRecord_ = RecordTime(++Records_);
            if (done) {
                Active_ = false;
                Ended(ctx, stop);
            }
        }
    }

    // The segment in progress (or about to begin), by its process (one that records nothing: "held") and
    // step.
    std::string Stage() const override {
        return (Seg_.Process < 0 ? std::string("held") : "p" + std::to_string(Seg_.Process)) + " " +
               NumberedStage("step", static_cast<size_t>(Seg_.Ns), Seg_.Cycle > 0);
    }

    // The segment in progress takes its new level, duration (counted from its start; one already past it
    // ends now) and recording; the segments to come are made from the new values.
    void Updated(TRunContext& ctx) override {
        TSegment seg = Seg_;
        Revise(ctx, Active_ || Pending_ ? &seg : nullptr);
        if (!Active_) {
            if (Pending_) Seg_ = seg;
            return;
        }
        seg.Continues = Seg_.Continues;
        seg.Process = Seg_.Process;
        if (!(seg.Duration > 0)) seg.Duration = ctx.Now() - Start_;
        if (seg.Level != Seg_.Level) LevelSince_ = ctx.Now();
        Seg_ = seg;
        MaxDt_ = KMaxStep_s;
        if (Seg_.RecordDT > 0) MaxDt_ = std::min(MaxDt_, Seg_.RecordDT);
        if (Seg_.Freq > 0) MaxDt_ = std::min(MaxDt_, 1.0 / (Seg_.Freq * KStepsPerPeriod));
        if (Seg_.Slope != 0) MaxDt_ = std::min(MaxDt_, 0.00025 / std::fabs(Seg_.Slope));
        Dt_ = std::min(Dt_, MaxDt_);
        Records_ = 1;
        NextRecord_ = RecordTime(Records_);
        if (Seg_.RecordDT > 0)
            while (NextRecord_ <= ctx.Now() + 1e-9)
                NextRecord_ = RecordTime(++Records_);
    }

protected:
    // The next segment; false when the technique has ended.
    virtual bool Next(TRunContext& ctx, TSegment& seg) = 0;
    // The technique's values changed: the runner reads again what it took from them, and, when a segment
    // is in progress (or about to begin), makes it again from its step (its Ns and Cycle) into `active`.
    virtual void Revise(TRunContext&, TSegment*) {}
    // True when the segment ends now (limits); checked after each step.
    virtual bool Stop(TRunContext&) { return false; }
    // Whether the segment has a stop test.
    virtual bool HasStop() const { return false; }
    // Where the segment must end at the latest when the next step reaches `until` (infinity: no cut).
    virtual double CutAt(TRunContext&, double) { return KInfinite; }
    // After a segment (stopped: by Stop).
    virtual void Ended(TRunContext&, bool) {}
    // The control at t seconds into the segment.
    virtual double ControlAt(TRunContext&, double t) {
        return Seg_.Level + Seg_.Slope * t +
               (Seg_.Freq > 0 ? Seg_.Amplitude * std::sin(2 * M_PI * Seg_.Freq * t) : 0.0);
    }

    const TSegment& Segment() const { return Seg_; }
    bool Averaged = true; // <I> is the mean current since the last point (else the present one)

private:
    // A level held (neither swept nor modulated): its steps follow the time since it was set.
    bool Held() const { return Seg_.Slope == 0 && !(Seg_.Freq > 0); }

    // Whether the segment about to begin records a point where it starts.
    bool FirstPointDue(const TRunContext& ctx) const {
        if (Seg_.Continues || Seg_.Process < 0) return false;
        // The point at this time stamp is the previous segment's end.
        return !(Recorded_ && LastProcess_ == Seg_.Process && !ctx.NewTimeStamp());
    }

    void Begin(TRunContext& ctx) {
        Active_ = true;
        const bool first = FirstPointDue(ctx);
        Start_ = LevelSince_ = ctx.Now();
        Records_ = 1;
        NextRecord_ = RecordTime(1);
        Dt_ = KFirstStep_s;
        MaxDt_ = KMaxStep_s;
        if (Seg_.RecordDT > 0) MaxDt_ = std::min(MaxDt_, Seg_.RecordDT);
        if (Seg_.Freq > 0) MaxDt_ = std::min(MaxDt_, 1.0 / (Seg_.Freq * KStepsPerPeriod));
        if (Seg_.Slope != 0) MaxDt_ = std::min(MaxDt_, 0.00025 / std::fabs(Seg_.Slope));
        SumI_ = SumT_ = 0;
        Value_ = ControlAt(ctx, 0.0);
        if (!first) return;
        // The first point, one time base after the segment starts.
        const double dt = Held() ? FirstStampedStep(ctx) : FirstStep(ctx);
        Value_ = ControlAt(ctx, dt);
        const double chargeBefore = ctx.Charge();
        if (Held())
            AdvanceHeld(ctx, Seg_.Control, Value_, dt, Start_);
        else
            ctx.AdvanceCell(Seg_.Control, Value_, dt, ControlAt(ctx, 0.0));
        // Its mean current is that of the time since the segment's start.
        SumI_ = ctx.Charge() - chargeBefore;
        SumT_ = dt;
        Record(ctx);
    }

    double RecordTime(int64_t k) const { return GridTime(Start_, Seg_.Duration, Seg_.RecordDT, k); }

    double Measured(TRunContext& ctx) const {
        return Seg_.Control == EControl::Current || Seg_.Control == EControl::Rest ? ctx.Cell().Ewe()
                                                                                   : ctx.Cell().I();
    }

    void Record(TRunContext& ctx) {
        if (Seg_.Process >= 0) {
            TPoint p;
            p.Control = Value_;
            if (Averaged && SumT_ > 0) p.MeanI = SumI_ / SumT_;
            p.Ns = Seg_.Ns;
            p.Cycle = Seg_.Cycle;
            ctx.Emit(Seg_.Process, p);
            Recorded_ = true;
            LastProcess_ = Seg_.Process;
        }
        LastM_ = Measured(ctx);
        SumI_ = SumT_ = 0;
    }

    TSegment Seg_;
    bool Active_ = false, Pending_ = false, Recorded_ = false;
    int32_t LastProcess_ = -1;
    double Start_ = 0, NextRecord_ = 0, Dt_ = KFirstStep_s, MaxDt_ = KMaxStep_s, Value_ = 0;
    double LevelSince_ = 0; // when the level held was set (the segment's start, or an update)
    double SumI_ = 0, SumT_ = 0, LastM_ = 0;
    int64_t Records_ = 0;
};

// The second channel of a bipotentiostat pair: its potential steps for their durations (a step of 0 s
// lasts as long as the master's part), then the last level held; the part ends with the master's.
class TBipotSecondRunner : public TSegmentRunner {
public:
    TBipotSecondRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t) {
        const uint32_t mask = static_cast<uint32_t>(t.Int("master", 0, 0));
        for (int32_t ch = 0; ch < 16; ++ch)
            if (mask & (1u << ch)) {
                Master_ = ch;
                break;
            }
        Steps_ = std::max<size_t>(1, t.Steps("Voltage_step"));
        AtStart_ = ctx.Cell().Ewe();
        Previous_ = AtStart_;
    }

protected:
    bool Next(TRunContext& ctx, TSegment& s) override {
        if (ctx.MasterEnd(Master_, ctx.Now()) <= ctx.Now() + 1e-12) return false;
        StepPrevious_ = Previous_;
        Make(Step_, s);
        ++Step_;
        return true;
    }
    void Revise(TRunContext&, TSegment* active) override {
        Steps_ = std::max<size_t>(1, T_.Steps("Voltage_step"));
        if (!active || Step_ == 0) return;
        Previous_ = StepPrevious_;
        Make(Step_ - 1, *active);
    }
    double CutAt(TRunContext& ctx, double until) override { return ctx.MasterEnd(Master_, until); }

private:
    // The segment of the `step`-th step taken (the last level held once they are done).
    void Make(size_t step, TSegment& s) {
        const size_t k = std::min(step, Steps_ - 1);
        s = TSegment();
        s.Control = EControl::Potential;
        s.Level = LevelOf(EControl::Potential, T_.Single("Voltage_step", k, 0.0), T_.Int("vs_initial", k, 0),
                          AtStart_, AtStart_, Previous_);
        Previous_ = s.Level;
        const double d = T_.Single("Duration_step", k, 0.0);
        s.Duration = step < Steps_ && d > 0 ? d : KInfinite;
        s.RecordDT = T_.Single("Record_every_dT", 0, 0.0);
        s.RecordDM = T_.Single("Record_every_dI", 0, 0.0);
        s.Ns = static_cast<int32_t>(k);
    }

    const TLoadedTechnique& T_;
    int32_t Master_ = -1;
    size_t Steps_ = 1, Step_ = 0;
    double AtStart_ = 0, Previous_ = 0, StepPrevious_ = 0;
};

// Zero resistance ammeter: a rest recording both potentials (process 0), then the working electrode
// joined to the counter electrode through no resistance (process 1): the couple's current flows, the
// mean current and the charge are recorded.
class TZraRunner : public TSegmentRunner {
public:
    explicit TZraRunner(const TLoadedTechnique& t) : T_(t) {}

protected:
    bool Next(TRunContext&, TSegment& s) override {
        if (!Make(Part_, s)) return false;
        ++Part_;
        return true;
    }
    void Revise(TRunContext&, TSegment* active) override {
        if (active && Part_ > 0) Make(Part_ - 1, *active);
    }

private:
    bool Make(int part, TSegment& s) const;

    const TLoadedTechnique& T_;
    int Part_ = 0;
};

bool TZraRunner::Make(int part, TSegment& s) const {
    s = TSegment();
    if (part == 0) {
        s.Control = EControl::Rest;
        s.Duration = T_.Single("Rest_time_T", 0, 0.0);
        s.RecordDT = T_.Single("Record_every_dTr", 0, 0.0);
        s.RecordDM = T_.Single("Record_every_dEr", 0, 0.0);
    } else if (part == 1) {
        s.Control = EControl::Coupled;
        s.Process = 1;
        s.Duration = T_.Single("Rest_time_Ti", 0, 0.0);
        s.RecordDT = T_.Single("Record_every_dT", 0, 0.0);
        s.RecordDM = T_.Single("Record_every_dI", 0, 0.0);
    } else {
        return false;
    }
    return true;
}

// Large amplitude sinusoidal voltammetry and the constant amplitude sinusoidal polarisations: the initial
// level, then per step a sinusoid between the step's two extremes at its frequency for its number of
// periods, the steps repeated for each cycle.
class TSinusRunner : public TSegmentRunner {
public:
    TSinusRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t) {
        Galvano_ = t.Spec.Model == "casg";
        if (Galvano_) Prefix_ = 'I';
        Control_ = Galvano_ ? EControl::Current : EControl::Potential;
        Start_ = Galvano_ ? ctx.Cell().I() : ctx.Cell().Ewe();
        Initial_ = LevelOf(Control_, t.Single(Name("i"), 0, 0.0), t.Int(Name("i_vs_initial"), 0, 0), Start_,
                           Start_, Start_);
        Order_.Steps = std::max<size_t>(1, t.Steps("Fs"));
        Order_.Cycles = std::max(0, t.Int("N_Cycles", 0, 0)) + 1;
    }

protected:
    bool Next(TRunContext&, TSegment& s) override {
        s = TSegment();
        s.Control = Control_;
        s.RecordDM = T_.Single(Galvano_ ? "Record_every_dE" : "Record_every_dI", 0, 0.0);
        s.RecordDT = T_.Single("Record_every_dT", 0, 0.0);
        if (!Settled_) {
            // A short hold at the initial level.
            Settled_ = true;
            s.Level = Initial_;
            s.Duration = KFirstStep_s;
            s.RecordDT = s.RecordDM = 0;
            s.Process = -1;
            return true;
        }
        size_t k = 0;
        int32_t cycle = 0;
        while (Order_.Take(k, cycle)) {
            if (!Sinusoid(k, cycle, s)) continue;
            s.Continues = Started_;
            Started_ = true;
            return true;
        }
        return false;
    }
    void Revise(TRunContext&, TSegment* active) override {
        Order_.Steps = std::max<size_t>(1, T_.Steps("Fs"));
        Order_.Cycles = std::max(0, T_.Int("N_Cycles", 0, 0)) + 1;
        // A sinusoid in progress given no frequency or no period ends now.
        if (active && active->Freq > 0 && !Sinusoid(static_cast<size_t>(active->Ns), active->Cycle, *active))
            active->Duration = 0;
    }

private:
    // The sinusoid of step k in that cycle; false when it has no frequency or no period.
    bool Sinusoid(size_t k, int32_t cycle, TSegment& s) const {
        const double f = T_.Single("Fs", k, 0.0);
        const double periods = T_.Int("Period_number", k, 0);
        if (!(f > 0) || !(periods > 0)) return false;
        const double e1 = LevelOf(Control_, T_.Single(Name("1"), k, 0.0), T_.Int(Name("1_vs_initial"), k, 0),
                                  Start_, Start_, Initial_);
        const double e2 = LevelOf(Control_, T_.Single(Name("2"), k, 0.0), T_.Int(Name("2_vs_initial"), k, 0),
                                  Start_, Start_, Initial_);
        s.Level = 0.5 * (e1 + e2);
        s.Amplitude = 0.5 * (e1 - e2);
        s.Freq = f;
        s.Duration = periods / f;
        s.RecordDT = T_.Single("Record_every_dT", k, 0.0);
        s.RecordDM = T_.Single(Galvano_ ? "Record_every_dE" : "Record_every_dI", k, 0.0);
        s.Ns = static_cast<int32_t>(k);
        s.Cycle = cycle;
        return true;
    }

    bool Started_ = false;
    std::string Name(const char* suffix) const { return Prefix_ + std::string(suffix); }

    const TLoadedTechnique& T_;
    bool Galvano_ = false, Settled_ = false;
    EControl Control_ = EControl::Potential;
    char Prefix_ = 'E';
    double Start_ = 0, Initial_ = 0; // the level at the technique's start, the initial level
    TStepCycles Order_;
};

// Variable amplitude sinusoidal polarisation: a polarisation at the initial level (process 0), then one
// impedance line (process 1) per amplitude, from the smallest to the largest, at one frequency.
class TVaspRunner : public TSegmentRunner {
public:
    TVaspRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t), Eoc_(ctx.Cell().Ewe()) { Read(); }

protected:
    bool Next(TRunContext&, TSegment& s) override {
        if (Polarised_ && Line_ >= Amplitudes_.size()) return false;
        Make(!Polarised_, s);
        Polarised_ = true;
        return true;
    }
    void Revise(TRunContext&, TSegment* active) override {
        Read();
        if (active) Make(active->Process != -1, *active);
    }
    void Ended(TRunContext& ctx, bool) override {
        if (Segment().Process != -1 || Line_ >= Amplitudes_.size()) return;
        const auto z = ctx.Cell().Impedance(Freq_);
        TPoint p;
        p.Freq = Freq_;
        p.AbsEwe = Amplitudes_[Line_];
        p.AbsI = std::abs(z) > 0 ? p.AbsEwe / std::abs(z) : 0.0;
        p.Phase = std::arg(z);
        p.AbsIce = p.AbsI;
        p.AbsEce = p.AbsI * ctx.Cell().Params().Rce;
        p.Cycle = static_cast<int32_t>(Line_);
        ctx.Emit(1, p);
        ++Line_;
    }

private:
    void Read() {
        Level_ = LevelOf(EControl::Potential, T_.Single("Initial_Voltage_step", 0, 0.0),
                         T_.Int("vs_initial", 0, 0), Eoc_, Eoc_, Eoc_);
        const int32_t n = std::clamp(T_.Int("Amplitude_number", 0, 1), 1, 10000);
        const double lo = std::fabs(T_.Single("Amplitude_Min", 0, 0.01));
        const double hi = std::fabs(T_.Single("Amplitude_Max", 0, lo));
        Amplitudes_.clear();
        for (int32_t k = 0; k < n; ++k)
            Amplitudes_.push_back(n == 1 ? lo : lo + (hi - lo) * k / (n - 1));
        Freq_ = T_.Single("Initial_frequency", 0, 1.0);
        if (!(Freq_ > 0) || !std::isfinite(Freq_)) Freq_ = 1.0;
        Periods_ = std::max(1, T_.Int("Average_N_times", 0, 1)) +
                   std::max(0.0, T_.Single("Wait_for_steady", 0, 0.0));
    }

    // The polarisation, or a line: the instrument measures at the level and the line comes at the end.
    void Make(bool polarisation, TSegment& s) const {
        s = TSegment();
        s.Control = EControl::Potential;
        s.Level = Level_;
        if (polarisation) {
            s.Duration = T_.Single("Duration_step", 0, 0.0);
            s.RecordDT = T_.Single("Record_every_dT", 0, 0.0);
            s.RecordDM = T_.Single("Record_every_dI", 0, 0.0);
            return;
        }
        s.Process = -1;
        s.Duration = std::max(Periods_ / Freq_, KMinLineTime_s);
    }

    const TLoadedTechnique& T_;
    double Eoc_ = 0; // the potential where the technique began
    double Level_ = 0, Freq_ = 1, Periods_ = 1;
    std::vector<double> Amplitudes_;
    size_t Line_ = 0;
    bool Polarised_ = false;
};

// Modular pulse and special chrono-coulometry: steps of their own mode (0 potential, 1 current, any
// other: open circuit), value, duration and recording (by time and by a change of the measured quantity),
// the sequence repeated for each cycle; the chrono-coulometry's test word ends a step when it holds.
class TModularRunner : public TSegmentRunner {
public:
    TModularRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t) {
        Order_.Steps = std::max<size_t>(1, t.Steps("Mode_step"));
        Order_.Cycles = std::max(0, t.Int("N_Cycles", 0, 0)) + 1;
        EStart_ = PreviousE_ = ctx.Cell().Ewe();
        IStart_ = PreviousI_ = ctx.Cell().I();
        Test_ = t.Has("Test_Config") ? static_cast<uint32_t>(t.Int("Test_Config", 0, 0)) : 0u;
    }

protected:
    bool Next(TRunContext&, TSegment& s) override {
        size_t k = 0;
        int32_t cycle = 0;
        while (Order_.Take(k, cycle)) {
            const double d = T_.Single("Duration_step", k, 0.0);
            if (!(d > 0) || !std::isfinite(d)) continue;
            StepPreviousE_ = PreviousE_;
            StepPreviousI_ = PreviousI_;
            Make(k, cycle, s);
            return true;
        }
        return false;
    }
    void Revise(TRunContext&, TSegment* active) override {
        Order_.Steps = std::max<size_t>(1, T_.Steps("Mode_step"));
        Order_.Cycles = std::max(0, T_.Int("N_Cycles", 0, 0)) + 1;
        if (!active) return;
        PreviousE_ = StepPreviousE_;
        PreviousI_ = StepPreviousI_;
        Make(static_cast<size_t>(active->Ns), active->Cycle, *active);
    }
    // The charge test ends a potential step.
    bool Stop(TRunContext& ctx) override {
        return HasStop() && TestHolds(Test_, T_.Single("Test_Value", 0, 0.0), ctx);
    }
    bool HasStop() const override { return (Test_ & 1u) != 0 && Segment().Control == EControl::Potential; }

private:
    // The segment of step k in that cycle.
    void Make(size_t k, int32_t cycle, TSegment& s) {
        const double d = T_.Single("Duration_step", k, 0.0);
        s = TSegment();
        const int32_t mode = T_.Int("Mode_step", k, 0);
        s.Control = mode == 0 ? EControl::Potential : mode == 1 ? EControl::Current : EControl::Rest;
        const int32_t ref = T_.Int("vs_initial", k, 0);
        const double value = T_.Single("Value_step", k, 0.0);
        if (s.Control == EControl::Potential) {
            // "vs. init.": against the potential at the technique's start.
            s.Level = LevelOf(s.Control, value, ref != 0 ? 1 : 0, EStart_, EStart_, PreviousE_);
            PreviousE_ = s.Level;
        } else if (s.Control == EControl::Current) {
            s.Level = LevelOf(s.Control, value, ref != 0 ? 1 : 0, IStart_, IStart_, PreviousI_);
            PreviousI_ = s.Level;
        }
        s.Duration = d;
        s.RecordDT = T_.Single("Record_every_dT", k, 0.0);
        s.RecordDM = s.Control == EControl::Rest ? 0.0 : T_.Single("Record_every_dM", k, 0.0);
        s.Ns = static_cast<int32_t>(k);
        s.Cycle = cycle;
    }

    const TLoadedTechnique& T_;
    TStepCycles Order_;
    double EStart_ = 0, PreviousE_ = 0, IStart_ = 0, PreviousI_ = 0;
    double StepPreviousE_ = 0, StepPreviousI_ = 0; // the levels before the step in progress
    uint32_t Test_ = 0;
};

// CV linear: the ramp of the linear scan board, Ei -> E1 -> E2, then E1 -> E2 again for each further
// cycle, then Ef, at the scan rate. The instrument samples the ramp on its time stamps: a point at the first
// stamp at or after each "Record_every_dT" and each "Record_every_dE" of sweep (whichever comes first,
// counted from the start) and after each vertex, each with the ramp's potential at its stamp; the ramp stays
// at Ef until the stamp at or after its end, the last point. (With a time base longer than the recording
// interval, a point at every stamp.)
class TCvLinearRunner : public TRunner {
public:
    TCvLinearRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t), Eoc_(ctx.Cell().Ewe()) {
        Rate_ = std::fabs(t.Single("Scan_Rate", 0, 0.0));
        Path_ = Vertices();
        Start_ = ctx.Now();
        Times_.push_back(Start_);
        for (size_t k = 1; k < Path_.size(); ++k)
            Times_.push_back(Times_.back() + (Rate_ > 0 ? std::fabs(Path_[k] - Path_[k - 1]) / Rate_ : 0.0));
        ReadRecording();
        Last_ = Start_;
    }

    // The ramp goes on from where it is now to the vertices to come, as they now are, at the new rate; the
    // vertices reached keep their times.
    void Updated(TRunContext& ctx) override {
        const double now = ctx.Now();
        if (!(Rate_ > 0) || now >= Times_.back()) return;
        const size_t k = SegmentAt(now);
        const double here = PotentialAt(now);
        std::vector<double> path = Vertices();
        if (path.size() < k + 1) {
            path.resize(k);
            path.push_back(Path_[k]);
        }
        std::copy(Path_.begin(), Path_.begin() + static_cast<std::ptrdiff_t>(k), path.begin());
        const double rate = std::fabs(T_.Single("Scan_Rate", 0, 0.0));
        if (!(rate > 0)) return;
        Rate_ = rate;
        Path_ = std::move(path);
        Times_.resize(k);
        Times_.push_back(now + std::fabs(Path_[k] - here) / Rate_);
        for (size_t j = k + 1; j < Path_.size(); ++j)
            Times_.push_back(Times_.back() + std::fabs(Path_[j] - Path_[j - 1]) / Rate_);
        AnchorK_ = k;
        AnchorT_ = now;
        AnchorE_ = here;
        ReadRecording();
        Sample_ = Last_; // the next point from the new recording rules
    }

    std::string Stage() const override { return NumberedStage("scan", SegmentAt(Last_), false); }

    bool Advance(TRunContext& ctx, double tEnd) override {
        // Nothing to sweep: the technique ends at once.
        if (!(Rate_ > 0) || Times_.back() <= Start_) return true;
        for (;;) {
            if (ctx.MemoryFull()) return false;
            if (!(Sample_ > Last_)) Sample_ = NextSample(ctx);
            const double now = ctx.Now();
            if (now >= Sample_ - 1e-12) {
                if (ctx.NewTimeStamp()) {
                    TPoint p;
                    p.Control = PotentialAt(now);
                    if (Averaged_ && SumT_ > 0) p.MeanI = SumI_ / SumT_;
                    p.Ns = static_cast<int32_t>(SegmentAt(now));
                    ctx.Emit(0, p);
                }
                SumI_ = SumT_ = 0;
                Last_ = Sample_;
                if (Sample_ >= Times_.back() - Margin(ctx)) return true;
                continue;
            }
            // Equal steps up to the next point, never across a vertex.
            double stop = Sample_;
            for (const double v : Times_)
                if (v > now + 1e-12) {
                    stop = std::min(stop, v);
                    break;
                }
            const double left = stop - now;
            // From the start the ramp steps as a level set then does: the cell's rest is no steady state of
            // the ramp's first potential, its couple and double layer move fast at first.
            const double most = std::min(MaxDt_, std::max(KHoldStepFraction * (now - Start_), KJumpStep_s));
            const double dt = std::max(left / std::ceil(left / most - 1e-9), 1e-9);
            if (now + dt > tEnd + 1e-12) return false;
            const double chargeBefore = ctx.Charge();
            ctx.AdvanceCell(EControl::Potential, PotentialAt(now + dt), dt, PotentialAt(now));
            // The mean current is the charge that passed over the time, not the current at the steps' ends.
            SumI_ += ctx.Charge() - chargeBefore;
            SumT_ += dt;
        }
    }

private:
    // The vertices from the technique's values.
    std::vector<double> Vertices() const {
        const size_t n = std::max<size_t>(1, T_.Steps("Voltage_step"));
        std::vector<double> levels;
        double previous = Eoc_;
        for (size_t k = 0; k < n; ++k) {
            levels.push_back(LevelOf(EControl::Potential, T_.Single("Voltage_step", k, 0.0),
                                     T_.Int("vs_initial", k, 0), k == 0 ? Eoc_ : levels[0], Eoc_, previous));
            previous = levels.back();
        }
        std::vector<double> path{levels[0]};
        if (n >= 4) {
            const int32_t cycles = std::max(0, T_.Int("N_Cycles", 0, 0));
            for (int32_t c = 0; c <= cycles; ++c) {
                path.push_back(levels[1]);
                path.push_back(levels[2]);
            }
            path.push_back(levels[3]);
        }
        return path;
    }

    void ReadRecording() {
        const double dT = T_.Single("Record_every_dT", 0, 0.0);
        const double dE = std::fabs(T_.Single("Record_every_dE", 0, 0.0));
        Interval_ = std::min(dT > 0 ? dT : KInfinite, dE > 0 && Rate_ > 0 ? dE / Rate_ : KInfinite);
        if (!std::isfinite(Interval_)) Interval_ = 0;
        MaxDt_ = Rate_ > 0 ? std::min(KMaxStep_s, 0.00025 / Rate_) : KMaxStep_s;
        Averaged_ = T_.Int("Average", 0, 0) != 0;
    }

    // The ramp's potential at channel time t (Ef after its end). The segment an update changed ramps from
    // where it was then.
    double PotentialAt(double t) const {
        const size_t k = SegmentAt(t);
        if (t >= Times_[k]) return Path_[k];
        const double from = k == AnchorK_ ? AnchorT_ : Times_[k - 1];
        const double level = k == AnchorK_ ? AnchorE_ : Path_[k - 1];
        const double span = Times_[k] - from;
        return level + (Path_[k] - level) * (span > 0 ? (t - from) / span : 1.0);
    }

    // The segment (the index of the vertex it sweeps to) that holds channel time t; its end belongs to it.
    size_t SegmentAt(double t) const {
        for (size_t k = 1; k < Times_.size(); ++k)
            if (t <= Times_[k] + 1e-12) return k;
        return Times_.size() - 1;
    }

    // The stamp of the next point after the last one: the first point one time base after the start, then
    // the earliest of the next recording time, the next vertex and the end.
    double NextSample(const TRunContext& ctx) const {
        const double margin = Margin(ctx);
        double due = Start_ + FirstStep(ctx);
        if (Last_ > Start_) {
            due = Times_.back();
            if (Interval_ > 0) {
                const double k =
                    std::floor((Last_ + margin + KSingleTimeShare * std::fabs(Last_) - Start_) / Interval_ +
                               1e-6) +
                    1.0;
                due = std::min(due, Start_ + k * Interval_);
            }
            for (const double v : Times_)
                if (v > Last_ + margin) {
                    due = std::min(due, v);
                    break;
                }
        }
        // The recording times come from single-precision steps and rates: one within their precision past a
        // stamp is that stamp.
        double sample = ctx.StampAtOrAfter(due - KSingleTimeShare * std::fabs(due));
        if (sample <= Last_ + margin) sample = ctx.StampAtOrAfter(Last_ + ctx.TimeBase());
        return sample;
    }

    // Two times closer than this share a time stamp.
    static double Margin(const TRunContext& ctx) { return 1e-3 * ctx.TimeBase(); }

    const TLoadedTechnique& T_;
    double Eoc_ = 0;                   // the potential where the technique began
    std::vector<double> Path_, Times_; // the vertices and the channel times the ramp reaches them
    // The segment an update changed ramps from this instant and potential (none: 0).
    size_t AnchorK_ = 0;
    double AnchorT_ = 0, AnchorE_ = 0;
    double Rate_ = 0, Interval_ = 0, MaxDt_ = KMaxStep_s, Start_ = 0;
    double Last_ = 0, Sample_ = 0; // the last point's stamp, the next one's
    double SumI_ = 0, SumT_ = 0;
    bool Averaged_ = false;
};

// Trigger in: waits at open circuit for the awaited level ("Trigger_Logic", 0 low, 1 high) on the
// trigger input. Trigger out: the output at "Trigger_Logic" for "Trigger_Duration", then back. Trigger
// set: the output at "Trigger_Value". Multiplexer: connects the next pad of its selection (the pads of
// the 32 "Value" masks, bit b of mask m being pad 32 m + b + 1), one more each time the run comes back to
// it. None records anything.
class TSurroundingsRunner : public TRunner {
public:
    TSurroundingsRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t) {
        const std::string& m = t.Spec.Model;
        if (m == "tos") ctx.SetTriggerOut(t.Int("Trigger_Value", 0, 0) != 0 ? 1 : 0);
        if (m == "to") {
            Level_ = t.Int("Trigger_Logic", 0, 0) != 0 ? 1 : 0;
            ctx.SetTriggerOut(Level_);
            Wait_ = std::max(0.0, static_cast<double>(t.Single("Trigger_Duration", 0, 0.0)));
        }
        if (m == "mux") {
            std::vector<int32_t> pads;
            const size_t masks = std::min<size_t>(t.Steps("Value"), 32);
            for (size_t k = 0; k < masks; ++k) {
                const auto bits = static_cast<uint32_t>(t.Int("Value", k, 0));
                for (uint32_t b = 0; b < 32; ++b)
                    if (bits & (1u << b)) pads.push_back(static_cast<int32_t>(32 * k + b + 1));
            }
            ctx.SetPad(pads.empty() ? 0 : pads[static_cast<size_t>(ctx.Pass()) % pads.size()]);
        }
        Start_ = ctx.Now();
    }

    bool Advance(TRunContext& ctx, double tEnd) override {
        const std::string& m = T_.Spec.Model;
        for (;;) {
            if (m == "ti") {
                const int32_t in = ctx.TriggerIn();
                if (in < 0 || in == (T_.Int("Trigger_Logic", 0, 0) != 0 ? 1 : 0)) return true;
            } else if (m == "to") {
                if (ctx.Now() >= Start_ + Wait_ - 1e-12) {
                    ctx.SetTriggerOut(1 - Level_);
                    return true;
                }
            } else {
                return true;
            }
            double dt = m == "to" ? std::min(KMaxStep_s, Start_ + Wait_ - ctx.Now()) : KTriggerPoll_s;
            dt = std::max(dt, 1e-9);
            if (ctx.Now() + dt > tEnd + 1e-12) return false;
            ctx.AdvanceCell(EControl::Rest, 0.0, dt);
        }
    }

private:
    const TLoadedTechnique& T_;
    int32_t Level_ = 0;
    double Wait_ = 0, Start_ = 0;
};

// Runs the measurement, then sets the compensation: "Rcomp_Level" of the real part of the impedance at
// the frequency, with what is compensated already added back (the cell's impedance excludes it).
class TCompensatingRunner : public TRunner {
public:
    TCompensatingRunner(const TLoadedTechnique& t, std::unique_ptr<TRunner> inner)
        : T_(t), Inner_(std::move(inner)) {}

    // The measurement's values change as they change the measurement's.
    void Updated(TRunContext& ctx) override { Inner_->Updated(ctx); }
    std::string Stage() const override { return Inner_->Stage(); }

    bool Advance(TRunContext& ctx, double tEnd) override {
        if (!Inner_->Advance(ctx, tEnd)) return false;
        const double level = std::clamp(T_.Single("Rcomp_Level", 0, 0.0), 0.0, 1.0);
        double f = T_.Single("Initial_frequency", 0, 1e5);
        if (!(f > 0) || !std::isfinite(f)) f = 1e5;
        TCell& cell = ctx.Cell();
        const double r = std::real(cell.Impedance(f)) + cell.Compensation();
        cell.SetCompensation(std::max(0.0, level * r));
        return true;
    }

private:
    const TLoadedTechnique& T_;
    std::unique_ptr<TRunner> Inner_;
};

} // namespace

std::unique_ptr<TRunner> MakeSecondFamilyRunner(const TLoadedTechnique& technique, TRunContext& ctx) {
    const std::string& m = technique.Spec.Model;
    if (m == "bipotslave") return std::make_unique<TBipotSecondRunner>(technique, ctx);
    if (m == "zra") return std::make_unique<TZraRunner>(technique);
    if (m == "lasv" || m == "casp" || m == "casg") return std::make_unique<TSinusRunner>(technique, ctx);
    if (m == "vasp") return std::make_unique<TVaspRunner>(technique, ctx);
    if (m == "mp" || m == "scc") return std::make_unique<TModularRunner>(technique, ctx);
    if (m == "cvlinear") return std::make_unique<TCvLinearRunner>(technique, ctx);
    if (m == "ti" || m == "to" || m == "tos" || m == "mux")
        return std::make_unique<TSurroundingsRunner>(technique, ctx);
    return nullptr;
}

std::unique_ptr<TRunner> WithOhmicDropCompensation(const TLoadedTechnique& technique,
                                                   std::unique_ptr<TRunner> runner) {
    if (!technique.Has("Rcomp_Level") || !technique.Has("Initial_frequency")) return runner;
    return std::make_unique<TCompensatingRunner>(technique, std::move(runner));
}

} // namespace lu::oem
