#include "FamilyRunners.h"

#include "SecondFamilyRunners.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace lu::oem {

namespace {

constexpr double KFirstStep_s = 1e-5;
constexpr double KMaxStep_s = 0.05;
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

// One potential held for a time; the current is averaged over a window of it (fractions of the hold).
struct TSegment {
    double Level = 0;
    double Duration = 0;
    int Sample = 0; // 0 none, 1 first sample, 2 second sample
};

// Holds a sequence of potential segments, period after period; at the end of each period one point of
// process 0 gives the difference of the two sampled currents (or the second alone).
class TPulseRunner : public TRunner {
public:
    TPulseRunner(const TLoadedTechnique& t, TRunContext& ctx) {
        const std::string& m = t.Spec.Model;
        const double eoc = ctx.Cell().Ewe();
        const double ei = PotentialOf(t.Single("Ei", 0, 0.0), t.Int("OCi", 0, 0), eoc, eoc, eoc);
        const double ef = PotentialOf(t.Single("Ef", 0, ei), t.Int("OCf", 0, 0), ei, eoc, ei);
        const double ph = t.Single("PH", 0, 0.0), pw = t.Single("PW", 0, 0.0),
                     sh = std::fabs(t.Single("SH", 0, 0.0));
        const double st = t.Single("ST", 0, 0.0), ppw = t.Single("PPW", 0, 0.0),
                     pph = t.Single("PPH", 0, 0.0);
        const double sign = ef >= ei ? 1.0 : -1.0;
        Begin_ = std::clamp(t.Single("Begin_measuring_I", 0, 0.8), 0.0, 1.0);
        End_ = std::clamp(t.Single("End_measuring_I", 0, 1.0), Begin_, 1.0);
        Rest_ = {ei, std::max(0.0, t.Single("Rest_time_Ti", 0, 0.0)), 0};
        Base_ = ei;
        auto count = [&](double step) {
            return step > 0 ? static_cast<size_t>(std::floor(std::fabs(ef - ei) / step + 1e-9)) + 1
                            : size_t{1};
        };
        if (m == "dpv") {
            Periods_ = count(sh);
            Make_ = [=](size_t k, std::vector<TSegment>& s) {
                const double base = ei + sign * sh * static_cast<double>(k);
                s = {{base, st - pw, 1}, {base + sign * ph, pw, 2}};
                return base;
            };
        } else if (m == "swv") {
            Periods_ = count(sh);
            Make_ = [=](size_t k, std::vector<TSegment>& s) {
                const double base = ei + sign * sh * static_cast<double>(k);
                s = {{base + sign * ph, pw, 2}, {base - sign * ph, pw, 1}};
                return base;
            };
        } else if (m == "npv" || m == "rnpv") {
            const double step = std::fabs(ph);
            Periods_ = step > 0 ? count(step) - 1 : 0;
            const bool reverse = m == "rnpv";
            Single_ = true;
            Make_ = [=](size_t k, std::vector<TSegment>& s) {
                const double pulse = reverse ? ef - sign * step * static_cast<double>(k)
                                             : ei + sign * step * static_cast<double>(k + 1);
                s = {{ei, st - pw, 0}, {pulse, pw, 2}};
                return pulse;
            };
        } else if (m == "dnpv") {
            Periods_ = count(sh);
            Make_ = [=](size_t k, std::vector<TSegment>& s) {
                const double pre = ei + sign * sh * static_cast<double>(k);
                s = {{ei, st - pw - ppw, 0}, {pre, ppw, 1}, {pre + sign * ph, pw, 2}};
                return pre;
            };
        } else { // dpa
            const double period = t.Single("P", 0, 0.0);
            const double total = t.Single("Tp", 0, 0.0);
            Periods_ = period > 0 ? static_cast<size_t>(std::floor(total / period + 1e-6)) : 0;
            Make_ = [=](size_t, std::vector<TSegment>& s) {
                s = {{ei + pph, ppw, 1}, {ei + ph, pw, 2}, {ei, period - ppw - pw, 0}};
                return ei;
            };
        }
        Periods_ = std::min(Periods_, KMaxPeriods);
    }

