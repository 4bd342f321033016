#pragma once
// The batch files window (debug mode): runs the browser's current experiment once per chosen raw data
// file, in the order the batch run gives them (the dialog's first file last).
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace lu::experiments {

class TBrowser;

class TfBatchFilesSelectionFrm : public QDialog {
public:
    TfBatchFilesSelectionFrm(TBrowser& browser, QWidget* parent = nullptr);
    // "Select...": the files as the dialog gives them.
    void SetChosenFiles(const std::vector<std::string>& chosen);
    void btnSelectDirClick();
    // The number of runs started.
    int sbtnRunClick();
    const std::vector<std::string>& BatchFiles() const { return Files; }
    // The dialogs, replaceable by tests.
    std::function<std::vector<std::string>()> ChooseFiles;
    std::function<std::string()> ChooseFolder;

private:
    TBrowser& Browser;
    std::vector<std::string> Files;
    QListWidget* lstboxBatchFiles = nullptr;
    QLineEdit* edtOutputDir = nullptr;
    QLineEdit* edtPrefix = nullptr;
};

} // namespace lu::experiments
