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

// Codes of the limit tests (TestVarCodes, TestSignCodes, TestLogicCodes, TestExitCodes), as the
// kernel's test words and exit conditions carry them.
namespace testvar {
inline constexpr uint8_t E = 0;
inline constexpr uint8_t AnalogIn1 = 1;
inline constexpr uint8_t AnalogIn2 = 2;
inline constexpr uint8_t I = 3;
inline constexpr uint8_t Q = 4;
} // namespace testvar
namespace testsign {
inline constexpr uint8_t Less = 0;
inline constexpr uint8_t Greater = 1;
} // namespace testsign
namespace testlogic {
inline constexpr uint8_t Or = 0;
inline constexpr uint8_t And = 1;
} // namespace testlogic
namespace testexit {
inline constexpr uint8_t NextSequence = 0;
inline constexpr uint8_t NextTechnique = 1;
inline constexpr uint8_t StopExperiment = 2;
} // namespace testexit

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

// Unit of the selected limit quantity: "V" for E, IN 1 and IN 2 (and no selection), "A" for I, "C"
// for Q, "?" otherwise.
std::string TestVarUnitText(const IComboItems* box);

} // namespace lu::foundation
