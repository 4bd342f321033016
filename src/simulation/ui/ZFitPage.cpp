/*
 * Builds the Z Fit page and runs its evaluation: a circuit is computed at the measured frequencies
 * of a trace and compared with the data. Picking or typing a circuit refills the parameter grid
 * and marks its values as entered by the user. CalculateZFit then reads circuit and grid, writes
 * and shows the result file, and keeps a snapshot of the data it used beside both chi-square sums.
 * UpdateSelection compares that snapshot with the data analysed now and clears the results once
 * they differ, which also blocks saving until the next evaluation. The stop field is shared by a
 * relative error and an iteration count, so its text has to be read under the option it was typed
 * for.
 */
#include "simulation/ui/ZFitPage.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <stdexcept>

#include "analysis/ToolSupport.h"
#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "simulation/OverRangePoints.h"
#include "simulation/SimulationSession.h"
#include "simulation/ui/CircuitPageSupport.h"
#include "simulation/ui/EditZModelWin.h"
#include "simulation/ui/PseudoCapaWin.h"

namespace lu::simulation {

using platform::FromWin1252;
using platform::ToWin1252;

namespace {

// Grid column indexes. Column 0 holds the parameter's label, and the widths below are listed in
// the same order.
constexpr int kZFitColumns = 6, kZFitSelColumn = 1, kZFitSignColumn = 2, kZFitValueColumn = 3;
constexpr int kZFitUnitColumn = 4, kZFitDevColumn = 5;
constexpr int kZFitColumnWidths[kZFitColumns] = {40, 18, 23, 59, 65, 59};
constexpr int kZFitMinShownParams = 4; // rows kept in view below the titles when the window shrinks
// These indexes follow the order of the items the constructor puts in the combos, and
// StoreSettings saves the same numbers. Reordering the items would change what both the
// comparisons and stored settings mean.
constexpr int kStopOnRelativeError = 0, kStopOnIterations = 1;
constexpr int kMethodRandomize = 0, kMethodSimplex = 1, kMethodRandomizeSimplex = 3, kMethodRandomizeLM = 4;
constexpr int kCyclesAll = 1;
constexpr int32_t kDefaultStopIterations = 100000;
constexpr float kDefaultRelativeError = 0.001f;
const char* const kZFitCleared = "....";

QComboBox* ZFitCombo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const char* item : items)
        box->addItem(FromWin1252(item));
    return box;
}

// Starts out as not computed, and its text can be selected with the mouse so that a result can be
// copied.
QLabel* ZFitResultLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(analysis::kNotComputed, parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The points an evaluation of the trace takes as it stands (its marked points, else every point it shows);
// found without a word to the user.
graphs::TTraceValueDynArray AnalysedPointsOf(const graphs::TTrace& trace) {
    // Each point keeps two indexes, its position in the data file and its position in the trace.
    // The bounds test drops a mark that lies outside the trace's present data, and null points are
    // skipped in both branches.
    graphs::TTraceValueDynArray points;
    const int32_t count = trace.Main.Count();
    const auto add = [&](int32_t i) {
        if (i >= 0 && i < count && !trace.Main.IsNull(i))
            points.push_back({trace.Main.X[static_cast<size_t>(i)], trace.Main.Y[static_cast<size_t>(i)],
                              trace.TraceToDataIndex(i), i});
    };
    if (trace.HasSelection()) {
        for (int32_t i : trace.MarkedPoints)
            add(i);
    } else {
        for (int32_t i = 0; i < count; ++i)
            add(i);
    }
    return points;
}

std::string ZFitRelativeErrorText(float value) {
    return foundation::FormatSignificant(value, 1, false);
}

// The keys of the stop value: digits, backspace, "e", "E" and "-"; a point or a comma becomes the
// locale's decimal separator for a relative error and is refused for a count; anything else beeps.
class TStopIterKeyFilter : public QObject {
public:
    // The edit is passed as the QObject parent, so the filter is deleted with the field it
    // watches.
    TStopIterKeyFilter(QLineEdit* edit, const QComboBox* option)
        : QObject(edit), Edit(edit), Option(option) {}

protected:
    // Returning true swallows the key, false lets the field handle it. "1e-3" can thus be typed as
    // it is, while "+" only beeps. Backspace and shortcuts carry no printable character and leave
    // at the second test.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != Edit || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.size() != 1 || !text[0].isPrint()) return false; // editing and navigation keys
        const QChar c = text[0];
        if (c.isDigit() || c == 'e' || c == 'E' || c == '-') return false;
        if ((c == ',' || c == '.') && Option->currentIndex() == kStopOnRelativeError) {
            // The separator is inserted here and the key event swallowed, since passing the event
            // on would enter the character actually typed. Like normal typing, insert replaces
            // selected text.
            Edit->insert(QString(QChar(foundation::DecimalSeparator())));
            return true;
        }
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        return true;
    }

private:
    QLineEdit* Edit;
    const QComboBox* Option;
};

} // namespace

