/*
 * Fills and reads the circuit combo, turns grid cells into model values, and puts result files on
 * screen as traces. Combo text goes through one conversion to Windows-1252, and the parse check
 * uses that same text. For result files, a graph that already shows the file is updated in place,
 * and a trace is added only when none is found. The functions hold no state of their own: the
 * selected circuit lives in the user settings, and the parameter graph is a pointer the caller
 * keeps between calls.
 */
#include "simulation/ui/CircuitPageSupport.h"

#include <algorithm>
#include <optional>

#include <QBrush>
#include <QColor>
#include <QComboBox>

#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "foundation/LuFormat.h"
#include "foundation/UserSettings.h"
#include "datafiles/VarAvailability.h"
#include "graphs/model/GraphRepresentation.h"
#include "platform/ui/QtText.h"
#include "simulation/CircuitLists.h"
#include "simulation/SimulationServices.h"
#include "simulation/ZFit.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::simulation {

// Signals stay blocked from the clear to the final selection, so handlers connected to the combo
// do not run on a half-filled list. A null combo returns 0 and leaves the stored circuit index
// untouched.
int FillCircuitCombo(QComboBox* combo, const std::vector<std::string>& userCircuits) {
    if (!combo) return 0;
    const TCircuitListItems list = BuildCircuitList(0, 1, userCircuits, "");
    combo->blockSignals(true);
    combo->clear();
    for (size_t i = 0; i < list.Items.size(); ++i) {
        combo->addItem(platform::FromWin1252(list.Items[i]));
        // User circuits follow the predefined ones: with a PredefinedCount of 10, indices 0 to 9
        // keep the default colour and index 10 is the first blue one.
        if (static_cast<int>(i) >= list.PredefinedCount)
            combo->setItemData(static_cast<int>(i), QBrush(QColor(Qt::blue)), Qt::ForegroundRole);
    }
    foundation::SetComboItemLimit(combo, list.PredefinedCount);
    // This is a reference into the user settings, so the clamped index below is stored there too.
    // The clamp has to follow the filling because it needs the final item count.
    int& current = foundation::UserSettings().CurCircuit;
    current = ClampCurrentCircuit(current, combo->count());
    combo->setCurrentIndex(current);
    combo->blockSignals(false);
    return list.PredefinedCount;
}

std::string CircuitComboText(const QComboBox* combo) {
    return combo ? platform::ToWin1252(combo->currentText()) : std::string();
}

bool CircuitComboParses(const QComboBox* combo, std::string& reason) {
    std::optional<TCircuitModel> parsed;
    int code = 0;
    // The parsed model is dropped, as only the verdict matters here. The reason is written on
    // failure alone, so a caller must not read it after true.
    if (ParseCircuit(CircuitComboText(combo), parsed, code)) return true;
    reason = "circuit definition error : " + CircuitErrorText(code);
    return false;
}

void ReadGridValues(TCircuitModel& model, const analysis::TParameterGrid& grid, int valueColumn) {
    std::vector<std::string> cells;
    // Row 0 is skipped, so row 1 lands in cells[0]. Every later row is pushed, even with an empty
    // cell, which keeps the positions aligned.
    for (int row = 1; row < grid.rowCount(); ++row)
        cells.push_back(platform::ToWin1252(grid.CellText(row, valueColumn)));
    ReadParamValues(model, cells);
}

graphs::IAnalysisTrace* FindTwinTrace(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace) {
    if (!graph || !trace || !graph->Setup() || trace->GetInfo().XVar != datafiles::kVarFreq_Hz)
        return nullptr;
    for (int i = 0; i < graph->TraceCount(); ++i) {
        graphs::IAnalysisTrace* other = graph->TraceAt(i);
        if (other != trace && other->FileRecord().FileName == trace->FileRecord().FileName) return other;
    }
    return nullptr;
}

