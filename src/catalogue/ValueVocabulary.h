#pragma once
// The words of the one-byte parameter codes, as the settings description text writes and reads them.
// Each vocabulary is a pair: value to text (a value outside the vocabulary gives its fallback text)
// and text to value (exact, case-sensitive comparison unless said otherwise; any other text gives the
// fallback value). Nothing here fails, logs or holds state.
#include <cstdint>
#include <string>

namespace lu::catalogue {

// Comparison sign (kind 25): 0 ">", any other value "<"; only ">" reads as 0, every other text as 1.
std::string CompSignToStr(uint8_t value);
uint8_t StrToCompSign(const std::string& text);

// Potential reference (kind 18): 0 "Eoc", 1 "Ectrl", 2 "Emeas", 3 "Ei", 4 "Ref"; "<None>" reads as 4.
std::string EVarToStr(uint8_t value);
uint8_t StrToEVar(const std::string& text);

// Current reference (kinds 20, 55): 0 "Ictrl", 1 "Imeas", 2 "<None>", 3 "Ii"; fallback "<None>" / 2.
std::string IVarToStr(uint8_t value);
uint8_t StrToIVar(const std::string& text);

// Control type (kind 37): 0 "CC" .. 12 "CI"; valid is false outside the thirteen values / words.
std::string CtrlTypeToStr(uint8_t value, bool& valid);
uint8_t StrToCtrlType(const std::string& text, bool& valid);

// Limit quantity (kind 47): "Time", "E", "I", "Q", "Power", "Energy", "|dE/dt|", "|dI/dt|", "T", "|dT/dt|".
std::string LimitVarToStr(uint8_t value);
uint8_t StrToLimitVar(const std::string& text);

// Action after a limit (kind 50): "Next sequence", "Goto sequence", "Stop".
std::string NextActionToStr(uint8_t value);
uint8_t StrToNextAction(const std::string& text);

// Recording quantity (kind 51): "Time", "E", "I", "Q", "Power", "Energy".
std::string RecordVarToStr(uint8_t value);
uint8_t StrToRecordVar(const std::string& text);

// 0-based index (kind 24) written 1-based: value v gives v + 1; a text that is no integer reads as 0.
std::string SeqIndexToStr(uint8_t value);
uint8_t StrToSeqIndex(const std::string& text);

// Averaging flags (kinds 21, 28): 0 "I" / "Ewe", 1 "<I>" / "<Ewe>".
std::string IAverageFlagToStr(uint8_t value);
uint8_t StrToIAverageFlag(const std::string& text);
std::string EweAverageFlagToStr(uint8_t value);
uint8_t StrToEweAverageFlag(const std::string& text);

// Curve model (kind 26): "linear", "logarithm", "exponential", "polynomial"; read without regard to case.
std::string CurveModelToStr(uint8_t value);
uint8_t StrToCurveModel(const std::string& text);

} // namespace lu::catalogue
