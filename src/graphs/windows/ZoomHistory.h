#pragma once
// The history that "Zoom Back" walks back through: one entry per zoom step with the ranges of the
// bottom (X), left (Y1) and right (Y2) axes. The last entry is always the state the last zoom reached.
#include <vector>

#include "graphs/windows/AxisRules.h"

namespace lu::graphs {

struct TZoomEntry {
    TAxisSpan Bottom, Left, Right;
    // The view the data of a graph's new files scale to: the ranges are the chart's to find again.
    bool Automatic = false;
    bool operator==(const TZoomEntry&) const = default;
};

// What a zoom back asks of the chart.
enum class EZoomBackAction {
    None,         // empty history
    AutoScaleAll, // the only entry: rescale all axes from the setup
    Restore,      // set the axes to `Target` (only those that differ)
    Rescale,      // rescale all axes from the setup; the history keeps what lies before
};

class TZoomHistory {
public:
    void Push(const TZoomEntry& entry) { Entries.push_back(entry); }
    void Clear() {
        Entries.clear();
        AfterLoad = false;
    }
    // The graph took other files: "Back" returns from their automatic view to `before`, the view it
    // showed until then.
    void StartAfter(const TZoomEntry& before);
    // A history that began at such a load ends (the graph takes a run's files: the view before the load
    // shows none of them); a history of zooms alone stays.
    void ForgetLoad() {
        if (AfterLoad) Clear();
    }
    bool CanZoomBack() const { return !Entries.empty(); }
    int Count() const { return static_cast<int>(Entries.size()); }
    bool AtAutomaticView() const { return !Entries.empty() && Entries.back().Automatic; }
    const TZoomEntry& Last() const { return Entries.back(); }
    // Takes one step back: with one entry the history empties and the chart rescales; with more the
    // last entry goes and the one before it is the target (rescaled, when it is an automatic view).
    EZoomBackAction Back(TZoomEntry& target);

private:
    std::vector<TZoomEntry> Entries;
    bool AfterLoad = false;
};

} // namespace lu::graphs
