// Minimize of the Z Fit page: the run over the cycles, the stages of each cycle and the page's display
// between stages. The numbers are ZFitMinimize's; this file shows them and writes the fitted curve.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultsText.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "foundation/ui/LockWait.h"
#include "foundation/ui/NumEdit.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/NamedMutex.h"
#include "platform/ui/QtText.h"
#include "simulation/ZFitMinimize.h"
#include "simulation/ZPageMessages.h"
#include "simulation/ui/CircuitPageSupport.h"
#include "simulation/ui/ZFitPage.h"

namespace lu::simulation {

namespace {

constexpr int kZMinSelColumn = 1, kZMinSignColumn = 2, kZMinValueColumn = 3, kZMinDevColumn = 5;
constexpr uint8_t kZMinShowCycle = 2; // the traces of the file show one cycle
constexpr int kZMinMethodRandomize = 0, kZMinMethodSimplex = 1, kZMinMethodLM = 2;
constexpr int kZMinMethodRandomizeSimplex = 3, kZMinMethodRandomizeLM = 4;
constexpr int kZMinStopOnIterations = 1, kZMinCyclesAll = 1, kZMinRandomizeFirstCycle = 0;
constexpr int32_t kZMinDefaultIterations = 100000, kZMinNoLimit = std::numeric_limits<int32_t>::max();
constexpr double kZMinDefaultTolerance = 0.001;

void ZMinProcessMessages() {
    QApplication::processEvents();
}

} // namespace

struct TZFitPage::TZFitRun {
    // The graph window may close while the run lets messages through: the graph is watched.
    graphs::TAnalysisGraphRef Graph;
    graphs::IAnalysisTrace* Trace = nullptr;
    TCircuitModel Model;
    int Method = 0;
    bool AllCycles = false, WeightModulus = true;
    int32_t FirstCycle = 0, LastCycle = 0;
    double Tolerance = 0;
    int32_t Limit = 0;
    // The frequencies of the analysed points: the same ones are fitted in every cycle.
    std::vector<float> Frequencies;
    // The graph's automatic scales, taken for the cycle so that the result writes keep the view.
    bool AutoX = false, AutoY1 = false, AutoY2 = false, ScalesTaken = false;
    // The circuit has more parameters than the Simplex takes: Randomize's end is the fit's (told before
    // the run, and in the note).
    bool SimplexSkipped = false;
    // A result of the run could not be written (told by the writer): the run stops there.
    bool WriteFailed = false;
    // The cycles whose block the results file did not take, by the reason: told once the run has ended (the
    // run goes on without them).
    std::vector<std::pair<std::string, std::vector<int32_t>>> Unsaved;
    std::string UnsavedFile;
};

bool TZFitPage::ZFitRunAlive(TZFitRun& run) {
    const bool alive = analysis::GraphStillShows(run.Graph, run.Trace);
    if (!alive) {
        // Gone with its window: the run ends as if stopped.
        ZFitStopCycles = true;
        if (RunningFit) RunningFit->Stop = RunningFit->Abort = RunningFit->StopRequested = true;
    }
    return alive;
}

void TZFitPage::RestoreZFitScales(TZFitRun& run) {
    if (!run.ScalesTaken) return;
    run.ScalesTaken = false;
    if (run.Graph.Get() && run.Graph.Get()->Setup())
        run.Graph.Get()->SetAutoScaleFlags(run.AutoX, run.AutoY1, run.AutoY2);
}

void TZFitPage::ReloadZFitParamFile(const TZFitRun& run) {
    if (!run.AllCycles || !run.Graph.Get() || !run.Trace) return;
    const std::string source = datafiles::GetFileOrigName(run.Trace->FileRecord());
    std::string name;
    if (MakeZFitParamFileName(source, name)) Session.Targets().ReloadFileEverywhere(name);
}

void TZFitPage::EnableZFitControls(analysis::TTeeAnalysisFrm& window, bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{cModel_ZF, cbCycle_ZF, cMethod_ZF, GridParam_ZF,
                                                      cmboStopIterOption_ZF, tStopIter_ZF, neNbIterRand_ZF,
                                                      cChi2Weight_ZF, window.btPseudoCapa})
        w->setEnabled(on);
    UpdateRandomizeCycle();
    if (!on) cbRandomizeCycle_ZF->setEnabled(false);
    Button1->setEnabled(on);
    window.EnableButtons(on, Tool());
}

