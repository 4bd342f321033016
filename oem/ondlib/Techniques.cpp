#include "Techniques.h"

#include "../common/VqcFile.h"
#include "FamilyRunners.h"
#include "LimitTests.h"
#include "SecondFamilyRunners.h"
#include "Sweep.h"

#include <algorithm>
#include <cmath>

namespace lu::oem {

size_t TLoadedTechnique::Steps(const std::string& name) const {
    const auto it = Values.find(name);
    return it == Values.end() ? 0 : it->second.size();
}

double TLoadedTechnique::Single(const std::string& name, size_t step, double fallback) const {
    const auto it = Values.find(name);
    if (it == Values.end() || it->second.empty()) return fallback;
    const uint32_t raw = it->second[std::min(step, it->second.size() - 1)];
    const auto* decl = Spec.FindParam(name);
    if (decl && decl->Type != vqc::KParamSingle) return static_cast<int32_t>(raw);
    const float v = vqc::RawToSingle(raw);
    return std::isfinite(v) ? v : fallback;
}

int32_t TLoadedTechnique::Int(const std::string& name, size_t step, int32_t fallback) const {
    const auto it = Values.find(name);
    if (it == Values.end() || it->second.empty()) return fallback;
    const uint32_t raw = it->second[std::min(step, it->second.size() - 1)];
    const auto* decl = Spec.FindParam(name);
    if (decl && decl->Type == vqc::KParamSingle)
        return static_cast<int32_t>(std::lround(vqc::RawToSingle(raw)));
    return static_cast<int32_t>(raw);
}

float TLoadedTechnique::TimeBase() const {
    const double tb = Single("tb", 0, 0.0);
    return tb > 0 ? static_cast<float>(tb) : Spec.TimeBase_s;
}

namespace {

EControl ControlOfState(const TLoadedTechnique& t) {
    const auto* p = t.Spec.FindProcess(0);
    const int state = p ? p->StateByte : 3;
    return state == 2 ? EControl::Potential : state == 1 ? EControl::Current : EControl::Rest;
}

// Resolves a level against its reference code: potentials 0 Eref, 1 Einit, 2 Eoc, 3 Eprev;
// currents 0 none, 1 Iinit, 2 Iprev.
double Resolve(EControl control, double value, int32_t ref, double initial, double previous, double atStart) {
    if (control == EControl::Potential) {
        switch (ref) {
        case eref::Initial:
            return value + initial;
        case eref::Eoc:
            return value + atStart;
        case eref::Previous:
            return value + previous;
        default:
            return value;
        }
    }
    switch (ref) {
    case iref::Initial:
        return value + initial;
    case iref::Previous:
        return value + previous;
    default:
        return value;
    }
}

// Techniques that send no data (loop, trigger, multiplexer) or only set the instrument.
class TInstantRunner : public TRunner {
public:
    TInstantRunner(const TLoadedTechnique& t, TRunContext& ctx) {
        if (t.Spec.Model == "mir") ctx.Cell().SetCompensation(std::max(0.0, t.Single("Rcmp_Value", 0, 0.0)));
    }
    bool Advance(TRunContext&, double) override { return true; }
};

// Constant levels one after the other: CA (potential steps), CP (current steps), OCV (rest) and a generic
// hold for the techniques the cell does not model in detail.
class TStepRunner : public TRunner {
public:
    TStepRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t) {
        const std::string& m = t.Spec.Model;
        Control_ = m == "ca"    ? EControl::Potential
                   : m == "cp"  ? EControl::Current
                   : m == "ocv" ? EControl::Rest
                                : ControlOfState(t);
        LevelName_ = Control_ == EControl::Current ? "Current_step" : "Voltage_step";
        ReadSequence();
        AtStart_ = ctx.Cell().Ewe();
        IAtStart_ = ctx.Cell().I();
    }

