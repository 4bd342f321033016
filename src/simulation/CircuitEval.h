#pragma once
// A parsed circuit compiled for a fixed list of frequencies, for the fits that evaluate the same circuit at
// the same frequencies thousands of times: the tree becomes a flat list of series and parallel steps, the
// terms that depend on the frequency alone (w, ln w, 1/sqrt(w), sqrt(2w)) are computed once, and one pass
// gives the impedance at every frequency with its derivatives with respect to any of the parameters (the
// derivative of the root with respect to each element's impedance is carried back down the steps). Double
// precision throughout; the tree walk of CircuitImpedance stays the reference and reports the errors.
#include <cstdint>
#include <span>
#include <vector>

#include "numerics/VrMathTypes.h"
#include "simulation/Circuit.h"

namespace lu::simulation {

// What the element formulas need of one frequency (w = 2 pi f in rad/s) and of one element's values.
struct TCircuitFrequencyTerms {
    double W = 0, InvW = 0, LnW = 0, InvSqrtW = 0, SqrtTwoW = 0;
};
struct TCircuitElementTerms {
    double P0 = 0, P1 = 0;
    double InvP0 = 0;        // C, Q
    double Cos = 0, Sin = 0; // Q: cos and sin of a pi / 2
    double SqrtAbsP1 = 0;    // Wd, M
    double HalfInvP1 = 0;    // Wd, M: dx / dtd = x / (2 td)
    double SignP1 = 0;       // G
};

class TCircuitProgram {
public:
    // Compiles the model's shape and element types for the frequencies (Hz, taken as 32-bit values like
    // CircuitImpedance's). False (nothing compiled) without a model, for a node or an index the tree walk
    // would refuse, or an unknown element type.
    bool Compile(const TCircuitModel* model, std::span<const double> frequencies);
    // The number of circuit parameters (ParamIndexToElement order) that Evaluate reads.
    int ParamCount() const { return static_cast<int>(ParamSlots.size()); }

    // The impedance at every frequency (z sized to their count) from the parameter values (ParamCount of
    // them) and, for each index k listed in `derivatives`, dz[i * derivatives.size() + a] = d z[i] /
    // d value[derivatives[a]] (dz sized to match). False, with z and dz undefined, when a divisor is zero or
    // a value or a derivative is not finite at some frequency, or a listed index is outside the parameters:
    // the caller then turns to the tree walk, which tells which error it is. Uses the program's work space:
    // one program serves one thread. With `factors` (one per listed index), each derivative comes multiplied
    // by its factor (the chain rule of a fit's coordinates), its finiteness checked before.
    bool Evaluate(std::span<const double> values, const numerics::IVector& derivatives, numerics::CVector& z,
                  numerics::CVector& dz, std::span<const double> factors = {});

private:
    struct TStep {
        uint8_t Op = kOpSeries;
        uint16_t First = 0, Second = 0, Out = 0; // slots: the elements first, then the steps' results
    };
    struct TSlot {
        uint16_t Element = 0;
        uint8_t Param = 0;
    };

    int AddNode(const TCircuitModel& model, size_t node, int depth);
    int AddOperand(const TCircuitModel& model, const TCircuitOperand& operand, int depth);

    std::vector<uint8_t> ElementTypes;
    std::vector<uint16_t> UsedElements; // those the steps reach
    std::vector<TSlot> ParamSlots;
    std::vector<TStep> Steps;
    std::vector<TCircuitFrequencyTerms> Points;
    // The same terms by rows of all padded frequencies (w, 1 / w, ln w, 1 / sqrt(w)) for the elements
    // evaluated four frequencies at a time.
    std::vector<double> FrequencyRows;
    // Per Q element a row of w^a at every padded frequency (the cosine and sine of a pi / 2 in its terms)
    // and the exponent a they were taken for: a fit asks again at the same exponent (the derivatives after
    // a trial's values, a parameter held), and the power is the costliest term of a Q.
    std::vector<double> Powers, PowerExponents;
    std::vector<uint8_t> PowerTaken;
    std::vector<TCircuitElementTerms> Terms;
    int PointCount = 0;
    // The frequencies padded to whole groups of lanes (the last one repeated): the loops over them run four
    // values at a time, and a repeated point answers as the last one does.
    size_t PaddedCount = 0;
    int Root = 0;
    // Work space, the real and imaginary parts apart, one value per slot and padded frequency (slot s,
    // frequency i at s * PaddedCount + i): the impedance, the derivative of the root with respect to it and,
    // for a parallel step's result, the share Z2 / (Z1 + Z2); per element the derivatives of its impedance
    // with respect to its two parameters.
    std::vector<double> ZRe, ZIm, AdjointRe, AdjointIm, ShareRe, ShareIm, DZ0Re, DZ0Im, DZ1Re, DZ1Im;
    // Per slot: a step reached it in the pass down (its adjoint is set), and the slot whose row holds its
    // adjoint (its own, or that of the series step above it).
    std::vector<uint8_t> Reached;
    std::vector<uint16_t> AdjointAt;
};

} // namespace lu::simulation
