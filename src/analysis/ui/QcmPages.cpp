/*
 * Builds two Qt pages around the response |Z| against frequency and turns their widgets into calls
 * of the numeric routines. Both pages read their edits into TQcmParams, compute a curve, write it
 * to a result file, record its name in Session.Results and show it on the graph. The fit page
 * first picks its points through PrepareQcmFit, and both its Calculate and its Minimize write
 * through SaveQcmTrace. Minimize repeats compute, write and show at each progress report, while
 * Session.QcmFitMinimizing keeps a second run out. Errors travel as exceptions to a message box;
 * TQcmQuietEnd ends a run without one.
 */
#include "analysis/ui/QcmPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/FitSums.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "foundation/LuUtils.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using foundation::TNumEdit;
using graphs::IAnalysisGraph;
using graphs::IAnalysisTrace;
using platform::FromWin1252;
using platform::ToWin1252;

namespace {

// LoadSettings puts these on the simulation page: 8 to 10 MHz in 500 points, linearly spaced, is a
// step of about 0.004 MHz. kQcmMHzItem is a position in the unit combos, so it has to follow any
// change in the order of their items.
constexpr double kQcmFirstMHz = 8, kQcmLastMHz = 10, kQcmPoints = 500, kQcmNoiseLevel = 0.01;
constexpr int kQcmMHzItem = 0;
// The two counts are doubles because they fill TNumEdit values; Minimize rounds what stands in the
// fields to int32_t.
constexpr double kQcmFtol = 1e-5, kQcmMaxEvaluations = 1000, kQcmRefresh = 1000;
constexpr float kQcmWaitSeconds = 0.5f;
// Entry i belongs to the letter 'B' + i, and the simulation page pairs the list by index with
// tB_QS to tF_QS. The values are kept as text because they go straight into line edits.
const char* const kQcmCoefficientDefaults[] = {"-6e-16", "9e-32", "-5.75e-16", "7.45e-32", "2.25e-48"};

// A failed write of the fitted curve ends Minimize without a further message.
struct TQcmQuietEnd {};

// The exponent flag picks one of two set-ups: true gives 4 digits and a range of -1e30 to 1e30,
// false gives 3 digits and a lower limit of 0. The value is set last, once format and limits are
// in place.
TNumEdit* QcmNumEdit(QWidget* parent, const char* name, bool exponent, double value) {
    auto* edit = new TNumEdit(parent);
    edit->setObjectName(name);
    edit->ValueReal = true;
    edit->ValueExp = exponent;
    edit->SetValueDigits(exponent ? 4 : 3);
    edit->SetMaxValue(1e30);
    edit->SetMinValue(exponent ? -1e30 : 0);
    edit->SetValueNoBeep(value);
    return edit;
}

QComboBox* QcmCombo(QWidget* parent, const char* name, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

// Shared by the coefficients, Chi2 and rtol, so that they carry the same precision on the page
// and, through LabelText, in the report.
std::string QcmSignificant(double v) {
    return foundation::FormatSignificant(v, 4, true);
}

} // namespace

// ---- QCM Sim ---------------------------------------------------------------------------------------

TQcmSimPage::TQcmSimPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolQcmSim, parent) {
    auto* params = new QGroupBox("Parameters", this);
    auto* grid = new QGridLayout(params);
    // The two radio buttons exclude each other because they have the same parent, which is Qt's
    // default rule; under different parents both could be on. Calculate looks only at
    // rbUseBCDEF_QS and takes the other choice when it is off.
    rbUseEiRRsLCsCp_QS = new QRadioButton("Use Ei, R, Rs, L, Cs and Cp", params);
    rbUseEiRRsLCsCp_QS->setObjectName("rbUseEiRRsLCsCp_QS");
    rbUseEiRRsLCsCp_QS->setChecked(true);
    rbUseBCDEF_QS = new QRadioButton("Use B, C, D, E, F (and Ei)", params);
    rbUseBCDEF_QS->setObjectName("rbUseBCDEF_QS");
    grid->addWidget(rbUseEiRRsLCsCp_QS, 0, 0, 1, 4);
    const char* names[] = {"Ei (V)", "R (Ohm)", "Rs (Ohm)", "L (H)", "Cs (F)", "Cp (F)"};
    // The three arrays run in step: index 2, for instance, creates nRs_QS beside "Rs (Ohm)" in
    // grid row 3. A new parameter needs an entry at the same place in each array, a higher loop
    // bound, and the rows from 7 on moved down.
    TNumEdit** edits[] = {&nEi_QS, &nR_QS, &nRs_QS, &nL_QS, &nCs_Qs, &nCp_QS};
    const char* editNames[] = {"nEi_QS", "nR_QS", "nRs_QS", "nL_QS", "nCs_Qs", "nCp_QS"};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(names[i], params), 1 + i, 0);
        *edits[i] = QcmNumEdit(params, editNames[i], true, 0);
        grid->addWidget(*edits[i], 1 + i, 1);
    }
    grid->addWidget(rbUseBCDEF_QS, 7, 0, 1, 4);
    QLineEdit** texts[] = {&tB_QS, &tC_QS, &tD_QS, &tE_QS, &tF_QS};
    const char* textNames[] = {"tB_QS", "tC_QS", "tD_QS", "tE_QS", "tF_QS"};
    for (int i = 0; i < 5; ++i) {
        // The letter runs from B at i = 0 to F at i = 4, on grid rows 8 to 12, which leaves row 13
        // for the check box.
        grid->addWidget(new QLabel(QString(QChar('B' + i)) + " =", params), 8 + i, 0);
        *texts[i] = new QLineEdit(kQcmCoefficientDefaults[i], params);
        (*texts[i])->setObjectName(textNames[i]);
        grid->addWidget(*texts[i], 8 + i, 1);
    }
    cbNormalize_QS = new QCheckBox("Noramlize", params);
    cbNormalize_QS->setObjectName("cbNormalize_QS");
    grid->addWidget(cbNormalize_QS, 13, 0, 1, 2);
    Layout->addWidget(params);

    auto* freq = new QGroupBox("Frequencies", this);
    n_fi_QS = QcmNumEdit(freq, "n_fi_QS", false, kQcmFirstMHz);
    n_ff_QS = QcmNumEdit(freq, "n_ff_QS", false, kQcmLastMHz);
    n_N_QS = QcmNumEdit(freq, "n_N_QS", false, 1);
    // The number of points is whole, so the real-number format set by QcmNumEdit is taken back
    // here.
    n_N_QS->ValueReal = false;
    n_N_QS->SetValueDigits(0);
    // BuildFrequencyListGrid hands the four combos back through list. The members stay null until
    // they are copied from it, so nothing that calls Range or LoadSettings may come earlier.
    TFrequencyListControls list;
    freq->setLayout(BuildFrequencyListGrid(freq, n_fi_QS, n_ff_QS, n_N_QS,
                                           {"c_Unit_fi_QS", "c_Unit_ff_QS", "cb_N_opt_QS", "cb_lin_log_QS"},
                                           list));
    c_Unit_fi_QS = list.UnitFi;
    c_Unit_ff_QS = list.UnitFf;
    cb_N_opt_QS = list.NOption;
    cb_lin_log_QS = list.Spacing;
    Layout->addWidget(freq);

    auto* noise = new QFormLayout;
    cbAddNoise_QS = new QCheckBox("Add noise", this);
    cbAddNoise_QS->setObjectName("cbAddNoise_QS");
    neNoiseLevel_QS = QcmNumEdit(this, "neNoiseLevel_QS", false, 0.1);
    noise->addRow(cbAddNoise_QS, neNoiseLevel_QS);
    Layout->addLayout(noise);
    Layout->addStretch(1);
}

