/*
 * Lets the user enter a frequency range and an equivalent circuit, evaluates the circuit over that
 * range and hands the saved result file to the graph. The circuit combo drives the parameter grid:
 * a change of its text reaches cModel_ZSClick, which parses the text and refills the rows.
 * Calculate parses the same text again and lays the values typed in the grid over the model. Only
 * the frequency controls are exchanged with Session.Settings, while the user's circuits come from
 * the shared TSimulationSession.
 */
#include "simulation/ui/ZSimPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <stdexcept>

#include "analysis/ToolSupport.h"
#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"
#include "simulation/ZFit.h"
#include "simulation/SimulationSession.h"
#include "simulation/ui/CircuitPageSupport.h"
#include "simulation/ui/EditZModelWin.h"

namespace lu::simulation {

using platform::FromWin1252;
using platform::ToWin1252;

namespace {

// The value column is the one Calculate passes to ReadGridValues; label and unit stand on either
// side of it.
constexpr int kZSimColumns = 3, kZSimValueColumn = 1;
// The first three terms repeat the column widths given to the grid in the constructor, so both
// must change together. The sum is 193.
constexpr int kZSimGridWidth = 58 + 59 + 70 + 6;

foundation::TNumEdit* ZSimNumEdit(QWidget* parent, const char* name, bool real) {
    auto* edit = new foundation::TNumEdit(parent);
    edit->setObjectName(name);
    edit->ValueReal = real;
    if (real) edit->SetValueDigits(3);
    return edit;
}

// The old cells are blanked before the parse, so a text that does not parse leaves empty rows
// under the titles instead of the values of the previous circuit.
void FillZSimGrid(analysis::TParameterGrid* grid, const std::string& circuit) {
    // Starts at 1 because row 0 holds the column titles, which are written once in the
    // constructor.
    for (int row = 1; row < grid->rowCount(); ++row)
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->SetCellText(row, c, "");
    std::optional<TCircuitModel> model;
    int code = 0;
    if (!ParseCircuit(circuit, model, code) || grid->columnCount() != kZSimColumns) return;
    const std::vector<TCircuitParamRow> rows = CircuitParamRows(*model);
    // Parameter k goes to grid row k + 1, below the titles: four parameters fill rows 1 to 4. The
    // grid is resized first so that these rows exist.
    grid->setRowCount(ParamGridRowCount(static_cast<int>(rows.size())));
    for (size_t k = 0; k < rows.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        grid->SetCellText(row, 0, FromWin1252(rows[k].Label));
        grid->SetCellText(row, 1, FromWin1252(ParamValueText(rows[k].Value)));
        grid->SetCellText(row, 2, FromWin1252(rows[k].Unit));
    }
}

} // namespace

// The grid must exist before the refresh at the end, because that refresh fills it as well as the
// combo.
TZSimPage::TZSimPage(analysis::TAnalysisSession& session, TSimulationSession& simulation, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolZsim, parent), Simulation(simulation) {
    QGridLayout* freq = nullptr;
    n_fi_ZS = ZSimNumEdit(this, "n_fi_ZS", true);
    n_ff_ZS = ZSimNumEdit(this, "n_ff_ZS", true);
    n_N_ZS = ZSimNumEdit(this, "n_N_ZS", false);
    n_N_ZS->SetMaxValue(analysis::kMaxFrequencyPoints);
    analysis::TFrequencyListControls list;
    freq = analysis::BuildFrequencyListGrid(this, n_fi_ZS, n_ff_ZS, n_N_ZS,
                                            {"c_unit_fi_ZS", "c_unit_ff_ZS", "cb_N_opt_ZS", "cb_lin_log_ZS"},
                                            list);
    // The helper creates these four combos and returns them through the list. The members keep the
    // pointers because loading, storing and calculating all read them.
    c_unit_fi_ZS = list.UnitFi;
    c_unit_ff_ZS = list.UnitFf;
    cb_N_opt_ZS = list.NOption;
    cb_lin_log_ZS = list.Spacing;
    Layout->addLayout(freq);

    Layout->addWidget(new QLabel("Equivalent circuit:", this));
    auto* circuitRow = new QHBoxLayout;
    cModel_ZS = new QComboBox(this);
    cModel_ZS->setObjectName("cModel_ZS");
    cModel_ZS->setEditable(true);
    // Pressing Enter on a typed circuit must not add it to the list, whose entries come from
    // FillCircuitCombo.
    cModel_ZS->setInsertPolicy(QComboBox::NoInsert);
    circuitRow->addWidget(cModel_ZS, 1);
    bEditModel_ZS = new QPushButton("Edit", this);
    bEditModel_ZS->setObjectName("bEditModel_ZS");
    circuitRow->addWidget(bEditModel_ZS);
    bShowCircuit_ZS = new QPushButton("...", this);
    bShowCircuit_ZS->setObjectName("bShowCircuit_ZS");
    bShowCircuit_ZS->setToolTip("show/hide circuit");
    circuitRow->addWidget(bShowCircuit_ZS);
    Layout->addLayout(circuitRow);

    GridParam_ZS =
        new analysis::TParameterGrid(analysis::EParamGrid::ZSim, ParamGridRowCount(0), kZSimColumns, this);
    const char* titles[] = {"parameter", "value", "unit"};
    const int widths[] = {58, 59, 70};
    for (int c = 0; c < kZSimColumns; ++c)
        GridParam_ZS->SetCellText(0, c, titles[c]);
    // The titles and the values whole, however wide the font draws them.
    GridParam_ZS->KeepColumnsFittedToText(widths, 1);
    Layout->addWidget(GridParam_ZS, 1);

    // A true result rebuilds the list from UserCircuits. That also refills the grid, so values
    // typed there are replaced by those of the circuit text.
    connect(bEditModel_ZS, &QPushButton::clicked, this, [this] {
        if (ExecEditZModel(Simulation.UserCircuits, CircuitComboText(cModel_ZS), window()))
            RefreshCircuitCombo();
    });
    // This signal also comes when the current entry is picked again, and the comparison then keeps
    // the typed values. Picking a different entry changes the edit text, which the connection
    // below handles.
    connect(cModel_ZS, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (CircuitComboText(cModel_ZS) != GridCircuit) cModel_ZSClick();
    });
    // Runs on each change of the text, keystrokes included, so the grid stays blank while a
    // half-typed circuit does not parse.
    connect(cModel_ZS, &QComboBox::editTextChanged, this, [this](const QString&) { cModel_ZSClick(); });
    RefreshCircuitCombo();
}

