#pragma once
// The parameter forms of the corrosion techniques: corrosion potential against time (id 133),
// linear polarization (134), generalized corrosion (135), cyclic potentiodynamic polarization (136),
// potentiodynamic and potentiostatic pitting (137, 138) and the zero resistance ammeter (139). Each
// begins with the rest block (duration, record conditions); no steps: every control edits one value
// of every step.
#include "editors/ui/TechniqueFormBuilder.h"

namespace lu::editors {

LU_TABLE_FORM(TfTechniqueFrm_EVT)
LU_TABLE_FORM(TfTechniqueFrm_LP)
LU_TABLE_FORM(TfTechniqueFrm_GC)
LU_TABLE_FORM(TfTechniqueFrm_CPP)
LU_TABLE_FORM(TfTechniqueFrm_PDP)
LU_TABLE_FORM(TfTechniqueFrm_PSP)
LU_TABLE_FORM(TfTechniqueFrm_ZRA)

} // namespace lu::editors
