/*
 * Converts circuit texts to models and back, describes element parameters and compares circuits.
 * ParseCircuit first lets CheckCircuitSyntax count operators and elements, sizes both vectors of
 * the model once from those counts, and then TCircuitParse fills them by recursive splitting.
 * CircuitModelToString walks the finished tree from node 0 to give the text again.
 * CircuitsEquivalent parses two texts and compares the trees, if need be after regrouping a node.
 * A type code is also the row number in kCircuitElementInfo, so names, labels, units and parameter
 * counts come from that table.
 */
#include "simulation/Circuit.h"

#include <cctype>
#include <cmath>
#include <utility>

namespace lu::simulation {

namespace {

// The largest element number the model's 8-bit field holds; larger numbers are refused.
constexpr int kMaxElementNumber = 255;
// Element names are written for numbers below this.
constexpr int kWritableNumbers = 100;
// "R1" is the shortest token; four characters hold "R255" or "Wd12". With at most three digits a
// number stays below 1000, so the sum in ParseElementToken cannot overflow.
constexpr size_t kMinTokenLength = 2, kMaxTokenLength = 4;

// Param1 doubles as the flag for a second parameter: GetElementParamCount tests it against
// nullptr.
struct TElementInfo {
    const char* Letters;
    const char* Param0;
    const char* Unit0;
    const char* Param1; // nullptr for one-parameter types
    const char* Unit1;
};

// Rows stand in the order of the ECircuitElement values, because the lookups index the table by
// Type directly; a new type needs its row at its own code.
constexpr TElementInfo kCircuitElementInfo[kCircuitElementTypes] = {
    {"R", "R", "Ohm", nullptr, ""},   {"L", "L", "H", nullptr, ""},          {"C", "C", "F", nullptr, ""},
    {"Q", "Q", "F.s^(a-1)", "a", ""}, {"W", "s", "Ohm.s^-1/2", nullptr, ""}, {"Wd", "Rd", "Ohm", "td", "s"},
    {"M", "Rd", "Ohm", "td", "s"},    {"G", "RG", "Ohm", "tG", "s"},
};

bool IsCircuitDigit(char c) {
    return c >= '0' && c <= '9';
}

// 'd' is not an element letter here: the W before it already counts the element, so "Wd1" counts
// once.
bool IsCircuitElementLetter(char c) {
    return c == 'C' || c == 'G' || c == 'L' || c == 'M' || c == 'Q' || c == 'R' || c == 'W';
}

// The first pass: the character set, the parentheses and the counts of operators and elements.
int CheckCircuitSyntax(const std::string& text, int& operators, int& elements) {
    operators = elements = 0;
    if (text.size() < 2) return kCircuitEmpty;
    const char first = text.front();
    if (!(first == '(' || first == ')' || IsCircuitElementLetter(first) || first == 'd'))
        return kCircuitSyntax;
    // The end is tested too: "R1+" or "R1+C" does not end in a digit or parenthesis and is refused
    // before any counting.
    const char last = text.back();
    if (!(last == '(' || last == ')' || IsCircuitDigit(last))) return kCircuitSyntax;
    int open = 0, close = 0;
    for (char c : text) {
        if (c == '+' || c == '/')
            ++operators;
        else if (IsCircuitElementLetter(c))
            ++elements;
        else if (c == '(')
            ++open;
        else if (c == ')')
            ++close;
        else if (c != 'd' && !IsCircuitDigit(c))
            return kCircuitInvalidChars;
        // Tested at every character, so "(R1))+(C1" is refused at the second ")" although its
        // totals balance.
        if (close > open) return kCircuitParenthesis;
    }
    if (open != close) return kCircuitParenthesis;
    // A lone element such as "R1" has no operator but still needs a node to hold it, so one is
    // reserved; its Op stays kOpNone.
    if (operators == 0 && elements == 1) operators = 1;
    // "R1C1" has two elements and no operator, so it ends here as well.
    if (operators == 0 || elements == 0) return kCircuitEmpty;
    return kCircuitOk;
}

// Reads the type letters and the decimal number. `digits` is the position of the first digit: 1
// for "R12", 2 for "Wd3". On false, type and number may already have been changed, so they count
// only after true.
bool ParseElementToken(const std::string& token, uint8_t& type, int& number) {
    if (token.size() < kMinTokenLength || token.size() > kMaxTokenLength) return false;
    size_t digits = 1;
    switch (token[0]) {
    case 'R':
        type = kElemR;
        break;
    case 'L':
        type = kElemL;
        break;
    case 'C':
        type = kElemC;
        break;
    case 'Q':
        type = kElemQ;
        break;
    case 'W':
        type = kElemW;
        if (token[1] == 'd') type = kElemWd, digits = 2;
        break;
    case 'M':
        type = kElemM;
        break;
    case 'G':
        type = kElemG;
        break;
    default:
        return false;
    }
    // "Wd" alone has an allowed length but no digit after its letters.
    if (digits >= token.size()) return false;
    number = 0;
    for (size_t i = digits; i < token.size(); ++i) {
        if (!IsCircuitDigit(token[i])) return false;
        number = number * 10 + (token[i] - '0');
    }
    return true;
}

// True only when the first and the last parenthesis belong together. For "(R1)/(C1)" the inner
// scan meets the first ")" at level 0 and drops to -1, so nothing may be peeled; "(R1+C1)" passes.
bool IsEnclosedInParentheses(const std::string& text) {
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
    int level = 0;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '(')
            ++level;
        else if (text[i] == ')' && --level < 0)
            return false;
    }
    return true;
}

