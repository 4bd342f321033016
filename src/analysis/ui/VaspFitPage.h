#pragma once
// The VASP Fit page: Rp against the sine amplitude compared with (Calculate) or fitted to (Minimize)
// the Butler-Volmer law of the corrosion simulation, the model curve written as "_VASPfit" and shown.
#include <functional>

#include "analysis/ui/AnalysisPage.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"

class QGroupBox;
class QRadioButton;

namespace lu::analysis {

class TParameterGrid;

class TVaspFitPage : public TAnalysisPage {
public:
    TVaspFitPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void Minimize(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                  graphs::IAnalysisTrace* trace) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;

    bool CalculateVaspFit(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                          graphs::IAnalysisTrace* trace, bool minimize);
    void SetVaspSettings(const TRpSinAmplSettings& s, bool full);
    void GetVaspSettings(TRpSinAmplSettings& s) const;
    void UseBetaChanged(bool useBeta, bool converting);

    // Called after each display of a Minimize (tests press Stop there).
    std::function<void()> OnDisplay;

    TParameterGrid* GridParam_RS = nullptr;
    QRadioButton *rbUseBeta_RS = nullptr, *rbUseB_RS = nullptr;
    QLabel *lChi2_RS = nullptr, *lChiN_RS = nullptr, *lIter_RS = nullptr;
    QGroupBox* gbFit_RS = nullptr;
    TSelectionLabels Selection;

private:
    // The form of the coefficients shown (beta in mV, or b in V-1).
    bool ShownBeta = true;
};

} // namespace lu::analysis
