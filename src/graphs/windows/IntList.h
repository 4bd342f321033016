#pragma once
// The variable ids chosen for one file slot of the file selection window. A plain value: copying a
// list copies its values, so that no two slots ever share (and free twice) the same items.
// Indexes count from 0; an index out of range is answered by false, never by an error.
#include <cstdint>
#include <vector>

#include "fileio/DataRecords.h"

namespace lu::graphs {

class TIntList {
public:
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    void Clear() { Items.clear(); }
    void Reset() { Items.clear(); }
    void Append(int32_t value) { Items.push_back(value); }
    void AddUnique(int32_t value);
    bool IndexOf(int32_t value, int32_t& index) const;
    bool GetItem(int32_t index, int32_t& value) const;
    bool DeleteAt(int32_t index);
    bool Remove(int32_t value); // the first occurrence only
    // Takes the source's values; the source is left empty.
    void TakeOver(TIntList& source);
    const std::vector<int32_t>& Values() const { return Items; }
    bool operator==(const TIntList&) const = default;

private:
    std::vector<int32_t> Items;
};

// The stack elements (1..30) whose variables a file records, in increasing order.
std::vector<int> StackElementsOfFile(const datafiles::TFileVarRec& vars);
// The stack elements (1..30) of the variable ids of the given lists, in increasing order, each once.
std::vector<int> StackElementsOfLists(const std::vector<const TIntList*>& lists);

} // namespace lu::graphs
