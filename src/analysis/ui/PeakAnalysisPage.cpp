#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "analysis/PeakAnalysis.h"
#include "analysis/ui/MeasurementPageSupport.h"
#include "analysis/ui/MeasurementPages.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuUnits.h"
#include "foundation/LuFormat.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using platform::FromWin1252;

namespace {

enum EPeakLinearChoice { kPeakChoiceManual = 0, kPeakChoiceRegression = 1, kPeakChoiceFree = 2 };

// The selection rows of one tab, named as the page names them.
TSelectionLabels PeakSelectionRows(QWidget* parent, QFormLayout* form, const char* trace,
                                   const char* fromIndex, const char* fromX, const char* fromY,
                                   const char* toIndex, const char* toX, const char* toY, const char* total) {
    TSelectionLabels s;
    if (trace) s.TraceName = MeasureRow(parent, form, "trace:", trace);
    s.Cursor1Index = MeasureRow(parent, form, "from point:", fromIndex);
    s.Cursor1X = MeasureRow(parent, form, "   X :", fromX);
    s.Cursor1Y = MeasureRow(parent, form, "   Y :", fromY);
    s.Cursor2Index = MeasureRow(parent, form, "to point:", toIndex);
    s.Cursor2X = MeasureRow(parent, form, "   X :", toX);
    s.Cursor2Y = MeasureRow(parent, form, "   Y :", toY);
    s.NbPts = MeasureRow(parent, form, "total points =", total);
    return s;
}

std::string PeakPolynomeText(const std::array<double, 4>& c) {
    const bool ascii = foundation::AsciiMicro;
    const char* const powers[3] = {".X", ascii ? ".X2" : ".X\xB2", ascii ? ".X3 " : ".X\xB3 "};
    std::string text = MeasureText(c[0], 3);
    for (size_t k = 1; k < 4; ++k)
        text += (c[k] < 0 ? " - " : " + ") + MeasureText(std::fabs(c[k]), 3) + powers[k - 1];
    return text;
}

} // namespace

TPeakAnalysisPage::TPeakAnalysisPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolPeakAnalysis, parent) {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("PageControlPA");
    Layout->addWidget(tabs, 1);

    auto* baseTab = new QWidget(tabs);
    auto* baseLayout = new QVBoxLayout(baseTab);
    rbNoBaseline_PA = new QRadioButton("No", baseTab);
    rbNoBaseline_PA->setObjectName("rbNoBaseline_PA");
    rbLinearBaseline_PA = new QRadioButton("Linear :", baseTab);
    rbLinearBaseline_PA->setObjectName("rbLinearBaseline_PA");
    cmboLinearBaseline_PA = new QComboBox(baseTab);
    cmboLinearBaseline_PA->setObjectName("cmboLinearBaseline_PA");
    cmboLinearBaseline_PA->addItems({"Manual", "Regression", "Free"});
    rbPolyBaseline_PA = new QRadioButton("Polynomial", baseTab);
    rbPolyBaseline_PA->setObjectName("rbPolyBaseline_PA");
    rbLinearBaseline_PA->setChecked(true);
    baseLayout->addWidget(rbNoBaseline_PA);
    auto* linearRow = new QHBoxLayout;
    linearRow->addWidget(rbLinearBaseline_PA);
    linearRow->addWidget(cmboLinearBaseline_PA, 1);
    baseLayout->addLayout(linearRow);
    baseLayout->addWidget(rbPolyBaseline_PA);
    auto* baseForm = new QFormLayout;
    baseLayout->addLayout(baseForm);
    TSelectionLabels bl =
        PeakSelectionRows(baseTab, baseForm, nullptr, "lblFromPtIndexBL_PA", "lblFromXBL_PA", "lblFromYBL_PA",
                          "lblToPtIndexBL_PA", "lblToXBL_PA", "lblToYBL_PA", "lblTotalPointsBL_PA");
    lblFromPtIndexBL_PA = bl.Cursor1Index;
    lblFromXBL_PA = bl.Cursor1X;
    lblFromYBL_PA = bl.Cursor1Y;
    lblToPtIndexBL_PA = bl.Cursor2Index;
    lblToXBL_PA = bl.Cursor2X;
    lblToYBL_PA = bl.Cursor2Y;
    lblTotalPointsBL_PA = bl.NbPts;
    lblSlope_PA = MeasureRow(baseTab, baseForm, "slope =", "lblSlope_PA");
    lblOffset_PA = MeasureRow(baseTab, baseForm, "offset =", "lblOffset_PA");
    lblCorrelation_PA = MeasureRow(baseTab, baseForm, "correlation =", "lblCorrelation_PA");
    lblPolynome_PA = MeasureRow(baseTab, baseForm, "polynome =", "lblPolynome_PA");
    baseLayout->addStretch(1);
    tabs->addTab(baseTab, "Baseline");

    auto* peakTab = new QWidget(tabs);
    auto* peakLayout = new QVBoxLayout(peakTab);
    auto* peakForm = new QFormLayout;
    peakLayout->addLayout(peakForm);
    Selection =
        PeakSelectionRows(peakTab, peakForm, "lbTraceName_PA", "lblFromPtIndex_PA", "lblFromX_PA",
                          "lblFromY_PA", "lblToPtIndex_PA", "lblToX_PA", "lblToY_PA", "lbTotalPoints_PA");
    lbPosition_PA = MeasureRow(peakTab, peakForm, "Position :", "lbPosition_PA");
    lbHeight_PA = MeasureRow(peakTab, peakForm, "Height :", "lbHeight_PA");
    lbWidth_PA = MeasureRow(peakTab, peakForm, "Width (1/2) : ", "lbWidth_PA");
    lbHalfWidth_PA = MeasureRow(peakTab, peakForm, "Ep-Ep/2 :", "lbHalfWidth_PA");
    lbChargePos_PA = MeasureRow(peakTab, peakForm, "Charge pos. :", "lbChargePos_PA");
    lbChargeNeg_PA = MeasureRow(peakTab, peakForm, "Charge neg. :", "lbChargeNeg_PA");
    cbDrawResultingTrace = new QCheckBox("Draw the resulting trace", peakTab);
    cbDrawResultingTrace->setObjectName("cbDrawResultingTrace");
    peakLayout->addWidget(cbDrawResultingTrace);
    peakLayout->addStretch(1);
    tabs->addTab(peakTab, "Peak");
    connect(cbDrawResultingTrace, &QCheckBox::clicked, this, [] { AnalysisCalculate(false); });
}

