#include "analysis/ui/NoiseAnalysisPage.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

#include "analysis/AnalysisTools.h"
#include "analysis/FilterTool.h"
#include "analysis/FourierTool.h"
#include "analysis/NoiseAnalysis.h"
#include "analysis/NoiseAnalysisRun.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/FourierToolPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUtils.h"
#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

namespace {

constexpr int kNoisePauseMs = 500;
constexpr int kNoiseMaxMemOrder = 1000;
const char* const kNoiseCaption = "Electrochemical Noise Analysis error";

QComboBox* NoiseCombo(QWidget* parent, QVBoxLayout* layout, const char* caption, const char* name,
                      const std::vector<std::string>& items, const char* after = nullptr) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, parent));
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (const std::string& t : items)
        c->addItem(QString::fromStdString(t));
    row->addWidget(c, 1);
    if (after) row->addWidget(new QLabel(after, parent));
    layout->addLayout(row);
    return c;
}

std::string NoiseNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FitResultsDate(local);
}

std::string NoiseSig(double v) {
    return foundation::FormatSignificant(v, 4, true);
}

// The trace of the file showing y in the graph, or nullptr.
graphs::IAnalysisTrace* NoiseFileTrace(graphs::IAnalysisGraph* graph, const std::string& file, int y) {
    if (!graph || !graph->Setup()) return nullptr;
    for (int i = 0; i < graph->TraceCount(); ++i) {
        graphs::IAnalysisTrace* t = graph->TraceAt(i);
        if (foundation::SameText(t->ModelTrace().DataFileName(), file) && t->GetInfo().YVar == y) return t;
    }
    return nullptr;
}

// Shows y against x of the file in the graph: a trace already there is reloaded (with every trace of the
// file), else one is added. With a cycle number (not -1) the file's traces then show that cycle only.
// With a model trace the trace takes its look: its Y axis and its line style.
graphs::IAnalysisTrace* NoiseShowFile(graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph* graph,
                                      const std::string& file, int x, int y, uint8_t y2, int32_t cycle,
                                      const graphs::IAnalysisTrace* model = nullptr) {
    if (!graph) return nullptr;
    graphs::IAnalysisTrace* shown = NoiseFileTrace(graph, file, y);
    if (shown) {
        targets.ReloadFile(file, nullptr);
        shown = NoiseFileTrace(graph, file, y);
    } else {
        foundation::TFileVarRec header;
        foundation::TDataFileRec rec;
        if (!datafiles::OpenFileData(file, header, rec)) return nullptr;
        graphs::TTraceParams info;
        info.XVar = static_cast<uint16_t>(x);
        info.YVar = static_cast<uint16_t>(y);
        info.Y2Axis = y2;
        if (model) info.Y2Axis = model->GetInfo().Y2Axis;
        shown = graph->AddTrace(header, rec, info, false, true);
    }
    if (shown && model) {
        graphs::TTraceParams info = shown->GetInfo();
        if (info.Y2Axis != model->GetInfo().Y2Axis) {
            info.Y2Axis = model->GetInfo().Y2Axis;
            shown->SetInfo(info);
        }
        shown->SetLineStyle(model->GetLineStyle());
    }
    ShowTraceCycle(graph, shown, cycle);
    return shown;
}

bool NoiseIsCurrent(int y) {
    return y == datafiles::kVarI_mA || y == datafiles::kVarMeanI_mA;
}

// The file's Ewe trace in the graph (Y = Ewe), or its current trace (Y = either current variable).
graphs::IAnalysisTrace* NoiseSignalTrace(graphs::IAnalysisGraph* graph, const std::string& file,
                                         bool current) {
    if (!graph || !graph->Setup()) return nullptr;
    for (int i = 0; i < graph->TraceCount(); ++i) {
        graphs::IAnalysisTrace* t = graph->TraceAt(i);
        const int y = t->GetInfo().YVar;
        if (foundation::SameText(t->ModelTrace().DataFileName(), file) &&
            (current ? NoiseIsCurrent(y) : y == datafiles::kVarEwe_V))
            return t;
    }
    return nullptr;
}

// Every trace of the graph drawn against x; the graph's Y axes stacked.
void NoiseSetGraphXVariable(graphs::IAnalysisGraph* graph, int x) {
    if (!graph || !graph->Setup()) return;
    bool changed = false;
    for (int i = 0; i < graph->TraceCount(); ++i) {
        graphs::IAnalysisTrace* t = graph->TraceAt(i);
        graphs::TTraceParams info = t->GetInfo();
        if (info.XVar == x) continue;
        info.XVar = static_cast<uint16_t>(x);
        t->SetInfo(info);
        changed = true;
    }
    if (changed) graph->RefreshTraces();
    StackGraphYAxes(graph);
}

