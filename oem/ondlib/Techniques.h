// Techniques as the simulated instrument runs them: a loaded technique (its file's description and the
// kernel parameter values received) and the runners that drive the cell and record points.
#pragma once

#include "../common/TechniqueTable.h"
#include "Cell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lu::oem {

// The reference of a potential level: the reference electrode, the initial level, the open-circuit potential
// at the start, the previous level.
namespace eref {
inline constexpr int32_t Reference = 0;
inline constexpr int32_t Initial = 1;
inline constexpr int32_t Eoc = 2;
inline constexpr int32_t Previous = 3;
} // namespace eref

// The reference of a current level: none, the initial level, the previous level.
namespace iref {
inline constexpr int32_t None = 0;
inline constexpr int32_t Initial = 1;
inline constexpr int32_t Previous = 2;
} // namespace iref

// The runners' integration steps: the first one of a part, and the longest.
inline constexpr double KFirstStep_s = 1e-5;
inline constexpr double KMaxStep_s = 0.05;

// A held level steps at most this fraction of the time since it was set: the diffusion transient after a
// jump is followed to a few hundredths of a per cent (Cottrell's current from the first milliseconds), and
// so is its coupling with the double layer through the ohmic drop, whatever the recording interval.
inline constexpr double KHoldStepFraction = 0.025;

// The next internal step of a level held since `elapsed` seconds, towards the next instant the runner stops
// at (`left` seconds away: a recording time, the level's end): equal steps up to there, each at most
// KHoldStepFraction of the time since the level was set and `longest`, at least KFirstStep_s.
inline double HoldStep(double elapsed, double left, double longest) {
    const double most = std::max(std::min(KHoldStepFraction * elapsed, longest), KFirstStep_s);
    if (!(left > most)) return std::max(left, 1e-9);
    if (!std::isfinite(left)) return most;
    return left / std::ceil(left / most - 1e-9);
}

struct TLoadedTechnique {
    vqc::TTechniqueFileSpec Spec;
    std::string File;
    std::map<std::string, std::vector<uint32_t>> Values; // raw values per step

    bool Has(const std::string& name) const { return Values.count(name) != 0; }
    size_t Steps(const std::string& name) const;
    double Single(const std::string& name, size_t step, double fallback) const;
    int32_t Int(const std::string& name, size_t step, int32_t fallback) const;
    float TimeBase() const; // the "tb" received, else the file's
};

// One recorded point: the quantities a column may carry.
struct TPoint {
    double Ewe = 0, I = 0, Ece = 0, Control = 0, Q = 0;
    double MeanI = std::numeric_limits<double>::quiet_NaN();   // NaN: the current of the point
    double MeanEwe = std::numeric_limits<double>::quiet_NaN(); // NaN: the cell's Ewe at the point
    double Freq = 0, AbsEwe = 0, AbsI = 0, Phase = 0, AbsEce = 0, AbsIce = 0, PhaseCe = 0, EceDc = 0;
    // The voltage of the stack elements an element channel measures (E21, E32); NaN: the cell's Ewe.
    double Element = std::numeric_limits<double>::quiet_NaN();
    double Time = 0;
    int32_t Cycle = 0, Ns = 0, IRange = 0, Mode = 0;
};

// What the master channel of a stack recorded at one time of a technique, for its element channels.
struct TStackSample {
    size_t TechIndex = 0;                 // the technique's place in the master's sequence
    int32_t Pass = 0;                     // which begin of that technique in the run (1 the first)
    double Time = 0;                      // channel time, s
    int32_t Process = 0;                  // -1: the master left the technique at Time
    double Estack = 0;                    // the stack's potential (V) at Time
    double Freq = 0, AbsE = 0, Phase = 0; // an impedance line: |Estack| (V), its phase against the current
    int32_t Elements = 2;                 // the elements of the string
    double TimeBase = 0;                  // the master's, s
};

// Coupled: the working electrode joined to the counter electrode through no resistance.
enum class EControl { Potential, Current, Rest, Coupled };

// What a channel is at one instant of a run: a runner that looks for the instant a limit was met steps
// again from the state before.
struct TRunState {
    TCell Cell;
    double Time = 0, Charge = 0;
    EControl Control = EControl::Rest;
    bool EOverflow = false, IOverflow = false;
    bool EOverflowPoint = false, IOverflowPoint = false;
};

// What a runner sees of its channel.
class TRunContext {
public:
    virtual ~TRunContext() = default;
    virtual TCell& Cell() = 0;
    virtual double Now() const = 0; // channel time since the start of the sequence, s
    // Advances dt seconds with the control held at `value` from the step's start, or moved linearly to it
    // from `from` when that is finite (a sweep).
    virtual void AdvanceCell(EControl control, double value, double dt,
                             double from = std::numeric_limits<double>::quiet_NaN()) = 0;
    virtual void Emit(int32_t process, TPoint point) = 0; // fills the common members and queues the row
    virtual bool MemoryFull() const = 0;
    virtual double Charge() const = 0; // Q - Qo since the technique began, C
    // What the channel can measure: the bound of its potential range (V) and its current's full scale
    // (A); a value beyond them is told as an overflow (shown with the current values).
    virtual double EweRange() const { return std::numeric_limits<double>::infinity(); }
    virtual double CurrentRange() const { return std::numeric_limits<double>::infinity(); }
    virtual void Overflowed(bool /*potential*/, bool /*current*/) {}

