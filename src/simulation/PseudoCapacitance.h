#pragma once
// Pseudo-capacitance: every constant phase element Q in parallel with a resistor R (directly, or
// through a nested parallel node) becomes the capacitor C with R C = (R Q)^(1/a), a being the element's
// exponent; the converted circuit and every parameter are listed, the elements of a converted pair
// marked. Texts are Windows-1252.
#include <string>
#include <vector>

#include "simulation/Circuit.h"

namespace lu::simulation {

// R^(1/a - 1) Q^(1/a), in extended precision; false when a is 0 or the result is not finite.
bool PseudoCapacitance(double r, double q, double a, double& c);

struct TPseudoCapaRow {
    std::string Label, Value, Unit;
    bool Bold = false;
};
struct TPseudoCapaResult {
    TCircuitModel Model;    // the converted circuit
    std::vector<bool> Bold; // per element: one of a converted pair
    bool Changed = false;
    std::string Circuit;
    std::vector<TPseudoCapaRow> Rows; // one per parameter, in the order of ParamIndexToElement
};

// Converts the pairs of the model (values as given). False with the reason (for "Error : <reason> !")
// when a capacitance cannot be computed; the result then holds the pairs converted so far.
bool ConvertPseudoCapacitance(const TCircuitModel& model, TPseudoCapaResult& result, std::string& error);
// The rows of a model: label ("###" when it cannot be written), value (4 significant digits, grouped),
// unit; bold for the parameters of the marked elements.
std::vector<TPseudoCapaRow> PseudoCapaRows(const TCircuitModel& model, const std::vector<bool>& bold);
// "Equivalent circuit:", three blanks and the circuit, an empty line, then "   label = value unit" per
// row with a label; lines separated by CR LF.
std::string PseudoCapaCopyText(const std::string& circuit, const std::vector<TPseudoCapaRow>& rows);

} // namespace lu::simulation
