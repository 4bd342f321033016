/*
 * Both pages plug into the analysis window through the virtual methods of TAnalysisPage:
 * LoadSettings fills the page from the session, StoreSettings copies it back, and a calculation
 * works from what the page shows. The Set and Get methods translate between a settings struct and
 * the widgets, and NChanged reads the page and writes it back when the number of terms changes.
 * The widget pointers are filled in by the constructors, and Qt parents own the widgets.
 */
#pragma once
// The multi-exponential pages: the simulation of a line plus up to six exponentials into
// "MExpSim.kxr", and the fit of that model to a trace (Calculate shows the model, Minimize fits it).
#include <functional>
#include <optional>

#include "numerics/VrRandom.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QToolButton;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::analysis {

using namespace numerics;

class TParameterGrid;

class TMultiExpSimPage : public TAnalysisPage {
public:
    TMultiExpSimPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    TTextLines ResultsText(const std::string& date) const override;
    void SetMesSettings(const TMultiExpSimSettings& s);
    // With full false only the two axis variables are written to s.
    void GetMesSettings(TMultiExpSimSettings& s, bool full) const;
    void NChanged();
    void UpdateMesUnits();

    // While empty, each noisy run is seeded afresh; once set, it applies to all later runs.
    std::optional<uint32_t> NoiseSeed;
    bool SeedNoise(uint32_t seed) override {
        NoiseSeed = seed;
        return true;
    }
    foundation::TNumEdit *neN_MES = nullptr, *neXmin_MES = nullptr, *neXmax_MES = nullptr,
                         *neNbPts_MES = nullptr, *ne_NoiseLevel_MES = nullptr;
    TParameterGrid* GridParam_MES = nullptr;
    QComboBox *cbUnitX_MES = nullptr, *cbUnitY_MES = nullptr;
    QCheckBox* cbAddNoise_MES = nullptr;
    QLabel* lNoiseLevelUnit_MES = nullptr;
    QGroupBox *gbParam_MES = nullptr, *gbOutput_MES = nullptr, *gbNoise_MES = nullptr;
    QToolButton *sbDecN_MES = nullptr, *sbIncN_MES = nullptr;

private:
    // Reseeded before each noisy run, so no state carries over between simulations.
    numerics::TRandomGenerator Generator;
};

class TMultiExpFitPage : public TAnalysisPage {
public:
    TMultiExpFitPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void Minimize(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                  graphs::IAnalysisTrace* trace) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    TTextLines ResultsText(const std::string& date) const override;
    bool CalculateMultiExpFit(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                              graphs::IAnalysisTrace* trace, bool minimize);
    // A full call also writes ticks, start method and x0, which the displays during a run leave
    // alone.
    void SetMefSettings(const TMultiExpFitSettings& s, bool full);
    void GetMefSettings(TMultiExpFitSettings& s) const;
    void NChanged();

    // Optional; called at the end of each completed display, after the file has been shown in the
    // graph.
    std::function<void()> OnDisplay;
    foundation::TNumEdit* neN_MEF = nullptr;
    TParameterGrid* GridParam_MEF = nullptr;
    QComboBox* cmboInitMethod_MEF = nullptr;
    QLabel *lChi2_MEF = nullptr, *lChiN_MEF = nullptr, *lNbIt_MEF = nullptr;
    QGroupBox *gbParam_MEF = nullptr, *gb_Fit_MEF = nullptr;
    QToolButton *sbDecN_MEF = nullptr, *sbIncN_MEF = nullptr;
    TSelectionLabels Selection;
};

} // namespace lu::analysis
