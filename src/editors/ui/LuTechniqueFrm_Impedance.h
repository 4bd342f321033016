#pragma once
// The parameter forms of the impedance techniques: potentiostatic (id 104) and galvanostatic (107)
// impedance, their staircase variants (113, 114) and their stack variants (109, 119). No steps: every control
// edits one value of every step. Each is a table of fields (ui/TechniqueFormBuilder.h).
#include "editors/ui/TechniqueFormBuilder.h"

namespace lu::editors {

LU_TABLE_FORM(TfTechniqueFrm_PEIS)
LU_TABLE_FORM(TfTechniqueFrm_GEIS)
LU_TABLE_FORM(TfTechniqueFrm_SPEIS)
LU_TABLE_FORM(TfTechniqueFrm_SGEIS)
LU_TABLE_FORM(TfTechniqueFrm_STACKPEIS)
LU_TABLE_FORM(TfTechniqueFrm_STACKGEIS)

} // namespace lu::editors
