#include "analysis/TafelFit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>

#include "analysis/LinearRegression.h"
#include "analysis/ResultFiles.h"
#include "catalogue/TechniqueTables.h"
#include "foundation/CodeConverters.h"
#include "numerics/VrMathMinimisers.h"
#include "numerics/VrMathSolvers.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarIds.h"

namespace lu::analysis {

using namespace numerics;

namespace {

constexpr int kTafelMinPoints = 10, kTafelEdgePoints = 5;
constexpr double kTafelNear = 0.08, kTafelFar = 0.2;
constexpr int kTafelMinRangeGap = 4;
constexpr double kTafelQuestionSpan = 0.38, kTafelQuestionSide = 0.15;
constexpr double kTafelLinearR = 0.9, kTafelLinearQuality = 90;
constexpr uint8_t kTafelCodeEcorr = 1, kTafelCodeIcorr = 2, kTafelCodeBa = 3, kTafelCodeBc = 4;
constexpr double kTafelSimplexStep = 0.01;
constexpr uint8_t kTafelSimplexRelative = 1;
// The smallest tenth of the nonzero readings share the largest weight of the chi-square.
constexpr size_t kTafelFloorShare = 10;
constexpr double kTafelKmmpy = 3272, kTafelKmpy = 128800;

// A reading of exactly 0 is a dropped sample, not a measured current: the log|I| plot cannot show it and
// the fit leaves it out as well (one such reading where the law predicts tens of µA would otherwise weigh
// as much as hundreds of good ones).
bool TafelCounts(const TTafelSample& s) {
    return (s.Mode < 0 || s.Mode == kTafelFittedMode) && s.I != 0 && !s.AtRangeLimit;
}

// A reading within this share of its range's full scale is at the limit (the full scale as the instrument
// stores it, a 32-bit value).
constexpr double kTafelRangeLimitShare = 1 - 1e-5;

// A reading that counts, as the chi-square takes it: Ewe (mV), Imeas (µA) and the factor of its residual,
// 1 / (max(|Imeas|, floor) + 1e-9).
struct TTafelPoint {
    double E = 0, I = 0, Weight = 0;
};

std::vector<TTafelPoint> TafelPoints(const TTafelSamples& samples) {
    const double least = TafelCurrentFloor(samples);
    std::vector<TTafelPoint> points;
    points.reserve(samples.size());
    for (const TTafelSample& s : samples) {
        if (!TafelCounts(s)) continue;
        const double measured = s.I * 1000.0;
        points.push_back({s.E * 1000.0, measured, 1 / (std::max(std::fabs(measured), least) + 1e-9)});
    }
    return points;
}

// The law's shape f = 10^(eta / ba) - 10^(-eta / bc) at each point into `shape`, and the sums of the Icorr
// of least squares, over the residuals as the chi-square weighs them: sum w^2 Imeas f and sum w^2 f^2.
void TafelShape(const std::vector<TTafelPoint>& points, double ecorr, double ba, double bc,
                std::vector<double>& shape, double& sumIf, double& sumFf) {
    const double a = std::log(10.0) / ba, c = std::log(10.0) / bc;
    shape.resize(points.size());
    sumIf = sumFf = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        const double eta = points[k].E - ecorr;
        const double f = std::exp(a * eta) - std::exp(-c * eta);
        const double w2 = points[k].Weight * points[k].Weight;
        shape[k] = f;
        sumIf += w2 * points[k].I * f;
        sumFf += w2 * f * f;
    }
}

double TafelSum(const std::vector<TTafelPoint>& points, const std::vector<double>& shape, double icorr) {
    double sum = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        const double r = (points[k].I - icorr * shape[k]) * points[k].Weight;
        sum += r * r;
    }
    return sum;
}

// The Icorr of least squares from the sums; false when it is not finite.
bool TafelIcorrOfSums(double sumIf, double sumFf, double& icorr) {
    if (!std::isfinite(sumIf) || !std::isfinite(sumFf) || sumFf == 0) return false;
    const double value = sumIf / sumFf;
    if (!std::isfinite(value)) return false;
    icorr = value;
    return true;
}

// Minimize's objective over the counted readings of the samples, read once: the values of the simplex
// (or of the refinement) applied to the stored ones, Icorr by least squares when asked, all four held as
// 32-bit floats, and the chi-square there.
struct TTafelObjective {
    std::vector<TTafelPoint> Points;
    std::vector<double> Shape;
    TTafelValues Stored;
    std::vector<uint8_t> Codes;
    bool LeastSquaresIcorr = false;

