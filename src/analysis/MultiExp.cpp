/*
 * Computes y = a * d + b plus a sum of terms c * exp(-k * d), with d = x - x0, and fits it to
 * measured points. AutoEstimateMultiExp derives a start from the data, and MinimizeMultiExp runs
 * the caller's minimizer from the given start and, when it differs, from that estimate.
 * RunMefSimplex works through a list of parameter codes: MefParamCodes lists the ticked
 * parameters, MefStartVector and MefApplyParams carry their values to and from the simplex, and
 * MefChiSquare scores a candidate. The list's order is the order of the simplex coordinates, so it
 * has to stay the same through a run.
 */
#include "analysis/MultiExp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "foundation/LuFormat.h"
#include "numerics/VrRandom.h"

namespace lu::analysis {

using namespace numerics;

namespace {

constexpr int kMefMinPoints = 10;
// The c codes run from 2 and the k codes from 8, so at most six terms fit before a c code would be
// taken for a k code.
constexpr uint8_t kMefCodeA = 0, kMefCodeB = 1, kMefCodeC1 = 2, kMefCodeK1 = 8;
constexpr uint8_t kMefSimplexAdditive = 2;
constexpr double kMefSimplexStep = 1.0;
constexpr double kMefRateSpan = 3.01;
// Two rates within this fraction of each other are one: the data cannot tell their terms apart.
constexpr double kMefSameRate = 0.01;

template <typename T> TMultiExpModel MultiExpModelFrom(const T& s) {
    TMultiExpModel m;
    m.N = s.N;
    m.a = s.a;
    m.b = s.b;
    m.c = s.c;
    m.k = s.k;
    m.x0 = s.x0;
    return m;
}

} // namespace

TMultiExpModel MultiExpModelOf(const TMultiExpSimSettings& s) {
    return MultiExpModelFrom(s);
}

TMultiExpModel MultiExpModelOf(const TMultiExpFitSettings& s) {
    return MultiExpModelFrom(s);
}

// Copies the model values only; the sel_ ticks in s stay as they were.
void StoreMultiExpModel(const TMultiExpModel& m, TMultiExpFitSettings& s) {
    s.N = m.N;
    s.a = m.a;
    s.b = m.b;
    s.c = m.c;
    s.k = m.k;
    s.x0 = m.x0;
}

void MultiExpModel(const TMultiExpModel& m, numerics::TRandomGenerator* noise,
                   graphs::TTraceValueDynArray& points, float level) {
    // Keeps the loop inside the c and k arrays whatever N holds.
    const int n = std::clamp(m.N, 0, kMultiExpMaxTerms);
    for (graphs::TTraceValue& p : points) {
        const float d = static_cast<float>(p.X - m.x0);
        double y = static_cast<double>(m.a) * d + m.b;
        for (int j = 0; j < n; ++j)
            y +=
                m.c[static_cast<size_t>(j)] * std::exp(-static_cast<double>(m.k[static_cast<size_t>(j)]) * d);
        // Centred by the 0.5: a draw of 0.5 adds nothing, and draws of 0 and 1 lie level apart.
        if (noise) y += level * (noise->Next() - 0.5);
        p.Y = y;
    }
}

void MakeMesGrid(const TMultiExpSimSettings& s, graphs::TTraceValueDynArray& points) {
    const int n = std::max(s.NbPts, 0);
    points.assign(static_cast<size_t>(n), {});
    // A single point has no interval, so the step is 0 and the point sits at Xmin.
    const float step = n > 1 ? (s.Xmax - s.Xmin) / static_cast<float>(n - 1) : 0.0f;
    for (int i = 0; i < n; ++i) {
        points[static_cast<size_t>(i)].X = s.Xmin + static_cast<double>(step) * i;
        points[static_cast<size_t>(i)].DataIndex = i;
    }
}

std::string CheckMultiExp(int32_t n, int32_t points) {
    if (n < 0) return "N must be positive";
    if (n > kMultiExpMaxTerms) return "N must be less than " + std::to_string(kMultiExpMaxTerms + 1);
    if (points < kMefMinPoints) return "The number of points must be greater than 10";
    return "";
}

std::string CheckMultiExpSim(const TMultiExpSimSettings& s) {
    std::string refusal = CheckMultiExp(s.N, s.NbPts);
    if (refusal.empty() && s.Xmin >= s.Xmax) refusal = "X min must be superior to X max";
    return refusal;
}

void ClampMultiExpUnits(TMultiExpSimSettings& s) {
    // Read back from the options file: an index into the variable tables, whatever the file holds.
    s.XUnit = std::clamp(s.XUnit, 0, kMultiExpMaxVarId);
    s.YUnit = std::clamp(s.YUnit, 0, kMultiExpMaxVarId);
}

bool AutoEstimateMultiExp(const graphs::TTraceValueDynArray& points, TMultiExpFitSettings& s) {
    const int count = static_cast<int>(points.size());
    if (count < kMefMinPoints) return false;
    // The straight part is fitted to the last third of the points, where decaying terms have faded
    // most, but to no fewer than 10: 60 points use the last 20, and 15 points use the last 10.
    const int m = std::max(count / 3, kMefMinPoints);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = count - m; i < count; ++i) {
        const double x = static_cast<float>(points[static_cast<size_t>(i)].X);
        const double y = static_cast<float>(points[static_cast<size_t>(i)].Y);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double det = m * sxx - sx * sx;
    if (det == 0 || !std::isfinite(det)) return false;
    const double slope = (m * sxy - sx * sy) / det;
    const double offset = (sy - slope * sx) / m;
    // The model counts x from x0, so b is the fitted line's value at x0 and not its value at x =
    // 0.
    const double aEst = slope, bEst = slope * s.x0 + offset;
    double rMax = points[0].Y - (aEst * points[0].X + bEst);
    for (const graphs::TTraceValue& p : points) {
        const double r = p.Y - (aEst * p.X + bEst);
        if (std::fabs(r) > std::fabs(rMax)) rMax = r;
    }
    const int q = static_cast<int>(std::lround(count / 4.0));
    // Chosen so that k times the x span of the first quarter is 3.01, over which a term falls to
    // about 5 percent (exp(-3.01) is 0.049). Equal x values at both ends make this infinite, which
    // the check below refuses before s is changed.
    const double kEst = kMefRateSpan / (points[static_cast<size_t>(q)].X - points[0].X);
    if (!std::isfinite(slope) || !std::isfinite(offset) || !std::isfinite(kEst) || !std::isfinite(rMax))
        return false;
    // From here on only ticked parameters are written; the others keep the values they are held
    // at.
    if (s.sel_a) s.a = static_cast<float>(aEst);
    if (s.sel_b) s.b = static_cast<float>(bEst);
    if (s.N == 1) {
        if (s.sel_c[0]) s.c[0] = static_cast<float>(rMax);
        if (s.sel_k[0]) s.k[0] = static_cast<float>(kEst);
    } else if (s.N >= 2) {
        // Spreads the rates a decade apart, centred on kEst on a log scale: N = 3 gives kEst / 10,
        // kEst and 10 * kEst.
        double k = kEst / std::pow(10.0, (s.N - 1) / 2.0);
        for (int i = 0; i < std::min(s.N, kMultiExpMaxTerms); ++i) {
            if (s.sel_c[static_cast<size_t>(i)]) s.c[static_cast<size_t>(i)] = static_cast<float>(rMax / s.N);
            if (s.sel_k[static_cast<size_t>(i)]) s.k[static_cast<size_t>(i)] = static_cast<float>(k);
            k *= 10;
        }
    }
    return true;
}

std::string MultiExpEqualRatesNote(const TMultiExpFitSettings& s) {
    const int n = std::clamp(s.N, 0, kMultiExpMaxTerms);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double ki = s.k[static_cast<size_t>(i)], kj = s.k[static_cast<size_t>(j)];
            // The tolerance is 1 percent of the larger magnitude: 1 and 1.005 count as equal, 1
            // and 1.02 do not. Two zero rates count as equal too.
            if (std::fabs(ki - kj) > kMefSameRate * std::max(std::fabs(ki), std::fabs(kj))) continue;
            return foundation::FormatPrintf("k%d = k%d = %.4g: two terms with one rate are a single "
                                            "exponential; the fit may lie above its "
                                            "deepest minimum, or the data hold fewer than N terms",
                                            i + 1, j + 1, ki);
        }
    return {};
}

