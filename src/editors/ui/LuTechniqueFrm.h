#pragma once
// The base of every technique parameter form, the registry that maps a technique id to the form
// that edits it, and the small helpers with which the technique editor frame docks, colours and
// reads a form.
//
// A form edits the parameter list of one technique; it owns neither the technique nor the
// connection and holds no values of its own. Its constructor displays the parameters; the frame
// reads them back with ReadParameters whenever it needs them (another technique selected, the
// "Update" button, saving or running). Main thread only. Every operation logs a failure under the
// form's class name and returns its neutral result (false, nullptr, 0, nothing done).
#include <QColor>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instruments/ui/LuCmbo.h"

class QScrollArea;

namespace lu::instruments {
class IFormDevice;
} // namespace lu::instruments

namespace lu::editors {

class TTechniqueForm : public QWidget {
public:
    TTechniqueForm(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique,
                   QWidget* parent = nullptr);
    ~TTechniqueForm() override;

    techniques::TTechnique* Technique = nullptr;    // not owned
    instruments::IFormDevice* DeviceComm = nullptr; // not owned; may be null
    QWidget* HostedControl = nullptr;               // never set by this program
    // Created unbound; a form binds those it uses to its own lists.
    std::unique_ptr<instruments::TCmboIRange> IRangeCmbo;
    std::unique_ptr<instruments::TCmboERange> ERangeCmbo;
    std::unique_ptr<instruments::TCmboBandwidth> BandwidthCmbo;
    std::unique_ptr<instruments::TCmboIRange> IRangeCmbo2;
    std::unique_ptr<instruments::TCmboERange> ERangeCmbo2;
    std::unique_ptr<instruments::TCmboBandwidth> BandwidthCmbo2;
    // Forms with limit tests: after ReadParameters, whether some step of the technique has an active
    // test on the charge (the experiment then records the charge). Empty for the other forms.
    std::optional<bool> ChargeLimitActive;

    // Shows the values of one step (nothing in the base).
    virtual void DisplayStepParameters(int32_t step);
    // Writes the controls of the selected step into the parameter list (nothing in the base).
    virtual void ReadSelectedStepParameters();
    // Shows every parameter; false in the base and after a logged failure.
    virtual bool DisplayParameters();
    // Writes every control into the parameter list; false in the base and after a logged failure.
    virtual bool ReadParameters();

    // The class name the registry knows the form by ("TfTechniqueFrm_CA" ...).
    virtual const char* FormClassName() const { return "TTechniqueForm"; }

    // Step count of the technique's parameter list; 0 without technique.
    int32_t GetNbSteps() const;
    // Inserts a copy of `step` (the edits of the shown step go into `step`, the copy after it keeps
    // the values from before the edits and is shown). Refused with a warning while the connection
    // runs; an error box when the parameter list refuses.
    void AddStep(int32_t step);
    // Removes `step` and shows the step now at its place (the last one when it was the last). The
    // edits of the shown step are dropped.
    void RemoveStep(int32_t step);
    // Refreshes the selectors (an unbound one ignores it); while the connection runs they are disabled.
    void UpdateComboBox();
    // The form's instrument-dependent selectors: the six of the base, then those of the form's own.
    virtual std::vector<instruments::TCmboManager*> Selectors() const;
};

using TFormCreator = TTechniqueForm* (*)(instruments::IFormDevice* deviceComm,
                                         techniques::TTechnique* technique);

// A form class as the registry holds it: its name and its creator.
struct TFormClass {
    const char* Name = nullptr;
    TFormCreator Create = nullptr;
};

class TTechniqueFormList {
public:
    struct TFormDef {
        int32_t TechID;
        TFormClass FormClass;
    };

    // A technique id already defined shows "Technique ID=<id> already defined !" and adds nothing.
    void AddDef(int32_t techID, const TFormClass& formClass);
    void Clear();
    // A new form of the first definition of the technique's id, or nullptr.
    TTechniqueForm* CreateFrm(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique) const;
    // The form class of an id; nullptr when none is defined.
    const TFormClass* Find(int32_t techID) const;
    const std::vector<TFormDef>& FormDefs() const { return Defs; }

private:
    std::vector<TFormDef> Defs;
};

// The global registry. InitialiseTechniqueForms empties it and registers the forms built so far, in
// the program's order. Re-runnable.
TTechniqueFormList& TechniqueFormList();
void InitialiseTechniqueForms();
void FinaliseTechniqueForms();

// The technique's form, or nullptr; with showError an unknown id shows "Selected technique form not
// defined (ID <id>) !" (caption "Error"). The caller owns the form.
TTechniqueForm* CreateTechniqueForm(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique,
                                    bool showError);

// The active page of the first direct child of `control` that is a page control (QTabWidget); 0
// when there is none.
int GetTabIndex(QWidget* control);
void SelectTabIndex(QWidget* control, int index);
// Docks the control at the top of the scroll box and shows it.
void DockInto(QWidget* control, QScrollArea* site);
// Gives a hosted control back to its form.
void UnDock(TTechniqueForm* form);
// The control's colour and the selected-tab colour of its direct tab bars.
void SetColor(QWidget* control, const QColor& color);

// The colour the editor frame paints its forms with ($FFF3EF).
inline const QColor kFormColor = QColor(0xEF, 0xF3, 0xFF);

} // namespace lu::editors