// A default-built TQcmParams is the source of the six parameter values, so new defaults belong in
// that type. The B to F texts and the choice between the two parameter sets are left as they
// stand, while the noise level goes from the constructor's 0.1 to 0.01.
void TQcmSimPage::LoadSettings() {
    n_fi_QS->SetValueNoBeep(kQcmFirstMHz);
    n_ff_QS->SetValueNoBeep(kQcmLastMHz);
    c_Unit_fi_QS->setCurrentIndex(kQcmMHzItem);
    c_Unit_ff_QS->setCurrentIndex(kQcmMHzItem);
    n_N_QS->SetValueNoBeep(kQcmPoints);
    cb_N_opt_QS->setCurrentIndex(kFreqFromFiToFf);
    cb_lin_log_QS->setCurrentIndex(kFreqLinearSpacing);
    const TQcmParams p;
    nEi_QS->SetValueNoBeep(p.Ei);
    nR_QS->SetValueNoBeep(p.R);
    nRs_QS->SetValueNoBeep(p.Rs);
    nL_QS->SetValueNoBeep(p.L);
    nCs_Qs->SetValueNoBeep(p.Cs);
    nCp_QS->SetValueNoBeep(p.Cp);
    cbAddNoise_QS->setChecked(false);
    neNoiseLevel_QS->SetValueNoBeep(kQcmNoiseLevel);
}

