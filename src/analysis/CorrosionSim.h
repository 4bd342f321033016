#pragma once
// The corroding electrode of the Butler-Volmer law: its simulated polarisation curve ("LP"), its
// polarisation resistance against the amplitude of a sinusoidal perturbation ("VASP") and its response
// to a sinusoidal potential ("CASP"). The Rp(Va) model also serves the VASP fit.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/model/Trace.h"

namespace lu::numerics {
class TRandomGenerator;
} // namespace lu::numerics

namespace lu::analysis {

inline constexpr int kCorrOutputLP = 0, kCorrOutputVASP = 1, kCorrOutputCASP = 2;
inline constexpr const char* kCorrSimCaption = "Corr. Sim. error ";

// The part of the settings that the Rp(Va) law needs (Icorr in µA, coefficients as beta in mV per
// decade or as b in V-1).
struct TRpVaModel {
    float Icorr = 34;
    bool UseBeta = true;
    float Ba = 80, Bc = 190;
};
TRpVaModel RpVaModelOf(const TCorrSimSettings& s);
TRpVaModel RpVaModelOf(const TRpSinAmplSettings& s);

// The exponential coefficients per mV of the anodic and cathodic branches.
void TafelCoefficients(const TRpVaModel& m, double& ka, double& kc);
// Rp (Ohm) measured with a sinusoid of amplitude va (mV): va / (2 Icorr (I1(ka va) + I1(kc va))), the
// Bessel functions summed as their series; icorr in µA, ka and kc per mV.
double VaspRp(double va, double kc2, double ka2, double kc, double ka, double icorr);
// beta (mV per decade) <-> b (V-1): ln(10) x 1000 / value; values of 0 or below stay as they are.
double ConvertBetaForm(double value);

// One point of the sinusoidal output: time (s), current (mA) and potential (V).
struct TCorrSinusPoint {
    int32_t DataIndex = 0;
    double T = 0, I = 0, Ewe = 0;
};

// The first refusal of the settings ("" when they are accepted); the texts are shown with " !".
std::string CheckCorrSimSettings(const TCorrSimSettings& s);
int CorrSimMinimumPoints(int output);
// The variables that traces of an output may show (the first of each list is the default).
const std::vector<int>& CorrSimXVariables(int output);
const std::vector<int>& CorrSimYVariables(int output);

// The simulations; `noise` (nullptr for none) is the generator already seeded for this run.
void SimulateLinearScan(const TCorrSimSettings& s, numerics::TRandomGenerator* noise,
                        graphs::TTraceValueDynArray& points);
void MakeVaGrid(const TCorrSimSettings& s, graphs::TTraceValueDynArray& points);
// y := Rp(x x 1000) for each point, x the amplitude in V; y in Ohm.
void SimulateRpVsVa(const TRpVaModel& m, numerics::TRandomGenerator* noise,
                    graphs::TTraceValueDynArray& points, float level);
void SimulateSinusScan(const TCorrSimSettings& s, numerics::TRandomGenerator* noise,
                       std::vector<TCorrSinusPoint>& points);

// Writes the simulated data file of an output (the data folder's "CorrSim.kxr", asking before it
// replaces one); false when it was not written. Rp is written with the sinusoid's frequency.
bool WriteCorrSimFile(const std::string& fileName, int output, const graphs::TTraceValueDynArray& points,
                      const std::vector<TCorrSinusPoint>& sinus, double frequency);

// Runs the simulation of the settings into its file: the refusal text (without " !") or "" when written;
// `written` is false when the writer refused (without message).
std::string RunCorrosionSimulation(const TCorrSimSettings& s, numerics::TRandomGenerator& generator,
                                   bool reseed, const std::string& fileName, bool& written);

} // namespace lu::analysis
