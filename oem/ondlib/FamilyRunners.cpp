#include "FamilyRunners.h"

#include "SecondFamilyRunners.h"
#include "Sweep.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace lu::oem {

namespace {

constexpr size_t KMaxPeriods = 200000;
// The slow corrosion scans (a fraction of a millivolt per second) step at most this long: the cell's
// implicit steps stay accurate, and an hour-long scan takes a few thousand steps.
constexpr double KMaxScanStep_s = 1.0;

// A potential against its reference: 0 the reference electrode, 1 the initial level, 2 the open-circuit
// potential at the start, 3 the previous level.
double PotentialOf(double value, int32_t ref, double initial, double eoc, double previous) {
    switch (ref) {
    case eref::Initial:
        return value + initial;
    case eref::Eoc:
        return value + eoc;
    case eref::Previous:
        return value + previous;
    default:
        return value;
    }
}

// One potential held for a time; a sampled hold records one point at its end, its current averaged over
// a window of the hold (fractions of it).
struct TPulseHold {
    double Level = 0;
    double Duration = 0;
    bool Sampled = false;
};

// Holds a sequence of potential segments, period after period; each period records two points of
// process 0, one at the end of each sampled hold, with the potential and the mean current of that hold:
// the pair of which the program forms the difference current and the step potential (DPV and DNPV: the
// hold before the pulse, then the pulse; SWV: the forward pulse, then the reverse one; NPV and RNPV: the
// base, then the pulse; DPA: the prepulse, then the pulse).
class TPulseRunner : public TRunner {
public:
    TPulseRunner(const TLoadedTechnique& t, TRunContext& ctx) : T_(t), Eoc_(ctx.Cell().Ewe()) { Read(); }

    // The periods to come are made from the new values (a period in progress ends as it began); a rest in
    // progress takes its new potential and its new duration (counted from its start).
    void Updated(TRunContext&) override {
        Read();
        if (Resting_ && !Segments_.empty()) Segments_[0] = Rest_;
    }

    // The rest, then the pulses (a period in progress ends as it began: the periods as one stage).
    std::string Stage() const override {
        return Resting_ || (Period_ == 0 && !RestDone_) ? "rest" : "pulses";
    }

    void Read() {
        const TLoadedTechnique& t = T_;
        const std::string& m = t.Spec.Model;
        const double eoc = Eoc_;
        const double ei = PotentialOf(t.Single("Ei", 0, 0.0), t.Int("OCi", 0, 0), eoc, eoc, eoc);
        const double ef = PotentialOf(t.Single("Ef", 0, ei), t.Int("OCf", 0, 0), ei, eoc, ei);
        const double ph = t.Single("PH", 0, 0.0), pw = t.Single("PW", 0, 0.0),
                     sh = std::fabs(t.Single("SH", 0, 0.0));
        const double st = t.Single("ST", 0, 0.0), ppw = t.Single("PPW", 0, 0.0),
                     pph = t.Single("PPH", 0, 0.0);
        const double sign = ef >= ei ? 1.0 : -1.0;
        Begin_ = std::clamp(t.Single("Begin_measuring_I", 0, 0.8), 0.0, 1.0);
        End_ = std::clamp(t.Single("End_measuring_I", 0, 1.0), Begin_, 1.0);
        Rest_ = {ei, std::max(0.0, t.Single("Rest_time_Ti", 0, 0.0)), false};
        // The steps from Ei to Ef; one that reaches Ef within the single-precision rounding of the values
        // counts.
        auto count = [&](double step) {
            return step > 0 ? static_cast<size_t>(std::floor(std::fabs(ef - ei) / step + 1e-4)) + 1
                            : size_t{1};
        };
        if (m == "dpv") {
            Periods_ = count(sh);
            Make_ = [=](size_t k, std::vector<TPulseHold>& s) {
                const double base = ei + sign * sh * static_cast<double>(k);
                s = {{base, st - pw, true}, {base + sign * ph, pw, true}};
            };
        } else if (m == "swv") {
            Periods_ = count(sh);
            Make_ = [=](size_t k, std::vector<TPulseHold>& s) {
                const double base = ei + sign * sh * static_cast<double>(k);
                s = {{base + sign * ph, pw, true}, {base - sign * ph, pw, true}};
            };
        } else if (m == "npv" || m == "rnpv") {
            const double step = std::fabs(ph);
            Periods_ = step > 0 ? count(step) - 1 : 0;
            const bool reverse = m == "rnpv";
            Make_ = [=](size_t k, std::vector<TPulseHold>& s) {
                const double pulse = reverse ? ef - sign * step * static_cast<double>(k)
                                             : ei + sign * step * static_cast<double>(k + 1);
                s = {{ei, st - pw, true}, {pulse, pw, true}};
            };
        } else if (m == "dnpv") {
            Periods_ = count(sh);
            Make_ = [=](size_t k, std::vector<TPulseHold>& s) {
                const double pre = ei + sign * sh * static_cast<double>(k);
                s = {{ei, st - pw - ppw, false}, {pre, ppw, true}, {pre + sign * ph, pw, true}};
            };
        } else { // dpa
            const double period = t.Single("P", 0, 0.0);
            const double total = t.Single("Tp", 0, 0.0);
            Periods_ = period > 0 ? static_cast<size_t>(std::floor(total / period + 1e-6)) : 0;
            Make_ = [=](size_t, std::vector<TPulseHold>& s) {
                s = {{ei + pph, ppw, true}, {ei + ph, pw, true}, {ei, period - ppw - pw, false}};
            };
        }
        Periods_ = std::min(Periods_, KMaxPeriods);
    }