// The left margin is counted twice to cover both sides. With a margin of 9 the result is 193 + 18
// + 6 = 217.
int TZSimPage::ClientWidth() const {
    return kZSimGridWidth + 2 * Layout->contentsMargins().left() + 6;
}

// GridCircuit is recorded even when the text does not parse, so it tells which text was last
// tried, not which one is valid.
void TZSimPage::cModel_ZSClick() {
    GridCircuit = CircuitComboText(cModel_ZS);
    FillZSimGrid(GridParam_ZS, GridCircuit);
    cModel_ZS->setToolTip(cModel_ZS->currentText());
}

// The explicit call refills the grid whether or not filling the combo changed its text and so
// emitted a signal.
void TZSimPage::RefreshCircuitCombo() {
    FillCircuitCombo(cModel_ZS, Simulation.UserCircuits);
    cModel_ZSClick();
}

// The circuit is not among these settings, so loading them leaves the combo and the grid as they
// are.
void TZSimPage::LoadSettings() {
    const analysis::TZsimSettings& s = Session.Settings.Zsim;
    n_fi_ZS->SetValueNoBeep(s.fi);
    n_ff_ZS->SetValueNoBeep(s.ff);
    n_N_ZS->SetValueNoBeep(s.NbPts);
    foundation::SetComboIndex(c_unit_fi_ZS, s.fi_unit, 0);
    foundation::SetComboIndex(c_unit_ff_ZS, s.ff_unit, 0);
    foundation::SetComboIndex(cb_N_opt_ZS, s.opt, 0);
    foundation::SetComboIndex(cb_lin_log_ZS, s.log_spacing, 0);
}

bool TZSimPage::StoreSettings() {
    analysis::TZsimSettings& s = Session.Settings.Zsim;
    s.fi = static_cast<float>(n_fi_ZS->Value());
    s.ff = static_cast<float>(n_ff_ZS->Value());
    s.NbPts = static_cast<int32_t>(n_N_ZS->Value());
    // An empty selection has index -1, which the cast alone would turn into 255; the lower bound
    // stores 0 instead. The same holds for the three lines below.
    s.fi_unit = static_cast<uint8_t>(std::max(0, c_unit_fi_ZS->currentIndex()));
    s.ff_unit = static_cast<uint8_t>(std::max(0, c_unit_ff_ZS->currentIndex()));
    s.opt = static_cast<uint8_t>(std::max(0, cb_N_opt_ZS->currentIndex()));
    s.log_spacing = static_cast<uint8_t>(std::max(0, cb_lin_log_ZS->currentIndex()));
    return true;
}

