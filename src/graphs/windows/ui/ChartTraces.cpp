#include "graphs/windows/ui/ChartTraces.h"

#include "graphs/model/TracesList.h"

#include <algorithm>
#include <cctype>

namespace lu::graphs {

namespace {
bool SameNameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

int TChartTraces::IndexOf(const TChartTrace* trace) const {
    for (int i = 0; i < Count(); ++i)
        if (Items[static_cast<size_t>(i)].get() == trace) return i;
    return -1;
}

TChartTrace* TChartTraces::AddTrace() {
    if (IsFull() || !Chart) return nullptr;
    Items.push_back(std::make_unique<TChartTrace>(Chart));
    Items.back()->SetSetupSource(SetupSource);
    Items.back()->LiveAxisScroll = LiveAxisScroll;
    return Items.back().get();
}

bool TChartTraces::RemoveTrace(TChartTrace* trace) {
    const int i = IndexOf(trace);
    if (i < 0) return false;
    Items.erase(Items.begin() + i);
    if (Selected == i)
        Selected = -1;
    else if (Selected > i)
        --Selected;
    RefreshSelection();
    return true;
}

bool TChartTraces::RemoveAll() {
    if (Items.empty()) return false;
    while (!Items.empty())
        Items.pop_back();
    Selected = -1;
    return true;
}

void TChartTraces::SelectTrace(TChartTrace* trace) {
    const int i = IndexOf(trace);
    if (i >= 0) Selected = i;
}

void TChartTraces::RefreshSelection() {
    if (Selected < 0 || Selected >= Count()) Selected = Count() > 0 ? 0 : -1;
}

bool TChartTraces::UsesAxis(int axisNumber) const {
    for (const auto& t : Items) {
        if (axisNumber == kAxisX) return true;
        if (axisNumber == kAxisY1 && !t->OnY2()) return true;
        if (axisNumber == kAxisY2 && t->OnY2()) return true;
        if (axisNumber == kAxisY2 && t->ModelTrace().Is3D()) return true; // the depth of a 3D trace
    }
    return false;
}

bool TChartTraces::ContainsFile(const std::string& fileName) const {
    return FindFileTrace(fileName) != nullptr;
}

TChartTrace* TChartTraces::FindFileTrace(const std::string& fileName) const {
    for (const auto& t : Items)
        if (SameNameNoCase(t->DataFileName(), fileName) || SameNameNoCase(t->FileRecord().FileName, fileName))
            return t.get();
    return nullptr;
}

int TChartTraces::RemoveDuplicates() {
    std::vector<TTraceKey> keys;
    for (const auto& t : Items)
        keys.push_back({t->ModelTrace().DataFileName(), t->GetInfo().XVar, t->GetInfo().YVar});
    const std::vector<int> duplicates = DuplicateTraceIndexes(keys);
    for (const int i : duplicates) // last first: the indexes before stay valid
        RemoveTrace(At(i));
    return static_cast<int>(duplicates.size());
}

bool TChartTraces::RebuildAll() {
    bool ok = true;
    for (const auto& t : Items)
        ok = t->Rebuild() && ok;
    return ok;
}

bool TChartTraces::RebuildFile(const std::string& fileName) {
    bool ok = true;
    for (const auto& t : Items)
        if (SameNameNoCase(t->DataFileName(), fileName) || SameNameNoCase(t->FileRecord().FileName, fileName))
            ok = t->Rebuild() && ok;
    return ok;
}

int TChartTraces::RefreshNewPoints() {
    int added = 0;
    for (const auto& t : Items) {
        const int before = t->PointCount();
        if (t->RefreshFromFile()) added += t->PointCount() - before;
    }
    return added;
}

} // namespace lu::graphs
