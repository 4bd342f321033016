#pragma once
// Array, matrix and complex types of the numeric library, and the one finiteness test that every routine
// reporting an arithmetic failure applies at its exits (C++ makes inf and NaN silently where the library
// must answer false; floating-point traps stay off).
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace lu::numerics {

// Two 64-bit floats, Re then Im; nothing else.
struct Complex {
    double Re = 0;
    double Im = 0;
};

using IVector = std::vector<int32_t>;
using I8Vector = std::vector<uint8_t>;
using DVector = std::vector<double>;
using BVector = std::vector<bool>;
using CVector = std::vector<Complex>;
using DMatrix = std::vector<DVector>; // an array of rows
using CMatrix = std::vector<CVector>;
using TDynArrayOfSingle = std::vector<float>;
using TDynArrayOfDouble = std::vector<double>;

// True when every value given is finite (neither inf nor NaN). Takes scalars, complex values, arrays and
// matrices, any number of them at once.
inline bool AllFinite() {
    return true;
}
inline bool AllFinite(float v) {
    return std::isfinite(v);
}
inline bool AllFinite(double v) {
    return std::isfinite(v);
}
inline bool AllFinite(long double v) {
    return std::isfinite(v);
}
inline bool AllFinite(const Complex& c) {
    return std::isfinite(c.Re) && std::isfinite(c.Im);
}
template <typename T> bool AllFinite(const std::vector<T>& values) {
    for (const auto& v : values)
        if (!AllFinite(v)) return false;
    return true;
}
template <typename T> bool AllFinite(std::span<T> values) {
    for (const auto& v : values)
        if (!AllFinite(v)) return false;
    return true;
}
template <typename A, typename B, typename... Rest>
bool AllFinite(const A& a, const B& b, const Rest&... rest) {
    return AllFinite(a) && AllFinite(b, rest...);
}

} // namespace lu::numerics
