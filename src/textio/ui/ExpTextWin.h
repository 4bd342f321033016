#pragma once
// The window "Text File Exportation": a list of raw and processed data files turned into text, each
// file by itself (whole, or one output per selected loop or cycle, in the program's text format, the
// impedance formats, the Stelvane conductivity file or the DigiElch voltammogram), or all of them merged
// into one tab-separated text. The format choices outlive the window (shared options, never saved).
#include <QDialog>
#include <string>
#include <vector>

#include "datafiles/LoopIndexes.h"
#include "datafiles/ui/LoopCycleSelection.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::textio {

// The selection of one listed file: the loops or cycles and the text they were typed as.
struct TExportFileSelection {
    datafiles::TLoopCycleSelection Selection;
    std::string Text;
};

inline constexpr int kMaxMergedFiles = 16;

class TExpTextWin : public QDialog {
    Q_OBJECT
public:
    explicit TExpTextWin(QWidget* parent = nullptr);

    void ClearFileList();
    // Lists an existing ".KXR" or ".KXP" file (any case); other files are ignored.
    void AddFile(const std::string& fileName);

    // Handlers (also driven by tests).
    void FormShow();
    void LoadFiles(bool append);
    void bRemoveClick();
    void bUndoClick();
    void bExportClick();
    void ListBox1Click();
    void cSameUnitsClick();
    void cbHLightSelChange();
    void tHLightSelChange();
    void cAllinOneClick();
    void cbEISFormatChange();

    void ExportFiles();
    void ExportAllInOne();
    // One output of the separate export; false stops it.
    bool ExportOneFile(const std::string& fileName, uint8_t kind, int32_t index);

    const std::vector<TExportFileSelection>& FileRecords() const { return Records; }

    QListWidget* ListBox1 = nullptr;
    QPushButton *bLoad = nullptr, *bAdd = nullptr, *bRemove = nullptr, *bUndo = nullptr, *bExport = nullptr,
                *bClose = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QRadioButton *rdio_elapsed_time = nullptr, *rdio_absolute_time = nullptr;
    QComboBox* cbEISFormat = nullptr;
    QLabel *lcond = nullptr, *lcond_unit = nullptr;
    foundation::TNumEdit* ne_cond_k = nullptr;
    QCheckBox* cbDigiElchFormat = nullptr;
    QComboBox* cbNbDigits = nullptr;
    QGroupBox* gbCyclesLoopsSel = nullptr;
    QCheckBox* cSameUnits = nullptr;
    QLabel *lHLight = nullptr, *lHLightNb = nullptr;
    QComboBox* cbHLightSel = nullptr;
    QLineEdit* tHLightSel = nullptr;
    QCheckBox* cAllinOne = nullptr;
    QRadioButton *rDefaultUnits = nullptr, *rUsersUnits = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool IsValidFileIndex(int index) const;
    void AfterListChange(bool emptyUndo);
    void UpdateUndoRemove();
    datafiles::TLoopCycleControls Controls() const;
    uint8_t NumberOfDigits() const;
    int Warn(const std::string& text, uint32_t flags = 0);

    std::vector<TExportFileSelection> Records;
    std::vector<std::string> RemovedNames;
    std::vector<TExportFileSelection> RemovedRecords;
    bool SelectedHasChoices = false;
};

} // namespace lu::textio
