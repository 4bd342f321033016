#pragma once
// Long arrays of point values, and passes over them that run several values at a time: a trace of
// millions of points is scanned in a few milliseconds.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace lu::graphs {

// An allocator that leaves the room a vector grows by unset (resize does not clear it first): values
// decoded from a file are written straight into the room they take.
template <class T> struct TUnsetAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <class U> struct rebind { using other = TUnsetAllocator<U>; };
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
// The values of one coordinate of a trace's points.
using TValues = std::vector<double, TUnsetAllocator<double>>;

// Lowest and highest of v[0, n) (n > 0, no NaN among them); an equal value may come from any place.
void MinMaxOf(const double* v, size_t n, double& lo, double& hi);
// What a pass over v[0, n) (n > 0) finds: its extremes (when it holds no NaN), whether it holds a NaN
// and, when asked for (else left true), whether no value is below the one before it.
struct TValuesScan {
    double Lo = 0, Hi = 0;
    bool NaN = false, Rising = true;
};
TValuesScan ScanValues(const double* v, size_t n, bool wantRising);

} // namespace lu::graphs
