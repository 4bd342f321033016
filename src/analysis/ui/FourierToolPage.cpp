/*
 * Takes the selected points of a trace through a Fourier transform, saves the spectrum as a result
 * file and puts its modulus on display next to the data. Calculate reads the page's edits into a
 * TDftRun, stores the settings and hands over to RunDft, which fills the same struct with the
 * results the page then shows. RunDft also serves callers that supply hooks in TDftRun. The
 * session's record of the last source file and spectrum file links one run to the next, so a run
 * started from the spectrum's own trace goes back to the data.
 */
#include "analysis/ui/FourierToolPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "analysis/AnalysisTools.h"
#include "analysis/FilterTool.h"
#include "analysis/ResultFiles.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::analysis {

namespace {

constexpr int kDftMaxGraphs = 4;
// Bounds of the frequency count, in the spin box and, for the lower one, again when the settings
// are stored.
constexpr int kDftMinFrequencies = 10, kDftMaxFrequencies = 1000000;

// The trace of the analysed data file when the active trace is the last DFT file's.
void FindOriginalDataTrace(const TAnalysisResultFiles& last, graphs::IAnalysisGraph*& graph,
                           graphs::IAnalysisTrace*& trace) {
    // Only a trace of the last spectrum file is swapped; for another trace, or when the source
    // file is gone from disk, the caller's graph and trace stay as they are.
    if (last.DftFile.empty() || trace->DataFileName() != last.DftFile) return;
    if (!std::filesystem::exists(last.DftSourceFile)) return;
    for (int slot = 1; slot <= graph->WindowGraphCount(); ++slot)
        if (graphs::IAnalysisGraph* g = graph->WindowGraph(slot))
            if (graphs::IAnalysisTrace* t = FindTraceByFileName(g, last.DftSourceFile)) {
                // Both parameters are references to the caller's pointers, so RunDft carries on
                // with the data trace and its graph.
                graph = g;
                trace = t;
            }
}

// The first trace, in graph order, of the DFT file in another graph of the window.
void FindDFTTrace(graphs::IAnalysisGraph* graph, const std::string& dftFile,
                  graphs::IAnalysisGraph*& dftGraph, graphs::IAnalysisTrace*& dftTrace) {
    // Null results tell RunDft that no graph shows this file yet and that one has to be added.
    dftGraph = nullptr;
    dftTrace = nullptr;
    for (int slot = 1; slot <= graph->WindowGraphCount(); ++slot) {
        graphs::IAnalysisGraph* g = graph->WindowGraph(slot);
        // The graph being analysed is passed over, so the data's own graph is never taken for the
        // result.
        if (!g || g == graph || !g->Setup()) continue;
        for (int i = 0; i < g->TraceCount(); ++i)
            if (foundation::SameText(g->TraceAt(i)->ModelTrace().DataFileName(), dftFile)) {
                dftGraph = g;
                dftTrace = g->TraceAt(i);
                return;
            }
    }
}

// Handles two cases: a graph without the spectrum's trace is emptied and gets the file as a new
// trace, while one that already shows it keeps that trace, loses the others and is reloaded. With
// no graph there is nothing to show, though the file has been written.
void ShowDFTTrace(graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph* dftGraph,
                  graphs::IAnalysisTrace* dftTrace, const std::string& fileName, int xVar, int yVar) {
    if (!dftGraph) return;
    if (!dftTrace) {
        dftGraph->ClearTraces(false);
        foundation::TFileVarRec header;
        foundation::TDataFileRec rec;
        if (!datafiles::OpenFileData(fileName, header, rec)) return;
        graphs::TTraceParams info;
        info.XVar = static_cast<uint16_t>(xVar);
        info.YVar = static_cast<uint16_t>(yVar);
        dftGraph->AddTrace(header, rec, info, true, true);
        return;
    }
    // Counting down keeps the indices still to be visited valid while traces are removed.
    for (int i = dftGraph->TraceCount() - 1; i >= 0; --i)
        if (dftGraph->TraceAt(i) != dftTrace) dftGraph->RemoveTrace(dftGraph->TraceAt(i));
    graphs::TTraceParams info = dftTrace->GetInfo();
    // The trace may be showing other columns of the file, so it is set back to the requested pair;
    // when the pair already matches, its settings are left alone.
    if (info.XVar != xVar || info.YVar != yVar) {
        info.XVar = static_cast<uint16_t>(xVar);
        info.YVar = static_cast<uint16_t>(yVar);
        info.Y2Axis = 0;
        dftTrace->SetInfo(info);
    }
    // The file has just been rewritten under the same name, so the values already loaded are out
    // of date.
    targets.ReloadFile(fileName, nullptr);
    dftGraph->RefreshTraces();
    if (dftGraph->TraceCount() > 0) dftGraph->SelectTrace(dftGraph->TraceAt(0));
}

void DftVarNameUnit(graphs::TTrace& model, int id, std::string& name, std::string& unit) {
    const std::string title = datafiles::BuildVarTitle(id, nullptr, false, &model.CustomUnits);
    name = datafiles::VarTitleName(title);
    unit = datafiles::VarTitleUnit(title);
}

} // namespace