    void Updated(TRunContext& ctx) override {
        ReadSequence();
        if (!Active_) return;
        // The step in progress: its new level from now, its new duration counted from its start (a step
        // already past it ends now), its recording grid still counted from its start.
        const double level = Level_;
        TakeLevel();
        if (Level_ != level) LevelSince_ = ctx.Now();
        Duration_ = StepDuration();
        if (!(Duration_ > 0) || !std::isfinite(Duration_)) Duration_ = 0;
        MaxDt_ = RecordDT_ > 0 ? std::min(RecordDT_, KMaxStep_s) : KMaxStep_s;
        Limits_ = HasLimits(T_, Step_);
        Records_ = 1;
        NextRecord_ = RecordTime(Records_);
        if (RecordDT_ > 0)
            while (NextRecord_ <= ctx.Now() + 1e-9)
                NextRecord_ = RecordTime(++Records_);
    }

    std::string Stage() const override {
        const std::string& m = T_.Spec.Model;
        if (m == "ocv") return Cycle_ > 0 ? "rest+" : "rest";
        if (m == "hold") return Cycle_ > 0 ? "hold+" : "hold";
        return NumberedStage("step", Step_, Cycle_ > 0);
    }

    bool Advance(TRunContext& ctx, double tEnd) override {
        for (;;) {
            if (ctx.MemoryFull()) return false;
            if (!Active_ && !BeginStep(ctx)) return true;
            // The internal steps never depend on how far the caller asks (tEnd): a step that would pass
            // it waits for the next call, so the run is the same whatever the polling cadence.
            const double stepEnd = StepStart_ + Duration_;
            double stop = stepEnd;
            if (RecordDT_ > 0) stop = std::min(stop, NextRecord_);
            if (First_) stop = std::min(stop, FirstAt_);
            double dt = HoldStep(ctx.Now() - LevelSince_, stop - ctx.Now(), MaxDt_);
            // The instrument samples on its time stamps: an internal step that ends short of the next
            // recording time or the step's end ends on a stamp, so that a point recorded there (on a
            // change of I or E) holds the values of its own time, not those of a moment before.
            const double stamp = ctx.StampAtOrAfter(ctx.Now() + dt);
            if (stamp > ctx.Now() && stamp < stop - 1e-3 * ctx.TimeBase()) dt = stamp - ctx.Now();
            if (ctx.Now() + dt > tEnd + 1e-12) return false;
            // A step with limits tests them at every sample: it ends at the first one where they hold (and
            // records where it ended).
            bool limit = false;
            if (Limits_)
                limit = StepToLimit(ctx, Control_, Level_, dt, LevelSince_,
                                    [&] { return LimitReached(T_, Step_, ctx); });
            else
                AdvanceHeld(ctx, Control_, Level_, dt, LevelSince_);
            const double now = ctx.Now();
            TCell& cell = ctx.Cell();
            bool record = (First_ && now >= FirstAt_ - 1e-12) ||
                          (RecordDT_ > 0 && now >= NextRecord_ - 1e-9) ||
                          (RecordDI_ > 0 && std::fabs(cell.I() - LastI_) >= RecordDI_) ||
                          (RecordDE_ > 0 && std::fabs(cell.Ewe() - LastE_) >= RecordDE_);
            const bool stepDone = limit || now >= stepEnd - 1e-12;
            if (stepDone) record = true; // where the step ends
            if (record && ctx.NewTimeStamp()) {
                TPoint p;
                p.Cycle = Cycle_;
                p.Ns = static_cast<int32_t>(Step_);
                p.Control = Level_;
                ctx.Emit(0, p);
                LastI_ = cell.I();
                LastE_ = cell.Ewe();
                First_ = false;
            }
            if (RecordDT_ > 0)
                while (NextRecord_ <= now + 1e-9)
                    NextRecord_ = RecordTime(++Records_);
            if (stepDone) {
                Active_ = false;
                if (limit && LimitExit(T_, Step_) != ELimitExit::NextStep) {
                    if (LimitExit(T_, Step_) == ELimitExit::StopExperiment) ctx.EndRun();
                    Cycle_ = Cycles_;
                    return true;
                }
                if (++Step_ >= Steps_) {
                    Step_ = 0;
                    ++Cycle_;
                }
            }
        }
    }

private:
    // The step and cycle counts and the recording rules.
    void ReadSequence() {
        const std::string& m = T_.Spec.Model;
        Steps_ = m == "ocv" || !T_.Has("Duration_step") ? 1 : std::max<size_t>(1, T_.Steps("Duration_step"));
        Cycles_ = std::max(0, T_.Int("N_Cycles", 0, 0)) + 1;
        RecordDT_ = T_.Single("Record_every_dT", 0, m == "hold" ? 0.1 : 0.0);
        RecordDI_ = T_.Single("Record_every_dI", 0, 0.0);
        RecordDE_ = T_.Single("Record_every_dE", 0, 0.0);
    }

