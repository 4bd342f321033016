#pragma once
// The Linear Interpolation page: the selection of the active trace with its mean time step, and the
// regular grid (a sampling step or a number of points) on which Calculate resamples the selection into
// "<file>_intpl.kxp", shown in the graph.
#include "analysis/ui/AnalysisPage.h"

class QProgressBar;
class QRadioButton;
class QToolButton;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::analysis {

class TLinearInterpolationPage : public TAnalysisPage {
public:
    TLinearInterpolationPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    // The update button: the selection of the active trace, silently.
    void UpdateSelection() override;
    void ClearResults() override;

    TSelectionLabels Selection;
    QLabel *lSampling_INTPL = nullptr, *lDxStdDev_INTPL = nullptr, *lblXunit_INTPL = nullptr;
    QToolButton* sbUpdateSel_INTPL = nullptr;
    QRadioButton *rbDX_INTPL = nullptr, *rbNbPts_INTPL = nullptr;
    foundation::TNumEdit *neDX_INTPL = nullptr, *neNbPts_INTPL = nullptr;
    // The share of the file written, shown while a write runs (the window's Stop ends it).
    QProgressBar* pbWrite_INTPL = nullptr;

private:
    void EnablePage(TTeeAnalysisFrm* window, bool enabled);
    // Shows the share written and lets the window's events through (Stop among them); false once Stop
    // was pressed.
    bool WriteProgress(int32_t percent);
};

} // namespace lu::analysis
