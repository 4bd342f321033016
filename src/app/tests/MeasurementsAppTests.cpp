// Measurements on the marked points of a trace, reached from a graph window of the assembled program: Peak
// Analysis on a recorded CV, Circle Fit on a Nyquist plot, Wave Analysis, Photovoltaic analysis, Integral and
// Min Max on files of known curves.
#include "AppFixture.h"
#include "UserActions.h"
#include "analysis/AnalysisSession.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/LeBytes.h"
#include "datafiles/VarCatalogue.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "foundation/LuFormat.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"
#include "simulation/ui/ZFitPage.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::app::test {
namespace {

constexpr int32_t kMeasureCvTechnique = 103;
constexpr int kMeasureCycle = 24, kMeasureMeanEwe = 77, kMeasureInvC2 = 78;
constexpr int kMeasureTime = 4, kMeasureEwe = 6, kMeasureI = 8, kMeasureFreq = 32, kMeasureReZ = 37,
              kMeasureModZ = 36, kMeasureMinusImZ = 38;

class MeasurementsApp : public AppTest {
protected:
    // A graph window showing y against x of data/<name>, its trace selected.
    graphs::TChartTrace* ShowMeasureFile(const std::string& name, const std::vector<int>& vars, int x, int y,
                                         int points, const std::function<double(int, int)>& value,
                                         int16_t expCode = 6) {
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/" + name, graphs::test::DataFileBytes(vars, points, expCode, value));
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        ShowFileWithAxes(Tmp.Root() + "data/", name, x, y);
        graphs::TTeeGraph* g = manager.GetActiveGraph();
        if (!g || g->TraceCount() == 0) return nullptr;
        graphs::TChartTrace* trace = g->Traces()->At(g->TraceCount() - 1);
        g->Traces()->SelectTrace(trace);
        g->Controler()->AutoScale(1);
        g->DataChart2D()->replot();
        return trace;
    }
    std::string Label(const char* name) {
        auto* l = analysis::AnalysisWindow()->findChild<QLabel*>(name);
        return l ? l->text().toStdString() : "<none>";
    }
    // The number a label begins with.
    double LabelValue(const char* name) { return std::stod(Label(name)); }
    void Calculate() { UserClick(analysis::AnalysisWindow()->btCalculate); }
    void Shot(graphs::TTeeGraph* g, const char* name) {
        g->DataChart2D()->replot();
        g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath(name)));
    }
    // The picture at 640 x 480 with the scales made equal for that size (the offscreen chart is smaller).
    void EqualScaleShot(graphs::TTeeGraph* g, const char* name) {
        g->DataChart2D()->setViewport(QRect(0, 0, 640, 480));
        g->UpdateEqualScale(true);
        Shot(g, name);
    }
};

TEST_F(MeasurementsApp, PeakAnalysisOnARecordedCvDrawsItsBaselineAndShadesTheCharge) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    // Without the background process the couple's anodic peak stands out of the forward scan.
    ASSERT_EQ(lu::test::SimCtl().SetCellParameter("127.0.0.1", 0, "Rct", 1e12), 0);
    Start();
    ShowMainWindow();
    const std::string recorded = RecordCv(kMeasureCvTechnique, 2, "cv.kxr");
    ASSERT_FALSE(recorded.empty());
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        legend.show();
        UserClick(legend.bOK);
        return static_cast<int>(QDialog::Accepted);
    };
    manager.ShowDataFile("", recorded);
    manager.ShowLegendModal = nullptr;
    graphs::TTeeGraph* g = manager.GetActiveGraph();
    ASSERT_NE(g, nullptr);
    graphs::TChartTrace* trace = g->Traces()->SelectedTrace();
    ASSERT_NE(trace, nullptr);
    graphs::TTrace& m = trace->ModelTrace();
    ASSERT_EQ(m.GetInfo().XVar, kMeasureEwe);
    // A whole forward scan: from the lowest potential after the first vertex to the next highest one.
    const auto x = [&m](int i) { return m.Main.X[static_cast<size_t>(i)]; };
    const int n = m.Main.Count();
    // The first vertex: the first point at the highest potential (the vertices of later cycles are the
    // same potential to a microvolt or so, the ramp's value at each one's time stamp).
    int highest = 0;
    for (int i = 1; i < n; ++i)
        if (x(i) > x(highest)) highest = i;
    int top = 0;
    while (x(top) < x(highest) - 1e-4)
        ++top;
    int first = top;
    for (int i = top; i < n; ++i)
        if (x(i) < x(first)) first = i;
    int last = first;
    while (last + 1 < n && x(last + 1) >= x(last))
        ++last;
    ASSERT_GT(last - first, 20);
    ASSERT_TRUE(m.SelectRange(first, last));

    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 6));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserTick(frm->findChild<QRadioButton*>("rbLinearBaseline_PA"));
    UserPickRow(frm->findChild<QComboBox*>("cmboLinearBaseline_PA"), 1);
    const int itemsBefore = g->DataChart2D()->itemCount();
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NE(Label("lbPosition_PA"), "....");
    EXPECT_NE(Label("lbHeight_PA"), "....");
    EXPECT_NE(Label("lblSlope_PA"), "....");
    EXPECT_NE(Label("lbChargePos_PA").find(" mC"), std::string::npos) << Label("lbChargePos_PA");
    EXPECT_GE(g->DataChart2D()->itemCount(), itemsBefore + 2) << "the baseline and the height";
    EXPECT_TRUE(g->BandShaded()) << "the charge is shaded";
    int32_t f1 = 0, l1 = 0, f2 = 0, l2 = 0;
    ASSERT_TRUE(m.GetSelectionRanges(f1, l1, f2, l2));
    EXPECT_EQ(l1, last) << "the peak range ends with the selection";
    EXPECT_EQ(f2, first) << "the baseline range starts it";
    Shot(g, "h50-peak-analysis.png");
    frm->grab().save(QString::fromStdString(ShotPath("h50-peak-analysis-page.png")));
    UserClick(frm->btCopyRes);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString().rfind("=== Peak Analysis (", 0), 0u);
}

