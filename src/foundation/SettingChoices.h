#pragma once
// Choice values of technique parameters and channel settings shown as words (settings texts, the
// parameter grids of data files, text exports), and the list of custom variable titles that external
// devices contribute. The settings records and their defaults are in SettingsRecords.h.
//
// Every "...ToStr" writes the text of a value (values outside the list give the text the table gives
// them); every "StrTo..." reads a text back to its value and never fails: a text not listed gives the
// documented default. "Any case" comparisons ignore the case of A to Z only. Texts are Windows-1252.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lu::foundation {

// Trigger edge: 0 "Falling Edge", anything else "Rising Edge". Reads "Rising Edge" (any case) or "1"
// as 1, "Falling Edge" (any case) or "0" as 0, anything else as 1.
std::string EdgeToStr(uint8_t value);
uint8_t StrToEdge(const std::string& text);
// Current sign: 0 "> 0", anything else "< 0". Only "> 0" (exact) reads as 0.
std::string CurrentSignToStr(uint8_t value);
uint8_t StrToCurrentSign(const std::string& text);
// Current set mode: 1 "C / N", 2 "C x N", anything else "I" (read in any case; unknown -> 0).
enum ECurrentSetMode : uint8_t { kCurrentSetI = 0, kCurrentSetCOverN = 1, kCurrentSetCTimesN = 2 };
std::string CurrentSetModeToStr(uint8_t value);
uint8_t StrToCurrentSetMode(const std::string& text);
// Optical detector filter: 0 and 3 "400 kHz", 2 "4 kHz", 4 "360 Hz", 1 and above 4 "36 kHz"
// (any case; "400 kHz" reads as 0, unknown -> 1).
enum EOpticalFilter : uint8_t {
    kOpticalFilter400kHz = 0,
    kOpticalFilter36kHz = 1,
    kOpticalFilter4kHz = 2,
    kOpticalFilter400kHzToo = 3, // an older code of 400 kHz
    kOpticalFilter360Hz = 4,
};
std::string OpticalFilterToStr(uint8_t value);
uint8_t StrToOpticalFilter(const std::string& text);
// Optical detector gain: 1 "x10", anything else "x1" (any case; only "x10" reads as 1).
std::string OpticalGainToStr(uint8_t value);
uint8_t StrToOpticalGain(const std::string& text);
// Ewe,I filtering: 0 "50 kHz", 1 "1 kHz", 2 "5 Hz", anything else "<None>" (any case; "1 Hz" also
// reads as 2; unknown -> 3).
enum EEweIFilter : uint8_t {
    kEweIFilter50kHz = 0,
    kEweIFilter1kHz = 1,
    kEweIFilter5Hz = 2,
    kEweIFilterNone = 3
};
std::string EweIFilterToStr(uint8_t value);
uint8_t StrToEweIFilter(const std::string& text);
// Analog output mode of an external device: "I/mA" (any case) 1, anything else 0.
uint8_t StrToAnalogOutMode(const std::string& text);
// Analog output scale unit: 0 "V/A", 2 "V/\xB5" "A" ("V/uA" while AsciiMicro), 3 "V/nA", 4 "V/pA",
// 1 and above 4 "V/mA". The index reader compares exactly, accepts both micro spellings, and gives 1
// with ok false for a text not listed.
enum EAnalogOutUnit : uint8_t {
    kAnalogOutVpA = 0, // V/A
    kAnalogOutVpmA = 1,
    kAnalogOutVpuA = 2,
    kAnalogOutVpnA = 3,
    kAnalogOutVppA = 4,
};
std::string AnalogOutUnitName(uint8_t value);
uint8_t AnalogOutUnitIndex(const std::string& text, bool& ok);

// ---------------------------------------------------------------------------------------------------
// Custom variable titles (such as "speed/rpm"). Main thread only.

std::vector<std::string>& CustomUnitList();
// True for the titles of the variables the program defines itself ("T/\xB0" "C", "speed/rpm",
// "Delta(Freq)/Hz", "Delta(R)/Ohm", "I/mA"), in any case.
bool IsOwnVariableTitle(const std::string& title);
// Adds the title unless it is empty, one of the program's own titles (any case), an equivalent-
// circuit parameter label, or already listed (any case). True when added.
bool AddCustomUnit(const std::string& title);

// The equivalent-circuit label check lives with the impedance tools (FoundationServices()
// .CircuitParamName); while unbound every title counts as no circuit parameter.
using TCircuitParamNameCheck = std::function<bool(const std::string& title)>;
bool IsCircuitParamName(const std::string& title);

// Start-up: empties the custom-unit list. Re-runnable.
void InitialiseSettingChoices();

} // namespace lu::foundation
