// The compiled circuit: each used element's impedance and its two parameter derivatives at every frequency,
// then the steps upwards for the impedances and downwards for the derivative of the root with respect to
// each slot (series: 1 to both sides; parallel Z1 Z2 / (Z1 + Z2): (Z2 / (Z1 + Z2))^2 to Z1 and
// (Z1 / (Z1 + Z2))^2 to Z2), one slot at all frequencies at a time so that the loops run straight, four
// frequencies at once with the real and imaginary parts apart. Each value is the same, operation by
// operation, as one frequency at a time would give it.
// The element formulas are those of CircuitImpedance written for the derivatives:
//   Q   Z = exp(-a (ln w + j pi/2)) / Q
//   Wd  Z = Rd tanh(s) / s,  M  Z = Rd coth(s) / s,  s = x (1 + j) / 2,  x = sqrt(2 w |td|) (above 20:
//       Z = Rd (1 - j) / x), in the real form of the tree walk
//   G   Z = RG / sqrt(1 + j |w tG|)
#include "simulation/CircuitEval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lu::simulation {

using numerics::Complex;

namespace {

constexpr double kCircuitEvalPi = 3.141592653589793238462643383279502884;
constexpr double kCircuitEvalSqrt2 = 1.414213562373095048801688724209698079;
// As in the tree walk: above this the diffusion elements take their semi-infinite form.
constexpr double kEvalDiffusionLimit = 20;

inline Complex EvalMul(const Complex& a, const Complex& b) {
    return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re};
}
inline Complex EvalScale(const Complex& a, double k) {
    return {a.Re * k, a.Im * k};
}
// Four doubles side by side (the compilers' vector extension), and a lane mask of comparisons.
constexpr size_t kEvalLanes = 4;
using TEvalLanes = double __attribute__((vector_size(kEvalLanes * sizeof(double))));
using TEvalMask = long long __attribute__((vector_size(kEvalLanes * sizeof(double))));

// No helper returns a vector: its calling convention would differ with and without the wide registers.
[[gnu::always_inline]] inline void EvalLoad(TEvalLanes& v, const double* p) {
    std::memcpy(&v, p, sizeof v);
}
[[gnu::always_inline]] inline void EvalStore(double* p, const TEvalLanes& v) {
    std::memcpy(p, &v, sizeof v);
}
// Keeps in `finite` the lanes where x is finite (x - x is 0 there, NaN for an infinity or a NaN).
[[gnu::always_inline]] inline void EvalKeepFinite(TEvalMask& finite, const TEvalLanes& x) {
    finite &= (x - x) == 0;
}

inline bool EvalFinite(const Complex& a) {
    return std::isfinite(a.Re) && std::isfinite(a.Im);
}