// Widgets get their defaults before any signal is connected, so the handlers don't run on a
// half-built page. The closing calls then bring the grid and the randomize field into line with
// the combos.
TZFitPage::TZFitPage(analysis::TAnalysisSession& session, TSimulationSession& simulation, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolZfit, parent), Simulation(simulation) {
    Selection = AddSelectionBox("ZF");
    lCycleNum0_ZF = AddValueRow("cycle:", "lCycleNum0_ZF", analysis::kNotComputed);

    Layout->addWidget(new QLabel("Equivalent circuit:", this));
    auto* circuitRow = new QHBoxLayout;
    cModel_ZF = new QComboBox(this);
    cModel_ZF->setObjectName("cModel_ZF");
    cModel_ZF->setEditable(true);
    // Pressing Enter in the editable field must not add the typed text to the list, which
    // RefreshCircuitCombo fills from the user circuits.
    cModel_ZF->setInsertPolicy(QComboBox::NoInsert);
    circuitRow->addWidget(cModel_ZF, 1);
    bEditModel_ZF = new QPushButton("Edit", this);
    bEditModel_ZF->setObjectName("bEditModel_ZF");
    circuitRow->addWidget(bEditModel_ZF);
    bShowCircuit_ZF = new QPushButton("...", this);
    bShowCircuit_ZF->setObjectName("bShowCircuit_ZF");
    bShowCircuit_ZF->setToolTip("show/hide circuit");
    circuitRow->addWidget(bShowCircuit_ZF);
    Layout->addLayout(circuitRow);

    // With no circuit read yet the grid is made for zero parameters. Row 0 carries the titles, so
    // parameter k sits in row k + 1 throughout the page.
    GridParam_ZF =
        new analysis::TParameterGrid(analysis::EParamGrid::ZFit, ParamGridRowCount(0), kZFitColumns, this);
    const char* titles[kZFitColumns] = {"param.", "sel.", "sign", "value", "unit", "dev."};
    for (int c = 0; c < kZFitColumns; ++c) {
        GridParam_ZF->SetCellText(0, c, titles[c]);
        GridParam_ZF->setColumnWidth(c, kZFitColumnWidths[c]);
    }
    Layout->addWidget(GridParam_ZF, 1);
    GridParam_ZF->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The minimum counts the title row too: 1 + 4 = 5 rows.
    GridParam_ZF->KeepColumnsFittedToText(kZFitColumnWidths, 1 + kZFitMinShownParams);

    auto* fit = new QGroupBox("Fit", this);
    auto* form = new QFormLayout(fit);
    cbCycle_ZF = ZFitCombo(fit, "cbCycle_ZF", {"current", "all"});
    cMethod_ZF = ZFitCombo(fit, "cMethod_ZF",
                           {"Randomize", "Simplex", "Levenberg-Marquardt", "Randomize + Simplex",
                            "Randomize + Levenberg-Marquardt"});
    cbRandomizeCycle_ZF = ZFitCombo(fit, "cbRandomizeCycle_ZF", {"first cycle only", "all cycles"});
    neNbIterRand_ZF = new foundation::TNumEdit(fit);
    neNbIterRand_ZF->setObjectName("neNbIterRand_ZF");
    neNbIterRand_ZF->SetValueNoBeep(10000);
    cmboStopIterOption_ZF = ZFitCombo(fit, "cmboStopIterOption_ZF", {"relative error", "iterations"});
    tStopIter_ZF = new QLineEdit("0.001", fit);
    tStopIter_ZF->setObjectName("tStopIter_ZF");
    tStopIter_ZF->installEventFilter(new TStopIterKeyFilter(tStopIter_ZF, cmboStopIterOption_ZF));
    cChi2Weight_ZF = ZFitCombo(fit, "cChi2Weight_ZF", {"1", "|Z|"});
    // The index is set before the weight combo is connected, so ShowZFitChiSquare isn't called
    // while the result labels are still null.
    cChi2Weight_ZF->setCurrentIndex(kChi2WeightModulus);
    form->addRow("select:", cbCycle_ZF);
    form->addRow("method:", cMethod_ZF);
    form->addRow("randomize:", cbRandomizeCycle_ZF);
    form->addRow("stop Randomize on:", neNbIterRand_ZF);
    auto* stop = new QHBoxLayout;
    stop->addWidget(tStopIter_ZF);
    stop->addWidget(cmboStopIterOption_ZF);
    form->addRow("stop fit on:", stop);
    form->addRow("weight:", cChi2Weight_ZF);
    Layout->addWidget(fit);

    auto* results = new QGroupBox("results", this);
    auto* rform = new QFormLayout(results);
    lChi2_ZF = ZFitResultLabel(results, "lChi2_ZF");
    lChiN_ZF = ZFitResultLabel(results, "lChiN_ZF");
    lNbIt_ZF = ZFitResultLabel(results, "lNbIt_ZF");
    lCycleNum_ZF = ZFitResultLabel(results, "lCycleNum_ZF");
    // The byte B2 is the superscript two in Windows-1252 and isn't valid UTF-8 on its own, so this
    // caption needs the conversion that the plain ASCII ones do without.
    rform->addRow(FromWin1252("Chi\xB2 ="), lChi2_ZF);
    rform->addRow("Chi / sqrt(N) =", lChiN_ZF);
    rform->addRow("iterations =", lNbIt_ZF);
    rform->addRow("cycle =", lCycleNum_ZF);
    lNote_ZF = new QLabel(results);
    lNote_ZF->setObjectName("lNote_ZF");
    lNote_ZF->setWordWrap(true);
    rform->addRow("note:", lNote_ZF);
    lAside_ZF = new QLabel(results);
    lAside_ZF->setObjectName("lAside_ZF");
    lAside_ZF->setWordWrap(true);
    rform->addRow("points:", lAside_ZF);
    Layout->addWidget(results);

    Button1 = new QPushButton("Calculate", this);
    Button1->setObjectName("Button1");
    Layout->addWidget(Button1);

    // The click goes through the analysis window, which has the graph and trace that the page's
    // own Calculate needs as arguments. Without such a window the button does nothing.
    connect(Button1, &QPushButton::clicked, this, [] {
        if (analysis::TTeeAnalysisFrm* w = analysis::AnalysisWindow()) w->Calculate(false);
    });
    connect(bEditModel_ZF, &QPushButton::clicked, this, [this] { bEditModel_ZFClick(); });
    connect(cModel_ZF, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // This signal also comes when the item already shown is picked again. Refilling then would
        // replace fitted values with the circuit's defaults, hence the comparison with the circuit
        // the grid was filled for.
        if (CircuitComboText(cModel_ZF) != GridCircuit) cModel_ZFClick();
    });
    connect(cModel_ZF, &QComboBox::editTextChanged, this, [this](const QString&) { cModel_ZFClick(); });
    // A value typed in the grid is the user's, not a fit's.
    connect(GridParam_ZF->itemDelegate(), &QAbstractItemDelegate::commitData, this, [this](QWidget*) {
        // Only an edit in the value column makes the sums and the note out of date; edits in other
        // columns leave the results standing.
        if (GridParam_ZF->currentColumn() == kZFitValueColumn) ShowEnteredValues();
    });
    // The sum of the other weight is known of the same values; the count is that of a fit of the other sum.
    connect(cChi2Weight_ZF, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        ShowZFitChiSquare();
        lNbIt_ZF->setText(analysis::kNotComputed);
    });
    // The activated signal comes from the user's choice only. LoadSettings can therefore set the
    // index without having the field's text converted from one meaning to the other.
    connect(cmboStopIterOption_ZF, qOverload<int>(&QComboBox::activated), this,
            [this](int) { cmboStopIterOption_ZFClick(); });
    connect(cbCycle_ZF, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { UpdateRandomizeCycle(); });
    connect(cMethod_ZF, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        UpdateRandomizeCycle();
        PaintRandomizeIterations();
    });
    RefreshCircuitCombo();
    PaintRandomizeIterations();
}

