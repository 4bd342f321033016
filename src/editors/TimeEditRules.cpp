/*
 * Converts duration units to and from their list texts, and seconds to and from "hms" text.
 * Nothing is kept between calls but a constant table. TimeUnitFromText searches the texts of
 * TimeUnitListText, so a text changed there changes in both directions. SecondsToHmsText writes a
 * duration, HmsTextToSeconds splits it on its colons and has ReadField read the three parts, and
 * HmsHourDigits measures the written text.
 */
#include "editors/TimeEditRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "foundation/LuException.h"

namespace lu::editors {

namespace {

// The row at position n must hold Index n, since TimeUnitDef goes by position and does not search.
constexpr std::array<TTimeUnitDef, kTimeUnitCount> kUnits = {{
    {0, false, 0, 0.0},
    {1, true, 2, 0.01},
    {2, true, 2, 0.01},
    {3, true, 6, 1e-6},
    {4, true, 3, 0.001},
    {5, false, 0, 0.0},
    {6, false, 0, 0.0},
}};

// Six hour digits keep the text at 12 characters and the hours within int for the conversion
// below.
constexpr double kMaxHours = 999999.0;

// Digits, blanks and the mask's blank character; blanks count as zeros.
std::optional<int64_t> ReadField(const std::string& field) {
    int64_t value = 0;
    int digits = 0;
    for (char c : field) {
        if (c == ' ' || c == '_') {
            // A blank keeps its decimal place: "1_" reads as 10, not 1. An empty field reads as 0.
            value *= 10;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        // The tenth digit refuses the field, leading zeros counted.
        if (++digits > 9) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

const TTimeUnitDef* TimeUnitDef(int32_t index) {
    if (index < 0 || index >= kTimeUnitCount) return nullptr;
    return &kUnits[static_cast<size_t>(index)];
}

std::string TimeUnitListText(int32_t index, bool asciiMicro) {
    switch (index) {
    case 0:
        return "days";
    case 1:
        return "hrs";
    case 2:
        return "min";
    case 3:
        return "sec";
    case 4:
        return "ms";
    case 5:
        return asciiMicro ? "us" : "\xB5s";
    case 6:
        return "hms";
    default:
        return {};
    }
}

std::vector<std::string> TimeUnitListTexts(bool asciiMicro) {
    std::vector<std::string> texts;
    for (int32_t index : {5, 4, 3, 2, 1, 6, 0})
        texts.push_back(TimeUnitListText(index, asciiMicro));
    return texts;
}

int32_t TimeUnitFromText(const std::string& text) {
    // Both spellings are taken here, so the loop can skip the micro unit.
    if (text == "us" || text == "\xB5s") return kTimeUnitMicro;
    for (int32_t index = 0; index < kTimeUnitCount; ++index)
        if (index != kTimeUnitMicro && text == TimeUnitListText(index, false)) return index;
    return -1;
}

std::string SecondsToHmsText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    double hours = std::trunc(seconds / 3600.0);
    if (hours > kMaxHours) {
        hours = kMaxHours;
        // Past the cap the rest comes to 3599 s, so the text is "999999:59:59".
        seconds = kMaxHours * 3600.0 + 3599.0;
    }
    // The rest is taken in single precision, as the stored durations are.
    const float rest = static_cast<float>(seconds - 3600.0 * hours);
    const float minutes = std::trunc(rest / 60.0f);
    float secs = std::trunc(rest - 60.0f * minutes);
    if (secs < 0) secs = 0;
    char buffer[32];
    // The precision .2 is a least number of digits: 5 gives "05", while 100 hours keep their
    // three.
    std::snprintf(buffer, sizeof buffer, "%.2d:%.2d:%.2d", static_cast<int>(hours), static_cast<int>(minutes),
                  static_cast<int>(secs));
    return buffer;
}

std::optional<double> HmsTextToSeconds(const std::string& text) {
    std::array<std::string, 3> fields;
    size_t field = 0;
    for (char c : text) {
        if (c == ':') {
            // A third colon would otherwise index past the three fields.
            if (++field >= fields.size()) return std::nullopt;
            continue;
        }
        fields[field] += c;
    }
    if (field != 2) return std::nullopt;
    const auto h = ReadField(fields[0]);
    const auto m = ReadField(fields[1]);
    const auto s = ReadField(fields[2]);
    if (!h || !m || !s) return std::nullopt;
    return static_cast<double>(*h) * 3600.0 + static_cast<double>(*m) * 60.0 + static_cast<double>(*s);
}

double HmsTextToSecondsOrRaise(const std::string& text) {
    const auto seconds = HmsTextToSeconds(text);
    if (!seconds) throw foundation::EResult::CreateText("invalid duration text \"" + text + "\"");
    return *seconds;
}

int32_t HmsHourDigits(double seconds) {
    // Counting in the written text keeps the width in step with the hour cap: 360000 gives
    // "100:00:00", so 3.
    const std::string text = SecondsToHmsText(seconds);
    const auto colon = text.find(':');
    return colon == std::string::npos ? 2 : static_cast<int32_t>(std::max<size_t>(colon, 2));
}

} // namespace lu::editors