    // The stored values with position k of `p` in the parameter of code k (Ecorr, or the logarithm of
    // Icorr, beta a or beta c).
    template <class TPoint> TTafelValues Apply(const TPoint& p) const {
        TTafelValues v = Stored;
        for (size_t k = 0; k < Codes.size(); ++k) {
            switch (Codes[k]) {
            case kTafelCodeEcorr:
                v.Ecorr = static_cast<float>(p[k]);
                break;
            case kTafelCodeIcorr:
                v.Icorr = static_cast<float>(std::exp(p[k]));
                break;
            case kTafelCodeBa:
                v.Ba = static_cast<float>(std::exp(p[k]));
                break;
            case kTafelCodeBc:
                v.Bc = static_cast<float>(std::exp(p[k]));
                break;
            default:
                break;
            }
        }
        return v;
    }
    // The chi-square at the values (kTafelNoChiSquare when it is not finite or a coefficient is 0); with
    // the least-squares switch, Icorr becomes (and the stored Icorr is updated to) the least-squares value
    // when there is one.
    double At(TTafelValues& v) {
        if (v.Ba == 0 || v.Bc == 0) return kTafelNoChiSquare;
        double sumIf = 0, sumFf = 0;
        TafelShape(Points, v.Ecorr, v.Ba, v.Bc, Shape, sumIf, sumFf);
        double icorr = 0;
        if (LeastSquaresIcorr && TafelIcorrOfSums(sumIf, sumFf, icorr))
            Stored.Icorr = static_cast<float>(icorr);
        if (LeastSquaresIcorr) v.Icorr = Stored.Icorr;
        const double sum = TafelSum(Points, Shape, v.Icorr);
        return std::isfinite(sum) ? sum : kTafelNoChiSquare;
    }
};

// The refinement after the simplex: Levenberg-Marquardt on the objective's residuals in the simplex's
// coordinates x (one a code: Ecorr, ln beta a, ln beta c; the values of no code and, without the
// least-squares switch, Icorr held at the stored ones), with their exact derivatives, in 64-bit values. The
// simplex ends on the user's relative error or evaluations, or where the values of its vertices, held as
// 32-bit floats, no longer differ: short of the minimum when it ended on the first two, or flattened across
// a narrow valley. False when no step lowers the sum (x then unchanged).
constexpr int kTafelPolishIterations = 100;
constexpr double kTafelPolishFirstDamping = 1e-3, kTafelPolishDampingCeiling = 1e16;
// Steps that lower the sum by less than this fraction of it, twice in a row, end the refinement.
constexpr double kTafelPolishSettled = 1e-13;
constexpr int kTafelPolishSettledSteps = 2;

class TTafelPolish {
public:
    explicit TTafelPolish(const TTafelObjective& objective) : Objective(objective) {}