// One element at one frequency: its impedance and the derivatives with respect to its parameters; false
// where the tree walk answers "overflow" (a zero divisor, a value that is not finite). Inlined into one loop
// over the frequencies per element type.
[[gnu::always_inline]] inline bool EvalElement(uint8_t type, const TCircuitElementTerms& t,
                                               const TCircuitFrequencyTerms& pt, Complex& z, Complex& d0,
                                               Complex& d1) {
    const double w = pt.W, invW = pt.InvW, lnW = pt.LnW, invSqrtW = pt.InvSqrtW, sqrtTwoW = pt.SqrtTwoW;
    d1 = {0, 0};
    switch (type) {
    case kElemR:
        z = {t.P0, 0};
        d0 = {1, 0};
        break;
    case kElemL:
        z = {0, w * t.P0};
        d0 = {0, w};
        break;
    case kElemC: {
        if (w * t.P0 == 0) return false;
        const double k = invW * t.InvP0; // 1 / (w C)
        z = {0, -k};
        d0 = {0, k * t.InvP0}; // -z / C
        break;
    }
    case kElemQ: {
        if (!(w > 0)) return false; // a power of a non-positive w: left to the tree walk
        const double d = t.P0 * std::exp(t.P1 * lnW);
        if (d == 0 || !std::isfinite(d)) return false;
        const double k = 1 / d;
        z = {k * t.Cos, -k * t.Sin};
        d0 = EvalScale(z, -t.InvP0);
        d1 = EvalMul(z, Complex{-lnW, -kCircuitEvalPi / 2});
        break;
    }
    case kElemW:
        if (invSqrtW == 0 || !std::isfinite(invSqrtW)) return false;
        d0 = {invSqrtW, -invSqrtW};
        z = EvalScale(d0, t.P0);
        break;
    case kElemWd:
    case kElemM: {
        const double x = sqrtTwoW * t.SqrtAbsP1;
        if (x > kEvalDiffusionLimit) {
            d0 = {1 / x, -1 / x};
            z = EvalScale(d0, t.P0);
            d1 = EvalScale(z, -t.HalfInvP1);
            break;
        }
        const double s = std::sin(x), c = std::cos(x), sh = std::sinh(x), ch = std::cosh(x);
        const bool reflective = type == kElemM;
        const double den = reflective ? c - ch : c + ch;
        const double dDen = reflective ? -s - sh : -s + sh;
        const double xd = x * den;
        if (xd == 0) return false;
        // The shape N / (x D) and its derivative with respect to x.
        const Complex n = reflective ? Complex{s - sh, s + sh} : Complex{s + sh, s - sh};
        const Complex dn = reflective ? Complex{c - ch, c + ch} : Complex{c + ch, c - ch};
        const double inv = 1 / xd;
        d0 = EvalScale(n, inv);
        z = EvalScale(d0, t.P0);
        const double k = (den + x * dDen) * inv;
        const Complex dShape = EvalScale(Complex{dn.Re - n.Re * k, dn.Im - n.Im * k}, inv);
        d1 = EvalScale(dShape, t.P0 * x * t.HalfInvP1);
        break;
    }
    case kElemG: {
        const double y = w * t.P1;
        const double g = std::sqrt(1 + y * y);
        const double inv = 1 / (kCircuitEvalSqrt2 * g);
        d0 = {std::sqrt(g + 1) * inv, -std::sqrt(g - 1) * inv}; // 1 / sqrt(1 + j |y|)
        z = EvalScale(d0, t.P0);
        // d/dtG of RG (1 + j |y|)^(-1/2) = RG (-j / 2) (1 + j |y|)^(-3/2) w sign(y)
        const Complex cube = EvalMul(EvalMul(d0, d0), d0);
        const double sign = w * t.SignP1 > 0 ? 1 : (w * t.SignP1 < 0 ? -1 : 0);
        d1 = EvalScale(Complex{cube.Im, -cube.Re}, 0.5 * t.P0 * w * sign);
        break;
    }
    default:
        return false;
    }
    return EvalFinite(z);
}

// Where one element's columns lie: its impedance and its two derivatives, the real and imaginary parts
// apart (no derivatives when D0Re is null).
struct TEvalColumns {
    double *ZRe, *ZIm, *D0Re, *D0Im, *D1Re, *D1Im;
};

template <uint8_t Type, bool WithDerivatives>
bool EvalElementAtAll(const TCircuitElementTerms& t, std::span<const TCircuitFrequencyTerms> points,
                      const TEvalColumns& c) {
    bool ok = true;
    for (size_t i = 0; i < points.size(); ++i) {
        Complex z, a, b;
        ok &= EvalElement(Type, t, points[i], z, a, b);
        c.ZRe[i] = z.Re;
        c.ZIm[i] = z.Im;
        // A resistance's derivative is 1 (never read), and an element of one value has no second one.
        if constexpr (WithDerivatives && Type != kElemR) {
            c.D0Re[i] = a.Re;
            c.D0Im[i] = a.Im;
            if constexpr (Type != kElemL && Type != kElemC && Type != kElemW) {
                c.D1Re[i] = b.Re;
                c.D1Im[i] = b.Im;
            }
        }
    }
    return ok;
}