// 10^e computed in single precision, as the stored defaults are.
double CircuitPowerOfTen(int e) {
    return static_cast<double>(std::pow(10.0f, static_cast<float>(e)));
}

// Start values depend on the element's number: R1 gets 10^3 and R2 10^2, C1 gets 10^-6, Q1 gets
// 10^-5 with exponent 0.8 and Q2 10^-6 with 0.7. The other types keep 1 for both values.
void ApplyElementDefaults(TCircuitElement& e) {
    e.Value0 = e.Value1 = 1.0;
    const int n = e.Number;
    switch (e.Type) {
    case kElemR:
        e.Value0 = CircuitPowerOfTen(4 - n);
        break;
    case kElemC:
        e.Value0 = CircuitPowerOfTen(-5 - n);
        break;
    case kElemQ:
        e.Value0 = CircuitPowerOfTen(-4 - n);
        e.Value1 = 0.8 - 0.1 * (n - 1);
        break;
    default:
        break;
    }
}

// The cursors of one parse. Nodes and elements are handed out in the order they are met, and the
// vectors are not resized meanwhile, so the references that Operand returns stay valid.
struct TCircuitParse {
    TCircuitModel& Model;
    int Depth = 0;
    int NextNode = 0;
    int NextElement = 0;

    TCircuitOperand& Operand(int parent, int side) {
        TCircuitNode& node = Model.Nodes[static_cast<size_t>(parent)];
        return side == 0 ? node.First : node.Second;
    }

