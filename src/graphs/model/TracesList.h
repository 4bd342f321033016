#pragma once
// The traces of one chart, owned, in drawing order, with the chart-wide trace operations:
// selection, rebuilding all traces or those of one file, renaming a file, propagating a loop,
// cycle, pad or shot selection to the traces of a file, removing duplicates. File names compare
// without regard to case. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "graphs/model/Trace.h"

namespace lu::graphs {

// The number a trace shows once a selection of `kind` (1 loop, 2 cycle, 3 pad, 4 shot) is spread to it
// from `start` by `step`: start + step for loops and cycles, kept within the trace's filter; the pad or
// shot filter's number for pads and shots. Kind 0 (everything) leaves the trace's number.
int32_t SpreadSelectionNumber(const TTrace& trace, uint8_t kind, int32_t start, int32_t step);

// Of traces keyed by data file and X and Y variable, which are duplicates of an earlier one (file
// names compared without regard to case), from the last to the second. The first is never one.
struct TTraceKey {
    std::string DataFileName;
    uint16_t XVar = 0, YVar = 0;
};
std::vector<int> DuplicateTraceIndexes(const std::vector<TTraceKey>& keys);

// The host is told of every trace added, removed and selected (see TTraceHost); it must outlive
// the list.
class TTracesList {
public:
    TTracesList(TTraceHost* host, int largestCount = kMaxTraces);
    ~TTracesList(); // removes every trace, telling the host
    TTracesList(const TTracesList&) = delete;
    TTracesList& operator=(const TTracesList&) = delete;

    int Count() const { return static_cast<int>(Items.size()); }
    TTrace* GetTrace(int index) const;
    // nullptr with full = true when the list already holds its largest number of traces.
    TTrace* AddTrace(bool& full);
    bool RemoveAll();
    // Removes (frees) the trace and clears the reference; the first trace is selected when the
    // removed one was. False when it is not in the list.
    bool RemoveTrace(TTrace*& trace);
    // Selects the trace that owns the series (main, marked or point series); the host follows it
    // (TTraceHost::TraceSelected).
    bool SelectTrace(const TTraceSeries* series);
    TTrace* GetSelectedTrace() const;
    void RefreshSelection();
    void GetFileNames(std::vector<std::string>& names, bool includeConverted, bool allowDuplicates) const;
    int FileCount() const;
    // Whether a trace is drawn against axis 1 X, 2 Y1 or 3 Y2 (the depth of a 3D trace).
    bool UsesAxis(int axisNumber) const;
    // A trace's file is its shown file name or its data file name.
    void ClearFileTraces(const std::string& fileName);
    bool FindFileTrace(const std::string& fileName, TTrace*& trace) const;
    bool HasFile(const std::string& fileName) const;
    void RebuildAll(bool full, bool reselect);
    bool SetFileNames(const std::string& oldName, const std::string& newName, const std::string& textName);
    void RebuildFile(const std::string& dataFileName);
    void SelectPoint(TTrace* trace, uint8_t kind, int32_t start, int32_t step,
                     const std::vector<float>* frequencies = nullptr);
    void SelectPointOfTrace(TTrace* trace, uint8_t kind, int32_t start, int32_t step) {
        SelectPoint(trace, kind, start, step, nullptr);
    }
    int PointCount() const;
    bool HasRunningFile() const;
    void CommonSelection(bool& sameFile, bool& sameVariables, bool& allWithFrequency, bool& sameFrequency,
                         bool& sameFolder) const;
    void RemoveDuplicates();

private:
    TTraceHost* Host;
    int Largest;
    std::vector<std::unique_ptr<TTrace>> Items;
};

} // namespace lu::graphs