// Without derivative columns the derivatives are not computed at all.
template <uint8_t Type>
bool EvalElementTyped(const TCircuitElementTerms& t, std::span<const TCircuitFrequencyTerms> points,
                      const TEvalColumns& c) {
    return c.D0Re ? EvalElementAtAll<Type, true>(t, points, c) : EvalElementAtAll<Type, false>(t, points, c);
}

// The rows of the frequency terms that the elements evaluated by lanes read.
enum EEvalFrequencyRow : size_t { kRowW, kRowInvW, kRowLnW, kRowInvSqrtW, kFrequencyRows };

// The elements whose formulas are products and quotients alone, four frequencies at a time; the same
// operations as EvalElement's, in the same order. A Q reads its power w^a from `work` (taken one frequency
// at a time by the caller). False where EvalElement is false at some frequency.
template <uint8_t Type, bool WithDerivatives>
[[gnu::always_inline]] inline bool EvalElementLanes(const TCircuitElementTerms& t, const double* rows,
                                                    size_t np, double* work, const TEvalColumns& c) {
    const double* const w = rows + kRowW * np;
    const double* const invW = rows + kRowInvW * np;
    const double* const lnW = rows + kRowLnW * np;
    const double* const invSqrtW = rows + kRowInvSqrtW * np;
    if constexpr (Type == kElemQ) {
        // d = Q w^a, its inverse the size of the impedance; w must be above 0 and d finite and not 0.
        TEvalMask ok = {-1, -1, -1, -1};
        for (size_t i = 0; i < np; i += kEvalLanes) {
            TEvalLanes x, d;
            EvalLoad(x, w + i);
            EvalLoad(d, work + i);
            d = t.P0 * d;
            ok &= (x > 0) & (d != 0);
            EvalKeepFinite(ok, d);
        }
        for (size_t l = 0; l < kEvalLanes; ++l)
            if (ok[l] == 0) return false;
    }
    const TEvalLanes one = {1, 1, 1, 1}, zero = {};
    TEvalMask fails = {}, finite = {-1, -1, -1, -1};
    for (size_t i = 0; i < np; i += kEvalLanes) {
        TEvalLanes zR, zI, d0R = zero, d0I = zero, d1R = zero, d1I = zero;
        if constexpr (Type == kElemR) {
            zR = TEvalLanes{t.P0, t.P0, t.P0, t.P0}; // (P0 + 0 would turn a -0 into 0)
            zI = zero;
        } else if constexpr (Type == kElemL) {
            TEvalLanes x;
            EvalLoad(x, w + i);
            zR = zero;
            zI = x * t.P0;
            d0I = x;
        } else if constexpr (Type == kElemC) {
            TEvalLanes x, inv;
            EvalLoad(x, w + i);
            EvalLoad(inv, invW + i);
            fails |= x * t.P0 == 0;
            const TEvalLanes k = inv * t.InvP0;
            zR = zero;
            zI = -k;
            d0I = k * t.InvP0;
        } else if constexpr (Type == kElemW) {
            TEvalLanes x;
            EvalLoad(x, invSqrtW + i);
            fails |= x == 0;
            EvalKeepFinite(finite, x);
            d0R = x;
            d0I = -x;
            zR = d0R * t.P0;
            zI = d0I * t.P0;
        } else {
            static_assert(Type == kElemQ);
            TEvalLanes d, ln;
            EvalLoad(d, work + i);
            d = t.P0 * d;
            EvalLoad(ln, lnW + i);
            const TEvalLanes k = one / d;
            zR = k * t.Cos;
            zI = -k * t.Sin;
            d0R = zR * -t.InvP0;
            d0I = zI * -t.InvP0;
            // z (-ln w - j pi / 2)
            const TEvalLanes eR = -ln, eI = zero - kCircuitEvalPi / 2;
            d1R = zR * eR - zI * eI;
            d1I = zR * eI + zI * eR;
        }
        EvalKeepFinite(finite, zR);
        EvalKeepFinite(finite, zI);
        EvalStore(c.ZRe + i, zR);
        EvalStore(c.ZIm + i, zI);
        if constexpr (WithDerivatives && Type != kElemR) {
            EvalStore(c.D0Re + i, d0R);
            EvalStore(c.D0Im + i, d0I);
            if constexpr (Type == kElemQ) {
                EvalStore(c.D1Re + i, d1R);
                EvalStore(c.D1Im + i, d1I);
            }
        }
    }
    bool ok = true;
    for (size_t l = 0; l < kEvalLanes; ++l)
        ok &= fails[l] == 0 && finite[l] != 0;
    return ok;
}

