/*
 * Lets the user set up a simulated corrosion measurement, writes it to a data file and shows that
 * file on the graph. The edits hold the working settings: GetCorrSimSettings and
 * SetCorrSimSettings move them to and from a settings record, which StoreSettings and LoadSettings
 * tie to the session. The index of the output box chooses the parameter page, the formula, the
 * noise unit and the graph variables. Calculate checks the settings, clears unsuitable traces,
 * runs the simulation and passes the file to ShowWrittenFile.
 */
#include "analysis/ui/CorrosionSimPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <stdexcept>

#include "analysis/CorrosionSim.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/AxisProcesses.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::analysis {

using foundation::TNumEdit;
using graphs::IAnalysisGraph;
using graphs::IAnalysisTrace;
using platform::FromWin1252;

namespace {

// Limit for the size of a value in either direction; the edits accept negative input, so judging
// the values is left to CheckCorrSimSettings.
constexpr double kCorrEditLimit = 1e12;
constexpr uint8_t kCorrMicroAmp = 2; // Icorr and its noise are in µA
// The order has to match the output constants and the pages added to the stacked widget, since one
// index serves all three.
const char* const kCorrOutputNames[] = {"LP", "VASP", "CASP"};

// Creates an edit with the page's common limits. Zero digits makes it a whole-number edit, as for
// the number of points.
TNumEdit* CorrNumEdit(QWidget* parent, const char* name, int digits) {
    auto* edit = new TNumEdit(parent);
    edit->setObjectName(name);
    edit->ValueReal = digits > 0;
    edit->SetValueDigits(static_cast<uint8_t>(digits));
    edit->SetMaxValue(kCorrEditLimit);
    edit->SetMinValue(-kCorrEditLimit);
    edit->setMinimumWidth(80);
    return edit;
}

// True if an equivalent of id is in the list, not only id itself; an empty list matches nothing.
bool CorrVarListed(const std::vector<int>& ids, int id) {
    for (int v : ids)
        if (graphs::AreEquivVars(v, id)) return true;
    return false;
}

} // namespace

// Keeps a trace only if both its variables are listed. The trace pointer is taken by reference
// because the caller's trace may be among those removed; it is then null on return and must be
// tested before use.
void RemoveIncompatibleTraces(IAnalysisGraph* graph, IAnalysisTrace*& trace, const std::vector<int>& xVars,
                              const std::vector<int>& yVars) {
    if (!graph || !graph->Setup()) return;
    // Runs backwards, so that removing a trace does not shift the index of those still to be
    // visited.
    for (int i = graph->TraceCount() - 1; i >= 0; --i) {
        IAnalysisTrace* t = graph->TraceAt(i);
        const graphs::TTraceParams info = t->GetInfo();
        if (CorrVarListed(xVars, info.XVar) && CorrVarListed(yVars, info.YVar)) continue;
        // Cleared before the removal, so the caller is not left with a pointer to a trace the
        // graph has dropped.
        if (t == trace) trace = nullptr;
        graph->RemoveTrace(t);
    }
}