    double StepDuration() const {
        return T_.Spec.Model == "ocv"    ? T_.Single("Rest_time_T", 0, 0.0)
               : T_.Has("Duration_step") ? T_.Single("Duration_step", Step_, 0.0)
                                         : T_.Single("Rest_time_T", 0, 1.0);
    }

    // The level of the present step from its values, against the technique's start, its first level and
    // the level before this step.
    void TakeLevel() {
        const bool first = Step_ == 0 && Cycle_ == 0;
        const double start = Control_ == EControl::Current ? IAtStart_ : AtStart_;
        const double raw = T_.Single(LevelName_, Step_, 0.0);
        const int32_t ref = T_.Int("vs_initial", Step_, T_.Has(LevelName_) ? 0 : 2);
        Level_ = Resolve(Control_, raw, ref, first ? start : Initial_, StepPrevious_, start);
        if (first) Initial_ = Level_;
        Previous_ = Level_;
    }

    bool BeginStep(TRunContext& ctx) {
        while (Cycle_ < Cycles_) {
            Duration_ = StepDuration();
            if (Duration_ > 0 && std::isfinite(Duration_)) break;
            if (++Step_ >= Steps_) {
                Step_ = 0;
                ++Cycle_;
            }
        }
        if (Cycle_ >= Cycles_) return false;
        StepPrevious_ = Previous_;
        TakeLevel();
        StepStart_ = LevelSince_ = ctx.Now();
        Records_ = 1;
        NextRecord_ = RecordTime(Records_);
        // The technique's first point one time base after its start; a later step begins where the one
        // before ended, an instant recorded already as that step's end: its points come from its first
        // interval on.
        First_ = !Begun_;
        Begun_ = true;
        FirstAt_ = StepStart_ + FirstStampedStep(ctx);
        MaxDt_ = RecordDT_ > 0 ? std::min(RecordDT_, KMaxStep_s) : KMaxStep_s;
        Limits_ = HasLimits(T_, Step_);
        Active_ = true;
        return true;
    }

    double RecordTime(int64_t k) const { return GridTime(StepStart_, Duration_, RecordDT_, k); }

    const TLoadedTechnique& T_;
    EControl Control_;
    std::string LevelName_;
    size_t Steps_ = 1, Step_ = 0;
    int32_t Cycles_ = 1, Cycle_ = 0;
    double RecordDT_ = 0, RecordDI_ = 0, RecordDE_ = 0;
    double AtStart_ = 0, IAtStart_ = 0, Initial_ = 0, Previous_ = 0, StepPrevious_ = 0;
    // The level held and since when (the step's start, or the update that changed it).
    double Level_ = 0, LevelSince_ = 0;
    double Duration_ = 0, StepStart_ = 0, NextRecord_ = 0, FirstAt_ = 0, MaxDt_ = KMaxStep_s;
    int64_t Records_ = 0;
    double LastI_ = 0, LastE_ = 0;
    bool Active_ = false, First_ = true, Begun_ = false, Limits_ = false;
};

// Linear sweeps between vertices: CV (cycles Ei -> E1 -> E2 -> Ei, then Ef), PDYN and GDYN (each step's
// level reached at its scan rate, the whole path repeated for each cycle), recorded as TRampSweep says. The
// points on the way to a vertex belong to that vertex's cycle.
class TSweepRunner : public TRunner {
public:
    TSweepRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t) {
        Control_ = t.Spec.Model == "gdyn" ? EControl::Current : EControl::Potential;
        Start_ = Control_ == EControl::Current ? ctx.Cell().I() : ctx.Cell().Ewe();
        Read();
    }

