#pragma once
// The quartz-crystal resonator's response against frequency, y(f) = K (1 + B W + C W²) / (1 + D W + E W²
// + F W³) with W = (2 pi f)² and K = Ei², from its motional branch (R, L, Cs), parallel capacitance Cp,
// series resistance Rs and excitation Ei: its simulation and its fits. The two pages are kept closed by
// their build switches; the logic stands on its own.
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/ToolSupport.h"
#include "numerics/VrMathMinimisers.h"
#include "graphs/model/Trace.h"

namespace lu::numerics {
class TRandomGenerator;
} // namespace lu::numerics

namespace lu::analysis {

using namespace numerics;

struct TQcmParams {
    double Ei = 1, R = 500, Rs = 100, L = 0.02, Cs = 1.5e-14, Cp = 1e-11;
};
struct TQcmCoefficients {
    double B = 0, C = 0, D = 0, E = 0, F = 0;
};
enum EQcmMethod : int {
    kQcmRandomize = 0,
    kQcmHeuristic = 1,
    kQcmSimplex = 2,
    kQcmNlse = 3,
    kQcmCorrRs = 4,
    kQcmCorrL = 5,
    kQcmCorrCs = 6
};
inline constexpr int kQcmMaxNlsePoints = 10000;

TQcmCoefficients QcmCoefficients(const TQcmParams& p);
// y of every point from its x (Hz); `noise` (nullptr for none) adds (u - 0.5) level.
void QcmSimulate(double k, const TQcmCoefficients& c, numerics::TRandomGenerator* noise, double level,
                 graphs::TTraceValueDynArray& points);
// The coefficients through five chosen points (first, last, the smallest y m, m/2, m + (n-1-m)/2);
// false when the system cannot be solved.
bool QcmHeuristicFit(double k, const graphs::TTraceValueDynArray& measured, TQcmCoefficients& c);
// The least-squares coefficients over all points; raises std::runtime_error above 10000 points.
bool QcmNormalEquationsFit(double k, const graphs::TTraceValueDynArray& measured, TQcmCoefficients& c);
// Cs, Cp, Rs and L from the coefficients (Ei and R kept).
void QcmParamsFromCoefficients(const TQcmCoefficients& c, TQcmParams& p);
double QcmChiSquare(const TQcmParams& p, const graphs::TTraceValueDynArray& measured);

// QCM Sim: the response over the frequency range, written to `fileName` (with `askRewrite`, an existing
// file only after "Rewrite <file> ?" is answered OK); the refusal text or "". `written` is false when the
// file was not written (quietly when the user kept the existing one).
std::string CalculateQcm(const TQcmParams& p, const TQcmCoefficients* coefficients,
                         const TFrequencyRange& range, numerics::TRandomGenerator* noise, double level,
                         const std::string& fileName, bool askRewrite, bool& written);

// QCM Fit's Minimize over the measured points: the ticked parameters (Ei, R, Rs, L, Cs, Cp order) by the
// method. Raises std::runtime_error with the refusal. `show` is called after each pass with the
// chi-square held, the spread (negative when the method computes none) and the evaluations.
struct TQcmFitOptions {
    int Method = kQcmSimplex;
    bool Free[6] = {true, true, true, true, true, true};
    double Ftol = 1e-5;
    int32_t MaxEvaluations = 1000, Refresh = 1000;
};
void MinimizeQcmFit(TQcmParams& p, const graphs::TTraceValueDynArray& measured, const TQcmFitOptions& options,
                    const std::function<void(double chi, double spread, int32_t evaluations)>& show);
// Why the method cannot fit this many measured points, or "": the Simplex needs more points than the
// parameters it adjusts, Heuristic and NLSE solve for the five coefficients B to F and need five points.
std::string QcmTooFewPoints(size_t points, const TQcmFitOptions& options);
// The computed response is drawn against the measured one: a curve of two points at least.
inline constexpr size_t kQcmLeastCurvePoints = 2;

} // namespace lu::analysis