// Brings a freshly written file onto the graph and returns its trace, or null if there is no graph
// or the file cannot be opened. xVar and yVar are used only for a new trace without a template.
IAnalysisTrace* ShowWrittenFile(graphs::IAnalysisTargets& targets, IAnalysisGraph* graph,
                                const std::string& fileName, IAnalysisTrace* templateTrace, int xVar,
                                int yVar, bool simulation) {
    if (!graph) return nullptr;
    IAnalysisTrace* shown = nullptr;
    // A file already on the graph is reloaded, so that repeated runs into the same file do not add
    // a second trace.
    if (graph->ContainsFile(fileName)) {
        targets.ReloadFile(fileName, graph);
        shown = graph->FindFileTrace(fileName);
    } else {
        datafiles::TFileVarRec vars;
        datafiles::TDataFileRec rec;
        if (!datafiles::OpenFileData(fileName, vars, rec)) return nullptr;
        graphs::TTraceParams info;
        // A template passes on its whole trace record, not just the two variables.
        if (templateTrace) {
            info = templateTrace->GetInfo();
        } else {
            info.XVar = static_cast<uint16_t>(xVar);
            info.YVar = static_cast<uint16_t>(yVar);
        }
        shown = graph->AddTrace(vars, rec, info, true, false);
        if (simulation && graph->Setup()) {
            const graphs::TGraphSetup& setup = *graph->Setup();
            // A logarithmic or other processed axis left from earlier traces would distort the
            // simulated curve, so processing is switched off on the axes, and only when X or Y1
            // has any.
            if (setup.XAxis.ProcessID != graphs::kProcessNone ||
                setup.Y1Axis.ProcessID != graphs::kProcessNone) {
                graph->SetAxisProcesses(graphs::kProcessNone, graphs::kProcessNone, graphs::kProcessNone);
                graph->RefreshTraces();
            }
        }
    }
    // Runs for reloaded files too, as new settings may give a quite different range. Equal scaling
    // is released first because it would tie the two axes together while they are fitted to the
    // data.
    if (simulation && graph->Setup()) {
        if (graph->GetEqualScale()) graph->SetEqualScale(false);
        graph->AutoScaleAll();
    }
    return shown;
}