// Works in a fixed order: frequency list, circuit model, grid values, points, file, display. True
// is returned only after the file has been shown; an exception ends in a message box and false.
bool TZSimPage::Calculate(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                          graphs::IAnalysisTrace* trace, bool autoCalc) {
    try {
        if (!graph) throw std::runtime_error("no graph selected");
        graph->ClearCursorsAndTools();
        analysis::FindResultTrace(Session.Results, graph, trace);
        analysis::TFrequencyRange range;
        range.Fi = n_fi_ZS->Value();
        range.Ff = n_ff_ZS->Value();
        range.FiUnit = ToWin1252(c_unit_fi_ZS->currentText());
        range.FfUnit = ToWin1252(c_unit_ff_ZS->currentText());
        range.N = n_N_ZS->Value();
        // An index other than kFreqFromFiToFf, including -1 for no selection, counts as points per
        // decade. Spacing below falls back to logarithmic in the same way.
        range.PointsOption = cb_N_opt_ZS->currentIndex() == analysis::kFreqFromFiToFf
                                 ? analysis::kFreqFromFiToFf
                                 : analysis::kFreqPerDecade;
        range.Spacing = cb_lin_log_ZS->currentIndex() == analysis::kFreqLinearSpacing
                            ? analysis::kFreqLinearSpacing
                            : analysis::kFreqLogSpacing;
        graphs::TTraceValueDynArray frequencies, circuit;
        std::string failure;
        if (!analysis::BuildFrequencyList(range, frequencies, &failure)) throw std::runtime_error(failure);
        std::optional<TCircuitModel> model;
        int code = 0;
        // The grid holds only texts, so the model is built anew from the combo before the grid
        // values are put into it.
        if (!ParseCircuit(CircuitComboText(cModel_ZS), model, code))
            throw std::runtime_error("circuit definition error : " + CircuitErrorText(code));
        // Must come before the evaluation; otherwise the points would follow the values in the
        // circuit text and ignore what was typed in the grid.
        ReadGridValues(*model, *GridParam_ZS, kZSimValueColumn);
        if (!BuildCircuitPoints(&*model, FrequenciesOfList(frequencies), frequencies, circuit, code))
            throw std::runtime_error("circuit evaluation error : " + CircuitErrorText(code));
        std::string fileName;
        // A false result ends the run without a message from this method, and LastResultFile keeps
        // its former value.
        if (!SaveZSimFile(frequencies, circuit, autoCalc, fileName)) return false;
        Session.Results.LastResultFile = fileName;
        ShowCircuitResultFile(Session.Targets(), graph, trace, nullptr, fileName);
        graph->AutoScaleAll();
        return true;
    } catch (const std::exception& e) {
        // With a window titled "Z Sim" and no graph, the text reads "Z Sim error : no graph
        // selected !".
        foundation::MsgBoxW(ToWin1252(window.windowTitle()) + " error : " + e.what() + " !",
                            foundation::kProductCaption);
        return false;
    }
}

bool TZSimPage::ResultsSavable(std::string& reason) const {
    return CircuitComboParses(cModel_ZS, reason);
}

// Takes the texts as the controls display them rather than parsed numbers, so the block matches
// the screen.
analysis::TTextLines TZSimPage::ResultsText(const std::string& date) const {
    TZSimPageTexts t;
    t.Fi = n_fi_ZS->Text();
    t.FiUnit = ToWin1252(c_unit_fi_ZS->currentText());
    t.Ff = n_ff_ZS->Text();
    t.FfUnit = ToWin1252(c_unit_ff_ZS->currentText());
    t.Points = n_N_ZS->Text();
    t.PointsOption = ToWin1252(cb_N_opt_ZS->currentText());
    t.Spacing = ToWin1252(cb_lin_log_ZS->currentText());
    // Whole, also when the page refuses it (Save does not take it then).
    t.Circuit = CircuitComboText(cModel_ZS);
    // Skips the title row. The fourth field of each row stays empty because this grid has only
    // three columns.
    for (int row = 1; row < GridParam_ZS->rowCount(); ++row)
        t.Rows.push_back({ToWin1252(GridParam_ZS->CellText(row, 0)),
                          ToWin1252(GridParam_ZS->CellText(row, 1)),
                          ToWin1252(GridParam_ZS->CellText(row, 2)), ""});
    return ZSimResultsText(t, date);
}

analysis::TAnalysisPage* MakeZSimPage(analysis::TAnalysisSession& session, TSimulationSession& simulation,
                                      QWidget* parent) {
    return new TZSimPage(session, simulation, parent);
}

} // namespace lu::simulation
