#pragma once
// TInt32List: a list of 32-bit integers (channel numbers, technique indexes), optionally refusing
// duplicates. Never throws: the lookups answer -1 for what is not there.
#include <cstdint>
#include <vector>

namespace lu::experiments {

class TInt32List {
public:
    explicit TInt32List(bool allowDuplicates) : AllowDuplicates(allowDuplicates) {}

    // Without duplicates a value already present is not added again: its index is returned. The new
    // index otherwise; -1 on failure.
    int32_t Add(int32_t value);
    // -1 for an index out of range.
    int32_t GetItem(int32_t index) const;
    // The first index holding the value; -1 when absent.
    int32_t IndexOf(int32_t value) const;
    // Clears, then adds every value of the other list through Add (this list's duplicate rule applies).
    void Assign(const TInt32List& other);
    void Clear() { Items.clear(); }
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    bool AllowsDuplicates() const { return AllowDuplicates; }

private:
    bool AllowDuplicates;
    std::vector<int32_t> Items;
};

} // namespace lu::experiments
