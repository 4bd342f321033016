#pragma once
// Keys of an ini section bound to the fields of a settings record, read and written in one pass: each
// key is written in the form it is read (booleans "1"/"0", integers as decimal text, floats through
// ReadIniFloat/WriteIniFloat). An absent key, a text that is no number or a value beyond the field's
// range of reals reads as the field's default.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "foundation/OptionsFile.h"

namespace lu::foundation {

using TIniFieldRef = std::variant<bool*, uint8_t*, int16_t*, int32_t*, float*, double*>;
struct TIniField {
    std::string Key;
    TIniFieldRef Field;
    double Default;
};
using TIniFields = std::vector<TIniField>;

void ReadIniFields(const TIniFileP& ini, const std::string& section, const TIniFields& fields);
void WriteIniFields(TIniFileP& ini, const std::string& section, const TIniFields& fields);

} // namespace lu::foundation
