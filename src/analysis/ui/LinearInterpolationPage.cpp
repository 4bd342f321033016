/*
 * Resamples the marked points of a trace onto a regular time grid, writes them to a new data file
 * and shows that file in the graph. Calculate drives a run: it gathers the selection, sizes the
 * grid from the edits, has it held to what a file takes, then writes while WriteProgress lets
 * events through. The update button shares the selection step but keeps only the labels it sets.
 * The session holds what outlives a run: the grid settings, and the last source and result names
 * by which a selected result is led back to its source.
 */
#include "analysis/ui/LinearInterpolationPage.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "analysis/AnalysisTools.h"
#include "analysis/LinearInterpolation.h"
#include "analysis/ResultFiles.h"
#include "numerics/VrMathStats.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/ui/NumEdit.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using namespace numerics;

using graphs::IAnalysisGraph;
using graphs::IAnalysisTrace;
using platform::FromWin1252;

namespace {

constexpr int kIntplStepDigits = 4;

// What the selection of the interpolated trace gives.
struct TIntplSelection {
    // The trace showing the session's last result file when the graph has one, otherwise null.
    IAnalysisTrace* ResultTrace = nullptr;
    // Times read for the data indices FirstData to LastData; the mean step shown and the grid size
    // are both worked out from them.
    std::vector<float> Times;
    // The data bounds index points of the data file, the trace bounds points of the trace's Main
    // arrays. Both ends belong to the selection, so data 10 to 19 are 10 points.
    int32_t FirstData = 0, LastData = 0, FirstTrace = 0, LastTrace = 0;
    bool SingleRange = false;
};

std::string IntplSignificant3(double v) {
    return foundation::FormatSignificant(v, 3, false);
}

// When the user selected the interpolated trace, the tool works on its source trace instead.
void FindInterpolationTraces(const std::string& lastSource, const std::string& lastResult,
                             IAnalysisGraph* graph, IAnalysisTrace*& trace, IAnalysisTrace*& resultTrace) {
    // Cleared first, so that an early return cannot leave the caller with an older pointer.
    resultTrace = nullptr;
    if (!graph || !trace) return;
    // With an error code, exists() answers false for a path that cannot be queried instead of
    // throwing.
    std::error_code ec;
    // If the last run read A and wrote B, selecting B swaps trace to A and hands B back as
    // resultTrace. The swap needs A both on disk and in the graph; otherwise the selected trace is
    // kept.
    if (trace->DataFileName() == lastResult && !lastSource.empty() &&
        std::filesystem::exists(lastSource, ec)) {
        if (IAnalysisTrace* source = FindTraceByFileName(graph, lastSource)) {
            resultTrace = trace;
            trace = source;
            return;
        }
    }
    if (!lastResult.empty() && std::filesystem::exists(lastResult, ec))
        resultTrace = FindTraceByFileName(graph, lastResult);
}

} // namespace

