#pragma once
// The file selection dialog ("File Selection"): the data files a graph shows and, per file, the
// variables on the X, Y1 and Y2 axes; OK rebuilds the bound graph (or a new graph window when none
// is bound) from the selection. The selection itself is TFileSelectionSlots; this is its window.
#include <array>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "graphs/windows/FileSelectionSlots.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QFrame;

namespace lu::graphs {

class TTeeGraph;

inline constexpr int kVariableRows = 13;

class TLegendWin : public QDialog {
    Q_OBJECT
public:
    explicit TLegendWin(QWidget* parent = nullptr);
    ~TLegendWin() override;

    // Binds the dialog to a graph (nullptr: OK opens a new graph window) and empties it.
    void InitForGraph(TTeeGraph* graph);
    // One slot per file of the graph's traces with the traces' variables selected.
    void LoadSelectionFromGraph();
    // The open dialog's chosen files (filled by the open dialog, or by the caller) loaded from slot 1.
    void AddDialogFiles();
    bool LoadFilesFromDialog();
    bool AddFilesFromDialog();
    // Preselects the variables recorded in the companion files of the loaded files.
    void PreselectFromGraphStyles();

    void SelectFile(int slot);
    // The rows of the current file from the top (the scroll bar shown when its variables take more rows).
    void UpdateVariableScroll();
    void ShowFileVariables();
    void ShowMatchingRepresentation();
    // The representations the current file can show, then "Custom".
    void FillRepresentationCombo();
    // A representation picked in the box: its axes selected ("Custom": recognised again).
    void cbGraphClick(const std::string& name);
    // "&Edit": the representations editor on the box's name; on OK the box is refilled and the name
    // returned (or "Custom") applied as a pick in the box.
    void bEditUserSelectionClick();
    // "&Frequencies": the current impedance file's frequencies to show (with "Same selection for all
    // files", chosen alike in the other files that have them); a beep for a file without frequencies.
    void bFreqListClick();
    // "Stac&k": the stack elements the current file shows (with "Same selection for all files", every
    // file); a beep for a file without stack elements.
    void bStackClick();
    void bRemoveClick();
    void bUndoClick();
    // Refuses (dialog stays open) with the selection's message, else rebuilds the graph and accepts.
    void bOKClick();
    void bCancelClick();

    TTeeGraph* Graph() const { return GraphPtr.data(); }
    TFileSelectionSlots Model;
    std::vector<std::string> ChosenFiles; // the open dialog's chosen files
    uint8_t GraphEqualScale = 0, GraphXProcess = 0, GraphY1Process = 0, GraphY2Process = 0;
    // Whether the graph showed files when the dialog was bound to it: a graph that showed nothing has no
    // processes or scale to keep, and takes those of the representation chosen.
    bool GraphShowedFiles = false;
    uint8_t ChosenEqualScale = 0, ChosenXProcess = 0, ChosenY1Process = 0, ChosenY2Process = 0;
    std::array<int, kVariableRows> RowVars{};

    QListWidget* ListBox1 = nullptr;
    std::array<QLabel*, kVariableRows> lUnit{};
    std::array<QCheckBox*, kVariableRows> cX{}, cY1{}, cY2{};
    // Scrolls the stored variables of the current file (1 shows them from the first on).
    QScrollBar* UnitsScrollBar = nullptr;
    QFrame* LineProcVar = nullptr; // above the first charge variable's row
    QCheckBox* cSameUnits = nullptr;
    QCheckBox* cHideStateByte = nullptr;
    QCheckBox* ckbKeepPrevProc = nullptr;
    QCheckBox* ckbKeepPrevZoom = nullptr;
    // The column titles: "X", "Y1", "Y2", or "X", " Y", " Z" for a graph in its 3D view.
    QLabel *Label3 = nullptr, *lblY1 = nullptr, *lblY2 = nullptr;
    QLabel* Label2 = nullptr; // "Representation :"
    QComboBox* cbGraph = nullptr;
    QPushButton* bEditUserSelection = nullptr;
    QPushButton* bFreqList = nullptr;
    QPushButton* bStack = nullptr;
    QPushButton *bLoad = nullptr, *bAdd = nullptr, *bRemove = nullptr, *bUndo = nullptr, *bClear = nullptr,
                *bOK = nullptr, *bCancel = nullptr;

protected:
    // The user's last choices of the check boxes come back at each showing and are kept at each close.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The arrow keys in the file list: left and up the previous file, right and down the next one,
    // going round at both ends.
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // Cancel: the files and their temporary copies of converted text files are dropped.
    void reject() override;

private:
    void RebuildFileList();
    void RowClicked(int axis, int row, bool checked);
    bool Updating = false;
    QPointer<TTeeGraph> GraphPtr;
};

} // namespace lu::graphs
