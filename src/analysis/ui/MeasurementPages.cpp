// Integral, Average Display, RMS and Min Max pages.
#include "analysis/ui/MeasurementPages.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>

#include "analysis/IntegralTools.h"
#include "analysis/MinMax.h"
#include "analysis/ui/MeasurementPageSupport.h"
#include "analysis/ui/TeeAnalysis.h"
#include "foundation/AnalysisSettings.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using platform::FromWin1252;

namespace {

// The texts in which the tools sharing TIntegralPage differ. The pointers refer to string
// literals, so the struct can be returned and copied by value.
struct TIntegralKind {
    const char* Caption; // result row
    const char* Label;   // result label's name
    const char* Suffix;  // selection labels' suffix
    const char* Title;   // results text header
    const char* Line;    // results text line
    const char* Name;    // in the messages
    const char* Prefix;  // of the raised errors
};

// Any number other than Average Display and RMS gets the integral's texts, so a further tool given
// to this page needs its own case here.
TIntegralKind IntegralKindOf(int tool) {
    switch (tool) {
    case foundation::kToolAverageDisplay:
        return {"average =", "lbAverageRes_AD",          "AD", "Average", "   average = ",
                "Average",   "Average calculus error : "};
    case foundation::kToolRMS:
        return {"RMS =", "lbRMSRes_RMS", "RMS", "RMS", "   RMS = ", "RMS", "RMS calculus error : "};
    default:
        return {"integral =", "lbIntegralRes_INT",         "INT", "Integral", "   integral = ",
                "integral",   "Integral calculus error : "};
    }
}

} // namespace

// ---- Integral, Average Display, RMS ----------------------------------------------------------------

TIntegralPage::TIntegralPage(TAnalysisSession& session, int tool, QWidget* parent)
    : TAnalysisPage(session, tool, parent) {
    const TIntegralKind kind = IntegralKindOf(tool);
    Selection = AddSelectionBox(kind.Suffix);
    auto* box = new QGroupBox("results", this);
    auto* rows = new QVBoxLayout(box);
    Result = MeasureRow(box, rows, kind.Caption, kind.Label);
    Layout->addWidget(box);
    Layout->addStretch(1);
}

void TIntegralPage::ClearResults() {
    Selection.Clear("....");
    Result->setText("....");
}

// Built from the labels' texts without calculating again, so the report carries the digits and
// unit shown on the page.
TTextLines TIntegralPage::ResultsText(const std::string& date) const {
    const TIntegralKind kind = IntegralKindOf(Tool());
    TTextLines list{ResultsHeader(kind.Title, date)};
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    list.push_back("results:");
    list.push_back(kind.Line + LabelText(Result));
    list.emplace_back();
    return list;
}

// The labels and the marked range change only once the value has been found, so a refusal on the
// way leaves the previous result on the page.
bool TIntegralPage::Calculate(TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                              bool) {
    const TIntegralKind kind = IntegralKindOf(Tool());
    try {
        // Thrown to reach the handler below, which adds the tool's prefix: RMS then reports "RMS
        // calculus error : no trace selected !".
        if (!graph || !trace) throw std::runtime_error("no trace selected");
        graph->ClearCursorsAndTools();
        bool logX = false, logY = false;
        GetTraceLogModes(trace, logX, logY);
        if (logX || logY) {
            MeasureWarning(std::string("Cannot calculate ") + kind.Name +
                           " with a logarithmic representation of axes !");
            return false;
        }
        graphs::TTrace& model = trace->ModelTrace();
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        const bool wholeTrace = Tool() != foundation::kToolIntegral;
        // A selection refused is told by the trace itself.
        if (!model.GetAnalysisPoints(false, points, contiguous, wholeTrace)) return false;
        double value = 0;
        std::string error;
        if (Tool() == foundation::kToolIntegral) {
            // The trapezoids between neighbouring points are summed: (0,0), (1,2), (2,2) give 1 +
            // 2 = 3.
            if (!TrapezoidIntegral(points, value, error)) {
                MeasureWarning(error);
                return false;
            }
        } else {
            // RMS passes through here too, because its deviation is taken about this average.
            if (!AverageOverSpan(points, value, error)) {
                // For RMS the text up to and including the first ": " is cut and the RMS prefix
                // put in its place, so "Average calculus error : x" would read "RMS calculus error
                // : x". This relies on the error text containing that separator.
                MeasureWarning(Tool() == foundation::kToolRMS
                                   ? kind.Prefix + error.substr(error.find(": ") + 2)
                                   : error);
                return false;
            }
            // value goes in as the average and comes back as the RMS. The tool is tested first, so
            // for Average Display the call is skipped and the average stays.
            if (Tool() == foundation::kToolRMS && !RmsAboutAverage(points, value, value)) {
                MeasureWarning(std::string(kind.Prefix) + "the RMS needs at least " +
                               std::to_string(kRmsLeastPoints) + " points, the selection holds " +
                               std::to_string(points.size()) + " !");
                return false;
            }
        }
        std::string xUnit, yUnit, ratioUnit, productUnit;
        // Has to run before the result is written, as it fills the units used there. An integral
        // of y over x takes the product unit, while an average or RMS stays in the unit of y.
        ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        Result->setText(FromWin1252(MeasureText(value, 6) +
                                    (Tool() == foundation::kToolIntegral ? productUnit : " " + yUnit)));
        // Marks from the first to the last analysed point, by trace index and not by data index;
        // the list must not be empty here.
        model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);
        if (Tool() == foundation::kToolIntegral) {
            std::vector<double> xs, ys;
            for (const auto& p : points) {
                xs.push_back(p.X);
                ys.push_back(p.Y);
            }
            // The last two arguments describe a line at y = 0 from the first x to the last, the
            // base against which the surface is drawn.
            graph->ShowSurfaceOf(trace, xs, ys, {xs.front(), xs.back()}, {0, 0});
        }
        return true;
    } catch (const std::exception& e) {
        // A standard exception from any step above, drawing included, ends as one warning box and
        // a false return.
        MeasureWarning(kind.Prefix + std::string(e.what()) + " !");
        return false;
    }
}

