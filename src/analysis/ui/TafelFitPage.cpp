/*
 * Finds the corrosion potential, the corrosion current and the two Tafel slopes of a
 * current-potential curve, and derives a corrosion rate. Calculate fits a straight line to each of
 * two ranges, marked by the user or automatically, and takes the values from their construction.
 * Minimize then refines these values over the span of the selection. The edits link the two steps:
 * Calculate fills them, and Minimize reads them back as its starting point together with the check
 * boxes. Both end in ShowTafelResults, which fills the page and writes the fitted curve as a
 * result file. Values on the page are in mV and in the graph's current unit, normalised if the
 * graph is.
 */
#include "analysis/ui/TafelFitPage.h"
#include "platform/Win1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <stdexcept>

#include "analysis/LinearRegression.h"
#include "analysis/TafelFitRun.h"
#include "analysis/ResultFiles.h"
#include "analysis/TafelFit.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "foundation/UserSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/GraphRepresentation.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::analysis {

using foundation::TNumEdit;
using graphs::IAnalysisGraph;
using graphs::IAnalysisTrace;
using platform::FromWin1252;

namespace {

// The edits accept values of either sign up to this size, since potentials and currents may be
// negative.
constexpr double kTafelEditLimit = 1e12;
// The starting values that the Default button puts back for the two stop conditions.
constexpr double kTafelDefaultFtol = 1e-20;
constexpr int kTafelDefaultFuncMax = 1000;
// The area unit code the page works in; a cell's surface is converted to it so that the value
// agrees with the "cm²" beside the edit.
constexpr uint8_t kTafelAreaCm2 = 2;
// The graph's divisor code is one number for two kinds of unit: 0 is none, 1 to 6 are areas and 7
// to 10 are masses. Subtracting 1 or 7 gives the code within its own table, so 3 becomes area code
// 2, which is cm², and 8 becomes mass code 1.
constexpr uint8_t kTafelFirstMassCode = 7, kTafelLastMassCode = 10, kTafelMassOffset = 7;
const char* const kTafelCleared = "....";
// These texts serve twice: as the keys looked up in the standard representations and as the words
// of the question put to the user. Changing one here breaks the lookup unless the table changes
// too.
const char* const kTafelReprA = "log|I| vs. Ewe";
const char* const kTafelReprB = "Ewe vs. log|I|";

// Zero digits makes an integer edit, as for the number of iterations; with more digits the edit
// takes real numbers.
TNumEdit* TafelNumEdit(QWidget* parent, const char* name, int digits) {
    auto* edit = new TNumEdit(parent);
    edit->setObjectName(name);
    edit->ValueReal = digits > 0;
    edit->SetValueDigits(static_cast<uint8_t>(digits));
    edit->SetMaxValue(kTafelEditLimit);
    edit->SetMinValue(-kTafelEditLimit);
    edit->setMinimumWidth(70);
    return edit;
}

void TafelError(const std::string& text) {
    foundation::MsgBoxW("Tafel fit error : " + text + " !", foundation::kProductCaption);
}

// Gives -1 when no standard representation has that name.
int TafelRepresentationIndex(const char* name) {
    int index = -1;
    graphs::StandardRepresentations().FindByName(name, index);
    return index;
}

// A file can hold an instantaneous or a mean current, and either one can be fitted.
bool IsCurrentVar(int id) {
    return id == datafiles::kVarI_mA || id == datafiles::kVarMeanI_mA;
}

// The displayed potential unit in V and current unit in mA (1 without the graph's unit switches).
void TafelDisplayFactors(IAnalysisGraph* graph, double& volt, double& milliAmp, uint8_t& normalisation) {
    // The factors multiply a displayed value: on a graph in mV, volt is 0.001, so a displayed 250
    // is 0.25 V. The normalisation code is filled only when the graph's current unit is switched
    // on, and 0 means a plain current.
    volt = milliAmp = 1;
    normalisation = 0;
    if (!graph || !graph->Setup()) return;
    const graphs::TGraphUnits& u = graph->Setup()->Units;
    if (u.Use_unit_E) volt = foundation::VoltageUnitToVolt(u.Unit_E);
    if (u.Use_unit_I) {
        milliAmp = foundation::CurrentUnitToMilliAmp(u.Unit_I);
        normalisation = u.Unit_I_div;
    }
}

// The segment from the intersection down to the potential axis.
void TafelDrawDrop(IAnalysisGraph* graph, IAnalysisTrace* trace, bool reprA, double x, double y) {
    // The segment ends a tenth of the data's extent beyond its lowest value, on the side where the
    // potential axis lies. With log|I| running from -4 to 1 on Y, it ends at -4.5. It is left out
    // when the end is not a finite number.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    trace->DataRange(true, minX, maxX);
    trace->DataRange(false, minY, maxY);
    graphs::TCursorPoint a{x, y}, b;
    b = reprA ? graphs::TCursorPoint{x, minY - (maxY - minY) / 10}
              : graphs::TCursorPoint{minX - (maxX - minX) / 10, y};
    if (std::isfinite(b.X) && std::isfinite(b.Y)) graph->DrawSegment(trace, a, true, b);
}

// "-96.1 to 23.9 mV": the potentials (displayed unit, `volt` in V) a range of values spans, in mV.
std::string TafelRangeText(const std::vector<graphs::TTraceValue>& range, bool reprA, double volt) {
    // The first point sets both limits, because starting from 0 would wrongly widen a range lying
    // entirely below or above 0. With potentials in V, points at -0.25 and -0.1 give "-250 to -100
    // mV".
    double low = 0, high = 0;
    for (size_t i = 0; i < range.size(); ++i) {
        const double e = (reprA ? range[i].X : range[i].Y) * volt * 1000;
        low = i == 0 ? e : std::min(low, e);
        high = i == 0 ? e : std::max(high, e);
    }
    return foundation::FormatSignificant(low, 4, false) + " to " +
           foundation::FormatSignificant(high, 4, false) + " mV";
}

} // namespace