// A Gaussian peak of 2 mA (sigma 30 mV) at 0.1 V on the line 0.5 E + 0.1 mA, swept at 0.1 V/s: its height,
// its width at half height 2 sqrt(2 ln 2) sigma, Ep - Ep/2 half of it and its charge 2 sigma sqrt(2 pi) / 0.1
// mC over each baseline that finds the line; the free baseline starts parallel to the chord through the last
// point's half height, and dragging its end recalculates along the new line.
TEST_F(MeasurementsApp, PeakAnalysisMeasuresAKnownPeakAndTheFreeBaselineFollowsItsDraggedEnd) {
    Start();
    ShowMainWindow();
    graphs::TChartTrace* trace = ShowMeasureFile(
        "peak.kxr", {kMeasureTime, kMeasureEwe, kMeasureI}, kMeasureEwe, kMeasureI, 301, [](int var, int i) {
            const double e = -0.2 + 0.002 * i;
            return var == kMeasureTime  ? 0.02 * i
                   : var == kMeasureEwe ? e
                                        : 2 * std::exp(-0.5 * std::pow((e - 0.1) / 0.03, 2)) + 0.5 * e + 0.1;
        });
    ASSERT_NE(trace, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 6));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* linear = frm->findChild<QRadioButton*>("rbLinearBaseline_PA");
    auto* linearKind = frm->findChild<QComboBox*>("cmboLinearBaseline_PA");
    const double sigma = 0.03, width = 2 * std::sqrt(2 * std::log(2.0)) * sigma;
    const double charge = 2 * sigma * std::sqrt(2 * std::acos(-1.0)) / 0.1;
    // The Baseline tab shows the ends of a linear baseline: the manual one joins the first and last points.
    struct TPeakCase {
        const char* Baseline;
        int LinearItem;
        const char* Ends; // "from point" / "to point", X, X
    };
    for (const TPeakCase& c :
         {TPeakCase{"rbLinearBaseline_PA", 0, "0/300 -0.2 V 0.4 V"},
          TPeakCase{"rbLinearBaseline_PA", 1, nullptr}, TPeakCase{"rbPolyBaseline_PA", -1, nullptr}}) {
        ASSERT_TRUE(trace->ModelTrace().SelectRange(0, 300));
        UserTick(frm->findChild<QRadioButton*>(c.Baseline));
        if (c.LinearItem >= 0) UserPickRow(linearKind, c.LinearItem);
        Calculate();
        EXPECT_TRUE(Boxes.Texts().empty()) << c.Baseline << ::testing::PrintToString(Boxes.Texts());
        EXPECT_EQ(Label("lbPosition_PA"), "0.1 V") << c.Baseline;
        EXPECT_NEAR(LabelValue("lbHeight_PA"), 2, 1e-3) << c.Baseline;
        EXPECT_NEAR(LabelValue("lbWidth_PA"), width, 2e-4) << c.Baseline;
        EXPECT_NEAR(LabelValue("lbHalfWidth_PA"), width / 2, 1e-4) << c.Baseline;
        EXPECT_NEAR(LabelValue("lbChargePos_PA"), charge, 1e-3) << c.Baseline;
        EXPECT_TRUE(g->BandShaded()) << c.Baseline;
        if (c.Ends) {
            EXPECT_EQ(Label("lblFromPtIndexBL_PA") + "/" + Label("lblToPtIndexBL_PA") + " " +
                          Label("lblFromXBL_PA") + " " + Label("lblToXBL_PA"),
                      c.Ends);
        }
    }

    ASSERT_TRUE(trace->ModelTrace().SelectRange(0, 300));
    UserTick(linear);
    UserPickRow(linearKind, 2);
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Label("lblSlope_PA"), "0.5 mA/V");
    EXPECT_EQ(Label("lblOffset_PA"), "-0.05 mA");
    // The free baseline's ends are no data points: their places, without a point number.
    EXPECT_EQ(Label("lblFromPtIndexBL_PA") + "/" + Label("lblToPtIndexBL_PA") + " " + Label("lblToXBL_PA"),
              "-/- 0.4 V");
    std::array<graphs::TCursorPoint, 4> cursors{};
    ASSERT_TRUE(g->GetCursorPositions(cursors));
    EXPECT_NEAR(cursors[3].X, 0.4, 1e-6);
    EXPECT_NEAR(cursors[3].Y, 0.15, 1e-6);
    // #3 dragged up towards the last point: the baseline now runs from #2 to where #3 was dropped.
    QCPAxis* xAxis = g->DataChart2D()->xAxis;
    QCPAxis* yAxis = g->DataChart2D()->yAxis;
    const int px = static_cast<int>(std::lround(xAxis->coordToPixel(0.4)));
    const int py = static_cast<int>(std::lround(yAxis->coordToPixel(0.3)));
    g->StartCursorDrag(px, py, 3);
    std::array<graphs::TCursorPoint, 4> dropped{};
    ASSERT_TRUE(g->GetCursorPositions(dropped));
    ASSERT_GT(dropped[3].Y, 0.2);
    g->EndCursorDrag(px, py, 3);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const double slope = (dropped[3].Y - dropped[2].Y) / (dropped[3].X - dropped[2].X);
    EXPECT_NEAR(LabelValue("lblSlope_PA"), slope, 1e-3 * slope);
    EXPECT_NEAR(LabelValue("lbHeight_PA"), 2.15 - (slope * 0.1 + dropped[3].Y - slope * dropped[3].X), 2e-3);
    ASSERT_TRUE(g->GetCursorPositions(cursors));
    EXPECT_DOUBLE_EQ(cursors[3].X, dropped[3].X) << "the dropped end stays";
    EXPECT_DOUBLE_EQ(cursors[3].Y, dropped[3].Y);
}

