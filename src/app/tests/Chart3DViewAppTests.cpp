// The 3D view of a file in the graph pane of the main window, entered as a user does ("3D..." of the
// graph, the file selection window answered with the variables of the three axes).
#include "AppFixture.h"

#include <QApplication>
#include <QMenu>
#include <filesystem>
#include <qcustomplot.h>

#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

constexpr int k3DTime = 4;
constexpr int k3DEwe = 6;
constexpr int k3DCycle = 24;

// Three cycles of a ramp from 0.0999 V to 0.1001 V, 40 points each.
double SmallRampValue(int var, int i) {
    const int cycle = i / 40, k = i % 40;
    if (var == k3DCycle) return cycle;
    if (var == k3DTime) return i;
    return 0.0999 + 0.0002 * k / 39.0;
}

class Chart3DViewApp : public AppTest {};

} // namespace

TEST_F(Chart3DViewApp, TheThreeDViewFillsTheGraphPane) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    // A CV in the experiment, its form shown beside the graph pane.
    ASSERT_TRUE(AddTechniqueFromTree(103));
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cycles.kxr",
                  graphs::test::DataFileBytes({k3DTime, k3DEwe, k3DCycle}, 120, 6, SmallRampValue));
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/cycles.kxr", k3DTime, k3DEwe), nullptr);
    auto& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        EXPECT_TRUE(legend.Model.SelectVarTriple(k3DTime, k3DEwe, k3DCycle, false, true, true));
        legend.bOKClick();
        return legend.result();
    };
    g->PopupMnu2DPopup();
    g->PopupMnu2D()->findChild<QAction*>("mnu3D")->trigger();
    manager.ShowLegendModal = nullptr;
    Pump(200);
    ASSERT_TRUE(g->Show3D) << ::testing::PrintToString(Boxes.Texts());
    QCustomPlot* chart = g->DataChart3D();
    // The three axes are titled after their variables, the depth axis like the other two.
    EXPECT_EQ(chart->xAxis->label(), "time/s");
    EXPECT_EQ(chart->yAxis->label(), "Ewe/V");
    EXPECT_EQ(chart->yAxis2->label(), "cycle number");
    chart->replot();
    // The X axis title, the lowest text of the view, is drawn whole inside the chart, near its bottom.
    const QImage image = chart->grab().toImage();
    int lowestDark = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) lowestDark = y;
    EXPECT_LE(lowestDark, image.height() - 3) << "text cut at the bottom edge";
    EXPECT_GE(lowestDark, image.height() - 60);
    Program->MainForm().grab().save(QString::fromStdString(ShotPath("app-3d-view.png")));
    // Alone, the 3D chart fills the pane and its view is centred in it.
    g->PopupMnu3D()->findChild<QAction*>("mnu3Donly")->trigger();
    Pump(100);
    EXPECT_FALSE(g->DataChart2D()->isVisible());
    EXPECT_GT(chart->height(), g->height() * 3 / 4);
    chart->replot();
    Program->MainForm().grab().save(QString::fromStdString(ShotPath("app-3d-view-alone.png")));
}

} // namespace lu::app::test
