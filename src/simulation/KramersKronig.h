#pragma once
// The Kramers-Kronig test of impedance data: the imaginary part computed from the measured real part and
// the real part from the measured imaginary part (trapezoids over the frequency in Hz, the point itself
// left out), and the mean relative deviations of the computed real part, imaginary part, modulus and phase
// from the measured ones. Admittance data are transformed as admittance and given back as impedance.
#include <cstdint>
#include <vector>

namespace lu::simulation {

// One measured point: frequency (Hz), Re(Z) and -Im(Z) (Ohm), and its rounded cycle (-1 without cycles).
struct TKkPoint {
    double F = 0, R = 0, M = 0;
    int32_t Cycle = -1;
};

struct TKkResult {
    std::vector<double> Re, MinusIm; // the computed impedance, one per point (0 for a point left out)
    double DevRe = 0, DevIm = 0, DevMod = 0, DevPhase = 0; // percent
};

// False (no result) for fewer than two points. Segments follow the cycles: a new one starts where the
// rounded cycle changes; a segment that would start at the last point is not made (that point keeps 0).
bool KramersKronigTransform(const std::vector<TKkPoint>& points, bool admittance, TKkResult& result);

} // namespace lu::simulation