TEST_F(MeasurementsApp, CircleFitOnANyquistPlotDrawsTheCircleAndGivesRAndC) {
    Start();
    ShowMainWindow();
    // 100 Ohm parallel to 10 µF, from 10 kHz down to 1 Hz through 1 / (2 pi R C).
    const auto f = [](int i) { return 159.15494309189535 * std::pow(10.0, (20 - i) / 10.0); };
    const auto value = [&f](int var, int i) {
        const double wrc = 2 * M_PI * f(i) * 100 * 1e-5;
        return var == kMeasureFreq  ? f(i)
               : var == kMeasureReZ ? 100 / (1 + wrc * wrc)
                                    : 100 * wrc / (1 + wrc * wrc);
    };
    graphs::TChartTrace* trace = ShowMeasureFile("rc.kxr", {kMeasureFreq, kMeasureReZ, kMeasureMinusImZ},
                                                 kMeasureReZ, kMeasureMinusImZ, 41, value);
    ASSERT_NE(trace, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(trace->ModelTrace().SelectRange(0, 40));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 1));
    graphs::TGraphStyle style = g->Controler()->Current().Style;
    style.XY1prop = 0;
    g->Controler()->SetGraphStyle(style);
    Calculate();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{
                                 "Cannot perform circle fit if XY1proportionnal options is not selected !"});
    Boxes.Clear();

    style.XY1prop = 1;
    g->Controler()->SetGraphStyle(style);
    g->Controler()->AutoScale(1);
    ASSERT_TRUE(trace->ModelTrace().SelectRange(0, 40));
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(LabelValue("lbCenterX_CF"), 50, 0.01);
    EXPECT_NEAR(LabelValue("lbDiameter_CF"), 100, 0.01);
    EXPECT_NEAR(LabelValue("lbLowIntercept_CF"), 0, 0.01);
    EXPECT_NEAR(LabelValue("lbR_CF"), 100, 0.01);
    EXPECT_NEAR(LabelValue("lbC_CF"), 1e-5, 1e-8);
    EXPECT_EQ(Label("lbC_CF").substr(Label("lbC_CF").size() - 2), " F");
    EqualScaleShot(g, "h50-circle-fit.png");
    EXPECT_TRUE(g->LastCirclePlan().Circle) << "the circle is drawn in the picture";
}

// Circle Fit run again on its own result: a depressed arc (centre (50, -10) Ohm, R 40, the points 0.3 Ohm off
// the circle in turn) with the iterative refinement gives the angle, intercepts, R and C; an arc above the
// axis then clears them and draws no chord; the first arc again gives its first results. A logarithmic axis
// and the Y2 axis are refused.
TEST_F(MeasurementsApp, CircleFitAgainAfterItsOwnResultAndItsAxisRefusals) {
    Start();
    ShowMainWindow();
    const auto arc = [](double cy) {
        return [cy](int var, int i) {
            const double phi = (160 - 10 * i) * M_PI / 180, r = 40 + (i % 2 ? 0.3 : -0.3);
            return var == kMeasureFreq  ? 1000 * std::pow(10.0, -i / 7.0)
                   : var == kMeasureReZ ? 50 + r * std::cos(phi)
                                        : cy + r * std::sin(phi);
        };
    };
    const std::vector<int> vars{kMeasureFreq, kMeasureReZ, kMeasureMinusImZ};
    graphs::TChartTrace* depressed =
        ShowMeasureFile("depressed.kxr", vars, kMeasureReZ, kMeasureMinusImZ, 15, arc(-10));
    ASSERT_NE(depressed, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    Tmp.WriteFile("data/above.kxr", graphs::test::DataFileBytes(vars, 15, 6, arc(60)));
    graphs::TChartTrace* above =
        graphs::test::ShowFileTrace(g, Tmp.Root() + "data/above.kxr", kMeasureReZ, kMeasureMinusImZ);
    ASSERT_NE(above, nullptr);
    graphs::TGraphStyle style = g->Controler()->Current().Style;
    style.XY1prop = 1;
    g->Controler()->SetGraphStyle(style);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 1));
    auto* iterative = analysis::AnalysisWindow()->findChild<QCheckBox*>("chkBxIterative");
    ASSERT_NE(iterative, nullptr);
    if (!iterative->isChecked()) UserClick(iterative);
    const char* const crossing[] = {"lbAngle_CF", "lbLowIntercept_CF", "lbHighIntercept_CF", "lbR_CF",
                                    "lbC_CF"};
    std::vector<std::string> first;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        graphs::TChartTrace* trace = run == 1 ? above : depressed;
        g->Traces()->SelectTrace(trace);
        ASSERT_TRUE(trace->ModelTrace().SelectRange(0, 14));
        Calculate();
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_NEAR(LabelValue("lbCenterX_CF"), 50, 0.5);
        EXPECT_NEAR(LabelValue("lbDiameter_CF"), 80, 1);
        EXPECT_NEAR(LabelValue("lbCorrelation_CF"), 0.3, 0.1) << "the deviation from the circle";
        if (run == 1) {
            EXPECT_NEAR(LabelValue("lbCenterY_CF"), 60, 0.5);
            for (const char* name : crossing)
                EXPECT_EQ(Label(name), "....") << name;
            EqualScaleShot(g, "circle-fit-above-the-axis.png");
            EXPECT_TRUE(g->LastCirclePlan().Circle);
            EXPECT_FALSE(g->LastCirclePlan().Line) << "no chord for an arc above the axis";
            continue;
        }
        EXPECT_NEAR(LabelValue("lbCenterY_CF"), -10, 0.5);
        // theta = atan(-10 / sqrt(40^2 - 10^2)) = -14.96 degrees; intercepts 50 -/+ 38.73 Ohm.
        EXPECT_NEAR(LabelValue("lbAngle_CF"), -14.96, 1);
        EXPECT_TRUE(Label("lbAngle_CF").ends_with("°"));
        EXPECT_NEAR(LabelValue("lbLowIntercept_CF"), 11.27, 0.5);
        EXPECT_NEAR(LabelValue("lbHighIntercept_CF"), 88.73, 0.5);
        const double r = LabelValue("lbR_CF");
        EXPECT_NEAR(r, 77.46, 1);
        // The summit is point 7, at 100 Hz.
        EXPECT_NEAR(LabelValue("lbC_CF"), 1 / (2 * M_PI * 100 * r), 1e-3 / (2 * M_PI * 100 * r));
        EqualScaleShot(g, "circle-fit-depressed-arc.png");
        EXPECT_TRUE(g->LastCirclePlan().Line) << "the chord and the diameter are drawn";
        std::vector<std::string> shown;
        for (const char* name : crossing)
            shown.push_back(Label(name));
        if (run == 0)
            first = shown;
        else
            EXPECT_EQ(shown, first);
    }

    struct TRefusal {
        uint8_t XProcess;
        uint8_t Y2;
        const char* Text;
    };
    for (const TRefusal& r :
         {TRefusal{8, 0, "Cannot perform circle fit with a logarithmic representation of axes !"},
          TRefusal{0, 1, "Cannot perform circle fit on Y2 axis !"}}) {
        g->Controler()->SetAxisProcesses(r.XProcess, 0, 0);
        g->RefreshTraces();
        graphs::TTraceParams info = depressed->ModelTrace().GetInfo();
        info.Y2Axis = r.Y2;
        depressed->ModelTrace().SetInfo(info);
        g->Traces()->SelectTrace(depressed);
        ASSERT_TRUE(depressed->ModelTrace().SelectRange(0, 14));
        Boxes.Clear();
        Calculate();
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{r.Text});
        EXPECT_EQ(Label("lbCenterX_CF"), "....") << r.Text;
    }
}

