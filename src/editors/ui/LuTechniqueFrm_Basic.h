#pragma once
// The parameter forms of the basic techniques: open-circuit voltage (ids 100 and 500),
// chronoamperometry (101, 501), chronopotentiometry (102, 502), cyclic voltammetry (103),
// potentiodynamic and galvanodynamic scans (124, 125, steps with an initial point) and the loop
// (150). Each is a table of fields (ui/TechniqueFormBuilder.h).
#include "editors/ui/TechniqueFormBuilder.h"

namespace lu::editors {

#define LU_BASIC_FORM(NAME)                                                                                  \
    class NAME final : public TTableForm {                                                                   \
    public:                                                                                                  \
        NAME(IFormDevice* deviceComm, techniques::TTechnique* technique);                                    \
        static TFormClass FormClass();                                                                       \
    };

LU_BASIC_FORM(TfTechniqueFrm_OCV)
LU_BASIC_FORM(TfTechniqueFrm_CA)
LU_BASIC_FORM(TfTechniqueFrm_CP)
LU_BASIC_FORM(TfTechniqueFrm_CV)
LU_BASIC_FORM(TfTechniqueFrm_PDYN)
LU_BASIC_FORM(TfTechniqueFrm_GDYN)
LU_BASIC_FORM(TfTechniqueFrm_LOOP)

#undef LU_BASIC_FORM

// Registers the forms above in the program's order: 100, 101, 102, 103, 124, 125, 150, 500, 501, 502.
void RegisterBasicTechniqueForms(TTechniqueFormList& list);

} // namespace lu::editors
