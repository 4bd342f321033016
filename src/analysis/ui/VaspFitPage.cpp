/*
 * Compares a measured curve of Rp against sine amplitude with a corrosion model, or fits the
 * model's three parameters to it. Calculate and Minimize both enter CalculateVaspFit, which checks
 * the representation, collects the points, settles the result file name and then hands callbacks
 * to a TModelFitLoop. The callbacks share one local settings record, the point lists and the last
 * chi square, and the display callback rewrites the result file each time it runs to its end. The
 * grid holds the parameters as text: GetVaspSettings and SetVaspSettings translate between it and
 * the settings record, and the radio buttons choose the form of the two coefficients.
 */
#include "analysis/ui/VaspFitPage.h"

#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <stdexcept>

#include "analysis/CorrosionSim.h"
#include "analysis/ResultFiles.h"
#include "analysis/ToolSupport.h"
#include "analysis/VaspFit.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "foundation/LuUtils.h"
#include "graphs/model/GraphRepresentation.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::analysis {

using graphs::IAnalysisGraph;
using graphs::IAnalysisTrace;
using platform::FromWin1252;

namespace {

// Row 0 holds the headers and rows 1 to 3 the parameters Icorr, Ba and Bc; column 0 holds their
// names.
constexpr int kVaspGridRows = 4, kVaspGridColumns = 4;
constexpr int kVaspSelColumn = 1, kVaspValueColumn = 2, kVaspUnitColumn = 3;
constexpr int kVaspPasses = 2;
constexpr uint32_t kVaspWaitMs = 100;
const char* const kVaspCaption = "VASP fit error ";

// SetVaspSettings writes the value cells with this format and GetVaspSettings compares against it
// to detect an edit, so both must keep using the same function.
std::string VaspSignificant(double v) {
    return foundation::FormatSignificant(v, 4, false);
}

} // namespace

// Builds the controls from top to bottom and fills only the fixed cells of the grid. The names and
// units of rows 2 and 3 depend on the coefficient form and are left to UseBetaChanged.
TVaspFitPage::TVaspFitPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolRpSinAmplFit, parent) {
    Selection = AddSelectionBox("RS");
    gbFit_RS = new QGroupBox("Fit", this);
    gbFit_RS->setObjectName("gbFit_RS");
    auto* fit = new QVBoxLayout(gbFit_RS);
    auto* radios = new QHBoxLayout;
    rbUseBeta_RS = new QRadioButton(QString::fromUtf8("use βa, βc"), gbFit_RS);
    rbUseBeta_RS->setObjectName("rbUseBeta_RS");
    rbUseB_RS = new QRadioButton("use ba, bc", gbFit_RS);
    rbUseB_RS->setObjectName("rbUseB_RS");
    radios->addWidget(rbUseBeta_RS);
    radios->addWidget(rbUseB_RS);
    fit->addLayout(radios);
    GridParam_RS = new TParameterGrid(EParamGrid::VaspFit, kVaspGridRows, kVaspGridColumns, gbFit_RS);
    const char* headers[] = {"param.", "sel.", "value", "unit"};
    for (int c = 0; c < kVaspGridColumns; ++c)
        GridParam_RS->SetCellText(0, c, headers[c]);
    GridParam_RS->SetCellText(1, 0, "Icorr");
    GridParam_RS->SetCellText(1, kVaspUnitColumn, FromWin1252(foundation::CurrentUnitName(2)));
    const int widths[] = {40, 18, 73, 30};
    for (int c = 0; c < kVaspGridColumns; ++c)
        GridParam_RS->setColumnWidth(c, widths[c]);
    GridParam_RS->setMinimumHeight(4 * 24);
    fit->addWidget(GridParam_RS);
    auto* formula = new QLabel(QString::fromUtf8("Rp = Va / (2 Icorr (I₁(ka Va) + I₁(kc Va)))"), gbFit_RS);
    formula->setObjectName("imgFormula_RS");
    fit->addWidget(formula);
    Layout->addWidget(gbFit_RS);
    lChi2_RS = AddValueRow("Chi2 =", "lChi2_RS", kNotComputed);
    lChiN_RS = AddValueRow("Chi / sqrt(N) =", "lChiN_RS", kNotComputed);
    lIter_RS = AddValueRow("iterations =", "lIter_RS", kNotComputed);
    Layout->addStretch(1);
    // The clicked signal comes from the user and is not emitted by setChecked, so UseBetaChanged
    // can set the buttons itself without being called again.
    connect(rbUseBeta_RS, &QRadioButton::clicked, this, [this] { UseBetaChanged(true, true); });
    connect(rbUseB_RS, &QRadioButton::clicked, this, [this] { UseBetaChanged(false, true); });
    // Needs the radio buttons and the grid to exist. The full form also runs UseBetaChanged, which
    // completes the names and units, so the page is consistent before LoadSettings is called.
    SetVaspSettings(TRpSinAmplSettings{}, true);
}