TEST_F(MeasurementsApp, WaveIntegralMinMaxAndPhotovoltaicOnKnownCurves) {
    Start();
    ShowMainWindow();
    // A sigmoid wave from -1 to +1 mA around 0.2 V.
    graphs::TChartTrace* wave = ShowMeasureFile(
        "wave.kxr", {kMeasureEwe, kMeasureI}, kMeasureEwe, kMeasureI, 401, [](int var, int i) {
            const double e = 0.001 * i;
            return var == kMeasureEwe ? e : -1 + 2 / (1 + std::exp(-(e - 0.2) / 0.01));
        });
    ASSERT_NE(wave, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(wave->ModelTrace().SelectRange(0, 400));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 7));
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(LabelValue("lblE0_WA"), 0.2, 1e-4);
    EXPECT_NEAR(LabelValue("lblIla_WA"), 1, 0.01);
    EXPECT_NEAR(LabelValue("lblIlc_WA"), -1, 0.01);
    EXPECT_EQ(Label("lblTotalPt_WA"), "401") << "points 0 to 400";
    Shot(g, "h50-wave-analysis.png");

    // Min Max and Integral on the same wave.
    ASSERT_TRUE(wave->ModelTrace().SelectRange(0, 400));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 3));
    Calculate();
    EXPECT_EQ(Label("lbPtIndexMin_MM"), "0");
    EXPECT_EQ(Label("lbPtIndexMax_MM"), "400");
    ASSERT_TRUE(wave->ModelTrace().SelectRange(200, 400));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 2));
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    // the wave is odd about 0.2 V: the area from 0.2 to 0.4 V is that of 1 - 2 / (1 + exp(u)) over u in 0..20
    EXPECT_NEAR(LabelValue("lbIntegralRes_INT"), 0.2 - 2 * 0.01 * std::log(2.0), 1e-5);
    EXPECT_TRUE(g->BandShaded());

    // A straight cell curve from (0.5 V, 0 mA) to (0 V, 10 mA).
    graphs::TChartTrace* cell =
        ShowMeasureFile("cell.kxr", {kMeasureEwe, kMeasureI}, kMeasureEwe, kMeasureI, 51, [](int var, int i) {
            const double e = 0.5 - 0.01 * i;
            return var == kMeasureEwe ? e : 10 - 20 * e;
        });
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 27));
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Label("lFF_PF"), "25 %");
    EXPECT_EQ(Label("lEf_PF"), foundation::FormatSignificant(1.25 * 100 / 498.75, 3, false) + " %");
    EXPECT_EQ(Label("lIsc_PF"), "10.000 mA");
}

// Photovoltaic analysis on a file that records the mode and the power: Eoc is the mean potential of the
// open-circuit points (mode 3), Pmax the stored power (here twice |I E|); Ps set to 0 and Calculate again
// leaves the efficiency without a value.
TEST_F(MeasurementsApp, PhotovoltaicTakesEocFromTheOpenCircuitPointsAndThePowerStored) {
    Start();
    ShowMainWindow();
    // Points 0-4 at open circuit from 0.60 to 0.62 V; then E from 0.6 V down to 0 with I = 10 (1 - E / 0.6)
    // mA.
    const auto e = [](int i) { return i < 5 ? 0.6 + 0.005 * i : 0.6 - 0.012 * (i - 5); };
    const auto current = [&e](int i) { return i < 5 ? 0.0 : 10 * (1 - e(i) / 0.6); };
    graphs::TChartTrace* cell = ShowMeasureFile(
        "pv.kxr", {1, kMeasureEwe, kMeasureI, 70}, kMeasureEwe, kMeasureI, 56, [&](int var, int i) {
            return var == 1             ? (i < 5 ? 3.0 : 2.0)
                   : var == kMeasureEwe ? e(i)
                   : var == kMeasureI   ? current(i)
                                        : 2e-3 * std::fabs(current(i) * e(i));
        });
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 27));
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(LabelValue("lIsc_PF"), 10, 1e-3);
    const std::string eoc = Label("lEoc_PF");
    EXPECT_TRUE(eoc.starts_with("610.0") || eoc.starts_with("0.610")) << eoc;
    // Pmax 3 mW at 0.3 V, PT 10 mA x 0.61 V.
    EXPECT_EQ(Label("lFF_PF"), foundation::FormatSignificant(300 / 6.1, 3, false) + " %");
    EXPECT_EQ(Label("lEf_PF"), foundation::FormatSignificant(300 / 498.75, 3, false) + " %");

    auto* ps = analysis::AnalysisWindow()->findChild<QDoubleSpinBox*>("nePS_PF");
    ASSERT_NE(ps, nullptr);
    UserType(ps, "0", true);
    ASSERT_EQ(ps->value(), 0);
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Label("lEf_PF"), "xxxx");
    EXPECT_EQ(Label("lFF_PF"), foundation::FormatSignificant(300 / 6.1, 3, false) + " %");
}

