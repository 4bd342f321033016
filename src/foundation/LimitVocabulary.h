#pragma once
// The "vs." lists and the limit-test lists of the technique forms: fill a combo box with the items it
// offers, read the code of the selected item and select the item of a code. Codes and texts are those
// of the code converters VersusECodes, VersusICodes, TestVarCodes, TestSignCodes, TestLogicCodes and
// TestExitCodes.
//
// A null box is ignored (reads give 0). A box without a selection reads as 0. A text or code the
// converter does not hold gives its default and one logged line (the converter logs it); nothing is
// shown and nothing throws.
#include <cstdint>
#include <string>

namespace lu::foundation {

class IComboItems;

// Items, in this order:
void FillVersusECombo(IComboItems* box);   // "Eref", "Eoc", "Einit"
void FillVersusICombo(IComboItems* box);   // "None", "Iinit"
void FillTestVarComboE(IComboItems* box);  // "E", "IN 1", "IN 2", "Q"
void FillTestVarComboI(IComboItems* box);  // "I", "IN 1", "IN 2", "Q"
void FillTestSignCombo(IComboItems* box);  // "<", ">"
void FillTestLogicCombo(IComboItems* box); // "OR", "AND"
void FillTestExitCombo(IComboItems* box);  // "Next Sequence", "Next Technique", "Stop Experiment"

uint8_t GetVersusECode(const IComboItems* box);
uint8_t GetVersusICode(const IComboItems* box);
uint8_t GetTestVarCode(const IComboItems* box);
uint8_t GetTestSignCode(const IComboItems* box);
uint8_t GetTestLogicCode(const IComboItems* box);
uint8_t GetTestExitCode(const IComboItems* box);

// Select the item of the code's text; when the box does not offer it, the box ends without a
// selection, except SetTestVarCode, which then selects the first item. A null or empty box is left.
void SetVersusECode(IComboItems* box, uint8_t code);
void SetVersusICode(IComboItems* box, uint8_t code);
void SetTestVarCode(IComboItems* box, uint8_t code);
void SetTestSignCode(IComboItems* box, uint8_t code);
void SetTestLogicCode(IComboItems* box, uint8_t code);
void SetTestExitCode(IComboItems* box, uint8_t code);

// The limit quantities (TestVarCodes).
enum ETestVar : uint8_t { kTestVarE = 0, kTestVarIn1 = 1, kTestVarIn2 = 2, kTestVarI = 3, kTestVarQ = 4 };

// Unit of the selected limit quantity: "V" for E, IN 1 and IN 2 (and no selection), "A" for I, "C"
// for Q, "?" otherwise.
std::string TestVarUnitText(const IComboItems* box);

} // namespace lu::foundation
