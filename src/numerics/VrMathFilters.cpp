/*
 * Smooths sampled curves in two ways. MovingAverage and SavitzkyGolay build a kernel and pass it
 * to Convolve, which checks the lengths, reports progress and corrects the ends. The four
 * frequency filters share RunFilter, which removes the trend, transforms, multiplies the bins by
 * weights, transforms back and restores the trend; each filter supplies just the rule that fills
 * the weights. In those rules L is the transform length and H = L / 2: bins 0 to H are the
 * non-negative frequencies, and a bin i above H stands for the negative frequency i - L.
 */
#include "numerics/VrMathFilters.h"

#include "numerics/VrMathSolvers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace lu::numerics {

// A window of 5 gives half = 2; on refusal half is not written. The span's length is not compared
// with n here, Convolve does that.
bool OddWindowHalf(std::span<const float> values, int32_t n, int32_t window, int32_t& half) {
    if (values.empty() || n <= 1 || window <= 1 || window % 2 == 0 || n < window) return false;
    half = (window - 1) / 2;
    return true;
}

// The output must not be the array that values views, since later sums still read earlier inputs.
// A stop at the start leaves it untouched, while a later failure leaves it resized and partly or
// wholly overwritten.
bool Convolve(std::span<const float> values, int32_t n, std::span<const float> kernel, int32_t kernelLength,
              int32_t half, TDynArrayOfSingle& output, int32_t userData, const TProgressCallback& progress,
              const TProgressClock& clock) {
    if (n < 0 || static_cast<size_t>(n) > values.size() || kernelLength < 1 ||
        static_cast<size_t>(kernelLength) > kernel.size() || half < 0)
        return false;
    TProgressTicker ticker(progress, userData, clock);
    if (!ticker.Start()) return false;
    output.resize(static_cast<size_t>(n));
    // Counts kernel products, not samples, so the callback is reached at the same pace with a long
    // kernel as with a short one.
    int32_t countdown = 4096;
    for (int32_t i = 0; i < n; ++i) {
        double s = 0, used = 0;
        bool outside = false;
        for (int32_t j = 0; j < kernelLength; ++j) {
            const int64_t idx = static_cast<int64_t>(i) + j - half;
            if (idx >= 0 && idx < n) {
                s += static_cast<double>(kernel[j]) * values[static_cast<size_t>(idx)];
                used += kernel[j];
            } else {
                outside = true;
            }
            if (--countdown == 0) {
                countdown = 4096;
                if (!ticker.Tick((static_cast<double>(j + 1) / kernelLength + i) / n * 100)) return false;
            }
        }
        // Inside, the sum is used as it is. With three weights of 1/3 on 3, 6, 9 the middle gives
        // 6; the first sample has just two neighbours in range, 3 / (2/3) = 4.5. Weights that add
        // up to 0 at an end give a value that is not finite, which the check below turns into
        // false.
        output[i] = static_cast<float>(outside ? s / used : s);
    }
    if (!AllFinite(output)) return false;
    return ticker.Finish();
}

bool MovingAverage(std::span<const float> values, int32_t n, int32_t window, TDynArrayOfSingle& output,
                   const TProgressCallback& progress, const TProgressClock& clock) {
    int32_t half = 0;
    if (!OddWindowHalf(values, n, window, half)) return false;
    const std::vector<float> kernel(static_cast<size_t>(window), static_cast<float>(1.0 / window));
    return Convolve(values, n, kernel, window, half, output, kProgressForward, progress, clock);
}