void TVaspFitPage::ClearResults() {}

// Builds the report from what the page shows, not from the stored settings, so edits not yet
// stored appear in it.
TTextLines TVaspFitPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("VASP fit", date)};
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    const bool beta = rbUseBeta_RS->isChecked();
    const char* names[] = {"Icorr", beta ? "Beta a" : "ba", beta ? "Beta c" : "bc"};
    list.push_back("Fit:");
    list.push_back(std::string("   use ") + names[1] + " and " + names[2]);
    // Grid row 1 matches names[0] because of the header row. A selected parameter is marked with
    // x, so its line starts " x Icorr = "; an unselected one has a blank in that place.
    for (int row = 1; row <= 3; ++row) {
        auto cell = [&](int column) { return platform::ToWin1252(GridParam_RS->CellText(row, column)); };
        list.push_back(std::string(" ") + (cell(kVaspSelColumn) == "1" ? "x" : " ") + " " + names[row - 1] +
                       " = " + cell(kVaspValueColumn) + " " + cell(kVaspUnitColumn));
    }
    list.push_back("   Chi2 = " + LabelText(lChi2_RS));
    list.push_back("   Chi / sqrt(N) = " + LabelText(lChiN_RS));
    list.push_back("   iterations = " + LabelText(lIter_RS));
    list.emplace_back();
    return list;
}

// Switches the page to one form of the coefficients. With `converting` false only the names, units
// and buttons change, which suits a caller that writes matching values itself, as SetVaspSettings
// does.
void TVaspFitPage::UseBetaChanged(bool useBeta, bool converting) {
    // The coefficients are converted only when their form changes: the shown form picked again keeps them.
    const bool changed = useBeta != ShownBeta;
    ShownBeta = useBeta;
    rbUseBeta_RS->setChecked(useBeta);
    rbUseB_RS->setChecked(!useBeta);
    GridParam_RS->SetCellText(2, 0, useBeta ? "Ba" : "ba");
    GridParam_RS->SetCellText(3, 0, useBeta ? "Bc" : "bc");
    for (int row : {2, 3})
        GridParam_RS->SetCellText(row, kVaspUnitColumn, useBeta ? "mV" : "V-1");
    if (converting && changed) {
        // At this point the grid still holds the numbers of the former form. They are read,
        // converted and written back; the stored session settings are not touched, as `s` is a
        // copy.
        TRpSinAmplSettings s = Session.Settings.RpSinAmpl;
        GetVaspSettings(s);
        s.Ba = static_cast<float>(ConvertBetaForm(s.Ba));
        s.Bc = static_cast<float>(ConvertBetaForm(s.Bc));
        // A partial write leaves the selection flags alone and does not enter UseBetaChanged
        // again.
        SetVaspSettings(s, false);
    }
}

// Writes the three values to the grid; with `full` also the coefficient form and the selection
// flags. The fit uses the partial form, so its displays change only the numbers.
void TVaspFitPage::SetVaspSettings(const TRpSinAmplSettings& s, bool full) {
    if (full) UseBetaChanged(s.UseBeta, false);
    const float values[] = {s.Icorr, s.Ba, s.Bc};
    const bool flags[] = {s.sel_Icorr, s.sel_Ba, s.sel_Bc};
    for (int i = 0; i < 3; ++i) {
        GridParam_RS->SetCellText(i + 1, kVaspValueColumn, FromWin1252(VaspSignificant(values[i])));
        if (full) GridParam_RS->SetCellText(i + 1, kVaspSelColumn, flags[i] ? "1" : "0");
    }
}

// Overlays the grid on `s`, so fields without a control keep what the caller put there. Callers
// pass a filled record, because the values already in it decide whether a cell counts as edited.
void TVaspFitPage::GetVaspSettings(TRpSinAmplSettings& s) const {
    s.UseBeta = rbUseBeta_RS->isChecked();
    // `s` holds the values the grid was given: a cell that still shows its value with the grid's
    // significant digits keeps it as it was.
    auto read = [&](int row, float& value) {
        // If 12.3456 is shown as 12.35 and the cell is not edited, the texts match and 12.3456
        // stays; parsing the cell would cut it to 12.35. Text that is not a number goes through
        // StrToFloatOrZero.
        const std::string text = platform::ToWin1252(GridParam_RS->CellText(row, kVaspValueColumn));
        if (text != VaspSignificant(value)) value = static_cast<float>(foundation::StrToFloatOrZero(text));
    };
    read(1, s.Icorr);
    read(2, s.Ba);
    read(3, s.Bc);
    s.sel_Icorr = GridParam_RS->CellText(1, kVaspSelColumn) == "1";
    s.sel_Ba = GridParam_RS->CellText(2, kVaspSelColumn) == "1";
    s.sel_Bc = GridParam_RS->CellText(3, kVaspSelColumn) == "1";
}

