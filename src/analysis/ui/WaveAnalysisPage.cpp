
/*
 * Finds the half-wave potential and the limiting currents of a wave from two ranges of points, one
 * on each plateau. Calculate fits a line to each range, takes the bisector of the two lines as it
 * appears on the screen and searches where the curve meets it. The fitted lines are then evaluated
 * at that potential to give the two currents. Results live in the labels, from which ResultsText
 * builds its report, and the lines are drawn on the graph as the calculation advances.
 */
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "analysis/LinearRegression.h"
#include "analysis/WaveAnalysis.h"
#include "analysis/ui/MeasurementPageSupport.h"
#include "analysis/ui/MeasurementPages.h"
#include "analysis/ui/TeeAnalysis.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/UserSettings.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using platform::FromWin1252;

// Creates the two tabs. The Selection labels are grouped in one structure because
// ShowSelectionInfo, Clear and AddSelectionLines handle them together; the labels of the fits and
// results are separate members.
TWaveAnalysisPage::TWaveAnalysisPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolWaveAnalysis, parent) {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("PageControlWA");
    Layout->addWidget(tabs, 1);
    auto* selTab = new QWidget(tabs);
    auto* selForm = new QFormLayout(selTab);
    Selection.TraceName = MeasureRow(selTab, selForm, "trace:", "lblTraceName_WA");
    Selection.Cursor1Index = MeasureRow(selTab, selForm, "from point:", "lblFromPt_WA");
    Selection.Cursor1X = MeasureRow(selTab, selForm, "   X :", "lblFromX_WA");
    Selection.Cursor1Y = MeasureRow(selTab, selForm, "   Y :", "lblFromY_WA");
    Selection.Cursor2Index = MeasureRow(selTab, selForm, "to point:", "lblToPt_WA");
    Selection.Cursor2X = MeasureRow(selTab, selForm, "   X :", "lblToX_WA");
    Selection.Cursor2Y = MeasureRow(selTab, selForm, "   Y :", "lblToY_WA");
    Selection.NbPts = MeasureRow(selTab, selForm, "total points =", "lblTotalPt_WA");
    lblSlope1_WA = MeasureRow(selTab, selForm, "slope #1 =", "lblSlope1_WA");
    lblOffset1_WA = MeasureRow(selTab, selForm, "offset #1 =", "lblOffset1_WA");
    lblCorr1_WA = MeasureRow(selTab, selForm, "correlation #1 =", "lblCorr1_WA");
    lblSlope2_WA = MeasureRow(selTab, selForm, "slope #2 =", "lblSlope2_WA");
    lblOffset2_WA = MeasureRow(selTab, selForm, "offset #2 =", "lblOffset2_WA");
    lblCorr2_WA = MeasureRow(selTab, selForm, "correlation #2 =", "lblCorr2_WA");
    tabs->addTab(selTab, "Selection");
    auto* resTab = new QWidget(tabs);
    auto* resForm = new QFormLayout(resTab);
    lblE0_WA = MeasureRow(resTab, resForm, "E1/2 :", "lblE0_WA");
    lblIla_WA = MeasureRow(resTab, resForm, "i l,a :", "lblIla_WA");
    lblIlc_WA = MeasureRow(resTab, resForm, "i l,c :", "lblIlc_WA");
    tabs->addTab(resTab, "Results");
}

// Calculate writes the correlations and limiting currents only when they are valid or apply, so
// this reset is what gives those labels their placeholder.
void TWaveAnalysisPage::ClearResults() {
    Selection.Clear("....");
    for (QLabel* l : {lblSlope1_WA, lblOffset1_WA, lblCorr1_WA, lblSlope2_WA, lblOffset2_WA, lblCorr2_WA,
                      lblE0_WA, lblIla_WA, lblIlc_WA})
        l->setText("....");
}