template <uint8_t Type>
[[gnu::always_inline]] inline bool EvalElementLanesTyped(const TCircuitElementTerms& t, const double* rows,
                                                         size_t np, double* work, const TEvalColumns& c) {
    return c.D0Re ? EvalElementLanes<Type, true>(t, rows, np, work, c)
                  : EvalElementLanes<Type, false>(t, rows, np, work, c);
}

// One element at every frequency (the derivatives when their columns are given); false when it fails at
// one. `rows` holds the frequency terms by rows of np values, `work` a Q's row of powers w^a.
[[gnu::target_clones("avx2", "default")]] bool
EvalElementColumn(uint8_t type, const TCircuitElementTerms& t, std::span<const TCircuitFrequencyTerms> points,
                  const double* rows, double* work, const TEvalColumns& c) {
    const size_t np = points.size();
    switch (type) {
    case kElemR:
        return EvalElementLanesTyped<kElemR>(t, rows, np, work, c);
    case kElemL:
        return EvalElementLanesTyped<kElemL>(t, rows, np, work, c);
    case kElemC:
        return EvalElementLanesTyped<kElemC>(t, rows, np, work, c);
    case kElemQ:
        return EvalElementLanesTyped<kElemQ>(t, rows, np, work, c);
    case kElemW:
        return EvalElementLanesTyped<kElemW>(t, rows, np, work, c);
    case kElemWd:
        return EvalElementTyped<kElemWd>(t, points, c);
    case kElemM:
        return EvalElementTyped<kElemM>(t, points, c);
    case kElemG:
        return EvalElementTyped<kElemG>(t, points, c);
    default:
        return false;
    }
}

} // namespace

int TCircuitProgram::AddOperand(const TCircuitModel& model, const TCircuitOperand& operand, int depth) {
    if (operand.Kind == kOperandNode) return AddNode(model, operand.Index, depth);
    if (operand.Kind != kOperandElement || operand.Index >= model.Elements.size()) return -1;
    if (std::find(UsedElements.begin(), UsedElements.end(), operand.Index) == UsedElements.end())
        UsedElements.push_back(operand.Index);
    return operand.Index;
}

int TCircuitProgram::AddNode(const TCircuitModel& model, size_t node, int depth) {
    if (depth > static_cast<int>(model.Nodes.size()) || node >= model.Nodes.size()) return -1;
    const TCircuitNode& n = model.Nodes[node];
    if (n.Op == kOpSeries || n.Op == kOpParallel) {
        const int first = AddOperand(model, n.First, depth + 1);
        if (first < 0) return -1;
        const int second = AddOperand(model, n.Second, depth + 1);
        if (second < 0) return -1;
        TStep step;
        step.Op = n.Op;
        step.First = static_cast<uint16_t>(first);
        step.Second = static_cast<uint16_t>(second);
        step.Out = static_cast<uint16_t>(model.Elements.size() + Steps.size());
        Steps.push_back(step);
        return step.Out;
    }
    if (n.Op != kOpNone || node != 0 || n.First.Kind != kOperandElement || n.First.Index != 0) return -1;
    return AddOperand(model, n.First, depth + 1);
}