graphs::IAnalysisGraph* AddResultGraph(graphs::IAnalysisGraph* mainGraph,
                                       graphs::IAnalysisGraph* resultGraph) {
    // A graph that already holds the result is reused even in a full window, so repeated runs
    // don't pile up graphs.
    if (resultGraph) return resultGraph;
    if (!mainGraph || mainGraph->WindowGraphCount() == 0 || mainGraph->WindowGraphCount() >= kDftMaxGraphs)
        return nullptr;
    graphs::IAnalysisGraph* added = mainGraph->AddWindowGraph();
    mainGraph->ActivateInWindow();
    return added;
}

// Errors come out in three ways: an exception for the caller to report, a silent false, and a
// failed save, which shows its own box but still returns true because the computed results are
// valid. Graph and trace are copies of the caller's pointers, so swapping them here doesn't change
// the caller's.
bool RunDft(TAnalysisSession& session, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
            TDftRun& run) {
    if (!graph || !trace) throw TSpectrumError("No trace selected");
    // This must come before the remember struct below, whose destructor overwrites the pair of
    // file names used here.
    FindOriginalDataTrace(session.Results, graph, trace);
    graph->ClearCursorsAndTools();
    graphs::TTrace& model = trace->ModelTrace();
    const std::string opened = datafiles::GetFileOrigName(model.FileRecord);
    session.Results.ResultsSourceFile = opened;
    const std::string dftFile = MakeSuffixedFileName(opened, "_dft");
    // A spectrum analysed again would be replaced by its own spectrum.
    if (ResultReplacesSource(dftFile, {opened, model.FileRecord.FileName}))
        throw TSpectrumError("cannot process " + std::filesystem::path(dftFile).filename().string() +
                             " file"); // the box ends it with " !"
    graphs::IAnalysisGraph* dftGraph = nullptr;
    graphs::IAnalysisTrace* dftTrace = nullptr;
    FindDFTTrace(graph, dftFile, dftGraph, dftTrace);
    if (dftGraph) dftGraph->ClearCursorsAndTools();
    // The destructor records the file pair on every way out from here on, including a silent stop
    // or an exception. A call refused above leaves the previous pair in place.
    struct TRemember {
        TAnalysisResultFiles& Last;
        std::string Data, Dft;
        ~TRemember() {
            Last.DftSourceFile = Data;
            Last.DftFile = Dft;
        }
    } remember{session.Results, opened, dftFile};
    // The hook runs before the trace's parameters are read, so any change it makes to them is
    // taken into account.
    if (run.BeforePoints && !run.BeforePoints(graph, trace)) return false;
    const graphs::TTraceParams info = model.GetInfo();
    graphs::TTraceValueDynArray points;
    bool contiguous = false;
    // Read before the points are taken. Without a selection, contiguous is forced to false below,
    // so the run doesn't create a selection the user never made.
    const bool marked = model.HasSelection();
    if (!model.GetAnalysisPoints(true, points, contiguous, true) || points.empty()) return false;
    contiguous = contiguous && marked;
    ReloadOriginalData(model, points);
    if (run.AfterPoints && !run.AfterPoints(trace, points, run)) return false;
    std::string xUnit, yUnit, ratioUnit, productUnit;
    if (run.Labels) ShowSelectionInfo(trace, points, *run.Labels, xUnit, yUnit, ratioUnit, productUnit);
    if (contiguous) model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);
    if (points.size() < 10) throw TSpectrumError("The number of selected points must be greater then 10");
    std::vector<double> x, y;
    for (const graphs::TTraceValue& p : points) {
        x.push_back(p.X);
        y.push_back(p.Y);
    }
    // The interval check works on floats, whereas the transform gets the double values.
    const std::vector<float> xf = SinglesFromFirst(x);
    DftVarNameUnit(model, info.XVar, run.XName, run.XUnit);
    DftVarNameUnit(model, info.YVar, run.YName, run.YUnit);
    bool warned = false;
    // The names and units must be filled in by now, since the check receives them; a refusal ends
    // the run silently.
    if (!CheckRegularIntervals(xf, static_cast<int32_t>(xf.size()), false, warned, run.XUnit, run.XName,
                               run.Automatic))
        return false;
    run.Result = ComputeDft(x, y, run.Params, run.Page, run.YName, run.XName, run.SineFrequency);
    const TDftColumns plan = PlanDftColumns(info.XVar, run.XName, run.XUnit, info.YVar, run.YName, run.YUnit);
    // Scaling is applied to a copy: the file gets the factored modulus, while run.Result keeps the
    // one ComputeDft returned.
    std::vector<double> modulus = run.Result.Modulus;
    for (double& m : modulus)
        m *= plan.ModulusFactor;
    std::string failure;
    // The columns follow the order of plan.Vars, with the frequency first and the modulus last,
    // which is why front and back give the X and Y of the plot. A graph is added only once the
    // file has been written, so a failed save leaves no empty graph behind.
    if (WriteTitledResultFile(dftFile, plan.Vars, plan.Titles,
                              {run.Result.Freq, run.Result.Cos, run.Result.Sin, modulus}, &failure)) {
        dftGraph = AddResultGraph(graph, dftGraph);
        ShowDFTTrace(session.Targets(), dftGraph, dftTrace, dftFile, plan.Vars.front(), plan.Vars.back());
    } else {
        foundation::MyMessageBox("Cannot save the DFT !" +
                                     (failure.empty() ? std::string() : "\r\n" + failure),
                                 foundation::kProductCaption, platform::MB_ICONWARNING);
    }
    // Stays null when the window had no room, or when the save failed and no graph showed the file
    // before.
    run.DftGraph = dftGraph;
    return true;
}