namespace {

// A trace of the file with the axes of `like` when the file has them, else Re(Z) against -Im(Z).
void AddCircuitResultTrace(graphs::IAnalysisGraph* graph, const std::string& fileName,
                           const graphs::IAnalysisTrace* like) {
    foundation::TFileVarRec vars;
    foundation::TDataFileRec file;
    if (!datafiles::OpenFileData(fileName, vars, file)) return;
    // The record starts with no cached points, -1 marking both ends of the range as unset, so the
    // new trace does not rely on points cached earlier.
    file.Cache.clear();
    file.FirstCachedPoint = file.LastCachedPoint = -1;
    graphs::TTraceParams params;
    int position = 0;
    // Both axes must be stored in the file, otherwise neither is taken over. The position is only
    // an output the call requires and is not used.
    if (like && datafiles::FindVarPosition(vars, like->GetInfo().XVar, position) &&
        datafiles::FindVarPosition(vars, like->GetInfo().YVar, position)) {
        // The copy also brings the highlight selection of the other trace, which refers to that
        // trace's own file, so it is reset.
        params = like->GetInfo();
        params.HLightSel = 0;
        params.HLightNum = 0;
    } else {
        params.XVar = datafiles::kVarReZ_Ohm;
        params.YVar = datafiles::kVarMinusImZ_Ohm;
    }
    graph->AddTrace(vars, file, params, false, false);
}

// The result trace shows the analysed trace's quantities: its axes become the file's equivalents of the
// analysed X and Y unless they are equivalent already and stored in the file; a file without an
// equivalent of either leaves them.
void MatchResultTraceAxes(graphs::IAnalysisTrace& result, const graphs::IAnalysisTrace& analysed,
                          const std::string& fileName) {
    foundation::TFileVarRec vars;
    foundation::TDataFileRec file;
    if (!datafiles::OpenFileData(fileName, vars, file)) return;
    const graphs::TTraceParams wanted = analysed.GetInfo();
    graphs::TTraceParams info = result.GetInfo();
    int x = 0, y = 0, position = 0;
    // Both equivalents are looked up before anything changes, so a trace never ends up with just
    // one axis replaced.
    if (!datafiles::FindEquivVar(wanted.XVar, vars, x) || !datafiles::FindEquivVar(wanted.YVar, vars, y))
        return;
    if (datafiles::AreEquivVars(info.XVar, wanted.XVar) && datafiles::AreEquivVars(info.YVar, wanted.YVar) &&
        datafiles::FindVarPosition(vars, info.XVar, position) &&
        datafiles::FindVarPosition(vars, info.YVar, position))
        return;
    info.XVar = static_cast<decltype(info.XVar)>(x);
    info.YVar = static_cast<decltype(info.YVar)>(y);
    result.SetInfo(info);
}

} // namespace

void ShowCircuitResultFile(graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph* graph,
                           graphs::IAnalysisTrace* trace, graphs::IAnalysisTrace* twin,
                           const std::string& fileName, int32_t cycle) {
    constexpr uint8_t kResultShowsCycle = 2;
    if (!graph || fileName.empty()) return;
    if (graphs::IAnalysisTrace* result = analysis::FindTraceByFileName(graph, fileName)) {
        // This comes before the cycle loop, which reads each trace's info afresh and therefore
        // keeps the axes set here.
        if (trace) MatchResultTraceAxes(*result, *trace, fileName);
        // Cycle 0 is a valid selection; the default of -1 leaves the traces' highlight settings as
        // they are.
        const bool byCycle = cycle >= 0 && graph->Setup();
        if (byCycle) {
            const std::string resultFile = result->FileRecord().FileName;
            for (int i = 0; i < graph->TraceCount(); ++i) {
                graphs::IAnalysisTrace* shown = graph->TraceAt(i);
                if (!foundation::SameText(shown->FileRecord().FileName, resultFile)) continue;
                graphs::TTraceParams info = shown->GetInfo();
                info.HLightSel = kResultShowsCycle;
                info.HLightNum = cycle;
                shown->SetInfo(info);
            }
        }
        // The reload follows the cycle selection, so the traces already carry their new limits
        // when the file is read again.
        targets.ReloadFileFrom(fileName, graph);
        // The legends name the cycle the reloaded file shows.
        if (byCycle && graph->Setup()) graph->RefreshTraceTitles();
        return;
    }
    if (trace) {
        AddCircuitResultTrace(graph, fileName, trace);
        // The twin is considered only together with an analysed trace, and its own axes decide
        // what the second result trace shows.
        if (twin) AddCircuitResultTrace(graph, fileName, twin);
        return;
    }
    // Without an analysed trace: Re(Z) against -Im(Z), then the graph's representation when it has one
    // that the file can show.
    AddCircuitResultTrace(graph, fileName, nullptr);
    if (graph->RepresentationShown() >= 0)
        graph->ApplyStandardRepresentation(graph->RepresentationShown(), false, false, false);
}

