#pragma once
// Page 11 of the analysis window, "Z Sim": the impedance of a circuit over a frequency range, written
// as "Zsim.kxr" in the data folder and shown in the graph. No trace is needed.
#include "analysis/ui/AnalysisPage.h"
#include <string>

class QComboBox;
class QPushButton;

namespace lu::foundation {
class TNumEdit;
}
namespace lu::analysis {
class TParameterGrid;
}

namespace lu::simulation {

struct TSimulationSession;

class TZSimPage : public analysis::TAnalysisPage {
public:
    TZSimPage(analysis::TAnalysisSession& session, TSimulationSession& simulation, QWidget* parent);
    bool Calculate(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                   graphs::IAnalysisTrace* trace, bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    QComboBox* CircuitCombo() const override { return cModel_ZS; }
    int ClientWidth() const override;
    analysis::TTextLines ResultsText(const std::string& date) const override;
    // Not with a circuit the page refuses (too long, or not a circuit): no block could hold it as shown.
    bool ResultsSavable(std::string& reason) const override;

    // The circuit chosen: the grid refilled, the text as the combo's hint.
    void cModel_ZSClick();
    // The circuit lists changed: the combo and the grid refilled.
    void RefreshCircuitCombo();

    foundation::TNumEdit *n_fi_ZS = nullptr, *n_ff_ZS = nullptr, *n_N_ZS = nullptr;
    QComboBox *c_unit_fi_ZS = nullptr, *c_unit_ff_ZS = nullptr, *cb_N_opt_ZS = nullptr,
              *cb_lin_log_ZS = nullptr;
    QComboBox* cModel_ZS = nullptr;
    analysis::TParameterGrid* GridParam_ZS = nullptr;
    QPushButton *bEditModel_ZS = nullptr, *bShowCircuit_ZS = nullptr;

private:
    // The circuit the grid was last filled for: the same circuit picked again keeps the values typed.
    std::string GridCircuit;
    TSimulationSession& Simulation;
};

analysis::TAnalysisPage* MakeZSimPage(analysis::TAnalysisSession& session, TSimulationSession& simulation,
                                      QWidget* parent);

} // namespace lu::simulation
