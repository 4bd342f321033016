#pragma once
// Electrochemical noise analysis: from the potential and current recorded together, the averages, the
// deviations of the potential and current noise (from the samples, or from a spectrum by Fourier transform
// or by maximum entropy) and the noise resistance Rn = sigma(Ewe) / sigma(I), after an optional removal of
// a straight-line or parabolic drift of each signal.
#include <cstdint>
#include <vector>

#include "numerics/VrMathTypes.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"

namespace lu::analysis {

using namespace numerics;

inline constexpr int kNoiseTrendNone = 0, kNoiseTrendLinear = 1, kNoiseTrendParabola = 2;
inline constexpr int kNoiseStdDev = 0, kNoisePsdDft = 1, kNoisePsdMem = 2;
// The frequencies of the maximum-entropy spectrum, of which the first half is written.
inline constexpr int32_t kNoiseMemFrequencies = 256;

// The used points of one analysis: time (s, from TimeOrigin), Ewe (V) and the current (mA).
struct TNoiseInput {
    std::vector<float> Time, Ewe, I;
    double TimeOrigin = 0;
};
struct TNoiseResult {
    double MeanEwe = 0, MeanI = 0;           // V, mA
    double SigmaEwe = 0, SigmaI = 0, Rn = 0; // V, A, Ohm
    bool EweDetrended = false, IDetrended = false;
    std::vector<float> EweTrend, ITrend; // the fitted drifts, one per point
    // The spectrum (methods 1 and 2): the first Half points are written.
    numerics::DVector Freq, EwePsd, IPsd; // Hz, V, A
    int32_t Half = 0;
};

// Fits a straight line (type 1) or a parabola (type 2) of the values against time into `trend` and
// subtracts it; false (nothing changed) for another type or a fit that fails.
bool DetrendSeries(int type, const std::vector<float>& time, std::vector<float>& values,
                   std::vector<float>& trend);

// The analysis of the points (the input is detrended in place). Raises TSpectrumError with the tool's texts
// (ending with " !"): more than 10 points are needed; resampling and spectra failures.
TNoiseResult AnalyseNoise(TNoiseInput& input, const TENASettings& settings);

} // namespace lu::analysis