// The column widths add up to 40 + 18 + 23 + 59 + 65 + 59 = 264, so a left margin of 9 gives 264 +
// 18 + 16 = 298 pixels. The left margin is doubled to stand for both sides.
int TZFitPage::ClientWidth() const {
    int width = 0;
    for (int w : kZFitColumnWidths)
        width += w;
    return width + 2 * Layout->contentsMargins().left() + 16;
}

void TZFitPage::ClearResults() {
    Selection.Clear(kZFitCleared);
    // Both cycle rows say the same of a trace without a cycle of its own.
    lCycleNum0_ZF->setText(kZFitCleared);
    lCycleNum_ZF->setText(kZFitCleared);
}

// Blanks the rows first and then writes one row per parameter, so a circuit that doesn't parse
// leaves an empty grid. A null model takes the combo's circuit and leaves the note's state alone,
// which is why callers follow up with ShowEnteredValues. Columns not asked for keep the user's
// ticks and signs.
void TZFitPage::FillZFitParamGrid(const TCircuitModel* model, bool fillSign, bool fillSelection) {
    analysis::TParameterGrid* grid = GridParam_ZF;
    for (int row = 1; row < grid->rowCount(); ++row)
        for (int c = 0; c < grid->columnCount(); ++c)
            if ((c != kZFitSelColumn || fillSelection) && (c != kZFitSignColumn || fillSign))
                grid->SetCellText(row, c, "");
    // Declared outside the branch because model may point into it until the end of the method.
    std::optional<TCircuitModel> parsed;
    if (!model) {
        int code = 0;
        // Remembered before parsing, so a text that is refused also counts as the circuit the grid
        // was filled for.
        GridCircuit = CircuitComboText(cModel_ZF);
        if (!ParseCircuit(GridCircuit, parsed, code)) return;
        model = &*parsed;
    } else {
        // Filling from a model resets both clauses of the note, so a clause about a fit cut short
        // has to be set after this call to survive.
        ValuesEntered = false; // a fit's values
        CutShortClause.clear();
    }
    if (grid->columnCount() != kZFitColumns) return;
    const std::vector<TCircuitParamRow> rows = CircuitParamRows(*model);
    grid->setRowCount(ParamGridRowCount(static_cast<int>(rows.size())));
    for (size_t k = 0; k < rows.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        grid->SetCellText(row, 0, FromWin1252(rows[k].Label));
        if (fillSelection) grid->SetCellText(row, kZFitSelColumn, "1");
        if (fillSign) grid->SetCellText(row, kZFitSignColumn, rows[k].Exponent ? "+" : "+/-");
        grid->SetCellText(row, kZFitValueColumn, FromWin1252(ParamValueText(rows[k].Value)));
        grid->SetCellText(row, kZFitUnitColumn, FromWin1252(rows[k].Unit));
        // Deviations belong to the values of one fit, so new values start without any.
        grid->SetCellText(row, kZFitDevColumn, analysis::kNotComputed);
    }
}

