/*
 * Runs the cyclic voltammetry fit page: the user ticks the parameters to fit, and the page
 * simulates or fits the current of a measured trace and shows the outcome. Simulation.CVfit is the
 * shared state: ReadCVfitSelection fills it from the controls, the calculation works on it in
 * place, and ShowCVfitSelection puts it back on screen. Calculate and Minimize both lead to
 * CalculateCVfit, which writes the result file and redraws after each chunk of work. Messages are
 * processed between chunks, so the page is disabled and Session.CvFitRunning is set for the whole
 * run. StoreSettings and LoadSettings carry the same values to and from the saved settings.
 */
#include "simulation/ui/CVFitPage.h"
#include "platform/Win1252.h"

#include "simulation/SimulationSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <optional>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/AxisProcesses.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "simulation/CVSimExamples.h"
#include "simulation/SimulationServices.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/CVSimPage.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::simulation {

namespace {

constexpr uint32_t kCVfitDisplayWaitMs = 100;
constexpr int kCVfitDefaultMaxIT = 1000, kCVfitDefaultMinutes = 5;
constexpr double kCVfitDefaultFtol = 1e-6;
constexpr int kSecondsPerHour = 3600, kSecondsPerMinute = 60;
// Holds the index of each parameter for the first step; step k uses first + k, so k0 of the third
// step is kCVfitk0 + 2. This needs the indices of one kind to follow each other over kCVMaxSteps.
constexpr uint8_t kCVfitStepParams[] = {kCVfitE0, kCVfitk0, kCVfitaf, kCVfitD};
// These exist once per fit, whatever the number of steps, so they are used as they are, without a
// step offset.
constexpr uint8_t kCVfitOtherParams[] = {kCVfitCA0,         kCVfitDA,   kCVfitRadius,
                                         kCVfitTemperature, kCVfitRohm, kCVfitCdl};

// Ends a calculation without a message: the user declined, or the trace showed its own refusal.
struct TCVfitEnded {};

// Turns the caption of a form row into a check box (the parameter is fitted when it is ticked).
QCheckBox* TickRow(QFormLayout* form, QWidget* field, const QString& name) {
    // The field must already be in the form, otherwise row stays -1. The caption is copied before
    // its label is deleted, and the cast relies on the row having a plain QLabel as caption.
    int row = -1;
    QFormLayout::ItemRole role{};
    form->getWidgetPosition(field, &row, &role);
    QWidget* label = form->labelForField(field);
    auto* box = new QCheckBox(label ? static_cast<QLabel*>(label)->text() : QString(), field->parentWidget());
    box->setObjectName(name);
    // The old label has to leave the layout first: QFormLayout does not accept a widget in a cell
    // that is taken.
    if (label) {
        form->removeWidget(label);
        delete label;
    }
    form->setWidget(row, QFormLayout::LabelRole, box);
    return box;
}

// Fractions of a second are cut off: 3725900 ms is 3725 s and gives 01:02:05. Hours are not
// wrapped at 24.
std::string CVfitDuration(qint64 ms) {
    const qint64 s = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / kSecondsPerHour),
                  static_cast<long long>(s % kSecondsPerHour / kSecondsPerMinute),
                  static_cast<long long>(s % kSecondsPerMinute));
    return text;
}

// The text is put between a prefix and a closing " !", so callers and the exceptions shown through
// here give it without final punctuation.
void CVfitWarning(const std::string& text) {
    foundation::MyMessageBox(" CV Fit error : " + text + " !", foundation::kProductCaption,
                             platform::MB_ICONWARNING);
}

QString Significant4(double value) {
    return platform::FromWin1252(foundation::FormatSignificant(value, 4, false));
}

} // namespace

analysis::TAnalysisPage* MakeCVFitPage(analysis::TAnalysisSession& session, TSimulationSession& simulation,
                                       QWidget* parent) {
    return new TCVFitPage(session, simulation, parent);
}

