/*
 * Fits the selected values of a mechanism record to a measured voltammogram by running the
 * simulation again and again. LoadCVfitMeasured fills the context first; CalculateCVfit then
 * drives RunCVfitStart, which calls RunCVfitSimplex chunk by chunk, and each trial ends in
 * CVfitObjective. That function writes the trial into the record behind ctx.Fit and its currents
 * into ctx.Out, so both are shared working state. Code that reads a residual therefore has to
 * simulate the wanted values last. After the search, the end is judged against the noise of its
 * residual, retried from other starts if need be, and given standard errors.
 */
#include "simulation/CVFit.h"

#include "analysis/FitSums.h"
#include "numerics/VrMathStats.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "graphs/model/Trace.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"
#include "simulation/SimulationServices.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace lu::simulation {

namespace {

// The start simplex displaces each parameter by 1 % of its value (by 0.01 when it is 0).
constexpr double kCVfitSimplexStep = 0.01;
constexpr uint8_t kCVfitAdditiveSimplex = 2;
// A chunk builds its simplex again around the best vertex at most this many times in a row without a
// better vertex before it gives up.
constexpr int kCVfitMaxRestarts = 3;
// An end lies far above the noise of the data when the deviation of its residual passes this many times
// the noise estimated from that residual, and this share of the measured current's own deviation (below
// it, as on noiseless data, only the rounding of the stored values is left).
constexpr double kCVfitFarAboveNoise = 3;
constexpr double kCVfitNoiselessShare = 1e-4;
// The central differences of the standard errors move each value by this much in the fit's coordinates
// (a share of its size).
constexpr double kCVfitDerivativeStep = 1e-3;
// The retry starts move the values that live above 0 by this factor up and down.
constexpr double kCVfitRetryFactor = 100;
constexpr const char* kCVfitNoDeviation = "xxxx";

// Maps a selection index to its place in the record: index 7 is at least kCVfitk0 (5) and below
// kCVfitaf (10), so it gives Steps[2].k0. The tests run upwards and each relies on the one before
// it, so the groups must stay in rising order. An index past the last parameter gives null, which
// both callers test.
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

// Selected entries past the simplex's capacity are left out here, and the loops over the selection
// take their bound from this count, so vectors, coordinates and deviations stay aligned.
int32_t CVfitDimension(const TCVfitParam& p) {
    return static_cast<int32_t>(std::min<size_t>(p.Selection.size(), numerics::kSimplexMaxParams));
}

// The parameters that have a meaning only above 0.
bool CVfitPositive(uint8_t index) {
    // Two index ranges, 5 to 9 and 15 to 22. The second takes in CA0, DA and the radius because
    // they directly follow the D group; a new index put between them would be treated as positive
    // too.
    return (index >= kCVfitk0 && index < kCVfitaf) || (index >= kCVfitD && index <= kCVfitRadius);
}

// Taken about 0 and not about the mean, so a constant offset in a residual counts as misfit.
double CVfitRms(const std::vector<double>& values) {
    double sum = 0;
    for (const double v : values)
        sum += v * v;
    return values.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(values.size()));
}

// How a run of chunks from one start ended.
enum class ECVfitEnd { Settled, Limit, Stopped };

