#pragma once
// The forms of the large-amplitude sinusoidal voltammetry (id 159: steps on tabs, each a sinusoid
// between two vertex potentials) and of the multiplexer loop (id 160: filled by the experiment just
// before a run, so its form edits nothing and says so).
#include "editors/ui/TechniqueFormBuilder.h"

namespace lu::editors {

LU_TABLE_FORM(TfTechniqueFrm_LASV)

class TfTechniqueFrm_MUXLOOP final : public TTechniqueForm {
public:
    TfTechniqueFrm_MUXLOOP(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);
    // Both touch neither the controls nor the parameter list.
    bool DisplayParameters() override { return true; }
    bool ReadParameters() override { return true; }
    const char* FormClassName() const override { return "TfTechniqueFrm_MUXLOOP"; }
    static TFormClass FormClass();
};

} // namespace lu::editors
