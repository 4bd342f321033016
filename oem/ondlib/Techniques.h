// Techniques as the simulated instrument runs them: a loaded technique (its file's description and the
// kernel parameter values received) and the runners that drive the cell and record points.
#pragma once

#include "../common/TechniqueTable.h"
#include "Cell.h"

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
    double MeanI = std::numeric_limits<double>::quiet_NaN(); // NaN: the current of the point
    double Freq = 0, AbsEwe = 0, AbsI = 0, Phase = 0, AbsEce = 0, AbsIce = 0, PhaseCe = 0, EceDc = 0;
    double Time = 0;
    int32_t Cycle = 0, Ns = 0, IRange = 0, Mode = 0;
};

// Coupled: the working electrode joined to the counter electrode through no resistance.
enum class EControl { Potential, Current, Rest, Coupled };

// What a runner sees of its channel.
class TRunContext {
public:
    virtual ~TRunContext() = default;
    virtual TCell& Cell() = 0;
    virtual double Now() const = 0; // channel time since the start of the sequence, s
    virtual void AdvanceCell(EControl control, double value, double dt) = 0;
    virtual void Emit(int32_t process, TPoint point) = 0; // fills the common members and queues the row
    virtual bool MemoryFull() const = 0;
    virtual double Charge() const = 0; // Q - Qo since the technique began, C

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
};

class TRunner {
public:
    virtual ~TRunner() = default;
    // Runs until channel time tEnd, the end of the technique or a full memory. True when it has ended.
    // The internal steps never depend on tEnd (the recorded points are the same however the channel is
    // asked to advance); a step that would pass tEnd waits for a later call.
    virtual bool Advance(TRunContext& ctx, double tEnd) = 0;
};

// The runner for a technique's model ("ca", "cv", "peis" ...); techniques without data end at once.
std::unique_ptr<TRunner> MakeRunner(const TLoadedTechnique& technique, TRunContext& ctx);

} // namespace lu::oem
