/*
 * Tests the marked points of a Nyquist trace with the Kramers-Kronig transform and shows four
 * deviations in percent. Calculate does the whole run: it takes the selection, sets over-range
 * points aside, reads frequency, Re(Z) and -Im(Z) from the file's record, transforms them, saves
 * the curve to a file, puts that file on the graph and last fills the labels. The labels come last
 * so that a run stopped earlier shows no deviations. Most failures are thrown as exceptions and
 * become one message box at the end of Calculate; a refused selection or a declined save returns
 * false directly.
 */
#include "simulation/ui/KramersKronigPage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "analysis/ToolSupport.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuMessages.h"
#include "platform/ui/QtText.h"
#include "simulation/KramersKronig.h"
#include "simulation/OverRangePoints.h"
#include "simulation/ZPageMessages.h"

namespace lu::simulation {

namespace {

class TKramersKronigPage : public analysis::TAnalysisPage {
public:
    TKramersKronigPage(analysis::TAnalysisSession& session, QWidget* parent)
        : TAnalysisPage(session, foundation::kToolKramersKronig, parent) {
        auto* box = new QGroupBox("Results ", this);
        auto* form = new QFormLayout(box);
        const char* const names[4] = {"lDReZ_KK", "lDImZ_KK", "lDModZ_KK", "lDPhaseZ_KK"};
        const char* const values[4] = {"lAverDeltaReZ_KK", "lAverDeltaImZ_KK", "lAverDeltaModZ_KK",
                                       "lAverDeltaPhaseZ_KK"};
        // Index i means the same quantity in the captions, the object names, the values and the
        // devs array of Calculate: real part, imaginary part, modulus, phase. A change of order in
        // one array must be made in the others.
        for (int i = 0; i < 4; ++i) {
            Names[i] = new QLabel(kKkImpedanceNames[i], box);
            Names[i]->setObjectName(names[i]);
            Values[i] = new QLabel(analysis::kNotComputed, box);
            Values[i]->setObjectName(values[i]);
            form->addRow(Names[i], Values[i]);
        }
        Layout->addWidget(box);
        // The analysed points measured beyond a range, which the test leaves aside (empty when none).
        lAside_KK = new QLabel(this);
        lAside_KK->setObjectName("lAside_KK");
        lAside_KK->setWordWrap(true);
        Layout->addWidget(lAside_KK);
        Layout->addStretch(1);
    }
    // Resets the four values and leaves the captions and the left-aside text, which Calculate
    // rewrites further on.
    void ClearResults() override {
        for (QLabel* l : Values)
            l->setText("....");
    }
    bool Calculate(analysis::TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool) override;

private:
    static constexpr const char* kKkImpedanceNames[4] = {"Re(Z)>", "Im(Z)>", "|Z|>", "Phase(Z)>"};
    static constexpr const char* kKkAdmittanceNames[4] = {"Re(Y)>", "Im(Y)>", "|Y|>", "Phase(Y)>"};
    QLabel* Names[4] = {};
    QLabel* Values[4] = {};
    QLabel* lAside_KK = nullptr;
};

// The transform integrates between points: it needs two at least.
constexpr size_t kKkLeastPoints = 2;

// Worded to sit inside the message built by Calculate: one point gives "Kramers-Kronig error : the
// transform needs at least 2 points, the selection holds 1 !".
std::string KkTooFewPoints(size_t points) {
    return "the transform needs at least " + std::to_string(kKkLeastPoints) +
           " points, the selection holds " + std::to_string(points);
}

// The result file shown with the data: reloaded where graphs show it already, else added to this graph
// with the analysed trace's axes.
void ShowKramersKronigFile(graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph* graph,
                           const graphs::IAnalysisTrace* trace, const std::string& name) {
    if (analysis::FindTraceByFileName(graph, name)) {
        targets.ReloadFileFrom(name, graph);
        return;
    }
    foundation::TFileVarRec vars;
    foundation::TDataFileRec file;
    // A file that cannot be opened adds no trace, and the caller is not told: it goes on to show
    // the deviations.
    if (!datafiles::OpenFileData(name, vars, file)) return;
    // A copy, so clearing the highlight fields below does not touch the analysed trace.
    graphs::TTraceParams params = trace->GetInfo();
    params.HLightSel = 0; // the result holds the analysed loop alone
    params.HLightNum = 0;
    graph->AddTrace(vars, file, params, false, false);
}

bool TKramersKronigPage::Calculate(analysis::TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph,
                                   graphs::IAnalysisTrace* trace, bool) {
    // The deviations of the last test go with it: a test that fails leaves none beside its box.
    ClearResults();
    try {
        if (!graph) throw std::runtime_error("no graph selected");
        if (!trace) throw std::runtime_error("no trace selected");
        graph->ClearCursorsAndTools();
        analysis::FindResultTrace(Session.Results, graph, trace);
        graphs::TTrace& model = trace->ModelTrace();
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        // A selection refused is told by the trace itself.
        if (!model.GetAnalysisPoints(true, points, contiguous, true)) return false;
        const graphs::TTraceParams& info = model.GetInfo();
        bool admittance = false;
        // The variables must match on both axes and in this order: Re(Z) against -Im(Z), or Re(Y)
        // against Im(Y). A plot with the axes swapped is refused like any other. The flag chosen
        // here goes to the transform, to the saved file and to the captions.
        if (info.XVar == datafiles::kVarReZ_Ohm && info.YVar == datafiles::kVarMinusImZ_Ohm)
            admittance = false;
        else if (info.XVar == datafiles::kVarReY_InvOhm && info.YVar == datafiles::kVarImY_InvOhm)
            admittance = true;
        else
            throw std::runtime_error("Nyquist plot required");
        int32_t cycle = -1;
        analysis::CheckSingleCycle(graph, trace, points, contiguous, cycle);
        // Values a range held are not the cell's: the transform is made of the others.
        lAside_KK->setText(platform::FromWin1252(LeaveOverRangePointsAside(model, points).Text));
        // Tells a selection emptied by the ranges from one that was too small from the start. With
        // 5 marked points of which 4 are left aside, one remains and this message is given; with a
        // single marked point and nothing left aside, the run passes here and the count check
        // below speaks instead.
        if (!lAside_KK->text().isEmpty() && points.size() < 2)
            throw std::runtime_error("fewer than two points were measured within their ranges");
        datafiles::TFileVarRec& vars = model.FileVariables;
        datafiles::TDataFileRec& rec = model.FileRecord;
        // Column positions count from 1, hence the "column - 1" when VarIds is indexed below. The
        // impedance columns are required for an admittance plot too, since the points are always
        // read as impedance.
        int cF = 0, cR = 0, cM = 0;
        if (!datafiles::FindVarPosition(vars, datafiles::kVarFreq_Hz, cF))
            throw std::runtime_error("the file has no frequency");
        if (!datafiles::FindVarPosition(vars, datafiles::kVarReZ_Ohm, cR))
            throw std::runtime_error("do not find Re(Z) into input file");
        if (!datafiles::FindVarPosition(vars, datafiles::kVarMinusImZ_Ohm, cM))
            throw std::runtime_error("do not find -Im(Z) into input file");
        if (points.size() < kKkLeastPoints) throw std::runtime_error(KkTooFewPoints(points.size()));
        std::vector<TKkPoint> kk;
        for (const auto& p : points) {
            float f = 0, r = 0, m = 0;
            // Each pair joins a column to the variable it fills, so a failed read can name the
            // column at fault. One unreadable value ends the whole test; the point is not skipped.
            for (const auto& [column, value] : {std::pair{cF, &f}, std::pair{cR, &r}, std::pair{cM, &m}}) {
                if (!datafiles::GetPointSingle(p.DataIndex, column, vars, rec, *value))
                    throw std::runtime_error(PointReadFault(p.DataIndex, column, vars, rec));
                // An infinite value is no number to transform either (the deviations came out "nan %").
                if (!std::isfinite(*value))
                    throw std::runtime_error(
                        CannotReadPointText(p.DataIndex, vars.VarIds[static_cast<size_t>(column - 1)], true));
            }
            kk.push_back({f, r, m, analysis::PointCycle(model, p.DataIndex)});
        }
        TKkResult result;
        if (!KramersKronigTransform(kk, admittance, result))
            throw std::runtime_error(KkTooFewPoints(points.size()));
        // A name refused and a write that fails are told where they fail; a rewrite the user declined ends
        // the test as the user asked.
        std::string fileName;
        // Receives the name of the written file in fileName, which the two calls below need, so
        // nothing is recorded or shown before the save has succeeded.
        if (!SaveKramersKronigTrace(trace->DataFileName(), model.GetInfo(), kk, result, admittance, fileName))
            return false;
        Session.Results.Record(trace->DataFileName(), fileName);
        ShowKramersKronigFile(Session.Targets(), graph, trace, fileName);
        // Captions change together with the values, after the last step that can stop the run, so
        // the letter Z or Y matches the numbers beside it.
        for (int i = 0; i < 4; ++i)
            Names[i]->setText(admittance ? kKkAdmittanceNames[i] : kKkImpedanceNames[i]);
        const double devs[4] = {result.DevRe, result.DevIm, result.DevMod, result.DevPhase};
        // Two decimals and a percent sign: 1.234 is shown as "1.23 %".
        for (int i = 0; i < 4; ++i)
            Values[i]->setText(QString::asprintf("%.2f %%", devs[i]));
        return true;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string("Kramers-Kronig error : ") + e.what() + " !",
                            foundation::kProductCaption);
        return false;
    }
}

} // namespace

// The page is created as a child of parent, which then deletes it under Qt's ownership rule.
analysis::TAnalysisPage* MakeKramersKronigPage(analysis::TAnalysisSession& session, QWidget* parent) {
    return new TKramersKronigPage(session, parent);
}

} // namespace lu::simulation
