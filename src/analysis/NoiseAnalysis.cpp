/*
 * Turns one block of time, potential and current samples into means, noise deviations and their
 * ratio. AnalyseNoise cuts the three series to a common length, detrends them in place with
 * DetrendSeries, then takes the deviations from the samples or by way of a spectrum. For a
 * spectrum each series first passes through NoiseRegularSeries, since both transforms need one
 * fixed time step. No state outlives a call: a drift fit that fails just leaves its signal
 * undetrended, while too few points or a failed spectrum raise TSpectrumError.
 */
#include "analysis/NoiseAnalysis.h"

#include <algorithm>
#include <cmath>

#include "analysis/FourierTool.h"
#include "numerics/VrMathSpectra.h"
#include "numerics/VrMathStats.h"

namespace lu::analysis {

using namespace numerics;

namespace {

constexpr int32_t kNoiseMinimumPoints = 11;
constexpr double kNoiseMilliToUnit = 0.001;

// The series resampled onto the regular grid, centred and weighted (energy-normalised).
std::vector<float> NoiseRegularSeries(const std::vector<float>& time, const std::vector<float>& values,
                                      int32_t k, uint8_t window, double& dt, const char* failure) {
    numerics::TDynArrayOfSingle out;
    int32_t count = k;
    if (!numerics::Resample(values, time, k, true, false, out, count, dt) || count != k)
        throw TSpectrumError(failure);
    out.resize(static_cast<size_t>(k));
    // The mean goes before the window, which would otherwise shape the constant part and spread it
    // over the low frequencies.
    numerics::RemoveMean(out);
    const double t0 = time.front();
    // k points span k - 1 steps: 11 points 0.1 s apart starting at 0 end at 1.0 s.
    numerics::ApplyWindow(out, static_cast<float>(t0), static_cast<float>(t0 + (k - 1) * dt),
                          static_cast<float>(dt), window, true);
    return out;
}

double NoiseSquareSum(const numerics::DVector& v) {
    double s = 0;
    for (double x : v)
        s += x * x;
    return s;
}

} // namespace

bool DetrendSeries(int type, const std::vector<float>& time, std::vector<float>& values,
                   std::vector<float>& trend) {
    const size_t n = std::min(time.size(), values.size());
    double a = 0, b = 0, c = 0;
    if (type == kNoiseTrendLinear) {
        if (!numerics::LeastSquaresLine(std::span(time.data(), n), std::span(values.data(), n), a, b))
            return false;
    } else if (type == kNoiseTrendParabola) {
        if (!numerics::LeastSquaresParabola(std::span(time.data(), n), std::span(values.data(), n), a, b, c))
            return false;
    } else {
        return false;
    }
    // A failed fit has returned before this point, leaving values and trend as they were; trend
    // may grow here but is not shortened.
    trend.resize(std::max(trend.size(), n));
    for (size_t i = 0; i < n; ++i) {
        const double t = time[i];
        const double fit = type == kNoiseTrendLinear ? a * t + b : a * t * t + b * t + c;
        trend[i] = static_cast<float>(fit);
        values[i] = static_cast<float>(values[i] - fit);
    }
    return true;
}

TNoiseResult AnalyseNoise(TNoiseInput& in, const TENASettings& s) {
    const auto k = static_cast<int32_t>(std::min({in.Time.size(), in.Ewe.size(), in.I.size()}));
    if (k < kNoiseMinimumPoints)
        throw TSpectrumError("The number of selected points must be greater then 10 !");
    in.Time.resize(static_cast<size_t>(k));
    in.Ewe.resize(static_cast<size_t>(k));
    in.I.resize(static_cast<size_t>(k));
    TNoiseResult r;
    // Detrending comes before the means, so a detrended signal has a mean near zero, not its level
    // in the file.
    r.EweDetrended = DetrendSeries(s.EweTrendCorr, in.Time, in.Ewe, r.EweTrend);
    r.IDetrended = DetrendSeries(s.ITrendCorr, in.Time, in.I, r.ITrend);
    if (s.Method == kNoiseStdDev) {
        r.SigmaEwe = numerics::MeanStdDev(in.Ewe, r.MeanEwe, true);
        r.SigmaI = numerics::MeanStdDev(in.I, r.MeanI, true) * kNoiseMilliToUnit;
    } else {
        r.MeanEwe = numerics::Mean(in.Ewe);
        r.MeanI = numerics::Mean(in.I);
        const auto window = static_cast<uint8_t>(s.ApoWin);
        double dt = 0;
        const std::vector<float> e = NoiseRegularSeries(in.Time, in.Ewe, k, window, dt,
                                                        "Cannot interpolate Ewe at regular time intervals !");
        const std::vector<float> i = NoiseRegularSeries(in.Time, in.I, k, window, dt,
                                                        "Cannot interpolate I at regular time intervals !");
        if (s.Method == kNoisePsdDft) {
            int32_t length = 0;
            double df = 0;
            if (!numerics::AmplitudeSpectrum(e, k, r.EwePsd, dt, df, length))
                throw TSpectrumError("Cannot calculate Ewe PSD !");
            if (!numerics::AmplitudeSpectrum(i, k, r.IPsd, dt, df, length))
                throw TSpectrumError("Cannot calculate I PSD !");
            r.Freq.resize(static_cast<size_t>(length));
            for (int32_t f = 0; f < length; ++f)
                r.Freq[static_cast<size_t>(f)] = f * df;
            r.Half = length / 2;
            // Scaled before the squares are summed, so SigmaI below needs no further factor.
            for (double& v : r.IPsd)
                v *= kNoiseMilliToUnit;
            r.SigmaEwe = std::sqrt(NoiseSquareSum(r.EwePsd));
            r.SigmaI = std::sqrt(NoiseSquareSum(r.IPsd));
        } else {
            const double fs = 1 / dt;
            r.Freq.resize(kNoiseMemFrequencies);
            // Runs from 0 to half the sampling rate inclusive: with dt = 0.1 s, fs is 10 and the
            // last index gives 255 * 10 / 2 / 255 = 5 Hz.
            for (int32_t f = 0; f < kNoiseMemFrequencies; ++f)
                r.Freq[static_cast<size_t>(f)] = f * fs / 2 / (kNoiseMemFrequencies - 1);
            numerics::DVector coefficients;
            double errorEwe = 0, errorI = 0;
            const auto order = static_cast<int16_t>(s.MEMorder);
            if (!numerics::ArSpectrum(e, k, coefficients, dt, order, errorEwe, r.Freq, r.EwePsd,
                                      kNoiseMemFrequencies))
                throw TSpectrumError("Cannot calculate Ewe PSD !");
            if (!numerics::ArSpectrum(i, k, coefficients, dt, order, errorI, r.Freq, r.IPsd,
                                      kNoiseMemFrequencies))
                throw TSpectrumError("Cannot calculate I PSD !");
            for (double& v : r.IPsd)
                v *= kNoiseMilliToUnit;
            r.Half = kNoiseMemFrequencies / 2;
            // Here the deviations come from the errors returned by the two model fits, not from
            // the spectra; errorI stems from mA samples, so its root is scaled.
            r.SigmaEwe = std::sqrt(errorEwe);
            r.SigmaI = std::sqrt(errorI) * kNoiseMilliToUnit;
        }
    }
    // A current without noise gives Rn = 0 instead of a division by zero.
    r.Rn = r.SigmaI == 0 ? 0 : r.SigmaEwe / r.SigmaI;
    return r;
}

} // namespace lu::analysis
