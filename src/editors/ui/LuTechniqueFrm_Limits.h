#pragma once
// The parameter forms of the techniques whose steps end on limit tests: chronopotentiometry and
// chronoamperometry made of steps (ids 155, 157) and galvanodynamic and potentiodynamic scans made
// of sequences (156, 158). Each step (or sequence) carries three test rows (a check box, the tested
// quantity, the comparison, the threshold; a logic list between the rows) and the action taken when
// the joined condition holds. A sweep's tab t shows vertex t+1 with its scan rate (step t+1) and the
// limits of the scan toward it (step t); the limits of the last step are never shown.
#include <array>

#include "editors/LimitTestRules.h"
#include "editors/ui/TechniqueFormBuilder.h"

class QCheckBox;
class QComboBox;

namespace lu::editors {

class TLimitTestForm : public TTableForm {
public:
    void DisplayStepParameters(int32_t step) override;
    void ReadSelectedStepParameters() override;
    bool ReadParameters() override;

    // The row's check box clicked into `checked` (0-based row).
    void TestActiveClick(int row, bool checked);

protected:
    TLimitTestForm(const TFormDef& def, bool sweep, instruments::IFormDevice* deviceComm,
                   techniques::TTechnique* technique);

private:
    struct TRow {
        QCheckBox* Active = nullptr;
        QComboBox* Var = nullptr;
        QComboBox* Sign = nullptr;
        QComboBox* Logic = nullptr; // none for the third row
        QWidget* Value = nullptr;
        QWidget* Unit = nullptr;
        int32_t WordSlot = -1;
        int32_t ValueSlot = -1;
    };
    // The step holding the limits shown; -1: none.
    int32_t LimitStep() const;
    void ShowTests(int32_t step);
    void ReadTests(int32_t step);
    void ApplyEnabling();
    void ShowUnit(int row);

    bool Sweep;
    std::array<TRow, 3> Rows;
    QComboBox* Exit = nullptr;
    int32_t ExitSlot = -1;
};

#define LU_LIMIT_FORM(NAME)                                                                                  \
    class NAME final : public TLimitTestForm {                                                               \
    public:                                                                                                  \
        NAME(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);                       \
        static TFormClass FormClass();                                                                       \
    };

LU_LIMIT_FORM(TfTechniqueFrm_CPLIMIT)
LU_LIMIT_FORM(TfTechniqueFrm_CALIMIT)
LU_LIMIT_FORM(TfTechniqueFrm_GDYNLIMIT)
LU_LIMIT_FORM(TfTechniqueFrm_PDYNLIMIT)

#undef LU_LIMIT_FORM

} // namespace lu::editors
