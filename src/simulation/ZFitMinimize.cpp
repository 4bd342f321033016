#include "simulation/ZFitMinimize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <complex>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>

#include "foundation/LuFormat.h"
#include "numerics/VrMathMinimisers.h"
#include "simulation/CircuitEval.h"

namespace lu::simulation {

using numerics::Complex;

namespace {

constexpr double kFitLogFloor = 1e-320, kFitExpCeiling = 709, kFitTanhLimit = 0.9999999999999999;
constexpr double kZFitTwoPi = 6.283185307179586476925286766559;
constexpr double kSimplexStep = 0.01;
constexpr double kZFitFailedValue = std::numeric_limits<double>::max();
constexpr double kRmaxLimit = 1e13, kRminFloor = 1e-6, kCmaxLimit = 100, kCminFloor = 1e-13;
constexpr double kLmaxLimit = 100, kLminFloor = 1e-9;
constexpr double kWarburgLow = 1, kWarburgHigh = 1e6, kTimeConstantLow = 0.001, kTimeConstantHigh = 1000;
// The simplex of a fit that stops on its iterations alone still ends when it has settled to this.
constexpr double kZFitSettledTolerance = 1e-9;
// A coordinate this close to a limit of its transform ended there.
constexpr double kZFitBoundMargin = 1e-6;
// The rounding of a chi-square sum, in epsilons of sqrt(chi-square x the sum of the squared data).
constexpr double kZFitRoundingFactor = 64;
// The iterations that bring a kept draw to the foot of its valley.
constexpr int32_t kZFitPolishIterations = 200;
// A polish under a ceiling first settles to this (four steps in a row each lowering chi-square by at most
// 0.1 %) before it is taken on to its minimum.
constexpr double kZFitLooseSettle = 0.001;
// A logarithm within this of its floor holds its value at 0.
constexpr double kZFitFloorMargin = 1;
// A fit in the logarithms starts again with the values the curve no longer follows: a standard error of the
// logarithm above this.
constexpr double kZFitFlatLogDeviation = 1;
// An exchanged minimum below the end of Levenberg-Marquardt by more than this fraction is deeper.
constexpr double kZFitDeeperEnd = 1e-9;
// A polish whose curve lies within this fraction of the root of an end's chi-square from that end's curve
// (in the fit's weight) has come back to that end.
constexpr double kZFitSameEnd = 1e-3;
// Two minima differ when their curves differ somewhere by more than this fraction of the measured |Z|.
constexpr double kZFitDistinctMinimum = 1e-4;
// How many times kZFitDistinctMinimum a value must move the curve per unit of its logarithm for
// DoubtfulValues to take it as followed without trying it a decade off.
constexpr double kZFitSteepFactor = 100;
// A residual whose root mean square lies below this fraction of the data's (in the fit's weight) is the
// rounding of noiseless data: no noise to judge it by.
constexpr double kZFitNoiselessShare = 1e-6;
// How many standard deviations of ZFitNoiseRatio at the deepest minimum (ZFitNoiseRatioSpread) an end's
// ratio lies above 1 when it lies measurably above the noise: the stage then tries other starts, and the
// note says so when none goes deeper. A deepest minimum lies that far above 1 in some 7 % of noise draws,
// where a false minimum 20 % above it often lies within the scatter: the ratio alone cannot tell them.
constexpr double kZFitMeasurableSpreads = 1.5;
// The other starts of a stage whose end lies above the noise: at most this many, each value of the stage's
// start or end moved within this factor, from the generator seeded with kZFitRetrySeed (the same starts for
// the same fit); an exponent's coordinate moves by up to kZFitRetryExponentShift.
constexpr int kZFitRetryStarts = 9;
constexpr double kZFitRetryFactor = 10;
constexpr double kZFitRetryExponentShift = 1;
constexpr uint32_t kZFitRetrySeed = 2654435761u;
// Where an exponent at its limit starts again when an end is polished: this far inside [0, 1].
constexpr double kZFitExponentInside = 0.05;
// How many spreads above 1 the note tells that an end lies above the noise (ZFitAboveNoiseToTell).
constexpr double kZFitTellSpreads = 2.9;
// An arc whose resistance is below this share of another's has faded: the other may hold both time
// constants, and the two are tried split into halves of its resistance, its time constant this factor
// apart each way.
constexpr double kZFitFadedShare = 0.1, kZFitSplitFactor = 2;
// Two arcs are exchanged, or one split beside another, only when they lie at most this many places apart in
// the order of their time constants: every pair of 3 or 4 arcs, a few neighbours of each in a longer chain.
constexpr size_t kZFitArcReach = 3;
// The exchanges of blocks an end goes through in turn, each ending deeper than the last.
constexpr int kZFitExchangeRounds = 4;
// A time constant this far beyond 1 / (2 pi f) of the measured frequencies leaves what the data can show.
constexpr double kZFitOutsideSpan = 100;
// Two starts whose curves differ nowhere by more than this share of the measured |Z| are one start (two
// arcs of the same shape, split the one way or the other): a fit from either ends at the same curve.
constexpr double kZFitSameStart = 1e-9;
// A value of any type below this is 0 in all but name (the floor of a fit's logarithm is 1e-320).
constexpr double kZFitNegligible = 1e-300;
// The largest value of each type the data can show (above it a value only stands for "infinite").
constexpr double kZFitLargestR = 1e13, kZFitLargestC = 100, kZFitLargestL = 100;

// The values of every circuit parameter, in ParamIndexToElement order.
void ZFitModelValues(const TCircuitModel& model, std::vector<double>& values) {
    values.clear();
    for (const TCircuitElement& e : model.Elements) {
        values.push_back(e.Value0);
        if (GetElementParamCount(e) > 1) values.push_back(e.Value1);
    }
}

// The squared distance of the model from one measured point, weighted by the point's |Z|^2 when asked (a
// point at 0 Ohm adds nothing then). Throws the circuit's error text when the model cannot be evaluated.
double ZFitTerm(const TCircuitModel& model, const TZFitData& data, size_t i, bool weightModulus,
                double& plain) {
    numerics::Complex z;
    int code = 0;
    if (!CircuitImpedance(&model, z, code, static_cast<float>(data.Frequencies[i])))
        throw std::runtime_error(CircuitErrorText(code));
    const double dr = data.Z[i].Re - z.Re, di = data.Z[i].Im - z.Im;
    plain = dr * dr + di * di;
    if (!weightModulus) return plain;
    return data.Weights[i] > 0 ? plain / data.Weights[i] : 0;
}

// The plain and the |Z|-weighted chi-square of the model's values from its compiled circuit; false when the
// compiled circuit cannot answer (the tree walk then decides, and raises its error).
bool ZFitProgramSums(TCircuitProgram& program, const TCircuitModel& model, const TZFitData& data,
                     numerics::DVector& values, numerics::CVector& z, double& plain, double& weighted) {
    ZFitModelValues(model, values);
    numerics::CVector none;
    if (!program.Evaluate(values, {}, z, none) || z.size() != data.Z.size()) return false;
    plain = weighted = 0;
    for (size_t i = 0; i < z.size(); ++i) {
        const double dr = data.Z[i].Re - z[i].Re, di = data.Z[i].Im - z[i].Im;
        const double term = dr * dr + di * di;
        plain += term;
        weighted += data.Weights[i] > 0 ? term / data.Weights[i] : 0;
    }
    return true;
}

// The model's impedance at every measured frequency; false when it cannot be evaluated.
bool ZFitCurve(const TCircuitModel& model, const TZFitData& data, numerics::CVector& z) {
    z.resize(data.Z.size());
    for (size_t i = 0; i < z.size(); ++i) {
        int code = 0;
        if (!CircuitImpedance(&model, z[i], code, static_cast<float>(data.Frequencies[i]))) return false;
    }
    return true;
}

// Two curves differ when they differ somewhere by more than `share` (kZFitDistinctMinimum unless told) of
// the measured |Z|.
bool ZFitCurvesDiffer(const numerics::CVector& a, const numerics::CVector& b, const TZFitData& data,
                      double share = kZFitDistinctMinimum) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double dr = a[i].Re - b[i].Re, di = a[i].Im - b[i].Im;
        if (std::sqrt(dr * dr + di * di) >
            share * std::sqrt(data.Z[i].Re * data.Z[i].Re + data.Z[i].Im * data.Z[i].Im))
            return true;
    }
    return false;
}

// dx/du of a value x = FromFitSpace(type, u).
double ZFitSlope(uint8_t type, double u, double x) {
    switch (type) {
    case kFitPositive:
    case kFitNegative:
        return u > kFitExpCeiling ? 0 : x;
    case kFitExponent: {
        const double t = std::tanh(u);
        return 0.5 * (1 - t * t);
    }
    default:
        return 1;
    }
}

void ZFitSetParam(TCircuitModel& model, int k, double value) {
    int e = 0, p = 0;
    if (ParamIndexToElement(k, &model, e, p))
        ElementParamValue(model.Elements[static_cast<size_t>(e)], p) = value;
}

// The coordinates of a fit that keeps every ticked non-zero value of free sign on its side of 0 (in its
// logarithm).
TZFitParams KeptOnTheirSide(const TZFitParams& params) {
    TZFitParams kept = params;
    for (size_t k = 0; k < kept.Coords.size(); ++k)
        if (kept.Selected[k] && kept.Types[k] == kFitEitherSign && kept.Coords[k] != 0) {
            kept.Types[k] = kept.Coords[k] > 0 ? kFitPositive : kFitNegative;
            kept.Coords[k] = ToFitSpace(kept.Types[k], params.Coords[k]);
        }
    return kept;
}

// Back from such a fit to the coordinates of `like`; a value held at the floor of its logarithm stays
// there (not 0), so that the note can tell.
TZFitParams BackToFitCoordinates(const TZFitParams& kept, const TZFitParams& like) {
    TZFitParams back = kept;
    for (size_t k = 0; k < back.Coords.size(); ++k)
        if (back.Types[k] != like.Types[k]) {
            back.Coords[k] = FromFitSpace(back.Types[k], std::max(back.Coords[k], std::log(kFitLogFloor)));
            back.Types[k] = like.Types[k];
        }
    return back;
}

// An arc: a block (the elements of one number) holding one resistance and one capacitance or constant phase
// element, in parallel (C2/R2, Q3/R3), whatever else it holds (R2/(C2+W2)). Its time constant: R C, or
// (R Q)^(1/a).
struct TZFitArc {
    uint8_t Number = 0;
    size_t R = 0, Capacitive = 0; // element indices
};

// The elements an operand of the circuit's tree holds.
void ZFitOperandElements(const TCircuitModel& model, const TCircuitOperand& operand, std::vector<size_t>& out,
                         int depth = 0) {
    if (operand.Kind == kOperandElement) {
        out.push_back(operand.Index);
        return;
    }
    if (operand.Index >= model.Nodes.size() || depth > 64) return;
    const TCircuitNode& node = model.Nodes[operand.Index];
    ZFitOperandElements(model, node.First, out, depth + 1);
    ZFitOperandElements(model, node.Second, out, depth + 1);
}

std::vector<TZFitArc> ZFitArcs(const TCircuitModel& model) {
    std::vector<TZFitArc> arcs;
    for (const TCircuitNode& node : model.Nodes) {
        if (node.Op != kOpParallel) continue;
        std::vector<size_t> first, second;
        ZFitOperandElements(model, node.First, first);
        ZFitOperandElements(model, node.Second, second);
        for (int side = 0; side < 2; ++side) {
            // The resistance alone on one side, the capacitive element on the other, both of one number.
            const std::vector<size_t>& one = side == 0 ? first : second;
            const std::vector<size_t>& other = side == 0 ? second : first;
            if (one.size() != 1 || one[0] >= model.Elements.size() || model.Elements[one[0]].Type != kElemR)
                continue;
            const uint8_t number = model.Elements[one[0]].Number;
            size_t capacitive = model.Elements.size(), count = 0;
            bool alone = true;
            for (const size_t e : other) {
                if (e >= model.Elements.size()) {
                    alone = false;
                    continue;
                }
                const TCircuitElement& x = model.Elements[e];
                if (x.Number != number) alone = false;
                if (x.Type == kElemC || x.Type == kElemQ) {
                    capacitive = e;
                    ++count;
                } else if (x.Type == kElemR) {
                    alone = false;
                }
            }
            const size_t inBlock = static_cast<size_t>(
                std::count_if(model.Elements.begin(), model.Elements.end(),
                              [number](const TCircuitElement& e) { return e.Number == number; }));
            if (alone && count == 1 && inBlock == other.size() + 1)
                arcs.push_back({number, one[0], capacitive});
        }
    }
    return arcs;
}