    bool Advance(TRunContext& ctx, double tEnd) override {
        while (ctx.Now() < tEnd - 1e-12) {
            if (ctx.MemoryFull()) return false;
            if (Segment_ >= Segments_.size()) {
                if (Period_ > 0 || Resting_) EndPeriod(ctx);
                if (!NextPeriod()) return true;
                continue;
            }
            const TSegment& s = Segments_[Segment_];
            if (!Started_) {
                Started_ = true;
                SegmentStart_ = ctx.Now();
                // Short steps for the charging after the jump, then longer ones.
                Dt_ = std::max(KFirstStep_s, s.Duration / 400);
                Sum_ = SumT_ = 0;
            }
            const double end = SegmentStart_ + s.Duration;
            if (ctx.Now() >= end - 1e-12) {
                if (s.Sample == 1) First_ = SumT_ > 0 ? Sum_ / SumT_ : ctx.Cell().I();
                if (s.Sample == 2) Second_ = SumT_ > 0 ? Sum_ / SumT_ : ctx.Cell().I();
                ++Segment_;
                Started_ = false;
                continue;
            }
            const double dt = std::max(
                std::min({Dt_, end - ctx.Now(), tEnd - ctx.Now(), std::max(s.Duration / 20, 1e-6)}), 1e-9);
            const double mid = (ctx.Now() + 0.5 * dt - SegmentStart_) / s.Duration;
            ctx.AdvanceCell(EControl::Potential, s.Level, dt);
            Dt_ = std::min(Dt_ * 1.25, KMaxStep_s);
            if (s.Sample != 0 && mid >= Begin_ - 1e-9 && mid <= End_ + 1e-9) {
                Sum_ += ctx.Cell().I() * dt;
                SumT_ += dt;
            }
        }
        return false;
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
        Base_ = Make_(Period_, Segments_);
        Segments_.erase(std::remove_if(Segments_.begin(), Segments_.end(),
                                       [](const TSegment& s) { return !(s.Duration > 0); }),
                        Segments_.end());
        ++Period_;
        return true;
    }

    void EndPeriod(TRunContext& ctx) {
        if (Resting_) return;
        TPoint p;
        p.Control = Base_;
        p.MeanI = Single_ ? Second_ : Second_ - First_;
        p.Ns = static_cast<int32_t>(Period_ - 1);
        ctx.Emit(0, p);
    }

