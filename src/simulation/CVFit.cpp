#include "simulation/CVFit.h"

#include "analysis/FitSums.h"
#include "numerics/VrMathStats.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "graphs/model/Trace.h"
#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"
#include "simulation/SimulationServices.h"

#include <algorithm>
#include <cmath>

namespace lu::simulation {

namespace {

// The start simplex displaces each parameter by 1 % of its value (by 0.01 when it is 0).
constexpr double kCVfitSimplexStep = 0.01;
constexpr uint8_t kCVfitAdditiveSimplex = 2;
// A chunk builds its simplex again around the best vertex at most this many times in a row without a
// better vertex before it gives up.
constexpr int kCVfitMaxRestarts = 3;

float* CVfitField(TCVfitParam& p, uint8_t index) {
    if (index < kCVfitk0) return &p.Steps[index - kCVfitE0].E0;
    if (index < kCVfitaf) return &p.Steps[index - kCVfitk0].k0;
    if (index < kCVfitD) return &p.Steps[index - kCVfitaf].af;
    if (index < kCVfitCA0) return &p.Steps[index - kCVfitD].DB;
    switch (index) {
    case kCVfitCA0:
        return &p.Steps[0].CA0;
    case kCVfitDA:
        return &p.Steps[0].DA;
    case kCVfitRadius:
        return &p.Radius;
    case kCVfitTemperature:
        return &p.Temperature;
    case kCVfitRohm:
        return &p.Rohm;
    case kCVfitCdl:
        return &p.Cdl;
    default:
        return nullptr;
    }
}

int32_t CVfitDimension(const TCVfitParam& p) {
    return static_cast<int32_t>(std::min<size_t>(p.Selection.size(), numerics::kSimplexMaxParams));
}

// The parameters that have a meaning only above 0.
bool CVfitPositive(uint8_t index) {
    return (index >= kCVfitk0 && index < kCVfitaf) || (index >= kCVfitD && index <= kCVfitRadius);
}

} // namespace

void CVfitVectorToParams(const numerics::TSimplexPoint& x, TCVfitParam& p) {
    for (int32_t i = 0; i < CVfitDimension(p); ++i)
        if (float* f = CVfitField(p, p.Selection[static_cast<size_t>(i)])) *f = static_cast<float>(x[i]);
    for (size_t k = 1; k < p.Steps.size(); ++k) {
        p.Steps[k].DA = p.Steps[k - 1].DB;
        p.Steps[k].CA0 = 0;
    }
}

numerics::TSimplexPoint CVfitParamsToVector(const TCVfitParam& p) {
    numerics::TSimplexPoint x{};
    TCVfitParam copy = p;
    for (int32_t i = 0; i < CVfitDimension(p); ++i)
        if (const float* f = CVfitField(copy, p.Selection[static_cast<size_t>(i)])) x[i] = *f;
    return x;
}

double CVfitObjective(const numerics::TSimplexPoint& x, TCVfitContext& ctx) {
    CVfitVectorToParams(x, *ctx.Fit);
    SimulateCV(*ctx.Fit, ctx.Grid, TCVnoise{}, ctx.Out, ctx.In);
    const auto& simulated = ctx.Out.Total.empty() ? ctx.Out.Faradaic : ctx.Out.Total;
    return analysis::SumSquaredDiff(ctx.Current, simulated);
}

TCVfitCoordinates CVfitCoordinatesAt(const TCVfitParam& p) {
    TCVfitCoordinates c;
    const numerics::TSimplexPoint x = CVfitParamsToVector(p);
    for (int32_t i = 0; i < CVfitDimension(p); ++i) {
        const auto k = static_cast<size_t>(i);
        c.Origin[k] = x[k] != 0 ? x[k] : 1;
        c.Logarithmic[k] = CVfitPositive(p.Selection[k]) && x[k] > 0;
    }
    return c;
}

numerics::TSimplexPoint CVfitToSimplex(const TCVfitCoordinates& c, const numerics::TSimplexPoint& x,
                                       int32_t count) {
    numerics::TSimplexPoint u{};
    for (size_t k = 0; k < static_cast<size_t>(count); ++k)
        u[k] = c.Logarithmic[k] ? std::log(x[k] / c.Origin[k]) : x[k] / c.Origin[k];
    return u;
}

numerics::TSimplexPoint CVfitFromSimplex(const TCVfitCoordinates& c, const numerics::TSimplexPoint& u,
                                         int32_t count) {
    numerics::TSimplexPoint x{};
    for (size_t k = 0; k < static_cast<size_t>(count); ++k)
        x[k] = c.Logarithmic[k] ? c.Origin[k] * std::exp(u[k]) : c.Origin[k] * u[k];
    return x;
}

TCVfitChunk RunCVfitSimplex(TCVfitContext& ctx, bool firstCall, int32_t length, double ftol) {
    numerics::SimplexState& s = ctx.Simplex;
    const int32_t n = CVfitDimension(*ctx.Fit);
    auto objective = [&ctx, n](const numerics::TSimplexPoint& u, void*) {
        return CVfitObjective(CVfitFromSimplex(ctx.Coordinates, u, n), ctx);
    };
    if (firstCall) {
        s = numerics::SimplexState{};
        ctx.Coordinates = CVfitCoordinatesAt(*ctx.Fit);
    }
    s.objective = objective;
    s.userData = nullptr;
    s.ndim = n;
    s.ftol = ftol;
    if (firstCall)
        numerics::SimplexInit(s, CVfitToSimplex(ctx.Coordinates, CVfitParamsToVector(*ctx.Fit), n),
                              kCVfitAdditiveSimplex, kCVfitSimplexStep);
    TCVfitChunk chunk;
    int restarts = 0;
    for (;;) {
        const double before = s.Value(s.best);
        s.maxEvaluations = std::max(length - chunk.Evaluations, 0);
        numerics::SimplexMinimize(s);
        chunk.Evaluations += s.evaluations;
        if (!s.failed) break;
        // A trial the engine could not simulate: the simplex starts again, small, around its best vertex.
        restarts = s.Value(s.best) < before ? 0 : restarts + 1;
        if (restarts > kCVfitMaxRestarts || !std::isfinite(s.Value(s.best))) {
            chunk.Stuck = true;
            break;
        }
        if (chunk.Evaluations >= length) break;
        const numerics::TSimplexPoint best = s.Vertex(s.best);
        numerics::SimplexInit(s, best, kCVfitAdditiveSimplex, kCVfitSimplexStep);
        chunk.Evaluations += n + 1;
    }
    CVfitVectorToParams(CVfitFromSimplex(ctx.Coordinates, s.Vertex(s.best), n), *ctx.Fit);
    chunk.Spread = s.spread;
    chunk.Best = s.Value(s.best);
    chunk.Converged = !s.failed && (s.spread < ftol || chunk.Best == 0);
    return chunk;
}

int CVfitCurrentColumn(const datafiles::TFileVarRec& header, int& variable) {
    graphs::TStandardColumns columns;
    graphs::LocateStandardVariables(header, columns);
    const int current = columns[graphs::scI] > 0 ? columns[graphs::scI] : columns[graphs::scMeanI];
    variable = 0;
    if (columns[graphs::scTime] < 1 || columns[graphs::scEwe] < 1 || columns[graphs::scCycle] < 1 ||
        current < 1)
        return 0;
    const int id = header.VarIds[static_cast<size_t>(current - 1)];
    variable = id == datafiles::kVarI_mA ? datafiles::kVarI_mA : datafiles::kVarMeanI_mA;
    return current;
}

int LoadCVfitMeasured(const std::string& fileName, int32_t first, int32_t last, TCVfitContext& ctx) {
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    const std::string missing = "Do not find Ewe, I, time and cycle variables into " + fileName;
    if (!datafiles::OpenFileData(fileName, header, rec)) throw TCVsimError(missing);
    graphs::TStandardColumns columns;
    graphs::LocateStandardVariables(header, columns);
    int variable = 0;
    const int current = CVfitCurrentColumn(header, variable);
    if (current < 1) throw TCVsimError(missing);
    if (first < 0 || last < first || last >= header.NbPoints) throw TCVsimError("no points to fit");
    const int32_t n = last - first + 1;
    ctx.In.Clear();
    ctx.Current.assign(static_cast<size_t>(n), 0.0);
    ctx.In.Time.assign(static_cast<size_t>(n), 0.0);
    ctx.In.Ewe.assign(static_cast<size_t>(n), 0.0);
    ctx.In.Cycle.assign(static_cast<size_t>(n), 0.0);
    const std::pair<int, std::vector<double>*> reads[] = {{columns[graphs::scEwe], &ctx.In.Ewe},
                                                          {columns[graphs::scTime], &ctx.In.Time},
                                                          {columns[graphs::scCycle], &ctx.In.Cycle},
                                                          {current, &ctx.Current}};
    for (const auto& [column, values] : reads)
        for (int32_t i = 0; i < n; ++i) {
            double v = 0;
            if (!datafiles::GetPointValue(first + i, column, header, rec, v)) {
                const int id = header.VarIds[static_cast<size_t>(column - 1)];
                throw TCVsimError("Cannot get point #" + std::to_string(first + i) + " " +
                                  datafiles::VarTitleName(datafiles::GetVarTitle(id)) + " value");
            }
            (*values)[static_cast<size_t>(i)] = v;
        }
    const std::vector<float> ewe(ctx.In.Ewe.begin(), ctx.In.Ewe.end()),
        time(ctx.In.Time.begin(), ctx.In.Time.end());
    ctx.In.dEdt = numerics::Derivative(ewe, time, n);
    ctx.Grid = {};
    ctx.Grid.n = n;
    ctx.Grid.dt = numerics::MostFrequentStep(ctx.In.Time);
    if (ctx.Fit) ctx.Grid.A = ElectrodeSurface(ctx.Fit->Geometry, ctx.Fit->Radius);
    return variable;
}

bool CalculateCVfit(TCVfitContext& ctx, const TCVfitRunOptions& options, TCVfitProgress& result) {
    result = {};
    try {
        if (!ctx.Fit) throw TCVsimError("no fit parameters");
        if (options.Fit && ctx.Fit->Selection.empty()) throw TCVsimError("no variable to fit");
        auto clock = options.ClockMs ? options.ClockMs : [] { return int64_t{0}; };
        const int64_t t0 = clock();
        int32_t length = 1;
        for (;;) {
            // A chunk that made no evaluation has nothing left to improve (the fit is exact or the objective
            // failed): the fit ends after showing it.
            bool exhausted = false;
            if (options.Fit) {
                const int64_t start = clock();
                const TCVfitChunk chunk = RunCVfitSimplex(ctx, result.Iterations == 0, length, ctx.Fit->ftol);
                result.LastChunkLength = length;
                result.Iterations += chunk.Evaluations;
                result.RelativeError = chunk.Spread;
                result.Converged = chunk.Converged;
                exhausted = chunk.Evaluations == 0 || chunk.Stuck;
                const int64_t took = clock() - start;
                // A chunk that measures no time keeps the previous length.
                if (took > 0) length = static_cast<int32_t>(std::lround(chunk.Evaluations / (took / 1000.0)));
                if (result.Iterations + length > ctx.Fit->MaxIT) length = ctx.Fit->MaxIT - result.Iterations;
                length = std::max(length, 1);
            }
            // The arrays shown are those of a simulation with the record's (best) parameters.
            result.Objective = CVfitObjective(CVfitParamsToVector(*ctx.Fit), ctx);
            const bool goOn = !options.AfterChunk || options.AfterChunk(result);
            if (!options.Fit) break;
            if (!goOn || exhausted || result.Converged || result.Iterations >= ctx.Fit->MaxIT ||
                (clock() - t0) / 1000 > ctx.Fit->MaxSeconds)
                break;
        }
        if (options.Fit && !ctx.In.Ewe.empty())
            result.EndFault = CVMechanismFault(*ctx.Fit, ctx.In.Ewe.front());
    } catch (const std::exception& e) {
        foundation::MyMessageBox(std::string(" CV Fit error : ") + e.what() + " !",
                                 foundation::kProductCaption, platform::MB_ICONWARNING);
        return false;
    }
    return true;
}

} // namespace lu::simulation
