/*
 * Steps back through a stack of views whose last entry is the current one, so a step's target is
 * the entry below it.
 */
#include "graphs/windows/ZoomHistory.h"

namespace lu::graphs {

EZoomBackAction TZoomHistory::Back(TZoomEntry& target) {
    if (Entries.empty()) return EZoomBackAction::None;
    if (Entries.size() == 1) {
        Clear();
        return EZoomBackAction::AutoScaleAll;
    }
    // Copied before the pop: from A, B the target is A, which stays as the current view.
    target = Entries[Entries.size() - 2];
    Entries.pop_back();
    return target.Automatic ? EZoomBackAction::Rescale : EZoomBackAction::Restore;
}

void TZoomHistory::StartAfter(const TZoomEntry& before) {
    Entries.clear();
    AfterLoad = true;
    Entries.push_back(before);
    TZoomEntry automatic;
    automatic.Automatic = true;
    Entries.push_back(automatic);
}

} // namespace lu::graphs