bool TCircuitProgram::Compile(const TCircuitModel* model, std::span<const double> frequencies) {
    *this = TCircuitProgram();
    // Slots are numbered in 16 bits (a parsed circuit of 255 characters holds far fewer).
    constexpr size_t kMaxEvalSlots = 0xFFFF;
    if (!model || model->Elements.empty() || model->Elements.size() + model->Nodes.size() > kMaxEvalSlots)
        return false;
    for (size_t e = 0; e < model->Elements.size(); ++e) {
        const TCircuitElement& element = model->Elements[e];
        if (element.Type >= kCircuitElementTypes) {
            *this = TCircuitProgram();
            return false;
        }
        ElementTypes.push_back(element.Type);
        for (int p = 0; p < GetElementParamCount(element); ++p)
            ParamSlots.push_back({static_cast<uint16_t>(e), static_cast<uint8_t>(p)});
    }
    Root = AddNode(*model, 0, 1);
    if (Root < 0) {
        *this = TCircuitProgram();
        return false;
    }
    for (double f : frequencies) {
        const double w = 2 * kCircuitEvalPi * static_cast<double>(static_cast<float>(f));
        Points.push_back({w, 1 / w, std::log(w), 1 / std::sqrt(w), std::sqrt(2 * w)});
    }
    PointCount = static_cast<int>(Points.size());
    PaddedCount = (Points.size() + kEvalLanes - 1) / kEvalLanes * kEvalLanes;
    if (!Points.empty()) Points.resize(PaddedCount, Points.back());
    FrequencyRows.resize(kFrequencyRows * PaddedCount);
    for (size_t i = 0; i < PaddedCount; ++i) {
        FrequencyRows[kRowW * PaddedCount + i] = Points[i].W;
        FrequencyRows[kRowInvW * PaddedCount + i] = Points[i].InvW;
        FrequencyRows[kRowLnW * PaddedCount + i] = Points[i].LnW;
        FrequencyRows[kRowInvSqrtW * PaddedCount + i] = Points[i].InvSqrtW;
    }
    Powers.resize(ElementTypes.size() * PaddedCount);
    PowerExponents.assign(ElementTypes.size(), 0.0);
    PowerTaken.assign(ElementTypes.size(), 0);
    const size_t slots = ElementTypes.size() + Steps.size(), n = PaddedCount;
    for (std::vector<double>* v : {&ZRe, &ZIm, &AdjointRe, &AdjointIm, &ShareRe, &ShareIm})
        v->resize(slots * n);
    for (std::vector<double>* v : {&DZ0Re, &DZ0Im, &DZ1Re, &DZ1Im})
        v->resize(ElementTypes.size() * n);
    Reached.resize(slots);
    AdjointAt.resize(slots);
    Terms.resize(ElementTypes.size());
    return true;
}

