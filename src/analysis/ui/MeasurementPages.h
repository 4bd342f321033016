#pragma once
// The pages of the measurements on marked points: Circle Fit, Integral, Min Max, Peak Analysis, Wave
// Analysis, Photovoltaic analysis, Average Display, RMS and Smooth. Each page computes with the tool's
// pure routines (analysis/CircleFit.h ...), fills its labels and draws on the graph.
#include "analysis/ui/AnalysisPage.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

namespace lu::analysis {

class TCircleFitPage : public TAnalysisPage {
public:
    TCircleFitPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    TSelectionLabels Selection;
    QCheckBox* chkBxIterative = nullptr;
    QLabel *lbCenterX_CF = nullptr, *lbCenterY_CF = nullptr, *lbDiameter_CF = nullptr,
           *lbCorrelation_CF = nullptr, *lbAngle_CF = nullptr, *lbLowIntercept_CF = nullptr,
           *lbHighIntercept_CF = nullptr, *lbR_CF = nullptr, *lbC_CF = nullptr;
};

// Integral (2), Average Display (28) and RMS (29): the trapezoidal integral of the marked points, and the
// mean and RMS deviation of y over their span.
class TIntegralPage : public TAnalysisPage {
public:
    TIntegralPage(TAnalysisSession& session, int tool, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    TSelectionLabels Selection;
    QLabel* Result = nullptr; // lbIntegralRes_INT, lbAverageRes_AD or lbRMSRes_RMS
};

class TMinMaxPage : public TAnalysisPage {
public:
    TMinMaxPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    TSelectionLabels Selection;
    QLabel *lbPtIndexMin_MM = nullptr, *lbXMin_MM = nullptr, *lbYMin_MM = nullptr, *lbPtIndexMax_MM = nullptr,
           *lbXMax_MM = nullptr, *lbYMax_MM = nullptr;
};

class TPeakAnalysisPage : public TAnalysisPage {
public:
    TPeakAnalysisPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    int ClientWidth() const override { return kTafelPageWidth; }
    // The baseline kind of the page's choice, or -1 ("Unknown selected baseline !").
    int BaselineKind() const;
    QRadioButton *rbNoBaseline_PA = nullptr, *rbLinearBaseline_PA = nullptr, *rbPolyBaseline_PA = nullptr;
    QComboBox* cmboLinearBaseline_PA = nullptr;
    QCheckBox* cbDrawResultingTrace = nullptr;
    QLabel *lblSlope_PA = nullptr, *lblOffset_PA = nullptr, *lblFromPtIndexBL_PA = nullptr,
           *lblFromXBL_PA = nullptr, *lblFromYBL_PA = nullptr, *lblToPtIndexBL_PA = nullptr,
           *lblToXBL_PA = nullptr, *lblToYBL_PA = nullptr, *lblTotalPointsBL_PA = nullptr,
           *lblCorrelation_PA = nullptr, *lblPolynome_PA = nullptr;
    TSelectionLabels Selection; // lbTraceName_PA, lblFromPtIndex_PA ... lbTotalPoints_PA
    QLabel *lbPosition_PA = nullptr, *lbHeight_PA = nullptr, *lbWidth_PA = nullptr, *lbHalfWidth_PA = nullptr,
           *lbChargePos_PA = nullptr, *lbChargeNeg_PA = nullptr;
};

class TWaveAnalysisPage : public TAnalysisPage {
public:
    TWaveAnalysisPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    // The pixel aspect (pixel width over pixel height in mm) used for the bisector; 0 takes the screen's.
    double PixelAspect = 0;
    TSelectionLabels Selection; // lblTraceName_WA, lblFromPt_WA ... lblTotalPt_WA
    QLabel *lblSlope1_WA = nullptr, *lblOffset1_WA = nullptr, *lblCorr1_WA = nullptr, *lblSlope2_WA = nullptr,
           *lblOffset2_WA = nullptr, *lblCorr2_WA = nullptr, *lblE0_WA = nullptr, *lblIla_WA = nullptr,
           *lblIlc_WA = nullptr;
};

class TPhotovoltaicPage : public TAnalysisPage {
public:
    TPhotovoltaicPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void ClearResults() override;
    TTextLines ResultsText(const std::string& date) const override;
    std::vector<QLabel*> UnitLabels() const override;
    bool StoreSettings() override;
    void LoadSettings() override;
    TSelectionLabels Selection;
    QDoubleSpinBox *nePS_PF = nullptr, *neS_PF = nullptr;
    QLabel *lIsc_PF = nullptr, *lEoc_PF = nullptr, *lPT_PF = nullptr, *lPmax_PF = nullptr, *lFF_PF = nullptr,
           *lEf_PF = nullptr;
};

// The centred moving average of the marked points, written beside the trace's file as its "_smooth"
// result and shown with the data (a tool closed by its build switch: nothing opens this page).
class TSmoothPage : public TAnalysisPage {
public:
    TSmoothPage(TAnalysisSession& session, QWidget* parent);
    bool Calculate(TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    void ClearResults() override;
    TSelectionLabels Selection;
    QSpinBox* tSmooothWindow_SM = nullptr;
};

} // namespace lu::analysis
