#pragma once
// Page 26 "CV Fit" of the analysis window: the mechanism controls of the CV Sim page with one check box
// per fittable parameter, the selected points of the measured voltammogram and the fit's stop options.
// Calculate simulates the marked range of the active trace with the shown parameters; Minimize fits the
// ticked ones. Each display writes the simulated currents as the trace's "_cvfit" result file.
#include "analysis/ui/AnalysisPage.h"
#include "simulation/CVFit.h"
#include "simulation/ui/CVMechanismControls.h"

#include <array>

class QCheckBox;

namespace lu::simulation {

struct TSimulationSession;

class TCVFitPage : public analysis::TAnalysisPage {
public:
    TCVFitPage(analysis::TAnalysisSession& session, TSimulationSession& simulation, QWidget* parent);

    bool Calculate(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                   graphs::IAnalysisTrace* trace, bool autoCalc) override;
    void Minimize(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                  graphs::IAnalysisTrace* trace) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    void PageShown() override;
    int ClientWidth() const override;

    void ReadCVfitSelection();
    void ShowCVfitSelection();
    bool CalculateCVfit(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace, bool fit, bool quiet);
    void EnableCVfitPage(bool enable, bool fit);
    void bDefaultFitOpt_CVFClick();
    void bExample_CVFClick();
    // The example label: "(" + number + ") - " + title when the mechanism matches an example.
    void TimerCVfitEx_CVFTimer();

    TCVMechanismControls Mech;
    // The check boxes by parameter index (cb_E1_E0_CVF ... cb_Cdl_CVF).
    std::array<QCheckBox*, kCVfitParamCount> cbParam{};
    foundation::TNumEdit *neMaxIT_CVF = nullptr, *neMaxH_CVF = nullptr, *neMaxM_CVF = nullptr,
                         *neMaxS_CVF = nullptr, *neftol_CVF = nullptr;
    QPushButton* bDefaultFitOpt_CVF = nullptr;
    QLabel *lChi2_CVF = nullptr, *lChiN_CVF = nullptr, *lNbIt_CVF = nullptr, *lDuration_CVF = nullptr,
           *lErrRel_CVF = nullptr;
    // After a fit: each fitted value with its standard error, one a line, and what its end says ("" when
    // it lies at the noise of the data).
    QLabel *lDev_CVF = nullptr, *lNote_CVF = nullptr;
    analysis::TSelectionLabels Selection;

private:
    TSimulationSession& Simulation;
    bool FReading = false;
};

analysis::TAnalysisPage* MakeCVFitPage(analysis::TAnalysisSession& session, TSimulationSession& simulation,
                                       QWidget* parent);

} // namespace lu::simulation
