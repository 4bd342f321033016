/*
 * Fits a straight line to the marked part of a current against potential curve and shows the Rp,
 * Ecorr and Icorr derived from it. Calculate finds the measured trace, narrows the marks to a band
 * around Ecorr, regresses the points inside it and converts slope and offset through RpFitValues.
 * The marks on the trace carry over between runs: a manual run sets them, and an automatic one,
 * started by a change of either beta, fits the marks it finds without asking. ClearResults and
 * ResultsText work on the labels that Calculate fills.
 */
#include "analysis/ui/RpFitPage.h"
#include "platform/Win1252.h"

#include <QFormLayout>
#include <QLabel>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "analysis/LinearRegression.h"
#include "analysis/RpFit.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/AxisProcesses.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using foundation::TNumEdit;
using graphs::IAnalysisGraph;
using graphs::IAnalysisTrace;
using platform::FromWin1252;

namespace {

// Both are in millivolts, as the form says. Calculate divides the range by 1000, so 25 becomes
// 0.025 V.
constexpr double kRpDefaultRange = 25, kRpDefaultBeta = 120;
// The current divisors 1 .. 6 of the graph units are the area units (then come the masses).
constexpr uint8_t kRpFirstAreaDivisor = 1, kRpLastAreaDivisor = 6;

// The limits are symmetric, so code that reads these fields cannot count on a positive number.
TNumEdit* RpNumEdit(QWidget* parent, const char* name, double value) {
    auto* edit = new TNumEdit(parent);
    edit->setObjectName(name);
    edit->ValueReal = true;
    edit->SetValueDigits(1);
    edit->SetMaxValue(1e9);
    edit->SetMinValue(-1e9);
    edit->SetValueNoBeep(value);
    return edit;
}

// Of several marked zones, those wholly in open circuit (nothing to fit) are left out of the choice,
// as long as another zone stays.
void OfferFittableZones(graphs::TTrace& model, datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                        int potentialColumn, int currentColumn) {
    const auto zones = model.SelectionGroupDataRanges();
    // With one zone or none there is no choice to narrow, and the marks stay as they are for the
    // checks in Calculate.
    if (zones.size() < 2) return;
    std::vector<bool> keep;
    for (const auto& [first, last] : zones) {
        int32_t lastOcv = -1;
        double ecorr = 0;
        // Entry i of keep speaks for zone i, so each zone has to add exactly one. Only the
        // open-circuit result drops a zone; with other outcomes it stays, and Calculate can still
        // report on it. Three zones with the middle one in open circuit give true, false, true.
        keep.push_back(FindEcorr(header, rec, potentialColumn, currentColumn, first, last, lastOcv, ecorr) !=
                       kRpEcorrOcvOnly);
    }
    // Acts only on a mixture: all true leaves nothing to remove, and all false would empty the
    // selection.
    if (std::find(keep.begin(), keep.end(), true) == keep.end() ||
        std::find(keep.begin(), keep.end(), false) == keep.end())
        return;
    model.KeepSelectionGroups(keep);
}

} // namespace

TRpFitPage::TRpFitPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolRpFit, parent) {
    Selection = AddSelectionBox("RP");
    auto* form = new QFormLayout;
    neRange_RP = RpNumEdit(this, "neRange_RP", kRpDefaultRange);
    neBetac_RP = RpNumEdit(this, "neBetac_RP", kRpDefaultBeta);
    neBetaa_RP = RpNumEdit(this, "neBetaa_RP", kRpDefaultBeta);
    lRangeUnit_RP = new QLabel(QString::fromUtf8("range ± (mV)"), this);
    lRangeUnit_RP->setObjectName("lRangeUnit_RP");
    form->addRow(lRangeUnit_RP, neRange_RP);
    form->addRow(QString::fromUtf8("βc (mV)"), neBetac_RP);
    form->addRow(QString::fromUtf8("βa (mV)"), neBetaa_RP);
    Layout->addLayout(form);
    lbRp_RP = AddValueRow("Rp : ", "lbRp_RP", "....");
    lbEcorr_RP = AddValueRow("Ecorr : ", "lbEcorr_RP", "....");
    lbIcorr_RP = AddValueRow("Icorr : ", "lbIcorr_RP", "....");
    lbCorrelation_RP = AddValueRow("Correlation : ", "lbCorrelation_RP", "....");
    Layout->addStretch(1);
    // The betas enter after the regression, in RpFitValues, so a change can be applied at once to
    // the points already marked. The range has no such handler because it is used only when a
    // manual run narrows the marks.
    for (TNumEdit* e : {neBetac_RP, neBetaa_RP})
        e->OnChange = [](TNumEdit&) { AnalysisCalculate(true); };
}