namespace {

// The count typed in the edit, brought into the edit's range and shown so: a count typed below the
// least (still being typed, the edit has not taken it) is the least.
int TypedCountInRange(QSpinBox* edit) {
    bool number = false;
    const int typed = edit->cleanText().toInt(&number);
    // With the range 10 to 1000000, a typed 5 becomes 10. Text that is not a valid int, such as an
    // empty edit, leaves the last accepted value.
    if (number) edit->setValue(std::clamp(typed, edit->minimum(), edit->maximum()));
    return edit->value();
}

} // namespace

TFourierToolPage::TFourierToolPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolFourier, parent) {
    Selection = AddSelectionBox("FOUR");
    auto* windowRow = new QHBoxLayout;
    windowRow->addWidget(new QLabel("Window", this));
    cmboApoWin_FOUR = new QComboBox(this);
    cmboApoWin_FOUR->setObjectName("cmboApoWin_FOUR");
    foundation::FillFFTWindows(cmboApoWin_FOUR, 0);
    windowRow->addWidget(cmboApoWin_FOUR);
    Layout->addLayout(windowRow);
    lSampling_FOUR = AddValueRow("Sampling : ", "lSampling_FOUR", "");
    lSamplingFreq_FOUR = AddValueRow("", "lSamplingFreq_FOUR", "");
    cbFreqAuto_FOUR = new QCheckBox("Auto", this);
    cbFreqAuto_FOUR->setObjectName("cbFreqAuto_FOUR");
    Layout->addWidget(cbFreqAuto_FOUR);
    // Builds one frequency row and hands its unit label back through the pointer, because
    // Calculate changes the unit to suit the X variable.
    auto edit = [this](const char* caption, const char* name, QLabel** unit, const char* unitName) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, this));
        auto* e = new QDoubleSpinBox(this);
        e->setObjectName(name);
        e->setDecimals(3);
        e->setRange(-1e9, 1e9);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        row->addWidget(e);
        *unit = new QLabel("Hz", this);
        (*unit)->setObjectName(unitName);
        row->addWidget(*unit);
        Layout->addLayout(row);
        return e;
    };
    neFreqMin_FOUR = edit("Freq Min", "neFreqMin_FOUR", &lFreqMinUnit_FOUR, "lFreqMinUnit_FOUR");
    neFreqMax_FOUR = edit("Freq Max", "neFreqMax_FOUR", &lFreqMaxUnit_FOUR, "lFreqMaxUnit_FOUR");
    auto* nbRow = new QHBoxLayout;
    nbRow->addWidget(new QLabel("Nb Points", this));
    neNbFreq_FOUR = new QSpinBox(this);
    neNbFreq_FOUR->setObjectName("neNbFreq_FOUR");
    neNbFreq_FOUR->setRange(kDftMinFrequencies, kDftMaxFrequencies);
    // When editing ends on a count that is too small, the box takes the nearest bound instead of
    // going back to the previous value.
    neNbFreq_FOUR->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    neNbFreq_FOUR->setButtonSymbols(QAbstractSpinBox::NoButtons);
    nbRow->addWidget(neNbFreq_FOUR);
    Layout->addLayout(nbRow);
    Layout->addStretch(1);
    // The clicked signal comes from the user's action and not from setChecked, so LoadSettings has
    // to call the handler itself.
    connect(cbFreqAuto_FOUR, &QCheckBox::clicked, this, [this] { cbFreqAuto_FOURClick(); });
}