    void Updated(TRunContext& ctx) override {
        Read();
        if (Started_) Sweep_.Update(ctx, Path(), Record_, Begin_, End_);
    }

    // The scan to a vertex, by its level's step (the last one, to the final level, by itself).
    std::string Stage() const override {
        const auto& path = Sweep_.Path();
        const size_t segment = Sweep_.Segment();
        if (!Started_) return "scan";
        if (segment >= path.size()) return "end";
        if (segment + 1 == path.size() && path.size() > 2) return "last scan";
        return NumberedStage("scan", path[segment].Step, path[segment].Cycle > 0);
    }

    bool Advance(TRunContext& ctx, double tEnd) override {
        if (!Started_) {
            Sweep_.Start(ctx, Control_, Path(), Record_, Begin_, End_, true);
            Started_ = true;
        }
        for (;;) {
            if (ctx.MemoryFull()) return false;
            if (Sweep_.Done()) return true;
            const TRampSweep::EStep step = Sweep_.Step(ctx, tEnd);
            if (step == TRampSweep::EStep::Later) return false;
            if (step == TRampSweep::EStep::Sample) {
                EmitPoint(ctx, Sweep_.SampleSegment());
                Sweep_.Recorded(ctx);
                continue;
            }
            // A scan with limits leaves its step when they hold, and records where.
            const size_t segment = Sweep_.Segment();
            if (segment >= Sweep_.Path().size()) continue;
            const size_t kernelStep = Sweep_.Path()[segment].Step;
            if (!LimitReached(T_, kernelStep, ctx)) continue;
            // The point where the limit was met: Ewe at that instant.
            EmitPoint(ctx, segment, false);
            const ELimitExit exit = LimitExit(T_, kernelStep);
            if (exit == ELimitExit::StopExperiment) ctx.EndRun();
            if (exit != ELimitExit::NextStep) return true;
            Sweep_.LeaveSegment(ctx, std::numeric_limits<double>::quiet_NaN());
            Sweep_.Recorded(ctx);
        }
    }

private:
    void Read() {
        Record_ = Control_ == EControl::Current ? T_.Single("Record_every_dI", 0, 0.0)
                                                : T_.Single("Record_every_dE", 0, 0.0);
        const bool average = !T_.Has("Average_over_dE") || T_.Int("Average_over_dE", 0, 1) != 0;
        const bool current = Control_ == EControl::Current;
        Begin_ = average ? T_.Single(current ? "Begin_measuring_E" : "Begin_measuring_I", 0, 0.0) : 1.0;
        End_ = average ? T_.Single(current ? "End_measuring_E" : "End_measuring_I", 0, 1.0) : 1.0;
    }

