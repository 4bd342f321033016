#pragma once
// The "Experiment Synchronization" dialog: the experiments with tick boxes, editable names and
// file-name prefixes and the data folder; "Run" applies the rules of DataFileNaming.
#include "experiments/DataFileNaming.h"
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace lu::instruments {
class TDeviceSynchroList;
}

namespace lu::experiments {

class TExperimentList;

class TfExperimentSelectionFrm : public QDialog {
public:
    TfExperimentSelectionFrm(TExperimentList& experiments, instruments::TDeviceSynchroList& synchro,
                             std::function<void()> renamed, QWidget* parent = nullptr);
    void btnCopyNamesClick();
    void btnOKClick();
    void UpdateRunButton();
    QTreeWidget* List() const { return ListView1; }

private:
    TExperimentList& Experiments;
    instruments::TDeviceSynchroList& Synchro;
    std::function<void()> Renamed;
    QLineEdit* edDir = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* btnOK = nullptr;
};

// The save dialog of one experiment's data-file name (the experiments' SaveFileChooser service).
ISaveFileChooser& QtSaveFileChooser();
// The dialog SelectExperimentsForRun shows for several experiments (the ExperimentSelectionDialog
// service): true when it closed with "Run".
bool ExecuteExperimentSelection(TExperimentList& experiments, instruments::TDeviceSynchroList& synchro,
                                const std::function<void()>& renamed);

} // namespace lu::experiments