    bool Advance(TRunContext& ctx, double tEnd) override {
        for (;;) {
            if (ctx.MemoryFull()) return false;
            if (Segment_ >= Segments_.size()) {
                if (!NextPeriod()) return true;
                continue;
            }
            const TPulseHold& s = Segments_[Segment_];
            if (!Started_) {
                Started_ = true;
                SegmentStart_ = ctx.Now();
                Sum_ = SumT_ = 0;
            }
            const double end = SegmentStart_ + s.Duration;
            if (ctx.Now() >= end - 1e-12) {
                if (s.Sampled && !Resting_) {
                    TPoint p;
                    p.Control = s.Level;
                    p.MeanI = SumT_ > 0 ? Sum_ / SumT_ : ctx.Cell().I();
                    p.Ns = static_cast<int32_t>(Period_ - 1);
                    ctx.Emit(0, p);
                }
                ++Segment_;
                Started_ = false;
                continue;
            }
            // Each hold is a level set at its start: its steps follow the time since then, as a step's
            // do, and stop where the measuring window opens and closes (so that the mean covers just the
            // window).
            double stop = end;
            for (const double edge : {Begin_, End_}) {
                const double at = SegmentStart_ + edge * s.Duration;
                if (s.Sampled && at > ctx.Now() + 1e-12) stop = std::min(stop, at);
            }
            const double dt = HoldStep(ctx.Now() - SegmentStart_, stop - ctx.Now(), KMaxStep_s);
            if (ctx.Now() + dt > tEnd + 1e-12) return false;
            const double mid = (ctx.Now() + 0.5 * dt - SegmentStart_) / s.Duration;
            const double chargeBefore = ctx.Charge();
            AdvanceHeld(ctx, EControl::Potential, s.Level, dt, SegmentStart_);
            if (s.Sampled && mid >= Begin_ - 1e-9 && mid <= End_ + 1e-9) {
                // The charge that passed over the step: the current at the step's end times the step
                // understated a decaying current's mean (by 8 % over the last millisecond of a 5 ms pulse).
                Sum_ += ctx.Charge() - chargeBefore;
                SumT_ += dt;
            }
        }
    }

private:
    bool NextPeriod() {
        Segment_ = 0;
        Started_ = false;
        if (!Resting_ && Period_ == 0 && !RestDone_) {
            Resting_ = true;
            Segments_ = {Rest_};
            return true;
        }
        if (Resting_) {
            Resting_ = false;
            RestDone_ = true;
        }
        if (Period_ >= Periods_) return false;
        Make_(Period_, Segments_);
        Segments_.erase(std::remove_if(Segments_.begin(), Segments_.end(),
                                       [](const TPulseHold& s) { return !(s.Duration > 0); }),
                        Segments_.end());
        ++Period_;
        return true;
    }

