#pragma once
// The parameter forms of the ohmic-drop techniques, manual IR compensation (id 140) and IR
// determination by potentiostatic and galvanostatic impedance (141, 142), each with a
// compensation-mode selector of its own, and of the trigger techniques: trigger out (151), trigger
// in (152) and trigger set (153). No steps: every control edits one value of every step.
#include "editors/ui/TechniqueFormBuilder.h"

namespace lu::editors {

LU_TABLE_FORM(TfTechniqueFrm_MIR)
LU_TABLE_FORM(TfTechniqueFrm_PZIR)
LU_TABLE_FORM(TfTechniqueFrm_GZIR)
LU_TABLE_FORM(TfTechniqueFrm_TO)
LU_TABLE_FORM(TfTechniqueFrm_TI)
LU_TABLE_FORM(TfTechniqueFrm_TOS)

} // namespace lu::editors