// Fits by normal equations: m[r][c] is the sum of k^(r + c) over the window. The smoothed value is
// the polynomial at k = 0, its constant term, so row 0 of the inverse gives the kernel. For window
// 5 and order 2 that row is 34/70, 0, -10/70, and the weights are -3, 12, 17, 12, -3 over 35.
bool SavitzkyGolay(std::span<const float> values, int32_t n, int32_t window, int32_t order,
                   TDynArrayOfSingle& output, const TProgressCallback& progress,
                   const TProgressClock& clock) {
    int32_t half = 0;
    if (order <= 0 || order >= window || !OddWindowHalf(values, n, window, half)) return false;
    const size_t size = static_cast<size_t>(order) + 1;
    DMatrix m(size, DVector(size, 0.0));
    for (size_t r = 0; r < size; ++r)
        for (size_t c = 0; c < size; ++c)
            for (int32_t k = -half; k <= half; ++k)
                m[r][c] += std::pow(static_cast<double>(k), static_cast<int>(r + c)); // pow(0, 0) = 1
    // The solver leaves the inverse in m, which is what is read below; b is a zero right-hand side
    // to satisfy the call.
    DVector b(size, 0.0);
    if (!vrGaussJordan(m, b, 1)) return false;
    std::vector<float> kernel(static_cast<size_t>(window));
    for (int32_t j = 0; j < window; ++j) {
        double w = 0;
        for (size_t p = 0; p < size; ++p)
            w += std::pow(static_cast<double>(j - half), static_cast<int>(p)) * m[0][p];
        kernel[j] = static_cast<float>(w);
    }
    return Convolve(values, n, kernel, window, half, output, kProgressForward, progress, clock);
}

// With dt = 0.5, length = 8 and cutoff = 0.8: fs = 2, nyquist = 1, df = 0.25, half = 4, and 3.2 is
// cut to index 3.
void FilterFrequencies(int32_t length, double& fs, double& df, double dt, double cutoff, double& nyquist,
                       int32_t& half, int32_t& cutoffIndex) {
    fs = 1 / dt;
    nyquist = fs / 2;
    df = fs / length;
    half = length / 2;
    const double k = std::trunc(cutoff * dt * length);
    // NaN is caught first because clamp would let it through, and the clamp precedes the cast
    // because converting a double outside the int32_t range is undefined.
    cutoffIndex = k != k ? -1 : static_cast<int32_t>(std::clamp(k, -1.0, static_cast<double>(length) + 1));
}

// Samples 1, 2, 5 with dt = 0.5 give slope 4 and offset 1. End samples that are not finite also
// give false.
bool EndToEndTrend(std::span<const float> values, int32_t n, double& slope, double dt, double& offset) {
    if (n < 2 || static_cast<size_t>(n) > values.size() || (n - 1) * dt == 0) return false;
    slope = (static_cast<double>(values[n - 1]) - values[0]) / ((n - 1) * dt);
    offset = values[0];
    return AllFinite(slope);
}

// Brings both end samples to about 0, so the transform, which treats the data as periodic, sees no
// jump at the wrap: 1, 2, 5 becomes 0, -1, 0. AddTrend undoes it when given the same slope, dt and
// offset.
void RemoveTrend(std::span<float> values, double slope, double dt, double offset) {
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(values[i] - (offset + slope * static_cast<double>(i) * dt));
}

void AddTrend(std::span<float> values, double slope, double dt, double offset) {
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(values[i] + (offset + slope * static_cast<double>(i) * dt));
}

