#pragma once
// The head of a settings description read back: the file's first line and the technique line. The
// rest of the description is read item by item after these (not part of this reader yet).
#include <cstdint>
#include <string>

#include "textio/ParamTextReader.h"

namespace lu::textio {

// Results of CheckSettingsHeader.
enum ESettingsHeader : int {
    shOk = 0,
    shSettingsFile = 1, // an experiment settings file, which is not read as a description
    shFailed = 2,
};

// The experiment code of a technique's long name (older spellings first, then the current names of
// codes 1 to 134, whole line, with case); false when none is equal.
bool TechniqueNameToExpCode(const std::string& line, int16_t& expCode);

// Opens `fileName` into `source` and checks its first line: "ONDRIX LUVENOR SETTING FILE" (any case)
// gives shSettingsFile; otherwise it must equal `header1` or `header2` in any case. With `skipLine` the
// next line is read and ignored. With `withTechnique` the next non-empty line must name the technique
// and a line must follow it (a Pause description may end with its name); without it the code is 0.
// The handle stays in `source` for the caller to close, whatever the result.
int CheckSettingsHeader(TTextLineSource& source, const std::string& fileName, const std::string& header1,
                        const std::string& header2, bool skipLine, bool withTechnique, int16_t& expCode);

// The item lines of a description, matched on their first 255 characters. A label-value line: the line
// begins with `label` and ends with `suffix` (an empty suffix always matches); `value` gets the text
// between. False (value untouched) otherwise.
bool ParseLabelValue(const std::string& line, const std::string& label, const std::string& suffix,
                     std::string& value);
// Two values: the line begins with `label`, ends with `suffix` (when given) and holds `separator`
// after the label; the separator's last occurrence before the suffix splits the two values.
bool ParseTwoLabelValues(const std::string& line, const std::string& label, const std::string& separator,
                         const std::string& suffix, std::string& value1, std::string& value2);
// Three values: `label1` begins the line, then the first `label2` after it and the first `label3`
// after that (starting before the last character); the third value runs to the end of the line.
bool ParseThreeLabelValues(const std::string& line, const std::string& label1, const std::string& label2,
                           const std::string& label3, std::string& value1, std::string& value2,
                           std::string& value3);

} // namespace lu::textio
