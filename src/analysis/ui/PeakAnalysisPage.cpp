/*
 * Builds the peak analysis page and carries one calculation from the selected trace to the labels,
 * the graph and the text report. Calculate gathers the baseline choice, the points and the charge
 * times into one input record, has RunPeakAnalysis compute, then draws the result, fills the
 * labels and marks the points, stopping at the first step that refuses. The results stay in the
 * labels: ResultsText reads them back, so the report repeats what the page shows, and ClearResults
 * returns them to dots. On a recalculation the regression baseline reuses the ranges selected in
 * the trace, and the free baseline takes the cursors' positions when the graph gives them.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "analysis/PeakAnalysis.h"
#include "analysis/PeakAnalysisRun.h"
#include "analysis/ui/MeasurementPageSupport.h"
#include "analysis/ui/MeasurementPages.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuUnits.h"
#include "foundation/LuFormat.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using platform::FromWin1252;

namespace {

// The values are item positions in cmboLinearBaseline_PA, so they must keep the order in which the
// constructor adds "Manual", "Regression" and "Free". BaselineKind translates them into the kinds
// of the analysis.
enum EPeakLinearChoice { kPeakChoiceManual = 0, kPeakChoiceRegression = 1, kPeakChoiceFree = 2 };

// The selection rows of one tab, named as the page names them.
TSelectionLabels PeakSelectionRows(QWidget* parent, QFormLayout* form, const char* trace,
                                   const char* fromIndex, const char* fromX, const char* fromY,
                                   const char* toIndex, const char* toX, const char* toY, const char* total) {
    // Each call adds its row at the end of the form, so the order here is the order on the page.
    TSelectionLabels s;
    // A null name leaves the trace row out, as the baseline tab asks; TraceName is then not set
    // here.
    if (trace) s.TraceName = MeasureRow(parent, form, "trace:", trace);
    s.Cursor1Index = MeasureRow(parent, form, "from point:", fromIndex);
    s.Cursor1X = MeasureRow(parent, form, "   X :", fromX);
    s.Cursor1Y = MeasureRow(parent, form, "   Y :", fromY);
    s.Cursor2Index = MeasureRow(parent, form, "to point:", toIndex);
    s.Cursor2X = MeasureRow(parent, form, "   X :", toX);
    s.Cursor2Y = MeasureRow(parent, form, "   Y :", toY);
    s.NbPts = MeasureRow(parent, form, "total points =", total);
    return s;
}

// Writes the cubic as c0, c1.X, c2.X², c3.X³. From the second term on, the sign becomes the
// operator and the magnitude goes through fabs, so a c1 of -2 reads as "minus 2.X" and not as
// "plus -2.X"; the constant keeps its own sign.
std::string PeakPolynomeText(const std::array<double, 4>& c) {
    const bool ascii = foundation::AsciiMicro;
    // The bytes B2 and B3 are the superscript 2 and 3 of Windows-1252, so the text must pass
    // through FromWin1252 before a label takes it.
    const char* const powers[3] = {".X", ascii ? ".X2" : ".X\xB2", ascii ? ".X3 " : ".X\xB3 "};
    std::string text = MeasureText(c[0], 3);
    for (size_t k = 1; k < 4; ++k)
        text += (c[k] < 0 ? " - " : " + ") + MeasureText(std::fabs(c[k]), 3) + powers[k - 1];
    return text;
}

// The baseline and peak values of the run in the page's labels, in the units of the selection.
void PeakShowRun(TPeakAnalysisPage& page, const TPeakRun& run, const TPeakRunInput& in,
                 const std::string& xUnit, const std::string& yUnit, const std::string& ratioUnit) {
    // Labels for which the baseline kind has no value are not touched here; they read as dots only
    // after ClearResults.
    const TPeakBaseline& bl = run.Peak.Baseline;
    const uint8_t kind = in.Kind;
    // The ends of the baseline: a data point's index, or none for an end placed freely.
    const auto showEnds = [&](const QString& fromIndex, double fromX, double fromY, const QString& toIndex,
                              double toX, double toY) {
        // X values take the X unit and Y values the Y unit; the texts are joined in Windows-1252
        // and converted once, at the label.
        page.lblFromPtIndexBL_PA->setText(fromIndex);
        page.lblFromXBL_PA->setText(FromWin1252(MeasureText(fromX) + xUnit));
        page.lblFromYBL_PA->setText(FromWin1252(MeasureText(fromY) + yUnit));
        page.lblToPtIndexBL_PA->setText(toIndex);
        page.lblToXBL_PA->setText(FromWin1252(MeasureText(toX) + xUnit));
        page.lblToYBL_PA->setText(FromWin1252(MeasureText(toY) + yUnit));
    };
    // The regression line has its own points, apart from the peak's, so the ends and the count
    // come from BasePoints, which must not be empty here.
    if (kind == kPeakBaselineRegression) {
        const auto& b0 = in.BasePoints.front();
        const auto& b1 = in.BasePoints.back();
        showEnds(QString::number(b0.DataIndex), b0.X, b0.Y, QString::number(b1.DataIndex), b1.X, b1.Y);
        page.lblTotalPointsBL_PA->setText(QString::number(in.BasePoints.size()));
    } else if (kind == kPeakBaselineManual) {
        // The line joins the first and last points of the peak.
        const auto& b0 = in.Points.front();
        const auto& b1 = in.Points.back();
        showEnds(QString::number(b0.DataIndex), b0.X, b0.Y, QString::number(b1.DataIndex), b1.X, b1.Y);
        page.lblTotalPointsBL_PA->setText("2");
    } else if (kind == kPeakBaselineFree) {
        // Works on copies, as the input is const, and shows the smaller X as "from": ends at 0.8
        // and 0.2 read from 0.2 to 0.8.
        graphs::TCursorPoint a = in.FreeA, b = in.FreeB;
        if (b.X < a.X) std::swap(a, b);
        showEnds("-", a.X, a.Y, "-", b.X, b.Y);
        page.lblTotalPointsBL_PA->setText("2");
    }
    // What remains here are the three linear kinds. The slope is a Y over an X and takes the ratio
    // unit, the offset is a Y value, and the correlation is written only when the run marks it
    // valid.
    if (kind != kPeakBaselineNone && kind != kPeakBaselinePoly) {
        page.lblSlope_PA->setText(FromWin1252(MeasureText(bl.Slope) + ratioUnit));
        page.lblOffset_PA->setText(FromWin1252(MeasureText(bl.Offset) + yUnit));
        if (run.Peak.CorrelationValid)
            page.lblCorrelation_PA->setText(FromWin1252(MeasureText(run.Peak.Correlation)));
    } else if (kind == kPeakBaselinePoly) {
        page.lblPolynome_PA->setText(FromWin1252(PeakPolynomeText(bl.Coef)));
    }
    page.lbPosition_PA->setText(FromWin1252(MeasureText(run.Peak.Ep) + xUnit));
    page.lbHeight_PA->setText(FromWin1252(MeasureText(run.Height) + yUnit));
    // Both widths are optional results; where the run gives none, the label is left alone.
    if (run.Width) page.lbWidth_PA->setText(FromWin1252(MeasureText(*run.Width) + xUnit));
    if (run.HalfWidth) page.lbHalfWidth_PA->setText(FromWin1252(MeasureText(*run.HalfWidth) + xUnit));
}

// What the analysis takes from the page and the trace: the baseline kind, the points (the regression
// kind's two ranges marked first unless recalculating), the free baseline's ends (the cursors' when
// recalculating), the times for the charges. False when refused (said) or the points cannot be taken.
bool PeakGatherInput(TPeakAnalysisPage& page, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                     bool autoCalc, TPeakRunInput& in) {
    // Thrown and not returned, so that the handler in Calculate words it like its other errors:
    // "Peak analysis error : no trace selected !".
    if (!graph || !trace) throw std::runtime_error("no trace selected");
    graph->ClearCursorsAndTools();
    // One logarithmic axis is enough to refuse, and the test comes before any point is read or any
    // range selected.
    bool logX = false, logY = false;
    GetTraceLogModes(trace, logX, logY);
    if (logX || logY) {
        MeasureWarning("Cannot perform peak analysis with a logarithmic representation of axes !");
        return false;
    }
    const int kind = page.BaselineKind();
    if (kind < 0) {
        MeasureWarning("Unknown selected baseline !");
        return false;
    }
    // The cast must follow the test for a negative kind: -1 held in a uint8_t would become 255 and
    // pass as a kind.
    in.Kind = static_cast<uint8_t>(kind);
    graphs::TTrace& model = trace->ModelTrace();
    // A recalculated regression skips this reading, because its peak and baseline points both come
    // from the trace's selection further down. In the other cases an empty list ends the run with
    // no message from here.
    bool contiguous = false;
    if (!(kind == kPeakBaselineRegression && autoCalc))
        if (!model.GetAnalysisPoints(false, in.Points, contiguous, false) || in.Points.empty()) return false;
    std::string error;
    // The tick box counts only with the polynomial baseline; with a linear kind, or with no
    // baseline, it is ignored.
    in.DrawResult = page.cbDrawResultingTrace->isChecked() && kind == kPeakBaselinePoly;
    // Result series 0 has to be started before PeakDrawRun adds points to it. Series 1 is started
    // there, and only when it has points.
    if (kind == kPeakBaselinePoly || in.DrawResult) graph->StartResultSeries(0, trace);
    if (kind == kPeakBaselineRegression) {
        // The first run works out the two ranges from the points and writes them into the trace's
        // selection; a recalculation leaves the selection as it finds it. Both then read the
        // points through GetSelectedValues, so the selection is what decides which points are
        // fitted.
        if (!autoCalc) {
            std::array<int32_t, 2> peakRange{}, baseRange{};
            if (!DefineCursorPosition_LinearBL(in.Points, peakRange, baseRange, error)) {
                MeasureWarning(error);
                return false;
            }
            model.SelectPointRanges(peakRange[0], peakRange[1], baseRange[0], baseRange[1], false);
        }
        if (!model.GetSelectedValues(in.Points, in.BasePoints)) return false;
    } else if (kind == kPeakBaselineFree) {
        std::array<graphs::TCursorPoint, 4> cursors;
        // Of the four cursor positions, only the last two are the ends of the free baseline. When
        // the graph gives none, the ends are worked out from the points, as on a first run.
        if (autoCalc && graph->GetCursorPositions(cursors)) {
            in.FreeA = cursors[2];
            in.FreeB = cursors[3];
        } else if (!InitialFreeBaseline(in.Points, in.FreeA, in.FreeB, error)) {
            MeasureWarning(error);
            return false;
        }
        // From here on FreeA is the left end and FreeB the right one, whichever way the cursors
        // were placed: 0.8 and 0.2 become 0.2 and 0.8.
        if (in.FreeB.X < in.FreeA.X) std::swap(in.FreeA, in.FreeB);
    }
    in.XIsPotential = datafiles::IsPotentialVar(model.GetInfo().XVar);
    // Charges over the file's time, in the graph's current unit.
    const graphs::TGraphUnits units = model.GetUnitSettings();
    // Times are read only when Y is a current. A failed read empties the list instead of refusing
    // the run, so that a partly filled list is not taken for the times of all the points.
    if (datafiles::IsCurrentVar(model.GetInfo().YVar) &&
        !ReadPointsVariable(model, in.Points, datafiles::kVarTime_s, in.Times))
        in.Times.clear();
    // With no current unit set on the graph, the factor 1 leaves the current as it is.
    in.ChargeFactor = units.Use_unit_I ? foundation::CurrentUnitToMilliAmp(units.Unit_I) : 1;
    return true;
}

// The baseline, height and half-height marks and the result series.
void PeakDrawRun(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace, const TPeakRun& run) {
    // PeakGatherInput must have run before, since it starts series 0. The baseline is optional,
    // and without it no line is drawn.
    if (run.BaseLine)
        graph->DrawFitLine(trace, false, run.BaseLine->Slope, run.BaseLine->Offset, run.BaseLine->X1,
                           run.BaseLine->X2, true);
    for (const auto& segment : run.Segments)
        graph->DrawSegment(trace, segment[0], false, segment[1]);
    if (!run.Series[1].empty()) graph->StartResultSeries(1, trace);
    // The position of a list in Series is also the number of its series on the graph; an empty
    // list adds nothing.
    for (int n : {0, 1})
        for (const TPeakSeriesPoint& p : run.Series[static_cast<size_t>(n)])
            graph->AddResultPoint(n, p.X, p.Y, p.Visible);
}

// The analysed points marked (with the regression kind's baseline range, or the free baseline's ends) and
// the charge shaded.
void PeakMarkRun(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace, const TPeakRunInput& in,
                 const TPeakRun& run) {
    // Selections use the points' TraceIndex, while the labels show their DataIndex; the two must
    // not be mixed. The point list must not be empty.
    graphs::TTrace& model = trace->ModelTrace();
    const auto& first = in.Points.front();
    const auto& last = in.Points.back();
    // Leaves the peak and baseline ranges selected in the trace, which is where a later
    // recalculation of the regression kind reads its points.
    if (in.Kind == kPeakBaselineRegression)
        model.SelectPointRanges(first.TraceIndex, last.TraceIndex, in.BasePoints.front().TraceIndex,
                                in.BasePoints.back().TraceIndex, true);
    else if (in.Kind == kPeakBaselineFree)
        model.SelectRangeAndShow(first.TraceIndex, last.TraceIndex, in.FreeA, in.FreeB);
    else
        model.SelectRange(first.TraceIndex, last.TraceIndex);
    graph->RefreshMarks();
    graph->ShowSurfaceOf(trace, run.SurfaceX, run.SurfaceY, run.BaselineX, run.BaselineY);
}

} // namespace

// The widgets are children of the page or of its tabs, so Qt deletes them with the page and the
// member pointers own nothing.
TPeakAnalysisPage::TPeakAnalysisPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolPeakAnalysis, parent) {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("PageControlPA");
    Layout->addWidget(tabs, 1);

    auto* baseTab = new QWidget(tabs);
    auto* baseLayout = new QVBoxLayout(baseTab);
    // The three radio buttons share baseTab as parent, and this is what makes Qt keep a single one
    // checked; one moved to another parent would leave the group.
    rbNoBaseline_PA = new QRadioButton("No", baseTab);
    rbNoBaseline_PA->setObjectName("rbNoBaseline_PA");
    rbLinearBaseline_PA = new QRadioButton("Linear :", baseTab);
    rbLinearBaseline_PA->setObjectName("rbLinearBaseline_PA");
    cmboLinearBaseline_PA = new QComboBox(baseTab);
    cmboLinearBaseline_PA->setObjectName("cmboLinearBaseline_PA");
    // The order of the items must match EPeakLinearChoice, as BaselineKind goes by the index and
    // not by the text.
    cmboLinearBaseline_PA->addItems({"Manual", "Regression", "Free"});
    rbPolyBaseline_PA = new QRadioButton("Polynomial", baseTab);
    rbPolyBaseline_PA->setObjectName("rbPolyBaseline_PA");
    // The combo box takes its first item as current when it is filled, so a new page starts with
    // the linear manual baseline.
    rbLinearBaseline_PA->setChecked(true);
    baseLayout->addWidget(rbNoBaseline_PA);
    auto* linearRow = new QHBoxLayout;
    linearRow->addWidget(rbLinearBaseline_PA);
    linearRow->addWidget(cmboLinearBaseline_PA, 1);
    baseLayout->addLayout(linearRow);
    baseLayout->addWidget(rbPolyBaseline_PA);
    auto* baseForm = new QFormLayout;
    baseLayout->addLayout(baseForm);
    // The baseline labels go into members of their own, because Selection is kept for the peak
    // tab: ShowSelectionInfo fills Selection, and PeakShowRun fills these.
    TSelectionLabels bl =
        PeakSelectionRows(baseTab, baseForm, nullptr, "lblFromPtIndexBL_PA", "lblFromXBL_PA", "lblFromYBL_PA",
                          "lblToPtIndexBL_PA", "lblToXBL_PA", "lblToYBL_PA", "lblTotalPointsBL_PA");
    lblFromPtIndexBL_PA = bl.Cursor1Index;
    lblFromXBL_PA = bl.Cursor1X;
    lblFromYBL_PA = bl.Cursor1Y;
    lblToPtIndexBL_PA = bl.Cursor2Index;
    lblToXBL_PA = bl.Cursor2X;
    lblToYBL_PA = bl.Cursor2Y;
    lblTotalPointsBL_PA = bl.NbPts;
    lblSlope_PA = MeasureRow(baseTab, baseForm, "slope =", "lblSlope_PA");
    lblOffset_PA = MeasureRow(baseTab, baseForm, "offset =", "lblOffset_PA");
    lblCorrelation_PA = MeasureRow(baseTab, baseForm, "correlation =", "lblCorrelation_PA");
    lblPolynome_PA = MeasureRow(baseTab, baseForm, "polynome =", "lblPolynome_PA");
    baseLayout->addStretch(1);
    tabs->addTab(baseTab, "Baseline");

    auto* peakTab = new QWidget(tabs);
    auto* peakLayout = new QVBoxLayout(peakTab);
    auto* peakForm = new QFormLayout;
    peakLayout->addLayout(peakForm);
    Selection =
        PeakSelectionRows(peakTab, peakForm, "lbTraceName_PA", "lblFromPtIndex_PA", "lblFromX_PA",
                          "lblFromY_PA", "lblToPtIndex_PA", "lblToX_PA", "lblToY_PA", "lbTotalPoints_PA");
    lbPosition_PA = MeasureRow(peakTab, peakForm, "Position :", "lbPosition_PA");
    lbHeight_PA = MeasureRow(peakTab, peakForm, "Height :", "lbHeight_PA");
    lbWidth_PA = MeasureRow(peakTab, peakForm, "Width (1/2) : ", "lbWidth_PA");
    lbHalfWidth_PA = MeasureRow(peakTab, peakForm, "Ep-Ep/2 :", "lbHalfWidth_PA");
    lbChargePos_PA = MeasureRow(peakTab, peakForm, "Charge pos. :", "lbChargePos_PA");
    lbChargeNeg_PA = MeasureRow(peakTab, peakForm, "Charge neg. :", "lbChargeNeg_PA");
    cbDrawResultingTrace = new QCheckBox("Draw the resulting trace", peakTab);
    cbDrawResultingTrace->setObjectName("cbDrawResultingTrace");
    peakLayout->addWidget(cbDrawResultingTrace);
    peakLayout->addStretch(1);
    tabs->addTab(peakTab, "Peak");
    // The clicked signal comes from the user's click and not from setChecked, so setting the box
    // from code starts no calculation.
    connect(cbDrawResultingTrace, &QCheckBox::clicked, this, [] { AnalysisCalculate(false); });
}

// The radio buttons decide first, and the combo box is read only under Linear: Linear with index 1
// gives kPeakBaselineRegression. The result is -1 when no button is checked or the box has no
// current item, and PeakGatherInput then refuses the run.
int TPeakAnalysisPage::BaselineKind() const {
    if (rbNoBaseline_PA->isChecked()) return kPeakBaselineNone;
    if (rbPolyBaseline_PA->isChecked()) return kPeakBaselinePoly;
    if (rbLinearBaseline_PA->isChecked()) {
        switch (cmboLinearBaseline_PA->currentIndex()) {
        case kPeakChoiceManual:
            return kPeakBaselineManual;
        case kPeakChoiceRegression:
            return kPeakBaselineRegression;
        case kPeakChoiceFree:
            return kPeakBaselineFree;
        default:
            break;
        }
    }
    return -1;
}

// Resets the results only; the baseline choice and the tick box keep their state. A result label
// added to the page must join this list, or its old value would stay after a clear.
void TPeakAnalysisPage::ClearResults() {
    Selection.Clear("....");
    for (QLabel* l :
         {lblSlope_PA, lblOffset_PA, lblFromPtIndexBL_PA, lblFromXBL_PA, lblFromYBL_PA, lblToPtIndexBL_PA,
          lblToXBL_PA, lblToYBL_PA, lblTotalPointsBL_PA, lblCorrelation_PA, lblPolynome_PA, lbPosition_PA,
          lbHeight_PA, lbWidth_PA, lbHalfWidth_PA, lbChargePos_PA, lbChargeNeg_PA})
        l->setText("....");
}

// Computes nothing: the lines are put together in Windows-1252 from the label texts, units
// included, so a value not calculated appears as the dots of its label.
TTextLines TPeakAnalysisPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Peak Analysis", date)};
    list.push_back("baseline:");
    list.push_back("   baseline:");
    if (rbNoBaseline_PA->isChecked())
        list.push_back("      no");
    else if (rbLinearBaseline_PA->isChecked())
        list.push_back("      linear : " + platform::ToWin1252(cmboLinearBaseline_PA->currentText()));
    else if (rbPolyBaseline_PA->isChecked())
        list.push_back("      polynomial");
    // The baseline labels are not held as a TSelectionLabels, so their texts are gathered by hand
    // to go through the same AddSelectionLines as the peak's selection.
    TSelectionTexts base;
    base.FirstIndex = LabelText(lblFromPtIndexBL_PA);
    base.FirstX = LabelText(lblFromXBL_PA);
    base.FirstY = LabelText(lblFromYBL_PA);
    base.LastIndex = LabelText(lblToPtIndexBL_PA);
    base.LastX = LabelText(lblToXBL_PA);
    base.LastY = LabelText(lblToYBL_PA);
    base.Count = LabelText(lblTotalPointsBL_PA);
    AddSelectionLines(base, false, false, true, list);
    // These four lines are written for each kind of baseline, also where the kind leaves some of
    // the labels unfilled.
    list.push_back("      slope = " + LabelText(lblSlope_PA));
    list.push_back("      offset = " + LabelText(lblOffset_PA));
    list.push_back("      correlation = " + LabelText(lblCorrelation_PA));
    list.push_back("      polynome = " + LabelText(lblPolynome_PA));
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    list.push_back("results:");
    list.push_back("   position = " + LabelText(lbPosition_PA));
    list.push_back("   height = " + LabelText(lbHeight_PA));
    list.push_back("   width (1/2) :  = " + LabelText(lbWidth_PA));
    list.push_back("   Ep-Ep/2 = " + LabelText(lbHalfWidth_PA));
    list.push_back("   charge pos. = " + LabelText(lbChargePos_PA));
    list.push_back("   charge neg. = " + LabelText(lbChargeNeg_PA));
    list.emplace_back();
    return list;
}

// True only when the results are shown and marked. A refusal comes before any label is written,
// but by then PeakGatherInput may have cleared the cursors, changed the selection or started
// series 0.
bool TPeakAnalysisPage::Calculate(TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph,
                                  graphs::IAnalysisTrace* trace, bool autoCalc) {
    try {
        TPeakRunInput in;
        if (!PeakGatherInput(*this, graph, trace, autoCalc, in)) return false;
        TPeakRun run;
        std::string error;
        // A failed run with an empty error text ends without a message.
        if (!RunPeakAnalysis(in, run, error)) {
            if (!error.empty()) MeasureWarning(error);
            return false;
        }
        PeakDrawRun(graph, trace, run);
        std::string xUnit, yUnit, ratioUnit, productUnit;
        // Must come before PeakShowRun, which needs the unit texts filled here.
        ShowSelectionInfo(trace, in.Points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        Selection.NbPts->setText(QString::number(in.Points.size()));
        PeakShowRun(*this, run, in, xUnit, yUnit, ratioUnit);
        // The charges are shown as a pair or not at all. The unit gains a divisor only when the
        // graph's current unit has one; a Unit_I_div of 0 leaves plain mC. The values are printed
        // as the run gave them.
        if (run.ChargePos && run.ChargeNeg) {
            const graphs::TGraphUnits units = trace->ModelTrace().GetUnitSettings();
            std::string unit = " mC";
            if (units.Use_unit_I && units.Unit_I_div != 0)
                unit += "/" + foundation::AreaOrMassUnitName(units.Unit_I_div);
            lbChargePos_PA->setText(FromWin1252(MeasureText(*run.ChargePos) + unit));
            lbChargeNeg_PA->setText(FromWin1252(MeasureText(*run.ChargeNeg) + unit));
        }
        // The marks come last, once the run has given the surface and baseline curves that they
        // shade.
        PeakMarkRun(graph, trace, in, run);
        return true;
    } catch (const std::exception& e) {
        MeasureWarning(std::string("Peak analysis error : ") + e.what() + " !");
        return false;
    }
}

} // namespace lu::analysis
