/*
 * Fits a circle to the selected points of a trace, draws it on the graph and lists its geometry,
 * with R and C added for an impedance plot. Calculate checks that the representation allows a fit,
 * calls CircularRegression, finds where the circle meets the x axis and hands the shape to the
 * graph before it fills the labels. The labels are the only store of the results: ResultsText
 * reads its figures from them. Refusals and errors appear as warnings and make Calculate return
 * false.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "analysis/CircleFit.h"
#include "analysis/ui/MeasurementPageSupport.h"
#include "analysis/ui/MeasurementPages.h"
#include "analysis/ui/TeeAnalysis.h"
#include "foundation/AnalysisSettings.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "graphs/model/AxisProcesses.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using platform::FromWin1252;

TCircleFitPage::TCircleFitPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolCircleFit, parent) {
    Selection = AddSelectionBox("CF");
    chkBxIterative = new QCheckBox("Iterative algorithm", this);
    chkBxIterative->setObjectName("chkBxIterative");
    Layout->addWidget(chkBxIterative);
    auto* box = new QGroupBox("results", this);
    auto* rows = new QVBoxLayout(box);
    lbCenterX_CF = MeasureRow(box, rows, "Center, x :", "lbCenterX_CF");
    lbCenterY_CF = MeasureRow(box, rows, "Center, y :", "lbCenterY_CF");
    lbDiameter_CF = MeasureRow(box, rows, "Diameter :", "lbDiameter_CF");
    // Despite its name, this label holds the standard deviation of the fit, taken from c.Rms.
    lbCorrelation_CF = MeasureRow(box, rows, "Std Deviation : ", "lbCorrelation_CF");
    lbAngle_CF = MeasureRow(box, rows, "Angle :", "lbAngle_CF");
    lbLowIntercept_CF = MeasureRow(box, rows, "Low x-intercept :", "lbLowIntercept_CF");
    lbHighIntercept_CF = MeasureRow(box, rows, "High x-intercept :", "lbHighIntercept_CF");
    lbR_CF = MeasureRow(box, rows, "R :", "lbR_CF");
    lbC_CF = MeasureRow(box, rows, "C :", "lbC_CF");
    Layout->addWidget(box);
    Layout->addStretch(1);
}

// Puts the placeholder in each result label, which is also what the report prints for a value that
// was not found.
void TCircleFitPage::ClearResults() {
    Selection.Clear("....");
    for (QLabel* l : {lbCenterX_CF, lbCenterY_CF, lbDiameter_CF, lbCorrelation_CF, lbAngle_CF,
                      lbLowIntercept_CF, lbHighIntercept_CF, lbR_CF, lbC_CF})
        l->setText("....");
}

TTextLines TCircleFitPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Circle Fit", date)};
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    list.push_back("parameters:");
    list.push_back(std::string("   (") + (chkBxIterative->isChecked() ? "x" : " ") + ") Iterative algorithm");
    list.push_back("results:");
    // Pairs each caption with its label, so the order here is the order in the report.
    const std::pair<const char*, QLabel*> lines[] = {{"   center, x = ", lbCenterX_CF},
                                                     {"   center, y = ", lbCenterY_CF},
                                                     {"   diameter = ", lbDiameter_CF},
                                                     {"   standard deviation = ", lbCorrelation_CF},
                                                     {"   angle = ", lbAngle_CF},
                                                     {"   low x-interpept = ", lbLowIntercept_CF},
                                                     {"   high x-interpept = ", lbHighIntercept_CF},
                                                     {"   R = ", lbR_CF},
                                                     {"   C = ", lbC_CF}};
    for (const auto& [caption, label] : lines)
        list.push_back(caption + LabelText(label));
    list.emplace_back();
    return list;
}

// Checks come first and the graph receives the circle only after a successful fit, so a refused
// run draws nothing.
bool TCircleFitPage::Calculate(TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                               bool) {
    try {
        if (!graph || !trace) throw std::runtime_error("no trace selected");
        // Removes the tools and cursors of an earlier analysis before the new shape is set.
        graph->ClearCursorsAndTools();
        graphs::TTrace& model = trace->ModelTrace();
        graphs::TAxisStyle xStyle, yStyle;
        model.GetAxisStyles(xStyle, yStyle);
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        // An empty selection ends the run without a warning; too few points are reported below.
        if (!model.GetAnalysisPoints(true, points, contiguous, false) || points.empty()) return false;
        bool logX = false, logY = false;
        GetTraceLogModes(trace, logX, logY);
        // Only the first condition that applies is reported. Logarithmic axes or unequal scales
        // would not show a circle as a circle, so they are refused before the fit.
        const char* refusal = nullptr;
        if (points.size() < 4)
            refusal = "Not enough points selected for fitting !";
        else if (logX || logY)
            refusal = "Cannot perform circle fit with a logarithmic representation of axes !";
        else if (model.GetInfo().Y2Axis != 0)
            refusal = "Cannot perform circle fit on Y2 axis !";
        else if (graph->Setup()->Style.XY1prop == 0)
            refusal = "Cannot perform circle fit if XY1proportionnal options is not selected !";
        if (refusal) {
            MeasureWarning(refusal);
            return false;
        }
        TCircleResult c;
        std::string error;
        if (!CircularRegression(points, chkBxIterative->isChecked(), c, error)) {
            MeasureWarning(error);
            return false;
        }
        const TCircleCrossing crossing = CircleAxisCrossing(c);
        const graphs::TTraceParams& info = model.GetInfo();
        // R and C have a meaning only for -Im(Z) against Re(Z) with no processing on either axis;
        // for other variables the page stops at the geometry.
        const bool impedance = datafiles::AreEquivVars(info.XVar, datafiles::kVarReZ_Ohm) &&
                               datafiles::AreEquivVars(info.YVar, datafiles::kVarMinusImZ_Ohm) &&
                               xStyle.ProcessID == graphs::kProcessNone &&
                               yStyle.ProcessID == graphs::kProcessNone;
        double resistance = 0, capacitance = 0;
        bool capacitanceFound = false;
        if (crossing.Crosses && impedance) {
            // The distance between the two x-intercepts is the resistance: crossings at 20 and 120
            // Ohm give 100 Ohm. The absolute value makes the order of the two irrelevant.
            resistance = std::fabs(crossing.High - crossing.Low);
            std::vector<double> minusIm, freqs;
            // The capacitance needs the frequency of the points as well as -Im(Z), and the
            // frequency may be absent from the file. The warning does not end the run: the circle
            // and the other results are still shown.
            if (ReadPointsVariable(model, points, datafiles::kVarMinusImZ_Ohm, minusIm) &&
                ReadPointsVariable(model, points, datafiles::kVarFreq_Hz, freqs))
                capacitanceFound = CircleCapacitance(minusIm, freqs, resistance, capacitance);
            else if (resistance > 0)
                MeasureWarning("Circle fit error : cannot calculate the capacity !");
        }
        graphs::TCircleShape shape;
        shape.Trace = trace;
        shape.CentreX = c.CentreX;
        shape.CentreY = c.CentreY;
        shape.R = c.R;
        // Without a crossing there are no intercepts to split the circle at, so the arc mode is
        // switched off.
        shape.Arc = crossing.Crosses ? 1 : 0;
        shape.ArcStart = crossing.Seg1Start;
        shape.ArcEnd = crossing.Seg1End;
        shape.LineStart = crossing.Seg2Start;
        shape.LineEnd = crossing.Seg2End;
        // The shape is told of inverted axes because its angles depend on the direction in which
        // each axis runs.
        shape.Direction1 = xStyle.Inverted;
        shape.Direction2 = yStyle.Inverted;
        graph->SetCircleShape(true, shape);

        std::string xUnit, yUnit, ratioUnit, productUnit;
        // Fills the selection labels and also supplies the axis units used for the centre and the
        // intercepts.
        ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        lbCenterX_CF->setText(FromWin1252(MeasureText(c.CentreX) + xUnit));
        lbCenterY_CF->setText(FromWin1252(MeasureText(c.CentreY) + yUnit));
        lbDiameter_CF->setText(FromWin1252(MeasureText(2 * c.R)));
        // The label is written only if the regression could give a valid deviation.
        if (c.RmsValid) lbCorrelation_CF->setText(FromWin1252(MeasureText(c.Rms)));
        // Angle and intercepts exist only for a circle that reaches the x axis. Theta is in
        // radians: 0.5 is shown as 28.65 degrees.
        if (crossing.Crosses) {
            lbAngle_CF->setText(FromWin1252(MeasureText(crossing.Theta * 180 / M_PI, 2)) +
                                QString::fromUtf8("°"));
            lbLowIntercept_CF->setText(FromWin1252(MeasureText(crossing.Low) + xUnit));
            lbHighIntercept_CF->setText(FromWin1252(MeasureText(crossing.High) + xUnit));
            // A zero resistance or capacitance is not shown as a result.
            if (impedance && resistance > 0) lbR_CF->setText(FromWin1252(MeasureText(resistance) + xUnit));
            if (impedance && capacitanceFound && capacitance > 0)
                lbC_CF->setText(FromWin1252(MeasureText(capacitance) + " F"));
        }
        // A range can stand for the points only if they follow one another; for a scattered
        // selection it would also take in the points between.
        if (contiguous) model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);
        return true;
    } catch (const std::exception& e) {
        // Also reports the missing graph or trace thrown at the top of the method.
        MeasureWarning(std::string("Circle fit error : ") + e.what() + " !");
        return false;
    }
}

} // namespace lu::analysis
