#pragma once
// The common base of the analysis window's tool pages, and the selection labels that most pages show.
// The window dispatches to a page: its calculation, its minimisation, its settings, its circuit combo
// (which follows the user between the impedance pages) and its part of the results text. Pages of
// later subsystems derive from it and reach the window through the analysis services' page factories.
#include <QPointer>
#include <QWidget>

#include "analysis/AnalysisSession.h"
#include "analysis/ResultsText.h"
#include "graphs/model/AnalysisTarget.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace lu::analysis {

class TTeeAnalysisFrm;

// What a result label shows while nothing is computed.
inline constexpr const char* kNotComputed = "xxxx";
// A label's text in Windows-1252 (empty without a label).
std::string LabelText(const QLabel* label);

// The selection labels of a page (lbTraceName_<suffix>, lbCursor1Index_<suffix>, ...).
// The captions of a selection box's trace, first point, last point and point count rows.
struct TSelectionCaptions {
    const char* Trace = "trace:";
    const char* From = "from point:";
    const char* To = "to point:";
    const char* Total = "total points =";
};

struct TSelectionLabels {
    QLabel *TraceName = nullptr, *Cursor1Index = nullptr, *Cursor1X = nullptr, *Cursor1Y = nullptr;
    QLabel *Cursor2Index = nullptr, *Cursor2X = nullptr, *Cursor2Y = nullptr, *NbPts = nullptr;
    TSelectionTexts Texts() const;
    void Clear(const QString& text);
};

// Adds to the box's layout a "caption value" row whose caption starts with a Greek letter in italics (none
// when null); the value label is named `name` and shows "xxxx".
QLabel* AddGreekValueRow(QWidget* box, QVBoxLayout* layout, QChar letter, const char* caption,
                         const QString& name);

// The labels of the page that show a unit with a sign the ASCII-only systems cannot show (micro, squared,
// plus-minus, degree Celsius): what a page's `UnitLabels` gives when all of its unit labels are to change.
std::vector<QLabel*> LabelsWithUnitSigns(const QWidget* page);

// The frequency list of the simulation pages: first and last frequency with their units, the number of
// points and whether it counts per decade, and the spacing.
struct TFrequencyListNames {
    const char* UnitFi;
    const char* UnitFf;
    const char* NOption;
    const char* Spacing;
};
struct TFrequencyListControls {
    QComboBox* UnitFi = nullptr;
    QComboBox* UnitFf = nullptr;
    QComboBox* NOption = nullptr; // "per decade", "from fi to ff"
    QComboBox* Spacing = nullptr; // "Logarithm", "Linear"
};
// Makes the four combo boxes (on `parent`, named as told) and lays them out with the caller's three edits
// in the rows "fi :", "ff :", "N :" and "spacing :".
QGridLayout* BuildFrequencyListGrid(QWidget* parent, QWidget* fi, QWidget* ff, QWidget* n,
                                    const TFrequencyListNames& names, TFrequencyListControls& controls);

// A long tool lets messages through between its stages, and the user may meanwhile close the window of the
// graph it works on, remove the graph or remove its trace. True while the graph is open and still holds the
// trace (any graph content when no trace is given); once false, the tool ends as if stopped and touches
// neither again.
bool GraphStillShows(const graphs::TAnalysisGraphRef& graph, const graphs::IAnalysisTrace* trace);

// The graph of a fit that stops through the stop token: `StillShown` stays true while GraphStillShows
// does; the first time it is not, the fit is asked to stop.
class TFitGraphWatch {
public:
    TFitGraphWatch(TStopToken& stop, graphs::IAnalysisGraph* graph, const graphs::IAnalysisTrace* trace);
    bool StillShown();
    bool Gone() const { return FGone; }

private:
    TStopToken& Stop;
    graphs::TAnalysisGraphRef Graph;
    const graphs::IAnalysisTrace* Trace;
    bool FGone = false;
};

// The client width of the plain pages and of the Tafel page.
inline constexpr int kPlainPageWidth = 193, kTafelPageWidth = 234;

class TAnalysisPage : public QWidget {
public:
    // The session outlives the page.
    TAnalysisPage(TAnalysisSession& session, int tool, QWidget* parent);
    int Tool() const { return ToolNumber; }
    TAnalysisSession& AnalysisSession() const { return Session; }

    // Runs the tool on the active graph and trace (the trace may be nullptr for the simulations); true
    // when it produced results. A page without a tool produces nothing.
    virtual bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                           graphs::IAnalysisTrace* trace, bool autoCalc);
    // The page's minimisation; the pages without one beep.
    virtual void Minimize(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                          graphs::IAnalysisTrace* trace);
    // The window's "PseudoC" button (shown on the Z Fit page only).
    virtual void PseudoCapacitance() {}
    // Copies the page's controls into the tool's saved settings before they are written; false when
    // they cannot be read (nothing is written then).
    virtual bool StoreSettings() { return true; }
    // Fills the controls from the tool's saved settings (at the window's creation).
    virtual void LoadSettings() {}
    // The circuit combo of the impedance pages, else nullptr.
    virtual QComboBox* CircuitCombo() const { return nullptr; }
    // The page's refresh after the marked points or the active graph changed.
    virtual void UpdateSelection() {}
    // The window turned to this page (the CV pages refresh their example labels).
    virtual void PageShown() {}
    // The client width of the window on this page.
    virtual int ClientWidth() const { return kPlainPageWidth; }
    // Shows "...." in the selection and result labels.
    virtual void ClearResults() {}
    // The page's results block (only the final empty line when the tool has none).
    virtual TTextLines ResultsText(const std::string& date) const;
    // Whether Save may append the page's block; false with the reason when the page shows nothing a block
    // can hold as it is (a circuit the page refused, for instance).
    virtual bool ResultsSavable(std::string& reason) const {
        (void)reason;
        return true;
    }
    // The unit labels that the window writes in ASCII on systems that ask for it.
    virtual std::vector<QLabel*> UnitLabels() const { return {}; }
    // Fixes the seed of the noise the page's simulation adds (tests: each run otherwise seeds it from the
    // clock); false for a page that adds no noise.
    virtual bool SeedNoise(uint32_t seed) {
        (void)seed;
        return false;
    }

protected:
    TAnalysisSession& Session;
    QVBoxLayout* Layout = nullptr;
    // Adds a "caption value" row whose value label is named `name` and shows `initial`.
    QLabel* AddValueRow(const char* caption, const QString& name, const char* initial);
    TSelectionLabels AddSelectionBox(const QString& suffix, const TSelectionCaptions& captions = {});

private:
    int ToolNumber;
};

} // namespace lu::analysis