    const TLoadedTechnique& T_;
    double Eoc_ = 0; // the potential where the technique began
    std::function<void(size_t, std::vector<TPulseHold>&)> Make_;
    TPulseHold Rest_;
    std::vector<TPulseHold> Segments_;
    size_t Periods_ = 0, Period_ = 0, Segment_ = 0;
    bool Resting_ = false, RestDone_ = false, Started_ = false;
    double Begin_ = 0.8, End_ = 1.0, SegmentStart_ = 0;
    double Sum_ = 0, SumT_ = 0;
};

// A rest at open circuit (process 0), then, by model: nothing (evt); a scan through the potentials of
// "Voltage_scan" (lp, gc), reversed at the pitting current (cpp) or ended by a hold there (pdp); a hold at
// "Ei" (psp). The polarisation is process 1.
class TCorrosionRunner : public TRunner {
public:
    TCorrosionRunner(const TLoadedTechnique& t, TRunContext&) : T_(t) { Read(); }

    // The rest, the scan and the hold go on with the new values: the vertices to come (the one the scan
    // goes to afresh from here when it moved), the scan rates, durations and recording rules.
    void Updated(TRunContext& ctx) override {
        Read();
        if (Stage_ == EStage::Rest && RestStarted_ && RestDT_ > 0) {
            Records_ = 1;
            while ((Next_ = GridTime(Start_, RestTime_, RestDT_, Records_)) <= ctx.Now() + 1e-9)
                ++Records_;
        }
        if (Stage_ == EStage::Hold && Model_ == "psp") {
            HoldLevel_ = PspLevel();
            HoldDuration_ = std::max(0.0, T_.Single("Rest_time_Ti", 0, 0.0));
        }
        // PDP's hold at the pitting potential lasts t_b (CPP's at its vertex lasts until the pitting
        // current).
        if (Stage_ == EStage::Hold && Model_ == "pdp") HoldDuration_ = HoldTime_;
        if (Stage_ == EStage::Hold && RecordDT_ > 0) {
            Records_ = 1;
            while ((Next_ = GridTime(Start_, HoldDuration_, RecordDT_, Records_)) <= ctx.Now() + 1e-9)
                ++Records_;
        }
        if (Stage_ == EStage::Scan && Model_ != "psp")
            Sweep_.Update(ctx, ScanVertices(), RecordDE_, Begin_, End_);
    }

    void Read() {
        const TLoadedTechnique& t = T_;
        Model_ = t.Spec.Model;
        RestTime_ = std::max(0.0, t.Single("Rest_time_T", 0, 0.0));
        RestDE_ = t.Single("Record_every_dEr", 0, 0.0);
        RestDT_ = t.Single("Record_every_dTr", 0, 0.0);
        RecordDE_ = std::fabs(t.Single("Record_every_dE", 0, 0.0));
        RecordDT_ = t.Single("Record_every_dT", 0, 0.0);
        RecordDI_ = std::fabs(t.Single("Record_every_dI", 0, 0.0));
        Pitting_ = std::fabs(t.Single("I_pitting", 0, 0.0));
        Final_ = std::fabs(t.Single("I_f", 0, 0.0));
        HoldTime_ = std::max(0.0, t.Single("t_b", 0, 0.0));
        const bool average = t.Int("Average_over_dE", 0, 1) != 0;
        Begin_ = average ? std::clamp(t.Single("Begin_measuring_I", 0, 0.0), 0.0, 1.0) : 1.0;
        End_ = average ? std::clamp(t.Single("End_measuring_I", 0, 1.0), Begin_, 1.0) : 1.0;
    }

