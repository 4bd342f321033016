#pragma once
// What the other families share with the step and sweep techniques: the five-point scan of CV and the
// potential and current sweeps of PDYN and GDYN (their stack forms convert the same way).
#include <string>

namespace lu::techniques {

class TConvert;

// Ei, E1, E2, Ei, Ef at the one scan rate of "dE/dt (mV/s)", into these per-step kernel parameters.
void ConvertFivePointScan(TConvert& c, const std::string& level, const std::string& reference);
// The master set of PDYN / GDYN up to the header's "Bandwidth" (the range calls are the caller's);
// endEntry names the end of GDYN's measuring window ("to(%)" on GDYN, "to (%)" on its stack form).
void ConvertPotentialSweep(TConvert& c);
void ConvertCurrentSweep(TConvert& c, const std::string& endEntry);

} // namespace lu::techniques