    // The vertices from the technique's values: the start level, then each level with its scan rate, its
    // cycle and its step.
    std::vector<TSweepVertex> Path() const {
        const std::string& m = T_.Spec.Model;
        const std::string levelName = Control_ == EControl::Current ? "Current_step" : "Voltage_step";
        const size_t n = std::max<size_t>(1, T_.Steps(levelName));
        std::vector<double> levels(n), rates(n);
        double initial = Start_, previous = Start_;
        for (size_t k = 0; k < n; ++k) {
            levels[k] = Resolve(Control_, T_.Single(levelName, k, 0.0), T_.Int("vs_initial", k, 0),
                                k == 0 ? Start_ : initial, previous, Start_);
            if (k == 0) initial = levels[k];
            previous = levels[k];
            rates[k] = std::fabs(T_.Single("Scan_Rate", k, 0.0));
        }
        const int32_t cycles = std::max(0, T_.Int("N_Cycles", 0, 0));
        std::vector<TSweepVertex> points{{levels[0], 0.0, 0, 0}};
        if (m == "cv" && n >= 4) {
            // Each cycle Ei -> E1 -> E2 -> Ei (the fourth level), then Ef: a cycle starts where the
            // sweep leaves the initial potential.
            for (int32_t c = 0; c <= cycles; ++c)
                for (const size_t k : {size_t{1}, size_t{2}, size_t{3}})
                    points.push_back({levels[k], rates[k], c, k});
            points.push_back({levels[n - 1], rates[n - 1], cycles, n - 1});
        } else if (m == "cv" && n == 3) {
            // Ei -> E1 -> E2, then (E1 -> E2) once per extra cycle.
            for (int32_t c = 0; c <= cycles; ++c) {
                points.push_back({levels[1], rates[1], c, 1});
                points.push_back({levels[2], rates[2], c, 2});
            }
        } else {
            for (int32_t c = 0; c <= cycles; ++c)
                for (size_t k = (c == 0 ? 1 : 0); k < n; ++k)
                    points.push_back({levels[k], rates[k], c, k});
        }
        return points;
    }

    // A point of the segment that sweeps to vertex `segment` (0: the first point): the ramp's value now and
    // the mean current of its window; a current sweep's Ewe is the mean of its window too (windowEwe).
    void EmitPoint(TRunContext& ctx, size_t segment, bool windowEwe = true) {
        const auto& path = Sweep_.Path();
        TPoint p;
        p.Control = Sweep_.Value(ctx.Now());
        p.MeanI = Sweep_.MeanCurrent(ctx);
        if (Control_ == EControl::Current && windowEwe) p.MeanEwe = Sweep_.MeanEwe(ctx);
        p.Cycle = path[std::min(segment, path.size() - 1)].Cycle;
        p.Ns = static_cast<int32_t>(segment > 0 ? segment - 1 : 0);
        ctx.Emit(0, p);
    }

    const TLoadedTechnique& T_;
    EControl Control_;
    double Start_ = 0; // the measured level where the technique began
    double Record_ = 0, Begin_ = 0, End_ = 1;
    TRampSweep Sweep_;
    bool Started_ = false;
};