// The fit's chunks from the record's values, until the simplex settles (or can do nothing more), the
// start's iterations or the fit's time run out, or the user stops it.
ECVfitEnd RunCVfitStart(TCVfitContext& ctx, const TCVfitRunOptions& options,
                        const std::function<int64_t()>& clock, int64_t t0, TCVfitProgress& result) {
    // `done` counts this start only and is held against MaxIT, while result.Iterations goes on
    // adding up over all starts. The first chunk has a budget of one evaluation, which serves to
    // time the engine.
    int32_t length = 1, done = 0;
    for (bool first = true;; first = false) {
        const int64_t start = clock();
        const TCVfitChunk chunk = RunCVfitSimplex(ctx, first, length, ctx.Fit->ftol);
        result.LastChunkLength = length;
        result.Iterations += chunk.Evaluations;
        done += chunk.Evaluations;
        result.RelativeError = chunk.Spread;
        result.Converged = chunk.Converged;
        // A chunk that made no evaluation has nothing left to improve (the fit is exact or the objective
        // failed): the fit ends after showing it.
        const bool exhausted = chunk.Evaluations == 0 || chunk.Stuck;
        // Evaluations per second become the next budget: 40 evaluations in 500 ms give 40 / 0.5 =
        // 80, about one second of work.
        const int64_t took = clock() - start;
        // A chunk that measures no time keeps the previous length.
        if (took > 0) length = static_cast<int32_t>(std::lround(chunk.Evaluations / (took / 1000.0)));
        // With MaxIT 1000 and 950 done, a budget of 80 is cut to 50.
        if (done + length > ctx.Fit->MaxIT) length = ctx.Fit->MaxIT - done;
        // Needed when an evaluation takes over two seconds (the rounded rate is then 0) or when no
        // iterations remain; a budget of 0 would make the next chunk look exhausted.
        length = std::max(length, 1);
        // The arrays shown are those of a simulation with the record's (best) parameters.
        result.Objective = CVfitObjective(CVfitParamsToVector(*ctx.Fit), ctx);
        // Tested before the settled case, so a stop asked for on the last chunk still counts as a
        // stop and no retry start follows.
        if (options.AfterChunk && !options.AfterChunk(result)) return ECVfitEnd::Stopped;
        if (exhausted || result.Converged) return ECVfitEnd::Settled;
        // t0 belongs to the whole fit, so all starts share MaxSeconds. The division drops the
        // fraction: with 300 s the limit is passed from 301 000 ms on, and it is only looked at
        // between chunks.
        if (done >= ctx.Fit->MaxIT || (clock() - t0) / 1000 > ctx.Fit->MaxSeconds) return ECVfitEnd::Limit;
    }
}

// The inverse of a symmetric positive matrix (Gauss-Jordan without pivoting needs none for such a
// matrix; a pivot that is not above 0 means it is not): false when it cannot be inverted.
bool CVfitInvert(std::vector<std::vector<double>>& a) {
    // Works in place: each pivot column is replaced by the matching column of the inverse. [[4,
    // 2], [2, 2]] becomes [[0.25, 0.5], [-0.5, 1]] after the first pivot and [[0.5, -0.5], [-0.5,
    // 1]] after the second. When false is returned the matrix is left half reduced.
    const size_t n = a.size();
    for (size_t p = 0; p < n; ++p) {
        const double pivot = a[p][p];
        // Written as a negation so that a NaN pivot is refused as well.
        if (!(pivot > 0) || !std::isfinite(pivot)) return false;
        // The 1 stands for the identity's entry, so the division below leaves 1 / pivot here.
        // Dividing first would lose it.
        a[p][p] = 1;
        for (double& v : a[p])
            v /= pivot;
        for (size_t r = 0; r < n; ++r) {
            if (r == p) continue;
            const double f = a[r][p];
            // Cleared after its value is saved in f, so that the subtraction leaves -f / pivot,
            // the inverse's entry, in this column.
            a[r][p] = 0;
            for (size_t c = 0; c < n; ++c)
                a[r][c] -= f * a[p][c];
        }
    }
    return true;
}

// The middle of the potentials of the highest and the lowest measured current, V.
double CVfitHalfWavePotential(const TCVfitContext& ctx) {
    // The search stays within the common length, because the positions found in the current are
    // used to index the potentials.
    const size_t n = std::min(ctx.Current.size(), ctx.In.Ewe.size());
    if (n == 0) return 0;
    const auto [low, high] =
        std::minmax_element(ctx.Current.begin(), ctx.Current.begin() + static_cast<long>(n));
    return 0.5 * (ctx.In.Ewe[static_cast<size_t>(low - ctx.Current.begin())] +
                  ctx.In.Ewe[static_cast<size_t>(high - ctx.Current.begin())]);
}

} // namespace