TCVFitPage::TCVFitPage(analysis::TAnalysisSession& session, TSimulationSession& simulation, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolCVfit, parent), Simulation(simulation) {
    // The mechanism controls come first: the tick boxes below replace captions in the forms that
    // this call builds.
    BuildCVMechanismControls(this, Mech, kCVFitPage);
    Mech.ExampleTimer->setObjectName("TimerCVfitEx_CVF");
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Mechanism", this));
    top->addWidget(Mech.cbMecanism);
    top->addWidget(Mech.bExample);
    top->addStretch(1);
    Layout->addLayout(top);
    Layout->addWidget(Mech.lExample);
    Layout->addWidget(Mech.PageControl, 1);

    // Boxes are made for the largest number of steps, whatever the mechanism, so that cbParam can
    // be indexed for each step later on. The object names count from 1: the second step's first
    // box is cb_E2_E0_CVF.
    for (int k = 0; k < kCVMaxSteps; ++k) {
        TCVStepControls& s = Mech.Steps[static_cast<size_t>(k)];
        auto* form = static_cast<QFormLayout*>(s.Tab->layout());
        const QString e = QString("cb_E%1_").arg(k + 1);
        cbParam[kCVfitE0 + k] = TickRow(form, s.neE0, e + "E0_CVF");
        cbParam[kCVfitk0 + k] = TickRow(form, s.nek0, e + "k0_CVF");
        cbParam[kCVfitaf + k] = TickRow(form, s.neaf, e + "af_CVF");
        cbParam[kCVfitD + k] = TickRow(form, s.neDB, e + "DB_CVF");
        // The first tab alone carries CA0 and DA, which belong to the mechanism as a whole and not
        // to a step.
        if (k == 0) {
            cbParam[kCVfitCA0] = TickRow(form, Mech.neCA0, "cb_E1_CA0_CVF");
            cbParam[kCVfitDA] = TickRow(form, Mech.neDA, "cb_E1_DA_CVF");
        }
    }
    cbParam[kCVfitRadius] = TickRow(Mech.SetupForm, Mech.neRadius, "cb_Radius_CVF");
    cbParam[kCVfitTemperature] = TickRow(Mech.SetupForm, Mech.neTemp, "cb_Temperature_CVF");
    cbParam[kCVfitRohm] = TickRow(Mech.SetupForm, Mech.neRohm, "cb_Rohm_CVF");
    cbParam[kCVfitCdl] = TickRow(Mech.SetupForm, Mech.neCdl, "cb_Cdl_CVF");

    // The selected points of the measured trace.
    Selection = AddSelectionBox("CVF", {"Trace : ", "From point :", "To point :", "Total points : "});
    QWidget* selectionBox = Selection.TraceName->parentWidget();
    // The selection box was placed in the page's own layout; it is taken out there and goes into a
    // tab of its own. Adding it to the new layout also changes its parent widget.
    Layout->removeWidget(selectionBox);
    auto* selectionTab = new QWidget;
    selectionTab->setObjectName("tsSelection_CVF");
    auto* selectionLayout = new QVBoxLayout(selectionTab);
    selectionLayout->addWidget(selectionBox);
    selectionLayout->addStretch(1);
    Mech.PageControl->addTab(selectionTab, "Selection");

    auto* fitTab = new QWidget;
    fitTab->setObjectName("tsFit_CVF");
    auto* fitLayout = new QVBoxLayout(fitTab);
    auto* stop = new QGroupBox("Stop fit on ", fitTab);
    auto* stopForm = new QFormLayout(stop);
    neMaxIT_CVF = MakeCVNumEdit(stop, "neMaxIT_CVF", kCVfitDefaultMaxIT, 0);
    neMaxIT_CVF->ValueReal = false;
    stopForm->addRow("Iterations", neMaxIT_CVF);
    auto* timeRow = new QHBoxLayout;
    neMaxH_CVF = MakeCVNumEdit(stop, "neMaxH_CVF", 0, 0);
    neMaxM_CVF = MakeCVNumEdit(stop, "neMaxM_CVF", kCVfitDefaultMinutes, 0);
    neMaxS_CVF = MakeCVNumEdit(stop, "neMaxS_CVF", 0, 0);
    const std::pair<foundation::TNumEdit*, const char*> timeEdits[] = {
        {neMaxH_CVF, "h"}, {neMaxM_CVF, "mn"}, {neMaxS_CVF, "s"}};
    for (const auto& [edit, unit] : timeEdits) {
        edit->ValueReal = false;
        timeRow->addWidget(edit);
        timeRow->addWidget(new QLabel(unit, stop));
    }
    stopForm->addRow("Time", timeRow);
    neftol_CVF = MakeCVNumEdit(stop, "neftol_CVF", kCVfitDefaultFtol, 3, true);
    stopForm->addRow("Relative error", neftol_CVF);
    fitLayout->addWidget(stop);
    bDefaultFitOpt_CVF = new QPushButton("Default", fitTab);
    bDefaultFitOpt_CVF->setObjectName("bDefaultFitOpt_CVF");
    fitLayout->addWidget(bDefaultFitOpt_CVF, 0, Qt::AlignLeft);
    fitLayout->addStretch(1);
    Mech.PageControl->addTab(fitTab, "Fit");

    auto* pFit = new QGroupBox(this);
    pFit->setObjectName("pFit_CVF");
    auto* results = new QFormLayout(pFit);
    // Adds one result row and returns its label for later updates. The initial texts are the same
    // ones that CalculateCVfit puts back when a new run starts.
    auto result = [&](const QString& caption, const char* name, const char* initial) {
        auto* l = new QLabel(initial, pFit);
        l->setObjectName(name);
        results->addRow(caption, l);
        return l;
    };
    lChi2_CVF = result(QString::fromUtf8("Chi²"), "lChi2_CVF", analysis::kNotComputed);
    lChiN_CVF = result("Chi / sqrt(N)", "lChiN_CVF", analysis::kNotComputed);
    lNbIt_CVF = result("Iterations", "lNbIt_CVF", "0");
    lDuration_CVF = result("Duration", "lDuration_CVF", "00:00:00");
    lErrRel_CVF = result("Relative error", "lErrRel_CVF", analysis::kNotComputed);
    lDev_CVF = result("Fitted values", "lDev_CVF", "");
    lNote_CVF = result("Note", "lNote_CVF", "");
    lNote_CVF->setWordWrap(true);
    Layout->addWidget(pFit);

    // Starting a running QTimer begins its wait again, so a burst of edits leads to one refresh of
    // the example label. Changes made while the page is hidden start nothing; PageShown makes up
    // for them.
    Mech.OnValueChange = [this](QWidget*) {
        if (isVisible()) Mech.ExampleTimer->start();
    };
    // Also called directly after ShowMechanism, to bring the displayed area in line with the new
    // radius and geometry. A combo box without a current item gives -1, which would turn into 255
    // as a uint8_t, hence the lower bound of 0.
    Mech.OnGeometryChange = [this] {
        Mech.lA->setText(
            Significant4(ElectrodeSurface(static_cast<uint8_t>(std::max(Mech.cGeometry->currentIndex(), 0)),
                                          static_cast<float>(Mech.neRadius->Value()))) +
            QString::fromUtf8(" cm²"));
        if (isVisible()) Mech.ExampleTimer->start();
    };
    connect(Mech.ExampleTimer, &QTimer::timeout, this, [this] { TimerCVfitEx_CVFTimer(); });
    connect(Mech.bExample, &QPushButton::clicked, this, [this] { bExample_CVFClick(); });
    connect(bDefaultFitOpt_CVF, &QPushButton::clicked, this, [this] { bDefaultFitOpt_CVFClick(); });
    Mech.PageControl->setCurrentIndex(0);
}