// Builds the three groups and connects them. Default settings are applied at the very end, since
// that step writes to nearly all the widgets created here.
TCorrSimPage::TCorrSimPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolCorrSim, parent) {
    gbParam_CS = new QGroupBox("Parameters", this);
    gbParam_CS->setObjectName("gbParam_CS");
    auto* params = new QFormLayout(gbParam_CS);
    neEcorr_CS = CorrNumEdit(gbParam_CS, "neEcorr_CS", 3);
    neIcorr_CS = CorrNumEdit(gbParam_CS, "neIcorr_CS", 3);
    params->addRow("Ecorr (mV) :", neEcorr_CS);
    params->addRow(FromWin1252("Icorr (" + foundation::CurrentUnitName(kCorrMicroAmp) + ") :"), neIcorr_CS);
    auto* radios = new QHBoxLayout;
    rbUseBeta_CS = new QRadioButton(QString::fromUtf8("use βa, βc"), gbParam_CS);
    rbUseBeta_CS->setObjectName("rbUseBeta_CS");
    rbUseB_CS = new QRadioButton("use ba, bc", gbParam_CS);
    rbUseB_CS->setObjectName("rbUseB_CS");
    radios->addWidget(rbUseBeta_CS);
    radios->addWidget(rbUseB_CS);
    params->addRow(radios);
    // The pointers come in by reference, so one call creates a coefficient's name, edit and unit
    // and stores them in the members. The texts are only a start: UseBetaChanged rewrites them for
    // the chosen form.
    auto coefficientRow = [&](QLabel*& name, TNumEdit*& edit, QLabel*& unit, const char* label,
                              const char* editName, const char* nameName, const char* unitName) {
        name = new QLabel(QString::fromUtf8(label), gbParam_CS);
        name->setObjectName(nameName);
        edit = CorrNumEdit(gbParam_CS, editName, 3);
        unit = new QLabel("mV", gbParam_CS);
        unit->setObjectName(unitName);
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(unit);
        params->addRow(name, row);
    };
    coefficientRow(lBa_CS, neBa_CS, lUnitBa_CS, "βa :", "neBa_CS", "lBa_CS", "lUnitBa_CS");
    coefficientRow(lBc_CS, neBc_CS, lUnitBc_CS, "βc :", "neBc_CS", "lBc_CS", "lUnitBc_CS");
    imgFormula_CS = new QLabel(gbParam_CS);
    imgFormula_CS->setObjectName("imgFormula_CS");
    params->addRow(imgFormula_CS);
    Layout->addWidget(gbParam_CS);

    gbOutput_CS = new QGroupBox("Output", this);
    gbOutput_CS->setObjectName("gbOutput_CS");
    auto* output = new QFormLayout(gbOutput_CS);
    cmbOutput_CS = new QComboBox(gbOutput_CS);
    cmbOutput_CS->setObjectName("cmbOutput_CS");
    for (const char* name : kCorrOutputNames)
        cmbOutput_CS->addItem(name);
    output->addRow("output :", cmbOutput_CS);
    nbOuputParam_CS = new QStackedWidget(gbOutput_CS);
    nbOuputParam_CS->setObjectName("nbOuputParam_CS");
    // Adds one page to the stack. Pages are numbered in the order of these calls, which therefore
    // has to stay LP, VASP, CASP.
    auto page = [&](const char* name) {
        auto* w = new QWidget(nbOuputParam_CS);
        w->setObjectName(name);
        nbOuputParam_CS->addWidget(w);
        return new QFormLayout(w);
    };
    QFormLayout* lp = page("I vs Ewe, linear scan");
    // The edit starts as a child of the stack, and addRow moves it under its own page, so it is
    // hidden and shown with that page.
    nedE_CS = CorrNumEdit(nbOuputParam_CS, "nedE_CS", 3);
    lp->addRow("Ecorr +/- : (mV)", nedE_CS);
    QFormLayout* vasp = page("Rp vs Va");
    neVaMin_CS = CorrNumEdit(nbOuputParam_CS, "neVaMin_CS", 3);
    neVaMax_CS = CorrNumEdit(nbOuputParam_CS, "neVaMax_CS", 3);
    vasp->addRow("Va min : (mV)", neVaMin_CS);
    vasp->addRow("Va max : (mV)", neVaMax_CS);
    QFormLayout* casp = page("I vs. Ewe, Ewe sinusoidal");
    neE0_CS = CorrNumEdit(nbOuputParam_CS, "neE0_CS", 3);
    nefs_CS = CorrNumEdit(nbOuputParam_CS, "nefs_CS", 3);
    casp->addRow("Va : (mV)", neE0_CS);
    casp->addRow("fs : (Hz)", nefs_CS);
    imgFormula2_CS = new QLabel(QString::fromUtf8("Ewe = Ecorr + Va sin(2π fs t)"), nbOuputParam_CS);
    imgFormula2_CS->setObjectName("imgFormula2_CS");
    casp->addRow(imgFormula2_CS);
    output->addRow(nbOuputParam_CS);
    neNbPts_CS = CorrNumEdit(gbOutput_CS, "neNbPts_CS", 0);
    output->addRow("points :", neNbPts_CS);
    Layout->addWidget(gbOutput_CS);

    gbNoise_CS = new QGroupBox("Noise", this);
    gbNoise_CS->setObjectName("gbNoise_CS");
    auto* noise = new QFormLayout(gbNoise_CS);
    cbAddNoise_CS = new QCheckBox("add noise", gbNoise_CS);
    cbAddNoise_CS->setObjectName("cbAddNoise_CS");
    noise->addRow(cbAddNoise_CS);
    neNoiseLevel_CS = CorrNumEdit(gbNoise_CS, "neNoiseLevel_CS", 3);
    lNoiseUnit_CS = new QLabel(FromWin1252(foundation::CurrentUnitName(kCorrMicroAmp)), gbNoise_CS);
    lNoiseUnit_CS->setObjectName("lNoiseUnit_CS");
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(neNoiseLevel_CS);
    levelRow->addWidget(lNoiseUnit_CS);
    noise->addRow("level :", levelRow);
    // Wraps the Ewe noise row in a widget of its own, so that OutputChanged can hide caption, edit
    // and unit in one call.
    pEweNoiseLevel = new QWidget(gbNoise_CS);
    pEweNoiseLevel->setObjectName("pEweNoiseLevel");
    auto* eweRow = new QHBoxLayout(pEweNoiseLevel);
    eweRow->setContentsMargins(0, 0, 0, 0);
    eweRow->addWidget(new QLabel("Ewe level :", pEweNoiseLevel));
    neNoiseLevelEwe_CS = CorrNumEdit(pEweNoiseLevel, "neNoiseLevelEwe_CS", 3);
    eweRow->addWidget(neNoiseLevelEwe_CS);
    eweRow->addWidget(new QLabel("mV", pEweNoiseLevel));
    noise->addRow(pEweNoiseLevel);
    Layout->addWidget(gbNoise_CS);
    Layout->addStretch(1);

    // The signals clicked and activated come from the user only. Setting the buttons or the box
    // from code does not raise them, so the handlers cannot call themselves, and code that changes
    // the selection has to refresh the page itself.
    connect(rbUseBeta_CS, &QRadioButton::clicked, this, [this] { UseBetaChanged(true, true); });
    connect(rbUseB_CS, &QRadioButton::clicked, this, [this] { UseBetaChanged(false, true); });
    connect(cmbOutput_CS, &QComboBox::activated, this, [this] { OutputChanged(); });
    SetCorrSimSettings(TCorrSimSettings{});
}

