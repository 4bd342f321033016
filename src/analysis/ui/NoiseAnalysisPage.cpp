#include "analysis/ui/NoiseAnalysisPage.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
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

#include "analysis/AnalysisTools.h"
#include "analysis/FilterTool.h"
#include "analysis/FourierTool.h"
#include "analysis/ResultFiles.h"
#include "analysis/NoiseAnalysis.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/FourierToolPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

namespace {

constexpr int kNoiseZraExpCode = 18;
constexpr uint8_t kNoiseModeMask = 3, kNoiseModeMeasured = 2;
constexpr int kNoisePauseMs = 500;
constexpr int kNoiseMaxMemOrder = 1000;
const char* const kNoiseCaption = "Electrochemical Noise Analysis error";

std::string& NoiseLastDataFile() {
    static std::string name;
    return name;
}
std::string& NoiseLastTrendFile() {
    static std::string name;
    return name;
}

QComboBox* NoiseCombo(QWidget* parent, QVBoxLayout* layout, const char* caption, const char* name,
                      const std::vector<std::string>& items) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, parent));
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (const std::string& t : items)
        c->addItem(QString::fromStdString(t));
    row->addWidget(c, 1);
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
    return foundation::FormatSignificant(v, 4, false);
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
graphs::IAnalysisTrace* NoiseShowFile(graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph* graph,
                                      const std::string& file, int x, int y, uint8_t y2, int32_t cycle) {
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
        shown = graph->AddTrace(header, rec, info, false, true);
    }
    ShowTraceCycle(graph, shown, cycle);
    return shown;
}