    std::string Stage() const override {
        switch (Stage_) {
        case EStage::Rest:
            return "rest";
        case EStage::Scan:
            return NumberedStage("scan", Sweep_.Segment(), false);
        case EStage::Hold:
            return "hold";
        case EStage::Done:
            break;
        }
        return "done";
    }

    bool Advance(TRunContext& ctx, double tEnd) override {
        for (;;) {
            if (ctx.MemoryFull()) return false;
            bool moved = false;
            switch (Stage_) {
            case EStage::Rest:
                moved = RestStep(ctx, tEnd);
                break;
            case EStage::Scan:
                moved = ScanStep(ctx, tEnd);
                break;
            case EStage::Hold:
                moved = HoldStep(ctx, tEnd);
                break;
            case EStage::Done:
                return true;
            }
            if (!moved) return false; // the next step lies past tEnd
        }
    }

private:
    enum class EStage { Rest, Scan, Hold, Done };

    // Each stage's step: false when it lies past tEnd (nothing done), true when it went on.

    // The rest: its first point one time base after the technique's start, a point every
    // "Record_every_dTr" counted from its start and on "Record_every_dEr", the last at its end.
    bool RestStep(TRunContext& ctx, double tEnd) {
        if (!RestStarted_) {
            RestStarted_ = true;
            Start_ = ctx.Now();
            Records_ = 1;
            Next_ = GridTime(Start_, RestTime_, RestDT_, Records_);
            FirstAt_ = Start_ + FirstStep(ctx);
            First_ = true;
        }
        const double end = Start_ + RestTime_;
        if (ctx.Now() >= end - 1e-12) {
            if (Model_ == "evt")
                Stage_ = EStage::Done;
            else
                BeginPolarisation(ctx);
            return true;
        }
        const double dt = HeldStep(ctx, end, RestDT_ > 0 ? Next_ : end);
        if (ctx.Now() + dt > tEnd + 1e-12) return false;
        AdvanceHeld(ctx, EControl::Rest, 0.0, dt, Start_);
        const double now = ctx.Now(), e = ctx.Cell().Ewe();
        const bool due = (First_ && now >= FirstAt_ - 1e-12) || now >= end - 1e-12 ||
                         (RestDT_ > 0 && now >= Next_ - 1e-9) ||
                         (RestDE_ > 0 && std::fabs(e - LastE_) >= RestDE_);
        if (due && ctx.NewTimeStamp()) {
            ctx.Emit(0, TPoint());
            LastE_ = e;
            First_ = false;
        }
        if (RestDT_ > 0)
            while (Next_ <= now + 1e-9)
                Next_ = GridTime(Start_, RestTime_, RestDT_, ++Records_);
        return true;
    }

    // The polarisation after the rest: its first point one time base after it starts.
    void BeginPolarisation(TRunContext& ctx) {
        Eoc_ = ctx.Cell().Ewe();
        if (Model_ == "psp") {
            HoldLevel_ = PspLevel();
            BeginHold(ctx, std::max(0.0, T_.Single("Rest_time_Ti", 0, 0.0)), true);
            return;
        }
        Sweep_.Start(ctx, EControl::Potential, ScanVertices(), RecordDE_, Begin_, End_, true, KMaxScanStep_s);
        Stage_ = EStage::Scan;
        ScanStart_ = ctx.Now();
    }

    double PspLevel() const {
        return PotentialOf(T_.Single("Ei", 0, 0.0), T_.Int("OCi", 0, 0) != 0 ? eref::Eoc : eref::Reference,
                           Eoc_, Eoc_, Eoc_);
    }