void TZFitPage::ShowEnteredValues() {
    // The flag and the clause must be settled before ShowZFitNote, which composes its text from
    // both. With an empty note only the entered-values clause remains.
    ValuesEntered = true;
    CutShortClause.clear();
    ShowZFitNote("");
    ClearZFitResults();
}

void TZFitPage::ClearZFitResults() {
    // Both sums are dropped, not just the labels. Otherwise a later change of weight would bring
    // the old figures back through ShowZFitChiSquare.
    ChiSquares = {};
    ShowZFitChiSquare();
    lNbIt_ZF->setText(analysis::kNotComputed);
}

// Takes a snapshot that can be compared later. Points are kept as data file indexes, and
// FileChanges reveals a file that was replaced under the same trace and name. Without a trace only
// the graph is recorded.
TZFitPage::TAnalysedData TZFitPage::AnalysedDataOf(graphs::IAnalysisGraph* graph,
                                                   graphs::IAnalysisTrace* trace) {
    TAnalysedData data;
    data.Graph = graphs::TAnalysisGraphRef(graph);
    data.Trace = trace;
    if (!trace) return data;
    data.File = trace->DataFileName();
    data.FileChanges = trace->ModelTrace().FileChanges;
    for (const graphs::TTraceValue& p : AnalysedPointsOf(trace->ModelTrace()))
        data.Points.push_back(p.DataIndex);
    return data;
}