int TCVFitPage::ClientWidth() const {
    return TCVSimPage::kCVSimPageWidth;
}

// Copies the whole page into Simulation.CVfit. FReading makes a nested call return at once, so the
// list of selected parameters is not rebuilt while it is being filled.
void TCVFitPage::ReadCVfitSelection() {
    if (FReading) return;
    FReading = true;
    TCVfitParam& p = Simulation.CVfit;
    ReadMechanism(Mech, p);
    p.Selection.clear();
    // Ticks on steps that the chosen mechanism does not have are left out, so a forgotten tick on
    // a hidden step cannot enter the fit.
    const int nE = std::min<int>(CountElectronTransfers(p.Mechanism), kCVMaxSteps);
    // The order is by step first, then by kind, with the common parameters last: E0 ticked for two
    // steps plus Rohm gives kCVfitE0, kCVfitE0 + 1, kCVfitRohm.
    for (int k = 0; k < nE; ++k)
        for (uint8_t first : kCVfitStepParams)
            if (cbParam[first + k]->isChecked()) p.Selection.push_back(static_cast<uint8_t>(first + k));
    for (uint8_t index : kCVfitOtherParams)
        if (cbParam[index]->isChecked()) p.Selection.push_back(index);
    p.MaxIT = static_cast<int32_t>(std::lround(neMaxIT_CVF->Value()));
    p.ftol = static_cast<float>(neftol_CVF->Value());
    // The three fields are simply added up, so minutes and seconds may exceed 59: 90 mn is 5400 s,
    // which ShowCVfitSelection later shows as 1 h 30 mn.
    p.MaxSeconds = static_cast<int32_t>(kSecondsPerHour * std::lround(neMaxH_CVF->Value()) +
                                        kSecondsPerMinute * std::lround(neMaxM_CVF->Value()) +
                                        std::lround(neMaxS_CVF->Value()));
    FReading = false;
}

