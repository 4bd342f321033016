#pragma once
// The parameter forms of the pulse techniques: cyclic voltammetry advanced (id 126), differential
// pulse, square wave, normal pulse, reverse normal pulse and differential normal pulse voltammetry
// (127 to 131) and differential pulse amperometry (132). No steps: every control edits one value
// of every step. The five voltammetries also show the scan rate their pulses amount to
// (`lbl_ScanRate`), computed whenever the form shows a technique and whenever one of its two fields
// changes.
#include "editors/PulseRules.h"
#include "editors/ui/TechniqueFormBuilder.h"

namespace lu::editors {

LU_TABLE_FORM(TfTechniqueFrm_CVA)
LU_TABLE_FORM(TfTechniqueFrm_DPA)

// A pulse voltammetry form: the table and its scan-rate label.
class TPulseVoltammetryForm : public TTableForm {
public:
    bool DisplayParameters() override;
    // Recomputes `lbl_ScanRate` from the shown fields (a failure is logged, the text stays).
    void UpdateScanRate();

protected:
    TPulseVoltammetryForm(const TFormDef& def, EPulseRate rate, const char* handlerName,
                          instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);

private:
    EPulseRate Rate;
    const char* HandlerName;
};

#define LU_PULSE_FORM(NAME)                                                                                  \
    class NAME final : public TPulseVoltammetryForm {                                                        \
    public:                                                                                                  \
        NAME(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);                       \
        static TFormClass FormClass();                                                                       \
    };

LU_PULSE_FORM(TfTechniqueFrm_DPV)
LU_PULSE_FORM(TfTechniqueFrm_SWV)
LU_PULSE_FORM(TfTechniqueFrm_NPV)
LU_PULSE_FORM(TfTechniqueFrm_RNPV)
LU_PULSE_FORM(TfTechniqueFrm_DNPV)

#undef LU_PULSE_FORM

} // namespace lu::editors