// Switches between the two forms of the Tafel coefficients. With converting false the numbers are
// left alone, which is right when they have just been loaded in the form named by useBeta.
void TCorrSimPage::UseBetaChanged(bool useBeta, bool converting) {
    // The coefficients are converted only when their form changes: the shown form picked again keeps them.
    const bool changed = useBeta != ShownBeta;
    ShownBeta = useBeta;
    // Set before OutputChanged is called, because that method reads this button to choose the
    // formula.
    rbUseBeta_CS->setChecked(useBeta);
    rbUseB_CS->setChecked(!useBeta);
    lBa_CS->setText(QString::fromUtf8(useBeta ? "βa :" : "ba :"));
    lBc_CS->setText(QString::fromUtf8(useBeta ? "βc :" : "bc :"));
    lUnitBa_CS->setText(useBeta ? "mV" : "V-1");
    lUnitBc_CS->setText(useBeta ? "mV" : "V-1");
    if (converting && changed) {
        // The two formulas agree when b = ln 10 / beta, so 120 mV corresponds to 2.3026 / 0.12 =
        // 19.19 V-1. One function serves both directions, as the relation is its own inverse. Zero
        // and negative entries stay as they are, because the division has no useful result for
        // them.
        for (TNumEdit* e : {neBa_CS, neBc_CS})
            if (e->Value() > 0) e->SetValue(ConvertBetaForm(e->Value()));
    }
    OutputChanged();
}

// Brings everything that depends on the output, and on the form of the coefficients, into line
// with the present selection.
void TCorrSimPage::OutputChanged() {
    // An empty selection has index -1 and is treated as the first output.
    const int output = std::clamp(cmbOutput_CS->currentIndex(), 0, 2);
    nbOuputParam_CS->setCurrentIndex(output);
    // The formula for Rp is written with ka and kc and is the same for both coefficient forms; the
    // current formulas differ, so the buttons decide between them.
    if (output == kCorrOutputVASP)
        imgFormula_CS->setText(QString::fromUtf8("Rp = Va / (2 Icorr (I₁(ka Va) + I₁(kc Va)))"));
    else if (rbUseBeta_CS->isChecked())
        imgFormula_CS->setText(QString::fromUtf8("I = Icorr (10^((E−Ecorr)/βa) − 10^(−(E−Ecorr)/βc))"));
    else
        imgFormula_CS->setText(QString::fromUtf8("I = Icorr (exp(ba (E−Ecorr)) − exp(−bc (E−Ecorr)))"));
    // The noise is in the unit of Icorr (its name in ASCII while the micro sign is not written).
    lNoiseUnit_CS->setText(
        output == kCorrOutputVASP ? QString("Ohm") : FromWin1252(foundation::CurrentUnitName(kCorrMicroAmp)));
    // Only the sinusoidal output simulates a noisy Ewe; the others show a single noise level.
    imgFormula2_CS->setVisible(output == kCorrOutputCASP);
    pEweNoiseLevel->setVisible(output == kCorrOutputCASP);
}