// The analysed file's Ewe (or current) trace of the graph; when missing, one is added against time on the
// second Y axis and the analysed trace is selected again. nullptr when the graph has no room.
graphs::IAnalysisTrace* NoiseEnsureFileTrace(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* analysed,
                                             bool current, int y) {
    graphs::TTrace& model = analysed->ModelTrace();
    if (graphs::IAnalysisTrace* t = NoiseSignalTrace(graph, model.DataFileName(), current)) return t;
    graphs::TTraceParams info;
    info.XVar = datafiles::kVarTime_s;
    info.YVar = static_cast<uint16_t>(y);
    info.Y2Axis = 1;
    graphs::IAnalysisTrace* added =
        graph->AddTrace(model.FileVariables, model.FileRecord, info, false, false);
    graph->SelectTrace(analysed);
    return added;
}

// Every trace of the file leaves the graph.
void NoiseRemoveAllFileTraces(graphs::IAnalysisGraph* graph, const std::string& file) {
    if (!graph || !graph->Setup()) return;
    for (int i = graph->TraceCount() - 1; i >= 0; --i)
        if (foundation::SameText(graph->TraceAt(i)->ModelTrace().DataFileName(), file))
            graph->RemoveTrace(graph->TraceAt(i));
}

void NoiseRemoveFileTraces(graphs::IAnalysisGraph* graph, const std::string& file, int y) {
    while (graphs::IAnalysisTrace* t = NoiseFileTrace(graph, file, y))
        graph->RemoveTrace(t);
}

// The first graph of the window, other than the main graph, showing the file.
graphs::IAnalysisGraph* NoiseGraphOf(graphs::IAnalysisGraph* main, const std::string& file) {
    if (!main) return nullptr;
    for (int slot = 1; slot <= main->WindowGraphCount(); ++slot) {
        graphs::IAnalysisGraph* g = main->WindowGraph(slot);
        if (g && g != main && g->ContainsFile(file)) return g;
    }
    return nullptr;
}

void NoiseRemoveGraph(graphs::IAnalysisGraph* main, graphs::IAnalysisGraph*& graph) {
    if (main && graph && main->WindowGraphCount() > 0) {
        main->RemoveWindowGraph(graph);
        main->ActivateInWindow();
    }
    graph = nullptr;
}

// The trace to analyse: after a trend removal the graph's selected trace may be the trend's; the data file
// analysed last is then taken again.
graphs::IAnalysisTrace* NoiseAnalysedTrace(const TNoiseLastFiles& last, graphs::IAnalysisGraph* graph,
                                           graphs::IAnalysisTrace* trace) {
    if (!last.TrendFile.empty() && foundation::SameText(trace->DataFileName(), last.TrendFile) &&
        std::filesystem::exists(last.DataFile))
        if (graphs::IAnalysisTrace* t = FindTraceByFileName(graph, last.DataFile)) return t;
    return trace;
}

// The graphs the results are shown on, and the file's other signal (Ewe or current) beside the analysed one.
struct TNoiseGraphs {
    graphs::IAnalysisGraph *Main = nullptr, *Psd = nullptr, *Res = nullptr;
    graphs::IAnalysisTrace* Other = nullptr;
    std::string TracesFile; // the data file as its traces name it
};