TQcmParams TQcmSimPage::Params() const {
    TQcmParams p;
    p.Ei = nEi_QS->Value();
    p.R = nR_QS->Value();
    p.Rs = nRs_QS->Value();
    p.L = nL_QS->Value();
    p.Cs = nCs_Qs->Value();
    p.Cp = nCp_QS->Value();
    return p;
}

TQcmCoefficients TQcmSimPage::CoefficientTexts() const {
    // The returned list is positional, so its order B, C, D, E, F has to match the fields of
    // TQcmCoefficients. The texts are parsed anew on each call, so an edit counts from the next
    // calculation on.
    auto value = [](const QLineEdit* e) { return foundation::StrToFloatOrZero(ToWin1252(e->text())); };
    return {value(tB_QS), value(tC_QS), value(tD_QS), value(tE_QS), value(tF_QS)};
}

TFrequencyRange TQcmSimPage::Range() const {
    TFrequencyRange range;
    range.Fi = n_fi_QS->Value();
    range.Ff = n_ff_QS->Value();
    range.FiUnit = ToWin1252(c_Unit_fi_QS->currentText());
    range.FfUnit = ToWin1252(c_Unit_ff_QS->currentText());
    range.N = n_N_QS->Value();
    // Whatever is not kFreqFromFiToFf becomes kFreqPerDecade, including the -1 that Qt returns for
    // a combo without a current item. The spacing is treated the same way, so the range leaves
    // here with one of two known values in each field.
    range.PointsOption = cb_N_opt_QS->currentIndex() == kFreqFromFiToFf ? kFreqFromFiToFf : kFreqPerDecade;
    range.Spacing =
        cb_lin_log_QS->currentIndex() == kFreqLinearSpacing ? kFreqLinearSpacing : kFreqLogSpacing;
    return range;
}

// Returns true only after the file has been written and handed to the graph. A refusal from
// CalculateQcm is thrown, so it gets the same frame as the other errors, as in "QCM sim error : no
// graph selected !". An empty refusal with written still false ends the call without a message.
bool TQcmSimPage::Calculate(TTeeAnalysisFrm&, IAnalysisGraph* graph, IAnalysisTrace* trace, bool autoCalc) {
    try {
        if (!graph) throw std::runtime_error("no graph selected");
        graph->ClearCursorsAndTools();
        TRandomGenerator* noise = nullptr;
        // With NoiseSeed set, the generator starts from the same seed at each run, so equal
        // settings repeat the same noise; otherwise it is reseeded each time. The pointer stays
        // null when the box is off, which tells CalculateQcm to add none.
        if (cbAddNoise_QS->isChecked()) {
            if (NoiseSeed)
                Generator.Seed(*NoiseSeed);
            else
                Generator.Reseed();
            noise = &Generator;
        }
        const TQcmCoefficients texts = CoefficientTexts();
        const std::string fileName = SimulatedFileName(foundation::kToolQcmSim);
        bool written = false;
        // A null coefficient pointer selects the six parameters. Params() is passed in both cases,
        // because Ei is still needed beside B to F.
        const std::string refusal =
            CalculateQcm(Params(), rbUseBCDEF_QS->isChecked() ? &texts : nullptr, Range(), noise,
                         neNoiseLevel_QS->Value(), fileName, !autoCalc, written);
        if (!refusal.empty()) throw std::runtime_error(refusal);
        if (!written) return false;
        Session.Results.LastResultFile = fileName;
        // A trace of other variables cannot lend its information to the response.
        IAnalysisTrace* shape = trace && trace->GetInfo().XVar == datafiles::kVarFreq_Hz &&
                                        trace->GetInfo().YVar == datafiles::kVarAbsZ_Ohm
                                    ? trace
                                    : nullptr;
        ShowWrittenFile(Session.Targets(), graph, fileName, shape, datafiles::kVarFreq_Hz,
                        datafiles::kVarAbsZ_Ohm, true);
        return true;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string("QCM sim error : ") + e.what() + " !", foundation::kProductCaption);
        return false;
    }
}

