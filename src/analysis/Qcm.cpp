/*
 * Models a response over frequency as a ratio of polynomials in W = (2 pi f)², scaled by K = Ei²,
 * and fits its parameters to measured points. QcmCoefficients turns parameters into B to F, and
 * QcmSimulate evaluates the ratio, both for the file CalculateQcm writes and for the chi-square.
 * MinimizeQcmFit drives the fits: two methods solve linear equations for B to F and pass them to
 * QcmParamsFromCoefficients, the simplex varies the free parameters directly, and three
 * corrections adjust one parameter from the smallest measured point.
 */
#include "analysis/Qcm.h"

#include <cmath>
#include <stdexcept>

#include "analysis/FitSums.h"
#include "analysis/ResultFiles.h"
#include "numerics/VrMathSolvers.h"
#include "numerics/VrRandom.h"
#include "datafiles/VarIds.h"

namespace lu::analysis {

using namespace numerics;

namespace {

constexpr int kQcmUnknowns = 5;
constexpr uint8_t kQcmSimplexRelative = 1;
constexpr double kQcmSimplexStep = 0.01;
constexpr int kQcmParamCount = 6;

double QcmW(double f) {
    const double w = 2 * M_PI * f;
    return w * w;
}

// K W B + K W² C - y W D - y W² E - y W³ F = y - K
void QcmDesignRow(double k, double f, double y, numerics::DVector& row, double& rhs) {
    // Multiplying the ratio out by its denominator makes it linear in B to F, so a linear solver
    // can find them. The price is that the residual is weighted by that denominator. The columns
    // must keep the order B, C, D, E, F that QcmFromVector reads back.
    const double w = QcmW(f);
    row = {k * w, k * w * w, -y * w, -y * w * w, -y * w * w * w};
    rhs = y - k;
}

// The index order is also that of options.Free, so the two must change together. It returns a
// reference because the simplex writes trial and final values through it.
double& QcmParam(TQcmParams& p, int i) {
    switch (i) {
    case 0:
        return p.Ei;
    case 1:
        return p.R;
    case 2:
        return p.Rs;
    case 3:
        return p.L;
    case 4:
        return p.Cs;
    default:
        return p.Cp;
    }
}

// The first of equal minima wins. Empty input also gives 0, so callers must check for points
// before indexing with the result.
size_t QcmSmallest(const graphs::TTraceValueDynArray& measured) {
    size_t m = 0;
    for (size_t i = 1; i < measured.size(); ++i)
        if (measured[i].Y < measured[m].Y) m = i;
    return m;
}

TQcmCoefficients QcmFromVector(const numerics::DVector& x) {
    return {x[0], x[1], x[2], x[3], x[4]};
}

} // namespace

// Ei takes no part here; it enters through the k that callers pass to QcmSimulate.
TQcmCoefficients QcmCoefficients(const TQcmParams& p) {
    TQcmCoefficients c;
    const double cs2 = p.Cs * p.Cs, cp2 = p.Cp * p.Cp, r2 = p.R * p.R;
    c.B = p.Rs * p.Rs * cs2 - 2 * p.L * p.Cs;
    c.C = p.L * p.L * cs2;
    c.D = r2 * (p.Cp + p.Cs) * (p.Cp + p.Cs) + 2 * p.R * p.Rs * cs2 + p.Rs * p.Rs * cs2 - 2 * p.L * p.Cs;
    c.E = p.L * p.L * cs2 + r2 * r2 * cs2 * cp2 - 2 * r2 * p.L * p.Cs * p.Cp * (p.Cp + p.Cs);
    c.F = r2 * p.L * p.L * cs2 * cp2;
    return c;
}

void QcmSimulate(double k, const TQcmCoefficients& c, numerics::TRandomGenerator* noise, double level,
                 graphs::TTraceValueDynArray& points) {
    for (graphs::TTraceValue& pt : points) {
        const double w = QcmW(pt.X);
        pt.Y = k * (1 + c.B * w + c.C * w * w) / (1 + c.D * w + c.E * w * w + c.F * w * w * w);
        // Taking 0.5 off lets noise go both ways: a draw of 0.75 at level 4 adds 1, a draw of 0.25
        // takes 1 off.
        if (noise) pt.Y += (noise->Next() - 0.5) * level;
    }
}

bool QcmHeuristicFit(double k, const graphs::TTraceValueDynArray& measured, TQcmCoefficients& c) {
    const size_t n = measured.size();
    if (n < static_cast<size_t>(kQcmUnknowns)) return false;
    size_t m = QcmSmallest(measured);
    // A minimum at either end would repeat a point already picked and make the equations singular,
    // so the middle index is used instead.
    if (m == 0 || m == n - 1) m = (n - 1) / 2;
    // Both ends, the minimum and a point halfway on each side of it: with n = 11 and m = 4 the
    // picks are 0, 10, 4, 2 and 7.
    const size_t picks[kQcmUnknowns] = {0, n - 1, m, m / 2, m + (n - 1 - m) / 2};
    numerics::DMatrix a(kQcmUnknowns);
    numerics::DVector b(kQcmUnknowns);
    for (int r = 0; r < kQcmUnknowns; ++r)
        QcmDesignRow(k, measured[picks[r]].X, measured[picks[r]].Y, a[static_cast<size_t>(r)],
                     b[static_cast<size_t>(r)]);
    // The solver works in place: b goes in as the right-hand side and comes out as the solution. c
    // is left untouched on failure.
    if (!vrGaussJordan(a, b)) return false;
    c = QcmFromVector(b);
    return true;
}

bool QcmNormalEquationsFit(double k, const graphs::TTraceValueDynArray& measured, TQcmCoefficients& c) {
    if (measured.size() > static_cast<size_t>(kQcmMaxNlsePoints))
        throw std::runtime_error("Cannot process normal least square equation over 10000 points");
    // Accumulates the transposed design matrix times itself and times the right-hand side, so the
    // system stays 5 by 5 however many points there are.
    numerics::DMatrix ata(kQcmUnknowns, numerics::DVector(kQcmUnknowns, 0.0));
    numerics::DVector atb(kQcmUnknowns, 0.0), row;
    for (const graphs::TTraceValue& pt : measured) {
        double rhs = 0;
        QcmDesignRow(k, pt.X, pt.Y, row, rhs);
        for (size_t i = 0; i < kQcmUnknowns; ++i) {
            atb[i] += row[i] * rhs;
            for (size_t j = 0; j < kQcmUnknowns; ++j)
                ata[i][j] += row[i] * row[j];
        }
    }
    if (!vrGaussJordan(ata, atb)) return false;
    c = QcmFromVector(atb);
    return true;
}

void QcmParamsFromCoefficients(const TQcmCoefficients& c, TQcmParams& p) {
    // a stands for R L Cs Cp and b for L Cs, which is why a / (R b) yields Cp. R is taken from p
    // as known and, like Ei, left unchanged. fabs keeps the roots real when a fit returns a
    // negative coefficient.
    const double a = std::sqrt(std::fabs(c.F)), b = std::sqrt(std::fabs(c.C));
    // Cs has to be set first, as Rs and L divide by it.
    p.Cs = c.B * a / (2 * p.R * c.C) + (c.C - c.E) / (2 * p.R * a);
    p.Cp = a / (p.R * b);
    // B + 2 L Cs leaves Rs² Cs², hence the root divided by Cs.
    p.Rs = std::sqrt(std::fabs(c.B + 2 * b)) / p.Cs;
    p.L = b / p.Cs;
}

double QcmChiSquare(const TQcmParams& p, const graphs::TTraceValueDynArray& measured) {
    // Copying the measured points gives the simulation the same frequencies; their Y is
    // overwritten, without noise.
    graphs::TTraceValueDynArray computed = measured;
    QcmSimulate(p.Ei * p.Ei, QcmCoefficients(p), nullptr, 0, computed);
    return SumSquaredDiffY(measured, computed);
}

std::string CalculateQcm(const TQcmParams& p, const TQcmCoefficients* coefficients,
                         const TFrequencyRange& range, numerics::TRandomGenerator* noise, double level,
                         const std::string& fileName, bool askRewrite, bool& written) {
    written = false;
    graphs::TTraceValueDynArray points;
    std::string failure;
    if (!BuildFrequencyList(range, points, &failure)) return failure;
    // Coefficients given by the caller take precedence over those derived from p, but K still
    // comes from p.Ei.
    QcmSimulate(p.Ei * p.Ei, coefficients ? *coefficients : QcmCoefficients(p), noise, level, points);
    std::vector<std::vector<double>> columns(2);
    for (const graphs::TTraceValue& pt : points) {
        columns[0].push_back(pt.X);
        columns[1].push_back(pt.Y);
    }
    // A file that may not be written is no failure: the text is empty and written stays false, so
    // callers need both to tell the outcomes apart.
    if (!MayWriteResultFile(fileName, askRewrite)) return "";
    std::string why;
    if (!WriteResultFile(fileName, {datafiles::kVarFreq_Hz, datafiles::kVarAbsZ_Ohm}, columns, false, &why))
        return why.empty() ? "cannot write " + fileName : why;
    written = true;
    return "";
}

std::string QcmTooFewPoints(size_t points, const TQcmFitOptions& options) {
    size_t parameters = 0;
    if (options.Method == kQcmHeuristic || options.Method == kQcmNlse) {
        parameters = kQcmUnknowns;
        // Five points suffice here, as there are five unknowns.
        if (points >= parameters) return {};
        return std::to_string(points) + (points == 1 ? " point is" : " points are") +
               " too few to determine the " + std::to_string(parameters) + " coefficients B, C, D, E and F";
    }
    if (options.Method != kQcmSimplex) return {};
    for (const bool free : options.Free)
        parameters += free ? 1 : 0;
    // The simplex needs more points than free parameters: three points for three parameters are
    // refused, four are accepted.
    if (points > parameters) return {};
    return std::to_string(points) + (points == 1 ? " point is" : " points are") + " too few to fit " +
           std::to_string(parameters) + (parameters == 1 ? " parameter" : " parameters");
}

void MinimizeQcmFit(TQcmParams& p, const graphs::TTraceValueDynArray& measured, const TQcmFitOptions& options,
                    const std::function<void(double chi, double spread, int32_t evaluations)>& show) {
    std::vector<int> free;
    for (int i = 0; i < kQcmParamCount; ++i)
        if (options.Free[i]) free.push_back(i);
    if (free.empty()) throw std::runtime_error("no variable selected");
    if (const std::string tooFew = QcmTooFewPoints(measured.size(), options); !tooFew.empty())
        throw std::runtime_error(tooFew);
    const double startChi = QcmChiSquare(p, measured);
    // The simplex runs in passes so that show can report progress. With Refresh 100 and
    // MaxEvaluations 250 the passes get budgets of 100, 200 and 250, unless the spread falls below
    // Ftol sooner.
    int32_t budget = options.Refresh, total = 0;
    numerics::SimplexState state;
    bool first = true;
    for (;;) {
        budget = std::min(budget, options.MaxEvaluations);
        double chi = startChi, spread = -1;
        int32_t evaluations = 0;
        const double k = p.Ei * p.Ei;
        TQcmCoefficients c;
        const size_t m = measured.empty() ? 0 : QcmSmallest(measured);
        switch (options.Method) {
        case kQcmRandomize:
            throw std::runtime_error("Method not implemented yet");
        case kQcmHeuristic:
            if (!QcmHeuristicFit(k, measured, c)) throw std::runtime_error("vrGaussJordan() failed");
            QcmParamsFromCoefficients(c, p);
            break;
        case kQcmNlse:
            if (!QcmNormalEquationsFit(k, measured, c)) throw std::runtime_error("vrGaussJordan() failed");
            QcmParamsFromCoefficients(c, p);
            break;
        case kQcmSimplex: {
            const TQcmParams stored = p;
            // Set up on the first pass only; later passes resume from the vertices kept in state.
            if (first) {
                state = numerics::SimplexState{};
                state.ndim = static_cast<int32_t>(free.size());
                state.ftol = options.Ftol;
                numerics::TSimplexPoint start{};
                for (size_t i = 0; i < free.size(); ++i)
                    start[i] = QcmParam(p, free[i]);
                // stored is captured by value, so parameters that are not free keep their starting
                // values while p is updated between passes. free and measured are captured by
                // reference and must outlive the minimisation.
                state.objective = [&free, &measured, stored](const numerics::TSimplexPoint& v, void*) {
                    TQcmParams trial = stored;
                    for (size_t i = 0; i < free.size(); ++i)
                        QcmParam(trial, free[i]) = v[i];
                    return QcmChiSquare(trial, measured);
                };
                state.maxEvaluations = budget;
                numerics::SimplexInit(state, start, kQcmSimplexRelative, kQcmSimplexStep);
            }
            state.maxEvaluations = budget;
            numerics::SimplexMinimize(state);
            // Vertices are numbered from 1, and a simplex in ndim dimensions has ndim + 1 of them.
            // The best one is copied to p after each pass, so p is current when show is called.
            int32_t best = 1;
            for (int32_t v = 2; v <= state.ndim + 1; ++v)
                if (state.Value(v) < state.Value(best)) best = v;
            for (size_t i = 0; i < free.size(); ++i)
                QcmParam(p, free[i]) = state.Vertex(best)[i];
            chi = state.Value(best);
            spread = state.spread;
            // Each pass counts its evaluations from 0 (the minimiser resets the count).
            evaluations = state.evaluations;
            break;
        }
        case kQcmCorrRs:
            if (!measured.empty()) {
                // Solves root = Ei Rs / (R + Rs) for Rs: with Ei = 10, R = 90 and root = 1, Rs is
                // 90 / 9 = 10.
                const double root = std::sqrt(measured[m].Y);
                p.Rs = root * p.R / (p.Ei - root);
            }
            break;
        case kQcmCorrL:
            // Places the series resonance, W L Cs = 1, at the frequency of the smallest point; the
            // next case solves the same relation for Cs.
            if (!measured.empty()) p.L = 1 / (QcmW(measured[m].X) * p.Cs);
            break;
        case kQcmCorrCs:
            if (!measured.empty()) p.Cs = 1 / (QcmW(measured[m].X) * p.L);
            break;
        default:
            throw std::runtime_error("Method not implemented yet");
        }
        first = false;
        total += evaluations;
        if (show) show(chi, spread, total);
        // The other methods are done after a single pass.
        if (options.Method != kQcmSimplex) break;
        if (evaluations > options.MaxEvaluations || spread < options.Ftol || budget >= options.MaxEvaluations)
            break;
        budget += options.Refresh;
    }
}

} // namespace lu::analysis
