/*
 * Checks circuit parameter labels and counts electron transfers, with no shared state.
 * CheckParamName cuts a label into letters, number and unit, looks the letters up in kParams and
 * ends by comparing the unit with that entry's.
 */
#include "simulation/SimulationServices.h"

#include "foundation/SettingChoices.h"

#include <algorithm>

namespace lu::simulation {

namespace {

struct TParamUnit {
    const char* Name;
    const char* Unit; // "" for a parameter without unit
};

// Parameter names of the circuit elements with the unit of each.
constexpr TParamUnit kParams[] = {
    {"R", "Ohm"},        {"L", "H"},    {"C", "F"},  {"Q", "F.s^(a-1)"}, {"a", ""},
    {"s", "Ohm.s^-1/2"}, {"Rd", "Ohm"}, {"td", "s"}, {"RG", "Ohm"},      {"tG", "s"},
};

constexpr const char* kUnits[] = {"Ohm", "H", "F", "F.s^(a-1)", "Ohm.s^-1/2", "s"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool CheckParamName(const std::string& label) {
    if (label.empty()) return false;
    const size_t firstDigit = std::find_if(label.begin(), label.end(), IsDigit) - label.begin();
    if (firstDigit >= label.size()) return false;
    const std::string name = label.substr(0, firstDigit);
    const TParamUnit* param = nullptr;
    for (const auto& p : kParams)
        if (name == p.Name) param = &p;
    if (!param) return false;

    size_t end = firstDigit;
    while (end < label.size() && IsDigit(label[end]))
        ++end;
    int number = 0;
    // Stops at the first value above 99, so a long run of digits cannot overflow: for 1000 it ends
    // at 100.
    for (size_t i = firstDigit; i < end && number <= 99; ++i)
        number = number * 10 + (label[i] - '0');
    if (number > 99) return false;

    std::string unit;
    if (end < label.size()) {
        if (label[end] != '/') return false;
        unit = label.substr(end + 1);
        // kUnits has no empty unit, so "a3/" is refused here, while "a3" skips this block and
        // matches the empty unit of "a".
        if (std::none_of(std::begin(kUnits), std::end(kUnits), [&](const char* u) { return unit == u; }))
            return false;
    }
    return unit == param->Unit;
}

uint8_t CountElectronTransfers(const std::string& mechanism) {
    const auto n = std::count(mechanism.begin(), mechanism.end(), 'E');
    // Capped before the cast, since 256 would wrap to 0.
    return static_cast<uint8_t>(std::min<std::ptrdiff_t>(n, 255));
}

} // namespace lu::simulation
