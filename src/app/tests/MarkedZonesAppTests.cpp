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

    std::string ZonesLabel(const char* name) {
        auto* l = analysis::AnalysisWindow()->findChild<QLabel*>(name);
        return l ? l->text().toStdString() : "<none>";
    }
};

// The two zones (points 60 to 120 up and 279 to 339 down, 0.3 to 0.6 V) marked; Min Max over every point
// ("Select All points") finds 0.3 V and 0.6 V and marks those two points in place of the zones. The window
// closed and Integral opened: Calculate refuses, saying what Integral needs. The zones marked again: it asks
// for one zone, as Integral takes no gap ("Select All points" greyed), and integrates the zone picked, the
// second: 0.135 mA.V (I = Ewe from 0.3 to 0.6 V).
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
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Select points before launching the analysis !\r\nThis "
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

} // namespace
} // namespace lu::app::test
