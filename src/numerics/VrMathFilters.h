#pragma once
// Convolution smoothing (moving average, Savitzky-Golay) and the frequency-domain low-pass, high-pass,
// band-pass and band-stop filters with window-shaped edges. Failure is reported by the Boolean result only.
#include "numerics/VrMathProgress.h"
#include "numerics/VrMathSpectra.h"
#include "numerics/VrMathTypes.h"

#include <cstdint>
#include <span>

namespace lu::numerics {

// True when a window w suits n values: n > 1, w > 1, w odd, n >= w; half = (w - 1) / 2.
[[nodiscard]] bool OddWindowHalf(std::span<const float> values, int32_t n, int32_t window, int32_t& half);
// output[i] = sum_j kernel[j] v[i + j - half] over the indices inside the values; near the ends the sum is
// divided by the weights actually used. The output is set to n values. Progress with `userData` as for the
// transforms. False for short arrays, a stop asked by the callback, or a result that is not finite.
[[nodiscard]] bool Convolve(std::span<const float> values, int32_t n, std::span<const float> kernel,
                            int32_t kernelLength, int32_t half, TDynArrayOfSingle& output, int32_t userData,
                            const TProgressCallback& progress, const TProgressClock& clock = {});
// A kernel of `window` weights 1 / window.
[[nodiscard]] bool MovingAverage(std::span<const float> values, int32_t n, int32_t window,
                                 TDynArrayOfSingle& output, const TProgressCallback& progress,
                                 const TProgressClock& clock = {});
// The least-squares polynomial of `order` (0 < order < window) over the window, as a convolution kernel of
// 32-bit weights. False, the output untouched, for an order out of range, a window refused by OddWindowHalf
// or a moment matrix that cannot be inverted.
[[nodiscard]] bool SavitzkyGolay(std::span<const float> values, int32_t n, int32_t window, int32_t order,
                                 TDynArrayOfSingle& output, const TProgressCallback& progress,
                                 const TProgressClock& clock = {});

// fs = 1 / dt, nyquist = fs / 2, df = fs / L, half = L div 2, cutoffIndex = trunc(cutoff dt L) (kept within
// -1 .. L + 1, enough for every index rule).
void FilterFrequencies(int32_t length, double& fs, double& df, double dt, double cutoff, double& nyquist,
                       int32_t& half, int32_t& cutoffIndex);
// The straight line through the end samples: slope (v[n-1] - v[0]) / ((n - 1) dt), offset v[0]. False when
// n < 2 or (n - 1) dt is 0.
[[nodiscard]] bool EndToEndTrend(std::span<const float> values, int32_t n, double& slope, double dt,
                                 double& offset);
// Subtracts (adds) offset + slope i dt from (to) every value.
void RemoveTrend(std::span<float> values, double slope, double dt, double offset);
void AddTrend(std::span<float> values, double slope, double dt, double offset);

// The frequency filters: the end-to-end trend is removed from the caller's values (they stay detrended), the
// transform of L values (the `Dft` length rule) is weighted by the window-edged pass band, and its inverse,
// with the trend added back, is written to the output (L values). fs, df and nyquist describe the transform.
// False for missing values, n <= 2, dt <= 0, a negative limit, a cutoff index that would divide by zero
// (low-pass k = 0, high-pass k = H - 1), a failed transform or a stop asked by the callback.
[[nodiscard]] bool LowPassFilter(std::span<float> values, int32_t n, uint8_t windowType, double dt,
                                 double cutoff, TDynArrayOfSingle& output, int32_t& length, double& fs,
                                 double& df, double& nyquist, const TProgressCallback& progress,
                                 EDftEngine engine = EDftEngine::Fftw);
[[nodiscard]] bool HighPassFilter(std::span<float> values, int32_t n, uint8_t windowType, double dt,
                                  double cutoff, TDynArrayOfSingle& output, int32_t& length, double& fs,
                                  double& df, double& nyquist, const TProgressCallback& progress,
                                  EDftEngine engine = EDftEngine::Fftw);
[[nodiscard]] bool BandPassFilter(std::span<float> values, int32_t n, uint8_t windowType, double dt,
                                  double f1, double f2, TDynArrayOfSingle& output, int32_t& length,
                                  double& fs, double& df, double& nyquist, const TProgressCallback& progress,
                                  EDftEngine engine = EDftEngine::Fftw);
[[nodiscard]] bool BandStopFilter(std::span<float> values, int32_t n, uint8_t windowType, double dt,
                                  double f1, double f2, TDynArrayOfSingle& output, int32_t& length,
                                  double& fs, double& df, double& nyquist, const TProgressCallback& progress,
                                  EDftEngine engine = EDftEngine::Fftw);

} // namespace lu::numerics