    bool Run(std::vector<double>& x) {
        const size_t n = Objective.Codes.size(), m = Objective.Points.size();
        if (n == 0 || m == 0 || x.size() != n) return false;
        for (const uint8_t code : Objective.Codes)
            if (code != kTafelCodeEcorr && code != kTafelCodeBa && code != kTafelCodeBc) return false;
        std::vector<double> r, jac, trialR, trialJac, trial(n);
        double sum = Evaluate(x, r, jac);
        if (!std::isfinite(sum)) return false;
        double damping = kTafelPolishFirstDamping;
        bool moved = false;
        int settled = 0;
        numerics::DMatrix a(n, numerics::DVector(n));
        numerics::DVector g(n);
        for (int iteration = 0; iteration < kTafelPolishIterations && settled < kTafelPolishSettledSteps;
             ++iteration) {
            // The normal matrix J^T J and the gradient J^T r.
            for (size_t p = 0; p < n; ++p) {
                g[p] = 0;
                for (size_t q = 0; q < n; ++q)
                    a[p][q] = 0;
            }
            for (size_t i = 0; i < m; ++i)
                for (size_t p = 0; p < n; ++p) {
                    g[p] += jac[i * n + p] * r[i];
                    for (size_t q = 0; q <= p; ++q)
                        a[p][q] += jac[i * n + p] * jac[i * n + q];
                }
            bool accepted = false;
            while (!accepted && damping <= kTafelPolishDampingCeiling) {
                numerics::DMatrix damped = a;
                numerics::DVector b(n);
                for (size_t p = 0; p < n; ++p) {
                    for (size_t q = p + 1; q < n; ++q)
                        damped[p][q] = damped[q][p];
                    damped[p][p] = a[p][p] * (1 + damping) + (a[p][p] == 0 ? damping : 0);
                    b[p] = -g[p];
                }
                if (!Solve(damped, b)) {
                    damping *= 10;
                    continue;
                }
                // The decrease the linear model promises: a step that promises less than the sum's rounding
                // has nothing left to find.
                double promised = 0;
                for (size_t p = 0; p < n; ++p) {
                    trial[p] = x[p] + b[p];
                    double ab = 0;
                    for (size_t q = 0; q < n; ++q)
                        ab += (q <= p ? a[p][q] : a[q][p]) * b[q];
                    promised -= 2 * g[p] * b[p] + b[p] * ab;
                }
                if (promised <= kTafelPolishSettled * sum) return moved;
                const double reached = Evaluate(trial, trialR, trialJac);
                if (!(reached < sum)) {
                    damping *= 10;
                    continue;
                }
                settled = sum - reached <= kTafelPolishSettled * sum ? settled + 1 : 0;
                x = trial;
                sum = reached;
                r.swap(trialR);
                jac.swap(trialJac);
                damping = std::max(damping / 10, std::numeric_limits<double>::min());
                accepted = moved = true;
            }
            if (!accepted) break;
        }
        return moved;
    }

private:
    // The solution of the n x n system a y = b into b.
    static bool Solve(numerics::DMatrix& a, numerics::DVector& b) {
        if (b.size() == 1) {
            if (a[0][0] == 0) return false;
            b[0] /= a[0][0];
            return std::isfinite(b[0]);
        }
        return numerics::vrGaussJordan(a, b);
    }

    // The sum at x, with the residuals and their derivatives (r[i], jac[i n + p]); not finite when it
    // cannot be computed there.
    double Evaluate(const std::vector<double>& x, std::vector<double>& r, std::vector<double>& jac) {
        const std::vector<uint8_t>& codes = Objective.Codes;
        const std::vector<TTafelPoint>& points = Objective.Points;
        const size_t n = codes.size(), m = points.size();
        double ecorr = Objective.Stored.Ecorr, ba = Objective.Stored.Ba, bc = Objective.Stored.Bc;
        for (size_t p = 0; p < n; ++p) {
            if (codes[p] == kTafelCodeEcorr) ecorr = x[p];
            if (codes[p] == kTafelCodeBa) ba = std::exp(x[p]);
            if (codes[p] == kTafelCodeBc) bc = std::exp(x[p]);
        }
        const double ka = std::log(10.0) / ba, kc = std::log(10.0) / bc;
        // The shape f and its derivatives by each coordinate.
        Shape.resize(m);
        Slopes.resize(m * n);
        double sumIf = 0, sumFf = 0;
        std::vector<double> sumIdf(n, 0.0), sumFdf(n, 0.0);
        for (size_t i = 0; i < m; ++i) {
            const double eta = points[i].E - ecorr;
            const double up = std::exp(ka * eta), down = std::exp(-kc * eta);
            const double f = up - down, w2 = points[i].Weight * points[i].Weight;
            Shape[i] = f;
            sumIf += w2 * points[i].I * f;
            sumFf += w2 * f * f;
            for (size_t p = 0; p < n; ++p) {
                double d = 0;
                if (codes[p] == kTafelCodeEcorr) d = -(ka * up + kc * down);
                if (codes[p] == kTafelCodeBa) d = -ka * eta * up;
                if (codes[p] == kTafelCodeBc) d = -kc * eta * down;
                Slopes[i * n + p] = d;
                sumIdf[p] += w2 * points[i].I * d;
                sumFdf[p] += w2 * f * d;
            }
        }
        double icorr = Objective.Stored.Icorr;
        std::vector<double> icorrSlope(n, 0.0);
        if (Objective.LeastSquaresIcorr) {
            if (!TafelIcorrOfSums(sumIf, sumFf, icorr)) return std::numeric_limits<double>::infinity();
            for (size_t p = 0; p < n; ++p)
                icorrSlope[p] = (sumIdf[p] - 2 * icorr * sumFdf[p]) / sumFf;
        }
        r.resize(m);
        jac.resize(m * n);
        double sum = 0;
        for (size_t i = 0; i < m; ++i) {
            const double w = points[i].Weight;
            r[i] = (points[i].I - icorr * Shape[i]) * w;
            sum += r[i] * r[i];
            for (size_t p = 0; p < n; ++p)
                jac[i * n + p] = -w * (icorrSlope[p] * Shape[i] + icorr * Slopes[i * n + p]);
        }
        return std::isfinite(sum) ? sum : std::numeric_limits<double>::infinity();
    }

