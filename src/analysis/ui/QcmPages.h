#pragma once
// The quartz-crystal resonator pages: QCM Sim writes the response over a frequency range into
// "QCMsim.kxr"; QCM Fit compares the response with a trace (Calculate) or adjusts the ticked
// parameters to it by the chosen method (Minimize). Both are kept closed by their build switches.
#include <optional>

#include "analysis/Qcm.h"
#include "numerics/VrRandom.h"
#include "analysis/ui/AnalysisPage.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::analysis {

using namespace numerics;

class TQcmSimPage : public TAnalysisPage {
public:
    TQcmSimPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void LoadSettings() override;
    TQcmParams Params() const;
    TQcmCoefficients CoefficientTexts() const;
    TFrequencyRange Range() const;

    std::optional<uint32_t> NoiseSeed;
    bool SeedNoise(uint32_t seed) override {
        NoiseSeed = seed;
        return true;
    }
    foundation::TNumEdit *nEi_QS = nullptr, *nR_QS = nullptr, *nRs_QS = nullptr, *nL_QS = nullptr,
                         *nCs_Qs = nullptr, *nCp_QS = nullptr;
    foundation::TNumEdit *n_fi_QS = nullptr, *n_ff_QS = nullptr, *n_N_QS = nullptr,
                         *neNoiseLevel_QS = nullptr;
    QRadioButton *rbUseEiRRsLCsCp_QS = nullptr, *rbUseBCDEF_QS = nullptr;
    QLineEdit *tB_QS = nullptr, *tC_QS = nullptr, *tD_QS = nullptr, *tE_QS = nullptr, *tF_QS = nullptr;
    QCheckBox *cbNormalize_QS = nullptr, *cbAddNoise_QS = nullptr;
    QComboBox *c_Unit_fi_QS = nullptr, *c_Unit_ff_QS = nullptr, *cb_N_opt_QS = nullptr,
              *cb_lin_log_QS = nullptr;

private:
    numerics::TRandomGenerator Generator;
};

class TQcmFitPage : public TAnalysisPage {
public:
    TQcmFitPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void Minimize(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                  graphs::IAnalysisTrace* trace) override;
    void LoadSettings() override;
    TTextLines ResultsText(const std::string& date) const override;
    TQcmParams GetQcmFitParams() const;
    void SetQcmFitParams(const TQcmParams& p);
    void EnableQcmControls(TTeeAnalysisFrm& window, bool enable);

    foundation::TNumEdit *nEi_QF = nullptr, *nR_QF = nullptr, *nRs_QF = nullptr, *nL_QF = nullptr,
                         *nCs_QF = nullptr, *nCp_QF = nullptr;
    QCheckBox *cbEi_QF = nullptr, *cbR_QF = nullptr, *cbRs_QF = nullptr, *cbL_QF = nullptr,
              *cbCs_QF = nullptr, *cbCp_QF = nullptr, *cbCalcWithBCDEF = nullptr;
    QPushButton* bDefault_QF = nullptr;
    QLabel *lB_QF = nullptr, *lC_QF = nullptr, *lD_QF = nullptr, *lE_QF = nullptr, *lF_QF = nullptr;
    QLabel *lChi2_QF = nullptr, *lnbIt_QF = nullptr, *lCalcTime_QF = nullptr, *lrtol_QF = nullptr;
    foundation::TNumEdit *n_ftol_QF = nullptr, *n_nfuncmax_QF = nullptr, *n_nfunc_refresh = nullptr;
    QComboBox* cbMethod_QF = nullptr;
    QGroupBox *gb_param_QF = nullptr, *gb_Fit_QF = nullptr;

private:
    // The measured points of the trace (all of them when none is marked) and the trace written from.
    bool PrepareQcmFit(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace*& trace,
                       graphs::TTraceValueDynArray& measured);
    // Writes the computed curve at the measured frequencies as the trace's "_qcmfit" file and shows it.
    void SaveQcmTrace(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                      const graphs::TTraceValueDynArray& curve);
    void ShowQcmCoefficients(const TQcmCoefficients& c);
};

} // namespace lu::analysis
