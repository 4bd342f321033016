/*
 * Replaces the constant phase element of each R and Q pair found in parallel by an equivalent
 * capacitor, and prepares the new circuit for display and copying. ConvertPseudoCapacitance works
 * on a copy of the model: for each parallel node it finds a pair, computes the capacitance and
 * rewrites the Q element in place, then builds the circuit text and the rows from the changed
 * copy. The indices of elements and nodes do not change, so the Bold flags, one per element, stay
 * matched to them.
 */
#include "simulation/PseudoCapacitance.h"

#include <cmath>

#include "foundation/LuFormat.h"

namespace lu::simulation {

namespace {

bool PseudoCapaIsType(const TCircuitModel& model, const TCircuitOperand& operand, uint8_t type) {
    return operand.Kind == kOperandElement && operand.Index < model.Elements.size() &&
           model.Elements[operand.Index].Type == type;
}

// The partner of the element operand among the two operands of a nested parallel node: the first Q for
// an R, the first R for a Q; -1 when none.
int PseudoCapaPartnerInNode(const TCircuitModel& model, const TCircuitElement& element,
                            const TCircuitNode& node) {
    // 255 stands for no partner: only an R or a Q can be paired.
    const uint8_t wanted = element.Type == kElemR ? kElemQ : element.Type == kElemQ ? kElemR : 255;
    if (wanted == 255 || node.Op != kOpParallel) return -1;
    // Only the node's own two operands are looked at, not nodes nested deeper.
    for (const TCircuitOperand& o : {node.First, node.Second})
        if (PseudoCapaIsType(model, o, wanted)) return o.Index;
    return -1;
}

// The resistor and constant phase element of a parallel node, false when it holds no such pair.
bool PseudoCapaFindPair(const TCircuitModel& model, const TCircuitNode& node, int& r, int& q) {
    const TCircuitOperand a = node.First, b = node.Second;
    // Two plain elements must be one R and one Q, in either order; other combinations are no pair.
    if (a.Kind == kOperandElement && b.Kind == kOperandElement) {
        if (PseudoCapaIsType(model, a, kElemR) && PseudoCapaIsType(model, b, kElemQ)) {
            r = a.Index, q = b.Index;
            return true;
        }
        if (PseudoCapaIsType(model, a, kElemQ) && PseudoCapaIsType(model, b, kElemR)) {
            r = b.Index, q = a.Index;
            return true;
        }
        return false;
    }
    // For an element beside a nested node, the order of the operands is evened out first. If both
    // are nodes, the test below rejects them.
    const TCircuitOperand element = a.Kind == kOperandElement ? a : b;
    const TCircuitOperand other = a.Kind == kOperandElement ? b : a;
    if (element.Kind != kOperandElement || other.Kind != kOperandNode ||
        element.Index >= model.Elements.size() || other.Index >= model.Nodes.size())
        return false;
    const int partner =
        PseudoCapaPartnerInNode(model, model.Elements[element.Index], model.Nodes[other.Index]);
    if (partner < 0) return false;
    const bool elementIsR = model.Elements[element.Index].Type == kElemR;
    r = elementIsR ? element.Index : partner;
    q = elementIsR ? partner : element.Index;
    return true;
}

} // namespace

// Computes C = r^(1/a - 1) * q^(1/a). For r = 100, q = 1e-4 and a = 0.5 this is 100 * 1e-8 = 1e-6;
// for a = 1 it is q itself.
bool PseudoCapacitance(double r, double q, double a, double& c) {
    if (a == 0) return false;
    const long double inverse = 1.0L / static_cast<long double>(a);
    const long double value = std::pow(static_cast<long double>(r), inverse - 1.0L) *
                              std::pow(static_cast<long double>(q), inverse);
    if (!std::isfinite(value)) return false;
    c = static_cast<double>(value);
    // A value that is finite as long double can still overflow on the way to double, so it is
    // tested again.
    return std::isfinite(c);
}

bool ConvertPseudoCapacitance(const TCircuitModel& model, TPseudoCapaResult& result, std::string& error) {
    result.Model = model;
    result.Bold.assign(model.Elements.size(), false);
    result.Changed = false;
    bool ok = true;
    // The loop reads the nodes of the original while elements change in the copy, where pairs are
    // looked up.
    for (const TCircuitNode& node : model.Nodes) {
        if (node.Op != kOpParallel) continue;
        int r = -1, q = -1;
        // A Q converted before is a C now and pairs no more.
        if (!PseudoCapaFindPair(result.Model, node, r, q)) continue;
        TCircuitElement& element = result.Model.Elements[q];
        double c = 0;
        if (!PseudoCapacitance(result.Model.Elements[r].Value0, element.Value0, element.Value1, c)) {
            // The first failure ends the conversion, but pairs already converted stay, and the
            // text and rows below are still built from them.
            error = "invalid floating point operation";
            ok = false;
            break;
        }
        // r and q were read before this point; the exponent is cleared because a capacitor has
        // none.
        element.Type = kElemC;
        element.Value0 = c;
        element.Value1 = 0;
        result.Bold[r] = result.Bold[q] = true;
        result.Changed = true;
    }
    result.Circuit.clear();
    CircuitModelToString(&result.Model, result.Circuit);
    result.Rows = PseudoCapaRows(result.Model, result.Bold);
    return ok;
}

std::vector<TPseudoCapaRow> PseudoCapaRows(const TCircuitModel& model, const std::vector<bool>& bold) {
    std::vector<TPseudoCapaRow> rows;
    const int count = GetCircuitParamCount(&model);
    for (int k = 0; k < count; ++k) {
        int e = 0, p = 0;
        // Translates the running parameter number k into element e and its parameter p.
        if (!ParamIndexToElement(k, &model, e, p)) break;
        TCircuitElement element = model.Elements[e];
        TPseudoCapaRow row;
        if (!GetElementParamName(element, p, row.Label)) row.Label = "###";
        row.Value = foundation::FormatSignificant(ElementParamValue(element, p), 4, true);
        row.Unit = GetElementParamUnit(element, p);
        // A flag list shorter than the elements counts as not bold for the rest.
        row.Bold = e < static_cast<int>(bold.size()) && bold[e];
        rows.push_back(row);
    }
    return rows;
}

std::string PseudoCapaCopyText(const std::string& circuit, const std::vector<TPseudoCapaRow>& rows) {
    std::string text = "Equivalent circuit:\r\n   " + circuit + "\r\n\r\n";
    for (const TPseudoCapaRow& row : rows) {
        if (row.Label.empty()) continue;
        // The cut is made before the line break is added, so a long row cannot lose its ending.
        text +=
            foundation::CutToCapacity("   " + row.Label + " = " + row.Value + " " + row.Unit, 255) + "\r\n";
    }
    return text;
}

} // namespace lu::simulation
