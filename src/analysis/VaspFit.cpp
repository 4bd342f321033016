/*
 * Fits model curves to measured points with a simplex that runs in instalments. TModelFitLoop
 * decides how often to run and when to display, and reaches the model through its callbacks. For
 * the VASP model, RunVaspSimplex hands four functions to the shared RunModelSimplex: they choose
 * the parameters, give their start values, write a vertex back to the settings and compute its
 * chi-square. The code list ties these together, since entry k of a simplex point belongs to
 * codes[k]. The simplex state must survive between runs for an instalment to continue the last
 * one.
 */
#include "analysis/VaspFit.h"

#include <stdexcept>

#include "analysis/CorrosionSim.h"
#include "analysis/FitSums.h"

namespace lu::analysis {

namespace {

constexpr uint8_t kVaspSimplexRelative = 1;
constexpr double kVaspSimplexStep = 0.01;

} // namespace

void AppendParamCode(std::vector<uint8_t>& codes, uint8_t code) {
    if (codes.size() < kMaxParamCodes) codes.push_back(code);
}

// Needed before the first chi-square: the model is written into Simulated, and while that is empty
// there is no common length to sum over.
void TModelFitPoints::CopyPointsX() {
    Simulated = Measured;
    for (graphs::TTraceValue& p : Simulated)
        p.Y = 0;
}

double TModelFitPoints::ChiSquare() const {
    return SumSquaredDiffY(Measured, Simulated);
}

void TModelSimplexRun::Run(const std::function<double(const TSimplexPoint&)>& evaluate,
                           const TSimplexPoint& start, uint8_t mode, double step, int32_t budget, double ftol,
                           bool initialise) {
    if (initialise) {
        State = SimplexState{};
        State.evaluations = 0;
    }
    // Set again on every run, also on a continued one: the function passed by RunModelSimplex
    // refers to that call's local variables, which are gone once it returns, while State lives on.
    State.objective = [evaluate](const TSimplexPoint& p, void*) { return evaluate(p); };
    State.userData = nullptr;
    State.ndim = static_cast<int32_t>(Codes.size());
    State.ftol = ftol;
    // Without initialise the evaluation count in State is kept, so the budget is a ceiling on the
    // running count and not an allowance for this run. The loop below therefore raises it each
    // time.
    State.maxEvaluations = budget;
    if (initialise) SimplexInit(State, start, mode, step);
    SimplexMinimize(State);
}

int32_t TModelSimplexRun::Best() const {
    // Vertices are numbered from 1, and there is one more than there are parameters: three
    // parameters give vertices 1 to 4.
    int32_t best = 1;
    for (int32_t k = 2; k <= State.ndim + 1; ++k)
        if (State.Value(k) < State.Value(best)) best = k;
    return best;
}

int32_t TModelFitLoop::Run() {
    int32_t total = 0;
    int64_t lastShow = Clock ? Clock() : 0;
    for (int pass = 0; pass < Passes && !(Stop && Stop()); ++pass) {
        bool done = false;
        int32_t evaluations = 0, budget = BudgetStep;
        // With ShowFirst, the first round of the first pass displays the model but still raises
        // the budget. With a BudgetStep of 100, the first simplex run of that pass then gets 200.
        bool modelOnly = !Minimize || (ShowFirst && pass == 0);
        do {
            double chi = 0, spread = 0;
            bool show = true;
            if (modelOnly) {
                Model(chi);
                done = !Minimize;
                modelOnly = false;
            } else {
                // A count of zero marks the start of a pass and has the simplex built anew; later
                // rounds continue it.
                Step(evaluations == 0, budget, chi, spread, evaluations);
                show = !Clock || Clock() - lastShow > DisplayMs;
                // A pass ends at the limit of evaluations also when the simplex gave up early (a vertex it
                // could not evaluate): its next budget would give it up at the same place again.
                done = !(evaluations < EvaluationLimit && budget < EvaluationLimit && spread >= Ftol &&
                         chi != 0 && !(Stop && Stop()));
            }
            // The last round of a pass is shown whatever the clock says, so the display ends on
            // its final values.
            if (show || done) {
                if (Show) Show(Minimize, total + evaluations);
                if (Clock) lastShow = Clock();
            }
            budget += BudgetStep;
        } while (!done);
        total = evaluations;
    }
    return total;
}

// With Icorr and Bc selected the codes are {0, 2}, so entry 0 of a simplex point is Icorr and
// entry 1 is Bc.
std::vector<uint8_t> VaspParamCodes(const TRpSinAmplSettings& s) {
    std::vector<uint8_t> codes;
    if (s.sel_Icorr) AppendParamCode(codes, kVaspCodeIcorr);
    if (s.sel_Ba) AppendParamCode(codes, kVaspCodeBa);
    if (s.sel_Bc) AppendParamCode(codes, kVaspCodeBc);
    return codes;
}

void VaspStartVector(const TRpSinAmplSettings& s, const std::vector<uint8_t>& codes, TSimplexPoint& start) {
    start.fill(0);
    for (size_t k = 0; k < codes.size(); ++k)
        start[k] = codes[k] == kVaspCodeIcorr ? s.Icorr : codes[k] == kVaspCodeBa ? s.Ba : s.Bc;
}

void VaspApplyParams(const TSimplexPoint& p, const std::vector<uint8_t>& codes, TRpSinAmplSettings& s) {
    for (size_t k = 0; k < codes.size(); ++k) {
        // Trial vertices and the vertex finally kept both pass through this rounding to float, so
        // the chi-square of the best vertex belongs to the settings as stored.
        const float v = static_cast<float>(p[k]);
        if (codes[k] == kVaspCodeIcorr)
            s.Icorr = v;
        else if (codes[k] == kVaspCodeBa)
            s.Ba = v;
        else if (codes[k] == kVaspCodeBc)
            s.Bc = v;
    }
}

// Overwrites points.Simulated on every call. After the simplex it holds the last vertex tried,
// which is why RunModelSimplex evaluates the best one once more at the end.
double VaspChiSquare(const TRpSinAmplSettings& s, TModelFitPoints& points) {
    SimulateRpVsVa(RpVaModelOf(s), nullptr, points.Simulated, 0);
    return points.ChiSquare();
}

void RunVaspSimplex(TRpSinAmplSettings& s, TModelFitPoints& points, TModelSimplexRun& run, int32_t budget,
                    double ftol, bool initialise, double& chi, double& spread, int32_t& evaluations) {
    RunModelSimplex(s, points, run, kVaspSimplexRelative, kVaspSimplexStep, budget, ftol, initialise, chi,
                    spread, evaluations, VaspParamCodes, VaspStartVector, VaspApplyParams, VaspChiSquare);
}

} // namespace lu::analysis
