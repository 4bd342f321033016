/*
 * Lets the user set up a smoothing or frequency filter, runs it on the points of the active trace
 * and shows the written result on the graph. The method chosen decides which page of parameters is
 * visible, and the settings travel between the widgets and the session through GetFilterSettings
 * and SetFilterSettings. Calculate stores the settings, collects the points, settles the result
 * file, filters and writes, in that order. While it runs, FilterProgress lets messages through, so
 * the Stop request and the graph's existence are tested again after each step that may have
 * processed them.
 */
#include "analysis/ui/FilterToolPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analysis/AnalysisTools.h"
#include "analysis/FilterTool.h"
#include "analysis/FilterToolRun.h"
#include "analysis/ResultFiles.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "foundation/LuUnits.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::analysis {

namespace {

constexpr int kFilterUnitCount = 5; // "MHz" .. "µHz"
// Index of "Hz" in the unit list, used when the combo's text is not recognised.
constexpr uint8_t kFilterUnitHz = 2;
// Both limits are odd, but the spin box itself accepts even numbers between them; neWindow_FILExit
// and the arrows bring the value to an odd one.
constexpr int kFilterWindowMin = 3, kFilterWindowMax = 100001;
constexpr int kFilterOrderMin = 1, kFilterOrderMax = 20;
// These must match the order in which the constructor adds the two pages to the stack.
constexpr int kFilterFirPage = 0, kFilterFreqPage = 1;

QToolButton* FilterArrow(QWidget* parent, const char* name, Qt::ArrowType arrow) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    return b;
}

// Items are added in the order of the unit indexes, which lets FilterShowFrequency select a unit
// by its index.
QComboBox* FilterUnitCombo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (uint8_t i = 0; i < kFilterUnitCount; ++i)
        c->addItem(platform::FromWin1252(foundation::FrequencyUnitName(i)));
    return c;
}

// A value taken from one unit to another by a power of ten given as a single-precision factor and its
// reciprocal: of the two only the one not below 1 is exact, so the value is multiplied by that one or
// divided by it. A frequency shown in mHz and read back unchanged thus keeps its hertz (through the factor
// 0.001 it gained a step of the single's precision at each showing: 51 Hz came back 51.0000038 Hz).
double FilterScaled(double value, float factor, float reciprocal) {
    // 51 Hz shown in mHz is multiplied by 1000 to give 51000; read back, the factor 0.001 is below
    // 1, so 51000 is divided by 1000 and gives exactly 51.
    return factor >= 1.0f ? value * factor : value / reciprocal;
}

// Hertz of the unit shown in the combo (a text outside the list counts as "Hz"), and its index.
double FilterHertz(const QDoubleSpinBox* edit, const QComboBox* unit, uint8_t& index) {
    bool ok = false;
    index = foundation::FrequencyUnitIndex(platform::ToWin1252(unit->currentText()), ok);
    if (!ok) index = kFilterUnitHz;
    return FilterScaled(edit->value(), foundation::FrequencyUnitToHertz(index),
                        foundation::HertzToFrequencyUnit(index));
}

// The hertz to store back from a frequency field that showed `stored` in the unit of `storedIndex`:
// `stored` while the field still shows it in that unit (nothing entered since), else what it holds.
float FilterHertzOrStored(const QDoubleSpinBox* edit, const QComboBox* unit, uint8_t& index, float stored,
                          uint8_t storedIndex) {
    // The index is filled here from the combo, so it must be read before the comparison with the
    // stored one.
    const double hertz = FilterHertz(edit, unit, index);
    // The same clamp as in FilterShowFrequency: a stored index of 9 was shown as 4, so it has to
    // be compared as 4.
    foundation::ClampByte(storedIndex, 0, kFilterUnitCount - 1);
    // A stored 0.12345 Hz shows as 0.123; left alone, it comes back as 0.12345 and not as 0.123.
    // Changing only the unit counts as an entry: 5 Hz switched to kHz is read as 5000 Hz.
    if (index == storedIndex &&
        foundation::SpinShows(*edit, FilterScaled(stored, foundation::HertzToFrequencyUnit(index),
                                                  foundation::FrequencyUnitToHertz(index))))
        return stored;
    return static_cast<float>(hertz);
}