TLinearInterpolationPage::TLinearInterpolationPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolLinearInterpolation, parent) {
    Selection = AddSelectionBox("INTPL");
    auto* samplingRow = new QWidget(this);
    auto* sr = new QHBoxLayout(samplingRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->addWidget(new QLabel("Sampling : ", samplingRow));
    lSampling_INTPL = new QLabel(kNotComputed, samplingRow);
    lSampling_INTPL->setObjectName("lSampling_INTPL");
    sr->addWidget(lSampling_INTPL);
    lDxStdDev_INTPL = new QLabel(kNotComputed, samplingRow);
    lDxStdDev_INTPL->setObjectName("lDxStdDev_INTPL");
    sr->addWidget(lDxStdDev_INTPL);
    sbUpdateSel_INTPL = new QToolButton(samplingRow);
    sbUpdateSel_INTPL->setObjectName("sbUpdateSel_INTPL");
    sbUpdateSel_INTPL->setText("...");
    sbUpdateSel_INTPL->setToolTip("update selection");
    sr->addWidget(sbUpdateSel_INTPL);
    Layout->addWidget(samplingRow);

    auto* output = new QGroupBox(" Ouput file ", this);
    auto* grid = new QGridLayout(output);
    // Both radio buttons have the group box as parent, which makes Qt treat them as exclusive.
    // Reading rbNbPts_INTPL alone therefore tells the choice.
    rbDX_INTPL = new QRadioButton("Sampling", output);
    rbDX_INTPL->setObjectName("rbDX_INTPL");
    neDX_INTPL = new foundation::TNumEdit(output);
    neDX_INTPL->setObjectName("neDX_INTPL");
    neDX_INTPL->ValueReal = true;
    neDX_INTPL->SetValueDigits(kIntplStepDigits);
    neDX_INTPL->SetValueNoBeep(0.1);
    lblXunit_INTPL = new QLabel("s", output);
    lblXunit_INTPL->setObjectName("lblXunit_INTPL");
    rbNbPts_INTPL = new QRadioButton("Nb Points", output);
    rbNbPts_INTPL->setObjectName("rbNbPts_INTPL");
    neNbPts_INTPL = new foundation::TNumEdit(output);
    neNbPts_INTPL->setObjectName("neNbPts_INTPL");
    // This limit is the same for every file; HoldInterpolationGrid applies the one that follows
    // from the file's point size.
    neNbPts_INTPL->SetMaxValue(kInterpolationMaxPoints);
    neNbPts_INTPL->SetValueNoBeep(100);
    grid->addWidget(rbDX_INTPL, 0, 0);
    grid->addWidget(neDX_INTPL, 0, 1);
    grid->addWidget(lblXunit_INTPL, 0, 2);
    grid->addWidget(rbNbPts_INTPL, 1, 0);
    grid->addWidget(neNbPts_INTPL, 1, 1);
    rbNbPts_INTPL->setChecked(true);
    Layout->addWidget(output);
    pbWrite_INTPL = new QProgressBar(this);
    pbWrite_INTPL->setObjectName("pbWrite_INTPL");
    pbWrite_INTPL->setRange(0, 100);
    // Hidden except during a write: Calculate shows it just before the file is written and hides
    // it right after.
    pbWrite_INTPL->setVisible(false);
    Layout->addWidget(pbWrite_INTPL);
    Layout->addStretch(1);
    connect(sbUpdateSel_INTPL, &QToolButton::clicked, this, [this] { UpdateSelection(); });
}

// Both numbers are stored whichever button is checked, so the one not in use also comes back in
// LoadSettings.
bool TLinearInterpolationPage::StoreSettings() {
    TInterpolationSettings& s = Session.Settings.Interpolation;
    s.SelNbPts = rbNbPts_INTPL->isChecked();
    // A negative entry becomes 0 and a fraction goes to the nearest whole number, halves upward:
    // 99.5 gives 100.
    s.NbPts = static_cast<int32_t>(std::lround(std::max(0.0, neNbPts_INTPL->Value())));
    s.Sampling = static_cast<float>(neDX_INTPL->Value());
    return true;
}

void TLinearInterpolationPage::LoadSettings() {
    const TInterpolationSettings& s = Session.Settings.Interpolation;
    (s.SelNbPts ? rbNbPts_INTPL : rbDX_INTPL)->setChecked(true);
    neNbPts_INTPL->SetValueNoBeep(s.NbPts);
    neDX_INTPL->SetValueNoBeep(s.Sampling);
}

// Nothing is reset: the labels keep the last selection shown until the next selection step sets
// them.
void TLinearInterpolationPage::ClearResults() {}

// A null window switches only the page's own inputs. Calculate disables them for the whole run
// because events are handled during the write, and the edits or the update button would otherwise
// respond in the middle of it.
void TLinearInterpolationPage::EnablePage(TTeeAnalysisFrm* window, bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{rbNbPts_INTPL, rbDX_INTPL, neNbPts_INTPL, neDX_INTPL,
                                                      sbUpdateSel_INTPL})
        w->setEnabled(enabled);
    if (window) window->EnableButtons(enabled, Tool());
}

