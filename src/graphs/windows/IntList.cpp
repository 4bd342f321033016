/*
 * Keeps variable ids in insertion order, found by linear search, and reduces the ids of a file
 * record or of several lists to a sorted set of stack elements.
 */
#include "graphs/windows/IntList.h"

#include <algorithm>
#include <set>

#include "datafiles/VarCatalogue.h"

namespace lu::graphs {

void TIntList::AddUnique(int32_t value) {
    int32_t index = 0;
    if (!IndexOf(value, index)) Append(value);
}

bool TIntList::IndexOf(int32_t value, int32_t& index) const {
    const auto it = std::find(Items.begin(), Items.end(), value);
    // A missing value sets the index to -1, so test the result before using it.
    index = it == Items.end() ? -1 : static_cast<int32_t>(it - Items.begin());
    return it != Items.end();
}

bool TIntList::GetItem(int32_t index, int32_t& value) const {
    if (index < 0 || index >= Count()) {
        value = 0;
        return false;
    }
    value = Items[static_cast<size_t>(index)];
    return true;
}

bool TIntList::DeleteAt(int32_t index) {
    if (index < 0 || index >= Count()) return false;
    Items.erase(Items.begin() + index);
    return true;
}

bool TIntList::Remove(int32_t value) {
    int32_t index = 0;
    // The search runs first, so DeleteAt only gets a found index; removing 5 from 5, 7, 5 leaves
    // 7, 5.
    return IndexOf(value, index) && DeleteAt(index);
}

void TIntList::TakeOver(TIntList& source) {
    // Without this, the clear below would empty a list taking over from itself.
    if (&source == this) return;
    Items = std::move(source.Items);
    source.Items.clear();
}

namespace {
bool IsElement(int e) {
    return e >= 1 && e <= 30;
}
} // namespace

std::vector<int> StackElementsOfFile(const datafiles::TFileVarRec& vars) {
    std::set<int> present;
    // Bounded by both the stored count and the ids held, whichever is smaller.
    for (int k = 0; k < vars.NbVar && k < static_cast<int>(vars.VarIds.size()); ++k) {
        const int e = datafiles::StackEltOfVar(vars.VarIds[static_cast<size_t>(k)]);
        // The set sorts and drops repeats: elements 3, 0, 1, 3 give 1, 3.
        if (IsElement(e)) present.insert(e);
    }
    return {present.begin(), present.end()};
}

std::vector<int> StackElementsOfLists(const std::vector<const TIntList*>& lists) {
    std::set<int> selected;
    for (const TIntList* list : lists) {
        // A null list counts as empty.
        if (!list) continue;
        for (int32_t id : list->Values()) {
            const int e = datafiles::StackEltOfVar(id);
            if (IsElement(e)) selected.insert(e);
        }
    }
    return {selected.begin(), selected.end()};
}

} // namespace lu::graphs