// The last parameter is both input and output: it brings the graph kept from an earlier call and
// returns the one used now, or null when none could be obtained.
void ShowZFitParamGraph(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                        const std::string& fileName, graphs::IAnalysisGraph*& paramGraph) {
    constexpr int kZParamMaxGraphs = 4, kZParamFirstVar = 134, kZParamAvgEwe = 77, kZParamAvgI = 76;
    constexpr int16_t kZParamTechAvgEwe = 45, kZParamTechAvgI = 46;
    constexpr uint8_t kZParamPointSize = 4;
    if (!graph || graph->WindowGraphCount() == 0 || !trace || fileName.empty()) return;
    // The kept pointer is checked against the window's slots before it is used, so a graph that
    // has left the window is forgotten and the search starts again.
    if (paramGraph && graph->WindowSlotOf(paramGraph) < 0) paramGraph = nullptr;
    bool added = false;
    if (paramGraph) {
        // The graph that shows the file takes its new points when the file is reloaded.
        if (paramGraph->ContainsFile(fileName)) return;
        paramGraph->ClearTraces(false);
    } else {
        // Slots count from 1. The search covers the source graph as well, so that graph itself is
        // returned if it already shows the file.
        for (int slot = 1; slot <= graph->WindowGraphCount(); ++slot)
            if (graphs::IAnalysisGraph* shown = graph->WindowGraph(slot);
                shown && shown->FindFileTrace(fileName)) {
                paramGraph = shown;
                return;
            }
        if (graph->WindowGraphCount() >= kZParamMaxGraphs) {
            // With four graphs and the source in slot 1, slot 2 is taken and loses its traces.
            // With three graphs, the other branch adds a fourth instead.
            for (int slot = 1; slot <= graph->WindowGraphCount() && !paramGraph; ++slot)
                if (graph->WindowGraph(slot) != graph) paramGraph = graph->WindowGraph(slot);
            if (!paramGraph) return;
            paramGraph->ClearTraces(false);
        } else {
            paramGraph = graph->AddWindowGraph();
            added = paramGraph != nullptr;
            if (!paramGraph) return;
        }
    }
    foundation::TFileVarRec vars;
    foundation::TDataFileRec file;
    // The target graph is already cleared or created at this point, so a file that cannot be
    // opened or has no variables leaves it without a trace.
    if (datafiles::OpenFileData(fileName, vars, file) && vars.NbVar > 0) {
        file.Cache.clear();
        file.FirstCachedPoint = file.LastCachedPoint = -1;
        const int16_t tech = trace->FileRecord().ExpCode;
        graphs::TTraceParams params;
        params.YVar = kZParamFirstVar;
        // Technique 45 selects variable 77 and technique 46 selects variable 76; any other
        // technique uses the cycle number.
        params.XVar = tech == kZParamTechAvgEwe ? kZParamAvgEwe
                      : tech == kZParamTechAvgI ? kZParamAvgI
                                                : datafiles::kVarCycleNumber;
        int position = 0;
        // When the chosen X is not in the file, its last variable is used: with five variables
        // that is VarIds[4]. The NbVar check above keeps the index from going below zero.
        if (!datafiles::FindVarPosition(vars, params.XVar, position))
            params.XVar = vars.VarIds[vars.NbVar - 1];
        // One point per cycle, each cycle apart: the points are drawn.
        if (graphs::IAnalysisTrace* shownParams = paramGraph->AddTrace(vars, file, params, false, false)) {
            graphs::TTraceLineStyle style = shownParams->GetLineStyle();
            style.DrawPoints = 1;
            style.FastDisplay = 0; // markers are drawn only outside the fast display
            // Raises small markers without shrinking larger ones: size 2 becomes 4, size 6 stays
            // 6.
            style.PointsSize = std::max<uint8_t>(style.PointsSize, kZParamPointSize);
            shownParams->SetLineStyle(style);
        }
    }
    // The source graph is activated only after a graph was added, whether or not its trace could
    // be created.
    if (added) graph->ActivateInWindow();
}

} // namespace lu::simulation
