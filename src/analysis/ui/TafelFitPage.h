#pragma once
// The Tafel Fit page: the Tafel construction on two ranges of a log|I| vs. Ewe (or Ewe vs. log|I|)
// trace, the Butler-Volmer simplex fit of the marked points, and the corrosion rate from Icorr.
#include <string>

#include "analysis/ui/AnalysisPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::analysis {

class TTafelFitPage : public TAnalysisPage {
public:
    TTafelFitPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void Minimize(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                  graphs::IAnalysisTrace* trace) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    int ClientWidth() const override { return kTafelPageWidth; }
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    std::vector<QLabel*> UnitLabels() const override;

    void ShowTafelResults(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace, int32_t first,
                          int32_t last, double ecorr, double icorr, double bc, double ba, double chiSquare);
    void UpdateCorrosionRate();

    // The ranges the last Calculate fitted its two lines to, as potentials, and whether it chose them.
    QLabel* lbRanges_TA = nullptr;
    QLabel *lbTraceName_TA = nullptr, *lbChi2_TA = nullptr, *lbChiN_TA = nullptr, *lbCR_TA = nullptr,
           *lblEcorrUnit = nullptr, *lblIcorrUnit = nullptr, *lblSurfaceUnit_TA = nullptr;
    foundation::TNumEdit *neEcorr_TA = nullptr, *neIcorr_TA = nullptr, *neBa_TA = nullptr, *neBc_TA = nullptr,
                         *neSurfaceArea_TA = nullptr, *neDensity_TA = nullptr, *neEqWeight_TA = nullptr,
                         *neFtol_TA = nullptr, *neFuncMax_TA = nullptr;
    QCheckBox *cbSelEcorr_TA = nullptr, *cbSelIcorr_TA = nullptr, *cbSelBa_TA = nullptr,
              *cbSelBc_TA = nullptr;
    QComboBox* CRunit_TA = nullptr;
    QGroupBox *gbMinimizeParam_TA = nullptr, *grpBxResults_TA = nullptr;
    QPushButton* bDefault_TA = nullptr;

private:
    void EnableTafelControls(TTeeAnalysisFrm& window, bool enable);
    // `lowest` receives the potential (displayed unit) of the smallest |I| the ranges were found around.
    bool MarkTafelRanges(graphs::IAnalysisTrace* trace, bool reprA, double volt, double& lowest);
};

} // namespace lu::analysis
