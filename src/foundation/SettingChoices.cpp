/*
 * Converts setting codes to the words shown for them and back, and keeps the list of custom
 * variable titles. The converters hold no state, and unlisted input falls to a default, so a code
 * written and read back may come out as its listed equivalent. The title list is one shared
 * vector; AddCustomUnit filters what enters it, asking the circuit-name check bound in
 * FoundationServices, while code that changes the vector through CustomUnitList bypasses that
 * filter.
 */
#include "foundation/SettingChoices.h"
#include "foundation/Services.h"

#include "foundation/LuFormat.h"

#include <utility>

namespace lu::foundation {

// ---------------------------------------------------------------------------------------------------
// Choice texts

std::string EdgeToStr(uint8_t value) {
    return value == 0 ? "Falling Edge" : "Rising Edge";
}

// The digits are accepted beside the words, so a value stored as a number reads back too.
uint8_t StrToEdge(const std::string& text) {
    if (SameText(text, "Rising Edge") || text == "1") return 1;
    if (SameText(text, "Falling Edge") || text == "0") return 0;
    return 1;
}

std::string CurrentSignToStr(uint8_t value) {
    return value == 0 ? "> 0" : "< 0";
}

// The comparison is exact, spaces included: ">0" without the space reads as 1, the negative sign.
uint8_t StrToCurrentSign(const std::string& text) {
    return text == "> 0" ? 0 : 1;
}

std::string CurrentSetModeToStr(uint8_t value) {
    switch (value) {
    case kCurrentSetCOverN:
        return "C / N";
    case kCurrentSetCTimesN:
        return "C x N";
    default:
        return "I";
    }
}

uint8_t StrToCurrentSetMode(const std::string& text) {
    if (SameText(text, "C / N")) return kCurrentSetCOverN;
    if (SameText(text, "C x N")) return kCurrentSetCTimesN;
    return kCurrentSetI;
}

// Code 3 does not survive a round trip: it is written as "400 kHz", which StrToOpticalFilter reads
// as 0.
std::string OpticalFilterToStr(uint8_t value) {
    switch (value) {
    case kOpticalFilter400kHz:
    case kOpticalFilter400kHzToo:
        return "400 kHz";
    case kOpticalFilter4kHz:
        return "4 kHz";
    case kOpticalFilter360Hz:
        return "360 Hz";
    default:
        return "36 kHz";
    }
}

uint8_t StrToOpticalFilter(const std::string& text) {
    if (SameText(text, "400 kHz")) return kOpticalFilter400kHz;
    if (SameText(text, "36 kHz")) return kOpticalFilter36kHz;
    if (SameText(text, "4 kHz")) return kOpticalFilter4kHz;
    if (SameText(text, "360 Hz")) return kOpticalFilter360Hz;
    return kOpticalFilter36kHz;
}

std::string OpticalGainToStr(uint8_t value) {
    return value == 1 ? "x10" : "x1";
}

uint8_t StrToOpticalGain(const std::string& text) {
    return SameText(text, "x10") ? 1 : 0;
}

std::string EweIFilterToStr(uint8_t value) {
    switch (value) {
    case kEweIFilter50kHz:
        return "50 kHz";
    case kEweIFilter1kHz:
        return "1 kHz";
    case kEweIFilter5Hz:
        return "5 Hz";
    default:
        return "<None>";
    }
}

uint8_t StrToEweIFilter(const std::string& text) {
    if (SameText(text, "50 kHz")) return kEweIFilter50kHz;
    if (SameText(text, "1 kHz")) return kEweIFilter1kHz;
    // "1 Hz" is only read, never written: it becomes code 2, which EweIFilterToStr shows as "5
    // Hz".
    if (SameText(text, "5 Hz") || SameText(text, "1 Hz")) return kEweIFilter5Hz;
    return kEweIFilterNone;
}

uint8_t StrToAnalogOutMode(const std::string& text) {
    return SameText(text, "I/mA") ? 1 : 0;
}

std::string AnalogOutUnitName(uint8_t value) {
    switch (value) {
    case kAnalogOutVpA:
        return "V/A";
    case kAnalogOutVpuA:
        // The literal is split because a hex escape takes every hex digit after it: "\xB5A" would
        // be read as one oversized character, not the micro sign followed by A.
        return AsciiMicro ? "V/uA"
                          : "V/\xB5"
                            "A";
    case kAnalogOutVpnA:
        return "V/nA";
    case kAnalogOutVppA:
        return "V/pA";
    default:
        return "V/mA";
    }
}

// Since an unlisted text and a real "V/mA" both return 1, only `ok` tells them apart. Both micro
// spellings are read whatever AsciiMicro says, so texts written under either setting load.
uint8_t AnalogOutUnitIndex(const std::string& text, bool& ok) {
    ok = true;
    if (text == "V/A") return kAnalogOutVpA;
    if (text == "V/mA") return kAnalogOutVpmA;
    if (text == "V/\xB5"
                "A" ||
        text == "V/uA")
        return kAnalogOutVpuA;
    if (text == "V/nA") return kAnalogOutVpnA;
    if (text == "V/pA") return kAnalogOutVppA;
    ok = false;
    return kAnalogOutVpmA;
}

// ---------------------------------------------------------------------------------------------------
// Custom variable titles

namespace {

// Titles of the variables the program defines itself.
const char* const kOwnTitles[] = {"T/\xB0"
                                  "C",
                                  "speed/rpm", "Delta(Freq)/Hz", "Delta(R)/Ohm", "I/mA"};

} // namespace

std::vector<std::string>& CustomUnitList() {
    static std::vector<std::string> list;
    return list;
}

bool IsCircuitParamName(const std::string& title) {
    // The hook is fetched on each call, so a check bound later takes effect at once for new
    // titles.
    const auto check = FoundationServices().CircuitParamName.Get();
    return check ? check(title) : false;
}

bool IsOwnVariableTitle(const std::string& title) {
    for (const char* own : kOwnTitles)
        if (SameText(title, own)) return true;
    return false;
}

// The spelling added first wins: after "Flow/mL", adding "FLOW/ML" returns false and leaves the
// list as it was. The result does not say which test refused the title.
bool AddCustomUnit(const std::string& title) {
    if (title.empty() || IsOwnVariableTitle(title)) return false;
    if (IsCircuitParamName(title)) return false;
    auto& list = CustomUnitList();
    for (const auto& item : list)
        if (SameText(item, title)) return false;
    list.push_back(title);
    return true;
}

void InitialiseSettingChoices() {
    CustomUnitList().clear();
}

} // namespace lu::foundation
