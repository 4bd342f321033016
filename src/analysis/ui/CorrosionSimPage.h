#pragma once
// The Corr. Sim page: a Butler-Volmer electrode simulated as a linear scan, as Rp against the
// amplitude of a sinusoid, or as the response to a sinusoid, written to the data folder's
// "CorrSim.kxr" and shown on the active graph. Also the showing of a simulated or fitted file that the
// model-curve pages share.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "numerics/VrRandom.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QStackedWidget;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::analysis {

using namespace numerics;

// Removes from the graph, last to first, each trace whose X is not one of xVars or whose Y is not one
// of yVars (equivalent variables accepted); `trace` becomes nullptr when it was one of them.
void RemoveIncompatibleTraces(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace*& trace,
                              const std::vector<int>& xVars, const std::vector<int>& yVars);
// Shows a written file on the graph: every graph showing it reloads it, else it is added as a trace
// with the template's information (or X and Y alone without one). With `simulation`, axis processes
// are reset, equal scales cleared and all axes rescaled. The added or reloaded trace, or nullptr.
graphs::IAnalysisTrace* ShowWrittenFile(graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph* graph,
                                        const std::string& fileName, graphs::IAnalysisTrace* templateTrace,
                                        int xVar, int yVar, bool simulation);

class TCorrSimPage : public TAnalysisPage {
public:
    TCorrSimPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    TTextLines ResultsText(const std::string& date) const override;

    void GetCorrSimSettings(TCorrSimSettings& s) const;
    void SetCorrSimSettings(const TCorrSimSettings& s);
    // The beta/b switch; `converting` when the user clicked it (the coefficients are converted).
    void UseBetaChanged(bool useBeta, bool converting);
    void OutputChanged();

    // Tests fix the noise generator's seed (otherwise it is reseeded from the clock on each run).
    std::optional<uint32_t> NoiseSeed;
    bool SeedNoise(uint32_t seed) override {
        NoiseSeed = seed;
        return true;
    }

    foundation::TNumEdit *neEcorr_CS = nullptr, *neIcorr_CS = nullptr, *neBa_CS = nullptr, *neBc_CS = nullptr,
                         *nedE_CS = nullptr, *neVaMin_CS = nullptr, *neVaMax_CS = nullptr, *neE0_CS = nullptr,
                         *nefs_CS = nullptr, *neNbPts_CS = nullptr, *neNoiseLevel_CS = nullptr,
                         *neNoiseLevelEwe_CS = nullptr;
    QRadioButton *rbUseBeta_CS = nullptr, *rbUseB_CS = nullptr;
    QComboBox* cmbOutput_CS = nullptr;
    QStackedWidget* nbOuputParam_CS = nullptr;
    QCheckBox* cbAddNoise_CS = nullptr;
    QLabel *lBa_CS = nullptr, *lBc_CS = nullptr, *lUnitBa_CS = nullptr, *lUnitBc_CS = nullptr,
           *lNoiseUnit_CS = nullptr, *imgFormula_CS = nullptr, *imgFormula2_CS = nullptr;
    QWidget* pEweNoiseLevel = nullptr;
    QGroupBox *gbParam_CS = nullptr, *gbOutput_CS = nullptr, *gbNoise_CS = nullptr;

private:
    void EnableCorrSimControls(TTeeAnalysisFrm& window, bool enable);
    numerics::TRandomGenerator Generator;
    // The form of the coefficients shown (beta in mV, or b in V-1).
    bool ShownBeta = true;
};

} // namespace lu::analysis