    // Parses text as operand `side` of node `parent`, calling itself for both halves of a split.
    // "R1+C2/R2" splits at "+": node 0 gets element 0 (R1) and, as second operand, node 1, which
    // joins elements 1 (C2) and 2 (R2) with "/". The first call passes parent 0 before that node
    // is taken, so a lone element lands directly in it.
    int Part(std::string text, int parent, int side) {
        if (text.empty()) return kCircuitEmpty;
        // The guard lowers Depth again on each return path, the error returns included.
        struct TDepthGuard {
            int& d;
            ~TDepthGuard() { --d; }
        } guard{++Depth};
        const int nodes = static_cast<int>(Model.Nodes.size());
        // Each split takes one node and the leaf below adds one level, so a tree of n nodes needs
        // at most n + 1 levels.
        if (Depth > nodes + 1) return kCircuitDepth;
        // A loop, since "((R1))" has more than one layer; "()" becomes empty and is refused.
        while (IsEnclosedInParentheses(text)) {
            text = text.substr(1, text.size() - 2);
            if (text.empty()) return kCircuitEmpty;
        }
        if (parent >= nodes) return kCircuitIndex;
        size_t at = std::string::npos;
        char op = 0;
        int level = 0;
        // "+" is sought first, so it becomes the upper node and "/" binds tighter. Taking the
        // first match outside parentheses leaves the rest of a chain on the right: "R1+R2+R3" is
        // read as R1+(R2+R3).
        for (char wanted : {'+', '/'}) {
            level = 0;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '(')
                    ++level;
                else if (text[i] == ')')
                    --level;
                if (level < 0) return kCircuitSyntax;
                if (level == 0 && text[i] == wanted) {
                    at = i;
                    op = wanted;
                    break;
                }
            }
            if (at != std::string::npos) break;
        }
        // Without an operator outside parentheses the text must be a single token, which becomes
        // the next element.
        if (at == std::string::npos) {
            if (level != 0) return kCircuitSyntax;
            uint8_t type = 0;
            int number = 0;
            if (!ParseElementToken(text, type, number) || number > kMaxElementNumber) return kCircuitSyntax;
            if (NextElement >= static_cast<int>(Model.Elements.size())) return kCircuitIndex;
            Operand(parent, side) = {kOperandElement, static_cast<uint8_t>(NextElement)};
            TCircuitElement& e = Model.Elements[static_cast<size_t>(NextElement)];
            e.Type = type;
            e.Number = static_cast<uint8_t>(number);
            ApplyElementDefaults(e);
            ++NextElement;
            return kCircuitOk;
        }
        if (NextNode >= nodes) return kCircuitIndex;
        // NextNode moves on during the recursion, so this node's own number is kept in a local.
        const int index = NextNode;
        Model.Nodes[static_cast<size_t>(index)].Op = op == '+' ? kOpSeries : kOpParallel;
        // Node 0 is the root and has no parent to point to it.
        if (index != 0) Operand(parent, side) = {kOperandNode, static_cast<uint8_t>(index)};
        ++NextNode;
        // The left half goes first, which is what numbers the elements in text order.
        int code = Part(text.substr(0, at), index, 0);
        if (code == kCircuitOk) code = Part(text.substr(at + 1), index, 1);
        return code;
    }
};

// Writes node i under a parent operator; false when the node cannot be written.
bool WriteCircuitNode(const TCircuitModel& model, size_t i, uint8_t parentOp, std::string& out, int depth) {
    // The depth limit ends the walk of a model whose nodes form a loop, which the index checks
    // alone would not stop.
    if (i >= model.Nodes.size() || depth > static_cast<int>(model.Nodes.size())) return false;
    const TCircuitNode& node = model.Nodes[i];
    auto operand = [&](const TCircuitOperand& o) {
        if (o.Kind == kOperandElement) {
            if (o.Index >= model.Elements.size()) return false;
            std::string name;
            if (!GetElementName(model.Elements[o.Index], name)) return false;
            out += name;
            return true;
        }
        // The root cannot be an operand, so node index 0 is refused.
        if (o.Kind != kOperandNode || o.Index == 0) return false;
        return WriteCircuitNode(model, o.Index, node.Op, out, depth + 1);
    };
    // Only a one-element circuit has a node without an operator: node 0, with element 0 as its
    // first operand.
    if (node.Op == kOpNone) {
        if (i != 0 || node.First.Kind != kOperandElement || node.First.Index != 0) return false;
        return operand(node.First);
    }
    if (node.Op != kOpSeries && node.Op != kOpParallel) return false;
    // Only a series part inside a parallel one needs parentheses, as in "R1/(R2+C2)". A chain of
    // one operator goes without, so "(R1+R2)+R3" is written "R1+R2+R3" and would parse with the
    // grouping on the right.
    const bool wrap = node.Op == kOpSeries && parentOp == kOpParallel;
    if (wrap) out += '(';
    if (!operand(node.First)) return false;
    out += node.Op == kOpSeries ? '+' : '/';
    if (!operand(node.Second)) return false;
    if (wrap) out += ')';
    return true;
}

