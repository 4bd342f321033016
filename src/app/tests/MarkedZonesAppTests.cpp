// Two zones marked on both branches of a CV, as a user marks them with a rubber band, then the tools of the
// analysis menu on them: Min Max over every point, then Integral, which works on one zone.
#include "AppFixture.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "analysis/AnalysisSession.h"
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "graphs/model/ui/PtsSelection.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

constexpr int kZonesEwe = 6, kZonesI = 8;
constexpr int32_t kZonesCvTechnique = 103;
// A CV of 400 points: Ewe up from 0 to 0.995 V in 5 mV steps, then down again; I = Ewe (mA).
constexpr int kZonesPoints = 400, kZonesVertex = 200;
double ZonesEwe(int i) {
    return 0.005 * (i < kZonesVertex ? i : kZonesPoints - 1 - i);
}

class MarkedZonesApp : public AppTest {
protected:
    graphs::TTeeGraphWin* Win() const { return graphs::GraphWinManager().GetActiveWin(); }
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }

    // An entry of the graph window's analysis menu chosen.
    void ZonesMenu(const char* name) {
        graphs::TTeeGraphWin* window = Win();
        ASSERT_NE(window, nullptr);
        window->popupMnuAnalysisPopup();
        QAction* item = window->popupMnuAnalysis->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
        ASSERT_NE(analysis::AnalysisWindow(), nullptr);
    }

    // A rubber band dragged over the plot's whole height from Ewe x0 to x1.
    void ZonesMarkBand(double x0, double x1) { UserMarksBand(Active(), Win(), x0, x1); }

    // The points the graph draws as marked, over every trace.
    int DrawnMarks() const {
        int drawn = 0;
        QCustomPlot* chart = Active()->DataChart2D();
        for (int i = 0; i < chart->plottableCount(); ++i)
            if (auto* curve = qobject_cast<QCPCurve*>(chart->plottable(i));
                curve && curve->name() == QLatin1String("Marked") && curve->visible())
                drawn += curve->data()->size();
        return drawn;
    }

    // The chart as the screen shows it (its last drawing, once the events waiting have run) against the
    // chart drawn afresh from what it holds: empty when they are one; else the marked points each shows.
    std::string PaintedAsHeld() {
        Pump(20);
        QCustomPlot* chart = Active()->DataChart2D();
        const QColor mark(255, 0, 0);
        const auto marked = [&](const QImage& image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixelColor(x, y) == mark ? 1 : 0;
            return n;
        };
        const QImage painted = chart->grab().toImage();
        chart->replot();
        const QImage fresh = chart->grab().toImage();
        if (painted == fresh) return {};
        return "the screen shows " + std::to_string(marked(painted)) +
               " px in the marks' colour, the chart drawn " + "afresh " + std::to_string(marked(fresh));
    }

    std::string ZonesLabel(const char* name) {
        auto* l = analysis::AnalysisWindow()->findChild<QLabel*>(name);
        return l ? l->text().toStdString() : "<none>";
    }
};

// The two zones (points 60 to 120 up and 279 to 339 down, 0.3 to 0.6 V) marked; Min Max over every point
// ("Select All points") finds 0.3 V and 0.6 V and marks those two points in place of the zones. The window
// closed and Integral opened: the two points are two zones of one point each; Calculate refuses, saying
// what Integral needs. The zones marked again: it asks for one zone, as Integral takes no gap ("Select All
// points" greyed), and integrates the zone picked, the second: 0.135 mA.V (I = Ewe from 0.3 to 0.6 V).
TEST_F(MarkedZonesApp, IntegralAfterMinMaxOverTwoMarkedZonesIntegratesTheZonePicked) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    // A technique shows beside the main window's graph, where the file is shown.
    ASSERT_TRUE(AddTechniqueFromTree(kZonesCvTechnique));
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/zones.kxr", graphs::test::DataFileBytes({kZonesEwe, kZonesI}, kZonesPoints, 6,
                                                                [](int, int i) { return ZonesEwe(i); }));
    ShowFileWithAxes(Tmp.Root() + "data/", "zones.kxr", kZonesEwe, kZonesI);
    ASSERT_NE(Active(), nullptr);
    ASSERT_EQ(Active()->TraceCount(), 1);
    graphs::TChartTrace* trace = Active()->Traces()->At(0);
    Active()->Traces()->SelectTrace(trace);
    ZonesMarkBand(0.2975, 0.6025);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(trace->ModelTrace().CountSelectionGroups(false), 2);

    bool allOffered = false;
    int zone = 0; // 0: every point; -1: cancelled
    const TZoneChoiceAnswer zoneChoice([&](graphs::TTeePtsSelectionFrm& dialog) {
        allOffered = dialog.rbAllPoints->isEnabled();
        if (zone < 0) {
            dialog.reject();
            return;
        }
        if (zone == 0) {
            UserClick(dialog.rbAllPoints);
        } else {
            UserClick(dialog.rbGroup);
            UserType(dialog.spEdZone, QString::number(zone));
        }
    });
    ZonesMenu("mnuMinMax");
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(allOffered);
    EXPECT_EQ(ZonesLabel("lbPtIndexMin_MM"), "60");
    EXPECT_EQ(ZonesLabel("lbPtIndexMax_MM"), "120");
    analysis::AnalysisWindow()->close();
    Pump(20);

    ZonesMenu("mnuIntegral");
    zone = 1;
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Not enough points selected for this analysis !\r\nThis "
                                       "analysis needs one zone of at least two consecutive marked "
                                       "points of the selected trace."});
    EXPECT_EQ(ZonesLabel("lbIntegralRes_INT"), "....");
    Boxes.Clear();
    ZonesMarkBand(0.2975, 0.6025);
    ASSERT_FALSE(HasFatalFailure());
    zone = 2;
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_FALSE(allOffered) << "Integral takes one zone";
    EXPECT_NEAR(std::stod(ZonesLabel("lbIntegralRes_INT")), (0.6 * 0.6 - 0.3 * 0.3) / 2, 1e-6);
}

