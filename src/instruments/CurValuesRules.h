#pragma once
// The rules of the current-values panel, apart from its widgets: the potential range text, the buffer
// gauge, the colours, the cell connection mode and the overflow warnings that device error messages
// raise for one second.
#include <cstdint>
#include <string>

#include "ondlib.h"

namespace lu::datafiles {
class TExperimentSettings;
}

namespace lu::instruments {

struct TRgb {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TRgb&) const = default;
};

constexpr TRgb kPaneColour{239, 243, 255};    // background of the editor panes and idle tiles
constexpr TRgb kRunningColour{255, 184, 113}; // a running channel
constexpr TRgb kGaugeHigh{255, 128, 128};     // buffer filled from 90 %
constexpr TRgb kGaugeMedium{255, 255, 151};
constexpr TRgb kGaugeLow{128, 255, 128}; // buffer filled below 60 %

// The overflow warnings stay at least this long after the message that raised them.
constexpr uint32_t kOverflowHoldMs = 1000;

// "-10.0V.. 10.0V" when either limit reaches 1 V, else millivolts: "-500mV.. 500mV".
std::string PotentialRangeText(float rangeMin, float rangeMax);
// The frequency the channel applies, with its unit ("1.500 kHz"); "0 Hz" while it applies none (the
// frequency text of a zero reads "0 µHz", which no channel ever applies).
std::string PanelFrequencyText(float hertz);
// The filling of the channel's buffer in percent, rounded; 0 without a buffer.
int32_t BufferGaugePercent(int32_t memFilled, int32_t memSize);
TRgb BufferGaugeColour(int32_t percent);
// A channel shows as running while its state is not 0, while its buffer still holds data, or when the
// update is forced (right after Run).
bool ShowsRunning(const TCurrentValues& values, bool forced);

// The text of a cell connection mode (the file codes of "Electrode Connection"); every mode but the
// standard one in bold.
struct TConnectionModeText {
    std::string Text;
    bool Bold = false;
};
TConnectionModeText ConnectionModeText(int32_t mode);
// Keeps the mode in the experiment's settings (an unknown mode as 255).
void StoreConnectionMode(int32_t mode, datafiles::TExperimentSettings& settings);

// The overflow warnings of one shown channel, raised by the texts of the device error manager (one
// error per line, each ending " on channel <n> of <device> (SN:<serial>)").
class TOverflowWarnings {
public:
    // The lines of text that name channel `channel` of the device with that name and serial number set
    // the flags; the first line that leaves a flag set stamps the time `now` and ends the scan.
    void Receive(const std::string& text, const std::string& deviceName, const std::string& serial,
                 int32_t channel, uint32_t now);
    // Another channel shown: its warnings go.
    void FollowChannel(int32_t shownChannel);
    // The warnings go once kOverflowHoldMs have passed since the message.
    void Expire(uint32_t now);
    void Clear();

    bool PotentialOverflow = false;
    bool CurrentOverflow = false;
    bool Saturation = false;
    int32_t Channel = -1;
    uint32_t Time = 0; // 0: no message
};

// What the two overflow labels show for the channel's values and the raised warnings.
struct TOverflowLabels {
    std::string Text; // "saturation" or "overload"
    bool PotentialShown = false;
    bool CurrentShown = false;
};
TOverflowLabels OverflowLabels(const TCurrentValues& values, const TOverflowWarnings& warnings);

} // namespace lu::instruments
