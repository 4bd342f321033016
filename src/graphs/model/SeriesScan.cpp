#include "graphs/model/SeriesScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lu::graphs {

// Each pass keeps two pairs of lanes in registers (four values a step), then finishes one by one.

void MinMaxOf(const double* v, size_t n, double& lo, double& hi) {
    double l = v[0], h = v[0];
    size_t i = 1;
#if defined(__SSE2__)
    if (n >= 5) {
        __m128d l0 = _mm_set1_pd(l), l1 = l0, h0 = l0, h1 = l0;
        for (; i + 4 <= n; i += 4) {
            const __m128d a = _mm_loadu_pd(v + i), b = _mm_loadu_pd(v + i + 2);
            l0 = _mm_min_pd(a, l0);
            l1 = _mm_min_pd(b, l1);
            h0 = _mm_max_pd(a, h0);
            h1 = _mm_max_pd(b, h1);
        }
        double ls[2], hs[2];
        _mm_storeu_pd(ls, _mm_min_pd(l0, l1));
        _mm_storeu_pd(hs, _mm_max_pd(h0, h1));
        l = ls[0] < ls[1] ? ls[0] : ls[1];
        h = hs[0] > hs[1] ? hs[0] : hs[1];
    }
#endif
    for (; i < n; ++i) {
        l = v[i] < l ? v[i] : l;
        h = v[i] > h ? v[i] : h;
    }
    lo = l;
    hi = h;
}

TValuesScan ScanValues(const double* v, size_t n) {
    TValuesScan s;
    double l = v[0], h = v[0];
    bool nan = v[0] != v[0], rising = true;
    size_t i = 1;
#if defined(__SSE2__)
    if (n >= 5) {
        __m128d l0 = _mm_set1_pd(l), l1 = l0, h0 = l0, h1 = l0;
        __m128d bad = _mm_setzero_pd(), down = bad;
        for (; i + 4 <= n; i += 4) {
            const __m128d a = _mm_loadu_pd(v + i), b = _mm_loadu_pd(v + i + 2);
            l0 = _mm_min_pd(a, l0);
            l1 = _mm_min_pd(b, l1);
            h0 = _mm_max_pd(a, h0);
            h1 = _mm_max_pd(b, h1);
            bad = _mm_or_pd(bad, _mm_or_pd(_mm_cmpunord_pd(a, a), _mm_cmpunord_pd(b, b)));
            down = _mm_or_pd(down, _mm_or_pd(_mm_cmplt_pd(a, _mm_loadu_pd(v + i - 1)),
                                             _mm_cmplt_pd(b, _mm_loadu_pd(v + i + 1))));
        }
        double ls[2], hs[2];
        _mm_storeu_pd(ls, _mm_min_pd(l0, l1));
        _mm_storeu_pd(hs, _mm_max_pd(h0, h1));
        l = ls[0] < ls[1] ? ls[0] : ls[1];
        h = hs[0] > hs[1] ? hs[0] : hs[1];
        nan = nan || _mm_movemask_pd(bad) != 0;
        rising = _mm_movemask_pd(down) == 0;
    }
#endif
    for (; i < n; ++i) {
        l = v[i] < l ? v[i] : l;
        h = v[i] > h ? v[i] : h;
        nan = nan || v[i] != v[i];
        rising = rising && !(v[i] < v[i - 1]);
    }
    s.Lo = l;
    s.Hi = h;
    s.NaN = nan;
    s.Rising = rising;
    return s;
}

} // namespace lu::graphs