std::string MultiExpHeldTermsNote(const TMultiExpFitSettings& s) {
    const int n = std::clamp(s.N, 0, kMultiExpMaxTerms);
    std::string note;
    int exponentials = n;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const int term = static_cast<int>(i) + 1;
        // A term held at c = 0 is reported for that alone, even if its k is also held at 0, so it
        // is taken off the count once. A zero that is ticked is not reported, since the fit can
        // move it.
        if (!s.sel_c[i] && s.c[i] == 0)
            note += foundation::FormatPrintf("c%d = 0 is held (not ticked): term %d adds nothing.\r\n", term,
                                             term);
        else if (!s.sel_k[i] && s.k[i] == 0)
            note += foundation::FormatPrintf(
                "k%d = 0 is held (not ticked): term %d is a constant beside b.\r\n", term, term);
        else
            continue;
        --exponentials;
    }
    if (note.empty()) return note;
    return note + foundation::FormatPrintf("The fit has %d exponential%s where N = %d.", exponentials,
                                           exponentials == 1 ? "" : "s", n);
}

std::string MinimizeMultiExp(const graphs::TTraceValueDynArray& measured, TMultiExpFitSettings& s,
                             const std::function<double(TMultiExpFitSettings&)>& minimize) {
    // The estimate is made before the first run because minimize changes s. An estimate equal to
    // the given start would only repeat that run, so it is dropped.
    TMultiExpFitSettings again = s;
    const bool estimated = AutoEstimateMultiExp(measured, again) && !SameMultiExpStart(again, s);
    const double chi = minimize(s);
    // The estimate starts the rates a decade apart, each term near its own part of the curve.
    if (estimated) {
        const TMultiExpFitSettings first = s;
        const double chiAgain = minimize(again);
        // The second result wins when its chi is lower or when the first is not finite. The winner
        // may be the first run, so anything minimize keeps outside its argument can belong to the
        // other result.
        s = chiAgain < chi || !std::isfinite(chi) ? again : first;
    }
    return MultiExpEqualRatesNote(s);
}