// Node operands match by index alone; their content is compared when CircuitModelsDiffer reaches
// that node. Elements match by content, whatever their index.
bool SameOperand(const TCircuitModel& a, const TCircuitOperand& x, const TCircuitModel& b,
                 const TCircuitOperand& y, bool numbers, bool values) {
    if (x.Kind != y.Kind) return false;
    if (x.Kind == kOperandNode) return x.Index == y.Index;
    if (x.Index >= a.Elements.size() || y.Index >= b.Elements.size()) return false;
    const TCircuitElement& ea = a.Elements[x.Index];
    const TCircuitElement& eb = b.Elements[y.Index];
    return ea.Type == eb.Type && (!numbers || ea.Number == eb.Number) && (!values || ea.Value0 == eb.Value0);
}

// The four regroupings of node i of `a` with a child of the same operator; true when one matches b.
bool RegroupingMatches(const TCircuitModel& a, size_t i, const TCircuitModel& b) {
    // Each trial rewires operands in a full copy of `a`; both nodes keep their index, because the
    // comparison with b pairs nodes by index.
    const TCircuitNode& n = a.Nodes[i];
    // Gives the child's index if the operand is another node with the same operator, else -1:
    // regrouping across "+" and "/" would change the circuit.
    auto childOf = [&](const TCircuitOperand& o) -> int {
        if (o.Kind != kOperandNode || o.Index >= a.Nodes.size() || o.Index == i) return -1;
        return a.Nodes[o.Index].Op == n.Op ? o.Index : -1;
    };
    // Here node i is (P op Q) op Y. Variant 0 tries (Y op Q) op P, variant 1 (P op Y) op Q.
    if (const int bi = childOf(n.First); bi >= 0) {
        const TCircuitOperand Y = n.Second, P = a.Nodes[bi].First, Q = a.Nodes[bi].Second;
        for (int variant = 0; variant < 2; ++variant) {
            TCircuitModel w = a;
            TCircuitNode& wi = w.Nodes[i];
            TCircuitNode& wb = w.Nodes[static_cast<size_t>(bi)];
            if (variant == 0)
                wi.Second = P, wb.First = Y, wb.Second = Q;
            else
                wi.Second = Q, wb.First = P, wb.Second = Y;
            if (!CircuitModelsDiffer(&w, &b, false, false)) return true;
        }
    }
    // The mirror case X op (P op Q), the shape the parser gives a plain chain: for "R1+C1+L1"
    // variant 0 tries C1+(R1+L1) and variant 1 L1+(C1+R1).
    if (const int bi = childOf(n.Second); bi >= 0) {
        const TCircuitOperand X = n.First, P = a.Nodes[bi].First, Q = a.Nodes[bi].Second;
        for (int variant = 0; variant < 2; ++variant) {
            TCircuitModel w = a;
            TCircuitNode& wi = w.Nodes[i];
            TCircuitNode& wb = w.Nodes[static_cast<size_t>(bi)];
            if (variant == 0)
                wi.First = P, wb.First = X, wb.Second = Q;
            else
                wi.First = Q, wb.First = P, wb.Second = X;
            if (!CircuitModelsDiffer(&w, &b, false, false)) return true;
        }
    }
    return false;
}

