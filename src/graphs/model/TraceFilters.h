#pragma once
// Trace filters: how a data file divides into loops, cycles, pads and shots, and which range of
// them a trace selects. Also the registry of the time up to which the traces of a running stack
// experiment may be drawn.
//
// The filters are used on the main thread. TMaxTimeDisplayed is written by an experiment's polling
// thread and read by the windows: every operation takes its lock, so the two lists always agree.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"

namespace lu::graphs {

class TTraceFilterBase {
public:
    TTraceFilterBase() { Clear(); }
    virtual ~TTraceFilterBase() = default;
    virtual void Clear();
    void SetRange(int32_t first, int32_t last) {
        Min = first;
        Max = last;
    }
    void TestMinVsMax();
    // The value reached from `current` by `step` (pads and shots step through Values).
    int32_t GetNum(int32_t current, int32_t step) const;

    bool Active = false;
    uint32_t Count = 0;
    int32_t Min = 0;
    int32_t Max = 0;
    // Pad and shot filters: the numbers in file order, each run of equal values once. Grows as the
    // file needs (no fixed room).
    std::vector<int32_t> Values;
};

class TLoopsFilter : public TTraceFilterBase {
public:
    void Clear() override;
    // Loads the loop table of a data file; false (inactive) without one.
    bool GetLoopFromBin(const std::string& fileName);
    // The loop of a point, from 1; -1 when inactive or without a table.
    int32_t GetLoopNum(int32_t point) const;
    std::vector<uint32_t> LoopIndexes; // Count + 1 entries
};

class TPadsFilter : public TTraceFilterBase {};
class TShotsFilter : public TTraceFilterBase {};

// Fill a pad (shot) filter from a file: Count from the first and last pad (shot) numbers, at most
// 10000, Values from every point. False when a point cannot be read.
bool ReadNbPads(TTraceFilterBase& filter, datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                int column);
bool ReadNbShots(TTraceFilterBase& filter, datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                 int column);

struct TTraceFilter {
    void Clear();
    void TestMinVsMax();
    TTraceFilterBase Cycles;
    TLoopsFilter Loops;
    TPadsFilter Pads;
    TShotsFilter Shots;
};

// Per data file, the latest time whose points may be drawn while a stack experiment runs.
class TMaxTimeDisplayed {
public:
    void Clear();
    void SetFiles(const std::vector<std::string>& files); // every time 0
    bool IsDefined() const;
    bool HasFile(const std::string& name) const;      // case-insensitive; false for ""
    double GetMaxTime(const std::string& name) const; // 0 when unknown
    void SetMaxTimeOfFile(const std::string& name, double time);
    void SetMaxTime(int index, double time); // nothing outside the list

private:
    int IndexOf(const std::string& name) const; // caller holds the lock
    mutable std::mutex Lock;
    std::vector<double> Times;
    std::vector<std::string> Files;
};

TMaxTimeDisplayed& MaxTimeDisplayed();

} // namespace lu::graphs
