#pragma once
// Page 10 of the analysis window, "Z Fit": a circuit evaluated at the frequencies of the analysed points
// of an impedance trace, with the values of the page's grid. The curve is written beside the data file
// (suffix "_zfit") and shown over the data; two chi-square sums say how far the two are apart. The
// minimisations adjust the grid's selected values (they plug in through Minimize).
#include "analysis/ui/AnalysisPage.h"
#include <optional>
#include <vector>
#include <string>

#include <QPointer>

#include "simulation/ZFit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lu::foundation {
class TNumEdit;
}
namespace lu::analysis {
class TParameterGrid;
}

namespace lu::simulation {

class TZFitMinimizer;
struct TSimulationSession;

class TZFitPage : public analysis::TAnalysisPage {
public:
    TZFitPage(analysis::TAnalysisSession& session, TSimulationSession& simulation, QWidget* parent);
    bool Calculate(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                   graphs::IAnalysisTrace* trace, bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    QComboBox* CircuitCombo() const override { return cModel_ZF; }
    int ClientWidth() const override;
    void ClearResults() override;
    // Other data analysed (another file, trace or cycle, other points marked, the file replaced): the
    // results of the data evaluated are cleared and the selection shows the data analysed now.
    void UpdateSelection() override;
    analysis::TTextLines ResultsText(const std::string& date) const override;
    // Not with a circuit the page refuses (too long, or not a circuit): no block could hold it as shown. Nor
    // once the data analysed changed since the evaluation: the block would give the values and the grid's
    // deviations of a fit under the selection of other data.
    bool ResultsSavable(std::string& reason) const override;

    // The evaluation of a circuit against the analysed points (model nullptr: the combo's circuit with
    // the grid's values). True when the result was written and shown.
    bool CalculateZFit(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                       graphs::IAnalysisTrace* trace, bool calculateFlag, bool sumWeightOne,
                       bool sumWeightModulus, bool showChiSquare, const TCircuitModel* model,
                       bool savePerCycle = false, int32_t firstCycle = 0, int32_t cycle = 0);
    // The grid filled for the combo's circuit (or the model's values), the selection and sign columns
    // refilled when asked.
    void FillZFitParamGrid(const TCircuitModel* model, bool fillSign, bool fillSelection);
    void ShowZFitChiSquare();
    void cModel_ZFClick();
    void RefreshCircuitCombo();
    // Runs the circuit model editor on the page's circuit; the combo and grid are refilled after OK.
    void bEditModel_ZFClick();
    // The pseudo-capacitance window on the page's circuit and values.
    void PseudoCapacitance() override;
    void cmboStopIterOption_ZFClick();
    void UpdateRandomizeCycle();
    // The randomize count in the window colour when the method draws at random, else in the button face.
    void PaintRandomizeIterations();

    // Minimize, or Stop while a minimisation runs: the ticked parameters adjusted by the chosen method,
    // for the current cycle or cycle by cycle.
    void Minimize(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                  graphs::IAnalysisTrace* trace) override;
    void EnableZFitControls(analysis::TTeeAnalysisFrm& window, bool on);
    // The seed of Randomize (the clock's when none).
    std::optional<uint32_t> RandomSeed;
    // The graph that shows the fitted parameters of a cycle-by-cycle run, kept between runs.
    graphs::TAnalysisGraphRef ZFitParamGraph;

    analysis::TSelectionLabels Selection;
    QLabel* lCycleNum0_ZF = nullptr;
    QComboBox* cModel_ZF = nullptr;
    analysis::TParameterGrid* GridParam_ZF = nullptr;
    QPushButton *bEditModel_ZF = nullptr, *bShowCircuit_ZF = nullptr, *btPseudoCapa = nullptr,
                *Button1 = nullptr;
    QComboBox *cMethod_ZF = nullptr, *cmboStopIterOption_ZF = nullptr, *cChi2Weight_ZF = nullptr;
    QComboBox *cbCycle_ZF = nullptr, *cbRandomizeCycle_ZF = nullptr;
    QLineEdit* tStopIter_ZF = nullptr;
    foundation::TNumEdit* neNbIterRand_ZF = nullptr;
    QLabel *lChi2_ZF = nullptr, *lChiN_ZF = nullptr, *lNbIt_ZF = nullptr, *lCycleNum_ZF = nullptr;
    // What the last fit left out of the data and what its values say of themselves (a value of no
    // physical meaning, one at a limit).
    QLabel* lNote_ZF = nullptr;
    // The analysed points measured beyond a range, which the fit leaves aside (empty when none).
    QLabel* lAside_ZF = nullptr;

    // The chi-square sums of the last evaluation (kept for the weight combo).
    TZFitChiSquares ChiSquares;

private:
    TSimulationSession& Simulation;
    // The circuit the grid was last filled for: the same circuit picked again keeps the grid (the fitted
    // values and their deviations).
    std::string GridCircuit;
    // The grid holds values the user entered (a circuit picked or typed, a value typed), which no fit has
    // reached since: every note the page shows of them says so, and so does the block Save appends.
    bool ValuesEntered = true;
    // The values of a fit cut short (stopped, or ended by a write that failed): what they are, said by every
    // note the page shows of them (a Calculate of them too) until a fit or the user puts others in the grid.
    std::string CutShortClause;
    void ShowEnteredValues();
    // The chi-square sums and the count go with what they described (the circuit, a value, the points).
    void ClearZFitResults();
    // The data an evaluation takes as they stand: the graph, the trace, its file (and how often another
    // file took its place there) and the points (indexes in the data file).
    struct TAnalysedData {
        graphs::TAnalysisGraphRef Graph;
        const graphs::IAnalysisTrace* Trace = nullptr;
        std::string File;
        int32_t FileChanges = 0;
        std::vector<int32_t> Points;
    };
    static TAnalysedData AnalysedDataOf(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace);
    // The data the selection and the results shown describe, once an evaluation showed any; whether an
    // evaluation took them (not when the page only followed the data analysed since).
    std::optional<TAnalysedData> ShownData;
    bool ShownDataEvaluated = false;
    // The note of the values the grid shows: `note`, after the clause of entered values or of a fit cut
    // short when they are.
    void ShowZFitNote(const std::string& note);
    struct TZFitRun;
    bool PrepareZFit(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph*& graph,
                     graphs::IAnalysisTrace*& trace, TZFitRun& run);
    bool FitZCycle(analysis::TTeeAnalysisFrm& window, TZFitRun& run, int32_t cycle);
    // Appends the cycle's block to the results file of the data; a failure is kept for the run's end.
    void SaveCycleResults(analysis::TTeeAnalysisFrm& window, TZFitRun& run, int32_t cycle);
    bool PrepareZFitCycle(TZFitRun& run, int32_t cycle, TMeasuredImpedance& measured);
    // Takes the points measured beyond a range out of the analysed ones and shows which; throws when none
    // is left.
    void LeavePointsAside(graphs::TTrace& trace, graphs::TTraceValueDynArray& points);
    // Whether the run's graph and trace are still there; when not, the run is stopped.
    bool ZFitRunAlive(TZFitRun& run);
    void RestoreZFitScales(TZFitRun& run);
    // Every graph that shows the fitted-parameters file of a cycle-by-cycle run reloads it.
    void ReloadZFitParamFile(const TZFitRun& run);
    bool ReadStopValue(double& tolerance, int32_t& limit);
    void ShowZFitDeviations(const std::vector<double>& deviations);
    bool ZFitStopCycles = false;
    TZFitMinimizer* RunningFit = nullptr;
    // The files the running cycle-by-cycle minimisation writes a cycle at a time (null otherwise).
    TZFitCycleFiles* RunCycleFiles = nullptr;

    int StopOption = 1;
    float ErrRel = 0.001f;
    int32_t NbIt = 5000;
};

analysis::TAnalysisPage* MakeZFitPage(analysis::TAnalysisSession& session, TSimulationSession& simulation,
                                      QWidget* parent);

} // namespace lu::simulation