bool CircuitTextsEqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// The model is built in a local and moved out at the very end, so a failed parse leaves `model`
// empty rather than half filled.
bool ParseCircuit(const std::string& text, std::optional<TCircuitModel>& model, int& code) {
    model.reset();
    if (text.size() > kMaxCircuitText) {
        code = kCircuitTooLong;
        return false;
    }
    int operators = 0, elements = 0;
    code = CheckCircuitSyntax(text, operators, elements);
    if (code != kCircuitOk) return false;
    // The counts are bounded by the text's length; the 8-bit indices of a model hold 255 entries.
    if (operators > kMaxElementNumber || elements > kMaxElementNumber) {
        code = kCircuitAllocation;
        return false;
    }
    TCircuitModel m;
    // One node per operator and one element per element letter: "R1+C2/R2" gets 2 nodes and 3
    // elements. Part refuses to go beyond these sizes.
    m.Nodes.resize(static_cast<size_t>(operators));
    m.Elements.resize(static_cast<size_t>(elements));
    TCircuitParse parse{m};
    code = parse.Part(text, 0, 0);
    if (code != kCircuitOk) return false;
    // Compares every pair by type and number: "R1+C1" passes, "R1+R01" is refused because both
    // tokens read as R with number 1.
    for (size_t i = 0; i < m.Elements.size(); ++i)
        for (size_t j = i + 1; j < m.Elements.size(); ++j)
            if (m.Elements[i].Type == m.Elements[j].Type && m.Elements[i].Number == m.Elements[j].Number) {
                code = kCircuitDuplicate;
                return false;
            }
    model = std::move(m);
    return true;
}

std::string CircuitErrorText(int code) {
    switch (code) {
    case kCircuitOk:
        return "no error";
    case kCircuitEmpty:
        return "empty circuit";
    case kCircuitSyntax:
        return "syntax error";
    case kCircuitParenthesis:
        return "syntax error (parenthesis)";
    case kCircuitInvalidChars:
        return "invalid chars";
    case kCircuitAllocation:
        return "allocation failure";
    case kCircuitIndex:
        return "invalid index";
    case kCircuitDepth:
        return "too many instances loaded";
    case kCircuitOverflow:
        return "overflow";
    case kCircuitDuplicate:
        return "all circuits elements must be different";
    case kCircuitTooLong:
        return "circuit longer than " + std::to_string(kMaxCircuitText) + " characters";
    default:
        return "unkonwn error (" + std::to_string(code) + ")";
    }
}

bool GetElementName(const TCircuitElement& element, std::string& text) {
    text.clear();
    if (element.Type >= kCircuitElementTypes) return false;
    text = kCircuitElementInfo[element.Type].Letters;
    if (element.Number >= kWritableNumbers) return false;
    text += std::to_string(element.Number);
    return true;
}

bool GetElementParamName(const TCircuitElement& element, int param, std::string& text) {
    text.clear();
    if (element.Type >= kCircuitElementTypes || (param != 0 && param != 1)) return false;
    const TElementInfo& info = kCircuitElementInfo[element.Type];
    text = param == 1 && info.Param1 ? info.Param1 : info.Param0;
    if (element.Number >= kWritableNumbers) return false;
    text += std::to_string(element.Number);
    return true;
}

std::string GetElementParamUnit(const TCircuitElement& element, int param) {
    if (element.Type >= kCircuitElementTypes) return "";
    const TElementInfo& info = kCircuitElementInfo[element.Type];
    // A one-parameter type gives its unit whatever `param` is; for the others an index beyond 1
    // gives "".
    if (!info.Param1) return info.Unit0;
    return param == 0 ? info.Unit0 : param == 1 ? info.Unit1 : "";
}

int GetElementParamCount(const TCircuitElement& element) {
    return element.Type < kCircuitElementTypes && kCircuitElementInfo[element.Type].Param1 ? 2 : 1;
}

int GetCircuitParamCount(const TCircuitModel* model) {
    if (!model) return 0;
    int n = 0;
    for (const TCircuitElement& e : model->Elements)
        n += GetElementParamCount(e);
    return n;
}