int TPeakAnalysisPage::BaselineKind() const {
    if (rbNoBaseline_PA->isChecked()) return kPeakBaselineNone;
    if (rbPolyBaseline_PA->isChecked()) return kPeakBaselinePoly;
    if (rbLinearBaseline_PA->isChecked()) {
        switch (cmboLinearBaseline_PA->currentIndex()) {
        case kPeakChoiceManual:
            return kPeakBaselineManual;
        case kPeakChoiceRegression:
            return kPeakBaselineRegression;
        case kPeakChoiceFree:
            return kPeakBaselineFree;
        default:
            break;
        }
    }
    return -1;
}

void TPeakAnalysisPage::ClearResults() {
    Selection.Clear("....");
    for (QLabel* l :
         {lblSlope_PA, lblOffset_PA, lblFromPtIndexBL_PA, lblFromXBL_PA, lblFromYBL_PA, lblToPtIndexBL_PA,
          lblToXBL_PA, lblToYBL_PA, lblTotalPointsBL_PA, lblCorrelation_PA, lblPolynome_PA, lbPosition_PA,
          lbHeight_PA, lbWidth_PA, lbHalfWidth_PA, lbChargePos_PA, lbChargeNeg_PA})
        l->setText("....");
}

TTextLines TPeakAnalysisPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Peak Analysis", date)};
    list.push_back("baseline:");
    list.push_back("   baseline:");
    if (rbNoBaseline_PA->isChecked())
        list.push_back("      no");
    else if (rbLinearBaseline_PA->isChecked())
        list.push_back("      linear : " + platform::ToWin1252(cmboLinearBaseline_PA->currentText()));
    else if (rbPolyBaseline_PA->isChecked())
        list.push_back("      polynomial");
    TSelectionTexts base;
    base.FirstIndex = LabelText(lblFromPtIndexBL_PA);
    base.FirstX = LabelText(lblFromXBL_PA);
    base.FirstY = LabelText(lblFromYBL_PA);
    base.LastIndex = LabelText(lblToPtIndexBL_PA);
    base.LastX = LabelText(lblToXBL_PA);
    base.LastY = LabelText(lblToYBL_PA);
    base.Count = LabelText(lblTotalPointsBL_PA);
    AddSelectionLines(base, false, false, true, list);
    list.push_back("      slope = " + LabelText(lblSlope_PA));
    list.push_back("      offset = " + LabelText(lblOffset_PA));
    list.push_back("      correlation = " + LabelText(lblCorrelation_PA));
    list.push_back("      polynome = " + LabelText(lblPolynome_PA));
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    list.push_back("results:");
    list.push_back("   position = " + LabelText(lbPosition_PA));
    list.push_back("   height = " + LabelText(lbHeight_PA));
    list.push_back("   width (1/2) :  = " + LabelText(lbWidth_PA));
    list.push_back("   Ep-Ep/2 = " + LabelText(lbHalfWidth_PA));
    list.push_back("   charge pos. = " + LabelText(lbChargePos_PA));
    list.push_back("   charge neg. = " + LabelText(lbChargeNeg_PA));
    list.emplace_back();
    return list;
}