// A CV with an anodic wave (I = exp(-((Ewe - 0.36 V) / 0.03 V)^2) mA on the way up; the graph's extremes lie
// outside the band, at 0.8 V up and 0.2 V down) marked with a rubber band from 0.3 to 0.42 V over both
// branches (two zones of 25 points); Peak Analysis on zone 1, then
// Min Max, then Integral, each calculated as the menu opens it. After each tool the graph draws as marked
// the points the next tool takes: the zone after Peak Analysis, the extrema after Min Max; Integral, which
// takes one zone, asks which (each extremum is one) and says what it needs with the two extrema drawn.
TEST_F(MarkedZonesApp, WhatIsDrawnAsMarkedIsWhatTheNextToolTakes) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    ASSERT_TRUE(AddTechniqueFromTree(kZonesCvTechnique));
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/wave.kxr",
                  graphs::test::DataFileBytes({kZonesEwe, kZonesI}, kZonesPoints, 6, [](int var, int i) {
                      const double e = ZonesEwe(i);
                      const auto wave = [e](double at) { return std::exp(-std::pow((e - at) / 0.03, 2)); };
                      if (var == kZonesEwe) return e;
                      return i < kZonesVertex ? wave(0.36) + 2 * wave(0.8) : -0.1 * wave(0.2);
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "wave.kxr", kZonesEwe, kZonesI);
    ASSERT_NE(Active(), nullptr);
    graphs::TChartTrace* trace = Active()->Traces()->At(0);
    Active()->Traces()->SelectTrace(trace);
    const graphs::TTrace& model = trace->ModelTrace();
    ZonesMarkBand(0.2975, 0.4225);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(model.CountSelectionGroups(false), 2);
    const TZoneChoiceAnswer zoneChoice([&](graphs::TTeePtsSelectionFrm& dialog) {
        UserClick(dialog.rbGroup);
        UserType(dialog.spEdZone, QStringLiteral("1"));
    });
    ZonesMenu("mnuPeakAnalysis");
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(DrawnMarks(), 25);
    EXPECT_EQ(PaintedAsHeld(), "") << "after Peak Analysis";
    EXPECT_EQ(model.MarkedPoints.size(), 25u);

    ZonesMenu("mnuMinMax");
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(ZonesLabel("lbPtIndexMin_MM"), "60");
    EXPECT_EQ(ZonesLabel("lbPtIndexMax_MM"), "72");
    EXPECT_EQ(DrawnMarks(), 2);
    EXPECT_EQ(PaintedAsHeld(), "") << "after Min Max";
    EXPECT_EQ(model.MarkedPoints, (std::vector<int32_t>{60, 72}));

    ZonesMenu("mnuIntegral");
    EXPECT_EQ(DrawnMarks(), 2);
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Not enough points selected for this analysis !\r\nThis "
                                       "analysis needs one zone of at least two consecutive "
                                       "marked points of the selected trace."});
    EXPECT_EQ(DrawnMarks(), 2);
    Active()->DataChart2D()->replot();
    Active()->DataChart2D()->grab().save(QString::fromStdString(ShotPath("marked-extrema-integral.png")));
}

} // namespace
} // namespace lu::app::test
