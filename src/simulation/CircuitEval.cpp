// The compiled circuit: each used element's impedance and its two parameter derivatives at every frequency,
// then the steps upwards for the impedances and downwards for the derivative of the root with respect to
// each slot (series: 1 to both sides; parallel Z1 Z2 / (Z1 + Z2): (Z2 / (Z1 + Z2))^2 to Z1 and
// (Z1 / (Z1 + Z2))^2 to Z2), one slot at all frequencies at a time so that the loops run straight.
// The element formulas are those of CircuitImpedance written for the derivatives:
//   Q   Z = exp(-a (ln w + j pi/2)) / Q
//   Wd  Z = Rd tanh(s) / s,  M  Z = Rd coth(s) / s,  s = x (1 + j) / 2,  x = sqrt(2 w |td|) (above 20:
//       Z = Rd (1 - j) / x), in the real form of the tree walk
//   G   Z = RG / sqrt(1 + j |w tG|)
#include "simulation/CircuitEval.h"

#include <algorithm>
#include <cmath>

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
inline Complex EvalAdd(const Complex& a, const Complex& b) {
    return {a.Re + b.Re, a.Im + b.Im};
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

template <uint8_t Type, bool WithDerivatives>
bool EvalElementAtAll(const TCircuitElementTerms& t, std::span<const TCircuitFrequencyTerms> points,
                      Complex* z, Complex* d0, Complex* d1) {
    bool ok = true;
    for (size_t i = 0; i < points.size(); ++i) {
        Complex a, b;
        ok &= EvalElement(Type, t, points[i], z[i], a, b);
        if constexpr (WithDerivatives) {
            d0[i] = a;
            d1[i] = b;
        }
    }
    return ok;
}

// Without derivative arrays the derivatives are not computed at all.
template <uint8_t Type>
bool EvalElementTyped(const TCircuitElementTerms& t, std::span<const TCircuitFrequencyTerms> points,
                      Complex* z, Complex* d0, Complex* d1) {
    return d0 ? EvalElementAtAll<Type, true>(t, points, z, d0, d1)
              : EvalElementAtAll<Type, false>(t, points, z, d0, d1);
}

// One element at every frequency (the derivatives when d0 is given); false when it fails at one.
bool EvalElementColumn(uint8_t type, const TCircuitElementTerms& t,
                       std::span<const TCircuitFrequencyTerms> points, Complex* z, Complex* d0, Complex* d1) {
    switch (type) {
    case kElemR:
        return EvalElementTyped<kElemR>(t, points, z, d0, d1);
    case kElemL:
        return EvalElementTyped<kElemL>(t, points, z, d0, d1);
    case kElemC:
        return EvalElementTyped<kElemC>(t, points, z, d0, d1);
    case kElemQ:
        return EvalElementTyped<kElemQ>(t, points, z, d0, d1);
    case kElemW:
        return EvalElementTyped<kElemW>(t, points, z, d0, d1);
    case kElemWd:
        return EvalElementTyped<kElemWd>(t, points, z, d0, d1);
    case kElemM:
        return EvalElementTyped<kElemM>(t, points, z, d0, d1);
    case kElemG:
        return EvalElementTyped<kElemG>(t, points, z, d0, d1);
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
    const size_t slots = ElementTypes.size() + Steps.size(), n = Points.size();
    Z.resize(slots * n);
    Adjoint.resize(slots * n);
    Reached.resize(slots);
    AdjointAt.resize(slots);
    Share.resize(slots * n);
    Terms.resize(ElementTypes.size());
    DZ0.resize(ElementTypes.size() * n);
    DZ1.resize(ElementTypes.size() * n);
    return true;
}

bool TCircuitProgram::Evaluate(std::span<const double> values, const numerics::IVector& derivatives,
                               numerics::CVector& z, numerics::CVector& dz, std::span<const double> factors) {
    if (ElementTypes.empty() || values.size() < ParamSlots.size()) return false;
    if (!factors.empty() && factors.size() != derivatives.size()) return false;
    for (int32_t k : derivatives)
        if (k < 0 || static_cast<size_t>(k) >= ParamSlots.size()) return false;
    const size_t ne = ElementTypes.size();
    for (size_t k = 0; k < ParamSlots.size(); ++k) {
        TCircuitElementTerms& t = Terms[ParamSlots[k].Element];
        (ParamSlots[k].Param == 0 ? t.P0 : t.P1) = values[k];
    }
    for (size_t e = 0; e < ne; ++e) {
        TCircuitElementTerms& t = Terms[e];
        t.InvP0 = 1 / t.P0;
        t.Cos = std::cos(t.P1 * kCircuitEvalPi / 2);
        t.Sin = std::sin(t.P1 * kCircuitEvalPi / 2);
        t.SqrtAbsP1 = std::sqrt(std::fabs(t.P1));
        t.HalfInvP1 = 0.5 / t.P1;
        t.SignP1 = t.P1 > 0 ? 1 : (t.P1 < 0 ? -1 : 0);
    }
    const size_t n = static_cast<size_t>(PointCount);
    for (uint16_t e : UsedElements)
        if (!EvalElementColumn(ElementTypes[e], Terms[e], Points, &Z[e * n],
                               derivatives.empty() ? nullptr : &DZ0[e * n], &DZ1[e * n]))
            return false;
    // A value that is not finite inside the tree reaches the root as one; a parallel step's squared sum is
    // checked (its overflow alone would give 0), with its zero. Each value is checked on its own: a sum of
    // them all would make every step wait on the one before.
    bool finite = true;
    for (const TStep& s : Steps) {
        const Complex* a = &Z[s.First * n];
        const Complex* b = &Z[s.Second * n];
        Complex* out = &Z[s.Out * n];
        if (s.Op == kOpSeries) {
            for (size_t i = 0; i < n; ++i)
                out[i] = EvalAdd(a[i], b[i]);
            continue;
        }
        // Z1 Z2 / (Z1 + Z2) as Z1 times the share Z2 / (Z1 + Z2), which the derivatives use again.
        Complex* share = &Share[s.Out * n];
        for (size_t i = 0; i < n; ++i) {
            const Complex sum = EvalAdd(a[i], b[i]);
            const double n2 = sum.Re * sum.Re + sum.Im * sum.Im;
            const double inv = 1 / n2;
            finite &= std::isfinite(n2 + inv);
            share[i] = {(b[i].Re * sum.Re + b[i].Im * sum.Im) * inv,
                        (b[i].Im * sum.Re - b[i].Re * sum.Im) * inv};
            out[i] = EvalMul(a[i], share[i]);
        }
    }
    const Complex* root = &Z[static_cast<size_t>(Root) * n];
    z.resize(n);
    for (size_t i = 0; i < n; ++i) {
        z[i] = root[i];
        finite &= std::isfinite(root[i].Re + root[i].Im);
    }
    if (!finite) return false;

    const size_t nd = derivatives.size();
    dz.resize(n * nd);
    if (nd == 0) return true;
    // A slot's adjoint is set by the first step that reaches it and added to by any later one (in a tree
    // each slot has one parent); a slot no step reaches has none (0). Both sides of a series step have the
    // adjoint of the step itself: they point at its values rather than copying them, until a second step
    // adds to one of them.
    std::fill(Reached.begin(), Reached.end(), uint8_t{0});
    Complex* const top = &Adjoint[static_cast<size_t>(Root) * n];
    std::fill_n(top, n, Complex{1, 0});
    AdjointAt[static_cast<size_t>(Root)] = top;
    Reached[static_cast<size_t>(Root)] = 1;
    const auto pass = [this, n](uint16_t slot, auto&& term) {
        Complex* const to = &Adjoint[slot * n];
        if (Reached[slot]) {
            if (AdjointAt[slot] != to) std::copy_n(AdjointAt[slot], n, to);
            for (size_t i = 0; i < n; ++i)
                to[i] = EvalAdd(to[i], term(i));
        } else {
            for (size_t i = 0; i < n; ++i)
                to[i] = term(i);
        }
        AdjointAt[slot] = to;
        Reached[slot] = 1;
    };
    for (auto s = Steps.rbegin(); s != Steps.rend(); ++s) {
        if (!Reached[s->Out]) continue;
        const Complex* up = AdjointAt[s->Out];
        if (s->Op == kOpSeries) {
            for (const uint16_t side : {s->First, s->Second}) {
                if (Reached[side]) {
                    pass(side, [up](size_t i) { return up[i]; });
                } else {
                    AdjointAt[side] = up;
                    Reached[side] = 1;
                }
            }
            continue;
        }
        // Z2 / (Z1 + Z2) and Z1 / (Z1 + Z2), squared.
        const Complex* share = &Share[s->Out * n];
        pass(s->First, [up, share](size_t i) { return EvalMul(up[i], EvalMul(share[i], share[i])); });
        pass(s->Second, [up, share](size_t i) {
            const Complex rb{1 - share[i].Re, -share[i].Im};
            return EvalMul(up[i], EvalMul(rb, rb));
        });
    }
    for (size_t d = 0; d < nd; ++d) {
        const TSlot& slot = ParamSlots[static_cast<size_t>(derivatives[d])];
        if (!Reached[slot.Element]) {
            for (size_t i = 0; i < n; ++i)
                dz[i * nd + d] = Complex{0, 0};
            continue;
        }
        const Complex* adjoint = AdjointAt[slot.Element];
        const double factor = factors.empty() ? 1 : factors[d];
        // A resistance's own derivative is 1: the root's is its adjoint.
        if (ElementTypes[slot.Element] == kElemR) {
            for (size_t i = 0; i < n; ++i) {
                const Complex v = adjoint[i];
                finite &= std::isfinite(v.Re + v.Im);
                dz[i * nd + d] = factor == 1 ? v : EvalScale(v, factor);
            }
            continue;
        }
        const Complex* own = &(slot.Param == 0 ? DZ0 : DZ1)[slot.Element * n];
        for (size_t i = 0; i < n; ++i) {
            const Complex v = EvalMul(adjoint[i], own[i]);
            finite &= std::isfinite(v.Re + v.Im);
            dz[i * nd + d] = factor == 1 ? v : EvalScale(v, factor);
        }
    }
    return finite;
}
} // namespace lu::simulation