// The reverse of ReadCVfitSelection. It works on a copy, so the values being shown stay fixed even
// if a control's handler writes to Simulation.CVfit meanwhile.
void TCVFitPage::ShowCVfitSelection() {
    const TCVfitParam p = Simulation.CVfit;
    ShowMechanism(Mech, p);
    Mech.OnGeometryChange();
    const int nE = std::min<int>(CountElectronTransfers(p.Mechanism), kCVMaxSteps);
    // Only the steps of the current mechanism are cleared. Boxes of further steps keep their
    // ticks, which count again once a mechanism with more steps is chosen.
    for (int k = 0; k < nE; ++k)
        for (uint8_t first : kCVfitStepParams)
            cbParam[first + k]->setChecked(false);
    for (uint8_t index : kCVfitOtherParams)
        cbParam[index]->setChecked(false);
    // The list may come straight from the saved settings, so an index beyond cbParam is skipped.
    for (uint8_t index : p.Selection)
        if (index < kCVfitParamCount) cbParam[index]->setChecked(true);
    neMaxIT_CVF->SetValue(p.MaxIT);
    neftol_CVF->SetValue(p.ftol);
    neMaxH_CVF->SetValue(p.MaxSeconds / kSecondsPerHour);
    neMaxM_CVF->SetValue(p.MaxSeconds % kSecondsPerHour / kSecondsPerMinute);
    neMaxS_CVF->SetValue(p.MaxSeconds % kSecondsPerMinute);
}

// Changes the controls alone; Simulation.CVfit takes the values over at the next
// ReadCVfitSelection.
void TCVFitPage::bDefaultFitOpt_CVFClick() {
    neMaxIT_CVF->SetValue(kCVfitDefaultMaxIT);
    neftol_CVF->SetValue(kCVfitDefaultFtol);
    neMaxH_CVF->SetValue(0);
    neMaxM_CVF->SetValue(kCVfitDefaultMinutes);
    neMaxS_CVF->SetValue(0);
}

void TCVFitPage::PageShown() {
    Mech.ExampleTimer->start();
}

// Stopping the timer first makes it fire once per change. The page may have been hidden during the
// wait, and then nothing is read or drawn.
void TCVFitPage::TimerCVfitEx_CVFTimer() {
    Mech.ExampleTimer->stop();
    if (!isVisible()) return;
    ReadCVfitSelection();
    TCVsimParam p;
    // Copies just the mechanism part that both parameter types share; the remaining fields of p
    // keep their initial values.
    static_cast<TCVMechanismParam&>(p) = Simulation.CVfit;
    ShowCVExampleLabel(Mech, Simulation.Examples, p, width());
}