// Builds the controls first, then connects the ones that update the corrosion rate, and loads the
// stored settings last. That order matters, since UpdateCorrosionRate reads several edits and the
// unit combo, which all have to exist by then.
TTafelFitPage::TTafelFitPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolTafelFit, parent) {
    lbTraceName_TA = new QLabel(kNotComputed, this);
    lbTraceName_TA->setObjectName("lbTraceName_TA");
    Layout->addWidget(lbTraceName_TA);
    lbRanges_TA = new QLabel(kTafelCleared, this);
    lbRanges_TA->setObjectName("lbRanges_TA");
    lbRanges_TA->setWordWrap(true);
    Layout->addWidget(lbRanges_TA);
    grpBxResults_TA = new QGroupBox(" Results ", this);
    grpBxResults_TA->setObjectName("grpBxResults_TA");
    auto* results = new QGridLayout(grpBxResults_TA);
    int row = 0;
    // Adds one row for a fitted parameter: check box, caption, edit and unit. The pointers are
    // filled through references, and row moves on so that the following rows, whichever helper
    // adds them, fall below. The unit label is handed back only where its text changes later; the
    // slopes stay in mV.
    auto param = [&](const char* caption, TNumEdit*& edit, const char* editName, QCheckBox*& box,
                     const char* boxName, int digits, QLabel** unit, const char* unitText,
                     const char* unitName) {
        box = new QCheckBox(grpBxResults_TA);
        box->setObjectName(boxName);
        // Ticked at first, so Minimize starts with all four parameters selected.
        box->setChecked(true);
        results->addWidget(box, row, 0);
        results->addWidget(new QLabel(QString::fromUtf8(caption), grpBxResults_TA), row, 1);
        edit = TafelNumEdit(grpBxResults_TA, editName, digits);
        results->addWidget(edit, row, 2);
        auto* u = new QLabel(QString::fromUtf8(unitText), grpBxResults_TA);
        if (unitName) u->setObjectName(unitName);
        if (unit) *unit = u;
        results->addWidget(u, row, 3);
        ++row;
    };
    param("Ecorr =", neEcorr_TA, "neEcorr_TA", cbSelEcorr_TA, "cbSelEcorr_TA", 3, &lblEcorrUnit, "mV",
          "lblEcorrUnit");
    param("Icorr =", neIcorr_TA, "neIcorr_TA", cbSelIcorr_TA, "cbSelIcorr_TA", 3, &lblIcorrUnit, "µA",
          "lblIcorrUnit");
    param("βc =", neBc_TA, "neBc_TA", cbSelBc_TA, "cbSelBc_TA", 1, nullptr, "mV", nullptr);
    param("βa =", neBa_TA, "neBa_TA", cbSelBa_TA, "cbSelBa_TA", 1, nullptr, "mV", nullptr);
    // Adds a read-only result row and returns its value label, which spans the edit and unit
    // columns.
    auto label = [&](const char* caption, const char* name) {
        results->addWidget(new QLabel(QString::fromUtf8(caption), grpBxResults_TA), row, 1);
        auto* l = new QLabel(kNotComputed, grpBxResults_TA);
        l->setObjectName(name);
        results->addWidget(l, row, 2, 1, 2);
        ++row;
        return l;
    };
    lbChi2_TA = label("χ² =", "lbChi2_TA");
    lbChiN_TA = label("χ / √N =", "lbChiN_TA");
    QLabel* unitLabel = nullptr;
    // Adds a row for a quantity the fit does not determine. It leaves its unit label in unitLabel,
    // which each call overwrites.
    auto plain = [&](const char* caption, const char* name, const char* unit) {
        results->addWidget(new QLabel(QString::fromUtf8(caption), grpBxResults_TA), row, 1);
        TNumEdit* e = TafelNumEdit(grpBxResults_TA, name, 3);
        results->addWidget(e, row, 2);
        unitLabel = new QLabel(QString::fromUtf8(unit), grpBxResults_TA);
        results->addWidget(unitLabel, row, 3);
        ++row;
        return e;
    };
    neEqWeight_TA = plain("eq. weight =", "neEqWeight_TA", "g/eq.");
    neDensity_TA = plain("density =", "neDensity_TA", "g/cm3");
    neSurfaceArea_TA = plain("surface =", "neSurfaceArea_TA", "cm²");
    // unitLabel holds the label of the row added last, so this must directly follow the surface
    // row; another call to plain in between would make it the wrong label.
    lblSurfaceUnit_TA = unitLabel;
    lblSurfaceUnit_TA->setObjectName("lblSurfaceUnit_TA");
    results->addWidget(new QLabel("corr. rate =", grpBxResults_TA), row, 1);
    lbCR_TA = new QLabel(kTafelCleared, grpBxResults_TA);
    lbCR_TA->setObjectName("lbCR_TA");
    results->addWidget(lbCR_TA, row, 2);
    CRunit_TA = new QComboBox(grpBxResults_TA);
    CRunit_TA->setObjectName("CRunit_TA");
    CRunit_TA->addItems({"mmpy", "mpy"});
    results->addWidget(CRunit_TA, row, 3);
    Layout->addWidget(grpBxResults_TA);

    gbMinimizeParam_TA = new QGroupBox(" Stop Minimize On ", this);
    gbMinimizeParam_TA->setObjectName("gbMinimizeParam_TA");
    auto* stop = new QFormLayout(gbMinimizeParam_TA);
    neFtol_TA = TafelNumEdit(gbMinimizeParam_TA, "neFtol_TA", 3);
    // The relative error can be as small as 1e-20, which is readable only in exponent form.
    neFtol_TA->ValueExp = true;
    neFuncMax_TA = TafelNumEdit(gbMinimizeParam_TA, "neFuncMax_TA", 0);
    stop->addRow("relative error :", neFtol_TA);
    stop->addRow("iterations :", neFuncMax_TA);
    bDefault_TA = new QPushButton("Default", gbMinimizeParam_TA);
    bDefault_TA->setObjectName("bDefault_TA");
    stop->addRow(bDefault_TA);
    Layout->addWidget(gbMinimizeParam_TA);
    Layout->addStretch(1);

    // The rate depends on these entries as well as on the fit, so it is worked out again as they
    // change, without a new fit.
    for (TNumEdit* e : {neSurfaceArea_TA, neDensity_TA, neEqWeight_TA, neFtol_TA, neFuncMax_TA})
        e->OnChange = [this](TNumEdit&) { UpdateCorrosionRate(); };
    connect(CRunit_TA, &QComboBox::currentIndexChanged, this, [this] { UpdateCorrosionRate(); });
    connect(bDefault_TA, &QPushButton::clicked, this, [this] {
        neFtol_TA->SetValue(kTafelDefaultFtol);
        neFuncMax_TA->SetValue(kTafelDefaultFuncMax);
    });
    LoadSettings();
}

