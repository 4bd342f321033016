/*
 * Smooths the analysed points of a trace over a window of points, writes the smoothed X and Y as a
 * result file and shows that file on the graph. Calculate is a chain that stops at the first
 * refusal, in the order window, points, smoothing, file name, writing and display. The session's
 * results record is shared state: it is consulted at the start of a run and told the source and
 * the new file near the end.
 */
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <stdexcept>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "analysis/Smooth.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/MeasurementPages.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataFileOpen.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"

namespace lu::analysis {

namespace {

// Bounds the spin box only; sizes too small to smooth can still be entered and are refused in
// Calculate.
constexpr int kSmoothLargestWindow = 100000;

} // namespace

TSmoothPage::TSmoothPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolSmooth, parent) {
    Selection = AddSelectionBox("SM");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Window size : ", this));
    tSmooothWindow_SM = new QSpinBox(this);
    tSmooothWindow_SM->setObjectName("tSmooothWindow_SM");
    tSmooothWindow_SM->setRange(0, kSmoothLargestWindow);
    tSmooothWindow_SM->setValue(kSmoothDefaultWindow);
    row->addWidget(tSmooothWindow_SM);
    row->addWidget(new QLabel("points", this));
    row->addStretch(1);
    Layout->addLayout(row);
    Layout->addStretch(1);
}

void TSmoothPage::ClearResults() {
    Selection.Clear("....");
}

// Returns true only after the result has been written and passed on for display. A cancelled
// question, a refused selection and an exception all give false.
bool TSmoothPage::Calculate(TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                            bool autoCalc) {
    try {
        if (!graph || !trace) throw std::runtime_error("no trace selected");
        int window = tSmooothWindow_SM->value();
        // A window too small to smooth is said before an even one is offered the next odd size (0 would
        // be offered 1, which smooths nothing either).
        if (const std::string refusal = SmoothWindowRefusal(window); !refusal.empty())
            throw std::runtime_error(refusal);
        // An odd window has a middle point: 10 is offered as 11, five points on each side of the
        // centre. Accepting also updates the spin box, so the next run starts from the odd size.
        if (window % 2 == 0) {
            if (foundation::MyMessageBox(SmoothWindowQuestion(window), foundation::kProductCaption,
                                         platform::MB_OKCANCEL | platform::MB_ICONWARNING) != platform::IDOK)
                return false;
            tSmooothWindow_SM->setValue(++window);
        }
        FindResultTrace(Session.Results, graph, trace);
        graph->ClearCursorsAndTools();
        graphs::TTrace& model = trace->ModelTrace();
        graphs::TTraceValueDynArray points, smoothed;
        bool contiguous = false;
        // A selection refused is told by the trace itself.
        if (!model.GetAnalysisPoints(true, points, contiguous, true)) return false;
        if (const std::string refusal = SmoothPointsRefusal(points.size()); !refusal.empty())
            throw std::runtime_error(refusal);
        // Must come before SmoothPoints, which works on the points as this call leaves them.
        ReloadOriginalData(model, points);
        if (!SmoothPoints(points, smoothed, window))
            throw std::runtime_error("the points cannot be smoothed");
        const graphs::TTraceParams info = trace->GetInfo();
        const std::string source = datafiles::GetFileOrigName(trace->FileRecord());
        std::string name;
        if (!MakeResultFileName(source, foundation::kToolSmooth, info, name, true)) return false;
        // Column 0 holds X and column 1 holds Y, matching the order of the variable ids given to
        // the writer.
        std::vector<std::vector<double>> columns(2);
        for (const graphs::TTraceValue& p : smoothed) {
            columns[0].push_back(p.X);
            columns[1].push_back(p.Y);
        }
        Session.Results.LastResultSource = source;
        // The result names its variables as the source does (custom and external-device titles).
        if (!WriteResultFileFrom(name, {info.XVar, info.YVar}, columns,
                                 {model.ExtDevice, model.CustomUnits, {}}, !autoCalc))
            return false;
        Session.Results.LastResultFile = name;
        ShowWrittenFile(Session.Targets(), graph, name, trace, info.XVar, info.YVar, false);
        std::string xUnit, yUnit, ratioUnit, productUnit;
        ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        // First and last index describe the selection only when it has no gap: for points 5 to 9
        // and 20 to 24, selecting 5 to 24 would also mark points that took no part.
        if (contiguous) model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);
        return true;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string("Smooth error : ") + e.what() + " !", foundation::kProductCaption);
        return false;
    }
}

} // namespace lu::analysis