    const TTafelObjective& Objective;
    std::vector<double> Shape, Slopes;
};

// A sweep turns where the potential comes back by more than this (V) from the farthest it reached.
constexpr double kTafelTurn = 0.005;

// The sweeps of the points in order (first and last point of each; a turn's point ends one and starts the
// next): a sweep ends where the potential comes back by more than `turn` from the farthest it reached.
template <class TPotential>
std::vector<std::pair<int, int>> TafelSweeps(const TPotential& potential, int count, double turn) {
    std::vector<std::pair<int, int>> sweeps;
    int start = 0, farthest = 0, way = 0;
    for (int i = 1; i < count; ++i) {
        if (way == 0) {
            if (std::fabs(potential(i) - potential(start)) > turn) {
                way = potential(i) > potential(start) ? 1 : -1;
                farthest = i;
            }
            continue;
        }
        const double beyond = (potential(i) - potential(farthest)) * way;
        if (beyond >= 0) {
            farthest = i;
        } else if (-beyond > turn) {
            sweeps.emplace_back(start, farthest);
            start = farthest;
            way = -way;
            farthest = i;
        }
    }
    if (count > 0) sweeps.emplace_back(start, count - 1);
    return sweeps;
}

} // namespace

bool TafelReadingAtRangeLimit(double currentMa, double rangeCode) {
    if (!std::isfinite(currentMa) || !std::isfinite(rangeCode) || rangeCode != std::trunc(rangeCode) ||
        std::fabs(rangeCode) > std::numeric_limits<int32_t>::max())
        return false;
    const foundation::TCodeEntry* range =
        foundation::IRangeCodes().FindKCode(static_cast<int32_t>(rangeCode));
    if (!range || !(range->Value > 0)) return false;
    return std::fabs(currentMa) >= 1000.0 * range->Value * kTafelRangeLimitShare;
}

std::vector<bool> TafelHeldEndRuns(const std::vector<double>& currents) {
    constexpr size_t kHeldRun = 3;
    std::vector<bool> held(currents.size(), false);
    double largest = 0;
    for (double c : currents)
        if (std::isfinite(c)) largest = std::max(largest, std::fabs(c));
    if (!(largest > 0)) return held;
    const size_t n = currents.size();
    // From one end (step +1 from the first reading, -1 from the last): the readings equal to the end's.
    auto mark = [&](size_t end, bool forward) {
        if (std::fabs(currents[end]) != largest) return;
        size_t run = 0;
        while (run < n && std::fabs(currents[forward ? run : n - 1 - run]) == largest)
            ++run;
        if (run < kHeldRun) return;
        for (size_t k = 0; k < run; ++k)
            held[forward ? k : n - 1 - k] = true;
    };
    if (n == 0) return held;
    mark(0, true);
    mark(n - 1, false);
    return held;
}

int TafelRangeColumn(const datafiles::TFileVarRec& header, const datafiles::TDataFileRec& rec) {
    if (!catalogue::IsOwnTechnique(rec.ExpCode)) return 0;
    for (size_t k = 0; k < header.NbVar && k < header.VarIds.size(); ++k)
        if (header.VarIds[k] == datafiles::kVarIRange) return static_cast<int>(k) + 1;
    return 0;
}

std::vector<bool> TafelPointsAtRangeLimit(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                                          int currentColumn, int rangeColumn,
                                          const graphs::TTraceValueDynArray& points) {
    std::vector<bool> atLimit(points.size(), false);
    if (currentColumn < 1) return atLimit;
    std::vector<double> currents(points.size(), 0.0);
    for (size_t i = 0; i < points.size(); ++i) {
        double current = 0, range = 0;
        if (!datafiles::GetPointValue(points[i].DataIndex, currentColumn, header, rec, current)) continue;
        currents[i] = current;
        if (rangeColumn > 0 && datafiles::GetPointValue(points[i].DataIndex, rangeColumn, header, rec, range))
            atLimit[i] = TafelReadingAtRangeLimit(current, range);
    }
    const std::vector<bool> runs = TafelHeldEndRuns(currents);
    for (size_t i = 0; i < atLimit.size(); ++i)
        atLimit[i] = atLimit[i] || runs[i];
    return atLimit;
}

