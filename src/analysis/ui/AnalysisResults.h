#pragma once
// The Analysis Results window: browses, copies, prints and prunes the fit results file of a data file.
// It edits a working copy of its own beside the results file ("<data>.~fit" and six characters, ".tmp"),
// which no other window, of this copy of the program or another, touches; where the data folder takes no
// new file (a read-only medium) the copy is kept in the program's temporary folder of the user's cache
// instead. The results file changes only when the user saves. Modal.
#include <QDialog>
#include <optional>
#include <string>

#include "platform/Files.h"

namespace lu::graphs {
class IAnalysisTargets;
} // namespace lu::graphs

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QSpinBox;
class QToolButton;

namespace lu::analysis {

class TAnalysisResultsWin : public QDialog {
public:
    // Opens the results of the active trace's data file, or asks for a data file when there is none.
    // Opens the results of `activeFile` (the active trace's data file), else asks for a file.
    explicit TAnalysisResultsWin(const std::string& activeFile = {}, QWidget* parent = nullptr);
    ~TAnalysisResultsWin() override;

    void bHomeClick();
    void bPreviousClick();
    void bNextClick();
    void bEndClick();
    void nCurFitEnter();
    void bCopyClick();
    void bOpenClick();
    void bDeleteClick();
    void bDeleteAllClick();
    void bSaveClick();
    void bPrintClick();
    void bExitClick();

    // Opens the results of a data file (the working copy made from its ".fit" file).
    // The name the working copy was made under (empty when there is none); the window itself reaches it
    // only through its descriptor.
    const std::string& WorkingCopy() const { return Work.Name(); }
    void OpenResultsOf(const std::string& dataFile);
    int CurrentBlock() const { return CurFit; }
    int BlockCount() const { return FitCount; }
    const std::string& DataFileName() const { return DataFile; }
    // The window's text as printed and copied: the file line, the block's header and its lines.
    std::string ResultsText() const;

    QToolButton *bHome, *bPrevious, *bNext, *bEnd, *bCopy, *bDelete, *bDeleteAll, *bSave, *bOpen, *bPrint,
        *bExit;
    QLabel *lFitTitle, *lFitNb, *Label1, *lFitFile;
    QPlainTextEdit* MemoFit;
    QSpinBox* nCurFit;

private:
    void ResetView();
    void ShowFit();
    void ShowEmptyState();
    int AskSaveBefore(const std::string& action);
    void SaveWorkingCopy();
    void DeleteResultTempFiles(const std::string& extension);
    void SetEditButtons(bool enabled);
    // Makes the window's working copy from `text` (a new file of its own, made once and then rewritten
    // through its descriptor); false on failure, with the system's reason in `reason`.
    bool WriteWorkingCopy(const std::string& text, std::string* reason = nullptr);
    void RemoveWorkingCopy();
    std::string DataFile, FitFile;
    // The working copy: held while it lives, so that no sweep of leftover temporaries takes it; missing
    // once every block was removed.
    platform::TOwnTemporary Work;
    // The results file's text the working copy was made from (nothing: there was no file), against
    // which a save tells the user's removals from what another copy of the program wrote meanwhile.
    std::optional<std::string> CopiedText;
    int CurFit = 1;
    int FitCount = -1;
};

// The print dialog, confirmed or not (the program's print set-up of the window).
bool ResultsPrintDialog(QPrinter& printer);
// The window's exec (the program's modal run of the window).
int ExecResultsWindow(TAnalysisResultsWin& window);
// The window shown modally and released.
void ShowAnalysisResults(const graphs::IAnalysisTargets& targets);
// The open window's text, empty with false when none is open.
bool AnalysisResultsText(std::string& text);

} // namespace lu::analysis