void TZFitPage::UpdateSelection() {
    // A run marks the points it fits itself; before any evaluation the page shows no selection.
    if (Session.ZFitMinimizing || !ShownData) return;
    graphs::IAnalysisGraph* graph = Session.Targets().ActiveGraph();
    graphs::IAnalysisTrace* trace = graph ? Session.Targets().ActiveTrace() : nullptr;
    // CalculateZFit takes the same step before its snapshot, so the two snapshots compared below
    // are of traces chosen in the same way.
    analysis::FindResultTrace(Session.Results, graph, trace);
    TAnalysedData now = AnalysedDataOf(graph, trace);
    const TAnalysedData& shown = *ShownData;
    // Everything equal means nothing to do, so repeated calls keep the results. Marking one more
    // point already changes Points and clears them.
    if (now.Graph.Get() == shown.Graph.Get() && now.Trace == shown.Trace && now.File == shown.File &&
        now.FileChanges == shown.FileChanges && now.Points == shown.Points)
        return;
    // The reference shown points into ShownData and must not be used for the old snapshot after
    // this assignment.
    ShownData = std::move(now);
    // From here ResultsSavable refuses until CalculateZFit has evaluated the new data. The grid
    // keeps its values, as they remain a usable start for the next evaluation.
    ShownDataEvaluated = false;
    // What described the data evaluated goes: the sums, the count, the note that judged the fit, the points
    // it left aside and the cycle it fitted.
    ClearZFitResults();
    ShowZFitNote("");
    lAside_ZF->clear();
    lCycleNum_ZF->setText(kZFitCleared);
    // The selection is that of the data an evaluation would take now.
    lCycleNum0_ZF->setText(kZFitCleared);
    if (!trace) {
        Selection.Clear(kZFitCleared);
        return;
    }
    const graphs::TTraceValueDynArray points = AnalysedPointsOf(trace->ModelTrace());
    std::string xUnit, yUnit, ratioUnit, productUnit;
    analysis::ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
    // The cycle is that of the first point. With no points, or a negative answer, the row keeps
    // the cleared text set above.
    if (const int32_t cycle =
            points.empty() ? -1 : analysis::PointCycle(trace->ModelTrace(), points.front().DataIndex);
        cycle >= 0)
        lCycleNum0_ZF->setText(QString::number(cycle));
}

void TZFitPage::ShowZFitNote(const std::string& note) {
    lNote_ZF->setText(FromWin1252(
        ZFitJoinNotes(ZFitJoinNotes(ValuesEntered ? ZFitEnteredValuesNote() : "", CutShortClause), note)));
}

void TZFitPage::cModel_ZFClick() {
    // This runs on every change of the text, so the grid goes blank while a half-typed circuit
    // doesn't parse and fills again once it does.
    FillZFitParamGrid(nullptr, true, true);
    ShowEnteredValues();
    cModel_ZF->setToolTip(cModel_ZF->currentText());
}

void TZFitPage::bEditModel_ZFClick() {
    if (ExecEditZModel(Simulation.UserCircuits, CircuitComboText(cModel_ZF), window())) RefreshCircuitCombo();
}

void TZFitPage::PseudoCapacitance() {
    ExecPseudoCapa(this, window());
}

void TZFitPage::RefreshCircuitCombo() {
    FillCircuitCombo(cModel_ZF, Simulation.UserCircuits);
    // Called directly because refilling the combo may leave its text unchanged, in which case no
    // editTextChanged signal would refill the grid.
    FillZFitParamGrid(nullptr, true, true);
    ShowEnteredValues();
}

void TZFitPage::ShowZFitChiSquare() {
    std::string chi2, chiN;
    // Any index other than the modulus, including -1 for no choice, is treated as weight one.
    ZFitChiSquareTexts(ChiSquares,
                       cChi2Weight_ZF->currentIndex() == kChi2WeightModulus ? kChi2WeightModulus
                                                                            : kChi2WeightOne,
                       chi2, chiN);
    lChi2_ZF->setText(FromWin1252(chi2));
    lChiN_ZF->setText(FromWin1252(chiN));
}

void TZFitPage::UpdateRandomizeCycle() {
    const int method = cMethod_ZF->currentIndex();
    // The choice between first and all cycles matters only when several cycles are fitted and the
    // random draw is followed by another method. With "all" and plain Randomize the combo
    // therefore stays disabled.
    cbRandomizeCycle_ZF->setEnabled(cbCycle_ZF->currentIndex() == kCyclesAll &&
                                    (method == kMethodRandomizeSimplex || method == kMethodRandomizeLM));
}

