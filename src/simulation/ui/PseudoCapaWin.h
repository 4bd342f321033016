#pragma once
// The modal window "Pseudocapacitance": the Z Fit page's circuit with its grid's values, every constant
// phase element in parallel with a resistor turned into a capacitor, the converted circuit on two lines
// and every parameter in a grid (the elements of a converted pair in bold); Copy puts it all on the
// clipboard as text.
#include <QDialog>

#include <string>

#include "simulation/PseudoCapacitance.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace lu::simulation {

class TZFitPage;

class TPseudoCapaWin : public QDialog {
public:
    // Computes everything from the page (nullptr: "Z Fit window not loaded"); an error is shown and the
    // window opens with what was computed.
    explicit TPseudoCapaWin(const TZFitPage* page, QWidget* parent = nullptr);

    void bCopyClick();
    // The text Copy puts on the clipboard.
    std::string CopyText() const;
    const TPseudoCapaResult& Result() const { return FResult; }

    QLabel *lUnchanged = nullptr, *lEqCircuit0 = nullptr, *lEqCircuit1 = nullptr;
    QWidget* Panel_GridParam = nullptr;
    QTableWidget* GridParam = nullptr;
    QPushButton *bCopy = nullptr, *bClose = nullptr;

private:
    void Compute(const TZFitPage* page);
    void ShowCircuit(const std::string& circuit);
    void FillGrid();
    TPseudoCapaResult FResult;
};

// Opens the window modally for the page.
void ExecPseudoCapa(const TZFitPage* page, QWidget* parent = nullptr);

} // namespace lu::simulation
