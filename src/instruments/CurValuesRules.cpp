/*
 * Turns the raw values of one channel into what a panel shows: range and frequency texts, a buffer
 * percentage with its colour, a connection mode label and two overflow labels. The free functions
 * keep no state between calls, while TOverflowWarnings holds flags, a channel and a time stamp.
 * Receive raises the flags from error text, FollowChannel and Expire drop them, and OverflowLabels
 * merges them with the overflow fields of the channel's own values.
 */
#include "instruments/CurValuesRules.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/ConnectionModes.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnitTexts.h"
#include "ondlib_codes.h"

namespace lu::instruments {

std::string PanelFrequencyText(float hertz) {
    return hertz == 0.0f ? std::string("0 Hz") : foundation::FrequencyToText(hertz);
}

std::string PotentialRangeText(float rangeMin, float rangeMax) {
    if (rangeMin >= 1.0f || rangeMax >= 1.0f)
        return foundation::FormatPrintf("%.1fV.. %.1fV", static_cast<double>(rangeMin),
                                        static_cast<double>(rangeMax));
    return foundation::FormatPrintf("%.0fmV.. %.0fmV", static_cast<double>(rangeMin) * 1000.0,
                                    static_cast<double>(rangeMax) * 1000.0);
}

int32_t BufferGaugePercent(int32_t memFilled, int32_t memSize) {
    // A size of zero or less would make the division below meaningless, so it reads as an empty
    // buffer.
    if (memSize < 1) return 0;
    // The product is taken in double because memFilled * 100 could overflow 32 bits. Halves round
    // away from zero: 1 of 8 gives 12.5, hence 13. The result is not capped at 100.
    return static_cast<int32_t>(std::lround(static_cast<double>(memFilled) * 100.0 / memSize));
}

TRgb BufferGaugeColour(int32_t percent) {
    // The colour follows the rounded percentage: 895 of 1000 is 89.5 %, which rounds to 90 and
    // already takes the high colour.
    if (percent >= 90) return kGaugeHigh;
    if (percent < 60) return kGaugeLow;
    return kGaugeMedium;
}

bool ShowsRunning(const TCurrentValues& values, bool forced) {
    return values.State != ondlib::chstate::Stopped || values.MemFilled > 0 || forced;
}

TConnectionModeText ConnectionModeText(int32_t mode) {
    switch (mode) {
    case foundation::connmode::Standard:
        return {"Standard", false};
    case foundation::connmode::CEToGround:
        return {"CE to ground", true};
    case foundation::connmode::HighVoltage:
        return {"High Voltage", true};
    case foundation::connmode::WEToGround:
        return {"WE to ground", true};
    default:
        return {"Unknown", true};
    }
}

void StoreConnectionMode(int32_t mode, datafiles::TExperimentSettings& settings) {
    switch (mode) {
    case foundation::connmode::Standard:
        settings.SetStandardConnection();
        break;
    case foundation::connmode::CEToGround:
        settings.SetCEToGroundConnection();
        break;
    case foundation::connmode::HighVoltage:
        settings.SetHighVoltageConnection();
        break;
    case foundation::connmode::WEToGround:
        settings.SetWEToGroundConnection();
        break;
    default:
        settings.SetUnknownConnection();
        break;
    }
}

namespace {

// The channel a line names after "on channel ", -1 when none.
int32_t NamedChannel(const std::string& line) {
    static const std::string key = "on channel ";
    const size_t at = line.find(key);
    if (at == std::string::npos) return -1;
    size_t i = at + key.size();
    int32_t n = 0;
    size_t digits = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 3) {
        n = n * 10 + (line[i] - '0');
        ++i;
        ++digits;
    }
    // At most three digits are read, and a fourth one rejects the number instead of cutting it:
    // "on channel 12 of" gives 12, "on channel 1234" gives -1.
    if (digits == 0 || (i < line.size() && line[i] >= '0' && line[i] <= '9')) return -1;
    return n;
}

} // namespace

void TOverflowWarnings::Receive(const std::string& text, const std::string& deviceName,
                                const std::string& serial, int32_t channel, uint32_t now) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An empty device name would be found in every line, so it matches nothing.
        if (deviceName.empty() || line.find(deviceName) == std::string::npos) continue;
        if (line.find("(SN:" + serial + ")") == std::string::npos) continue;
        if (NamedChannel(line) != channel) continue;
        Channel = channel;
        if (line.find("Saturation") != std::string::npos)
            Saturation = true;
        else if (line.find("E and I overflow") != std::string::npos)
            PotentialOverflow = CurrentOverflow = true;
        else if (line.find("E overflow") != std::string::npos)
            PotentialOverflow = true;
        else if (line.find("I overflow") != std::string::npos)
            CurrentOverflow = true;
        if (PotentialOverflow || CurrentOverflow || Saturation) {
            Time = now == 0 ? 1 : now; // 0 means no message
            return;
        }
    }
}

void TOverflowWarnings::FollowChannel(int32_t shownChannel) {
    if (Channel != shownChannel) {
        PotentialOverflow = CurrentOverflow = Saturation = false;
        Time = 0;
    }
}

void TOverflowWarnings::Expire(uint32_t now) {
    // The unsigned difference stays right when the millisecond counter wraps: a stamp of
    // 0xFFFFFF00 and a now of 0x300 give 0x400, or 1024 ms, which is past the hold time.
    if (Time != 0 && now - Time >= kOverflowHoldMs) {
        PotentialOverflow = CurrentOverflow = Saturation = false;
        Time = 0;
    }
}

void TOverflowWarnings::Clear() {
    *this = TOverflowWarnings{};
}

TOverflowLabels OverflowLabels(const TCurrentValues& values, const TOverflowWarnings& warnings) {
    // Saturation takes over both labels, whatever the separate potential and current flags say.
    if (values.Saturation != 0 || warnings.Saturation) return {"saturation", true, true};
    return {"overload", values.EOverflow != 0 || warnings.PotentialOverflow,
            values.IOverflow != 0 || warnings.CurrentOverflow};
}

} // namespace lu::instruments