// ---- QCM Fit ---------------------------------------------------------------------------------------

TQcmFitPage::TQcmFitPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolQcmFit, parent) {
    gb_param_QF = new QGroupBox("Parameters", this);
    gb_param_QF->setObjectName("gb_param_QF");
    auto* grid = new QGridLayout(gb_param_QF);
    const char* names[] = {"Ei (V)", "R (Ohm)", "Rs (Ohm)", "L (H)", "Cs (F)", "Cp (F)"};
    TNumEdit** edits[] = {&nEi_QF, &nR_QF, &nRs_QF, &nL_QF, &nCs_QF, &nCp_QF};
    // The tick boxes say which parameters Minimize may vary. They are built unticked, and Minimize
    // refuses to run until at least one is on.
    QCheckBox** boxes[] = {&cbEi_QF, &cbR_QF, &cbRs_QF, &cbL_QF, &cbCs_QF, &cbCp_QF};
    const char* editNames[] = {"nEi_QF", "nR_QF", "nRs_QF", "nL_QF", "nCs_QF", "nCp_QF"};
    const char* boxNames[] = {"cbEi_QF", "cbR_QF", "cbRs_QF", "cbL_QF", "cbCs_QF", "cbCp_QF"};
    for (int i = 0; i < 6; ++i) {
        *boxes[i] = new QCheckBox(gb_param_QF);
        (*boxes[i])->setObjectName(boxNames[i]);
        grid->addWidget(*boxes[i], i, 0);
        grid->addWidget(new QLabel(names[i], gb_param_QF), i, 1);
        *edits[i] = QcmNumEdit(gb_param_QF, editNames[i], true, 0);
        grid->addWidget(*edits[i], i, 2);
    }
    bDefault_QF = new QPushButton("Default", gb_param_QF);
    bDefault_QF->setObjectName("bDefault_QF");
    grid->addWidget(bDefault_QF, 6, 2);
    QLabel** coefficients[] = {&lB_QF, &lC_QF, &lD_QF, &lE_QF, &lF_QF};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QString(QChar('B' + i)) + " =", gb_param_QF), 7 + i, 1);
        *coefficients[i] = new QLabel(kNotComputed, gb_param_QF);
        (*coefficients[i])->setObjectName(QString("l%1_QF").arg(QChar('B' + i)));
        grid->addWidget(*coefficients[i], 7 + i, 2);
    }
    Layout->addWidget(gb_param_QF);

    gb_Fit_QF = new QGroupBox("Fit", this);
    gb_Fit_QF->setObjectName("gb_Fit_QF");
    auto* fit = new QFormLayout(gb_Fit_QF);
    // The item order is the method number: Minimize passes the index on as options.Method, and it
    // is compared with kQcmSimplex, kQcmHeuristic and kQcmNlse. Moving an item without its
    // constant would run another method than the one displayed.
    cbMethod_QF = QcmCombo(gb_Fit_QF, "cbMethod_QF",
                           {"Randomize", "Heuristic", "Simplex", "NLSE", "Corr. Rs", "Corr L", "Corr Cs"});
    cbMethod_QF->setCurrentIndex(kQcmSimplex);
    fit->addRow("method :", cbMethod_QF);
    cbCalcWithBCDEF = new QCheckBox("calc. with B,C,D,E and F", gb_Fit_QF);
    cbCalcWithBCDEF->setObjectName("cbCalcWithBCDEF");
    fit->addRow(cbCalcWithBCDEF);
    n_ftol_QF = QcmNumEdit(gb_Fit_QF, "n_ftol_QF", true, kQcmFtol);
    n_nfuncmax_QF = QcmNumEdit(gb_Fit_QF, "n_nfuncmax_QF", false, kQcmMaxEvaluations);
    n_nfunc_refresh = QcmNumEdit(gb_Fit_QF, "n_nfunc_refresh", false, kQcmRefresh);
    for (TNumEdit* e : {n_nfuncmax_QF, n_nfunc_refresh}) {
        e->ValueReal = false;
        e->SetValueDigits(0);
    }
    fit->addRow("ftol :", n_ftol_QF);
    fit->addRow("nfuncmax :", n_nfuncmax_QF);
    fit->addRow("refresh every :", n_nfunc_refresh);
    Layout->addWidget(gb_Fit_QF);
    lChi2_QF = AddValueRow("Chi2 : ", "lChi2_QF", kNotComputed);
    lrtol_QF = AddValueRow("rtol : ", "lrtol_QF", kNotComputed);
    lnbIt_QF = AddValueRow("iterations : ", "lnbIt_QF", kNotComputed);
    lCalcTime_QF = AddValueRow("duration : ", "lCalcTime_QF", kNotComputed);
    Layout->addStretch(1);
    // Only the six values go back to their defaults; the ticks, the method and the limits of the
    // fit stay as set.
    connect(bDefault_QF, &QPushButton::clicked, this, [this] { SetQcmFitParams(TQcmParams{}); });
}

