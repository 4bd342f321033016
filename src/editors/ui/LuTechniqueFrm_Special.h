#pragma once
// The forms of CV linear (ids 168 and 172: one form that moves its technique between the standard
// and the fast variant as the recording interval crosses the standard time base), of the constant-
// and variable-amplitude sinusoidal polarisations (169, 170 with sequences; 171) and of the special
// chrono-coulometry (173, a charge limit packed into one word).
#include "editors/ui/TechniqueFormBuilder.h"

class QAbstractButton;
class QComboBox;
class QLabel;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::editors {

class TfTechniqueFrm_CVANALOG final : public TTableForm {
public:
    TfTechniqueFrm_CVANALOG(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);
    bool DisplayParameters() override;
    bool ReadParameters() override;
    // Switches the technique between code 124 and 133 by the recording interval (nothing while the
    // connection runs an experiment).
    void UpdateAcquisitionMode();
    // A record radio button clicked: enables its field and disables the other one.
    void RecordChoiceClick(bool onDE);
    // The standard technique's time base (seconds) the form compares with.
    float StandardTimeBase() const { return FTimeBase; }
    static TFormClass FormClass();

private:
    foundation::TNumEdit* Edit(const char* name) const;
    QAbstractButton* Button(const char* name) const;
    QComboBox* List(const char* name) const;
    void ShowFast(bool fast);

    uint8_t FAutoIRange = 1;
    float FTimeBase = 0;
    bool Displaying = false;
};

LU_TABLE_FORM(TfTechniqueFrm_CASG)
LU_TABLE_FORM(TfTechniqueFrm_CASP)
LU_TABLE_FORM(TfTechniqueFrm_VASP)

class TfTechniqueFrm_SCC final : public TTableForm {
public:
    TfTechniqueFrm_SCC(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);
    bool DisplayParameters() override;
    bool ReadParameters() override;
    // The limit's controls follow its check box.
    void cb_TestQActiveClick();
    static TFormClass FormClass();
};

} // namespace lu::editors