// Copies the label texts as they stand, units included, so the report has the digits shown on the
// page, and placeholders where nothing was computed.
TTextLines TWaveAnalysisPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Wave Analysis", date)};
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    const std::pair<const char*, QLabel*> lines[] = {
        {"      slope #1 = ", lblSlope1_WA},      {"      offset #1 = ", lblOffset1_WA},
        {"      correlation #1 = ", lblCorr1_WA}, {"      slope #2 = ", lblSlope2_WA},
        {"      offset #2 = ", lblOffset2_WA},    {"      correlation #2 = ", lblCorr2_WA}};
    for (const auto& [caption, label] : lines)
        list.push_back(caption + LabelText(label));
    list.push_back("results:");
    list.push_back("   E1/2 = " + LabelText(lblE0_WA));
    list.push_back("   i(l,a) = " + LabelText(lblIla_WA));
    list.push_back("   i(l,c) = " + LabelText(lblIlc_WA));
    list.emplace_back();
    return list;
}

// Works on two selected ranges, v1 and v2, and returns true once all labels are written. A failing
// step returns false at once, and what was drawn before it is not removed here.
bool TWaveAnalysisPage::Calculate(TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph,
                                  graphs::IAnalysisTrace* trace, bool autoCalc) {
    try {
        if (!graph || !trace) throw std::runtime_error("no trace selected");
        graphs::TTrace& model = trace->ModelTrace();
        // Read before the graph's tools are cleared, so the clearing cannot influence the answer.
        const bool hadRanges = model.HasGraphSelection();
        graph->ClearCursorsAndTools();
        std::string error;
        // Ranges are worked out from the analysis points only when the user started the
        // calculation and none were marked. An automatic calculation, or one with marked ranges,
        // goes straight to the selected values.
        if (!autoCalc && !hadRanges) {
            graphs::TTraceValueDynArray points;
            bool contiguous = false;
            if (!model.GetAnalysisPoints(false, points, contiguous, false) || points.empty()) return false;
            std::array<int32_t, 2> r1{}, r2{};
            if (!DefineWaveRanges(points, r1, r2, error)) {
                MeasureWarning(error);
                return false;
            }
            // Marking the ranges found lets both cases continue through GetSelectedValues below.
            model.SelectPointRanges(r1[0], r1[1], r2[0], r2[1], false);
        }
        graphs::TTraceValueDynArray v1, v2;
        if (!model.GetSelectedValues(v1, v2)) return false;
        TRegressionResult l1, l2;
        if (!LinearRegression(v1, false, false, l1)) return false;
        graph->DrawFitLine(trace, false, l1.Slope, l1.Offset, v1.front().X, v1.back().X, true);
        if (!LinearRegression(v2, false, false, l2)) return false;
        graph->DrawFitLine(trace, false, l2.Slope, l2.Offset, v2.front().X, v2.back().X, true);

        graphs::TTraceAxisRanges axes;
        if (!graph->TraceAxisRanges(trace, axes)) return false;
        // A positive PixelAspect takes precedence over the aspect reported by the screen.
        const double aspect = PixelAspect > 0 ? PixelAspect : graph->ScreenPixelAspect();
        // The angle between two lines depends on how the axes are scaled, so a bisector taken from
        // the raw slopes would not halve the angle seen. The ratio brings in axis ranges, plot
        // size and pixel shape, which means that zooming or resizing can move the bisector and
        // with it the result.
        const double ratio = WaveScaleRatio(axes.XLower, axes.XUpper, axes.YLower, axes.YUpper,
                                            graph->GetPlotWidth(), graph->GetPlotHeight(), aspect);
        double sb = 0, ob = 0;
        WaveBisector(l1.Slope, l1.Offset, l2.Slope, l2.Offset, ratio, sb, ob);
        const graphs::TTraceSeries& main = model.Main;
        // Null points become NaN instead of being dropped, so positions in the copy still match
        // the TraceIndex values passed to the search.
        std::vector<double> ys(main.Y.begin(), main.Y.end());
        for (size_t i = 0; i < ys.size() && i < main.Null.size(); ++i)
            if (main.Null[i]) ys[i] = std::numeric_limits<double>::quiet_NaN();
        const std::vector<double> xs(main.X.begin(), main.X.end());
        double e = 0;
        // Searches from the start of the first range to the end of the second, which covers the
        // step between the plateaus; the potential comes back in `e`.
        if (!SearchHalfWavePotential(xs, ys, v1.front().TraceIndex, v2.back().TraceIndex, sb, ob, e, error)) {
            MeasureWarning(error);
            return false;
        }
        // Each plateau is extrapolated to the half-wave potential: a slope of 0.1 and an offset of
        // 1 at e = 2 give 1.2.
        const double y1 = l1.Slope * e + l1.Offset, y2 = l2.Slope * e + l2.Offset;
        // The direction is judged on X, not on the currents. With a first range starting at -0.2
        // and a second ending at 0.6, X rises, so yh comes from the second line and yl from the
        // first; in the other direction they swap.
        const bool rising = v1.front().X < v2.back().X;
        const double yh = rising ? y2 : y1, yl = rising ? y1 : y2;
        graph->DrawFitLine(trace, false, sb, ob, v1.front().X, v2.back().X, true);
        // Both ends have the same X, so this is a vertical segment joining the two fitted lines at
        // the half-wave potential.
        graph->DrawSegment(trace, {e, y1}, false, {e, y2});

        std::string xUnit, yUnit, ratioUnit, productUnit;
        // Only the two outer points are passed, enough for the from and to rows and the units. The
        // number of points is set separately below, after this call, so that the real count is the
        // one that stays.
        graphs::TTraceValueDynArray ends{v1.front(), v2.back()};
        ShowSelectionInfo(trace, ends, Selection, xUnit, yUnit, ratioUnit, productUnit);
        // The points the wave stands on: those shown from the first point of the first range to the last of
        // the second (points hidden or of another cycle lie in the span of their numbers but are not used).
        int32_t shownPoints = 0;
        // The bound on Count keeps the loop inside the series. For indices 10 to 14 with one null
        // point the count is 4.
        for (int32_t i = v1.front().TraceIndex; i <= v2.back().TraceIndex && i < main.Count(); ++i)
            shownPoints += !main.IsNull(i);
        Selection.NbPts->setText(QString::number(shownPoints));
        lblSlope1_WA->setText(FromWin1252(MeasureText(l1.Slope) + ratioUnit));
        lblOffset1_WA->setText(FromWin1252(MeasureText(l1.Offset) + yUnit));
        if (l1.CorrelationValid) lblCorr1_WA->setText(FromWin1252(MeasureText(l1.Correlation)));
        lblSlope2_WA->setText(FromWin1252(MeasureText(l2.Slope) + ratioUnit));
        lblOffset2_WA->setText(FromWin1252(MeasureText(l2.Offset) + yUnit));
        if (l2.CorrelationValid) lblCorr2_WA->setText(FromWin1252(MeasureText(l2.Correlation)));
        lblE0_WA->setText(FromWin1252(MeasureText(e) + xUnit));
        // The user's sign convention for currents decides, together with the value, whether a
        // limit is shown as anodic or cathodic; yh can only fill the anodic label and yl only the
        // cathodic one.
        const bool standard = foundation::UserSettings().AppliedCurrentConv;
        if (WaveAnodicShown(yh, standard)) lblIla_WA->setText(FromWin1252(MeasureText(yh) + yUnit));
        if (WaveCathodicShown(yl, standard)) lblIlc_WA->setText(FromWin1252(MeasureText(yl) + yUnit));
        // The ranges are marked again from the points actually used, before the marks are
        // refreshed.
        model.SelectPointRanges(v1.front().TraceIndex, v1.back().TraceIndex, v2.front().TraceIndex,
                                v2.back().TraceIndex, true);
        graph->RefreshMarks();
        return true;
    } catch (const std::exception& e) {
        MeasureWarning(std::string("Wave analysis error : ") + e.what() + " !");
        return false;
    }
}

} // namespace lu::analysis
