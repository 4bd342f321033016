/*
 * Edits, searches and sorts the float list, and takes a guarded decimal logarithm. AddUnique and
 * Contains rest on the linear scan of IndexOf, and positions outside the list are refused before
 * the storage is touched.
 */
#include "foundation/SingleList.h"

#include <cmath>
#include <utility>

namespace lu::foundation {

void TSingleList::AddUnique(float value) {
    // NaN equals nothing, itself included, so each NaN is added again, while 0.0 and -0.0 count as
    // one value.
    if (!Contains(value)) Add(value);
}

bool TSingleList::IndexOf(float value, int32_t& position) const {
    for (position = 0; position < Count(); ++position)
        if (Values[static_cast<size_t>(position)] == value) return true;
    return false;
}

bool TSingleList::Contains(float value) const {
    int32_t position = 0;
    return IndexOf(value, position);
}

float* TSingleList::GetNode(int32_t position) {
    if (position < 0 || position >= Count()) return nullptr;
    return &Values[static_cast<size_t>(position)];
}

bool TSingleList::GetItem(int32_t position, float& value) const {
    value = 0.0f;
    if (position < 0 || position >= Count()) return false;
    value = Values[static_cast<size_t>(position)];
    return true;
}

bool TSingleList::Delete(int32_t position) {
    if (position < 0 || position >= Count()) return false;
    Values.erase(Values.begin() + position);
    return true;
}

void SortSingleList(TSingleList& list, int order) {
    if (order != 0 && order != 1) return;
    auto& v = list.Values;
    // A plain exchange sort keeps the exact pair rule (NaN pairs move in descending order only).
    for (size_t n = v.size(); n > 1; --n) {
        for (size_t i = 0; i + 1 < n; ++i) {
            // Equal neighbours stay put in both orders: `2 > 2` is false and so is `!(2 >= 2)`.
            const bool exchange = order == 0 ? v[i] > v[i + 1] : !(v[i] >= v[i + 1]);
            if (exchange) std::swap(v[i], v[i + 1]);
        }
    }
}

void CopySingleList(TSingleList& destination, const TSingleList& source) {
    if (&destination != &source) destination = source;
}

double SafeLog10(double x) {
    // NaN needs its own test, as `NaN <= 0.0` is false.
    if (std::isnan(x) || x <= 0.0) return 0.0;
    return std::log(x) / 2.302585092994;
}

} // namespace lu::foundation