// `first` is the index of the current element's first parameter. For "R1+Q2/R2" the parameters are
// R1, Q2, a2, R2, so k = 2 gives element 1, param 1. The bound of twice the element count is only
// a coarse first test: k = 4 passes it here and fails after the loop.
bool ParamIndexToElement(int k, const TCircuitModel* model, int& element, int& param) {
    element = param = 0;
    if (!model || k < 0 || k >= 2 * static_cast<int>(model->Elements.size())) return false;
    int first = 0;
    for (size_t i = 0; i < model->Elements.size(); ++i) {
        const int count = GetElementParamCount(model->Elements[i]);
        if (k < first + count) {
            element = static_cast<int>(i);
            param = k - first;
            return true;
        }
        first += count;
    }
    return false;
}

// Returns a reference into the element, so assigning to the result sets the value.
double& ElementParamValue(TCircuitElement& element, int param) {
    return param == 0 ? element.Value0 : element.Value1;
}

bool CircuitModelToString(const TCircuitModel* model, std::string& text) {
    text.clear();
    if (!model || model->Nodes.empty() || model->Elements.empty()) return false;
    std::string out;
    // Under kOpNone the root gets no outer parentheses. On failure `text` still receives what was
    // written up to that point, so the result must be checked.
    const bool ok = WriteCircuitNode(*model, 0, kOpNone, out, 0);
    text = out.substr(0, kMaxCircuitText);
    return ok;
}

// Nodes are paired by index, each with its operands in either order. A missing model counts as a
// difference, even when both are missing.
bool CircuitModelsDiffer(const TCircuitModel* a, const TCircuitModel* b, bool compareNumbers,
                         bool compareValues) {
    if (!a || !b || a->Nodes.size() != b->Nodes.size() || a->Elements.size() != b->Elements.size())
        return true;
    for (size_t i = 0; i < a->Nodes.size(); ++i) {
        const TCircuitNode& x = a->Nodes[i];
        const TCircuitNode& y = b->Nodes[i];
        if (x.Op != y.Op) return true;
        auto same = [&](const TCircuitOperand& p, const TCircuitOperand& q) {
            return SameOperand(*a, p, *b, q, compareNumbers, compareValues);
        };
        if (!(same(x.First, y.First) && same(x.Second, y.Second)) &&
            !(same(x.First, y.Second) && same(x.Second, y.First)))
            return true;
    }
    return false;
}

// Equal texts are accepted before parsing, even invalid ones; otherwise both must parse.
// "R1+C2/R2" and "C1/R1+R2" match without regrouping: in both, a "+" root joins an R and node 1,
// which joins a C and an R.
bool CircuitsEquivalent(const std::string& a, const std::string& b) {
    if (CircuitTextsEqualIgnoringCase(a, b)) return true;
    std::optional<TCircuitModel> ma, mb;
    int code = 0;
    if (!ParseCircuit(a, ma, code) || !ParseCircuit(b, mb, code)) return false;
    if (!CircuitModelsDiffer(&*ma, &*mb, false, false)) return true;
    // Only nodes of the first circuit are regrouped, one at a time, each trial starting again from
    // the parsed model.
    for (size_t i = 0; i < ma->Nodes.size(); ++i) {
        const uint8_t op = ma->Nodes[i].Op;
        if ((op == kOpSeries || op == kOpParallel) && RegroupingMatches(*ma, i, *mb)) return true;
    }
    return false;
}

// Same shape means equal node and element counts, nothing more. With valuesOnly the two values are
// copied by element position, and the target keeps its own types, numbers and wiring.
bool CopyCircuitModel(const TCircuitModel* source, std::optional<TCircuitModel>& target, bool allocate,
                      bool valuesOnly) {
    if (!source) return false;
    if (allocate) {
        target = *source;
        return true;
    }
    if (!target || target->Nodes.size() != source->Nodes.size() ||
        target->Elements.size() != source->Elements.size())
        return false;
    if (!valuesOnly) {
        *target = *source;
        return true;
    }
    for (size_t i = 0; i < source->Elements.size(); ++i) {
        target->Elements[i].Value0 = source->Elements[i].Value0;
        target->Elements[i].Value1 = source->Elements[i].Value1;
    }
    return true;
}

} // namespace lu::simulation
