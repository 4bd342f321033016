#include "graphs/model/SeriesScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lu::graphs {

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

TValuesScan ScanValues(const double* v, size_t n, bool wantRising) {
    TValuesScan s;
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

} // namespace lu::graphs
