#pragma once
// The description of the electrochemical cell: electrode material, initial state, electrolyte,
// comments, reference electrode with its potential, electrode surface area and characteristic mass
// with their units. It fills from and writes back to the cell characteristics record.
#include <QWidget>
#include <memory>

#include "datafiles/ExperimentSettingsRecords.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::instruments {

class TfCellCharFrm : public QWidget {
public:
    explicit TfCellCharFrm(QWidget* parent = nullptr);
    ~TfCellCharFrm() override;

    void SetCellChar(const datafiles::TCellCharacteristics& record);
    void GetCellChar(datafiles::TCellCharacteristics& record) const;

private:
    class TRefChoice;
    void RefElectrodeClick();

    std::unique_ptr<TRefChoice> RefChoice;
    QLineEdit* edtMaterial = nullptr;
    QLineEdit* edtInitialState = nullptr;
    QLineEdit* edtElectrolyte = nullptr;
    QPlainTextEdit* memComments = nullptr;
    foundation::TNumEdit* edtSurface = nullptr;
    QComboBox* cmbSurfaceUnit = nullptr;
    foundation::TNumEdit* edtMass = nullptr;
    QComboBox* cmbMassUnit = nullptr;
    QComboBox* cmbRefElectrode = nullptr;
    QLabel* lblRefPotential = nullptr;
};

} // namespace lu::instruments