double ZFitArcTimeConstant(const TCircuitModel& model, const TZFitArc& arc) {
    const TCircuitElement& c = model.Elements[arc.Capacitive];
    const double rc = model.Elements[arc.R].Value0 * c.Value0;
    return c.Type == kElemC ? rc : (rc > 0 && c.Value1 > 0 ? std::pow(rc, 1 / c.Value1) : 0);
}

// The place of each arc (by its number) in the order of their time constants, an arc without a positive
// finite one last.
std::vector<std::pair<uint8_t, size_t>> ZFitArcPlaces(const TCircuitModel& model,
                                                      const std::vector<TZFitArc>& arcs) {
    std::vector<std::pair<double, uint8_t>> order;
    for (const TZFitArc& arc : arcs) {
        const double tau = ZFitArcTimeConstant(model, arc);
        order.emplace_back(tau > 0 && std::isfinite(tau) ? tau : std::numeric_limits<double>::infinity(),
                           arc.Number);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<uint8_t, size_t>> places;
    for (size_t k = 0; k < order.size(); ++k)
        places.emplace_back(order[k].second, k);
    return places;
}

// Arcs a and b (numbers) lie within kZFitArcReach of each other in that order; any block that is no arc is
// within reach of every other.
bool ZFitWithinReach(const std::vector<std::pair<uint8_t, size_t>>& places, uint8_t a, uint8_t b) {
    const auto place = [&places](uint8_t number) {
        const auto at =
            std::find_if(places.begin(), places.end(), [number](const auto& p) { return p.first == number; });
        return at == places.end() ? std::optional<size_t>() : std::optional<size_t>(at->second);
    };
    const std::optional<size_t> pa = place(a), pb = place(b);
    if (!pa || !pb) return true;
    return (*pa > *pb ? *pa - *pb : *pb - *pa) <= kZFitArcReach;
}

// The largest share of the measured |Z| the arc's own impedance, R / (1 + R Q (j w)^a), takes at the
// measured frequencies.
double ZFitArcShare(const TCircuitModel& model, const TZFitArc& arc, const TZFitData& data) {
    const TCircuitElement& c = model.Elements[arc.Capacitive];
    const double r = model.Elements[arc.R].Value0, a = c.Type == kElemC ? 1 : c.Value1;
    double share = 0;
    for (size_t i = 0; i < data.Z.size() && i < data.Frequencies.size(); ++i) {
        const std::complex<double> jw(0, kZFitTwoPi * data.Frequencies[i]);
        const double size = std::abs(r / (1.0 + r * c.Value0 * std::pow(jw, a)));
        const double measured = std::hypot(data.Z[i].Re, data.Z[i].Im);
        if (measured > 0) share = std::max(share, size / measured);
    }
    return std::isfinite(share) ? share : std::numeric_limits<double>::infinity();
}

// The capacitive value that gives the arc the resistance r and the time constant tau.
double ZFitArcCapacitance(const TCircuitElement& c, double r, double tau) {
    return (c.Type == kElemC ? tau : std::pow(tau, c.Value1)) / r;
}

} // namespace

// ---- fit coordinates ---------------------------------------------------------------------------------

double ToFitSpace(uint8_t type, double x) {
    switch (type) {
    case kFitPositive:
    case kFitNegative:
        return std::log(std::max(std::fabs(x), kFitLogFloor));
    case kFitExponent:
        return std::atanh(std::clamp(2 * x - 1, -kFitTanhLimit, kFitTanhLimit));
    default:
        return x;
    }
}

double FromFitSpace(uint8_t type, double u) {
    switch (type) {
    case kFitPositive:
        return std::exp(std::min(u, kFitExpCeiling));
    case kFitNegative:
        return -std::exp(std::min(u, kFitExpCeiling));
    case kFitExponent:
        return (std::tanh(u) + 1) * 0.5;
    default:
        return u;
    }
}

double FitSigmaToValue(uint8_t type, double u, double sigmaU) {
    switch (type) {
    case kFitPositive:
    case kFitNegative:
        return std::fabs(FromFitSpace(type, u)) * sigmaU;
    case kFitExponent: {
        const double t = std::tanh(u);
        return 0.5 * (1 - t * t) * sigmaU;
    }
    default:
        return sigmaU;
    }
}

int TZFitParams::SelectedCount() const {
    return static_cast<int>(std::count(Selected.begin(), Selected.end(), true));
}

TZFitParams MakeZFitParams(const TCircuitModel& model, const std::vector<std::string>& selCells,
                           const std::vector<std::string>& signCells) {
    TZFitParams params;
    const int count = GetCircuitParamCount(&model);
    for (int k = 0; k < count; ++k) {
        int e = 0, p = 0;
        if (!ParamIndexToElement(k, &model, e, p)) break;
        TCircuitElement element = model.Elements[static_cast<size_t>(e)];
        const size_t row = static_cast<size_t>(k);
        const std::string sign = row < signCells.size() ? signCells[row] : std::string();
        uint8_t type = kFitEitherSign;
        if (element.Type == kElemQ && p == 1)
            type = kFitExponent;
        else if (sign == "+")
            type = kFitPositive;
        else if (sign == "-")
            type = kFitNegative;
        params.Types.push_back(type);
        params.Selected.push_back(row < selCells.size() && selCells[row] == "1");
        params.Coords.push_back(ToFitSpace(type, ElementParamValue(element, p)));
    }
    return params;
}

void ApplyZFitParams(TCircuitModel& model, const TZFitParams& params) {
    for (size_t k = 0; k < params.Coords.size(); ++k)
        ZFitSetParam(model, static_cast<int>(k), FromFitSpace(params.Types[k], params.Coords[k]));
}

std::string ZFitResultWarning(const TCircuitModel& model, const TZFitParams& params) {
    std::string negative, bound, zero;
    auto add = [](std::string& list, const std::string& name) { list += (list.empty() ? "" : ", ") + name; };
    for (size_t k = 0; k < params.Coords.size() && k < params.Types.size(); ++k) {
        int e = 0, p = 0;
        if (!ParamIndexToElement(static_cast<int>(k), &model, e, p)) break;
        std::string name;
        GetElementParamName(model.Elements[static_cast<size_t>(e)], p, name);
        const double u = params.Coords[k];
        switch (params.Types[k]) {
        case kFitPositive:
        case kFitNegative:
            if (u <= std::log(kFitLogFloor) + kZFitBoundMargin || u >= kFitExpCeiling - kZFitBoundMargin)
                add(bound, name);
            break;
        case kFitExponent:
            if (std::fabs(std::tanh(u)) >= 1 - kZFitBoundMargin) add(bound, name);
            break;
        default:
            if (u < 0) add(negative, name);
            // A ticked value that ended at 0, or at the floor of the logarithm it was held positive in.
            else if (k < params.Selected.size() && params.Selected[k] && u == 0)
                add(zero, name);
            else if (k < params.Selected.size() && params.Selected[k] &&
                     u <= kFitLogFloor * (1 + kZFitBoundMargin))
                add(bound, name);
            break;
        }
    }
    std::string text;
    if (!negative.empty()) text = negative + " below 0: no physical meaning";
    if (!zero.empty()) text += (text.empty() ? "" : "; ") + zero + " at 0";
    if (!bound.empty()) text += (text.empty() ? "" : "; ") + bound + " at a limit";
    return text;
}

TZFitData MakeZFitData(const TMeasuredImpedance& measured) {
    TZFitData data;
    for (size_t i = 0; i < measured.Points.size() && i < measured.Frequencies.size(); ++i) {
        const double re = measured.Points[i].X, minusIm = measured.Points[i].Y;
        data.Z.push_back(numerics::Complex{re, -minusIm});
        data.Frequencies.push_back(measured.Frequencies[i]);
        data.Weights.push_back(re * re + minusIm * minusIm);
    }
    return data;
}

// ---- Randomize ---------------------------------------------------------------------------------------

bool ZFitRandomBounds(const TZFitData& data, TZFitBounds& b, std::string& reason) {
    if (data.Z.empty()) {
        reason = "no point to fit";
        return false;
    }
    for (size_t i = 0; i < data.Z.size(); ++i) {
        const double w = kZFitTwoPi * data.Frequencies[i];
        const double im = std::fabs(data.Z[i].Im);
        if (w == 0) {
            reason = "a frequency is zero";
            return false;
        }
        if (im == 0) {
            reason = "a -Im(Z) value is zero";
            return false;
        }
        const double r = std::fabs(data.Z[i].Re), c = 1 / (w * im), l = im / w;
        if (i == 0) {
            b = {r, r, c, c, l, l};
            continue;
        }
        auto widen = [](double v, double& lo, double& hi) {
            if (v > hi)
                hi = v;
            else if (v < lo)
                lo = v;
        };
        widen(r, b.Rmin, b.Rmax);
        widen(c, b.Cmin, b.Cmax);
        widen(l, b.Lmin, b.Lmax);
    }
    b.Rmax = std::min(b.Rmax * 10, kRmaxLimit);
    b.Rmin = std::max(b.Rmin * 0.1, kRminFloor);
    b.Cmax = std::min(b.Cmax * 10, kCmaxLimit);
    b.Cmin = std::max(b.Cmin * 0.1, kCminFloor);
    b.Lmax = std::min(b.Lmax * 10, kLmaxLimit);
    b.Lmin = std::max(b.Lmin * 0.1, kLminFloor);
    return true;
}

double RandomInRange(numerics::TRandomGenerator& rng, double upper, double lower) {
    const double r = rng.Next();
    if (upper != 0 && lower != 0) return std::exp(std::log(lower) + r * (std::log(upper) - std::log(lower)));
    return lower + r * (upper - lower);
}

void DrawZFitValues(TCircuitModel& model, const TZFitParams& params, const TZFitBounds& b,
                    numerics::TRandomGenerator& rng) {
    auto draw = [&](int k, size_t e, int p, double upper, double lower) {
        if (static_cast<size_t>(k) >= params.Selected.size() || !params.Selected[static_cast<size_t>(k)])
            return;
        double v = RandomInRange(rng, upper, lower);
        if (params.Types[static_cast<size_t>(k)] == kFitPositive) v = std::fabs(v);
        if (params.Types[static_cast<size_t>(k)] == kFitNegative) v = -std::fabs(v);
        ElementParamValue(model.Elements[e], p) = v;
    };
    int k = 0;
    for (size_t e = 0; e < model.Elements.size(); ++e) {
        switch (model.Elements[e].Type) {
        case kElemR:
            draw(k, e, 0, b.Rmax, b.Rmin);
            break;
        case kElemL:
            draw(k, e, 0, b.Lmax, b.Lmin);
            break;
        case kElemC:
            draw(k, e, 0, b.Cmax, b.Cmin);
            break;
        case kElemQ:
            draw(k, e, 0, b.Cmax, b.Cmin);
            draw(k + 1, e, 1, 1, 0);
            break;
        case kElemW:
            draw(k, e, 0, kWarburgHigh, kWarburgLow);
            break;
        default: // Wd, M and G: a resistance and a time constant
            draw(k, e, 0, b.Rmax, b.Rmin);
            draw(k + 1, e, 1, kTimeConstantHigh, kTimeConstantLow);
            break;
        }
        k += GetElementParamCount(model.Elements[e]);
    }
}

// ---- the run -----------------------------------------------------------------------------------------

TZFitMinimizer::TZFitMinimizer(TCircuitModel& model, const TZFitData& data, bool weightModulus)
    : Model(model), Data(data), WeightModulus(weightModulus) {}

