#pragma once
// A small ordered list of 32-bit floats (mostly the distinct frequencies of impedance files), and
// the decimal logarithm that gives 0 where it cannot be taken.
//
// Positions are 0-based. Lists are values: copying a list (or CopySingleList) copies its values, so
// two lists never share storage and each may be cleared or destroyed on its own.
#include <cstdint>
#include <vector>

namespace lu::foundation {

class TSingleList {
public:
    int32_t Count() const { return static_cast<int32_t>(Values.size()); }
    bool Empty() const { return Values.empty(); }

    // Both empty the list (kept as two names for callers written against either).
    void Clear() { Values.clear(); }
    void Reset() { Values.clear(); }

    void Add(float value) { Values.push_back(value); }
    // Adds the value unless a node holds exactly this value.
    void AddUnique(float value);
    // Exact comparison of the 32-bit values. `position` is the index found, or Count() when none.
    bool IndexOf(float value, int32_t& position) const;
    bool Contains(float value) const;
    // The value's storage at a position, or nullptr when the position is below 0 or not below
    // Count(); valid until the list changes.
    float* GetNode(int32_t position);
    // False and 0 when the position is out of range.
    bool GetItem(int32_t position, float& value) const;
    // False when the position is out of range.
    bool Delete(int32_t position);

    const std::vector<float>& Items() const { return Values; }
    bool operator==(const TSingleList&) const = default;

private:
    friend void SortSingleList(TSingleList& list, int order);
    std::vector<float> Values;
};

// Sorts in place by exchanging neighbouring values: order 0 ascending, 1 descending (a pair is
// exchanged when the first is not greater than or equal to the second), any other order leaves the
// list as it is.
void SortSingleList(TSingleList& list, int order);

// The destination becomes a copy of the source's values.
void CopySingleList(TSingleList& destination, const TSingleList& source);

// ln(x) / 2.302585092994 (this divisor, as stored results expect); 0 when x is 0, negative or NaN.
double SafeLog10(double x);

} // namespace lu::foundation
