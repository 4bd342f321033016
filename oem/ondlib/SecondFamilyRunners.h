// Runners of the zero resistance ammeter (zra), the sinusoidal polarisations (lasv, casp, casg, vasp), the
// modular pulse and special chrono-coulometry (mp, scc), the CV linear sweeps (cvlinear), the trigger and
// multiplexer techniques (ti, to, tos, mux, muxloop) and the second channel of a bipotentiostat pair
// (bipotslave).
#pragma once

#include "Techniques.h"

#include <memory>

namespace lu::oem {

// The runner of one of these models; null for any other model.
std::unique_ptr<TRunner> MakeSecondFamilyRunner(const TLoadedTechnique& technique, TRunContext& ctx);

// An ohmic drop determination (an impedance technique with "Rcomp_Level"): when its measurement ends, the
// instrument compensates that fraction of the resistance it found at the frequency. Other techniques
// keep their runner.
std::unique_ptr<TRunner> WithOhmicDropCompensation(const TLoadedTechnique& technique,
                                                   std::unique_ptr<TRunner> runner);

} // namespace lu::oem
