#pragma once
// Equivalent circuits written as short texts ("R1+C2/R2", "L1+R1+Q1/(R2+C3/R3)"): "+" joins two parts
// in series, "/" in parallel and binds tighter, parentheses group, a chain of one operator is read from
// the right. The parser turns a text into a parsed model of nodes (one per operator) and elements (one
// per token, in the order of the text); the writer turns a model back into the shortest text. The
// evaluator gives the model's complex impedance at one frequency. No routine keeps state between calls.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "numerics/VrMathTypes.h"

namespace lu::simulation {

// Element types (the digits after the letters are the element's number).
enum ECircuitElement : uint8_t {
    kElemR = 0,  // resistor
    kElemL = 1,  // inductor
    kElemC = 2,  // capacitor
    kElemQ = 3,  // constant phase element (Q, a)
    kElemW = 4,  // Warburg element
    kElemWd = 5, // finite-length transmissive diffusion (Rd, td)
    kElemM = 6,  // finite-length reflective diffusion (Rd, td)
    kElemG = 7,  // Gerischer element (RG, tG)
};
inline constexpr int kCircuitElementTypes = 8;

// Node operators and operand kinds.
inline constexpr uint8_t kOpNone = 0, kOpSeries = 1, kOpParallel = 2;
inline constexpr uint8_t kOperandElement = 0, kOperandNode = 1;

// Codes of the parser and the evaluator.
enum ECircuitError : int {
    kCircuitOk = 0,
    kCircuitEmpty = 1,
    kCircuitSyntax = 2,
    kCircuitParenthesis = 3,
    kCircuitInvalidChars = 4,
    kCircuitAllocation = 5,
    kCircuitIndex = 6,
    kCircuitDepth = 7,
    kCircuitOverflow = 8,
    kCircuitDuplicate = 9,
    kCircuitTooLong = 10,
};

// The longest circuit text: the parser refuses a longer one (kCircuitTooLong), whose nested parentheses
// would cost it time growing with the square of the length; the windows cut longer texts.
inline constexpr size_t kMaxCircuitText = 255;

struct TCircuitOperand {
    uint8_t Kind = kOperandElement;
    uint8_t Index = 0;
    bool operator==(const TCircuitOperand&) const = default;
};

struct TCircuitNode {
    uint8_t Op = kOpNone;
    TCircuitOperand First, Second;
};

struct TCircuitElement {
    uint8_t Type = kElemR;
    uint8_t Number = 0;
    double Value0 = 1.0; // first parameter
    double Value1 = 1.0; // second parameter (unused by one-parameter types)
};

// A parsed circuit: node 0 is the root.
struct TCircuitModel {
    std::vector<TCircuitNode> Nodes;
    std::vector<TCircuitElement> Elements;
};

// Parses a circuit text: true with code 0 and a new model; false with the code and no model.
bool ParseCircuit(const std::string& text, std::optional<TCircuitModel>& model, int& code);
// "no error", "empty circuit", ... , "unkonwn error (<code>)".
std::string CircuitErrorText(int code);

// "Wd3"; false with the letters alone for a number of 100 or more, false and "" for an unknown type.
bool GetElementName(const TCircuitElement& element, std::string& text);
// The parameter label ("Rd3" for parameter 0 of Wd3); one-parameter types give the same label for 1.
// False and "" for another index or an unknown type; false with the name alone for a number >= 100.
bool GetElementParamName(const TCircuitElement& element, int param, std::string& text);
// The parameter's unit ("Ohm", "F.s^(a-1)", "" for the exponent a, ...).
std::string GetElementParamUnit(const TCircuitElement& element, int param);
// 2 for Q, Wd, M and G, 1 otherwise.
int GetElementParamCount(const TCircuitElement& element);
// The sum over the elements; 0 without a model.
int GetCircuitParamCount(const TCircuitModel* model);
// The k-th parameter (0-based): element 0's parameters first. False without a model or for k not
// below twice the element count.
bool ParamIndexToElement(int k, const TCircuitModel* model, int& element, int& param);
// The parameter's value (param 0: Value0, else Value1) and setting it.
double& ElementParamValue(TCircuitElement& element, int param);

// The model as text (at most 255 characters); false for no model, no node, no element or a node that
// cannot be written.
bool CircuitModelToString(const TCircuitModel* model, std::string& text);
// Whether two models differ node by node (operands may be swapped), elements compared by type and, when
// asked, by number and by first value.
bool CircuitModelsDiffer(const TCircuitModel* a, const TCircuitModel* b, bool compareNumbers,
                         bool compareValues);
// Whether two texts describe the same circuit up to element numbers, operand order and one regrouping
// of a chain.
bool CircuitsEquivalent(const std::string& a, const std::string& b);
// Copies a model: with `allocate` into a new model of the source's shape; otherwise into a target of
// the same shape (its values only, or everything). False without a source or for another shape.
bool CopyCircuitModel(const TCircuitModel* source, std::optional<TCircuitModel>& target, bool allocate,
                      bool valuesOnly);

// ---- impedance ---------------------------------------------------------------------------------------

// The circuit's impedance at the frequency f (Hz): true with code 0; false with the code and Z = 0 + 0j
// (1 no model, 2 an inconsistent node, 6 an index outside the model, 7 too deep, 8 a division by zero
// or a result that is not finite). Allocates nothing; the model is read only.
bool CircuitImpedance(const TCircuitModel* model, numerics::Complex& z, int& code, float frequency);
// One element's impedance (code 0 on success).
int ElementImpedance(const TCircuitElement& element, float frequency, numerics::Complex& z);
// Z1 Z2 / (Z1 + Z2); 8 when the sum is zero or the result not finite.
int ParallelImpedance(const numerics::Complex& z1, const numerics::Complex& z2, numerics::Complex& z);

} // namespace lu::simulation