// Trend traces of the signals left alone go, and the graphs of results not produced. A result graph of the
// previous calculation (another data file) takes the new results in its place. The main graph shows the
// file's Ewe and current against time on stacked axes.
TNoiseGraphs NoisePrepareGraphs(TNoiseLastFiles& lastFiles, graphs::IAnalysisGraph* graph,
                                graphs::IAnalysisTrace* trace, const TNoisePlan& plan,
                                const TENASettings& s) {
    TNoiseGraphs g;
    g.Main = graph;
    if (s.EweTrendCorr == kNoiseTrendNone) NoiseRemoveFileTraces(graph, plan.FitFile, datafiles::kVarEwe_V);
    if (s.ITrendCorr == kNoiseTrendNone) NoiseRemoveFileTraces(graph, plan.FitFile, plan.CurrentVar);
    auto resultGraph = [&](const std::string& file, std::string& last) {
        graphs::IAnalysisGraph* found = NoiseGraphOf(graph, file);
        if (!found && !last.empty() && (found = NoiseGraphOf(graph, last)))
            NoiseRemoveAllFileTraces(found, last);
        last = file;
        return found;
    };
    g.Psd = resultGraph(plan.PsdFile, lastFiles.PsdFile);
    g.Res = resultGraph(plan.ResFile, lastFiles.ResFile);
    if (g.Res == g.Psd) g.Res = nullptr;
    if (s.Method == kNoiseStdDev) NoiseRemoveGraph(graph, g.Psd);
    if (!plan.AllCycles) NoiseRemoveGraph(graph, g.Res);
    lastFiles.DataFile = plan.DataFile;
    lastFiles.TrendFile =
        s.EweTrendCorr != kNoiseTrendNone || s.ITrendCorr != kNoiseTrendNone ? plan.FitFile : "";
    NoiseSetGraphXVariable(graph, datafiles::kVarTime_s);
    graphs::IAnalysisTrace* eweTrace = NoiseEnsureFileTrace(graph, trace, false, datafiles::kVarEwe_V);
    graphs::IAnalysisTrace* curTrace = NoiseEnsureFileTrace(graph, trace, true, plan.CurrentVar);
    g.Other = trace->GetInfo().YVar == datafiles::kVarEwe_V ? curTrace : eweTrace;
    g.TracesFile = trace->ModelTrace().DataFileName();
    NoiseSetGraphXVariable(g.Psd, datafiles::kVarFreq_Hz);
    for (graphs::IAnalysisGraph* shown : {g.Main, g.Psd, g.Res})
        if (shown) shown->ClearCursorsAndTools();
    return g;
}

// The result files the block wrote, shown: the trends on the main graph, the spectra on their graph, Rn
// against the cycle number over every cycle analysed so far on the per-cycle graph.
void NoiseShowBlockFiles(graphs::IAnalysisTargets& targets, TNoiseGraphs& g, const TNoisePlan& plan,
                         const TNoiseBlock& block) {
    const int32_t cycle = plan.AllCycles ? block.Cycle : -1;
    const TNoiseResult& r = block.Result;
    if (block.FitWritten) {
        // Each trend takes the look of the data trace it fits, on that trace's axis.
        if (r.EweDetrended)
            NoiseShowFile(targets, g.Main, plan.FitFile, datafiles::kVarTime_s, datafiles::kVarEwe_V, 0,
                          cycle, NoiseSignalTrace(g.Main, g.TracesFile, false));
        if (r.IDetrended)
            NoiseShowFile(targets, g.Main, plan.FitFile, datafiles::kVarTime_s, plan.CurrentVar, 1, cycle,
                          NoiseSignalTrace(g.Main, g.TracesFile, true));
    }
    if (block.PsdWritten) {
        g.Psd = AddResultGraph(g.Main, g.Psd);
        graphs::IAnalysisTrace* ewePsd = NoiseShowFile(targets, g.Psd, plan.PsdFile, datafiles::kVarFreq_Hz,
                                                       datafiles::kVarAbsEwe_V, 0, cycle);
        NoiseShowFile(targets, g.Psd, plan.PsdFile, datafiles::kVarFreq_Hz, datafiles::kVarAbsI_A, 1, cycle);
        if (g.Psd) {
            StackGraphYAxes(g.Psd);
            if (ewePsd) g.Psd->SelectTrace(ewePsd);
            g.Psd->AutoScaleAll();
        }
    }
    if (block.ResWritten) {
        g.Res = AddResultGraph(g.Main, g.Res);
        NoiseShowFile(targets, g.Res, plan.ResFile, datafiles::kVarCycleNumber, datafiles::kVarCustom01 + 4,
                      0, -1);
    }
}

// Shows the run on the page and the graphs as it goes: each cycle on the file's traces, each block's
// result files and values.
struct TNoiseShow {
    TNoiseAnalysisPage& Page;
    TTeeAnalysisFrm& Frm;
    graphs::IAnalysisGraph* Graph;
    graphs::IAnalysisTrace* Trace;
    const TNoisePlan& Plan;
    TNoiseGraphs& Shown;
    bool& Contiguous;
    bool Marked; // the analysed range is marked on both signals after a calculation on marked points
    bool SaveWarned = false; // a failed save of the fit results is told once over the cycles

