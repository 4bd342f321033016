#pragma once
// The mechanism controls that the CV Sim and CV Fit pages share: the mechanism combo, the example button
// and label, one tab per electron-transfer step and the Setup tab with the electrode and the experimental
// conditions. Every routine takes the controls of one page (names end "_CVS" or "_CVF").
#include "simulation/CVSimEngine.h"
#include "simulation/CVSimExamples.h"

#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::simulation {

struct TCVStepControls {
    QWidget* Tab = nullptr;
    QComboBox* cbOxydation = nullptr;
    foundation::TNumEdit *nez = nullptr, *neE0 = nullptr, *nek0 = nullptr, *neaf = nullptr, *neDB = nullptr;
    QLabel *lreaction_left = nullptr, *lreaction_right = nullptr;
    QWidget* pReaction_Arrows = nullptr;
};

struct TCVMechanismControls {
    int Page = 0;
    QComboBox* cbMecanism = nullptr;
    QPushButton* bExample = nullptr;
    QLabel* lExample = nullptr;
    QTabWidget* PageControl = nullptr;
    std::array<TCVStepControls, kCVMaxSteps> Steps;
    foundation::TNumEdit *neDA = nullptr, *neCA0 = nullptr, *neCB0 = nullptr;
    QWidget* SetupTab = nullptr;
    QFormLayout* SetupForm = nullptr;
    QComboBox* cGeometry = nullptr;
    foundation::TNumEdit *neRadius = nullptr, *neTemp = nullptr, *neRohm = nullptr, *neCdl = nullptr;
    QLabel* lA = nullptr;
    QTimer* ExampleTimer = nullptr;
    // Called after any change of a mechanism value (the page starts its example timer and more).
    std::function<void(QWidget* sender)> OnValueChange;
    // Called after the geometry or the radius changed.
    std::function<void()> OnGeometryChange;
    // True while ShowMechanism fills the controls (their change handlers then leave the values alone).
    bool Writing = false;
};

// Builds the controls as children of `owner`; the caller lays out cbMecanism, bExample, lExample and
// PageControl.
void BuildCVMechanismControls(QWidget* owner, TCVMechanismControls& c, int page);
// Copies the controls into the record (steps beyond the mechanism are left as they were).
void ReadMechanism(const TCVMechanismControls& c, TCVMechanismParam& p);
// Shows the record in the controls; the mechanism-writing flag is raised meanwhile.
void ShowMechanism(TCVMechanismControls& c, const TCVMechanismParam& p);
bool MechanismBeingWritten(const TCVMechanismControls& c);
// The direction of step k changed: its reaction labels, and every other step of the page follows.
void DirectionChanged(TCVMechanismControls& c, int step);
// The mechanism changed: the tabs shown.
void MechanismChanged(TCVMechanismControls& c);
// The example label of a page: "(" + number + ") - " + title of the first example that matches the
// record (it becomes the selected example), with the title as hint when the label is wider than
// `width` and the example's comments; empty without a match.
void ShowCVExampleLabel(TCVMechanismControls& c, TCVExamplesState& state, const TCVsimParam& p, int width);
// A numeric edit of the page: objectName ends with the page's suffix.
foundation::TNumEdit* MakeCVNumEdit(QWidget* parent, const QString& name, double value, uint8_t digits,
                                    bool exponent = false);

} // namespace lu::simulation