// The refusals of Circle Fit and Photovoltaic analysis, each shown once with its tool's caption.
TEST_F(MeasurementsApp, CircleFitAndPhotovoltaicRefusalsAreShownWithTheirCaptions) {
    Start();
    ShowMainWindow();
    // Ten points on a straight line through the origin of a Nyquist plot drawn with equal scales.
    graphs::TChartTrace* line =
        ShowMeasureFile("line.kxr", {kMeasureFreq, kMeasureReZ, kMeasureMinusImZ}, kMeasureReZ,
                        kMeasureMinusImZ, 10, [](int var, int i) {
                            return var == kMeasureFreq ? 10.0 + i : var == kMeasureReZ ? i : 2.0 * i;
                        });
    ASSERT_NE(line, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    graphs::TGraphStyle style = g->Controler()->Current().Style;
    style.XY1prop = 1;
    g->Controler()->SetGraphStyle(style);
    // A cell curve whose potentials never come near 0 V.
    const auto showCell = [this] {
        return ShowMeasureFile("cell.kxr", {kMeasureEwe, kMeasureI}, kMeasureEwe, kMeasureI, 51,
                               [](int var, int i) {
                                   const double e = 0.5 - 0.009 * i;
                                   return var == kMeasureEwe ? e : 10 - 20 * e;
                               });
    };
    struct TRefusal {
        int Tool;
        int Last; // last marked point of the line, -1 for the cell curve
        std::string Text, Caption;
    };
    const TRefusal refusals[] = {
        {1, 2, "Not enough points selected for fitting !", "Ondrix"},
        {1, 9, "Circular regression calculus error : invalid points selection !", "Ondrix"},
        {27, -1, "Do not find Isc !", "Photovoltaic fit error "},
    };
    for (const TRefusal& r : refusals) {
        if (r.Last >= 0) {
            ASSERT_TRUE(line->ModelTrace().SelectRange(0, r.Last));
        } else {
            ASSERT_NE(showCell(), nullptr);
        }
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), r.Tool));
        Calculate();
        const std::vector<lu::test::TShownBox> shown = Boxes.Shown();
        ASSERT_EQ(shown.size(), 1u) << r.Text << ": " << ::testing::PrintToString(Boxes.Texts());
        EXPECT_EQ(shown[0].Text, r.Text);
        EXPECT_EQ(shown[0].Caption, r.Caption);
        EXPECT_FALSE(analysis::AnalysisWindow()->btSave->isEnabled()) << r.Text;
        Boxes.Clear();
    }
}

TEST_F(MeasurementsApp, KramersKronigOnANyquistPlotShowsItsFourDeviations) {
    Start();
    ShowMainWindow();
    // 100 Ohm parallel to 10 µF at 10 points per decade from 1 MHz down to 10 mHz.
    const auto value = [](int var, int i) {
        const double f = std::pow(10.0, 6 - i / 10.0), wrc = 2 * M_PI * f * 100 * 1e-5;
        return var == kMeasureFreq  ? f
               : var == kMeasureReZ ? 100 / (1 + wrc * wrc)
                                    : 100 * wrc / (1 + wrc * wrc);
    };
    graphs::TChartTrace* trace = ShowMeasureFile("kk.kxr", {kMeasureFreq, kMeasureReZ, kMeasureMinusImZ},
                                                 kMeasureReZ, kMeasureMinusImZ, 81, value);
    ASSERT_NE(trace, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 12));
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Label("lAverDeltaReZ_KK"), "4.28 %");
    EXPECT_EQ(Label("lAverDeltaImZ_KK"), "0.94 %");
    EXPECT_EQ(Label("lAverDeltaModZ_KK"), "0.94 %");
    EXPECT_EQ(Label("lAverDeltaPhaseZ_KK"), "0.00 %");
    EXPECT_EQ(Label("lDReZ_KK"), "Re(Z)>");
    // The computed impedance is kept beside the data and shown with it; again, it is overwritten silently.
    EXPECT_TRUE(std::filesystem::exists(Tmp.Root() + "data/kk_kk.kxp"));
    ASSERT_EQ(g->TraceCount(), 2);
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(g->TraceCount(), 2);
    EXPECT_EQ(Label("lAverDeltaReZ_KK"), "4.28 %");
    Shot(g, "h50-kramers-kronig.png");
    analysis::AnalysisWindow()->grab().save(QString::fromStdString(ShotPath("h50-kramers-kronig-page.png")));

    // -Im(Z) against the frequency is no Nyquist plot.
    graphs::TChartTrace* bode = ShowMeasureFile("kk2.kxr", {kMeasureFreq, kMeasureReZ, kMeasureMinusImZ},
                                                kMeasureFreq, kMeasureMinusImZ, 81, value);
    ASSERT_NE(bode, nullptr);
    Calculate();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Kramers-Kronig error : Nyquist plot required !"});
    Boxes.Clear();
}

TEST_F(MeasurementsApp, SmoothWritesItsResultFileAndWorksAgainOnItsSource) {
    Start();
    ShowMainWindow();
    // y = x² from x = 0 to 2 with a saw of +-1 on every other point: a window of 3 averages three neighbours
    graphs::TChartTrace* trace =
        ShowMeasureFile("saw.kxr", {kMeasureEwe, kMeasureI}, kMeasureEwe, kMeasureI, 21, [](int var, int i) {
            return var == kMeasureEwe ? i * 0.1 : i * i * 0.01 + (i % 2 ? 1 : -1);
        });
    ASSERT_NE(trace, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    EXPECT_FALSE(analysis::ShowAnalysis(Program->AnalysisSession(), 9)); // closed by its build switch
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 3));
    analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow();
    auto* page = window->Page(9);
    ASSERT_NE(page, nullptr);
    auto* size = page->findChild<QSpinBox*>("tSmooothWindow_SM");
    ASSERT_NE(size, nullptr);
    size->setValue(2);
    Boxes.Answer({platform::IDCANCEL});
    EXPECT_FALSE(page->Calculate(*window, &g->AnalysisTarget(), trace, false));
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"The smooth window size must be an odd number !\r\n"
                                                      "Set the smooth window size to 3 and continue ? "});
    EXPECT_EQ(size->value(), 2);
    Boxes.Clear();
    Boxes.Answer({platform::IDOK});
    ASSERT_TRUE(page->Calculate(*window, &g->AnalysisTarget(), trace, false));
    EXPECT_EQ(size->value(), 3);
    Boxes.Clear();
    ASSERT_EQ(g->TraceCount(), 2);
    graphs::TChartTrace* smooth = g->Traces()->At(1);
    EXPECT_EQ(smooth->GetFileName(), "saw_smooth.kxp");
    graphs::TTraceValueDynArray values;
    bool contiguous = false;
    ASSERT_TRUE(smooth->ModelTrace().GetAnalysisPoints(true, values, contiguous, true));
    ASSERT_EQ(values.size(), 21u);
    EXPECT_NEAR(values.front().Y, -1, 1e-6); // the ends keep their values
    EXPECT_NEAR(values[10].Y, 1 + 0.02 / 3 + 1.0 / 3, 1e-5);
    // on the smoothed trace it works on its source: the same file is written again, asking first
    Boxes.Answer({platform::IDOK});
    ASSERT_TRUE(page->Calculate(*window, &g->AnalysisTarget(), smooth, false));
    EXPECT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts()); // "Rewrite ... ?"
    EXPECT_EQ(g->TraceCount(), 2);
}

