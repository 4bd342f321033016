#pragma once
// The modal dialog "Equivalent Circuit Edition": the circuit list (user circuits in blue) with its
// filter, the circuit being typed (completed from the list), Add, Modify, Remove and the moves of the
// user's circuits, and for the selected circuit its description, the pictures of its impedance formula
// and of its Nyquist diagram and its equivalent circuits. OK writes the user circuits, the current
// circuit and the filter into the user settings.
#include <QDialog>

#include <string>
#include <vector>

#include "simulation/CircuitEditor.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::simulation {

class TEditZModelWin : public QDialog {
public:
    // `userCircuits` (the simulation session's) outlives the window; OK replaces them.
    explicit TEditZModelWin(std::vector<std::string>& userCircuits, QWidget* parent = nullptr);

    // The opening page's circuit: selected when listed, else put into the edit (nothing selected).
    void SetCircuit(const std::string& circuit);

    void lbModelClick();
    void tModelChange();
    void bAddClick();
    void bModifyClick();
    void bRemoveClick();
    void bUpClick();
    void bDownClick();
    void bOKClick();
    void RefillList();
    void EqCircuitClick(int link);

    const TCircuitListEditor& Editor() const { return FEditor; }

    QLineEdit* tModel = nullptr;
    QLabel* lCircuit = nullptr;
    QListWidget* lbModel = nullptr;
    QPushButton *bAdd = nullptr, *bModify = nullptr, *bRemove = nullptr, *bUp = nullptr, *bDown = nullptr,
                *bOK = nullptr, *bCancel = nullptr;
    QCheckBox *cbDisplayAllCircuit = nullptr, *cbDisplayCircuitsWithNbElts = nullptr,
              *cbDisplayCircuitsWithElts = nullptr;
    foundation::TNumEdit* nNbElts = nullptr;
    QToolButton *bNbEltsInc = nullptr, *bNbEltsDec = nullptr;
    QLineEdit* tElts = nullptr;
    QWidget* Pane = nullptr;
    QLabel *lDesc = nullptr, *iCircuit = nullptr, *lTransfertFunc = nullptr, *iTransfertFunc = nullptr,
           *lNyquist = nullptr, *iNyquist = nullptr, *lEquivalentCircuit = nullptr;
    QLabel* lEqCircuit[3] = {nullptr, nullptr, nullptr};
    QWidget* pAlpha1eqAlpha2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ModelKeyPress(const QString& text, int key);
    bool ListKeyPress(const QString& text);
    bool EltsKeyPress(const QString& text);
    void Complete(bool enter);
    void ShowList();
    void SelectItem(int index);
    void UpdateButtons();
    void ShowDescription();
    void LayoutPane();
    void AllCircuitsClicked();
    void FilterBoxClicked();
    uint8_t FilterBits() const;
    std::string ModelText() const;

    std::vector<std::string>& UserCircuits;
    TCircuitListEditor FEditor;
    bool Typing = false;
    bool CopyOnClick = true;
    bool Filling = false;
};

// Runs the editor for a page's circuit; true when it closed with OK (the user settings then hold the
// new circuits). A circuit longer than a circuit may be is refused with the reason, the editor not shown.
bool ExecEditZModel(std::vector<std::string>& userCircuits, const std::string& circuit,
                    QWidget* parent = nullptr);

} // namespace lu::simulation
