// The impedance of a parsed circuit at one frequency. Division by zero and overflow raise nothing in
// C++: each formula checks its divisors and the finiteness of its result and answers "overflow".
#include <cmath>

#include "numerics/VrMathStats.h"
#include "simulation/Circuit.h"

namespace lu::simulation {

using numerics::AllFinite;
using numerics::Complex;

namespace {

// Given to more digits than a double holds, because the angular frequency and the products with it
// are formed in long double and narrowed to double only at the end.
constexpr long double kCircuitPi = 3.141592653589793238462643383279502884L;
// Above this the diffusion elements take their semi-infinite form.
constexpr double kDiffusionLimit = 20;

// One element's formula; 8 for a zero divisor or a value that is not finite.
int ElementFormula(const TCircuitElement& e, float frequency, numerics::Complex& z) {
    const long double f = frequency;
    const long double w = 2 * kCircuitPi * f;
    const double p0 = e.Value0, p1 = e.Value1;
    switch (e.Type) {
    case kElemR:
        z = {p0, 0};
        break;
    case kElemL:
        z = {0, static_cast<double>(f * (2 * kCircuitPi * p0))};
        break;
    case kElemC: {
        // Zero for a zero frequency or a zero capacitance, where the impedance has no finite
        // value. With f = 1 and p0 = 1, d is about 6.283 and z about -0.159j.
        const long double d = f * (2 * kCircuitPi * p0);
        if (d == 0) return kCircuitOverflow;
        z = {0, static_cast<double>(-1 / d)};
        break;
    }
    case kElemQ: {
        const long double d = p0 * std::pow(w, static_cast<long double>(p1));
        // An infinite d has to be caught here: 1 / d would be 0, and the finiteness check at the
        // end would accept that as a good impedance. With p1 = 1 the angle is pi / 2 and z matches
        // a capacitor's; with p1 = 0 it is the real value 1 / p0.
        if (d == 0 || !std::isfinite(d)) return kCircuitOverflow;
        const long double k = 1 / d;
        const long double angle = p1 * kCircuitPi / 2;
        z = {static_cast<double>(k * std::cos(angle)), static_cast<double>(-k * std::sin(angle))};
        break;
    }
    case kElemW: {
        const long double root = std::sqrt(w);
        if (root == 0) return kCircuitOverflow;
        const double k = static_cast<double>(p0 / root);
        z = {k, -k};
        break;
    }
    case kElemWd:
    case kElemM: {
        const double x = static_cast<double>(std::sqrt(std::fabs(2 * w * p1)));
        // Beyond x = 20, cosh and sinh exceed 2e8 and agree to double precision, so sin and cos no
        // longer matter and both types tend to the same p0 / x, -p0 / x. The branch also keeps
        // cosh from overflowing at large x.
        if (x > kDiffusionLimit) {
            z = {p0 / x, -p0 / x};
            break;
        }
        const bool reflective = e.Type == kElemM;
        const double d = x * (reflective ? std::cos(x) - std::cosh(x) : std::cos(x) + std::cosh(x));
        if (d == 0) return kCircuitOverflow;
        const double k = p0 / d;
        z = reflective
                ? numerics::Complex{k * (std::sin(x) - std::sinh(x)), k * (std::sin(x) + std::sinh(x))}
                : numerics::Complex{k * (std::sin(x) + std::sinh(x)), k * (std::sin(x) - std::sinh(x))};
        break;
    }
    case kElemG: {
        // The real and imaginary parts of p0 / sqrt(1 + j wt) for wt >= 0. Since g is at least 1,
        // neither the divisor nor sqrt(g - 1) needs a check. For wt = sqrt(3), g is 2 and z is
        // about p0 * (0.612 - 0.354j).
        const double wt = static_cast<double>(w * p1);
        const double g = std::sqrt(1 + wt * wt);
        const double d = std::sqrt(2.0) * g;
        z = {p0 * std::sqrt(g + 1) / d, -p0 * std::sqrt(g - 1) / d};
        break;
    }
    default:
        return kCircuitSyntax;
    }
    return numerics::AllFinite(z) ? kCircuitOk : kCircuitOverflow;
}

// Node and Operand call each other down the tree, and the first code other than zero stops the
// walk and is handed up unchanged, which relies on kCircuitOk being zero.
struct TImpedanceWalk {
    const TCircuitModel& Model;
    float Frequency;
    int Depth = 0;

    int Operand(const TCircuitOperand& o, numerics::Complex& z) {
        if (o.Kind == kOperandNode) return Node(o.Index, z);
        if (o.Kind != kOperandElement) return kCircuitSyntax;
        if (o.Index >= Model.Elements.size()) return kCircuitIndex;
        return ElementImpedance(Model.Elements[o.Index], Frequency, z);
    }

    int Node(size_t i, numerics::Complex& z) {
        // Lowers Depth on every way out, so it measures the current nesting and not the number of
        // nodes visited; siblings do not add up.
        struct TDepthGuard {
            int& d;
            ~TDepthGuard() { --d; }
        } guard{++Depth};
        // A path that repeats no node is at most Nodes.size() long, so a deeper one means a cycle.
        // A lone node that refers to itself is stopped at Depth 2. A model with no nodes also ends
        // here, before the index check.
        if (Depth > static_cast<int>(Model.Nodes.size())) return kCircuitDepth;
        if (i >= Model.Nodes.size()) return kCircuitIndex;
        const TCircuitNode& node = Model.Nodes[i];
        if (node.Op == kOpSeries || node.Op == kOpParallel) {
            numerics::Complex z1, z2;
            if (const int code = Operand(node.First, z1)) return code;
            if (const int code = Operand(node.Second, z2)) return code;
            if (node.Op == kOpParallel) return ParallelImpedance(z1, z2, z);
            numerics::CAdd(z1, z2, z);
            return numerics::AllFinite(z) ? kCircuitOk : kCircuitOverflow;
        }
        // A node without an operator is accepted only as the root of a single-element circuit,
        // pointing at element 0.
        if (node.Op != kOpNone || i != 0 || node.First.Kind != kOperandElement || node.First.Index != 0)
            return kCircuitSyntax;
        return Operand(node.First, z);
    }
};

} // namespace

int ElementImpedance(const TCircuitElement& element, float frequency, numerics::Complex& z) {
    z = {};
    const int code = ElementFormula(element, frequency, z);
    if (code != kCircuitOk) z = {};
    return code;
}

int ParallelImpedance(const numerics::Complex& z1, const numerics::Complex& z2, numerics::Complex& z) {
    numerics::Complex product, sum;
    numerics::CMul(z1, z2, product);
    numerics::CAdd(z1, z2, sum);
    // Two opposite reactances, such as 5j and -5j, cancel to a zero sum. z is not written in that
    // case, so callers must go by the code.
    if (numerics::CAbs2(sum) == 0) return kCircuitOverflow;
    numerics::CDiv(product, sum, z);
    return numerics::AllFinite(z) ? kCircuitOk : kCircuitOverflow;
}

bool CircuitImpedance(const TCircuitModel* model, numerics::Complex& z, int& code, float frequency) {
    z = {};
    if (!model) {
        code = kCircuitEmpty;
        return false;
    }
    TImpedanceWalk walk{*model, frequency};
    code = walk.Node(0, z);
    if (code != kCircuitOk) z = {};
    return code == kCircuitOk;
}

} // namespace lu::simulation