// Reads the edits without judging them. Ba and Bc are passed in the form shown, so UseBeta has to
// travel with them to tell mV from V-1.
void TCorrSimPage::GetCorrSimSettings(TCorrSimSettings& s) const {
    s.Ecorr = static_cast<float>(neEcorr_CS->Value());
    s.Icorr = static_cast<float>(neIcorr_CS->Value());
    s.UseBeta = rbUseBeta_CS->isChecked();
    s.Ba = static_cast<float>(neBa_CS->Value());
    s.Bc = static_cast<float>(neBc_CS->Value());
    s.Output = std::clamp(cmbOutput_CS->currentIndex(), 0, 2);
    s.dE = static_cast<float>(nedE_CS->Value());
    s.VaMin = static_cast<float>(neVaMin_CS->Value());
    s.VaMax = static_cast<float>(neVaMax_CS->Value());
    s.E0 = static_cast<float>(neE0_CS->Value());
    s.fs = static_cast<float>(nefs_CS->Value());
    // Rounds to the nearest whole number instead of cutting off.
    s.NbPts = static_cast<int32_t>(std::lround(neNbPts_CS->Value()));
    s.AddNoise = cbAddNoise_CS->isChecked();
    s.NoiseLevel = static_cast<float>(neNoiseLevel_CS->Value());
    s.EweNoiseLevel = static_cast<float>(neNoiseLevelEwe_CS->Value());
}

// Fills the edits through the silent setter, then updates the dependent parts once at the end.
void TCorrSimPage::SetCorrSimSettings(const TCorrSimSettings& s) {
    neEcorr_CS->SetValueNoBeep(s.Ecorr);
    neIcorr_CS->SetValueNoBeep(s.Icorr);
    neBa_CS->SetValueNoBeep(s.Ba);
    neBc_CS->SetValueNoBeep(s.Bc);
    nedE_CS->SetValueNoBeep(s.dE);
    neVaMin_CS->SetValueNoBeep(s.VaMin);
    neVaMax_CS->SetValueNoBeep(s.VaMax);
    neE0_CS->SetValueNoBeep(s.E0);
    nefs_CS->SetValueNoBeep(s.fs);
    neNbPts_CS->SetValueNoBeep(s.NbPts);
    cbAddNoise_CS->setChecked(s.AddNoise);
    neNoiseLevel_CS->SetValueNoBeep(s.NoiseLevel);
    neNoiseLevelEwe_CS->SetValueNoBeep(s.EweNoiseLevel);
    cmbOutput_CS->setCurrentIndex(std::clamp(s.Output, 0, 2));
    // Has to stay last: it ends in OutputChanged, which reads the output selected just above.
    // False prevents a conversion, since Ba and Bc already have the form that s.UseBeta names.
    UseBetaChanged(s.UseBeta, false);
}

// Accepts whatever the edits hold; the check for usable values is made in Calculate.
bool TCorrSimPage::StoreSettings() {
    GetCorrSimSettings(Session.Settings.CorrSim);
    return true;
}

void TCorrSimPage::LoadSettings() {
    SetCorrSimSettings(Session.Settings.CorrSim);
}

