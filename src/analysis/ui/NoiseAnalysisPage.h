#pragma once
// The Noise Analysis page: its method and drift settings, the selection and the results, and the calculation
// over the selection or cycle by cycle with the trend, spectrum and per-cycle result files.
#include "analysis/ui/AnalysisPage.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace lu::analysis {

struct TNoiseBlock;

class TNoiseAnalysisPage : public TAnalysisPage {
public:
    TNoiseAnalysisPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    void cmboMethod_ENAChange();
    // The page's settings can be edited (the window and MEM order only for the methods using them) and
    // the window's buttons used; off while a calculation runs.
    void EnableENAControls(bool enabled);
    // The block's cycle and results in the labels.
    void ShowNoiseBlock(const TNoiseBlock& block);

    TSelectionLabels Selection;
    QComboBox *cmboEweTimeDeriveCorr_ENA = nullptr, *cmboITimeDeriveCorr_ENA = nullptr,
              *cbCycleSel_ENA = nullptr, *cmboMethod_ENA = nullptr, *cmboApoWin_ENA = nullptr;
    QSpinBox* neMEMorder_ENA = nullptr;
    QLabel *lbCycleNum_ENA = nullptr, *lbEweAver_ENA = nullptr, *lbIAver_ENA = nullptr,
           *lbStdDevEwe_ENA = nullptr, *lbStdDevI_ENA = nullptr, *lbRn_ENA = nullptr;
};

} // namespace lu::analysis