    // The channel's surroundings: its trigger lines, its multiplexer and the master of a bipotentiostat
    // pair.
    virtual int32_t TriggerIn() const { return -1; } // 0 low, 1 high, -1 every awaited level at once
    virtual void SetTriggerOut(int32_t) {}
    virtual void SetPad(int32_t) {}            // the multiplexer pad connected (1-based, 0 none)
    virtual int32_t Pass() const { return 0; } // earlier begins of the present technique in the run
    // Brings the master channel (0-based) of a pair to channel time `until`; the channel time at which it
    // left the present technique, infinity while it is still in it.
    virtual double MasterEnd(int32_t, double) { return Now(); }
    virtual void EndRun() {} // the sequence ends with the present technique
    // Brings the master channel (0-based) of a stack to channel time `until` and appends to `out` what it
    // recorded of the present technique from its log position `cursor` on (the cursor moves past what was
    // read); the channel time at which it left the technique, infinity while it is still in it.
    virtual double StackSamples(int32_t, double, size_t&, std::vector<TStackSample>&) { return Now(); }

    // The recording clock: the running technique's time base (a point's time stamp counts whole time
    // bases from the technique's start), and whether a point recorded now would have a time stamp of its
    // own (two points of a technique never share one: a point that would is not recorded).
    virtual double TimeBase() const { return 2e-5; }
    virtual bool NewTimeStamp() const { return true; }
    // Counts the present technique's time stamps in another time base (an element channel of a stack
    // takes its master's).
    virtual void UseTimeBase(double) {}
    // The channel time of the first time stamp at or after channel time t.
    virtual double StampAtOrAfter(double t) const { return t; }

    virtual TRunState SaveState() const = 0;
    virtual void RestoreState(const TRunState& state) = 0;
};

// A level set at channel time `since` and held: advances dt seconds in steps of at most KHoldStepFraction
// of the time since it was set (at least KJumpStep_s), however long the caller's step (one stretched to
// the next time stamp): the diffusion transient of the jump is followed from its first microseconds, so
// that the point of the first time stamp holds the current of its time, not a step's crude start.
inline constexpr double KJumpStep_s = 1e-6;
inline void AdvanceHeld(TRunContext& ctx, EControl control, double level, double dt, double since) {
    double left = dt;
    for (;;) {
        const double most = std::max(KHoldStepFraction * (ctx.Now() - since), KJumpStep_s);
        const double parts = left > most ? std::ceil(left / most - 1e-9) : 1.0;
        if (!(parts > 1.0)) {
            ctx.AdvanceCell(control, level, left);
            return;
        }
        const double h = left / parts;
        ctx.AdvanceCell(control, level, h);
        left -= h;
    }
}

// An impedance line takes at least this long (the instrument sets up, settles and measures), so that two
// lines never share a time stamp, even at the highest frequencies.
inline constexpr double KMinLineTime_s = 0.01;

// The recording grid every runner keeps: the k-th time point (k >= 1) of a part that starts at `start`
// and lasts `duration` lies k whole intervals after its start (never a sum of intervals, which would
// drift); one that falls on the end within the single-precision rounding of the interval is the end.
// (A part also records where it ends, and its first point, when it has one, FirstStep after it starts.)
inline double GridTime(double start, double duration, double interval, int64_t k) {
    const double offset = static_cast<double>(k) * interval;
    if (offset <= duration) return start + offset;
    if (offset <= duration * (1.0 + 1e-6) + 1e-9) return start + duration;
    return start + offset;
}

// The first step of a technique or of a part of it, before its first point: 50 microseconds whatever the
// time base (the same points on every model), and at least one time base, so that the point has a time
// stamp of its own.
inline constexpr double KFirstPoint_s = 5e-5;
inline double FirstStep(const TRunContext& ctx) {
    return std::max(KFirstPoint_s, ctx.TimeBase());
}
// The first point of a held level set now, whose current changes fast (a jump): on the first time stamp
// after FirstStep, so that it holds the current of its own time.
inline double FirstStampedStep(const TRunContext& ctx) {
    return ctx.StampAtOrAfter(ctx.Now() + FirstStep(ctx)) - ctx.Now();
}

class TRunner {
public:
    virtual ~TRunner() = default;
    // Runs until channel time tEnd, the end of the technique or a full memory. True when it has ended.
    // The internal steps never depend on tEnd (the recorded points are the same however the channel is
    // asked to advance); a step that would pass tEnd waits for a later call.
    virtual bool Advance(TRunContext& ctx, double tEnd) = 0;
    // The technique's values were changed while it runs (the channel stands at the present instant): the
    // part in progress takes its new level, duration and recording from now on, and the parts to come are
    // made from the new values, as an instrument applies updated parameters to the running technique.
    virtual void Updated(TRunContext&) {}
    // The part of the technique in progress, as the runner names it ("rest", "step 2", "scan 1",
    // "polarisation", "frequencies" ...; a "+" after it: of a later cycle, level or period): what the test
    // control tells of a run, so that a test lands an update in each part.
    virtual std::string Stage() const { return "technique"; }
};

// A stage name for a numbered part, "+" after it for a later cycle.
inline std::string NumberedStage(const char* kind, size_t k, bool later) {
    return std::string(kind) + " " + std::to_string(k) + (later ? "+" : "");
}

// The runner for a technique's model ("ca", "cv", "peis" ...); techniques without data end at once.
std::unique_ptr<TRunner> MakeRunner(const TLoadedTechnique& technique, TRunContext& ctx);

} // namespace lu::oem