void TCVFitPage::bExample_CVFClick() {
    ReadCVfitSelection();
    TCVsimParam chosen;
    // Handed to the example window so that it can fetch the mechanism as it stands on the page at
    // the time of the call, not as it was when the window opened.
    auto current = [this](TCVsimParam& p) {
        ReadCVfitSelection();
        static_cast<TCVMechanismParam&>(p) = Simulation.CVfit;
        return true;
    };
    // An accepted example replaces the mechanism only. The ticked parameters and the stop limits
    // are kept, which is why ShowMechanism is called here and not ShowCVfitSelection. If the
    // window is left without a choice, the page stays as it is.
    if (ExecCVsimExamples(Simulation.Examples, kCVFitPage, chosen, current)) {
        static_cast<TCVMechanismParam&>(Simulation.CVfit) = chosen;
        ShowMechanism(Mech, Simulation.CVfit);
        Mech.OnGeometryChange();
    }
    Mech.ExampleTimer->start();
}

// Called with false before a run and with true after it, with the same fit value both times. The
// controls are locked because messages are processed during the run, and an edit would no longer
// match the values being calculated.
void TCVFitPage::EnableCVfitPage(bool enable, bool fit) {
    if (analysis::TTeeAnalysisFrm* w = analysis::AnalysisWindow()) {
        w->EnableButtons(enable, foundation::kToolCVfit);
        // Stop is offered only while a fit is running, not during a single simulation. It is set
        // after EnableButtons so that this state is the one that remains.
        w->btStop->setEnabled(!enable && fit);
    }
    Mech.bExample->setEnabled(enable);
    Mech.cbMecanism->setEnabled(enable);
    foundation::EnableControlTree(Mech.PageControl, enable);
    Mech.PageControl->update();
}

// An automatic calculation passes autoCalc on as quiet, which leaves out the question about
// switching the representation.
bool TCVFitPage::Calculate(analysis::TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph,
                           graphs::IAnalysisTrace* trace, bool autoCalc) {
    return CalculateCVfit(graph, trace, false, autoCalc);
}

void TCVFitPage::Minimize(analysis::TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph,
                          graphs::IAnalysisTrace* trace) {
    CalculateCVfit(graph, trace, true, false);
}

