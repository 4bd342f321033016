/*
 * Owns the traces of one chart in Items, in drawing order, and reports additions, removals and
 * selections to the host. Which trace is selected is kept in the traces themselves, so the list
 * finds it by scanning their flags, and SelectTrace sets every flag so that one remains. File-wide
 * operations walk Items and match names through SameText. The free functions work out the shared
 * selection, the number spread to a trace and the duplicates from values alone, and the methods
 * gather their input and apply the results.
 */
#include "graphs/model/TracesList.h"

#include <algorithm>

#include "foundation/LuException.h"
#include "foundation/LuUtils.h"
#include "graphs/model/GraphOptions.h"
#include "foundation/LuFormat.h"

namespace lu::graphs {

namespace {

// Accepts either separator and drops it: "data/run/a.txt" gives "data/run". A bare name gives an
// empty folder, so two bare names count as being in the same folder.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Compares addresses, so the series must be the trace's own member; a copy with equal points is
// not recognised.
bool Owns(const TTrace& t, const TTraceSeries* s) {
    return s == &t.Main || s == &t.Marked || s == &t.Point;
}

// The trace's shown file name or its data file name is the name.
bool IsOfFile(const TTrace& t, const std::string& fileName) {
    return foundation::SameText(t.GetFileName(), fileName) ||
           foundation::SameText(t.DataFileName(), fileName);
}

} // namespace

TTracesList::TTracesList(TTraceHost* host, int largestCount) : Host(host), Largest(largestCount) {
    if (Host) Host->Traces = this;
}

TTracesList::~TTracesList() {
    // RemoveAll tells the host about each trace; the clear after it frees whatever RemoveAll may
    // have left behind.
    RemoveAll();
    Items.clear();
    // The host is cleared only while it still points here, so a list registered later keeps its
    // place.
    if (Host && Host->Traces == this) Host->Traces = nullptr;
}

TTrace* TTracesList::GetTrace(int index) const {
    return index >= 0 && index < Count() ? Items[static_cast<size_t>(index)].get() : nullptr;
}

// A nullptr has two causes: without a host full stays false, and at the limit it is true.
TTrace* TTracesList::AddTrace(bool& full) {
    full = false;
    if (!Host) return nullptr;
    if (Count() >= Largest) {
        full = true;
        return nullptr;
    }
    // The trace is in Items before the host hears of it, so the host can already find it there.
    // Growing the vector moves the owning pointers and not the traces, so pointers handed out
    // earlier stay valid.
    Items.push_back(std::make_unique<TTrace>(Host));
    Host->TraceAdded(*Items.back());
    return Items.back().get();
}

bool TTracesList::RemoveAll() {
    return foundation::Guarded("TTracesList", "RemoveAll", {}, false, [&] {
        while (!Items.empty()) {
            // The host is told while the trace is still alive and in Items; pop_back then frees
            // it.
            if (Host) Host->TraceRemoving(*Items.back());
            Items.pop_back();
        }
        return true;
    });
}

bool TTracesList::RemoveTrace(TTrace*& trace) {
    if (!trace) return false;
    return foundation::Guarded("TTracesList", "RemoveTrace", {}, false, [&] {
        // The search compares pointers only, so the trace is not dereferenced until it is known to
        // belong to the list.
        const auto it =
            std::find_if(Items.begin(), Items.end(), [&](const auto& p) { return p.get() == trace; });
        if (it == Items.end()) return false;
        // Read now because the erase below frees the trace.
        const bool wasSelected = trace->IsSelected();
        if (Host) Host->TraceRemoving(*trace);
        Items.erase(it);
        // trace refers to the caller's own variable, which would otherwise point to freed memory.
        trace = nullptr;
        if (wasSelected && !Items.empty()) SelectTrace(&Items.front()->Main);
        return true;
    });
}

bool TTracesList::SelectTrace(const TTraceSeries* series) {
    if (!series || Items.empty()) return false;
    TTrace* owner = nullptr;
    for (const auto& t : Items)
        if (Owns(*t, series)) {
            owner = t.get();
            break;
        }
    if (!owner) {
        // A series that no trace owns leaves the selection as it was, yet the graph hook is still
        // notified.
        NotifyGraphHook();
        return false;
    }
    // Must be read before the loop, which sets the owner's flag. It tells the host whether this is
    // a new selection or a repeated one.
    const bool wasSelected = owner->IsSelected();
    for (const auto& t : Items)
        t->SetSelected(t.get() == owner);
    // Called after the loop, so the host sees exactly one selected trace.
    if (Host) Host->TraceSelected(*owner, wasSelected);
    NotifyGraphHook();
    return true;
}

TTrace* TTracesList::GetSelectedTrace() const {
    for (const auto& t : Items)
        if (t->IsSelected()) return t.get();
    return nullptr;
}

void TTracesList::RefreshSelection() {
    // Each unselected trace is switched on and off again and ends as it began, so the scan below
    // still finds the original selection. That trace is set last, after all the others.
    for (const auto& t : Items)
        if (!t->IsSelected()) {
            t->SetSelected(true);
            t->SetSelected(false);
        }
    if (TTrace* s = GetSelectedTrace()) s->SetSelected(true);
}

void TTracesList::GetFileNames(std::vector<std::string>& names, bool includeConverted,
                               bool allowDuplicates) const {
    names.clear();
    for (const auto& t : Items) {
        const bool converted = t->HasTextFile();
        if (converted && !includeConverted) continue;
        const std::string name = t->GetFileName();
        if (name.empty()) continue;
        // Of names that SameText finds equal, the spelling of the first trace in drawing order is
        // kept.
        if (!allowDuplicates && std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return foundation::SameText(n, name);
            }))
            continue;
        names.push_back(name);
    }
}

