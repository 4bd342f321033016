// The simulated instruments behind the control library's entry points: instruments by address, connections,
// channels with their technique sequences, cells and data memories, the clock and the test injections.
// Everything is guarded by TSimulator::Mutex; the entry points take it for the whole call.
#pragma once

#include "../common/SimulatedInstruments.h"
#include "../include/ondlib.h"
#include "Cell.h"
#include "Techniques.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lu::oem {

class TSimClock {
public:
    double Now() const; // simulated seconds since the library was loaded
    void SetSpeed(double factor);
    double Speed() const { return Speed_; }
    void Advance(double seconds);

private:
    double Base_ = 0.0;
    double Speed_ = 1.0;
    std::chrono::steady_clock::time_point RealBase_ = std::chrono::steady_clock::now();
};

struct TDataRow {
    int32_t TechIndex = 0;
    int32_t Pad = 0;
    int32_t TechID = 0;
    int32_t Process = 0;
    double StartTime = 0.0;
    float TimeBase = 0.0f;
    // The point was measured while a signal was beyond its range: the current values given with its data
    // block tell it (a block holds only points of one state).
    bool EOverflow = false, IOverflow = false;
    std::vector<uint32_t> Words;
};

struct TInstrument;

class TChannel : public TRunContext {
public:
    TChannel(uint8_t index, bool series4);

    TChannelInfos Infos{};
    bool Plugged = true;
    THardwareConf Hard{};
    TExperimentInfos Experiment{};
    std::deque<std::string> Messages;
    int32_t Forced[6] = {0, 0, 0, 0, 0, 0}; // EOverflow, IOverflow, Saturation, OptErr, OptPos, IRQSkipped
    TInstrument* Owner = nullptr;
    int32_t TriggerInLevel = -1; // set by the test control
    int32_t TriggerOutLevel = 0;
    int32_t Pad = 0;

    bool Running() const { return Running_; }
    bool HasSequence() const { return !Sequence_.empty(); }
    std::vector<TLoadedTechnique>& Sequence() { return Sequence_; }
    void ClearSequence();

    int32_t Start(double clockNow); // 0 or an error code
    void Stop();
    void AdvanceTo(double clockNow);
    // The values of the technique at `index` were changed (the channel advanced to the present first): the
    // technique, when it is the one running, goes on with them.
    void TechniqueUpdated(size_t index);
    // Takes the next block (rows of one technique and process, all measured within their ranges or all
    // beyond one); false when the memory is empty. `block` receives the overflows of its rows.
    bool TakeBlock(uint32_t* words, TDataInfos& info, float& timeBase, TDataRow& block);
    // The current values; given with a data block (`block`), its overflows are those of the block's
    // points, else those met since the last report.
    TCurrentValues CurrentValues(float timeBase, const TDataRow* block = nullptr);

    TCell& CellModel() { return Cell_; }
    // The stages the run went through since it started (each change: the technique's place in the
    // sequence, the channel time it was first seen at, the runner's name of it), for the test control.
    struct TStageEntry {
        size_t TechIndex = 0;
        double Time = 0;
        std::string Stage;
    };
    const std::vector<TStageEntry>& StageLog() const { return StageLog_; }
    // A new cell at rest from clockNow (an idle channel only).
    void RestartCell(const TCellParams& params, double clockNow);

    // TRunContext
    TCell& Cell() override { return Cell_; }
    double Now() const override { return T_; }
    void AdvanceCell(EControl control, double value, double dt,
                     double from = std::numeric_limits<double>::quiet_NaN()) override;
    void Emit(int32_t process, TPoint point) override;
    bool MemoryFull() const override;
    double Charge() const override { return Charge_; }
    double EweRange() const override { return EweLimit_; }
    double CurrentRange() const override { return ILimit_; }
    void Overflowed(bool potential, bool current) override {
        EOverflowSeen_ = EOverflowSeen_ || potential;
        IOverflowSeen_ = IOverflowSeen_ || current;
        EOverflowPoint_ = EOverflowPoint_ || potential;
        IOverflowPoint_ = IOverflowPoint_ || current;
    }
    int32_t TriggerIn() const override { return TriggerInLevel; }
    void SetTriggerOut(int32_t level) override { TriggerOutLevel = level; }
    void SetPad(int32_t pad) override { Pad = pad; }
    int32_t Pass() const override;
    double MasterEnd(int32_t master, double until) override;
    void EndRun() override { EndRun_ = true; }
    double StackSamples(int32_t master, double until, size_t& cursor,
                        std::vector<TStackSample>& out) override;
    double TimeBase() const override { return LastTimeBase_ > 0 ? LastTimeBase_ : 2e-5; }
    bool NewTimeStamp() const override { return TickNow() != LastTick_; }
    void UseTimeBase(double tb) override {
        if (tb > 0) LastTimeBase_ = static_cast<float>(tb);
    }
    double StampAtOrAfter(double t) const override;
    TRunState SaveState() const override;
    void RestoreState(const TRunState& state) override;

private:
    void BeginTechnique();
    void EndTechnique();
    int32_t RangeCode(double current) const;
    double CurrentLimit(const TLoadedTechnique& t) const;
    int64_t
    TickNow() const; // the time stamp of a point recorded now, in time bases from the technique's start
    void LogStackSample(int32_t process, const TPoint& p);
    void NoteStage();