bool ReadTafelSamples(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int eweColumn,
                      int currentColumn, int modeColumn, int32_t first, int32_t last, TTafelSamples& samples,
                      int rangeColumn) {
    samples.clear();
    if (first < 0 || last < first || last >= header.NbPoints || eweColumn < 1 || currentColumn < 1)
        return false;
    samples.reserve(static_cast<size_t>(last - first + 1));
    for (int32_t i = first; i <= last; ++i) {
        TTafelSample s;
        double e = 0, current = 0;
        if (!datafiles::GetPointValue(i, eweColumn, header, rec, e) ||
            !datafiles::GetPointValue(i, currentColumn, header, rec, current))
            return false;
        s.E = static_cast<float>(e);
        s.I = current;
        s.DataIndex = i;
        if (modeColumn > 0) {
            double mode = 0;
            if (!datafiles::GetPointValue(i, modeColumn, header, rec, mode)) return false;
            s.Mode = static_cast<int>(mode) & 3;
        }
        if (rangeColumn > 0) {
            double range = 0;
            if (!datafiles::GetPointValue(i, rangeColumn, header, rec, range)) return false;
            s.AtRangeLimit = TafelReadingAtRangeLimit(current, range);
        }
        samples.push_back(s);
    }
    std::vector<double> currents(samples.size());
    std::transform(samples.begin(), samples.end(), currents.begin(),
                   [](const TTafelSample& s) { return s.I; });
    const std::vector<bool> runs = TafelHeldEndRuns(currents);
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k].AtRangeLimit = samples[k].AtRangeLimit || runs[k];
    return true;
}

double TafelCurrentFloor(const TTafelSamples& samples) {
    std::vector<double> currents;
    currents.reserve(samples.size());
    for (const TTafelSample& s : samples)
        if (TafelCounts(s) && std::isfinite(s.I)) currents.push_back(std::fabs(s.I) * 1000.0);
    if (currents.empty()) return 0;
    const auto rank = currents.begin() + static_cast<std::ptrdiff_t>(currents.size() / kTafelFloorShare);
    std::nth_element(currents.begin(), rank, currents.end());
    return *rank;
}

bool TafelChiSquare(const TTafelSamples& samples, double ecorr, double icorr, double ba, double bc,
                    double& chiSquare) {
    chiSquare = 0;
    if (ba == 0 || bc == 0) return false;
    const std::vector<TTafelPoint> points = TafelPoints(samples);
    std::vector<double> shape;
    double sumIf = 0, sumFf = 0;
    TafelShape(points, ecorr, ba, bc, shape, sumIf, sumFf);
    const double sum = TafelSum(points, shape, icorr);
    if (!std::isfinite(sum)) {
        chiSquare = kTafelNoChiSquare;
        return false;
    }
    chiSquare = sum;
    return true;
}

bool TafelBestIcorr(const TTafelSamples& samples, double ecorr, double ba, double bc, double& icorr) {
    if (ba == 0 || bc == 0) return false;
    std::vector<double> shape;
    double sumIf = 0, sumFf = 0;
    TafelShape(TafelPoints(samples), ecorr, ba, bc, shape, sumIf, sumFf);
    return TafelIcorrOfSums(sumIf, sumFf, icorr);
}

double TafelCurrent(double ewe, double ecorr, double icorr, double ba, double bc) {
    if (ba == 0 || bc == 0) return 0;
    const double eta = 1000.0 * ewe - ecorr;
    const double value = icorr * 0.001 * (std::pow(10.0, eta / ba) - std::pow(10.0, -eta / bc));
    return std::isfinite(value) ? value : 0;
}