void FilterShowFrequency(QDoubleSpinBox* edit, QComboBox* unit, float hertz, uint8_t index) {
    // An index past the last unit would select nothing in the combo and has no factor of its own,
    // so it is held to the list first.
    foundation::ClampByte(index, 0, kFilterUnitCount - 1);
    edit->setValue(FilterScaled(hertz, foundation::HertzToFrequencyUnit(index),
                                foundation::FrequencyUnitToHertz(index)));
    unit->setCurrentIndex(index);
}

} // namespace

TFilterToolPage::TFilterToolPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolFilter, parent) {
    Selection = AddSelectionBox("FIL");
    gb_parameters_FIL = new QGroupBox(" Parameters ", this);
    gb_parameters_FIL->setObjectName("gb_parameters_FIL");
    auto* params = new QVBoxLayout(gb_parameters_FIL);
    cmboMethod_FIL = new QComboBox(gb_parameters_FIL);
    cmboMethod_FIL->setObjectName("cmboMethod_FIL");
    // The position in this list is used directly as the method number, so the names must stay in
    // the order of the method constants.
    foundation::FillFilterNames(cmboMethod_FIL);
    params->addWidget(cmboMethod_FIL);
    NbFilterParam_FIL = new QStackedWidget(gb_parameters_FIL);
    NbFilterParam_FIL->setObjectName("NbFilterParam_FIL");
    params->addWidget(NbFilterParam_FIL);

    auto* fir = new QWidget(NbFilterParam_FIL);
    fir->setObjectName("FIR");
    auto* firLayout = new QVBoxLayout(fir);
    auto* windowRow = new QHBoxLayout;
    windowRow->addWidget(new QLabel("Window :", fir));
    neWindow_FIL = new QSpinBox(fir);
    neWindow_FIL->setObjectName("neWindow_FIL");
    neWindow_FIL->setRange(kFilterWindowMin, kFilterWindowMax);
    neWindow_FIL->setButtonSymbols(QAbstractSpinBox::NoButtons);
    windowRow->addWidget(neWindow_FIL);
    sbWinLess_FIL = FilterArrow(fir, "sbWinLess_FIL", Qt::DownArrow);
    sbWinMore_FIL = FilterArrow(fir, "sbWinMore_FIL", Qt::UpArrow);
    windowRow->addWidget(sbWinLess_FIL);
    windowRow->addWidget(sbWinMore_FIL);
    windowRow->addWidget(new QLabel("pts", fir));
    firLayout->addLayout(windowRow);
    // A container of its own, so that the order's caption, field and arrows are shown or hidden
    // together.
    pSavGol = new QWidget(fir);
    pSavGol->setObjectName("pSavGol");
    auto* orderRow = new QHBoxLayout(pSavGol);
    orderRow->setContentsMargins(0, 0, 0, 0);
    orderRow->addWidget(new QLabel("Order :", pSavGol));
    neOrder_FIL = new QSpinBox(pSavGol);
    neOrder_FIL->setObjectName("neOrder_FIL");
    neOrder_FIL->setRange(kFilterOrderMin, kFilterOrderMax);
    neOrder_FIL->setButtonSymbols(QAbstractSpinBox::NoButtons);
    orderRow->addWidget(neOrder_FIL);
    sbOrderLess_FIL = FilterArrow(pSavGol, "sbOrderLess_FIL", Qt::DownArrow);
    sbOrderMore_FIL = FilterArrow(pSavGol, "sbOrderMore_FIL", Qt::UpArrow);
    orderRow->addWidget(sbOrderLess_FIL);
    orderRow->addWidget(sbOrderMore_FIL);
    firLayout->addWidget(pSavGol);
    NbFilterParam_FIL->addWidget(fir);

    auto* freq = new QWidget(NbFilterParam_FIL);
    freq->setObjectName("Freq");
    auto* freqLayout = new QVBoxLayout(freq);
    lFrequencyInfo = new QLabel("Cutoff frequency :", freq);
    lFrequencyInfo->setObjectName("lFrequencyInfo");
    freqLayout->addWidget(lFrequencyInfo);
    auto* fcRow = new QHBoxLayout;
    neFc_FIL = new QDoubleSpinBox(freq);
    neFc_FIL->setObjectName("neFc_FIL");
    neFc_FIL->setDecimals(3);
    // The range applies to the number in the unit shown, not to hertz: 1e9 with MHz selected is
    // far more than 1e9 Hz.
    neFc_FIL->setRange(0, 1e9);
    neFc_FIL->setButtonSymbols(QAbstractSpinBox::NoButtons);
    fcRow->addWidget(neFc_FIL);
    cUnit_Fc_FIL = FilterUnitCombo(freq, "cUnit_Fc_FIL");
    fcRow->addWidget(cUnit_Fc_FIL);
    lFcLmin_FIL = new QLabel("(min)", freq);
    lFcLmin_FIL->setObjectName("lFcLmin_FIL");
    fcRow->addWidget(lFcLmin_FIL);
    freqLayout->addLayout(fcRow);
    // Holds the upper limit of a band; a filter with a single cutoff hides it whole.
    pFcR = new QWidget(freq);
    pFcR->setObjectName("pFcR");
    auto* fcrRow = new QHBoxLayout(pFcR);
    fcrRow->setContentsMargins(0, 0, 0, 0);
    neFcR_FIL = new QDoubleSpinBox(pFcR);
    neFcR_FIL->setObjectName("neFcR_FIL");
    neFcR_FIL->setDecimals(3);
    neFcR_FIL->setRange(0, 1e9);
    neFcR_FIL->setButtonSymbols(QAbstractSpinBox::NoButtons);
    fcrRow->addWidget(neFcR_FIL);
    cUnit_FcR_FIL = FilterUnitCombo(pFcR, "cUnit_FcR_FIL");
    fcrRow->addWidget(cUnit_FcR_FIL);
    fcrRow->addWidget(new QLabel("(max)", pFcR));
    freqLayout->addWidget(pFcR);
    auto* windowTypeRow = new QHBoxLayout;
    windowTypeRow->addWidget(new QLabel("Window :", freq));
    cmboApoWin_FIL = new QComboBox(freq);
    cmboApoWin_FIL->setObjectName("cmboApoWin_FIL");
    foundation::FillFFTWindows(cmboApoWin_FIL, 0);
    windowTypeRow->addWidget(cmboApoWin_FIL);
    freqLayout->addLayout(windowTypeRow);
    lfmin_FIL = new QLabel("Freq. min :", freq);
    lfmin_FIL->setObjectName("lfmin_FIL");
    lfmax_FIL = new QLabel("Freq. max :", freq);
    lfmax_FIL->setObjectName("lfmax_FIL");
    freqLayout->addWidget(lfmin_FIL);
    freqLayout->addWidget(lfmax_FIL);
    NbFilterParam_FIL->addWidget(freq);
    Layout->addWidget(gb_parameters_FIL);

    gb_progression_FIL = new QGroupBox(" Progression ", this);
    gb_progression_FIL->setObjectName("gb_progression_FIL");
    auto* progress = new QVBoxLayout(gb_progression_FIL);
    lStep_FIL = new QLabel("Step :", gb_progression_FIL);
    lStep_FIL->setObjectName("lStep_FIL");
    pbStep_FIL = new QProgressBar(gb_progression_FIL);
    pbStep_FIL->setObjectName("pbStep_FIL");
    pgGlobal_FIL = new QProgressBar(gb_progression_FIL);
    pgGlobal_FIL->setObjectName("pgGlobal_FIL");
    // Both bars work in percent, which is what FilterProgress gives them.
    for (QProgressBar* bar : {pbStep_FIL, pgGlobal_FIL}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    progress->addWidget(lStep_FIL);
    progress->addWidget(pbStep_FIL);
    progress->addWidget(new QLabel("Global :", gb_progression_FIL));
    progress->addWidget(pgGlobal_FIL);
    Layout->addWidget(gb_progression_FIL);
    Layout->addStretch(1);

    // activated is sent for a choice by the user but not for setCurrentIndex, which is why
    // SetFilterSettings calls the handler itself.
    connect(cmboMethod_FIL, qOverload<int>(&QComboBox::activated), this, [this] { cmboMethod_FILClick(); });
    connect(neWindow_FIL, &QSpinBox::editingFinished, this, [this] { neWindow_FILExit(); });
    connect(sbWinLess_FIL, &QToolButton::clicked, this, [this] {
        // The bound keeps the step inside the field's range, so at the minimum of 3 the button
        // leaves 3.
        neWindow_FIL->setValue(std::max(neWindow_FIL->minimum(), LowerOddWindow(neWindow_FIL->value())));
    });
    connect(sbWinMore_FIL, &QToolButton::clicked, this, [this] {
        neWindow_FIL->setValue(std::min(neWindow_FIL->maximum(), HigherOddWindow(neWindow_FIL->value())));
    });
    // No bound is needed here, as setValue clamps to the spin box's range: 1 - 1 = 0 is set as 1.
    connect(sbOrderLess_FIL, &QToolButton::clicked, this,
            [this] { neOrder_FIL->setValue(neOrder_FIL->value() - 1); });
    connect(sbOrderMore_FIL, &QToolButton::clicked, this,
            [this] { neOrder_FIL->setValue(neOrder_FIL->value() + 1); });
    // Brings the pages and the band fields in line with the initially selected method before the
    // page is first seen.
    cmboMethod_FILClick();
}

void TFilterToolPage::cmboMethod_FILClick() {
    const int method = cmboMethod_FIL->currentIndex();
    // An empty selection gives -1; then the visible page is left unchanged.
    if (method < 0 || method >= kFilterMethodCount) return;
    if (!IsFrequencyFilter(method)) {
        NbFilterParam_FIL->setCurrentIndex(kFilterFirPage);
        // Hiding the order does not clear it: GetFilterSettings still reads it, so it survives a
        // change of method.
        pSavGol->setVisible(method == kFilterSavitzkyGolay);
        return;
    }
    NbFilterParam_FIL->setCurrentIndex(kFilterFreqPage);
    // Only the two band methods have a second frequency; for them the first field becomes the
    // lower limit and gets its "(min)" mark.
    const bool band = method == kFilterBandReject || method == kFilterBandPass;
    lFrequencyInfo->setText(band ? "frequency band :" : "Cutoff frequency :");
    lFcLmin_FIL->setVisible(band);
    pFcR->setVisible(band);
}

void TFilterToolPage::neWindow_FILExit() {
    bool changed = false;
    const int32_t odd =
        OddWindowSize(neWindow_FIL->value(), neWindow_FIL->minimum(), neWindow_FIL->maximum(), changed);
    // The beep tells the user that the number was altered, so a window that was already acceptable
    // must leave silently.
    if (!changed) return;
    neWindow_FIL->setValue(odd);
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

foundation::TChannelFilterSettings TFilterToolPage::GetFilterSettings() const {
    foundation::TChannelFilterSettings s;
    // The combo gives -1 without a selection, which a cast to uint8_t would turn into 255; it is
    // taken as the first method instead.
    s.method = static_cast<uint8_t>(std::max(0, cmboMethod_FIL->currentIndex()));
    s.window = neWindow_FIL->value();
    s.SGpol = neOrder_FIL->value();
    // Shown with three decimals: a frequency the user left as it showed keeps its stored hertz.
    const foundation::TChannelFilterSettings& stored = Session.Settings.Filter;
    // The comparison is with the session's settings, so it preserves a value only if those are the
    // settings the fields were last filled from.
    s.Fc = FilterHertzOrStored(neFc_FIL, cUnit_Fc_FIL, s.Fc_unit, stored.Fc, stored.Fc_unit);
    s.FcR = FilterHertzOrStored(neFcR_FIL, cUnit_FcR_FIL, s.FcR_unit, stored.FcR, stored.FcR_unit);
    s.ApoWin = std::max(0, cmboApoWin_FIL->currentIndex());
    return s;
}

void TFilterToolPage::SetFilterSettings(const foundation::TChannelFilterSettings& s) {
    // A stored method outside the list falls back to the first one, since no page would belong to
    // it.
    cmboMethod_FIL->setCurrentIndex(s.method < kFilterMethodCount ? s.method : 0);
    // Must follow the selection, because the handler reads the method from the combo.
    cmboMethod_FILClick();
    neWindow_FIL->setValue(s.window);
    neOrder_FIL->setValue(s.SGpol);
    FilterShowFrequency(neFc_FIL, cUnit_Fc_FIL, s.Fc, s.Fc_unit);
    FilterShowFrequency(neFcR_FIL, cUnit_FcR_FIL, s.FcR, s.FcR_unit);
    // A stored window type outside the list is moved to the nearest valid one: -1 becomes 0, and
    // too large a number the last entry.
    cmboApoWin_FIL->setCurrentIndex(
        std::clamp(s.ApoWin, 0, static_cast<int32_t>(FilterWindowTexts().size()) - 1));
}

bool TFilterToolPage::StoreSettings() {
    // The right side is evaluated first, so GetFilterSettings still sees the old stored
    // frequencies before they are overwritten.
    Session.Settings.Filter = GetFilterSettings();
    return true;
}

void TFilterToolPage::LoadSettings() {
    SetFilterSettings(Session.Settings.Filter);
}

void TFilterToolPage::ClearResults() {
    Selection.Clear("....");
}

bool TFilterToolPage::FilterProgress(int32_t stage, int32_t percent) {
    QApplication::processEvents(); // lets Stop be pressed
    // Uses the method noted at the start of the run, so the stage names and their count stay those
    // of the filter actually working.
    lStep_FIL->setText(QString::fromStdString(FilterStageText(RunningMethod, stage)));
    pbStep_FIL->setValue(std::clamp(percent, 0, 100));
    pgGlobal_FIL->setValue(FilterOverallPercent(stage, FilterStageCount(RunningMethod), percent));
    // Repainted at once, since the filter keeps this thread busy between two reports.
    if (QWidget* w = window()) w->repaint();
    // False makes the filter stop; it is tested after the messages were processed, so a Stop
    // pressed just now already counts.
    return !Session.Stop.StopRequested();
}

bool TFilterToolPage::Calculate(TTeeAnalysisFrm& frm, graphs::IAnalysisGraph* graph,
                                graphs::IAnalysisTrace* trace, bool) {
    frm.EnableButtons(false, foundation::kToolFilter);
    foundation::EnableControlTree(gb_parameters_FIL, false);
    // Follows the disabling of the buttons, so that Stop remains available while the rest of the
    // tool is locked.
    frm.btStop->setEnabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor undoes the locking and the wait cursor on each way out, whether an early
    // return, a success or an exception; a new return below needs no cleanup of its own.
    struct TRestore {
        TTeeAnalysisFrm& Frm;
        TFilterToolPage& Page;
        ~TRestore() {
            Frm.EnableButtons(true, foundation::kToolFilter);
            foundation::EnableControlTree(Page.gb_parameters_FIL, true);
            QApplication::restoreOverrideCursor();
        }
    } restore{frm, *this};
    // The run works from this local copy, so it cannot be affected by changes to the session's
    // settings while messages are let through.
    const foundation::TChannelFilterSettings settings = GetFilterSettings();
    Session.Settings.Filter = settings;
    RunningMethod = settings.method;
    // A request left from an earlier run would otherwise stop this one at its first report.
    Session.Stop.Reset();
    try {
        // Thrown inside the try block so that it reaches the user through the same box as the
        // filter's own errors.
        if (!graph || !trace) throw TFilterError("No trace selected");
        graph->ClearCursorsAndTools();
        FindResultTrace(Session.Results, graph, trace);
        // The graph may go while the filter lets messages through or a question is open: the filter then
        // stops as if Stop were pressed, and the graph is not touched again.
        TFitGraphWatch watch(Session.Stop, graph, trace);
        graphs::TTrace& model = trace->ModelTrace();
        FilterTimeColumn(model.FileVariables);
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        // Noted before the points are fetched, to tell a range marked by the user from a whole
        // trace taken for want of a selection.
        const bool marked = model.HasSelection();
        if (!model.GetAnalysisPoints(true, points, contiguous, true) || points.empty()) return false;
        // Only a marked, unbroken range is selected again later; an unmarked trace must not come
        // out of the tool with all its points marked.
        contiguous = contiguous && marked;
        ReloadOriginalData(model, points);
        std::string xUnit, yUnit, ratioUnit, productUnit;
        ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        if (contiguous) model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);

        // Copied before the filter starts, as the result file and the added trace both need the
        // variables the run began with.
        const graphs::TTraceParams info = model.GetInfo();
        // The result file is named, and one of an earlier run replaced after one question, before the
        // filter starts: Cancel ends the tool before any work.
        TFilterFile file;
        const bool mayWrite = MayWriteFilterResult(model.FileRecord, info, file);
        if (file.State == EFilterFile::NoName) return false;
        Session.Results.LastResultSource = file.Source;
        // The question may have stayed open long enough for the graph to be closed, so permission
        // to write is not sufficient to continue.
        if (!mayWrite || !watch.StillShown()) return false;
        const TFilterOutput out =
            FilterTracePoints(model.FileVariables, model.FileRecord, info.XVar, points, settings,
                              Session.Stop, [&](int32_t stage, int32_t percent) {
                                  // The order matters: FilterProgress processes messages, which
                                  // may close the graph, and StillShown then checks the outcome.
                                  return FilterProgress(stage, percent) && watch.StillShown();
                              });
        // From here the code uses the model again, which must not happen once the graph has gone.
        if (!watch.StillShown()) return false;
        // The smoothing methods have no such limits, so they leave these labels as they were.
        if (IsFrequencyFilter(settings.method)) {
            lfmin_FIL->setText(platform::FromWin1252(
                "Freq. min : " + foundation::FormatSignificant(out.Df, 4, false) + " Hz"));
            lfmax_FIL->setText(platform::FromWin1252(
                "Freq. max : " + foundation::FormatSignificant(out.Nyquist, 4, false) + " Hz"));
        }
        WriteFilterResult(model.FileVariables, model.FileRecord, info, out, file);
        // Tells the written file apart from the other outcomes; only a written one is recorded as
        // the last result and shown.
        if (file.State != EFilterFile::Written || !watch.StillShown()) return false;
        Session.Results.LastResultFile = file.Name;
        // A result already on the graph from an earlier run is reloaded in place, which avoids a
        // second trace on the same file.
        if (graph->FindFileTrace(file.Name)) {
            Session.Targets().ReloadFile(file.Name, nullptr);
        } else {
            foundation::TFileVarRec header;
            foundation::TDataFileRec rec;
            if (datafiles::OpenFileData(file.Name, header, rec))
                graph->AddTrace(header, rec, info, false, true);
        }
        // Adding a trace can shift the selection, so the source is selected again; a further run
        // then filters the source data and not the result.
        model.SetSelected(true);
        graph->SelectTrace(trace);
        // Done last, because the marked range belongs to the trace that was just selected again.
        if (contiguous) model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);
        return true;
    } catch (const std::exception& e) {
        // The restoring object was declared outside the try block, so the controls and the cursor
        // come back only after this box is closed.
        foundation::MyMessageBox(std::string(e.what()) + " !", "Filter error", platform::MB_ICONWARNING);
    }
    return false;
}

} // namespace lu::analysis