void TQcmFitPage::LoadSettings() {
    SetQcmFitParams(TQcmParams{});
}

TQcmParams TQcmFitPage::GetQcmFitParams() const {
    TQcmParams p;
    p.Ei = nEi_QF->Value();
    p.R = nR_QF->Value();
    p.Rs = nRs_QF->Value();
    p.L = nL_QF->Value();
    p.Cs = nCs_QF->Value();
    p.Cp = nCp_QF->Value();
    return p;
}

void TQcmFitPage::SetQcmFitParams(const TQcmParams& p) {
    nEi_QF->SetValueNoBeep(p.Ei);
    nR_QF->SetValueNoBeep(p.R);
    nRs_QF->SetValueNoBeep(p.Rs);
    nL_QF->SetValueNoBeep(p.L);
    nCs_QF->SetValueNoBeep(p.Cs);
    nCp_QF->SetValueNoBeep(p.Cp);
}

// Locks or frees both group boxes together with the window's buttons for this tool. Minimize calls
// it in pairs, with false at the start and with true from TRestore.
void TQcmFitPage::EnableQcmControls(TTeeAnalysisFrm& window, bool enable) {
    gb_param_QF->setEnabled(enable);
    gb_Fit_QF->setEnabled(enable);
    window.EnableButtons(enable, Tool());
}

void TQcmFitPage::ShowQcmCoefficients(const TQcmCoefficients& c) {
    const double values[] = {c.B, c.C, c.D, c.E, c.F};
    QLabel* labels[] = {lB_QF, lC_QF, lD_QF, lE_QF, lF_QF};
    for (int i = 0; i < 5; ++i)
        labels[i]->setText(FromWin1252(QcmSignificant(values[i])));
}

// Keeps two kinds of failure apart: a missing graph or trace throws and reaches the user as a
// message, while a selection without points returns false and ends the caller silently.
// FindResultTrace may replace trace, hence the reference; callers have to go on with the changed
// pointer, because the measured points come from that trace.
bool TQcmFitPage::PrepareQcmFit(IAnalysisGraph* graph, IAnalysisTrace*& trace,
                                graphs::TTraceValueDynArray& measured) {
    if (!graph) throw std::runtime_error("no graph selected");
    if (!trace) throw std::runtime_error("no trace selected");
    graph->ClearCursorsAndTools();
    FindResultTrace(Session.Results, graph, trace);
    bool contiguous = false;
    return trace->ModelTrace().GetAnalysisPoints(true, measured, contiguous, true) && !measured.empty();
}

void TQcmFitPage::SaveQcmTrace(IAnalysisGraph* graph, IAnalysisTrace* trace,
                               const graphs::TTraceValueDynArray& curve) {
    const graphs::TTraceParams info = trace->GetInfo();
    const std::string source = datafiles::GetFileOrigName(trace->FileRecord());
    std::string name;
    std::vector<std::vector<double>> columns(2);
    // X goes into the first column and Y into the second, to match the frequency and |Z|
    // identifiers given to WriteResultFile.
    for (const graphs::TTraceValue& p : curve) {
        columns[0].push_back(p.X);
        columns[1].push_back(p.Y);
    }
    // MakeResultFileName fills name, and the short circuit keeps WriteResultFile from running when
    // that fails. The session's last source and file change only after both have succeeded, so a
    // failed write leaves the previous result on record.
    if (!MakeResultFileName(source, foundation::kToolQcmFit, info, name, true) ||
        !WriteResultFile(name, {datafiles::kVarFreq_Hz, datafiles::kVarAbsZ_Ohm}, columns, false))
        throw TQcmQuietEnd{};
    Session.Results.LastResultSource = source;
    Session.Results.LastResultFile = name;
    ShowWrittenFile(Session.Targets(), graph, name, trace, datafiles::kVarFreq_Hz, datafiles::kVarAbsZ_Ohm,
                    false);
}