bool FindTafelRanges(const graphs::TTraceValueDynArray& points, bool reprA, double voltScale, int32_t& first1,
                     int32_t& last1, int32_t& first2, int32_t& last2, std::string& message,
                     const std::vector<bool>& atRangeLimit, int* minimum) {
    message.clear();
    const int count = static_cast<int>(points.size());
    if (count < kTafelMinPoints) {
        message = "Not enough points selected for fitting !";
        return false;
    }
    auto potential = [&](int i) {
        return reprA ? points[static_cast<size_t>(i)].X : points[static_cast<size_t>(i)].Y;
    };
    auto logI = [&](int i) {
        return reprA ? points[static_cast<size_t>(i)].Y : points[static_cast<size_t>(i)].X;
    };
    int pos = 0;
    for (int i = 1; i < count; ++i)
        if (logI(i) < logI(pos)) pos = i;
    // A cyclic scan crosses zero current on several sweeps, some of them cut short (the first one, from the
    // start potential): the smallest |I| of the sweeps that reach 200 mV on either side of theirs.
    const double near = kTafelNear * voltScale, far = kTafelFar * voltScale;
    const std::vector<std::pair<int, int>> sweeps = TafelSweeps(potential, count, kTafelTurn * voltScale);
    int best = -1;
    for (const auto& [first, last] : sweeps) {
        if (sweeps.size() < 2) break;
        int m = first;
        double low = potential(first), high = low;
        for (int i = first; i <= last; ++i) {
            if (logI(i) < logI(m)) m = i;
            low = std::min(low, potential(i));
            high = std::max(high, potential(i));
        }
        if (potential(m) - low >= far && high - potential(m) >= far && (best < 0 || logI(m) < logI(best)))
            best = m;
    }
    if (best >= 0) pos = best;
    if (minimum) *minimum = pos;
    if (pos < kTafelEdgePoints || pos > count - kTafelEdgePoints - 1) {
        message = "Cannot find the corrosion potential on the points selected !";
        return false;
    }
    // The points around the minimum up to the first reading on either side that its current range held at
    // the limit: the ranges take no such reading (a whole side of held readings would draw its line through
    // the limit rather than the curve).
    auto held = [&](int i) {
        return static_cast<size_t>(i) < atRangeLimit.size() && atRangeLimit[static_cast<size_t>(i)];
    };
    int lowest = pos, highest = pos;
    while (lowest > 0 && !held(lowest - 1))
        --lowest;
    while (highest < count - 1 && !held(highest + 1))
        ++highest;
    // Only the sweep through the minimum: a cyclic scan passes the same potentials again the other way with
    // other currents, and a range reaching into that scan draws its line through both.
    for (const auto& [first, last] : sweeps)
        if (first <= pos && pos <= last) {
            lowest = std::max(lowest, first);
            highest = std::min(highest, last);
            break;
        }
    if (pos - lowest < kTafelEdgePoints || highest - pos < kTafelEdgePoints) {
        message = "Cannot find the corrosion potential on the points selected !";
        return false;
    }
    int cFirst = lowest, cLast = lowest + (pos - lowest) / 2;
    int aFirst = pos + (highest - pos) / 2, aLast = highest;
    int c200 = -1, c80 = -1;
    for (int i = pos; i >= lowest; --i) {
        const double d = std::fabs(potential(i) - potential(pos));
        if (d <= far) c200 = i;
        if (d <= near) c80 = i;
    }
    if (c200 >= 0 && c80 >= 0 && c200 != c80 && std::abs(c80 - c200) > kTafelMinRangeGap) {
        cFirst = c200;
        cLast = c80;
    }
    int a80 = -1, a200 = -1;
    for (int i = pos; i <= highest; ++i) {
        const double d = std::fabs(potential(i) - potential(pos));
        if (d <= near) a80 = i;
        if (d <= far) a200 = i;
    }
    if (a80 >= 0 && a200 >= 0 && a80 != a200 && std::abs(a200 - a80) > kTafelMinRangeGap) {
        aFirst = a80;
        aLast = a200;
    }
    auto traceIndex = [&](int i) { return points[static_cast<size_t>(i)].TraceIndex; };
    first1 = std::min(traceIndex(cFirst), traceIndex(cLast));
    last1 = std::max(traceIndex(cFirst), traceIndex(cLast));
    first2 = std::min(traceIndex(aFirst), traceIndex(aLast));
    last2 = std::max(traceIndex(aFirst), traceIndex(aLast));
    return true;
}

