#pragma once
// The analysis window: a floating, non-modal tool window with one page per analysis tool (page index =
// tool number) and a row of buttons that every page shares. The graph windows open it on a tool's page;
// Calculate runs the page's tool on the marked points of the active trace; Copy and Save turn the page
// into its results text. The window exists while shown and is freed when it closes.
#include <QElapsedTimer>
#include <QMargins>
#include <QPoint>
#include <QWidget>

#include <array>
#include <vector>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultsText.h"
#include "analysis/ui/AnalysisPage.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace lu::analysis {

class TLineFitPage : public TAnalysisPage {
public:
    TLineFitPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    TSelectionLabels Selection;
    QLabel *lbSlope_LF = nullptr, *lbOffset_LF = nullptr, *lbCorrelation_LF = nullptr;
};

class TTeeAnalysisFrm : public QWidget {
public:
    // The session outlives the window.
    explicit TTeeAnalysisFrm(TAnalysisSession& session, QWidget* parent = nullptr);
    TAnalysisSession& AnalysisSession() const { return Session; }
    ~TTeeAnalysisFrm() override;

    void SetupToolPage(int tool);
    int CurrentTool() const;
    TAnalysisPage* Page(int tool) const;
    // Runs the current page's tool; `autoCalc` after a cursor drop.
    void Calculate(bool autoCalc);
    bool Calculating() const { return FCalculating; }
    void GetResultsText(TTextLines& list) const;
    void EnableButtons(bool enabled, int tool);
    // Shows "...." in the selection and result labels of the measuring pages (Line Fit, Circle Fit,
    // Integral, Min Max, Rp Fit, Tafel Fit, Peak and Wave Analysis, Noise Analysis) before a calculation;
    // the other pages keep their results.
    void ClearResultLabels();
    // The Minimize button: the page's minimisation on the active graph and trace.
    void btMinimizeClick();
    // Save: the current page's results block appended to the fit results file of ResultsSourceFile.
    void SaveResults();
    // Copies a page's controls into its tool's settings; false for a tool without settings.
    bool GetToolSettings(int tool);
    // Whether the tool's page was shown since the window was created (its settings are written at close).
    bool ToolShown(int tool) const;
    // Whether the window has settled where the program and the window manager put it: a move of the
    // window system from now on is the user's.
    bool Settled() const { return FSinceProgramMove.isValid() && FSinceProgramMove.elapsed() >= kSettleMs; }
    static constexpr qint64 kSettleMs = 1500;

    QScrollArea* sbPages = nullptr; // holds Notebook1
    QStackedWidget* Notebook1 = nullptr;
    QPushButton *btCalculate = nullptr, *btMinimize = nullptr, *btCopyRes = nullptr, *btSave = nullptr,
                *btClose = nullptr, *btStop = nullptr, *btPseudoCapa = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Where the window is put: by the program (its placement, the screen fit), by the window manager
    // as it frames and places the window, or by the user.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TAnalysisSession& Session;
    void ShowToolPage(int tool);
    // The window sized for the tool's page and its buttons, inside the screen (the page scrolls there).
    void ResizeToPage(int tool);
    QWidget* plButtons = nullptr;
    void WriteToolSettings();
    void CopyResults();
    bool FCalculating = false;
    bool FMinimizing = false; // a page's Minimize runs (and may let messages through)
    // Where the window opens: where the user put it (now, or in an earlier session, as saved), else
    // beside the active graph each time a page is opened. Only a place the user chose is saved.
    bool FUserPlaced = false;
    // A move counts as the user's only when the window system makes it once the window has settled
    // (kSettleMs after the program last moved, resized or showed it: the window manager answers the
    // program's requests, framing, placing and keeping the window on the screen, a moment later, on a
    // loaded machine long after) and puts the window away from every place the program or the window
    // manager gave it (an answer to an earlier request may come late).
    std::vector<QPoint> FProgramPlaces;
    QElapsedTimer FSinceProgramMove;
    void ProgramPlaced();
    bool AwayFromProgramPlaces() const;
    void PlaceBesideActiveGraph();
    // The window manager's decoration the last placement counted on (before the window is framed, the
    // one expected): a frame that turns out otherwise (a main window maximised without borders, a taller
    // title bar) would lie where the placement did not mean it, over a control or the points, or be
    // pushed back into the screen; once framed, the window is placed again (LookForFrame).
    QMargins FPlacedDecoration;
    int FFrameLooks = 0;
    void LookForFrame();
    std::array<bool, kAnalysisToolCount> FToolShown{};
    friend bool ShowAnalysis(TAnalysisSession& session, int tool, QWidget* owner);
};

// The open analysis window, or nullptr.
TTeeAnalysisFrm* AnalysisWindow();
// Frees the open window without the closing steps (the program's end).
void ReleaseAnalysisWindow();
// Opens the window on a tool's page; false when refused (switched-off tools silently). A window made now
// is a tool window of `owner` (the main window): in front of it, without blocking it.
bool ShowAnalysis(TAnalysisSession& session, int tool, QWidget* owner = nullptr);
// The open window's calculation again (after a cursor drop: automatic).
void AnalysisCalculate(bool autoCalc);
// The open window's selection-dependent pages refreshed.
void UpdateAnalysisSelection();
// The results of the open window's current tool, one line after the other; false without the window.
bool AnalysisWindowResultsText(std::string& text);

// The active graph and trace of the graph windows; warns "No graph selected !" / "No trace selected !".
bool GetActiveGraphAndTrace(const graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph*& graph,
                            graphs::IAnalysisTrace*& trace, bool traceOptional);
// A trace of the data file in the graph (the name as the user opened it), or nullptr.
graphs::IAnalysisTrace* FindTraceByFileName(graphs::IAnalysisGraph* graph, const std::string& fileName);
// Moves an analysis from the last result trace to the trace of the data file it was made from.
void FindResultTrace(const TAnalysisResultFiles& results, graphs::IAnalysisGraph* graph,
                     graphs::IAnalysisTrace*& trace);
// Moves an analysis from a curve a tool wrote (a result file named after a data file the graph also shows,
// "cell_tafel.kxp" beside "cell.kxr") to the trace of that data file: a tool that shows its trace alone in
// another representation then keeps the measured data, not the written curve.
void FindMeasuredTrace(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace*& trace);
// Shows the points taken from a trace in a page's selection labels; the unit texts come back.
void ShowSelectionInfo(graphs::IAnalysisTrace* trace, const std::vector<graphs::TTraceValue>& points,
                       const TSelectionLabels& labels, std::string& xUnit, std::string& yUnit,
                       std::string& ratioUnit, std::string& productUnit);
// Whether the chart axes that carry the trace's X and Y are logarithmic.
void GetTraceLogModes(graphs::IAnalysisTrace* trace, bool& logX, bool& logY);

} // namespace lu::analysis
