#pragma once
// What the impedance techniques share with their stack forms: the kernel parameters, the defaults and
// tests of PEIS and GEIS, and the conversion into the master set.
#include <vector>

#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

class TConvert;

// The kernel parameters of PEIS (galvano false) or GEIS (true), in the order they are added.
std::vector<TKernelParamDecl> ImpedanceKernelParams(bool galvano);
// The PC defaults and tests of PEIS or GEIS; `duration` names GEIS's polarisation time ("ts " alone,
// "ts" on a stack).
std::vector<TPCDefault> ImpedanceDefaults(bool galvano, const char* duration);
std::vector<TTestDecl> ImpedanceTests(bool galvano, const char* duration);
// Fills the master set as PEIS or GEIS (with "ts") do, ranges and time base included.
void ConvertImpedanceMaster(TConvert& c, bool galvano);

} // namespace lu::techniques
