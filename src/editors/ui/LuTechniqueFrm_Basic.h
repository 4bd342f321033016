#pragma once
// The parameter forms of the basic techniques: open-circuit voltage (ids 100 and 500),
// chronoamperometry (101, 501), chronopotentiometry (102, 502), cyclic voltammetry (103),
// potentiodynamic and galvanodynamic scans (124, 125, steps with an initial point) and the loop
// (150). Each is a table of fields (ui/TechniqueFormBuilder.h).
#include "editors/ui/TechniqueFormBuilder.h"

namespace lu::editors {

LU_TABLE_FORM(TfTechniqueFrm_OCV)
LU_TABLE_FORM(TfTechniqueFrm_CA)
LU_TABLE_FORM(TfTechniqueFrm_CP)
LU_TABLE_FORM(TfTechniqueFrm_CV)
LU_TABLE_FORM(TfTechniqueFrm_PDYN)
LU_TABLE_FORM(TfTechniqueFrm_GDYN)
LU_TABLE_FORM(TfTechniqueFrm_LOOP)

} // namespace lu::editors
