#pragma once
// What the other families share with the step and sweep techniques: the five-point scan of CV, the
// potential and current sweeps of PDYN and GDYN (their stack and limit forms convert the same way) and
// the steps of CA and CP.
#include <string>

namespace lu::techniques {

class TConvert;

// Ei, E1, E2, Ei, Ef at the one scan rate of "dE/dt (mV/s)", into these per-step kernel parameters.
void ConvertFivePointScan(TConvert& c, const std::string& level, const std::string& reference);
// The master set of PDYN / GDYN up to the header's "Bandwidth" (the range calls are the caller's);
// endEntry names the end of GDYN's measuring window ("to(%)" on GDYN, "to (%)" on its stack form).
void ConvertPotentialSweep(TConvert& c);
void ConvertCurrentSweep(TConvert& c, const std::string& endEntry);
// The steps of CA / CP up to the header's "Bandwidth" (their limit and fast forms convert the same way;
// the entries of the durations differ); CloseHold ends them with the ranges and the recording period.
void ConvertPotentialHold(TConvert& c, const std::string& timeUnit);
void ConvertCurrentHold(TConvert& c, const std::string& time, const std::string& timeUnit);
void CloseHold(TConvert& c);

} // namespace lu::techniques