namespace {

// The marked points of the trace (or its source when the interpolated trace is selected) and their
// times; false with the reason, nothing shown.
bool GetInterpolationSelection(TLinearInterpolationPage& page, IAnalysisGraph* graph, IAnalysisTrace*& trace,
                               bool allowDialog, std::string& error, TIntplSelection& sel) {
    if (!graph || !trace) {
        error = "No trace selected !";
        return false;
    }
    // May replace trace, which is the caller's own pointer taken by reference: all that follows,
    // here and in Calculate, then works on the source and not on the interpolated trace.
    FindInterpolationTraces(page.AnalysisSession().Results.LastResultSource,
                            page.AnalysisSession().Results.LastResultFile, graph, trace, sel.ResultTrace);
    graph->ClearCursorsAndTools();
    graphs::TTrace& model = trace->ModelTrace();
    if (!model.GetSelectionBounds(true, true, sel.SingleRange, sel.FirstTrace, sel.LastTrace, sel.FirstData,
                                  sel.LastData, allowDialog)) {
        error = "No selected points !";
        return false;
    }
    // Only the first and last points are described, not the whole selection.
    std::vector<graphs::TTraceValue> ends(2);
    const int32_t traceIndex[2] = {sel.FirstTrace, sel.LastTrace};
    const int32_t dataIndex[2] = {sel.FirstData, sel.LastData};
    for (size_t e = 0; e < 2; ++e) {
        const int32_t i = traceIndex[e];
        ends[e].DataIndex = dataIndex[e];
        ends[e].TraceIndex = i;
        // An end outside the Main arrays keeps its indices but gets no coordinates.
        if (i >= 0 && i < model.Main.Count()) {
            ends[e].X = model.Main.X[static_cast<size_t>(i)];
            ends[e].Y = model.Main.Y[static_cast<size_t>(i)];
        }
    }
    std::string xUnit, yUnit, ratioUnit, productUnit;
    ShowSelectionInfo(trace, ends, page.Selection, xUnit, yUnit, ratioUnit, productUnit);
    // Set after ShowSelectionInfo, which was handed just the two ends. The count comes from the
    // data indices: 100 to 349 gives 250. Widening to 64 bits before subtracting avoids an
    // overflow.
    page.Selection.NbPts->setText(QString::number(static_cast<int64_t>(sel.LastData) - sel.FirstData + 1));
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    if (!datafiles::OpenFileDataCache(model.FileRecord.FileName, header, rec)) {
        error = "Do not find time variable into the selected file !";
        return false;
    }
    if (!ReadInterpolationTimes(header, rec, sel.FirstData, sel.LastData, sel.Times, error)) return false;
    double mean = 0, deviation = 0, dispersion = 0;
    // The dispersion is computed by the same call but not shown; the labels take the mean step and
    // its deviation.
    numerics::StepStatistics(sel.Times, mean, deviation, dispersion);
    page.lSampling_INTPL->setText(FromWin1252(IntplSignificant3(mean) + " s"));
    page.lDxStdDev_INTPL->setText(FromWin1252("(+/-" + IntplSignificant3(deviation) + ")"));
    return true;
}

// A grid of more points than a processed file takes (a sampling step mistyped over a long record asks for
// billions, which would fill the disk) is held to what it takes, on a step that still spans the selection,
// once the user agrees; the edits then show the grid written. False when the user declines.
bool HoldInterpolationGrid(int pointSize, const std::vector<float>& times, int64_t& count, float& dt) {
    const int32_t most = InterpolationMaxPoints(pointSize);
    if (count <= most) return true;
    // The step must be worked out again for the smaller count. Keeping the old one would end the
    // grid early: 1000 points at 0.01 s cover 9.99 s, but 500 points at that step only 4.99 s.
    const float held = InterpolationStepFor(most, times);
    const std::string asked = dt > 0 && count > 0
                                  ? "A sampling of " + foundation::FormatSignificant(dt, 4, false) +
                                        " s gives " + std::to_string(count) + " points"
                                  : std::to_string(count) + " points";
    const std::string text = asked + " over the selection, more than the " + std::to_string(most) +
                             " points a processed file takes.\r\nInterpolate on " + std::to_string(most) +
                             " points (a sampling of " + foundation::FormatSignificant(held, 4, false) +
                             " s) ?";
    // Any answer but Yes declines, and count and dt then keep the values asked for.
    if (foundation::MyMessageBox(text, foundation::kProductCaption,
                                 platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
        return false;
    count = most;
    dt = held;
    return true;
}

} // namespace

bool TLinearInterpolationPage::WriteProgress(int32_t percent) {
    // QProgressBar ignores a value outside its range, so 104 is brought to 100 rather than lost.
    pbWrite_INTPL->setValue(std::clamp(percent, 0, 100));
    QApplication::processEvents(); // repaints, and lets Stop be pressed
    // Read after the events were handled, so a press of Stop among them ends the write at this
    // very call.
    return !Session.Stop.StopRequested();
}

void TLinearInterpolationPage::UpdateSelection() {
    IAnalysisGraph* graph = Session.Targets().ActiveGraph();
    // Without an active graph the trace stays null, and the selection step returns at once.
    IAnalysisTrace* trace = graph ? Session.Targets().ActiveTrace() : nullptr;
    std::string error;
    TIntplSelection sel;
    // The return value, error text and times are dropped: a failure shows no message, and no
    // dialog is allowed.
    GetInterpolationSelection(*this, graph, trace, false, error, sel);
}

bool TLinearInterpolationPage::Calculate(TTeeAnalysisFrm& window, IAnalysisGraph* graph,
                                         IAnalysisTrace* trace, bool) {
    EnablePage(&window, false);
    // Qt stacks override cursors, so this one needs its matching restore at the end of the method.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    std::string error, source, result;
    bool ok = false;
    TIntplSelection sel;
    // The loop runs once. It exists so that a break at any step lands on the common ending, which
    // remembers the file names, enables the page and restores the cursor.
    do {
        if (!GetInterpolationSelection(*this, graph, trace, true, error, sel)) break;
        const std::string read = trace->DataFileName(), written = InterpolationFileName(read);
        const std::string dataFile = trace->ModelTrace().FileRecord.FileName;
        // The output is made over whatever bears its name: never over the file being read (a file that
        // already bears the suffix, or a link at the output's name to it). Checked before any question
        // on the grid: an answer to it would be for nothing.
        if (ResultReplacesSource(written, {read, dataFile})) {
            error = "cannot process " + std::filesystem::path(written).filename().string() + " file !";
            source = read;
            break;
        }
        // Must come before the settings are used: s refers to the session's own record, which this
        // call fills from the edits.
        StoreSettings();
        const TInterpolationSettings& s = Session.Settings.Interpolation;
        // Kept in 64 bits until the grid has been held: 1,000,000 s sampled at 0.0001 s is
        // 10,000,000,000 points, more than an int32_t can carry.
        int64_t asked = 0;
        float dt = 0;
        if (!InterpolationGridSize(s.SelNbPts, s.NbPts, s.Sampling, sel.Times, asked, dt, error)) break;
        if (!HoldInterpolationGrid(trace->ModelTrace().FileRecord.PointSize, sel.Times, asked, dt)) {
            error.clear(); // the user chose not to write it
            break;
        }
        const int32_t count = static_cast<int32_t>(asked);
        // The edit that was not chosen shows the value derived from the other. The settings were
        // stored earlier, so this does not alter them.
        if (s.SelNbPts)
            neDX_INTPL->SetValueNoBeep(dt);
        else
            neNbPts_INTPL->SetValueNoBeep(count);
        source = read;
        result = written;
        // A long write shows its progress and answers Stop: stopped, nothing of the new file is left and
        // an earlier result stays as it was. The graph may go meanwhile: the write then stops too and the
        // graph is not touched again.
        Session.Stop.Reset();
        // Set up before the first events are let through, since those may close the graph and
        // leave the graph and trace pointers unusable.
        TFitGraphWatch watch(Session.Stop, graph, trace);
        window.btStop->setEnabled(true);
        pbWrite_INTPL->setValue(0);
        pbWrite_INTPL->setVisible(true);
        // In the callback WriteProgress has to run first: the events it handles may remove the
        // graph, which StillShown then notices. Either one answering false ends the write.
        const bool made = WriteInterpolatedFile(
            dataFile, dataFile, sel.FirstData, sel.Times, count, dt, result, error, nullptr, &Session.Stop,
            [&](int32_t, int32_t percent) { return WriteProgress(percent) && watch.StillShown(); });
        pbWrite_INTPL->setVisible(false);
        window.btStop->setEnabled(false);
        // A completed write is not enough: the graph may have gone with the last events handled,
        // and the steps below use both graph and trace.
        if (!made || !watch.StillShown()) break;
        // The file rewritten is read again wherever it is shown, whether or not the last run is still
        // remembered (the page opened again forgets it): a graph never shows the same result twice.
        if (sel.ResultTrace || graph->ContainsFile(result)) {
            Session.Targets().ReloadFile(result, nullptr);
        } else {
            datafiles::TFileVarRec header;
            datafiles::TDataFileRec rec;
            if (datafiles::OpenFileData(result, header, rec)) {
                rec.Cache.clear();
                graph->AddTrace(header, rec, trace->ModelTrace().GetInfo(), false, true);
            }
        }
        // The trace that was read ends up selected, not the result, and a single range is marked
        // again, so another run can start from the same points.
        trace->ModelTrace().SetSelected(true);
        if (sel.SingleRange) trace->ModelTrace().SelectRange(sel.FirstTrace, sel.LastTrace);
        ok = true;
    } while (false);
    // An empty name means the run ended before setting it; the name from an earlier run then
    // stands.
    if (!source.empty()) Session.Results.LastResultSource = source;
    if (!result.empty()) Session.Results.LastResultFile = result;
    EnablePage(&window, true);
    // Restored before the message box, which would otherwise open under the wait cursor.
    QApplication::restoreOverrideCursor();
    // An empty error, as after a declined grid, ends the run without a message.
    if (!ok && !error.empty()) foundation::MsgBoxW(error, foundation::kProductCaption);
    return ok;
}

} // namespace lu::analysis
