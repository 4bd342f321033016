#pragma once
// What the other families share with the step and sweep techniques: the five-point scan of CV, the
// potential and current sweeps of PDYN and GDYN (their stack and limit forms convert the same way) and
// the steps of CA and CP.
#include <string>

namespace lu::techniques {

class TConvert;
class TKernelParameters;

// Ei, E1, E2, Ei, Ef at the one scan rate of "dE/dt (mV/s)", into these per-step kernel parameters.
void ConvertFivePointScan(TConvert& c, const std::string& level, const std::string& reference);
// The master set of CV up to the header's "Bandwidth": the five-point scan and its recording.
void ConvertCvScan(TConvert& c);
// The master set of PDYN / GDYN up to the header's "Bandwidth" (the range calls are the caller's);
// endEntry names the end of GDYN's measuring window ("to(%)" on GDYN, "to (%)" on its stack form).
void ConvertPotentialSweep(TConvert& c);
void ConvertCurrentSweep(TConvert& c, const std::string& endEntry);
// The steps of CA (a potential hold) or CP (a current hold) into a kernel set, up to "Step_number": their
// limit, fast and bipotentiostat forms convert the same way from entries of their own. CloseHold ends the
// master set with the ranges and the recording period.
struct THoldEntries {
    std::string Level = "Ewe (V)"; // the potential, or the current with its unit entry
    std::string LevelUnit;
    std::string Reference = "vs. init.";
    std::string Time = "t";
    std::string TimeUnit = "unit t"; // empty: seconds
    std::string Record = "dI";       // recording by change: current with its unit, or potential
    std::string RecordUnit = "unit dI";
    std::string Period = "dt (s)";
    std::string Cycles = "nc cycles"; // empty: none
};
// The entries of a current hold: "I" with "unit I", recording by "dE (V)"; the durations as given.
THoldEntries CurrentHold(const std::string& time, const std::string& timeUnit);
void ConvertHold(TConvert& c, TKernelParameters& set, const THoldEntries& e, bool current);
void CloseHold(TConvert& c);

} // namespace lu::techniques