// A frequency representation picked in the graph window offers each frequency of the file once: values
// within 0.1 % of one another are one frequency (their points all go to its trace), and a point whose
// frequency is not set is passed over without hiding the frequencies after it.
TEST_F(MeasurementsApp, TheFrequencyChoiceOffersEachMeasuredFrequencyOnce) {
    Start();
    ShowMainWindow();
    const double unset = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> frequencies = {1000, 1000.5, unset, 100, 100.05, 10, 1000, 100, 10};
    ASSERT_NE(ShowMeasureFile(
                  "z.kxr", {kMeasureTime, kMeasureFreq, kMeasureModZ}, kMeasureTime, kMeasureModZ,
                  static_cast<int>(frequencies.size()),
                  [&](int var, int i) {
                      return var == kMeasureFreq ? frequencies[static_cast<size_t>(i)] : i + 1.0;
                  },
                  catalogue::expcode::PEIS),
              nullptr);
    std::vector<float> offered;
    graphs::GraphWinServices().ChooseFrequencies.Bind(
        [&](const std::vector<float>& o, std::vector<float>& checked) {
            offered = o;
            checked = o;
            return true;
        });
    QComboBox* representations = graphs::GraphWinManager().GetActiveWin()->cmboRepresentation;
    const int index = representations->findText("|Z| vs. t");
    ASSERT_GE(index, 0);
    representations->setCurrentIndex(index);
    emit representations->activated(index);
    graphs::GraphWinServices().ChooseFrequencies.Unbind();
    EXPECT_EQ(offered, (std::vector<float>{1000.0f, 100.0f, 10.0f}));
    EXPECT_EQ(graphs::GraphWinManager().GetActiveGraph()->TraceCount(), 3);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

TEST_F(MeasurementsApp, MottSchottkyGivesOneFlatbandPotentialPerFrequency) {
    Start();
    ShowMainWindow();
    // A staircase of 11 potential steps (one cycle each) at 1 kHz, 100 Hz and 10 Hz: 1/C² crosses the
    // potential axis at 0.5 V with a slope of 1e5, 2e5 and 3e5 µF-2/V.
    const double frequencies[3] = {1000, 100, 10};
    const auto value = [&](int var, int i) {
        const int step = i / 3, f = i % 3;
        const double e = 0.6 + 0.1 * step;
        return var == kMeasureFreq      ? frequencies[f]
               : var == kMeasureMeanEwe ? e
               : var == kMeasureCycle   ? step + 1.0
                                        : 1e5 * (f + 1) * (e - 0.5);
    };
    graphs::TChartTrace* plain =
        ShowMeasureFile("ms.kxr", {kMeasureFreq, kMeasureMeanEwe, kMeasureInvC2, kMeasureCycle},
                        kMeasureMeanEwe, kMeasureInvC2, 33, value, catalogue::expcode::SPEIS);
    ASSERT_NE(plain, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    graphs::GraphWinServices().ChooseFrequencies.Bind(
        [](const std::vector<float>& offered, std::vector<float>& checked) {
            checked = offered;
            return true;
        });
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 8));
    // No frequency chosen yet: the representation is applied again, one trace per frequency.
    Calculate();
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Frequency must be selected for Mott-Schottky analysis"});
    Boxes.Clear();
    ASSERT_EQ(g->TraceCount(), 3);
    graphs::TChartTrace* first = g->Traces()->At(0);
    g->Traces()->SelectTrace(first);
    ASSERT_TRUE(first->ModelTrace().SelectRange(2, 8));
    Calculate();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string memo = analysis::AnalysisWindow()
                                 ->findChild<QPlainTextEdit*>("MemoMottSchottky")
                                 ->toPlainText()
                                 .toStdString();
    size_t blocks = 0;
    for (size_t at = memo.find("Flatband potential:\t0.4743 V"); at != std::string::npos;
         at = memo.find("Flatband potential:\t0.4743 V", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 3u) << memo;
    EXPECT_LT(memo.find("Frequency:\t1"), memo.find("Frequency:\t100")) << memo;
    EXPECT_NE(memo.find("Donor density:\t?"), std::string::npos) << memo; // no surface
    // every trace of the file has the cycles of the marked points marked
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(g->Traces()->At(i)->ModelTrace().HasSelection()) << i;
    int lines = 0;
    for (int i = 0; i < g->DataChart2D()->itemCount(); ++i)
        lines += qobject_cast<QCPItemLine*>(g->DataChart2D()->item(i)) ? 1 : 0;
    EXPECT_GE(lines, 3);
    // Save appends the page's block to the results file beside the data.
    UserClick(analysis::AnalysisWindow()->btSave);
    const std::string saved = Tmp.ReadFile("data/ms.fit");
    EXPECT_NE(saved.find("=== Mott-Schottky Analysis ("), std::string::npos) << saved;
    EXPECT_NE(saved.find("   Temperature = 25.0 \xB0"
                         "C\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("   Flatband potential:\t0.4743 V\r\n"), std::string::npos) << saved;
    Shot(g, "h50-mott-schottky.png");
    analysis::AnalysisWindow()->grab().save(QString::fromStdString(ShotPath("h50-mott-schottky-page.png")));

    // Opened without marked points, the page takes the electrode surface of the file's cell record in cm².
    {
        datafiles::TCellCharacteristics cell;
        datafiles::InitCellCharacteristics(cell);
        cell.SetF32(datafiles::TCellCharacteristics::oSurface, 50.0f);
        cell.SetU8(datafiles::TCellCharacteristics::oSurfaceUnit, 3); // mm²
        datafiles::TFileVarRec header;
        for (const int id : {kMeasureFreq, kMeasureMeanEwe, kMeasureInvC2, kMeasureCycle})
            header.VarIds[header.NbVar++] = static_cast<uint16_t>(id);
        datafiles::TDataFileRec rec;
        rec.FileName = Tmp.Root() + "data/area.kxr";
        std::string error;
        ASSERT_TRUE(datafiles::CreateEmptyDataFile(rec, header, cell, catalogue::expcode::SPEIS, error))
            << error;
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 33; ++i)
            for (const int id : {kMeasureFreq, kMeasureMeanEwe, kMeasureInvC2, kMeasureCycle}) {
                uint8_t b[8];
                const bool wide = datafiles::VarStorageWidth(id) == 8;
                if (wide)
                    datafiles::PutF64(b, value(id, i));
                else
                    datafiles::PutF32(b, static_cast<float>(value(id, i)));
                bytes.insert(bytes.end(), b, b + (wide ? 8 : 4));
            }
        ASSERT_TRUE(
            datafiles::AppendDataToFile(bytes.data(), static_cast<int32_t>(bytes.size()), header, 0, rec));
        ShowFileWithAxes(Tmp.Root() + "data/", "area.kxr", kMeasureMeanEwe, kMeasureInvC2);
        graphs::TTeeGraph* area = graphs::GraphWinManager().GetActiveGraph();
        ASSERT_EQ(area->TraceCount(), 1);
        area->Traces()->SelectTrace(area->Traces()->At(0));
        Calculate(); // the frequencies are chosen first
        Boxes.Clear();
        ASSERT_EQ(area->TraceCount(), 3);
        area->Traces()->SelectTrace(area->Traces()->At(0));
        Calculate();
        Boxes.Clear(); // no point is marked yet
        auto* surface = analysis::AnalysisWindow()->findChild<foundation::TNumEdit*>("neSurfaceArea_MS");
        ASSERT_NE(surface, nullptr);
        EXPECT_NEAR(surface->Value(), 0.5, 1e-6);
    }

    // Another representation is offered to be switched; No leaves the graph as it is.
    graphs::TChartTrace* byFrequency =
        ShowMeasureFile("msf.kxr", {kMeasureFreq, kMeasureMeanEwe, kMeasureInvC2, kMeasureCycle},
                        kMeasureFreq, kMeasureInvC2, 33, value, catalogue::expcode::SPEIS);
    ASSERT_NE(byFrequency, nullptr);
    graphs::TTeeGraph* other = graphs::GraphWinManager().GetActiveGraph();
    Boxes.Answer({platform::IDNO});
    Calculate();
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "Cannot perform Mott-Schottky analysis with the representation selected.\r\n"
                                "Switch the representation to 1/C\xB2 vs. <Ewe> ?");
    EXPECT_EQ(other->TraceCount(), 1);
    Boxes.Clear();

    // A file without cycles cannot tell which points of the other frequencies go with the marked ones.
    ASSERT_NE(ShowMeasureFile("nocycle.kxr", {kMeasureFreq, kMeasureMeanEwe, kMeasureInvC2}, kMeasureMeanEwe,
                              kMeasureInvC2, 33, value, catalogue::expcode::SPEIS),
              nullptr);
    graphs::TTeeGraph* noCycles = graphs::GraphWinManager().GetActiveGraph();
    Calculate(); // the frequencies are chosen first
    Boxes.Clear();
    graphs::GraphWinServices().ChooseFrequencies.Unbind();
    ASSERT_EQ(noCycles->TraceCount(), 3);
    noCycles->Traces()->SelectTrace(noCycles->Traces()->At(0));
    ASSERT_TRUE(noCycles->Traces()->At(0)->ModelTrace().SelectRange(2, 8));
    Calculate();
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{
                  "Cannot perform Mott-Schottky analysis : no cycle defined in the selected trace !"});
    Boxes.Clear();

    // Data of another technique refuses the tool.
    graphs::TChartTrace* cv = ShowMeasureFile("notz.kxr", {kMeasureFreq, kMeasureMeanEwe, kMeasureInvC2},
                                              kMeasureMeanEwe, kMeasureInvC2, 33, value);
    ASSERT_NE(cv, nullptr);
    Calculate();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"The file " + Tmp.Root() +
                                                      "data/notz.kxr does not contain impedance data !"});
    Boxes.Clear();
}

