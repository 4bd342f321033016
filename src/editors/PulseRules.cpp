/*
 * Turns pulse settings into the scan rate text.
 */
#include "editors/PulseRules.h"

#include "foundation/LuFormat.h"

namespace lu::editors {

std::string PulseScanRateText(EPulseRate kind, double heightMV, double periodMs) {
    if (periodMs == 0.0) return "---- mV/s";
    // A square wave of 10 mV and 50 ms widths gives 10 / 0.1 s, 100 mV/s.
    const long double seconds =
        static_cast<long double>(periodMs) * (kind == EPulseRate::StepHeightPerTwoWidths ? 2 : 1) * 0.001L;
    const auto rate = static_cast<float>(static_cast<long double>(heightMV) / seconds);
    return foundation::FormatSignificant(rate, 3, true) + " mV/s";
}

} // namespace lu::editors
