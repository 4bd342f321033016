/*
 * Builds the photovoltaic page and works out a cell's figures from the analysed points and from
 * the light power and cell area typed in two boxes. Calculate reads mode, voltage, current and
 * power for each point from the data file, passes the list with the two parameters to
 * PhotovoltaicAnalysis and writes the answers into labels. The parameters are kept in the session
 * settings: LoadSettings puts them in the boxes, and StoreSettings, which Calculate also calls,
 * takes them back. ResultsText makes the report from the labels and boxes as they stand.
 */
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "analysis/Photovoltaic.h"
#include "platform/Win1252.h"
#include "analysis/ui/MeasurementPageSupport.h"
#include "analysis/ui/MeasurementPages.h"
#include "foundation/ui/LuUtilsUi.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using platform::FromWin1252;

namespace {

// A mask for the two low bits of the mode byte, which drops the higher ones: 133 (binary 10000101)
// gives 1.
constexpr uint8_t kPvModeBits = 3;
// Brings a product of milliamperes and volts, which is in milliwatts, to the watts of the file's
// power variable.
constexpr double kPvMilli = 0.001;

// The caption is read as UTF-8 because it can hold a superscript, as in "S (cm²)"; the name and
// the hint are read as Latin-1.
QDoubleSpinBox* PvEdit(QWidget* parent, QFormLayout* form, const char* caption, const char* name,
                       const char* hint) {
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(QString::fromLatin1(hint));
    // Set explicitly because a QDoubleSpinBox stops at 99.99 by default and would cut larger
    // values. Negative input is not possible, but zero is.
    edit->setRange(0, 1e9);
    edit->setDecimals(3);
    form->addRow(QString::fromUtf8(caption), edit);
    return edit;
}

} // namespace

std::vector<QLabel*> TPhotovoltaicPage::UnitLabels() const {
    return LabelsWithUnitSigns(this);
}

TPhotovoltaicPage::TPhotovoltaicPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolPhotovoltaicFit, parent) {
    Selection = AddSelectionBox("PF");
    auto* params = new QGroupBox(" Parameters ", this);
    auto* paramForm = new QFormLayout(params);
    nePS_PF = PvEdit(params, paramForm, "Ps (W/m²) :", "nePS_PF", "Surfacic Solar Power Mean");
    neS_PF = PvEdit(params, paramForm, "S (cm²) :", "neS_PF", "Cell Surface Area");
    Layout->addWidget(params);
    auto* box = new QGroupBox(" Results ", this);
    box->setObjectName("gbPhotovoltaicFit_PF");
    auto* form = new QFormLayout(box);
    // Each row ties the address of a label member to its caption, object name and tool tip; the
    // loop makes the label and stores it through that address. A result added here also needs its
    // place in ClearResults and ResultsText.
    const std::pair<QLabel**, std::array<const char*, 3>> rows[] = {
        {&lIsc_PF, {"Isc :", "lIsc_PF", "Short Circuit Current"}},
        {&lEoc_PF, {"Eoc :", "lEoc_PF", "Open Circuit Voltage"}},
        {&lPT_PF, {"PT :", "lPT_PF", "Theoretical Power (PT=Isc x Eoc)"}},
        {&lPmax_PF, {"Pmax :", "lPmax_PF", "Maximum Power"}},
        {&lFF_PF, {"FF :", "lFF_PF", "Fill Factor (FF = Pmax / PT)"}},
        {&lEf_PF, {"Ef :", "lEf_PF", "Efficiency (Ef = Pmax / (Ps x S))"}}};
    for (const auto& [label, texts] : rows) {
        *label = MeasureRow(box, form, texts[0], texts[1]);
        (*label)->setToolTip(QString::fromLatin1(texts[2]));
    }
    Layout->addWidget(box);
    Layout->addStretch(1);
}

// The boxes round to three decimals, so a stored 0.12345 shows as 0.123; StoreSettings allows for
// this.
void TPhotovoltaicPage::LoadSettings() {
    const TPhotovoltaicSettings& s = Session.Settings.Photovoltaic;
    nePS_PF->setValue(s.Ps);
    neS_PF->setValue(s.S);
}

// Refuses nothing, so the result is true in all cases. With 0.12345 stored and the box left at
// 0.123, the setting remains 0.12345.
bool TPhotovoltaicPage::StoreSettings() {
    TPhotovoltaicSettings& s = Session.Settings.Photovoltaic;
    // Shown with their boxes' decimals: a value the user left as it showed stays as it was.
    s.Ps = static_cast<float>(foundation::SpinValueOrStored(*nePS_PF, s.Ps));
    s.S = static_cast<float>(foundation::SpinValueOrStored(*neS_PF, s.S));
    return true;
}

// The two parameter boxes are input and keep their values.
void TPhotovoltaicPage::ClearResults() {
    Selection.Clear("....");
    for (QLabel* l : {lIsc_PF, lEoc_PF, lPT_PF, lPmax_PF, lFF_PF, lEf_PF})
        l->setText("....");
}