// The cell's equivalent weight, density and surface area stay: they are the user's (or the file's).
void TTafelFitPage::ClearResults() {
    for (QLabel* l : {lbTraceName_TA, lbRanges_TA, lbChi2_TA, lbChiN_TA, lbCR_TA})
        l->setText(kTafelCleared);
    // These edits are also the starting values of Minimize, so clearing the page discards the
    // start of a refinement too.
    for (TNumEdit* e : {neEcorr_TA, neIcorr_TA, neBc_TA, neBa_TA})
        e->SetValueNoBeep(0);
}

// Gives the page as text lines in Windows-1252. The slopes are spelled "beta" because that code
// page has no Greek beta, while the superscript 2 exists there as byte B2 and is replaced by plain
// text when ASCII output is asked for. The marks in brackets repeat the check boxes.
TTextLines TTafelFitPage::ResultsText(const std::string& date) const {
    auto mark = [](const QCheckBox* box) { return std::string(box->isChecked() ? "x" : " "); };
    TTextLines list{ResultsHeader("Tafel Fit", date), "results:"};
    list.push_back("   (" + mark(cbSelEcorr_TA) + ") Ecorr = " + neEcorr_TA->Text() + " " +
                   LabelText(lblEcorrUnit));
    list.push_back("   (" + mark(cbSelIcorr_TA) + ") Icorr = " + neIcorr_TA->Text() + " " +
                   LabelText(lblIcorrUnit));
    list.push_back("   (" + mark(cbSelBc_TA) + ") beta c = " + neBc_TA->Text() + " mV");
    list.push_back("   (" + mark(cbSelBa_TA) + ") beta a = " + neBa_TA->Text() + " mV");
    const bool ascii = foundation::AsciiMicro;
    list.push_back((ascii ? "   Chi2 = " : "   Chi\xB2 = ") + LabelText(lbChi2_TA));
    list.push_back("   Chi / sqrt(N) = " + LabelText(lbChiN_TA));
    list.push_back("   equivalent weight = " + neEqWeight_TA->Text() + " g/eq.");
    list.push_back("   density = " + neDensity_TA->Text() + " g/cm3");
    list.push_back("   surface area = " + neSurfaceArea_TA->Text() + (ascii ? " cm2" : " cm\xB2"));
    // When no rate could be computed the label holds "....", and that is what appears here.
    list.push_back("   corrosion rate = " + LabelText(lbCR_TA) + " " +
                   platform::ToWin1252(CRunit_TA->currentText()));
    // An empty line closes the block, to keep it apart from text that follows.
    list.emplace_back();
    return list;
}