// Each d weighs three neighbours by 1, -2 and 1, whose squares add up to the 6 in the divisor; a
// straight line gives d = 0. The values 0, 1, 0, 1 give d = -2 and 2, hence sqrt(8 / (6 * 2)) =
// 0.82.
double CVfitNoiseLevel(const std::vector<double>& values) {
    if (values.size() < 3) return 0;
    double sum = 0;
    for (size_t i = 1; i + 1 < values.size(); ++i) {
        const double d = values[i - 1] - 2 * values[i] + values[i + 1];
        sum += d * d;
    }
    return std::sqrt(sum / (6.0 * static_cast<double>(values.size() - 2)));
}

// Measured minus simulated, with the same choice between total and faradaic current as
// CVfitObjective. It describes whatever was simulated last, so the caller must have run the wanted
// values just before.
std::vector<double> CVfitResidual(const TCVfitContext& ctx) {
    const auto& simulated = ctx.Out.Total.empty() ? ctx.Out.Faradaic : ctx.Out.Total;
    const size_t n = std::min(ctx.Current.size(), simulated.size());
    std::vector<double> r(n);
    for (size_t i = 0; i < n; ++i)
        r[i] = ctx.Current[i] - simulated[i];
    return r;
}

std::vector<double> CVfitDeviations(TCVfitContext& ctx) {
    TCVfitParam& p = *ctx.Fit;
    const int32_t count = CVfitDimension(p);
    const auto m = static_cast<size_t>(count);
    // Starts as NaN throughout, so every early return below reports the errors as missing.
    std::vector<double> deviations(m, std::numeric_limits<double>::quiet_NaN());
    // p refers to the caller's record, which the moved simulations overwrite; this copy is what
    // puts it back.
    const TCVfitParam kept = p;
    const numerics::TSimplexPoint x = CVfitParamsToVector(p);
    // Fresh origins at the end point, not those of the simplex. A logarithmic value sits at 0 and
    // steps by a factor exp(0.001); a linear one sits at 1, so an E0 of 0.2 moves to 0.2002 and
    // 0.1998.
    const TCVfitCoordinates c = CVfitCoordinatesAt(p);
    const numerics::TSimplexPoint u = CVfitToSimplex(c, x, count);
    // The simulated current at the record's values, then moved by each value in turn.
    CVfitObjective(x, ctx);
    const std::vector<double> residual = CVfitResidual(ctx);
    const size_t n = residual.size();
    std::vector<std::vector<double>> jacobian(m, std::vector<double>(n, 0.0));
    try {
        for (size_t k = 0; k < m; ++k) {
            std::array<std::vector<double>, 2> sides;
            std::array<double, 2> at{};
            for (size_t side = 0; side < 2; ++side) {
                numerics::TSimplexPoint moved = u;
                moved[k] += side == 0 ? kCVfitDerivativeStep : -kCVfitDerivativeStep;
                // Each side begins from the untouched record, so a move of one value never carries
                // over into the next.
                p = kept;
                CVfitVectorToParams(CVfitFromSimplex(c, moved, count), p);
                // The value as the record stores it (a single): the step actually taken.
                at[side] = CVfitParamsToVector(p)[k];
                CVfitObjective(CVfitParamsToVector(p), ctx);
                sides[side] = CVfitResidual(ctx);
            }
            const double h = at[0] - at[1];
            // The step can vanish once rounded to a single. The throw goes to the handler below,
            // which also takes a failed simulation at a moved value: one bad column drops the
            // whole Jacobian, since the errors depend on all columns together.
            if (h == 0 || sides[0].size() != n || sides[1].size() != n) throw TCVsimError("no step");
            // The residual falls as the simulated current rises.
            for (size_t i = 0; i < n; ++i)
                jacobian[k][i] = (sides[1][i] - sides[0][i]) / h;
        }
    } catch (const std::exception&) {
        jacobian.clear();
    }
    // Done on success and on failure alike, so that the record and ctx.Out match again before any
    // return.
    p = kept;
    CVfitObjective(x, ctx);
    // With n equal to m the divisor n - m further down would be 0, and with fewer points the
    // unsigned difference would wrap.
    if (jacobian.empty() || n <= m) return deviations;
    std::vector<std::vector<double>> normal(m, std::vector<double>(m, 0.0));
    for (size_t a = 0; a < m; ++a)
        for (size_t b = 0; b <= a; ++b) {
            double sum = 0;
            for (size_t i = 0; i < n; ++i)
                sum += jacobian[a][i] * jacobian[b][i];
            normal[a][b] = normal[b][a] = sum;
        }
    // A value that the current does not follow gives a column of zeros and so a zero pivot; all
    // deviations then stay NaN, not just its own.
    if (!CVfitInvert(normal)) return deviations;
    double squares = 0;
    for (const double r : residual)
        squares += r * r;
    // The variance of the residual per degree of freedom: 1000 points and 3 values divide by 997.
    const double scale = squares / static_cast<double>(n - m);
    for (size_t k = 0; k < m; ++k)
        if (normal[k][k] >= 0) deviations[k] = std::sqrt(normal[k][k] * scale);
    return deviations;
}

