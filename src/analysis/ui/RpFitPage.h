#pragma once
// The Rp Fit page: the polarisation resistance around Ecorr of an I vs. Ewe trace, with the
// Stern-Geary corrosion current of the two Tafel coefficients entered.
#include "analysis/ui/AnalysisPage.h"

namespace lu::foundation {
class TNumEdit;
}

namespace lu::analysis {

class TRpFitPage : public TAnalysisPage {
public:
    TRpFitPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    std::vector<QLabel*> UnitLabels() const override;

    foundation::TNumEdit *neRange_RP = nullptr, *neBetac_RP = nullptr, *neBetaa_RP = nullptr;
    QLabel *lbRp_RP = nullptr, *lbEcorr_RP = nullptr, *lbIcorr_RP = nullptr, *lbCorrelation_RP = nullptr;
    QLabel* lRangeUnit_RP = nullptr;
    TSelectionLabels Selection;
};

} // namespace lu::analysis
