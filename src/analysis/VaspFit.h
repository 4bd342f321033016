#pragma once
// The fits of a model curve to measured points that the VASP fit and the multi-exponential fit share:
// the parameter codes, one budgeted run of the simplex, and the passes that restart it until it settles
// or the user stops. And the VASP model itself: Rp against the sine amplitude of a Butler-Volmer
// electrode.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "numerics/VrMathMinimisers.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/model/Trace.h"

namespace lu::analysis {

using namespace numerics;

inline constexpr size_t kMaxParamCodes = 14;
// Appends a parameter code; a full list ignores it.
void AppendParamCode(std::vector<uint8_t>& codes, uint8_t code);

// The measured points of a fit and the model's values at their x.
struct TModelFitPoints {
    graphs::TTraceValueDynArray Measured, Simulated;
    // Simulated takes the x (and indexes) of Measured.
    void CopyPointsX();
    // The sum over the common length of (measured y - model y)².
    double ChiSquare() const;
};

// One budgeted run of the simplex over the coded parameters. `evaluate` is the chi-square of a vertex
// (its first codes.size() values); `start` the start vector. With `initialise` the simplex is built
// anew around the start; otherwise it continues from the last run.
struct TModelSimplexRun {
    numerics::SimplexState State;
    std::vector<uint8_t> Codes;
    void Run(const std::function<double(const numerics::TSimplexPoint&)>& evaluate,
             const numerics::TSimplexPoint& start, uint8_t mode, double step, int32_t budget, double ftol,
             bool initialise);
    // The best vertex (a strictly smaller value replaces; ties keep the earlier).
    int32_t Best() const;
};

// One run of a model fit's simplex over the settings `s`: the parameter codes taken anew with
// `initialise` (none raises std::runtime_error("no variable selected")), each vertex evaluated on a copy
// of the settings as they stood, then the best vertex kept in `s` and its model left in points.Simulated.
// The model is given by its parameter codes, start vector, application of a vertex and chi-square.
template <class TSettings, class TCodesOf, class TStartOf, class TApply, class TChiSquare>
void RunModelSimplex(TSettings& s, TModelFitPoints& points, TModelSimplexRun& run, uint8_t mode,
                     double stepSize, int32_t budget, double ftol, bool initialise, double& chi,
                     double& spread, int32_t& evaluations, TCodesOf codesOf, TStartOf startOf, TApply apply,
                     TChiSquare chiSquare) {
    if (initialise) {
        run.Codes = codesOf(s);
        if (run.Codes.empty()) throw std::runtime_error("no variable selected");
    }
    const TSettings stored = s;
    numerics::TSimplexPoint start{};
    startOf(s, run.Codes, start);
    run.Run(
        [&](const numerics::TSimplexPoint& p) {
            TSettings trial = stored;
            apply(p, run.Codes, trial);
            return chiSquare(trial, points);
        },
        start, mode, stepSize, budget, ftol, initialise);
    const int32_t best = run.Best();
    apply(run.State.Vertex(best), run.Codes, s);
    chi = run.State.Value(best);
    spread = run.State.spread;
    evaluations = run.State.evaluations;
    chiSquare(s, points); // the best model in points.Simulated
}

// The passes of Minimize (or the single pass of Calculate). `step` runs the model or one simplex run
// (budget given, `initialise` at the start of a pass) and answers chi-square, spread and evaluations;
// `show` displays (total evaluations so far); `stop` is the user's request, read between runs.
struct TModelFitLoop {
    bool Minimize = false;
    int Passes = 1;
    int32_t EvaluationLimit = 1000, BudgetStep = 100;
    double Ftol = 1e-6;
    int32_t DisplayMs = 500;
    std::function<void(bool initialise, int32_t budget, double& chi, double& spread, int32_t& evaluations)>
        Step;
    std::function<void(bool minimize, int32_t evaluations)> Show;
    std::function<bool()> Stop;
    std::function<int64_t()> Clock; // milliseconds
    // The first iteration of the first pass only shows the model (after an automatic estimate).
    bool ShowFirst = false;
    std::function<void(double& chi)> Model;
    // Runs the passes; the total evaluations of the last pass.
    int32_t Run();
};

inline constexpr uint8_t kVaspCodeIcorr = 0, kVaspCodeBa = 1, kVaspCodeBc = 2;
std::vector<uint8_t> VaspParamCodes(const TRpSinAmplSettings& s);
void VaspStartVector(const TRpSinAmplSettings& s, const std::vector<uint8_t>& codes,
                     numerics::TSimplexPoint& start);
void VaspApplyParams(const numerics::TSimplexPoint& p, const std::vector<uint8_t>& codes,
                     TRpSinAmplSettings& s);
// The model Rp of the settings at every measured x, and its chi-square.
double VaspChiSquare(const TRpSinAmplSettings& s, TModelFitPoints& points);
// One run of the VASP simplex; raises std::runtime_error("no variable selected") without codes.
void RunVaspSimplex(TRpSinAmplSettings& s, TModelFitPoints& points, TModelSimplexRun& run, int32_t budget,
                    double ftol, bool initialise, double& chi, double& spread, int32_t& evaluations);

} // namespace lu::analysis
