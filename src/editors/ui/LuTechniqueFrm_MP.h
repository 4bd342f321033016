#pragma once
// The form of the modular pulse technique (id 167): steps on tabs, each potentiostatic or
// galvanostatic by its mode list; the step's own controls live in a sub-form of its mode docked in
// "pnlMode" (one sub-form at a time, replaced at every step display and mode change). Every step
// stores the parameters of both modes; its mode says which apply.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "editors/ui/LuTechniqueFrm.h"

class QCheckBox;
class QComboBox;
class QTabBar;
class QToolButton;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::editors {

class TTimeEditCombo;

// What both sub-forms offer the modular pulse form.
class TMPStepForm : public QWidget {
public:
    explicit TMPStepForm(techniques::TTechnique* technique) : Technique(technique) {}
    ~TMPStepForm() override { Technique = nullptr; }
    virtual void DisplayStepParameters(int32_t step) = 0;
    virtual void ReadStepParameters(int32_t step) = 0;
    virtual void EnableControls(bool enabled) = 0;

protected:
    double Value(const char* entry, int32_t step) const;
    void Write(const char* entry, int32_t step, double number);

    techniques::TTechnique* Technique; // not owned
};

// The potentiostatic step: a potential held for a duration, recorded on a current change or a time.
class TfTechniqueFrm_MPPOT final : public TMPStepForm {
public:
    explicit TfTechniqueFrm_MPPOT(techniques::TTechnique* technique);
    void DisplayStepParameters(int32_t step) override;
    void ReadStepParameters(int32_t step) override;
    void EnableControls(bool enabled) override;
    void cb_RecordEveryDIClick(bool checked);

private:
    foundation::TNumEdit* ne_ApplyEwe;
    QComboBox* cmboVSEUnit;
    TTimeEditCombo* tecmbo_Duration;
    foundation::TNumEdit* ne_RecordEveryDT;
    QCheckBox* cb_RecordEveryDI;
    foundation::TNumEdit* ne_RecordEveryDI;
    QComboBox* cmbodIUnit;
    // The dI criterion's group: its field, unit list and labels, enabled while its box is checked.
    std::vector<QWidget*> DIGroup;
    int32_t Shown = -1;
};

// The galvanostatic step: a current held for a duration, recorded on a potential change or a time.
class TfTechniqueFrm_MPGAL final : public TMPStepForm {
public:
    explicit TfTechniqueFrm_MPGAL(techniques::TTechnique* technique);
    void DisplayStepParameters(int32_t step) override;
    void ReadStepParameters(int32_t step) override;
    void EnableControls(bool enabled) override;
    void cb_RecordEveryDEClick(bool checked);

private:
    foundation::TNumEdit* ne_ApplyI;
    QComboBox* cmboIUnit;
    QComboBox* cmboVSIUnit;
    TTimeEditCombo* tecmbo_Duration;
    foundation::TNumEdit* ne_RecordEveryDT;
    QCheckBox* cb_RecordEveryDE;
    foundation::TNumEdit* ne_RecordEveryDE;
    // The dE criterion's group: its field and labels, enabled while its box is checked.
    std::vector<QWidget*> DEGroup;
    int32_t Shown = -1;
};

class TfTechniqueFrm_MP final : public TTechniqueForm {
public:
    TfTechniqueFrm_MP(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);
    ~TfTechniqueFrm_MP() override;

    void DisplayStepParameters(int32_t step) override;
    void ReadSelectedStepParameters() override;
    bool DisplayParameters() override;
    bool ReadParameters() override;
    const char* FormClassName() const override { return "TfTechniqueFrm_MP"; }
    static TFormClass FormClass();

    void cmbo_ModeChange();
    void TabSetStepsChange(int newTab);
    void SpeedButtonAddClick();
    void SpeedButtonRemoveClick();
    std::vector<instruments::TCmboManager*> Selectors() const override;
    // The docked sub-form (one of the two kinds), or nullptr.
    TMPStepForm* StepForm() const { return SubForm; }

private:
    void DisplayMPPOTfrm();
    void DisplayMPGALfrm();
    void Dock(TMPStepForm* form);
    void ShowRanges();

    std::unique_ptr<instruments::TCmboPotGalMode> ModeCmbo;
    TMPStepForm* SubForm = nullptr; // owned through pnlMode
    QComboBox* cmbo_Mode;
    QWidget* pnlMode;
    QTabBar* TabSetSteps;
    foundation::TNumEdit* ne_RecordEveryRC;
    foundation::TNumEdit* ne_NumberOfCycles;
    QComboBox* cmbo_IRange;
    QComboBox* cmbo_ERange;
    QComboBox* cmbo_Bandwidth;
    int32_t ShownTab = -1;
};

} // namespace lu::editors