bool SameMultiExpStart(const TMultiExpFitSettings& a, const TMultiExpFitSettings& b) {
    // Exact comparison of the values alone; differences in the ticks do not count.
    return a.N == b.N && a.a == b.a && a.b == b.b && a.c == b.c && a.k == b.k && a.x0 == b.x0;
}

std::vector<uint8_t> MefParamCodes(const TMultiExpFitSettings& s) {
    std::vector<uint8_t> codes;
    if (s.sel_a) AppendParamCode(codes, kMefCodeA);
    if (s.sel_b) AppendParamCode(codes, kMefCodeB);
    // Codes of one term stay together: with N = 2 and everything ticked the list is 0, 1, 2, 8, 3,
    // 9.
    for (int i = 0; i < std::clamp(s.N, 0, kMultiExpMaxTerms); ++i) {
        if (s.sel_c[static_cast<size_t>(i)]) AppendParamCode(codes, static_cast<uint8_t>(kMefCodeC1 + i));
        if (s.sel_k[static_cast<size_t>(i)]) AppendParamCode(codes, static_cast<uint8_t>(kMefCodeK1 + i));
    }
    return codes;
}

namespace {
// Expects a code made by MefParamCodes; the index taken from it is not checked.
float& MefParam(TMultiExpFitSettings& s, uint8_t code) {
    if (code == kMefCodeA) return s.a;
    if (code == kMefCodeB) return s.b;
    if (code < kMefCodeK1) return s.c[static_cast<size_t>(code - kMefCodeC1)];
    return s.k[static_cast<size_t>(code - kMefCodeK1)];
}
} // namespace

void MefStartVector(const TMultiExpFitSettings& s, const std::vector<uint8_t>& codes,
                    numerics::TSimplexPoint& start) {
    // Coordinates beyond the ticked parameters stay 0.
    start.fill(0);
    TMultiExpFitSettings copy = s;
    for (size_t k = 0; k < codes.size(); ++k)
        start[k] = MefParam(copy, codes[k]);
}

void MefApplyParams(const numerics::TSimplexPoint& p, const std::vector<uint8_t>& codes,
                    TMultiExpFitSettings& s) {
    for (size_t k = 0; k < codes.size(); ++k)
        MefParam(s, codes[k]) = static_cast<float>(p[k]);
}

double MefChiSquare(const TMultiExpFitSettings& s, TModelFitPoints& points) {
    // Without a noise generator the model is exact. Only the y values of Simulated are
    // overwritten, so its x values have to be in place already.
    MultiExpModel(MultiExpModelOf(s), nullptr, points.Simulated, 0);
    return points.ChiSquare();
}

void RunMefSimplex(TMultiExpFitSettings& s, TModelFitPoints& points, TModelSimplexRun& run, int32_t budget,
                   double ftol, bool initialise, double& chi, double& spread, int32_t& evaluations) {
    RunModelSimplex(s, points, run, kMefSimplexAdditive, kMefSimplexStep, budget, ftol, initialise, chi,
                    spread, evaluations, MefParamCodes, MefStartVector, MefApplyParams, MefChiSquare);
}

} // namespace lu::analysis
