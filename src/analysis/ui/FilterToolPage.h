#pragma once
// The Filter page: the method and its parameters, the selection, and the progress of the long filters
// (the window's Stop button ends them).
#include "analysis/ui/AnalysisPage.h"
#include "foundation/GlobalTables.h"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace lu::analysis {

class TFilterToolPage : public TAnalysisPage {
public:
    TFilterToolPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    void ClearResults() override;

    foundation::TChannelFilterSettings GetFilterSettings() const;
    void SetFilterSettings(const foundation::TChannelFilterSettings& s);
    void cmboMethod_FILClick();
    void neWindow_FILExit();
    // The progress of the running filter; false asks it to stop.
    bool FilterProgress(int32_t stage, int32_t percent);

    TSelectionLabels Selection;
    QGroupBox *gb_parameters_FIL = nullptr, *gb_progression_FIL = nullptr;
    QComboBox *cmboMethod_FIL = nullptr, *cmboApoWin_FIL = nullptr, *cUnit_Fc_FIL = nullptr,
              *cUnit_FcR_FIL = nullptr;
    QStackedWidget* NbFilterParam_FIL = nullptr;
    QSpinBox *neWindow_FIL = nullptr, *neOrder_FIL = nullptr;
    QToolButton *sbWinLess_FIL = nullptr, *sbWinMore_FIL = nullptr, *sbOrderLess_FIL = nullptr,
                *sbOrderMore_FIL = nullptr;
    QWidget *pSavGol = nullptr, *pFcR = nullptr;
    QDoubleSpinBox *neFc_FIL = nullptr, *neFcR_FIL = nullptr;
    QLabel *lFrequencyInfo = nullptr, *lFcLmin_FIL = nullptr, *lfmin_FIL = nullptr, *lfmax_FIL = nullptr,
           *lStep_FIL = nullptr;
    QProgressBar *pbStep_FIL = nullptr, *pgGlobal_FIL = nullptr;

private:
    int RunningMethod = 0;
};

} // namespace lu::analysis
