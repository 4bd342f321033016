#pragma once
// The Fourier Transform page: the transform of the selected points at a list of frequencies (automatic or
// chosen), written beside the data file and shown in a second graph of the same graph window.
#include <functional>
#include <string>

#include "analysis/FourierTool.h"
#include "analysis/ui/AnalysisPage.h"
#include "graphs/model/Trace.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace lu::analysis {

// The graph of the graph window that shows a result beside the main graph: added when missing while the
// window has fewer than 4 graphs (the main graph stays active); nullptr when there is no room.
graphs::IAnalysisGraph* AddResultGraph(graphs::IAnalysisGraph* mainGraph,
                                       graphs::IAnalysisGraph* resultGraph);

class TFourierToolPage : public TAnalysisPage {
public:
    TFourierToolPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    void ClearResults() override;
    void cbFreqAuto_FOURClick();

    TSelectionLabels Selection;
    QComboBox* cmboApoWin_FOUR = nullptr;
    QCheckBox* cbFreqAuto_FOUR = nullptr;
    QDoubleSpinBox *neFreqMin_FOUR = nullptr, *neFreqMax_FOUR = nullptr;
    QSpinBox* neNbFreq_FOUR = nullptr;
    QLabel *lSampling_FOUR = nullptr, *lSamplingFreq_FOUR = nullptr, *lFreqMinUnit_FOUR = nullptr,
           *lFreqMaxUnit_FOUR = nullptr;
};

// The transform of the trace's selected points into the "_dft" file and the DFT graph (steps shared with
// the harmonic analysis). Raises TSpectrumError; false when the calculation ends silently.
struct TDftRun {
    TDftParams Params;
    EDftPage Page = EDftPage::Fourier;
    double SineFrequency = 0;
    bool Automatic = false;
    const TSelectionLabels* Labels = nullptr;
    // The harmonic analysis' own steps: before the points are taken (the representation), and after (the
    // detection of the sine); false ends the calculation silently.
    std::function<bool(graphs::IAnalysisGraph*, graphs::IAnalysisTrace*)> BeforePoints;
    std::function<bool(graphs::IAnalysisTrace*, const graphs::TTraceValueDynArray&, TDftRun&)> AfterPoints;
    // Filled by the run.
    TDftResult Result;
    std::string XName, XUnit, YName, YUnit;
    graphs::IAnalysisGraph* DftGraph = nullptr;
};
bool RunDft(TAnalysisSession& session, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
            TDftRun& run);

} // namespace lu::analysis