// ---- Min Max ---------------------------------------------------------------------------------------

TMinMaxPage::TMinMaxPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolMinMax, parent) {
    Selection = AddSelectionBox("MM");
    auto* box = new QGroupBox("results", this);
    auto* rows = new QVBoxLayout(box);
    lbPtIndexMin_MM = MeasureRow(box, rows, "minimum = point", "lbPtIndexMin_MM");
    lbXMin_MM = MeasureRow(box, rows, "   X :", "lbXMin_MM");
    lbYMin_MM = MeasureRow(box, rows, "   Y :", "lbYMin_MM");
    lbPtIndexMax_MM = MeasureRow(box, rows, "maximum = point", "lbPtIndexMax_MM");
    lbXMax_MM = MeasureRow(box, rows, "   X :", "lbXMax_MM");
    lbYMax_MM = MeasureRow(box, rows, "   Y :", "lbYMax_MM");
    Layout->addWidget(box);
    Layout->addStretch(1);
}

void TMinMaxPage::ClearResults() {
    Selection.Clear("....");
    for (QLabel* l : {lbPtIndexMin_MM, lbXMin_MM, lbYMin_MM, lbPtIndexMax_MM, lbXMax_MM, lbYMax_MM})
        l->setText("....");
}

// Like the integral's report, this reads the labels, so it repeats the rounded values on the page.
TTextLines TMinMaxPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Min Max", date)};
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    list.push_back("results:");
    list.push_back("   minimum = point " + LabelText(lbPtIndexMin_MM) + ", X = " + LabelText(lbXMin_MM) +
                   ", Y = " + LabelText(lbYMin_MM));
    list.push_back("   maximum = point " + LabelText(lbPtIndexMax_MM) + ", X = " + LabelText(lbXMax_MM) +
                   ", Y = " + LabelText(lbYMax_MM));
    list.emplace_back();
    return list;
}

// Logarithmic axes are not refused here, unlike in the integral page: they do not change which y
// is smallest or largest.
bool TMinMaxPage::Calculate(TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                            bool) {
    try {
        if (!graph || !trace) throw std::runtime_error("no trace selected ");
        graph->ClearCursorsAndTools();
        graphs::TTrace& model = trace->ModelTrace();
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        // An empty list is turned down as well, since the lookups by iMin and iMax need at least
        // one point.
        if (!model.GetAnalysisPoints(true, points, contiguous, false) || points.empty()) return false;
        size_t iMin = 0, iMax = 0;
        if (!FindMinMax(points, iMin, iMax)) return false;
        std::string xUnit, yUnit, ratioUnit, productUnit;
        ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        // iMin and iMax are positions within points, not indices of the file or trace. The labels
        // show DataIndex and the marking below uses TraceIndex: position 0 of a selection starting
        // at data point 200 is shown as 200.
        const auto& mn = points[iMin];
        const auto& mx = points[iMax];
        lbPtIndexMin_MM->setText(QString::number(mn.DataIndex));
        lbXMin_MM->setText(FromWin1252(MeasureText(mn.X) + xUnit));
        lbYMin_MM->setText(FromWin1252(MeasureText(mn.Y) + yUnit));
        lbPtIndexMax_MM->setText(QString::number(mx.DataIndex));
        lbXMax_MM->setText(FromWin1252(MeasureText(mx.X) + xUnit));
        lbYMax_MM->setText(FromWin1252(MeasureText(mx.Y) + yUnit));
        // The two indices can come in either order: y values 5, 9, 1 put the maximum at position 1
        // and the minimum after it at 2. A refusal throws to the handler below, by which time the
        // labels already show the new values.
        if (!model.SelectIndexRange(mn.TraceIndex, mx.TraceIndex))
            throw std::runtime_error("invalid results");
        graph->RefreshMarks();
        return true;
    } catch (const std::exception& e) {
        MeasureWarning(std::string("Min/Max calculus error : ") + e.what() + " !");
        return false;
    }
}

} // namespace lu::analysis