// Gives at most three starts, built from the values the fit began with and not from where it
// ended. The list is empty when the selection holds neither a potential nor a positive value.
std::vector<numerics::TSimplexPoint> CVfitRetryStarts(const TCVfitContext& ctx,
                                                      const numerics::TSimplexPoint& start) {
    const TCVfitParam& p = *ctx.Fit;
    const auto m = static_cast<size_t>(CVfitDimension(p));
    numerics::TSimplexPoint centred = start;
    bool anyPotential = false;
    for (size_t k = 0; k < m; ++k)
        if (p.Selection[k] < kCVfitk0) {
            centred[k] = CVfitHalfWavePotential(ctx);
            anyPotential = true;
        }
    std::vector<numerics::TSimplexPoint> starts;
    // Without a selected potential this vector equals the first start, and running it would only
    // repeat that search.
    if (anyPotential) starts.push_back(centred);
    // A k0 of 0.01 is tried at 1 and then at 0.0001. All selected positive values move together,
    // each time from the centred start and not from the previous move.
    for (const double factor : {kCVfitRetryFactor, 1 / kCVfitRetryFactor}) {
        numerics::TSimplexPoint moved = centred;
        bool anyMoved = false;
        for (size_t k = 0; k < m; ++k)
            if (CVfitPositive(p.Selection[k]) && moved[k] > 0) {
                moved[k] *= factor;
                anyMoved = true;
            }
        if (anyMoved) starts.push_back(moved);
    }
    return starts;
}

std::vector<std::string> CVfitDeviationLines(const TCVfitParam& p, const std::vector<double>& deviations) {
    std::vector<std::string> lines;
    const numerics::TSimplexPoint x = CVfitParamsToVector(p);
    for (size_t k = 0; k < static_cast<size_t>(CVfitDimension(p)); ++k) {
        const uint8_t index = p.Selection[k];
        std::string caption;
        double scale = 1;
        // The per-step groups are five indices wide and begin at multiples of five, so the
        // remainder gives the step: index 7 is 7 % 5 + 1 = 3. Only the E0, k0 and af captions use
        // it.
        const std::string step = ", step " + std::to_string(index % kCVfitk0 + 1);
        if (index < kCVfitk0)
            caption = "E0 (V)" + step;
        else if (index < kCVfitaf)
            caption = "k0 (cm/s)" + step;
        else if (index < kCVfitD)
            caption = "af" + step;
        else if (index < kCVfitCA0)
            caption = std::string("D") + static_cast<char>('B' + index - kCVfitD) + " (cm\xB2/s)";
        else if (index == kCVfitCA0) {
            caption = "CA0 (mol/L)";
            scale = 1000; // stored in mol/cm3
        } else if (index == kCVfitDA)
            caption = "DA (cm\xB2/s)";
        else if (index == kCVfitRadius)
            caption = "Radius (cm)";
        else if (index == kCVfitTemperature)
            caption = "Temperature (\xB0"
                      "C)";
        else if (index == kCVfitRohm)
            caption = "R (ohm)";
        else {
            // The literal is split because a hex escape takes in every hex digit that follows, and
            // F is one; the C of the temperature caption is kept apart for the same reason.
            caption = "Double layer capacity (\xB5"
                      "F)";
            scale = 1e6; // stored in F
        }
        // A deviation list that is too short, such as the empty one after a plain calculation,
        // reads as NaN and prints as missing.
        const double deviation = k < deviations.size() ? deviations[k] : std::nan("");
        lines.push_back(caption + " = " + foundation::FormatSignificant(x[k] * scale, 4, false) +
                        " (dev. = " +
                        (std::isnan(deviation) ? std::string(kCVfitNoDeviation)
                                               : foundation::FormatSignificant(deviation * scale, 4, false)) +
                        ")");
    }
    return lines;
}