int TTracesList::FileCount() const {
    std::vector<std::string> names;
    // Includes converted files and counts each name once: traces on a.txt, A.txt and b.txt give 2.
    GetFileNames(names, true, false);
    return static_cast<int>(names.size());
}

bool TTracesList::UsesAxis(int axisNumber) const {
    // With an empty list no axis is used. A 2D trace uses X and either Y1 or Y2; a 3D trace with
    // Y2Axis 0 uses all three, as its depth takes Y2.
    return std::any_of(Items.begin(), Items.end(), [axisNumber](const auto& t) {
        const bool y2 = t->GetInfo().Y2Axis != 0;
        return axisNumber == kAxisX || (axisNumber == kAxisY1 && !y2) ||
               (axisNumber == kAxisY2 && (y2 || t->Is3D()));
    });
}

void TTracesList::ClearFileTraces(const std::string& fileName) {
    for (const auto& t : Items)
        if (IsOfFile(*t, fileName)) t->ClearSeries(true, true);
}

bool TTracesList::FindFileTrace(const std::string& fileName, TTrace*& trace) const {
    // Cleared first, so a failed search leaves nullptr; otherwise the first match in drawing order
    // is returned.
    trace = nullptr;
    for (const auto& t : Items)
        if (IsOfFile(*t, fileName)) {
            trace = t.get();
            return true;
        }
    return false;
}

bool TTracesList::HasFile(const std::string& fileName) const {
    TTrace* t = nullptr;
    return FindFileTrace(fileName, t);
}

void TTracesList::RebuildAll(bool full, bool reselect) {
    foundation::GuardedVoid("TTracesList", "RebuildAll", {}, [&] {
        // Taken before the loop, because reselecting switches other traces on for a moment and a
        // later scan could find one of those. The selected trace is rebuilt last and ends up
        // selected.
        TTrace* selected = GetSelectedTrace();
        for (const auto& t : Items) {
            if (t.get() == selected) continue;
            t->Rebuild(full);
            if (reselect) {
                t->SetSelected(true);
                t->SetSelected(false);
            }
        }
        if (selected) {
            selected->Rebuild(full);
            if (reselect) selected->SetSelected(true);
        }
    });
}

bool TTracesList::SetFileNames(const std::string& oldName, const std::string& newName,
                               const std::string& textName) {
    return foundation::Guarded("TTracesList", "SetFileNames", {}, false, [&] {
        if (!HasFile(oldName)) return false;
        // Only the data file name decides which traces are renamed, while the check above also
        // accepts a shown name.
        for (const auto& t : Items)
            if (foundation::SameText(t->DataFileName(), oldName)) t->SetFileNames(newName, textName);
        return true;
    });
}

void TTracesList::RebuildFile(const std::string& dataFileName) {
    for (const auto& t : Items)
        if (foundation::SameText(t->DataFileName(), dataFileName)) t->Rebuild(true);
}

void TTracesList::SelectPoint(TTrace* trace, uint8_t kind, int32_t start, int32_t step,
                              const std::vector<float>* frequencies) {
    if (!trace) return;
    // A copy of the name, since the loop changes and rebuilds the traces, the given one among
    // them.
    const std::string file = trace->DataFileName();
    for (const auto& t : Items) {
        if (!foundation::SameText(t->DataFileName(), file)) continue;
        TTraceParams info = t->GetInfo();
        info.HLightSel = kind;
        // Worked out per trace, as each has its own filter, and before SetInfo, because an
        // unlisted kind reads the number the trace still holds.
        info.HLightNum = SpreadSelectionNumber(*t, kind, start, step);
        t->SetInfo(info);
        t->ClearSelection();
        t->Rebuild(true, frequencies, nullptr);
    }
}

// Counts the main series only; marked and point series add nothing.
int TTracesList::PointCount() const {
    int n = 0;
    for (const auto& t : Items)
        n += t->Main.Count();
    return n;
}

