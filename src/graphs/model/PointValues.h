#pragma once
// The arrays of a trace's point values: millions of values decoded from a file straight into them.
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

} // namespace lu::graphs