bool TafelConstruction(double slope1, double offset1, double slope2, double offset2, bool reprA,
                       TTafelConstruction& r) {
    r = {};
    const double x = (offset2 - offset1) / (slope1 - slope2);
    const double y = offset1 + slope1 * x;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    r.X = x;
    r.Y = y;
    double s1 = slope1, s2 = slope2;
    if (reprA) {
        r.Ecorr = x;
        r.LogIcorr = y;
    } else {
        r.Ecorr = y;
        r.LogIcorr = x;
        s1 = 1.0 / slope1;
        s2 = 1.0 / slope2;
    }
    if (s1 < 0 && s2 > 0) {
        r.Bc = std::fabs(1000.0 / s1);
        r.Ba = std::fabs(1000.0 / s2);
    } else if (s1 > 0 && s2 < 0) {
        r.Bc = std::fabs(1000.0 / s2);
        r.Ba = std::fabs(1000.0 / s1);
    }
    return std::isfinite(r.Ba) && std::isfinite(r.Bc);
}

bool TafelLinesOf(double ecorr, double icorr, double ba, double bc, double voltFactor, double currentFactor,
                  bool reprA, TTafelLines& lines) {
    const double logI = std::log10(icorr / 1000.0);
    double cs = -1000.0 / bc * voltFactor, co = logI + ecorr / bc - std::log10(currentFactor);
    double as = 1000.0 / ba * voltFactor, ao = logI - ecorr / ba - std::log10(currentFactor);
    if (!reprA) {
        co = -co / cs;
        cs = 1.0 / cs;
        ao = -ao / as;
        as = 1.0 / as;
    }
    lines = {cs, co, as, ao};
    return std::isfinite(cs) && std::isfinite(co) && std::isfinite(as) && std::isfinite(ao);
}

bool CorrosionRate(double eqWeight, double icorr, double density, double surface, bool mmpy, double& rate) {
    if (density == 0 || surface == 0) return false;
    rate = eqWeight * icorr * 1e-6 * (mmpy ? kTafelKmmpy : kTafelKmpy) / (density * surface);
    return std::isfinite(rate);
}

uint16_t FileNameChecksum(const std::string& fileName) {
    uint16_t sum = 0;
    for (unsigned char c : fileName)
        sum = static_cast<uint16_t>(sum + c);
    return sum;
}

bool TTafelWarningMemory::AskFor(uint16_t checksum, int32_t first, int32_t last) {
    if (Valid && Checksum == checksum && First == first && Last == last) return false;
    Valid = true;
    Checksum = checksum;
    First = first;
    Last = last;
    return true;
}

bool TafelRangeTooNarrow(const TTafelSamples& samples) {
    if (samples.empty()) return false;
    double eMin = samples.front().E, eMax = eMin, e0 = eMin, iMin = std::fabs(samples.front().I);
    for (const TTafelSample& s : samples) {
        eMin = std::min(eMin, s.E);
        eMax = std::max(eMax, s.E);
        if (std::fabs(s.I) < iMin) {
            iMin = std::fabs(s.I);
            e0 = s.E;
        }
    }
    return eMax - eMin < kTafelQuestionSpan || eMax - e0 < kTafelQuestionSide ||
           e0 - eMin < kTafelQuestionSide;
}

bool TafelLooksLinear(const TTafelSamples& samples) {
    graphs::TTraceValueDynArray points;
    points.reserve(samples.size());
    for (const TTafelSample& s : samples)
        points.push_back({s.E, s.I, s.DataIndex, 0});
    TRegressionResult r;
    return LinearRegression(points, false, false, r) && r.CorrelationValid &&
           std::fabs(r.Correlation) > kTafelLinearR && r.Quality > kTafelLinearQuality;
}

