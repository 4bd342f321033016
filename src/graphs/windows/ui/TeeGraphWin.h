#pragma once
// The graph window ("Graph"): up to four graphs side by side (graph 1 upper left, 2 lower left, 3 lower
// right, 4 upper right), a toolbar acting on the active graph, the representation box and the
// autoscale menu. The graphs always fill slots 1..GraphCount() without gaps; exactly one is active
// while any exists, and it is framed only when the window holds more than one.
//
// Lifetime: a window whose last graph goes closes itself (deferred, so that the caller still on the
// stack and the graph timer never touch a freed window); the main window's own graph window (the
// manager's frame window) stays open without graphs instead.
#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include <QWidget>

#include "graphs/windows/ui/TeeGraph.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

namespace lu::graphs {

class TChartTrace;
class TCycleLoopManager;
class TGraphWinContext;

class TTeeGraphWin : public QWidget, public IGraphWindowHost {
    Q_OBJECT
public:
    explicit TTeeGraphWin(QWidget* parent = nullptr);
    ~TTeeGraphWin() override;

    // ---- graph slots (1..4) ----
    TTeeGraph* GetGraph(int slot) const override;
    int GraphSlot(const TTeeGraph* graph) const; // 1..4, -1 when not ours
    int GraphCount() const override;
    TTeeGraph* GetActiveGraph() const { return GetGraph(ActiveIndex); }
    void SetActiveGraph(TTeeGraph* graph) override;
    // A new graph in the next slot, active; nullptr after "Cannot add more than 4 graphs !".
    TTeeGraph* AddGraph() override;
    bool RemoveGraph(TTeeGraph* graph) override;
    void RemoveGraphs(const std::vector<TTeeGraph*>& graphs);
    bool RemoveGraphAt(int slot);
    void SetGraphCount(int n);
    void SwapGraphs(int a, int b);
    // 1 scroll, 2 selection, 3 zoom in, 4 zoom out, 5 cursor.
    void SetMouseMode(uint8_t mode);
    void RedrawGraphs(bool force);
    void CloseWindow();

    int ActiveIndex = -1;
    uint8_t ContainerKind = 0;
    // The window stays open when its last graph goes (the main window's graph frame holds it).
    bool KeepOpenWithoutGraphs = false;

    // ---- files ----
    bool FindFileGraph(const std::string& fileName, TTeeGraph*& graph, TChartTrace*& trace) const;
    bool ShowsFile(const std::string& fileName) const;
    bool AllGraphsShowOneFile() const;
    // A run's files come or a run ended: "Back" no longer returns to a view kept from before a load
    // (zooms of the user's own stay).
    void ForgetViewsBeforeLoads();
    void ClearFileTraces(const std::string& fileName);
    void ClearCursors();
    void ReloadFileInGraphs(const std::string& fileName, TTeeGraph* spare);
    // Writes the companion graph-style file of every data file of graph 1; false without graphs.
    bool SaveGraphStyles() override;
    // The same for a save the user asked for: a companion file that cannot be written is told in a box
    // (its name and the system's reason).
    bool SaveGraphStylesOrTell();
    // Opens the file in the layout its companion file records; false (the window unchanged) when
    // there is none or none of its records names variables.
    bool LoadFileWithGraphStyle(const std::string& fileName);
    // The window's content, graph by graph (setup and data files, text conversions left out), and
    // the graph count; loading rebuilds the window from a context unless it shows the same already.
    void SaveToContext(TGraphWinContext* context) const;
    void LoadFromContext(const TGraphWinContext* context);
    // The live refresh: each graph reads the points its files gained, without rescaling; the files that
    // another took the place of are read again whole and named in `replaced`.
    void RefreshGraphTraces(std::vector<std::string>* replaced = nullptr);
    // Binds the window to the channel slots whose current files it shows; false when it already
    // has a slot or shows none of them.
    bool BindToChannels();
    int ChannelSlotOf() const;

    void UpdateToolbar() override;
    void BringParentToFront();

