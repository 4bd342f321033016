#pragma once
// The forms of the bipotentiostat techniques: a master channel runs a CV (id 161), a CP (163, steps)
// or a CA (165, steps) while a slave channel holds a potential (a CA). The slave records at the
// master's interval: computed from the master's potential step and scan rate for the CV, copied from
// the master's field for the other two. Each record-on-change criterion has a check box; clearing it
// writes the never-reached threshold (50 000 in unit index 0) into every step at once.
#include <string>
#include <vector>

#include "editors/ui/TechniqueFormBuilder.h"

class QCheckBox;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::editors {

class TBipotForm : public TTableForm {
public:
    // A record criterion: its box, the threshold and unit it switches, the controls it enables.
    struct TCriterion {
        const char* Box = nullptr;
        const char* ValueEntry = nullptr;
        const char* UnitEntry = nullptr; // nullptr: no unit
        std::vector<const char*> Group;
        const char* Routine = nullptr; // the name failures are logged under
    };

    // The box of criterion `index` clicked into `checked` (also run when the shown state changes).
    void CriterionClick(size_t index, bool checked);
    // The slave's read-only interval takes the master's (the forms with a copied interval).
    void ne_RecordEveryDTChange();
    bool DisplayParameters() override;
    // The table's values, then the slave's interval from the master's (FollowPairSecondInterval).
    bool ReadParameters() override;

protected:
    TBipotForm(const TFormDef& def, std::vector<TCriterion> criteria, instruments::IFormDevice* deviceComm,
               techniques::TTechnique* technique);
    // Builds the table's controls, then wires the criteria's boxes (cleared, their groups disabled).
    void BuildCriteria();
    foundation::TNumEdit* Edit(const char* name) const;
    QCheckBox* Box(size_t index) const;
    // Writes `number` into the parameter of that entry in every step.
    void WriteEveryStep(const char* entry, double number);

    std::vector<TCriterion> Criteria;
    const char* SlaveInterval = nullptr; // the slave's copy of the master's interval, if any
    bool RerunCriteriaOnDisplay = false; // the boxes' handlers run again after a display
};

class TfTechniqueFrm_CVCA final : public TBipotForm {
public:
    TfTechniqueFrm_CVCA(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);
    bool DisplayParameters() override;
    void ReadSelectedStepParameters() override;
    // The slave's read-only interval from the master's potential step and scan rate.
    void CalculateRecordEveryDt();
    static TFormClass FormClass();
};

class TfTechniqueFrm_CPCA final : public TBipotForm {
public:
    TfTechniqueFrm_CPCA(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);
    static TFormClass FormClass();
};

class TfTechniqueFrm_CACA final : public TBipotForm {
public:
    TfTechniqueFrm_CACA(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);
    bool ReadParameters() override;
    static TFormClass FormClass();
};

} // namespace lu::editors