std::string& NoiseLastPsdFile() {
    static std::string name;
    return name;
}
std::string& NoiseLastResFile() {
    static std::string name;
    return name;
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

// The columns of a result file grown cycle after cycle (rewritten whole, so its count always matches).
struct TNoiseColumns {
    std::vector<int> Vars;
    std::vector<std::vector<double>> Columns;
    void Reset(const std::vector<int>& vars) {
        Vars = vars;
        Columns.assign(vars.size(), {});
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
    cbCycleSel_ENA = NoiseCombo(params, p, "Select", "cbCycleSel_ENA", {"current", "all"});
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
    bool warned = false;
    try {
        if (!graph || !trace) throw TSpectrumError("No trace selected !");
        if (!NoiseLastTrendFile().empty() &&
            foundation::SameText(trace->DataFileName(), NoiseLastTrendFile()) &&
            std::filesystem::exists(NoiseLastDataFile()))
            if (graphs::IAnalysisTrace* t = FindTraceByFileName(graph, NoiseLastDataFile())) trace = t;
        graphs::TTrace& model = trace->ModelTrace();
        datafiles::TFileVarRec& header = model.FileVariables;
        datafiles::TDataFileRec& rec = model.FileRecord;
        int eweCol = 0, curCol = 0, modeCol = 0, timeCol = 0, cycleCol = 0;
        if (!datafiles::FindVarPosition(header, datafiles::kVarEwe_V, eweCol))
            throw TSpectrumError("Do not find Ewe variable into input file !");
        int curVar = datafiles::kVarMeanI_mA;
        if (!datafiles::FindVarPosition(header, curVar, curCol)) {
            curVar = datafiles::kVarI_mA;
            if (!datafiles::FindVarPosition(header, curVar, curCol))
                throw TSpectrumError("Do not find I variable into input file !");
        }
        const bool hasMode = datafiles::FindVarPosition(header, datafiles::kVarMode, modeCol);
        int16_t expCode = 0;
        if (!hasMode && datafiles::ReadFileTechID(rec.FileName, expCode) && expCode == kNoiseZraExpCode)
            throw TSpectrumError("Do not find mode variable into input file !");
        if (!datafiles::FindVarPosition(header, datafiles::kVarTime_s, timeCol))
            throw TSpectrumError("Do not find time variable into input file !");
        const bool hasCycles = datafiles::FindVarPosition(header, datafiles::kVarCycleNumber, cycleCol);
        int32_t firstCycle = -1, lastCycle = -1;
        const bool allCycles = s.SelCycles == 1 && hasCycles &&
                               datafiles::GetCycleRange(header, rec, firstCycle, lastCycle) >= 0 &&
                               lastCycle >= firstCycle;
        // The cycle loop is bounded by the file's points (a damaged cycle range cannot run it away).
        if (allCycles) lastCycle = std::min<int64_t>(lastCycle, int64_t{firstCycle} + header.NbPoints);

        const std::string opened = datafiles::GetFileOrigName(rec);
        const std::string fitFile = MakeSuffixedFileName(opened, "_ena_fit");
        const std::string psdFile = MakeSuffixedFileName(opened, "_ena_psd");
        const std::string resFile = MakeSuffixedFileName(opened, "_ena_res");
        Session.Results.ResultsSourceFile = opened;
        const bool marked = model.HasSelection();
        // Graphs: trend traces of the signals left alone go, and the graphs of results not produced. A
        // result graph of the previous calculation (another data file) takes the new results in its place.
        if (s.EweTrendCorr == kNoiseTrendNone) NoiseRemoveFileTraces(graph, fitFile, datafiles::kVarEwe_V);
        if (s.ITrendCorr == kNoiseTrendNone) NoiseRemoveFileTraces(graph, fitFile, curVar);
        auto resultGraph = [&](const std::string& file, std::string& last) {
            graphs::IAnalysisGraph* g = NoiseGraphOf(graph, file);
            if (!g && !last.empty() && (g = NoiseGraphOf(graph, last))) NoiseRemoveAllFileTraces(g, last);
            last = file;
            return g;
        };
        graphs::IAnalysisGraph* psdGraph = resultGraph(psdFile, NoiseLastPsdFile());
        graphs::IAnalysisGraph* resGraph = resultGraph(resFile, NoiseLastResFile());
        if (resGraph == psdGraph) resGraph = nullptr;
        if (s.Method == kNoiseStdDev) NoiseRemoveGraph(graph, psdGraph);
        if (!allCycles) NoiseRemoveGraph(graph, resGraph);
        NoiseLastDataFile() = opened;
        NoiseLastTrendFile() =
            s.EweTrendCorr != kNoiseTrendNone || s.ITrendCorr != kNoiseTrendNone ? fitFile : "";
        // The main graph shows the file's Ewe and current against time on stacked axes.
        NoiseSetGraphXVariable(graph, datafiles::kVarTime_s);
        graphs::IAnalysisTrace* eweTrace = NoiseEnsureFileTrace(graph, trace, false, datafiles::kVarEwe_V);
        graphs::IAnalysisTrace* curTrace = NoiseEnsureFileTrace(graph, trace, true, curVar);
        graphs::IAnalysisTrace* other = trace->GetInfo().YVar == datafiles::kVarEwe_V ? curTrace : eweTrace;
        NoiseSetGraphXVariable(psdGraph, datafiles::kVarFreq_Hz);
        for (graphs::IAnalysisGraph* g : {graph, psdGraph, resGraph})
            if (g) g->ClearCursorsAndTools();

        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        int32_t cycle = -1;
        if (!allCycles) {
            if (!model.GetAnalysisPoints(true, points, contiguous, true)) return false;
            if (points.empty()) throw TSpectrumError("No point selected !");
            CheckSingleCycle(graph, trace, points, contiguous, cycle);
            ReloadOriginalData(model, points);
        }

        TNoiseColumns fitCols, psdCols, resCols;
        const bool needTime = true;
        for (int32_t n = allCycles ? firstCycle : cycle;; ++n) {
            if (allCycles) {
                // Every trace of the file shows cycle n; its points are the cycle's (a cycle number
                // without points is passed over).
                ShowTraceCycle(graph, trace, n);
                points.clear();
                bool shown = false;
                for (int i = 0; i < model.Main.Count() && !shown; ++i)
                    shown = !model.Main.IsNull(i);
                if (shown) {
                    if (!model.GetAnalysisPoints(true, points, contiguous, true)) return false;
                    if (points.empty()) throw TSpectrumError("No point selected !");
                    ReloadOriginalData(model, points);
                }
                if (points.empty()) {
                    if (n >= lastCycle) break;
                    continue;
                }
            }
            const int32_t shownCycle = allCycles ? n : -1;
            TNoiseInput in;
            size_t firstUsed = points.size(), lastUsed = 0;
            for (size_t i = 0; i < points.size(); ++i) {
                const int32_t index = points[i].DataIndex;
                if (hasMode) {
                    uint8_t mode = 0;
                    if (!datafiles::GetPointByte(index, modeCol, header, rec, mode))
                        throw TSpectrumError("Cannot read point " + std::to_string(index) + " mode !");
                    if ((mode & kNoiseModeMask) != kNoiseModeMeasured) continue;
                }
                float e = 0;
                double c = 0, t = 0;
                if (!datafiles::GetPointSingle(index, eweCol, header, rec, e))
                    throw TSpectrumError("Cannot read point " + std::to_string(index) + " Ewe !");
                if (!datafiles::GetPointValue(index, curCol, header, rec, c))
                    throw TSpectrumError("Cannot read point " + std::to_string(index) + " current !");
                if (needTime && !datafiles::GetPointValue(index, timeCol, header, rec, t))
                    throw TSpectrumError("Cannot read point " + std::to_string(index) + " time !");
                in.Ewe.push_back(e);
                in.I.push_back(static_cast<float>(c));
                in.Time.push_back(static_cast<float>(t));
                firstUsed = std::min(firstUsed, i);
                lastUsed = i;
            }
            if (in.Ewe.size() <= 10)
                throw TSpectrumError("The number of selected points must be greater then 10 !");
            if ((s.Method == kNoisePsdDft || s.Method == kNoisePsdMem) &&
                !CheckRegularIntervals(in.Time, static_cast<int32_t>(in.Time.size()), true, warned, "s",
                                       "time", autoCalc))
                return false;
            const std::vector<float> times = in.Time;
            const TNoiseResult r = AnalyseNoise(in, s);
            const bool first = !allCycles || n == firstCycle;
            if (r.EweDetrended || r.IDetrended) {
                std::vector<int> vars{datafiles::kVarTime_s};
                if (r.EweDetrended) vars.push_back(datafiles::kVarEwe_V);
                if (r.IDetrended) vars.push_back(curVar);
                if (allCycles) vars.push_back(datafiles::kVarCycleNumber);
                if (first || fitCols.Vars != vars) fitCols.Reset(vars);
                for (size_t i = 0; i < times.size(); ++i) {
                    size_t k = 0;
                    fitCols.Columns[k++].push_back(times[i]);
                    if (r.EweDetrended) fitCols.Columns[k++].push_back(r.EweTrend[i]);
                    if (r.IDetrended) fitCols.Columns[k++].push_back(r.ITrend[i]);
                    if (allCycles) fitCols.Columns[k++].push_back(n);
                }
                if (WriteTitledResultFile(fitFile, fitCols.Vars, {}, fitCols.Columns)) {
                    if (r.EweDetrended)
                        NoiseShowFile(Session.Targets(), graph, fitFile, datafiles::kVarTime_s,
                                      datafiles::kVarEwe_V, 0, shownCycle);
                    if (r.IDetrended)
                        NoiseShowFile(Session.Targets(), graph, fitFile, datafiles::kVarTime_s, curVar, 1,
                                      shownCycle);
                }
            }
            if (r.Half > 0) {
                std::vector<int> vars{datafiles::kVarFreq_Hz, datafiles::kVarAbsEwe_V, datafiles::kVarAbsI_A};
                if (allCycles) vars.push_back(datafiles::kVarCycleNumber);
                if (first) psdCols.Reset(vars);
                for (int32_t i = 0; i < r.Half; ++i) {
                    const auto k = static_cast<size_t>(i);
                    psdCols.Columns[0].push_back(r.Freq[k]);
                    psdCols.Columns[1].push_back(r.EwePsd[k]);
                    psdCols.Columns[2].push_back(r.IPsd[k]);
                    if (allCycles) psdCols.Columns[3].push_back(n);
                }
                if (WriteTitledResultFile(psdFile, psdCols.Vars, {}, psdCols.Columns)) {
                    psdGraph = AddResultGraph(graph, psdGraph);
                    graphs::IAnalysisTrace* ewePsd =
                        NoiseShowFile(Session.Targets(), psdGraph, psdFile, datafiles::kVarFreq_Hz,
                                      datafiles::kVarAbsEwe_V, 0, shownCycle);
                    NoiseShowFile(Session.Targets(), psdGraph, psdFile, datafiles::kVarFreq_Hz,
                                  datafiles::kVarAbsI_A, 1, shownCycle);
                    if (psdGraph) {
                        StackGraphYAxes(psdGraph);
                        if (ewePsd) psdGraph->SelectTrace(ewePsd);
                        psdGraph->AutoScaleAll();
                    }
                }
            }
            if (allCycles) {
                if (first)
                    resCols.Reset({datafiles::kVarCustom01, datafiles::kVarCustom01 + 1,
                                   datafiles::kVarCustom01 + 2, datafiles::kVarCustom01 + 3,
                                   datafiles::kVarCustom01 + 4, datafiles::kVarCycleNumber});
                const double values[] = {r.MeanEwe, r.MeanI * 0.001, r.SigmaEwe, r.SigmaI, r.Rn, double(n)};
                for (size_t k = 0; k < resCols.Columns.size(); ++k)
                    resCols.Columns[k].push_back(values[k]);
                if (WriteTitledResultFile(resFile, resCols.Vars,
                                          {"<Ewe>/V", "<I>/A", "StdDev(Ewe)/V", "StdDev(I)/A", "Rn/Ohm"},
                                          resCols.Columns)) {
                    resGraph = AddResultGraph(graph, resGraph);
                    // Rn against the cycle number over every cycle analysed so far.
                    NoiseShowFile(Session.Targets(), resGraph, resFile, datafiles::kVarCycleNumber,
                                  datafiles::kVarCustom01 + 4, 0, -1);
                }
            }
            graphs::TTraceValueDynArray used(points.begin() + static_cast<std::ptrdiff_t>(firstUsed),
                                             points.begin() + static_cast<std::ptrdiff_t>(lastUsed) + 1);
            std::string xUnit, yUnit, ratioUnit, productUnit;
            ShowSelectionInfo(trace, used, Selection, xUnit, yUnit, ratioUnit, productUnit);
            lbCycleNum_ENA->setText(n < 0 ? QString("....") : QString::number(n));
            lbEweAver_ENA->setText(platform::FromWin1252(NoiseSig(r.MeanEwe) + " V"));
            lbIAver_ENA->setText(platform::FromWin1252(NoiseSig(r.MeanI * 0.001) + " A"));
            lbStdDevEwe_ENA->setText(platform::FromWin1252(NoiseSig(r.SigmaEwe) + " V"));
            lbStdDevI_ENA->setText(platform::FromWin1252(NoiseSig(r.SigmaI) + " A"));
            lbRn_ENA->setText(platform::FromWin1252(NoiseSig(r.Rn) + " Ohm"));
            if (!allCycles) {
                if (contiguous && marked) {
                    if (other && other != trace)
                        other->ModelTrace().SelectDataRange(used.front().DataIndex, used.back().DataIndex);
                    model.SelectRange(used.front().TraceIndex, used.back().TraceIndex);
                }
                break;
            }
            frm.repaint();
            // Between cycles the user may close the graph's window or remove a graph: without the
            // analysed graph and trace the analysis ends after this cycle; a removed result graph is
            // added again at the next one.
            const graphs::TAnalysisGraphRef watched(graph), psdWatched(psdGraph), resWatched(resGraph);
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < kNoisePauseMs)
                QApplication::processEvents(QEventLoop::AllEvents, kNoisePauseMs);
            AppendFitResults(FitResultsFileName(opened), ResultsText(NoiseNow()));
            if (!GraphStillShows(watched, trace)) return false;
            if (!GraphStillShows(psdWatched, nullptr)) psdGraph = nullptr;
            if (!GraphStillShows(resWatched, nullptr)) resGraph = nullptr;
            if (n >= lastCycle) break;
        }
        return true;
    } catch (const std::exception& e) {
        foundation::MyMessageBox(e.what(), kNoiseCaption, platform::MB_ICONWARNING);
        return false;
    }
}

} // namespace lu::analysis
