// Runners of the pulse voltammetries (dpv, swv, npv, rnpv, dnpv, dpa), of the corrosion techniques (evt,
// lp, gc, cpp, pdp, psp) and of the element channels of a stack (stackelement).
#pragma once

#include "Techniques.h"

#include <memory>
#include <vector>

namespace lu::oem {

// The frequencies of an impedance sweep: "Frequency_number" of them from "Initial_frequency" to
// "Final_frequency", logarithmic or ("sweep") linear; a frequency that is not a positive number becomes 1 Hz.
std::vector<double> SweepFrequencies(const TLoadedTechnique& technique);

// The runner of one of these models; null for any other model.
std::unique_ptr<TRunner> MakeFamilyRunner(const TLoadedTechnique& technique, TRunContext& ctx);

} // namespace lu::oem
