/*
 * Simulates corrosion measurements from a two-exponential current law and writes the curve to a
 * result file. One run checks the settings, picks a linear scan, a polarisation resistance against
 * sine amplitude, or a sampled sine, and then stores the columns. All three derive their
 * exponential coefficients in the same place. Calculations use millivolts, and potentials and
 * currents are scaled by 0.001 when stored. The random generator belongs to the caller, and a null
 * pointer to it means no noise.
 */
#include "analysis/CorrosionSim.h"

#include <cmath>

#include "analysis/ResultFiles.h"
#include "numerics/VrRandom.h"
#include "datafiles/VarIds.h"

namespace lu::analysis {

using namespace numerics;

namespace {

constexpr double kCorrLn10 = 2.302585092994045684;
// The series ends after five negligible terms in a row, but not before the eighth term and at the
// latest after the hundredth.
constexpr int kVaspSeriesMaxTerms = 100, kVaspSeriesSettle = 5, kVaspSeriesMinTerms = 8;
constexpr double kVaspSeriesTolerance = 1e-6;
constexpr int kCorrSinusPeriods = 10;

// A draw of 0.5 adds nothing, and a draw of 0.75 at level 0.1 adds 0.025.
double CorrNoise(numerics::TRandomGenerator* noise, float level) {
    return noise ? (noise->Next() - 0.5) * level : 0.0;
}

} // namespace

// Both settings records reduce to the same model, so the simulation and the other tool share one
// set of formulas.
TRpVaModel RpVaModelOf(const TCorrSimSettings& s) {
    return {s.Icorr, s.UseBeta, s.Ba, s.Bc};
}

TRpVaModel RpVaModelOf(const TRpSinAmplSettings& s) {
    return {s.Icorr, s.UseBeta, s.Ba, s.Bc};
}

// Gives both coefficients per millivolt. With UseBeta, Ba is in mV per decade and 80 becomes
// ln(10)/80 = 0.0288; otherwise Ba is per volt, and 28.78 gives the same coefficient. Ba and Bc
// must not be 0 in the first form.
void TafelCoefficients(const TRpVaModel& m, double& ka, double& kc) {
    if (m.UseBeta) {
        ka = kCorrLn10 / m.Ba;
        kc = kCorrLn10 / m.Bc;
    } else {
        ka = m.Ba * 0.001;
        kc = m.Bc * 0.001;
    }
}

// Sums (ka^(2j+1) + kc^(2j+1)) (va²/4)^j / (j! (j+1)!) from j = 0, the Bessel-type series for the
// fundamental of the current under a sine. The squares come before the plain coefficients,
// cathodic first; swapping only one pair would mix the two branches. At va = 0 only ka + kc
// remains: with Ba 80, Bc 190 and Icorr 34 the result is about 719 Ohm.
double VaspRp(double va, double kc2, double ka2, double kc, double ka, double icorr) {
    const double q = va * va * 0.25;
    double sum = ka + kc;
    double powA = ka, powC = kc, qPower = 1, factorials = 1;
    int settled = 0;
    for (int j = 1; j <= kVaspSeriesMaxTerms; ++j) {
        powA *= ka2;
        powC *= kc2;
        qPower *= q;
        factorials *= static_cast<double>(j) * static_cast<double>(j + 1);
        const double term = (powA + powC) * qPower / factorials;
        sum += term;
        // One larger term restarts the count, because at high amplitudes the terms can grow before
        // they shrink.
        if (std::fabs(term) > kVaspSeriesTolerance * std::fabs(sum))
            settled = 0;
        else if (++settled >= kVaspSeriesSettle && j >= kVaspSeriesMinTerms)
            break;
    }
    return 1.0 / (sum * icorr * 0.001);
}

// The conversion is its own inverse: 80 becomes about 28.78, and 28.78 becomes 80 again. Zero and
// negative values pass through unchanged, which avoids a division by zero.
double ConvertBetaForm(double value) {
    return value > 0 ? kCorrLn10 * 1000.0 / value : value;
}

// Returns the first refusal as text, or an empty string when the settings can be simulated. The
// general checks protect the divisions by Ba, Bc and Icorr, and the fs check protects the time
// step of the sine.
std::string CheckCorrSimSettings(const TCorrSimSettings& s) {
    if (s.Icorr < 0) return "Icorr must be positive";
    if (s.Icorr == 0) return "Icorr cannot be null";
    if (s.Ba < 0 || s.Bc < 0) return "Ba and Bc must be positive";
    if (s.Ba == 0 || s.Bc == 0) return "Ba and Bc cannot be null";
    switch (s.Output) {
    case kCorrOutputLP:
        if (s.dE < 1) return "The potential range must be greater than 1 mV";
        break;
    case kCorrOutputVASP:
        if (s.VaMin >= s.VaMax) return "Va min must be inferior to Va max";
        break;
    case kCorrOutputCASP:
        if (s.E0 == 0) return "E0 cannot be null";
        if (s.E0 < 0) return "E0 must be positive";
        if (s.fs == 0) return "fs cannot be null";
        if (s.fs < 0) return "fs must be positive";
        break;
    default:
        return "Method not implemented yet";
    }
    const int minimum = CorrSimMinimumPoints(s.Output);
    if (s.NbPts < minimum) return "The number of points must be greater than " + std::to_string(minimum);
    return "";
}

int CorrSimMinimumPoints(int output) {
    return output == kCorrOutputVASP ? 5 : output == kCorrOutputCASP ? 50 : 10;
}

// The lists are static, so the returned references stay valid for the whole run.
const std::vector<int>& CorrSimXVariables(int output) {
    static const std::vector<int> lp{datafiles::kVarEwe_V},
        vasp{datafiles::kVarSinAmpl_V, datafiles::kVarAbsEwe_V}, casp{datafiles::kVarTime_s};
    return output == kCorrOutputVASP ? vasp : output == kCorrOutputCASP ? casp : lp;
}

const std::vector<int>& CorrSimYVariables(int output) {
    static const std::vector<int> lp{datafiles::kVarI_mA, datafiles::kVarMeanI_mA},
        vasp{datafiles::kVarRp_Ohm, datafiles::kVarAbsZ_Ohm},
        casp{datafiles::kVarI_mA, datafiles::kVarMeanI_mA, datafiles::kVarEwe_V};
    return output == kCorrOutputVASP ? vasp : output == kCorrOutputCASP ? casp : lp;
}

void SimulateLinearScan(const TCorrSimSettings& s, numerics::TRandomGenerator* noise,
                        graphs::TTraceValueDynArray& points) {
    double ka = 0, kc = 0;
    TafelCoefficients(RpVaModelOf(s), ka, kc);
    const int n = std::max(s.NbPts, 0);
    points.assign(static_cast<size_t>(n), {});
    // The scan is symmetric about Ecorr and includes both ends. Ecorr 120 and dE 500 run from -380
    // to 620 mV.
    const float start = s.Ecorr - s.dE;
    const float step = n > 1 ? 2 * s.dE / static_cast<float>(n - 1) : 0.0f;
    for (int i = 0; i < n; ++i) {
        const float e = start + step * static_cast<float>(i);
        const double eta = static_cast<double>(e) - s.Ecorr;
        float current = static_cast<float>(s.Icorr * (std::exp(eta * ka) - std::exp(-eta * kc)));
        current = static_cast<float>(current + CorrNoise(noise, s.NoiseLevel));
        graphs::TTraceValue& p = points[static_cast<size_t>(i)];
        p.X = static_cast<double>(e) * 0.001;
        p.Y = static_cast<double>(current) * 0.001;
        p.DataIndex = i;
    }
}

// Fills X in volts and leaves Y for SimulateRpVsVa. VaMin 5, VaMax 60 and 12 points give steps of
// 0.005 V.
void MakeVaGrid(const TCorrSimSettings& s, graphs::TTraceValueDynArray& points) {
    points.clear();
    if (s.NbPts <= 0) return;
    const int n = s.NbPts;
    points.resize(static_cast<size_t>(n));
    const double step = n > 1 ? (static_cast<double>(s.VaMax) - s.VaMin) * 0.001 / (n - 1) : 0.0;
    for (int i = 0; i < n; ++i) {
        points[static_cast<size_t>(i)].X = s.VaMin * 0.001 + step * i;
        points[static_cast<size_t>(i)].DataIndex = i;
    }
}

// Keeps each X and overwrites Y, so the grid must exist first. The noise is added to the
// resistance itself, so its level counts in Ohm here.
void SimulateRpVsVa(const TRpVaModel& m, numerics::TRandomGenerator* noise,
                    graphs::TTraceValueDynArray& points, float level) {
    if (points.empty()) return;
    double ka = 0, kc = 0;
    TafelCoefficients(m, ka, kc);
    for (graphs::TTraceValue& p : points)
        p.Y = VaspRp(p.X * 1000.0, kc * kc, ka * ka, kc, ka, m.Icorr) + CorrNoise(noise, level);
}

void SimulateSinusScan(const TCorrSimSettings& s, numerics::TRandomGenerator* noise,
                       std::vector<TCorrSinusPoint>& points) {
    double ka = 0, kc = 0;
    TafelCoefficients(RpVaModelOf(s), ka, kc);
    const int n = std::max(s.NbPts, 0);
    points.assign(static_cast<size_t>(n), {});
    // Ten whole periods span the n - 1 intervals, so the last point falls on the end of the tenth.
    // At fs = 1 that is 10 s.
    const double dt = n > 1 ? kCorrSinusPeriods / (static_cast<double>(s.fs) * (n - 1)) : 0.0;
    const double omega = 2 * M_PI * s.fs;
    for (int i = 0; i < n; ++i) {
        const double t = i * dt;
        const double e = s.E0 * std::sin(omega * t);
        const double current =
            s.Icorr * (std::exp(e * ka) - std::exp(-e * kc)) + CorrNoise(noise, s.NoiseLevel);
        // Potential noise is added after the current is computed, so it does not feed into the
        // current.
        const double ewe = e + s.Ecorr + CorrNoise(noise, s.EweNoiseLevel);
        points[static_cast<size_t>(i)] = {0, t, current * 0.001, ewe * 0.001};
    }
}

// Only the container belonging to the output is read. Columns must be filled in the same order as
// the variable list.
bool WriteCorrSimFile(const std::string& fileName, int output, const graphs::TTraceValueDynArray& points,
                      const std::vector<TCorrSinusPoint>& sinus, double frequency) {
    std::vector<int> vars;
    std::vector<std::vector<double>> columns;
    if (output == kCorrOutputCASP) {
        vars = {datafiles::kVarTime_s, datafiles::kVarI_mA, datafiles::kVarEwe_V};
        columns.assign(3, {});
        for (const TCorrSinusPoint& p : sinus) {
            columns[0].push_back(p.T);
            columns[1].push_back(p.I);
            columns[2].push_back(p.Ewe);
        }
    } else {
        vars = output == kCorrOutputVASP ? std::vector<int>{datafiles::kVarSinAmpl_V, datafiles::kVarRp_Ohm}
                                         : std::vector<int>{datafiles::kVarEwe_V, datafiles::kVarI_mA};
        columns.assign(2, {});
        for (const graphs::TTraceValue& p : points) {
            columns[0].push_back(p.X);
            columns[1].push_back(p.Y);
        }
        // The graphs show Rp only at a measured frequency: the sinusoid's goes with it.
        if (output == kCorrOutputVASP) {
            vars.push_back(datafiles::kVarFreq_Hz);
            columns.emplace_back(points.size(), frequency);
        }
    }
    return WriteResultFile(fileName, vars, columns, !OverwritesWithoutAsking(foundation::kToolCorrSim));
}

// A non-empty return is a refusal, and nothing was written. An empty return only means the
// settings were accepted, so the caller must look at `written` to learn whether the file was
// stored.
std::string RunCorrosionSimulation(const TCorrSimSettings& s, numerics::TRandomGenerator& generator,
                                   bool reseed, const std::string& fileName, bool& written) {
    written = false;
    const std::string refusal = CheckCorrSimSettings(s);
    if (!refusal.empty()) return refusal;
    numerics::TRandomGenerator* noise = s.AddNoise ? &generator : nullptr;
    // Reseeding is skipped without noise, which leaves the caller's generator untouched.
    if (noise && reseed) generator.Reseed();
    graphs::TTraceValueDynArray points;
    std::vector<TCorrSinusPoint> sinus;
    if (s.Output == kCorrOutputLP) {
        SimulateLinearScan(s, noise, points);
    } else if (s.Output == kCorrOutputVASP) {
        MakeVaGrid(s, points);
        SimulateRpVsVa(RpVaModelOf(s), noise, points, s.NoiseLevel);
    } else {
        // The check above has already refused unknown outputs, so this branch handles only the
        // sampled sine.
        SimulateSinusScan(s, noise, sinus);
    }
    written = WriteCorrSimFile(fileName, s.Output, points, sinus, s.fs);
    return "";
}

} // namespace lu::analysis