void TZFitPage::PaintRandomizeIterations() {
    const int method = cMethod_ZF->currentIndex();
    // Plain Randomize counts here, unlike in UpdateRandomizeCycle, since it uses the number of
    // draws too.
    const bool randomize =
        method == kMethodRandomize || method == kMethodRandomizeSimplex || method == kMethodRandomizeLM;
    neNbIterRand_ZF->setBackgroundRole(randomize ? QPalette::Base : QPalette::Button);
}

// Swaps the meaning of the one stop field: its text is stored as the value of the option being
// left, then the other value is shown. Leaving a relative error of "0.001" with NbIt at 5000 sets
// ErrRel to 0.001 and shows "5000". Text that can't be read is stored as 0.001 or 100000.
void TZFitPage::cmboStopIterOption_ZFClick() {
    const std::string text = ToWin1252(tStopIter_ZF->text());
    // Picking the same option again must stop here. With iterations already chosen, "5000" would
    // otherwise be stored as a relative error.
    if (cmboStopIterOption_ZF->currentIndex() == StopOption) return;
    if (cmboStopIterOption_ZF->currentIndex() == kStopOnIterations) {
        double v = 0;
        ErrRel = ReadParamCell(text, v) ? static_cast<float>(v) : kDefaultRelativeError;
        tStopIter_ZF->setText(QString::number(NbIt));
    } else {
        NbIt = foundation::IsIntegerText(text) ? foundation::StrToIntOrZero(text) : kDefaultStopIterations;
        tStopIter_ZF->setText(FromWin1252(ZFitRelativeErrorText(ErrRel)));
    }
    // Updated last, as StopOption names the option that the text in the field belongs to.
    StopOption = cmboStopIterOption_ZF->currentIndex();
}

void TZFitPage::LoadSettings() {
    const analysis::TZfitSettings& s = Session.Settings.Zfit;
    foundation::SetComboIndex(cbCycle_ZF, s.SelCycle, 0);
    foundation::SetComboIndex(cMethod_ZF, s.method, kMethodSimplex);
    foundation::SetComboIndex(cbRandomizeCycle_ZF, s.RandCycle, 0);
    foundation::SetComboIndex(cChi2Weight_ZF, s.Chi2Weight, 0);
    neNbIterRand_ZF->SetValueNoBeep(s.RndNbIt);
    // Any stored value other than the one for iterations becomes relative error, so the combo,
    // StopOption and the text written below always agree.
    StopOption = s.StopOpt == kStopOnIterations ? kStopOnIterations : kStopOnRelativeError;
    cmboStopIterOption_ZF->setCurrentIndex(StopOption);
    NbIt = s.NbIt;
    ErrRel = s.ErrRel;
    tStopIter_ZF->setText(StopOption == kStopOnIterations ? QString::number(NbIt)
                                                          : FromWin1252(ZFitRelativeErrorText(ErrRel)));
    // Called explicitly because the combos' signals don't come when an index is unchanged, and can
    // come while only some of the combos have been set.
    UpdateRandomizeCycle();
    PaintRandomizeIterations();
}

bool TZFitPage::StoreSettings() {
    analysis::TZfitSettings& s = Session.Settings.Zfit;
    // A combo without a choice reports -1, which would turn into 255 in the byte; max stores 0
    // instead.
    s.SelCycle = static_cast<uint8_t>(std::max(0, cbCycle_ZF->currentIndex()));
    s.method = static_cast<uint8_t>(std::max(0, cMethod_ZF->currentIndex()));
    s.RandCycle = static_cast<uint8_t>(std::max(0, cbRandomizeCycle_ZF->currentIndex()));
    s.Chi2Weight = static_cast<uint8_t>(std::max(0, cChi2Weight_ZF->currentIndex()));
    s.RndNbIt = static_cast<int32_t>(neNbIterRand_ZF->Value());
    s.StopOpt = static_cast<uint8_t>(std::max(0, cmboStopIterOption_ZF->currentIndex()));
    // The field holds only the value of the chosen option. The other one comes from the member
    // where the last swap or load left it, so both survive saving. Unreadable text falls back to
    // the same defaults as in the swap.
    const std::string text = ToWin1252(tStopIter_ZF->text());
    if (s.StopOpt == kStopOnIterations) {
        s.NbIt = foundation::IsIntegerText(text) ? foundation::StrToIntOrZero(text) : kDefaultStopIterations;
        s.ErrRel = ErrRel;
    } else {
        double v = 0;
        s.ErrRel = ReadParamCell(text, v) ? static_cast<float>(v) : kDefaultRelativeError;
        s.NbIt = NbIt;
    }
    return true;
}

