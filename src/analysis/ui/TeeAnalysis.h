#pragma once
// The analysis window: a floating, non-modal tool window with one page per analysis tool (page index =
// tool number) and a row of buttons that every page shares. The graph windows open it on a tool's page;
// Calculate runs the page's tool on the marked points of the active trace; Copy and Save turn the page
// into its results text. The window exists while shown and is freed when it closes.
#include <QWidget>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultsText.h"
#include "graphs/model/Trace.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace lu::graphs {
class TTeeGraph;
class TChartTrace;
} // namespace lu::graphs

namespace lu::analysis {

// The selection labels of a page (lbTraceName_<suffix>, lbCursor1Index_<suffix>, ...).
struct TSelectionLabels {
    QLabel *TraceName = nullptr, *Cursor1Index = nullptr, *Cursor1X = nullptr, *Cursor1Y = nullptr;
    QLabel *Cursor2Index = nullptr, *Cursor2X = nullptr, *Cursor2Y = nullptr, *NbPts = nullptr;
    TSelectionTexts Texts() const;
    void Clear(const QString& text);
};

// The common base of the tool pages.
class TAnalysisPage : public QWidget {
public:
    TAnalysisPage(int tool, QWidget* parent);
    int Tool() const { return ToolNumber; }
    // Shows "...." in the selection and result labels.
    virtual void ClearResults() {}
    // The page's results block (only the final empty line when the tool has none).
    virtual TTextLines ResultsText(const std::string& date) const;

protected:
    QVBoxLayout* Layout = nullptr;
    // Adds a "caption value" row whose value label is named `name` and shows `initial`.
    QLabel* AddValueRow(const char* caption, const QString& name, const char* initial);
    TSelectionLabels AddSelectionBox(const QString& suffix);

private:
    int ToolNumber;
};

class TLineFitPage : public TAnalysisPage {
public:
    explicit TLineFitPage(QWidget* parent);
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    TSelectionLabels Selection;
    QLabel *lbSlope_LF = nullptr, *lbOffset_LF = nullptr, *lbCorrelation_LF = nullptr;
};

class TTeeAnalysisFrm : public QWidget {
public:
    explicit TTeeAnalysisFrm(QWidget* parent = nullptr);
    ~TTeeAnalysisFrm() override;

    void SetupToolPage(int tool);
    int CurrentTool() const;
    TAnalysisPage* Page(int tool) const;
    // Runs the current page's tool; `autoCalc` after a cursor drop.
    void Calculate(bool autoCalc);
    bool Calculating() const { return FCalculating; }
    void GetResultsText(TTextLines& list) const;
    void EnableButtons(bool enabled, int tool);

    QStackedWidget* Notebook1 = nullptr;
    QPushButton *btCalculate = nullptr, *btMinimize = nullptr, *btCopyRes = nullptr, *btSave = nullptr,
                *btClose = nullptr, *btStop = nullptr, *btPseudoCapa = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool CalculateLineFit(graphs::TTeeGraph* graph, graphs::TChartTrace* trace);
    void CopyResults();
    void SaveResults();
    bool FCalculating = false;
    bool SaveWarned = false;
};

// The open analysis window, or nullptr.
TTeeAnalysisFrm* AnalysisWindow();
// Opens the window on a tool's page; false when refused (switched-off tools silently).
bool ShowAnalysis(int tool);
// The open window's calculation again (after a cursor drop: automatic).
void AnalysisCalculate(bool autoCalc);
// The open window's selection-dependent pages refreshed.
void UpdateAnalysisSelection();

// The active graph and trace of the graph windows; warns "No graph selected !" / "No trace selected !".
bool GetActiveGraphAndTrace(graphs::TTeeGraph*& graph, graphs::TChartTrace*& trace, bool traceOptional);
// Shows the points taken from a trace in a page's selection labels; the unit texts come back.
void ShowSelectionInfo(graphs::TChartTrace* trace, const std::vector<graphs::TTraceValue>& points,
                       const TSelectionLabels& labels, std::string& xUnit, std::string& yUnit,
                       std::string& ratioUnit, std::string& productUnit);
// Whether the chart axes that carry the trace's X and Y are logarithmic.
void GetTraceLogModes(graphs::TChartTrace* trace, bool& logX, bool& logY);

} // namespace lu::analysis