bool TZFitPage::ReadStopValue(double& tolerance, int32_t& limit) {
    const std::string text = platform::ToWin1252(tStopIter_ZF->text());
    if (cmboStopIterOption_ZF->currentIndex() == kZMinStopOnIterations) {
        tolerance = 0;
        limit = foundation::IsIntegerText(text) ? foundation::StrToIntOrZero(text) : -1;
        if (limit < 0) {
            platform::MessageBoxes().Beep(platform::EBeepKind::Default);
            limit = kZMinDefaultIterations;
            tStopIter_ZF->setText(QString::number(limit));
        }
        return true;
    }
    limit = kZMinNoLimit;
    if (!ReadParamCell(text, tolerance)) {
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        tolerance = kZMinDefaultTolerance;
        tStopIter_ZF->setText(platform::FromWin1252(foundation::FormatSignificant(tolerance, 1, false)));
    }
    return true;
}

void TZFitPage::ShowZFitDeviations(const std::vector<double>& deviations) {
    for (size_t k = 0; k < deviations.size(); ++k)
        GridParam_ZF->SetCellText(
            static_cast<int>(k) + 1, kZMinDevColumn,
            std::isnan(deviations[k])
                ? QString(analysis::kNotComputed)
                : platform::FromWin1252(foundation::FormatSignificant(deviations[k], 4, false)));
}