    // ---- controls (objectName = member name) ----
    QToolBar* ToolBarGraph = nullptr;     // first row
    QToolBar* ToolBarGraphRow2 = nullptr; // second row: representation and cycle/loop panels
    QWidget* pnlRepresentation = nullptr;
    QWidget* pnlCycleLoopSelection = nullptr;
    QToolButton* btnScroll = nullptr;
    QToolButton* btnCursorSnap = nullptr;
    QToolButton* btnSelection = nullptr;
    QToolButton* btnZoomIn = nullptr;
    QToolButton* btnZoomOut = nullptr;
    QToolButton* btnZoomBack = nullptr;
    QToolButton* btnAutoScale = nullptr;
    QComboBox* cmboRepresentation = nullptr;
    QToolButton* sbLess = nullptr;
    QToolButton* sbMore = nullptr;
    QComboBox* cmboCycleLoopSelection = nullptr;
    QSpinBox* neCycleLoopSelection = nullptr;
    QCheckBox* chkCycleLoopSelection = nullptr;
    std::unique_ptr<TCycleLoopManager> CycleLoopManager;
    // The selection of the "Show :" controls: every graph when all show one file, else the active one.
    void CycleLoopSelect(uint8_t kind, int32_t number, int32_t step);
    // Whether the selected trace of the active graph shows what the "Show :" controls choose.
    bool CycleLoopSelectionShown() const;
    QMenu* popupMnuAutoScale = nullptr;
    std::array<QWidget*, 4> PanelGraph{};
    std::string LastScaleCaption;
    // The analysis tools' drop-down; the button repeats the last item chosen and shows its picture
    // (AnalysisMenu.cpp).
    QToolButton* btnAnalysis = nullptr;
    QMenu* popupMnuAnalysis = nullptr;
    std::string LastAnalysisCaption;
    // Shows the entries the program offers (its mode and build switches), as the menu drops down.
    void popupMnuAnalysisPopup();
    // The buttons set to the items last chosen in any window (the user settings' captions): the analysis
    // button to that item (Linear Fit when none is offered), the autoscale button to its item (All).
    void RestoreToolButtons();

    // ---- what a graph asks of its window ----
    uint8_t MouseMode() const override { return Mode; }
    int GraphIndex(const TTeeGraph* graph) const override;
    bool ShowFileSelection(TTeeGraph* graph) override;
    bool AddFilesFromDialog(TTeeGraph* graph) override;
    void ShowDataFile(TTeeGraph* graph) override;
    void FillRepresentationList() override;
    bool IsFileRunning(const std::string& fileName) const override;
    bool IsInActiveForm() const override;
    int ActiveGraphSlot() const override { return ActiveIndex; }
    void UpdateCycleLoopControls() override;
    void CycleLoopChanged(TChartTrace* trace) override;
    std::string RepresentationText() const override;
    std::vector<QRect> ControlsOnScreen() const override;
    // Never narrower than its tool bars: a splitter beside the window stops where a button of theirs
    // would fold into the overflow arrow.
    QSize minimumSizeHint() const override;
    void RequestMouseMode(uint8_t mode) override { SetMouseMode(mode); }

signals:
    void Closed(TTeeGraphWin* window);

protected:
    // Closing writes the companion files first; the window never refuses to close.
    void closeEvent(QCloseEvent* event) override;
    // The rows and columns of graphs back to halves.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The companion files of SaveGraphStyles; the first that could not be written and why in `failure`.
    bool WriteGraphStyles(std::pair<std::string, std::string>* failure);
    // The representation box as wide as its longest name (see the .cpp).
    void FitRepresentationBox();
    void LayoutGraphs();
    void RunOnActive(int chartCommand);
    // The autoscale button repeats this item from now on, in this window and, through the user
    // settings, in the windows opened later.
    void SetLastScaleItem(QAction* item);
    // The button takes the item's picture and caption (the user settings left as they are).
    void ShowLastScaleItem(QAction* item);
    // The lower row half the window's height and the right-hand graphs half its width again.
    void ResizeGraphs();
    void ResizeGraphsSoon(); // once the events now queued are handled
    void BuildAnalysisMenu();
    void SetLastAnalysisItem(QAction* item);
    // The button takes the item's picture and caption (the user settings left as they are).
    void ShowLastAnalysisItem(QAction* item);

    std::array<TTeeGraph*, 4> Graphs{};
    uint8_t Mode = kMouseScroll;
    QSplitter* Rows = nullptr;
    QSplitter* Upper = nullptr;
    QSplitter* Lower = nullptr;
    bool ClosePending = false;
};

} // namespace lu::graphs