namespace {

// Fills the weights of the L bins (they start at 1); false when the limits give no weights.
using TWeightRule = std::function<bool(int32_t L, int32_t H, DVector& weights)>;

// The rule runs after the forward transform, so when it refuses, the values are already detrended
// and length, fs, df and nyquist are set, but the output is untouched. Real and imaginary parts
// get the same real weight.
bool RunFilter(std::span<float> values, int32_t n, double dt, double f1, double f2, TDynArrayOfSingle& output,
               int32_t& length, double& fs, double& df, double& nyquist, const TProgressCallback& progress,
               EDftEngine engine, const TWeightRule& rule) {
    // Written as negations so that NaN is refused too.
    if (values.empty() || n <= 2 || static_cast<size_t>(n) > values.size() || !(dt > 0) || !(f1 >= 0) ||
        !(f2 >= 0))
        return false;
    const auto v = values.first(static_cast<size_t>(n));
    double slope = 0, offset = 0;
    const bool trend = EndToEndTrend(v, n, slope, dt, offset);
    if (trend) RemoveTrend(v, slope, dt, offset);
    DVector re, im;
    if (!Dft(v, n, re, im, length, kProgressForward, progress, engine)) return false;
    const int32_t L = length;
    int32_t H = 0, k = 0;
    FilterFrequencies(L, fs, df, dt, f1, nyquist, H, k);
    DVector weights(static_cast<size_t>(L), 1.0);
    if (!rule(L, H, weights)) return false;
    for (int32_t i = 0; i < L; ++i) {
        re[i] *= weights[i];
        im[i] *= weights[i];
    }
    int32_t outLength = 0;
    if (!InverseDft(re, im, L, output, outLength, kProgressInverse, progress, engine)) return false;
    // The line is continued over all L output values, not just the first n.
    if (trend) AddTrend(std::span<float>(output.data(), static_cast<size_t>(L)), slope, dt, offset);
    return true;
}

// trunc(f dt L), kept within -1 .. L + 1.
int32_t BinIndex(double f, double dt, int32_t L) {
    double fs, df, ny;
    int32_t h, k;
    FilterFrequencies(L, fs, df, dt, f, ny, h, k);
    return k;
}

} // namespace

bool LowPassFilter(std::span<float> values, int32_t n, uint8_t windowType, double dt, double cutoff,
                   TDynArrayOfSingle& output, int32_t& length, double& fs, double& df, double& nyquist,
                   const TProgressCallback& progress, EDftEngine engine) {
    return RunFilter(values, n, dt, cutoff, cutoff, output, length, fs, df, nyquist, progress, engine,
                     [&](int32_t L, int32_t H, DVector& w) {
                         int32_t k = BinIndex(cutoff, dt, L);
                         // With dt = 0.5 and L = 8 the bins lie 0.25 apart: a cutoff of 0.8 keeps
                         // k = 3, while 0.75 falls on bin 3 and gives k = 2.
                         if (cutoff <= k / (dt * L)) --k; // a cutoff exactly on a bin keeps one bin less
                         k = std::clamp(k, 0, H);
                         if (k == 0) return false;
                         // The window position runs from 0 at bin 0 to 1 at bin k; the upper half
                         // uses the negative frequency, so bin L - 1 sits at -1 / k.
                         for (int32_t i = 0; i <= H; ++i)
                             w[i] = WindowValue(windowType, false, static_cast<double>(i) / k);
                         for (int32_t i = H + 1; i < L; ++i)
                             w[i] = WindowValue(windowType, false, static_cast<double>(i - L) / k);
                         return true;
                     });
}

bool HighPassFilter(std::span<float> values, int32_t n, uint8_t windowType, double dt, double cutoff,
                    TDynArrayOfSingle& output, int32_t& length, double& fs, double& df, double& nyquist,
                    const TProgressCallback& progress, EDftEngine engine) {
    return RunFilter(values, n, dt, cutoff, cutoff, output, length, fs, df, nyquist, progress, engine,
                     [&](int32_t L, int32_t H, DVector& w) {
                         const int32_t k = std::clamp(BinIndex(cutoff, dt, L), 0, H);
                         // Puts the window's centre on bin H and its edge on bin k + 1. With L =
                         // 16 and k = 3, d is 4: bin 8 is at 0, bin 4 at -1, and its mirror, bin
                         // 12, at -1 as well.
                         const int32_t d = H - k - 1;
                         if (d == 0) return false;
                         for (int32_t i = 0; i <= H; ++i)
                             w[i] = WindowValue(windowType, false, static_cast<double>(i - H) / d);
                         for (int32_t i = H + 1; i < L; ++i)
                             w[i] = WindowValue(windowType, false, static_cast<double>(H - i) / d);
                         return true;
                     });
}