    // Every trace of the file shows cycle n; its points are the cycle's.
    std::optional<graphs::TTraceValueDynArray> CyclePoints(int32_t n) {
        ShowTraceCycle(Graph, Trace, n);
        graphs::TTrace& model = Trace->ModelTrace();
        graphs::TTraceValueDynArray points;
        bool any = false;
        for (int i = 0; i < model.Main.Count() && !any; ++i)
            any = !model.Main.IsNull(i);
        if (!any) return points;
        if (!model.GetAnalysisPoints(true, points, Contiguous, true)) return std::nullopt;
        if (points.empty()) throw TSpectrumError("No point selected !");
        ReloadOriginalData(model, points);
        return points;
    }

    bool BlockDone(const TNoiseBlock& block) {
        NoiseShowBlockFiles(Page.AnalysisSession().Targets(), Shown, Plan, block);
        std::string xUnit, yUnit, ratioUnit, productUnit;
        ShowSelectionInfo(Trace, block.Used, Page.Selection, xUnit, yUnit, ratioUnit, productUnit);
        Page.ShowNoiseBlock(block);
        if (!Plan.AllCycles) {
            if (Contiguous && Marked) {
                if (Shown.Other && Shown.Other != Trace)
                    Shown.Other->ModelTrace().SelectDataRange(block.Used.front().DataIndex,
                                                              block.Used.back().DataIndex);
                Trace->ModelTrace().SelectRange(block.Used.front().TraceIndex, block.Used.back().TraceIndex);
            }
            return true;
        }
        Frm.repaint();
        // Between cycles the user may close the graph's window or remove a graph: without the analysed
        // graph and trace the analysis ends after this cycle; a removed result graph is added again at the
        // next one.
        const graphs::TAnalysisGraphRef watched(Graph), psdWatched(Shown.Psd), resWatched(Shown.Res);
        {
            // The result graphs wait for the analysis as the analysed graph does: what would replace or
            // remove their traces is refused until the next cycle is shown in them.
            struct TBusyResults {
                std::vector<graphs::TAnalysisGraphRef> Graphs;
                ~TBusyResults() {
                    for (const graphs::TAnalysisGraphRef& ref : Graphs)
                        if (graphs::IAnalysisGraph* g = ref.Get()) g->SetFitRunning(false);
                }
            } busy;
            for (graphs::IAnalysisGraph* g : {Shown.Psd, Shown.Res})
                if (g && g != Graph) {
                    g->SetFitRunning(true);
                    busy.Graphs.emplace_back(g);
                }
            foundation::WaitProcessingMessages(kNoisePauseMs);
        }
        const std::string fitFile = FitResultsFileName(Plan.DataFile);
        std::string reason;
        if (!AppendFitResults(fitFile, Page.ResultsText(NoiseNow()), &reason, Plan.DataFile) && !SaveWarned) {
            SaveWarned = true;
            foundation::MsgBoxW(FitResultsSaveFailure(fitFile, reason), foundation::kProductCaption);
        }
        if (!GraphStillShows(watched, Trace)) return false;
        if (!GraphStillShows(psdWatched, nullptr)) Shown.Psd = nullptr;
        if (!GraphStillShows(resWatched, nullptr)) Shown.Res = nullptr;
        return true;
    }
};

} // namespace