    uint8_t Index_;
    bool Series4_;
    TCell Cell_;
    std::vector<TLoadedTechnique> Sequence_;
    bool Running_ = false;
    double ClockStart_ = 0.0;
    double IdleClock_ = 0.0;
    double T_ = 0.0;
    size_t Current_ = 0;
    std::unique_ptr<TRunner> Runner_;
    double TechStart_ = 0.0;
    double Charge_ = 0.0;
    EControl Control_ = EControl::Rest;
    double LastFreq_ = 0.0;
    float LastTimeBase_ = 0.0f;
    std::vector<int32_t> OptionColumns_; // appended to every row (series-4 "xctr")
    double EweLimit_ = 2.5;              // the channel's potential range (V): +-2.5 V at power-up
    double ILimit_ = 1.0;                // current full scale of the running technique, A
    bool EOverflowSeen_ = false;         // compliance met since the last current values
    bool IOverflowSeen_ = false;
    bool EOverflowPoint_ = false; // compliance met since the last recorded point (what the next one holds)
    bool IOverflowPoint_ = false;
    std::map<size_t, int32_t> LoopCounters_;
    std::map<size_t, int32_t> Passes_;            // begins of each technique in the run
    bool EndRun_ = false;                         // a limit stopped the experiment
    bool Advancing_ = false;                      // inside AdvanceTo
    std::vector<std::pair<size_t, double>> Ends_; // where each technique of the run ended (channel time)
    std::deque<TDataRow> Memory_;
    size_t MemBytes_ = 0;
    int64_t LastTick_ = -1; // the time stamp of the technique's last point (-1 none yet)
    // A stack's master: what it recorded, for the element channels (StackLogBase_: the log position of
    // the first entry kept).
    bool StackMaster_ = false;
    int32_t StackElements_ = 2;
    std::deque<TStackSample> StackLog_;
    size_t StackLogBase_ = 0;
    std::vector<TStageEntry> StageLog_;
};

struct TInstrument {
    std::string Address;
    bool Virtual = false;
    TDeviceInfos Infos{};
    std::vector<std::unique_ptr<TChannel>> Channels; // always 16

    TChannel* Channel(uint8_t ch, int32_t& error); // error -2 / -3 when not usable
};

class TSimulator {
public:
    static TSimulator& Get();

    std::recursive_mutex Mutex;
    TSimClock Clock;

    void Reset();
    // The instrument answering at an address (virtual ones are made on demand); null when none.
    TInstrument* Find(const std::string& address);
    TInstrument* Define(const std::string& address, int32_t model, int32_t channels);
    TInstrument* ByConnection(int32_t id);

    int32_t Connect(const std::string& address, int32_t& id);
    int32_t Disconnect(int32_t id);

    void Inject(const std::string& entry, int32_t code, int32_t count);
    std::optional<int32_t> TakeInjection(const char* entry);
    // Test control: the calls of an entry point answered late (SimCtl_SetAnswerDelay).
    void SetAnswerDelay(const std::string& entry, int32_t ms);
    // The delay of a call of the entry point starting now (counted among its late calls); 0 for none.
    int32_t StartCall(const char* entry);
    int32_t LateCalls(const std::string& entry) const;

private:
    TSimulator();
    void EnsureConfig();
    TInstrument* Make(const std::string& address, int32_t model, int32_t channels, bool isVirtual,
                      const vqc::TSimInstrumentConfig* config);

    bool ConfigRead_ = false;
    std::vector<vqc::TSimInstrumentConfig> Configs_;
    std::map<std::string, std::unique_ptr<TInstrument>> Instruments_;
    std::map<int32_t, std::string> Connections_;
    int32_t NextId_ = 1;
    std::map<std::string, std::pair<int32_t, int32_t>> Injections_;
    struct TLateAnswers {
        int32_t DelayMs = 0;
        int32_t Calls = 0;
    };
    std::map<std::string, TLateAnswers, std::less<>> LateAnswers_;
};

bool IsSeries4(int32_t model);

} // namespace lu::oem