bool BandPassFilter(std::span<float> values, int32_t n, uint8_t windowType, double dt, double f1, double f2,
                    TDynArrayOfSingle& output, int32_t& length, double& fs, double& df, double& nyquist,
                    const TProgressCallback& progress, EDftEngine engine) {
    if (f1 > f2) std::swap(f1, f2);
    return RunFilter(values, n, dt, f1, f2, output, length, fs, df, nyquist, progress, engine,
                     [&](int32_t L, int32_t H, DVector& w) {
                         int32_t k1 = BinIndex(f1, dt, L);
                         // Rounds the lower limit up to a bin inside the band, while k2 is rounded
                         // down. With dt = 0.5 and L = 16, limits 0.3 and 0.9 give bins 3 and 7,
                         // at positions -1 and 1, with bin 5 at 0.
                         if (k1 / (dt * L) < f1) ++k1;
                         k1 = std::clamp(k1, 0, H);
                         const int32_t k2 = std::clamp(BinIndex(f2, dt, L), 0, H);
                         // One bin in the band would make span 0, so it passes alone with its
                         // mirror. Bin 0 has no mirror, and L - 0 would lie past the end.
                         if (k1 == k2) {
                             std::fill(w.begin(), w.end(), 0.0);
                             w[k1] = 1;
                             if (k1 > 0) w[L - k1] = 1;
                             return true;
                         }
                         const double span = k2 - k1;
                         for (int32_t i = 0; i <= H; ++i)
                             w[i] = WindowValue(windowType, false, (2.0 * i - k2 - k1) / span);
                         for (int32_t i = H + 1; i < L; ++i)
                             w[i] = WindowValue(windowType, false, (2.0 * (i - L) + k2 + k1) / span);
                         return true;
                     });
}

bool BandStopFilter(std::span<float> values, int32_t n, uint8_t windowType, double dt, double f1, double f2,
                    TDynArrayOfSingle& output, int32_t& length, double& fs, double& df, double& nyquist,
                    const TProgressCallback& progress, EDftEngine engine) {
    if (f1 > f2) std::swap(f1, f2);
    return RunFilter(values, n, dt, f1, f2, output, length, fs, df, nyquist, progress, engine,
                     [&](int32_t L, int32_t H, DVector& w) {
                         int32_t k1 = BinIndex(f1, dt, L);
                         // k1 is the last bin below the stopped band and K2 the first above it.
                         // With dt = 0.5 and L = 16, limits 0.25 and 0.5 give k1 = 1 and K2 = 5,
                         // so bins 2 to 4 and their mirrors 12 to 14 become 0.
                         if (f1 == k1 / (dt * L)) --k1;
                         const int32_t K2 = BinIndex(f2, dt, L) + 1;
                         const auto window = [&](double x) { return WindowValue(windowType, false, x); };
                         // With k1 = 0 there is nothing to divide by, and bin 0 keeps its initial
                         // weight 1. A lower limit of 0 gives k1 = -1, and bin 0 is then stopped
                         // too.
                         if (k1 > 0)
                             for (int32_t i = 0; i <= std::min(k1, H); ++i)
                                 w[i] = window(static_cast<double>(i) / k1);
                         for (int32_t i = std::max(k1 + 1, 0); i <= std::min(K2 - 1, H); ++i)
                             w[i] = 0;
                         // K2 = H would divide by zero; bin H then keeps its weight 1.
                         if (K2 != H) {
                             for (int32_t i = std::max(K2, 0); i <= H; ++i)
                                 w[i] = window(static_cast<double>(H - i) / (H - K2));
                             for (int32_t i = H + 1; i <= std::min(L - K2, L - 1); ++i)
                                 w[i] = window(static_cast<double>(i - H) / (H - K2));
                         }
                         for (int32_t i = std::max(H + 1, L - K2 + 1); i <= std::min(L - k1 - 1, L - 1); ++i)
                             w[i] = 0;
                         // Mirrors the lower pass band. The bound H + 1 keeps a large k1 from
                         // overwriting the lower half.
                         if (k1 > 0)
                             for (int32_t i = std::max(H + 1, L - k1); i < L; ++i)
                                 w[i] = window(static_cast<double>(L - i) / k1);
                         return true;
                     });
}

} // namespace lu::numerics
