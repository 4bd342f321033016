#pragma once
// Passes over long arrays of values that run several values at a time: a column of millions of
// values is decoded and scanned in a few milliseconds.
#include <cstddef>
#include <cstdint>

namespace lu::datafiles {

// What a pass over n > 0 values finds: their extremes (when none is NaN), whether one is NaN and,
// when asked for (else left true), whether no value is below the one before it.
struct TColumnScan {
    double Lo = 0, Hi = 0;
    bool NaN = false, Rising = true;
};
TColumnScan ScanValues(const double* v, size_t n, bool wantRising);
// Lowest and highest of v[0, n) (n > 0, no NaN among them); an equal value may come from any place.
void MinMaxOf(const double* v, size_t n, double& lo, double& hi);

// Decodes n > 0 values `step` bytes apart, stored as little-endian singles (or doubles), into out and
// scans them in the same pass. The values are written past the processor's caches: for columns of
// many values that are read again later, not at once.
TColumnScan DecodeSinglesScanned(const uint8_t* p, size_t step, size_t n, double* out, bool wantRising);
TColumnScan DecodeDoublesScanned(const uint8_t* p, size_t step, size_t n, double* out, bool wantRising);

} // namespace lu::datafiles
