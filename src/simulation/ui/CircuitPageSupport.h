#pragma once
// What the Z Fit and Z Sim pages share: the circuit combo filled from the predefined and user circuits
// (user circuits in blue), the circuit of a combo parsed, the parameter grid's value column read into
// a model, and the result file shown in the graph.
#include <optional>
#include <string>
#include <vector>

#include "graphs/model/AnalysisTarget.h"
#include "simulation/Circuit.h"

class QComboBox;

namespace lu::analysis {
class TParameterGrid;
}

namespace lu::simulation {

// Refills the combo with every predefined and user circuit and selects the current circuit (the user
// setting, brought into the list and written back). Returns the number of predefined items.
int FillCircuitCombo(QComboBox* combo, const std::vector<std::string>& userCircuits);
// The combo's circuit text (Windows-1252), whole: a text longer than the parser takes is refused with that
// reason (cut, it failed as a syntax error or parsed as another circuit).
std::string CircuitComboText(const QComboBox* combo);
// Whether the combo's circuit parses; false with the reason Calculate gives ("circuit definition error : "
// and the parser's text), so that Save refuses what Calculate refused.
bool CircuitComboParses(const QComboBox* combo, std::string& reason);
// The value column of a grid read into the model (cells that are not numbers keep their values).
void ReadGridValues(TCircuitModel& model, const analysis::TParameterGrid& grid, int valueColumn);

// Shows a written result file in the graph: reloaded where the graph shows it already (its traces there
// limited to `cycle` when it is 0 or more); otherwise a trace of it with the analysed trace's axes (and one
// with the twin's), or, without a trace, Re(Z) against -Im(Z).
void ShowCircuitResultFile(graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph* graph,
                           graphs::IAnalysisTrace* trace, graphs::IAnalysisTrace* twin,
                           const std::string& fileName, int32_t cycle = -1);
// Shows the fitted-parameters file of a cycle-by-cycle Z fit in another graph of the graph's window (the
// file taken anew): the kept graph, a graph that shows it, the first other graph of a full window, or a
// new graph. Y is the first parameter; X the average Ewe, the average current or the
// cycle number after the source's technique.
void ShowZFitParamGraph(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                        const std::string& fileName, graphs::IAnalysisGraph*& paramGraph);
// The other trace of the same file when the trace shows impedance against frequency, else nullptr.
graphs::IAnalysisTrace* FindTwinTrace(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace);

} // namespace lu::simulation
