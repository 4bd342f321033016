#pragma once
// The Subtract Files page: two files of the active graph (file 1 - file 2) and the grid on which their
// difference is taken; Calculate writes "<file 1>-<file 2>.kxp" beside file 1 and shows it.
#include <string>
#include <vector>

#include "analysis/ui/AnalysisPage.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::analysis {

class TSubtractFilesPage : public TAnalysisPage {
public:
    TSubtractFilesPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    // Refreshes the two combos from the active graph's files, keeping the files chosen.
    void UpdateSelection() override;

    QGroupBox *gbSel_DIFF = nullptr, *gb_Param_DIFF = nullptr;
    QComboBox *cmboFile1_DIFF = nullptr, *cmboFile2_DIFF = nullptr, *cbLogSpacing_DIFF = nullptr;
    QRadioButton *rbFile1Sampling_DIFF = nullptr, *rbFile2Sampling_DIFF = nullptr,
                 *rbFile12Sampling_DIFF = nullptr, *rbNbPtsSampling_DIFF = nullptr,
                 *rbTimeSampling_DIFF = nullptr;
    foundation::TNumEdit *neNbPtsSampling_DIFF = nullptr, *neTimeSampling_DIFF = nullptr;
    QCheckBox* cPtsPerDecade_DIFF = nullptr;
    QLabel* lXunit_Diff = nullptr;
    // The full name (as the user opened it) of each file offered, in the combos' order.
    std::vector<std::string> SubtractFileList;

private:
    void EnablePage(TTeeAnalysisFrm& window, bool enabled);
};

} // namespace lu::analysis
