// Runners of the pulse voltammetries (dpv, swv, npv, rnpv, dnpv, dpa), of the corrosion techniques (evt,
// lp, gc, cpp, pdp, psp) and of the element channels of a stack (stackelement).
#pragma once

#include "Techniques.h"

#include <memory>

namespace lu::oem {

// The runner of one of these models; null for any other model.
std::unique_ptr<TRunner> MakeFamilyRunner(const TLoadedTechnique& technique, TRunContext& ctx);

} // namespace lu::oem
