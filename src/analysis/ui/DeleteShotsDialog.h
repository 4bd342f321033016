#pragma once
// The "Delete shots" dialog of the kinetics mode: the shots of a data file listed in a check list, and
// a processed copy written with only the shots left unchecked. One dialog at a time; it stays open
// (not modal) until closed, and refuses to close while it processes.
#include <QDialog>
#include <string>

#include "analysis/ShotTools.h"

namespace lu::graphs {
class IAnalysisTargets;
} // namespace lu::graphs

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace lu::analysis {

class TfSvdeleteshot : public QDialog {
public:
    // Shows the file of the active trace of `targets` (none without).
    explicit TfSvdeleteshot(graphs::IAnalysisTargets* targets, QWidget* parent = nullptr);

    // Shows the file, its default output (the ".kxp" beside it) and its shots.
    void ShowInputFile(const std::string& fileName);
    void bLoadClick();
    void bChangeClick();
    // Processes the unchecked shots; while processing, asks it to stop.
    void bExtractClick();
    void bDisplayProcFileClick();
    void cbAllShotsClick();
    bool Running() const { return FRunning; }

    QLabel *lFileName = nullptr, *lbOutFile = nullptr, *lCycles = nullptr;
    QListWidget* cbShots = nullptr;
    QCheckBox* cbAllShots = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton *bLoad = nullptr, *bChange = nullptr, *bExtract = nullptr, *bDisplayProcFile = nullptr,
                *bClose = nullptr;
    std::string InputFile, OutputFile;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    TShotList Shots;
    graphs::IAnalysisTargets* Targets = nullptr;
    bool FRunning = false, FStopRequested = false;
};

// Opens the dialog (once) on the active trace's file.
TfSvdeleteshot* ShowDeleteShots(graphs::IAnalysisTargets& targets);
// Closes the dialog for good (the program's end: it works on the graph windows' traces).
void ReleaseDeleteShots();
// Averages the shots of the files of the active graph into "<file>_Average.kxp" and shows it.
void AverageShots(graphs::IAnalysisTargets& targets);

} // namespace lu::analysis
