#pragma once
// The parameter forms of the stack sweeps: potentio- and galvanodynamic sweeps made of sequences
// (ids 115, 117). Step 0 holds the initial value, each further step a vertex with its scan rate; a
// list of one step shows and edits step 0 as its only sequence. (The stack impedance forms are with
// the impedance forms.)
#include "editors/ui/TechniqueFormBuilder.h"

namespace lu::editors {

LU_TABLE_FORM(TfTechniqueFrm_STACKPDYN)
LU_TABLE_FORM(TfTechniqueFrm_STACKGDYN)

} // namespace lu::editors