bool TQcmFitPage::Calculate(TTeeAnalysisFrm&, IAnalysisGraph* graph, IAnalysisTrace* trace, bool) {
    try {
        graphs::TTraceValueDynArray measured;
        if (!PrepareQcmFit(graph, trace, measured)) return false;
        if (measured.size() < kQcmLeastCurvePoints)
            throw std::runtime_error("the response needs at least " + std::to_string(kQcmLeastCurvePoints) +
                                     " points to be drawn, the selection holds " +
                                     std::to_string(measured.size()));
        const TQcmParams p = GetQcmFitParams();
        // Starting from a copy of the measured points gives the simulation its frequencies and
        // keeps one computed point for each measured one, the pairing that SumSquaredDiffY
        // compares. The first argument is Ei squared: an Ei of 0.01 V gives 1e-4.
        graphs::TTraceValueDynArray curve = measured;
        QcmSimulate(p.Ei * p.Ei, QcmCoefficients(p), nullptr, 0, curve);
        SaveQcmTrace(graph, trace, curve);
        lChi2_QF->setText(FromWin1252(QcmSignificant(SumSquaredDiffY(measured, curve))));
        return true;
    } catch (const TQcmQuietEnd&) {
        return false;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string("QCM sim error : ") + e.what() + " !", foundation::kProductCaption);
        return false;
    }
}

