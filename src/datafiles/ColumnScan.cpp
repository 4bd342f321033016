#include "datafiles/ColumnScan.h"

#include <algorithm>
#include <limits>

#include "datafiles/LeBytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lu::datafiles {

// Each pass keeps two pairs of lanes in registers (four values a step), then finishes one by one.

namespace {

// Whether no value of v[0, n) is below the one before it, and none is NaN.
bool RisingNoNaN(const double* v, size_t n) {
    if (v[0] != v[0]) return false;
    size_t i = 1;
#if defined(__SSE2__)
    __m128d bad0 = _mm_setzero_pd(), bad1 = bad0;
    for (; i + 4 <= n; i += 4) {
        // Not at least the value before: true for a NaN on either side too.
        bad0 = _mm_or_pd(bad0, _mm_cmpnge_pd(_mm_loadu_pd(v + i), _mm_loadu_pd(v + i - 1)));
        bad1 = _mm_or_pd(bad1, _mm_cmpnge_pd(_mm_loadu_pd(v + i + 2), _mm_loadu_pd(v + i + 1)));
    }
    if (_mm_movemask_pd(_mm_or_pd(bad0, bad1))) return false;
#endif
    for (; i < n; ++i)
        if (!(v[i] >= v[i - 1])) return false;
    return true;
}

// Extremes of v[0, n), and whether it holds a NaN.
void ExtremesOf(const double* v, size_t n, double& lo, double& hi, bool& nan) {
    double l = v[0], h = v[0];
    bool bad = v[0] != v[0];
    size_t i = 1;
#if defined(__SSE2__)
    if (n >= 5) {
        __m128d l0 = _mm_set1_pd(l), l1 = l0, h0 = l0, h1 = l0, unordered = _mm_setzero_pd();
        for (; i + 4 <= n; i += 4) {
            const __m128d a = _mm_loadu_pd(v + i), b = _mm_loadu_pd(v + i + 2);
            l0 = _mm_min_pd(a, l0);
            l1 = _mm_min_pd(b, l1);
            h0 = _mm_max_pd(a, h0);
            h1 = _mm_max_pd(b, h1);
            unordered = _mm_or_pd(unordered, _mm_cmpunord_pd(a, b)); // a NaN in either
        }
        double ls[2], hs[2];
        _mm_storeu_pd(ls, _mm_min_pd(l0, l1));
        _mm_storeu_pd(hs, _mm_max_pd(h0, h1));
        l = ls[0] < ls[1] ? ls[0] : ls[1];
        h = hs[0] > hs[1] ? hs[0] : hs[1];
        bad = bad || _mm_movemask_pd(unordered) != 0;
    }
#endif
    for (; i < n; ++i) {
        l = v[i] < l ? v[i] : l;
        h = v[i] > h ? v[i] : h;
        bad = bad || v[i] != v[i];
    }
    lo = l;
    hi = h;
    nan = bad;
}

} // namespace

TColumnScan ScanValues(const double* v, size_t n, bool wantRising) {
    TColumnScan s;
    if (wantRising && RisingNoNaN(v, n)) { // the usual time axis: its ends are its extremes
        s.Lo = v[0];
        s.Hi = v[n - 1];
        return s;
    }
    ExtremesOf(v, n, s.Lo, s.Hi, s.NaN);
    if (wantRising && !s.NaN) s.Rising = false; // it went down somewhere
    return s;
}

void MinMaxOf(const double* v, size_t n, double& lo, double& hi) {
    bool nan = false;
    ExtremesOf(v, n, lo, hi, nan);
}

namespace {

// One value at a time: the start before the output is aligned, and the end.
struct TScalarScan {
    double Lo = std::numeric_limits<double>::infinity(), Hi = -std::numeric_limits<double>::infinity();
    double Last = std::numeric_limits<double>::quiet_NaN(); // none yet
    bool NaN = false, Down = false;
    void Take(double v) {
        Lo = v < Lo ? v : Lo;
        Hi = v > Hi ? v : Hi;
        NaN = NaN || v != v;
        Down = Down || v < Last;
        Last = v;
    }
};

template <class TRead>
TColumnScan DecodeScanned(const uint8_t* p, size_t step, size_t n, double* out, bool wantRising, TRead read) {
    TScalarScan s;
    size_t k = 0;
#if defined(__SSE2__)
    for (; k < n && (reinterpret_cast<std::uintptr_t>(out + k) & 15) != 0; ++k, p += step)
        s.Take(out[k] = read(p));
    if (k + 2 <= n) {
        __m128d lo = _mm_set1_pd(s.Lo), hi = _mm_set1_pd(s.Hi), bad = _mm_setzero_pd(), down = bad;
        __m128d prev = _mm_set1_pd(s.Last);
        for (; k + 2 <= n; k += 2, p += 2 * step) {
            const __m128d v = _mm_set_pd(read(p + step), read(p));
            _mm_stream_pd(out + k, v);
            lo = _mm_min_pd(v, lo);
            hi = _mm_max_pd(v, hi);
            bad = _mm_or_pd(bad, _mm_cmpunord_pd(v, v));
            down = _mm_or_pd(down, _mm_cmplt_pd(v, _mm_shuffle_pd(prev, v, 1))); // each below the one before
            prev = v;
        }
        _mm_sfence();
        double l[2], h[2], last[2];
        _mm_storeu_pd(l, lo);
        _mm_storeu_pd(h, hi);
        _mm_storeu_pd(last, prev);
        s.Lo = std::min({s.Lo, l[0], l[1]});
        s.Hi = std::max({s.Hi, h[0], h[1]});
        s.NaN = s.NaN || _mm_movemask_pd(bad) != 0;
        s.Down = s.Down || _mm_movemask_pd(down) != 0;
        s.Last = last[1];
    }
#endif
    for (; k < n; ++k, p += step)
        s.Take(out[k] = read(p));
    TColumnScan scan;
    scan.Lo = s.Lo;
    scan.Hi = s.Hi;
    scan.NaN = s.NaN;
    scan.Rising = !wantRising || !s.Down;
    return scan;
}

} // namespace

TColumnScan DecodeSinglesScanned(const uint8_t* p, size_t step, size_t n, double* out, bool wantRising) {
    return DecodeScanned(p, step, n, out, wantRising, [](const uint8_t* q) { return double(GetF32(q)); });
}

TColumnScan DecodeDoublesScanned(const uint8_t* p, size_t step, size_t n, double* out, bool wantRising) {
    return DecodeScanned(p, step, n, out, wantRising, [](const uint8_t* q) { return GetF64(q); });
}

} // namespace lu::datafiles