bool TTracesList::HasRunningFile() const {
    return std::any_of(Items.begin(), Items.end(),
                       [](const auto& t) { return IsFileRunning(t->DataFileName()); });
}

TCommonSelection CommonSelectionOf(const std::vector<const TTrace*>& traces) {
    TCommonSelection c;
    c.TraceCount = static_cast<int>(traces.size());
    if (traces.empty()) return c;
    const TTrace& first = *traces.front();
    const std::string name = first.GetFileName();
    const TTraceParams& ref = first.GetInfo();
    // The first trace is the reference for the others, so a single trace with a frequency has both
    // frequency flags true.
    c.AllWithFrequency = ref.frequency > 0;
    c.SameFrequency = c.AllWithFrequency;
    for (size_t i = 1; i < traces.size(); ++i) {
        const TTrace& t = *traces[i];
        const std::string other = t.GetFileName();
        const TTraceParams& info = t.GetInfo();
        if (other != name) c.SameFile = false;
        if (FolderOf(other) != FolderOf(name)) c.SameFolder = false;
        if (info.XVar != ref.XVar || info.YVar != ref.YVar) c.SameVariables = false;
        // Written as a negation so that a NaN frequency also counts as none.
        if (!(info.frequency > 0)) c.AllWithFrequency = false;
        if (c.AllWithFrequency && info.frequency != ref.frequency) c.SameFrequency = false;
    }
    // Settles the case where a trace has no frequency: 10, 10 and 0 leave both flags false, though
    // no differing pair was recorded above.
    if (!c.AllWithFrequency) c.SameFrequency = false;
    return c;
}

void TTracesList::CommonSelection(bool& sameFile, bool& sameVariables, bool& allWithFrequency,
                                  bool& sameFrequency, bool& sameFolder) const {
    std::vector<const TTrace*> traces;
    for (const auto& t : Items)
        traces.push_back(t.get());
    const TCommonSelection c = CommonSelectionOf(traces);
    sameFile = c.SameFile;
    sameVariables = c.SameVariables;
    allWithFrequency = c.AllWithFrequency;
    sameFrequency = c.SameFrequency;
    sameFolder = c.SameFolder;
}

int32_t SpreadSelectionNumber(const TTrace& trace, uint8_t kind, int32_t start, int32_t step) {
    const TTraceFilter& f = trace.Filter;
    switch (kind) {
    case kSelectionLoop:
    case kSelectionCycle: {
        const TTraceFilterBase& range = kind == kSelectionLoop
                                            ? static_cast<const TTraceFilterBase&>(f.Loops)
                                            : static_cast<const TTraceFilterBase&>(f.Cycles);
        // Start 5 and step 2 give 7; an active range of 1 to 6 brings that down to 6, and an
        // inactive one leaves 7.
        const int32_t n = start + step;
        return range.Active ? foundation::ClampInteger(n, range.Min, range.Max) : n;
    }
    case kSelectionPad:
        return f.Pads.GetNum(start, step);
    case kSelectionShot:
        return f.Shots.GetNum(start, step);
    default:
        return trace.GetInfo().HLightNum;
    }
}

std::vector<int> DuplicateTraceIndexes(const std::vector<TTraceKey>& keys) {
    std::vector<int> duplicates;
    std::vector<bool> gone(keys.size(), false);
    const int count = static_cast<int>(keys.size());
    for (int i = count - 1; i >= 1; --i) {
        const TTraceKey& ki = keys[static_cast<size_t>(i)];
        // j may lie above i, but a later key equal to i was already marked gone when its own turn
        // found i. A match is therefore an earlier key. Keys A, B, A, A give 3 and then 2, and
        // index 0 stays.
        for (int j = count - 2; j >= 0; --j) {
            if (j == i || gone[static_cast<size_t>(j)]) continue;
            const TTraceKey& kj = keys[static_cast<size_t>(j)];
            if (kj.XVar == ki.XVar && kj.YVar == ki.YVar &&
                foundation::SameText(kj.DataFileName, ki.DataFileName)) {
                duplicates.push_back(i);
                gone[static_cast<size_t>(i)] = true;
                break;
            }
        }
    }
    return duplicates;
}

void TTracesList::RemoveDuplicates() {
    // The keys are a snapshot taken before any removal, built on the data file name and not the
    // shown one. The first trace is not a duplicate, so the list cannot become empty here.
    std::vector<TTraceKey> keys;
    for (const auto& t : Items)
        keys.push_back({t->DataFileName(), t->GetInfo().XVar, t->GetInfo().YVar});
    for (const int i : DuplicateTraceIndexes(keys)) { // last first: the indexes before stay valid
        // RemoveTrace clears the pointer it is given, so it needs a local variable. If the removed
        // trace was selected, it selects the first one.
        TTrace* t = Items[static_cast<size_t>(i)].get();
        RemoveTrace(t);
    }
}

} // namespace lu::graphs