void CVfitVectorToParams(const numerics::TSimplexPoint& x, TCVfitParam& p) {
    // Values are rounded to single precision here, so reading them back with CVfitParamsToVector
    // can differ slightly from x.
    for (int32_t i = 0; i < CVfitDimension(p); ++i)
        if (float* f = CVfitField(p, p.Selection[static_cast<size_t>(i)])) *f = static_cast<float>(x[i]);
    // The product of one step is the reactant of the next, so both must carry one diffusion
    // coefficient: fitting the D at index 15 (DB of the first step) also moves DA of the second.
    // The first step keeps its own DA and CA0.
    for (size_t k = 1; k < p.Steps.size(); ++k) {
        p.Steps[k].DA = p.Steps[k - 1].DB;
        p.Steps[k].CA0 = 0;
    }
}

numerics::TSimplexPoint CVfitParamsToVector(const TCVfitParam& p) {
    numerics::TSimplexPoint x{};
    // CVfitField hands out a writable pointer, so a const record has to be read through a copy.
    TCVfitParam copy = p;
    for (int32_t i = 0; i < CVfitDimension(p); ++i)
        if (const float* f = CVfitField(copy, p.Selection[static_cast<size_t>(i)])) x[i] = *f;
    return x;
}

// After this call the record holds x, whether or not it was a good trial; callers that want the
// best or the original values must write them back.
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
        // An origin of 1 avoids dividing by 0 and lets a value that starts at 0 move in its own
        // units.
        c.Origin[k] = x[k] != 0 ? x[k] : 1;
        // A positive kind of value that starts at 0 or below has no logarithm and stays linear.
        c.Logarithmic[k] = CVfitPositive(p.Selection[k]) && x[k] > 0;
    }
    return c;
}