// A spectrum measured at a single potential (three frequencies, one cycle) gives no line: Calculate says
// why at once, before asking to switch the representation (the switch made, it ended with nothing said).
// A staircase whose marked cycles share one potential names the frequencies without a line.
TEST_F(MeasurementsApp, MottSchottkyOnASinglePotentialSaysWhyThereIsNoLine) {
    Start();
    ShowMainWindow();
    const double frequencies[3] = {1000, 100, 10};
    const auto value = [&](int var, int i) {
        return var == kMeasureFreq      ? frequencies[i % 3]
               : var == kMeasureMeanEwe ? 0.6
               : var == kMeasureCycle   ? 1.0 + i / 3
               : var == kMeasureReZ     ? 100.0
                                        : 1e4 * (i + 1);
    };
    const std::vector<int> vars{kMeasureFreq, kMeasureMeanEwe, kMeasureReZ, kMeasureInvC2, kMeasureCycle};
    ASSERT_NE(ShowMeasureFile("one.kxr", vars, kMeasureFreq, kMeasureReZ, 3, value, catalogue::expcode::PEIS),
              nullptr);
    graphs::TTeeGraph* one = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMottSchottky));
    Calculate();
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot perform Mott-Schottky analysis : " + Tmp.Root() +
                                       "data/one.kxr was measured at one potential only, a "
                                       "line needs two at least !"});
    Boxes.Clear();
    EXPECT_EQ(one->TraceCount(), 1) << "no representation switched";

    // Two cycles at the same potential: each frequency is named without a line, and the box says why.
    ASSERT_NE(
        ShowMeasureFile("same.kxr", vars, kMeasureMeanEwe, kMeasureInvC2, 6, value, catalogue::expcode::PEIS),
        nullptr);
    graphs::TTeeGraph* same = graphs::GraphWinManager().GetActiveGraph();
    graphs::GraphWinServices().ChooseFrequencies.Bind(
        [](const std::vector<float>& offered, std::vector<float>& checked) {
            checked = offered;
            return true;
        });
    Calculate(); // the frequencies are chosen first
    Boxes.Clear();
    graphs::GraphWinServices().ChooseFrequencies.Unbind();
    ASSERT_EQ(same->TraceCount(), 3);
    same->Traces()->SelectTrace(same->Traces()->At(0));
    ASSERT_TRUE(same->Traces()->At(0)->ModelTrace().SelectRange(0, 1));
    Calculate();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot perform Mott-Schottky analysis : the selected "
                                                      "points are at one potential only, a line needs two "
                                                      "at least !"});
    Boxes.Clear();
    const std::string memo = analysis::AnalysisWindow()
                                 ->findChild<QPlainTextEdit*>("MemoMottSchottky")
                                 ->toPlainText()
                                 .toStdString();
    EXPECT_NE(memo.find("no line: the selected points are at one potential only"), std::string::npos) << memo;
    EXPECT_EQ(memo.find("Flatband potential"), std::string::npos) << memo;
    analysis::AnalysisWindow()->close();
    Pump(100);
}