bool TZFitPage::Calculate(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                          graphs::IAnalysisTrace* trace, bool autoCalc) {
    // An evaluation does no iterations, so the count of an earlier fit goes. The empty note still
    // leaves the clause on entered values or a fit cut short, since the grid's values stay the
    // same.
    lNbIt_ZF->setText(analysis::kNotComputed);
    ShowZFitNote("");
    // Both sums are requested so that the weight combo can switch between them without another
    // evaluation.
    return CalculateZFit(window, graph, trace, autoCalc, true, true, true, nullptr);
}

bool TZFitPage::CalculateZFit(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                              graphs::IAnalysisTrace* trace, bool, bool sumWeightOne, bool sumWeightModulus,
                              bool showChiSquare, const TCircuitModel* model, bool savePerCycle,
                              int32_t firstCycle, int32_t fitCycle) {
    // Problems found along the way are thrown and end in the one message below, while the plain
    // false returns add no message here. The snapshot is replaced only after the files are
    // written, so a failed run doesn't mark new data as evaluated.
    try {
        if (!graph) throw std::runtime_error("no graph selected");
        if (!trace) throw std::runtime_error("no trace selected");
        graph->ClearCursorsAndTools();
        analysis::FindResultTrace(Session.Results, graph, trace);
        graphs::TTraceValueDynArray points, circuit;
        bool contiguous = false;
        if (!trace->ModelTrace().GetAnalysisPoints(true, points, contiguous, true) || points.empty())
            return false;
        graphs::IAnalysisTrace* twin = FindTwinTrace(graph, trace);
        int32_t cycle = -1;
        analysis::CheckSingleCycle(graph, trace, points, contiguous, cycle);
        // Noted before LeavePointsAside shortens the list. If points 10 to 50 were selected and 10
        // to 12 are set aside, the range marked again at the end is still 10 to 50.
        const int32_t firstSelected = points.front().TraceIndex, lastSelected = points.back().TraceIndex;
        LeavePointsAside(trace->ModelTrace(), points);
        std::optional<TCircuitModel> parsed;
        int code = 0;
        if (!model) {
            if (!ParseCircuit(CircuitComboText(cModel_ZF), parsed, code))
                throw std::runtime_error("circuit definition error : " + CircuitErrorText(code));
            // Parsing supplies the circuit's structure and default values; the grid's values then
            // take their place before the circuit is evaluated.
            ReadGridValues(*parsed, *GridParam_ZF, kZFitValueColumn);
            model = &*parsed;
        }
        TMeasuredImpedance measured;
        std::string error;
        if (!ReadMeasuredImpedance(trace->ModelTrace(), points, measured, error))
            throw std::runtime_error(error);
        if (!BuildCircuitPoints(model, measured.Frequencies, points, circuit, code))
            throw std::runtime_error("circuit evaluation error : " + CircuitErrorText(code));
        // The selection shown (and saved with the grid's values) is that of the points evaluated, also when
        // a result file then cannot be written: the values were fitted to these points.
        std::string xUnit, yUnit, ratioUnit, productUnit;
        analysis::ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        lCycleNum0_ZF->setText(cycle >= 0 ? QString::number(cycle) : QString(kZFitCleared));
        std::string fileName;
        if (!SaveZFitFile(trace->DataFileName(), trace->GetInfo(), measured, circuit, fileName, savePerCycle,
                          fitCycle, firstCycle, savePerCycle ? RunCycleFiles : nullptr))
            return false;
        Session.Results.Record(trace->DataFileName(), fileName);
        // Cycle by cycle, the result traces show the fitted cycle. The graphs follow the result as written,
        // also when the parameters file then cannot be.
        ShowCircuitResultFile(Session.Targets(), graph, trace, twin, fileName, savePerCycle ? fitCycle : -1);
        if (savePerCycle) {
            std::string paramFile;
            if (!SaveZFitParamFile(trace->ModelTrace(), *model, fitCycle, firstCycle, paramFile,
                                   RunCycleFiles))
                return false;
            // The kept reference is unwrapped for the call and stored again afterwards, so the
            // graph used for the parameters is found by the next cycle and the next run.
            graphs::IAnalysisGraph* paramGraph = ZFitParamGraph.Get();
            ShowZFitParamGraph(graph, trace, paramFile, paramGraph);
            ZFitParamGraph = graphs::TAnalysisGraphRef(paramGraph);
            Session.Results.LastResultFile = fileName;
        }
        // Marking has to come before the snapshot below, which reads the marked points. The other
        // way round, the next UpdateSelection would see a change and clear the fresh results.
        if (contiguous) trace->ModelTrace().SelectRange(firstSelected, lastSelected);
        ShownData = AnalysedDataOf(graph, trace);
        ShownDataEvaluated = true;
        // The sums are stored in ChiSquares even when showChiSquare is false, so a caller can use
        // them without touching the labels.
        if (ComputeZFitChiSquares(ChiSquares, sumWeightModulus, sumWeightOne, circuit, measured.Points) &&
            showChiSquare) {
            lChi2_ZF->setText(analysis::kNotComputed);
            lChiN_ZF->setText(analysis::kNotComputed);
            ShowZFitChiSquare();
        }
        // The grid's values evaluated as they stand: the note says what the chi-square left out, as a fit's
        // does.
        if (parsed)
            ShowZFitNote(ZFitPointsLeftOutText(ZFitPointsLeftOut(
                trace->ModelTrace(), measured, cChi2Weight_ZF->currentIndex() == kChi2WeightModulus)));
        return true;
    } catch (const std::exception& e) {
        // A missing trace, for instance, reads as the window's title followed by " error : no
        // trace selected !".
        foundation::MsgBoxW(ToWin1252(window.windowTitle()) + " error : " + e.what() + " !",
                            foundation::kProductCaption);
        return false;
    }
}

