#pragma once
// Axis-variable processes: what each axis does to its variable's values before they are plotted,
// and the matching axis-title affixes.
//
//   code  title                 value                      refused (point left out)
//   0     "<None>"              unchanged
//   1     "- %s"                -v
//   2     "| %s |"              |v|
//   3     "1 / %s"              1/v                        v = 0
//   4     "1 / %s\xB2"          1/v^2                      v = 0
//   5     "sqrt | %s |"         sqrt|v|
//   6     "1 / sqrt | %s |"     1/sqrt|v|                  v = 0
//   7     "log | %s | "         log10|v|                   v = 0
//   8     "log spacing"         |v| (the axis is drawn logarithmic)   v = 0
//   9     "custom..."           the user formula f(x)      formula fails or gives no finite number
//
// With the inverted current convention (AppliedCurrentConv false) currents and charges are negated
// first and their titles end " (-)". Variable ids are 16-bit (catalogue ids reach 440).
// The one formula engine of the program, FormulaParser, binds "x" and "y" to the same value.
// Main thread only: evaluations write the parser's variables.
#include <cstdint>
#include <string>

#include "graphs/model/FormulaParser.h"

namespace lu::foundation {
class IComboItems;
}

namespace lu::graphs {

inline constexpr size_t kFormulaTextCapacity = 40;

// The process codes of the table above, as stored in the axis styles.
enum EAxisProcess : uint8_t {
    kProcessNone = 0,
    kProcessNegate = 1,
    kProcessAbs = 2,
    kProcessInverse = 3,
    kProcessInverseSquare = 4,
    kProcessSqrtAbs = 5,
    kProcessInverseSqrtAbs = 6,
    kProcessLogAbs = 7,
    kProcessLogSpacing = 8,
    kProcessFormula = 9,
};

// Creates the formula engine (C-style names switched off, variables "x" and "y"). Re-runnable.
void InitialiseFormulaParser();
void FinaliseFormulaParser();
TExpressionParser* FormulaParser();

// False: the point is left out (Value as after the convention step, or 0 after a failure).
bool ApplyAxisProcess(double& value, uint8_t code, const std::string& formula, uint16_t variableId);
// ApplyAxisProcess leaves every value as it is and keeps every point (no process, no negation).
bool AxisProcessIsIdentity(uint8_t code, uint16_t variableId);
// Prefix and suffix of an axis title (the caller writes prefix + label + suffix); false for an
// unknown code ("f( " and " )").
bool GetAxisProcessAffixes(uint8_t code, const std::string& formula, uint16_t variableId, std::string& prefix,
                           std::string& suffix);
// Result of the formula with x = y = X. False with "Inf", "NaN", the parser's message, "syntax error
// in expression" or (for an empty formula) an empty text; errorText is cut to maxErrorLength.
bool EvaluateFormula(const std::string& formula, double x, double& result, std::string& errorText,
                     size_t maxErrorLength = 255);

std::string FormatProcessTitle(int code, const std::string& axisName);
// The nine titles of codes 1..9, the first selected.
void FillProcessCombo(foundation::IComboItems& combo, const std::string& axisName);
// The ten codes "0".."9"; the item of `code` selected, else the first.
void FillProcessCodeCombo(foundation::IComboItems& combo, int code);
// The text a process-code item shows: its title, or the formula for code 9 while the list is closed.
std::string ProcessComboItemText(const std::string& itemText, const std::string& axisName,
                                 const std::string& formula, bool listClosed);

// The Calculator dialog as the process choosers see it (GraphModelServices().FormulaEditor).
// Returns true on OK with the expression written back.
using TFormulaEditor = bool (*)(std::string& expression, bool isX);
// On a change of a process-code chooser: 9 opens the formula editor (Cancel refills the chooser with
// the old code), any other number becomes the code.
void SelectProcessCode(foundation::IComboItems& combo, const std::string& axisName, uint8_t& code,
                       std::string& formula);
// Opens the formula editor on `text`; on OK the text becomes the expression. False on Cancel.
bool EditAxisFormula(std::string& text, bool isX);

} // namespace lu::graphs
