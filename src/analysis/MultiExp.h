#pragma once
// A straight line plus up to six exponentials, y = a d + b + sum cj exp(-kj d) with d = x - x0: its
// simulation ("MExpSim.kxr"), its automatic first estimate from measured points, and its simplex fit.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/VaspFit.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/model/Trace.h"

namespace lu::numerics {
class TRandomGenerator;
} // namespace lu::numerics

namespace lu::analysis {

inline constexpr int kMultiExpMaxTerms = 6;
inline constexpr int kMultiExpMaxVarId = 440;
inline constexpr const char* kMultiExpSimCaption = "Multi-exponential simulation error ";
inline constexpr const char* kMultiExpFitCaption = "multi-exponential calculate error ";
inline constexpr const char* kMultiExpEstimateRefusal =
    "Cannot auto estimates parameters.\r\nThe calulous will start from the current parameters !";

// The model's parameters (the fit's settings carry the same).
struct TMultiExpModel {
    int32_t N = 1;
    float a = 0.02f, b = 2;
    std::array<float, 6> c{1, 1, 1, 1, 1, 1}, k{1, 1, 1, 1, 1, 1};
    float x0 = 0;
};
TMultiExpModel MultiExpModelOf(const TMultiExpSimSettings& s);
TMultiExpModel MultiExpModelOf(const TMultiExpFitSettings& s);
void StoreMultiExpModel(const TMultiExpModel& m, TMultiExpFitSettings& s);

// y of every point from its x; `noise` (nullptr for none) adds (u - 0.5) level.
void MultiExpModel(const TMultiExpModel& m, numerics::TRandomGenerator* noise,
                   graphs::TTraceValueDynArray& points, float level);
// NbPts points from Xmin to Xmax (the step as a 32-bit float).
void MakeMesGrid(const TMultiExpSimSettings& s, graphs::TTraceValueDynArray& points);
// The first refusal of N and the point count ("" when accepted); X limits only for the simulation.
std::string CheckMultiExp(int32_t n, int32_t points);
std::string CheckMultiExpSim(const TMultiExpSimSettings& s);
// XUnit and YUnit brought into the variable ids, 0 to 440.
void ClampMultiExpUnits(TMultiExpSimSettings& s);

// The automatic estimate of the ticked parameters from the points; false when it cannot be made (the
// caller shows kMultiExpEstimateRefusal and keeps the parameters).
bool AutoEstimateMultiExp(const graphs::TTraceValueDynArray& points, TMultiExpFitSettings& s);

// A minimize of the fit from `s`: `minimize` runs the fit's passes from the settings it is given, leaves
// its end in them and returns its chi-square. From the page's default start (every k 1) the simplex may end
// far above the minimum: where two terms share one rate (their sum is a single exponential), or where a
// slow rate is traded against a straight line the data do not hold. Every fit is therefore run again from
// the automatic estimate of the same points (unless `s` is that estimate already, or it cannot be made) and
// the end with the lower chi-square kept. The note on what is kept: empty, or "k1 = k2 = ...: ..." when two
// rates are still one.
std::string MinimizeMultiExp(const graphs::TTraceValueDynArray& measured, TMultiExpFitSettings& s,
                             const std::function<double(TMultiExpFitSettings&)>& minimize);
// The two settings start a fit from the same values (N, a, b, c, k and x0).
bool SameMultiExpStart(const TMultiExpFitSettings& a, const TMultiExpFitSettings& b);
// The note on two equal rates of these settings (within 1 %), empty when none.
std::string MultiExpEqualRatesNote(const TMultiExpFitSettings& s);
// The note on the terms of the first N that a fit of these settings holds where they are no exponential:
// a cj of 0 not ticked (the term adds nothing) or a kj of 0 not ticked (the term is a constant beside b),
// with the number of exponentials the fit then has; empty when every term can be one.
std::string MultiExpHeldTermsNote(const TMultiExpFitSettings& s);

// Parameter codes: 0 a, 1 b, 2..7 c1..c6, 8..13 k1..k6.
std::vector<uint8_t> MefParamCodes(const TMultiExpFitSettings& s);
void MefStartVector(const TMultiExpFitSettings& s, const std::vector<uint8_t>& codes, TSimplexPoint& start);
void MefApplyParams(const TSimplexPoint& p, const std::vector<uint8_t>& codes, TMultiExpFitSettings& s);
double MefChiSquare(const TMultiExpFitSettings& s, TModelFitPoints& points);
// One run of the fit's simplex; raises std::runtime_error("no variable selected") without codes.
void RunMefSimplex(TMultiExpFitSettings& s, TModelFitPoints& points, TModelSimplexRun& run, int32_t budget,
                   double ftol, bool initialise, double& chi, double& spread, int32_t& evaluations);

} // namespace lu::analysis