// A staircase impedance file given a Z fit (its Nyquist plot fitted as a user fits it: the circuit picked and
// Calculate), then Mott-Schottky with the measured trace active: the Z fit's curve, which the graph still
// shows, holds no 1/C² and Ewe values; the tool takes the measured traces and names the fit's file as left
// aside, in its memo (it refused the whole graph with "... does not contain impedance data !", false of the
// program's own fit file).
TEST_F(MeasurementsApp, MottSchottkyLeavesAZFitCurveAsideAndSaysSo) {
    Start();
    ShowMainWindow();
    const double frequencies[3] = {1000, 100, 10};
    const auto value = [&](int var, int i) {
        const int step = i / 3, f = i % 3;
        const double e = 0.6 + 0.1 * step, w = 2 * 3.14159265358979 * frequencies[f], c = 1e-6 * (1 + step);
        return var == kMeasureFreq       ? frequencies[f]
               : var == kMeasureMeanEwe  ? e
               : var == kMeasureCycle    ? step + 1.0
               : var == kMeasureReZ      ? 100.0
               : var == kMeasureMinusImZ ? 1 / (w * c)
                                         : 1e5 * (f + 1) * (e - 0.5);
    };
    const std::vector<int> vars{kMeasureFreq,     kMeasureMeanEwe, kMeasureReZ,
                                kMeasureMinusImZ, kMeasureInvC2,   kMeasureCycle};
    graphs::TChartTrace* nyquist = ShowMeasureFile("Imp1_SPEIS.kxr", vars, kMeasureReZ, kMeasureMinusImZ, 33,
                                                   value, catalogue::expcode::SPEIS);
    ASSERT_NE(nyquist, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(nyquist->ModelTrace().SelectRange(0, nyquist->ModelTrace().Main.Count() - 1));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolZfit));
    auto* zfit =
        dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(foundation::kToolZfit));
    ASSERT_NE(zfit, nullptr);
    UserPick(zfit->cModel_ZF, "R1+C2/(R2+W2)");
    UserClick(zfit->Button1);
    Boxes.Clear();
    analysis::AnalysisWindow()->close();
    Pump(100);
    const std::string fit = Tmp.Root() + "data/Imp1_SPEIS_zfit.kxp";
    ASSERT_TRUE(g->ContainsFile(fit));
    g->Traces()->SelectTrace(g->Traces()->At(0));
    ASSERT_EQ(g->Traces()->At(0)->DataFileName(), Tmp.Root() + "data/Imp1_SPEIS.kxr");

    graphs::GraphWinServices().ChooseFrequencies.Bind(
        [](const std::vector<float>& offered, std::vector<float>& checked) {
            checked = offered;
            return true;
        });
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMottSchottky));
    auto memo = [] {
        return analysis::AnalysisWindow()
            ->findChild<QPlainTextEdit*>("MemoMottSchottky")
            ->toPlainText()
            .toStdString();
    };
    const std::string aside = "Left aside:\t" + fit + " (no 1/C\u00b2 and Ewe values)";
    Boxes.Answer({platform::IDYES});
    Calculate();
    // Asked to switch: the fit's curve, which cannot show 1/C² against <Ewe>, leaves the graph, and the memo
    // says so; the measured file shows the representation, one trace per frequency.
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{
                                 "Cannot perform Mott-Schottky analysis with the representation selected.\r\n"
                                 "Switch the representation to 1/C\xB2 vs. <Ewe> ?"});
    EXPECT_EQ(memo(), aside + ", taken off the graph");
    Boxes.Clear();
    EXPECT_FALSE(g->ContainsFile(fit));
    EXPECT_TRUE(std::filesystem::exists(fit));
    EXPECT_EQ(g->TraceCount(), 3);
    // Calculate on marked points.
    graphs::TChartTrace* first = nullptr;
    for (int i = 0; i < g->TraceCount() && !first; ++i)
        if (g->Traces()->At(i)->DataFileName() != fit) first = g->Traces()->At(i);
    ASSERT_NE(first, nullptr);
    g->Traces()->SelectTrace(first);
    ASSERT_TRUE(first->ModelTrace().SelectRange(2, 8));
    Calculate();
    graphs::GraphWinServices().ChooseFrequencies.Unbind();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string shown = memo();
    EXPECT_NE(shown.find("Flatband potential:\t0.4743 V"), std::string::npos) << shown;
    analysis::AnalysisWindow()->close();
    Pump(100);
}

} // namespace
} // namespace lu::app::test
