#pragma once
// The loop and cycle selection controls of a display or an export: a combo box ("all", "loop",
// "cycle"), the edit of the selection text ("0-3;5") with the label of the last loop or cycle number,
// and a caption. They offer only what the file has: "loop" with more than one loop, "cycle" with
// more than one cycle. Main thread only.
#include <functional>
#include <string>

#include <QWidget>

#include "datafiles/LoopIndexes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace lu::datafiles {

struct TLoopCycleControls {
    QComboBox* Combo = nullptr;
    QLineEdit* Edit = nullptr;
    QLabel* CountLabel = nullptr; // "/ <last loop or cycle>"
    QLabel* Caption = nullptr;
};

// False while ShowLoopCycleSelection fills the controls: change handlers ignore what happens then.
bool LoopCycleSelectionFilled();

// Fills the controls for the file and the selection; `enable` is told whether the file has anything
// to choose (more than one loop or cycle).
void ShowLoopCycleSelection(const std::string& fileName, TLoopCycleSelection& selection,
                            const std::string& text, const std::function<void(bool)>& enable,
                            const TLoopCycleControls& controls);
// The user chose another entry of the combo box: the selection's kind follows it where the file allows.
void UpdateLoopCycleSelection(const std::string& fileName, TLoopCycleSelection& selection,
                              const TLoopCycleControls& controls);
// Enables or disables the edit (window or button-face colour) and sets the label's text.
void SetSelectionEdit(QLineEdit* edit, QLabel* label, bool enabled, const std::string& labelText);
void EnableSelectionControls(const TLoopCycleControls& controls, bool enabled);

// The controls in one row, with the check box that switches the selection on.
class TLoopCycleSelectionBox : public QWidget {
    Q_OBJECT
public:
    explicit TLoopCycleSelectionBox(QWidget* parent = nullptr);
    // Shows the file's choices; the selection is kept by the box.
    void SetFile(const std::string& fileName, const TLoopCycleSelection& selection, const std::string& text);
    // Checks the text against the file (asking, when refused, whether to take everything); the checked
    // selection comes back. False when the user cancelled.
    bool Selection(bool exporting, const std::string& displayName, TLoopCycleSelection& selection);

    QCheckBox* Check = nullptr;
    TLoopCycleControls Controls;

private:
    std::string FileName;
    TLoopCycleSelection Current;
};

} // namespace lu::datafiles
