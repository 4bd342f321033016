#include "simulation/CVConvolution.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace lu::simulation {

namespace {

// Distances below this are summed at every step; the first band starts there.
constexpr int kNearDistance = 16;
// Bands of this width and more multiply through the Fourier transform.
constexpr int kFourierBand = 256;

} // namespace

TOnlineConvolution::TOnlineConvolution(const std::vector<TPair>& pairs, int n)
    : Pairs(pairs.begin(), pairs.begin() + std::min<size_t>(pairs.size(), kMaxPairs)), N(std::max(n, 1)) {
    const size_t count = Pairs.size();
    auto weight = [&](size_t p, int d) {
        const std::vector<double>& w = *Pairs[p].W;
        return d >= 1 && static_cast<size_t>(d) < w.size() ? w[static_cast<size_t>(d)] : 0.0;
    };
    int widest = 0;
    for (int L = kNearDistance; L < N; L *= 2) {
        TBand band;
        band.L = L;
        band.Fourier = L >= kFourierBand;
        Bands.push_back(std::move(band));
        widest = L;
    }
    for (size_t p = 0; p < count; ++p) {
        Values[p].assign(static_cast<size_t>(N), 0.0);
        Near[p].resize(kNearDistance);
        for (int d = 0; d < kNearDistance; ++d)
            Near[p][static_cast<size_t>(d)] = weight(p, d);
        Far[p].assign(static_cast<size_t>(N) + 2 * static_cast<size_t>(widest), 0.0);
    }
    const int largest = 2 * std::max(widest, kFourierBand);
    if (widest >= kFourierBand) {
        TwRe.assign(static_cast<size_t>(largest), 0.0);
        TwIm.assign(static_cast<size_t>(largest), 0.0);
        for (int h = 1; h < largest; h *= 2)
            for (int j = 0; j < h; ++j) {
                const double angle = std::numbers::pi * j / h;
                TwRe[static_cast<size_t>(h + j)] = std::cos(angle);
                TwIm[static_cast<size_t>(h + j)] = -std::sin(angle);
            }
        for (auto* v : {&WorkRe, &WorkIm, &MixRe, &MixIm})
            v->resize(static_cast<size_t>(largest));
    }
    for (TBand& band : Bands) {
        const int L = band.L;
        const auto size = static_cast<size_t>(band.Fourier ? 2 * L : L);
        for (size_t p = 0; p < kMaxPairs; ++p) {
            band.Re[p].assign(size, 0.0);
            if (band.Fourier) band.Im[p].assign(size, 0.0);
            if (p >= count) continue;
            for (int b = 0; b < L; ++b)
                band.Re[p][static_cast<size_t>(b)] = weight(p, L + b);
            if (band.Fourier) Transform(band.Re[p].data(), band.Im[p].data(), 2 * L);
        }
    }
}

void TOnlineConvolution::SumsAt(int m, double* sums) {
    while (Taken < m)
        Take(Taken++);
    const int nearest = std::min(kNearDistance - 1, m - 1);
    for (size_t p = 0; p < Pairs.size(); ++p) {
        double s = Far[p][static_cast<size_t>(m)];
        const double* x = Values[p].data() + m;
        const double* w = Near[p].data();
        for (int d = 1; d <= nearest; ++d)
            s += x[-d] * w[d];
        sums[p] = s;
    }
}

void TOnlineConvolution::Take(int i) {
    for (size_t p = 0; p < Pairs.size(); ++p)
        Values[p][static_cast<size_t>(i)] = (*Pairs[p].X)[static_cast<size_t>(i)];
    for (const TBand& band : Bands) {
        if ((i + 1) % band.L != 0)
            break; // the widths double: a wider band completes only where this one does
        const int start = i + 1 - band.L;
        if (start + band.L >= N) continue; // every sum it feeds lies past the end
        if (band.Fourier)
            AddBlockFourier(band, start);
        else
            AddBlockDirect(band, start);
    }
}

void TOnlineConvolution::AddBlockDirect(const TBand& band, int start) {
    const int L = band.L;
    for (size_t p = 0; p < Pairs.size(); ++p) {
        const double* w = band.Re[p].data();
        for (int a = 0; a < L; ++a) {
            const double u = Values[p][static_cast<size_t>(start + a)];
            if (u == 0) continue;
            double* out = Far[p].data() + start + L + a;
            for (int b = 0; b < L; ++b)
                out[b] += u * w[b];
        }
    }
}

// Both pairs' blocks go into one complex transform (the first as real part, the second as imaginary part),
// are told apart by the symmetry of real transforms, multiplied by their weights' transforms and come back
// in one inverse transform as its real and imaginary parts.
void TOnlineConvolution::AddBlockFourier(const TBand& band, int start) {
    const int L = band.L, size = 2 * L;
    double* re = WorkRe.data();
    double* im = WorkIm.data();
    std::copy_n(Values[0].data() + start, L, re);
    std::fill(re + L, re + size, 0.0);
    if (Pairs.size() > 1)
        std::copy_n(Values[1].data() + start, L, im);
    else
        std::fill(im, im + L, 0.0);
    std::fill(im + L, im + size, 0.0);
    Transform(re, im, size);
    const double *w1r = band.Re[0].data(), *w1i = band.Im[0].data();
    const double *w2r = band.Re[1].data(), *w2i = band.Im[1].data();
    double* yr = MixRe.data();
    double* yi = MixIm.data();
    for (int k = 0; k < size; ++k) {
        const int kk = (size - k) & (size - 1);
        // X1 = (Z[k] + conj Z[-k]) / 2, X2 = (Z[k] - conj Z[-k]) / 2i.
        const double x1r = 0.5 * (re[k] + re[kk]), x1i = 0.5 * (im[k] - im[kk]);
        const double x2r = 0.5 * (im[k] + im[kk]), x2i = -0.5 * (re[k] - re[kk]);
        const double p1r = x1r * w1r[k] - x1i * w1i[k], p1i = x1r * w1i[k] + x1i * w1r[k];
        const double p2r = x2r * w2r[k] - x2i * w2i[k], p2i = x2r * w2i[k] + x2i * w2r[k];
        yr[k] = p1r - p2i;
        yi[k] = p1i + p2r;
    }
    // The inverse transform as the forward one of the swapped parts: y1 lands in yr, y2 in yi.
    Transform(yi, yr, size);
    const double scale = 1.0 / size;
    for (size_t p = 0; p < Pairs.size(); ++p) {
        const double* y = p == 0 ? yr : yi;
        double* out = Far[p].data() + start + L;
        for (int c = 0; c + 1 < size; ++c)
            out[c] += y[c] * scale;
    }
}

// The forward transform of size (a power of two) points in place, radix 2, decimation in time.
void TOnlineConvolution::Transform(double* re, double* im, int size) const {
    for (int i = 1, j = 0; i < size; ++i) {
        int bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (int h = 1; h < size; h *= 2) {
        const double* wr = TwRe.data() + h;
        const double* wi = TwIm.data() + h;
        for (int s = 0; s < size; s += 2 * h) {
            double* ar = re + s;
            double* ai = im + s;
            double* br = re + s + h;
            double* bi = im + s + h;
            for (int j = 0; j < h; ++j) {
                const double tr = br[j] * wr[j] - bi[j] * wi[j];
                const double ti = br[j] * wi[j] + bi[j] * wr[j];
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }
    }
}

} // namespace lu::simulation