    // The scan's vertices from the technique's values, against the potential where the rest ended.
    std::vector<TSweepVertex> ScanVertices() const {
        const size_t n = std::max<size_t>(1, T_.Steps("Voltage_scan"));
        std::vector<TSweepVertex> vertices;
        double previous = Eoc_, initial = Eoc_;
        for (size_t k = 0; k < n; ++k) {
            const double level = PotentialOf(T_.Single("Voltage_scan", k, 0.0),
                                             T_.Int("vs_initial_scan", k, 0), initial, Eoc_, previous);
            if (k == 0) initial = level;
            previous = level;
            vertices.push_back({level, std::fabs(T_.Single("Scan_Rate", k, 0.0)), 0, k});
        }
        return vertices;
    }

    // A hold at HoldLevel_; with firstPoint its first point one time base after it starts (after the
    // rest), else none (it goes on from the scan's point at this instant).
    void BeginHold(TRunContext& ctx, double duration, bool firstPoint) {
        Stage_ = EStage::Hold;
        HoldDuration_ = duration;
        Start_ = ctx.Now();
        Records_ = 1;
        Next_ = GridTime(Start_, HoldDuration_, RecordDT_, Records_);
        FirstAt_ = Start_ + FirstStep(ctx);
        First_ = firstPoint;
        PittingAt_ = -1;
        LastI_ = ctx.Cell().I();
    }

    // The scan (or its handing over to a hold or the end), recorded as TRampSweep says.
    bool ScanStep(TRunContext& ctx, double tEnd) {
        if (Sweep_.Done()) {
            Stage_ = EStage::Done;
            return true;
        }
        // "Hold EL until |I| > Ip": at its vertex (before the sweep turns there, also when a point falls on
        // it), the scan holds the potential for as long as the current stays below the pitting current,
        // then turns back; a scan the pitting current turned back before its vertex has met it already.
        if (Model_ == "cpp" && Sweep_.Segment() == 1 && T_.Int("Hold", 0, 0) != 0 &&
            Sweep_.AtVertexStamp(ctx)) {
            const double vertex = Sweep_.Value(ctx.Now());
            Emit(ctx, 1);
            Sweep_.LeaveSegment(ctx, vertex);
            Sweep_.Recorded(ctx);
            HoldLevel_ = vertex;
            ResumeScan_ = true;
            BeginHold(ctx, std::numeric_limits<double>::infinity(), false);
            HoldUntilPitting_ = true;
            return true;
        }
        const TRampSweep::EStep step = Sweep_.Step(ctx, tEnd);
        if (step == TRampSweep::EStep::Later) return false;
        if (step == TRampSweep::EStep::Sample) {
            Emit(ctx, Sweep_.SampleSegment());
            Sweep_.Recorded(ctx);
            return true;
        }
        const double i = ctx.Cell().I();
        const size_t segment = Sweep_.Segment(); // 1 on the way to the first vertex
        // The pitting current is looked for from t_b after the scan starts: the charging of the step from
        // the rest to the scan's first potential passes it at once on any cell.
        const bool checked = ctx.Now() >= ScanStart_ + HoldTime_ - 1e-12;
        const bool pitting = Pitting_ > 0 && checked && std::fabs(i) >= Pitting_ && segment == 1;
        // The pitting current, which stops or turns the scan, records where it did.
        if (pitting && (Model_ == "pdp" || Model_ == "cpp")) Emit(ctx, segment);
        if (Model_ == "pdp" && pitting) {
            HoldLevel_ = Sweep_.Value(ctx.Now());
            BeginHold(ctx, HoldTime_, false);
            return true;
        }
        if (Model_ == "cpp" && segment >= 2 && Final_ > 0 && std::fabs(i) <= Final_) {
            Stage_ = EStage::Done;
            return true;
        }
        // CPP turns back at the pitting current (the vertex it reached there); at its vertex the sweep turns
        // by itself (after the hold above when it asks for one).
        if (Model_ == "cpp" && pitting) {
            Sweep_.LeaveSegment(ctx, Sweep_.Value(ctx.Now()));
            Sweep_.Recorded(ctx);
        }
        return true;
    }