// The edits are locked in automatic mode but still serve as a display, since Calculate writes the
// frequencies used into them.
void TFourierToolPage::cbFreqAuto_FOURClick() {
    const bool manual = !cbFreqAuto_FOUR->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(neFreqMin_FOUR), static_cast<QWidget*>(neFreqMax_FOUR),
                       static_cast<QWidget*>(neNbFreq_FOUR)})
        w->setEnabled(manual);
}

bool TFourierToolPage::StoreSettings() {
    TFourierSettings& s = Session.Settings.Fourier;
    // The index is -1 when nothing is chosen in the list; it is stored as 0, the first window.
    s.ApoWin = std::max(0, cmboApoWin_FOUR->currentIndex());
    s.AutoFreq = cbFreqAuto_FOUR->isChecked();
    // Shown with three decimals: a bound the user left as it showed stays as it was.
    s.FreqMin = static_cast<float>(foundation::SpinValueOrStored(*neFreqMin_FOUR, s.FreqMin));
    s.FreqMax = static_cast<float>(foundation::SpinValueOrStored(*neFreqMax_FOUR, s.FreqMax));
    s.NbFreq = std::max(kDftMinFrequencies, neNbFreq_FOUR->value());
    return true;
}

void TFourierToolPage::LoadSettings() {
    const TFourierSettings& s = Session.Settings.Fourier;
    // A stored index outside the list is brought to its nearest end, so an entry is always
    // selected.
    cmboApoWin_FOUR->setCurrentIndex(
        std::clamp(s.ApoWin, 0, static_cast<int32_t>(FilterWindowTexts().size()) - 1));
    cbFreqAuto_FOUR->setChecked(s.AutoFreq);
    neFreqMin_FOUR->setValue(s.FreqMin);
    neFreqMax_FOUR->setValue(s.FreqMax);
    neNbFreq_FOUR->setValue(s.NbFreq);
    cbFreqAuto_FOURClick();
}

