/*
 * Translates between one-byte codes and the words that stand for them. For most vocabularies the
 * code is the word's position in a constant array, and the ToText and ToValue helpers do the
 * lookup in both directions. Unknown codes and words end in a fallback instead of an error, and
 * only the control type pair reports them through a flag. Comparison signs, sequence numbers and
 * curve models have conversions of their own.
 */
#include "catalogue/ValueVocabulary.h"

#include "foundation/LuFormat.h"

#include <array>
#include <charconv>
#include <span>

namespace lu::catalogue {
namespace {

// clang-format off
constexpr std::array<const char*, 5> kEVar = {"Eoc", "Ectrl", "Emeas", "Ei", "Ref"};
// "<None>" sits at position 2, which is also the fallback in both directions. Inserting or
// reordering words in any of these arrays changes the meaning of existing codes.
constexpr std::array<const char*, 4> kIVar = {"Ictrl", "Imeas", "<None>", "Ii"};
constexpr std::array<const char*, 13> kCtrlType = {"CC", "CV", "CR",   "CP",   "Rest", "Loop", "CS",
                                                   "VS", "PEIS", "GEIS", "TI", "TO",   "CI"};
constexpr std::array<const char*, 10> kLimitVar = {"Time",    "E",       "I", "Q",      "Power",
                                                   "Energy", "|dE/dt|", "|dI/dt|", "T", "|dT/dt|"};
constexpr std::array<const char*, 3> kNextAction = {"Next sequence", "Goto sequence", "Stop"};
// Positions 0 to 5 agree with kLimitVar, but the lists are not interchangeable: "T" is 8 as a
// limit and falls back to 0 as a record quantity.
constexpr std::array<const char*, 6> kRecordVar = {"Time", "E", "I", "Q", "Power", "Energy"};
constexpr std::array<const char*, 2> kIAverage = {"I", "<I>"};
constexpr std::array<const char*, 2> kEweAverage = {"Ewe", "<Ewe>"};
constexpr std::array<const char*, 4> kCurveModel = {"linear", "logarithm", "exponential", "polynomial"};
// clang-format on

std::string ToText(std::span<const char* const> words, uint8_t value, uint8_t fallback) {
    // The fallback is itself used as an index, so it must be below the number of words.
    return words[value < words.size() ? value : fallback];
}

// The match is exact, including case and blanks; -1 lets a caller tell an unknown word from code
// 0.
int ToValue(std::span<const char* const> words, const std::string& text) {
    for (size_t i = 0; i < words.size(); ++i)
        if (text == words[i]) return static_cast<int>(i);
    return -1;
}

uint8_t ToValue(std::span<const char* const> words, const std::string& text, uint8_t fallback) {
    const int v = ToValue(words, text);
    return v < 0 ? fallback : static_cast<uint8_t>(v);
}

} // namespace

std::string CompSignToStr(uint8_t value) {
    // Every nonzero code reads as "<", and in the other direction every text but ">" gives 1.
    return value == 0 ? ">" : "<";
}
uint8_t StrToCompSign(const std::string& text) {
    return text == ">" ? 0 : 1;
}

std::string EVarToStr(uint8_t value) {
    return ToText(kEVar, value, 0);
}
uint8_t StrToEVar(const std::string& text) {
    // "<None>" is accepted as a second word for code 4, which EVarToStr writes back as "Ref".
    return text == "<None>" ? 4 : ToValue(kEVar, text, 0);
}

std::string IVarToStr(uint8_t value) {
    return ToText(kIVar, value, 2);
}
uint8_t StrToIVar(const std::string& text) {
    return ToValue(kIVar, text, 2);
}

std::string CtrlTypeToStr(uint8_t value, bool& valid) {
    // Code 13 is the first invalid one: it yields "CC" with valid false, so the flag must be read
    // to tell it from a real 0.
    valid = value < kCtrlType.size();
    return ToText(kCtrlType, value, 0);
}

uint8_t StrToCtrlType(const std::string& text, bool& valid) {
    const int v = ToValue(kCtrlType, text);
    valid = v >= 0;
    return valid ? static_cast<uint8_t>(v) : 0;
}

std::string LimitVarToStr(uint8_t value) {
    return ToText(kLimitVar, value, 0);
}
uint8_t StrToLimitVar(const std::string& text) {
    return ToValue(kLimitVar, text, 0);
}

std::string NextActionToStr(uint8_t value) {
    return ToText(kNextAction, value, 0);
}
uint8_t StrToNextAction(const std::string& text) {
    return ToValue(kNextAction, text, 0);
}

std::string RecordVarToStr(uint8_t value) {
    return ToText(kRecordVar, value, 0);
}
uint8_t StrToRecordVar(const std::string& text) {
    return ToValue(kRecordVar, text, 0);
}

std::string SeqIndexToStr(uint8_t value) {
    // Codes count from 0 and texts from 1. The sum is formed as int, so code 255 gives "256" and
    // does not wrap.
    return std::to_string(static_cast<int>(value) + 1);
}

uint8_t StrToSeqIndex(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test rejects trailing characters: "3x" parses as 3 but is then treated as 1, giving
    // code 0, while "3" gives 2.
    if (ec != std::errc() || end != text.data() + text.size())
        value = 1; // no integer: counts as the first sequence
    return static_cast<uint8_t>(value - 1);
}

std::string IAverageFlagToStr(uint8_t value) {
    return ToText(kIAverage, value, 0);
}
uint8_t StrToIAverageFlag(const std::string& text) {
    return ToValue(kIAverage, text, 0);
}

std::string EweAverageFlagToStr(uint8_t value) {
    return ToText(kEweAverage, value, 0);
}
uint8_t StrToEweAverageFlag(const std::string& text) {
    return ToValue(kEweAverage, text, 0);
}

std::string CurveModelToStr(uint8_t value) {
    return ToText(kCurveModel, value, 0);
}

// Compares through foundation::SameText instead of the exact match in ToValue, hence its own loop;
// an unknown word gives 0, "linear".
uint8_t StrToCurveModel(const std::string& text) {
    for (size_t i = 0; i < kCurveModel.size(); ++i)
        if (foundation::SameText(text, kCurveModel[i])) return static_cast<uint8_t>(i);
    return 0;
}

} // namespace lu::catalogue