// Names the labels whose units can be read from outside the page; the fixed "mV" of the slopes is
// not among them.
std::vector<QLabel*> TTafelFitPage::UnitLabels() const {
    return {lblEcorrUnit, lblIcorrUnit, lblSurfaceUnit_TA};
}

// Minimize calls this itself before reading the settings, so edited stop conditions apply to the
// run being started.
bool TTafelFitPage::StoreSettings() {
    TTafelSettings& s = Session.Settings.Tafel;
    s.ftol = neFtol_TA->Value();
    s.nfuncmax = static_cast<int32_t>(std::lround(neFuncMax_TA->Value()));
    return true;
}

void TTafelFitPage::LoadSettings() {
    const TTafelSettings& s = Session.Settings.Tafel;
    neFtol_TA->SetValueNoBeep(s.ftol);
    neFuncMax_TA->SetValueNoBeep(s.nfuncmax);
}

// Blocks the two groups and the window's buttons while a minimisation is running, as its starting
// values and options are held in those controls.
void TTafelFitPage::EnableTafelControls(TTeeAnalysisFrm& window, bool enable) {
    foundation::EnableControlTree(gbMinimizeParam_TA, enable);
    foundation::EnableControlTree(grpBxResults_TA, enable);
    window.EnableButtons(enable, Tool());
}

void TTafelFitPage::UpdateCorrosionRate() {
    // Cleared first, so a rate from earlier inputs does not stay on the page when CorrosionRate
    // cannot give a new one.
    lbCR_TA->setText(kTafelCleared);
    double rate = 0;
    if (CorrosionRate(neEqWeight_TA->Value(), neIcorr_TA->Value(), neDensity_TA->Value(),
                      neSurfaceArea_TA->Value(), CRunit_TA->currentText() == "mmpy", rate))
        lbCR_TA->setText(FromWin1252(foundation::FormatSignificant(rate, 6, true)));
}

// Shared end of Calculate and Minimize. first and last are data indexes in the file, both
// included; they give the number of points for χ / √N and the stretch over which the fitted curve
// is written. The page is filled before the file is written, so the values remain visible even if
// naming or writing the file fails.
void TTafelFitPage::ShowTafelResults(IAnalysisGraph* graph, IAnalysisTrace* trace, int32_t first,
                                     int32_t last, double ecorr, double icorr, double bc, double ba,
                                     double chiSquare) {
    lbTraceName_TA->setText(FromWin1252(trace->ModelTrace().GetCaption()));
    // The number of digits is adapted to each value before the value is entered, so that a very
    // small one is not shown with too few decimals.
    foundation::SetNumEditAutoDigits(neEcorr_TA, 3, ecorr);
    neEcorr_TA->SetValueNoBeep(ecorr);
    foundation::SetNumEditAutoDigits(neIcorr_TA, 3, icorr);
    neIcorr_TA->SetValueNoBeep(icorr);
    foundation::SetNumEditAutoDigits(neBc_TA, 1, bc);
    neBc_TA->SetValueNoBeep(bc);
    foundation::SetNumEditAutoDigits(neBa_TA, 1, ba);
    neBa_TA->SetValueNoBeep(ba);
    // A value at or above kTafelNoChiSquare means that no χ² was obtained, and both labels then
    // say so.
    if (chiSquare < kTafelNoChiSquare) {
        // Both ends count: first 10 and last 109 make 100 points, and a χ² of 4 then gives √(4 /
        // 100) = 0.2. A count of zero or less shows 0 and avoids the division.
        const int n = last - first + 1;
        lbChi2_TA->setText(FromWin1252(foundation::FormatSignificant(chiSquare, 6, true)));
        lbChiN_TA->setText(
            FromWin1252(foundation::FormatSignificant(n > 0 ? std::sqrt(chiSquare / n) : 0, 6, true)));
    } else {
        lbChi2_TA->setText(kNotComputed);
        lbChiN_TA->setText(kNotComputed);
    }
    // Has to follow the entry of Icorr above, because the rate is computed from the edit and not
    // from the argument.
    UpdateCorrosionRate();
    // The written curve is a current: a normalised Icorr is multiplied back by the electrode's area or mass.
    double volt = 1, milliAmp = 1;
    uint8_t normalisation = 0;
    TafelDisplayFactors(graph, volt, milliAmp, normalisation);
    const foundation::TDataFileRec& rec = trace->FileRecord();
    // Only the written curve uses this product; the edit keeps the normalised value. With 5 µA per
    // cm² and an electrode of 2 cm², current becomes 5 × 1 × 2 = 10 µA. The conversion factor
    // covers the case where the file records its area or mass in another unit than the graph
    // divides by. Code 0 leaves the value as it is.
    double current = icorr;
    if (normalisation >= 1 && normalisation < kTafelFirstMassCode)
        current *=
            foundation::AreaUnitConvFactor(rec.AreaUnit, static_cast<uint8_t>(normalisation - 1)) * rec.Area;
    else if (normalisation >= kTafelFirstMassCode && normalisation <= kTafelLastMassCode)
        current *= foundation::MassUnitConvFactor(rec.MassUnit,
                                                  static_cast<uint8_t>(normalisation - kTafelMassOffset)) *
                   rec.Mass;
    // The fitted Tafel curve as the tool's result file, shown with the data.
    const std::string source = datafiles::GetFileOrigName(rec);
    std::string name;
    if (!MakeResultFileName(source, foundation::kToolTafelFit, trace->GetInfo(), name, true)) return;
    Session.Results.LastResultSource = source;
    Session.Results.LastResultFile = name;
    datafiles::TFileVarRec header = trace->ModelTrace().FileVariables;
    datafiles::TDataFileRec data = rec;
    if (!WriteTafelTraceFile(name, header, data, first, last, ba, bc, current, ecorr)) return;
    ShowWrittenFile(Session.Targets(), graph, name, trace, 0, 0, false);
}

