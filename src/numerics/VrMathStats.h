#pragma once
// Descriptive statistics and least squares on measured values, complex arithmetic, resampling, the
// finite-difference derivative, the most frequent step and the small matrix routines of the numeric library.
// Measured values come in as 32-bit floats (n = the span's size); sums and results are 64-bit floats. The
// library holds no state and shows nothing: a routine with a Boolean result answers false on failure.
#include "numerics/VrMathTypes.h"

#include <cstdint>
#include <span>

namespace lu::numerics {

// --- Statistics -------------------------------------------------------------------------------------------

// Sum of the values divided by their count; 0 for no value.
double Mean(std::span<const float> v);
// Sum of (v - mean) squared over n - 1 (sample set) or n; 0 when n < 2.
double Variance(std::span<const float> v, double mean, bool sample);
// The mean (through `mean`) and the square root of `Variance` about it.
double MeanStdDev(std::span<const float> v, double& mean, bool sample);
// Sum of (x - mx)(y - my) over n - 1 (sample set) or n, n the shorter count; 0 when n < 2.
double Covariance(std::span<const float> x, std::span<const float> y, double mx, double my, bool sample);
// Sum over i < n - k of v[i + k] v[i], divided by n - k in mode 2 (unbiased), by n otherwise; 0 when n = 0,
// k < 0 or k >= n.
double AutoCorrelation(std::span<const float> v, int32_t lag, int mode);
// Subtracts the mean from every value in place and returns it as a 32-bit float; 0 for no value.
float RemoveMean(std::span<float> v);
// Mean, sample standard deviation and relative dispersion (percent of the mean) of the n - 1 steps
// v[i+1] - v[i]; all three 0 for fewer than two values, the dispersion 0 when the mean step is 0.
void StepStatistics(std::span<const float> v, double& meanStep, double& stdDev, double& relativeDispersion);

// y = slope x + offset by least squares. False when n < 2 (n the shorter count) or the result is not finite
// (constant x); the outputs are then left alone.
[[nodiscard]] bool LeastSquaresLine(std::span<const float> x, std::span<const float> y, double& slope,
                                    double& offset);
// y = c0 + c1 x + c2 x^2 by least squares from centred sums. False when n < 2 or the system is singular (the
// result would not be finite); the outputs are then left alone.
[[nodiscard]] bool LeastSquaresParabola(std::span<const float> x, std::span<const float> y, double& c2,
                                        double& c1, double& c0);

// Replaces x by its decimal logarithm when x > 0 (true); otherwise leaves it (false).
[[nodiscard]] bool SafeLog10(double& x);

// +1 when x >= 0 (zero counts as positive), -1 otherwise.
inline int SignOf(double x) {
    return x >= 0 ? 1 : -1;
}

// --- Complex arithmetic (the output may be one of the inputs) ---------------------------------------------

inline void CAdd(const Complex& a, const Complex& b, Complex& r) {
    r = {a.Re + b.Re, a.Im + b.Im};
}
inline void CSub(const Complex& a, const Complex& b, Complex& r) {
    r = {a.Re - b.Re, a.Im - b.Im};
}
inline void CMul(const Complex& a, const Complex& b, Complex& r) {
    r = {a.Re * b.Re - a.Im * b.Im, a.Im * b.Re + a.Re * b.Im};
}
inline double CAbs2(const Complex& a) {
    return a.Re * a.Re + a.Im * a.Im;
}
// b must not be 0 (the caller ensures it).
inline void CDiv(const Complex& a, const Complex& b, Complex& r) {
    const double d = CAbs2(b);
    r = {(a.Re * b.Re + a.Im * b.Im) / d, (a.Im * b.Re - a.Re * b.Im) / d};
}
inline void CConj(const Complex& a, Complex& r) {
    r = {a.Re, -a.Im};
}
inline void CScale(const Complex& a, double f, Complex& r) {
    r = {a.Re * f, a.Im * f};
}
inline void CDivReal(const Complex& a, double f, Complex& r) {
    r = {a.Re / f, a.Im / f};
}

// --- Resampling, derivative, steps ------------------------------------------------------------------------

// Resamples the first n points (x ascending) onto an evenly spaced grid: by count (`byStep` false: `count`
// given, `step` set) or by step (`step` given, `count` set). Linear interpolation, or the nearest sample
// (a tie takes the earlier one). `out` grows to count when shorter; out[0] = y[0], out[count-1] = y[n-1].
// False when n <= 1, n exceeds either array, the step is not positive, the count is below 2 (by step the
// count is still set) or too large, or the arithmetic fails (the output is then cleared).
[[nodiscard]] bool Resample(std::span<const float> y, std::span<const float> x, int32_t n, bool interpolate,
                            bool byStep, TDynArrayOfSingle& out, int32_t& count, double& step);

// Slopes (y[i] - y[i-1]) / (x[i] - x[i-1]) for i >= 1, element 0 a copy of element 1. Empty for n = 0, for a
// single point, for n beyond either array and when a step of x is zero (a slope would not be finite).
TDynArrayOfDouble Derivative(std::span<const float> y, std::span<const float> x, int32_t n);

// The most frequent difference between successive values (groups within 1e-15 relative; a tie keeps the
// earlier group); 0 for fewer than two values.
double MostFrequentStep(std::span<const double> x);

// --- Matrices (rows from the matrix, columns from row 1) --------------------------------------------------

void ZeroMatrix(DMatrix& m);
void CopyVector(const DVector& src, DVector& dst, bool resize);
void CopyMatrix(const DMatrix& src, DMatrix& dst, bool resize);
void CopyCMatrix(const CMatrix& src, CMatrix& dst, bool resize);
// t = cols x rows, t[j][i] = a[i][j].
void Transpose(const DMatrix& a, int32_t rows, int32_t cols, DMatrix& t);
// p = rows x cols, p[i][j] = sum over k < inner of a[i][k] b[k][j].
void MatMul(const DMatrix& a, const DMatrix& b, int32_t rows, int32_t inner, int32_t cols, DMatrix& p);
// p has rows elements, p[i] = sum over j < cols of a[i][j] v[j].
void MatVec(const DMatrix& a, const DVector& v, int32_t rows, int32_t cols, DVector& p);
inline void SwapDoubles(double& a, double& b) {
    const double t = a;
    a = b;
    b = t;
}
inline void SwapComplex(Complex& a, Complex& b) {
    const Complex t = a;
    a = b;
    b = t;
}

} // namespace lu::numerics