// Starts from the values in the edits and writes each reported state back to them, so a fit that
// stops early leaves the last reported parameters on the page.
void TQcmFitPage::Minimize(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace) {
    // The wait in the progress callback processes window messages, so another call can arrive
    // while this one is still on the stack. The test stands before restore is built; a refused
    // call therefore cannot unlock the controls of the running fit or clear its flag.
    if (Session.QcmFitMinimizing) return;
    Session.QcmFitMinimizing = true;
    EnableQcmControls(window, false);
    // Undoes the lock on the early return as well as after an exception. It is declared outside
    // the try block, so it is destroyed after the handlers have run, and the controls are still
    // disabled while an error box is open.
    struct TRestore {
        TQcmFitPage* Page;
        TTeeAnalysisFrm& Window;
        ~TRestore() {
            Page->EnableQcmControls(Window, true);
            Page->Session.QcmFitMinimizing = false;
        }
    } restore{this, window};
    try {
        graphs::TTraceValueDynArray measured;
        if (!PrepareQcmFit(graph, trace, measured)) return;
        // GraphStillShows needs this reference later, because a raw pointer cannot tell whether
        // its graph still exists.
        const graphs::TAnalysisGraphRef watched(graph);
        TQcmParams p = GetQcmFitParams();
        TQcmFitOptions options;
        // A combo without a current item gives -1, which the clamp turns into 0, the first method.
        options.Method = std::clamp(cbMethod_QF->currentIndex(), 0, static_cast<int>(kQcmCorrCs));
        // Free follows the order of the parameter rows, so ticking L alone sets only Free[3].
        QCheckBox* boxes[] = {cbEi_QF, cbR_QF, cbRs_QF, cbL_QF, cbCs_QF, cbCp_QF};
        for (int i = 0; i < 6; ++i)
            options.Free[i] = boxes[i]->isChecked();
        options.Ftol = n_ftol_QF->Value();
        options.MaxEvaluations = static_cast<int32_t>(std::lround(n_nfuncmax_QF->Value()));
        options.Refresh = static_cast<int32_t>(std::lround(n_nfunc_refresh->Value()));
        if (std::none_of(std::begin(options.Free), std::end(options.Free), [](bool b) { return b; }))
            throw std::runtime_error("no variable selected");
        // Shows how far the starting values are from the measurement, until the first progress
        // report replaces the figure.
        lChi2_QF->setText(FromWin1252(QcmSignificant(QcmChiSquare(p, measured))));
        for (QLabel* l : {lnbIt_QF, lCalcTime_QF, lB_QF, lC_QF, lD_QF, lE_QF, lF_QF})
            l->setText(kNotComputed);
        QElapsedTimer clock;
        clock.start();
        // Only these two methods have a routine that solves for the coefficients directly. With
        // another method the tick changes nothing and B to F are computed from p.
        const bool fromFit =
            cbCalcWithBCDEF->isChecked() && (options.Method == kQcmHeuristic || options.Method == kQcmNlse);
        // The callback reads p, the same object given to MinimizeQcmFit. What it throws passes
        // through MinimizeQcmFit to the handlers below, and this is how a failed write or a closed
        // graph stops the fit.
        MinimizeQcmFit(p, measured, options, [&](double chi, double spread, int32_t evaluations) {
            // The clock is not paused for the file writing and waiting done in earlier reports, so
            // the duration includes them.
            lCalcTime_QF->setText(QString::number(clock.elapsed()) + " ms");
            SetQcmFitParams(p);
            const double k = p.Ei * p.Ei;
            TQcmCoefficients c = QcmCoefficients(p);
            if (fromFit) {
                const bool solved = options.Method == kQcmHeuristic ? QcmHeuristicFit(k, measured, c)
                                                                    : QcmNormalEquationsFit(k, measured, c);
                // The solver was given c to fill, so after a failure c is rebuilt from p; the
                // curve and the coefficient labels then agree with the parameters in the edits.
                if (!solved) c = QcmCoefficients(p);
            }
            graphs::TTraceValueDynArray curve = measured;
            QcmSimulate(k, c, nullptr, 0, curve);
            ShowQcmCoefficients(c);
            SaveQcmTrace(graph, trace, curve);
            lChi2_QF->setText(FromWin1252(QcmSignificant(chi)));
            // Only the simplex measures a spread.
            lrtol_QF->setText(spread >= 0 ? FromWin1252(QcmSignificant(spread)) : QString(kNotComputed));
            lnbIt_QF->setText(QString::number(evaluations));
            // Gives the user time to see the new curve and keeps the window responsive. It has to
            // come after the drawing, because a message handled here can close the graph; only the
            // check for that may follow.
            foundation::WaitProcessingMessagesSec(kQcmWaitSeconds);
            // The graph closed meanwhile: the fit ends here, the graph untouched.
            if (!GraphStillShows(watched, trace)) throw TQcmQuietEnd{};
        });
    } catch (const TQcmQuietEnd&) {
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string("QCM fit error : ") + e.what() + " !", foundation::kProductCaption);
    }
}

TTextLines TQcmFitPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("QCM fit", date), "parameters:"};
    list.push_back("   method : " + ToWin1252(cbMethod_QF->currentText()));
    // The tolerance, the limits and the convergence figures are listed for the simplex alone; the
    // other methods report just their duration and results.
    if (cbMethod_QF->currentIndex() == kQcmSimplex) {
        list.push_back("   ftol : " + n_ftol_QF->Text());
        list.push_back("   nfuncmax : " + n_nfuncmax_QF->Text());
        list.push_back("   refresh every : " + n_nfunc_refresh->Text());
        list.push_back("   Chi2 : " + LabelText(lChi2_QF));
        list.push_back("   rtol : " + LabelText(lrtol_QF));
        list.push_back("   iterations : " + LabelText(lnbIt_QF));
    }
    list.push_back("   duration : " + LabelText(lCalcTime_QF));
    list.push_back("results:");
    list.push_back("   Ei : " + nEi_QF->Text() + " V");
    list.push_back("   R : " + nR_QF->Text() + " Ohm");
    list.push_back("   Rs : " + nRs_QF->Text() + " Ohm");
    list.push_back("   L : " + nL_QF->Text() + " H");
    list.push_back("   Cs : " + nCs_QF->Text() + " F");
    list.push_back("   Cp : " + nCp_QF->Text() + " F");
    const QLabel* labels[] = {lB_QF, lC_QF, lD_QF, lE_QF, lF_QF};
    // The cast turns the sum back into a letter, B to F, since 'B' + i is an int.
    for (int i = 0; i < 5; ++i)
        list.push_back(std::string("   ") + static_cast<char>('B' + i) + " : " + LabelText(labels[i]));
    list.emplace_back();
    return list;
}

} // namespace lu::analysis