    // The hold: a point every "Record_every_dT" counted from its start and on "Record_every_dI", the
    // last where it ends.
    bool HoldStep(TRunContext& ctx, double tEnd) {
        double end = Start_ + HoldDuration_;
        if (PittingAt_ >= 0) end = std::min(end, PittingAt_ + HoldTime_); // t_b after the pitting current
        if (ctx.Now() >= end - 1e-12) {
            if (ResumeScan_) {
                ResumeScan_ = false;
                Stage_ = EStage::Scan;
                Sweep_.Resume(ctx);
            } else {
                Stage_ = EStage::Done;
            }
            return true;
        }
        const double dt = HeldStep(ctx, end, RecordDT_ > 0 ? Next_ : end);
        if (ctx.Now() + dt > tEnd + 1e-12) return false;
        AdvanceHeld(ctx, EControl::Potential, HoldLevel_, dt, Start_);
        const double now = ctx.Now(), i = ctx.Cell().I();
        if (Model_ == "psp" && PittingAt_ < 0 && Pitting_ > 0 && std::fabs(i) >= Pitting_) {
            PittingAt_ = now;
            end = std::min(end, PittingAt_ + HoldTime_);
        }
        if (HoldUntilPitting_ && std::fabs(i) >= Pitting_) { // the hold ends here
            HoldUntilPitting_ = false;
            HoldDuration_ = now - Start_;
            end = now;
        }
        const bool due = (First_ && now >= FirstAt_ - 1e-12) || now >= end - 1e-12 ||
                         (RecordDT_ > 0 && now >= Next_ - 1e-9) ||
                         (RecordDI_ > 0 && std::fabs(i - LastI_) >= RecordDI_);
        if (due && ctx.NewTimeStamp()) {
            TPoint p;
            p.Control = HoldLevel_;
            ctx.Emit(1, p);
            LastI_ = i;
            First_ = false;
        }
        if (RecordDT_ > 0)
            while (Next_ <= now + 1e-9)
                Next_ = GridTime(Start_, HoldDuration_, RecordDT_, ++Records_);
        return true;
    }

    // The next step of the rest or the hold (a level held since Start_) towards its end or its next
    // recording time `next`, and its first point while that is due: its length follows the time since the
    // level was set (as a step's does), whatever the recording interval.
    double HeldStep(const TRunContext& ctx, double end, double next) const {
        double stop = std::min(end, next);
        if (First_) stop = std::min(stop, FirstAt_);
        return lu::oem::HoldStep(ctx.Now() - Start_, stop - ctx.Now(), KMaxStep_s);
    }

    // A point of the scan's segment to vertex `segment` (0: its first point): the ramp's value now and the
    // mean current of its window.
    void Emit(TRunContext& ctx, size_t segment) {
        TPoint p;
        p.Control = Sweep_.Value(ctx.Now());
        p.MeanI = Sweep_.MeanCurrent(ctx);
        p.Ns = static_cast<int32_t>(segment > 0 ? segment - 1 : 0);
        ctx.Emit(1, p);
    }

    const TLoadedTechnique& T_;
    std::string Model_;
    double Eoc_ = 0;       // the potential where the rest ended
    double ScanStart_ = 0; // when the scan began
    EStage Stage_ = EStage::Rest;
    bool RestStarted_ = false, ResumeScan_ = false, First_ = false;
    bool HoldUntilPitting_ = false; // the hold lasts until the current reaches the pitting current
    int64_t Records_ = 0;
    double RestTime_ = 0, RestDE_ = 0, RestDT_ = 0, RecordDE_ = 0, RecordDT_ = 0, RecordDI_ = 0;
    double Pitting_ = 0, Final_ = 0, HoldTime_ = 0, HoldDuration_ = 0, HoldLevel_ = 0, PittingAt_ = -1;
    double Begin_ = 0, End_ = 1, Start_ = 0, Next_ = 0, FirstAt_ = 0, LastE_ = 0, LastI_ = 0;
    TRampSweep Sweep_;
};

// An element channel of a stack. The stack is one series string of identical elements driven by the
// master channel (its cell stands for the whole string): every element carries the stack's current and
// takes its share of the stack's potential and impedance. The channel records its two elements (E21 and
// E32) at the master's recording times: their potential for the master's time points, their impedance
// line (|E| and the phase against the stack's current) for each frequency the master measures. It leaves
// the technique where the master does.
class TStackElementRunner : public TRunner {
public:
    explicit TStackElementRunner(const TLoadedTechnique& t) {
        const auto mask = static_cast<uint32_t>(t.Int("master", 0, 0));
        for (int32_t ch = 0; ch < 16; ++ch)
            if (mask & (1u << ch)) {
                Master_ = ch;
                break;
            }
    }