// With an origin of 0.01, a logarithmic 0.02 becomes ln 2 = 0.693, and CVfitFromSimplex turns that
// back into 0.01 * 2. Both must be given the same origins, and entries past count stay 0.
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
        // Set on the first call only. The record moves after each chunk, and new origins would
        // change what the vertices already stored in the simplex stand for.
        ctx.Coordinates = CVfitCoordinatesAt(*ctx.Fit);
    }
    s.objective = objective;
    s.userData = nullptr;
    s.ndim = n;
    s.ftol = ftol;
    // The start point is 0 in logarithmic coordinates and 1 in linear ones (0 for a zero start),
    // so a displacement of 0.01 is about 1 % of the value in either kind.
    if (firstCall)
        numerics::SimplexInit(s, CVfitToSimplex(ctx.Coordinates, CVfitParamsToVector(*ctx.Fit), n),
                              kCVfitAdditiveSimplex, kCVfitSimplexStep);
    TCVfitChunk chunk;
    int restarts = 0;
    for (;;) {
        const double before = s.Value(s.best);
        // Rebuilding the simplex is charged to the chunk too, so the count may already have passed
        // the budget; the bound keeps it from going negative.
        s.maxEvaluations = std::max(length - chunk.Evaluations, 0);
        numerics::SimplexMinimize(s);
        chunk.Evaluations += s.evaluations;
        if (!s.failed) break;
        // A trial the engine could not simulate: the simplex starts again, small, around its best vertex.
        restarts = s.Value(s.best) < before ? 0 : restarts + 1;
        // Any gain sets the count back to 0, so the chunk gives up on the fourth failure in a row
        // without one. If even the best vertex has no finite value, there is no point to rebuild
        // around.
        if (restarts > kCVfitMaxRestarts || !std::isfinite(s.Value(s.best))) {
            chunk.Stuck = true;
            break;
        }
        if (chunk.Evaluations >= length) break;
        // Taken as a copy, because the initialisation rewrites the simplex that holds this vertex.
        const numerics::TSimplexPoint best = s.Vertex(s.best);
        numerics::SimplexInit(s, best, kCVfitAdditiveSimplex, kCVfitSimplexStep);
        // A simplex in n dimensions has n + 1 vertices to evaluate: three fitted values cost 4.
        chunk.Evaluations += n + 1;
    }
    // The record still holds the last trial, so the best vertex is written over it. ctx.Out is not
    // refreshed here; RunCVfitStart does that.
    CVfitVectorToParams(CVfitFromSimplex(ctx.Coordinates, s.Vertex(s.best), n), *ctx.Fit);
    chunk.Spread = s.spread;
    chunk.Best = s.Value(s.best);
    chunk.Converged = !s.failed && (s.spread < ftol || chunk.Best == 0);
    return chunk;
}

int CVfitCurrentColumn(const datafiles::TFileVarRec& header, int& variable) {
    graphs::TStandardColumns columns;
    graphs::LocateStandardVariables(header, columns);
    // Column numbers count from 1 and values below 1 mean absent, hence the tests below and the
    // `current - 1` index into VarIds.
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
    const std::string missing =
        "Do not find Ewe, I, time and cycle variables into " + platform::ReadableName(fileName);
    if (!datafiles::OpenFileData(fileName, header, rec)) throw TCVsimError(missing);
    graphs::TStandardColumns columns;
    graphs::LocateStandardVariables(header, columns);
    int variable = 0;
    const int current = CVfitCurrentColumn(header, variable);
    if (current < 1) throw TCVsimError(missing);
    // Both ends are included and count from 0: first 100 and last 299 give 200 points. The check
    // comes before the context is cleared, so a refused file or range leaves the earlier data in
    // place, while a point that cannot be read leaves it partly filled.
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
    // The surface uses the record's radius at the time of loading, so ctx.Fit has to be set
    // beforehand; without it the grid keeps its default surface.
    if (ctx.Fit) ctx.Grid.A = ElectrodeSurface(ctx.Fit->Geometry, ctx.Fit->Radius);
    return variable;
}