bool MinimizeTafelValues(const TTafelSamples& samples, const TTafelValues& start, const TTafelSelection& sel,
                         double ftol, int32_t maxEvaluations, TTafelValues& result, double& chiSquare,
                         int32_t& evaluations) {
    evaluations = 0;
    if (!(start.Icorr > 0) || !(start.Ba > 0) || !(start.Bc > 0))
        throw std::runtime_error("Icorr, Ba and Bc must be non null and positive");
    TTafelObjective st;
    st.Points = TafelPoints(samples);
    st.Stored = start;
    st.Codes.reserve(3); // at most three codes (and GCC 12 sees no overflow in the first push)
    if (sel.Ecorr) st.Codes.push_back(kTafelCodeEcorr);
    st.LeastSquaresIcorr = sel.Icorr;
    if (sel.Bc) st.Codes.push_back(kTafelCodeBc);
    if (sel.Ba) st.Codes.push_back(kTafelCodeBa);
    if (st.Codes.empty() && !st.LeastSquaresIcorr) throw std::runtime_error("No parameters selected");
    result = start;
    if (st.Codes.empty()) {
        double icorr = start.Icorr;
        if (!TafelBestIcorr(samples, start.Ecorr, start.Ba, start.Bc, icorr)) return false;
        result.Icorr = static_cast<float>(icorr);
        TafelChiSquare(samples, result.Ecorr, result.Icorr, result.Ba, result.Bc, chiSquare);
        return true;
    }
    numerics::SimplexState s;
    s.ndim = static_cast<int32_t>(st.Codes.size());
    s.ftol = ftol;
    s.maxEvaluations = maxEvaluations;
    s.objective = [&st](const numerics::TSimplexPoint& p, void*) {
        TTafelValues v = st.Apply(p);
        return st.At(v);
    };
    numerics::TSimplexPoint startVector{};
    for (size_t k = 0; k < st.Codes.size(); ++k) {
        switch (st.Codes[k]) {
        case kTafelCodeEcorr:
            startVector[k] = start.Ecorr;
            break;
        case kTafelCodeIcorr:
            startVector[k] = std::log(start.Icorr);
            break;
        case kTafelCodeBa:
            startVector[k] = std::log(start.Ba);
            break;
        case kTafelCodeBc:
            startVector[k] = std::log(start.Bc);
            break;
        default:
            break;
        }
    }
    numerics::SimplexInit(s, startVector, kTafelSimplexRelative, kTafelSimplexStep);
    numerics::SimplexMinimize(s);
    evaluations = s.evaluations;
    int best = 1;
    for (int k = 2; k <= s.ndim + 1; ++k)
        if (s.Value(k) < s.Value(best)) best = k;
    result = st.Apply(s.Vertex(best));
    chiSquare = s.Value(best);
    // The simplex's end brought down to the minimum: kept when its values, as the objective holds them,
    // lie lower.
    std::vector<double> x(s.Vertex(best).begin(), s.Vertex(best).begin() + s.ndim);
    if (!s.failed && TTafelPolish(st).Run(x)) {
        TTafelValues polished = st.Apply(x);
        const double reached = st.At(polished);
        if (reached < chiSquare) {
            result = polished;
            chiSquare = reached;
        }
    }
    if (st.LeastSquaresIcorr) {
        double icorr = result.Icorr;
        if (!TafelBestIcorr(samples, result.Ecorr, result.Ba, result.Bc, icorr)) return false;
        result.Icorr = static_cast<float>(icorr);
    }
    return true;
}

bool WriteTafelTraceFile(const std::string& fileName, datafiles::TFileVarRec& header,
                         datafiles::TDataFileRec& rec, int32_t first, int32_t last, double ba, double bc,
                         double icorr, double ecorr) {
    graphs::TStandardColumns columns{};
    graphs::LocateStandardVariables(header, columns);
    const int ewe = columns[graphs::scEwe];
    const int current = columns[graphs::scI] > 0 ? columns[graphs::scI] : columns[graphs::scMeanI];
    if (ewe < 1 || current < 1) return false;
    const int time = columns[graphs::scTime], mode = columns[graphs::scMode];
    TTafelSamples samples;
    if (!ReadTafelSamples(header, rec, ewe, current, mode, first, last, samples)) return false;
    std::vector<int> vars;
    if (time > 0) vars.push_back(datafiles::kVarTime_s);
    vars.push_back(datafiles::kVarEwe_V);
    vars.push_back(header.VarIds[static_cast<size_t>(current - 1)]);
    std::vector<std::vector<double>> values(vars.size());
    for (const TTafelSample& s : samples) {
        if (!TafelCounts(s)) continue;
        size_t k = 0;
        if (time > 0) {
            double t = 0;
            if (!datafiles::GetPointValue(s.DataIndex, time, header, rec, t)) return false;
            values[k++].push_back(t);
        }
        values[k++].push_back(s.E);
        values[k].push_back(TafelCurrent(s.E, ecorr, icorr, ba, bc));
    }
    // The curve keeps the technique and the cell of its measurement, with the surface and mass in use.
    datafiles::TCellCharacteristics cell;
    int16_t expCode = 0;
    if (datafiles::LoadCellCharOfFile(rec.FileName, cell, expCode)) {
        datafiles::CopyMassInfoToCellChar(rec, cell);
        return WriteResultFileWithCell(fileName, vars, values, cell, expCode);
    }
    return WriteResultFile(fileName, vars, values, false);
}

} // namespace lu::analysis
