#pragma once
// The traces of one chart, owning them, at most 32, with one selected trace.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/windows/ui/ChartTrace.h"

class QCustomPlot;

namespace lu::graphs {

class TChartTraces {
public:
    TChartTraces(QCustomPlot* chart, int capacity = kMaxTraces) : Chart(chart), Capacity(capacity) {}

    QCustomPlot* ChartOf() const { return Chart; }
    // The chart's graph record, handed to every new trace (see TChartTrace::SetSetupSource).
    void SetSetupSource(const TGraphSetup* setup) { SetupSource = setup; }
    // Handed to every new trace (see TChartTrace::LiveAxisScroll).
    std::function<void(bool)> LiveAxisScroll;
    int Count() const { return static_cast<int>(Items.size()); }
    bool IsFull() const { return Count() >= Capacity; }
    TChartTrace* At(int i) const {
        return i >= 0 && i < Count() ? Items[static_cast<size_t>(i)].get() : nullptr;
    }
    int IndexOf(const TChartTrace* trace) const;

    // A new empty trace at the end; nullptr when the list is full.
    TChartTrace* AddTrace();
    bool RemoveTrace(TChartTrace* trace);
    // Removes every trace, last to first; false when there was none.
    bool RemoveAll();

    TChartTrace* SelectedTrace() const { return At(Selected); }
    void SelectTrace(TChartTrace* trace);
    // Keeps a valid selection after the list changed (the first trace when the selected one went).
    void RefreshSelection();

    // Whether a trace is drawn against axis 1 X, 2 Y1 or 3 Y2.
    bool UsesAxis(int axisNumber) const;
    // The traces of a data file (name compared without regard to case).
    bool ContainsFile(const std::string& fileName) const;
    TChartTrace* FindFileTrace(const std::string& fileName) const;

    // Removes every trace of the same data file and X and Y variables as an earlier one; how many went.
    int RemoveDuplicates();

    // Rebuilds every trace from its file; false when one failed.
    bool RebuildAll();
    bool RebuildFile(const std::string& fileName);
    // Reads the points every file gained; the number of points added.
    int RefreshNewPoints();

private:
    QCustomPlot* Chart = nullptr;
    int Capacity = kMaxTraces;
    std::vector<std::unique_ptr<TChartTrace>> Items;
    int Selected = -1;
    const TGraphSetup* SetupSource = nullptr;
};

} // namespace lu::graphs
