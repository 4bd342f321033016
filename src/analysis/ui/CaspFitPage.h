#pragma once
// The CASP Fit page: the amplitude and frequency of the sinusoidal polarisation (detected from the data file
// or entered), and the corrosion current and Tafel coefficients from the first three current harmonics.
#include "analysis/ui/AnalysisPage.h"
#include "graphs/model/Trace.h"

class QCheckBox;
class QColor;
class QPixmap;
class QDoubleSpinBox;
class QLabel;

namespace lu::analysis {

// Va (mV) and fs (Hz) of the trace's file: from its CASP, LASV (both limits referred alike) or CASP2
// settings, else from the largest component of its Ewe spectrum; a Corr. Sim file in the data folder gives
// back the simulation's settings when the detected values lie within 1 % of them. False when nothing can be
// detected.
bool DetectCASPSignal(graphs::TTrace& trace, const graphs::TTraceValueDynArray& points, float& va, float& fs);
// The picture of the input potential: a sine of amplitude Va about Ecorr and period 1/fs, in ink.
QPixmap EweSinusPicture(const QColor& ink);

class TCaspFitPage : public TAnalysisPage {
public:
    TCaspFitPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    bool StoreSettings() override;
    void LoadSettings() override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    void EnableDFTControls(bool enabled);

    TSelectionLabels Selection;
    QCheckBox* cbAutoDetect_HAR = nullptr;
    QLabel* img_HAR = nullptr; // the input potential's picture
    QDoubleSpinBox *neE0_HAR = nullptr, *nefs_HAR = nullptr;
    QLabel *ldI1_HAR = nullptr, *ldI2_HAR = nullptr, *ldI3_HAR = nullptr, *lIcorr_HAR = nullptr,
           *lba_HAR = nullptr, *lbc_HAR = nullptr, *lbetaa_HAR = nullptr, *lbetac_HAR = nullptr,
           *lError_HAR = nullptr;
};

} // namespace lu::analysis
