#pragma once
// The history that "Zoom Back" walks back through: one entry per zoom step with the ranges of the
// bottom (X), left (Y1) and right (Y2) axes. The last entry is always the state the last zoom reached.
#include <vector>

#include "graphs/windows/AxisRules.h"

namespace lu::graphs {

struct TZoomEntry {
    TAxisSpan Bottom, Left, Right;
    bool operator==(const TZoomEntry&) const = default;
};

// What a zoom back asks of the chart.
enum class EZoomBackAction {
    None,         // empty history
    AutoScaleAll, // the only entry: rescale all axes from the setup
    Restore,      // set the axes to `Target` (only those that differ)
};

class TZoomHistory {
public:
    void Push(const TZoomEntry& entry) { Entries.push_back(entry); }
    void Clear() { Entries.clear(); }
    bool CanZoomBack() const { return !Entries.empty(); }
    int Count() const { return static_cast<int>(Entries.size()); }
    const TZoomEntry& Last() const { return Entries.back(); }
    // Takes one step back: with one entry the history empties and the chart rescales; with more the
    // last entry goes and the one before it is the target.
    EZoomBackAction Back(TZoomEntry& target);

private:
    std::vector<TZoomEntry> Entries;
};

} // namespace lu::graphs