// Impedance: a polarisation at each level (process 0, a time record), then one line per frequency
// (process 1) from the cell's small-signal impedance around its present state.
class TImpedanceRunner : public TRunner {
public:
    TImpedanceRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t) {
        const std::string& m = t.Spec.Model;
        Galvano_ = m == "geis" || m == "sgeis";
        Control_ = Galvano_ ? EControl::Current : EControl::Potential;
        Start_ = Galvano_ ? ctx.Cell().I() : ctx.Cell().Ewe();
        Read();
    }

    // The levels, the frequencies and the recording from now on; the level and the frequency in progress
    // keep their place in the sweep.
    void Updated(TRunContext& ctx) override {
        Read();
        if (Phase_ != 0 || !PhaseStarted_) return;
        Records_ = 1;
        NextRecord_ = RecordTime(Records_);
        if (RecordDT_ > 0)
            while (NextRecord_ <= ctx.Now() + 1e-9)
                NextRecord_ = RecordTime(++Records_);
    }

    std::string Stage() const override {
        return std::string(Phase_ == 0 ? "polarisation" : "frequencies") + (Level_ > 0 ? "+" : "");
    }

    bool Advance(TRunContext& ctx, double tEnd) override {
        for (;;) {
            if (ctx.MemoryFull()) return false;
            if (Level_ >= Levels_.size()) return true;
            const double level = Levels_[Level_];
            if (Phase_ == 0) {
                // Polarisation: its first point one time base after its start (after the technique's
                // start or the previous level's last line), then a point every "Record_every_dT" counted
                // from its start, the last at its end. One of no duration records nothing.
                if (!PhaseStarted_) {
                    PhaseStarted_ = true;
                    PhaseStart_ = ctx.Now();
                    Records_ = 1;
                    NextRecord_ = RecordTime(Records_);
                    FirstAt_ = PhaseStart_ + FirstStep(ctx);
                    First_ = true;
                }
                const double end = PhaseStart_ + Duration_;
                if (ctx.Now() >= end - 1e-12) {
                    Phase_ = 1;
                    PhaseStarted_ = false;
                    continue;
                }
                // The level is held: its steps follow the time since it was set, as a step's do, whatever
                // the recording interval (which only says where they stop).
                double stop = end;
                if (RecordDT_ > 0) stop = std::min(stop, NextRecord_);
                if (First_) stop = std::min(stop, FirstAt_);
                const double dt = HoldStep(ctx.Now() - PhaseStart_, stop - ctx.Now(), KMaxStep_s);
                if (ctx.Now() + dt > tEnd + 1e-12) return false;
                AdvanceHeld(ctx, Control_, level, dt, PhaseStart_);
                const TCell& cell = ctx.Cell();
                const double measured = Galvano_ ? cell.Ewe() : cell.I();
                const bool due = (First_ && ctx.Now() >= FirstAt_ - 1e-12) || ctx.Now() >= end - 1e-12 ||
                                 (RecordDT_ > 0 && ctx.Now() >= NextRecord_ - 1e-9) ||
                                 (RecordD_ > 0 && std::fabs(measured - Last_) >= RecordD_);
                if (due && ctx.NewTimeStamp()) {
                    TPoint p;
                    p.Cycle = static_cast<int32_t>(Level_);
                    ctx.Emit(0, p);
                    Last_ = measured;
                    First_ = false;
                }
                if (RecordDT_ > 0)
                    while (NextRecord_ <= ctx.Now() + 1e-9)
                        NextRecord_ = RecordTime(++Records_);
                continue;
            }
            // One frequency: hold the level while the instrument measures, then give the line.
            if (Freq_ >= Freqs_.size()) {
                Freq_ = 0;
                Phase_ = 0;
                ++Level_;
                continue;
            }
            const double f = Freqs_[Freq_];
            if (!PhaseStarted_) {
                PhaseStarted_ = true;
                PhaseStart_ = ctx.Now();
                Dt_ = std::min(KMaxStep_s, 0.25 / f);
            }
            const double end = PhaseStart_ + std::max(Periods_ / f, KMinLineTime_s);
            if (ctx.Now() < end - 1e-12) {
                const double dt = std::max(std::min(Dt_, end - ctx.Now()), 1e-9);
                if (ctx.Now() + dt > tEnd + 1e-12) return false;
                ctx.AdvanceCell(Control_, level, dt);
                Dt_ = std::min(Dt_ * 1.25, KMaxStep_s);
                continue;
            }
            TCell& cell = ctx.Cell();
            const auto z = cell.Impedance(f);
            const double absZ = std::abs(z);
            TPoint p;
            p.Freq = f;
            p.Phase = std::arg(z);
            if (Galvano_) {
                p.AbsI = Amplitude_;
                p.AbsEwe = Amplitude_ * absZ;
            } else {
                p.AbsEwe = Amplitude_;
                p.AbsI = absZ > 0 ? Amplitude_ / absZ : 0.0;
            }
            // The channel measures no more than its ranges hold: a wave reaching past them is cut there
            // (its amplitude what is left of the range around the level) and told as an overflow.
            const double eRoom = std::max(0.0, ctx.EweRange() - std::fabs(cell.Ewe()));
            const double iRoom = std::max(0.0, ctx.CurrentRange() - std::fabs(cell.I()));
            const bool eOver = p.AbsEwe > eRoom, iOver = p.AbsI > iRoom;
            p.AbsEwe = std::min(p.AbsEwe, eRoom);
            p.AbsI = std::min(p.AbsI, iRoom);
            if (eOver || iOver) ctx.Overflowed(eOver, iOver);
            p.AbsIce = p.AbsI;
            p.AbsEce = p.AbsI * cell.Params().Rce;
            p.PhaseCe = 0.0;
            p.Cycle = static_cast<int32_t>(Level_);
            ctx.Emit(1, p);
            ++Freq_;
            PhaseStarted_ = false;
        }
    }

