/*
 * Implements the page that simulates a cyclic voltammogram from the values entered and shows the
 * result as a trace. Simulation.CVsim is the central record: ReadCVsimParams fills it from the
 * controls, and ShowCVsimParams writes it back to them after an example or stored settings are
 * loaded. FReading and FShowing keep these two from running into each other through change
 * handlers, and FRunning keeps a second simulation from starting. CalculateCVsim validates the
 * record, builds the scan, simulates, writes the result file and adds or reloads its trace. A
 * short timer delays the search for a matching example until edits pause.
 */
#include "simulation/ui/CVSimPage.h"

#include "simulation/SimulationSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "analysis/ResultsText.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"
#include "simulation/CVSimExamples.h"
#include "simulation/SimulationServices.h"
#include "simulation/ui/CVSimExWin.h"

namespace lu::simulation {

namespace {

// Variables of the simulated voltammogram beyond the standard ones.
constexpr int kCVVarFaradaic = 196, kCVVarCharging = 197, kCVVarFirstConcentration = 198;
// Position of "Sinusoidal" in the items of cSanType_CVS; the index is also what the record stores
// as ScanType.
constexpr int kCVSinusoidalItem = 1;
// A simulation stopped before its end.
struct TCVsimStopped {};
constexpr const char* kCVsimRunErrorCaption = "CV sim error ";
// While a simulation runs, the points done are shown and messages let through at this pace.
constexpr qint64 kCVsimProgressMs = 50;

} // namespace

analysis::TAnalysisPage* MakeCVSimPage(analysis::TAnalysisSession& session, TSimulationSession& simulation,
                                       QWidget* parent) {
    // The parent widget owns the page and deletes it.
    return new TCVSimPage(session, simulation, parent);
}

std::vector<QLabel*> TCVSimPage::UnitLabels() const {
    return analysis::LabelsWithUnitSigns(this);
}

// Takes the shared mechanism controls first, then adds the groups for scan, sampling and noise to
// their Setup tab. The callbacks and signals are connected last, so setting the start values
// triggers nothing.
TCVSimPage::TCVSimPage(analysis::TAnalysisSession& session, TSimulationSession& simulation, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolCVsim, parent), Simulation(simulation) {
    BuildCVMechanismControls(this, Mech, kCVSimPage);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Mechanism", this));
    top->addWidget(Mech.cbMecanism);
    top->addWidget(Mech.bExample);
    top->addStretch(1);
    Layout->addLayout(top);
    Layout->addWidget(Mech.lExample);
    Layout->addWidget(Mech.PageControl, 1);

    // Widgets added to this tab appear below the shared electrode fields, because they go into the
    // same form.
    QWidget* setup = Mech.SetupTab;
    auto* scan = new QGroupBox(" Potential scan ", setup);
    auto* scanForm = new QFormLayout(scan);
    cSanType_CVS = new QComboBox(scan);
    cSanType_CVS->setObjectName("cSanType_CVS");
    cSanType_CVS->addItems({"Linear", "Sinusoidal"});
    scanForm->addRow("Scan type", cSanType_CVS);
    auto* rateRow = new QHBoxLayout;
    neVb_CVS = MakeCVNumEdit(scan, "neVb_CVS", 0.1, 3);
    lVbUnit_CVS = new QLabel("V/s", scan);
    rateRow->addWidget(neVb_CVS);
    rateRow->addWidget(lVbUnit_CVS);
    lVb_CVS = new QLabel("Scan rate", scan);
    scanForm->addRow(lVb_CVS, rateRow);
    neE1_CVS = MakeCVNumEdit(scan, "neE1_CVS", 0.5, 3);
    scanForm->addRow("Vertex 1 (V)", neE1_CVS);
    neE2_CVS = MakeCVNumEdit(scan, "neE2_CVS", -0.3, 3);
    scanForm->addRow("Vertex 2 (V)", neE2_CVS);
    neNbal_CVS = MakeCVNumEdit(scan, "neNbal_CVS", 2, 0);
    // The number of scans and the points per scan are counts, so these two fields are edited as
    // integers.
    neNbal_CVS->ValueReal = false;
    scanForm->addRow("Number of scans", neNbal_CVS);
    neEi_CVS = MakeCVNumEdit(scan, "neEi_CVS", 0.5, 3);
    scanForm->addRow("E init (V)", neEi_CVS);
    Mech.SetupForm->addRow(scan);

    auto* sampling = new QGroupBox(" Sampling ", setup);
    auto* samplingForm = new QFormLayout(sampling);
    neNperBal_CVS = MakeCVNumEdit(sampling, "neNperBal_CVS", 1000, 0);
    neNperBal_CVS->ValueReal = false;
    samplingForm->addRow("Number of points per scan", neNperBal_CVS);
    ldt_CVS = new QLabel(sampling);
    ldt_CVS->setObjectName("ldt_CVS");
    ldtCaption_CVS = new QLabel("Sampling time", sampling);
    samplingForm->addRow(ldtCaption_CVS, ldt_CVS);
    ldE_CVS = new QLabel(sampling);
    ldE_CVS->setObjectName("ldE_CVS");
    ldECaption_CVS = new QLabel("Potential steps", sampling);
    samplingForm->addRow(ldECaption_CVS, ldE_CVS);
    lN_CVS = new QLabel(sampling);
    lN_CVS->setObjectName("lN_CVS");
    samplingForm->addRow("Total number of points", lN_CVS);
    Mech.SetupForm->addRow(sampling);

    auto* noise = new QGroupBox(" Noise ", setup);
    auto* noiseForm = new QFormLayout(noise);
    cbAddNoise_CVS = new QCheckBox("Add noise", noise);
    cbAddNoise_CVS->setObjectName("cbAddNoise_CVS");
    noiseForm->addRow(cbAddNoise_CVS);
    auto* levelRow = new QHBoxLayout;
    neINoise_CVS = MakeCVNumEdit(noise, "neINoise_CVS", 1, 3);
    cINoiseUnit_CVS = new QComboBox(noise);
    cINoiseUnit_CVS->setObjectName("cINoiseUnit_CVS");
    // The items are made from unit indices 0 to 4; ReadCVsimParams finds the index again from the
    // text shown.
    for (uint8_t u = 0; u <= 4; ++u)
        cINoiseUnit_CVS->addItem(platform::FromWin1252(foundation::CurrentUnitName(u)));
    levelRow->addWidget(neINoise_CVS);
    levelRow->addWidget(cINoiseUnit_CVS);
    noiseForm->addRow("Noise level", levelRow);
    neEweNoise_CVS = MakeCVNumEdit(noise, "neEweNoise_CVS", 0.1, 3);
    noiseForm->addRow("Potential noise (mV)", neEweNoise_CVS);
    Mech.SetupForm->addRow(noise);

    // A hidden page starts no search; PageShown makes up for it. CB0 and the mechanism decide
    // whether the initial potential is entered or computed, so a change of either updates those
    // two fields at once.
    Mech.OnValueChange = [this](QWidget* sender) {
        if (isVisible()) Mech.ExampleTimer->start();
        if (sender == Mech.neCB0 || sender == Mech.cbMecanism) UpdateCB0Ei();
    };
    Mech.OnGeometryChange = [this] { GeometryChanged(); };
    // Noise has no influence on the sampling labels, so these edits merely restart the timer, and
    // the record picks them up when it fires.
    for (foundation::TNumEdit* e : {neINoise_CVS, neEweNoise_CVS})
        e->OnChange = [this](foundation::TNumEdit& edit) { Mech.OnValueChange(&edit); };
    connect(cbAddNoise_CVS, &QCheckBox::toggled, this, [this] { Mech.OnValueChange(cbAddNoise_CVS); });
    connect(cINoiseUnit_CVS, &QComboBox::currentIndexChanged, this,
            [this] { Mech.OnValueChange(cINoiseUnit_CVS); });
    // These values determine the grid of points, so the record is read and the sampling labels are
    // renewed at each change.
    for (foundation::TNumEdit* e : {neVb_CVS, neE1_CVS, neE2_CVS, neNbal_CVS, neEi_CVS, neNperBal_CVS})
        e->OnChange = [this](foundation::TNumEdit&) { ScanValueChanged(); };
    // `activated` is sent for a choice by the user and not for setCurrentIndex, so showing a
    // record does not convert the rate. It is also sent when the same item is picked again, which
    // ScanTypeChanged filters out.
    connect(cSanType_CVS, &QComboBox::activated, this, [this] { ScanTypeChanged(true); });
    connect(Mech.ExampleTimer, &QTimer::timeout, this, [this] { TimerCVsimEx_CVSTimer(); });
    connect(Mech.bExample, &QPushButton::clicked, this, [this] { bExample_CVSClick(); });
    Mech.PageControl->setCurrentIndex(0);
    // The example label matches custom examples too: their number is read as the window is made.
    ReadCustomExampleCount(Simulation.Examples);
}

// Copies the controls into Simulation.CVsim. It does nothing while a record is being shown: some
// controls would still hold old values, and reading them would overwrite the record with a
// mixture.
void TCVSimPage::ReadCVsimParams() {
    if (FReading || FShowing) return;
    FReading = true;
    TCVsimParam& p = Simulation.CVsim;
    ReadMechanism(Mech, p);
    // No selection is -1 and is taken as item 0, since the field is unsigned.
    p.ScanType = static_cast<uint8_t>(std::max(cSanType_CVS->currentIndex(), 0));
    p.Rate = static_cast<float>(neVb_CVS->Value());
    p.Ei = static_cast<float>(neEi_CVS->Value());
    p.E1 = static_cast<float>(neE1_CVS->Value());
    p.E2 = static_cast<float>(neE2_CVS->Value());
    p.Scans = static_cast<int32_t>(std::lround(neNbal_CVS->Value()));
    p.PointsPerScan = static_cast<int32_t>(std::lround(neNperBal_CVS->Value()));
    p.AddNoise = cbAddNoise_CVS->isChecked();
    bool ok = false;
    // The unit has to be known before the next line, which uses it to convert the level to mA.
    p.INoiseUnit = foundation::CurrentUnitIndex(platform::ToWin1252(cINoiseUnit_CVS->currentText()), ok);
    p.INoise = static_cast<float>(neINoise_CVS->Value() * foundation::CurrentUnitToMilliAmp(p.INoiseUnit));
    // The field is in mV and the record in V: 0.1 is stored as 0.0001.
    p.EweNoise = static_cast<float>(neEweNoise_CVS->Value() * 0.001);
    const TCVstepParam& s = p.Steps[0];
    // With a single step and both forms present, the solution sets its own starting potential. The
    // computed value replaces the Ei read above, just as UpdateCB0Ei shows it in the disabled
    // field.
    if (p.Mechanism == "E" && s.CB0 > 0)
        p.Ei = static_cast<float>(EquilibriumPotential(s.z, p.Temperature, s.CB0, s.CA0, s.E0));
    FReading = false;
}

void TCVSimPage::ShowCVsimParams() {
    if (FReading || FShowing) return;
    FShowing = true;
    // A copy, so that the values being shown cannot change if a handler writes to the session's
    // record meanwhile.
    const TCVsimParam p = Simulation.CVsim;
    ShowMechanism(Mech, p);
    foundation::SetComboIndex(cSanType_CVS, p.ScanType, 0); // read back from a file: any number
    // The type was set by code, so false leaves the rate unconverted; the record already holds it
    // in the right unit.
    ScanTypeChanged(false);
    neVb_CVS->SetValue(p.Rate);
    neEi_CVS->SetValue(p.Ei);
    neE1_CVS->SetValue(p.E1);
    neE2_CVS->SetValue(p.E2);
    neNbal_CVS->SetValue(p.Scans);
    neNperBal_CVS->SetValue(p.PointsPerScan);
    cbAddNoise_CVS->setChecked(p.AddNoise);
    cINoiseUnit_CVS->setCurrentText(platform::FromWin1252(foundation::CurrentUnitName(p.INoiseUnit)));
    // The reverse of the conversion in ReadCVsimParams: the record holds mA, the field shows the
    // unit selected beside it.
    neINoise_CVS->SetValue(p.INoise * foundation::MilliAmpToCurrentUnit(p.INoiseUnit));
    neEweNoise_CVS->SetValue(p.EweNoise * 1000.0);
    // Lowered before the calls below, because they go through ReadCVsimParams, which returns at
    // once while the flag is up.
    FShowing = false;
    UpdateCB0Ei();
    GeometryChanged();
    ScanValueChanged();
}

// Keeps CB0 and the initial potential consistent with the mechanism. CB0 can be entered for the
// single step "E" alone; once it is above 0, the initial potential is computed and its field
// locked.
void TCVSimPage::UpdateCB0Ei() {
    // While a record is being written, some controls are still old. The record is then the source,
    // and no field is overwritten. Selecting the mechanism inside ShowMechanism is one way to get
    // here in that state.
    const bool fromControls = !MechanismBeingWritten(Mech) && !FShowing;
    TCVMechanismParam p;
    if (fromControls)
        ReadMechanism(Mech, p);
    else
        p = Simulation.CVsim;
    // Both start from the plain rule, open unless a simulation runs, and the cases below can only
    // lock them.
    Mech.neCB0->setEnabled(!FRunning);
    neEi_CVS->setEnabled(!FRunning);
    if (p.Mechanism != "E") {
        // A value left from "E" would otherwise stay in the locked field and still be read into
        // the record.
        if (fromControls) Mech.neCB0->SetValue(0);
        Mech.neCB0->setEnabled(false);
    } else if (p.Steps[0].CB0 > 0) {
        const TCVstepParam& s = p.Steps[0];
        if (fromControls) neEi_CVS->SetValue(EquilibriumPotential(s.z, p.Temperature, s.CB0, s.CA0, s.E0));
        neEi_CVS->setEnabled(false);
    }
}

// Time and potential steps are shown for the linear scan and hidden for the sinusoidal one. The
// number of points is shown for both.
void TCVSimPage::ShowSamplingLabels(const TCVsimGrid& grid, const std::string& prefix) {
    lN_CVS->setText(platform::FromWin1252(prefix + std::to_string(grid.n)));
    const bool linear = cSanType_CVS->currentIndex() != kCVSinusoidalItem;
    for (QLabel* l : {ldt_CVS, ldE_CVS, ldtCaption_CVS, ldECaption_CVS})
        l->setVisible(linear);
    if (linear) {
        // The grid holds seconds and volts, and the labels use the milli units: a dt of 0.0016 s
        // is passed as 1.6.
        ldt_CVS->setText(platform::FromWin1252(foundation::FormatValueUnit(3, "m", "s", grid.dt * 1000)));
        ldE_CVS->setText(platform::FromWin1252(foundation::FormatValueUnit(3, "m", "V", grid.dE * 1000)));
    }
}

void TCVSimPage::ScanValueChanged() {
    ReadCVsimParams();
    // The "~" marks a count computed from the settings; after a run CalculateCVsim shows the count
    // without it. While a record is being shown the read is skipped, and the labels come from that
    // record.
    ShowSamplingLabels(ComputeCVGrid(Simulation.CVsim), "~");
    if (isVisible()) Mech.ExampleTimer->start();
}

// The electrode surface comes from the same grid computation as the sampling values, so the record
// has to be read first.
void TCVSimPage::GeometryChanged() {
    ReadCVsimParams();
    const TCVsimGrid grid = ComputeCVGrid(Simulation.CVsim);
    Mech.lA->setText(platform::FromWin1252(foundation::FormatSignificant(grid.A, 4, false)) +
                     QString::fromUtf8(" cm²"));
    if (isVisible()) Mech.ExampleTimer->start();
}

// Switches the caption, unit and meaning of the one field that holds either a scan rate or a
// frequency.
void TCVSimPage::ScanTypeChanged(bool byUser) {
    const bool sinus = cSanType_CVS->currentIndex() == kCVSinusoidalItem;
    // The shown type picked again changes nothing: its captions, the value and the count of points shown (a
    // simulation's own count among them) stay.
    if (byUser && sinus == FShownSinus) return;
    // Recorded for code changes too, so that the next pick by the user is compared with the type
    // really shown.
    FShownSinus = sinus;
    lVb_CVS->setText(sinus ? "Frequency" : "Scan rate");
    lVbUnit_CVS->setText(sinus ? "Hz" : "V/s");
    // A change of type by the user converts the value.
    if (byUser) {
        // One cycle runs over the span twice. With vertices 0.5 and -0.3 V the span is 0.8 V, so
        // 0.1 V/s becomes 0.1 * 0.5 / 0.8 = 0.0625 Hz, and switching back gives 0.0625 * 2 * 0.8 =
        // 0.1 V/s. Equal vertices would mean a division by zero, so the number is then kept for
        // the sinusoidal scan.
        const double span = std::fabs(neE2_CVS->Value() - neE1_CVS->Value());
        const double v = neVb_CVS->Value();
        if (sinus)
            neVb_CVS->SetValueNoBeep(span > 0 ? v * 0.5 / span : v);
        else
            neVb_CVS->SetValueNoBeep(v * 2 * span);
    }
    ScanValueChanged();
}

// Locks the page during a run and opens it afterwards. CB0 and the initial potential are not
// simply enabled again: they follow the same rule as in UpdateCB0Ei.
void TCVSimPage::EnableCVsimPage(bool enable) {
    // There may be no analysis window, so the pointer is checked before its buttons are switched.
    if (analysis::TTeeAnalysisFrm* w = analysis::AnalysisWindow())
        w->EnableButtons(enable, foundation::kToolCVsim);
    Mech.cbMecanism->setEnabled(enable);
    Mech.PageControl->setEnabled(enable);
    Mech.bExample->setEnabled(enable);
    const bool mechanismE = Mech.cbMecanism->currentText() == "E";
    Mech.neCB0->setEnabled(enable && mechanismE);
    neEi_CVS->setEnabled(enable && (!mechanismE || !(Mech.neCB0->Value() > 0)));
}

void TCVSimPage::TimerCVsimEx_CVSTimer() {
    Mech.ExampleTimer->stop();
    // The page may have been hidden between the start of the timer and its end.
    if (!isVisible()) return;
    // Mechanism and noise edits do not update the record themselves, so it is read here before the
    // comparison with the examples.
    ReadCVsimParams();
    ShowCVExampleLabel(Mech, Simulation.Examples, Simulation.CVsim, width());
}

void TCVSimPage::PageShown() {
    Mech.ExampleTimer->start();
}

void TCVSimPage::bExample_CVSClick() {
    ReadCVsimParams();
    TCVsimParam chosen;
    // The window calls this when adding or replacing a custom example. It can always supply the
    // settings, so it returns true.
    auto current = [this](TCVsimParam& p) {
        ReadCVsimParams();
        p = Simulation.CVsim;
        return true;
    };
    if (ExecCVsimExamples(Simulation.Examples, kCVSimPage, chosen, current)) {
        // The record is replaced first, because ShowCVsimParams takes its values from there. If
        // the window was closed without a choice, the page keeps its own settings.
        Simulation.CVsim = chosen;
        ShowCVsimParams();
    }
    // Restarted in both cases, since examples may have been added, changed or removed in the
    // window.
    Mech.ExampleTimer->start();
}

bool TCVSimPage::Calculate(analysis::TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph,
                           graphs::IAnalysisTrace* trace, bool) {
    return CalculateCVsim(graph, trace);
}

// Runs one simulation from the controls to the trace. True means that the result file was written;
// a failed validation, a stop, an error or a failed write gives false.
bool TCVSimPage::CalculateCVsim(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace) {
    // The progress callback lets events through, so another request can arrive in the middle of a
    // run and is turned away here.
    if (FRunning) return false;
    FRunning = true;
    EnableCVsimPage(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // `validated` is kept outside the try block because the labels at the end may use the grid
    // only if the settings passed.
    bool result = true, validated = false;
    TCVsimGrid grid;
    try {
        if (!graph) throw TCVsimError("No graph selected");
        graph->ClearCursorsAndTools();
        ReadCVsimParams();
        validated = ValidateCVsimParams(Simulation.CVsim);
        if (validated) {
            TCVsimDataIn in;
            TCVsimDataOut out;
            TCVsimParam& p = Simulation.CVsim;
            // Fills the grid and the input columns for time, potential and cycle that the
            // simulation and the file use.
            BuildCVScan(p, grid, in);
            // A simulation of an earlier run is replaced after one question, asked before the simulation
            // starts (Cancel ends it before any work).
            const std::string fileName = analysis::SimulatedFileName(foundation::kToolCVsim);
            if (!analysis::MayWriteResultFile(fileName,
                                              !analysis::OverwritesWithoutAsking(foundation::kToolCVsim)))
                throw TCVsimStopped{};
            // The points done show in the points label; the graph may go meanwhile, which stops the run.
            const graphs::TAnalysisGraphRef watched(graph);
            // The elapsed time limits how often the label is redrawn and events are processed, so
            // frequent progress calls do not slow the simulation much.
            QElapsedTimer shown;
            shown.start();
            auto progress = [&](int32_t done, int32_t total) {
                if (shown.elapsed() >= kCVsimProgressMs) {
                    lN_CVS->setText(QString("%1 / %2").arg(done).arg(total));
                    // Events can close the graph, which is why the check that it still exists
                    // comes after this and runs at each call, also between two updates.
                    QApplication::processEvents();
                    shown.restart();
                }
                return analysis::GraphStillShows(watched, nullptr);
            };
            // A false result means the run was stopped, and the throw skips writing the file. The
            // shared cleanup below still takes place.
            if (!SimulateCV(p, grid, TCVnoise{p.AddNoise, p.INoise, p.EweNoise, NoiseSeed}, out, in,
                            progress))
                throw TCVsimStopped{};
            std::vector<int> vars;
            std::vector<std::vector<double>> columns;
            CVsimFileColumns(in, out, p.Mechanism, vars, columns);
            if (analysis::WriteResultFile(fileName, vars, columns, false)) {
                // Set only after a successful write, so the session does not point to a file that
                // this run failed to write.
                Session.Results.LastResultFile = fileName;
                ShowSimulatedTrace(Session.Targets(), graph, trace, datafiles::kVarI_mA, fileName);
            } else {
                result = false;
            }
        } else {
            result = false;
        }
    } catch (const TCVsimStopped&) {
        result = false; // the graph went (nothing to show it on), or the earlier file is kept
    } catch (const std::exception& e) {
        // The text gets its mark here: the missing graph above reads "No graph selected !".
        foundation::MsgBoxW(std::string(e.what()) + " !", kCVsimRunErrorCaption);
        result = false;
    }
    // Placed after the handlers, so a stopped run also replaces the "done / total" text left by
    // the progress callback with the plain count.
    if (validated) ShowSamplingLabels(grid, "");
    QApplication::restoreOverrideCursor();
    // Lowered before the page is enabled again, so handlers that look at FRunning see the run as
    // finished.
    FRunning = false;
    EnableCVsimPage(true);
    return result;
}

// Arranges the simulation results as file columns. vars[i] names the content of columns[i], so
// both lists must grow together and in the same order.
void CVsimFileColumns(const TCVsimDataIn& in, const TCVsimDataOut& out, const std::string& mechanism,
                      std::vector<int>& vars, std::vector<std::vector<double>>& columns) {
    // The total current is filled only in some runs. When it is empty, the faradaic current serves
    // as the current column, and the separate faradaic and charging columns are left out.
    const bool total = !out.Total.empty();
    vars = {datafiles::kVarTime_s, datafiles::kVarEwe_V, datafiles::kVarI_mA};
    columns = {in.Time, in.Ewe, total ? out.Total : out.Faradaic};
    if (total) {
        std::vector<double> charging(out.Total.size());
        // Charging is what remains of the total: 1.2 mA in all with 1.0 mA faradaic leaves 0.2 mA.
        // Faradaic therefore has to be at least as long as Total.
        for (size_t i = 0; i < charging.size(); ++i)
            charging[i] = out.Total[i] - out.Faradaic[i];
        vars.insert(vars.end(), {kCVVarFaradaic, kCVVarCharging});
        columns.push_back(out.Faradaic);
        columns.push_back(std::move(charging));
    }
    vars.push_back(datafiles::kVarCycleNumber);
    columns.push_back(in.Cycle);
    const int nE = std::min<int>(CountElectronTransfers(mechanism), kCVMaxSteps);
    // A chain of nE steps has nE + 1 species, hence the <=. "EE" gives three concentration
    // columns, with variables 198, 199 and 200.
    for (int s = 0; s <= nE; ++s) {
        vars.push_back(kCVVarFirstConcentration + s);
        columns.push_back(out.Concentrations[static_cast<size_t>(s)]);
    }
    // The file holds as many points as its shortest column.
    size_t n = columns.front().size();
    // Columns of 1000, 1000 and 998 values are cut to 998, so each row of the file has a value in
    // every column.
    for (const auto& c : columns)
        n = std::min(n, c.size());
    for (auto& c : columns)
        c.resize(n);
}

// Shows a result file on the graph. If the graph already contains the file, its data are reloaded
// wherever it is shown; otherwise a trace is added. Without a graph, or when the file cannot be
// opened, nothing changes.
void ShowSimulatedTrace(graphs::IAnalysisTargets& targets, graphs::IAnalysisGraph* graph,
                        graphs::IAnalysisTrace* trace, int yVar, const std::string& fileName) {
    if (!graph) return;
    if (graph->ContainsFile(fileName)) {
        targets.ReloadFileEverywhere(fileName);
    } else {
        foundation::TFileVarRec vars;
        foundation::TDataFileRec file;
        if (!datafiles::OpenFileData(fileName, vars, file)) return;
        graphs::TTraceParams params;
        if (trace) {
            // The new trace takes over the settings of the given trace, so both are drawn with the
            // same variables. Without one, the potential is plotted on X and `yVar` on Y.
            params = trace->GetInfo();
        } else {
            params.XVar = static_cast<uint16_t>(datafiles::kVarEwe_V);
            params.YVar = static_cast<uint16_t>(yVar);
        }
        graph->AddTrace(vars, file, params, trace == nullptr, true);
        uint8_t x = 0, y1 = 0, y2 = 0;
        graph->GetAxisProcesses(x, y1, y2);
        // A process on X or on the first Y axis resets all three axes, and the traces are then
        // refreshed. One on the second Y axis alone does not lead to a reset.
        if (x != 0 || y1 != 0) {
            graph->SetAxisProcesses(0, 0, 0);
            graph->RefreshTraces();
        }
    }
    // Equal scaling is turned off first, so that the automatic scaling after it can fit each axis
    // on its own.
    if (graph->GetEqualScale()) graph->SetEqualScale(false);
    graph->AutoScaleAll();
}

analysis::TTextLines TCVSimPage::ResultsText(const std::string& date) const {
    // The method is const for its callers but still has to bring the record up to date with the
    // controls, otherwise the text could miss recent edits.
    const_cast<TCVSimPage*>(this)->ReadCVsimParams();
    analysis::TTextLines lines{analysis::ResultsHeader("CV sim", date)};
    CVsimParamsToText(Simulation.CVsim, lines, kCVSimPage);
    lines.emplace_back();
    return lines;
}

bool TCVSimPage::StoreSettings() {
    // Edits that are waiting for the timer are not in the record yet, so it is read before it is
    // copied to the settings.
    ReadCVsimParams();
    auto& s = Session.Settings.CVsim;
    MechanismToSettings(Simulation.CVsim, s.Mechanism);
    ScanToSettings(Simulation.CVsim, s.Scan);
    return true;
}

void TCVSimPage::LoadSettings() {
    const auto& s = Session.Settings.CVsim;
    MechanismFromSettings(s.Mechanism, Simulation.CVsim);
    ScanFromSettings(s.Scan, Simulation.CVsim);
    // The old label belongs to the previous settings. It stays empty until a later search finds a
    // match for the loaded ones.
    Mech.lExample->clear();
    // Both parts of the record have to be loaded before this call, because it shows them together
    // and then reads the controls back.
    ShowCVsimParams();
    Mech.PageControl->setCurrentIndex(0);
}

} // namespace lu::simulation