TTextLines TPhotovoltaicPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Photovoltaic fit", date)};
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    list.push_back("Results:");
    list.push_back("   Isc : " + LabelText(lIsc_PF));
    list.push_back("   Eoc : " + LabelText(lEoc_PF));
    list.push_back("   PT : " + LabelText(lPT_PF));
    list.push_back("   Pmax : " + LabelText(lPmax_PF));
    list.push_back("   FF : " + LabelText(lFF_PF));
    // The units as the page shows them: in ASCII where the program writes its units so.
    const bool ascii = foundation::AsciiMicro;
    // Ps and S are read from their boxes, which hold bare numbers, so the unit is added here; the
    // byte B2 is the superscript 2 of Windows-1252.
    list.push_back("   Ps : " + MeasureText(nePS_PF->value()) + (ascii ? " W/m2" : " W/m\xB2"));
    list.push_back("   S : " + MeasureText(neS_PF->value()) + (ascii ? " cm2" : " cm\xB2"));
    list.push_back("   Ef : " + LabelText(lEf_PF));
    list.emplace_back();
    return list;
}

// The last parameter is unnamed because a recalculation does the same work as a first run.
bool TPhotovoltaicPage::Calculate(TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph,
                                  graphs::IAnalysisTrace* trace, bool) {
    try {
        if (!graph || !trace) throw std::runtime_error("No trace selected");
        graph->ClearCursorsAndTools();
        graphs::TTrace& model = trace->ModelTrace();
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        // A selection refused (no point at all among them) is told by the trace itself, once.
        if (!model.GetAnalysisPoints(true, points, contiguous, true)) return false;
        if (points.empty()) throw std::runtime_error("Input file is empty");
        // Stored before the computation, so the session keeps the typed values even when the run
        // fails later.
        StoreSettings();
        datafiles::TFileVarRec& vars = model.FileVariables;
        datafiles::TDataFileRec& rec = model.FileRecord;
        // The zeros are only starting values; a column number is used only when its "has" flag is
        // true.
        int cMode = 0, cE = 0, cI = 0, cMeanI = 0, cP = 0;
        const bool hasMode = datafiles::FindVarPosition(vars, datafiles::kVarMode, cMode);
        const bool hasE = datafiles::FindVarPosition(vars, datafiles::kVarEwe_V, cE);
        const bool hasI = datafiles::FindVarPosition(vars, datafiles::kVarI_mA, cI);
        const bool hasMeanI = datafiles::FindVarPosition(vars, datafiles::kVarMeanI_mA, cMeanI);
        const bool hasP = datafiles::FindVarPosition(vars, datafiles::kVarP_W, cP);
        // The voltage and one of the two currents are required. Mode and power are optional and
        // have substitutes in the loop.
        if (!hasE || (!hasI && !hasMeanI)) {
            MeasureWarning("Cannot find Ewe and variables into " +
                           platform::ReadableName(model.GetFileName()) + " !");
            return false;
        }
        std::vector<TPvPoint> pv;
        for (const auto& p : points) {
            TPvPoint v;
            // The file is read by DataIndex; TraceIndex serves only for the selection at the end.
            const int32_t i = p.DataIndex;
            uint8_t mode = 0;
            float e = 0, cur = 0, power = 0;
            double meanI = 0;
            // Once a read fails, ok stays false and skips the remaining ones. A single unreadable
            // point then ends the whole calculation, as no result is made from part of the points.
            bool ok = datafiles::GetPointSingle(i, cE, vars, rec, e);
            if (ok && hasMode) ok = datafiles::GetPointMode(i, cMode, vars, rec, mode);
            if (ok && hasI) ok = datafiles::GetPointSingle(i, cI, vars, rec, cur);
            if (ok && !hasI) ok = datafiles::GetPointValue(i, cMeanI, vars, rec, meanI);
            if (ok && hasP) ok = datafiles::GetPointSingle(i, cP, vars, rec, power);
            if (!ok) throw std::runtime_error("Cannot read point " + std::to_string(i));
            // -1 stands for a file without modes and cannot be confused with a masked mode, which
            // lies between 0 and 3.
            v.Mode = hasMode ? (mode & kPvModeBits) : -1;
            v.E = e;
            v.I = hasI ? cur : meanI;
            v.P = hasP ? power : std::fabs(v.I * v.E) * kPvMilli;
            pv.push_back(v);
        }
        TPvResult r;
        std::string error;
        if (!PhotovoltaicAnalysis(pv, nePS_PF->value(), neS_PF->value(), r, error))
            throw std::runtime_error(error);
        std::string xUnit, yUnit, ratioUnit, productUnit;
        // Called to fill the selection box; the unit texts it returns are not used, since the
        // results below name their own units.
        ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        lIsc_PF->setText(FromWin1252(foundation::FormatValueUnit(3, "m", "A", r.Isc)));
        lEoc_PF->setText(FromWin1252(foundation::FormatValueUnit(3, "", "V", r.Eoc)));
        lPT_PF->setText(FromWin1252(foundation::FormatValueUnit(3, "m", "W", r.PT)));
        lPmax_PF->setText(FromWin1252(foundation::FormatValueUnit(3, "m", "W", r.Pmax)));
        // Both percentages are ratios, and each has a flag telling whether it could be computed;
        // without it the label shows kNotComputed in place of a number.
        lFF_PF->setText(r.FFValid ? FromWin1252(MeasureText(r.FF, 3) + " %") : QString(kNotComputed));
        lEf_PF->setText(r.EfValid ? FromWin1252(MeasureText(r.Ef, 3) + " %") : QString(kNotComputed));
        // The selection runs from the first point to the last, so it is set only when the points
        // have no gap; otherwise it would take in points that were not analysed.
        if (contiguous) model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);
        return true;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string(e.what()) + " !", "Photovoltaic fit error ");
        return false;
    }
}

} // namespace lu::analysis