    std::function<double(size_t, std::vector<TSegment>&)> Make_;
    TSegment Rest_;
    std::vector<TSegment> Segments_;
    size_t Periods_ = 0, Period_ = 0, Segment_ = 0;
    bool Resting_ = false, RestDone_ = false, Started_ = false, Single_ = false;
    double Begin_ = 0.8, End_ = 1.0, Base_ = 0, SegmentStart_ = 0, Dt_ = KFirstStep_s;
    double Sum_ = 0, SumT_ = 0, First_ = 0, Second_ = 0;
};

// A rest at open circuit (process 0), then, by model: nothing (evt); a scan through the potentials of
// "Voltage_scan" (lp, gc), reversed at the pitting current (cpp) or ended by a hold there (pdp); a hold at
// "Ei" (psp). The polarisation is process 1.
class TCorrosionRunner : public TRunner {
public:
    TCorrosionRunner(const TLoadedTechnique& t, TRunContext&) : T_(t) {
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

    bool Advance(TRunContext& ctx, double tEnd) override {
        while (ctx.Now() < tEnd - 1e-12) {
            if (ctx.MemoryFull()) return false;
            switch (Stage_) {
            case EStage::Rest:
                if (!RestStep(ctx, tEnd)) continue;
                if (Model_ == "evt") return true;
                BeginPolarisation(ctx);
                break;
            case EStage::Scan:
                if (!ScanStep(ctx, tEnd)) return false;
                break;
            case EStage::Hold:
                if (!HoldStep(ctx, tEnd)) return false;
                break;
            case EStage::Done:
                return true;
            }
        }
        return Stage_ == EStage::Done;
    }

private:
    enum class EStage { Rest, Scan, Hold, Done };
    struct TVertex {
        double Level, Rate;
    };

    // True when the rest has ended.
    bool RestStep(TRunContext& ctx, double tEnd) {
        if (!RestStarted_) {
            RestStarted_ = true;
            Start_ = ctx.Now();
            Next_ = Start_ + RestDT_;
            Dt_ = KFirstStep_s;
            TPoint p;
            ctx.Emit(0, p);
            LastE_ = ctx.Cell().Ewe();
        }
        const double end = Start_ + RestTime_;
        if (ctx.Now() >= end - 1e-12) return true;
        double dt = std::min({Dt_, end - ctx.Now(), tEnd - ctx.Now()});
        if (RestDT_ > 0) dt = std::min(dt, Next_ - ctx.Now());
        ctx.AdvanceCell(EControl::Rest, 0.0, std::max(dt, 1e-9));
        Dt_ = std::min(Dt_ * 1.25, RestDT_ > 0 ? std::min(RestDT_, KMaxStep_s) : KMaxStep_s);
        const double e = ctx.Cell().Ewe();
        if ((RestDT_ > 0 && ctx.Now() >= Next_ - 1e-9) || (RestDE_ > 0 && std::fabs(e - LastE_) >= RestDE_)) {
            TPoint p;
            ctx.Emit(0, p);
            LastE_ = e;
            if (RestDT_ > 0)
                while (Next_ <= ctx.Now() + 1e-9)
                    Next_ += RestDT_;
        }
        return ctx.Now() >= end - 1e-12;
    }

    void BeginPolarisation(TRunContext& ctx) {
        const double eoc = ctx.Cell().Ewe();
        if (Model_ == "psp") {
            HoldLevel_ = PotentialOf(T_.Single("Ei", 0, 0.0),
                                     T_.Int("OCi", 0, 0) != 0 ? eref::Eoc : eref::Reference, eoc, eoc, eoc);
            BeginHold(ctx, std::max(0.0, T_.Single("Rest_time_Ti", 0, 0.0)));
            return;
        }
        const size_t n = std::max<size_t>(1, T_.Steps("Voltage_scan"));
        double previous = eoc, initial = eoc;
        for (size_t k = 0; k < n; ++k) {
            const double level = PotentialOf(T_.Single("Voltage_scan", k, 0.0),
                                             T_.Int("vs_initial_scan", k, 0), initial, eoc, previous);
            if (k == 0) initial = level;
            previous = level;
            Vertices_.push_back({level, std::fabs(T_.Single("Scan_Rate", k, 0.0))});
        }
        Value_ = Vertices_[0].Level;
        LastRecorded_ = Value_;
        Vertex_ = 0;
        Stage_ = EStage::Scan;
        ctx.AdvanceCell(EControl::Potential, Value_, KFirstStep_s);
        Emit(ctx, ctx.Cell().I());
    }

    void BeginHold(TRunContext& ctx, double duration) {
        Stage_ = EStage::Hold;
        HoldDuration_ = duration;
        Start_ = ctx.Now();
        Next_ = Start_ + RecordDT_;
        Dt_ = KFirstStep_s;
        PittingAt_ = -1;
        ctx.AdvanceCell(EControl::Potential, HoldLevel_, KFirstStep_s);
        TPoint p;
        p.Control = HoldLevel_;
        ctx.Emit(1, p);
        LastI_ = ctx.Cell().I();
    }

    // True while the scan goes on (or has handed over to a hold or the end).
    bool ScanStep(TRunContext& ctx, double tEnd) {
        if (Vertex_ + 1 >= Vertices_.size()) {
            Stage_ = EStage::Done;
            return true;
        }
        const TVertex& target = Vertices_[Vertex_ + 1];
        const double remaining = target.Level - Value_;
        if (std::fabs(remaining) < 1e-9 || target.Rate <= 0) {
            Value_ = target.Level;
            ++Vertex_;
            return true;
        }
        double inc = 0.00025;
        if (RecordDE_ > 0) inc = std::min(inc, RecordDE_ / std::ceil(RecordDE_ / inc));
        double dv = std::min(std::fabs(remaining), inc);
        double dt = std::min(dv / target.Rate, KMaxScanStep_s);
        if (ctx.Now() + dt > tEnd) dt = tEnd - ctx.Now();
        if (dt <= 1e-12) return false;
        dv = std::min(std::fabs(remaining), dt * target.Rate);
        const double before = RecordDE_ > 0 ? std::fabs(Value_ - LastRecorded_) / RecordDE_ : 1.0;
        Value_ += remaining > 0 ? dv : -dv;
        // Within a nanovolt the vertex is reached: the increments add up with rounding errors.
        const bool vertex = std::fabs(target.Level - Value_) < 1e-9;
        if (vertex) Value_ = target.Level;
        ctx.AdvanceCell(EControl::Potential, Value_, dt);
        const double after = RecordDE_ > 0 ? std::fabs(Value_ - LastRecorded_) / RecordDE_ : 1.0;
        const double mid = 0.5 * (before + after);
        const double i = ctx.Cell().I();
        if (mid >= Begin_ - 1e-9 && mid <= End_ + 1e-9) {
            Sum_ += i * dt;
            SumT_ += dt;
        }
        // A vertex a hair beyond the last recorded point (the recording step is a single) adds no point.
        if (RecordDE_ <= 0 || after >= 1.0 - 1e-6 || (vertex && after > 0.01))
            Emit(ctx, SumT_ > 0 ? Sum_ / SumT_ : i);
        const bool pitting = Pitting_ > 0 && std::fabs(i) >= Pitting_ && Vertex_ == 0;
        if (Model_ == "pdp" && pitting) {
            HoldLevel_ = Value_;
            BeginHold(ctx, HoldTime_);
            return true;
        }
        if (Model_ == "cpp" && Vertex_ >= 1 && Final_ > 0 && std::fabs(i) <= Final_) {
            Stage_ = EStage::Done;
            return true;
        }
        if (vertex || (Model_ == "cpp" && pitting)) {
            Vertex_ = vertex ? Vertex_ + 1 : 1; // at the pitting current the scan turns back at once
            if (Model_ == "cpp" && Vertex_ == 1) {
                Vertices_[1].Level = Value_;
                if (T_.Int("Hold", 0, 0) != 0 && HoldTime_ > 0) {
                    HoldLevel_ = Value_;
                    ResumeScan_ = true;
                    BeginHold(ctx, HoldTime_);
                }
            }
        }
        return true;
    }

    // True while the hold goes on.
    bool HoldStep(TRunContext& ctx, double tEnd) {
        double end = Start_ + HoldDuration_;
        if (PittingAt_ >= 0) end = std::min(end, PittingAt_ + HoldTime_); // t_b after the pitting current
        if (ctx.Now() >= end - 1e-12) {
            if (ResumeScan_) {
                ResumeScan_ = false;
                Stage_ = EStage::Scan;
            } else {
                Stage_ = EStage::Done;
            }
            return true;
        }
        double dt = std::min({Dt_, end - ctx.Now(), tEnd - ctx.Now()});
        if (RecordDT_ > 0) dt = std::min(dt, Next_ - ctx.Now());
        if (dt <= 1e-12) return false;
        ctx.AdvanceCell(EControl::Potential, HoldLevel_, dt);
        Dt_ = std::min(Dt_ * 1.25, RecordDT_ > 0 ? std::min(RecordDT_, KMaxStep_s) : KMaxStep_s);
        const double i = ctx.Cell().I();
        if (Model_ == "psp" && PittingAt_ < 0 && Pitting_ > 0 && std::fabs(i) >= Pitting_)
            PittingAt_ = ctx.Now();
        if ((RecordDT_ > 0 && ctx.Now() >= Next_ - 1e-9) ||
            (RecordDI_ > 0 && std::fabs(i - LastI_) >= RecordDI_)) {
            TPoint p;
            p.Control = HoldLevel_;
            ctx.Emit(1, p);
            LastI_ = i;
            if (RecordDT_ > 0)
                while (Next_ <= ctx.Now() + 1e-9)
                    Next_ += RecordDT_;
        }
        return true;
    }

    void Emit(TRunContext& ctx, double mean) {
        TPoint p;
        p.Control = Value_;
        p.MeanI = mean;
        p.Ns = static_cast<int32_t>(Vertex_);
        ctx.Emit(1, p);
        LastRecorded_ = Value_;
        Sum_ = SumT_ = 0;
    }

    const TLoadedTechnique& T_;
    std::string Model_;
    EStage Stage_ = EStage::Rest;
    bool RestStarted_ = false, ResumeScan_ = false;
    double RestTime_ = 0, RestDE_ = 0, RestDT_ = 0, RecordDE_ = 0, RecordDT_ = 0, RecordDI_ = 0;
    double Pitting_ = 0, Final_ = 0, HoldTime_ = 0, HoldDuration_ = 0, HoldLevel_ = 0, PittingAt_ = -1;
    double Begin_ = 0, End_ = 1, Start_ = 0, Next_ = 0, Dt_ = KFirstStep_s, LastE_ = 0, LastI_ = 0;
    std::vector<TVertex> Vertices_;
    size_t Vertex_ = 0;
    double Value_ = 0, LastRecorded_ = 0, Sum_ = 0, SumT_ = 0;
};

// An element channel of a stack: it does not drive its cell; it records the voltage of its element at
// rest and, for the impedance forms, one line per frequency of the master's sweep.
class TStackElementRunner : public TRunner {
public:
    TStackElementRunner(const TLoadedTechnique& t, TRunContext&) {
        // The element channels of a stacked sweep have no frequencies: they record their element alone.
        if (t.Has("Frequency_number")) Freqs_ = SweepFrequencies(t);
        Periods_ = std::max(1, t.Int("Average_N_times", 0, 1));
    }

