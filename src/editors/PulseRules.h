#pragma once
// The scan rate that the pulses of a pulse voltammetry amount to, as its forms show it.
#include <string>

namespace lu::editors {

enum class EPulseRate {
    StepHeightPerStepTime,  // differential pulse and differential normal pulse: SH / ST
    PulseHeightPerStepTime, // normal and reverse normal pulse: PH / ST
    StepHeightPerTwoWidths, // square wave: SH / (2 PW)
};

// `heightMV` is the step or pulse height in mV, `periodMs` the step time or pulse width in ms. The
// text is "---- mV/s" when the period is 0, else the rate with three significant digits (every
// integer digit kept, grouped by blanks) followed by " mV/s".
std::string PulseScanRateText(EPulseRate kind, double heightMV, double periodMs);

} // namespace lu::editors
