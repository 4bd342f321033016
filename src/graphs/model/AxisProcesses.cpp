/*
 * Turns a variable's values into what an axis plots, and builds the matching axis titles and
 * chooser items. ApplyAxisProcess takes a value through the current convention first and then
 * through one process code; the formula code goes on to EvaluateFormula, which compiles and runs
 * the text with the single parser in gCustom. InitialiseFormulaParser has to run before a formula
 * can give a result: without a parser EvaluateFormula returns false and the point is left out. The
 * chooser functions fill their items from kProcesses, and SelectProcessCode reads the code back
 * from an item's text.
 */
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/Services.h"

#include <cmath>
#include <memory>

#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/LuUnits.h"
#include "foundation/LuUtils.h"
#include "graphs/model/GraphOptions.h"

namespace lu::graphs {

namespace {

struct TProcessEntry {
    int Code;
    const char* Format;
};
// Each entry stands at the position equal to its code, and "%s" marks where the axis name goes.
// FillProcessCodeCombo counts on exactly ten entries.
constexpr TProcessEntry kProcesses[] = {{0, "<None>"},          {1, "- %s"},        {2, "| %s |"},
                                        {3, "1 / %s"},          {4, "1 / %s\xB2"},  {5, "sqrt | %s |"},
                                        {6, "1 / sqrt | %s |"}, {7, "log | %s | "}, {8, "log spacing"},
                                        {9, "custom..."}};

// The parser of the custom process and its two variables.
struct {
    // The parser keeps the addresses of X and Y, so the two doubles have to stay where they are as
    // long as it lives.
    std::unique_ptr<TExpressionParser> Parser;
    double X = 0;
    double Y = 0;
} gCustom;

// NaN counts as zero here, so the processes that divide or take a logarithm refuse a NaN point as
// well as a zero one.
bool IsZero(double v) {
    return v == 0 || std::isnan(v);
}

bool NegatedByConvention(uint16_t id) {
    return !AppliedCurrentConv() && (datafiles::IsCurrentVar(id) || datafiles::IsChargeVar(id));
}

// The id check guards the index into VAR_NAME; an id above kMaxVarId gets an empty name.
std::string VarTitle(uint16_t id) {
    return id <= datafiles::kMaxVarId ? datafiles::VarCatalogue().VAR_NAME[id] : std::string();
}

} // namespace

// A second call replaces the parser, and with it go the compiled formulas and whatever pointer
// FormulaParser() returned before.
void InitialiseFormulaParser() {
    gCustom.X = 0;
    gCustom.Y = 0;
    gCustom.Parser = std::make_unique<TCStyleParser>();
    gCustom.Parser->SetCStyle(false);
    gCustom.Parser->DefineVariable("x", &gCustom.X);
    gCustom.Parser->DefineVariable("y", &gCustom.Y);
    // Folding happens while a formula is compiled, so this has to be set before the first one is
    // added.
    gCustom.Parser->Optimize = true;
}

void FinaliseFormulaParser() {
    if (gCustom.Parser) gCustom.Parser->ClearExpressions();
    gCustom.Parser.reset();
}

TExpressionParser* FormulaParser() {
    return gCustom.Parser.get();
}

// Code 0 alone is not enough: a current under the inverted convention still changes its sign.
bool AxisProcessIsIdentity(uint8_t code, uint16_t variableId) {
    return code == kProcessNone && !NegatedByConvention(variableId);
}

bool ApplyAxisProcess(double& value, uint8_t code, const std::string& formula, uint16_t variableId) {
    try {
        // The sign step comes before the process, so the process sees the negated value. With the
        // inverted convention a current of 2 gives -0.5 under "1 / %s", and 2 again under "- %s".
        if (NegatedByConvention(variableId)) value = -value;
        switch (code) {
        case kProcessNone:
            return true;
        case kProcessNegate:
            value = -value;
            return true;
        case kProcessAbs:
            value = std::fabs(value);
            return true;
        case kProcessInverse:
            if (IsZero(value)) return false;
            value = 1 / value;
            return true;
        case kProcessInverseSquare:
            if (IsZero(value)) return false;
            value = 1 / (value * value);
            return true;
        case kProcessSqrtAbs:
            value = std::sqrt(std::fabs(value));
            return true;
        case kProcessInverseSqrtAbs:
            if (IsZero(value)) return false;
            value = 1 / std::sqrt(std::fabs(value));
            return true;
        case kProcessLogAbs:
            if (IsZero(value)) return false;
            value = std::log10(std::fabs(value));
            return true;
        case kProcessLogSpacing:
            if (IsZero(value)) return false;
            value = std::fabs(value);
            // The value keeps its own scale because the axis itself is logarithmic; zero is
            // refused since such an axis has no place for it.
            return true;
        case kProcessFormula: {
            // A separate result keeps `value` untouched when the formula fails.
            double result = 0;
            std::string error;
            if (!EvaluateFormula(formula, value, result, error)) return false;
            value = result;
            return true;
        }
        default:
            return false;
        }
    } catch (...) {
        value = 0;
        return false;
    }
}

bool GetAxisProcessAffixes(uint8_t code, const std::string& formula, uint16_t variableId, std::string& prefix,
                           std::string& suffix) {
    (void)formula;
    const std::string name = VarTitle(variableId);
    // A variable name that already begins with a bar would otherwise be shown with doubled bars.
    const bool nameHasBar = !name.empty() && name[0] == '|';
    const bool bars =
        !nameHasBar && variableId != datafiles::kVarTime_s && variableId != datafiles::kVarFreq_Hz;
    switch (code) {
    case kProcessNone:
        prefix = "";
        suffix = "";
        break;
    case kProcessNegate:
        prefix = "- ";
        suffix = "";
        break;
    case kProcessAbs:
        if (!nameHasBar) {
            prefix = "|";
            suffix = "|";
        }
        break;
    case kProcessInverse:
        prefix = "1/ ";
        suffix = "";
        break;
    case kProcessInverseSquare:
        prefix = "1/sqr (";
        suffix = ")";
        break;
    case kProcessSqrtAbs:
        foundation::IfThenShortStr(bars, "sqrt (|", "sqrt (", prefix);
        foundation::IfThenShortStr(bars, "|)", ")", suffix);
        break;
    case kProcessInverseSqrtAbs:
        foundation::IfThenShortStr(bars, "1/sqrt (|", "1/sqrt (", prefix);
        foundation::IfThenShortStr(bars, "|)", ")", suffix);
        break;
    case kProcessLogAbs:
        foundation::IfThenShortStr(bars, "log (|", "log (", prefix);
        foundation::IfThenShortStr(bars, "|)", ")", suffix);
        break;
    case kProcessLogSpacing:
        prefix = "";
        suffix = ", log spacing";
        break;
    case kProcessFormula:
        prefix = "f(";
        suffix = ")";
        break;
    default:
        prefix = "f( ";
        suffix = " )";
        return false;
    }
    // Added after the process suffix: a negated current under "log" ends in "|) (-)". The unknown
    // code has returned before this point and gets no mark.
    if (NegatedByConvention(variableId)) suffix += " (-)";
    return true;
}

// The parser caches compiled text, so calling this once per data point compiles a formula once.
// Errors that are not an EParserException, such as an unterminated string, are reported as a
// syntax error. For an infinite or NaN outcome `result` still holds that value although the
// function returns false.
bool EvaluateFormula(const std::string& formula, double x, double& result, std::string& errorText,
                     size_t maxErrorLength) {
    errorText.clear();
    result = 0;
    if (!gCustom.Parser) return false;
    bool ok = false;
    try {
        gCustom.X = x;
        // Both names stand for the same number: "x*y" at 3 gives 9.
        gCustom.Y = x;
        const int index = gCustom.Parser->AddExpression(formula);
        if (index < 0) return false;
        result = gCustom.Parser->Evaluate(index);
        if (std::isinf(result))
            errorText = "Inf";
        else if (std::isnan(result))
            errorText = "NaN";
        else
            ok = true;
    } catch (const EParserException& e) {
        errorText = e.what();
    } catch (...) {
        errorText = "syntax error in expression";
    }
    if (errorText.size() > maxErrorLength) errorText.resize(maxErrorLength);
    return ok;
}

// Puts the axis name in place of "%s": code 2 with "Y" gives "| Y |". An unknown code reads like
// code 0.
std::string FormatProcessTitle(int code, const std::string& axisName) {
    for (const auto& e : kProcesses)
        if (e.Code == code) {
            std::string text = e.Format;
            const auto at = text.find("%s");
            if (at != std::string::npos) text.replace(at, 2, axisName);
            return text;
        }
    return "<None>";
}

// Code 0 is left out, so the item at index i stands for code i + 1.
void FillProcessCombo(foundation::IComboItems& combo, const std::string& axisName) {
    combo.Clear();
    for (const auto& e : kProcesses)
        if (e.Code >= 1) combo.Add(FormatProcessTitle(e.Code, axisName));
    combo.SetItemIndex(0);
}

void FillProcessCodeCombo(foundation::IComboItems& combo, int code) {
    combo.Clear();
    int selected = 0;
    for (int i = 0; i < 10; ++i) {
        // The item text is the bare number because SelectProcessCode and ProcessComboItemText
        // parse it back.
        combo.Add(std::to_string(kProcesses[i].Code));
        if (kProcesses[i].Code == code) selected = i;
    }
    combo.SetItemIndex(selected);
}

std::string ProcessComboItemText(const std::string& itemText, const std::string& axisName,
                                 const std::string& formula, bool listClosed) {
    // Text that is not a number leaves -1, which FormatProcessTitle turns into "<None>".
    int code = -1;
    try {
        code = std::stoi(itemText);
    } catch (...) {
    }
    if (listClosed && code == kProcessFormula) return formula;
    return FormatProcessTitle(code, axisName);
}

void SelectProcessCode(foundation::IComboItems& combo, const std::string& axisName, uint8_t& code,
                       std::string& formula) {
    int selected = 0;
    if (combo.ItemIndex() >= 0) {
        try {
            selected = std::stoi(combo.Item(combo.ItemIndex()));
        } catch (...) {
            selected = 0;
        }
    }
    if (selected == kProcessFormula) {
        // The editor works on a copy, so Cancel leaves the stored formula as it was.
        std::string expression = formula;
        const TFormulaEditor editor = GraphModelServices().FormulaEditor.Get();
        if (!editor || !editor(expression, axisName == "X")) {
            // The chooser already shows 9 at this point; refilling it puts the unchanged old code
            // back on display.
            FillProcessCodeCombo(combo, code);
            return;
        }
        if (expression.size() > kFormulaTextCapacity) expression.resize(kFormulaTextCapacity);
        formula = expression;
        code = kProcessFormula;
        return;
    }
    code = static_cast<uint8_t>(selected);
}

// A missing editor counts as Cancel. Unlike SelectProcessCode, this does not cut the text to
// kFormulaTextCapacity.
bool EditAxisFormula(std::string& text, bool isX) {
    std::string expression = text;
    const TFormulaEditor editor = GraphModelServices().FormulaEditor.Get();
    if (!editor || !editor(expression, isX)) return false;
    text = expression;
    return true;
}

} // namespace lu::graphs