// Does one simulation, or a fit if fit is set, and returns true only if it succeeded, its file was
// written and the graph is still there. With quiet the trace is taken in the representation it
// has. Refusals are thrown, so that each of them reaches the clean-up at the end.
bool TCVFitPage::CalculateCVfit(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace, bool fit,
                                bool quiet) {
    analysis::TAnalysisSession& state = Session;
    // Message boxes and the wait after each chunk let clicks through, so a second start can arrive
    // while the first is still running; it is turned away here.
    if (state.CvFitRunning) return false;
    state.CvFitRunning = true;
    EnableCVfitPage(false, fit);
    ReadCVfitSelection();
    TCVfitContext ctx;
    // The context points at the shared parameters and does not copy them, so fitted values land in
    // Simulation.CVfit, where ShowCVfitSelection picks them up after each chunk.
    ctx.Fit = &Simulation.CVfit;
    bool result = false;
    // The graph may go while a question is open or the fit lets messages through: the fit then ends as if
    // stopped, the graph untouched.
    std::optional<analysis::TFitGraphWatch> watch;
    try {
        if (fit && ctx.Fit->Selection.empty()) throw TCVsimError("no variable to fit");
        if (!graph) throw TCVsimError("no graph selected");
        if (!trace) throw TCVsimError("no trace selected");
        graph->ClearCursorsAndTools();
        analysis::FindResultTrace(Session.Results, graph, trace);
        analysis::FindMeasuredTrace(graph, trace);
        // Built on the graph and trace as the two lookups above leave them, since these are the
        // ones used from here on.
        watch.emplace(Session.Stop, graph, trace);
        auto stillShown = [&] { return watch->StillShown(); };
        graphs::TTrace& model = trace->ModelTrace();
        const std::string dataFile = trace->DataFileName();
        int yVar = 0;
        // A result below 1 means the needed columns are not all in the file. Otherwise yVar holds
        // the current column, used below as the Y axis of the trace.
        if (CVfitCurrentColumn(model.FileVariables, yVar) < 1)
            throw TCVsimError("Do not find Ewe, I, time and cycle variables into " +
                              platform::ReadableName(dataFile));
        graphs::TAxisStyle xs, ys;
        model.GetAxisStyles(xs, ys);
        const graphs::TTraceParams info = trace->GetInfo();
        // The calculation is drawn as current against Ewe, so another pair of variables or a
        // processed axis has to be switched first, with the user's consent.
        if (!quiet && (info.XVar != datafiles::kVarEwe_V || info.YVar != yVar ||
                       xs.ProcessID != graphs::kProcessNone || ys.ProcessID != graphs::kProcessNone)) {
            if (foundation::MyMessageBox("Switch into I vs. Ewe representation to perform CV calculous ?",
                                         foundation::kProductCaption,
                                         platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
                throw TCVfitEnded{}; // declined: no message
            if (!stillShown()) throw TCVfitEnded{};
            analysis::ShowTraceAlone(graph, trace, datafiles::kVarEwe_V, static_cast<uint16_t>(yVar),
                                     graphs::kProcessNone, graphs::kProcessNone);
        }
        // Remembered now because the trace is redrawn after each chunk; the selection is put back
        // there if there was one.
        const bool marked = model.HasSelection();
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        if (!model.GetAnalysisPoints(false, points, contiguous, true) || points.empty()) throw TCVfitEnded{};
        // The measured data is loaded over the span between the first and last point's index in
        // the file, which the check for an empty list above guarantees to exist.
        LoadCVfitMeasured(dataFile, points.front().DataIndex, points.back().DataIndex, ctx);
        // The result file: one of an earlier calculation is replaced after one question, asked before the
        // calculation starts (Cancel ends it with the page as it was); the chunks of this one then rewrite
        // it.
        const std::string source = datafiles::GetFileOrigName(trace->FileRecord());
        std::string name;
        if (!analysis::MakeResultFileName(source, foundation::kToolCVfit, trace->GetInfo(), name, true) ||
            !analysis::MayWriteResultFile(name, !analysis::OverwritesWithoutAsking(foundation::kToolCVfit)))
            throw TCVfitEnded{};
        if (!stillShown()) throw TCVfitEnded{};

        lChi2_CVF->setText(analysis::kNotComputed);
        lChiN_CVF->setText(analysis::kNotComputed);
        lNbIt_CVF->setText("0");
        lErrRel_CVF->setText(analysis::kNotComputed);
        lDuration_CVF->setText("00:00:00");
        lDev_CVF->clear();
        lNote_CVF->clear();
        QElapsedTimer clock;
        clock.start();
        // A stop request left over from an earlier run would end this fit after its first chunk.
        if (fit) state.Stop.Reset();

        // Both live outside the callback: it records the failed write here, and the message waits
        // until the calculation has returned.
        bool written = true;
        std::string failure; // told once the calculation has ended
        TCVfitRunOptions options;
        options.Fit = fit;
        // The calculation gets the same clock that feeds the displayed duration.
        options.ClockMs = [&clock] { return static_cast<int64_t>(clock.elapsed()); };
        // Runs after each chunk of work; returning false ends the calculation. The order matters:
        // the file is written first, because the simulated trace is then shown from that file, and
        // the graph is checked before anything is drawn on it.
        options.AfterChunk = [&](const TCVfitProgress& progress) {
            state.Results.LastResultSource = source;
            state.Results.LastResultFile = name;
            std::vector<int> vars;
            std::vector<std::vector<double>> columns;
            CVsimFileColumns(ctx.In, ctx.Out, ctx.Fit->Mechanism, vars, columns);
            if (!analysis::WriteResultFile(name, vars, columns, false, &failure)) {
                written = false;
                return false;
            }
            if (!stillShown()) return false;
            ShowSimulatedTrace(Session.Targets(), graph, trace, yVar, name);
            if (marked) model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);
            model.SetSelected(true);
            std::string xu, yu, ru, pu;
            analysis::ShowSelectionInfo(trace, points, Selection, xu, yu, ru, pu);
            // A plain simulation changes no parameter and has no iterations to report, so only a
            // fit refreshes these.
            if (fit) {
                ShowCVfitSelection();
                lNbIt_CVF->setText(QString::number(progress.Iterations));
                lErrRel_CVF->setText(Significant4(progress.RelativeError));
            }
            lChi2_CVF->setText(Significant4(progress.Objective));
            // Shows sqrt(objective / N), with N the number of selected points: an objective of
            // 0.04 over 100 points gives 0.02. N cannot be 0, since an empty selection has ended
            // the run earlier.
            lChiN_CVF->setText(
                Significant4(std::sqrt(progress.Objective / static_cast<double>(points.size()))));
            lDuration_CVF->setText(platform::FromWin1252(CVfitDuration(clock.elapsed())));
            // During this wait a click on Stop or the closing of the graph is handled, so both are
            // checked right after it.
            foundation::WaitProcessingMessages(kCVfitDisplayWaitMs);
            return stillShown() && !state.Stop.StopRequested();
        };
        TCVfitProgress progress;
        // A finished calculation is not enough: a failed write or a graph that has gone also makes
        // the result false, and the fit summaries below are then left out.
        result = simulation::CalculateCVfit(ctx, options, progress) && written && !watch->Gone();
        // A result file that could not be written ended the calculation, and is told now that it has ended.
        if (!written && !failure.empty()) foundation::MsgBoxError(failure + " !");
        // A fit that ended on its iterations, its time, Stop or a simplex that could not go on says so.
        if (result && fit && !progress.Converged)
            lErrRel_CVF->setText(Significant4(progress.RelativeError) + QStringLiteral(" (not converged)"));
        if (result && fit) {
            // Deviations and the note are filled in once, after the last chunk, with one line of
            // text for each deviation.
            QStringList lines;
            for (const std::string& line : CVfitDeviationLines(*ctx.Fit, progress.Deviations))
                lines << platform::FromWin1252(line);
            lDev_CVF->setText(lines.join('\n'));
            lNote_CVF->setText(platform::FromWin1252(progress.Note));
        }
        // A fit that ended where CV Sim refuses the scan says so (a minimum there answers nothing).
        if (result && fit && !progress.EndFault.empty())
            foundation::MyMessageBox("The fitted values lie where CV Sim refuses this scan: " +
                                         progress.EndFault,
                                     foundation::kProductCaption, platform::MB_ICONWARNING);
    } catch (const TCVfitEnded&) {
        result = false; // the user declined, or the trace's own refusal was shown
    } catch (const std::exception& e) {
        // Everything thrown with a text ends here, including the refusals at the top of the try
        // block. TCVfitEnded is no std::exception and is caught separately, so it stays silent.
        CVfitWarning(e.what());
        result = false;
    }
    // Reached after both handlers as well as after success. Without these steps the page would
    // stay disabled, and CvFitRunning would turn away each later run.
    ctx = {};
    EnableCVfitPage(true, fit);
    state.CvFitRunning = false;
    return result;
}

// Reads the page first, so that edits made since the last calculation are stored too.
bool TCVFitPage::StoreSettings() {
    ReadCVfitSelection();
    const TCVfitParam& p = Simulation.CVfit;
    auto& s = Session.Settings.CVfit;
    MechanismToSettings(p, s.Mechanism);
    s.SelVar = p.Selection;
    s.MaxIT = p.MaxIT;
    s.ftol = p.ftol;
    s.MaxSeconds = p.MaxSeconds;
    return true;
}

void TCVFitPage::LoadSettings() {
    const auto& s = Session.Settings.CVfit;
    TCVfitParam& p = Simulation.CVfit;
    // Simulation.CVfit has to be complete before ShowCVfitSelection, which displays from it and
    // not from the settings.
    MechanismFromSettings(s.Mechanism, p);
    p.Selection = s.SelVar;
    p.MaxIT = s.MaxIT;
    p.ftol = s.ftol;
    p.MaxSeconds = s.MaxSeconds;
    // The old example name no longer fits the loaded mechanism; the timer fills the label again
    // once the page is visible.
    Mech.lExample->clear();
    ShowCVfitSelection();
    Mech.PageControl->setCurrentIndex(0);
}

} // namespace lu::simulation