TNoiseAnalysisPage::TNoiseAnalysisPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolENA, parent) {
    Selection = AddSelectionBox("ENA");
    lbCycleNum_ENA = AddValueRow("cycle :", "lbCycleNum_ENA", "....");
    auto* params = new QGroupBox(" Parameters ", this);
    auto* p = new QVBoxLayout(params);
    const std::vector<std::string> trends{"<None>", "Linear Fit", "2nd Order Polynomial Fit"};
    cmboEweTimeDeriveCorr_ENA =
        NoiseCombo(params, p, "Ewe trend removal", "cmboEweTimeDeriveCorr_ENA", trends);
    cmboITimeDeriveCorr_ENA = NoiseCombo(params, p, "I trend removal", "cmboITimeDeriveCorr_ENA", trends);
    cbCycleSel_ENA = NoiseCombo(params, p, "Select", "cbCycleSel_ENA", {"current", "all"}, "cycle(s)");
    cmboMethod_ENA = NoiseCombo(params, p, "Method", "cmboMethod_ENA",
                                {"Standard Deviation", "PSD with DFT", "PSD with MEM"});
    cmboApoWin_ENA = NoiseCombo(params, p, "Window", "cmboApoWin_ENA", FilterWindowTexts());
    auto* memRow = new QHBoxLayout;
    memRow->addWidget(new QLabel("MEM order", params));
    neMEMorder_ENA = new QSpinBox(params);
    neMEMorder_ENA->setObjectName("neMEMorder_ENA");
    neMEMorder_ENA->setRange(1, kNoiseMaxMemOrder);
    memRow->addWidget(neMEMorder_ENA);
    p->addLayout(memRow);
    Layout->addWidget(params);
    auto* results = new QGroupBox(" Results ", this);
    auto* r = new QVBoxLayout(results);
    constexpr QChar sigma(0x03C3);
    lbEweAver_ENA = AddGreekValueRow(results, r, QChar(), "Ewe average : ", "lbEweAver_ENA");
    lbIAver_ENA = AddGreekValueRow(results, r, QChar(), "I average : ", "lbIAver_ENA");
    lbStdDevEwe_ENA = AddGreekValueRow(results, r, sigma, "Ewe : ", "lbStdDevEwe_ENA");
    lbStdDevI_ENA = AddGreekValueRow(results, r, sigma, "I : ", "lbStdDevI_ENA");
    lbRn_ENA = AddGreekValueRow(results, r, QChar(), "Rn : ", "lbRn_ENA");
    Layout->addWidget(results);
    Layout->addStretch(1);
    connect(cmboMethod_ENA, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { cmboMethod_ENAChange(); });
    cmboMethod_ENAChange();
}

void TNoiseAnalysisPage::cmboMethod_ENAChange() {
    EnableENAControls(!cmboMethod_ENA->testAttribute(Qt::WA_ForceDisabled));
}

void TNoiseAnalysisPage::EnableENAControls(bool enabled) {
    for (QComboBox* c : {cmboEweTimeDeriveCorr_ENA, cmboITimeDeriveCorr_ENA, cbCycleSel_ENA, cmboMethod_ENA})
        c->setEnabled(enabled);
    const int m = cmboMethod_ENA->currentIndex();
    cmboApoWin_ENA->setEnabled(enabled && (m == kNoisePsdDft || m == kNoisePsdMem));
    neMEMorder_ENA->setEnabled(enabled && m == kNoisePsdMem);
}

bool TNoiseAnalysisPage::StoreSettings() {
    TENASettings& s = Session.Settings.ENA;
    s.EweTrendCorr = std::max(0, cmboEweTimeDeriveCorr_ENA->currentIndex());
    s.ITrendCorr = std::max(0, cmboITimeDeriveCorr_ENA->currentIndex());
    s.SelCycles = static_cast<uint8_t>(std::max(0, cbCycleSel_ENA->currentIndex()));
    s.Method = std::max(0, cmboMethod_ENA->currentIndex());
    s.ApoWin = std::max(0, cmboApoWin_ENA->currentIndex());
    s.MEMorder = static_cast<int16_t>(neMEMorder_ENA->value());
    return true;
}

void TNoiseAnalysisPage::LoadSettings() {
    const TENASettings& s = Session.Settings.ENA;
    cmboEweTimeDeriveCorr_ENA->setCurrentIndex(std::clamp(s.EweTrendCorr, 0, 2));
    cmboITimeDeriveCorr_ENA->setCurrentIndex(std::clamp(s.ITrendCorr, 0, 2));
    cbCycleSel_ENA->setCurrentIndex(std::clamp<int>(s.SelCycles, 0, 1));
    cmboMethod_ENA->setCurrentIndex(std::clamp(s.Method, 0, 2));
    cmboApoWin_ENA->setCurrentIndex(std::clamp(s.ApoWin, 0, 5));
    neMEMorder_ENA->setValue(s.MEMorder);
    cmboMethod_ENAChange();
}

void TNoiseAnalysisPage::ClearResults() {
    Selection.Clear("....");
    lbCycleNum_ENA->setText("....");
    for (QLabel* l : {lbEweAver_ENA, lbIAver_ENA, lbStdDevEwe_ENA, lbStdDevI_ENA, lbRn_ENA})
        l->setText("....");
}