private:
    double RecordTime(int64_t k) const { return GridTime(PhaseStart_, Duration_, RecordDT_, k); }

    void Read() {
        const TLoadedTechnique& t = T_;
        const std::string& m = t.Spec.Model;
        const std::string kind = Galvano_ ? "Current" : "Voltage";
        const double first = Resolve(Control_, t.Single("Initial_" + kind + "_step", 0, 0.0),
                                     t.Int("vs_initial", 0, 0), Start_, Start_, Start_);
        const double last = Resolve(Control_, t.Single("Final_" + kind + "_step", 0, 0.0),
                                    t.Int("vs_final", 0, 0), first, first, Start_);
        const int32_t steps = (m == "speis" || m == "sgeis") ? std::max(0, t.Int("Step_number", 0, 0)) : 0;
        Levels_.clear();
        for (int32_t k = 0; k <= steps; ++k)
            Levels_.push_back(steps == 0 ? first : first + (last - first) * k / steps);
        Amplitude_ = std::fabs(t.Single("Amplitude_" + kind, 0, Galvano_ ? 1e-4 : 0.01));
        Duration_ = std::max(0.0, t.Single("Duration_step", 0, 0.0));
        RecordDT_ = t.Single("Record_every_dT", 0, 0.0);
        RecordD_ = Galvano_ ? t.Single("Record_every_dE", 0, 0.0) : t.Single("Record_every_dI", 0, 0.0);
        Freqs_ = SweepFrequencies(t);
        Periods_ =
            std::max(1, t.Int("Average_N_times", 0, 1)) + std::max(0.0, t.Single("Wait_for_steady", 0, 0.0));
    }

    const TLoadedTechnique& T_;
    bool Galvano_ = false;
    double Start_ = 0; // the measured level where the technique began
    EControl Control_;
    std::vector<double> Levels_, Freqs_;
    double Amplitude_ = 0, Duration_ = 0, RecordDT_ = 0, RecordD_ = 0, Periods_ = 1;
    size_t Level_ = 0, Freq_ = 0;
    int Phase_ = 0;
    bool PhaseStarted_ = false, First_ = true;
    double PhaseStart_ = 0, NextRecord_ = 0, FirstAt_ = 0, Dt_ = KFirstStep_s, Last_ = 0;
    int64_t Records_ = 0;
};

} // namespace

std::unique_ptr<TRunner> MakeRunner(const TLoadedTechnique& technique, TRunContext& ctx) {
    if (auto runner = MakeFamilyRunner(technique, ctx)) return runner;
    const std::string& m = technique.Spec.Model;
    if (m == "cv" || m == "pdyn" || m == "gdyn") return std::make_unique<TSweepRunner>(technique, ctx);
    if (m == "peis" || m == "geis" || m == "speis" || m == "sgeis")
        return WithOhmicDropCompensation(technique, std::make_unique<TImpedanceRunner>(technique, ctx));
    if (m == "ca" || m == "cp" || m == "ocv" || m == "hold")
        return std::make_unique<TStepRunner>(technique, ctx);
    return std::make_unique<TInstantRunner>(technique, ctx);
}

} // namespace lu::oem