bool TVaspFitPage::StoreSettings() {
    GetVaspSettings(Session.Settings.RpSinAmpl);
    return true;
}

void TVaspFitPage::LoadSettings() {
    SetVaspSettings(Session.Settings.RpSinAmpl, true);
}

bool TVaspFitPage::Calculate(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace, bool) {
    return CalculateVaspFit(window, graph, trace, false);
}

void TVaspFitPage::Minimize(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace) {
    CalculateVaspFit(window, graph, trace, true);
}

// Runs the whole tool, with `minimize` choosing between one evaluation of the model and a fit.
// False means that no complete result stands: a question was declined, no points were found, an
// exception was reported, the file could not be written or the graph went away.
bool TVaspFitPage::CalculateVaspFit(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace,
                                    bool minimize) {
    window.EnableButtons(false, Tool());
    // Comes after EnableButtons(false), so that Stop remains usable while the other controls are
    // locked.
    window.btStop->setEnabled(true);
    foundation::EnableControlTree(gbFit_RS, false);
    TModelFitPoints points;
    // The destructor unlocks the controls on every way out, including the early returns and
    // exceptions below. It is declared outside the try block, so the page is still locked while
    // the catch block shows its message.
    struct TRestore {
        TVaspFitPage* Page;
        TTeeAnalysisFrm& Window;
        ~TRestore() {
            Window.EnableButtons(true, Page->Tool());
            foundation::EnableControlTree(Page->gbFit_RS, true);
        }
    } restore{this, window};
    try {
        if (!graph) throw std::runtime_error("No graph selected");
        if (!trace) throw std::runtime_error("No trace selected");
        graph->ClearCursorsAndTools();
        FindResultTrace(Session.Results, graph, trace);
        FindMeasuredTrace(graph, trace);
        // The graph may go while a question is open or the fit lets messages through: the fit then ends
        // as if stopped.
        TFitGraphWatch watch(Session.Stop, graph, trace);
        // Either X variable is accepted with either Y variable. Another representation is switched
        // only if the file has both |Ewe| and |Z| and the user agrees.
        graphs::TTraceParams info = trace->GetInfo();
        const bool xOk = info.XVar == datafiles::kVarSinAmpl_V || info.XVar == datafiles::kVarAbsEwe_V;
        const bool yOk = info.YVar == datafiles::kVarRp_Ohm || info.YVar == datafiles::kVarAbsZ_Ohm;
        if (!xOk || !yOk) {
            const datafiles::TFileVarRec& vars = trace->ModelTrace().FileVariables;
            if (!datafiles::HasVar(datafiles::kVarAbsEwe_V, vars) ||
                !datafiles::HasVar(datafiles::kVarAbsZ_Ohm, vars))
                throw std::runtime_error("Do not find Rp and sinus amplitude variables into input file");
            // The order of the two tests matters: the graph can be closed while the question is
            // open, so its presence is checked after the answer and before it is used.
            if (foundation::MyMessageBox("Cannot the perform analysis with the representation selected.\r\n"
                                         "Switch the representation to Rp vs. sin ampl ?",
                                         foundation::kProductCaption,
                                         platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES ||
                !watch.StillShown())
                return false;
            // The trace's current axis processes are handed on, so changing the variables does not
            // reset them.
            graphs::TAxisStyle xs, ys;
            trace->ModelTrace().GetAxisStyles(xs, ys);
            ShowTraceAlone(graph, trace, datafiles::kVarSinAmpl_V, datafiles::kVarRp_Ohm, xs.ProcessID,
                           ys.ProcessID);
        }
        bool contiguous = false;
        if (!trace->ModelTrace().GetAnalysisPoints(false, points.Measured, contiguous, true)) return false;
        ReloadOriginalData(trace->ModelTrace(), points.Measured);
        std::string xu, yu, ru, pu;
        ShowSelectionInfo(trace, points.Measured, Selection, xu, yu, ru, pu);
        // The callbacks below capture this local copy by reference. The fit therefore moves `s`,
        // while the session settings stay as they are until StoreSettings reads the grid.
        TRpSinAmplSettings s = Session.Settings.RpSinAmpl;
        GetVaspSettings(s);
        points.CopyPointsX();
        // The result file: one of an earlier run is replaced after one question, asked before the fit starts
        // (Cancel ends the tool with the page as it was); the displays of this run then rewrite it.
        const std::string source = datafiles::GetFileOrigName(trace->FileRecord());
        std::string name;
        if (!MakeResultFileName(source, foundation::kToolRpSinAmplFit, trace->GetInfo(), name, true) ||
            !MayWriteResultFile(name, !OverwritesWithoutAsking(foundation::kToolRpSinAmplFit)) ||
            !watch.StillShown())
            return false;
        // Clears a stop request left from before, which would otherwise end the new run at once
        // through loop.Stop.
        Session.Stop.Reset();
        // Captured by reference in loop.Step, so the simplex state carries over from one step to
        // the next; `init` tells the solver when to start afresh.
        TModelSimplexRun run;
        TModelFitLoop loop;
        loop.Minimize = minimize;
        loop.Passes = minimize ? kVaspPasses : 1;
        QElapsedTimer clock;
        clock.start();
        loop.Clock = [&clock] { return clock.elapsed(); };
        loop.Stop = [this] { return Session.Stop.StopRequested(); };
        // loop.Show receives no chi square, so Model and Step both leave their latest value here
        // for the display.
        double lastChi = 0;
        loop.Model = [&](double& chi) { chi = lastChi = VaspChiSquare(s, points); };
        loop.Step = [&](bool init, int32_t budget, double& chi, double& spread, int32_t& evaluations) {
            RunVaspSimplex(s, points, run, budget, loop.Ftol, init, chi, spread, evaluations);
            lastChi = chi;
        };
        // Copies taken before the run, used by the display to look up the frequency of each point.
        datafiles::TFileVarRec header = trace->ModelTrace().FileVariables;
        datafiles::TDataFileRec rec = trace->FileRecord();
        bool failed = false;
        std::string failure; // told once the run has ended
        // Puts the current state on the page, in the result file and in the graph. It can run
        // several times in one fit, and a graph that has gone turns it into a no-op.
        loop.Show = [&](bool minimizing, int32_t evaluations) {
            if (watch.Gone()) return;
            const size_t n = points.Measured.size();
            // With chi square 4 over 100 points the second label shows sqrt(4 / 100) = 0.2;
            // without points it shows 0 instead of dividing by zero.
            lChi2_RS->setText(FromWin1252(VaspSignificant(lastChi)));
            lChiN_RS->setText(
                FromWin1252(VaspSignificant(n ? std::sqrt(lastChi / static_cast<double>(n)) : 0)));
            if (minimizing) {
                // The grid receives rounded text, but the fit goes on from the full values in `s`.
                SetVaspSettings(s, false);
                lIter_RS->setText(QString::number(evaluations));
            } else {
                lIter_RS->setText(kNotComputed);
            }
            Session.Results.LastResultSource = source;
            Session.Results.LastResultFile = name;
            // Rp is shown only at a frequency: each point takes the one of its measured point.
            std::vector<std::vector<double>> columns(3);
            // A column number below 1 means that the file has no frequency column. The points then
            // get frequency 0, as does a point whose value cannot be read, so the three columns
            // keep equal lengths.
            const int freqColumn = trace->ModelTrace().StandardColumns[graphs::scFreq];
            for (const graphs::TTraceValue& p : points.Simulated) {
                double f = 0;
                if (freqColumn < 1 || !datafiles::GetPointValue(p.DataIndex, freqColumn, header, rec, f))
                    f = 0;
                columns[0].push_back(p.X);
                columns[1].push_back(p.Y);
                columns[2].push_back(f);
            }
            // The variable list and `columns` must stay in the same order. A failure asks the loop
            // to stop, and the text waits in `failure` so that no message box opens in the middle
            // of the run.
            if (!WriteResultFile(name,
                                 {datafiles::kVarSinAmpl_V, datafiles::kVarRp_Ohm, datafiles::kVarFreq_Hz},
                                 columns, false, &failure)) {
                failed = true;
                Session.Stop.RequestStop();
                return;
            }
            if (!watch.StillShown()) return;
            ShowWrittenFile(Session.Targets(), graph, name, trace, datafiles::kVarSinAmpl_V,
                            datafiles::kVarRp_Ohm, false);
            // Only a contiguous selection is marked again as a range; with gaps, the range from
            // first to last would take in points that were not part of the fit.
            if (contiguous && !points.Measured.empty())
                trace->ModelTrace().SelectRange(points.Measured.front().TraceIndex,
                                                points.Measured.back().TraceIndex);
            trace->ModelTrace().SetSelected(true);
            // Lets a click on Stop be handled between two steps. The graph may also be closed
            // meanwhile, which is why the watch is asked again at the end of the display.
            if (minimizing) foundation::WaitProcessingMessages(kVaspWaitMs);
            if (OnDisplay) OnDisplay();
            watch.StillShown();
        };
        loop.Run();
        // A result file that could not be written ended the run, and is told now that it has ended.
        if (failed && !failure.empty()) foundation::MsgBoxError(failure + " !");
        // Only a write failure or a lost graph counts here; pressing Stop does not by itself make
        // the result false.
        return !failed && !watch.Gone();
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string(e.what()) + " !", kVaspCaption);
        return false;
    }
}

} // namespace lu::analysis