double TZFitMinimizer::ChiSquare() const {
    return ChiSquareOf(Model);
}

double TZFitMinimizer::ChiSquareOf(const TCircuitModel& model) const {
    // The compiled circuit answers where it can; where it cannot, the tree walk decides (and raises its
    // error).
    CompileProgram();
    numerics::DVector values;
    numerics::CVector z;
    double plainSum = 0, weightedSum = 0;
    if (ProgramState == EProgramState::Compiled &&
        ZFitProgramSums(Program, model, Data, values, z, plainSum, weightedSum))
        return WeightModulus ? weightedSum : plainSum;
    double sum = 0, plain = 0;
    for (size_t i = 0; i < Data.Z.size(); ++i)
        sum += ZFitTerm(model, Data, i, WeightModulus, plain);
    return sum;
}

bool TZFitMinimizer::Randomize(int32_t draws, const TZFitParams& params, numerics::TRandomGenerator& rng,
                               std::string& error) {
    Abort = false;
    Sums = {};
    Iterations = 0;
    TZFitBounds b;
    try {
        if (!ZFitRandomBounds(Data, b, error)) throw std::runtime_error(error);
        TCircuitModel trial = Model;
        TCircuitProgram program;
        const bool fast = program.Compile(&trial, Data.Frequencies);
        numerics::DVector values;
        numerics::CVector z;
        double best = 0;
        Draws.clear();
        std::vector<double> drawn;
        const int32_t count = std::max(draws, 1);
        for (int32_t n = 1; n <= count && !Abort && !Stop && !StopRequested; ++n) {
            DrawZFitValues(trial, params, b, rng);
            ++Work;
            double s1 = 0, s2 = 0;
            if (!fast || !ZFitProgramSums(program, trial, Data, values, z, s1, s2)) {
                s1 = s2 = 0;
                for (size_t i = 0; i < Data.Z.size(); ++i) {
                    double plain = 0;
                    s2 += ZFitTerm(trial, Data, i, true, plain);
                    s1 += plain;
                }
            }
            const double chi = WeightModulus ? s2 : s1;
            Iterations = n;
            if (std::isfinite(chi) && (Draws.size() < kZFitKeptDraws || chi < Draws.back().Chi)) {
                ZFitModelValues(trial, drawn);
                const auto at = std::upper_bound(Draws.begin(), Draws.end(), chi,
                                                 [](double c, const TZFitDraw& d) { return c < d.Chi; });
                Draws.insert(at, TZFitDraw{chi, drawn});
                if (Draws.size() > kZFitKeptDraws) Draws.pop_back();
            }
            if (n == 1 || chi < best) {
                best = chi;
                for (size_t e = 0; e < trial.Elements.size(); ++e) {
                    Model.Elements[e].Value0 = trial.Elements[e].Value0;
                    Model.Elements[e].Value1 = trial.Elements[e].Value1;
                }
                Sums.Chi2 = s1;
                Sums.Chi2Weighted = s2;
                Sums.PointCount = static_cast<int>(Data.Z.size());
                if (OnDraw) OnDraw(true);
            } else if (n % kZFitStageChunk == 0) {
                if (OnDraw) OnDraw(false);
            }
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        Abort = true;
        return false;
    }
}

bool TZFitMinimizer::Simplex(TZFitParams& params, double tolerance, int32_t limit) {
    if (static_cast<int>(params.Coords.size()) > kZFitMaxSimplexParams) return false;
    std::vector<size_t> selected;
    for (size_t k = 0; k < params.Selected.size(); ++k)
        if (params.Selected[k]) selected.push_back(k);
    if (selected.empty()) return true;
    const TZFitParams stageStart = params;
    Sums = {};
    Sums.PointCount = static_cast<int>(Data.Z.size());
    Deviations.assign(params.Coords.size(), std::numeric_limits<double>::quiet_NaN());
    HasDeviations = false;
    Iterations = 0;
    AtLimit = EZFitLimit::None;
    Stopped = false;
    NoiseRatio = 0;
    Starts = 1;
    Outside.clear();
    Doubtful.clear();
    Beyond.clear();
    if (StopRequested) {
        // Stopped before it began: the values it was given, and their chi-square.
        Stopped = true;
        ApplyZFitParams(Model, params);
        try {
            (WeightModulus ? Sums.Chi2Weighted : Sums.Chi2) = ChiSquare();
        } catch (const std::exception&) {
        }
        return true;
    }

    numerics::SimplexState s;
    s.ndim = static_cast<int32_t>(selected.size());
    // The stage decides when the simplex has settled (below); each run goes to its budget.
    s.ftol = 0;
    TCircuitProgram program;
    const bool fast = program.Compile(&Model, Data.Frequencies);
    numerics::DVector values;
    numerics::CVector z;
    s.objective = [&](const numerics::TSimplexPoint& v, void*) {
        ++Work;
        for (size_t j = 0; j < selected.size(); ++j) {
            const size_t k = selected[j];
            ZFitSetParam(Model, static_cast<int>(k), FromFitSpace(params.Types[k], v[j]));
        }
        // A vertex where the circuit cannot be evaluated (an overflow far from the data) is worse than any
        // other: the simplex contracts away from it instead of ending there.
        double chi = kZFitFailedValue, plain = 0, weighted = 0;
        try {
            chi = fast && ZFitProgramSums(program, Model, Data, values, z, plain, weighted)
                      ? (WeightModulus ? weighted : plain)
                      : ChiSquare();
        } catch (const std::exception&) {
        }
        return std::isfinite(chi) ? chi : kZFitFailedValue;
    };
    numerics::TSimplexPoint start{};
    for (size_t j = 0; j < selected.size(); ++j)
        start[j] = params.Coords[selected[j]];
    // The first simplex around a point: a value of either sign moves by 1 % (0.01 at 0), a logarithm by
    // 0.01 (the value by 1 %) and an exponent's coordinate by 0.01. A step relative to the coordinate itself
    // would hardly move a value near 1 (logarithm near 0) or an exponent near 0.5.
    auto initAround = [&](const numerics::TSimplexPoint& point) {
        numerics::TSimplexPoint steps{};
        for (size_t j = 0; j < selected.size(); ++j) {
            const double u = point[j];
            steps[j] =
                params.Types[selected[j]] == kFitEitherSign && u != 0 ? kSimplexStep * u : kSimplexStep;
        }
        numerics::SimplexInit(s, point, steps);
    };
    initAround(start);
    // The value at the point the simplex last started from.
    double startValue = s.Value(s.ndim + 1);

    // The sum of the squared measured values in the fit's weight: with the chi-square, it bounds the
    // rounding of the sum (each term's rounding is at most a few epsilon of |Z_meas| times the difference).
    double dataScale = 0;
    for (size_t i = 0; i < Data.Z.size(); ++i) {
        const double z2 = Data.Z[i].Re * Data.Z[i].Re + Data.Z[i].Im * Data.Z[i].Im;
        dataScale += !WeightModulus ? z2 : (Data.Weights[i] > 0 ? z2 / Data.Weights[i] : 0);
    }
    // The iteration stop (no tolerance) still ends a simplex that has settled to the rounding of its values.
    const double settle = tolerance > 0 ? tolerance : kZFitSettledTolerance;
    int64_t done = 0;
    bool ended = false, asked = false;
    double reached = 0;
    do {
        int64_t budget = kZFitStageChunk;
        if (done + kZFitStageChunk > limit) {
            budget = limit - done;
            Stop = true;
        }
        s.maxEvaluations = static_cast<int32_t>(std::max<int64_t>(budget, 0));
        numerics::SimplexMinimize(s);
        int32_t best = 1, worst = 1;
        for (int32_t k = 2; k <= s.ndim + 1; ++k) {
            if (s.Value(k) < s.Value(best)) best = k;
            if (s.Value(k) > s.Value(worst)) worst = k;
        }
        for (size_t j = 0; j < selected.size(); ++j)
            params.Coords[selected[j]] = s.Vertex(best)[j];
        ApplyZFitParams(Model, params);
        const double yb = s.Value(best), yw = s.Value(worst);
        reached = yb;
        // Vertices of nearly equal values alone do not make a minimum: far from it a move of 1 % changes a
        // large chi-square by less than 0.1 %. The simplex has settled when its values agree within the
        // tolerance and its vertices too, each value within that fraction of the best vertex's.
        // Vertices whose values differ by no more than the rounding of the sum (a minimum near 0, on data the
        // circuit fits exactly) cannot be told apart: it has settled too.
        const bool flat = yw - yb <= kZFitRoundingFactor * std::numeric_limits<double>::epsilon() *
                                         std::sqrt(std::fabs(yb) * dataScale);
        bool settled =
            flat || (best != worst && 2 * std::fabs(yw - yb) / (std::fabs(yw) + std::fabs(yb)) < settle);
        for (int32_t k = 1; settled && !flat && k <= s.ndim + 1; ++k)
            for (size_t j = 0; j < selected.size(); ++j) {
                const double u = s.Vertex(best)[j];
                const double scale = params.Types[selected[j]] == kFitEitherSign && u != 0 ? std::fabs(u) : 1;
                if (std::fabs(s.Vertex(k)[j] - u) > settle * scale) settled = false;
            }
        int64_t made = s.evaluations;
        // A simplex may also shrink flat across a valley: a new one around the best vertex looks again, and
        // the fit has converged when that one settles without lowering the value by more than the tolerance.
        if (settled && startValue - yb > settle * std::fabs(startValue) && done + made < limit) {
            initAround(numerics::TSimplexPoint(s.Vertex(best)));
            startValue = yb;
            made += s.ndim + 1;
        } else if (settled || s.evaluations == 0) {
            Stop = ended = true;
        }
        done = std::min<int64_t>(done + made, limit);
        Iterations = static_cast<int32_t>(done);
        (WeightModulus ? Sums.Chi2Weighted : Sums.Chi2) = yb;
        if ((OnChunk && !OnChunk()) || StopRequested) Stop = asked = true;
    } while (!Stop && done < limit);
    // Stopped by the user, the stage did not reach its limit, whatever it had used of it.
    Stopped = asked || StopRequested;
    AtLimit = !ended && !Stopped && done >= limit ? EZFitLimit::Evaluations : EZFitLimit::None;
    Limit = limit;
    // An end above what the noise explains: the deepest end of other starts is the stage's, shown once more.
    TZFitEnd other;
    if (ended && !asked && DeeperFromOtherStarts(stageStart, params, reached, other)) {
        params = other.Params;
        ApplyZFitParams(Model, params);
        (WeightModulus ? Sums.Chi2Weighted : Sums.Chi2) = other.Chi;
        if (OnChunk) OnChunk();
    }
    // The end with two of its blocks exchanged (their time constants swapped) may lie deeper: the stage
    // ends there, and names another minimum within the noise.
    if (ended && !asked) {
        const double chi = WeightModulus ? Sums.Chi2Weighted : Sums.Chi2;
        std::vector<TZFitEnd> ends;
        AddExchangedEnds(params, ends);
        const auto best = std::min_element(
            ends.begin(), ends.end(), [](const TZFitEnd& a, const TZFitEnd& b) { return a.Chi < b.Chi; });
        if (best != ends.end() && best->Chi < chi * (1 - kZFitDeeperEnd)) {
            TZFitEnd here{chi, params, true};
            params = best->Params;
            const double deeper = best->Chi;
            ends.erase(best);
            ends.push_back(std::move(here));
            ApplyZFitParams(Model, params);
            (WeightModulus ? Sums.Chi2Weighted : Sums.Chi2) = deeper;
            NoiseRatio = NoiseRatioOf(params);
            JudgeValues(params);
            OtherMinimum = OtherMinimumWithinTheNoise(params, deeper, ends);
            if (OnChunk) OnChunk();
        } else if (!ends.empty()) {
            const std::string within = OtherMinimumWithinTheNoise(params, chi, ends);
            if (!within.empty()) OtherMinimum = within;
        }
    }
    // An end at the limit or stopped is judged by the noise too (it tried no other start).
    if (!ended || asked) {
        NoiseRatio = NoiseRatioOf(params);
        JudgeValues(params);
    }
    RestateOtherMinimum(params);
    return true;
}

void TZFitMinimizer::RestateOtherMinimum(const TZFitParams& params) {
    if (OtherMinimum.empty()) return;
    TCircuitModel at = Model;
    ApplyZFitParams(at, params);
    double chi = std::numeric_limits<double>::infinity();
    try {
        chi = ChiSquareOf(at);
    } catch (const std::exception&) {
    }
    // Stated against this very end: the same words.
    if (std::isfinite(chi) && chi == StatedChi && params.Coords == StatedAt && OtherMinimum == StatedText)
        return;
    const std::vector<TZFitEnd> other{OtherEnd};
    OtherMinimum = std::isfinite(chi) ? OtherMinimumWithinTheNoise(params, chi, other) : std::string();
}

bool TZFitMinimizer::LookOn() {
    if (!StopRequested && OnLook && !OnLook()) StopRequested = true;
    if (StopRequested) return false;
    ++Looks;
    return true;
}

bool TZFitMinimizer::PolishFrom(const std::vector<double>& values, const TZFitParams& params, TZFitEnd& end) {
    const size_t count = params.Coords.size();
    if (values.size() != count || !LookOn()) return false;
    TZFitParams q = params;
    for (size_t k = 0; k < count; ++k) {
        double v = values[k];
        if (q.Selected[k] && q.Types[k] == kFitEitherSign && v != 0)
            q.Types[k] = v > 0 ? kFitPositive : kFitNegative;
        // A ticked exponent at its limit starts just inside it: there the fit cannot move it (its
        // coordinate's slope is 0), and an arc exchanged carries the exponent of the arc it took the place
        // of.
        if (q.Selected[k] && q.Types[k] == kFitExponent)
            v = std::clamp(v, kZFitExponentInside, 1 - kZFitExponentInside);
        q.Coords[k] = ToFitSpace(q.Types[k], v);
    }
    // A start the compiled circuit cannot evaluate (a value far beyond the data, where its arithmetic
    // overflows) would be polished by the tree walk at a hundred times the cost: no minimum of the data
    // lies there.
    if (!CompiledAnswers(q)) return false;
    double chi = 0;
    bool settled = false, home = false;
    const numerics::DVector deviations = Deviations;
    const bool hasDeviations = HasDeviations;
    const bool converged = Converged;
    const double lastChi = LastChi;
    const int32_t iterations = Iterations;
    try {
        ApplyZFitParams(Model, q);
        int64_t total = 0;
        Stop = false;
        // Under a ceiling, a fit from above it that settles loosely above it is left there (its end can be
        // neither deeper nor within the noise of the end it is looked at from); others go on to their
        // minimum.
        LevMarUnder(q, 0, PolishCeiling, kZFitPolishIterations, true, total);
        settled = Converged;
        home = CameHome;
        // The chi-square of the end as it is given back: a value that fell below the floor of its
        // logarithm comes back at that floor, not at 0, and the circuit may not be evaluated there (a
        // resistance of 1e-320 in parallel overflows).
        q = BackToFitCoordinates(q, params);
        ApplyZFitParams(Model, q);
        chi = ChiSquare();
    } catch (const std::exception&) {
        chi = std::numeric_limits<double>::infinity();
    }
    Deviations = deviations;
    HasDeviations = hasDeviations;
    Converged = converged;
    LastChi = lastChi;
    Iterations = iterations;
    Stop = false;
    CameHome = false;
    // Stopped half way, or back at the end it was looked from: no minimum of its own.
    if (!std::isfinite(chi) || StopRequested || home) return false;
    end = {chi, q, settled};
    return true;
}

void TZFitMinimizer::AddExchangedEnds(const TZFitParams& params, std::vector<TZFitEnd>& ends) {
    // The parameter index of each element's first value.
    std::vector<size_t> first;
    size_t k = 0;
    for (const TCircuitElement& e : Model.Elements) {
        first.push_back(k);
        k += static_cast<size_t>(GetElementParamCount(e));
    }
    if (k != params.Coords.size()) return;
    TCircuitModel at = Model, work = Model;
    ApplyZFitParams(at, params);
    numerics::CVector curve, exchanged;
    if (!Curve(at, curve)) return;
    std::vector<double> values;
    ZFitModelValues(at, values);
    std::vector<uint8_t> numbers;
    for (const TCircuitElement& e : at.Elements)
        if (std::find(numbers.begin(), numbers.end(), e.Number) == numbers.end()) numbers.push_back(e.Number);
    const auto places = ZFitArcPlaces(at, ZFitArcs(at));
    // A polish that comes back to params stops there.
    double chi = std::numeric_limits<double>::infinity();
    try {
        chi = ChiSquareOf(at);
    } catch (const std::exception&) {
    }
    const THomeLook look(*this, std::isfinite(chi) ? &params : nullptr, chi, curve);
    for (size_t a = 0; a < numbers.size() && !StopRequested; ++a)
        for (size_t b = a + 1; b < numbers.size() && !StopRequested; ++b) {
            if (!ZFitWithinReach(places, numbers[a], numbers[b])) continue;
            // Two blocks (the elements of two numbers) exchange the values of the element types both hold
            // once, when they share two types at least (a time constant) and every value exchanged is ticked.
            std::vector<double> swapped = values;
            int shared = 0;
            bool ticked = true;
            for (size_t e = 0; e < at.Elements.size(); ++e) {
                if (at.Elements[e].Number != numbers[a]) continue;
                size_t match = at.Elements.size(), same = 0;
                for (size_t f = 0; f < at.Elements.size(); ++f)
                    if (at.Elements[f].Number == numbers[b] && at.Elements[f].Type == at.Elements[e].Type) {
                        match = f;
                        ++same;
                    }
                if (same != 1) continue;
                ++shared;
                for (int p = 0; p < GetElementParamCount(at.Elements[e]); ++p) {
                    const size_t ke = first[e] + static_cast<size_t>(p),
                                 kf = first[match] + static_cast<size_t>(p);
                    ticked = ticked && params.Selected[ke] && params.Selected[kf];
                    std::swap(swapped[ke], swapped[kf]);
                }
            }
            if (shared < 2) {
                // Two arcs of other element kinds (Q2/R2 and C3/R3), or an arc and a block's diffusion
                // element (C2/(R2+G2) and Q3/R3), exchange their resistances and time constants, each keeping
                // its kind (and its exponent), when both time constants lie within the span of the measured
                // frequencies of each other.
                ticked = ExchangedArcs(at, params, first, numbers[a], numbers[b], swapped);
                shared = 2;
            }
            if (shared < 2 || !ticked) continue;
            // Blocks of the same shape give the same curve exchanged: nothing else to find there.
            TZFitParams q = params;
            for (size_t i = 0; i < swapped.size(); ++i)
                ZFitSetParam(work, static_cast<int>(i), swapped[i]);
            if (!Curve(work, exchanged) || !ZFitCurvesDiffer(curve, exchanged, Data)) continue;
            TZFitEnd end;
            if (PolishFrom(swapped, params, end)) ends.push_back(std::move(end));
        }
    // An arc that faded beside one holding two time constants: the two share that one's arc.
    if (!StopRequested) AddSplitArcEnds(at, params, first, values, ends);
    ApplyZFitParams(Model, params);
}

void TZFitMinimizer::AddSplitArcEnds(const TCircuitModel& at, const TZFitParams& params,
                                     const std::vector<size_t>& first, const std::vector<double>& values,
                                     std::vector<TZFitEnd>& ends) {
    const std::vector<TZFitArc> arcs = ZFitArcs(at);
    const auto [low, high] = std::minmax_element(Data.Frequencies.begin(), Data.Frequencies.end());
    if (low == Data.Frequencies.end() || !(*low > 0)) return;
    const double shortest = 1 / (kZFitTwoPi * *high), longest = 1 / (kZFitTwoPi * *low);
    const auto places = ZFitArcPlaces(at, arcs);
    const bool atTheNoise = AtTheNoise(params);
    // The curves of the starts polished so far.
    std::vector<numerics::CVector> polished;
    TCircuitModel work = at;
    numerics::CVector curve;
    for (const TZFitArc& x : arcs)
        for (const TZFitArc& y : arcs) {
            if (x.Number == y.Number || StopRequested || !ZFitWithinReach(places, x.Number, y.Number))
                continue;
            bool ticked = true;
            for (const size_t e : {x.R, x.Capacitive, y.R, y.Capacitive})
                ticked = ticked && params.Selected[first[e]];
            const double rx = at.Elements[x.R].Value0, ry = at.Elements[y.R].Value0;
            const double tx = ZFitArcTimeConstant(at, x), ty = ZFitArcTimeConstant(at, y);
            if (!ticked || !(rx > 0 && tx > 0 && std::isfinite(rx) && std::isfinite(tx))) continue;
            // Arc y has faded (a small share of x's resistance, a time constant outside the measured ones,
            // a value of no physical meaning) while x may hold two time constants. At an end within the
            // noise of the data, an arc that still takes a tenth of the measured |Z| somewhere has not.
            const bool faded = (!(std::fabs(ry) >= kZFitFadedShare * rx) &&
                                !(atTheNoise && ZFitArcShare(at, y, Data) >= kZFitFadedShare)) ||
                               !(ty >= shortest && ty <= longest);
            if (!faded) continue;
            for (const double side : {kZFitSplitFactor, 1 / kZFitSplitFactor}) {
                std::vector<double> split = values;
                split[first[x.R]] = rx / 2;
                split[first[y.R]] = rx / 2;
                split[first[x.Capacitive]] = ZFitArcCapacitance(at.Elements[x.Capacitive], rx / 2, tx * side);
                split[first[y.Capacitive]] = ZFitArcCapacitance(at.Elements[y.Capacitive], rx / 2, tx / side);
                for (size_t i = 0; i < split.size(); ++i)
                    ZFitSetParam(work, static_cast<int>(i), split[i]);
                if (Curve(work, curve)) {
                    if (std::any_of(polished.begin(), polished.end(), [&](const numerics::CVector& other) {
                            return !ZFitCurvesDiffer(curve, other, Data, kZFitSameStart);
                        }))
                        continue;
                    polished.push_back(curve);
                }
                TZFitEnd end;
                if (PolishFrom(split, params, end)) ends.push_back(std::move(end));
            }
        }
}

bool TZFitMinimizer::ExchangedArcs(const TCircuitModel& at, const TZFitParams& params,
                                   const std::vector<size_t>& first, uint8_t a, uint8_t b,
                                   std::vector<double>& swapped) const {
    const std::vector<TZFitArc> arcs = ZFitArcs(at);
    // Where each block's resistance and time constant are held: its arc, else its one diffusion element (Wd,
    // M or G: a resistance and a time constant of their own, the time constant taken by its size).
    struct THolder {
        bool Found = false, Arc = false;
        TZFitArc Of;
        size_t Diffusion = 0;
        double R = 0, Tau = 0;
    };
    const auto holder = [&](uint8_t number) {
        THolder h;
        const auto arc = std::find_if(arcs.begin(), arcs.end(),
                                      [number](const TZFitArc& x) { return x.Number == number; });
        if (arc != arcs.end()) {
            if (!params.Selected[first[arc->R]] || !params.Selected[first[arc->Capacitive]]) return h;
            h = {true, true, *arc, 0, at.Elements[arc->R].Value0, ZFitArcTimeConstant(at, *arc)};
            return h;
        }
        size_t found = 0, count = 0;
        for (size_t e = 0; e < at.Elements.size(); ++e) {
            const TCircuitElement& x = at.Elements[e];
            if (x.Number == number && (x.Type == kElemWd || x.Type == kElemM || x.Type == kElemG)) {
                found = e;
                ++count;
            }
        }
        if (count != 1 || !params.Selected[first[found]] || !params.Selected[first[found] + 1]) return h;
        h = {true, false, {}, found, at.Elements[found].Value0, std::fabs(at.Elements[found].Value1)};
        return h;
    };
    const THolder x = holder(a), y = holder(b);
    if (!x.Found || !y.Found) return false;
    const double rx = x.R, ry = y.R, tx = x.Tau, ty = y.Tau;
    if (!(rx > 0 && ry > 0 && tx > 0 && ty > 0 && std::isfinite(tx) && std::isfinite(ty))) return false;
    const auto [low, high] = std::minmax_element(Data.Frequencies.begin(), Data.Frequencies.end());
    if (low == Data.Frequencies.end() || !(*low > 0) || std::max(tx / ty, ty / tx) > *high / *low)
        return false;
    const auto give = [&](const THolder& h, double r, double tau) {
        if (h.Arc) {
            swapped[first[h.Of.R]] = r;
            swapped[first[h.Of.Capacitive]] = ZFitArcCapacitance(at.Elements[h.Of.Capacitive], r, tau);
        } else {
            swapped[first[h.Diffusion]] = r;
            swapped[first[h.Diffusion] + 1] = tau;
        }
    };
    give(x, ry, ty);
    give(y, rx, tx);
    return true;
}

std::string TZFitMinimizer::OtherMinimumWithinTheNoise(const TZFitParams& params, double chi,
                                                       const std::vector<TZFitEnd>& ends) const {
    // Another minimum within the noise: its chi-square above the deepest by less than the variance of one
    // residual (chi-square over the residuals left free, Re and Im of each point) times the ticked values.
    const double within = NoiseMargin(chi, params.SelectedCount());
    if (within <= 0) return {};
    // A minimum is another one when its curve differs from the deepest's: values exchanged between
    // elements that play the same part (two RC pairs in series) give the same curve.
    TCircuitModel work = Model;
    ApplyZFitParams(work, params);
    numerics::CVector deepest, curve;
    if (!Curve(work, deepest)) return {};
    const TZFitEnd* other = nullptr;
    for (const TZFitEnd& e : ends) {
        // An end where the fit did not settle is no minimum of its own: a fit at its limit of iterations
        // may still be crawling down towards the deepest one.
        if (!e.Settled || e.Chi < chi || e.Chi - chi > within || (other && other->Chi <= e.Chi)) continue;
        ApplyZFitParams(work, e.Params);
        if (Curve(work, curve) && ZFitCurvesDiffer(deepest, curve, Data)) other = &e;
    }
    if (!other) return {};
    OtherEnd = *other;
    // The note states the chi-square of the values it prints, as the fit computes it: with as few digits
    // as keep those values within the noise, none when even their exact values are not.
    ApplyZFitParams(work, other->Params);
    for (const int digits : {4, 6, 9, 17}) {
        std::string values;
        const char* separator = " ";
        TCircuitModel printed = work;
        for (size_t k = 0; k < params.Coords.size(); ++k) {
            int e = 0, p = 0;
            if (!params.Selected[k] || !ParamIndexToElement(static_cast<int>(k), &Model, e, p)) continue;
            std::string name;
            GetElementParamName(Model.Elements[static_cast<size_t>(e)], p, name);
            const std::string value = foundation::FormatPrintf(
                "%.*g", digits, FromFitSpace(other->Params.Types[k], other->Params.Coords[k]));
            ZFitSetParam(printed, static_cast<int>(k), std::strtod(value.c_str(), nullptr));
            values += separator + name + " " + value;
            separator = ", ";
        }
        double stated = std::numeric_limits<double>::infinity();
        try {
            stated = ChiSquareOf(printed);
        } catch (const std::exception&) {
        }
        // Its printed values lie above the end kept, as the minimum itself does, and within the noise.
        if (!std::isfinite(stated) || stated < chi || stated - chi > within) continue;
        StatedAt = params.Coords;
        StatedChi = chi;
        StatedText = foundation::FormatPrintf("another minimum within the noise (chi-square %+.2g %%):",
                                              100 * (stated / chi - 1)) +
                     values;
        return StatedText;
    }
    return {};
}

void TZFitMinimizer::CompileProgram() const {
    if (ProgramState == EProgramState::Unknown)
        ProgramState =
            Program.Compile(&Model, Data.Frequencies) ? EProgramState::Compiled : EProgramState::Refused;
}

bool TZFitMinimizer::CompiledAnswers(const TZFitParams& params) const {
    CompileProgram();
    if (ProgramState != EProgramState::Compiled) return true;
    std::vector<double> values(params.Coords.size());
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = FromFitSpace(params.Types[k], params.Coords[k]);
    numerics::CVector z, none;
    return static_cast<int>(values.size()) == Program.ParamCount() && Program.Evaluate(values, {}, z, none);
}

bool TZFitMinimizer::Curve(const TCircuitModel& model, numerics::CVector& z) const {
    CompileProgram();
    if (ProgramState == EProgramState::Compiled) {
        std::vector<double> values;
        ZFitModelValues(model, values);
        numerics::CVector none;
        if (static_cast<int>(values.size()) == Program.ParamCount() &&
            Program.Evaluate(values, {}, z, none) && z.size() == Data.Z.size())
            return true;
    }
    return ZFitCurve(model, Data, z);
}

std::vector<bool> TZFitMinimizer::OutsideFlags(const TZFitParams& params) const {
    TCircuitModel at = Model;
    ApplyZFitParams(at, params);
    std::vector<bool> outside(params.Coords.size(), false);
    // The index of each element's first parameter.
    std::vector<size_t> first;
    size_t count = 0;
    for (const TCircuitElement& e : at.Elements) {
        first.push_back(count);
        count += static_cast<size_t>(GetElementParamCount(e));
    }
    if (count != params.Coords.size()) return std::vector<bool>(params.Coords.size(), false);
    for (size_t e = 0; e < at.Elements.size(); ++e) {
        const TCircuitElement& x = at.Elements[e];
        const double v = std::fabs(x.Value0);
        const double largest = x.Type == kElemC || x.Type == kElemQ ? kZFitLargestC
                               : x.Type == kElemL                   ? kZFitLargestL
                                                                    : kZFitLargestR;
        if (!(v <= largest)) outside[first[e]] = true;
    }
    // A value held next to 0 (at the floor of a logarithm, or crawling from there in steps of its own
    // size) is 0 in all but name: the data cannot tell it from 0 or bring it back.
    for (size_t k = 0; k < count; ++k)
        if (params.Types[k] != kFitExponent) {
            const double v = std::fabs(FromFitSpace(params.Types[k], params.Coords[k]));
            if (v > 0 && v < kZFitNegligible) outside[k] = true;
        }
    const auto [low, high] = std::minmax_element(Data.Frequencies.begin(), Data.Frequencies.end());
    if (low != Data.Frequencies.end() && *low > 0) {
        const double shortest = 1 / (kZFitTwoPi * *high) / kZFitOutsideSpan,
                     longest = 1 / (kZFitTwoPi * *low) * kZFitOutsideSpan;
        for (const TZFitArc& arc : ZFitArcs(at)) {
            const double tau = ZFitArcTimeConstant(at, arc);
            if (tau >= shortest && tau <= longest) continue;
            outside[first[arc.R]] = true;
            outside[first[arc.Capacitive]] = true;
        }
    }
    for (size_t k = 0; k < outside.size(); ++k)
        outside[k] = outside[k] && params.Selected[k];
    return outside;
}

std::string TZFitMinimizer::OutsideTheData(const TZFitParams& params) const {
    return ParamNames(OutsideFlags(params));
}

std::vector<bool> TZFitMinimizer::DoubtfulValues(const TZFitParams& params, std::vector<bool>* faded) const {
    const size_t n = params.Coords.size();
    std::vector<bool> doubtful(n, false);
    if (faded) faded->assign(n, false);
    // The values the curve may not follow: ticked, not an exponent, not 0, not of free sign below 0 (that
    // one is doubtful as it is).
    std::vector<double> values(n);
    numerics::IVector asked;
    for (size_t k = 0; k < n; ++k) {
        values[k] = FromFitSpace(params.Types[k], params.Coords[k]);
        if (!params.Selected[k] || params.Types[k] == kFitExponent || values[k] == 0) continue;
        if (params.Types[k] == kFitEitherSign && values[k] < 0)
            doubtful[k] = true;
        else
            asked.push_back(static_cast<int32_t>(k));
    }
    // A value whose curve moves, per unit of its logarithm, by a hundred times what tells two curves apart
    // at some point follows it (a decade moves it further still): the derivatives of the compiled circuit
    // tell it at the cost of about one evaluation, and the decade each way is tried for the others alone.
    numerics::IVector flat;
    CompileProgram();
    numerics::CVector curve, moved, slopes;
    if (ProgramState == EProgramState::Compiled && static_cast<int>(n) == Program.ParamCount() &&
        !asked.empty() && Program.Evaluate(values, asked, curve, slopes) && curve.size() == Data.Z.size()) {
        const size_t m = asked.size();
        for (size_t a = 0; a < m; ++a) {
            const double v = std::fabs(values[static_cast<size_t>(asked[a])]);
            bool steep = false;
            for (size_t i = 0; i < curve.size() && !steep; ++i) {
                const numerics::Complex d = slopes[i * m + a];
                steep = v * std::sqrt(d.Re * d.Re + d.Im * d.Im) >
                        kZFitSteepFactor * kZFitDistinctMinimum *
                            std::sqrt(Data.Z[i].Re * Data.Z[i].Re + Data.Z[i].Im * Data.Z[i].Im);
            }
            if (!steep) flat.push_back(asked[a]);
        }
    } else {
        flat = asked;
    }
    if (flat.empty()) return doubtful;
    TCircuitModel work = Model;
    ApplyZFitParams(work, params);
    if (!Curve(work, curve)) return doubtful;
    for (const int32_t index : flat) {
        const size_t k = static_cast<size_t>(index);
        const double v = values[k];
        // A decade each way leaves the curve as it is: the value's block has faded from it.
        bool follows = false;
        for (const double factor : {kZFitRetryFactor, 1 / kZFitRetryFactor}) {
            if (follows) break;
            ZFitSetParam(work, index, v * factor);
            follows = !Curve(work, moved) || ZFitCurvesDiffer(curve, moved, Data);
        }
        ZFitSetParam(work, index, v);
        doubtful[k] = !follows;
        if (faded) (*faded)[k] = !follows;
    }
    return doubtful;
}

std::vector<bool> TZFitMinimizer::JudgeValues(const TZFitParams& params) {
    const std::vector<bool> outside = OutsideFlags(params);
    Outside = ParamNames(outside);
    std::vector<bool> faded;
    const std::vector<bool> doubtful = DoubtfulValues(params, &faded);
    Doubtful = ParamNames(doubtful);
    for (size_t k = 0; k < faded.size() && k < outside.size(); ++k)
        faded[k] = faded[k] || outside[k];
    Beyond = ParamNames(faded);
    return doubtful;
}

std::string TZFitMinimizer::ParamNames(const std::vector<bool>& which) const {
    std::string names;
    for (size_t k = 0; k < which.size(); ++k) {
        int e = 0, p = 0;
        if (!which[k] || !ParamIndexToElement(static_cast<int>(k), &Model, e, p)) continue;
        std::string name;
        GetElementParamName(Model.Elements[static_cast<size_t>(e)], p, name);
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

double TZFitMinimizer::NoiseMargin(double chi, int selectedCount) const {
    const double freedom = 2.0 * static_cast<double>(Data.Z.size()) - selectedCount;
    return freedom > 0 ? chi / freedom * selectedCount : 0;
}

double TZFitMinimizer::NoiseRatioOf(const TZFitParams& params) const {
    const int selected = params.SelectedCount();
    if (selected == RatioSelected && params.Coords == RatioAt && params.Types == RatioTypes) return Ratio;
    TCircuitModel work = Model;
    ApplyZFitParams(work, params);
    numerics::CVector curve;
    Ratio = Curve(work, curve) ? ZFitNoiseRatio(Data, curve, WeightModulus, selected) : 0;
    RatioAt = params.Coords;
    RatioTypes = params.Types;
    RatioSelected = selected;
    return Ratio;
}

bool TZFitMinimizer::DeeperFromOtherStarts(const TZFitParams& start, const TZFitParams& params, double chi,
                                           TZFitEnd& deeper) {
    Starts = 1;
    NoiseRatio = NoiseRatioOf(params);
    const std::vector<bool> endDoubtful = JudgeValues(params);
    const double measurable = ZFitMeasurablyAboveNoise(PointCount());
    // An end above the noise, with a value the data cannot show, a value of no physical meaning or one
    // whose block has faded from the curve, is looked at from other starts: the noise alone cannot tell
    // an end a fifth above the deepest on a few dozen points.
    if (!(NoiseRatio > measurable) && Outside.empty() && Doubtful.empty()) return false;
    const std::vector<bool> startDoubtful = DoubtfulValues(start);
    numerics::TRandomGenerator rng(kZFitRetrySeed);
    TZFitBounds bounds;
    std::string reason;
    const bool drawable = ZFitRandomBounds(Data, bounds, reason);
    TCircuitModel work = Model;
    std::vector<double> values(params.Coords.size()), drawn;
    numerics::TRandomGenerator refill(kZFitRetrySeed + 1);
    bool found = false;
    double deepest = chi;
    // A start that comes back to the end looked from stops there.
    numerics::CVector curve;
    ApplyZFitParams(work, params);
    if (!Curve(work, curve)) curve.clear();
    const THomeLook look(*this, &params, chi, curve);
    for (int n = 0; n < kZFitRetryStarts && !StopRequested; ++n) {
        // Around the start, around the end, and drawn as Randomize draws, in turn.
        if (n % 3 == 2 && drawable) {
            ApplyZFitParams(work, params);
            DrawZFitValues(work, params, bounds, rng);
            ZFitModelValues(work, values);
        } else {
            const TZFitParams& from = n % 3 == 1 ? params : start;
            for (size_t k = 0; k < values.size(); ++k) {
                double u = from.Coords[k];
                if (from.Selected[k]) {
                    const double r = 2 * rng.Next() - 1;
                    if (from.Types[k] == kFitExponent)
                        u += kZFitRetryExponentShift * r;
                    else if (from.Types[k] == kFitEitherSign)
                        u *= std::pow(kZFitRetryFactor, r);
                    else
                        u += std::log(kZFitRetryFactor) * r;
                }
                values[k] = FromFitSpace(from.Types[k], u);
            }
            // A value held next to 0, one below 0 with no physical meaning or one whose block has faded
            // stays there when moved by a factor: it starts as Randomize draws it (from a generator of its
            // own, so that the other starts stay those of the same fit).
            const std::vector<bool>& fromDoubtful = n % 3 == 1 ? endDoubtful : startDoubtful;
            std::vector<bool> redraw(values.size(), false);
            for (size_t k = 0; k < values.size(); ++k)
                redraw[k] = from.Selected[k] && from.Types[k] != kFitExponent && values[k] != 0 &&
                            (std::fabs(values[k]) < kZFitNegligible || fromDoubtful[k]);
            if (drawable && std::find(redraw.begin(), redraw.end(), true) != redraw.end()) {
                ApplyZFitParams(work, from);
                DrawZFitValues(work, from, bounds, refill);
                ZFitModelValues(work, drawn);
                for (size_t k = 0; k < values.size() && k < drawn.size(); ++k)
                    if (redraw[k])
                        values[k] = from.Types[k] == kFitEitherSign ? std::fabs(drawn[k]) : drawn[k];
            }
        }
        ++Starts;
        TZFitEnd end;
        // A start counts only where it ends deeper than the deepest end so far. Where that end lies within
        // the spread of the noise (looked at for a doubtful value), one that settles loosely above it and its
        // noise is left there (as an exchanged arc's is): most of such a polish is a slow slide towards a
        // minimum far above. Where the end lies measurably above the noise (a false minimum, on exact data
        // or a fifth above the deepest), a start that has slowed down far above it may still slide down to
        // a minimum below it: each goes on to its minimum.
        if (NoiseRatio > 0 && NoiseRatio <= ZFitMeasurablyAboveNoise(PointCount()))
            PolishCeiling = deepest + 2 * NoiseMargin(deepest, params.SelectedCount());
        const bool polished = PolishFrom(values, params, end);
        PolishCeiling = std::numeric_limits<double>::infinity();
        if (!polished || !(end.Chi < deepest * (1 - kZFitDeeperEnd))) continue;
        // Another minimum named within the noise of the stage's end lies outside that of this one.
        if (chi - end.Chi > NoiseMargin(chi, params.SelectedCount())) OtherMinimum.clear();
        deepest = end.Chi;
        deeper = std::move(end);
        found = true;
        NoiseRatio = NoiseRatioOf(deeper.Params);
        JudgeValues(deeper.Params);
        if (!(NoiseRatio > measurable) && Outside.empty() && Doubtful.empty()) break;
    }
    ApplyZFitParams(Model, params);
    return found;
}

void TZFitMinimizer::PolishDraws(TZFitParams& params) {
    OtherMinimum.clear();
    if (Draws.empty()) return;
    std::vector<TZFitEnd> ends;
    int32_t polished = 0;
    for (const TZFitDraw& draw : Draws) {
        TZFitEnd end;
        if (StopRequested) break;
        ++polished;
        if (PolishFrom(draw.Values, params, end)) ends.push_back(std::move(end));
    }
    if (ends.empty()) {
        ApplyZFitParams(Model, params);
        return;
    }
    auto deepest = [&ends] {
        return std::min_element(ends.begin(), ends.end(),
                                [](const TZFitEnd& a, const TZFitEnd& b) { return a.Chi < b.Chi; });
    };
    // The deepest end with its blocks exchanged may lie deeper still, or be the other minimum to name.
    const TZFitParams first = deepest()->Params;
    if (!StopRequested) AddExchangedEnds(first, ends);
    const auto best = deepest();
    params = best->Params;
    const double chi = best->Chi;
    ends.erase(best);
    ApplyZFitParams(Model, params);
    OtherMinimum = OtherMinimumWithinTheNoise(params, chi, ends);
    // Its end is judged as a stage's: it is the fit's end when no stage can follow (a Simplex refused).
    Sums = {};
    Sums.PointCount = static_cast<int>(Data.Z.size());
    (WeightModulus ? Sums.Chi2Weighted : Sums.Chi2) = chi;
    Deviations.assign(params.Coords.size(), std::numeric_limits<double>::quiet_NaN());
    HasDeviations = false;
    AtLimit = EZFitLimit::None;
    Stopped = StopRequested;
    Starts = polished;
    NoiseRatio = NoiseRatioOf(params);
    JudgeValues(params);
}

void TZFitMinimizer::LevMar(TZFitParams& params, double tolerance, int32_t limit, bool quiet) {
    LevMarAndLook(params, tolerance, limit, quiet);
    if (StopRequested) {
        // Stopped wherever it was (a look leaves a trial in the model): the values reached, and their
        // chi-square.
        ApplyZFitParams(Model, params);
        try {
            (WeightModulus ? Sums.Chi2Weighted : Sums.Chi2) = ChiSquare();
        } catch (const std::exception&) {
        }
    }
    // Wherever the stage ended (settled, at its limit or stopped), the note judges its end by the noise.
    // Stopped, it did not reach its limit, whichever of its inner fits it was stopped in.
    if (!quiet) {
        Stopped = StopRequested || StoppedByCaller;
        if (Stopped) AtLimit = EZFitLimit::None;
        // The count the page shows is the stage's whole count (Iterations), the fits that went on from a
        // deeper end included: where it reached the limit while the end kept had converged (in the call that
        // reached it, the last of which may pass it, or before a later fit that ended higher), the limit left
        // the fit no iterations to look further, and the note says so.
        else if (AtLimit == EZFitLimit::None && Iterations >= limit)
            AtLimit = EZFitLimit::IterationsConverged;
        Limit = limit;
        NoiseRatio = NoiseRatioOf(params);
        JudgeValues(params);
        RestateOtherMinimum(params);
    }
}

void TZFitMinimizer::LevMarAndLook(TZFitParams& params, double tolerance, int32_t limit, bool quiet) {
    const TZFitParams start = params;
    Sums = {};
    Sums.PointCount = static_cast<int>(Data.Z.size());
    Iterations = 0;
    StoppedByCaller = false;
    if (!quiet) {
        NoiseRatio = 0;
        Starts = 1;
        Outside.clear();
        Doubtful.clear();
        Beyond.clear();
    }
    int64_t total = 0;
    LevMarStage(params, tolerance, limit, quiet, total);
    if (quiet || StoppedByCaller) return;
    double chi = 0;
    try {
        chi = ChiSquare();
    } catch (const std::exception&) {
        return;
    }
    // A minimum with two blocks exchanged: the fit ends at the deeper, and names the other within the noise.
    std::vector<TZFitEnd> ends;
    bool kept = true;
    const auto lookExchanged = [&] {
        ends.clear();
        kept = true;
        // An exchanged end counts only when it lies deeper or within the noise of this one.
        PolishCeiling = chi + 2 * NoiseMargin(chi, params.SelectedCount());
        AddExchangedEnds(params, ends);
        PolishCeiling = std::numeric_limits<double>::infinity();
        if (ends.empty()) return;
        const auto best = std::min_element(
            ends.begin(), ends.end(), [](const TZFitEnd& a, const TZFitEnd& b) { return a.Chi < b.Chi; });
        if (best->Chi < chi * (1 - kZFitDeeperEnd) && total < limit) {
            const TZFitParams from = best->Params;
            ends.erase(best);
            ends.push_back({chi, params, AtLimit == EZFitLimit::None});
            kept = GoOnFrom(from, params, tolerance, limit, total, chi);
        }
    };
    // An end above what the noise explains (or with a value the data cannot show) looks at its exchanged
    // blocks first: two arcs swapped are the likeliest such end, and one look costs a fraction of the other
    // starts. Where it still lies above, the fit goes on from the deepest end of other starts; an end
    // either reaches has its blocks exchanged in turn (one arc there may hold both time constants).
    bool looked = false;
    if (AtLimit == EZFitLimit::None && total < limit && !AtTheNoise(params)) {
        const double before = chi;
        lookExchanged();
        if (StoppedByCaller) return;
        looked = !(chi < before);
    }
    TZFitEnd other;
    if (AtLimit == EZFitLimit::None && total < limit && DeeperFromOtherStarts(start, params, chi, other)) {
        if (GoOnFrom(other.Params, params, tolerance, limit, total, chi)) looked = false;
        if (StoppedByCaller) return;
    }
    // An end an exchange reached is looked at exchanged in turn, until none lies deeper: its own exchange may
    // be the deepest minimum's.
    for (int round = 0; !looked && round < kZFitExchangeRounds; ++round) {
        const double before = chi;
        lookExchanged();
        if (StoppedByCaller) return;
        looked = !(chi < before) || AtLimit != EZFitLimit::None || total >= limit;
    }
    const std::string within =
        kept && !ends.empty() ? OtherMinimumWithinTheNoise(params, chi, ends) : std::string();
    if (!within.empty()) OtherMinimum = within;
}

bool TZFitMinimizer::OtherStartsLookFrom(const TZFitParams& params) const {
    return NoiseRatioOf(params) > ZFitMeasurablyAboveNoise(PointCount()) || !OutsideTheData(params).empty();
}

bool TZFitMinimizer::AtTheNoise(const TZFitParams& params) const {
    const double ratio = NoiseRatioOf(params);
    return ratio > 0 && ratio <= ZFitMeasurablyAboveNoise(PointCount()) && OutsideTheData(params).empty();
}

bool TZFitMinimizer::GoOnFrom(const TZFitParams& from, TZFitParams& params, double tolerance, int32_t limit,
                              int64_t& total, double& chi) {
    const TZFitParams here = params;
    const TStageState state = SaveStage();
    params = from;
    try {
        ApplyZFitParams(Model, params);
        Stop = false;
        LevMarValues(params, tolerance, limit - total, false, total);
        const double reached = ChiSquare();
        if (reached < chi) {
            chi = reached;
            return true;
        }
    } catch (const std::exception&) {
    }
    params = here;
    RestoreStage(state);
    ApplyZFitParams(Model, params);
    return false;
}

void TZFitMinimizer::LevMarStage(TZFitParams& params, double tolerance, int32_t limit, bool quiet,
                                 int64_t& total) {
    const TZFitParams start = params;
    // A fit of its own goes first in the logarithms of the ticked values of free sign, each kept on the side
    // of 0 it starts on: from a start a decade off, steps in the values themselves overshoot across 0 or
    // stall where one value dwarfs another, while steps in their logarithms scale with each value. When a
    // value ended at the floor of its logarithm, the fit in the values themselves goes on from where that
    // one ended, so that the value may still cross 0. When the curve still does not follow some value at
    // the end of the first fit, the fit in the values themselves runs from the start too, and the deeper
    // end is kept.
    TZFitParams kept = KeptOnTheirSide(params);
    if (quiet) {
        LevMarValues(params, tolerance, limit, quiet, total);
        return;
    }
    if (kept.Types == params.Types) {
        // Already in its logarithms (or of free sign at 0): the values the curve no longer follows start
        // again as above.
        if (!LevMarValues(params, tolerance, limit, quiet, total) || total >= limit) return;
        const double reached = LastChi;
        if (Converged && OtherStartsLookFrom(params)) return;
        RestartFlatValues(params, start, tolerance, limit, total);
        if (LastChi < reached) {
            AtLimit = !Converged && total >= limit ? EZFitLimit::Iterations : EZFitLimit::None;
        }
        return;
    }
    bool asked = false, flat = false;
    try {
        ApplyZFitParams(Model, kept);
        asked = !LevMarRun(kept, tolerance, limit, quiet, total);
        // An end the other starts will look from (above the noise, or with a value the data cannot show)
        // needs no restart of its flat values: the other starts look further afield.
        if (!asked && !(Converged && OtherStartsLookFrom(kept)))
            flat = RestartFlatValues(kept, KeptOnTheirSide(start), tolerance, limit, total);
    } catch (const std::exception&) {
        // The start cannot be evaluated: the fit in the values raises it.
        params = start;
        LevMarValues(params, tolerance, limit, quiet, total);
        return;
    }
    // A value at the floor of its logarithm is 0 in all but name: the fit in the values may take it across.
    bool atFloor = false;
    for (size_t k = 0; k < kept.Coords.size(); ++k)
        if (kept.Types[k] != params.Types[k] && kept.Coords[k] < std::log(kFitLogFloor) + kZFitFloorMargin)
            atFloor = true;
    params = BackToFitCoordinates(kept, params);
    ApplyZFitParams(Model, params);
    // Settled inside every value's side of 0, the end is a minimum in the values too (the slope of the sum
    // vanishes in either coordinates, and the deviations propagate alike): nothing is left to look at.
    if (asked || total >= limit || (!flat && !atFloor && Converged)) {
        AtLimit = !asked && !Converged ? EZFitLimit::Iterations : EZFitLimit::None;
        return;
    }
    // What the fit in the logarithms reached, should a later fit end higher or fail.
    struct TEnd {
        TZFitParams Params;
        double Chi;
        TZFitChiSquares Sums;
        numerics::DVector Deviations;
        bool Converged;
        EZFitLimit AtLimit;
    };
    const auto snapshot = [this](const TZFitParams& p) {
        return TEnd{p, LastChi, Sums, Deviations, Converged, EZFitLimit::None};
    };
    const TEnd logEnd = snapshot(params);
    const auto restore = [&](const TEnd& e) {
        params = e.Params;
        LastChi = e.Chi;
        Sums = e.Sums;
        Deviations = e.Deviations;
        Converged = e.Converged;
        AtLimit = e.AtLimit;
        ApplyZFitParams(Model, params);
    };
    // Under a ceiling (the fit from the start, which counts only where it ends deeper than the end it is
    // looked from or within the noise of it), a fit that settles loosely above the ceiling is left there:
    // one crawling down a long valley far above would take every iteration the page allows.
    const auto values = [&](const TZFitParams& from, double ceiling) {
        params = from;
        Stop = false;
        try {
            ApplyZFitParams(Model, params);
            if (std::isfinite(ceiling) && tolerance < kZFitLooseSettle && !(ChiSquare() <= ceiling)) {
                if (!LevMarValues(params, kZFitLooseSettle, limit - total, quiet, total)) return false;
                if ((Converged && LastChi > ceiling) || total >= limit) return true;
                Stop = false;
            }
            if (!LevMarValues(params, tolerance, limit - total, quiet, total)) return false;
        } catch (const std::exception&) {
            return false;
        }
        return true;
    };
    const bool went = values(logEnd.Params, std::numeric_limits<double>::infinity());
    if (StoppedByCaller) return;
    if (!went || !(LastChi <= logEnd.Chi)) restore(logEnd);
    if (!flat || total >= limit) return;
    const TEnd deepest = snapshot(params);
    const EZFitLimit deepestAtLimit = AtLimit;
    const bool ran = values(start, deepest.Chi + 2 * NoiseMargin(deepest.Chi, params.SelectedCount()));
    if (StoppedByCaller) return;
    if (!ran || !(LastChi < deepest.Chi)) {
        restore(deepest);
        AtLimit = deepestAtLimit;
    }
}

bool TZFitMinimizer::LevMarValues(TZFitParams& params, double tolerance, int64_t limit, bool quiet,
                                  int64_t& total) {
    const TZFitParams start = params;
    limit += total;
    const bool asked = !LevMarRun(params, tolerance, limit - total, quiet, total);
    if (!quiet) {
        AtLimit = !Converged && total >= limit ? EZFitLimit::Iterations : EZFitLimit::None;
    }
    if (asked || total >= limit) return !asked;
    // A value of free sign that crossed 0 went to a minimum no circuit has: the fit looks again from the
    // start with the values that started above 0 kept there.
    bool again = false;
    for (size_t k = 0; k < params.Coords.size(); ++k)
        if (params.Selected[k] && params.Types[k] == kFitEitherSign && params.Coords[k] < 0 &&
            start.Coords[k] > 0)
            again = true;
    if (!again) return true;
    // The second look keeps every ticked value of free sign on the side of 0 it started on (a fit in their
    // logarithms): keeping only the one that crossed lets another cross in its place. It starts from the
    // start; when that ends no deeper, from the first run's end with every such value turned back to its
    // starting side (a pair that crossed together often has the right size).
    const TZFitParams end = params;
    const double first = LastChi;
    const TStageState firstState = SaveStage();
    double deepest = first;
    for (const TZFitParams* from : {&start, &end}) {
        if (total >= limit || (from == &end && deepest < first) || StopRequested) break;
        TZFitParams kept = *from;
        for (size_t k = 0; k < kept.Coords.size(); ++k)
            if (kept.Selected[k] && kept.Types[k] == kFitEitherSign && start.Coords[k] != 0) {
                kept.Types[k] = start.Coords[k] > 0 ? kFitPositive : kFitNegative;
                kept.Coords[k] = ToFitSpace(kept.Types[k], from->Coords[k]);
            }
        double chi = std::numeric_limits<double>::infinity();
        Stop = false;
        try {
            ApplyZFitParams(Model, kept);
            LevMarRun(kept, tolerance, limit - total, quiet, total);
            chi = LastChi;
        } catch (const std::exception&) {
        }
        if (!(chi < deepest)) continue;
        deepest = chi;
        if (!quiet) {
            AtLimit = !Converged && total >= limit ? EZFitLimit::Iterations : EZFitLimit::None;
        }
        // A value held at the floor of its logarithm stays there (not 0), so that the note can tell.
        for (size_t k = 0; k < kept.Coords.size(); ++k)
            if (kept.Types[k] != params.Types[k])
                kept.Coords[k] =
                    FromFitSpace(kept.Types[k], std::max(kept.Coords[k], std::log(kFitLogFloor)));
        kept.Types = end.Types;
        params = kept;
    }
    if (deepest == first) {
        params = end;
        RestoreStage(firstState);
    }
    ApplyZFitParams(Model, params);
    return true;
}

bool TZFitMinimizer::RestartFlatValues(TZFitParams& kept, const TZFitParams& from, double tolerance,
                                       int64_t limit, int64_t& total) {
    // A value the curve no longer follows (its logarithm undetermined by more than a factor e, or no
    // deviation at all) went down a slope where its block fades from the curve.
    const auto flatAt = [this](const TZFitParams& p, size_t k) {
        if (!p.Selected[k] || p.Types[k] == kFitEitherSign || p.Types[k] == kFitExponent) return false;
        const double sigma = k < Deviations.size() ? Deviations[k] : 0;
        return std::isnan(sigma) ||
               sigma > kZFitFlatLogDeviation * std::fabs(FromFitSpace(p.Types[k], p.Coords[k]));
    };
    double deepest = LastChi;
    // Such values start again where the fit started, then a decade below and a decade above it, the others
    // where the deepest end so far left them.
    const double shifts[] = {0, -std::log(10.0), std::log(10.0)};
    for (const double shift : shifts) {
        if (total >= limit || !std::isfinite(deepest)) break;
        TZFitParams again = kept;
        bool moved = false;
        for (size_t k = 0; k < kept.Coords.size(); ++k)
            if (flatAt(kept, k)) {
                again.Coords[k] = from.Coords[k] + (from.Types[k] == kFitNegative ? -shift : shift);
                moved = true;
            }
        if (!moved) break;
        const numerics::DVector deviations = Deviations;
        const bool converged = Converged;
        const TZFitChiSquares sums = Sums;
        Stop = false;
        bool ran = false, asked = false;
        try {
            ApplyZFitParams(Model, again);
            // Only a deeper end counts: a restart that settles loosely above the deepest end and its
            // noise is left there.
            asked = !LevMarUnder(again, tolerance, deepest + 2 * NoiseMargin(deepest, again.SelectedCount()),
                                 limit, false, total);
            ran = true;
        } catch (const std::exception&) {
        }
        if (asked) {
            kept = again;
            Stop = true;
            return false;
        }
        if (!ran || !(LastChi < deepest)) {
            Deviations = deviations;
            Converged = converged;
            Sums = sums;
            LastChi = deepest;
            ApplyZFitParams(Model, kept);
            continue;
        }
        deepest = LastChi;
        kept = again;
    }
    for (size_t k = 0; k < kept.Coords.size(); ++k)
        if (flatAt(kept, k)) return true;
    return false;
}

bool TZFitMinimizer::LevMarUnder(TZFitParams& params, double tolerance, double ceiling, int64_t limit,
                                 bool quiet, int64_t& total) {
    if (std::isfinite(ceiling) && tolerance < kZFitLooseSettle && !(ChiSquare() <= ceiling)) {
        if (!LevMarRun(params, kZFitLooseSettle, limit - total, quiet, total)) return false;
        if (CameHome || (Converged && LastChi > ceiling) || total >= limit) return true;
        Stop = false;
    }
    return LevMarRun(params, tolerance, limit - total, quiet, total);
}

bool TZFitMinimizer::LevMarRun(TZFitParams& params, double tolerance, int64_t limit, bool quiet,
                               int64_t& total) {
    if (StopRequested) {
        StoppedByCaller = true;
        return false;
    }
    const int32_t count = static_cast<int32_t>(params.Coords.size());
    const int32_t points = static_cast<int32_t>(Data.Z.size());
    numerics::DVector sigmas(params.Coords.size(), 0.0);
    numerics::I8Vector free(params.Coords.size(), 0);
    for (size_t k = 0; k < params.Selected.size(); ++k)
        free[k] = params.Selected[k] ? 1 : 0;
    // A point at 0 Ohm adds nothing to the weighted sum.
    numerics::DVector weights = Data.Weights;
    for (double& w : weights)
        if (w == 0) w = std::numeric_limits<double>::infinity();
    numerics::DVector applied;
    const numerics::TComplexModel model = [&](const numerics::DVector& p, int32_t n, numerics::Complex& z,
                                              double x) {
        if (applied.size() != static_cast<size_t>(n) ||
            !std::equal(applied.begin(), applied.end(), p.begin())) {
            applied.assign(p.begin(), p.begin() + n);
            for (int32_t k = 0; k < n; ++k)
                ZFitSetParam(Model, k,
                             FromFitSpace(params.Types[static_cast<size_t>(k)], p[static_cast<size_t>(k)]));
        }
        int code = 0;
        if (!CircuitImpedance(&Model, z, code, static_cast<float>(x)))
            throw std::runtime_error(CircuitErrorText(code));
    };
    // The compiled circuit gives the values and the exact derivatives in one pass; where it cannot (a failed
    // evaluation, a circuit it does not take), the tree walk above and its central differences serve.
    // The circuit's shape does not change during a fit: it is compiled once.
    CompileProgram();
    TCircuitProgram& program = Program;
    numerics::TComplexBatchModel batch;
    numerics::DVector values(params.Coords.size()), slopes;
    if (ProgramState == EProgramState::Compiled && program.ParamCount() == count)
        batch = [&](const numerics::DVector& u, const numerics::IVector& freeIndex, numerics::CVector& z,
                    numerics::CVector& jac) {
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = FromFitSpace(params.Types[k], u[k]);
            // The derivatives in the fit's coordinates: each value's by the slope of the value in its
            // coordinate (a value of free sign is its own coordinate, slope 1).
            slopes.resize(freeIndex.size());
            for (size_t a = 0; a < freeIndex.size(); ++a) {
                const size_t k = static_cast<size_t>(freeIndex[a]);
                slopes[a] = ZFitSlope(params.Types[k], u[k], values[k]);
            }
            return program.Evaluate(values, freeIndex, z, jac, slopes);
        };
    // A polish that has come back to the end it was looked from (its curve within kZFitSameEnd of the
    // root of that end's chi-square from it, in the fit's weight, and no deeper) stops there.
    CameHome = false;
    numerics::TLevMarGoOn goOn;
    numerics::CVector homeward, none;
    double scale = 0;
    for (size_t i = 0; Home && i < Data.Z.size(); ++i) {
        const double size = Data.Z[i].Re * Data.Z[i].Re + Data.Z[i].Im * Data.Z[i].Im;
        scale += !WeightModulus ? size : Data.Weights[i] > 0 ? size / Data.Weights[i] : 0;
    }
    const bool homeExact = HomeChi <= kZFitNoiselessShare * kZFitNoiselessShare * scale;
    if (Home && HomeCurve.size() == Data.Z.size() && ProgramState == EProgramState::Compiled &&
        program.ParamCount() == count)
        goOn = [&](const numerics::DVector& u, double chi) {
            // A curve that close lies within (1 + kZFitSameEnd)^2 of the end's chi-square: one further
            // above has not come back yet (and is not evaluated again).
            if (chi < HomeChi * (1 - kZFitDeeperEnd) ||
                chi > HomeChi * (1 + kZFitSameEnd) * (1 + kZFitSameEnd))
                return true;
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = FromFitSpace(params.Types[k], u[k]);
            // Along a valley the curve hardly changes: the values too lie within kZFitSameEnd of the end's
            // (an exponent within kZFitSameEnd of it), unless the end fits the data to their rounding (the
            // curve that close is as deep). They are compared first: they cost no evaluation.
            for (size_t k = 0; k < values.size() && !homeExact; ++k) {
                if (!params.Selected[k]) continue;
                const double home = FromFitSpace(Home->Types[k], Home->Coords[k]);
                const double reach =
                    params.Types[k] == kFitExponent ? kZFitSameEnd : kZFitSameEnd * std::fabs(home);
                if (!(std::fabs(values[k] - home) <= reach)) return true;
            }
            if (!program.Evaluate(values, {}, homeward, none) || homeward.size() != HomeCurve.size())
                return true;
            double distance = 0;
            for (size_t i = 0; i < homeward.size(); ++i) {
                const double dr = homeward[i].Re - HomeCurve[i].Re, di = homeward[i].Im - HomeCurve[i].Im;
                const double term = dr * dr + di * di;
                distance += !WeightModulus ? term : Data.Weights[i] > 0 ? term / Data.Weights[i] : 0;
            }
            if (!(distance <= kZFitSameEnd * kZFitSameEnd * HomeChi)) return true;
            CameHome = true;
            return false;
        };
    bool asked = false;
    int64_t done = 0;
    do {
        int32_t iterations = 0;
        bool converged = false;
        double chi = 0;
        applied.clear();
        const bool ran = numerics::ComplexLevMarFit(
            Data.Z, Data.Frequencies, params.Coords, free, model, count, points, iterations,
            static_cast<int32_t>(std::min<int64_t>(kZFitStageChunk, std::max<int64_t>(limit, 1))), converged,
            chi, sigmas, tolerance, WeightModulus, weights, batch, goOn);
        LastChi = ran ? chi : std::numeric_limits<double>::infinity();
        ApplyZFitParams(Model, params);
        done += iterations;
        total += iterations;
        Work += iterations;
        Iterations = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
        Deviations.assign(params.Coords.size(), std::numeric_limits<double>::quiet_NaN());
        HasDeviations = true;
        for (size_t k = 0; k < params.Coords.size(); ++k)
            if (params.Selected[k])
                Deviations[k] = FitSigmaToValue(params.Types[k], params.Coords[k], sigmas[k]);
        Converged = converged || iterations == 0;
        if (Converged || CameHome) Stop = true;
        if (!quiet) {
            (WeightModulus ? Sums.Chi2Weighted : Sums.Chi2) = chi;
            if (OnChunk && !OnChunk()) Stop = asked = StoppedByCaller = true;
        } else if (OnLook && !OnLook()) {
            StopRequested = true;
        }
        if (StopRequested) Stop = asked = StoppedByCaller = true;
    } while (!Stop && done < limit);
    return !asked;
}

double ZFitNoiseRatio(const TZFitData& data, const numerics::CVector& curve, bool weightModulus,
                      int selectedCount) {
    const size_t n = std::min(data.Z.size(), curve.size());
    if (n < kZFitNoisePoints || 2 * static_cast<double>(n) <= selectedCount) return 0;
    std::vector<double> re(n), im(n);
    double chi = 0, scale = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = !weightModulus ? 1 : data.Weights[i] > 0 ? 1 / std::sqrt(data.Weights[i]) : 0;
        re[i] = (data.Z[i].Re - curve[i].Re) * w;
        im[i] = (data.Z[i].Im - curve[i].Im) * w;
        chi += re[i] * re[i] + im[i] * im[i];
        scale += (data.Z[i].Re * data.Z[i].Re + data.Z[i].Im * data.Z[i].Im) * w * w;
    }
    if (!std::isfinite(chi) || chi <= kZFitNoiselessShare * kZFitNoiselessShare * scale) return 0;
    // A second difference of values of equal variance s^2 has the variance 6 s^2.
    double sum = 0;
    for (const std::vector<double>* r : {&re, &im})
        for (size_t i = 1; i + 1 < n; ++i) {
            const double d = (*r)[i - 1] - 2 * (*r)[i] + (*r)[i + 1];
            sum += d * d;
        }
    const double variance = sum / (6.0 * 2.0 * static_cast<double>(n - 2));
    const double freedom = 2.0 * static_cast<double>(n) - selectedCount;
    return variance > 0 ? chi / (freedom * variance) : std::numeric_limits<double>::infinity();
}

double ZFitNoiseRatioSpread(size_t points) {
    // The Re and the Im residuals give 2 (N - 2) second differences, neighbours correlated (-2/3 at one
    // step, 1/6 at two): the variance of the mean of their squares is (1 + 2 (4/9 + 1/36)) 2 / (2 (N - 2))
    // of its square for normal noise.
    const double differences = 2.0 * (static_cast<double>(std::max<size_t>(points, 3)) - 2);
    return std::sqrt(2 * (1 + 2 * (4.0 / 9 + 1.0 / 36)) / differences);
}

double ZFitMeasurablyAboveNoise(size_t points) {
    return 1 + kZFitMeasurableSpreads * ZFitNoiseRatioSpread(points);
}

double ZFitAboveNoiseToTell(size_t points) {
    return 1 + kZFitTellSpreads * ZFitNoiseRatioSpread(points);
}

std::string ZFitTooFewPoints(size_t points, int parameters, size_t zeroOhm) {
    if (parameters <= 0 || 2 * points > static_cast<size_t>(parameters)) return {};
    std::string text = std::to_string(points) + (points == 1 ? " point" : " points") +
                       (zeroOhm ? " away from 0 Ohm" : "") + (points == 1 ? " gives " : " give ") +
                       std::to_string(2 * points) + " values (real and imaginary parts): too few to fit " +
                       std::to_string(parameters) + " parameters";
    if (zeroOhm)
        text += "; the " + std::to_string(zeroOhm) +
                (zeroOhm == 1 ? " point at 0 Ohm adds" : " points at 0 Ohm add") +
                " nothing to the |Z|-weighted sum";
    return text;
}

std::string ZFitResultNote(const TCircuitModel& model, const TZFitParams& params, const TZFitMinimizer& fit,
                           const std::string& leftOut) {
    std::string text = leftOut;
    auto add = [&text](const std::string& part) {
        if (!part.empty()) text += (text.empty() ? "" : "; ") + part;
    };
    add(ZFitResultWarning(model, params));
    // A value the data do not determine: its standard error is above the value itself; none at all when
    // the curve does not change with some value (the normal matrix cannot be inverted).
    std::string loose;
    bool anyDeviation = false, allMissing = true;
    for (size_t k = 0; fit.HasDeviations && k < params.Coords.size() && k < fit.Deviations.size(); ++k) {
        if (!params.Selected[k]) continue;
        anyDeviation = true;
        const double sigma = fit.Deviations[k];
        if (!std::isnan(sigma)) allMissing = false;
        int e = 0, p = 0;
        if (std::isnan(sigma) || !ParamIndexToElement(static_cast<int>(k), &model, e, p)) continue;
        if (sigma > std::fabs(FromFitSpace(params.Types[k], params.Coords[k]))) {
            std::string name;
            GetElementParamName(model.Elements[static_cast<size_t>(e)], p, name);
            loose += (loose.empty() ? "" : ", ") + name;
        }
    }
    if (anyDeviation && allMissing)
        add("no deviations: the curve does not follow every value");
    else if (!loose.empty())
        add(loose + " not determined by the data (deviation above the value)");
    if (fit.Stopped) add("stopped before the fit settled: this end may lie above the minimum");
    // The limit the user set, and the count the page shows when it passed it.
    const std::string limit = std::to_string(fit.Limit);
    const std::string made =
        fit.Iterations > fit.Limit ? " (" + std::to_string(fit.Iterations) + " made)" : "";
    if (fit.AtLimit == EZFitLimit::Evaluations)
        add("the Simplex stopped at its limit of " + limit + " evaluations" + made + " before it settled");
    if (fit.AtLimit == EZFitLimit::Iterations)
        add("Levenberg-Marquardt stopped at its limit of " + limit + " iterations" + made +
            " before it converged");
    if (fit.AtLimit == EZFitLimit::IterationsConverged)
        add("Levenberg-Marquardt converged as it reached its limit of " + limit + " iterations" + made +
            ": it looked no further for a deeper end");
    const std::string starts =
        fit.Starts > 1 ? "the deepest end of " + std::to_string(fit.Starts) + " starts" : "one start";
    // A value whose block has faded from the curve is beyond what the data can show too: the end may lie
    // on a slope towards that limit or beside the deepest minimum, where the noise cannot tell it.
    if (!fit.Beyond.empty())
        add(fit.Beyond + " beyond what the data can show (" + starts +
            "): this end may lie above the deepest minimum");
    if (fit.NoiseRatio > ZFitAboveNoiseToTell(fit.PointCount())) {
        add(foundation::FormatPrintf(
            "the chi-square lies %.3g times above what the noise of the data explains "
            "(%s): the circuit or the start values may not fit these data",
            fit.NoiseRatio, starts.c_str()));
    }
    if (!fit.OtherMinimum.empty()) add(fit.OtherMinimum);
    return text;
}

} // namespace lu::simulation