void TRpFitPage::ClearResults() {
    Selection.Clear("....");
    for (QLabel* l : {lbRp_RP, lbEcorr_RP, lbIcorr_RP, lbCorrelation_RP})
        l->setText("....");
}

std::vector<QLabel*> TRpFitPage::UnitLabels() const {
    return {lRangeUnit_RP};
}

// Parameters come from the edits and results from the labels as they stand; nothing is recomputed
// for the report.
TTextLines TRpFitPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Rp Fit", date)};
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    list.push_back("parameters:");
    list.push_back("   beta c = " + neBetac_RP->Text() + " mV");
    list.push_back("   beta a = " + neBetaa_RP->Text() + " mV");
    list.push_back("   range = +/- " + neRange_RP->Text() + " mV");
    list.push_back("results:");
    list.push_back("   Rp = " + LabelText(lbRp_RP));
    list.push_back("   Ecorr = " + LabelText(lbEcorr_RP));
    list.push_back("   correlation = " + LabelText(lbCorrelation_RP));
    list.push_back("   Icorr = " + LabelText(lbIcorr_RP));
    list.emplace_back();
    return list;
}

bool TRpFitPage::Calculate(TTeeAnalysisFrm&, IAnalysisGraph* graph, IAnalysisTrace* trace, bool autoCalc) {
    try {
        if (!graph || !trace) throw std::runtime_error("no trace selected");
        // With a curve a tool wrote selected (a Tafel fit's), the fit works on the measured data it came
        // from: a switch of representation then keeps that trace, not the written curve.
        FindResultTrace(Session.Results, graph, trace);
        FindMeasuredTrace(graph, trace);
        graph->ClearCursorsAndTools();
        // Taken only now because the two searches above may have replaced trace: the columns, the
        // file name and the marks all have to belong to the trace that is fitted.
        graphs::TTrace& model = trace->ModelTrace();
        datafiles::TFileVarRec header = model.FileVariables;
        datafiles::TDataFileRec rec = trace->FileRecord();
        const std::string fileName = trace->DataFileName();
        // Column numbers start at 1, and a result below 1 means that the variable is absent.
        const int ewe = RpColumnOf(header, datafiles::kVarEwe_V);
        const int iColumn = RpColumnOf(header, datafiles::kVarI_mA);
        const int meanColumn = RpColumnOf(header, datafiles::kVarMeanI_mA);
        if (ewe < 1 || (iColumn < 1 && meanColumn < 1))
            throw std::runtime_error("Cannot find Ewe and I variables into " +
                                     platform::ReadableName(fileName) + " !");
        const int current = iColumn > 0 ? iColumn : meanColumn;
        const uint16_t currentVar = iColumn > 0 ? datafiles::kVarI_mA : datafiles::kVarMeanI_mA;
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        // Only a manual run may ask questions, switch the representation or move the marks. An
        // automatic run goes straight to the regression.
        if (!autoCalc) {
            graphs::TAxisStyle xs, ys;
            model.GetAxisStyles(xs, ys);
            const graphs::TTraceParams info = trace->GetInfo();
            // The slope is used as current over potential, so X has to be Ewe, Y the current
            // chosen above, and neither axis may be processed; a logarithmic current would give a
            // slope of another kind.
            if (info.XVar != datafiles::kVarEwe_V || info.YVar != currentVar ||
                xs.ProcessID != graphs::kProcessNone || ys.ProcessID != graphs::kProcessNone) {
                if (foundation::MyMessageBox("Cannot perform Rp fit with the representation selected.\r\n"
                                             "Switch the representation to I vs. Ewe ?",
                                             foundation::kProductCaption,
                                             platform::MB_YESNO | platform::MB_ICONWARNING) !=
                    platform::IDYES)
                    return false;
                ShowTraceAlone(graph, trace, datafiles::kVarEwe_V, currentVar, graphs::kProcessNone,
                               graphs::kProcessNone);
            }
            // A refused zone leaves the marked zones as they were, so that the next Calculate asks again.
            const graphs::TTrace::TMarkedSelection marked = model.SaveMarkedSelection();
            // Used on both refusals below. The comparison spares a redraw when the marked points
            // have not changed.
            const auto putBack = [&] {
                if (model.MarkedPoints == marked.Points) return;
                model.RestoreMarkedSelection(marked);
                graph->RefreshMarks();
            };
            OfferFittableZones(model, header, rec, ewe, current);
            if (!model.GetAnalysisPoints(false, points, contiguous, false) || points.empty()) {
                putBack();
                return false;
            }
            // These two go in as the ends of the marked zone and come back from NarrowRpRange as
            // the ends of the band to fit, which SelectDataRange then marks.
            int32_t first = points.front().DataIndex, last = points.back().DataIndex;
            double ecorr = 0;
            std::string message;
            // Read again because ShowTraceAlone may have changed the displayed variables since the
            // check.
            const graphs::TTraceParams shown = trace->GetInfo();
            if (!NarrowRpRange(header, rec, shown.XVar, shown.YVar, ewe, current, neRange_RP->Value() / 1000,
                               fileName, ecorr, first, last, message)) {
                putBack();
                foundation::MsgBoxW(message, foundation::kProductCaption);
                return false;
            }
            model.SelectDataRange(first, last);
        }
        // Reads the points through the marks once more, so that after a manual run the list holds
        // the narrowed band instead of the zone first chosen.
        if (!model.GetAnalysisPoints(false, points, contiguous, false) || points.empty()) return false;
        int32_t lastOcv = -1;
        double ecorr = 0;
        if (FindEcorr(header, rec, ewe, current, points.front().DataIndex, points.back().DataIndex, lastOcv,
                      ecorr) != kRpEcorrFound)
            throw std::runtime_error("Cannot find Ecorr into " + platform::ReadableName(fileName) + " !");
        TRegressionResult r;
        if (!LinearRegression(points, false, false, r)) return false;
        graph->DrawFitLine(trace, false, r.Slope, r.Offset, points.front().X, points.back().X, true);
        // Without a unit choice in the graph setup both factors stay 1. Otherwise they bring the
        // displayed units back to volt and milliamp: a potential axis in mV gives an fE of 0.001.
        double fE = 1, fI = 1;
        std::string area; // the area unit of a current density shown on the Y axis
        if (graph->Setup()) {
            const graphs::TGraphUnits& u = graph->Setup()->Units;
            if (u.Use_unit_E) fE = foundation::VoltageUnitToVolt(u.Unit_E);
            if (u.Use_unit_I) fI = foundation::CurrentUnitToMilliAmp(u.Unit_I);
            // Only a division by an area is carried into the labels. With cm2, Rp is shown in
            // Ohm.cm2 and the unit of Icorr ends in /cm2.
            if (u.Use_unit_I && u.Unit_I_div >= kRpFirstAreaDivisor && u.Unit_I_div <= kRpLastAreaDivisor)
                area = foundation::AreaOrMassUnitName(u.Unit_I_div);
        }
        // Beta a goes in before beta c, the reverse of the form and the report. Both are plain
        // numbers, so swapped arguments would compile unnoticed.
        const TRpValues v = RpFitValues(r.Slope, r.Offset, fE, fI, neBetaa_RP->Value(), neBetac_RP->Value());
        // The sign is dropped for display: a v.Rp of -52.3 is shown as 52.3.
        lbRp_RP->setText(FromWin1252(foundation::FormatSignificant(std::fabs(v.Rp), 3, true) + " Ohm" +
                                     (area.empty() ? "" : "." + area)));
        lbEcorr_RP->setText(FromWin1252(foundation::FormatSignificant(v.Ecorr, 6, true) + " mV" +
                                        (rec.RefElectrodeIndex ? " vs. Ref" : "")));
        if (r.CorrelationValid)
            lbCorrelation_RP->setText(FromWin1252(foundation::FormatSignificant(r.Correlation, 4, true)));
        if (v.IcorrValid)
            lbIcorr_RP->setText(FromWin1252(foundation::FormatSignificant(v.Icorr, 6, true) + " " +
                                            foundation::CurrentUnitName(2) +
                                            (area.empty() ? "" : "/" + area)));
        // Marks by position in the trace, whereas SelectDataRange above takes data indexes. The
        // next automatic run fits these marks.
        model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);
        std::string xUnit, yUnit, ratioUnit, productUnit;
        // The call requires the four unit strings as outputs; this page uses only the labels in
        // Selection.
        ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        return true;
    } catch (const std::exception& e) {
        std::string text = e.what();
        // Some of the thrown texts already end in " !", others do not. Cutting it off before
        // adding it again leaves exactly one in the message.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, " !") == 0) text.resize(text.size() - 2);
        foundation::MsgBoxW("Rp Fit error : " + text + " !", foundation::kProductCaption);
        return false;
    }
}

} // namespace lu::analysis
