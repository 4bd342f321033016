#pragma once
// The modal text import window: the user loads another vendor's text file, sees its first lines,
// chooses its format (or sets the columns by hand), runs the import, follows its progress and
// outputs, and shows the first output in a graph window. Everything it edits lives in the user
// settings ("Text Importation"); while it exists it listens to the import run (TextImportHooks()).
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QToolButton;

namespace lu::textio {

class TImportTextWin : public QDialog {
public:
    explicit TImportTextWin(QWidget* parent = nullptr);
    ~TImportTextWin() override;

    // Opens a data file in a graph window (folder, name); the graph windows' by default.
    std::function<void(const std::string& folder, const std::string& name)> ShowDataFile;

    void bLoadClick();
    void sbTextFileChange();
    void sbTextHorChange();
    void cbAutoDetectClick();
    void cColSepClick();
    void tColNbChange();
    void IncColNbClick();
    void DecColNbClick();
    void tCurColChange();
    void bIncCurColClick();
    void bDecCurColClick();
    void cColVarClick();
    void cFileFormatClick();
    void bCustomiUnitsClick();
    void bImportClick();
    void bDisplayClick();
    void bCloseClick();

    // While a run goes: its Stop button (the Import button) ends it between two lines.
    bool Running() const { return IsRunning; }

    void reject() override; // not while a run goes

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FillColumnVariableList();
    void ShowSettings();
    void ReadSettingsFromControls();
    void ShowColumnNames();
    void ShowTextPreview();
    void UpdateHorizontalScroll();
    void ApplyFormatDefaults();
    void GuessFileFormat();
    void ShowDetectedTitle();
    void UpdateFormatGuess();
    int ClampEditValue(QLineEdit* edit, int low, int high);
    void SetEditValue(QLineEdit* edit, int value);
    void InstallHooks();
    void AddOutputLine(const std::string& name, const std::string& text);

    // The input file
    QLabel *lTextFileName, *lTextFileDir, *lTextFileSize;
    QPushButton* bLoad;
    QFrame* pTextLines;
    std::array<QLabel*, 5> lLines{};
    QScrollBar *sbTextFile, *sbTextHor;
    QCheckBox* cShowTabAndSpace;
    // Parameters
    QComboBox *cColSep, *cDecSep, *cColVar, *cFileFormat;
    QCheckBox* cbAutoDetect;
    QLineEdit *tColNb, *tCurCol;
    QToolButton *IncColNb, *DecColNb, *bIncCurCol, *bDecCurCol;
    QLabel* lColumns;
    QPushButton* bCustomiUnits;
    QRadioButton *rbEuropeanCurrentConv, *rbAmericanCurrentConv;
    // Importation
    QListWidget* lbImport;
    QPushButton *bImport, *bDisplay, *bClose;
    QProgressBar* ProgressBar1;

    std::string FileName;
    int64_t FileSize = 0;
    bool SettingEdits = false, ChangingColumn = false, ApplyingDefaults = false, Guessing = false;
    int FormatShown = -1; // the format shown before the user's pick
    bool Shown = false;
    std::string FirstOutput; // full name of the first output of the last run
    int ProgressPercent = -1;
    bool ImportDone = false; // the run under way (or the last one) ended well
    int ListCounter = 0;
    // The run: its stop request, the controls it disabled, and when events were last let through (the
    // run goes on the main thread and lets the window's events through a few times a second).
    bool IsRunning = false;
    std::stop_source StopSource;
    std::vector<QPointer<QWidget>> DisabledByRun;
    QElapsedTimer SinceEvents;
};

// The main window's "Import Data File...": the window captioned "Import Data File", shown modally and
// released after. `show`, when given, shows the file Display names (its full path) instead of the graph
// windows' manager alone (the main window brings its graph pane forward with it).
void ExecuteImportTextWin(QWidget* parent, const std::function<void(const std::string& file)>& show = {});

} // namespace lu::textio