bool TPeakAnalysisPage::Calculate(TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph,
                                  graphs::IAnalysisTrace* trace, bool autoCalc) {
    try {
        if (!graph || !trace) throw std::runtime_error("no trace selected");
        graph->ClearCursorsAndTools();
        bool logX = false, logY = false;
        GetTraceLogModes(trace, logX, logY);
        if (logX || logY) {
            MeasureWarning("Cannot perform peak analysis with a logarithmic representation of axes !");
            return false;
        }
        const int kind = BaselineKind();
        if (kind < 0) {
            MeasureWarning("Unknown selected baseline !");
            return false;
        }
        graphs::TTrace& model = trace->ModelTrace();
        graphs::TTraceValueDynArray points, basePoints;
        bool contiguous = false;
        if (!(kind == kPeakBaselineRegression && autoCalc))
            if (!model.GetAnalysisPoints(false, points, contiguous, false) || points.empty()) return false;
        std::string error;
        const bool drawResult = cbDrawResultingTrace->isChecked() && kind == kPeakBaselinePoly;
        if (kind == kPeakBaselinePoly || drawResult) graph->StartResultSeries(0, trace);

        graphs::TCursorPoint freeA, freeB;
        if (kind == kPeakBaselineRegression) {
            if (!autoCalc) {
                std::array<int32_t, 2> peakRange{}, baseRange{};
                if (!DefineCursorPosition_LinearBL(points, peakRange, baseRange, error)) {
                    MeasureWarning(error);
                    return false;
                }
                model.SelectPointRanges(peakRange[0], peakRange[1], baseRange[0], baseRange[1], false);
            }
            if (!model.GetSelectedValues(points, basePoints)) return false;
        } else if (kind == kPeakBaselineFree) {
            std::array<graphs::TCursorPoint, 4> cursors;
            if (autoCalc && graph->GetCursorPositions(cursors)) {
                freeA = cursors[2];
                freeB = cursors[3];
            } else if (!InitialFreeBaseline(points, freeA, freeB, error)) {
                MeasureWarning(error);
                return false;
            }
            if (freeB.X < freeA.X) std::swap(freeA, freeB);
        }
        TPeakResult r;
        if (!AnalysePeak(points, basePoints, static_cast<uint8_t>(kind), freeA, freeB, r, error)) {
            if (!error.empty()) MeasureWarning(error);
            return false;
        }
        const TPeakBaseline& bl = r.Baseline;
        const auto& first = points.front();
        const auto& last = points.back();
        // Baseline, height and half-height marks.
        switch (kind) {
        case kPeakBaselineNone:
            graph->DrawSegment(trace, {r.Ep, 0}, false, {r.Ep, r.Yp});
            break;
        case kPeakBaselineManual:
            graph->DrawSegment(trace, {first.X, first.Y}, false, {last.X, last.Y});
            break;
        case kPeakBaselineFree:
            graph->DrawFitLine(trace, false, bl.Slope, bl.Offset, first.X, last.X, true);
            break;
        case kPeakBaselineRegression:
            graph->DrawFitLine(trace, false, bl.Slope, bl.Offset, basePoints.front().X, basePoints.back().X,
                               true);
            break;
        default:
            graph->StartResultSeries(1, trace);
            for (const auto& p : points) {
                graph->AddResultPoint(0, p.X, bl.Value(p.X));
                graph->AddResultPoint(1, p.X, bl.Value(p.X));
            }
            break;
        }
        if (kind != kPeakBaselineNone) graph->DrawSegment(trace, {r.Ep, r.BaseY}, false, {r.Ep, r.Yp});
        const THalfHeight& h = r.Half;
        const TPeakBaseline& hl = r.HalfLine;
        if (kind == kPeakBaselinePoly) {
            // The raised baseline between the crossings that were found.
            graph->AddResultPoint(0, h.Found1 ? h.X1 : r.Ep, 0, false);
            if (h.Found1) graph->AddResultPoint(0, h.X1, hl.Value(h.X1));
            for (const auto& p : points) {
                const bool left = h.Found1 && p.X >= std::min(h.X1, r.Ep) && p.X <= std::max(h.X1, r.Ep);
                const bool right = h.Found2 && p.X >= std::min(r.Ep, h.X2) && p.X <= std::max(r.Ep, h.X2);
                if (left || right) graph->AddResultPoint(0, p.X, hl.Value(p.X));
            }
            if (h.Found2) graph->AddResultPoint(0, h.X2, hl.Value(h.X2));
        } else if (kind != kPeakBaselineNone) {
            if (h.Found1) graph->DrawSegment(trace, {h.X1, hl.Value(h.X1)}, false, {r.Ep, hl.Value(r.Ep)});
            if (h.Found2) graph->DrawSegment(trace, {r.Ep, hl.Value(r.Ep)}, false, {h.X2, hl.Value(h.X2)});
        }
        if (drawResult) {
            graph->AddResultPoint(0, first.X, 0, false);
            for (const auto& p : points)
                graph->AddResultPoint(0, p.X, p.Y - bl.Value(p.X));
        }

        std::string xUnit, yUnit, ratioUnit, productUnit;
        ShowSelectionInfo(trace, points, Selection, xUnit, yUnit, ratioUnit, productUnit);
        if (kind == kPeakBaselineRegression) {
            const auto& b0 = basePoints.front();
            const auto& b1 = basePoints.back();
            lblFromPtIndexBL_PA->setText(QString::number(b0.DataIndex));
            lblFromXBL_PA->setText(FromWin1252(MeasureText(b0.X) + xUnit));
            lblFromYBL_PA->setText(FromWin1252(MeasureText(b0.Y) + yUnit));
            lblToPtIndexBL_PA->setText(QString::number(b1.DataIndex));
            lblToXBL_PA->setText(FromWin1252(MeasureText(b1.X) + xUnit));
            lblToYBL_PA->setText(FromWin1252(MeasureText(b1.Y) + yUnit));
            lblTotalPointsBL_PA->setText(QString::number(basePoints.size()));
        } else if (kind == kPeakBaselineManual || kind == kPeakBaselineFree) {
            lblTotalPointsBL_PA->setText("2");
        }
        if (kind != kPeakBaselineNone && kind != kPeakBaselinePoly) {
            lblSlope_PA->setText(FromWin1252(MeasureText(bl.Slope) + ratioUnit));
            lblOffset_PA->setText(FromWin1252(MeasureText(bl.Offset) + yUnit));
            if (r.CorrelationValid) lblCorrelation_PA->setText(FromWin1252(MeasureText(r.Correlation)));
        } else if (kind == kPeakBaselinePoly) {
            lblPolynome_PA->setText(FromWin1252(PeakPolynomeText(bl.Coef)));
        }
        Selection.NbPts->setText(QString::number(points.size()));
        lbPosition_PA->setText(FromWin1252(MeasureText(r.Ep) + xUnit));
        lbHeight_PA->setText(FromWin1252(MeasureText(std::fabs(r.Yp - r.BaseY)) + yUnit));
        if (h.Found1 && h.Found2)
            lbWidth_PA->setText(FromWin1252(MeasureText(std::fabs(h.X2 - h.X1)) + xUnit));
        if (h.Found1 && datafiles::IsPotentialVar(model.GetInfo().XVar))
            lbHalfWidth_PA->setText(FromWin1252(MeasureText(std::fabs(r.Ep - h.X1)) + xUnit));

        // Charges over the file's time, in the graph's current unit.
        std::vector<double> times;
        if (datafiles::IsCurrentVar(model.GetInfo().YVar) &&
            ReadPointsVariable(model, points, datafiles::kVarTime_s, times)) {
            const graphs::TGraphUnits units = model.GetUnitSettings();
            const double factor = units.Use_unit_I ? foundation::CurrentUnitToMilliAmp(units.Unit_I) : 1;
            std::string unit = " mC";
            if (units.Use_unit_I && units.Unit_I_div != 0)
                unit += "/" + foundation::AreaOrMassUnitName(units.Unit_I_div);
            double qpos = 0, qneg = 0;
            PeakCharges(points, times, bl, factor, qpos, qneg);
            lbChargePos_PA->setText(FromWin1252(MeasureText(qpos) + unit));
            lbChargeNeg_PA->setText(FromWin1252(MeasureText(qneg) + unit));
        }

        // Marks and the shaded charge.
        if (kind == kPeakBaselineRegression)
            model.SelectPointRanges(points.front().TraceIndex, points.back().TraceIndex,
                                    basePoints.front().TraceIndex, basePoints.back().TraceIndex, true);
        else if (kind == kPeakBaselineFree)
            model.SelectRangeAndShow(first.TraceIndex, last.TraceIndex, freeA, freeB);
        else
            model.SelectRange(first.TraceIndex, last.TraceIndex);
        graph->RefreshMarks();
        std::vector<double> xs, ys, bx, by;
        for (const auto& p : points) {
            xs.push_back(p.X);
            ys.push_back(p.Y);
            if (kind == kPeakBaselinePoly) {
                bx.push_back(p.X);
                by.push_back(bl.Value(p.X));
            }
        }
        if (kind != kPeakBaselinePoly) {
            bx = {first.X, last.X};
            by = {bl.Value(first.X), bl.Value(last.X)};
        }
        graph->ShowSurfaceOf(trace, xs, ys, bx, by);
        return true;
    } catch (const std::exception& e) {
        MeasureWarning(std::string("Peak analysis error : ") + e.what() + " !");
        return false;
    }
}

} // namespace lu::analysis
