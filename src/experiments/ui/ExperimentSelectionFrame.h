#pragma once
// The "Experiment Synchronization" dialog: the experiments with tick boxes, editable names and
// file-name prefixes and the data folder; "Run" applies the rules of DataFileNaming.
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

// Installs the dialog as the one SelectExperimentsForRun shows for several experiments, and the save
// dialog of one experiment.
void InstallExperimentSelectionDialog();

} // namespace lu::experiments
