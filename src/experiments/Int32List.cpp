/*
 * Keeps integers in insertion order, with Assign refilling the list through Add so that the
 * duplicate rule is applied in one place, where IndexOf's linear search finds a value already
 * held.
 */
#include "experiments/Int32List.h"

#include <algorithm>

#include "foundation/LuException.h"

namespace lu::experiments {

namespace {
constexpr const char* kInt32ListClass = "TInt32List";
}

int32_t TInt32List::Add(int32_t value) {
    return foundation::Guarded(kInt32ListClass, "Add", {value}, -1, [&] {
        if (!AllowDuplicates) {
            const int32_t present = IndexOf(value);
            if (present >= 0) return present;
        }
        Items.push_back(value);
        return Count() - 1;
    });
}

int32_t TInt32List::GetItem(int32_t index) const {
    if (index < 0 || index >= Count()) return -1;
    return Items[static_cast<size_t>(index)];
}

int32_t TInt32List::IndexOf(int32_t value) const {
    const auto it = std::find(Items.begin(), Items.end(), value);
    return it == Items.end() ? -1 : static_cast<int32_t>(it - Items.begin());
}

void TInt32List::Assign(const TInt32List& other) {
    foundation::GuardedVoid(kInt32ListClass, "Assign", {}, [&] {
        // Self-assignment has to stop here: Clear would empty the very list the loop is about to
        // read.
        if (&other == this) return;
        Clear();
        for (const int32_t v : other.Items)
            Add(v);
    });
}

} // namespace lu::experiments