bool CalculateCVfit(TCVfitContext& ctx, const TCVfitRunOptions& options, TCVfitProgress& result) {
    result = {};
    try {
        if (!ctx.Fit) throw TCVsimError("no fit parameters");
        if (options.Fit && ctx.Fit->Selection.empty()) throw TCVsimError("no variable to fit");
        // Without a clock the time stands at 0: the time limit is never reached and each chunk
        // keeps its budget of one evaluation.
        auto clock = options.ClockMs ? options.ClockMs : [] { return int64_t{0}; };
        const int64_t t0 = clock();
        if (!options.Fit) {
            result.Objective = CVfitObjective(CVfitParamsToVector(*ctx.Fit), ctx);
            if (options.AfterChunk) options.AfterChunk(result);
            return true;
        }
        // Saved before the first run overwrites the record, since the retry starts are derived
        // from it.
        const numerics::TSimplexPoint start = CVfitParamsToVector(*ctx.Fit);
        ECVfitEnd end = RunCVfitStart(ctx, options, clock, t0, result);
        result.Starts = 1;
        // How far the end lies above the noise of the data: the deviation of the residual over the noise
        // estimated from it (0 when the residual is at the rounding of noiseless data).
        const double currentRms = CVfitRms(ctx.Current);
        // Compares the whole misfit with its point-to-point scatter. A residual of 0.004 with a
        // noise of 0.001 gives 4, above the limit of 3: a smooth misfit remains. A noise of 0
        // under a real residual gives infinity, which also counts as far above.
        auto aboveNoise = [&](double& noise) {
            const std::vector<double> residual = CVfitResidual(ctx);
            noise = CVfitNoiseLevel(residual);
            const double rms = CVfitRms(residual);
            if (rms <= kCVfitNoiselessShare * currentRms) return 0.0;
            return noise > 0 ? rms / noise : std::numeric_limits<double>::infinity();
        };
        double ratio = aboveNoise(result.Noise);
        // Only a start that settled is worth retrying; one that ran out of iterations or time, or
        // was stopped, keeps its end.
        if (end == ECVfitEnd::Settled && ratio > kCVfitFarAboveNoise) {
            // The deepest end so far, kept while the fit tries again from the retry starts.
            TCVfitParam best = *ctx.Fit;
            TCVfitProgress deepest = result;
            for (const numerics::TSimplexPoint& retry : CVfitRetryStarts(ctx, start)) {
                if ((clock() - t0) / 1000 > ctx.Fit->MaxSeconds) break;
                // The next run takes its origins and first simplex from the record, so the retry
                // values must be in place before it.
                CVfitVectorToParams(retry, *ctx.Fit);
                ++result.Starts;
                end = RunCVfitStart(ctx, options, clock, t0, result);
                // Compared before the stop is acted on, so the end of a stopped start can still
                // win.
                if (result.Objective < deepest.Objective) {
                    best = *ctx.Fit;
                    deepest = result;
                }
                if (end == ECVfitEnd::Stopped) break;
                double noise = 0;
                // Judges the start just run, whose best simulation is still in ctx.Out. The
                // separate variable leaves result.Noise alone.
                if (end == ECVfitEnd::Settled && aboveNoise(noise) <= kCVfitFarAboveNoise) break;
            }
            // The deepest end is the fit's: shown once more when a later start ended elsewhere.
            const int32_t iterations = result.Iterations, starts = result.Starts;
            // An equal objective means that the last end shown is the one being kept, so the
            // callback need not run again.
            const bool shown = result.Objective == deepest.Objective;
            *ctx.Fit = best;
            result = deepest;
            // The copy of the deepest end carries the counts of its own moment; the totals over
            // all starts are put back.
            result.Iterations = iterations;
            result.Starts = starts;
            // ctx.Out may still belong to a later, worse start; the noise and ratio below need the
            // currents of the kept values.
            result.Objective = CVfitObjective(CVfitParamsToVector(*ctx.Fit), ctx);
            if (!shown && options.AfterChunk) options.AfterChunk(result);
            ratio = aboveNoise(result.Noise);
        }
        if (ratio > kCVfitFarAboveNoise) {
            result.Note =
                foundation::FormatPrintf("the residual lies %.3g", ratio) +
                " times above the noise of the data (" +
                (result.Starts > 1 ? "the deepest end of " + std::to_string(result.Starts) + " starts"
                                   : std::string("one start")) +
                "): the mechanism or the start values may not fit these data";
        }
        // Also reached after a stop or a limit, so those ends get standard errors too, and the
        // function returns true for them.
        result.Deviations = CVfitDeviations(ctx);
        if (!ctx.In.Ewe.empty()) result.EndFault = CVMechanismFault(*ctx.Fit, ctx.In.Ewe.front());
    } catch (const std::exception& e) {
        foundation::MyMessageBox(std::string(" CV Fit error : ") + e.what() + " !",
                                 foundation::kProductCaption, platform::MB_ICONWARNING);
        // The record is not put back on a fault: it keeps the values last written to it.
        return false;
    }
    return true;
}

} // namespace lu::simulation
