#pragma once
// Page 25 "CV Sim" of the analysis window: the mechanism, electrode, conditions, potential scan,
// sampling and noise of a simulated cyclic voltammogram. Calculate writes "CVsim.kxr" in the data
// folder (time, Ewe, I, the cycle number and the surface concentrations) and shows it in the active
// graph.
#include "analysis/ui/AnalysisPage.h"
#include "simulation/CVSimEngine.h"
#include "simulation/ui/CVMechanismControls.h"

class QCheckBox;
class QGroupBox;

namespace lu::simulation {

struct TSimulationSession;

class TCVSimPage : public analysis::TAnalysisPage {
public:
    TCVSimPage(analysis::TAnalysisSession& session, TSimulationSession& simulation, QWidget* parent);

    bool Calculate(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                   graphs::IAnalysisTrace* trace, bool autoCalc) override;
    bool StoreSettings() override;
    std::vector<QLabel*> UnitLabels() const override;
    void LoadSettings() override;
    int ClientWidth() const override { return kCVSimPageWidth; }
    void PageShown() override;
    // "=== CV sim (" date ") ===" and the description of the page's settings.
    analysis::TTextLines ResultsText(const std::string& date) const override;
    bool SeedNoise(uint32_t seed) override {
        NoiseSeed = seed;
        return true;
    }

    void ReadCVsimParams();
    void ShowCVsimParams();
    void UpdateCB0Ei();
    void ShowSamplingLabels(const TCVsimGrid& grid, const std::string& prefix);
    bool CalculateCVsim(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace);
    void EnableCVsimPage(bool enable);
    // The example label: "(" + number + ") - " + title when the settings match an example, else empty.
    void TimerCVsimEx_CVSTimer();
    // Opens the examples window; on OK the chosen example becomes the page's settings.
    void bExample_CVSClick();
    // The scan type changed; `byUser` converts the rate into a frequency or back.
    void ScanTypeChanged(bool byUser);
    bool Running() const { return FRunning; }

    static constexpr int kCVSimPageWidth = 330;

    TCVMechanismControls Mech;
    QComboBox *cSanType_CVS = nullptr, *cINoiseUnit_CVS = nullptr;
    foundation::TNumEdit *neVb_CVS = nullptr, *neE1_CVS = nullptr, *neE2_CVS = nullptr, *neNbal_CVS = nullptr,
                         *neEi_CVS = nullptr, *neNperBal_CVS = nullptr, *neINoise_CVS = nullptr,
                         *neEweNoise_CVS = nullptr;
    QLabel *lVb_CVS = nullptr, *lVbUnit_CVS = nullptr, *ldt_CVS = nullptr, *ldE_CVS = nullptr,
           *lN_CVS = nullptr;
    QLabel *ldtCaption_CVS = nullptr, *ldECaption_CVS = nullptr;
    QCheckBox* cbAddNoise_CVS = nullptr;
    // Tests fix the noise generator's seed (otherwise it is seeded from the clock on each run).
    std::optional<uint32_t> NoiseSeed;

private:
    TSimulationSession& Simulation;
    void ScanValueChanged();
    void GeometryChanged();
    bool FRunning = false, FReading = false, FShowing = false;
    // Whether the value shown is a frequency (the scan type the rate was last converted for).
    bool FShownSinus = false;
};

// The columns of a simulated voltammogram's file: time, Ewe, I (with a charging current also If and
// I - If), the cycle number and the concentrations of the species the mechanism has.
void CVsimFileColumns(const TCVsimDataIn& in, const TCVsimDataOut& out, const std::string& mechanism,
                      std::vector<int>& vars, std::vector<std::vector<double>>& columns);

// Shows the simulated file just written in the graph: every graph showing it reloads it, else a trace of
// it is added (X Ewe and the given Y variable without an active trace).
void ShowSimulatedTrace(graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph* graph,
                        graphs::IAnalysisTrace* trace, int yVar, const std::string& fileName);

analysis::TAnalysisPage* MakeCVSimPage(analysis::TAnalysisSession& session, TSimulationSession& simulation,
                                       QWidget* parent);

} // namespace lu::simulation
