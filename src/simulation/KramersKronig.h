#pragma once
// The Kramers-Kronig test of impedance data: the imaginary part computed from the measured real part and
// the real part from the measured imaginary part (trapezoids over the frequency in Hz, the point itself
// left out), and the mean relative deviations of the computed real part, imaginary part, modulus and phase
// from the measured ones. Admittance data are transformed as admittance and given back as impedance.
#include <cstdint>
#include <string>
#include <vector>

#include "graphs/model/GraphSetup.h"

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

// The result file beside the analysed file (suffix "_kk", overwritten without asking): per point its
// frequency, the computed Re(Z), -Im(Z), |Z| and phase, then the deviations of the computed values from the
// measured ones (Re, -Im and modulus in percent, the phase difference in degrees), of the admittance in
// admittance mode. `source` is the file as the user opened it; the name written is given back. False when
// the name or the file cannot be made.
bool SaveKramersKronigTrace(const std::string& source, const graphs::TTraceParams& info,
                            const std::vector<TKkPoint>& measured, const TKkResult& result, bool admittance,
                            std::string& fileName);

} // namespace lu::simulation