TTextLines TNoiseAnalysisPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Electrochemical Noise Analysis", date)};
    TSelectionTexts sel = Selection.Texts();
    sel.Cycle = LabelText(lbCycleNum_ENA);
    AddSelectionLines(sel, true, true, false, list);
    auto text = [](const QComboBox* c) { return platform::ToWin1252(c->currentText()); };
    list.push_back("parameters:");
    list.push_back("   select: " + text(cbCycleSel_ENA) + " cycle(s)");
    list.push_back("   Ewe trend removal : " + text(cmboEweTimeDeriveCorr_ENA));
    list.push_back("   I trend removal : " + text(cmboITimeDeriveCorr_ENA));
    list.push_back("   method : " + text(cmboMethod_ENA));
    const int m = cmboMethod_ENA->currentIndex();
    if (m == kNoisePsdDft || m == kNoisePsdMem) list.push_back("   window : " + text(cmboApoWin_ENA));
    if (m == kNoisePsdMem) list.push_back("   MEM order : " + std::to_string(neMEMorder_ENA->value()));
    list.push_back("results:");
    list.push_back("   Ewe average = " + LabelText(lbEweAver_ENA));
    list.push_back("   I average = " + LabelText(lbIAver_ENA));
    list.push_back("   StdDev(Ewe) = " + LabelText(lbStdDevEwe_ENA));
    list.push_back("   StdDev(I) = " + LabelText(lbStdDevI_ENA));
    list.push_back("   Rn = " + LabelText(lbRn_ENA));
    list.emplace_back();
    return list;
}

void TNoiseAnalysisPage::ShowNoiseBlock(const TNoiseBlock& block) {
    const TNoiseResult& r = block.Result;
    lbCycleNum_ENA->setText(block.Cycle < 0 ? QString("....") : QString::number(block.Cycle));
    lbEweAver_ENA->setText(platform::FromWin1252(NoiseSig(r.MeanEwe) + " V"));
    lbIAver_ENA->setText(platform::FromWin1252(NoiseSig(r.MeanI * 0.001) + " A"));
    lbStdDevEwe_ENA->setText(platform::FromWin1252(NoiseSig(r.SigmaEwe) + " V"));
    lbStdDevI_ENA->setText(platform::FromWin1252(NoiseSig(r.SigmaI) + " A"));
    lbRn_ENA->setText(platform::FromWin1252(NoiseSig(r.Rn) + " Ohm"));
}

bool TNoiseAnalysisPage::Calculate(TTeeAnalysisFrm& frm, graphs::IAnalysisGraph* graph,
                                   graphs::IAnalysisTrace* trace, bool autoCalc) {
    StoreSettings();
    const TENASettings s = Session.Settings.ENA;
    EnableENAControls(false);
    frm.EnableButtons(false, foundation::kToolENA);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        TTeeAnalysisFrm& Frm;
        TNoiseAnalysisPage& Page;
        ~TRestore() {
            Page.EnableENAControls(true);
            Frm.EnableButtons(true, foundation::kToolENA);
            QApplication::restoreOverrideCursor();
        }
    } restore{frm, *this};
    auto refuse = [](const std::string& text) {
        foundation::MyMessageBox(text, kNoiseCaption, platform::MB_ICONWARNING);
        return false;
    };
    try {
        if (!graph || !trace) return refuse("No trace selected !");
        trace = NoiseAnalysedTrace(Session.NoiseFiles, graph, trace);
        graphs::TTrace& model = trace->ModelTrace();
        std::string error;
        const std::optional<TNoisePlan> plan =
            PlanNoiseAnalysis(model.FileVariables, model.FileRecord, s, error);
        if (!plan) return refuse(error);
        Session.Results.ResultsSourceFile = plan->DataFile;
        const bool marked = model.HasSelection();
        TNoiseGraphs shown = NoisePrepareGraphs(Session.NoiseFiles, graph, trace, *plan, s);
        TNoiseMarked selection;
        bool contiguous = false;
        if (!plan->AllCycles) {
            if (!model.GetAnalysisPoints(true, selection.Points, contiguous, true)) return false;
            if (selection.Points.empty()) return refuse("No point selected !");
            CheckSingleCycle(graph, trace, selection.Points, contiguous, selection.Cycle);
            ReloadOriginalData(model, selection.Points);
        }
        TNoiseShow show{*this, frm, graph, trace, *plan, shown, contiguous, marked};
        TNoiseRunHooks hooks;
        hooks.CyclePoints = [&show](int32_t n) { return show.CyclePoints(n); };
        hooks.BlockDone = [&show](const TNoiseBlock& block) { return show.BlockDone(block); };
        const TNoiseRun run =
            RunNoiseAnalysis(*plan, model.FileVariables, model.FileRecord, s, selection, autoCalc, hooks, {});
        if (run.End == ENoiseRunEnd::Refused) return refuse(run.Error);
        return run.End == ENoiseRunEnd::Done;
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
}

} // namespace lu::analysis