void TZFitPage::LeavePointsAside(graphs::TTrace& trace, graphs::TTraceValueDynArray& points) {
    const TPointsAside aside = LeaveOverRangePointsAside(trace, points);
    // Shown before the throw, so the label still tells which points were left out when none
    // remain.
    lAside_ZF->setText(FromWin1252(aside.Text));
    if (points.empty()) throw std::runtime_error("every point was measured beyond a range");
}

bool TZFitPage::ResultsSavable(std::string& reason) const {
    // Before the first evaluation there is no snapshot, and only the circuit itself is checked.
    if (ShownData && !ShownDataEvaluated) {
        reason = "the data analysed changed since the last evaluation, Calculate or Minimize first";
        return false;
    }
    return CircuitComboParses(cModel_ZF, reason);
}

// Collects the texts as the page shows them instead of computing anything, so the saved block
// matches what the user sees. Row 0 is skipped because it holds the titles.
analysis::TTextLines TZFitPage::ResultsText(const std::string& date) const {
    TZFitPageTexts t;
    t.Selection = Selection.Texts();
    t.Selection.Cycle = analysis::LabelText(lCycleNum0_ZF);
    // Whole, also when the page refuses it (Save does not take it then).
    t.Circuit = CircuitComboText(cModel_ZF);
    for (int row = 1; row < GridParam_ZF->rowCount(); ++row)
        t.Rows.push_back({ToWin1252(GridParam_ZF->CellText(row, 0)),
                          ToWin1252(GridParam_ZF->CellText(row, kZFitValueColumn)),
                          ToWin1252(GridParam_ZF->CellText(row, kZFitUnitColumn)),
                          ToWin1252(GridParam_ZF->CellText(row, kZFitDevColumn))});
    t.Cycles = ToWin1252(cbCycle_ZF->currentText());
    t.Method = ToWin1252(cMethod_ZF->currentText());
    t.Randomize = ToWin1252(cbRandomizeCycle_ZF->currentText());
    t.RandomizeIterations = neNbIterRand_ZF->Text();
    t.StopValue = ToWin1252(tStopIter_ZF->text());
    t.StopOption = ToWin1252(cmboStopIterOption_ZF->currentText());
    t.Weight = ToWin1252(cChi2Weight_ZF->currentText());
    t.Note = ToWin1252(lNote_ZF->text());
    // The points left aside come first, joined to the note by "; ". With an empty note they stand
    // alone, without a trailing separator.
    if (!lAside_ZF->text().isEmpty())
        t.Note = ToWin1252(lAside_ZF->text()) + (t.Note.empty() ? "" : "; " + t.Note);
    return ZFitResultsText(t, date);
}

analysis::TAnalysisPage* MakeZFitPage(analysis::TAnalysisSession& session, TSimulationSession& simulation,
                                      QWidget* parent) {
    // Given a parent, the page is owned and deleted by it through Qt, so the caller doesn't delete
    // the pointer itself.
    return new TZFitPage(session, simulation, parent);
}

} // namespace lu::simulation