    bool Advance(TRunContext& ctx, double tEnd) override {
        if (Master_ < 0) return true;
        for (;;) {
            if (Next_ >= Pending_.size()) {
                if (End_ < std::numeric_limits<double>::infinity()) break; // the master has left
                Pending_.clear();
                Next_ = 0;
                End_ = ctx.StackSamples(Master_, tEnd, Cursor_, Pending_);
                if (Pending_.empty()) break;
            }
            if (ctx.MemoryFull()) return false;
            const TStackSample& s = Pending_[Next_++];
            ctx.UseTimeBase(s.TimeBase); // the master's time stamps
            if (s.Time > ctx.Now()) ctx.AdvanceCell(EControl::Rest, 0.0, s.Time - ctx.Now());
            const double share = 1.0 / static_cast<double>(std::max(1, s.Elements));
            TPoint p;
            p.Element = s.Estack * share;
            if (s.Process == 1) {
                p.Freq = s.Freq;
                p.AbsEwe = s.AbsE * share;
                p.Phase = s.Phase;
            }
            ctx.Emit(s.Process, p);
        }
        if (End_ > tEnd) return false;
        if (End_ > ctx.Now()) ctx.AdvanceCell(EControl::Rest, 0.0, End_ - ctx.Now());
        return true;
    }

private:
    int32_t Master_ = -1;
    size_t Cursor_ = 0; // the master's log position read up to
    std::vector<TStackSample> Pending_;
    size_t Next_ = 0;
    double End_ = std::numeric_limits<double>::infinity();
};

} // namespace

std::vector<double> SweepFrequencies(const TLoadedTechnique& t) {
    const double fi = t.Single("Initial_frequency", 0, 1e5);
    const double ff = t.Single("Final_frequency", 0, 1.0);
    const int32_t nf = std::clamp(t.Int("Frequency_number", 0, 1), 1, 100000);
    const bool linear = t.Int("sweep", 0, 0) != 0;
    std::vector<double> freqs;
    for (int32_t k = 0; k < nf; ++k) {
        const double x = nf == 1 ? 0.0 : static_cast<double>(k) / (nf - 1);
        double f = linear ? fi + (ff - fi) * x : fi * std::pow(ff / fi, x);
        if (!(f > 0) || !std::isfinite(f)) f = 1.0;
        freqs.push_back(f);
    }
    return freqs;
}

std::unique_ptr<TRunner> MakeFamilyRunner(const TLoadedTechnique& technique, TRunContext& ctx) {
    const std::string& m = technique.Spec.Model;
    if (m == "dpv" || m == "swv" || m == "npv" || m == "rnpv" || m == "dnpv" || m == "dpa")
        return std::make_unique<TPulseRunner>(technique, ctx);
    if (m == "evt" || m == "lp" || m == "gc" || m == "cpp" || m == "pdp" || m == "psp")
        return std::make_unique<TCorrosionRunner>(technique, ctx);
    if (m == "stackelement") return std::make_unique<TStackElementRunner>(technique);
    return MakeSecondFamilyRunner(technique, ctx);
}

} // namespace lu::oem