// Only the selection labels are reset; the sampling labels and frequency edits keep the last run's
// values.
void TFourierToolPage::ClearResults() {
    Selection.Clear("....");
}

bool TFourierToolPage::Calculate(TTeeAnalysisFrm& frm, graphs::IAnalysisGraph* graph,
                                 graphs::IAnalysisTrace* trace, bool autoCalc) {
    frm.EnableButtons(false, foundation::kToolFourier);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Gives back the buttons and the cursor on every return below. Qt keeps override cursors on a
    // stack, so the one set above needs exactly one restore.
    struct TRestore {
        TTeeAnalysisFrm& Frm;
        ~TRestore() {
            Frm.EnableButtons(true, foundation::kToolFourier);
            QApplication::restoreOverrideCursor();
        }
    } restore{frm};
    TDftRun run;
    run.Params.WindowType = std::max(0, cmboApoWin_FOUR->currentIndex());
    run.Params.Automatic = cbFreqAuto_FOUR->isChecked();
    run.Params.FreqMin = neFreqMin_FOUR->value();
    run.Params.FreqMax = neFreqMax_FOUR->value();
    // This has to run before StoreSettings, which reads the same edit and would otherwise miss a
    // count still being typed.
    run.Params.NbFreq = TypedCountInRange(neNbFreq_FOUR);
    run.Automatic = autoCalc;
    run.Labels = &Selection;
    // Stored ahead of the run, so the choices are kept even when the calculation fails.
    StoreSettings();
    try {
        // On false the labels below keep the text of the previous run.
        if (!RunDft(Session, graph, trace, run)) return false;
    } catch (const std::exception& e) {
        foundation::MyMessageBox(std::string(e.what()) + " !", "Fourier analysis error",
                                 platform::MB_ICONWARNING);
        return false;
    }
    // The frequency unit is the inverse of the X unit: "s" or no unit gives "Hz", and "m" gives
    // "1/m".
    const std::string freqUnit = run.XUnit.empty() || run.XUnit == "s" ? "Hz" : "1/" + run.XUnit;
    lSampling_FOUR->setText(
        platform::FromWin1252(foundation::FormatSignificant(run.Result.Dt, 4, false) + " " + run.XUnit));
    lSamplingFreq_FOUR->setText(platform::FromWin1252(
        "(" + foundation::FormatSignificant(run.Result.Fs, 4, false) + " " + freqUnit + ")"));
    // Shows the range that the automatic mode used, which then serves as the starting point once
    // Auto is unticked. The settings were stored earlier, so these values reach them only at the
    // next StoreSettings.
    if (cbFreqAuto_FOUR->isChecked()) {
        neFreqMin_FOUR->setValue(run.Result.FreqMin);
        neFreqMax_FOUR->setValue(run.Result.FreqMax);
        neNbFreq_FOUR->setValue(run.Result.NbFreq);
    }
    lFreqMinUnit_FOUR->setText(platform::FromWin1252(freqUnit));
    lFreqMaxUnit_FOUR->setText(platform::FromWin1252(freqUnit));
    return true;
}

} // namespace lu::analysis