[[gnu::target_clones("avx2", "default")]] bool
TCircuitProgram::Evaluate(std::span<const double> values, const numerics::IVector& derivatives,
                          numerics::CVector& z, numerics::CVector& dz, std::span<const double> factors) {
    if (ElementTypes.empty() || values.size() < ParamSlots.size()) return false;
    if (!factors.empty() && factors.size() != derivatives.size()) return false;
    for (int32_t k : derivatives)
        if (k < 0 || static_cast<size_t>(k) >= ParamSlots.size()) return false;
    for (size_t k = 0; k < ParamSlots.size(); ++k) {
        TCircuitElementTerms& t = Terms[ParamSlots[k].Element];
        (ParamSlots[k].Param == 0 ? t.P0 : t.P1) = values[k];
    }
    // Each element type's own terms (the others are never read).
    for (uint16_t e : UsedElements) {
        TCircuitElementTerms& t = Terms[e];
        switch (ElementTypes[e]) {
        case kElemQ: {
            // The same exponent, bit for bit, gives the same cosine, sine and powers.
            const double a = t.P1;
            if (!PowerTaken[e] || std::memcmp(&a, &PowerExponents[e], sizeof a) != 0) {
                t.Cos = std::cos(a * kCircuitEvalPi / 2);
                t.Sin = std::sin(a * kCircuitEvalPi / 2);
                double* const powers = &Powers[e * PaddedCount];
                const double* const lnW = &FrequencyRows[kRowLnW * PaddedCount];
                for (size_t i = 0; i < PaddedCount; ++i)
                    powers[i] = std::exp(a * lnW[i]);
                PowerExponents[e] = a;
                PowerTaken[e] = 1;
            }
            t.InvP0 = 1 / t.P0;
            break;
        }
        case kElemC:
            t.InvP0 = 1 / t.P0;
            break;
        case kElemWd:
        case kElemM:
            t.SqrtAbsP1 = std::sqrt(std::fabs(t.P1));
            t.HalfInvP1 = 0.5 / t.P1;
            break;
        case kElemG:
            t.SignP1 = t.P1 > 0 ? 1 : (t.P1 < 0 ? -1 : 0);
            break;
        default:
            break;
        }
    }
    const size_t n = static_cast<size_t>(PointCount), np = PaddedCount;
    const bool withDerivatives = !derivatives.empty();
    for (uint16_t e : UsedElements) {
        const size_t at = e * np;
        const TEvalColumns columns{&ZRe[at],   &ZIm[at],   withDerivatives ? &DZ0Re[at] : nullptr,
                                   &DZ0Im[at], &DZ1Re[at], &DZ1Im[at]};
        if (!EvalElementColumn(ElementTypes[e], Terms[e], Points, FrequencyRows.data(), &Powers[at], columns))
            return false;
    }
    // A value that is not finite inside the tree reaches the root as one; a parallel step's squared sum is
    // checked (its overflow alone would give 0), with its zero. Each value is checked on its own: a sum of
    // them all would make every step wait on the one before.
    const TEvalLanes one = {1, 1, 1, 1};
    TEvalMask finiteLanes = {-1, -1, -1, -1};
    for (const TStep& s : Steps) {
        const double *ar = &ZRe[s.First * np], *ai = &ZIm[s.First * np];
        const double *br = &ZRe[s.Second * np], *bi = &ZIm[s.Second * np];
        double *outR = &ZRe[s.Out * np], *outI = &ZIm[s.Out * np];
        if (s.Op == kOpSeries) {
            for (size_t i = 0; i < np; i += kEvalLanes) {
                TEvalLanes aR, aI, bR, bI;
                EvalLoad(aR, ar + i);
                EvalLoad(aI, ai + i);
                EvalLoad(bR, br + i);
                EvalLoad(bI, bi + i);
                EvalStore(outR + i, aR + bR);
                EvalStore(outI + i, aI + bI);
            }
            continue;
        }
        // Z1 Z2 / (Z1 + Z2) as Z1 times the share Z2 / (Z1 + Z2), which the derivatives use again.
        double *shareR = &ShareRe[s.Out * np], *shareI = &ShareIm[s.Out * np];
        for (size_t i = 0; i < np; i += kEvalLanes) {
            TEvalLanes aR, aI, bR, bI;
            EvalLoad(aR, ar + i);
            EvalLoad(aI, ai + i);
            EvalLoad(bR, br + i);
            EvalLoad(bI, bi + i);
            const TEvalLanes sumR = aR + bR, sumI = aI + bI;
            const TEvalLanes n2 = sumR * sumR + sumI * sumI;
            const TEvalLanes inv = one / n2;
            EvalKeepFinite(finiteLanes, n2 + inv);
            const TEvalLanes sR = (bR * sumR + bI * sumI) * inv, sI = (bI * sumR - bR * sumI) * inv;
            EvalStore(shareR + i, sR);
            EvalStore(shareI + i, sI);
            EvalStore(outR + i, aR * sR - aI * sI);
            EvalStore(outI + i, aR * sI + aI * sR);
        }
    }
    bool finite = true;
    for (size_t l = 0; l < kEvalLanes; ++l)
        finite &= finiteLanes[l] != 0;
    const double* rootR = &ZRe[static_cast<size_t>(Root) * np];
    const double* rootI = &ZIm[static_cast<size_t>(Root) * np];
    z.resize(n);
    for (size_t i = 0; i < n; ++i) {
        z[i] = {rootR[i], rootI[i]};
        finite &= std::isfinite(rootR[i] + rootI[i]);
    }
    if (!finite) return false;

    const size_t nd = derivatives.size();
    dz.resize(n * nd);
    if (nd == 0) return true;
    // A slot's adjoint is set by the first step that reaches it and added to by any later one (in a tree
    // each slot has one parent); a slot no step reaches has none (0). Both sides of a series step have the
    // adjoint of the step itself: they point at its row rather than copying it, until a second step adds to
    // one of them.
    std::fill(Reached.begin(), Reached.end(), uint8_t{0});
    const size_t root = static_cast<size_t>(Root);
    std::fill_n(&AdjointRe[root * np], np, 1.0);
    std::fill_n(&AdjointIm[root * np], np, 0.0);
    AdjointAt[root] = static_cast<uint16_t>(Root);
    Reached[root] = 1;
    // term(i, re, im) gives the lanes of the slot's share of the adjoint from frequency i on.
    const auto pass = [ this, np ](uint16_t slot, auto&& term) __attribute__((always_inline)) {
        double* const toR = &AdjointRe[slot * np];
        double* const toI = &AdjointIm[slot * np];
        TEvalLanes tR, tI, before;
        if (Reached[slot]) {
            if (AdjointAt[slot] != slot) {
                std::copy_n(&AdjointRe[AdjointAt[slot] * np], np, toR);
                std::copy_n(&AdjointIm[AdjointAt[slot] * np], np, toI);
            }
            for (size_t i = 0; i < np; i += kEvalLanes) {
                term(i, tR, tI);
                EvalLoad(before, toR + i);
                EvalStore(toR + i, before + tR);
                EvalLoad(before, toI + i);
                EvalStore(toI + i, before + tI);
            }
        } else {
            for (size_t i = 0; i < np; i += kEvalLanes) {
                term(i, tR, tI);
                EvalStore(toR + i, tR);
                EvalStore(toI + i, tI);
            }
        }
        AdjointAt[slot] = slot;
        Reached[slot] = 1;
    };
    for (auto s = Steps.rbegin(); s != Steps.rend(); ++s) {
        if (!Reached[s->Out]) continue;
        const uint16_t up = AdjointAt[s->Out];
        if (s->Op == kOpSeries) {
            for (const uint16_t side : {s->First, s->Second}) {
                if (Reached[side]) {
                    const double *uR = &AdjointRe[up * np], *uI = &AdjointIm[up * np];
                    pass(
                        side, [ uR, uI ](size_t i, TEvalLanes & tR, TEvalLanes & tI)
                                  __attribute__((always_inline)) {
                                      EvalLoad(tR, uR + i);
                                      EvalLoad(tI, uI + i);
                                  });
                } else {
                    AdjointAt[side] = up;
                    Reached[side] = 1;
                }
            }
            continue;
        }
        // The adjoint times (Z2 / (Z1 + Z2))^2 and (Z1 / (Z1 + Z2))^2.
        const double *uR = &AdjointRe[up * np], *uI = &AdjointIm[up * np];
        const double *shR = &ShareRe[s->Out * np], *shI = &ShareIm[s->Out * np];
        pass(
            s->First,
            [ uR, uI, shR, shI ](size_t i, TEvalLanes & tR, TEvalLanes & tI) __attribute__((always_inline)) {
                TEvalLanes sR, sI, vR, vI;
                EvalLoad(sR, shR + i);
                EvalLoad(sI, shI + i);
                EvalLoad(vR, uR + i);
                EvalLoad(vI, uI + i);
                const TEvalLanes qR = sR * sR - sI * sI, qI = sR * sI + sI * sR;
                tR = vR * qR - vI * qI;
                tI = vR * qI + vI * qR;
            });
        pass(
            s->Second, [ uR, uI, shR, shI, one ](size_t i, TEvalLanes & tR, TEvalLanes & tI)
                           __attribute__((always_inline)) {
                               TEvalLanes sR, sI, vR, vI;
                               EvalLoad(sR, shR + i);
                               EvalLoad(sI, shI + i);
                               EvalLoad(vR, uR + i);
                               EvalLoad(vI, uI + i);
                               const TEvalLanes rR = one - sR, rI = -sI;
                               const TEvalLanes qR = rR * rR - rI * rI, qI = rR * rI + rI * rR;
                               tR = vR * qR - vI * qI;
                               tI = vR * qI + vI * qR;
                           });
    }
    for (size_t d = 0; d < nd; ++d) {
        const TSlot& slot = ParamSlots[static_cast<size_t>(derivatives[d])];
        if (!Reached[slot.Element]) {
            for (size_t i = 0; i < n; ++i)
                dz[i * nd + d] = Complex{0, 0};
            continue;
        }
        const size_t from = AdjointAt[slot.Element] * np;
        const double *aR = &AdjointRe[from], *aI = &AdjointIm[from];
        const double factor = factors.empty() ? 1 : factors[d];
        // A resistance's own derivative is 1: the root's is its adjoint.
        const bool resistance = ElementTypes[slot.Element] == kElemR;
        const size_t own = slot.Element * np;
        const double* oR = &(slot.Param == 0 ? DZ0Re : DZ1Re)[own];
        const double* oI = &(slot.Param == 0 ? DZ0Im : DZ1Im)[own];
        for (size_t i = 0; i < np; i += kEvalLanes) {
            TEvalLanes vR, vI;
            EvalLoad(vR, aR + i);
            EvalLoad(vI, aI + i);
            if (!resistance) {
                TEvalLanes wR, wI;
                EvalLoad(wR, oR + i);
                EvalLoad(wI, oI + i);
                const TEvalLanes pR = vR * wR - vI * wI, pI = vR * wI + vI * wR;
                vR = pR;
                vI = pI;
            }
            EvalKeepFinite(finiteLanes, vR + vI);
            if (factor != 1) {
                vR *= factor;
                vI *= factor;
            }
            // The lanes paired as Re, Im of each frequency, each pair stored to its row.
            const TEvalLanes low = __builtin_shufflevector(vR, vI, 0, 4, 1, 5);
            const TEvalLanes high = __builtin_shufflevector(vR, vI, 2, 6, 3, 7);
            const size_t lanes = std::min(kEvalLanes, n - i);
            const auto put = [&dz, nd, d, i ](size_t l, const TEvalLanes& pair, size_t half)
                __attribute__((always_inline)) {
                std::memcpy(static_cast<void*>(&dz[(i + l) * nd + d]),
                            reinterpret_cast<const char*>(&pair) + half * sizeof(Complex), sizeof(Complex));
            };
            if (lanes == kEvalLanes) {
                put(0, low, 0);
                put(1, low, 1);
                put(2, high, 0);
                put(3, high, 1);
            } else {
                for (size_t l = 0; l < lanes; ++l)
                    put(l, l < 2 ? low : high, l % 2);
            }
        }
    }
    for (size_t l = 0; l < kEvalLanes; ++l)
        finite &= finiteLanes[l] != 0;
    return finite;
}

} // namespace lu::simulation