bool TZFitPage::PrepareZFit(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph*& graph,
                            graphs::IAnalysisTrace*& trace, TZFitRun& run) {
    (void)window;
    try {
        if (!graph) throw std::runtime_error("no graph selected");
        if (!trace) throw std::runtime_error("no trace selected");
        analysis::FindResultTrace(Session.Results, graph, trace);
        run.Graph = graphs::TAnalysisGraphRef(graph);
        run.Trace = trace;
        run.Method = cMethod_ZF->currentIndex();
        run.WeightModulus = cChi2Weight_ZF->currentIndex() == kChi2WeightModulus;
        graphs::TTrace& model = trace->ModelTrace();
        run.AllCycles = false;
        if (cbCycle_ZF->currentIndex() == kZMinCyclesAll) {
            int32_t first = 0, last = 0;
            if (datafiles::GetCycleRange(model.FileVariables, model.FileRecord, first, last) > 0) {
                run.AllCycles = true;
                run.FirstCycle = first;
                run.LastCycle = analysis::BoundedLastCycle(first, last, model.FileVariables.NbPoints);
            }
        }
        if (run.Method == kZMinMethodRandomize && run.AllCycles &&
            foundation::MyMessageBox("Do you really want to run the randomize method on multiple cycles ?",
                                     foundation::kProductCaption,
                                     platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
            return false;
        const std::array<int, 4> vars = ImpedanceVariablesOf(trace->GetInfo().XVar, trace->GetInfo().YVar);
        int column = 0;
        if (!datafiles::FindVarPosition(model.FileVariables, vars[0], column))
            throw std::runtime_error("do not find Re(Z) into input file");
        if (!datafiles::FindVarPosition(model.FileVariables, vars[1], column))
            throw std::runtime_error("do not find -Im(Z) into input file");
        run.Frequencies.clear();
        if (run.AllCycles &&
            datafiles::FindVarPosition(model.FileVariables, datafiles::kVarFreq_Hz, column)) {
            // The frequencies of the analysed points (a failed read leaves the list empty).
            graphs::TTraceValueDynArray points;
            bool contiguous = false;
            TMeasuredImpedance measured;
            std::string error;
            if (model.GetAnalysisPoints(true, points, contiguous, true) &&
                ReadMeasuredImpedance(model, points, measured, error))
                run.Frequencies = std::move(measured.Frequencies);
        }
        std::optional<TCircuitModel> parsed;
        int code = 0;
        if (!ParseCircuit(CircuitComboText(cModel_ZF), parsed, code))
            throw std::runtime_error("circuit definition error : " + CircuitErrorText(code));
        if (parsed->Elements.empty())
            throw std::runtime_error("there are no parameters into the selected model");
        ReadGridValues(*parsed, *GridParam_ZF, kZMinValueColumn);
        run.Model = *parsed;
        return ReadStopValue(run.Tolerance, run.Limit);
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string("Error : ") + e.what() + " !", foundation::kProductCaption);
        return false;
    }
}

void TZFitPage::Minimize(analysis::TTeeAnalysisFrm& window, graphs::IAnalysisGraph* graph,
                         graphs::IAnalysisTrace* trace) {
    analysis::TAnalysisSession& state = Session;
    if (state.ZFitMinimizing) {
        ZFitStopCycles = true;
        if (RunningFit) RunningFit->Stop = RunningFit->Abort = RunningFit->StopRequested = true;
        return;
    }
    TZFitRun run;
    if (!PrepareZFit(window, graph, trace, run)) return;
    // The circuit's size is known before the run: the Simplex it cannot run is told first, once. Randomize
    // alone is then left, in the cycles it runs in; a run with a cycle that nothing would fit (the Simplex
    // alone, or Randomize on the first cycle only) does not start.
    if ((run.Method == kZMinMethodSimplex || run.Method == kZMinMethodRandomizeSimplex) &&
        GetCircuitParamCount(&run.Model) > kZFitMaxSimplexParams) {
        foundation::MsgBoxW("Cannot run the Simplex on more than " + std::to_string(kZFitMaxSimplexParams) +
                                " parameters !",
                            foundation::kProductCaption);
        if (run.Method == kZMinMethodSimplex ||
            (run.AllCycles && cbRandomizeCycle_ZF->currentIndex() == kZMinRandomizeFirstCycle))
            return;
        run.SimplexSkipped = true;
    }
    // Cycle by cycle, the files written a cycle at a time are held for the run.
    TZFitCycleFiles cycleFiles;
    struct TCycleFilesGuard {
        TZFitCycleFiles*& Ref;
        ~TCycleFilesGuard() { Ref = nullptr; }
    } cycleFilesGuard{RunCycleFiles};
    RunCycleFiles = run.AllCycles ? &cycleFiles : nullptr;
    state.ZFitMinimizing = true;
    ZFitStopCycles = false;
    const bool editEnabled = bEditModel_ZF->isEnabled();
    bEditModel_ZF->setEnabled(false);
    EnableZFitControls(window, false);
    window.btMinimize->setText("Stop");
    window.btMinimize->setEnabled(true);
    run.Graph.Get()->SetFitRunning(true); // no second analysis on the graph meanwhile
    for (int32_t c = run.FirstCycle;; ++c) {
        const graphs::TTraceParams& info = run.Trace->GetInfo();
        if (run.AllCycles)
            lCycleNum_ZF->setText(QString::number(c));
        else if (info.HLightSel == kZMinShowCycle)
            lCycleNum_ZF->setText(QString::number(info.HLightNum));
        else // no cycle of its own: said as the selection's cycle row says it
            lCycleNum_ZF->setText(QStringLiteral("...."));
        if (!FitZCycle(window, run, c)) break;
        if (!run.AllCycles || c + 1 > run.LastCycle || ZFitStopCycles || !ZFitRunAlive(run)) break;
    }
    EnableZFitControls(window, true);
    bEditModel_ZF->setEnabled(editEnabled);
    window.btMinimize->setText("&Minimize");
    if (graphs::IAnalysisGraph* g = run.Graph.Get()) g->SetFitRunning(false);
    state.ZFitMinimizing = false;
    for (const auto& [reason, cycles] : run.Unsaved)
        foundation::MsgBoxW(UnsavedCyclesText(run.UnsavedFile, cycles, reason), foundation::kProductCaption);
}

void TZFitPage::SaveCycleResults(analysis::TTeeAnalysisFrm& window, TZFitRun& run, int32_t cycle) {
    const std::string source = Session.Results.ResultsSourceFile;
    if (source.empty()) return;
    const std::string fitFile = analysis::FitResultsFileName(source);
    std::string reason;
    bool saved = false;
    if (ResultsSavable(reason)) {
        analysis::TTextLines list;
        window.GetResultsText(list);
        // Another copy of the program saving into the same file keeps its lock for a while: the wait shows,
        // and the user may give it up, as with the window's Save.
        platform::TNamedMutex lock(platform::TBesideFile{fitFile});
        const foundation::ELockWait wait = foundation::TakeLockShowingTheWait(
            &window, lock,
            platform::FromWin1252("Waiting for another program to finish saving ") +
                platform::FromFileName(fitFile) + QStringLiteral(" ..."),
            std::chrono::milliseconds(platform::kFileUpdateWaitMs), &reason);
        if (wait == foundation::ELockWait::Held) {
            saved = analysis::AppendFitResults(fitFile, list, &reason, source);
            lock.Release();
        } else if (wait == foundation::ELockWait::Busy) {
            reason = lock.BusyText();
        } else if (wait == foundation::ELockWait::Cancelled) {
            reason =
                "the save was cancelled while another program kept the file busy (it holds the lock file " +
                platform::ReadableName(lock.LockFilePath()) + ")";
        }
    }
    if (saved) return;
    run.UnsavedFile = fitFile;
    for (auto& [why, cycles] : run.Unsaved)
        if (why == reason) {
            cycles.push_back(cycle);
            return;
        }
    run.Unsaved.push_back({reason, {cycle}});
}

bool TZFitPage::PrepareZFitCycle(TZFitRun& run, int32_t cycle, TMeasuredImpedance& measured) {
    graphs::IAnalysisGraph* graph = run.Graph.Get();
    graphs::IAnalysisTrace* trace = run.Trace;
    try {
        if (graph->Setup()) {
            graph->TakeAutoScaleFlags(run.AutoX, run.AutoY1, run.AutoY2);
            run.ScalesTaken = true;
        }
        graph->ClearCursorsAndTools();
        // The points of the cycle, read as Re(Z) and -Im(Z) whatever the plot shows.
        const std::array<int, 4> vars = ImpedanceVariablesOf(trace->GetInfo().XVar, trace->GetInfo().YVar);
        foundation::TUserSettings& settings = foundation::UserSettings();
        if (settings.ZfitWarnNyquist &&
            (trace->GetInfo().XVar != vars[0] || trace->GetInfo().YVar != vars[1])) {
            foundation::MsgBoxW("Warning : the fit will be performed on Re(Z) and Im(Z), even if it does not "
                                "correspond to the selected representation !",
                                foundation::kProductCaption);
            settings.ZfitWarnNyquist = false;
            if (!ZFitRunAlive(run)) return false;
        }
        if (run.AllCycles) {
            // The cycle alone, with the analysed frequencies marked in it.
            graph->SelectTrace(trace);
            graph->SelectTraceCycle(kZMinShowCycle, cycle, 0, &run.Frequencies);
        }
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        // A trace that holds no point says why in this one box, not in the selection's own before it.
        const std::string noPoint = ZFitEmptyTraceReason(trace->ModelTrace());
        if (!noPoint.empty()) throw std::runtime_error("the selection is empty: " + noPoint);
        if (!trace->ModelTrace().GetAnalysisPoints(true, points, contiguous, true) || points.empty())
            throw std::runtime_error("the selection is empty");
        int32_t selCycle = -1;
        analysis::CheckSingleCycle(graph, trace, points, contiguous, selCycle);
        LeavePointsAside(trace->ModelTrace(), points);
        std::string error;
        if (!ReadMeasuredImpedance(trace->ModelTrace(), points, measured, error))
            throw std::runtime_error(error);
        return true;
    } catch (const std::exception& e) {
        measured = {};
        foundation::MsgBoxW(std::string("Error : ") + e.what() + " !", foundation::kProductCaption);
        return false;
    }
}

bool TZFitPage::FitZCycle(analysis::TTeeAnalysisFrm& window, TZFitRun& run, int32_t cycle) {
    // In every case the cycle gives the graph its automatic scales back.
    struct TScalesGuard {
        TZFitPage& Page;
        TZFitRun& Run;
        ~TScalesGuard() { Page.RestoreZFitScales(Run); }
    } scales{*this, run};
    if (!ZFitRunAlive(run)) return false;
    TMeasuredImpedance measured;
    if (!PrepareZFitCycle(run, cycle, measured)) return false;
    graphs::IAnalysisGraph* graph = run.Graph.Get();
    graphs::IAnalysisTrace* trace = run.Trace;

    const TZFitData data = MakeZFitData(measured);
    TZFitMinimizer fit(run.Model, data, run.WeightModulus);
    RunningFit = &fit;
    struct TRunningGuard {
        TZFitMinimizer*& Ref;
        ~TRunningGuard() { Ref = nullptr; }
    } guard{RunningFit};
    const int method = run.Method;
    const bool combined = method == kZMinMethodRandomizeSimplex || method == kZMinMethodRandomizeLM;
    std::vector<std::string> selCells, signCells;
    for (int row = 1; row < GridParam_ZF->rowCount(); ++row) {
        selCells.push_back(platform::ToWin1252(GridParam_ZF->CellText(row, kZMinSelColumn)));
        signCells.push_back(platform::ToWin1252(GridParam_ZF->CellText(row, kZMinSignColumn)));
    }
    // The count the page last showed of a stage (its draws, evaluations or iterations): while the fit looks
    // elsewhere it stays that, not the count of the polish the look runs.
    int32_t shownCount = 0;
    // The page follows the model: values, chi-square and the written curve. False stops the stage.
    // A result that cannot be written (told once, by its writer) ends the run where it is.
    const auto stopOnWriteFailure = [&] {
        run.WriteFailed = ZFitStopCycles = true;
        fit.Stop = fit.Abort = fit.StopRequested = true;
    };
    auto showStage = [&](const char* suffix) {
        if (run.WriteFailed || !ZFitRunAlive(run)) return false;
        FillZFitParamGrid(&run.Model, false, false);
        const TZFitChiSquares sums = fit.Sums;
        if (!CalculateZFit(window, graph, trace, false, run.WeightModulus, !run.WeightModulus, false,
                           &run.Model, run.AllCycles, run.FirstCycle, cycle)) {
            stopOnWriteFailure();
            return false;
        }
        (run.WeightModulus ? ChiSquares.Chi2Weighted : ChiSquares.Chi2) =
            run.WeightModulus ? sums.Chi2Weighted : sums.Chi2;
        ChiSquares.PointCount = sums.PointCount;
        ShowZFitChiSquare();
        if (*suffix) {
            shownCount = fit.Iterations;
            lNbIt_ZF->setText(QString::number(shownCount) + (combined ? suffix : ""));
        }
        ReloadZFitParamFile(run);
        ZMinProcessMessages();
        return ZFitRunAlive(run);
    };
    // While the fit looks elsewhere the model holds its trials: the page shows how many it has looked at,
    // repaints and answers Stop, and leaves the grid, the curve and the file as the last stage showed them.
    const char* stageName = "";
    fit.OnLook = [&] {
        if (!ZFitRunAlive(run)) return false;
        lNbIt_ZF->setText(QString::number(shownCount) + " (" + stageName + QString::number(fit.Looks) +
                          " other starts)");
        ZMinProcessMessages();
        return ZFitRunAlive(run) && !ZFitStopCycles;
    };

    // The note judges this fit's end: the last fit's note does not stay beside values it did not reach (a
    // Randomize alone, or one stopped or failed, ends before a note is made). Values the user entered say so
    // until the fit puts its own in the grid (a run refused before it does leaves them as they are).
    ShowZFitNote("");
    try {
        // A frequency of 0, below 0 or no number at all gives no impedance to fit (it ended in "overflow").
        const std::string badFrequency = ZFitFrequencyFault(measured);
        if (!badFrequency.empty()) throw std::runtime_error(badFrequency);
        // Nor on points that are all at 0 Ohm (nothing to divide by with the |Z| weight, nothing to fit with
        // 1).
        const std::string noPoint = ZFitNoUsablePoint(measured, run.WeightModulus);
        if (!noPoint.empty()) throw std::runtime_error(noPoint);
        // What the fit leaves out is said with its result.
        const TZFitPointsLeftOut leftOut =
            ZFitPointsLeftOut(trace->ModelTrace(), measured, run.WeightModulus);
        const std::string leftOutText = ZFitPointsLeftOutText(leftOut);
        // Nothing is fitted, drawn or written on fewer values than the parameters to fit (under the |Z|
        // weight a point at 0 Ohm gives none).
        const size_t zeroOhm = static_cast<size_t>(leftOut.ZeroOhm);
        const std::string tooFew =
            ZFitTooFewPoints(data.Z.size() - std::min(zeroOhm, data.Z.size()),
                             MakeZFitParams(run.Model, selCells, signCells).SelectedCount(), zeroOhm);
        if (!tooFew.empty()) throw std::runtime_error(tooFew);
        const bool randomize =
            method == kZMinMethodRandomize ||
            (combined && !(run.AllCycles && cbRandomizeCycle_ZF->currentIndex() == kZMinRandomizeFirstCycle &&
                           cycle != run.FirstCycle));
        // A result that could not be written ended the run: the values reached are kept, and said not to be
        // the fit's end.
        const auto endOnWriteFailure = [&] {
            CutShortClause = ZFitCutShortNote(EZFitCutShort::WriteFailed, 0, 0);
            ShowZFitNote(leftOutText);
            Session.Results.ResultsSourceFile = datafiles::GetFileOrigName(trace->FileRecord());
            return false;
        };
        if (randomize) {
            ChiSquares = {};
            ShowZFitChiSquare();
            numerics::TRandomGenerator rng;
            if (RandomSeed)
                rng.Seed(*RandomSeed);
            else
                rng.Reseed();
            fit.OnDraw = [&](bool improved) {
                if (!ZFitRunAlive(run)) return;
                shownCount = fit.Iterations;
                lNbIt_ZF->setText(QString::number(shownCount) + (combined ? " (Randomize)" : ""));
                if (improved) {
                    FillZFitParamGrid(&run.Model, false, false);
                    ChiSquares = fit.Sums;
                    ShowZFitChiSquare();
                    if (!CalculateZFit(window, graph, trace, false, false, false, false, &run.Model,
                                       run.AllCycles, run.FirstCycle, cycle))
                        stopOnWriteFailure();
                }
                ReloadZFitParamFile(run);
                ZMinProcessMessages();
                ZFitRunAlive(run);
            };
            const TZFitParams params = MakeZFitParams(run.Model, selCells, signCells);
            std::string error;
            const int32_t draws = static_cast<int32_t>(std::lround(neNbIterRand_ZF->Value()));
            const bool randomized = fit.Randomize(draws, params, rng, error);
            if (!randomized) {
                // A point Randomize cannot start from is named (the data holds no index to tell it by).
                const std::string point = ZFitRandomizeFault(measured);
                foundation::MsgBoxW("Randomize error : " + (point.empty() ? error : point) + " !",
                                    foundation::kProductCaption);
            }
            if (!ZFitRunAlive(run)) return true;
            ReloadZFitParamFile(run);
            Session.Results.ResultsSourceFile = datafiles::GetFileOrigName(trace->FileRecord());
            graph->FocusParentForm();
            RestoreZFitScales(run);
            // Cut short, the values are Randomize's best draw so far, not the fit's end: the note says so,
            // and so does the block a Save appends.
            if (fit.Abort) {
                const EZFitCutShort why = run.WriteFailed ? EZFitCutShort::WriteFailed
                                          : !randomized   ? EZFitCutShort::RandomizeFailed
                                                          : EZFitCutShort::ByTheUser;
                CutShortClause = ZFitCutShortNote(why, fit.Iterations, std::max(draws, 1));
                ShowZFitNote(leftOutText);
                return !run.WriteFailed;
            }
            if (method == kZMinMethodRandomize) {
                ShowZFitNote(leftOutText);
                return true;
            }
        }
        TZFitParams params = MakeZFitParams(run.Model, selCells, signCells);
        if (params.SelectedCount() == 0) throw std::runtime_error("No parameters selected");
        fit.Stop = false;
        // The best draws are brought to the foot of their valleys and the stage starts from the deepest.
        const QString drawn = lNbIt_ZF->text();
        if (randomize) {
            stageName = "Randomize, ";
            fit.PolishDraws(params);
        }
        // What the count of iterations shown says of the stage that ran.
        const char* suffix = "";
        if (method == kZMinMethodSimplex || method == kZMinMethodRandomizeSimplex) {
            if (run.SimplexSkipped) {
                // Told before the run. The polished draws' end is the fit's: the page shows what the note
                // judges.
                if (randomize && !showStage("")) return !run.WriteFailed || endOnWriteFailure();
                // The count shown is the draws', not that of the polishing's looks.
                if (randomize) lNbIt_ZF->setText(drawn);
            } else {
                ChiSquares = {};
                ShowZFitChiSquare();
                ShowZFitDeviations(std::vector<double>(params.Coords.size(), std::nan("")));
                stageName = "Simplex, ";
                fit.OnChunk = [&] { return showStage(" (Simplex)"); };
                fit.Simplex(params, run.Tolerance, run.Limit);
                const int32_t evaluations = fit.Iterations;
                fit.OnChunk = nullptr;
                // One iteration for the deviations, not a look elsewhere.
                fit.OnLook = nullptr;
                fit.LevMar(params, run.Tolerance, 1, true);
                ShowZFitDeviations(fit.Deviations);
                suffix = " (Simplex)";
                fit.Iterations = evaluations;
            }
        } else if (method == kZMinMethodLM || method == kZMinMethodRandomizeLM) {
            ChiSquares = {};
            ShowZFitChiSquare();
            stageName = "LM, ";
            fit.OnChunk = [&] {
                const bool ok = showStage(" (LM)");
                ShowZFitDeviations(fit.Deviations);
                return ok;
            };
            fit.LevMar(params, run.Tolerance, run.Limit, false);
            suffix = " (LM)";
        } else {
            platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        }
        if (!ZFitRunAlive(run)) return true;
        if (run.WriteFailed) return endOnWriteFailure();
        // Stopped in a look (the grid, curve and file show the last chunk's values): the values kept. The
        // count shown is the stage's, not that of its looks. Levenberg-Marquardt may also end on values
        // other than those of its last chunk (it goes back to a deeper end after a fit from elsewhere
        // ended higher): the grid, the curve, the file, the chi-square and the deviations show the end
        // the note judges.
        const bool levMar = method == kZMinMethodLM || method == kZMinMethodRandomizeLM;
        if ((fit.StopRequested || levMar) && !showStage(suffix))
            return !run.WriteFailed || endOnWriteFailure();
        if (levMar) ShowZFitDeviations(fit.Deviations);
        if (*suffix) lNbIt_ZF->setText(QString::number(fit.Iterations) + (combined ? suffix : ""));
        ShowZFitNote(ZFitResultNote(
            run.Model, params, fit,
            run.SimplexSkipped ? ZFitJoinNotes(ZFitSimplexSkippedNote(kZFitMaxSimplexParams), leftOutText)
                               : leftOutText));
        Session.Results.ResultsSourceFile = datafiles::GetFileOrigName(trace->FileRecord());
        // Cycle by cycle, the results of every cycle go to the fit results file.
        if (run.AllCycles) SaveCycleResults(window, run, cycle);
        return true;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string("Z fit error : ") + e.what() + " !", foundation::kProductCaption);
        return false;
    }
}

} // namespace lu::simulation