    bool Advance(TRunContext& ctx, double tEnd) override {
        if (!Started_) {
            Started_ = true;
            ctx.Emit(0, TPoint());
        }
        while (ctx.Now() < tEnd - 1e-12) {
            if (Freq_ >= Freqs_.size()) return true;
            if (ctx.MemoryFull()) return false;
            const double f = Freqs_[Freq_];
            if (!Measuring_) {
                Measuring_ = true;
                Start_ = ctx.Now();
            }
            const double end = Start_ + Periods_ / f;
            if (ctx.Now() < end - 1e-12) {
                ctx.AdvanceCell(EControl::Rest, 0.0,
                                std::max(std::min({end - ctx.Now(), tEnd - ctx.Now(), KMaxStep_s}), 1e-9));
                continue;
            }
            const auto z = ctx.Cell().Impedance(f);
            TPoint p;
            p.Freq = f;
            p.AbsEwe = 0.01 * std::abs(z) / (std::abs(z) + ctx.Cell().Params().Ru);
            p.Phase = std::arg(z);
            ctx.Emit(1, p);
            ++Freq_;
            Measuring_ = false;
        }
        return Freq_ >= Freqs_.size();
    }

private:
    std::vector<double> Freqs_;
    size_t Freq_ = 0;
    int32_t Periods_ = 1;
    bool Started_ = false, Measuring_ = false;
    double Start_ = 0;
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
    if (m == "stackelement") return std::make_unique<TStackElementRunner>(technique, ctx);
    return MakeSecondFamilyRunner(technique, ctx);
}

} // namespace lu::oem