namespace {

// Whether the trace shows log|I| vs. Ewe or Ewe vs. log|I|; else the user is asked to switch it to the
// preferred one, or the other, which then becomes the preferred one. False when both are declined.
bool TafelEnsureRepresentation(IAnalysisGraph* graph, IAnalysisTrace* trace, uint16_t currentVar) {
    // Both the variables and the axis processes must fit: the potential has to be plain and the
    // current has to be log|I|. The current must also be the one named by currentVar, so a plot of
    // the other current is offered a switch as well.
    graphs::TAxisStyle xs, ys;
    trace->ModelTrace().GetAxisStyles(xs, ys);
    const graphs::TTraceParams info = trace->GetInfo();
    const int reprA = TafelRepresentationIndex(kTafelReprA), reprB = TafelRepresentationIndex(kTafelReprB);
    uint8_t& preferred = foundation::UserSettings().DfltTafelRepr;
    if (info.XVar == datafiles::kVarEwe_V && xs.ProcessID == graphs::kProcessNone &&
        info.YVar == currentVar && ys.ProcessID == graphs::kProcessLogAbs) {
        // A plot that already fits counts as the user's preference and decides what is proposed
        // next time.
        preferred = static_cast<uint8_t>(reprA);
        return true;
    }
    if (info.XVar == currentVar && xs.ProcessID == graphs::kProcessLogAbs &&
        info.YVar == datafiles::kVarEwe_V && ys.ProcessID == graphs::kProcessNone) {
        preferred = static_cast<uint8_t>(reprB);
        return true;
    }
    // Any other stored value means that no preference exists yet. The first proposal then depends
    // on the current convention in use, log|I| vs. Ewe if it applies and the inverse if not.
    const bool remembered = preferred == reprA || preferred == reprB;
    int candidate = remembered ? preferred : (graphs::AppliedCurrentConv() ? reprA : reprB);
    auto ask = [&](int repr) {
        return foundation::MyMessageBox(
                   std::string("Cannot perform tafel fit with the representation selected.\r\n"
                               "Switch the representation to ") +
                       (repr == reprA ? kTafelReprA : kTafelReprB) + " ?",
                   foundation::kProductCaption,
                   platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES;
    };
    // The second proposal is made only when no preference is stored; someone with a known
    // preference is asked once, and No ends the run.
    if (!ask(candidate)) {
        if (remembered) return false;
        candidate = candidate == reprA ? reprB : reprA;
        if (!ask(candidate)) return false;
    }
    preferred = static_cast<uint8_t>(candidate);
    // The variables and processes swap together, so the logarithm stays on the current whichever
    // axis it moves to.
    if (candidate == reprA)
        ShowTraceAlone(graph, trace, datafiles::kVarEwe_V, currentVar, graphs::kProcessNone,
                       graphs::kProcessLogAbs);
    else
        ShowTraceAlone(graph, trace, currentVar, datafiles::kVarEwe_V, graphs::kProcessLogAbs,
                       graphs::kProcessNone);
    return true;
}

} // namespace

// The two ranges marked automatically around the current minimum (`volt`: the displayed potential unit), and
// the corrosion parameters of the file's cell (0 without them). False when the points do not allow it (said).
bool TTafelFitPage::MarkTafelRanges(IAnalysisTrace* trace, bool reprA, double volt, double& lowest) {
    // Used only when the user has marked nothing. Its result is the selection left on the trace,
    // which Calculate reads back just as it would read a selection made by hand.
    graphs::TTrace& model = trace->ModelTrace();
    graphs::TTraceValueDynArray points;
    bool contiguous = false;
    if (!model.GetAnalysisPoints(false, points, contiguous, true)) return false;
    int32_t f1 = 0, l1 = 0, f2 = 0, l2 = 0;
    std::string message;
    const graphs::TStandardColumns& columns = model.StandardColumns;
    datafiles::TDataFileRec record = trace->FileRecord();
    // Flags the points whose current lies at the limit of its range, using the instantaneous
    // current if the file has one. FindTafelRanges receives the flags along with the points.
    const std::vector<bool> held =
        TafelPointsAtRangeLimit(model.FileVariables, record,
                                columns[graphs::scI] > 0 ? columns[graphs::scI] : columns[graphs::scMeanI],
                                TafelRangeColumn(model.FileVariables, record), points);
    int smallest = -1;
    // Here the factor is the number of displayed units in one volt: volt is 0.001 on a graph in
    // mV, so 1.0 / volt is 1000. The search can then state its distances in volts and apply them
    // to the displayed potentials.
    if (!FindTafelRanges(points, reprA, 1.0 / volt, f1, l1, f2, l2, message, held, &smallest)) {
        foundation::MsgBoxW(message, foundation::kProductCaption);
        return false;
    }
    // smallest stays -1 if no minimum was reported, and lowest then keeps the value the caller
    // gave it.
    if (smallest >= 0) {
        const graphs::TTraceValue& p = points[static_cast<size_t>(smallest)];
        // The potential is on X in log|I| vs. Ewe and on Y in the inverse plot. It is passed on in
        // the displayed unit and converted to mV by the caller.
        lowest = reprA ? p.X : p.Y;
    }
    model.SelectPointRanges(f1, l1, f2, l2, false);
    datafiles::TCellCharacteristics cell;
    int16_t expCode = 0;
    // This replaces what is in the three edits, and it happens only with automatic ranges; with
    // marked ranges the entered values are kept.
    if (datafiles::LoadCellCharOfFile(trace->FileRecord().FileName, cell, expCode)) {
        // The file's surface may be in any area unit, so it is converted to the cm² shown on the
        // page.
        neSurfaceArea_TA->SetValueNoBeep(
            cell.F32(datafiles::TCellCharacteristics::oSurface) *
            foundation::AreaUnitConvFactor(cell.U8(datafiles::TCellCharacteristics::oSurfaceUnit),
                                           kTafelAreaCm2));
        neEqWeight_TA->SetValueNoBeep(cell.F32(datafiles::TCellCharacteristics::oEqWeight));
        neDensity_TA->SetValueNoBeep(cell.F32(datafiles::TCellCharacteristics::oDensity));
    } else {
        // Without cell data the edits are set to 0, so that values of another file are not taken
        // for this one.
        for (TNumEdit* e : {neSurfaceArea_TA, neEqWeight_TA, neDensity_TA})
            e->SetValueNoBeep(0);
    }
    return true;
}

// Fits the two lines and shows the values. A run that is not quiet and finds no selection marks
// the ranges itself and may propose another plot; a quiet run does neither and works with the
// selection that exists.
bool TTafelFitPage::Calculate(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace,
                              bool quiet) {
    try {
        if (!graph || !trace) throw std::runtime_error("no trace selected");
        FindResultTrace(Session.Results, graph, trace);
        FindMeasuredTrace(graph, trace);
        graphs::TTrace& model = trace->ModelTrace();
        // Read before any ranges are marked, since MarkTafelRanges creates a selection that could
        // no longer be told from the user's.
        const bool userSelection = model.HasGraphSelection();
        graph->ClearCursorsAndTools();
        const graphs::TStandardColumns& columns = model.StandardColumns;
        // Column numbers start at 1, so a value below 1 means the column is absent. The potential
        // is required, and one of the two currents is enough.
        if (columns[graphs::scEwe] < 1 || (columns[graphs::scI] < 1 && columns[graphs::scMeanI] < 1)) {
            foundation::MsgBoxW("Cannot find Ewe and I variables into " +
                                    platform::ReadableName(trace->DataFileName()) + " !",
                                foundation::kProductCaption);
            return false;
        }
        // The instantaneous current is preferred to the mean one, and CurrentColumn below follows
        // the same rule, so the plot and the fit use the same variable.
        const uint16_t currentVar = columns[graphs::scI] > 0 ? datafiles::kVarI_mA : datafiles::kVarMeanI_mA;
        const bool automatic = !quiet && !userSelection;
        if (automatic && !TafelEnsureRepresentation(graph, trace, currentVar)) return false;
        // Taken after the check above, which may have changed the variables on the axes.
        const graphs::TTraceParams info = trace->GetInfo();
        TTafelRangesInput in;
        in.ReprA = info.XVar == datafiles::kVarEwe_V && IsCurrentVar(info.YVar);
        uint8_t normalisation = 0;
        TafelDisplayFactors(graph, in.Volt, in.MilliAmp, normalisation);
        double lowest = 0;
        if (automatic && !MarkTafelRanges(trace, in.ReprA, in.Volt, lowest)) return false;
        // Collects the points of the selection in displayed values; Range2 stays empty when there
        // is only one range.
        if (!model.GetSelectedValues(in.Range1, in.Range2)) return false;
        // What the lines were fitted to, and who chose it: a curve whose Ecorr lies away from its smallest
        // |I| shows why.
        lbRanges_TA->setText(FromWin1252(
            (automatic ? "Automatic ranges around the smallest |I| (" +
                             foundation::FormatSignificant(lowest * in.Volt * 1000, 4, false) + " mV): Ewe "
                       : std::string("Marked ranges: Ewe ")) +
            TafelRangeText(in.Range1, in.ReprA, in.Volt) +
            (in.Range2.empty() ? std::string() : " and " + TafelRangeText(in.Range2, in.ReprA, in.Volt))));
        in.Header = model.FileVariables;
        in.Record = trace->FileRecord();
        in.EweColumn = columns[graphs::scEwe];
        in.CurrentColumn = columns[graphs::scI] > 0 ? columns[graphs::scI] : columns[graphs::scMeanI];
        in.ModeColumn = columns[graphs::scMode];
        in.RangeColumn = TafelRangeColumn(in.Header, in.Record);
        const TTafelRangesFit fit = FitTafelRanges(in);
        double minX = 0, maxX = 0;
        trace->DataRange(true, minX, maxX);
        // fit.Lines tells how many lines exist: with 1 only Line1 is drawn, with 2 both are. They
        // run across the whole X range of the data, so their intersection can be seen even when it
        // lies outside the fitted points.
        for (const TRegressionResult* line : {&fit.Line1, &fit.Line2})
            if (line == &fit.Line1 ? fit.Lines >= 1 : fit.Lines >= 2)
                graph->DrawFitLine(trace, false, line->Slope, line->Offset, minX, maxX, true);
        // The lines stay drawn after a refusal, to show why; the mark of an Ecorr only with the results.
        if (!fit.Done) {
            // An empty refusal adds no message, and the run still counts as failed.
            if (!fit.Refusal.empty()) TafelError(fit.Refusal);
            return false;
        }
        TafelDrawDrop(graph, trace, in.ReprA, fit.Construction.X, fit.Construction.Y);
        // Marks the fitted ranges again, so that Minimize finds the same selection. front and back
        // are undefined on an empty range, so this relies on a completed fit having points in
        // both.
        model.SelectPointRanges(in.Range1.front().TraceIndex, in.Range1.back().TraceIndex,
                                in.Range2.front().TraceIndex, in.Range2.back().TraceIndex, false);
        ShowTafelResults(graph, trace, fit.First, fit.Last, fit.Ecorr, fit.Icorr, fit.Bc, fit.Ba,
                         fit.ChiSquare);
        // The potential is labelled against a reference only if the file names a reference
        // electrode.
        lblEcorrUnit->setText(trace->FileRecord().RefElectrodeIndex ? "mV vs. Ref" : "mV");
        std::string unit = foundation::CurrentUnitName(2);
        // Icorr is shown as the graph shows it, so a normalised current needs the area or mass in
        // its unit, for example "/cm²".
        if (normalisation != 0) unit += "/" + foundation::AreaOrMassUnitName(normalisation);
        lblIcorrUnit->setText(FromWin1252(unit));
        // Only now does the page hold starting values from a completed fit, which is what the
        // minimisation begins with.
        window.btMinimize->setEnabled(true);
        gbMinimizeParam_TA->setEnabled(true);
        return true;
    } catch (const std::exception& e) {
        TafelError(e.what());
        return false;
    }
}

// Refines the values now in the edits over the selected span. Nothing is returned: success shows
// on the page and the graph, and errors are reported here. The lines and marks of an earlier fit
// are removed at the start.
void TTafelFitPage::Minimize(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace) {
    TAnalysisSession& state = Session;
    // The flag is kept in the session and makes a second call return at once while a run is in
    // progress, for instance one that is waiting for an answer from the user.
    if (state.TafelMinimizing || !graph || !trace) return;
    state.TafelMinimizing = true;
    EnableTafelControls(window, false);
    bool autoX = false, autoY1 = false, autoY2 = false;
    // The graph's autoscale settings are taken away for the duration of the run and put back at
    // the end, so drawing does not leave them changed.
    graph->TakeAutoScaleFlags(autoX, autoY1, autoY2);
    graph->ClearCursorsAndTools();
    FindResultTrace(Session.Results, graph, trace);
    graphs::TTrace& model = trace->ModelTrace();
    // A value of -1 means that no range has been read yet; the restore step marks the ranges again
    // only if f1 was filled.
    int32_t f1 = -1, l1 = -1, f2 = -1, l2 = -1;
    // Runs its function when the method is left, be it normally, by an early return or after an
    // error. The function holds references to the locals, so these must be declared before the
    // object to be still alive at that moment, and it sees the ranges as they are on leaving.
    struct TRestore {
        std::function<void()> Run;
        ~TRestore() { Run(); }
    } restore{[&] {
        graph->SetAutoScaleFlags(autoX, autoY1, autoY2);
        EnableTafelControls(window, true);
        if (f1 >= 0) model.SelectPointRanges(f1, l1, f2, l2, false);
        state.TafelMinimizing = false;
    }};
    try {
        if (!model.HasSelection()) throw std::runtime_error("select points before running the analysis");
        model.GetSelectionRanges(f1, l1, f2, l2);
        TTafelMinimizeInput in;
        // The selection counts points of the trace while the calculation needs rows of the file,
        // hence the conversion. A missing second range is passed as -1, and the span then comes
        // from the first range alone.
        TafelDataSpan(model.TraceToDataIndex(f1), model.TraceToDataIndex(l1),
                      f2 >= 0 ? model.TraceToDataIndex(f2) : -1, l2 >= 0 ? model.TraceToDataIndex(l2) : -1,
                      in.First, in.Last);
        if (in.Last < in.First) throw std::runtime_error("no point selected");
        const graphs::TTraceParams info = trace->GetInfo();
        in.ReprA = info.XVar == datafiles::kVarEwe_V && IsCurrentVar(info.YVar);
        // The user may have changed the plot since Calculate, so the variables are checked again;
        // here either current is accepted on either axis.
        const bool reprB = IsCurrentVar(info.XVar) && info.YVar == datafiles::kVarEwe_V;
        if (!in.ReprA && !reprB)
            throw std::runtime_error("you must select Log|I| vs. Ewe or Ewe vs. Log|I| representations");
        const graphs::TStandardColumns& columns = model.StandardColumns;
        in.CurrentColumn = columns[graphs::scI] > 0 ? columns[graphs::scI] : columns[graphs::scMeanI];
        in.EweColumn = columns[graphs::scEwe];
        in.ModeColumn = columns[graphs::scMode];
        if (in.EweColumn < 1 || in.CurrentColumn < 1)
            throw std::runtime_error("Cannot find Ewe and I variables into " +
                                     platform::ReadableName(trace->DataFileName()));
        in.Header = model.FileVariables;
        in.Record = trace->FileRecord();
        in.RangeColumn = TafelRangeColumn(in.Header, in.Record);
        in.FileName = trace->DataFileName();
        // The order is Ecorr, Icorr, βa, βc, whereas the page lists βc before βa. Selection must
        // keep the same order, or a tick would act on another parameter.
        in.Start = {static_cast<float>(neEcorr_TA->Value()), static_cast<float>(neIcorr_TA->Value()),
                    static_cast<float>(neBa_TA->Value()), static_cast<float>(neBc_TA->Value())};
        in.Selection = {cbSelEcorr_TA->isChecked(), cbSelIcorr_TA->isChecked(), cbSelBa_TA->isChecked(),
                        cbSelBc_TA->isChecked()};
        // Stores the stop conditions from the edits, which the next two lines then read from the
        // settings.
        StoreSettings();
        in.Ftol = Session.Settings.Tafel.ftol;
        in.MaxEvaluations = Session.Settings.Tafel.nfuncmax;
        uint8_t normalisation = 0;
        TafelDisplayFactors(graph, in.Volt, in.MilliAmp, normalisation);
        TTafelMinimizeRun run;
        // On false the method ends without a message of its own; the former values stay in the
        // edits and the restore step still runs.
        if (!MinimizeTafelRange(in, Session.TafelQuestions, run)) return;
        const TTafelValues& r = run.Result;
        // The same span is used for the calculation, for the number of points in χ / √N and for
        // the written curve.
        ShowTafelResults(graph, trace, in.First, in.Last, r.Ecorr, r.Icorr, r.Bc, r.Ba, run.ChiSquare);
        // The run may end without lines. If there are any, they are drawn from X1 to X2 as the run
        // gives them, not across the whole data range as in Calculate.
        if (run.HasLines) {
            graph->DrawFitLine(trace, false, run.Lines.CathodicSlope, run.Lines.CathodicOffset, run.X1,
                               run.X2, false);
            graph->DrawFitLine(trace, false, run.Lines.AnodicSlope, run.Lines.AnodicOffset, run.X1, run.X2,
                               false);
        }
        // The drop to the potential axis needs an intersection, so it is drawn only when the two
        // lines were found to cross.
        if (run.Crossed) TafelDrawDrop(graph, trace, in.ReprA, run.Construction.X, run.Construction.Y);
    } catch (const std::exception& e) {
        TafelError(e.what());
    }
}

} // namespace lu::analysis