// Describes the settings rather than results, as the simulation's outcome is its data file. Only
// the parameters of the selected output are listed.
TTextLines TCorrSimPage::ResultsText(const std::string& date) const {
    const bool beta = rbUseBeta_CS->isChecked();
    const std::string unit = beta ? " mV" : " V-1";
    TTextLines list{ResultsHeader("Corr. sim.", date), "parameters:"};
    list.push_back("   Ecorr : " + neEcorr_CS->Text() + " mV");
    list.push_back("   Icorr : " + neIcorr_CS->Text() + " " + foundation::CurrentUnitName(kCorrMicroAmp));
    list.push_back(beta ? "   use Beta a and Beta c" : "   use ba and bc");
    list.push_back((beta ? "   Beta a : " : "   ba : ") + neBa_CS->Text() + unit);
    list.push_back((beta ? "   Beta c : " : "   bc : ") + neBc_CS->Text() + unit);
    list.push_back("output:");
    const int output = std::clamp(cmbOutput_CS->currentIndex(), 0, 2);
    list.push_back(std::string("   ") + kCorrOutputNames[output]);
    if (output == kCorrOutputLP) {
        list.push_back("   Ecorr +/- : " + nedE_CS->Text() + " mV");
    } else if (output == kCorrOutputVASP) {
        list.push_back("   Va min : " + neVaMin_CS->Text() + " mV");
        list.push_back("   Va max : " + neVaMax_CS->Text() + " mV");
    } else {
        list.push_back("   E0 : " + neE0_CS->Text() + " mV");
        list.push_back("   fs : " + nefs_CS->Text() + " Hz");
    }
    list.push_back("   NbPts : " + neNbPts_CS->Text());
    list.push_back("noise:");
    list.push_back(std::string("   add noise : ") + (cbAddNoise_CS->isChecked() ? "x" : " "));
    // The unit is read from the label, so it follows the output: Ohm for VASP, the current unit
    // for the others.
    std::string level = "   noise level : " + neNoiseLevel_CS->Text() + " " + LabelText(lNoiseUnit_CS);
    // The Ewe noise goes on the same line, set apart by 18 spaces.
    if (output == kCorrOutputCASP) level += std::string(18, ' ') + neNoiseLevelEwe_CS->Text() + " mV";
    list.push_back(level);
    list.emplace_back();
    return list;
}

// Locks or unlocks the window's buttons together with the three groups, so that settings cannot
// change during a run.
void TCorrSimPage::EnableCorrSimControls(TTeeAnalysisFrm& window, bool enable) {
    window.EnableButtons(enable, Tool());
    for (QGroupBox* box : {gbParam_CS, gbOutput_CS, gbNoise_CS})
        foundation::EnableControlTree(box, enable);
}

// Returns true once the simulated file has been written. An exception is shown in a message box,
// while a run that ends without writing returns false silently.
bool TCorrSimPage::Calculate(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace, bool) {
    EnableCorrSimControls(window, false);
    // Unlocks the controls on every way out, including the early return and the caught exceptions.
    struct TRestore {
        TCorrSimPage* Page;
        TTeeAnalysisFrm& Window;
        ~TRestore() { Page->EnableCorrSimControls(Window, true); }
    } restore{this, window};
    try {
        if (!graph) throw std::runtime_error("No graph selected");
        graph->ClearCursorsAndTools();
        TCorrSimSettings s;
        // The run works on a local copy; the session's settings are written by StoreSettings, not
        // here.
        GetCorrSimSettings(s);
        const std::string refusal = CheckCorrSimSettings(s);
        if (!refusal.empty()) throw std::runtime_error(refusal);
        // Comes after the check, so refused settings leave the graph's traces in place. It may set
        // trace to null, in which case ShowWrittenFile falls back on the first X and Y variables
        // of the output.
        RemoveIncompatibleTraces(graph, trace, CorrSimXVariables(s.Output), CorrSimYVariables(s.Output));
        const std::string fileName = SimulatedFileName(foundation::kToolCorrSim);
        // A given seed restarts the generator before each run, so the same settings produce the
        // same noise. The negated flag tells the simulation whether a seed was fixed.
        if (NoiseSeed) Generator.Seed(*NoiseSeed);
        bool written = false;
        RunCorrosionSimulation(s, Generator, !NoiseSeed, fileName, written);
        if (!written) return false;
        // Recorded before the file is shown, so the session knows the result even if displaying it
        // throws.
        Session.Results.LastResultFile = fileName;
        ShowWrittenFile(Session.Targets(), graph, fileName, trace, CorrSimXVariables(s.Output).front(),
                        CorrSimYVariables(s.Output).front(), true);
        return true;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string(e.what()) + " !", kCorrSimCaption);
        return false;
    }
}

} // namespace lu::analysis
