#pragma once
// Weighting windows, Fourier sums at chosen frequencies, the discrete Fourier transform and its inverse, and
// autoregressive (maximum entropy) spectra of the numeric library. Measured values are 32-bit floats; sums
// are formed in extended precision. Every routine reports failure by its Boolean result only.
#include "numerics/VrMathProgress.h"
#include "numerics/VrMathTypes.h"

#include <cstdint>
#include <span>

namespace lu::numerics {

// Window types; any other value behaves as the rectangle.
constexpr uint8_t kWindowRectangular = 0;
constexpr uint8_t kWindowTriangular = 1;
constexpr uint8_t kWindowHann = 2;
constexpr uint8_t kWindowHamming = 3;
constexpr uint8_t kWindowBlackman = 4;
constexpr uint8_t kWindowWelch = 5;

// User data the transforms pass to their progress callback.
constexpr int32_t kProgressForward = 1;
constexpr int32_t kProgressInverse = 2;

// The weight of the window at x in [-1, 1] (0 outside and for NaN); with `normalise` multiplied by the type's
// energy factor (sqrt 3, sqrt 2.667, sqrt 2.516, sqrt 3.283, sqrt 1.875; none for the rectangle).
double WindowValue(uint8_t type, bool normalise, double x);
// The weight at position p of [start, end] (mapped to [-1, 1]); 0 when end - start <= 0.
double WindowAt(uint8_t type, bool normalise, double position, double start, double end);
// Multiplies value i by the weight at start + i step; nothing for the rectangle.
void ApplyWindow(std::span<float> values, float start, float end, float step, uint8_t type, bool normalise);

// The sums of v[i] cos(2 pi f dt i) and v[i] sin(...) over the n values, each divided by n. False (both parts
// 0) for n = 0, n beyond the values, or a result that is not finite.
[[nodiscard]] bool FourierAt(std::span<const float> values, int32_t n, double dt, double frequency,
                             double& cosine, double& sine);
// `FourierAt` at each of the first `count` frequencies, with the amplitude sqrt(c^2 + s^2); the outputs grow
// to count. False for n < 2, no frequency, arrays shorter than n or count, dt <= 0, or as soon as one
// frequency fails.
[[nodiscard]] bool SpectrumAt(std::span<const float> values, int32_t n, double dt,
                              std::span<const double> frequencies, DVector& cosine, DVector& sine,
                              DVector& amplitude, int32_t count);

// How `Dft` and `InverseDft` form their sums: FFTW's fast transform, or the direct sums (quadratic in the
// length). Both give the same values far below the 32-bit storage of the measured values.
enum class EDftEngine { Fftw, Direct };

// Discrete Fourier transform of L = n values (n - 1 when n is odd; L must be above 2):
// re[i] = sum_j v[j] cos(2 pi i j / L) / L, im[i] = -sum_j v[j] sin(2 pi i j / L) / L, both grown to L (and
// not shrunk). Progress: 0 first, at most once a second while summing, 100 last; false from the callback
// stops the transform with false. False also for n beyond the values or a result that is not finite.
[[nodiscard]] bool Dft(std::span<const float> values, int32_t n, DVector& re, DVector& im, int32_t& length,
                       int32_t userData, const TProgressCallback& progress,
                       EDftEngine engine = EDftEngine::Fftw, const TProgressClock& clock = {});
// The inverse, not divided: v[i] = sum_j re[j] cos(2 pi i j / L) - im[j] sin(2 pi i j / L), the real part of
// a complex inverse; the same length rule on n, values grown to L. Progress as for `Dft`.
[[nodiscard]] bool InverseDft(std::span<const double> re, std::span<const double> im, int32_t n,
                              TDynArrayOfSingle& values, int32_t& length, int32_t userData,
                              const TProgressCallback& progress, EDftEngine engine = EDftEngine::Fftw,
                              const TProgressClock& clock = {});
// sqrt(re^2 + im^2) of `Dft` for every index (the output is cleared first), and the frequency step
// 1 / (dt L) (zeroed first).
[[nodiscard]] bool AmplitudeSpectrum(std::span<const float> values, int32_t n, DVector& amplitudes, double dt,
                                     double& df, int32_t& length, EDftEngine engine = EDftEngine::Fftw);

// Levinson-Durbin recursion on the unbiased autocorrelations: a[0] = 1, a[1 .. order] the AR coefficients
// (grown to order + 1), the prediction error E. False for n = 0, order <= 0 or >= n, n beyond the values,
// E < 0 or a result that is not finite.
[[nodiscard]] bool LevinsonAr(std::span<const float> values, int32_t n, DVector& coefficients, int16_t order,
                              double& predictionError);
// The AR power density dt E / |1 + sum a[k] e^(-j k w)|^2 at frequency f (w = 2 pi f dt). False when the
// coefficients are shorter than order + 1 or the density is not finite.
[[nodiscard]] bool ArPowerAt(std::span<const float> values, int32_t n, const DVector& coefficients, double dt,
                             int16_t order, double predictionError, double frequency, double& density);
// `LevinsonAr`, then sqrt(density) at each of the first `count` frequencies (the output grows to count).
// False for n < 2, order < 2, fewer than two frequencies, short arrays, a failed recursion or a negative
// density.
[[nodiscard]] bool ArSpectrum(std::span<const float> values, int32_t n, DVector& coefficients, double dt,
                              int16_t order, double& predictionError, std::span<const double> frequencies,
                              DVector& amplitudes, int32_t count);

} // namespace lu::numerics
