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

uint8_t StrToEdge(const std::string& text) {
    if (SameText(text, "Rising Edge") || text == "1") return 1;
    if (SameText(text, "Falling Edge") || text == "0") return 0;
    return 1;
}

std::string CurrentSignToStr(uint8_t value) {
    return value == 0 ? "> 0" : "< 0";
}

uint8_t StrToCurrentSign(const std::string& text) {
    return text == "> 0" ? 0 : 1;
}

std::string CurrentSetModeToStr(uint8_t value) {
    switch (value) {
    case 1:
        return "C / N";
    case 2:
        return "C x N";
    default:
        return "I";
    }
}

uint8_t StrToCurrentSetMode(const std::string& text) {
    if (SameText(text, "C / N")) return 1;
    if (SameText(text, "C x N")) return 2;
    return 0;
}

std::string OpticalFilterToStr(uint8_t value) {
    switch (value) {
    case 0:
    case 3:
        return "400 kHz";
    case 2:
        return "4 kHz";
    case 4:
        return "360 Hz";
    default:
        return "36 kHz";
    }
}

uint8_t StrToOpticalFilter(const std::string& text) {
    if (SameText(text, "400 kHz")) return 0;
    if (SameText(text, "36 kHz")) return 1;
    if (SameText(text, "4 kHz")) return 2;
    if (SameText(text, "360 Hz")) return 4;
    return 1;
}

std::string OpticalGainToStr(uint8_t value) {
    return value == 1 ? "x10" : "x1";
}

uint8_t StrToOpticalGain(const std::string& text) {
    return SameText(text, "x10") ? 1 : 0;
}

std::string EweIFilterToStr(uint8_t value) {
    switch (value) {
    case 0:
        return "50 kHz";
    case 1:
        return "1 kHz";
    case 2:
        return "5 Hz";
    default:
        return "<None>";
    }
}

uint8_t StrToEweIFilter(const std::string& text) {
    if (SameText(text, "50 kHz")) return 0;
    if (SameText(text, "1 kHz")) return 1;
    if (SameText(text, "5 Hz") || SameText(text, "1 Hz")) return 2;
    return 3;
}

uint8_t StrToAnalogOutMode(const std::string& text) {
    return SameText(text, "I/mA") ? 1 : 0;
}

std::string AnalogOutUnitName(uint8_t value) {
    switch (value) {
    case 0:
        return "V/A";
    case 2:
        return AsciiMicro ? "V/uA"
                          : "V/\xB5"
                            "A";
    case 3:
        return "V/nA";
    case 4:
        return "V/pA";
    default:
        return "V/mA";
    }
}

uint8_t AnalogOutUnitIndex(const std::string& text, bool& ok) {
    ok = true;
    if (text == "V/A") return 0;
    if (text == "V/mA") return 1;
    if (text == "V/\xB5"
                "A" ||
        text == "V/uA")
        return 2;
    if (text == "V/nA") return 3;
    if (text == "V/pA") return 4;
    ok = false;
    return 1;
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
    const auto check = FoundationServices().CircuitParamName.Get();
    return check ? check(title) : false;
}

bool AddCustomUnit(const std::string& title) {
    if (title.empty()) return false;
    for (const char* own : kOwnTitles)
        if (SameText(title, own)) return false;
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
